// Reads fuzzed bytes as a stored counted colour list and writes back what was
// read: the count is checked against the bytes before any colour is taken.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/base/memory.h"
#include "core/files/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CustomColorTable* list = nullptr;
    if (CountedArrayRead(std::span(data, size), &list) == 0 && list) {
        std::vector<uint8_t> out(CountedArrayWrite(list, {}));
        CountedArrayWrite(list, out);
        MemFree(CountedArrayDup(list));
    }
    MemFree(list);
    return 0;
}
