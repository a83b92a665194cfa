// A recording fake of the platform's menu entry: every appended item is
// logged with its menu, id and flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FakeMenuItem {
    void* menu;
    int32_t id;
    int32_t flags;
};

extern std::vector<FakeMenuItem> gFakeMenuItems;

// Each CreatePopup: its parent and title; the popup it hands out is
// FakePopupHandle(i) for the i-th.
struct FakePopup {
    void* parent;
    std::string title;
};
extern std::vector<FakePopup> gFakePopups;
void* FakePopupHandle(size_t index);
