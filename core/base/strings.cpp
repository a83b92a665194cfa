/*
 * Looks up a built-in text by its list and entry numbers and copies it, cut to fit, into a
 * caller's buffer.
 */
#include "core/base/strings.h"

#include <algorithm>

std::string_view ListString(uint32_t list, uint16_t entry)
{
    if (list >= gStringLists.size())
        return {};
    const StringList& strings = gStringLists[list];
    if (entry >= strings.count)
        return {};
    return strings.entries[entry];
}

void GetListString(uint32_t list, uint16_t entry, char* buffer, size_t n)
{
    if (n == 0)
        return;
    std::string_view text = ListString(list, entry);
    // One byte is kept for the terminator: with n = 4, "Point" is stored as "Poi".
    size_t length = std::min(text.size(), n - 1);
    text.copy(buffer, length);
    buffer[length] = 0;
}

void GetListString256(uint32_t list, uint16_t entry, char* buffer)
{
    GetListString(list, entry, buffer, 256);
}
