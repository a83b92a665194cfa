#include "core/text/layout_editor.h"

void LayEditFree(LayoutEditor*, int32_t) {}

StatusCode LayEditUndo(LayoutEditor*, bool)
{
    return kStatusOk;
}
void LayEditBlinkCaret(LayoutEditor*) {}
