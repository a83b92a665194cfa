// Motion frames of a sketch. Each sketch that has work to do in frames (motions,
// fading traces, a blinking caret, presenting buttons) runs one idle task of
// priority 0 that does a frame whenever its frame deadline has passed. Frames are
// 16 ms apart; background sketches may be slowed by gMotionDelay, which rises
// while idle passes run late and falls back while they are on time. The flash
// pulses the drawing weight of objects on the same pacing.
#pragma once

#include <cstdint>

#include "core/base/clock.h"
#include "core/base/idle.h"
#include "core/model/motion_state.h"

struct Sketch;
struct SketchObject;

struct MotionPacing {
    int32_t frameMs;       // a frame's length
    int32_t lateMs;        // a frame starting later than this after the previous one is late
    int32_t delayRiseMs;   // the delay grows by this after a late pass
    int32_t delayCeilMs;   // while below this
    int32_t delayFallMs;   // and shrinks by this after a timely pass
};

inline constexpr MotionPacing kMotionPacing = {
    .frameMs = 16, .lateMs = 100, .delayRiseMs = 30, .delayCeilMs = 250, .delayFallMs = 15};

// The sketch's motion record. The task comes first: the idle callback gets the
// task and finds the record from it.
struct SketchMotion {
    IdleTask task;
    MotionState state;
    int32_t fadeCountdown;  // frames until the next trace-fading step
    Sketch* sketch;
    Deadline frameDeadline;
    Deadline lateDeadline;
    uint32_t frameCount;
};

extern int32_t gMotionDelay;  // extra milliseconds of a background sketch's frame
extern bool gMotionLate;      // a frame of the current pass started late

// Registers the sketch's motion task unless it runs; its first frame is due at once.
void SkStartMotion(Sketch* sketch);
// Stops the sketch's motions and removes its task; nothing when the task does not run.
void SkStopMotion(Sketch* sketch);
// Runs a frame of the current sketch when its task runs; restart makes it due now.
void SkMotionTick(bool restart);
// The idle callback; a null task means the current sketch's. Non-zero while work remains.
int32_t SkMotionTask(IdleTask* task, int32_t mode);
// One idle pass, then adapts gMotionDelay; true while tasks remain.
bool SkUpdateWithPacing();
// Starts the motion task of every open document's current page that has traces,
// so that they keep fading.
void SkRestartAllMotion();
// Pulses the highlight of the objects of an update chain: mode 0 (and above 3)
// from level 1 up, 1 from 10 up, 2 from 10 down, 3 from 20 down. Frames are 12 ms
// through the motion tick, else 25 ms through paced idle passes. Does nothing
// when the temporary array cannot be allocated, or from inside another flash.
void FlashObjects(SketchObject* chain, int32_t mode, bool viaMotionTick);
