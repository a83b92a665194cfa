/*
 * Sets up and releases a sketch's motion record, and defines the two global values shared by all
 * sketches.
 */
#include "core/model/motion_state.h"

#include "core/base/memory.h"

uint32_t gModeFlags = 0;
int32_t gRunningMotions = 0;

void MotionStateInit(MotionState* state)
{
    *state = MotionState{.chainStale = 1, .structureSeen = 0, .redraw = kRectEmpty, .chain = nullptr,
                         .stepObjects = nullptr, .stepStatuses = nullptr, .stepCount = 0, .stepCapacity = 0, .levels = {},
                         .tracedInChain = 0, .active = nullptr, .tickCount = 0, .paused = 0, .snapWhileDragging = 0,
                         .nesting = 0, .removalPending = 0};
}

// Releases the step arrays and the levels; chain and active keep their pointers. MotionStateInit
// overwrites a record without freeing, so a used one must pass through here first.
void MotionStateFree(MotionState* state)
{
    MemFree(state->stepObjects);
    MemFree(state->stepStatuses);
    state->stepObjects = nullptr;
    state->stepStatuses = nullptr;
    state->stepCount = 0;
    state->stepCapacity = 0;
    WalkLevelsFree(&state->levels);
}
