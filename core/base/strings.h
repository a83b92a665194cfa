// Reading the built-in string lists. An entry number past a list's count, or a
// list number past the directory, reads as the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/string_lists.h"

std::string_view ListString(uint32_t list, uint16_t entry);

// Copies at most n - 1 characters of the entry and terminates the buffer (n >= 1).
void GetListString(uint32_t list, uint16_t entry, char* buffer, size_t n);

// Copies at most 255 characters and the terminator into a 256-byte buffer.
void GetListString256(uint32_t list, uint16_t entry, char* buffer);
