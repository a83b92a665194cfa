// Reads fuzzed bytes as a stored table record: the size query, the copy into
// a native image and the read into a creation record, whose cells are freed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/text/tables.h"

static TransferSide BytesSide(TransferMode mode, std::vector<uint8_t>& bytes)
{
    TransferSide side{};
    side.mode = mode;
    side.cursor = bytes.data();
    side.length = static_cast<uint32_t>(bytes.size());
    side.version = 4;
    return side;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> stored(data, data + size);
    TransferContext context{};
    context.operation = kTransferSize;
    context.source = BytesSide(kTransferStored, stored);
    context.destination.mode = kTransferImage;
    if (TableExtensionTransfer(&context) <= 16 && context.destination.length <= 1u << 20) {
        std::vector<uint8_t> image(context.destination.length);
        context.operation = kTransferMove;
        context.source = BytesSide(kTransferStored, stored);
        context.destination = BytesSide(kTransferImage, image);
        TableExtensionTransfer(&context);
    }
    TableCreateRecord record{};
    context = {};
    context.operation = kTransferMove;
    context.source = BytesSide(kTransferStored, stored);
    context.destination.mode = kTransferObject;
    context.destination.base = reinterpret_cast<uint8_t*>(&record);
    TableExtensionTransfer(&context);
    TableCreateRecordFree(&record);
    return 0;
}
