// Chunked arrays: growable arrays of fixed-size elements kept in equal chunks,
// so an element's address never changes while the array grows. Elements come
// into being zero-filled when first touched; element i lives in chunk
// i >> chunkShift at byte (i & chunkMask) * elementSize.
#pragma once

#include <cstddef>
#include <cstdint>

struct ChunkArray {
    uint32_t elementSize;        // bytes, even
    uint32_t chunkMask;          // elements per chunk - 1
    uint32_t chunkShift;         // log2 of elements per chunk
    uint32_t directoryCapacity;  // chunk slots
    uint8_t** directory;         // null where no chunk is allocated
    uint16_t flags;              // MemAlloc flags for the chunks
    int32_t lastIndex;           // highest index touched, -1 when none
};

// expectedCount 0 means 100; chunks hold the smallest power of two at least
// max(chunkElements, 8). Null when memory runs out or a chunk would be too large.
ChunkArray* ChunkArrayNew(uint32_t elementSize, uint32_t expectedCount, uint32_t chunkElements, uint16_t flags);
// Null is allowed; returns null.
ChunkArray* ChunkArrayFree(ChunkArray* array);
// Null for a negative index or when memory runs out.
void* ChunkArrayAt(ChunkArray* array, int32_t index);
bool ChunkArrayLocate(ChunkArray* array, int32_t index, uint8_t** chunk, size_t* offset);
// On failure nothing changes.
bool ChunkArrayGrowDirectory(ChunkArray* array, uint32_t chunkNumber);
int32_t ChunkArrayLastIndex(const ChunkArray* array);
