// The current tool. Stands in for the tool module: the translate arrow is
// always the current tool.
#pragma once

#include <cstdint>

// Update handler of Select All: the text and kind follow the current tool.
bool CmdUpdateSelectAll(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                        int32_t* execArg);
