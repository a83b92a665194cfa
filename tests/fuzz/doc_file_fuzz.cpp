// Reads fuzzed bytes as a document file, in normal and tools-only mode, and
// writes what was read back out again, as opening and saving a damaged file
// would. Anything but a crash, a sanitizer report or a leak is fine.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/memory.h"
#include "core/data/startup.h"
#include "doc_builder.h"
#include "fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = CoreStartup(nullptr, nullptr);
    if (!ready)
        return 0;
    FakePlatformReset();
    const std::vector<uint8_t> bytes(data, data + size);
    for (bool toolsOnly : {false, true}) {
        Document* document = nullptr;
        char* text = nullptr;
        BuilderRead(bytes, &document, toolsOnly, nullptr, &text);
        MemFree(text);
        if (!document)
            continue;
        StatusCode status = kStatusOk;
        BuilderWrite(document, false, &status);
        FreeDocument(document);
    }
    return 0;
}
