#include "core/interaction/status_tips.h"

void TipInit()
{
}

void TipFree()
{
}

void TipSetProvider(const StatusTipProvider*, bool)
{
}

void TipClearProvider(int32_t)
{
}
