#include "core/text/button_queries.h"

int32_t ButtonGetType(const SketchObject*)
{
    return -1;
}

int32_t ButtonMoveSpeed(const SketchObject*)
{
    return 0;
}

int32_t ButtonAnimateTargets(const SketchObject*, ButtonTarget*, int32_t)
{
    return 0;
}
