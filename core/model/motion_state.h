// The state of motion that every sketch carries: the interaction modes, the
// motion status of an object, and the sketch's scheduler record. The motion
// engine (core/interaction/motion.h) steps it; the model only holds it.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/model/walk.h"

struct SketchObject;
struct MotionController;

enum : uint32_t {
    kModeCustomTool = 1,
    kModeAnimating = 2,
    kModePaused = 4,
    kModeTextEditing = 8,
};

extern uint32_t gModeFlags;

// Object motion statuses.
enum : uint8_t {
    kMotionStatusUntouched = 0,
    kMotionStatusOnDefinedness = 1,  // recompute; redraw only when its definedness changes
    kMotionStatusSomeParents = 2,
    kMotionStatusAllParents = 3,
    kMotionStatusTextDriver = 4,     // a drag driver whose class bears text
    kMotionStatusMovedDepends = 5,   // moved by a motion and depends on moving parents
    kMotionStatusDriver = 6,         // moved directly by a drag or a motion
    kMotionStatusValue = 7,          // moved by a value motion
    kMotionStatusValueText = 8,      // both 7 and a text-bearing drag driver
};

struct MotionState {
    int32_t chainStale;
    uint32_t structureSeen;  // the sketch's structure counter when the chain was built
    IntRect redraw;
    SketchObject* chain;
    // The chain in order and each step's status, when there was memory for
    // them: a tick reads the records ahead of their computes instead of one
    // link after another.
    SketchObject** stepObjects;
    uint8_t* stepStatuses;
    uint32_t stepCount;
    uint32_t stepCapacity;
    WalkLevels levels;  // the chain by level, when it is large and has no step on definedness
    int32_t tracedInChain;  // some object of the chain leaves traces
    MotionController* active;
    uint32_t tickCount;
    int32_t paused;
    int32_t snapWhileDragging;
    int32_t nesting;
    int32_t removalPending;
};

// Running motions in all sketches.
extern int32_t gRunningMotions;

void MotionStateInit(MotionState* state);
void MotionStateFree(MotionState* state);
