#include "fake_key_host.h"

#include "core/interaction/key_host.h"

FakeKeyHost gFakeKeyHost;

void FakeKeyHostReset()
{
    gFakeKeyHost = FakeKeyHost{};
}

// The delta keeps the step it is given until the turn.
bool HostReadArrowNudge(int32_t, int16_t delta[2])
{
    ++gFakeKeyHost.reads;
    const Tick now = ClockNow();
    if (gFakeKeyHost.turnAt && now >= gFakeKeyHost.turnAt) {
        delta[0] = static_cast<int16_t>(gFakeKeyHost.turnStep.x);
        delta[1] = static_cast<int16_t>(gFakeKeyHost.turnStep.y);
    }
    return now < gFakeKeyHost.releaseAt;
}
