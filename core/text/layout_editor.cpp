#include "core/text/layout_editor.h"

void LayEditFree(LayoutEditor*, int32_t) {}
void LayEditBlinkCaret(LayoutEditor*) {}
