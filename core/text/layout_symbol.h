// Symbol characters (!) and choice nodes (?): their records and the markup
// side (parse, parameters, copies). Measuring, drawing and walking them come
// with the symbol and choice classes' own module.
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
int32_t LayChoiceParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                       LayoutContext* context);
size_t LayChoiceWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
// The markup of the shown alternative in place of the whole choice, or "<0>".
size_t LayChoiceWriteShown(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
// Choices are copied only through markup.
int32_t LayRefuseCopy(LayoutNode* destination, const LayoutNode* source);
