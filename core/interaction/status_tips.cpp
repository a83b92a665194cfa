#include "core/interaction/status_tips.h"

void TipSetProvider(const StatusTipProvider*, bool)
{
}
