// Rows and stacks. A row aligns a non-text item (a fraction, a stack, a
// bracket group) on the axis of the neighbouring text, half the text height
// above its baseline; a stack piles its lines without gaps, the first line's
// baseline being the stack's, and adds one position after each line.
#include "core/text/layout_row.h"

#include <algorithm>

#include "core/base/status.h"
#include "core/text/layout_edit.h"
#include "core/text/layout_parts.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

// Limits a value to what the 16-bit coordinates hold; a plain cast would turn 40000 into -25536
// and throw the item to the other side.
static int16_t Offset16(int32_t v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// Answers whether the child shows text at the asked end. A class without an edge method counts as
// not text, and offset is then left alone, so the caller must set it to 0 first.
static int32_t ChildEdge(LayoutNode* child, int32_t atStart, int32_t* offset, int32_t* textHeight)
{
    const LayoutClass& cls = LayClassOf(child);
    if (!cls.edge) {
        *textHeight = child->textHeight;
        return 0;
    }
    return cls.edge(child, atStart, offset, textHeight);
}

int32_t LayEdgeNotText(LayoutNode* node, int32_t, int32_t*, int32_t* textHeight)
{
    *textHeight = node->textHeight;
    return 0;
}

// Goes from left to right with shift as the height of the current item above the row's baseline.
// After text of height 10, a fraction with ascent 12 and descent 8 is raised by 5: its y is -5 and
// it needs 17 above the baseline and 3 below. Text of height 10 after it brings shift back to 0.
int32_t LayRowMeasure(LayoutNode* node, LayDrawContext*)
{
    int32_t shift = 0, previousEndsText = 1, halfText = 0;
    int32_t width = 0, ascent = 0, descent = 0, chars = 0, overhang = 0;
    for (LayoutNode* child = node->firstChild; child; child = child->nextSibling) {
        int32_t startOffset = 0, h1 = 0;
        int32_t startsText = ChildEdge(child, 1, &startOffset, &h1);
        // Only a change between text and non-text moves the baseline, so two fractions side by
        // side stay level. In a row that opens with a fraction halfText is still 0: the fraction
        // stays on the baseline and the text after it is lowered instead.
        if (previousEndsText && !startsText)
            shift += halfText;
        else if (startsText && !previousEndsText)
            shift -= h1 / 2;
        int32_t endOffset = 0, h2 = 0;
        int32_t endsText = ChildEdge(child, 0, &endOffset, &h2);
        if (endsText)
            halfText = h2 / 2;
        child->x = Offset16(width);
        child->y = Offset16(-shift);
        width += child->width;
        ascent = std::max(ascent, shift + child->ascent);
        descent = std::max(descent, child->descent - shift);
        chars += child->charCount;
        overhang = child->overhang;
        // The offset at the child's end is taken off after the child is placed, so it moves only
        // the items that follow.
        shift -= endOffset;
        previousEndsText = endsText;
    }
    return LaySetExtent(node, {.width = width, .overhang = overhang, .textHeight = ascent, .ascent = ascent,
                               .descent = descent, .charCount = chars});
}

// The first child whose right edge reaches the point takes the hit, so a point left of the row
// goes to the first child. A point beyond the last child gives the position after the row's
// content.
int32_t LayRowHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing)
{
    LayoutNode* node = *slot;
    for (LayoutNode* child = node->firstChild; child; child = child->nextSibling)
        if (child->x + child->width >= point.x)
            return LayHitChild(slot, ctx, child, point, child->textHeight, trailing);
    return node->charCount;
}

// An empty range still needs the child that starts exactly at it, so the walk passes its end only
// when p is greater; a non-empty range is over at end itself.
static bool PastRange(const LayWalk& walk, int32_t p)
{
    return walk.start == walk.end ? p > walk.start : p >= walk.end;
}

// The line break in a row: copies of the children wholly before the position
// go left, those after it right, and the child holding it is split in turn.
static void RowSplit(LayoutNode* node, LayWalk* walk)
{
    int32_t p = walk->pos, at = walk->start;
    LayoutNode* left = LayNodeNew(kLayRow, nullptr, 0);
    LayoutNode* right = LayNodeNew(kLayRow, nullptr, 0);
    bool ok = left && right;
    for (LayoutNode* child = node->firstChild; ok && child; child = child->nextSibling) {
        int32_t n = child->charCount;
        // With children of 3, 4 and 2 positions from 0 and a break at 5, the first is copied to
        // the left, the second, covering 3 to 6, is split, and the third is copied to the right. A
        // break at 9 is held by no child, so everything goes left.
        if (p <= at && at < p + n) {
            walk->leftPart = walk->rightPart = nullptr;
            LayWalkChild(node, child, p, walk);
            // A stack further down has already taken the halves as its lines, so the copies
            // collected here are not needed and are freed below.
            if (walk->escaped)
                break;
            if (walk->leftPart)
                LayAppendChild(left, walk->leftPart);
            if (walk->rightPart)
                LayAppendChild(right, walk->rightPart);
        } else {
            LayoutNode* copy = LayNodeCopy(child);
            ok = copy != nullptr;
            if (copy)
                LayAppendChild(p + n <= at ? left : right, copy);
        }
        p += n;
    }
    // The halves now belong to left and right. Clearing the walk's pointers keeps it from holding
    // nodes that are freed when a later step fails.
    walk->leftPart = walk->rightPart = nullptr;
    // Neither half is left without a child: a break at the row's edge gives a row holding one
    // empty node on that side.
    ok = ok && !walk->escaped && (left->firstChild || LayNodeNew(kLayEmpty, left, 0)) &&
         (right->firstChild || LayNodeNew(kLayEmpty, right, 0));
    if (!ok) {
        LayNodeFree(left);
        LayNodeFree(right);
        // An escaped walk already carries the result of the stack that ended it, so notDone is set
        // only when the failure arose in this row.
        if (!walk->escaped) {
            walk->notDone = 1;
            walk->escaped = true;
        }
        return;
    }
    walk->leftPart = left;
    walk->rightPart = right;
}

// Both halves of a style node's content keep the style: a copy of the node
// goes around the left half when the position is after its start, around the
// right half when it is before its end.
static bool WrapInStyle(const LayoutNode* style, LayoutNode** part)
{
    if (!*part)
        return true;
    LayoutNode* copy = LayNodeCopyShallow(style);
    if (!copy)
        return false;
    LayAppendChild(copy, *part);
    *part = copy;
    return true;
}

// Splits the single child and then wraps the halves. For a style node at 4 with 3 positions, a
// break at 5 wraps both halves, one at 4 only the right and one at 7 only the left.
static void StyleSplit(LayoutNode* node, LayWalk* walk)
{
    LayoutNode* child = node->firstChild;
    if (!child)
        return;
    int32_t p = walk->pos;
    LayWalkChild(node, child, p, walk);
    if (walk->escaped)
        return;
    bool ok = (walk->start <= p || WrapInStyle(node, &walk->leftPart)) &&
              (walk->start >= p + child->charCount || WrapInStyle(node, &walk->rightPart));
    if (!ok) {
        // Both halves go, even if one was wrapped already, so that the caller never gets half a
        // line; the node itself has not been changed.
        LayNodeFree(walk->leftPart);
        LayNodeFree(walk->rightPart);
        walk->leftPart = walk->rightPart = nullptr;
        walk->notDone = 1;
        walk->escaped = true;
    }
}

// Children may be replaced in place while they are visited (cut, locate), so
// the next child and the count are taken before.
void LayRowWalk(LayoutNode* node, LayWalk* walk)
{
    if (walk->mode == kWalkSplit)
        return node->nodeClass == kLayStyle ? StyleSplit(node, walk) : RowSplit(node, walk);
    int32_t p = walk->pos;
    for (LayoutNode* child = node->firstChild; child && !walk->escaped;) {
        LayoutNode* next = child->nextSibling;
        int32_t n = child->charCount;
        // The range is tested again for each child, because locate may have moved it during the
        // visit to the one before.
        if (PastRange(*walk, p))
            break;
        if (LayWalkMeets(*walk, p, n))
            LayWalkChild(node, child, p, walk);
        p += n;
        child = next;
    }
}

// Turns a row of equally styled pieces into one style node around the row. Empty children have no
// say, but any other unstyled child or a differing style leaves the node as it is. The caller must
// go on with the returned node, since the style node has taken the old one's place in the parent.
LayoutNode* LayHoistCommonStyle(LayoutNode* node)
{
    const LayoutNode* first = nullptr;
    for (const LayoutNode* c = node->firstChild; c; c = c->nextSibling) {
        if (c->nodeClass == kLayEmpty)
            continue;
        if (c->nodeClass != kLayStyle)
            return node;
        if (!first)
            first = c;
        else if (!TextStyleEqual(*LayPart<TextStyle>(c), *LayPart<TextStyle>(first)))
            return node;
    }
    if (!first)
        return node;
    LayoutNode* style = LayNodeNew(kLayStyle, nullptr, 0);
    if (!style)
        return node;
    *LayPart<TextStyle>(style) = *LayPart<TextStyle>(first);
    // The new node takes the place in the parent before the old one is moved inside it; afterwards
    // the old node's parent would be the style node itself.
    if (node->parent)
        LayReplaceChild(node->parent, node, style);
    LayAppendChild(style, node);
    for (LayoutNode* c = node->firstChild; c;) {
        // The next sibling is read first because unwrapping removes c from the list.
        LayoutNode* next = c->nextSibling;
        if (c->nodeClass == kLayStyle)
            LayUnwrapNode(c);
        c = next;
    }
    LayMarkNormalize(node);
    LayMarkDirty(node);
    return style;
}

// Children before the stack go in front of its first line, those after it
// behind its last line, each in a new row with that line; the stack takes the
// row's place. Answers the row unchanged when a new row cannot be made.
static LayoutNode* AbsorbIntoStack(LayoutNode* row, LayoutNode* stack)
{
    bool before = row->firstChild != stack, after = stack->nextSibling != nullptr;
    LayoutNode* head = before ? LayNodeNew(kLayRow, nullptr, 0) : nullptr;
    LayoutNode* tail = after ? LayNodeNew(kLayRow, nullptr, 0) : nullptr;
    // Both rows are made before the tree is touched, so running out of memory cannot leave
    // children half moved.
    if ((before && !head) || (after && !tail)) {
        LayNodeFree(head);
        LayNodeFree(tail);
        return row;
    }
    if (before) {
        while (row->firstChild != stack) {
            LayoutNode* c = row->firstChild;
            LayDetachChild(row, nullptr, c);
            LayAppendChild(head, c);
        }
        LayoutNode* line = stack->firstChild;
        // The new row takes the line's place first, which frees the line to be appended inside it.
        LayReplaceChild(stack, line, head);
        LayAppendChild(head, line);
    }
    if (after) {
        // In a stack of one line, lastChild is by now the row made for the front, so the tail row
        // goes around that and the order is kept.
        LayoutNode* line = stack->lastChild;
        LayReplaceChild(stack, line, tail);
        LayAppendChild(tail, line);
        while (LayoutNode* c = stack->nextSibling) {
            LayDetachChild(row, stack, c);
            LayAppendChild(tail, c);
        }
    }
    // The row now holds nothing but the stack, so dissolving it lets the stack move up into its
    // place.
    LayoutNode* result = LayDissolveSingle(row);
    LayMarkNormalize(result);
    return result;
}

// The content of the later of two equally styled nodes joins the earlier's in a row.
static bool MergeStyleNodes(LayoutNode* earlier, LayoutNode* later, LayoutNode* row)
{
    LayoutNode* joined = LayNodeNew(kLayRow, nullptr, 0);
    if (!joined)
        return false;
    while (LayoutNode* c = earlier->firstChild) {
        LayDetachChild(earlier, nullptr, c);
        LayAppendChild(joined, c);
    }
    while (LayoutNode* c = later->firstChild) {
        LayDetachChild(later, nullptr, c);
        LayAppendChild(joined, c);
    }
    LayAppendChild(earlier, joined);
    LayDetachChild(row, earlier, later);
    LayNodeFree(later);
    return true;
}

// The later run is removed only once its text is in the earlier one; if that fails, both runs
// stay. An empty run needs no copying and is just dropped.
static bool AppendRun(LayoutNode* earlier, LayoutNode* later, LayoutNode* row)
{
    int32_t length = 0;
    const char* text = LayTextGet(later, &length);
    if (length > 0 && !LayTextAppend(earlier, text, length))
        return false;
    LayDetachChild(row, earlier, later);
    LayNodeFree(later);
    return true;
}

// One scan does every local simplification; a stack inside ends it.
LayoutNode* LayRowNormalize(LayoutNode* node, const TextStyle&)
{
    LayoutNode* hoisted = LayHoistCommonStyle(node);
    if (hoisted != node)
        return hoisted;
    if (node->firstChild && node->firstChild == node->lastChild)
        return LayDissolveSingle(node);
    bool changed = false;
    LayoutNode* prev = nullptr;
    for (LayoutNode* c = node->firstChild; c;) {
        LayoutNode* next = c->nextSibling;
        bool removed = false;
        switch (c->nodeClass) {
        case kLayRow:
            LayUnwrapNode(c);
            changed = true;
            // The unwrapped children now stand where the inner row was. The scan resumes at the
            // first of them, so they can merge with prev and with each other.
            c = prev ? prev->nextSibling : node->firstChild;
            continue;
        case kLayStack:
            if (!c->firstChild)
                next = nullptr;
            else if (LayoutNode* stack = AbsorbIntoStack(node, c); stack != node)
                return stack;
            break;
        case kLayText:
            removed = prev && prev->nodeClass == kLayText && AppendRun(prev, c, node);
            break;
        case kLayStyle:
            removed = prev && prev->nodeClass == kLayStyle &&
                      TextStyleEqual(*LayPart<TextStyle>(prev), *LayPart<TextStyle>(c)) &&
                      MergeStyleNodes(prev, c, node);
            break;
        case kLayEmpty:
            // The last remaining child is kept even when it is empty, so this step never leaves
            // the row without children.
            if (node->firstChild != node->lastChild) {
                LayDetachChild(node, prev, c);
                LayNodeFree(c);
                removed = true;
            }
            break;
        default:
            break;
        }
        changed = changed || removed;
        // prev must remain a node that is still in the row, because it is where the next node is
        // merged and the neighbour used for detaching.
        if (!removed)
            prev = c;
        c = next;
    }
    // The checks at the top ran on the old children. Marking the row again gives them the new
    // ones, for example when merging has left a single child.
    if (changed)
        LayMarkNormalize(node);
    return node;
}

// Classes with a fixed number of parts: brackets, bars and the radical one,
// fractions and scripts two.
static int32_t FixedParts(int32_t classId)
{
    switch (classId) {
    case kLayParens:
    case kLayBrackets:
    case kLayBraces:
    case kLayBars:
    case kLayRadical: return 1;
    case kLayFraction:
    case kLaySuperscript:
    case kLaySubscript: return 2;
    default: return 0;
    }
}

// Missing parts are filled with empty nodes; more parts than the class has is
// a syntax error.
static int32_t RepairParts(LayoutNode* node)
{
    int32_t parts = FixedParts(node->nodeClass);
    if (parts == 0)
        return kLayParseOk;
    int32_t count = LayChildCount(node);
    // A fraction with one child gets an empty second part, and one with three is rejected. Filling
    // is refused at the depth limit, because the new parts would lie one level deeper.
    if (count > parts || (count < parts && LayParseDepth() >= kLayMaxDepth))
        return kLayParseSyntax;
    for (; count < parts; ++count)
        if (!LayNodeNew(kLayEmpty, node, 0))
            return kLayParseNoMemory;
    return kLayParseOk;
}

// A warning still yields a node, while anything worse frees it and leaves out null. Parts are
// repaired only after an acceptable parse, and the worse of the two results is returned.
int32_t LayParseChildren(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                         LayoutContext* context)
{
    *out = nullptr;
    LayoutNode* node = LayNodeNew(classId, parent, 0);
    if (!node)
        return kLayParseNoMemory;
    int32_t status = LayParseChildrenOf(node, cursor, context);
    if (status <= kLayParseWarning)
        StatusKeepWorse(&status, RepairParts(node));
    if (status > kLayParseWarning) {
        LayNodeFree(node);
        return status;
    }
    *out = node;
    return status;
}

static size_t WritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    const LayoutClass& cls = LayClassOf(node);
    return cls.writePlain ? cls.writePlain(node, cursor, options) : 0;
}

// A null cursor only measures, so it must be passed on as null and not be advanced by n.
size_t LayWritePlainChildren(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    size_t n = 0;
    for (const LayoutNode* c = node->firstChild; c; c = c->nextSibling)
        n += WritePlain(c, cursor ? cursor + n : nullptr, options);
    return n;
}

int32_t LayStackInit(LayoutNode* node)
{
    LayPart<LayStackPart>(node)->alignment = kAlignCentre;
    return 1;
}

// Two passes are needed, since a line's x depends on the width of the widest. With lines of ascent
// 8, descent 2 and ascent 9, descent 3, top starts at -8, the baselines fall at 0 and 11, and the
// stack's descent is 14. Each line adds its own positions and one for its end.
int32_t LayStackMeasure(LayoutNode* node, LayDrawContext*)
{
    int32_t firstAscent = node->firstChild ? node->firstChild->ascent : 0;
    const LayoutNode* widest = nullptr;
    int32_t top = -firstAscent, chars = 0;
    for (LayoutNode* line = node->firstChild; line; line = line->nextSibling) {
        if (!widest || line->width > widest->width)
            widest = line;
        line->y = Offset16(top + line->ascent);
        top += line->ascent + line->descent;
        chars += line->charCount + 1;
    }
    int32_t width = widest ? widest->width : 0;
    int32_t alignment = LayPart<LayStackPart>(node)->alignment;
    for (LayoutNode* line = node->firstChild; line; line = line->nextSibling) {
        int32_t room = width - line->width;
        // A line of width 6 in a stack of width 10 has room 4: x is 0 at the left, 2 in the centre
        // and 4 at the right.
        line->x = Offset16(alignment == kAlignLeft ? 0 : alignment == kAlignRight ? room : room / 2);
    }
    return LaySetExtent(node, {.width = width, .overhang = widest ? widest->overhang : 0, .textHeight = firstAscent,
                               .ascent = firstAscent, .descent = top, .charCount = chars});
}

// The first line whose bottom reaches the point takes the hit, so a point above the stack goes to
// the first line; below the last line the answer is the position after the final stop.
int32_t LayStackHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing)
{
    LayoutNode* node = *slot;
    for (LayoutNode* line = node->firstChild; line; line = line->nextSibling)
        if (line->y + line->descent >= point.y)
            return LayHitChild(slot, ctx, line, point, line->ascent, trailing);
    return node->charCount;
}

// With lines of 3 and 4 positions, the second starts 4 after the stack's start, the extra one
// being the first line's stop. This must agree with the counting in LayStackMeasure and
// LayStackWalk.
int32_t LayStackChildPosition(LayoutNode* node, LayoutNode* child)
{
    int32_t pos = LayNodeStart(node);
    for (LayoutNode* line = node->firstChild; line && line != child; line = line->nextSibling)
        pos += line->charCount + 1;
    return pos;
}

LayoutNode* LayStackNormalize(LayoutNode* node, const TextStyle&)
{
    if (node->firstChild && node->firstChild == node->lastChild)
        return LayDissolveSingle(node);
    LayoutNode* hoisted = LayHoistCommonStyle(node);
    if (hoisted != node)
        return hoisted;
    int32_t alignment = LayPart<LayStackPart>(node)->alignment;
    bool changed = false;
    for (LayoutNode* c = node->firstChild; c;) {
        LayoutNode* next = c->nextSibling;
        // Lines of an inner stack can join the outer one only when both are aligned alike, or they
        // would shift sideways. Unwrapping also removes a stop: an inner stack with lines of 3 and
        // 2 takes 7 positions and one more as a line, afterwards just 7.
        if (c->nodeClass == kLayStack && LayPart<LayStackPart>(c)->alignment == alignment) {
            LayUnwrapNode(c);
            changed = true;
        }
        c = next;
    }
    if (changed)
        LayMarkNormalize(node);
    return node;
}

// The part of the mode done at the stop after a line.
static void StackStop(LayoutNode* node, LayoutNode* line, int32_t first, int32_t stop, LayWalk* walk)
{
    switch (walk->mode) {
    case kWalkCaret: {
        int16_t x = Offset16(walk->ctx.x + line->x + line->width);
        *walk->caretTop = {x, Offset16(walk->ctx.y + line->y - line->ascent)};
        *walk->caretBottom = {x, Offset16(walk->ctx.y + line->y + line->descent)};
        walk->escaped = true;
        break;
    }
    case kWalkWord:
        walk->wordStart = first;
        walk->wordEnd = first + node->charCount;
        walk->escaped = true;
        break;
    case kWalkLocate:
        // The position after a line's stop is the start of the next line, which the walk visits
        // next.
        walk->start = walk->end = stop + 1;
        break;
    case kWalkInsert:
        if (LayInsertAtEnd(line, walk->insertNode)) {
            walk->found = walk->insertNode;
            walk->escaped = true;
        }
        break;
    default:
        break;
    }
}

// Descends to the insert target of the part and appends there when the class allows it. Otherwise
// the target and the node are put together in a new row, which is the step that can fail.
bool LayInsertAtEnd(LayoutNode* part, LayoutNode* node)
{
    LayoutNode* target = LayInsertTarget(part);
    if (!(LayClassOf(target).flags & kLayInsertDescendsLast))
        return LayInsertInNewRow(node, target, 0) != 0;
    LayAppendChild(target, node);
    LayMarkNormalize(node);
    LayMarkDirty(node->parent);
    return true;
}

static bool StopMeets(const LayWalk& walk, int32_t stop)
{
    return walk.start == walk.end ? walk.start == stop : stop + 1 > walk.start && stop < walk.end;
}

// The line break in a stack: the line holding the position becomes its two
// halves, or after a line-end stop an empty line follows; the walk ends.
static void StackSplit(LayoutNode* node, LayWalk* walk)
{
    int32_t p = walk->pos, at = walk->start;
    LayoutNode* line = node->firstChild;
    // With lines of 3 and 4 positions from 0, a break at 3 stays with the first line as its stop,
    // while 4 is the start of the second. A position outside the stack returns without ending the
    // walk.
    for (; line && at > p + line->charCount; line = line->nextSibling)
        p += line->charCount + 1;
    if (!line || at < p)
        return;
    LayoutNode* left = line;
    LayoutNode* right = nullptr;
    if (at < p + line->charCount) {
        walk->leftPart = walk->rightPart = nullptr;
        LayWalkChild(node, line, p, walk);
        if (walk->escaped)
            return;
        // A missing half means that side has no content, so an empty node stands in to keep both
        // lines present.
        left = walk->leftPart ? walk->leftPart : LayNodeNew(kLayEmpty, nullptr, 0);
        right = walk->rightPart;
        walk->leftPart = walk->rightPart = nullptr;
    }
    if (!right)
        right = LayNodeNew(kLayEmpty, nullptr, 0);
    walk->escaped = true;
    if (!left || !right) {
        // When the break is at a stop, left is the line still in the tree and must not be freed
        // with the unused new node.
        LayNodeFree(left == line ? nullptr : left);
        LayNodeFree(right);
        walk->notDone = 1;
        return;
    }
    if (left != line) {
        // The halves replace the old line, which is freed only after it is out of the stack.
        LayReplaceChild(node, line, left);
        LayNodeFree(line);
    }
    LayInsertAfter(left, right);
    LayMarkNormalize(right);
    LayMarkDirty(node);
    walk->notDone = 0;
}

// Each row of the cut starts with one empty node from LayNewHoldingRow, so only a row with more
// than one child has received anything.
static bool CutRowHoldsSomething(const LayoutNode* stack)
{
    for (const LayoutNode* line = stack->firstChild; line; line = line->nextSibling)
        if (line->firstChild != line->lastChild)
            return true;
    return false;
}

// Lines first..last become one row in place of the first.
static bool JoinLines(LayoutNode* node, int32_t first, int32_t last)
{
    LayoutNode* head = node->firstChild;
    for (int32_t i = 0; head && i < first; ++i)
        head = head->nextSibling;
    if (!head || !head->nextSibling || first >= last)
        return true;
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row)
        return false;
    LayReplaceChild(node, head, row);
    LayAppendChild(row, head);
    for (int32_t i = first; i < last && row->nextSibling; ++i) {
        // Each line taken leaves the list, so the next one to take is again the row's next
        // sibling.
        LayoutNode* line = row->nextSibling;
        LayDetachChild(node, row, line);
        LayAppendChild(row, line);
    }
    LayMarkNormalize(row);
    LayMarkDirty(row);
    return true;
}

// The cut in a stack: each line the range meets is cut into its own line of
// a new stack of the same alignment, and covered line ends join their lines.
static void StackCut(LayoutNode* node, LayWalk* walk)
{
    LayoutNode* cut = LayNodeNew(kLayStack, nullptr, 0);
    if (!cut) {
        walk->escaped = true;
        return;
    }
    LayPart<LayStackPart>(cut)->alignment = LayPart<LayStackPart>(node)->alignment;
    LayoutNode* saved = walk->cutParent;
    int32_t p = walk->pos, index = 0, firstStop = -1, lastStop = -1;
    for (LayoutNode* line = node->firstChild; line && !walk->escaped; ++index) {
        // The next line and the stop are noted before the cut, which may replace the line or
        // change its count.
        LayoutNode* next = line->nextSibling;
        int32_t stop = p + line->charCount;
        if (LayWalkMeets(*walk, p, line->charCount)) {
            LayoutNode* row = LayNewHoldingRow();
            if (!row) {
                walk->escaped = true;
                break;
            }
            LayAppendChild(cut, row);
            walk->cutParent = row;
            LayWalkChild(node, line, p, walk);
            walk->cutParent = saved;
        }
        if (stop >= walk->start && stop < walk->end) {
            firstStop = firstStop < 0 ? index : firstStop;
            lastStop = index;
        }
        p = stop + 1;
        line = next;
    }
    walk->cutParent = saved;
    // Joining waits until every line has been visited, since it moves lines out of the list being
    // walked. The stop of line i joins it to line i + 1, hence lastStop + 1.
    if (firstStop >= 0 && !JoinLines(node, firstStop, lastStop + 1))
        walk->escaped = true;
    // Only a stack that received content is handed on; covered line ends alone still join lines
    // but add no empty stack to the cut.
    if (CutRowHoldsSomething(cut))
        LayAppendChild(saved, cut);
    else
        LayNodeFree(cut);
}

void LayStackWalk(LayoutNode* node, LayWalk* walk)
{
    if (walk->mode == kWalkSplit)
        return StackSplit(node, walk);
    if (walk->mode == kWalkCut)
        return StackCut(node, walk);
    int32_t first = walk->pos, p = first;
    for (LayoutNode* line = node->firstChild; line && !walk->escaped; line = line->nextSibling) {
        if (LayWalkMeets(*walk, p, line->charCount))
            LayWalkChild(node, line, p, walk);
        int32_t stop = p + line->charCount;
        // The stop is tested after its line, so a range that locate moved to the end of the line
        // is judged by its new value.
        if (!walk->escaped && StopMeets(*walk, stop))
            StackStop(node, line, first, stop, walk);
        p = stop + 1;
    }
}

int32_t LayStackParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                      LayoutContext* context)
{
    *out = nullptr;
    if (LayCursorAtEnd(cursor))
        return kLayParseSyntax;
    // The letter is used up even when it is none of the three; the stack is then centred and the
    // status is at least a warning.
    char letter = *cursor->at++;
    int32_t alignment = letter == 'L' ? kAlignLeft : letter == 'R' ? kAlignRight : kAlignCentre;
    int32_t status = letter == 'L' || letter == 'C' || letter == 'R' ? kLayParseOk : kLayParseWarning;
    LayoutNode* node = nullptr;
    StatusKeepWorse(&status, LayParseChildren(classId, &node, cursor, parent, context));
    if (!node)
        return status;
    // Set only now because LayParseChildren makes the node.
    LayPart<LayStackPart>(node)->alignment = alignment;
    *out = node;
    return status;
}

size_t LayStackWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions*)
{
    static constexpr char kLetters[] = {'L', 'C', 'R'};
    // The alignment is the index into the letters, so their order must follow the alignment values
    // for LayStackParse to read the same one back. Clamping keeps the index inside the array: 5
    // would write R.
    int32_t alignment = std::clamp(LayPart<LayStackPart>(node)->alignment, 0, 2);
    return LayPut(cursor, 0, &kLetters[alignment], 1);
}

size_t LayStackWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    bool asRow = options && (options->flags & kLayWriteStacksAsRows);
    size_t n = 0;
    for (const LayoutNode* line = node->firstChild; line; line = line->nextSibling) {
        // The separator goes before each line but the first, so the text does not end with a line
        // break.
        if (line != node->firstChild)
            n += asRow ? LayPut(cursor, n, " ", 1) : LayPut(cursor, n, "\r\n", 2);
        n += WritePlain(line, cursor ? cursor + n : nullptr, options);
    }
    return n;
}

int32_t LayStackCopyOwn(LayoutNode* destination, const LayoutNode* source)
{
    *LayPart<LayStackPart>(destination) = *LayPart<LayStackPart>(source);
    return 1;
}

void LayStackSetAlign(LayoutNode* node, int32_t alignment)
{
    LayStackPart* part = LayPart<LayStackPart>(node);
    if (part->alignment == alignment)
        return;
    part->alignment = alignment;
    // The lines' x offsets come from LayStackMeasure and are out of date once the alignment
    // changes.
    LayMarkDirty(node);
}

// Takes over the walk's halves, makes them the two lines of a new stack and frees the node they
// came from. On failure the halves are freed and the node and slot stay as they were. On success
// the caller must read slot again, as its old node is gone.
bool LayStackFromParts(LayoutNode** slot, LayWalk* walk, int32_t alignment)
{
    LayoutNode* node = *slot;
    LayoutNode* left = walk->leftPart;
    LayoutNode* right = walk->rightPart;
    walk->leftPart = walk->rightPart = nullptr;
    // No halves at all means the break came after the node's content, so a copy of the whole
    // becomes the first line and the second is empty.
    if (!left && !right)
        left = LayNodeCopy(node);
    if (!left)
        left = LayNodeNew(kLayEmpty, nullptr, 0);
    if (!right)
        right = LayNodeNew(kLayEmpty, nullptr, 0);
    LayoutNode* stack = LayNodeNew(kLayStack, nullptr, 0);
    if (!left || !right || !stack) {
        LayNodeFree(left);
        LayNodeFree(right);
        LayNodeFree(stack);
        return false;
    }
    LayPart<LayStackPart>(stack)->alignment = alignment;
    LayAppendChild(stack, left);
    LayAppendChild(stack, right);
    // A node without a parent has no place to be replaced in; there the stack reaches the caller
    // through slot alone.
    if (node->parent)
        LayReplaceChild(node->parent, node, stack);
    LayNodeFree(node);
    LayMarkNormalize(stack);
    *slot = stack;
    return true;
}
