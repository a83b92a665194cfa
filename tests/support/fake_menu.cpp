#include "fake_menu.h"

#include "core/values/calculator.h"

std::vector<FakeMenuItem> gFakeMenuItems;

void AppendMenuItem(void* menu, int32_t id, int32_t flags)
{
    gFakeMenuItems.push_back({menu, id, flags});
}
