// Makes copy names from fuzzed document names and capacities, with some of
// the numbered names already taken: the result and its terminator must stay
// inside the capacity. Byte 0 is the capacity, byte 1 the number of names
// taken, the rest the name (up to its first NUL, at most 255 characters).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/document.h"
#include "fake_document_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto capacity = static_cast<int32_t>(data[0]) + 1;
    const int taken = data[1] % 16;
    const auto* text = reinterpret_cast<const char*>(data + 2);
    const size_t limit = std::min<size_t>(size - 2, 255);
    const std::string name(text, std::find(text, text + limit, '\0'));
    FakeDocumentHostReset();
    for (int i = 0; i < taken; ++i) {
        char probe[256];
        std::snprintf(probe, std::min<size_t>(sizeof probe, static_cast<size_t>(capacity)), "%s", name.c_str());
        MakeCopyName(probe, capacity);
        gFakeDocumentHost.takenNames.insert(probe);
    }
    std::vector<char> buffer(static_cast<size_t>(capacity));
    std::snprintf(buffer.data(), buffer.size(), "%s", name.c_str());
    MakeCopyName(buffer.data(), capacity);
    if (std::memchr(buffer.data(), 0, buffer.size()) == nullptr)
        std::abort();
    return 0;
}
