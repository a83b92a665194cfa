// Custom tool creation. Stands in for the tool module: no custom tool is ever
// current, so there is nothing to forget.
#pragma once

struct ToolList;

// True when the current tool belonged to the list; it is then forgotten.
bool ToolForgetList(ToolList* list);
