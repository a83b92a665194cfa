// Edits of a layout tree by character position: leaf boundaries, inserting a
// node, cutting a range (with a node in its place), line breaks, styles on a
// range, the common style of a range and the alignment of stacks.
//
// Every operation takes the caller's root slot, since an edit may replace the
// root, and the drawing context the tree is laid out with. Each leaves the
// tree normalized and laid out, except LayLocate (splits and lays out, does
// not normalize) and LayAlignRange (only marks the stacks it changes).
// A node handed in to be inserted becomes part of the tree or is freed.
#pragma once

#include <cstdint>

#include "core/text/layout.h"

// The leaf boundary at pos, splitting a text run that pos falls inside.
int32_t LayLocate(LayoutNode** root, int32_t pos, const LayDrawContext* ctx, LayoutNode** found, int32_t* atStart);
// Links a parentless node in at pos; on 0 the node has been freed.
int32_t LayInsertNodeAt(LayoutNode** root, int32_t pos, const LayDrawContext* ctx, LayoutNode* node);
// Removes [start, end), puts node (may be null) in its place and hands the
// removed part out as a row in *cut (or frees it when cut is null). Afterwards
// start = end = where the range was. On 0 the node has been freed.
int32_t LayReplaceRange(LayoutNode** root, int32_t* start, int32_t* end, const LayDrawContext* ctx,
                        LayoutNode* node, LayoutNode** cut);
// 0 when a structure refuses the break (the tree is unchanged) or memory runs out.
int32_t LayInsertLineBreak(LayoutNode** root, int32_t pos, const LayDrawContext* ctx, int32_t breakInside);
void LayApplyStyleRange(LayoutNode** root, const LayDrawContext* ctx, int32_t start, int32_t end,
                        const TextStyle& style);
// For an empty range *style is left as the caller set it (but for the colour rule).
void LayRangeStyle(LayoutNode** root, const LayDrawContext* ctx, int32_t start, int32_t end, TextStyle* style);
// 1 when the range lies in a stack; the stacks changed are marked dirty.
int32_t LayAlignRange(LayoutNode* root, const LayDrawContext* ctx, int32_t start, int32_t end, int32_t alignment);

// For the classes' walks.
int32_t LayInsertBesideLeaf(LayoutNode* node, LayoutNode* leaf, int32_t before);
// A new row in other's place holds other and node (node first when before is set).
int32_t LayInsertInNewRow(LayoutNode* node, LayoutNode* other, int32_t before);
// A row holding one empty node, appended to parent when given; null on no memory.
LayoutNode* LayNewEmptyRow(LayoutNode* parent);
// The two parts of a leaf at a split position: a copy of it and an empty node.
void LaySplitParts(LayoutNode* node, LayWalk* walk, int32_t copyGoesLeft);
int32_t LaySplitFinish(const LayWalk* walk);
void LayCutVisit(LayoutNode* node, LayWalk* walk);

// For pasting below a structure that keeps one line: 1 when an ancestor of
// node answers keepsOneLine for the child on the path.
int32_t LayKeepsOneLineAbove(const LayoutNode* node);
// Makes the stacks of the tree rows, searching through every other node; the
// root slot is updated when the root was a stack.
void LayFlattenStacks(LayoutNode** node);

