#include "fake_motion_platform.h"

#include "core/model/rect_local.h"
#include "core/model/sketch.h"

FakeMotionPlatform gFakeMotionPlatform;

namespace {
int32_t gBlendWeight = 0;
}

void FakeMotionPlatformReset()
{
    gFakeMotionPlatform = FakeMotionPlatform{};
    gFakeMotionPlatform.fadeInterval = 1;
    gBlendWeight = 0;
}

// Without views only the dirty rectangle changes.
void FlushSketchWindow(bool clear)
{
    ++gFakeMotionPlatform.flushes;
    if (clear)
        ++gFakeMotionPlatform.clearingFlushes;
    if (clear && gCurrentSketch && !ModelRectIsEmpty(gCurrentSketch->dirty))
        gCurrentSketch->dirty = kModelEmptyRect;
    if (gFakeMotionPlatform.onFlush)
        gFakeMotionPlatform.onFlush();
}

void RedrawAfterChange(int32_t)
{
    ++gFakeMotionPlatform.redraws;
}

void PortFadeTracesStep()
{
    ++gFakeMotionPlatform.fadeSteps;
}

int32_t PortFadeInterval(Sketch*)
{
    return gFakeMotionPlatform.fadeInterval;
}

void RenderSetBlendWeight(int32_t level)
{
    gBlendWeight = level;
}

int32_t RenderGetBlendWeight()
{
    return gBlendWeight;
}

void ForEachOpenSketch(OpenSketchCallback callback, void* data)
{
    for (const FakeOpenPage& open : gFakeMotionPlatform.openPages)
        callback(open.document, open.page, data);
}
