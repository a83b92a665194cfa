// The reserves are released in a fixed order, large then small: the small
// reserve's absence is the sign of serious shortage (MemCheckLow), the large
// one's the sign that new work should be refused (MemRestoreReserve).
#include "core/base/memory.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alert.h"

void* gMemSmallReserve = nullptr;
void* gMemLargeReserve = nullptr;
void (*gMemLowCallback)() = nullptr;

// A zero size is raised to one byte because malloc(0) may return null, which MemAlloc would take
// for exhausted memory.
static void* SystemAlloc(size_t size) { return std::malloc(size ? size : 1); }
// realloc with size 0 may free the block and return null; MemRealloc would then report a failure
// while its caller still held the freed pointer.
static void* SystemRealloc(void* block, size_t size) { return std::realloc(block, size ? size : 1); }
static void SystemFree(void* block) { std::free(block); }

static MemHeap gHeap = {.alloc = SystemAlloc, .realloc = SystemRealloc, .free = SystemFree};

MemHeap MemSystemHeap()
{
    return {.alloc = SystemAlloc, .realloc = SystemRealloc, .free = SystemFree};
}

MemHeap MemSetHeap(MemHeap heap)
{
    MemHeap old = gHeap;
    gHeap = heap;
    return old;
}

// Gives one reserve back to the heap, the large one first; false when none is left.
static bool MemReleaseReserve()
{
    void** reserve = gMemLargeReserve ? &gMemLargeReserve : &gMemSmallReserve;
    if (!*reserve)
        return false;
    gHeap.free(*reserve);
    *reserve = nullptr;
    return true;
}

int MemInit(void (*lowMemory)())
{
    MemAllocReserves();
    gMemLowCallback = lowMemory;
    return 1;
}

void MemAllocReserves()
{
    // The reserves come straight from gHeap, not MemAlloc, whose failure path would give up one
    // reserve to obtain the other. Either pointer may stay null.
    gMemSmallReserve = gHeap.alloc(kMemSmallReserveSize);
    gMemLargeReserve = gHeap.alloc(kMemLargeReserveSize);
}

int MemFreeReserves()
{
    gHeap.free(gMemLargeReserve);
    gHeap.free(gMemSmallReserve);
    gMemLargeReserve = nullptr;
    gMemSmallReserve = nullptr;
    return 1;
}

uint32_t gMemFailures = 0;

void* MemAlloc(size_t size, uint16_t flags)
{
    void* block = gHeap.alloc(size);
    // Each pass gives up one reserve, so a request that keeps failing is tried at most three
    // times: first as it is, then after 40960 bytes are freed, then after another 10240.
    while (!block) {
        if ((flags & kMemNoReserve) || !MemReleaseReserve()) {
            ++gMemFailures;
            return nullptr;
        }
        block = gHeap.alloc(size);
    }
    if (flags & kMemZero)
        std::memset(block, 0, size);
    return block;
}

bool MemRealloc(void** block, size_t size, bool allowReserves)
{
    void* moved = gHeap.realloc(*block, size);
    while (!moved) {
        if (!allowReserves || !MemReleaseReserve()) {
            ++gMemFailures;
            return false;
        }
        moved = gHeap.realloc(*block, size);
    }
    *block = moved;
    return true;
}

void MemFree(void* block)
{
    if (block)
        gHeap.free(block);
}

bool MemCanAllocate(size_t, uint16_t, bool)
{
    return true;
}

bool MemRestoreReserve()
{
    // The large reserve is retaken only while the small one is held; with the small one gone, the
    // result stays true until MemRetakeReserves succeeds.
    if (!gMemLargeReserve && gMemSmallReserve)
        gMemLargeReserve = gHeap.alloc(kMemLargeReserveSize);
    return gMemLargeReserve == nullptr;
}

bool MemRetakeReserves()
{
    if (!gMemSmallReserve)
        gMemSmallReserve = gHeap.alloc(kMemSmallReserveSize);
    if (gMemSmallReserve && !gMemLargeReserve)
        gMemLargeReserve = gHeap.alloc(kMemLargeReserveSize);
    return gMemSmallReserve && gMemLargeReserve;
}

void MemCheckLow()
{
    // The callback runs on each call for as long as the small reserve is missing, since nothing
    // here takes it back.
    if (!gMemSmallReserve && gMemLowCallback)
        gMemLowCallback();
}

bool RefuseIfLowMemory()
{
    if (!MemRestoreReserve())
        return false;
    ReportAlert(kStatusNoMemory, 1);
    return true;
}
