#include "core/interaction/tool_create.h"

int32_t ToolInit()
{
    return 1;
}

StatusCode ToolCopySelectionAsDocument(bool, uint8_t** data, uint32_t* length, Sketch*)
{
    *data = nullptr;
    *length = 0;
    return kStatusOk;
}

void ToolMenuFreeFolderDocs()
{
}

bool ToolForgetList(ToolList*)
{
    return false;
}
