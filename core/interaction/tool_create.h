// Custom tool creation. Stands in for the tool module: no custom tool is ever
// current, so there is nothing to forget.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct Sketch;
struct ToolList;

// Start-up hook of the custom tools; always 1.
int32_t ToolInit();
// The selection with the ancestors it needs written as a tool-format sketch
// into a MemAlloc block handed to the caller. Until the tool writer exists it
// writes nothing: success with no block.
StatusCode ToolCopySelectionAsDocument(bool wholeSelection, uint8_t** data, uint32_t* length, Sketch* scratch);
// Frees the tool-folder lists and their documents; there are none yet.
void ToolMenuFreeFolderDocs();

// True when the current tool belonged to the list; it is then forgotten.
bool ToolForgetList(ToolList* list);
