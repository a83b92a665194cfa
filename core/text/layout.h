// The layout engine: every formatted text is a tree of LayoutNode records,
// laid out against a drawing context, drawn, hit-tested and walked in
// character-position order. What differs between kinds of node lives in the
// rows of gLayoutClasses, one per tag letter; an empty slot is skipped or
// answers 0.
//
// Invariants:
// - A node is owned by its parent, a root by whoever built it; freeing a node
//   frees its subtree. Nodes come from MemAlloc.
// - dirty is 1 on a node that must be measured and 2 on an ancestor of one;
//   layout measures only those, bottom-up, and a node whose extent is
//   unchanged stops the propagation (the text height is not compared).
// - needsNormalize is set on a node and all its ancestors; the normalize pass
//   visits exactly the marked nodes.
// - Styles are not stored per node: passes and walks merge them down the tree
//   into the context through the classes' childStyle and restore them after.
// - Positions: every node spans charCount positions, from 0 at the start of
//   the root; a composite class may add stops of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/rect.h"
#include "core/model/styles.h"
#include "core/text/text_platform.h"

struct LayoutNode {
    int32_t nodeClass;  // row of gLayoutClasses
    LayoutNode* firstChild;
    LayoutNode* lastChild;  // kept by the link functions, so appending is O(1)
    LayoutNode* nextSibling;
    uintptr_t user;     // a value the creator attaches
    int32_t dirty;      // 0 clean, 1 measure this node, 2 only a descendant
    int32_t childrenSeen;
    LayoutNode* parent;
    int32_t needsNormalize;
    int16_t x, y;       // origin relative to the parent's origin; y grows downward
    int32_t width;
    int32_t overhang;   // ink right of the width
    int32_t textHeight; // what neighbouring row items align to
    int32_t ascent;     // above the baseline, marks included
    int32_t descent;
    int32_t charCount;
};

// The class part of a node follows the common part.
template <typename Part>
Part* LayPart(LayoutNode* node)
{
    return reinterpret_cast<Part*>(node + 1);
}
template <typename Part>
const Part* LayPart(const LayoutNode* node)
{
    return reinterpret_cast<const Part*>(node + 1);
}

enum LayClassId : int32_t {
    kLayRow = 0,
    kLayStack = 1,
    kLayParens = 2,
    kLayBrackets = 3,
    kLayBraces = 4,
    kLayBars = 5,
    kLayRadical = 6,
    kLayText = 7,
    kLayFraction = 8,
    kLayStyle = 9,
    kLaySuperscript = 10,
    kLaySymbol = 11,
    kLaySubscript = 12,
    kLayEmpty = 13,
    kLayPlaceholder = 14,
    kLayChoice = 15,
    kLayField = 16,
};
inline constexpr int32_t kLayClassCount = 17;

enum : uint32_t {
    kLayCaretEndInLastChild = 1,
    kLayWordContinues = 2,
    kLayInsertDescendsLast = 4,
};

enum LayWalkMode : int32_t {
    kWalkHighlight = 0,
    kWalkWord = 1,
    kWalkCaret = 2,
    kWalkLocate = 3,
    kWalkLeaves = 4,
    kWalkAlign = 5,
    kWalkCut = 6,
    kWalkInsert = 7,
    kWalkSplit = 8,
};

struct LayWalk;
struct LayCursor;
struct LayoutContext;
struct LayWriteOptions;

struct LayoutClass {
    int32_t id;
    int32_t instanceSize;  // common part plus class part
    uint32_t flags;
    int32_t (*edge)(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight) = nullptr;
    int32_t (*measure)(LayoutNode* node, LayDrawContext* ctx) = nullptr;
    void (*draw)(LayoutNode* node, LayDrawContext* ctx) = nullptr;
    int32_t (*init)(LayoutNode* node) = nullptr;
    void (*destroy)(LayoutNode* node) = nullptr;
    void (*walk)(LayoutNode* node, LayWalk* walk) = nullptr;
    int32_t (*hit)(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing) = nullptr;
    int32_t (*childPosition)(LayoutNode* node, LayoutNode* child) = nullptr;
    void (*childStyle)(LayoutNode* node, LayoutNode* child, const TextStyle& base, TextStyle* delta) = nullptr;
    LayoutNode* (*normalize)(LayoutNode* node, const TextStyle& inherited) = nullptr;
    LayoutNode* (*createForEditor)(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection) = nullptr;
    int32_t (*parse)(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                     LayoutContext* context) = nullptr;
    size_t (*writeParams)(const LayoutNode* node, char* cursor, const LayWriteOptions* options) = nullptr;
    size_t (*writePlain)(const LayoutNode* node, char* cursor, const LayWriteOptions* options) = nullptr;
    int32_t (*copyOwn)(LayoutNode* destination, const LayoutNode* source) = nullptr;
    int32_t (*needsGrouping)(const LayoutNode* node) = nullptr;
    int32_t (*keepsOneLine)(const LayoutNode* parent, const LayoutNode* child) = nullptr;
    char tag;
};

extern const LayoutClass gLayoutClasses[kLayClassCount];

inline const LayoutClass& LayClassOf(const LayoutNode* node)
{
    return gLayoutClasses[node->nodeClass];
}

// The record of one walk. Classes visit the children that meet [start, end)
// (or hold start when the range is empty) through visit, with the pen moved to
// the child's origin, its style merged in and pos at its first position.
// A class that has done the mode's work sets escaped; every loop over children
// stops when it is set, and the function that started the walk goes on.
struct LayWalk {
    LayDrawContext ctx;
    int32_t pos;
    int32_t start, end;
    int32_t mode;
    void (*visit)(LayoutNode* node, LayWalk* walk);
    void* user;
    bool escaped;
    int32_t wordStart, wordEnd;  // mode 1
    int32_t afterSpace;
    IntPoint* caretTop;          // mode 2
    IntPoint* caretBottom;
    LayoutNode* found;           // mode 3, and the insertion place of mode 7
    int32_t atStart;
    LayoutNode* insertNode;      // mode 7
    LayoutNode* cutTop;
    LayoutNode* cutParent;
    LayoutNode* newRoot;
    int32_t removedBefore;
    LayoutNode* leftPart;
    LayoutNode* rightPart;
    int32_t breakAsSymbol;
    int32_t breakInside;
    int32_t notDone;
};

// Tree building and links.
// Null when memory runs out or the class refuses; nothing is linked then.
LayoutNode* LayNodeNew(int32_t nodeClass, LayoutNode* parent, uintptr_t user);
void LayNodeFree(LayoutNode* node);
LayoutNode* LayAppendChild(LayoutNode* parent, LayoutNode* child);
// Unlinks child, whose previous sibling is prev (null for the first child),
// in constant time; the parent is marked as LayReplaceChild marks it.
void LayDetachChild(LayoutNode* parent, LayoutNode* prev, LayoutNode* child);
// Links node into child's parent right after child.
void LayInsertAfter(LayoutNode* child, LayoutNode* node);
void LayInsertBefore(LayoutNode* child, LayoutNode* node);
void LayReplaceChild(LayoutNode* parent, LayoutNode* child, LayoutNode* replacement);
void LayWrapNode(LayoutNode* node, LayoutNode* wrapper);
void LayUnwrapNode(LayoutNode* node);
void LayMarkDirty(LayoutNode* node);
void LayMarkSubtreeDirty(LayoutNode* node);
void LayMarkNormalize(LayoutNode* node);

// Queries.
int32_t LayNodeStart(LayoutNode* node);
LayoutNode* LayLastLeaf(LayoutNode* node);
LayoutNode* LayCaretEndNode(LayoutNode* node, IntPoint* point);
LayoutNode* LayInsertTarget(LayoutNode* node);
int32_t LayIsCompound(const LayoutNode* node);
int32_t LayChildCount(const LayoutNode* node);
bool LayExtentDiffers(const LayoutNode& a, const LayoutNode& b);

struct LayExtent {
    int32_t width, overhang, textHeight, ascent, descent, charCount;
};
// Stores a measured extent; 1 when it differs from the node's last one.
int32_t LaySetExtent(LayoutNode* node, const LayExtent& extent);
// A parentless node of the same class and user value; children are not copied.
LayoutNode* LayNodeCopyShallow(const LayoutNode* node);
// A deep copy made through markup, or null.
LayoutNode* LayNodeCopy(LayoutNode* node);

// Passes.
void LayNodeLayout(LayoutNode* root, const LayDrawContext* ctx);
void LayNodeDraw(LayoutNode* root, const LayDrawContext* ctx);
// Runs the measure step on a dirty subtree with the context's font selected.
int32_t LayNodeMeasure(LayoutNode* node, LayDrawContext* ctx);
// Returns the node or its replacement; a null style means the empty style.
LayoutNode* LayNodeNormalize(LayoutNode* node, const TextStyle* inherited);

// Walks and the queries built on them.
int32_t LayWalkInit(LayoutNode* root, const LayDrawContext* ctx, int32_t start, int32_t end, LayWalk* walk,
                    void* user);
void LayWalkVisit(LayoutNode* node, LayWalk* walk);
// Visits child with the pen moved to its origin and its style merged, then
// restores both; pos is set to the child's first position.
void LayWalkChild(LayoutNode* node, LayoutNode* child, int32_t childPos, LayWalk* walk);
// True when a child spanning [p, p + n) meets the walk's range.
bool LayWalkMeets(const LayWalk& walk, int32_t p, int32_t n);
void LayDrawSelection(LayoutNode* root, const LayDrawContext* ctx, int32_t start, int32_t end);
void LayWordBounds(LayoutNode* root, const LayDrawContext* ctx, int32_t pos, int32_t* wordStart, int32_t* wordEnd,
                   int32_t afterSpace);
void LayCaretLine(LayoutNode* root, const LayDrawContext* ctx, int32_t pos, IntPoint* top, IntPoint* bottom);
LayoutNode* LayHitTest(LayoutNode* root, const LayDrawContext* ctx, IntPoint point, int32_t* pos, int32_t* trailing);
void LayWordExtend(LayoutNode* leaf, bool backward, int32_t* bound, LayWalk* walk);

// Over-marks of a merged style, for text and symbol classes.
int32_t LayOverMarkHeight(int32_t width, const LayDrawContext* ctx);
void LayMetricsAddOverMark(LayExtent* metrics, const LayDrawContext* ctx);
void LayDrawOverMark(const LayoutNode* node, LayDrawContext* ctx);

// Shared class methods.
// Hit-tests child of the node in the slot: the point (relative to the node)
// is made relative to the child and clamped into its box, above pixels over
// the baseline; the node's childStyle is merged in while the child's hit runs.
int32_t LayHitChild(LayoutNode** slot, LayDrawContext* ctx, LayoutNode* child, IntPoint point, int32_t above,
                    int32_t* trailing);
// The only child takes the node's place and the node is freed; answers the child.
LayoutNode* LayDissolveSingle(LayoutNode* node);
void LayDrawChildren(LayoutNode* node, LayDrawContext* ctx);
int32_t LayEdgeForward(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight);
// The edge answer of child (first or last item), adding its y offset for the last.
int32_t LayEdgeOfChild(LayoutNode* child, int32_t atStart, int32_t* offset, int32_t* textHeight);
int32_t LayRowChildPosition(LayoutNode* node, LayoutNode* child);
size_t LayWritePlainChildren(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
int32_t LayNeedsGroupingAny(const LayoutNode* node);
int32_t LayAnswerOne(const LayoutNode* node);
int32_t LayAnswerOneForChild(const LayoutNode* parent, const LayoutNode* child);
