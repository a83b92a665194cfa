// Fractions, superscripts and subscripts: two children placed relative to each
// other. A fraction stacks its numerator over its denominator with a bar; a
// script node raises or lowers its second child, the script, beside its base
// and lays it out one size level smaller.
//
// Positions: fraction: a stop, the numerator, a stop (the bar), the
// denominator, a stop; scripts: the base, a stop, the script, a stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/layout.h"

struct LayFractionPart {
    int32_t barThickness;
    int32_t sideMargin;
};

int32_t LayFractionMeasure(LayoutNode* node, LayDrawContext* ctx);
void LayFractionDraw(LayoutNode* node, LayDrawContext* ctx);
int32_t LayFractionHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing);
int32_t LayFractionChildPosition(LayoutNode* node, LayoutNode* child);
void LayFractionWalk(LayoutNode* node, LayWalk* walk);
size_t LayFractionWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
LayoutNode* LayFractionCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection);

int32_t LayScriptEdge(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight);
int32_t LayScriptMeasure(LayoutNode* node, LayDrawContext* ctx);
void LayScriptDraw(LayoutNode* node, LayDrawContext* ctx);
int32_t LayScriptHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing);
int32_t LayScriptChildPosition(LayoutNode* node, LayoutNode* child);
void LayScriptChildStyle(LayoutNode* node, LayoutNode* child, const TextStyle& base, TextStyle* delta);
LayoutNode* LayScriptNormalize(LayoutNode* node, const TextStyle& inherited);
void LayScriptWalk(LayoutNode* node, LayWalk* walk);
int32_t LayScriptNeedsGrouping(const LayoutNode* node);
size_t LaySuperscriptWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
size_t LaySubscriptWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
LayoutNode* LaySuperscriptCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection);
LayoutNode* LaySubscriptCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection);
