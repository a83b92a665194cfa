#include "core/interaction/tool_replay.h"

void ToolSortGivens(Sketch*) {}
