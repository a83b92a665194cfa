#include "core/interaction/script_view.h"

void ScriptSetTitle(Sketch*, const char*) {}
