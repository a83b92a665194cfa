/*
 * Puts a malloc-based heap under the core's allocator that counts requests and refuses a chosen
 * one. A scope installs it and puts the former heap back when it ends. The countdown lives in file
 * globals, so scopes that overlap would share it.
 */
#include "fail_heap.h"

#include <cstdlib>
#include <cstring>

namespace {

int gCountdown = 0;  // 0: disarmed; otherwise requests left until the failing one
bool gPersistent = false;
bool gFired = false;
int gRequests = 0;

bool ShouldFail()
{
    ++gRequests;
    if (gFired && gPersistent)
        return true;
    if (gCountdown == 0)
        return false;
    // After Arm(2) the first request lowers the count to 1 and passes, the second reaches 0 and
    // fails. Later ones find 0 and pass, unless persistent.
    if (--gCountdown > 0)
        return false;
    gFired = true;
    return true;
}

void* GarbageAlloc(size_t size)
{
    if (ShouldFail())
        return nullptr;
    void* block = std::malloc(size ? size : 1);
    if (block)
        std::memset(block, 0xA5, size);
    return block;
}

void* GarbageRealloc(void* block, size_t size)
{
    if (ShouldFail())
        return nullptr;
    return std::realloc(block, size ? size : 1);
}

void PlainFree(void* block) { std::free(block); }

}  // namespace

FailHeapScope::FailHeapScope()
    : previous(MemSetHeap({.alloc = GarbageAlloc, .realloc = GarbageRealloc, .free = PlainFree}))
{
    Disarm();
}

FailHeapScope::~FailHeapScope()
{
    MemSetHeap(previous);
}

void FailHeapScope::Arm(int nth, bool persistent)
{
    gCountdown = nth;
    gPersistent = persistent;
    gFired = false;
    gRequests = 0;
}

void FailHeapScope::Disarm()
{
    Arm(0, false);
}

bool FailHeapScope::Fired() const { return gFired; }
int FailHeapScope::Requests() const { return gRequests; }

void RunWithAllocFailures(const std::function<void()>& op,
                          const std::function<void(bool fired)>& check,
                          bool persistent)
{
    FailHeapScope heap;
    for (int nth = 1;; ++nth) {
        heap.Arm(nth, persistent);
        op();
        bool fired = heap.Fired();
        // Fired must be read before this, which clears it; disarming first lets check allocate
        // freely.
        heap.Disarm();
        check(fired);
        if (!fired)
            return;
    }
}
