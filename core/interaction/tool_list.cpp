/*
 * Holds a tool list in one block, header and entries together, so adding to a full list can move
 * it and rewrites the caller's pointer.
 */
#include "core/interaction/tool_list.h"

#include <cstddef>

#include "core/base/memory.h"
#include "core/model/sketch.h"

inline constexpr int32_t kToolListDefaultCapacity = 5;

// Counts from the offset of entries, so capacity 5 takes the header plus exactly five entries.
static size_t ToolListBytes(int32_t capacity)
{
    return offsetof(ToolList, entries) + static_cast<size_t>(capacity) * sizeof(ToolEntry);
}

ToolList* ToolListCreate(int32_t capacity, void* owner)
{
    if (capacity <= 0)
        capacity = kToolListDefaultCapacity;
    auto* list = static_cast<ToolList*>(MemAlloc(ToolListBytes(capacity), kMemZero));
    if (!list)
        return nullptr;
    list->capacity = capacity;
    list->owner = owner;
    return list;
}

void ToolListFree(ToolList* list)
{
    if (!list)
        return;
    // The tools go first, as their pointers live in the block itself.
    for (int32_t i = 0; i < list->count; ++i)
        SkFree(list->entries[i].tool);
    MemFree(list);
}

bool ToolListAddKeepCurrent(ToolList** list, const ToolEntry& entry, int32_t)
{
    ToolList* tools = *list;
    if (tools->count == tools->capacity) {
        void* block = tools;
        // Grows by one entry, say 5 to 6; capacity and *list change only after this succeeds.
        if (!MemRealloc(&block, ToolListBytes(tools->capacity + 1), true))
            return false;
        tools = static_cast<ToolList*>(block);
        ++tools->capacity;
        *list = tools;
    }
    tools->entries[tools->count++] = entry;
    return true;
}
