// Handle lists: variable-length lists of 32-bit entries kept in one pool per
// sketch. The pool installed in gListPool is the one every operation acts on.
// A ListHandle is the byte offset of a list inside its pool, so handles survive
// the pool moving when it grows; a pointer from ListEntries or
// ListEntriesAndCount is valid only until the next ListNew, ListAppend or
// ListDedupe. Handle 0 means no list.
//
// Pool layout, in 32-bit words: word 0 is the byte offset of the first free
// block (0 for none), word 1 the pool size in bytes; blocks follow from byte 8
// to the end without gaps.
//   list block: capacity (low 16 bits) and count (high 16 bits), then
//               capacity entries; capacity is at least 2 and at most 65535.
//   free block: byte offset of the next free block (0 for the last), size s;
//               it occupies s + 1 words.
// The free chain is in address order and no two free blocks are adjacent.
#pragma once

#include <cstdint>

using ListHandle = uint32_t;

struct ListPool {
    uint32_t firstFree;
    uint32_t size;
};

inline constexpr uint32_t kListMaxCapacity = 0xFFFF;
inline constexpr uint32_t kListPoolDefaultWords = 1024;
inline constexpr uint32_t kListPoolGrowBytes = 8192;

extern ListPool* gListPool;

// A pool of words + 2 words (1024 when words is below 4), not installed.
bool ListPoolNew(ListPool** pool, uint32_t words);
void ListPoolFree();
ListPool* ListSwapPool(ListPool* pool);

// A list of at least max(capacity, count, 2) entries whose count is set and
// whose entries are not cleared. False and *handle 0 when memory runs out or
// the capacity exceeds kListMaxCapacity.
bool ListNew(uint32_t capacity, uint32_t count, ListHandle* handle);
void ListFree(ListHandle* handle);
// May move the list; on failure *handle keeps its old, unchanged list.
bool ListAppend(ListHandle* handle, uint32_t entry);
void ListRemove(ListHandle handle, uint32_t entry, bool keepOrder);
// Removes the last entry equal to entry, keeping the order of the others.
void ListRemoveLast(ListHandle handle, uint32_t entry);
// reversed may be null.
bool ListEqual(ListHandle a, ListHandle b, bool allowReverse, bool* reversed);

// The readers below are inline: the walk and every compute function call them
// once per object.
inline uint32_t* ListEntries(ListHandle handle)
{
    return reinterpret_cast<uint32_t*>(gListPool) + handle / 4 + 1;
}

// The count in *count and the capacity as result; 0 and 0 for handle 0.
inline uint16_t ListCount(ListHandle handle, uint16_t* count)
{
    uint32_t header = handle == 0 ? 0 : reinterpret_cast<const uint32_t*>(gListPool)[handle / 4];
    *count = static_cast<uint16_t>(header >> 16);
    return static_cast<uint16_t>(header);
}

inline uint32_t* ListEntriesAndCount(ListHandle handle, uint16_t* count)
{
    return ListCount(handle, count) == 0 ? nullptr : ListEntries(handle);
}

inline uint32_t ListGet(ListHandle handle, uint16_t index)
{
    uint16_t count;
    ListCount(handle, &count);
    return index < count ? ListEntries(handle)[index] : 0;
}
// A count above the capacity is held at the capacity.
void ListSetCount(ListHandle handle, uint16_t count);

int ListCountRuns(ListHandle handle);
// A new list without repeats; 0 and *count 0 when the source is empty or
// memory runs out.
ListHandle ListDedupe(ListHandle handle, bool cyclic, uint16_t* count);
int ListIndexOf(ListHandle handle, uint32_t entry);

void ListPoolTrim(uint32_t slack);
int ListPoolUsedWords();
