// The custom-tool script view. Stands in for the tool module: no script view is
// open, so retitling does nothing, and no tool is being stepped.
#pragma once

#include <cstdint>

struct Sketch;
struct SketchObject;

void ScriptSetTitle(Sketch* sketch, const char* text);
// The stepping code's answer to a mark event: non-zero when counted flag 26 may
// be cleared (event 0 and unknown events), 0 for events 1 to 3.
int32_t ScriptStepCommand(SketchObject* object, int32_t event);
// Before a tool is freed: the script view lets go of it. Nothing while no view is open.
void ScriptForgetTool(Sketch* tool);
// Brings the tool's comment up to date from an open script view; nothing while none is open.
void ScriptStoreComment(Sketch* tool);
