/*
 * Replaces text output and measuring with fixed arithmetic, so layout results do not depend on
 * installed fonts. Drawing entries pass through Record into one ordered log, while measuring
 * entries compute from the sizes a test sets and leave the log alone. Begin and end calls only
 * move depth counters, which return to 0 when they balance.
 */
#include "fake_text.h"

#include <algorithm>
#include <utility>

#include "core/text/text_platform.h"

FakeText gFakeText;

void FakeTextReset()
{
    gFakeText = FakeText{};
}

std::vector<FakeTextCall> FakeTextCallsOf(const std::string& entry)
{
    std::vector<FakeTextCall> calls;
    for (const FakeTextCall& call : gFakeText.calls)
        if (call.entry == entry)
            calls.push_back(call);
    return calls;
}

// Reads the style from ctx, so every entry that records needs a context that is not null.
static void Record(const char* entry, const LayDrawContext* ctx, std::string text = {}, int32_t x = 0,
                   int32_t y = 0, int32_t a = 0, int32_t b = 0, IntRect rect = {})
{
    gFakeText.calls.push_back({.entry = entry, .text = std::move(text), .x = x, .y = y, .a = a, .b = b,
                               .rect = rect, .style = ctx->style});
}

void GdiBeginContextFont(LayDrawContext*)
{
    ++gFakeText.fontDepth;
}

void GdiEndContextFont(LayDrawContext*)
{
    --gFakeText.fontDepth;
}

void GdiBeginText(LayDrawContext*)
{
    ++gFakeText.textDepth;
}

void GdiEndText(LayDrawContext*)
{
    --gFakeText.textDepth;
}

void GdiSelectStyle(LayDrawContext* ctx)
{
    // Style selections enter the log only on request, so other tests can compare drawing calls
    // without them.
    if (gFakeText.recordSelect)
        Record("GdiSelectStyle", ctx);
}

void GdiTextMetrics(LayDrawContext*, int32_t* ascent, int32_t* descent, int32_t* internalLeading)
{
    ++gFakeText.measureCalls;
    *ascent = gFakeText.ascent;
    *descent = gFakeText.descent;
    if (internalLeading)
        *internalLeading = 0;
}

void GdiTextWidth(LayDrawContext*, const char*, int32_t count, int32_t* width)
{
    // Counted together with the metrics calls, so a test can tell whether a layout measured again.
    ++gFakeText.measureCalls;
    *width = std::max(count, 0) * gFakeText.advance;
}

int32_t GdiFitText(const char*, int32_t length, LayDrawContext*, int32_t x, bool* cut)
{
    int32_t advance = gFakeText.advance;
    // The inner max keeps the clamp's bounds in order for a negative length. The advance must not
    // be 0, as it divides here.
    int32_t n = std::clamp(x / advance, 0, std::max(length, 0));
    bool lastCut = n < length;
    // A character more than half covered is taken whole. With advance 10 and length 5, x 27 gives
    // 3 and no cut, while x 24 gives 2 and a cut; exactly half, x 25, also stays at 2.
    if (n < length && x > 0 && 2 * (x - n * advance) > advance) {
        ++n;
        lastCut = false;
    }
    if (cut)
        *cut = lastCut;
    return n;
}

void GdiDrawTextAt(LayDrawContext* ctx, const char* text, int32_t length, int32_t a, int32_t b)
{
    // The length must not be negative, since the cast would turn it into a huge size. The position
    // logged is the context's own; a and b are logged as given.
    Record("GdiDrawTextAt", ctx, std::string(text, static_cast<size_t>(length)), ctx->x, ctx->y, a, b);
}

void GdiInvertRect(LayDrawContext* ctx, const IntRect& rect)
{
    Record("GdiInvertRect", ctx, {}, 0, 0, 0, 0, rect);
}

void GdiCaretSlant(IntPoint* top, IntPoint* bottom, const TextStyle& style)
{
    if (style.slant == 2) {
        // The top is placed from the bottom already moved, and its own x is ignored. For a height
        // of 20 and a bottom x of 50, a is 4, the bottom goes to 48 and the top to 52.
        int32_t a = (bottom->y - top->y) / 5;
        bottom->x = static_cast<int16_t>(bottom->x - a / 2);
        top->x = static_cast<int16_t>(bottom->x + a);
        return;
    }
    // An upright caret moves one pixel left as a whole.
    --top->x;
    --bottom->x;
}

void GdiSelectPen(LayDrawContext* ctx, int32_t a, int32_t b)
{
    Record("GdiSelectPen", ctx, {}, 0, 0, a, b);
}

void GdiDrawArcSymbol(LayDrawContext* ctx, const IntRect& rect)
{
    Record("GdiDrawArcSymbol", ctx, {}, 0, 0, 0, 0, rect);
}

void GdiMoveTo(LayDrawContext* ctx, int32_t x, int32_t y)
{
    Record("GdiMoveTo", ctx, {}, x, y);
}

void GdiLineTo(LayDrawContext* ctx, int32_t x, int32_t y)
{
    Record("GdiLineTo", ctx, {}, x, y);
}

int32_t GdiSymbolWidth(LayDrawContext*, int32_t code, int32_t size)
{
    if (code == 256 || code == 258)
        return size;
    if (code == 257)
        return size * 7 / 8;
    return gFakeText.symbolAdvance;
}

// Ascent and descent add up to pixelSize plus stretchExtra whatever the rounding: 22 gives 17 and
// 5 before the extra.
void GdiSymbolFontMetrics(LayDrawContext*, int32_t, int32_t, int32_t pixelSize, int32_t* openingWidth,
                          int32_t* closingWidth, int32_t* ascent, int32_t* descent)
{
    *openingWidth = *closingWidth = pixelSize / 2;
    *ascent = pixelSize - pixelSize / 4 + gFakeText.stretchExtra;
    *descent = pixelSize / 4;
}

void GdiDrawSymbol(LayDrawContext* ctx, int32_t code, int32_t size)
{
    Record("GdiDrawSymbol", ctx, {}, ctx->x, ctx->y, code, size);
}

void GdiDrawSymbolPair(LayDrawContext* ctx, int32_t opening, int32_t closing, int32_t pixelSize, int32_t gap)
{
    // The braces build a two-character text, opening then closing; each code is narrowed to one
    // char.
    Record("GdiDrawSymbolPair", ctx, std::string{static_cast<char>(opening), static_cast<char>(closing)}, ctx->x,
           ctx->y, pixelSize, gap);
}

void GdiSelectFramePen(LayDrawContext* ctx)
{
    Record("GdiSelectFramePen", ctx);
}

void GdiFillStyleRect(LayDrawContext* ctx, const IntRect& rect)
{
    Record("GdiFillStyleRect", ctx, {}, 0, 0, 0, 0, rect);
}

void GdiRestorePen(LayDrawContext* ctx)
{
    Record("GdiRestorePen", ctx);
}
