// A few threads that share the numbered pieces of one job with the thread
// that asks for it: the bands of rows of a frame, the parts of a large
// recompute. One job runs at a time; the threads start with the first job,
// watch for the next for half a millisecond after each, then sleep.
#pragma once

#include <cstdint>

inline constexpr int32_t kWorkPoolMaxThreads = 8;

// The threads a job runs on, the caller's included: the processors this
// process may use, at most kWorkPoolMaxThreads.
int32_t WorkPoolThreads();

// Calls work(context, piece) once for each piece in [0, count), spread over
// the threads, and returns when every call has returned. On one processor,
// or while another job runs (a piece that asks for a job of its own), the
// caller makes every call itself.
void WorkPoolRun(int32_t count, void (*work)(void* context, int32_t piece), void* context);

// Hands the pieces of a job to the pool's threads and returns at once, the
// caller going on with other work; false, with nothing started, where
// WorkPoolRun would make every call on the caller. A started job is ended by
// WorkPoolFinish on the same thread; a job asked for before that runs on its
// caller.
bool WorkPoolStart(int32_t count, void (*work)(void* context, int32_t piece), void* context);

// Makes the pieces of the started job that no thread has taken, and returns
// when every call has returned.
void WorkPoolFinish();

// A moment's pause in a wait that does not sleep, which leaves the processor's
// other hardware thread its share.
void WorkPoolRelax();
