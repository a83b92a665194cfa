// Memory with reserves: every core allocation goes through MemAlloc, MemRealloc
// and MemFree. Two reserve blocks are held from start-up and handed back to the
// heap one at a time, the large one first, when an allocation fails, so that an
// operation that runs short can still finish cleanly and report status 100.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint16_t {
    kMemZero = 4,          // clear the block
    kMemNoReserve = 0x80,  // never release a reserve for this request
};

inline constexpr size_t kMemSmallReserveSize = 10240;
inline constexpr size_t kMemLargeReserveSize = 40960;

// The heap beneath the allocator; tests install one that fails on demand.
struct MemHeap {
    void* (*alloc)(size_t size);
    void* (*realloc)(void* block, size_t size);
    void (*free)(void* block);
};

extern void* gMemSmallReserve;
extern void* gMemLargeReserve;
extern void (*gMemLowCallback)();
// Requests that came back empty, reserves spent; lets a caller tell a
// refusal from a lack of memory.
extern uint32_t gMemFailures;

int MemInit(void (*lowMemory)());
void MemAllocReserves();
int MemFreeReserves();

void* MemAlloc(size_t size, uint16_t flags);
// On failure *block still names the old, unchanged block.
bool MemRealloc(void** block, size_t size, bool allowReserves);
void MemFree(void* block);

bool MemCanAllocate(size_t bytes, uint16_t count, bool allowReserves);
// True when the large reserve is still missing afterwards.
bool MemRestoreReserve();
// Takes back whichever reserve is missing, the small one first; true when both
// are held afterwards.
bool MemRetakeReserves();
void MemCheckLow();

// Installs a heap and returns the previous one.
MemHeap MemSetHeap(MemHeap heap);
MemHeap MemSystemHeap();

// Typed form of MemRealloc for arrays of records.
template <typename T>
bool MemReallocArray(T** block, size_t count, bool allowReserves)
{
    void* raw = *block;
    if (!MemRealloc(&raw, count * sizeof(T), allowReserves))
        return false;
    *block = static_cast<T*>(raw);
    return true;
}

// Before memory-hungry work: true, after showing alert 100, when the large
// reserve cannot be restored, so that the caller does not start.
bool RefuseIfLowMemory();
