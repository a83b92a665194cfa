// Custom tool replay. Stands in for the replay module: the givens keep the
// order their tool lists them in.
#pragma once

struct Sketch;

// Orders the tool's givens for matching; nothing until replay exists.
void ToolSortGivens(Sketch* tool);
