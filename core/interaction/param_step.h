// Stepping the selected parameters with the plus and minus keys.
#pragma once

#include <cstdint>

inline constexpr int32_t kParamStepWindowMs = 750;

// The plus (up) and minus keys: every selected parameter steps by its key
// increment; presses within 750 ms of each other on the same selection and in
// the same direction continue one change.
void ParamStepSelected(bool up);
