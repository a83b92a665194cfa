#include "core/interaction/tool_create.h"

bool ToolForgetList(ToolList*)
{
    return false;
}
