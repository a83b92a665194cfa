// The core side of the Preferences dialog.
#pragma once

#include <cstdint>

// Update handler of Preferences: the advanced form while Shift is held.
bool PrefCommandState(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                      int32_t* execArg);
