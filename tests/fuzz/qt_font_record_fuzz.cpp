// Looks up fuzzed font records {u16 flags, face name} in a small installed-font
// table, as the document and preferences readers do with every font record;
// the record reader has cut the face at its NUL (or at the record's end, where
// this adds one). The answer must be a font number of the table.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/text/font_lookup.h"
#include "platform/qt/font_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gFontTable.empty()) {
        FontTableReset(kCharSetAnsi, "Arial", "System");
        const FontFamilyInfo families[] = {
            {.face = "Liberation Sans", .charSet = 0, .pitchAndFamily = 0x22, .weight = 400, .italic = false, .fontType = 4},
            {.face = "Liberation Serif", .charSet = 0, .pitchAndFamily = 0x12, .weight = 400, .italic = false, .fontType = 4},
            {.face = "Liberation Mono", .charSet = 0, .pitchAndFamily = 0x31, .weight = 400, .italic = false, .fontType = 4},
            {.face = "Signs", .charSet = 2, .pitchAndFamily = 0x22, .weight = 700, .italic = true, .fontType = 1},
        };
        for (const FontFamilyInfo& f : families)
            FontTableAddFamily(f);
    }
    std::vector<uint8_t> record(data, data + size);
    record.resize(std::max<size_t>(record.size(), 2));
    record.push_back(0);
    int16_t number = 0;
    FindFontByNameOrFlags(&number, record.data());
    if (number < 1 || number > static_cast<int16_t>(gFontTable.size()))
        std::abort();
    uint8_t out[2 + kFaceSize] = {};
    if (GetFontEntry(out, number) == 0)
        std::abort();
    FindFontByName(reinterpret_cast<const char*>(record.data() + 2));
    return 0;
}
