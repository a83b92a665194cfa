// Reads fuzzed bytes as a measurement's class extension record (the text
// chunk, then the value-format block): the first byte chooses the format
// level (1..4) and whether the text is markup, the rest is the record. A
// record that reads must give settings in range and, in name mode 2, a custom
// name; one that does not must leave nothing behind. The record is also
// copied into an image and read back from there. Any breach traps.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/base/status.h"
#include "core/text/layout.h"
#include "core/values/measurements.h"
#include "fake_text.h"

static TransferContext Context(TransferSide source, TransferSide destination)
{
    TransferContext context{};
    context.operation = kTransferMove;
    context.advance = true;
    context.source = source;
    context.destination = destination;
    return context;
}

static TransferSide InitSide(MeasInitRecord* init)
{
    TransferSide side{};
    side.mode = kTransferObject;
    side.base = reinterpret_cast<uint8_t*>(init);
    return side;
}

static void ReadAndFree(TransferSide source)
{
    MeasInitRecord init{};
    TransferContext context = Context(source, InitSide(&init));
    const int32_t status = MeasValueBlockIO(&context);
    if (status != kStatusOk) {
        if (init.text.root || init.customName)
            __builtin_trap();
        return;
    }
    if (init.nameMode < 0 || init.nameMode > 3 || init.precision < 0 || init.precision > 5 || !init.text.root ||
        (init.nameMode == kMeasNameCustom) != (init.customName != nullptr) ||
        context.source.length > source.length)
        __builtin_trap();
    MeasCreateHook(nullptr, &init);
    if (init.text.root || init.customName)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FakeTextReset();
    std::vector<uint8_t> record(data + 1, data + size);
    TransferSide stored{};
    stored.mode = kTransferStored;
    stored.cursor = record.data();
    stored.length = static_cast<uint32_t>(record.size());
    stored.version = data[0] % 4 + 1;
    stored.option = data[0] & 4 ? 3 : 0;
    ReadAndFree(stored);

    TransferContext query{};
    query.operation = kTransferSize;
    query.source = stored;
    if (MeasValueBlockIO(&query) != kStatusOk)
        return 0;
    std::vector<uint8_t> image(query.destination.length);
    TransferSide copy{};
    copy.mode = kTransferImage;
    copy.cursor = image.data();
    copy.length = static_cast<uint32_t>(image.size());
    TransferContext context = Context(stored, copy);
    if (MeasValueBlockIO(&context) != kStatusOk)
        return 0;
    copy.option = stored.option;
    ReadAndFree(copy);
    return 0;
}
