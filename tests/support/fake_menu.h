// A recording fake of the platform's menu entry: every appended item is
// logged with its menu, id and flags.
#pragma once

#include <cstdint>
#include <vector>

struct FakeMenuItem {
    void* menu;
    int32_t id;
    int32_t flags;
};

extern std::vector<FakeMenuItem> gFakeMenuItems;
