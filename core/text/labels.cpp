#include "core/text/labels.h"

void LabelCountersReset(LabelCounter* counters)
{
    for (int32_t i = 0; i < kLabelCounterCount; ++i)
        counters[i] = LabelCounter{.position = 0, .subscript = 0, .number = 1};
}

void LabelAssignDefault(SketchObject*, const char*) {}

void LabelTextFree(LabelBlock*) {}

void LabelClear(SketchObject*) {}

void LabelUpdatePosition(SketchObject*) {}

bool LabelGetRect(const SketchObject*, IntRect*)
{
    return false;
}

bool LabelIsShown(const SketchObject*)
{
    return false;
}

int32_t LabelGetState(const SketchObject*)
{
    return 0;
}

int32_t LabelSetUserText(SketchObject*, const char*, bool)
{
    return 0;
}

void LabelDraw(GraphicsPort*, SketchObject*) {}
