// Brackets, bars and the radical: the five classes that enclose one child,
// their content, between an opening and a closing part. Parentheses, brackets
// and braces are glyphs of the math symbol font, plain when the content is as
// tall as the font and stretched to it otherwise; bars and the radical are
// drawn with rectangles and lines whose thickness follows the content.
//
// Positions: a stop before the content, the content, a stop after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/layout.h"

struct LayDelimPart {
    int32_t mode = 0;        // 0 drawn (bars, radical), 1 plain glyphs, 2 stretched glyphs
    int32_t glyphWidth = 0;  // the wider glyph; the bar width; the radical sign's width
    int32_t height = 0;      // stretched glyphs' ascent; drawn height
    int32_t depth = 0;       // stretched glyphs' descent; line thickness t
    int32_t innerGap = 0;
    int32_t outerGap = 0;
    int32_t barWidth = 0;
    int32_t rule = 0;        // the radical's top rule
};

enum : int32_t {
    kDelimDrawn = 0,
    kDelimPlain = 1,
    kDelimStretched = 2,
};

struct LayDelimChars {
    int32_t opening, closing;
};
LayDelimChars LayDelimiterChars(int32_t classId);

int32_t LayDelimMeasure(LayoutNode* node, LayDrawContext* ctx);
void LayDelimDraw(LayoutNode* node, LayDrawContext* ctx);
int32_t LayDelimHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing);
int32_t LayDelimChildPosition(LayoutNode* node, LayoutNode* child);
void LayDelimWalk(LayoutNode* node, LayWalk* walk);
size_t LayDelimWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
int32_t LayDelimCopyOwn(LayoutNode* destination, const LayoutNode* source);

LayoutNode* LayParensCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection);
LayoutNode* LayBracketsCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection);
LayoutNode* LayBracesCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection);
LayoutNode* LayBarsCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection);
LayoutNode* LayRadicalCreate(LayoutNode** caret, LayoutNode** wrapCaret, LayoutNode** selection);
