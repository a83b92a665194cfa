// The host service the arrow-key nudge polls. The platform layer defines it;
// core tests link a fake.
#pragma once

#include <cstdint>

// The arrow keys held, as a one-pixel step (dx, dy); queued key presses of
// the arrows count too and are taken out. True when any arrow counted.
bool HostReadArrowNudge(int32_t ignored, int16_t delta[2]);
