// Rows (H) and stacks of lines (V): the two grouping classes, with the methods
// that the other classes with children share (the children parser, the row
// walk, the common-style hoisting).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/layout.h"

struct LayStackPart {
    int32_t alignment;  // 0 left, 1 centre, 2 right
};

enum : int32_t {
    kAlignLeft = 0,
    kAlignCentre = 1,
    kAlignRight = 2,
};

int32_t LayRowMeasure(LayoutNode* node, LayDrawContext* ctx);
int32_t LayRowHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing);
LayoutNode* LayRowNormalize(LayoutNode* node, const TextStyle& inherited);
// Visits the children that meet the walk's range, in order, stopping once past it.
void LayRowWalk(LayoutNode* node, LayWalk* walk);
// Creates the node of classId under parent and parses its children.
int32_t LayParseChildren(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                         LayoutContext* context);
// When every child is a style node (empty nodes aside) and all carry one
// style, a new style node with that style takes the node's place, the child
// style nodes are dissolved and the node becomes its only child.
LayoutNode* LayHoistCommonStyle(LayoutNode* node);
// Answers 0, with the node's text height: the node is not text.
int32_t LayEdgeNotText(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight);

int32_t LayStackInit(LayoutNode* node);
int32_t LayStackMeasure(LayoutNode* node, LayDrawContext* ctx);
int32_t LayStackHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing);
int32_t LayStackChildPosition(LayoutNode* node, LayoutNode* child);
LayoutNode* LayStackNormalize(LayoutNode* node, const TextStyle& inherited);
void LayStackWalk(LayoutNode* node, LayWalk* walk);
int32_t LayStackParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                      LayoutContext* context);
size_t LayStackWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
size_t LayStackWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
int32_t LayStackCopyOwn(LayoutNode* destination, const LayoutNode* source);
// Links node after the end of part's content, into the last row it ends in.
// False when a row to hold it cannot be made.
bool LayInsertAtEnd(LayoutNode* part, LayoutNode* node);
// Marks the stack dirty when the alignment changes.
void LayStackSetAlign(LayoutNode* node, int32_t alignment);
// Puts a stack of the alignment in place of the node in the slot, holding the
// walk's left and right parts as its two lines; a missing part is an empty
// node, and with neither the left is a copy of the node. The old node is
// freed and the slot takes the stack; the walk's parts are taken over. False
// when memory runs out: the parts are freed and the tree is unchanged.
bool LayStackFromParts(LayoutNode** slot, LayWalk* walk, int32_t alignment);
