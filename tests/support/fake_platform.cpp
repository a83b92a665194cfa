/*
 * Counts the model's platform calls and gives scripted answers.
 */
#include "fake_platform.h"

#include "core/model/host_calls.h"
#include "core/model/sketch.h"

FakePlatform gFakePlatform;

void FakePlatformReset()
{
    gFakePlatform = FakePlatform{};
}

int32_t StartViewIdleTimer()
{
    ++gFakePlatform.viewTimerCalls;
    return 1;
}

bool PollUserCancel(int32_t)
{
    // Equality makes a single poll answer true: with cancelAtPoll 2, polls 1 and 3 answer false.
    return ++gFakePlatform.cancelPolls == gFakePlatform.cancelAtPoll;
}

void EraseDocumentTraces(void* viewOwner)
{
    ++gFakePlatform.eraseTraceCalls;
    gFakePlatform.lastViewOwner = viewOwner;
}
