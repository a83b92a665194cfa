/*
 * Holds the motion fake's state, counts redraws and walks the pages a test lists.
 */
#include "fake_motion_platform.h"

#include "core/base/rect.h"
#include "core/model/sketch.h"

FakeMotionPlatform gFakeMotionPlatform;

void FakeMotionPlatformReset()
{
    gFakeMotionPlatform = FakeMotionPlatform{};
    gFakeMotionPlatform.fadeInterval = 1;
    RenderSetBlendWeight(0);
}

void RedrawAfterChange(int32_t)
{
    ++gFakeMotionPlatform.redraws;
}

void ForEachOpenSketch(OpenSketchCallback callback, void* data)
{
    // The callback must not add or remove openPages entries, which could invalidate this loop.
    for (const FakeOpenPage& open : gFakeMotionPlatform.openPages)
        callback(open.document, open.page, data);
}
