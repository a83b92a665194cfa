// Feeds fuzzed bytes to the expression layout as a compiled expression: byte
// 0 chooses the form, byte 1 the nesting level, byte 2 the number of pool
// entries (doubles read from the bytes after it); the rest are 16-bit tokens.
// The layout, when one is made, must lay out, draw and write back as markup
// that reads back to itself. Value formatting gets the same doubles.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/expr_layout.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/value_format.h"
#include "fake_text.h"

static std::string Write(const LayoutNode* node)
{
    std::string out(LayNodeToTemplate(node, nullptr, nullptr), '\0');
    if (LayNodeToTemplate(node, out.data(), nullptr) != out.size())
        __builtin_trap();
    return out;
}

static void FormatValues(const std::vector<double>& values, int32_t precision)
{
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    std::array<LayoutNode*, 3> slots{};
    if (!row || !ValueTextSlot(slots, 0, row, nullptr)) {
        LayNodeFree(row);
        return;
    }
    LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 0, .y = 20};
    for (double v : values) {
        char text[64];
        for (char conversion : {'f', 'e', 'g'})
            ValueFormatNumber(text, sizeof text, v, conversion, precision, precision & 1);
        ValueTextFormat(slots, 0, v, precision, precision & 3);
        LayNodeDraw(row, &ctx);
    }
    LayNodeFree(row);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTextReset();
    if (size < 3)
        return 0;
    int32_t form = data[0] % 5;
    int32_t level = data[1] % 5;
    size_t count = data[2] % 16;
    size_t at = 3;
    std::vector<double> constants;
    for (; constants.size() < count && at + 8 <= size; at += 8) {
        double v = 0;
        std::memcpy(&v, data + at, 8);
        constants.push_back(v);
    }
    std::vector<ExprToken> tokens;
    for (; at + 2 <= size && tokens.size() < 4096; at += 2)
        tokens.push_back(static_cast<ExprToken>(data[at] | data[at + 1] << 8));
    FormatValues(constants, static_cast<int32_t>(data[1] % 11) - 1);
    CompiledExpr compiled = {.tokens = tokens.data(), .constants = constants.data(),
                             .tokenCount = static_cast<uint32_t>(tokens.size()),
                             .constantCount = static_cast<uint32_t>(constants.size()), .anglePower = 0,
                             .distancePower = 0, .mixed = 0};
    gLayoutNesting = level;
    LayoutNode* tree = LayBuildExprValue(form, 0, &compiled, data[1] & 0x80 ? "f[1]" : nullptr, nullptr);
    if (gLayoutNesting != level)
        __builtin_trap();
    gLayoutNesting = 0;
    if (!tree)
        return 0;
    LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 5, .y = 30};
    ctx.style.size = 12;
    LayNodeDraw(tree, &ctx);
    std::string written = Write(tree);
    LayoutNode* back = nullptr;
    if (LayParseTemplateN(&back, written.data(), written.size(), nullptr) > kLayParseWarning || Write(back) != written)
        __builtin_trap();
    LayNodeFree(back);
    LayNodeFree(tree);
    return 0;
}
