// A few threads that share the numbered pieces of one job with the thread
// that asks for it: the rows of a frame, drawn in bands. One job runs at a
// time; the threads start with the first job and sleep between jobs, unless
// told that one is coming.
#pragma once

#include <cstdint>

inline constexpr int32_t kBandPoolMaxThreads = 8;

// The threads a job runs on, the caller's included: the processors this
// process may use, at most kBandPoolMaxThreads.
int32_t BandPoolThreads();

// Calls work(context, piece) once for each piece in [0, count), spread over
// the threads, and returns when every call has returned. On one processor,
// or while another job runs (a piece that asks for a job of its own), the
// caller makes every call itself.
void BandPoolRun(int32_t count, void (*work)(void* context, int32_t piece), void* context);

// Tells the threads that a job is coming: they wake now and wait for it awake
// for a few milliseconds, so that the job does not wait for them to wake.
void BandPoolWake();
