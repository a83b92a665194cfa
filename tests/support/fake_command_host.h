// A recording fake of the host services of the command layer: every item
// update is logged, and the bars' visibility and the document's write
// protection are what the test sets.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct FakeItemUpdate {
    uint16_t record;
    int32_t text;
    int32_t form;
    int32_t oldForm;
    int32_t enabled;
    bool textChanged;
};

struct FakeCommandHost {
    std::vector<FakeItemUpdate> updates;
    std::vector<int32_t> motionItems;
    bool toolboxVisible = false;
    bool controllerVisible = false;
    // A menu record exists for Show/Hide Motion Controller.
    bool controllerCommand = true;
    bool textPaletteVisible = false;
    bool scriptViewVisible = false;
    bool readOnly = false;
    std::vector<int32_t> frameCommands;
    int32_t toolboxSyncs = 0;
    // The context menus asked for: {on the background, on an object}.
    std::vector<std::pair<bool, bool>> contextMenus;
    // The status-line refreshes asked for, by their now argument.
    std::vector<int32_t> statusRefreshes;
};

extern FakeCommandHost gFakeCommandHost;
void FakeCommandHostReset();
