#include "core/interaction/arrow_tool.h"

int32_t ArrowGetState()
{
    return 0;
}
