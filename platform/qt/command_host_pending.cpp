// The host services of the command layer until the menus from the menu stream
// exist: no item is bound to a record.
#include <charconv>

#include "core/interaction/command_host.h"

int32_t UpdateMenuItem(uint16_t, int32_t, int32_t, int32_t, int32_t, bool)
{
    return 0;
}

void UpdateMotionControllerItem(int32_t) {}

const char* FormatFixed(const double range[2])
{
    static char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, range[0], std::chars_format::fixed, 1);
    *end = 0;
    return text;
}
