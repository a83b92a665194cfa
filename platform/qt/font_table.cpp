#include "platform/qt/font_table.h"

void FontTableTerm() {}
