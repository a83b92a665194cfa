// A heap for tests that fails the Nth allocation from now on (once, or from then
// on) and fills new blocks with garbage so that reads of unset fields show up.
#pragma once

#include <cstddef>
#include <functional>

#include "core/base/memory.h"

struct FailHeapScope {
    FailHeapScope();
    ~FailHeapScope();
    FailHeapScope(const FailHeapScope&) = delete;
    FailHeapScope& operator=(const FailHeapScope&) = delete;

    // The nth request from now (1 = the next) fails; persistent keeps failing after it.
    void Arm(int nth, bool persistent = false);
    void Disarm();
    bool Fired() const;
    int Requests() const;

private:
    MemHeap previous;
};

// Runs op with the 1st, 2nd, 3rd ... allocation failing until a run completes
// without a failure firing. check is called after every run with whether a
// failure fired; op returns nothing and reports through its own state.
void RunWithAllocFailures(const std::function<void()>& op,
                          const std::function<void(bool fired)>& check,
                          bool persistent = false);
