// Fakes of the shell entries the Iterate dialog's map table calls: every cell
// frame is logged, and the hook after a cell is counted.
#include "fake_iterate_dialog.h"

std::vector<FakeMapItem> gFakeMapItems;
int32_t gFakeDrawHookCalls = 0;

void FakeIterateDialogReset()
{
    gFakeMapItems.clear();
    gFakeDrawHookCalls = 0;
}

void DrawIterationMapItem(GraphicsPort*, const IntRect& rect, bool image, bool clipped, bool current)
{
    gFakeMapItems.push_back({.rect = rect, .image = image, .clipped = clipped, .current = current});
}

void EmptyDrawHook()
{
    ++gFakeDrawHookCalls;
}
