/*
 * Logs menu items and popups in the order they are made.
 */
#include "fake_menu.h"

#include "core/values/calculator.h"

std::vector<FakeMenuItem> gFakeMenuItems;

void AppendMenuItem(void* menu, int32_t id, int32_t flags)
{
    gFakeMenuItems.push_back({menu, id, flags});
}

std::vector<FakePopup> gFakePopups;

void* FakePopupHandle(size_t index)
{
    // Made-up handles, fit only for comparing: index 2 gives 0x10002.
    return reinterpret_cast<void*>(uintptr_t{0x10000} + index);
}

void* CreatePopup(void* parent, const char* title)
{
    gFakePopups.push_back({parent, title});
    return FakePopupHandle(gFakePopups.size() - 1);
}
