// The layout engine: node creation and freeing, tree links, the dirty and
// normalize marks, the layout, draw and normalize passes, and the walks.
//
// All child links go through the functions here, which keep firstChild,
// lastChild, nextSibling and parent consistent.
#include "core/text/layout.h"

#include <algorithm>

#include "core/base/memory.h"
#include "core/text/markup.h"

// The sum is made in 32 bits and held at the 16-bit limits, so a far-off pen sticks to the edge
// instead of wrapping to the other side: 32760 + 20 gives 32767, where a plain cast would give
// -32756.
static int16_t PenAdd(int32_t pen, int32_t offset)
{
    return static_cast<int16_t>(std::clamp(pen + offset, -32768, 32767));
}

// Siblings are linked forward only, so this walks from the parent's first child and costs time in
// proportion to the node's place. Null means either a first child or a node without a parent;
// LinkAfter reads null as "put it first".
static LayoutNode* PreviousSibling(const LayoutNode* node)
{
    if (!node->parent)
        return nullptr;
    LayoutNode* prev = nullptr;
    for (LayoutNode* c = node->parent->firstChild; c && c != node; c = c->nextSibling)
        prev = c;
    return prev;
}

// Links node into parent after prev (first when prev is null).
static void LinkAfter(LayoutNode* parent, LayoutNode* prev, LayoutNode* node)
{
    // The node's old links are overwritten, not undone, so it must already be out of any other
    // child list. Nothing is marked here; dirty and normalize marks are left to the callers.
    node->parent = parent;
    if (prev) {
        node->nextSibling = prev->nextSibling;
        prev->nextSibling = node;
    } else {
        node->nextSibling = parent->firstChild;
        parent->firstChild = node;
    }
    // A node with no successor is the new last child. This also covers the first node put into an
    // empty parent.
    if (!node->nextSibling)
        parent->lastChild = node;
}

// Unlinks child, whose previous sibling is prev (null for the first child).
static void UnlinkAfter(LayoutNode* parent, LayoutNode* prev, LayoutNode* child)
{
    // prev must be the real predecessor, because it is trusted without a check; a wrong one would
    // drop the siblings between it and the child from the list.
    if (prev)
        prev->nextSibling = child->nextSibling;
    else
        parent->firstChild = child->nextSibling;
    if (parent->lastChild == child)
        parent->lastChild = prev;
    child->parent = nullptr;
    child->nextSibling = nullptr;
}

static void Unlink(LayoutNode* node)
{
    if (node->parent)
        UnlinkAfter(node->parent, PreviousSibling(node), node);
}

// Answers null for an unknown class, for lack of memory or when the class's init refuses. The
// parent's list is touched only after init has succeeded, so a failure leaves the tree as it was.
LayoutNode* LayNodeNew(int32_t nodeClass, LayoutNode* parent, uintptr_t user)
{
    if (nodeClass < 0 || nodeClass >= kLayClassCount)
        return nullptr;
    const LayoutClass& cls = gLayoutClasses[nodeClass];
    // The class decides the size, since its own fields follow the common ones. Zeroed memory gives
    // null links and a clean dirty mark, which LayMarkDirty below relies on to do its work.
    auto* node = static_cast<LayoutNode*>(MemAlloc(static_cast<size_t>(cls.instanceSize), kMemZero));
    if (!node)
        return nullptr;
    node->nodeClass = nodeClass;
    node->user = user;
    node->needsNormalize = 1;
    // The class's destroy method is not run on this path, so whatever init took before failing is
    // its own to release.
    if (cls.init && !cls.init(node)) {
        MemFree(node);
        return nullptr;
    }
    if (parent)
        LayAppendChild(parent, node);
    LayMarkDirty(node);
    return node;
}

// Frees the whole subtree, children first. Each child's own call takes it out of this node's list,
// which is what moves the loop on to the next one.
void LayNodeFree(LayoutNode* node)
{
    if (!node)
        return;
    while (node->firstChild)
        LayNodeFree(node->firstChild);
    LayMarkDirty(node);
    // Unlinking before the memory goes keeps the parent's list intact, and also marks the parent
    // for measuring and normalizing.
    if (node->parent)
        LayReplaceChild(node->parent, node, nullptr);
    const LayoutClass& cls = LayClassOf(node);
    if (cls.destroy)
        cls.destroy(node);
    MemFree(node);
}

// The child is only unlinked, not freed, and belongs to the caller afterwards. The caller passes
// prev to spare the search for it; null stands for the first child.
void LayDetachChild(LayoutNode* parent, LayoutNode* prev, LayoutNode* child)
{
    UnlinkAfter(parent, prev, child);
    LayMarkNormalize(parent);
    LayMarkDirty(parent);
}

// Only links: neither node is marked, and a child that still hangs in another list must be
// unlinked first. Without a parent the child itself is answered, so the result is the root of the
// joined tree in that case.
LayoutNode* LayAppendChild(LayoutNode* parent, LayoutNode* child)
{
    if (!parent)
        return child;
    LinkAfter(parent, parent->lastChild, child);
    return parent;
}

void LayInsertAfter(LayoutNode* child, LayoutNode* node)
{
    if (child->parent)
        LinkAfter(child->parent, child, node);
}

void LayInsertBefore(LayoutNode* child, LayoutNode* node)
{
    if (child->parent)
        LinkAfter(child->parent, PreviousSibling(child), node);
}

// Puts the replacement where the child stood, or just removes the child when it is null. The child
// is not freed. A child that belongs to another parent is left alone.
void LayReplaceChild(LayoutNode* parent, LayoutNode* child, LayoutNode* replacement)
{
    if (!parent || child->parent != parent)
        return;
    // The place must be taken before the child is unlinked, since PreviousSibling needs the
    // child's parent.
    LayoutNode* prev = PreviousSibling(child);
    Unlink(child);
    if (replacement) {
        Unlink(replacement);
        LinkAfter(parent, prev, replacement);
    }
    LayMarkNormalize(parent);
    LayMarkDirty(parent);
}

// The wrapper takes the node's place under the parent and the node becomes the wrapper's last
// child. A node without a parent ends up under a wrapper that is then a root.
void LayWrapNode(LayoutNode* node, LayoutNode* wrapper)
{
    LayoutNode* parent = node->parent;
    if (parent) {
        LayoutNode* prev = PreviousSibling(node);
        Unlink(node);
        Unlink(wrapper);
        LinkAfter(parent, prev, wrapper);
        // The parent is marked directly because marking the wrapper might not reach it: a wrapper
        // fresh from LayNodeNew already has mark 1, and LayMarkDirty returns at once for such a
        // node.
        LayMarkDirty(parent);
    }
    LinkAfter(wrapper, wrapper->lastChild, node);
    LayMarkDirty(wrapper);
    LayMarkDirty(node);
}

// Moves the children up to stand after the node, in their order, then frees the emptied node.
// Without a parent each child becomes a root of its own, which the caller must already hold a
// pointer to.
void LayUnwrapNode(LayoutNode* node)
{
    LayoutNode* parent = node->parent;
    if (parent)
        LayMarkDirty(parent);
    LayoutNode* prev = node;
    while (LayoutNode* child = node->firstChild) {
        Unlink(child);
        if (parent) {
            LinkAfter(parent, prev, child);
            // The next child goes after this one; linking each directly after the node would
            // reverse their order.
            prev = child;
        }
        LayMarkDirty(child);
    }
    // The node has no children left by now, so this frees it alone and takes it out of the
    // parent's list.
    LayNodeFree(node);
}

// Mark 1 means the node itself must be measured again, 2 that only something below it must, 0 that
// it is up to date. A node at 2 is raised to 1 here.
void LayMarkDirty(LayoutNode* node)
{
    if (node->dirty == 1)
        return;
    node->dirty = 1;
    // The climb stops at the first ancestor already marked, counting on the ancestors above it
    // being marked too. An ancestor at 1 is thus never lowered to 2.
    for (LayoutNode* a = node->parent; a && a->dirty == 0; a = a->parent)
        a->dirty = 2;
}

// With 1 on every node, LayNodeMeasure runs each one's measure method instead of stopping where
// the children's extents come out unchanged.
void LayMarkSubtreeDirty(LayoutNode* node)
{
    for (LayoutNode* c = node->firstChild; c; c = c->nextSibling)
        LayMarkSubtreeDirty(c);
    LayMarkDirty(node);
}

void LayMarkNormalize(LayoutNode* node)
{
    // The climb goes right up to the root even past marked ancestors: new nodes start out marked
    // while LayAppendChild marks no parent, so a set mark says nothing about the ancestors.
    // NormalizeNode enters marked children only, so a gap in the chain would hide the node.
    for (LayoutNode* a = node; a; a = a->parent)
        a->needsNormalize = 1;
}

// The node's first character position counted from the root, which starts at 0. It works by asking
// the parent, whose answer usually needs its own start, so the question climbs the tree; a class
// may place its children in its own way.
int32_t LayNodeStart(LayoutNode* node)
{
    LayoutNode* parent = node->parent;
    if (!parent)
        return 0;
    const LayoutClass& cls = LayClassOf(parent);
    return cls.childPosition ? cls.childPosition(parent, node) : LayRowChildPosition(parent, node);
}

LayoutNode* LayLastLeaf(LayoutNode* node)
{
    while (node->lastChild)
        node = node->lastChild;
    return node;
}

// Goes down through last children while each node's class has the flag, and stops at the first
// that lacks it or has no children. With a point, the offsets of the nodes entered are added to
// it, so it ends at the origin of the answered node.
static LayoutNode* FollowLastWhile(LayoutNode* node, uint32_t flag, IntPoint* point)
{
    while ((LayClassOf(node).flags & flag) && node->lastChild) {
        node = node->lastChild;
        if (point) {
            point->x = PenAdd(point->x, node->x);
            point->y = PenAdd(point->y, node->y);
        }
    }
    return node;
}

LayoutNode* LayCaretEndNode(LayoutNode* node, IntPoint* point)
{
    return FollowLastWhile(node, kLayCaretEndInLastChild, point);
}

LayoutNode* LayInsertTarget(LayoutNode* node)
{
    return FollowLastWhile(node, kLayInsertDescendsLast, nullptr);
}

// A class without the method counts as not compound.
int32_t LayIsCompound(const LayoutNode* node)
{
    const LayoutClass& cls = LayClassOf(node);
    return cls.needsGrouping ? cls.needsGrouping(node) : 0;
}

int32_t LayChildCount(const LayoutNode* node)
{
    int32_t n = 0;
    for (const LayoutNode* c = node->firstChild; c; c = c->nextSibling)
        ++n;
    return n;
}

// The extents that matter to a parent's measuring. textHeight is not compared, so a change of it
// alone does not count as a difference.
bool LayExtentDiffers(const LayoutNode& a, const LayoutNode& b)
{
    return a.width != b.width || a.overhang != b.overhang || a.ascent != b.ascent || a.descent != b.descent ||
           a.charCount != b.charCount;
}

// The copy has no parent or children, and is marked dirty and for normalizing like any new node.
// The class's own fields come through copyOwn; if that fails the half-made copy is freed through
// its destroy method.
LayoutNode* LayNodeCopyShallow(const LayoutNode* node)
{
    LayoutNode* copy = LayNodeNew(node->nodeClass, nullptr, node->user);
    if (!copy)
        return nullptr;
    const LayoutClass& cls = LayClassOf(node);
    if (cls.copyOwn && !cls.copyOwn(copy, node)) {
        LayNodeFree(copy);
        return nullptr;
    }
    return copy;
}

LayoutNode* LayNodeCopy(LayoutNode* node)
{
    LayoutNode* copy = nullptr;
    // Results up to a warning still give a usable copy. Above that, whatever part was built is
    // freed; LayNodeFree accepts null when nothing was.
    if (LayNodeClone(node, &copy) > kLayParseWarning) {
        LayNodeFree(copy);
        return nullptr;
    }
    return copy;
}

// Answers 1 when an extent changed, which measure methods pass on so that LayNodeMeasure knows
// whether the parent must be measured too.
int32_t LaySetExtent(LayoutNode* node, const LayExtent& extent)
{
    LayoutNode before = *node;
    node->width = extent.width;
    node->overhang = extent.overhang;
    node->textHeight = extent.textHeight;
    node->ascent = extent.ascent;
    node->descent = extent.descent;
    node->charCount = extent.charCount;
    return LayExtentDiffers(before, *node);
}

// A class without a measure method takes no room.
static int32_t MeasureNothing(LayoutNode* node)
{
    return LaySetExtent(node, {});
}

// Measures bottom up and answers whether the node's extents changed. A parent is measured again
// only if it is marked 1, a child's extents changed or the number of children did. If a leaf's
// text changes but its size and character count do not, its parents at mark 2 are just cleared and
// keep their extents.
int32_t LayNodeMeasure(LayoutNode* node, LayDrawContext* ctx)
{
    const LayoutClass& cls = LayClassOf(node);
    int32_t changed = node->dirty == 1;
    TextStyle saved = ctx->style;
    int32_t count = 0;
    for (LayoutNode* child = node->firstChild; child; child = child->nextSibling) {
        ++count;
        // A clean child has nothing dirty below it, so its whole subtree is skipped and its stored
        // extents stand.
        if (!child->dirty)
            continue;
        if (cls.childStyle) {
            TextStyle delta{};
            cls.childStyle(node, child, saved, &delta);
            TextStyleMerge(&ctx->style, delta, saved);
            GdiSelectStyle(ctx);
        }
        if (LayNodeMeasure(child, ctx))
            changed = 1;
        ctx->style = saved;
    }
    // The last child's style may still be selected; the node's own style must be back before its
    // measure method runs.
    if (cls.childStyle)
        GdiSelectStyle(ctx);
    // The count catches a child added or removed without a mark on this node, since childrenSeen
    // holds the number at the last measuring.
    if (count == node->childrenSeen && !changed) {
        node->dirty = 0;
        return 0;
    }
    node->childrenSeen = count;
    int32_t result = cls.measure ? cls.measure(node, ctx) : MeasureNothing(node);
    node->dirty = 0;
    return result;
}

void LayNodeLayout(LayoutNode* root, const LayDrawContext* ctx)
{
    if (!root)
        return;
    // Work is done on a copy, so the caller's context keeps its style and position.
    LayDrawContext copy = *ctx;
    GdiBeginContextFont(&copy);
    GdiSelectStyle(&copy);
    LayNodeMeasure(root, &copy);
    GdiEndContextFont(&copy);
}

// Only the root's draw method is called; drawing the children is up to the class, for example
// through LayDrawChildren. Stale extents are measured first, because drawing places nodes by them.
void LayNodeDraw(LayoutNode* root, const LayDrawContext* ctx)
{
    if (!root)
        return;
    if (root->dirty)
        LayNodeLayout(root, ctx);
    const LayoutClass& cls = LayClassOf(root);
    if (!cls.draw)
        return;
    LayDrawContext copy = *ctx;
    GdiBeginText(&copy);
    GdiSelectStyle(&copy);
    cls.draw(root, &copy);
    GdiEndText(&copy);
}

// Takes the child list apart, normalizes the marked children one by one as parentless nodes, and
// links the results back in order. The answer may be a different node than the one passed in, so
// callers must go on with the answer.
static LayoutNode* NormalizeNode(LayoutNode* node, const TextStyle& inherited)
{
    for (;;) {
        const LayoutClass& cls = LayClassOf(node);
        LayoutNode* child = node->firstChild;
        node->firstChild = node->lastChild = nullptr;
        while (child) {
            // The successor is read first, because normalizing may free the child or put another
            // node in its place.
            LayoutNode* next = child->nextSibling;
            child->nextSibling = nullptr;
            child->parent = nullptr;
            if (child->needsNormalize) {
                TextStyle base = inherited;
                if (cls.childStyle) {
                    TextStyle delta{};
                    cls.childStyle(node, child, inherited, &delta);
                    TextStyleMerge(&base, delta, inherited);
                }
                child = NormalizeNode(child, base);
            }
            // While it was being normalized the child had no parent, so its dirty mark could not
            // climb; it is carried over here.
            if (child->dirty)
                LayMarkDirty(node);
            LinkAfter(node, node->lastChild, child);
            child = next;
        }
        // Cleared before the class's method runs, so that a mark the method sets again, or one on
        // a different node it answers, asks for another round of the loop.
        node->needsNormalize = 0;
        if (cls.normalize)
            node = cls.normalize(node, inherited);
        if (!node->needsNormalize)
            return node;
    }
}

LayoutNode* LayNodeNormalize(LayoutNode* node, const TextStyle* inherited)
{
    if (!node)
        return nullptr;
    TextStyle base{};
    if (inherited)
        base = *inherited;
    return NormalizeNode(node, base);
}

// Prepares a walk over the positions from start to end; equal values stand for a caret. Layout is
// brought up to date first. Callers set the mode, and if needed another visit function, after
// this, since the whole walk is reset here.
int32_t LayWalkInit(LayoutNode* root, const LayDrawContext* ctx, int32_t start, int32_t end, LayWalk* walk,
                    void* user)
{
    *walk = LayWalk{};
    walk->ctx = *ctx;
    if (root && root->dirty)
        LayNodeLayout(root, ctx);
    walk->start = start;
    walk->end = end;
    walk->pos = 0;
    walk->visit = LayWalkVisit;
    walk->user = user;
    walk->notDone = 1;
    return start;
}

void LayWalkVisit(LayoutNode* node, LayWalk* walk)
{
    const LayoutClass& cls = LayClassOf(node);
    // Once a walk has escaped, the remaining visits fall through here without doing anything.
    if (!walk->escaped && cls.walk)
        cls.walk(node, walk);
}

// Tells whether the n characters from p concern the walk. A caret between two nodes belongs to the
// second: position 3 meets characters 3 to 4 but not 0 to 2. A caret after the last character
// meets no node, so LayCaretLine treats that case apart. For a range, touching ends do not count:
// 2 to 4 misses a node that starts at 4.
bool LayWalkMeets(const LayWalk& walk, int32_t p, int32_t n)
{
    if (walk.start == walk.end)
        return p <= walk.start && walk.start < p + n;
    return p + n > walk.start && p < walk.end;
}

// Highlight, caret, leaves and cut need the styles of the nodes they reach.
static bool ModeMergesStyle(int32_t mode)
{
    return mode == kWalkHighlight || mode == kWalkCaret || mode == kWalkLeaves || mode == kWalkCut;
}

// Visits one child with the context moved to the child's origin and, in the modes that need it,
// its style merged in. The context is put back afterwards so siblings start from the parent's;
// walk->pos is not, so childPos must be given for each child.
void LayWalkChild(LayoutNode* node, LayoutNode* child, int32_t childPos, LayWalk* walk)
{
    LayDrawContext saved = walk->ctx;
    walk->ctx.x = PenAdd(walk->ctx.x, child->x);
    walk->ctx.y = PenAdd(walk->ctx.y, child->y);
    const LayoutClass& cls = LayClassOf(node);
    bool merged = cls.childStyle && ModeMergesStyle(walk->mode);
    if (merged) {
        TextStyle delta{};
        cls.childStyle(node, child, saved.style, &delta);
        TextStyleMerge(&walk->ctx.style, delta, saved.style);
        if (walk->mode == kWalkHighlight)
            GdiSelectStyle(&walk->ctx);
    }
    walk->pos = childPos;
    walk->visit(child, walk);
    walk->ctx = saved;
    if (merged && walk->mode == kWalkHighlight)
        GdiSelectStyle(&walk->ctx);
}

// A node wholly inside the range is inverted as one box and its children are not visited, since
// inverting them again would undo it. With range 2 to 5, three characters at 2 are inverted whole,
// while three at 0 reach only partly in and go to the class's walk method.
static void HighlightVisit(LayoutNode* node, LayWalk* walk)
{
    if (walk->pos >= walk->start && walk->pos + node->charCount <= walk->end && node->charCount > 0) {
        IntRect box = {walk->ctx.x, PenAdd(walk->ctx.y, -node->ascent), PenAdd(walk->ctx.x, node->width),
                       PenAdd(walk->ctx.y, node->descent)};
        GdiInvertRect(&walk->ctx, box);
        return;
    }
    LayWalkVisit(node, walk);
}

// Runs a walk from the root with text use open on the walk's context.
static void WalkWithText(LayoutNode* root, LayWalk* walk)
{
    GdiBeginText(&walk->ctx);
    GdiSelectStyle(&walk->ctx);
    walk->visit(root, walk);
    GdiEndText(&walk->ctx);
}

void LayDrawSelection(LayoutNode* root, const LayDrawContext* ctx, int32_t start, int32_t end)
{
    if (!root || start >= end)
        return;
    LayWalk walk;
    LayWalkInit(root, ctx, start, end, &walk, nullptr);
    walk.mode = kWalkHighlight;
    walk.visit = HighlightVisit;
    WalkWithText(root, &walk);
}

void LayWordBounds(LayoutNode* root, const LayDrawContext* ctx, int32_t pos, int32_t* wordStart, int32_t* wordEnd,
                   int32_t afterSpace)
{
    // Looks at the character before pos instead, so 5 becomes 4. At position 0 there is none, and
    // the request is dropped.
    if (afterSpace && pos > 0)
        --pos;
    else
        afterSpace = 0;
    *wordStart = *wordEnd = pos;
    if (!root)
        return;
    LayWalk walk;
    LayWalkInit(root, ctx, pos, pos, &walk, nullptr);
    walk.mode = kWalkWord;
    walk.afterSpace = afterSpace;
    walk.wordStart = walk.wordEnd = pos;
    walk.visit(root, &walk);
    *wordStart = walk.wordStart;
    *wordEnd = walk.wordEnd;
}

void LayCaretLine(LayoutNode* root, const LayDrawContext* ctx, int32_t pos, IntPoint* top, IntPoint* bottom)
{
    *top = *bottom = IntPoint{ctx->x, ctx->y};
    if (!root)
        return;
    if (root->dirty)
        LayNodeLayout(root, ctx);
    // At or past the end no node meets the caret, so the line is built from the end node: right of
    // its width, from textHeight above the baseline to its descent below.
    if (pos >= root->charCount) {
        IntPoint pen = {ctx->x, ctx->y};
        LayoutNode* node = LayCaretEndNode(root, &pen);
        top->x = bottom->x = PenAdd(pen.x, node->width);
        top->y = PenAdd(pen.y, -node->textHeight);
        bottom->y = PenAdd(pen.y, node->descent);
        return;
    }
    LayWalk walk;
    LayWalkInit(root, ctx, pos, pos, &walk, nullptr);
    walk.mode = kWalkCaret;
    walk.caretTop = top;
    walk.caretBottom = bottom;
    WalkWithText(root, &walk);
}

// Unlike std::clamp this is defined when low exceeds high: low wins.
static int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    return std::max(low, std::min(v, high));
}

// Finds the deepest node under the point, then lets its class turn the point into a character
// index. The position written counts from the root.
LayoutNode* LayHitTest(LayoutNode* root, const LayDrawContext* ctx, IntPoint point, int32_t* pos, int32_t* trailing)
{
    *pos = 0;
    *trailing = 0;
    if (!root)
        return nullptr;
    if (root->dirty)
        LayNodeLayout(root, ctx);
    LayDrawContext c = *ctx;
    // A point outside is pulled to the nearest spot inside the root's box, so there is always a
    // hit. With the origin at 100 and a width of 40, x stays within 100 to 139; an empty box
    // leaves just its left edge.
    int32_t x = Clamp(point.x, c.x, c.x + std::max(root->width - 1, 0));
    int32_t y = Clamp(point.y, c.y - root->ascent, c.y + std::max(root->descent - 1, -root->ascent));
    LayoutNode* node = root;
    for (bool descended = true; descended;) {
        descended = false;
        for (LayoutNode* child = node->firstChild; child; child = child->nextSibling) {
            int32_t left = c.x + child->x, baseline = c.y + child->y;
            // Right and bottom edges are excluded, so a point on the border of two neighbours
            // falls in one of them only. When no child holds the point, the search ends at the
            // current node.
            if (x < left || x >= left + child->width || y < baseline - child->ascent || y >= baseline + child->descent)
                continue;
            const LayoutClass& cls = LayClassOf(node);
            if (cls.childStyle) {
                TextStyle delta{};
                cls.childStyle(node, child, c.style, &delta);
                TextStyleMerge(&c.style, delta, c.style);
            }
            c.x = PenAdd(c.x, child->x);
            c.y = PenAdd(c.y, child->y);
            node = child;
            descended = true;
            break;
        }
    }
    IntPoint relative = {PenAdd(x, -c.x), PenAdd(y, -c.y)};
    const LayoutClass& cls = LayClassOf(node);
    int32_t index = 0;
    if (cls.hit) {
        GdiBeginText(&c);
        GdiSelectStyle(&c);
        // The method may move node on to a child, as LayHitChild does. The index is relative to
        // that final node, which is why its start is added only afterwards.
        index = cls.hit(&node, &c, relative, trailing);
        GdiEndText(&c);
    }
    *pos = index + LayNodeStart(node);
    return node;
}

// The direction of the extension in force, so that a word is followed one way only.
static int32_t gWordExtending = 0;  // 0 none, -1 backward, 1 forward

// Finds the leaf next to this one in the text, climbing until there is a sibling on the wanted
// side and then going down its near edge. Each node climbed to or descended through must let words
// continue, and so must the leaf found; otherwise the word ends here and null is answered.
static LayoutNode* NeighbourLeaf(LayoutNode* leaf, bool backward)
{
    LayoutNode* node = leaf;
    for (;;) {
        LayoutNode* parent = node->parent;
        if (!parent || !(LayClassOf(parent).flags & kLayWordContinues))
            return nullptr;
        LayoutNode* next = backward ? PreviousSibling(node) : node->nextSibling;
        if (next) {
            node = next;
            break;
        }
        node = parent;
    }
    while (node->firstChild) {
        if (!(LayClassOf(node).flags & kLayWordContinues))
            return nullptr;
        node = backward ? node->lastChild : node->firstChild;
    }
    return (LayClassOf(node).flags & kLayWordContinues) ? node : nullptr;
}

// Carries a word on into the neighbouring leaf by walking that leaf with a caret at its near edge.
// A leaf's walk may extend again in the same direction, but a request the other way returns at
// once, or two leaves would keep handing the word back and forth.
void LayWordExtend(LayoutNode* leaf, bool backward, int32_t* bound, LayWalk* walk)
{
    int32_t direction = backward ? -1 : 1;
    if (gWordExtending == -direction)
        return;
    LayoutNode* next = NeighbourLeaf(leaf, backward);
    if (!next)
        return;
    int32_t saved = gWordExtending;
    gWordExtending = direction;
    LayWalk copy = *walk;
    copy.pos = LayNodeStart(next);
    // With four characters starting at 6, going backward puts the caret at 10 and going forward at
    // 6.
    copy.start = copy.end = backward ? copy.pos + next->charCount : copy.pos;
    copy.afterSpace = 0;
    // Starting from the present bound means that a walk that finds nothing leaves it as it was.
    copy.wordStart = copy.wordEnd = *bound;
    // LayWalkVisit ignores an escaped walk, so the copy must not inherit that state.
    copy.escaped = false;
    LayWalkVisit(next, &copy);
    *bound = backward ? copy.wordStart : copy.wordEnd;
    gWordExtending = saved;
}

// For classes that choose the child themselves: passes the hit on to it and stores the node
// finally hit in the slot. The point is pulled into the child's box, with above as the limit over
// the baseline instead of the child's ascent. A child without a hit method answers index 0.
int32_t LayHitChild(LayoutNode** slot, LayDrawContext* ctx, LayoutNode* child, IntPoint point, int32_t above,
                    int32_t* trailing)
{
    LayoutNode* node = *slot;
    IntPoint relative = {static_cast<int16_t>(Clamp(point.x - child->x, 0, child->width)),
                         static_cast<int16_t>(Clamp(point.y - child->y, -above, child->descent))};
    const LayoutClass& parentClass = LayClassOf(node);
    TextStyle saved = ctx->style;
    if (parentClass.childStyle) {
        TextStyle delta{};
        parentClass.childStyle(node, child, saved, &delta);
        TextStyleMerge(&ctx->style, delta, saved);
    }
    *slot = child;
    const LayoutClass& cls = LayClassOf(child);
    int32_t index = cls.hit ? cls.hit(slot, ctx, relative, trailing) : 0;
    ctx->style = saved;
    return index;
}

// Replaces a node by its first child and frees the node; there must be one. Detaching the child
// first keeps LayNodeFree from freeing it too. A node without a parent, as during NormalizeNode,
// is simply dropped, so the caller must use the answer.
LayoutNode* LayDissolveSingle(LayoutNode* node)
{
    LayoutNode* child = node->firstChild;
    LayDetachChild(node, nullptr, child);
    if (node->parent)
        LayReplaceChild(node->parent, node, child);
    LayNodeFree(node);
    LayMarkDirty(child);
    return child;
}

void LayDrawChildren(LayoutNode* node, LayDrawContext* ctx)
{
    int16_t x = ctx->x, y = ctx->y;
    for (LayoutNode* child = node->firstChild; child; child = child->nextSibling) {
        const LayoutClass& cls = LayClassOf(child);
        if (!cls.draw)
            continue;
        // Child offsets are relative to the parent, so each starts from the saved origin, not from
        // the previous child's.
        ctx->x = PenAdd(x, child->x);
        ctx->y = PenAdd(y, child->y);
        cls.draw(child, ctx);
    }
    ctx->x = x;
    ctx->y = y;
}

int32_t LayEdgeForward(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight)
{
    return LayEdgeOfChild(atStart ? node->firstChild : node->lastChild, atStart, offset, textHeight);
}

// Asks down the first or last children for the text height at an edge. For the end edge each
// child's y is added on the way, so offset gathers the total baseline shift. No child gives height
// 0; a class without an edge method ends the descent with its own textHeight.
int32_t LayEdgeOfChild(LayoutNode* child, int32_t atStart, int32_t* offset, int32_t* textHeight)
{
    if (!child) {
        *textHeight = 0;
        return 0;
    }
    if (!atStart)
        *offset += child->y;
    const LayoutClass& cls = LayClassOf(child);
    if (!cls.edge) {
        *textHeight = child->textHeight;
        return 0;
    }
    return cls.edge(child, atStart, offset, textHeight);
}

// Adds the characters of the earlier siblings to the node's own start: with the node at 10 and two
// children of 3 and 2 before it, the third starts at 15.
int32_t LayRowChildPosition(LayoutNode* node, LayoutNode* child)
{
    int32_t pos = LayNodeStart(node);
    for (LayoutNode* c = node->firstChild; c && c != child; c = c->nextSibling)
        pos += c->charCount;
    return pos;
}

// A node is compound here as soon as one direct child is; without children the answer is 0.
int32_t LayNeedsGroupingAny(const LayoutNode* node)
{
    for (const LayoutNode* c = node->firstChild; c; c = c->nextSibling)
        if (LayIsCompound(c))
            return 1;
    return 0;
}

int32_t LayAnswerOne(const LayoutNode*)
{
    return 1;
}

int32_t LayAnswerOneForChild(const LayoutNode*, const LayoutNode*)
{
    return 1;
}
