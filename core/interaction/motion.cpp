#include "core/interaction/motion.h"

uint32_t gModeFlags = 0;
int32_t gRunningMotions = 0;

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

MotionController* MotionNew(SketchObject*, SketchObject*, int32_t, int32_t, int32_t)
{
    return nullptr;
}

int32_t MotionStart(MotionController*, int32_t, bool* started)
{
    *started = false;
    return 0;
}

void MotionEndMode(uint32_t) {}

void MotionBuildChain(int32_t) {}

int32_t MotionObjectStatus(const SketchObject*)
{
    return 0;
}

bool MotionSpeedRange(bool, double*, bool* hasPath)
{
    *hasPath = false;
    return false;
}
