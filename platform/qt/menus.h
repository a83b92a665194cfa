// The run-time menus on Qt: BuildMenuBar (declared with the document entries)
// reads a menu stream and builds its menus into a skeleton menu bar, binding
// every command item to a command record under the window id 0x9000 + slot;
// the items show "X#0" and their shortcut text until the command refresh
// gives them their text, check mark and enabled state (UpdateMenuItem). The
// keys of the built commands go into the shortcut list, and from there into
// the frame's accelerators: one action of the frame per key, where a new key
// takes over an older action's key instead of doubling it.
//
// Invariants: the command records of a build are unregistered when the build
// is removed, never before the next build has its records reserved; a stream
// is read whole before anything is changed, so a damaged one leaves the
// previous menus as they were.
#pragma once

#include <QKeyCombination>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/colors.h"
#include "core/base/geom.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

inline constexpr uint32_t kMenuFirstCommandId = 0x9000;
inline constexpr uint16_t kMenuMaxSlot = 8191;
inline constexpr uint32_t kMenuFirstColorId = 32859;
inline constexpr int32_t kMenuColorCount = 16;
inline constexpr uint32_t kMenuArcSegmentId = 33896;
inline constexpr uint32_t kMenuIncreaseSizeId = 32892;
inline constexpr uint32_t kMenuDecreaseSizeId = 32893;

// The shell's side: the window whose actions are the accelerators, the
// skeleton the menus are built into (null: the builder's own, with File, Edit,
// Display and Help), and who takes the ids that are no command slot (colour
// items, fonts, the arc segment).
void MenuSetFrame(QWidget* frame);
void MenuSetSkeleton(QMenuBar* skeleton);
QMenuBar* MenuSkeleton();
using MenuIdHandler = void (*)(uint32_t id);
void MenuSetIdHandler(MenuIdHandler handler);
// Runs what an id of a menu item or accelerator stands for.
void MenuRunId(uint32_t id);
// Runs the command of the code through its most recent record; false when
// no record has it.
bool MenuRunCommand(int32_t code);
// The colour of colour item k (0..15): the custom colour table's.
ColorRef MenuCustomColor(int32_t k);

void MenuRemoveBuilt();
void MenuRebuildAccelerators();

// The frame's accelerator table as the last rebuild left it.
struct MenuAccel {
    QKeyCombination key;
    uint32_t id;
};
std::vector<MenuAccel> MenuAccelerators();

// Appends the shortcut text of the command id (a tab first) to the text.
void MenuAppendShortcutText(uint32_t id, std::string* text);
// The command id of the Ctrl shortcut of letter key 'A'..'Z' with the Shift
// state as given; the list is searched from its end.
bool MenuFindCtrlShortcut(int32_t key, bool shift, uint32_t* id);
// The command id of the Alt shortcut of the character; '/' also tries '?'.
bool MenuFindSymbolShortcut(char c, uint32_t* id);
// The command id of a key press that no accelerator takes: Shift+Ctrl+letter
// for the lower-case keys, Alt+character for the symbol keys. While a frame
// is set, such presses in any of its widgets run their command.
class QKeyEvent;
bool MenuKeyCommand(const QKeyEvent& event, uint32_t* id);
// slot = (id + 0x7000) as 16 bits; true for ids 0x9000..0xAFFF.
bool MenuIdToSlot(uint32_t id, uint16_t* slot);

// The second Color popup (the 16 colour items), for the colour buttons.
QMenu* MenuGetColorPopup();
// Appends an item with every "&" of the text doubled (so none becomes a
// mnemonic), cut at 255 characters; a null text appends a separator.
QAction* AppendMenuEscaped(QMenu* menu, uint32_t id, const char* text);

// Appends the owner-drawn item of a math symbol code (id 2000 + code): its
// character, or its shape for the drawn symbols, on a 20 x 20 icon.
inline constexpr uint32_t kMenuFirstSymbolId = 2000;
QAction* MenuAppendSymbolItem(QMenu* menu, int32_t code);

// The menu item a command record is bound to; null for none.
QAction* MenuItemOfRecord(uint16_t record);
// Items the shell puts into a built menu (the recent files) carry this
// property set to true: they take no position among the build's items, and
// the shell takes them out before every build.
inline constexpr char kMenuShellItemProperty[] = "menuShellItem";
// Turns the interior item of the record into the arc-interior popup and back;
// textIndex 18 asks for the plural texts.
void MenuSetArcInteriorPopup(uint16_t record, int32_t textIndex, bool on);

// The context menu of commands: every enabled command of the menu bar offered
// for the sketch background or an object, each bound to a record of its own
// (appended to records); the caller owns the menu and unregisters them.
QMenu* MenuBuildContextMenu(bool onBackground, bool onObject, std::vector<uint16_t>* records);

// The item's text (from string list 1 by its form, with the shortcut text),
// check mark and enabled state as the command refresh computed them; 1 when
// the item was updated.
int32_t MenuApplyItemState(uint16_t record, int32_t textIndex, int32_t form, int32_t oldForm, int32_t value,
                           bool textChanged);

// Shut-down: the popups the menus keep for themselves.
void MenuReleasePopups();
