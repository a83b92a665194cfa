// Feeds bytes to the markup parser as a template, with and without a
// placeholder callback (which parses markup arguments in turn), and checks
// what a well-formed result must satisfy: its written form reads back to the
// same markup, and laying it out, drawing, walking, editing through a walk
// and normalizing keep it writable and readable. Any breach traps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text/layout.h"
#include "core/text/layout_parts.h"
#include "core/text/layout_row.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "fake_text.h"

static int32_t FuzzPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                               LayoutContext* context)
{
    *out = nullptr;
    if (length > 0 && text[0] == '<') {
        int32_t status = LayParseTemplateN(out, text, static_cast<size_t>(length), context);
        if (*out)
            LayAppendChild(parent, *out);
        return status;
    }
    *out = LayNodeNew(kLayText, parent, 0);
    if (!*out || (length > 0 && !LayTextSetChars(*out, text, length)))
        return kLayParseNoMemory;
    return kLayParseOk;
}

static std::string Write(const LayoutNode* node, uint16_t flags = 0)
{
    LayWriteOptions options{.fontMap = nullptr, .nodeWriter = nullptr, .flags = flags};
    std::string out(LayNodeToTemplate(node, nullptr, &options), '\0');
    if (LayNodeToTemplate(node, out.data(), &options) != out.size())
        __builtin_trap();
    return out;
}

static LayoutNode* ReadBack(const std::string& markup)
{
    LayoutNode* node = nullptr;
    int32_t status = LayParseTemplateN(&node, markup.data(), markup.size(), nullptr);
    if (status > kLayParseWarning || !node || Write(node) != markup)
        __builtin_trap();
    return node;
}

static void Exercise(LayoutNode* root)
{
    LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 10, .y = 40};
    ctx.style.size = 12;
    LayNodeDraw(root, &ctx);
    int32_t count = root->charCount;
    LayDrawSelection(root, &ctx, 0, count);
    LayDrawSelection(root, &ctx, count / 3, count - count / 3);
    for (int32_t pos = 0; pos <= count && pos < 48; ++pos) {
        IntPoint top{}, bottom{};
        LayCaretLine(root, &ctx, pos, &top, &bottom);
        int32_t start = 0, end = 0;
        LayWordBounds(root, &ctx, pos, &start, &end, pos & 1);
        if (start > end)
            __builtin_trap();
    }
    for (int16_t x = -5; x < 120; x += 9) {
        int32_t pos = -1, trailing = 0;
        LayHitTest(root, &ctx, {x, static_cast<int16_t>(30 + x % 20)}, &pos, &trailing);
        if (pos < 0)
            __builtin_trap();
    }
}

// Inserts a run through the walk at a position of a copy, normalizes it and
// checks that the result is still markup.
static void EditCopy(const std::string& markup, int32_t pos)
{
    LayoutNode* root = ReadBack(markup);
    LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 0, .y = 0};
    LayNodeLayout(root, &ctx);
    LayoutNode* inserted = LayNodeNew(kLayText, nullptr, 0);
    if (!inserted || !LayTextSetString(inserted, "ins")) {
        LayNodeFree(inserted);
        LayNodeFree(root);
        return;
    }
    LayWalk walk;
    LayWalkInit(root, &ctx, pos, pos, &walk, nullptr);
    walk.mode = pos % 2 ? kWalkInsert : kWalkLocate;
    walk.insertNode = inserted;
    walk.visit(root, &walk);
    if (walk.newRoot)
        root = walk.newRoot;
    while (root->parent)  // an insertion beside the root wraps it in a row
        root = root->parent;
    if (!inserted->parent)
        LayNodeFree(inserted);
    root = LayNodeNormalize(root, nullptr);
    if (root->parent)
        __builtin_trap();
    LayNodeFree(ReadBack(Write(root)));
    Exercise(root);
    LayNodeFree(root);
}

// The cut visit as the tree edits make it: a node wholly in the range moves to
// the cut parent and an empty node takes its place.
static void CutVisit(LayoutNode* node, LayWalk* walk)
{
    if (walk->pos < walk->start || walk->pos + node->charCount > walk->end)
        return LayWalkVisit(node, walk);
    LayoutNode* empty = LayNodeNew(kLayEmpty, nullptr, 0);
    if (node->parent && empty)
        LayReplaceChild(node->parent, node, empty);
    else if (node->parent)
        LayReplaceChild(node->parent, node, nullptr);
    else {
        LayNodeFree(empty);
        walk->newRoot = nullptr;
    }
    LayAppendChild(walk->cutParent, node);
}

// Cuts a range out of a copy, or breaks a line in it; both results must stay markup.
static void CutOrBreakCopy(const std::string& markup, int32_t start, int32_t end, bool cut)
{
    LayoutNode* root = ReadBack(markup);
    LayoutNode* cutRow = LayNewHoldingRow();
    LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 0, .y = 0};
    LayNodeLayout(root, &ctx);
    LayWalk walk;
    LayWalkInit(root, &ctx, start, cut ? end : start, &walk, nullptr);
    walk.mode = cut ? kWalkCut : kWalkSplit;
    walk.breakInside = end & 1;
    walk.visit = cut ? CutVisit : LayWalkVisit;
    walk.cutTop = walk.cutParent = cutRow;
    walk.newRoot = root;
    if (cutRow)
        walk.visit(root, &walk);
    if (cut)
        root = walk.newRoot;
    else if (!walk.escaped && LayStackFromParts(&root, &walk, 0))
        walk.notDone = 0;
    LayNodeFree(walk.leftPart);
    LayNodeFree(walk.rightPart);
    while (root && root->parent)
        root = root->parent;
    for (LayoutNode* tree : {root, cutRow}) {
        if (!tree)
            continue;
        tree = LayNodeNormalize(tree, nullptr);
        LayNodeFree(ReadBack(Write(tree)));
        Exercise(tree);
        LayNodeFree(tree);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTextReset();
    const char* text = reinterpret_cast<const char*>(data);
    LayoutContext context{.fontMap = nullptr, .placeholder = size % 2 ? FuzzPlaceholder : nullptr,
                          .user = nullptr};
    LayoutNode* root = nullptr;
    int32_t status = LayParseTemplateN(&root, text, size, &context);
    if (status > kLayParseWarning) {
        if (root)
            __builtin_trap();
        return 0;
    }
    if (!root)
        return 0;
    std::string written = Write(root);
    LayNodeFree(ReadBack(written));
    for (uint16_t flags : {kLayWritePlain, kLayWriteNoStyles, kLayWriteStacksAsRows, kLayWriteShownChoice})
        (void)Write(root, flags);
    LayoutNode* copy = nullptr;
    if (LayNodeClone(root, &copy) > kLayParseWarning || Write(copy) != written)
        __builtin_trap();
    LayNodeFree(copy);
    LayNodeFree(LayCopyForValue(root, true, true));
    Exercise(root);
    LayNodeFree(root);
    int32_t positions = static_cast<int32_t>(written.size() % 7);
    EditCopy(written, positions);
    EditCopy(written, positions + 1);
    CutOrBreakCopy(written, positions, positions + static_cast<int32_t>(size % 5), true);
    CutOrBreakCopy(written, positions, static_cast<int32_t>(size), false);
    return 0;
}
