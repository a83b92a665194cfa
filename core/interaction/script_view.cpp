#include "core/interaction/script_view.h"

void ScriptSetTitle(Sketch*, const char*) {}

int32_t ScriptStepCommand(SketchObject*, int32_t event)
{
    return event < 1 || event > 3;
}

void ScriptForgetTool(Sketch*) {}

void ScriptStoreComment(Sketch*) {}
