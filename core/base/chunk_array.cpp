// Chunks are never moved or resized once allocated; only the directory of
// chunk pointers is reallocated as the array grows.
#include "core/base/chunk_array.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory.h"

static constexpr uint32_t kChunkMinElements = 8;
static constexpr uint32_t kChunkMaxElements = 1u << 30;
static constexpr uint32_t kChunkDefaultExpected = 100;

// Widened to size_t before multiplying, so a large chunk's size does not wrap at 32 bits.
static size_t ChunkArrayChunkBytes(const ChunkArray* array)
{
    return size_t{array->chunkMask + 1} * array->elementSize;
}

static uint8_t* ChunkArrayAllocChunk(const ChunkArray* array)
{
    return static_cast<uint8_t*>(MemAlloc(ChunkArrayChunkBytes(array), array->flags | kMemZero));
}

ChunkArray* ChunkArrayNew(uint32_t elementSize, uint32_t expectedCount, uint32_t chunkElements, uint16_t flags)
{
    // Rounding UINT32_MAX up to even would wrap to 0, and for a huge chunkElements the doubling
    // below would shift perChunk to 0 and never end.
    if (elementSize == UINT32_MAX || chunkElements > kChunkMaxElements)
        return nullptr;
    uint32_t expected = expectedCount ? expectedCount : kChunkDefaultExpected;
    // perChunk and shift advance together, so that perChunk stays 1 << shift: a request for 20
    // elements gives 32 and 5.
    uint32_t perChunk = kChunkMinElements;
    uint32_t shift = 3;
    for (; perChunk < chunkElements; perChunk <<= 1)
        ++shift;
    // Room for twice the expected count, at least one slot: 100 expected in chunks of 8 gives 25
    // slots.
    auto slots = static_cast<uint32_t>(std::max<uint64_t>(1, uint64_t{expected} * 2 / perChunk));

    auto* array = static_cast<ChunkArray*>(MemAlloc(sizeof(ChunkArray), flags));
    if (!array)
        return nullptr;
    auto* directory = static_cast<uint8_t**>(MemAlloc(size_t{slots} * sizeof(uint8_t*), flags | kMemZero));
    if (!directory) {
        MemFree(array);
        return nullptr;
    }
    *array = {.elementSize = (elementSize + 1) & ~1u,
              .chunkMask = perChunk - 1,
              .chunkShift = shift,
              .directoryCapacity = slots,
              .directory = directory,
              .flags = flags,
              .lastIndex = -1};
    return array;
}

ChunkArray* ChunkArrayFree(ChunkArray* array)
{
    if (!array)
        return nullptr;
    // Slots without a chunk are passed on as null too.
    std::for_each_n(array->directory, array->directoryCapacity, MemFree);
    MemFree(array->directory);
    MemFree(array);
    return nullptr;
}

void* ChunkArrayAt(ChunkArray* array, int32_t index)
{
    uint8_t* chunk;
    size_t offset;
    if (!ChunkArrayLocate(array, index, &chunk, &offset))
        return nullptr;
    return chunk + offset;
}

// Any successful access, even one meant for reading, allocates the chunk and may raise lastIndex.
// With 8 elements per chunk, index 37 is element 5 of chunk 4. The outputs are set only on
// success.
bool ChunkArrayLocate(ChunkArray* array, int32_t index, uint8_t** chunk, size_t* offset)
{
    if (index < 0)
        return false;
    uint32_t number = static_cast<uint32_t>(index) >> array->chunkShift;
    if (number >= array->directoryCapacity && !ChunkArrayGrowDirectory(array, number))
        return false;
    // The reference is taken after any growth, which may have moved the directory.
    uint8_t*& slot = array->directory[number];
    if (!slot)
        slot = ChunkArrayAllocChunk(array);
    if (!slot)
        return false;
    *chunk = slot;
    *offset = size_t{static_cast<uint32_t>(index) & array->chunkMask} * array->elementSize;
    array->lastIndex = std::max(array->lastIndex, index);
    return true;
}

bool ChunkArrayGrowDirectory(ChunkArray* array, uint32_t chunkNumber)
{
    uint32_t oldCapacity = array->directoryCapacity;
    // Grows by a quarter, or further if the chunk lies beyond that: from 25 slots, chunk 25 gives
    // 31 and chunk 40 gives 41.
    uint32_t capacity = std::max(oldCapacity + oldCapacity / 4, chunkNumber + 1);
    if (!MemReallocArray(&array->directory, capacity, true))
        return false;
    // ChunkArrayLocate takes any non-null slot for a chunk, so the new slots must be null before
    // the capacity covers them.
    std::fill(array->directory + oldCapacity, array->directory + capacity, nullptr);
    array->directoryCapacity = capacity;
    return true;
}

int32_t ChunkArrayLastIndex(const ChunkArray* array)
{
    return array->lastIndex;
}
