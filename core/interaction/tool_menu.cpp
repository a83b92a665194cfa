#include "core/interaction/tool_menu.h"

void ToolMenuFreeFolderDocs() {}
