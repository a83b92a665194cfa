/*
 * Holds the two lists the menu builds share, empties them at start-up, and at shut-down releases
 * the popups before freeing both.
 */
#include "platform/qt/menu_lists.h"

#include "platform/qt/menus.h"

std::vector<ShortcutEntry> gShortcutList;
std::vector<InsertedItem> gInsertedItems;

bool MenuListsInit()
{
    gShortcutList.clear();
    gInsertedItems.clear();
    gInsertedItems.reserve(32);
    return true;
}

void MenuListsFree()
{
    MenuReleasePopups();
    gShortcutList.clear();
    gShortcutList.shrink_to_fit();
    gInsertedItems.clear();
    gInsertedItems.shrink_to_fit();
}
