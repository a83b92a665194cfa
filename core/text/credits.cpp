/*
 * Shows one parsed block of text at a time and moves it by changing a single baseline in gCredits,
 * which all the functions here share. The first paint lays out and centres the block that
 * AboutCreditsStart built, and from then on AboutCreditsTick can move it. Painting also replaces a
 * block that has scrolled out, so without paints the cycle stands still. A block is two list
 * entries joined and parsed as markup, and the parser calls back into CreditsPlaceholder for the
 * parts filled in at run time.
 */
#include "core/text/credits.h"

#include <cstring>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/model/preferences.h"
#include "core/text/layout.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

static constexpr uint16_t kEntryVersionLine = 9;
static constexpr int32_t kTextCategoryCaption = 1;

CreditsState gCredits = {.block = nullptr, .baseline = kCreditsNotPlaced, .next = 0, .running = false};

static int32_t ParseCredits(LayoutNode** root, std::string_view text);

static int32_t TextNode(LayoutNode** out, LayoutNode* parent, const char* text)
{
    *out = LayNodeNew(kLayText, parent, 0);
    if (!*out)
        return kLayParseNoMemory;
    return LayTextSetString(*out, text) ? kLayParseOk : kLayParseNoMemory;
}

static int32_t CreditsPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                                  LayoutContext*)
{
    *out = nullptr;
    if (length != 1)
        return kLayParseSyntax;
    switch (text[0]) {
    case '1': {
        // The nested parse builds a tree without a parent, so it is appended here; the other
        // placeholders hand parent to LayNodeNew instead.
        const int32_t status = ParseCredits(out, ListString(kListAboutCredits, kEntryVersionLine));
        if (*out && parent)
            LayAppendChild(parent, *out);
        return status;
    }
    case '2': return TextNode(out, parent, kProgramBuild);
    case '3': return TextNode(out, parent, kProgramVersion);
    case '4':
        *out = LayNodeNew(kLayEmpty, parent, 0);
        return *out ? kLayParseOk : kLayParseNoMemory;
    default: return kLayParseSyntax;
    }
}

static int32_t ParseCredits(LayoutNode** root, std::string_view text)
{
    LayoutContext context = {.fontMap = nullptr, .placeholder = CreditsPlaceholder, .user = nullptr};
    *root = nullptr;
    return LayParseTemplateN(root, text.data(), text.size(), &context);
}

LayoutNode* AboutCreditsBlock(int32_t k)
{
    if (k < 0 || k >= kCreditsBlockCount)
        return nullptr;
    // Block 3 joins entries 6 and 7.
    const std::string_view first = ListString(kListAboutCredits, static_cast<uint16_t>(2 * k));
    const std::string_view second = ListString(kListAboutCredits, static_cast<uint16_t>(2 * k + 1));
    auto* joined = static_cast<char*>(MemAlloc(first.size() + second.size() + 1, 0));
    if (!joined)
        return nullptr;
    std::memcpy(joined, first.data(), first.size());
    std::memcpy(joined + first.size(), second.data(), second.size());
    LayoutNode* block = nullptr;
    // Stricter than a check for errors alone: any status but kLayParseOk drops the whole block,
    // with whatever part of it was built.
    if (ParseCredits(&block, {joined, first.size() + second.size()}) != kLayParseOk) {
        LayNodeFree(block);
        block = nullptr;
    }
    MemFree(joined);
    return block;
}

void AboutCreditsEnd()
{
    LayNodeFree(gCredits.block);
    gCredits = {.block = nullptr, .baseline = kCreditsNotPlaced, .next = 0, .running = false};
}

bool AboutCreditsStart()
{
    AboutCreditsEnd();
    gCredits.block = AboutCreditsBlock(0);
    gCredits.next = 1;
    gCredits.running = gCredits.block != nullptr;
    return gCredits.running;
}

void AboutCreditsTick()
{
    // kCreditsNotPlaced must stay exact until the first paint; counting it down would make it pass
    // for a real position.
    if (gCredits.block && gCredits.baseline != kCreditsNotPlaced)
        --gCredits.baseline;
}

static void AboutCreditsDrawBlock(GraphicsPort* port, int32_t x, int32_t top, int32_t bottom)
{
    LayoutNode* block = gCredits.block;
    if (!block)
        return;
    LayDrawContext ctx = {.port = port, .style = DefaultTextStyle(kTextCategoryCaption), .x = 0, .y = 0};
    if (block->dirty)
        LayNodeLayout(block, &ctx);
    const int32_t height = block->ascent + block->descent;
    // With top 0, bottom 100, ascent 12 and descent 8 the baseline becomes 40 + 12 = 52, so the
    // block covers 40 to 60.
    if (gCredits.baseline == kCreditsNotPlaced)
        gCredits.baseline = top + (bottom - height - top) / 2 + block->ascent;
    ctx.x = Clamp16(x - block->width);
    ctx.y = Clamp16(gCredits.baseline);
    LayNodeDraw(block, &ctx);
}

void AboutCreditsPaint(GraphicsPort* port, int32_t x, int32_t top, int32_t bottom)
{
    AboutCreditsDrawBlock(port, x, top, bottom);
    LayoutNode* block = gCredits.block;
    // The whole height is added to the baseline: with ascent 12, descent 8 and top 0 the block is
    // replaced once the baseline reaches -21.
    if (!block || gCredits.baseline + block->ascent + block->descent >= top)
        return;
    LayNodeFree(block);
    gCredits.block = AboutCreditsBlock(gCredits.next);
    gCredits.next = (gCredits.next + 1) % kCreditsBlockCount;
    // A real position, not kCreditsNotPlaced, so the next paint does not centre the new block.
    gCredits.baseline = bottom + 1;
    gCredits.running = gCredits.block != nullptr;
}
