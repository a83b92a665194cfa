// Reads fuzzed bytes as a memory stream of tagged records, the way every
// document and preferences reader walks its input: peek, read into a buffer,
// read allocated, skip, and extract a record image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/memory.h"
#include "core/base/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!StreamInit())
        return 0;
    StreamHandle stream = 0;
    if (StreamOpenMemoryCopy(data, size, &stream) == 0) {
        uint8_t buffer[64];
        for (int i = 0; i < 64 && StreamPeekRecordId(stream) != 0; ++i) {
            uint32_t id = 0, length = 0;
            uint8_t* block = nullptr;
            StatusCode status = 0;
            switch (i % 3) {
            case 0: status = StreamReadRecordInto(stream, &id, &length, buffer, sizeof buffer); break;
            case 1:
                status = StreamReadRecordAlloc(stream, &id, &length, &block, 0);
                MemFree(block);
                break;
            default: status = StreamSkipRecords(stream, 1, true); break;
            }
            if (status > 16)
                break;
        }
        StreamClose(stream, nullptr);
    }
    uint8_t* image = nullptr;
    size_t imageLength = 0;
    if (size >= 8 && StreamExtractRecords(std::span(data, size), &image, &imageLength, StreamGetU32(data + 4), 0,
                                               2008, 2009) == 0)
        MemFree(image);
    StreamShutdown();
    return 0;
}
