/*
 * Recomputes the current sketch's page rectangle and clears a sketch's traces. The idle timer
 * starts only when an edge of the rectangle moved.
 */
#include "core/model/sketch_view.h"

#include "core/model/hooks.h"
#include "core/model/host_calls.h"
#include "core/base/rect.h"
#include "core/model/sketch.h"

void SkUpdateViewRect(bool clipLargeCurves)
{
    // A copy, because SkComputePageRect works on pageRect itself and the comparison needs the old
    // edges.
    IntRect before = gCurrentSketch->pageRect;
    SkComputePageRect(clipLargeCurves);
    const IntRect& after = gCurrentSketch->pageRect;
    if (before.left != after.left || before.top != after.top || before.right != after.right ||
        before.bottom != after.bottom)
        StartViewIdleTimer();
}

void SkResetView(Sketch* sketch)
{
    if (sketch == gFrontSketch)
        kCoreHooks.markCommandsDirty(13);
    {
        SketchScope scope(sketch);
        EraseDocumentTraces(sketch->viewOwner);
    }
    sketch->traceRect = kRectEmpty;
}
