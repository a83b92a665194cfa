#include "core/interaction/preference_panes.h"

#include "core/interaction/commands.h"
#include "core/model/sketch.h"

namespace {
constexpr int32_t kTextPreferences = 125;
constexpr int32_t kTextAdvancedPreferences = 126;
constexpr int32_t kExecPreferences = 35;
}  // namespace

bool PrefCommandState(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    const bool document = gCurrentDocument != nullptr;
    const bool advanced = document && gCmdShiftMode;
    *text = advanced ? kTextAdvancedPreferences : kTextPreferences;
    *execArg = advanced;
    *state = 0;
    *execIndex = kExecPreferences;
    return document;
}
