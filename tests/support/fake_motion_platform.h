// A platform layer for the motion tick's tests: it has no views, records what the
// core asks of it and lets a test run code from inside a flush.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/motion_platform.h"

struct FakeOpenPage {
    Document* document;
    Sketch* page;
};

struct FakeMotionPlatform {
    int flushes;
    int clearingFlushes;
    int fadeSteps;
    int redraws;
    int32_t fadeInterval;
    void (*onFlush)();
    std::vector<FakeOpenPage> openPages;
};

extern FakeMotionPlatform gFakeMotionPlatform;

// Forgets the calls and the pages; the fade interval becomes 1 and the blend weight 0.
void FakeMotionPlatformReset();
