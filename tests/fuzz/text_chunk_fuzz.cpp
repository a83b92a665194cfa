// Feeds bytes to the text chunk reader: the first byte chooses the form (bit
// 0 raw, bit 1 markup), the rest is the chunk. A chunk that reads must give a
// tree that writes and reads back, and that the tree edits keep writable; a
// chunk that does not read must leave nothing behind. Any breach traps.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/base/status.h"
#include "core/text/layout_edit.h"
#include "core/text/markup.h"
#include "core/text/text_objects.h"
#include "fake_text.h"

static std::string Write(const LayoutNode* node)
{
    std::string out(LayNodeToTemplate(node, nullptr, nullptr), '\0');
    if (LayNodeToTemplate(node, out.data(), nullptr) != out.size())
        __builtin_trap();
    return out;
}

static void Edit(LayoutNode** root, uint8_t seed)
{
    LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 0, .y = 20};
    ctx.style.size = 12;
    LayNodeLayout(*root, &ctx);
    int32_t count = (*root)->charCount;
    TextStyle bold{};
    bold.weight = 2;
    LayApplyStyleRange(root, &ctx, count / 4, count - count / 4, bold);
    TextStyle common{};
    LayRangeStyle(root, &ctx, 0, (*root)->charCount, &common);
    int32_t start = seed % ((*root)->charCount + 1), end = (*root)->charCount - start / 2;
    LayoutNode* cut = nullptr;
    if (!LayReplaceRange(root, &start, &end, &ctx, nullptr, &cut) || start != end)
        __builtin_trap();
    LayNodeFree(cut);
    LayInsertLineBreak(root, (*root)->charCount, &ctx, 0);
    LayAlignRange(*root, &ctx, 0, (*root)->charCount, seed % 3);
    LayoutNode* back = nullptr;
    std::string written = Write(*root);
    if (LayParseTemplateN(&back, written.data(), written.size(), nullptr) > kLayParseWarning)
        __builtin_trap();
    LayNodeFree(back);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FakeTextReset();
    bool raw = data[0] & 1, markup = data[0] & 2;
    TextInitRecord record{};
    uint32_t used = 0;
    StatusCode status = TextChunkRead(std::span<const uint8_t>(data + 1, size - 1), raw, markup, &record, &used);
    if (status != kStatusOk) {
        if (record.root || used)
            __builtin_trap();
        return 0;
    }
    if (!record.root || used > size - 1 || used % 4 != 0)
        __builtin_trap();
    std::string written = Write(record.root);
    LayoutNode* back = nullptr;
    if (LayParseTemplateN(&back, written.data(), written.size(), nullptr) > kLayParseWarning ||
        Write(back) != written)
        __builtin_trap();
    LayNodeFree(back);
    Edit(&record.root, data[0]);
    LayNodeFree(record.root);
    return 0;
}
