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

void LabelDraw(GraphicsPort*, SketchObject*) {}

int32_t LabelGetState(const SketchObject*)
{
    return 0;
}

int32_t LabelSetUserText(SketchObject*, const char*, bool)
{
    return 0;
}

void LabelSetState(SketchObject*, int32_t) {}

const char* GetObjectLabel(SketchObject*, int32_t, int32_t* length)
{
    if (length)
        *length = 0;
    return "";
}

void LabelPropagateRename(SketchObject*) {}

int32_t LabelMeasure(SketchObject*)
{
    return 0;
}
