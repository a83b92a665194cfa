#include "fake_motion_platform.h"

#include "core/base/rect.h"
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

void RedrawAfterChange(int32_t)
{
    ++gFakeMotionPlatform.redraws;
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
