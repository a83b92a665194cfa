// The host service the arrow-key nudge polls. The platform layer defines it;
// core tests link a fake.
#pragma once

#include "core/base/rect.h"

// Whether the arrow key of the nudge is still held; the host may change the
// step (another arrow key now held).
bool HostReadArrowNudge(IntPoint* step);
