#include "core/interaction/palette.h"

void PaletteRefreshCustomButton() {}
