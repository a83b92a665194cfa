// Reads fuzzed bytes as the stored parameter block of a colour-by-value image
// and maps values through the block it read. Traps when a read block is not
// five words or a colour mapping leaves the unit fraction.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/model/sketch.h"
#include "core/values/param_color.h"

namespace {

// Fills all four code maps, so codes in the block pass through unchanged.
int32_t SameCode(int32_t code)
{
    return code;
}

constexpr TransferCodeMaps kCodes = {
    .constructionFileCode = SameCode, .fileConstructionCode = SameCode, .kindFileCode = SameCode,
    .fileKindCode = SameCode};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    // The transfer cursor is not const, so it walks a private copy instead of the fuzzer's
    // read-only input.
    std::vector<uint8_t> stored(data, data + size);
    TransferContext in{};
    in.operation = kTransferMove;
    // The first two bytes choose the source mode and version but stay in the block: input starting
    // FF 80 is read as an image of version 1.
    in.source.mode = size > 0 && data[0] == 0xFF ? kTransferImage : kTransferStored;
    in.source.cursor = stored.data();
    in.source.length = static_cast<uint32_t>(stored.size());
    in.source.version = size > 1 && data[1] == 0x80 ? 1 : 2;
    in.destination.mode = kTransferObject;
    in.destination.row = kParamColorRow;
    in.codes = &kCodes;
    const StatusCode status = ParamColorStream(&in);
    ParamColorItem item{};
    if (status <= kStatusLastNotice && in.destination.params) {
        if (!ParamColorItemFromList(in.destination.params, &item))
            __builtin_trap();
        // Both ends, their midpoint and values far outside: a block from 2 to 6 also tries 4.
        const double values[] = {item.start, item.end, 0.5, -1e300, 1e300, (item.start + item.end) / 2};
        for (double v : values) {
            // Starting at -1 makes a fold that leaves f unset trap, and the negated range test
            // also catches NaN, which fails both comparisons.
            double f = -1;
            // Only the low four bits of mode are passed, so 0x23 gives 3.
            ParamColorFold(v, item.start, item.end, static_cast<int32_t>(item.mode & 15), &f);
            if (!(f >= 0 && f <= 1))
                __builtin_trap();
            uint8_t rgb[3];
            ParamColorSpectrum(v, item.start, item.end, static_cast<int32_t>(item.mode & 15), true, rgb);
            ParamColorTriple(v, item.end, item.start, item.start, item.end, static_cast<int32_t>(item.mode & 15),
                             false, rgb);
        }
    }
    ListFree(&in.destination.params);
    // The earlier sketch becomes current again before this one is freed, so the current sketch
    // never points at freed memory.
    SetCurrentSketch(previous, nullptr);
    SkFree(sketch);
    return 0;
}
