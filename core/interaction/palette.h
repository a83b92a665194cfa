// The tool palette model: the layout of the toolbox and its selection. The
// toolbox bar and the tool chooser only show it and report choices.
//
// A layout is an array of 8-byte items. Item 0 is the header, item 1 the top
// group; a group's members follow it, and a member group's own members follow
// that member directly. Groups are numbered by the position of the top-level
// member that holds them (0 is the top level); members are addressed by
// (group, member), both 1-based, counting available items only. A layout is
// read only within the item count it is installed with.
#pragma once

#include <cstdint>

#include "core/base/status.h"

enum : uint16_t {
    kPaletteHeader = 0,
    kPaletteTool = 1,
    kPaletteGroup = 2,
    kPaletteCustomSlot = 3,
};

// The header: value = index of the default item; available, shown = the
// selected (group, member), kPaletteNone for none. A group: value = how many
// members follow, available = how many of them are available (validation fills
// it in), shown = the member its button shows (1-based). A tool: value = the
// tool kind, available = the kind when available, else 0. A custom-tool slot:
// value = the slot number, available as for a tool.
struct PaletteItem {
    uint16_t kind;
    uint16_t value;
    uint16_t available;
    uint16_t shown;
};
static_assert(sizeof(PaletteItem) == 8);

inline constexpr uint16_t kPaletteNone = 0xFFFF;
inline constexpr uint16_t kPaletteDefaultItems = 14;

// Statuses of PaletteSetLayout besides 35 (malformed).
inline constexpr StatusCode kPaletteNothingAvailable = 300;
inline constexpr StatusCode kPaletteSomeUnavailable = 301;  // a notice: the layout is installed

// 112, the bytes of the default layout.
int32_t PaletteLayoutSize();
// A MemAlloc copy of the default layout; null when memory runs out.
PaletteItem* PaletteCopyDefaultLayout();
// Validates and installs the layout of count items (null: none); the previous
// layout is handed back in *old for the caller to free. 35 malformed and 300
// nothing available install nothing; 301 some items unavailable installs it.
StatusCode PaletteSetLayout(PaletteItem* layout, uint16_t count, PaletteItem** old);
// Built-in tools: 1..11 except 9.
bool PaletteToolIdValid(int32_t kind);
// Custom-tool slots never become available.
bool PaletteCustomSlotValid(int32_t slot);
// The available members of top-level member i (0: of the top level); 0 when
// it is no group.
int32_t PaletteGroupSize(int32_t i);
// The item's tool kind (a group's: that of the member it shows; a slot's: 13,
// with its number in *slot), whether it is the selection (a top-level group
// also when it holds the selection) and whether it opens a chooser. False for
// no such item.
bool PaletteQueryItem(int32_t group, int32_t member, int32_t* kind, bool* current, bool* isGroup, int32_t* slot);
// Selects the item; a refused tool leaves no selection when reset is set, else
// selects the default item. The host's toolbox update result, or 0.
int32_t PaletteSelectItem(int32_t group, int32_t member, bool reset);
// The same with the front sketch current around the call.
int32_t PaletteSelect(int32_t group, int32_t member);
// Selects the default item (or the first available tool on the way to it).
void PaletteSyncSelection();
void PaletteGetSelection(int32_t* group, int32_t* member);
bool PaletteFindTool(int32_t kind, int32_t* group, int32_t* member);
// When the selection is the custom-tools button, selects the default item again.
void PaletteRefreshCustomButton();
