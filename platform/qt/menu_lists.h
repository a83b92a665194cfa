// The lists every menu build fills: the shortcut list (one entry per key of a
// built command, two for the commands whose form follows the Shift mode) and
// the inserted-item list (everything a build put into a menu, in order, so
// that the next build can take it out again from the last to the first).
#pragma once

#include <QPointer>

#include <cstdint>
#include <vector>

class QAction;
class QObject;
class QWidget;

struct ShortcutEntry {
    uint32_t id;       // window command id 0x9000 + slot
    uint8_t key;       // from the keyboard-equivalent string
    bool shiftForm;    // the second entry of a Shift-dependent command
    bool letter;
    bool symbol;       // one of + - = ? [ ] `
    bool shifted;      // the shortcut includes Shift
};

struct InsertedItem {
    QPointer<QWidget> menu;   // the menu or bar it went into
    QPointer<QObject> object; // the item's action, or the popup the build made; null when only recorded
    int32_t code;             // command code, -1 for separators and popups
    uint16_t record;          // its command record, 0 for none
};

extern std::vector<ShortcutEntry> gShortcutList;
extern std::vector<InsertedItem> gInsertedItems;

// Platform start-up: the lists exist from here on.
bool MenuListsInit();
// Shut-down: frees both lists and destroys the popups the menus keep for
// themselves (the arc-interior popup and the second Color popup).
void MenuListsFree();
