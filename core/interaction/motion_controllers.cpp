// Stand-ins of the controller module: no controller is ever made and no type
// has operations, so the scheduler's active lists stay empty; no mode is
// entered by this module, so ending modes has nothing to do.
#include "core/interaction/motion.h"

uint32_t gModeFlags = 0;

const MotionOps kMotionOps[kMotionTypeCount] = {};

MotionController* MotionNew(SketchObject*, SketchObject*, int32_t, int32_t, int32_t)
{
    return nullptr;
}

void MotionEndModesExcept(uint32_t) {}

void MotionEndMode(uint32_t) {}

bool MotionSpeedRange(bool, double*, bool* hasPath)
{
    *hasPath = false;
    return false;
}
