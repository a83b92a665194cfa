// Reads fuzzed bytes as a measurement's stored value-format block at every
// format level, with the rest of the input as the old caption text, and asks
// where the block ends inside a record of the input's length. Traps when a
// result leaves its range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/values/measurements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t split = data[0] % (size);
    std::vector<uint8_t> record(data + 1, data + size);  // exactly the bytes given
    const std::span<const uint8_t> block(record.data(), std::min(split, record.size()));
    const std::span<const uint8_t> caption(record.data() + block.size(), record.size() - block.size());
    for (int32_t level = 1; level <= 4; ++level) {
        MeasValueFormat format = {-1, -1, 0};
        if (MeasValueBlockRead(block, level, caption, &format) == 0) {
            if (format.nameMode < 0 || format.nameMode > 3 || format.precision < 0 || format.precision > 5 ||
                format.nameLength > caption.size())
                __builtin_trap();
            uint8_t out[8];
            const uint32_t written = MeasValueBlockWrite(out, level, format);
            MeasValueFormat back = {};
            if (written == 0 || MeasValueBlockRead({out, written}, level == 1 ? 1 : 3, {}, &back) != 0)
                __builtin_trap();
        }
        TransferContext context{};
        context.source.mode = kTransferStored;
        context.source.version = level;
        context.source.cursor = record.empty() ? nullptr : record.data();
        context.source.length = static_cast<uint32_t>(record.size());
        uint32_t end = 0;
        if (MeasValueBlockEnd(&context, &end) == 0 && end > record.size())
            __builtin_trap();
    }
    return 0;
}
