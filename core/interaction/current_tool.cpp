#include "core/interaction/current_tool.h"

int32_t ArrowDragMode()
{
    return 0;
}
