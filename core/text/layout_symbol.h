// Symbol characters (!) and choice nodes (?): two leaf classes of one
// position each. A symbol shows one character of the math symbol font or a
// drawn shape by code; a choice shows one of several prepared layouts, so a
// text can switch forms by changing an index instead of rebuilding the tree.
//
// A choice holds its alternatives as separate trees it owns, not as children;
// shown is 1-based, 0 for none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/layout.h"

struct LaySymbolPart {
    int32_t code;
};

struct LayChoiceEntry {
    LayoutNode* alternative;
    int32_t needsLayout;
};

struct LayChoicePart {
    int32_t shown;
    int32_t capacity;
    int32_t count;
    LayChoiceEntry* alternatives;
};

void LaySymbolSetCode(LayoutNode* node, int32_t code);
int32_t LaySymbolMeasure(LayoutNode* node, LayDrawContext* ctx);
void LaySymbolDraw(LayoutNode* node, LayDrawContext* ctx);
// The code's name from the symbol-name list: "pi", "deg", ... or "?".
size_t LaySymbolWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
int32_t LaySymbolNeedsGrouping(const LayoutNode* node);
int32_t LaySymbolParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                       LayoutContext* context);
size_t LaySymbolWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
int32_t LaySymbolCopyOwn(LayoutNode* destination, const LayoutNode* source);

int32_t LayChoiceInit(LayoutNode* node);
void LayChoiceDestroy(LayoutNode* node);
// The new count, or 0 when the array cannot grow (the alternative stays the caller's).
int32_t LayChoiceAppend(LayoutNode* node, LayoutNode* alternative);
void LayChoiceSelect(LayoutNode* node, int32_t index);
LayoutNode* LayChoiceGetShown(const LayoutNode* node, int32_t* index);
int32_t LayChoiceCount(const LayoutNode* node);
// Marks the choice dirty when index is the shown alternative and that is dirty.
void LayChoiceRefresh(LayoutNode* node, int32_t index);
// Frees alternative index (1-based), moves the later ones down and shows nothing.
void LayChoiceRemove(LayoutNode* node, int32_t index);
int32_t LayChoiceEdge(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight);
int32_t LayChoiceMeasure(LayoutNode* node, LayDrawContext* ctx);
void LayChoiceDraw(LayoutNode* node, LayDrawContext* ctx);
size_t LayChoiceWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
int32_t LayChoiceNeedsGrouping(const LayoutNode* node);
int32_t LayChoiceParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                       LayoutContext* context);
size_t LayChoiceWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
// The markup of the shown alternative in place of the whole choice, or "<0>".
size_t LayChoiceWriteShown(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
// The leaf methods both classes share: the node is one position.
void LayLeafWalk(LayoutNode* node, LayWalk* walk);
// 1 when the point lies past half the node's width.
int32_t LayLeafHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing);
// Choices are copied only through markup.
int32_t LayRefuseCopy(LayoutNode* destination, const LayoutNode* source);
