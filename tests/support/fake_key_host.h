// A fake of the key the arrow nudge polls: held until a tick of the clock, with
// a step the test may change at a tick.
#pragma once

#include "core/base/clock.h"
#include "core/base/rect.h"

struct FakeKeyHost {
    Tick releaseAt = 0;      // the key is held while the clock is before this tick
    Tick turnAt = 0;         // from this tick (0: never) the step becomes turnStep
    IntPoint turnStep = {0, 0};
    int reads = 0;
};

extern FakeKeyHost gFakeKeyHost;
void FakeKeyHostReset();
