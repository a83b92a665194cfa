#include "core/interaction/commands.h"

uint16_t gCmdDirtyMask = 0;
int32_t gCmdShiftMode = 0;

void CmdPoolFree()
{
}

void CmdDeleteSelection()
{
}

void CmdConstructFromSelection(int32_t)
{
}

void CmdMarkDirty(int32_t bucket)
{
    if (bucket >= 0 && bucket < 16)
        gCmdDirtyMask = static_cast<uint16_t>(gCmdDirtyMask | (1u << bucket));
}

int32_t CmdSetState(void*, bool, const char*, int32_t, int32_t, int32_t)
{
    return 0;
}
