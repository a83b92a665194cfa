/*
 * Implements the node methods of two leaf classes: one shows a single character by its code, the
 * other owns an array of alternative trees and presents the one its index selects. Edits change
 * the node's part and mark the node dirty. Measuring then lays out the selected tree and takes
 * over its extent, and drawing lays that tree out again only while its entry is flagged as needing
 * it. The parse methods build nodes from markup and the parameter writers give back the form they
 * read. The walk and hit methods at the end treat a node as one position, whatever the selected
 * tree contains.
 */
#include "core/text/layout_symbol.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/status.h"
#include "core/base/strings.h"
#include "core/text/layout_edit.h"
#include "core/text/layout_parts.h"
#include "core/text/markup.h"

// Entries added each time the array is full, so capacity runs 5, 10, 15 and so on.
static constexpr int32_t kChoiceGrowth = 5;

void LaySymbolSetCode(LayoutNode* node, int32_t code)
{
    LayPart<LaySymbolPart>(node)->code = code;
    LayMarkDirty(node);
}

int32_t LaySymbolParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent, LayoutContext*)
{
    // Read before the node is made, so the cursor has moved past the code even when allocation
    // fails. The digits are hexadecimal: 3F gives code 63.
    auto code = static_cast<int32_t>(LayParseHex(cursor));
    *out = LayNodeNew(classId, parent, 0);
    if (!*out)
        return kLayParseNoMemory;
    LayPart<LaySymbolPart>(*out)->code = code;
    return kLayParseOk;
}

size_t LaySymbolWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions*)
{
    return static_cast<size_t>(LayWriteHex(cursor, static_cast<uint32_t>(LayPart<LaySymbolPart>(node)->code)));
}

int32_t LaySymbolCopyOwn(LayoutNode* destination, const LayoutNode* source)
{
    *LayPart<LaySymbolPart>(destination) = *LayPart<LaySymbolPart>(source);
    return 1;
}

int32_t LayChoiceInit(LayoutNode* node)
{
    auto* entries = static_cast<LayChoiceEntry*>(MemAlloc(kChoiceGrowth * sizeof(LayChoiceEntry), kMemZero));
    if (!entries)
        return 0;
    *LayPart<LayChoicePart>(node) = {.shown = 0, .capacity = kChoiceGrowth, .count = 0, .alternatives = entries};
    return 1;
}

void LayChoiceDestroy(LayoutNode* node)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    // Only entries below count hold trees. The part is cleared after the array is freed, so no
    // pointer to freed memory stays behind.
    for (int32_t i = part->count; i-- > 0;)
        LayNodeFree(part->alternatives[i].alternative);
    MemFree(part->alternatives);
    *part = {};
}

int32_t LayChoiceAppend(LayoutNode* node, LayoutNode* alternative)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    if (part->count == part->capacity) {
        // The limit is tested before the addition, so capacity + kChoiceGrowth cannot overflow.
        // Capacity is raised only once the array has grown; on failure count and capacity still
        // describe the old array.
        if (part->capacity > INT32_MAX / 2 ||
            !MemReallocArray(&part->alternatives, static_cast<size_t>(part->capacity + kChoiceGrowth), true))
            return 0;
        part->capacity += kChoiceGrowth;
    }
    // The new alternative gets number count after the increment, which is also the return value.
    // The shown index is not changed here.
    part->alternatives[part->count++] = {.alternative = alternative, .needsLayout = 1};
    return part->count;
}

void LayChoiceSelect(LayoutNode* node, int32_t index)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    // Index 0 is accepted and means showing nothing, so with three alternatives 0 to 3 are valid.
    // Selecting the current index again returns early and causes no new layout.
    if (index < 0 || index > part->count || index == part->shown)
        return;
    part->shown = index;
    LayMarkDirty(node);
}

LayoutNode* LayChoiceGetShown(const LayoutNode* node, int32_t* index)
{
    const LayChoicePart* part = LayPart<LayChoicePart>(node);
    if (index)
        *index = part->shown;
    // The index is 1-based and the array 0-based: shown 2 reads alternatives[1].
    return part->shown > 0 ? part->alternatives[part->shown - 1].alternative : nullptr;
}

int32_t LayChoiceCount(const LayoutNode* node)
{
    return LayPart<LayChoicePart>(node)->count;
}

// Reads the shown index in hex, an optional x with the user value, then one tag per alternative. A
// start of 2x5 followed by two tags gives shown 2, user 5 and a count of 2. The index comes first
// in the markup but can be applied only after the loop, because LayChoiceSelect ignores an index
// above the count.
int32_t LayChoiceParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                       LayoutContext* context)
{
    *out = nullptr;
    uint32_t shown = LayParseHex(cursor);
    uint32_t user = 0;
    if (LayCursorIs(cursor, 'x')) {
        ++cursor->at;
        user = LayParseHex(cursor);
    }
    LayoutNode* node = LayNodeNew(classId, parent, user);
    if (!node)
        return kLayParseNoMemory;
    int32_t status = kLayParseOk;
    while (LayCursorIs(cursor, '<')) {
        LayoutNode* alternative = nullptr;
        // Parsed without a parent, since alternatives are kept in the choice's own array and not
        // in its child list.
        int32_t result = LayParseTag(&alternative, cursor, nullptr, context);
        // A placeholder that made nothing still holds its alternative's place.
        if (result <= kLayParseWarning && !alternative && !(alternative = LayNodeNew(kLayEmpty, nullptr, 0)))
            result = kLayParseNoMemory;
        // A failed append leaves the alternative with this method, and freeing the node would not
        // reach it, so it is freed here.
        if (result <= kLayParseWarning && !LayChoiceAppend(node, alternative)) {
            LayNodeFree(alternative);
            result = kLayParseNoMemory;
        }
        if (StatusKeepWorse(&status, result) || status > kLayParseWarning) {
            LayNodeFree(node);
            return status;
        }
    }
    // Compared as unsigned, so a huge value such as FFFFFFFF is refused here instead of turning
    // negative in the cast below. With two alternatives, 2 passes and 3 is a syntax error.
    if (shown > static_cast<uint32_t>(LayChoiceCount(node))) {
        LayNodeFree(node);
        return kLayParseSyntax;
    }
    LayChoiceSelect(node, static_cast<int32_t>(shown));
    *out = node;
    return status;
}

size_t LayChoiceWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    const LayChoicePart* part = LayPart<LayChoicePart>(node);
    size_t n = static_cast<size_t>(LayWriteHex(cursor, static_cast<uint32_t>(part->shown)));
    // A user value of 0 is left out together with its x; LayChoiceParse starts from 0, so the
    // value survives a round trip. A null cursor is passed on as null while n still adds up the
    // lengths.
    if (node->user != 0) {
        n += LayPut(cursor, n, "x", 1);
        n += static_cast<size_t>(LayWriteHex(cursor ? cursor + n : nullptr, static_cast<uint32_t>(node->user)));
    }
    for (int32_t i = 0; i < part->count; ++i)
        n += LayNodeToTemplate(part->alternatives[i].alternative, cursor ? cursor + n : nullptr, options);
    return n;
}

size_t LayChoiceWriteShown(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    const LayoutNode* shown = LayChoiceGetShown(node, nullptr);
    return shown ? LayNodeToTemplate(shown, cursor, options) : LayPut(cursor, 0, "<0>", 3);
}

// Copying a LayChoicePart by assignment would leave two nodes owning the same array and trees. The
// 0 stands against the 1 that LaySymbolCopyOwn returns for success.
int32_t LayRefuseCopy(LayoutNode*, const LayoutNode*)
{
    return 0;
}

int32_t LaySymbolMeasure(LayoutNode* node, LayDrawContext* ctx)
{
    int32_t ascent = 0, descent = 0;
    GdiTextMetrics(ctx, &ascent, &descent, nullptr);
    // Slanted styles get extra room on the right: with an ascent of 16 the overhang is 16 / 8 + 1
    // = 3.
    LayExtent extent = {.width = GdiSymbolWidth(ctx, LayPart<LaySymbolPart>(node)->code, ascent),
                        .overhang = ctx->style.slant >= 2 ? ascent / 8 + 1 : 0, .textHeight = ascent,
                        .ascent = ascent, .descent = descent, .charCount = 1};
    LayMetricsAddOverMark(&extent, ctx);
    return LaySetExtent(node, extent);
}

void LaySymbolDraw(LayoutNode* node, LayDrawContext* ctx)
{
    GdiDrawSymbol(ctx, LayPart<LaySymbolPart>(node)->code, node->textHeight);
    if (ctx->style.overMark >= kOverMarkBar)
        LayDrawOverMark(node, ctx);
}

// The list holds pairs {decimal code, name}; an empty code entry is followed
// by the name of every other code.
size_t LaySymbolWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions*)
{
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room and its error code need not be checked. No terminator is written; the view carries
    // the length.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, LayPart<LaySymbolPart>(node)->code).ptr;
    std::string_view code(digits, static_cast<size_t>(end - digits));
    const StringList& list = gStringLists[kListSymbolNames];
    for (uint32_t i = 0; i + 1 < list.count; i += 2) {
        std::string_view entry = list.entries[i] ? list.entries[i] : "";
        // The first match ends the search, so pairs placed after the entry with the empty code are
        // never reached.
        if (entry == code || entry.empty()) {
            std::string_view name = list.entries[i + 1] ? list.entries[i + 1] : "";
            return LayPut(cursor, 0, name.data(), name.size());
        }
    }
    return LayPut(cursor, 0, "?", 1);
}

int32_t LaySymbolNeedsGrouping(const LayoutNode* node)
{
    int32_t code = LayPart<LaySymbolPart>(node)->code;
    // The conditional applies to the whole chain of comparisons: the three listed codes answer 0
    // and all others 1.
    return code == 0x3F || code == 0xB0 || code == 0xD0 ? 0 : 1;
}

void LayChoiceRefresh(LayoutNode* node, int32_t index)
{
    int32_t shown = 0;
    const LayoutNode* alternative = LayChoiceGetShown(node, &shown);
    // A change in a hidden alternative is ignored, because the choice's extent comes from the
    // shown one alone.
    if (alternative && index == shown && alternative->dirty)
        LayMarkDirty(node);
}

void LayChoiceRemove(LayoutNode* node, int32_t index)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    if (index < 1 || index > part->count)
        return;
    LayNodeFree(part->alternatives[index - 1].alternative);
    // Closes the gap: removing 2 of 4 moves the entries at indexes 2 and 3 to 1 and 2. The freed
    // last slot is then cleared, or it would repeat a pointer that is now held one place lower.
    std::copy(part->alternatives + index, part->alternatives + part->count, part->alternatives + index - 1);
    part->alternatives[--part->count] = {};
    // The selection is dropped even if another alternative was removed, so a caller that wants one
    // shown must select again.
    part->shown = 0;
    LayMarkDirty(node);
}

int32_t LayChoiceEdge(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight)
{
    LayoutNode* shown = LayChoiceGetShown(node, nullptr);
    if (!shown) {
        *textHeight = 0;
        return 1;
    }
    return LayEdgeOfChild(shown, atStart, offset, textHeight);
}

int32_t LayChoiceMeasure(LayoutNode* node, LayDrawContext* ctx)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    // The context may differ from the one used before, so all alternatives count as stale. Only
    // the shown one is laid out and has its flag cleared below.
    for (int32_t i = 0; i < part->count; ++i)
        part->alternatives[i].needsLayout = 1;
    LayoutNode* shown = LayChoiceGetShown(node, nullptr);
    if (!shown)
        return LaySetExtent(node, {});
    LayMarkSubtreeDirty(shown);
    LayNodeLayout(shown, ctx);
    part->alternatives[part->shown - 1].needsLayout = 0;
    // The shown tree shares the choice's origin, so its extent can be taken over as it is. The
    // choice still counts as one character, however many the tree holds.
    shown->x = shown->y = 0;
    return LaySetExtent(node, {.width = shown->width, .overhang = shown->overhang, .textHeight = shown->textHeight,
                               .ascent = shown->ascent, .descent = shown->descent, .charCount = 1});
}

void LayChoiceDraw(LayoutNode* node, LayDrawContext* ctx)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    LayoutNode* shown = LayChoiceGetShown(node, nullptr);
    if (!shown)
        return;
    LayChoiceEntry& entry = part->alternatives[part->shown - 1];
    // The flag is still set when the index was changed with no measure since. This lays out the
    // shown tree but does not update the choice's own extent.
    if (entry.needsLayout) {
        LayNodeLayout(shown, ctx);
        entry.needsLayout = 0;
    }
    LayNodeDraw(shown, ctx);
}

size_t LayChoiceWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    return LayWritePlainOf(LayChoiceGetShown(node, nullptr), cursor, options);
}

int32_t LayChoiceNeedsGrouping(const LayoutNode* node)
{
    const LayoutNode* shown = LayChoiceGetShown(node, nullptr);
    return shown ? LayIsCompound(shown) : 0;
}

void LayLeafWalk(LayoutNode* node, LayWalk* walk)
{
    int32_t p = walk->pos;
    const LayDrawContext& c = walk->ctx;
    switch (walk->mode) {
    case kWalkHighlight:
        // The leaf covers position p alone: for a range from 3 to 5 a leaf at 4 is inverted and
        // one at 5 is not.
        if (walk->start <= p && p < walk->end)
            GdiInvertRect(&walk->ctx, {c.x, Clamp16(c.y - node->ascent), Clamp16(c.x + node->width),
                                       Clamp16(c.y + node->descent)});
        break;
    case kWalkWord:
        // Starts with the leaf's own position as the word, then lets LayWordExtend widen either
        // end.
        walk->wordStart = p;
        walk->wordEnd = walk->start + 1;
        LayWordExtend(node, true, &walk->wordStart, walk);
        LayWordExtend(node, false, &walk->wordEnd, walk);
        break;
    case kWalkCaret:
        LayWalkSetCaret(walk, c.x, c.y - node->textHeight, c.y + node->descent);
        break;
    case kWalkLocate:
    case kWalkInsert: {
        // A position equal to p means the place before the leaf, any other the place after it. If
        // the insertion is refused, found stays on the leaf.
        bool atStart = walk->start == p;
        walk->found = node;
        walk->atStart = atStart;
        walk->escaped = true;
        if (walk->mode == kWalkInsert && LayInsertBesideLeaf(walk->insertNode, node, atStart))
            walk->found = walk->insertNode;
        break;
    }
    case kWalkSplit:
        // The copy goes to the side the position leaves the leaf on.
        LaySplitParts(node, walk, walk->start != p);
        if (!LaySplitFinish(walk)) {
            walk->notDone = 1;
            walk->escaped = true;
        }
        break;
    case kWalkLeaves:
    case kWalkAlign:
        if (walk->visit != LayWalkVisit)
            walk->visit(node, walk);
        break;
    default:
        break;
    }
}

int32_t LayLeafHit(LayoutNode** slot, LayDrawContext*, IntPoint point, int32_t* trailing)
{
    *trailing = point.x > (*slot)->width / 2;
    // The result doubles as the offset inside the leaf, 0 before it and 1 after it. For a width of
    // 9 the middle is 4, so x = 4 gives 0 and x = 5 gives 1.
    return *trailing;
}
