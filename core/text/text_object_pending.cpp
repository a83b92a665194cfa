#include "core/text/text_object_pending.h"

#include "core/text/layout.h"

void SkListenerAdd(SketchListener*) {}

void SkListenerRemove(SketchListener*) {}

int32_t CmdToggleTextPalette(int32_t)
{
    return 0;
}
