#include "fake_draw.h"

#include "core/model/draw.h"
#include "core/model/print_layout.h"

std::vector<FakeDrawCall> gFakeDrawCalls;

void FakeDrawReset()
{
    gFakeDrawCalls.clear();
}

static void Record(FakeDrawCall call)
{
    call.printMode = gPrintMode;
    gFakeDrawCalls.push_back(call);
}

void RenderSelectionPen(GraphicsPort*, int32_t ring, bool on)
{
    Record({.entry = FakeDrawCall::kSelectionPen, .object = nullptr, .value = ring, .on = on});
}

void BeginMetafileGroup(GraphicsPort*, SketchObject* object, const IntRect& box)
{
    Record({.entry = FakeDrawCall::kBeginGroup, .object = object, .box = box});
}

void EndMetafileGroup(GraphicsPort*, SketchObject* object)
{
    Record({.entry = FakeDrawCall::kEndGroup, .object = object});
}

void PortTraceObject(GraphicsPort*, SketchObject* object)
{
    Record({.entry = FakeDrawCall::kTrace, .object = object});
}

void BeginPageDrawing(GraphicsPort*, const PrintSettings& settings)
{
    Record({.entry = FakeDrawCall::kBeginPage, .value = settings.pageNumber});
}

void EndPageDrawing(int32_t page)
{
    Record({.entry = FakeDrawCall::kEndPage, .value = page});
}

void MetricsRescale(int32_t resolution, double scale)
{
    Record({.entry = FakeDrawCall::kMetricsRescale, .value = resolution, .scale = scale});
}

bool SetupUIMetrics()
{
    Record({.entry = FakeDrawCall::kSetupMetrics});
    return true;
}
