// Tool lists: the custom tools of a document or a tool folder. A list owns the
// tool sketches of its entries, counts the holders of each tool and keeps the
// flag bits that saving and the Document Options dialog use. The list is one
// heap block that moves when it grows, so adding takes the list's address.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct Sketch;

// Bits of an entry's flags.
enum : int32_t {
    kToolAddedSinceSave = 1,
    kToolChangedSinceSave = 4,
    kToolAddedInDialog = 32,
    kToolMarkedForDeletion = 64,
    kToolRenamedInDialog = 128,
};

inline constexpr StatusCode kStatusToolUnavailable = 204;

struct ToolEntry {
    Sketch* tool;  // null when the tool is unavailable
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
// Appends the entry's tool and flags (an empty entry for null) with use count
// 0; a full list grows by 5 and may move. False when memory runs out (nothing changes).
bool ToolListAdd(ToolList** list, const ToolEntry* entry, int32_t tag);
// The same, keeping the current tool when the list moves.
bool ToolListAddKeepCurrent(ToolList** list, const ToolEntry& entry, int32_t tag);
// Frees the entry's tool when asked and closes the gap; the new count.
int32_t ToolListRemove(ToolList* list, int32_t index, bool freeTool);
int32_t ToolListCount(const ToolList* list);
void* ToolListOwner(const ToolList* list);
void ToolListSetOwner(ToolList* list, void* owner);
// Copies the name, cut to the buffer; false for an unavailable entry.
bool ToolListGetName(const ToolList* list, int32_t index, char* buffer, int32_t size);
bool ToolListSetName(ToolList* list, int32_t index, const char* name);
// The tool with its use count raised; 204 when the entry has no tool.
StatusCode ToolListGetTool(ToolList* list, int32_t index, Sketch** tool);
void ToolListRelease(ToolList* list, int32_t index);
void ToolListSetFlags(ToolList* list, int32_t index, int32_t bits);
void ToolListClearFlags(ToolList* list, int32_t index, int32_t bits);
bool ToolListTestFlags(const ToolList* list, int32_t index, int32_t bits);
void ToolListSwap(ToolList* list, int32_t i, int32_t j);
