// Stand-ins for the measurement captions and the object placeholder of
// object templates, which the transform dialogs' captions call: a
// measurement is named by its label, and a placeholder becomes an empty node
// with the parser's warning, as if the template had no callback.
#pragma once

#include <cstdint>

#include "core/text/markup.h"

struct SketchObject;

// The measurement's name as a layout, appended to parent when one is given.
LayoutNode* MeasGetNameText(SketchObject* object, LayoutNode* parent);
// The placeholder callback of object templates; the context's user is the object.
int32_t LayObjectPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                             LayoutContext* context);
