// Reads fuzzed bytes as a stored length-prefixed string into destinations of
// every small capacity; the first byte picks the largest capacity tried.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/base/file_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t most = data[0];
    const std::span<const uint8_t> stored(data + 1, size - 1);
    for (size_t capacity = 0; capacity <= most; ++capacity) {
        std::vector<char> destination(capacity);
        const size_t field = GetPString(destination, stored);
        if (field > stored.size() || (capacity > 0 && std::memchr(destination.data(), 0, capacity) == nullptr))
            __builtin_trap();
    }
    return 0;
}
