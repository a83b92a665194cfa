// A recording fake of the platform and shell entries the model calls. Tests set
// the answers they need and read back how often each entry was called.
#pragma once

#include <cstdint>

#include "core/model/rect_types.h"

struct FakePlatform {
    bool hasView = false;
    IntRect viewRect = {0, 0, 0, 0};
    int32_t refreshViewCalls = 0;
    int32_t viewTimerCalls = 0;
    int32_t eraseTraceCalls = 0;
    void* lastViewOwner = nullptr;
    int32_t cancelPolls = 0;
    int32_t cancelAtPoll = 0;  // PollUserCancel answers true at this poll (1 = the first); 0 never
};

extern FakePlatform gFakePlatform;

// Puts the fake back to no view and no calls.
void FakePlatformReset();
