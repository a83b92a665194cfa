// Calls of the in-place editor into the command module, which is not built
// yet. Each stands where that module's state is empty: no text palette, no
// selection analysis.
#pragma once

#include <cstdint>

#include "core/model/styles.h"

// Commands and the text palette.
int32_t CmdToggleTextPalette(int32_t show);
