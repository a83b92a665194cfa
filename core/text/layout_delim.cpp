// Brackets, bars and the radical. Measure decides the mode: plain glyphs when
// the content has the font's ascent and descent, stretched glyphs otherwise,
// drawn parts for bars and the radical, whose line thickness t grows by one
// for every 80 pixels of content height. All divisions truncate.
#include "core/text/layout_delim.h"

#include <algorithm>
#include <array>

#include "core/text/layout_parts.h"
#include "core/text/layout_row.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

// Lays out, draws, hit-tests, walks and writes nodes that enclose one child between an opening and
// a closing stop. Measuring comes first: it stores mode, sizes and gaps in the class part and
// places the child; drawing, carets and highlights later read these values. Walks go through one
// shared structure walk, to which DelimStop and DelimCut add the work on stops and cuts. The
// child's extent has to be current before measuring, since the node's geometry is derived from it.
static constexpr int8_t kShape[] = {kLayStop, 0, kLayStop};

// Valid only for the five enclosing classes, whose memory goes on with a LayDelimPart after the
// common record.
static LayDelimPart* Part(LayoutNode* node)
{
    return LayPart<LayDelimPart>(node);
}

// LayDelimDraw asks before it looks at the mode, so the radical gets the default parentheses and
// then ignores them.
LayDelimChars LayDelimiterChars(int32_t classId)
{
    switch (classId) {
    case kLayBrackets: return {'[', ']'};
    case kLayBraces: return {'{', '}'};
    case kLayBars: return {'|', '|'};
    default: return {'(', ')'};
    }
}

// The content's offset and the two sides' widths, set with the class part.
struct DelimSides {
    int32_t opening, closing;
};

// Sizes the strokes from the content height h and returns what each side adds to the width. With h
// = 100, t is 1, total 102, barWidth 3 and rule 1; bars take 3 + 4 = 7 pixels a side, the radical
// 51 + 2 = 53 on the left and 2 on the right.
static DelimSides MeasureDrawn(LayoutNode* node, const LayoutNode* c, LayExtent* e)
{
    LayDelimPart* part = Part(node);
    int32_t h = c->ascent + c->descent;
    // Rounded, not cut off: the thickness becomes 2 at a height of 120, as 160 / 80 = 2.
    int32_t t = std::max((h + 40) / 80, 1);
    int32_t total = 2 * t + h;
    *part = {.mode = kDelimDrawn, .glyphWidth = 0, .height = total, .depth = t, .innerGap = t, .outerGap = t,
             .barWidth = std::max((total + 20) / 40, 1), .rule = std::max((total + 25) / 70, 1)};
    e->textHeight = e->ascent = 2 * t + c->ascent;
    e->descent = 2 * t + c->descent;
    if (node->nodeClass == kLayBars) {
        part->innerGap = part->outerGap = 2 * t;
        part->glyphWidth = part->barWidth;
        return {part->barWidth + 4 * t, part->barWidth + 4 * t};
    }
    part->glyphWidth = total / 2;
    part->height = total + part->rule / 2;
    e->textHeight = e->ascent = c->ascent + 2 * t + part->rule;
    e->descent = c->descent;
    return {part->glyphWidth + 2 * t, 2 * t};
}

static DelimSides MeasureGlyphs(LayoutNode* node, const LayoutNode* c, LayDrawContext* ctx, LayExtent* e)
{
    LayDelimPart* part = Part(node);
    LayDelimChars chars = LayDelimiterChars(node->nodeClass);
    int32_t a = 0, d = 0, wo = 0, wc = 0;
    GdiTextMetrics(ctx, &a, &d, nullptr);
    *part = {};
    // Both values must match; content of equal total height but another baseline gets stretched
    // glyphs.
    if (c->ascent == a && c->descent == d) {
        wo = GdiSymbolWidth(ctx, chars.opening, a);
        wc = GdiSymbolWidth(ctx, chars.closing, a);
        *part = {.mode = kDelimPlain, .glyphWidth = std::max(wo, wc)};
        e->textHeight = e->ascent = a;
        e->descent = d;
        return {wo, wc};
    }
    int32_t ga = 0, gd = 0;
    GdiSymbolFontMetrics(ctx, chars.opening, chars.closing, c->ascent + c->descent, &wo, &wc, &ga, &gd);
    *part = {.mode = kDelimStretched, .glyphWidth = std::max(wo, wc), .height = ga, .depth = gd};
    e->textHeight = e->ascent = c->ascent;
    e->descent = c->descent;
    // Glyphs taller than the content enlarge the node above and below, the odd pixel going below:
    // an excess of 5 adds 2 to the ascent and 3 to the descent.
    int32_t excess = ga + gd - c->ascent - c->descent;
    if (excess > 0) {
        e->textHeight = e->ascent += excess / 2;
        e->descent += excess - excess / 2;
    }
    return {wo, wc};
}

// Without content the node spans no positions; otherwise the two stops add 2 to the content's
// count.
int32_t LayDelimMeasure(LayoutNode* node, LayDrawContext* ctx)
{
    LayoutNode* c = node->firstChild;
    if (!c)
        return LaySetExtent(node, {});
    LayExtent e = {.width = 0, .overhang = 0, .textHeight = 0, .ascent = 0, .descent = 0,
                   .charCount = c->charCount + 2};
    bool drawn = node->nodeClass == kLayBars || node->nodeClass == kLayRadical;
    DelimSides sides = drawn ? MeasureDrawn(node, c, &e) : MeasureGlyphs(node, c, ctx, &e);
    e.width = c->width + c->overhang + sides.opening + sides.closing;
    const LayDelimPart* part = Part(node);
    c->y = 0;
    // Hits and highlights take this offset as the width of the opening part, so it must cover the
    // gaps as well as the glyph.
    c->x = Clamp16(drawn ? part->outerGap + part->innerGap + part->glyphWidth : part->glyphWidth);
    return LaySetExtent(node, e);
}

// One line: flat at a third of the height above the bottom, down to the bottom at half the sign's
// width, up to the top at its full width, then right to t short of the node's edge.
static void DrawRadical(const LayoutNode* node, const LayDelimPart& part, LayDrawContext* ctx)
{
    int32_t t = part.depth, w = part.glyphWidth, s = part.height;
    int32_t x0 = ctx->x + t, top = ctx->y - node->ascent + t, bottom = top + s;
    GdiSelectPen(ctx, (node->ascent + node->descent) / 50 + 1, 1);
    GdiMoveTo(ctx, x0, bottom - s / 3);
    GdiLineTo(ctx, x0 + w / 4, bottom - s / 3);
    GdiLineTo(ctx, x0 + w / 2, bottom);
    GdiLineTo(ctx, x0 + w, top);
    GdiLineTo(ctx, ctx->x + node->width - t, top);
    GdiSelectPen(ctx, 1, 1);
    GdiRestorePen(ctx);
}

// With t = 1, bars 3 wide and a node width of 114, the bars span 2 to 5 and 109 to 112 from the
// node's left edge.
static void DrawBars(const LayoutNode* node, const LayDelimPart& part, LayDrawContext* ctx)
{
    int32_t t = part.depth, w = part.barWidth;
    int32_t top = ctx->y - node->ascent + t, bottom = top + part.height;
    int32_t left = ctx->x + 2 * t, right = ctx->x + node->width - 2 * t;
    GdiSelectFramePen(ctx);
    GdiFillStyleRect(ctx, {Clamp16(left), Clamp16(top), Clamp16(left + w), Clamp16(bottom)});
    GdiFillStyleRect(ctx, {Clamp16(right - w), Clamp16(top), Clamp16(right), Clamp16(bottom)});
    GdiRestorePen(ctx);
}

void LayDelimDraw(LayoutNode* node, LayDrawContext* ctx)
{
    LayDrawChildren(node, ctx);
    const LayoutNode* c = node->firstChild;
    if (!c)
        return;
    const LayDelimPart& part = *Part(node);
    LayDelimChars chars = LayDelimiterChars(node->nodeClass);
    int32_t gap = c->overhang + part.glyphWidth + c->width;
    // The pen moves for the closing part or the stretched baseline, so the caller's position is
    // kept and put back at the end.
    int16_t x = ctx->x, y = ctx->y;
    switch (part.mode) {
    case kDelimPlain:
        GdiDrawSymbol(ctx, chars.opening, node->textHeight);
        ctx->x = Clamp16(x + gap);
        GdiDrawSymbol(ctx, chars.closing, node->textHeight);
        break;
    case kDelimStretched:
        // Centres the glyph box in the node and steps down by the glyph's ascent to its baseline.
        // For a node of 20 up and 10 down and glyphs of 18 and 8, the margin is (30 - 26) / 2 = 2
        // and the baseline y - 20 + 2 + 18 = y.
        ctx->y = Clamp16(y - node->ascent + (node->descent + node->ascent - part.depth - part.height) / 2 +
                       part.height);
        GdiDrawSymbolPair(ctx, chars.opening, chars.closing, c->ascent + c->descent, gap);
        break;
    default:
        if (node->nodeClass == kLayRadical)
            DrawRadical(node, part, ctx);
        else
            DrawBars(node, part, ctx);
        break;
    }
    ctx->x = x;
    ctx->y = y;
}

// The opening part is what lies left of the content and the closing part what
// lies right of it, as drawn; a click lands on the character drawn under it.
int32_t LayDelimHit(LayoutNode** slot, LayDrawContext*, IntPoint point, int32_t* trailing)
{
    const LayoutNode* node = *slot;
    const LayoutNode* c = node->firstChild;
    if (!c)
        return 0;
    int32_t x = std::clamp<int32_t>(point.x, 0, std::max(node->width - 1, 0));
    int32_t n = c->charCount;
    // The node's middle chooses the side, then half of that side's width chooses the edge. With
    // c->x = 7, x = 3 answers 0 and x = 4 answers 1; with a width of 114 and closeStart = 107, x =
    // 110 answers n + 1 and x = 111 answers n + 2.
    if (x < node->width / 2) {
        *trailing = x > c->x / 2;
        return *trailing ? 1 : 0;
    }
    int32_t closeStart = c->x + c->width + c->overhang;
    *trailing = x - closeStart > (node->width - closeStart) / 2;
    return *trailing ? n + 2 : n + 1;
}

// The opening stop takes the node's first position, so the content starts one later.
int32_t LayDelimChildPosition(LayoutNode* node, LayoutNode*)
{
    return LayNodeStart(node) + 1;
}

// Serves highlight and caret walks and answers true; false tells the shared walk that nothing was
// done for the stop. Needs a measured node with content.
static bool DelimStop(LayoutNode* node, LayWalk* walk, const LayPartsItem& stop)
{
    const LayDelimPart& part = *Part(node);
    const LayoutNode* c = node->firstChild;
    const LayDrawContext& ctx = walk->ctx;
    int32_t top = ctx.y - node->ascent, bottom = ctx.y + node->descent;
    int32_t opening = c->x;
    bool drawn = part.mode == kDelimDrawn;
    switch (walk->mode) {
    case kWalkHighlight:
        // The radical's opening stop inverts both the sign and the strip along the top; its
        // closing stop inverts nothing.
        if (node->nodeClass == kLayRadical) {
            if (stop.stop == 0) {
                int32_t sign = ctx.x + part.glyphWidth + 2 * part.depth;
                GdiInvertRect(&walk->ctx, {ctx.x, Clamp16(top), Clamp16(sign), Clamp16(bottom)});
                GdiInvertRect(&walk->ctx, {Clamp16(sign), Clamp16(top), Clamp16(ctx.x + node->width),
                                           Clamp16(top + part.barWidth + 2)});
            }
        } else if (stop.stop == 0) {
            GdiInvertRect(&walk->ctx, {ctx.x, Clamp16(top), Clamp16(ctx.x + opening), Clamp16(bottom)});
        } else {
            GdiInvertRect(&walk->ctx, {Clamp16(ctx.x + node->width - opening), Clamp16(top),
                                       Clamp16(ctx.x + node->width), Clamp16(bottom)});
        }
        return true;
    case kWalkCaret: {
        int32_t x = ctx.x;
        if (stop.stop > 0) {
            // The caret stands at the content's right end, before the closing part: 114 - 3 - 4 =
            // 107 for bars 3 wide with gaps of 2. The radical's sign lies on the left, so just the
            // gaps come off.
            x += node->width - (node->nodeClass == kLayRadical ? 0 : part.glyphWidth);
            if (drawn)
                x -= part.innerGap + part.outerGap;
        }
        LayWalkSetCaret(walk, x, ctx.y - c->ascent, ctx.y + c->descent);
        return true;
    }
    default:
        return false;
    }
}

// A range from the opening stop, or (but for the radical) past the closing
// one, takes the node apart: the content stays in its place and the node goes
// to the cut tree around a new row that receives the cut part of the content.
static void DelimCut(LayoutNode* node, LayWalk* walk)
{
    LayoutNode* c = node->firstChild;
    // For p = 10 and 3 content positions the closing stop is at 14, so a range ending at 14 leaves
    // it and one ending at 15 takes it.
    int32_t p = walk->pos, closing = p + c->charCount + 1;
    bool fromOpening = walk->start <= p;
    bool pastClosing = walk->end > closing && node->nodeClass != kLayRadical;
    if (!fromOpening && !pastClosing)
        return LayPartsCutPart(node, c, p + 1, walk, nullptr);
    LayoutNode* row = LayNewHoldingRow();
    if (!row) {
        walk->escaped = true;
        return;
    }
    LayoutNode* parent = node->parent;
    // The content is unlinked first, so that it can take the node's place and the node goes to the
    // cut tree without it.
    LayDetachChild(node, nullptr, c);
    if (parent)
        LayReplaceChild(parent, node, c);
    else if (walk->newRoot == node)
        walk->newRoot = c;
    LayMarkDirty(c);
    LayAppendChild(node, row);
    LayAppendChild(walk->cutParent, node);
    LayMarkNormalize(node);
    LayMarkDirty(node);
    // The opening stop is gone although it lies before the range, so later positions move down by
    // one; LayReplaceRange subtracts this count from its start.
    if (!fromOpening)
        ++walk->removedBefore;
    LayPartsCutPart(node, c, p + 1, walk, row);
}

static int32_t Centred(const LayoutNode*, const LayoutNode*)
{
    return kAlignCentre;
}

void LayDelimWalk(LayoutNode* node, LayWalk* walk)
{
    static constexpr LayStructure kDelimited = {.shape = kShape, .parts = 1, .stopWork = DelimStop,
                                                .alignOf = Centred, .cut = DelimCut};
    LayStructureWalk(node, walk, kDelimited);
}

// The radical's opening is written as a function name.
size_t LayDelimWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    static constexpr std::array<std::array<const char*, 2>, 5> kEnds = {
        {{"(", ")"}, {"[", "]"}, {"{", "}"}, {"|", "|"}, {"sqrt(", ")"}}};
    // The index relies on the five class ids following one another in the order of kEnds.
    const auto& ends = kEnds[static_cast<size_t>(std::clamp(node->nodeClass - kLayParens, 0, 4))];
    const LayPlainPiece pieces[] = {{ends[0], 0}, {nullptr, 0}, {ends[1], 0}};
    return LayWritePlainPieces(node, pieces, cursor, options);
}

// The part holds plain numbers, so assignment copies the measured geometry whole.
int32_t LayDelimCopyOwn(LayoutNode* destination, const LayoutNode* source)
{
    *LayPart<LayDelimPart>(destination) = *LayPart<LayDelimPart>(source);
    return 1;
}

// The createForEditor slot passes no class id, so each class needs its own function; these five
// differ in the id alone.
LayoutNode* LayParensCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection)
{
    return LayCreateForEditor(kLayParens, 1, caret, wrapCaret, selection);
}

LayoutNode* LayBracketsCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection)
{
    return LayCreateForEditor(kLayBrackets, 1, caret, wrapCaret, selection);
}

LayoutNode* LayBracesCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection)
{
    return LayCreateForEditor(kLayBraces, 1, caret, wrapCaret, selection);
}

LayoutNode* LayBarsCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection)
{
    return LayCreateForEditor(kLayBars, 1, caret, wrapCaret, selection);
}

LayoutNode* LayRadicalCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection)
{
    return LayCreateForEditor(kLayRadical, 1, caret, wrapCaret, selection);
}
