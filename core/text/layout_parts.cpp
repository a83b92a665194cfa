// Structures walk their items in position order: a part spanning [q, q + n) is
// visited by the walk rule, a stop at s is met when the range covers [s, s + 1)
// (or, for an empty range, starts at s).
#include "core/text/layout_parts.h"

#include <algorithm>
#include <cstring>

#include "core/text/layout_edit.h"
#include "core/text/layout_row.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

// Walks nodes whose positions are shared between child parts and stops of their own, driven by a
// shape that the class supplies. LayStructureWalk sends a cut to the class's own method, a split
// to LayPartsSplit and the other modes to LayPartsWalk, which offers a met stop to the class first
// and then to StopCommon. The LayWalk carries the range, the mode, the results and escaped, which
// ends the walk. LayPartsWalk, LayPartsFind and LayPartPos must count alike, one position for a
// stop and charCount for a part, or their answers would not fit together.
LayoutNode* LayPartAt(LayoutNode* node, int32_t index)
{
    LayoutNode* c = node->firstChild;
    while (c && index-- > 0)
        c = c->nextSibling;
    return c;
}

// A stop takes one position: the range [2, 5) meets the stops at 2, 3 and 4, while the empty range
// at 5 meets only the stop at 5.
static bool StopMeets(const LayWalk& walk, int32_t s)
{
    return walk.start == walk.end ? walk.start == s : s + 1 > walk.start && s < walk.end;
}

void LayWalkSetCaret(LayWalk* walk, int32_t x, int32_t top, int32_t bottom)
{
    *walk->caretTop = {Clamp16(x), Clamp16(top)};
    *walk->caretBottom = {Clamp16(x), Clamp16(bottom)};
    walk->escaped = true;
}

// The shared rules at a stop: the caret at the edge of the part the stop
// follows, word selects the node, locate moves on, insert goes before the node
// at its start and after the preceding part's content elsewhere.
static void StopCommon(LayoutNode* node, LayWalk* walk, int32_t nodePos, const LayPartsItem& stop)
{
    const LayDrawContext& c = walk->ctx;
    switch (walk->mode) {
    case kWalkCaret:
        if (!stop.part)
            LayWalkSetCaret(walk, c.x, c.y - node->ascent, c.y + node->descent);
        else
            LayWalkSetCaret(walk, c.x + stop.part->x + stop.part->width, c.y + stop.part->y - stop.part->ascent,
                            c.y + stop.part->y + stop.part->descent);
        break;
    case kWalkWord:
        walk->wordStart = nodePos;
        walk->wordEnd = nodePos + node->charCount;
        walk->escaped = true;
        break;
    case kWalkLocate:
        // With the range moved past the stop, the rest of the walk meets the part that starts
        // there, or moves on once more when another stop follows directly.
        walk->start = walk->end = stop.pos + 1;
        break;
    case kWalkInsert: {
        bool placed = stop.part ? LayInsertAtEnd(stop.part, walk->insertNode)
                                : LayInsertInNewRow(walk->insertNode, node, 1);
        // After a failed insertion found and escaped stay as they were, so the walk simply goes
        // on.
        if (placed) {
            walk->found = walk->insertNode;
            walk->escaped = true;
        }
        break;
    }
    default:
        break;
    }
}

void LayPartsWalk(LayoutNode* node, LayWalk* walk, std::span<const int8_t> shape, LayStopWork work)
{
    int32_t nodePos = walk->pos, p = nodePos, stops = 0;
    LayoutNode* previous = nullptr;
    for (size_t i = 0; i < shape.size() && !walk->escaped; ++i) {
        if (shape[i] == kLayStop) {
            LayPartsItem stop = {.item = static_cast<int32_t>(i), .pos = p, .part = previous, .stop = stops++};
            // A work method that answers true has dealt with the stop completely, so the shared
            // rules must not run after it.
            if (StopMeets(*walk, p) && !(work && work(node, walk, stop)))
                StopCommon(node, walk, nodePos, stop);
            ++p;
            continue;
        }
        LayoutNode* part = LayPartAt(node, shape[i]);
        if (!part)
            return;
        // The count is read before the visit, since a cut can shrink the part while the later
        // items are still matched against the positions the walk began with.
        int32_t n = part->charCount;
        if (LayWalkMeets(*walk, p, n))
            LayWalkChild(node, part, p, walk);
        p += n;
        previous = part;
    }
}

// Takes the shape's items in turn until one covers pos. With the shape stop, part 0, stop, a part
// of 3 positions and nodePos 10, the stops lie at 10 and 14 and the part covers 11 to 13. So 12
// gives the part with pos 11, and 14 gives stop number 1 with that same part as the one it
// follows.
LayPartsItem LayPartsFind(LayoutNode* node, int32_t nodePos, std::span<const int8_t> shape, int32_t pos)
{
    int32_t p = nodePos, stops = 0;
    LayoutNode* previous = nullptr;
    for (size_t i = 0; i < shape.size(); ++i) {
        auto item = static_cast<int32_t>(i);
        if (shape[i] == kLayStop) {
            if (pos == p)
                return {.item = item, .pos = p, .part = previous, .stop = stops};
            ++stops;
            ++p;
            continue;
        }
        LayoutNode* part = LayPartAt(node, shape[i]);
        if (!part)
            break;
        if (pos >= p && pos < p + part->charCount)
            return {.item = item, .pos = p, .part = part, .stop = -1};
        p += part->charCount;
        previous = part;
    }
    // Reached when pos lies outside the structure or a child named by the shape is missing;
    // callers can tell by the null part.
    return {.item = -1, .pos = p, .part = nullptr, .stop = -1};
}

// Adds up the items in front of the part. The part must be named in the shape: otherwise the
// result is the position after the last item counted.
int32_t LayPartPos(LayoutNode* node, int32_t nodePos, std::span<const int8_t> shape, const LayoutNode* part)
{
    int32_t p = nodePos;
    for (int8_t item : shape) {
        if (item == kLayStop) {
            ++p;
            continue;
        }
        LayoutNode* c = LayPartAt(node, item);
        if (!c || c == part)
            break;
        p += c->charCount;
    }
    return p;
}

static void EndSplit(LayWalk* walk, int32_t notDone)
{
    walk->notDone = notDone;
    walk->escaped = true;
}

// Either produces two halves for the caller to place or changes the tree here by putting a stack
// in the part's place. Where neither can be done, notDone is 1 and the walk ends.
void LayPartsSplit(LayoutNode* node, LayWalk* walk, std::span<const int8_t> shape,
                   int32_t (*alignOf)(const LayoutNode* node, const LayoutNode* part))
{
    int32_t nodePos = walk->pos;
    if (walk->start == nodePos) {
        LaySplitParts(node, walk, 0);
        if (!LaySplitFinish(walk))
            EndSplit(walk, 1);
        return;
    }
    if (!walk->breakInside)
        return EndSplit(walk, 1);
    LayPartsItem at = LayPartsFind(node, nodePos, shape, walk->start);
    LayoutNode* part = at.part;
    // No part means the position is at a stop with no part in front of it, or outside the shape,
    // so there is nothing to turn into lines.
    if (!part)
        return EndSplit(walk, 1);
    walk->leftPart = walk->rightPart = nullptr;
    // LayPartPos is needed because at.pos is the stop's own position when the break is at a stop,
    // not the first position of the part before it.
    LayWalkChild(node, part, LayPartPos(node, nodePos, shape, part), walk);
    if (walk->escaped) {
        // A stack inside the part has taken the halves as lines.
        return;
    }
    LayoutNode* slot = part;
    // The alignment is worked out as an argument, before LayStackFromParts runs, because that
    // method frees the part when it succeeds.
    EndSplit(walk, LayStackFromParts(&slot, walk, alignOf(node, part)) ? 0 : 1);
}

LayoutNode* LayNewHoldingRow()
{
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (row && !LayNodeNew(kLayEmpty, row, 0)) {
        LayNodeFree(row);
        return nullptr;
    }
    return row;
}

// The cut parent is changed only for the visit to this part and then put back, so the parts cut
// after it are not collected in the wrong place.
void LayPartsCutPart(LayoutNode* node, LayoutNode* part, int32_t partPos, LayWalk* walk, LayoutNode* into)
{
    if (!part || !LayWalkMeets(*walk, partPos, part->charCount))
        return;
    LayoutNode* saved = walk->cutParent;
    if (into)
        walk->cutParent = into;
    LayWalkChild(node, part, partPos, walk);
    walk->cutParent = saved;
}

LayoutNode* LayHoistNormalize(LayoutNode* node, const TextStyle&)
{
    // Dissolving a style node without content would leave its part missing.
    for (const LayoutNode* c = node->firstChild; c; c = c->nextSibling)
        if (c->nodeClass == kLayStyle && !c->firstChild)
            return node;
    return LayHoistCommonStyle(node);
}

// The three slots are null after a failure, and for a class with one part they all point to the
// same run.
LayoutNode* LayCreateForEditor(int32_t classId, int32_t parts, LayoutNode** caret, LayoutNode** wrapCaret,
                               LayoutNode** selection)
{
    *caret = *wrapCaret = *selection = nullptr;
    LayoutNode* node = LayNodeNew(classId, nullptr, 0);
    if (!node)
        return nullptr;
    for (int32_t i = 0; i < parts; ++i)
        if (!LayNewPlaceholderText(node)) {
            LayNodeFree(node);
            return nullptr;
        }
    *caret = *selection = node->firstChild;
    *wrapCaret = node->lastChild;
    return node;
}

// Checking the last part is enough to know that all are there, so the class's cut, split and stop
// work can rely on their parts.
void LayStructureWalk(LayoutNode* node, LayWalk* walk, const LayStructure& structure)
{
    if (!LayPartAt(node, structure.parts - 1))
        return;
    if (walk->mode == kWalkCut)
        return structure.cut(node, walk);
    if (walk->mode == kWalkSplit)
        return LayPartsSplit(node, walk, structure.shape, structure.alignOf);
    LayPartsWalk(node, walk, structure.shape, structure.stopWork);
}

size_t LayWritePlainOf(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    if (!node)
        return 0;
    const LayoutClass& cls = LayClassOf(node);
    return cls.writePlain ? cls.writePlain(node, cursor, options) : 0;
}

// With a null cursor nothing is written and the pieces are only measured. The same loop serves
// both passes, so the size found first matches the text written later.
size_t LayWritePlainPieces(const LayoutNode* node, std::span<const LayPlainPiece> pieces, char* cursor,
                           const LayWriteOptions* options)
{
    size_t n = 0;
    for (const LayPlainPiece& piece : pieces) {
        char* at = cursor ? cursor + n : nullptr;
        if (piece.text)
            n += LayPut(at, 0, piece.text, std::strlen(piece.text));
        else
            n += LayWritePlainOf(LayPartAt(const_cast<LayoutNode*>(node), piece.part), at, options);
    }
    return n;
}
