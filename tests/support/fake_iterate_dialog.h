// Recording fakes of the shell entries that draw the Iterate dialog's map table.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/iterate_dialog.h"

struct FakeMapItem {
    IntRect rect;
    bool image;
    bool clipped;
    bool current;
};

extern std::vector<FakeMapItem> gFakeMapItems;
extern int32_t gFakeDrawHookCalls;

void FakeIterateDialogReset();
