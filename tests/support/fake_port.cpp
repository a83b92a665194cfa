// Fakes of the graphics-port and metrics entries that the real platform layer
// defines. Linked into every test except the platform's own, which links the
// real entries instead.
#include "fake_draw.h"
#include "fake_motion_platform.h"
#include "fake_platform.h"
#include "fake_prefs_platform.h"

#include "core/base/rect.h"
#include "core/files/preferences.h"
#include "core/model/draw.h"
#include "core/model/host_calls.h"
#include "core/model/sketch.h"

// Without views only the dirty rectangle changes.
void FlushSketchWindow(bool clear)
{
    ++gFakeMotionPlatform.flushes;
    if (clear)
        ++gFakeMotionPlatform.clearingFlushes;
    if (clear && gCurrentSketch && !RectIsEmpty(gCurrentSketch->dirty))
        gCurrentSketch->dirty = kRectEmpty;
    if (gFakeMotionPlatform.onFlush)
        gFakeMotionPlatform.onFlush();
}

void PortFadeTracesStep()
{
    ++gFakeMotionPlatform.fadeSteps;
}

// Without a port there is no highlight colour to choose.
void ApplyHighlightColor(int32_t) {}

int32_t PortFadeInterval(Sketch*)
{
    return gFakeMotionPlatform.fadeInterval;
}

bool HostRefreshViewRect(Sketch* sketch)
{
    ++gFakePlatform.refreshViewCalls;
    if (!gFakePlatform.hasView)
        return false;
    sketch->window = gFakePlatform.viewRect;
    return true;
}

void PortTraceObject(GraphicsPort*, SketchObject* object)
{
    FakeDrawRecord({.entry = "PortTraceObject", .object = object});
}

void MetricsRescale(int32_t resolution, double scale)
{
    FakeDrawRecord({.entry = "MetricsRescale", .value = resolution, .scale = scale});
}

bool SetupUIMetrics()
{
    FakeDrawRecord({.entry = "SetupUIMetrics"});
    return true;
}

void StoreScreenResolution(Preferences* record)
{
    record->screenResolution = gFakePrefsPlatform.screenResolution;
}
