// The arrow tool's mouse state machine. Stands in for the arrow tool: no press
// is ever in progress.
#pragma once

#include <cstdint>

// The state 0..9; nonzero while a press is being handled.
int32_t ArrowGetState();
