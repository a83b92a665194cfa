// Tool lists: the custom tools of a document or a tool folder. Stands in for
// the tool module: a list keeps its entries and owns their tool sketches; no
// tool is ever current, so nothing needs to be kept valid when the list moves.
#pragma once

#include <cstdint>

struct Sketch;

struct ToolEntry {
    Sketch* tool;
    int32_t tag;
    int32_t useCount;
    int32_t flags;
};

struct ToolList {
    int32_t count;
    int32_t capacity;
    void* owner;
    ToolEntry entries[1];  // capacity entries
};

// Capacity 0 means 5. Null when memory runs out.
ToolList* ToolListCreate(int32_t capacity, void* owner);
// Frees the list and the tool sketches of its entries; null is allowed.
void ToolListFree(ToolList* list);
// Appends a tool; the list may move. False when memory runs out (nothing changes).
bool ToolListAddKeepCurrent(ToolList** list, const ToolEntry& entry, int32_t flag);
