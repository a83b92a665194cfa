// The page set-up and picture group entries of the drawing fake, apart from
// the rest so that the platform's tests, which link the real ones, can leave
// them out.
#include "fake_draw.h"

#include "core/model/draw.h"
#include "core/model/print_layout.h"

void BeginPageDrawing(GraphicsPort*, const PrintSettings& settings)
{
    FakeDrawRecord({.entry = "BeginPageDrawing", .value = settings.pageNumber});
}

void EndPageDrawing(int32_t page)
{
    FakeDrawRecord({.entry = "EndPageDrawing", .value = page});
}

void BeginMetafileGroup(GraphicsPort*, SketchObject* object, const IntRect& box)
{
    FakeDrawRecord({.entry = "BeginMetafileGroup", .object = object, .box = box});
}

void EndMetafileGroup(GraphicsPort*, SketchObject* object)
{
    FakeDrawRecord({.entry = "EndMetafileGroup", .object = object});
}
