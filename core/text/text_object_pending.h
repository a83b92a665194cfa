// Calls of the text objects and the in-place editor into modules that are not
// built yet. Each stands where the state of its module is empty: no text
// palette, no selection analysis.
#pragma once

#include <cstdint>

#include "core/text/styles.h"

// Commands and the text palette.
int32_t CmdToggleTextPalette(int32_t show);
void CmdAnalyzeSelection();
int32_t CmdGetSelectionStyle(TextStyle* style);
