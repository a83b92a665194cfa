// Blocks are found by walking the free chain, first fit. A miss first trims
// slack from every list (appends leave plenty behind) and only then grows the
// pool; growth reallocates the whole pool, which is why callers hold offsets and
// not pointers. All offsets here are bytes, all sizes words.
//
// Building a large sketch must stay linear: the pool grows by half its size once
// that is more than the fixed step, and a miss trims only after the words taken
// and given back since the last trim reach the words of the blocks, so every
// trim's walk is paid for by the work before it. That count lives in one word
// just past the pool's size, outside the blocks.
#include "core/base/list.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

#include "core/base/memory.h"

ListPool* gListPool = nullptr;

static constexpr uint32_t kListMinCapacity = 2;
static constexpr uint32_t kListHeaderBytes = 8;
static constexpr uint32_t kListTrimSlack = 4;
// A free block of at least this many words more than asked is split.
static constexpr uint32_t kListSplitSpare = 3;

static uint32_t& ListWord(uint32_t offset)
{
    return reinterpret_cast<uint32_t*>(gListPool)[offset / 4];
}

static uint32_t ListCapacityOf(ListHandle handle) { return ListWord(handle) & 0xFFFF; }
static uint32_t ListCountOf(ListHandle handle) { return ListWord(handle) >> 16; }

static void ListSetHeader(ListHandle handle, uint32_t capacity, uint32_t count)
{
    ListWord(handle) = capacity | count << 16;
}

static uint32_t& ListFreeNext(uint32_t block) { return ListWord(block); }
static uint32_t& ListChurn() { return ListWord(gListPool->size); }

static void ListCountChurn(uint32_t words)
{
    ListChurn() = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{ListChurn()} + words, UINT32_MAX));
}

static bool ListTrimPays()
{
    return ListChurn() >= (gListPool->size - kListHeaderBytes) / 4;
}
static uint32_t& ListFreeSize(uint32_t block) { return ListWord(block + 4); }

// The offset just past a block of the given size (capacity for a list).
static uint32_t ListBlockEnd(uint32_t block, uint32_t size)
{
    return block + (size + 1) * 4;
}

// Merges the free block that starts right after block into it.
static void ListCoalesce(uint32_t block)
{
    uint32_t next = ListFreeNext(block);
    if (next == 0 || next != ListBlockEnd(block, ListFreeSize(block)))
        return;
    ListFreeNext(block) = ListFreeNext(next);
    ListFreeSize(block) += ListFreeSize(next) + 1;
}

// Links a block of size + 1 words into the free chain after prev (0: as its
// head), which must be the last free block before it.
static void ListLinkFree(uint32_t block, uint32_t size, uint32_t prev)
{
    uint32_t& link = prev == 0 ? gListPool->firstFree : ListFreeNext(prev);
    ListFreeNext(block) = link;
    ListFreeSize(block) = size;
    link = block;
    ListCoalesce(block);
    if (prev != 0)
        ListCoalesce(prev);
}

// Links a block of size + 1 words into the free chain in address order. A
// block that is free already (a list freed twice) would link to itself, and
// the next walk of the chain would never end.
static void ListInsertFree(uint32_t block, uint32_t size)
{
    uint32_t prev = 0;
    uint32_t next = gListPool->firstFree;
    for (; next != 0 && next < block; next = ListFreeNext(next))
        prev = next;
    assert(next != block && "list freed twice");
    assert((prev == 0 || ListBlockEnd(prev, ListFreeSize(prev)) <= block) && "list freed twice");
    ListCountChurn(size + 1);
    ListLinkFree(block, size, prev);
}

// A block that is not split becomes a list of its whole size, so it must not
// be larger than a capacity can say.
static bool ListBlockFits(uint32_t size, uint32_t capacity)
{
    return size >= capacity + kListSplitSpare || (size >= capacity && size <= kListMaxCapacity);
}

// The first free block that fits, with its predecessor in the chain; 0 for none.
static uint32_t ListFindFree(uint32_t capacity, uint32_t* prev)
{
    *prev = 0;
    for (uint32_t block = gListPool->firstFree; block != 0; block = ListFreeNext(block)) {
        if (ListBlockFits(ListFreeSize(block), capacity))
            return block;
        *prev = block;
    }
    return 0;
}

static ListHandle ListTakeBlock(uint32_t block, uint32_t prev, uint32_t capacity)
{
    uint32_t size = ListFreeSize(block);
    uint32_t next = ListFreeNext(block);
    if (size >= capacity + kListSplitSpare) {
        uint32_t rest = ListBlockEnd(block, capacity);
        ListFreeNext(rest) = next;
        ListFreeSize(rest) = size - capacity - 1;
        next = rest;
        size = capacity;
    }
    if (prev == 0)
        gListPool->firstFree = next;
    else
        ListFreeNext(prev) = next;
    ListSetHeader(block, size, 0);
    ListCountChurn(size + 1);
    return block;
}

// The pool's size in bytes and the churn word after it.
static uint64_t ListPoolBytes(uint64_t size)
{
    return size + 4;
}

static bool ListPoolGrow()
{
    uint32_t oldSize = gListPool->size;
    uint32_t grow = std::max(kListPoolGrowBytes, oldSize / 8 * 4);
    if (ListPoolBytes(uint64_t{oldSize} + grow) > UINT32_MAX)
        return false;
    uint32_t churn = ListChurn();
    void* pool = gListPool;
    if (!MemRealloc(&pool, ListPoolBytes(oldSize + grow), true))
        return false;
    gListPool = static_cast<ListPool*>(pool);
    gListPool->size = oldSize + grow;
    ListChurn() = churn;
    ListFreeNext(oldSize) = 0;
    ListFreeSize(oldSize) = grow / 4 - 1;
    uint32_t last = gListPool->firstFree;
    if (last == 0) {
        gListPool->firstFree = oldSize;
        return true;
    }
    while (ListFreeNext(last) != 0)
        last = ListFreeNext(last);
    ListFreeNext(last) = oldSize;
    ListCoalesce(last);
    return true;
}

static bool ListAllocBlock(uint32_t capacity, ListHandle* handle)
{
    if (!gListPool || capacity > kListMaxCapacity)
        return false;
    capacity = std::max(capacity, kListMinCapacity);
    for (bool trimmed = false;; trimmed = true) {
        uint32_t prev;
        uint32_t block = ListFindFree(capacity, &prev);
        if (block != 0) {
            *handle = ListTakeBlock(block, prev, capacity);
            return true;
        }
        if (!trimmed && ListTrimPays())
            ListPoolTrim(kListTrimSlack);
        else if (!ListPoolGrow())
            return false;
    }
}

// Calls visit(block, &nextFree, prevFree) for every list block in address
// order, with the free blocks around it. visit returns the offset after the
// block; when it frees a block there it points *nextFree at it.
template <typename Visit>
static void ListWalk(Visit visit)
{
    uint32_t block = kListHeaderBytes;
    uint32_t prevFree = 0;
    uint32_t nextFree = gListPool->firstFree;
    while (block < gListPool->size) {
        if (block != nextFree) {
            block = visit(block, &nextFree, prevFree);
            continue;
        }
        prevFree = block;
        nextFree = ListFreeNext(block);
        block = ListBlockEnd(block, ListFreeSize(block));
    }
}

bool ListPoolNew(ListPool** pool, uint32_t words)
{
    *pool = nullptr;
    if (words < 4)
        words = kListPoolDefaultWords;
    uint64_t bytes = (uint64_t{words} + 2) * 4;
    if (ListPoolBytes(bytes) > UINT32_MAX)
        return false;
    auto* raw = static_cast<uint32_t*>(MemAlloc(ListPoolBytes(bytes), 0));
    if (!raw)
        return false;
    raw[0] = kListHeaderBytes;
    raw[1] = static_cast<uint32_t>(bytes);
    raw[2] = 0;
    raw[3] = words - 1;
    raw[words + 2] = 0;
    *pool = reinterpret_cast<ListPool*>(raw);
    return true;
}

void ListPoolFree()
{
    MemFree(gListPool);
    gListPool = nullptr;
}

ListPool* ListSwapPool(ListPool* pool)
{
    return std::exchange(gListPool, pool);
}

bool ListNew(uint32_t capacity, uint32_t count, ListHandle* handle)
{
    *handle = 0;
    if (!ListAllocBlock(std::max(capacity, count), handle))
        return false;
    ListSetHeader(*handle, ListCapacityOf(*handle), count);
    return true;
}

void ListFree(ListHandle* handle)
{
    if (*handle == 0)
        return;
    ListInsertFree(*handle, ListCapacityOf(*handle));
    *handle = 0;
}

// Small lists double, then grow by 32 words, so their words are the same as
// ever; from 64 on, where adding 32 and adding half give the same 96, a list
// grows by half its capacity, so that appends cost a constant amount each and
// a long child list is not copied again every 32 entries.
static uint32_t ListGrownCapacity(uint32_t capacity)
{
    const uint32_t step = capacity <= 30 ? capacity : std::max<uint32_t>(32, capacity / 2);
    return std::min(capacity + step, kListMaxCapacity);
}

// Copies a full list into a larger one; the old block is freed only after the
// new one is in hand.
static bool ListMoveToLarger(ListHandle* handle)
{
    uint32_t capacity = ListCapacityOf(*handle);
    if (capacity == kListMaxCapacity)
        return false;
    uint32_t count = ListCountOf(*handle);
    ListHandle moved;
    if (!ListNew(ListGrownCapacity(capacity), count, &moved))
        return false;
    std::copy_n(ListEntries(*handle), count, ListEntries(moved));
    ListFree(handle);
    *handle = moved;
    return true;
}

bool ListAppend(ListHandle* handle, uint32_t entry)
{
    if (*handle == 0 && !ListNew(kListMinCapacity, 0, handle))
        return false;
    uint32_t count = ListCountOf(*handle);
    if (count == ListCapacityOf(*handle) && !ListMoveToLarger(handle))
        return false;
    ListEntries(*handle)[count] = entry;
    ListSetHeader(*handle, ListCapacityOf(*handle), count + 1);
    return true;
}

void ListRemove(ListHandle handle, uint32_t entry, bool keepOrder)
{
    int index = ListIndexOf(handle, entry);
    if (index < 0)
        return;
    uint32_t count = ListCountOf(handle);
    uint32_t* entries = ListEntries(handle);
    if (keepOrder)
        std::copy(entries + index + 1, entries + count, entries + index);
    else
        entries[index] = entries[count - 1];
    ListSetHeader(handle, ListCapacityOf(handle), count - 1);
}

void ListRemoveLast(ListHandle handle, uint32_t entry)
{
    uint16_t count = 0;
    uint32_t* entries = ListEntriesAndCount(handle, &count);
    for (uint32_t i = count; i-- > 0;) {
        if (entries[i] != entry)
            continue;
        std::copy(entries + i + 1, entries + count, entries + i);
        ListSetHeader(handle, ListCapacityOf(handle), count - 1u);
        return;
    }
}

bool ListEqual(ListHandle a, ListHandle b, bool allowReverse, bool* reversed)
{
    if (reversed)
        *reversed = false;
    uint16_t countA;
    uint16_t countB;
    const uint32_t* entriesA = ListEntriesAndCount(a, &countA);
    const uint32_t* entriesB = ListEntriesAndCount(b, &countB);
    if (countA != countB)
        return false;
    if (std::equal(entriesA, entriesA + countA, entriesB))
        return true;
    if (!allowReverse || !std::equal(entriesA, entriesA + countA, std::make_reverse_iterator(entriesB + countB)))
        return false;
    if (reversed)
        *reversed = true;
    return true;
}

void ListSetCount(ListHandle handle, uint16_t count)
{
    uint32_t capacity = ListCapacityOf(handle);
    ListSetHeader(handle, capacity, std::min<uint32_t>(count, capacity));
}

int ListCountRuns(ListHandle handle)
{
    uint16_t count;
    const uint32_t* entries = ListEntriesAndCount(handle, &count);
    if (count == 0)
        return 0;
    int runs = 0;
    uint32_t previous = entries[count - 1];
    for (uint16_t i = 0; i < count; ++i) {
        runs += entries[i] != previous;
        previous = entries[i];
    }
    return std::max(runs, 1);
}

// Keeps the first occurrence of every value, in order.
static uint32_t ListCopyFirstOccurrences(const uint32_t* source, uint32_t count, uint32_t* target)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (std::find(source, source + i, source[i]) == source + i)
            target[kept++] = source[i];
    }
    return kept;
}

// Collapses runs of equal neighbours around the cycle.
static uint32_t ListCopyCyclicRuns(const uint32_t* source, uint32_t count, uint32_t* target)
{
    uint32_t kept = 1;
    target[0] = source[0];
    for (uint32_t i = 1; i < count; ++i) {
        if (source[i] != target[kept - 1])
            target[kept++] = source[i];
    }
    if (kept > 1 && target[kept - 1] == target[0])
        --kept;
    return kept;
}

ListHandle ListDedupe(ListHandle handle, bool cyclic, uint16_t* count)
{
    uint16_t sourceCount;
    ListCount(handle, &sourceCount);
    *count = 0;
    ListHandle result;
    if (sourceCount == 0 || !ListNew(sourceCount, sourceCount, &result))
        return 0;
    // Fetched after ListNew, which may have moved the pool.
    const uint32_t* source = ListEntries(handle);
    uint32_t* target = ListEntries(result);
    uint32_t kept = cyclic ? ListCopyCyclicRuns(source, sourceCount, target)
                           : ListCopyFirstOccurrences(source, sourceCount, target);
    *count = static_cast<uint16_t>(kept);
    ListSetCount(result, *count);
    return result;
}

int ListIndexOf(ListHandle handle, uint32_t entry)
{
    uint16_t count;
    const uint32_t* entries = ListEntriesAndCount(handle, &count);
    if (count == 0)
        return -1;
    const uint32_t* found = std::find(entries, entries + count, entry);
    return found == entries + count ? -1 : static_cast<int>(found - entries);
}

void ListPoolTrim(uint32_t slack)
{
    if (!gListPool)
        return;
    ListWalk([slack](ListHandle list, uint32_t* nextFree, uint32_t prevFree) {
        uint32_t capacity = ListCapacityOf(list);
        uint32_t count = ListCountOf(list);
        auto wanted = static_cast<uint32_t>(std::clamp<uint64_t>(uint64_t{count} + slack, kListMinCapacity, kListMaxCapacity));
        if (capacity < wanted + kListSplitSpare)
            return ListBlockEnd(list, capacity);
        ListSetHeader(list, wanted, count);
        uint32_t tail = ListBlockEnd(list, wanted);
        ListLinkFree(tail, capacity - wanted - 1, prevFree);
        *nextFree = tail;
        return tail;
    });
    ListChurn() = 0;
}

int ListPoolUsedWords()
{
    if (!gListPool)
        return 0;
    int words = 3;
    ListWalk([&words](ListHandle list, uint32_t*, uint32_t) {
        uint32_t capacity = ListCapacityOf(list);
        words += static_cast<int>(std::max(ListCountOf(list), kListMinCapacity)) + 1;
        return ListBlockEnd(list, capacity);
    });
    return words;
}
