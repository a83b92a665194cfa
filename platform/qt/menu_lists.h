// The menu lists built from the menu stream. Until they exist, creating them
// always works and freeing them does nothing.
#pragma once

bool MenuListsInit();
void MenuListsFree();
