// Tree edits by character position, built on the engine's walks: locate (3),
// leaves (4), align (5), cut (6), insert (7) and split (8).
//
// The visit callbacks here replace, wrap and move the node they are given,
// so rows and style nodes are descended here, taking each next sibling
// before the visit; every other class is handed to its own walk.
#include "core/text/layout_edit.h"

#include <algorithm>

#include "core/text/layout_row.h"
#include "core/text/layout_text.h"

// Finds, inserts, replaces, splits, styles and aligns by character position. Positions are sums of
// charCount, so they hold only on a laid-out tree. An edit walks the tree with a callback that
// rewrites the nodes it meets; the walk record carries the node to insert, the cut tree and the
// split halves back to the function that started it. Most edits end in Settle, and a root passed
// by address may be another node afterwards.
static void LayOutWhenDirty(LayoutNode* root, const LayDrawContext* ctx)
{
    if (root && root->dirty)
        LayNodeLayout(root, ctx);
}

// An edit may wrap the old root in a new row, which leaves the caller's pointer below the top.
static void ClimbToTop(LayoutNode** root)
{
    while ((*root)->parent)
        *root = (*root)->parent;
}

// Climbs to the top, normalizes with the context's style and lays out.
static void Settle(LayoutNode** root, const LayDrawContext* ctx)
{
    ClimbToTop(root);
    LayOutWhenDirty(*root, ctx);
    *root = LayNodeNormalize(*root, &ctx->style);
    // Normalizing may leave nodes marked dirty, so a second layout follows when needed.
    LayOutWhenDirty(*root, ctx);
}

static bool DescendsHere(const LayoutNode* node)
{
    return node->nodeClass == kLayRow || node->nodeClass == kLayStyle;
}

// Positions are counted in p, since LayWalkChild sets walk->pos, and the child's count is read
// before its visit may replace the child.
static void Descend(LayoutNode* node, LayWalk* walk)
{
    if (!DescendsHere(node)) {
        LayWalkVisit(node, walk);
        return;
    }
    int32_t p = walk->pos;
    for (LayoutNode* child = node->firstChild; child && !walk->escaped;) {
        LayoutNode* next = child->nextSibling;
        int32_t n = child->charCount;
        // An empty range still looks at a child that begins exactly at start. For [3, 5) and
        // children of 2 positions each, the one at 0 is passed over, those at 2 and 4 are visited
        // and the loop ends at 6.
        if (walk->start == walk->end ? p > walk->start : p >= walk->end)
            break;
        if (LayWalkMeets(*walk, p, n))
            LayWalkChild(node, child, p, walk);
        p += n;
        child = next;
    }
}

static LayWalk WalkOver(LayoutNode* root, const LayDrawContext* ctx, int32_t start, int32_t end, int32_t mode,
                        void (*visit)(LayoutNode*, LayWalk*), void* user)
{
    LayWalk walk;
    LayWalkInit(root, ctx, start, end, &walk, user);
    walk.mode = mode;
    if (visit)
        walk.visit = visit;
    return walk;
}

// Answers a leaf edge: the start or end of the leaf found, or the end of the last leaf when pos is
// at or past the end or the walk finds none. The tree may have a new top after the walk, hence the
// climb and layout.
int32_t LayLocate(LayoutNode** root, int32_t pos, const LayDrawContext* ctx, LayoutNode** found, int32_t* atStart)
{
    LayOutWhenDirty(*root, ctx);
    LayoutNode* leaf = nullptr;
    int32_t start = 1;
    if (pos < (*root)->charCount) {
        LayWalk walk = WalkOver(*root, ctx, pos, pos, kWalkLocate, nullptr, nullptr);
        walk.atStart = 1;
        walk.visit(*root, &walk);
        leaf = walk.found;
        start = walk.atStart;
        ClimbToTop(root);
        LayOutWhenDirty(*root, ctx);
    }
    if (!leaf) {
        leaf = LayLastLeaf(*root);
        start = 0;
    }
    if (found)
        *found = leaf;
    if (atStart)
        *atStart = start;
    return LayNodeStart(leaf) + (start ? 0 : leaf->charCount);
}

// Wraps other in a fresh row and links node beside it. Without memory for the row, node stays
// parentless, which is how LayInsertNodeAt learns of the failure.
int32_t LayInsertInNewRow(LayoutNode* node, LayoutNode* other, int32_t before)
{
    LayMarkDirty(other);
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row)
        return 0;
    LayWrapNode(other, row);
    if (before)
        LayInsertBefore(other, node);
    else
        LayInsertAfter(other, node);
    LayMarkNormalize(other);
    LayMarkNormalize(node);
    LayMarkSubtreeDirty(node);
    return 1;
}

static int32_t EndOf(LayoutNode* node)
{
    return LayNodeStart(node) + node->charCount;
}

int32_t LayInsertBesideLeaf(LayoutNode* node, LayoutNode* leaf, int32_t before)
{
    if (!before)
        return LayInsertInNewRow(node, LayInsertTarget(leaf), 0);
    LayoutNode* a = leaf;
    // The climb stops at the nearest ancestor that has a previous sibling; if there is none, the
    // leaf is the first of the tree and the node goes before it.
    while (a->parent && a->parent->firstChild == a)
        a = a->parent;
    if (a->parent) {
        LayoutNode* prev = a->parent->firstChild;
        while (prev->nextSibling != a)
            prev = prev->nextSibling;
        LayoutNode* target = LayInsertTarget(prev);
        // A target ending where the leaf starts is the same position, so the node goes after the
        // target. If a stop lies between, say an end of 4 and a start of 5, the node goes directly
        // before the leaf.
        if (EndOf(target) == LayNodeStart(leaf))
            return LayInsertInNewRow(node, target, 0);
    }
    return LayInsertInNewRow(node, leaf, 1);
}

// Takes over node: it ends up in the tree, or it is freed and the answer is 0.
int32_t LayInsertNodeAt(LayoutNode** root, int32_t pos, const LayDrawContext* ctx, LayoutNode* node)
{
    LayOutWhenDirty(*root, ctx);
    if (pos >= (*root)->charCount) {
        LayInsertInNewRow(node, LayCaretEndNode(*root, nullptr), 0);
    } else {
        LayWalk walk = WalkOver(*root, ctx, pos, pos, kWalkInsert, nullptr, nullptr);
        walk.insertNode = node;
        walk.visit(*root, &walk);
    }
    if (!node->parent) {
        LayNodeFree(node);
        return 0;
    }
    Settle(root, ctx);
    return 1;
}

// The row comes with an empty leaf; if either cannot be made, the answer is null.
LayoutNode* LayNewEmptyRow(LayoutNode* parent)
{
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row || !LayNodeNew(kLayEmpty, row, 0)) {
        LayNodeFree(row);
        return nullptr;
    }
    if (parent)
        LayAppendChild(parent, row);
    return row;
}

// Moves a node that lies wholly in the range to the cut tree and descends into any other.
void LayCutVisit(LayoutNode* node, LayWalk* walk)
{
    if (walk->pos < walk->start || walk->pos + node->charCount > walk->end) {
        Descend(node, walk);
        return;
    }
    // Goes down while the first child spans the same positions, so the inserted node takes the
    // innermost place and stays inside the enclosing styles.
    if (walk->insertNode)
        while (node->firstChild && node->firstChild->charCount == node->charCount)
            node = node->firstChild;
    LayMarkNormalize(node);
    LayMarkDirty(node);
    LayoutNode* parent = node->parent;
    if (parent) {
        LayMarkDirty(parent);
        LayoutNode* replacement = walk->insertNode ? walk->insertNode : LayNodeNew(kLayEmpty, nullptr, 0);
        LayReplaceChild(parent, node, replacement);
        if (replacement)
            LayMarkNormalize(replacement);
    } else {
        walk->newRoot = walk->insertNode;
    }
    // Only the first node cut is replaced by the inserted one; later cuts leave an empty leaf, and
    // LayReplaceRange sees from the null that the insertion is done.
    walk->insertNode = nullptr;
    LayAppendChild(walk->cutParent, node);
}

// Consumes node, which is linked or freed. On success start and end both hold the position left by
// the edit, and cut, if given, holds a row the caller owns, or null for an empty range.
int32_t LayReplaceRange(LayoutNode** root, int32_t* start, int32_t* end, const LayDrawContext* ctx,
                        LayoutNode* node, LayoutNode** cut)
{
    if (cut)
        *cut = nullptr;
    LayLocate(root, *end, ctx, nullptr, nullptr);
    LayLocate(root, *start, ctx, nullptr, nullptr);
    if (*start >= *end) {
        *start = *end;
        if (node)
            return LayInsertNodeAt(root, *end, ctx, node);
        Settle(root, ctx);
        return 1;
    }
    LayOutWhenDirty(*root, ctx);
    // Both are made before the walk, so that a lack of memory here leaves the content uncut.
    LayoutNode* cutRow = LayNewEmptyRow(nullptr);
    LayoutNode* spare = LayNodeNew(kLayEmpty, nullptr, 0);  // the root when all of it goes
    if (!cutRow || !spare) {
        LayNodeFree(cutRow);
        LayNodeFree(spare);
        LayNodeFree(node);
        return 0;
    }
    LayWalk walk = WalkOver(*root, ctx, *start, *end, kWalkCut, LayCutVisit, nullptr);
    walk.insertNode = node;
    walk.cutTop = walk.cutParent = cutRow;
    walk.newRoot = *root;
    walk.visit(*root, &walk);
    *root = walk.newRoot ? walk.newRoot : spare;
    if (*root != spare)
        LayNodeFree(spare);
    ClimbToTop(root);
    // Stops before the range may have gone with their node: start 12 with one stop removed gives
    // 11.
    int32_t at = std::max(*start - walk.removedBefore, 0);
    if (walk.insertNode && !LayInsertNodeAt(root, at, ctx, walk.insertNode)) {
        LayNodeFree(cutRow);
        return 0;
    }
    Settle(root, ctx);
    *start = *end = std::clamp(at, 0, (*root)->charCount);
    if (cut)
        *cut = cutRow;
    else
        LayNodeFree(cutRow);
    return 1;
}

// Replaces the halves gathered so far by a copy of node on one side and an empty leaf on the
// other. Either may be null when it cannot be made, which LaySplitFinish checks.
void LaySplitParts(LayoutNode* node, LayWalk* walk, int32_t copyGoesLeft)
{
    LayoutNode* copy = LayNodeCopy(node);
    LayoutNode* empty = LayNodeNew(kLayEmpty, nullptr, 0);
    LayNodeFree(walk->leftPart);
    LayNodeFree(walk->rightPart);
    walk->leftPart = copyGoesLeft ? copy : empty;
    walk->rightPart = copyGoesLeft ? empty : copy;
}

int32_t LaySplitFinish(const LayWalk* walk)
{
    return walk->leftPart && walk->rightPart;
}

int32_t LayInsertLineBreak(LayoutNode** root, int32_t pos, const LayDrawContext* ctx, int32_t breakInside)
{
    LayWalk walk = WalkOver(*root, ctx, pos, pos, kWalkSplit, nullptr, nullptr);
    walk.breakInside = breakInside;
    walk.visit(*root, &walk);
    // An escaped walk has been dealt with by a class on the way; otherwise the two halves go to a
    // new stack. Halves still in the record are freed below.
    if (!walk.escaped && LayStackFromParts(root, &walk, kAlignLeft))
        walk.notDone = 0;
    LayNodeFree(walk.leftPart);
    LayNodeFree(walk.rightPart);
    if (walk.notDone)
        return 0;
    Settle(root, ctx);
    return 1;
}

// Wraps a leaf in a style node holding just what the change adds to its merged style; a leaf with
// nothing to add gets no wrapper.
static void StyleVisit(LayoutNode* node, LayWalk* walk)
{
    if (node->firstChild) {
        Descend(node, walk);
        return;
    }
    TextStyle delta = *static_cast<const TextStyle*>(walk->user);
    if (TextStyleDiff(&delta, walk->ctx.style))
        return;
    LayoutNode* style = LayNodeNew(kLayStyle, nullptr, 0);
    if (!style)
        return;
    *LayPart<TextStyle>(style) = delta;
    LayWrapNode(node, style);
    // The wrapper takes over the leaf's extent, so that position sums stay right until the next
    // layout.
    LaySetExtent(style, {.width = node->width, .overhang = node->overhang, .textHeight = node->textHeight,
                         .ascent = node->ascent, .descent = node->descent, .charCount = node->charCount});
    LayMarkNormalize(style);
}

// StyleVisit wraps whole leaves, so the walk runs between the leaf edges LayLocate answers, not
// the raw positions.
void LayApplyStyleRange(LayoutNode** root, const LayDrawContext* ctx, int32_t start, int32_t end,
                        const TextStyle& style)
{
    if (start >= end)
        return;
    int32_t e = LayLocate(root, end, ctx, nullptr, nullptr);
    int32_t s = LayLocate(root, start, ctx, nullptr, nullptr);
    if (e <= s)
        return;
    TextStyle change = style;
    LayWalk walk = WalkOver(*root, ctx, s, e, kWalkLeaves, StyleVisit, &change);
    walk.visit(*root, &walk);
    Settle(root, ctx);
}

// seen tells the first leaf, which starts the intersection, from the later ones.
struct RangeStyle {
    TextStyle* style;
    bool seen;
};

static void RangeStyleVisit(LayoutNode* node, LayWalk* walk)
{
    if (node->firstChild) {
        Descend(node, walk);
        return;
    }
    auto* range = static_cast<RangeStyle*>(walk->user);
    TextStyleIntersect(range->style, walk->ctx.style, !range->seen);
    range->seen = true;
}

// No leaf is split, so one that lies partly in the range counts with its whole style.
void LayRangeStyle(LayoutNode** root, const LayDrawContext* ctx, int32_t start, int32_t end, TextStyle* style)
{
    if (start < end) {
        RangeStyle range = {.style = style, .seen = false};
        LayWalk walk = WalkOver(*root, ctx, start, end, kWalkLeaves, RangeStyleVisit, &range);
        walk.visit(*root, &walk);
    }
    // A colour is kept only if all three components are nonzero: 200, 0, 90 becomes 0, 0, 0.
    if (!style->red || !style->green || !style->blue)
        style->red = style->green = style->blue = 0;
}

struct AlignState {
    int32_t alignment;
    LayoutNode* stack;
    int32_t found;
    int32_t descended;
};

// Sets the alignment on the stack nearest to each innermost visited node, then restores the outer
// stack for the siblings.
static void AlignVisit(LayoutNode* node, LayWalk* walk)
{
    auto* state = static_cast<AlignState*>(walk->user);
    LayoutNode* saved = state->stack;
    state->descended = 0;
    if (node->firstChild) {
        if (node->nodeClass == kLayStack)
            state->stack = node;
        state->descended = 1;
        Descend(node, walk);
        // A child's visit leaves descended at 0; if it is still 1, nothing below was visited and
        // this node sets the alignment itself.
        bool childVisited = !state->descended;
        state->descended = 0;
        if (childVisited) {
            state->stack = saved;
            return;
        }
    }
    if (state->stack) {
        LayStackSetAlign(state->stack, state->alignment);
        state->found = 1;
    }
    state->stack = saved;
}

int32_t LayAlignRange(LayoutNode* root, const LayDrawContext* ctx, int32_t start, int32_t end, int32_t alignment)
{
    AlignState state = {.alignment = alignment, .stack = nullptr, .found = 0, .descended = 0};
    LayWalk walk = WalkOver(root, ctx, start, end, kWalkAlign, AlignVisit, &state);
    walk.visit(root, &walk);
    return state.found;
}

// Asks each ancestor about its child on the path to node; the node's own class is not asked.
int32_t LayKeepsOneLineAbove(const LayoutNode* node)
{
    for (const LayoutNode* c = node; c->parent; c = c->parent) {
        const LayoutClass& cls = LayClassOf(c->parent);
        if (cls.keepsOneLine && cls.keepsOneLine(c->parent, c))
            return 1;
    }
    return 0;
}

// The stack's lines move into a new row in its place; the stack is freed.
static LayoutNode* StackToRow(LayoutNode* stack)
{
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row)
        return stack;
    // The row takes the stack's place first. The lines then move from the front, which keeps their
    // order, and the stack must be empty before it is freed, or they would go with it.
    if (stack->parent)
        LayReplaceChild(stack->parent, stack, row);
    while (LayoutNode* line = stack->firstChild) {
        LayDetachChild(stack, nullptr, line);
        LayAppendChild(row, line);
    }
    LayNodeFree(stack);
    LayMarkNormalize(row);
    LayMarkSubtreeDirty(row);
    return row;
}

// Works from the top down, so lines just moved into a row are searched too. The next sibling is
// read before the call, because the child may be replaced and freed.
void LayFlattenStacks(LayoutNode** node)
{
    if ((*node)->nodeClass == kLayStack)
        *node = StackToRow(*node);
    for (LayoutNode* child = (*node)->firstChild; child;) {
        LayoutNode* next = child->nextSibling;
        LayFlattenStacks(&child);
        child = next;
    }
}
