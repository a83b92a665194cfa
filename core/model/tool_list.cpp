/*
 * Keeps tools in one growable heap block addressed by index. Adding may move the block, so a
 * caller must go on with the pointer written back to its list variable. Removing shifts the later
 * entries down and swapping exchanges two, so indices held elsewhere then name other tools.
 * ToolListGetTool and ToolListRelease work as a pair on the use count.
 */
#include "core/model/tool_list.h"

#include <cstddef>
#include <cstdio>
#include <utility>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/model/hooks.h"
#include "core/model/sketch.h"

inline constexpr int32_t kToolListGrowth = 5;
inline constexpr uint16_t kEntryUnnamedTool = 1;
inline constexpr uint16_t kEntryUnavailableTool = 2;

// Counts from the entries' offset, because ToolList already declares one entry; capacity 5 takes
// the header plus exactly five.
static size_t ToolListBytes(int32_t capacity)
{
    return offsetof(ToolList, entries) + static_cast<size_t>(capacity) * sizeof(ToolEntry);
}

// A null list has no valid index, so callers need no null check of their own.
static bool ValidIndex(const ToolList* list, int32_t index)
{
    return list && index >= 0 && index < list->count;
}

static void FreeTool(Sketch* tool)
{
    if (!tool)
        return;
    // The hook gets the tool while it still exists; after SkFree the pointer would dangle.
    kCoreHooks.forgetScriptTool(tool);
    SkFree(tool);
}

ToolList* ToolListCreate(int32_t capacity, void* owner)
{
    if (capacity <= 0)
        capacity = kToolListGrowth;
    // Zeroed memory gives the count of 0 that is not set below.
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
    for (int32_t i = 0; i < list->count; ++i)
        FreeTool(list->entries[i].tool);
    MemFree(list);
}

bool ToolListAdd(ToolList** list, const ToolEntry* entry, int32_t tag)
{
    ToolList* tools = *list;
    if (tools->count == tools->capacity) {
        // Growth works on a local pointer, so a failure leaves both *list and the capacity as they
        // were.
        void* block = tools;
        if (!MemRealloc(&block, ToolListBytes(tools->capacity + kToolListGrowth), true))
            return false;
        tools = static_cast<ToolList*>(block);
        tools->capacity += kToolListGrowth;
        *list = tools;
    }
    // Only the tool and the flags come from the entry; its own tag and use count are ignored. The
    // list now owns the tool, and ToolListFree will free it.
    tools->entries[tools->count++] = {.tool = entry ? entry->tool : nullptr,
                                      .tag = tag,
                                      .useCount = 0,
                                      .flags = entry ? entry->flags : 0};
    return true;
}

bool ToolListAddKeepCurrent(ToolList** list, const ToolEntry& entry, int32_t tag)
{
    ToolList* before = *list;
    if (!ToolListAdd(list, &entry, tag))
        return false;
    // The old block may be gone by now, so before is only compared and passed on as an address.
    if (*list != before)
        kCoreHooks.toolListMoved(before, *list);
    return true;
}

// Without freeTool the tool passes to the caller, who must have fetched its pointer beforehand,
// because closing the gap overwrites the entry.
int32_t ToolListRemove(ToolList* list, int32_t index, bool freeTool)
{
    // A bad index removes nothing and returns the unchanged count, 0 for a null list.
    if (!ValidIndex(list, index))
        return ToolListCount(list);
    if (freeTool)
        FreeTool(list->entries[index].tool);
    // Copies upwards so that each entry is read before it is overwritten: removing 1 of four moves
    // 2 to 1, then 3 to 2.
    for (int32_t i = index + 1; i < list->count; ++i)
        list->entries[i - 1] = list->entries[i];
    return --list->count;
}

int32_t ToolListCount(const ToolList* list)
{
    return list ? list->count : 0;
}

void* ToolListOwner(const ToolList* list)
{
    return list ? list->owner : nullptr;
}

void ToolListSetOwner(ToolList* list, void* owner)
{
    if (list)
        list->owner = owner;
}

bool ToolListGetName(const ToolList* list, int32_t index, char* buffer, int32_t size)
{
    // A size of 0 or less only asks whether the tool is available; the buffer is not touched and
    // may be null.
    if (size <= 0)
        return ValidIndex(list, index) && list->entries[index].tool;
    const Sketch* tool = ValidIndex(list, index) ? list->entries[index].tool : nullptr;
    const auto n = static_cast<size_t>(size);
    // An unavailable entry still gets a text to display, although the result is false.
    if (!tool)
        GetListString(kListInterfaceWords, kEntryUnavailableTool, buffer, n);
    else if (!tool->name || !tool->name[0])
        GetListString(kListInterfaceWords, kEntryUnnamedTool, buffer, n);
    else
        std::snprintf(buffer, n, "%s", tool->name);
    return tool != nullptr;
}

bool ToolListSetName(ToolList* list, int32_t index, const char* name)
{
    if (!ValidIndex(list, index) || !list->entries[index].tool)
        return false;
    return SkSetName(list->entries[index].tool, name) == kStatusOk;
}

StatusCode ToolListGetTool(ToolList* list, int32_t index, Sketch** tool)
{
    *tool = ValidIndex(list, index) ? list->entries[index].tool : nullptr;
    // On failure *tool is already null and no use is counted, so there is nothing to release.
    if (!*tool)
        return kStatusToolUnavailable;
    ++list->entries[index].useCount;
    return kStatusOk;
}

void ToolListRelease(ToolList* list, int32_t index)
{
    // The count stops at 0, so a surplus release cannot make it negative.
    if (ValidIndex(list, index) && list->entries[index].useCount > 0)
        --list->entries[index].useCount;
}

void ToolListSetFlags(ToolList* list, int32_t index, int32_t bits)
{
    if (ValidIndex(list, index))
        list->entries[index].flags |= bits;
}

void ToolListClearFlags(ToolList* list, int32_t index, int32_t bits)
{
    if (ValidIndex(list, index))
        list->entries[index].flags &= ~bits;
}

bool ToolListTestFlags(const ToolList* list, int32_t index, int32_t bits)
{
    // One matching bit is enough: flags 4 tested with bits 5 gives true.
    return ValidIndex(list, index) && (list->entries[index].flags & bits) != 0;
}

void ToolListSwap(ToolList* list, int32_t i, int32_t j)
{
    // Whole entries change places, so tag, use count and flags stay with their tool.
    if (ValidIndex(list, i) && ValidIndex(list, j))
        std::swap(list->entries[i], list->entries[j]);
}
