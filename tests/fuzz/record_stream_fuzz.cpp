// Reads fuzzed bytes as a memory stream of tagged records, the way every
// document and preferences reader walks its input: peek, read into a buffer,
// read into the stream's own buffer, and skip.
#include <cstddef>
#include <cstdint>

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
            const uint8_t* body = nullptr;
            StatusCode status = 0;
            switch (i % 3) {
            case 0: status = StreamReadRecordInto(stream, &id, &length, buffer, sizeof buffer); break;
            case 1: status = StreamReadRecord(stream, &id, &length, &body); break;
            default: status = StreamSkipRecords(stream, 1, true); break;
            }
            if (status > 16)
                break;
        }
        StreamClose(stream, nullptr);
    }
    StreamShutdown();
    return 0;
}
