/*
 * Answers 0 for the text palette command, whatever is asked.
 */
#include "core/text/text_object_pending.h"

#include "core/text/layout.h"

int32_t CmdToggleTextPalette(int32_t)
{
    return 0;
}
