// The leaves and the style node of a layout tree: text runs (T) hold the
// characters, empty nodes (0) stand where a row or line has nothing and keep
// the height of their font, style nodes (S) change the style of their one
// child, field tags (F) are read and thrown away, and placeholder tags (%)
// ask the parse context's callback for their nodes.
//
// A run's buffer is NUL-terminated and owned by the node; setting a text
// allocates length + 17 bytes, appending grows to the new length + 17 when
// the old buffer no longer holds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/layout.h"

struct LayTextPart {
    char* text;  // null until the run is given text
    int32_t length;
    int32_t allocated;
};

// Text functions; each answers 0 when memory runs out, keeping the old text.
int32_t LayTextSetChars(LayoutNode* node, const char* chars, int32_t length);
int32_t LayTextSetString(LayoutNode* node, const char* string);
int32_t LayTextAppend(LayoutNode* node, const char* chars, int32_t length);
// Null when the run is empty.
const char* LayTextGet(const LayoutNode* node, int32_t* length);
// A run holding "?" appended to parent, or null.
LayoutNode* LayNewPlaceholderText(LayoutNode* parent);
// The counted form of a run's parameters: length, 'x' and the characters.
size_t LayTextWriteParamsOf(char* cursor, const char* chars, int32_t length);
// The given non-zero fields replace the node's; levels add.
void LayStyleNodeSetStyle(LayoutNode* node, const TextStyle& style);

// Methods of T, shared by 0 and F where the class table says so.
int32_t LayTextEdge(LayoutNode* node, int32_t atStart, int32_t* offset, int32_t* textHeight);
int32_t LayTextMeasure(LayoutNode* node, LayDrawContext* ctx);
void LayTextDraw(LayoutNode* node, LayDrawContext* ctx);
int32_t LayTextInit(LayoutNode* node);
void LayTextDestroy(LayoutNode* node);
void LayTextWalk(LayoutNode* node, LayWalk* walk);
int32_t LayTextHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing);
int32_t LayTextParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                     LayoutContext* context);
size_t LayTextWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
size_t LayTextWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
int32_t LayTextCopyOwn(LayoutNode* destination, const LayoutNode* source);
int32_t LayTextNeedsGrouping(const LayoutNode* node);

int32_t LayEmptyParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                      LayoutContext* context);
int32_t LayFieldParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                      LayoutContext* context);
int32_t LayPlaceholderParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                            LayoutContext* context);

int32_t LayStyleMeasure(LayoutNode* node, LayDrawContext* ctx);
void LayStyleDraw(LayoutNode* node, LayDrawContext* ctx);
int32_t LayStyleHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing);
void LayStyleChildStyle(LayoutNode* node, LayoutNode* child, const TextStyle& base, TextStyle* delta);
LayoutNode* LayStyleNormalize(LayoutNode* node, const TextStyle& inherited);
int32_t LayStyleParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                      LayoutContext* context);
size_t LayStyleWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
// The non-zero fields of style in key order, each its letter and hex value.
size_t LayStyleWriteFields(const TextStyle& style, char* cursor, const LayWriteOptions* options);
int32_t LayStyleCopyOwn(LayoutNode* destination, const LayoutNode* source);
