// Reads fuzzed bytes as a previous-generation table record. The first byte
// chooses the entry variant (bit 0) and the byte order (bit 1).
#include <cstddef>
#include <cstdint>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/files/old_document.h"
#include "core/text/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || !StreamInit())
        return 0;
    gOldDocOtherByteOrder = (data[0] & 2) != 0;
    StreamHandle stream = 0;
    if (StreamOpenMemoryCopy(data + 1, size - 1, &stream) == kStatusOk) {
        TableCreateRecord* record = nullptr;
        TableReadLegacy(stream, &record, 0, 0, (data[0] & 1) != 0);
        if (record) {
            TableCreateRecordFree(record);
            MemFree(record);
        }
        StreamClose(stream, nullptr);
    }
    gOldDocOtherByteOrder = false;
    StreamShutdown();
    return 0;
}
