// The layout text editor. Stands in for the editor module: no editor is ever
// opened, so freeing one has nothing to release.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct LayoutEditor;

void LayEditFree(LayoutEditor* editor, int32_t argument);
StatusCode LayEditUndo(LayoutEditor* editor, bool undo);
// On an empty selection whose blink deadline has passed, shows or removes the caret.
void LayEditBlinkCaret(LayoutEditor* editor);
