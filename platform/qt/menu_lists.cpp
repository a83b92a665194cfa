#include "platform/qt/menu_lists.h"

bool MenuListsInit()
{
    return true;
}

void MenuListsFree() {}
