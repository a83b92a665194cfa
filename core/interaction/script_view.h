// The custom-tool script view. Stands in for the tool module: no script view is
// open, so retitling does nothing.
#pragma once

struct Sketch;

void ScriptSetTitle(Sketch* sketch, const char* text);
