#include "fake_key_host.h"

#include "core/interaction/key_host.h"

FakeKeyHost gFakeKeyHost;

void FakeKeyHostReset()
{
    gFakeKeyHost = FakeKeyHost{};
}

bool HostReadArrowNudge(IntPoint* step)
{
    ++gFakeKeyHost.reads;
    const Tick now = ClockNow();
    if (gFakeKeyHost.turnAt && now >= gFakeKeyHost.turnAt)
        *step = gFakeKeyHost.turnStep;
    return now < gFakeKeyHost.releaseAt;
}
