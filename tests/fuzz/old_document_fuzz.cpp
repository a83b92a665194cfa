// Reads fuzzed bytes as a previous-generation document, straight through its
// reader into a page and through the document container, as opening such a
// file would. Anything but a crash, a sanitizer report or a leak is fine.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/stream.h"
#include "core/files/old_document.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "core/data/startup.h"
#include "doc_builder.h"
#include "fake_platform.h"

static void ReadIntoPage(const uint8_t* data, size_t size)
{
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return;
    Sketch* page = SkCreate(0, document);
    StreamHandle stream = 0;
    if (page && StreamOpenMemoryCopy(data, size, &stream) == kStatusOk) {
        {
            SketchScope scope(page);
            OldDocRead(stream, page, document, nullptr);
        }
        StreamFreeMemory(stream);
    }
    if (page)
        SkFree(page);
    FreeDocument(document);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = CoreStartup(nullptr, nullptr);
    if (!ready)
        return 0;
    FakePlatformReset();
    ReadIntoPage(data, size);
    const std::vector<uint8_t> bytes(data, data + size);
    Document* document = nullptr;
    BuilderRead(bytes, &document);
    if (document)
        FreeDocument(document);
    return 0;
}
