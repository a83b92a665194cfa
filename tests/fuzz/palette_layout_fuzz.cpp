// Installs fuzzed bytes as a tool palette layout (8-byte items of four
// little-endian 16-bit fields) and walks it through every query and
// selection: validation reads only within the items given.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/memory.h"
#include "core/interaction/palette.h"

// Decodes the input into a heap array, hands it to PaletteSetLayout, then queries and selects over
// fixed index ranges, whatever the item count. Ownership sets the order: an accepted array stays
// installed until the closing PaletteSetLayout(nullptr, 0) hands it back through old to be freed.
// No answer is checked, so a bad read shows only as a crash or sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t count = size / sizeof(PaletteItem);
    // The count is passed on as 16 bits, so 65536 items would arrive as 0.
    if (count == 0 || count > 0xFFFF)
        return 0;
    auto* items = static_cast<PaletteItem*>(MemAlloc(count * sizeof(PaletteItem), 0));
    if (!items)
        return 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* at = data + 8 * i;
        items[i] = {static_cast<uint16_t>(at[0] | at[1] << 8), static_cast<uint16_t>(at[2] | at[3] << 8),
                    static_cast<uint16_t>(at[4] | at[5] << 8), static_cast<uint16_t>(at[6] | at[7] << 8)};
    }
    PaletteItem* old = nullptr;
    const StatusCode status = PaletteSetLayout(items, static_cast<uint16_t>(count), &old);
    MemFree(old);
    // A refused array was not installed, so it is still this function's to free.
    if (status != kStatusOk && status != kPaletteSomeUnavailable) {
        MemFree(items);
        return 0;
    }
    for (int32_t g = 0; g <= 8; ++g)
        for (int32_t m = 0; m <= 8; ++m) {
            int32_t kind = 0, slot = 0;
            bool current = false, isGroup = false;
            PaletteQueryItem(g, m, &kind, &current, &isGroup, &slot);
            PaletteSelect(g, m);
        }
    for (int32_t kind = 0; kind <= 14; ++kind) {
        int32_t g = 0, m = 0;
        PaletteFindTool(kind, &g, &m);
        PaletteGroupSize(kind);
    }
    PaletteRefreshCustomButton();
    PaletteSyncSelection();
    PaletteSetLayout(nullptr, 0, &old);
    MemFree(old);
    return 0;
}
