// Fractions and scripts. The fraction's bar is gUIMetrics entry 0 thick up to
// 24 pixels and s / 12 above; entry 2 is the gap between bar and parts and
// entry 1 the base of the side margin. A script is raised by r pixels
// (negative lowers it), chosen so that its top or bottom lines up with the
// base's. All divisions truncate.
#include "core/text/layout_script.h"

#include <algorithm>

#include "core/model/ui_metrics.h"
#include "core/text/layout_parts.h"
#include "core/text/layout_row.h"
#include "core/text/layout_text.h"

// Measures, draws, hit-tests, walks and writes the nodes that place two children against each
// other: fractions, superscripts and subscripts. The measure functions turn the children's extents
// into child offsets and the node's own extent, so children must be measured first. Drawing and
// hit testing then read those offsets, and for fractions the stored bar thickness, so they depend
// on an up-to-date measure. The shape tables give the order of stops and parts, and child
// positions and walks both use them. Cutting moves the covered content into the walk's cut tree
// and may replace a fraction by a row.
static constexpr int8_t kFractionShape[] = {kLayStop, 0, kLayStop, 1, kLayStop};
// Must agree with the charCount set in LayScriptMeasure: two stops plus both parts. The stop
// between them is at the base's charCount, and the script starts one later.
static constexpr int8_t kScriptShape[] = {0, kLayStop, 1, kLayStop};

static LayFractionPart* Fraction(LayoutNode* node)
{
    return LayPart<LayFractionPart>(node);
}

// Stacks the parts around the node's baseline, with y growing downwards. With fewer than two
// children the extent is empty and the stored bar thickness is left as it was.
int32_t LayFractionMeasure(LayoutNode* node, LayDrawContext* ctx)
{
    LayoutNode* num = node->firstChild;
    LayoutNode* den = num ? num->nextSibling : nullptr;
    if (!den)
        return LaySetExtent(node, {});
    int32_t s = LayScaledSize(ctx->style);
    // At size 24 the bar is still the metric; 25 gives 25 / 12 = 2 and 36 gives 3.
    int32_t b = s <= 24 ? gUIMetrics.fractionBar : s / 12;
    int32_t g = gUIMetrics.fractionGap;
    int32_t widest = std::max(num->width + num->overhang, den->width + den->overhang);
    int32_t margin = std::max(widest / 32, 2);
    // The margin goes on both sides of the wider part. A widest of 64 gives 64 / 32 = 2, so the
    // width is 68 plus twice the metric.
    int32_t width = widest + 2 * (gUIMetrics.fractionSideMargin + margin);
    *Fraction(node) = {.barThickness = b, .sideMargin = margin};
    num->parent = node;
    num->x = Clamp16((width - num->width) / 2);
    // An odd bar has its extra pixel below the baseline, hence b / 2 here and (b + 1) / 2 for the
    // denominator. With b = 3, g = 1 and a numerator descent of 4, y is -4 - 1 - 1 = -6; a
    // denominator ascent of 10 gives 2 + 10 + 1 = 13.
    num->y = Clamp16(-num->descent - b / 2 - g);
    den->x = Clamp16((width - den->width) / 2);
    den->y = Clamp16((b + 1) / 2 + den->ascent + g);
    // The same distances as in the two y offsets: the numerator's top is the node's ascent and the
    // denominator's bottom its descent. A change to one formula needs the other changed too.
    int32_t ascent = num->descent + b / 2 + num->ascent + g;
    return LaySetExtent(node, {.width = width, .overhang = 0, .textHeight = ascent, .ascent = ascent,
                               .descent = den->descent + (b + 1) / 2 + den->ascent + g,
                               .charCount = 3 + num->charCount + den->charCount});
}

void LayFractionDraw(LayoutNode* node, LayDrawContext* ctx)
{
    LayDrawChildren(node, ctx);
    int32_t b = Fraction(node)->barThickness;
    int32_t inset = gUIMetrics.fractionSideMargin;
    // Rounds as the measure does: with b = 3 the bar runs from 1 above the baseline to 2 below it.
    // Only the metric part of the side margin is left blank, so the bar sticks out past the wider
    // part by the computed margin.
    int32_t top = ctx->y - b / 2;
    GdiSelectFramePen(ctx);
    GdiFillStyleRect(ctx, {Clamp16(ctx->x + inset), Clamp16(top), Clamp16(ctx->x + node->width - inset), Clamp16(top + b)});
    GdiRestorePen(ctx);
}

// The child's hit with the point made relative to it, not clamped.
static int32_t HitPart(LayoutNode** slot, LayDrawContext* ctx, LayoutNode* part, IntPoint point, int32_t* trailing)
{
    *slot = part;
    const LayoutClass& cls = LayClassOf(part);
    IntPoint relative = {Clamp16(point.x - part->x), Clamp16(point.y - part->y)};
    return cls.hit ? cls.hit(slot, ctx, relative, trailing) : 0;
}

// Returns a position in whichever node the slot names on return: the fraction itself for a hit
// near the bar, the part for a hit elsewhere.
int32_t LayFractionHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing)
{
    LayoutNode* node = *slot;
    LayoutNode* num = node->firstChild;
    LayoutNode* den = num ? num->nextSibling : nullptr;
    if (!den)
        return 0;
    // Within this distance of the baseline the slot keeps the fraction. The upper half gives the
    // stop at the bar, the lower half the position after it: with 3 characters in the numerator, 4
    // or 5.
    int32_t band = gUIMetrics.fractionGap + Fraction(node)->barThickness / 2;
    if (point.y >= -band && point.y <= band)
        return point.y <= 0 ? num->charCount + 1 : num->charCount + 2;
    return HitPart(slot, ctx, point.y < 0 ? num : den, point, trailing);
}

int32_t LayFractionChildPosition(LayoutNode* node, LayoutNode* child)
{
    return LayPartPos(node, LayNodeStart(node), kFractionShape, child);
}

// Takes over the stops in highlight mode only; in other modes it answers false and does nothing.
static bool FractionStop(LayoutNode* node, LayWalk* walk, const LayPartsItem& stop)
{
    if (walk->mode != kWalkHighlight)
        return false;
    if (stop.stop == 1 && walk->start < walk->end) {
        // Fills exactly the space between the parts: with b = 3 and g = 1, from y - 2, the
        // numerator's bottom, to y + 3, the denominator's top. Inverting a pixel twice would
        // restore it, so the strip must not overlap the parts.
        int32_t b = Fraction(node)->barThickness, g = gUIMetrics.fractionGap;
        const LayDrawContext& c = walk->ctx;
        GdiInvertRect(&walk->ctx,
                      {c.x, Clamp16(c.y - b / 2 - g), Clamp16(c.x + node->width), Clamp16(c.y + b - b / 2 + g)});
    }
    return true;
}

static int32_t Centred(const LayoutNode*, const LayoutNode*)
{
    return kAlignCentre;
}

// A part of the cut tree's new node: a holding row when the range meets the
// part, else a "?" run.
static LayoutNode* CutTreePart(LayoutNode* into, const LayWalk& walk, int32_t pos, const LayoutNode* part)
{
    // The "?" keeps the numerator or denominator place filled, so the cut fraction still has two
    // children.
    if (!LayWalkMeets(walk, pos, part->charCount))
        return LayNewPlaceholderText(into);
    LayoutNode* row = LayNewHoldingRow();
    if (row)
        LayAppendChild(into, row);
    return row;
}

// A new node of the class for the cut tree, holding rows for the parts the
// range meets; null when memory runs out (nothing made).
static LayoutNode* NewCutNode(LayoutNode* node, const LayWalk& walk, const int32_t* pos, bool rowsOnly)
{
    // Reads the parts through node, so it must run while node still has both children. With
    // rowsOnly both parts get a row, whether the range meets them or not.
    LayoutNode* copy = LayNodeNew(node->nodeClass, nullptr, 0);
    if (!copy)
        return nullptr;
    for (int32_t i = 0; i < 2; ++i) {
        LayoutNode* part = LayPartAt(node, i);
        LayoutNode* made = rowsOnly ? LayNewHoldingRow() : CutTreePart(copy, walk, pos[i], part);
        // CutTreePart appends the row it makes, so only the rowsOnly row is linked here.
        if (rowsOnly && made)
            LayAppendChild(copy, made);
        if (!made) {
            LayNodeFree(copy);
            return nullptr;
        }
    }
    return copy;
}

// Cuts both parts into the matching parts of the cut node (or the cut parent).
static void CutParts(LayoutNode* node, LayoutNode* first, LayoutNode* second, const int32_t* pos, LayWalk* walk,
                     LayoutNode* into)
{
    // The parts come as arguments because FractionCut has already moved them out of their
    // fraction. The positions are those from before the cut, so removing text from the first part
    // does not shift the second's.
    LayoutNode* intoFirst = into ? into->firstChild : nullptr;
    LayoutNode* intoSecond = intoFirst ? intoFirst->nextSibling : nullptr;
    // Only a holding row takes content; a "?" run gives null, as does a missing cut node.
    auto target = [](LayoutNode* n) { return n && n->nodeClass == kLayRow ? n : nullptr; };
    LayPartsCutPart(node, first, pos[0], walk, target(intoFirst));
    // An escaped walk has given up, so the second part is left alone.
    if (!walk->escaped)
        LayPartsCutPart(node, second, pos[1], walk, target(intoSecond));
}

// A range over the bar takes the fraction apart: numerator and denominator
// follow each other in a row in its place, and a new fraction in the cut tree
// receives what is cut of them.
static void FractionCut(LayoutNode* node, LayWalk* walk)
{
    LayoutNode* num = node->firstChild;
    LayoutNode* den = num->nextSibling;
    // With p = 10 and 3 characters in the numerator, the bar is at 14 and the denominator starts
    // at 15. The range 12 to 15 covers the bar, since its end is exclusive; 11 to 14 does not.
    int32_t p = walk->pos, bar = p + 1 + num->charCount;
    int32_t pos[2] = {p + 1, bar + 1};
    if (!(walk->start <= bar && bar < walk->end)) {
        if (walk->start == p && walk->end > p + 1)
            --walk->removedBefore;  // the first stop stays
        return CutParts(node, num, den, pos, walk, nullptr);
    }
    // Both new nodes are made before the tree is touched, so running out of memory leaves the
    // fraction whole and only marks the walk escaped.
    LayoutNode* cut = NewCutNode(node, *walk, pos, false);
    LayoutNode* row = cut ? LayNodeNew(kLayRow, nullptr, 0) : nullptr;
    if (!row) {
        LayNodeFree(cut);
        walk->escaped = true;
        return;
    }
    // The parent is read and the parts are detached before the fraction is freed, so the parts
    // live on in the row.
    LayoutNode* parent = node->parent;
    LayDetachChild(node, nullptr, num);
    LayDetachChild(node, nullptr, den);
    LayAppendChild(row, num);
    LayAppendChild(row, den);
    if (parent)
        LayReplaceChild(parent, node, row);
    else if (walk->newRoot == node)
        walk->newRoot = row;
    LayMarkNormalize(row);
    LayNodeFree(node);
    LayAppendChild(walk->cutParent, cut);
    LayMarkNormalize(cut);
    // The opening stop disappears with the fraction. If the range starts after it, that is one
    // more position lost ahead of the range.
    if (walk->start > p)
        ++walk->removedBefore;
    // The old fraction is gone by now, so the cut node stands in for it as the owner passed on.
    CutParts(cut, num, den, pos, walk, cut);
}

void LayFractionWalk(LayoutNode* node, LayWalk* walk)
{
    static constexpr LayStructure kFraction = {.shape = kFractionShape, .parts = 2, .stopWork = FractionStop,
                                               .alignOf = Centred, .cut = FractionCut};
    LayStructureWalk(node, walk, kFraction);
}

size_t LayFractionWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    // Numbers index the parts, so 1 over 2 is written "(1/2)". The brackets keep the quotient
    // together within surrounding text.
    static constexpr LayPlainPiece kPieces[] = {{"(", 0}, {nullptr, 0}, {"/", 0}, {nullptr, 1}, {")", 0}};
    return LayWritePlainPieces(node, kPieces, cursor, options);
}

LayoutNode* LayFractionCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection)
{
    return LayCreateForEditor(kLayFraction, 2, caret, wrapCaret, selection);
}

// Both ends are answered by the base, even the end next to the script, so the script's smaller
// text height is not reported.
int32_t LayScriptEdge(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight)
{
    return LayEdgeOfChild(node->firstChild, atStart, offset, textHeight);
}

// The raise of the script: positive up.
static int32_t ScriptRaise(const LayoutNode* node, const LayoutNode* base, const LayoutNode* script)
{
    // A superscript starts at a fifth of the base's ascent, rises until the tops meet, and if its
    // bottom is still below half is placed by its bottom instead. For a base of ascent 20 and
    // descent 5 and a script of 14 and 4, half is 7 and r goes 4, 6, then 4 + 3 = 7.
    int32_t half = (base->ascent - base->descent) / 2;
    if (node->nodeClass == kLaySuperscript) {
        int32_t r = base->ascent / 5;
        if (script->ascent + r < base->ascent)
            r = base->ascent - script->ascent;
        if (r - script->descent < half)
            r = script->descent + (base->ascent - base->descent) / 5;
        return r;
    }
    // A subscript starts with the tops level, drops until the bottoms meet, and if its top is
    // still above half is placed by its top instead. With the same numbers r goes 6, 4 - 5 = -1,
    // then 11 - 14 = -3, which lowers it by 3.
    int32_t r = base->ascent - script->ascent;
    if (r - script->descent > -base->descent)
        r = script->descent - base->descent;
    if (script->ascent + r > half)
        r = (base->ascent - base->descent) * 3 / 4 - script->ascent;
    return r;
}

// The base keeps the node's baseline and the script follows it to the right. A raise of 7 with a
// script ascent of 14 over a base ascent of 20 makes the node's ascent 21.
int32_t LayScriptMeasure(LayoutNode* node, LayDrawContext*)
{
    LayoutNode* base = node->firstChild;
    LayoutNode* script = base ? base->nextSibling : nullptr;
    if (!script)
        return LaySetExtent(node, {});
    int32_t r = ScriptRaise(node, base, script);
    base->x = base->y = 0;
    script->x = Clamp16(base->width + base->overhang);
    script->y = Clamp16(-r);
    int32_t ascent = std::max(script->ascent + r, base->ascent);
    return LaySetExtent(node, {.width = base->width + base->overhang + script->width + script->overhang,
                               .overhang = 0, .textHeight = ascent, .ascent = ascent,
                               .descent = std::max(base->descent, script->descent - r),
                               .charCount = base->charCount + script->charCount + 2});
}

// Overwrites the context's position and does not put it back; LayScriptDraw restores it after both
// parts.
static void DrawAt(LayoutNode* child, LayDrawContext* ctx, int16_t x, int16_t y)
{
    const LayoutClass& cls = LayClassOf(child);
    if (!cls.draw)
        return;
    ctx->x = Clamp16(x + child->x);
    ctx->y = Clamp16(y + child->y);
    cls.draw(child, ctx);
}

void LayScriptDraw(LayoutNode* node, LayDrawContext* ctx)
{
    LayoutNode* base = node->firstChild;
    LayoutNode* script = base ? base->nextSibling : nullptr;
    if (!script)
        return;
    int16_t x = ctx->x, y = ctx->y;
    DrawAt(base, ctx, x, y);
    // The style must be selected again after each level change, or the script would be drawn in
    // the base's size and what follows in the script's.
    ++ctx->style.level;
    GdiSelectStyle(ctx);
    DrawAt(script, ctx, x, y);
    --ctx->style.level;
    GdiSelectStyle(ctx);
    ctx->x = x;
    ctx->y = y;
}

// Left of the script column the base is hit unless the point lies above it;
// in the column, below the script, the stop on the nearer side of its middle.
int32_t LayScriptHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing)
{
    LayoutNode* node = *slot;
    LayoutNode* base = node->firstChild;
    LayoutNode* script = base ? base->nextSibling : nullptr;
    if (!script)
        return 0;
    int32_t column = base->width + base->overhang;
    if (point.x < column) {
        if (point.y >= -base->ascent)
            return LayHitChild(slot, ctx, base, point, base->textHeight, trailing);
        // Above the base, the right half leads to the script's first position, the left half to
        // the start of the node.
        return point.x > base->width / 2 ? base->charCount + 1 : 0;
    }
    if (point.x > node->width)
        return node->charCount;
    // With 3 characters in the base and 1 in the script the node counts 6, so below the script the
    // left half gives 3 and the right half 6.
    if (point.y >= script->y + script->descent)
        return point.x > column + script->width / 2 ? node->charCount : base->charCount;
    return LayHitChild(slot, ctx, script, point, script->textHeight, trailing);
}

int32_t LayScriptChildPosition(LayoutNode* node, LayoutNode* child)
{
    return LayPartPos(node, LayNodeStart(node), kScriptShape, child);
}

// The one-level step for the script must match the one LayScriptDraw makes, or measured and drawn
// sizes would differ.
void LayScriptChildStyle(LayoutNode* node, LayoutNode* child, const TextStyle&, TextStyle* delta)
{
    TextStyleInit(delta, 0);
    if (child != node->firstChild)
        delta->level = 1;
}

// Hoisting goes first because it can put another node in this one's place; that node is then the
// result. A script node whose script is empty has nothing to raise or lower, so it dissolves into
// its base. An empty base does not cause this.
LayoutNode* LayScriptNormalize(LayoutNode* node, const TextStyle& inherited)
{
    LayoutNode* hoisted = LayHoistNormalize(node, inherited);
    if (hoisted != node)
        return hoisted;
    LayoutNode* script = node->firstChild ? node->firstChild->nextSibling : nullptr;
    if (!script || script->nodeClass != kLayEmpty || script->nextSibling)
        return node;
    LayNodeFree(script);
    return LayDissolveSingle(node);
}

// In highlight mode the stops are taken over without inverting anything, as they have no area of
// their own between base and script.
static bool ScriptStop(LayoutNode*, LayWalk* walk, const LayPartsItem&)
{
    return walk->mode == kWalkHighlight;
}

// Both parts lean towards the edge they share: the base to its right, the script to its left.
static int32_t ScriptAlign(const LayoutNode* node, const LayoutNode* part)
{
    return part == node->firstChild ? kAlignRight : kAlignLeft;
}

// A range from the base over the stop into the script moves what it covers of
// both parts into a new node of the class in the cut tree; the node stays.
static void ScriptCut(LayoutNode* node, LayWalk* walk)
{
    LayoutNode* base = node->firstChild;
    LayoutNode* script = base->nextSibling;
    int32_t p = walk->pos, stop = p + base->charCount;
    int32_t pos[2] = {p, stop + 1};
    LayoutNode* cut = nullptr;
    // A new node is needed only if the range reaches into the script. With p = 10 and 3 characters
    // in the base, the stop is 13: the range 12 to 15 makes one, while 12 to 14 cuts from the base
    // alone, straight into the cut parent.
    if (walk->start <= stop && walk->end > stop + 1) {
        cut = NewCutNode(node, *walk, pos, true);
        if (!cut) {
            walk->escaped = true;
            return;
        }
        LayAppendChild(walk->cutParent, cut);
    }
    CutParts(node, base, script, pos, walk, cut);
}

void LayScriptWalk(LayoutNode* node, LayWalk* walk)
{
    static constexpr LayStructure kScript = {.shape = kScriptShape, .parts = 2, .stopWork = ScriptStop,
                                             .alignOf = ScriptAlign, .cut = ScriptCut};
    LayStructureWalk(node, walk, kScript);
}

// Only the base decides, as the script is already set apart by its position.
int32_t LayScriptNeedsGrouping(const LayoutNode* node)
{
    return node->firstChild ? LayIsCompound(node->firstChild) : 0;
}

size_t LaySuperscriptWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    static constexpr LayPlainPiece kPieces[] = {{"(", 0}, {nullptr, 0}, {"^", 0}, {nullptr, 1}, {")", 0}};
    return LayWritePlainPieces(node, kPieces, cursor, options);
}

size_t LaySubscriptWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    static constexpr LayPlainPiece kPieces[] = {{nullptr, 0}, {"[", 0}, {nullptr, 1}, {"]", 0}};
    // Without a script the base is written alone; otherwise empty index brackets would follow it.
    // A complete node gives "x[2]".
    if (!node->firstChild || !node->firstChild->nextSibling)
        return LayWritePlainOf(node->firstChild, cursor, options);
    return LayWritePlainPieces(node, kPieces, cursor, options);
}

LayoutNode* LaySuperscriptCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection)
{
    return LayCreateForEditor(kLaySuperscript, 2, caret, wrapCaret, selection);
}

LayoutNode* LaySubscriptCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection)
{
    return LayCreateForEditor(kLaySubscript, 2, caret, wrapCaret, selection);
}
