// The page set-up entries of the drawing fake, apart from the rest so that the
// platform's tests, which set up real pages, can leave them out.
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
