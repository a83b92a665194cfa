#include "core/interaction/motion.h"

uint32_t gModeFlags = 0;

void MotionStateInit(MotionState* state)
{
    *state = MotionState{.active = nullptr, .frameCount = 0};
}

void MotionStopForObject(SketchObject*, int32_t, int32_t) {}

void MotionEndModesExcept(uint32_t) {}

void MotionSyncState(Sketch*, Sketch*) {}

int32_t MotionTick()
{
    return 0;
}

void MotionStopAll(int32_t) {}
