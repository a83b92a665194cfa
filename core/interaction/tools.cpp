/*
 * Supplies the menu state of Select All with a fixed text, command and object kind, and returns
 * whether a sketch is in front.
 */
#include "core/interaction/tools.h"

#include "core/model/sketch.h"
#include "core/model/kind_table.h"

namespace {
constexpr int32_t kTextSelectAll = 85;
constexpr int32_t kExecSelectAll = 23;
}  // namespace

bool CmdUpdateSelectAll(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    *text = kTextSelectAll;
    *state = 0;
    *execIndex = kExecSelectAll;
    *execArg = kKindObject;
    return gFrontSketch != nullptr;
}
