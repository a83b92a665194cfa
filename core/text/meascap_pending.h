// The object placeholder of templates, standing in for the name layouts'
// own until they give it: parent names, nested templates, a calculation's
// expression and a coordinate system's variable names.
#pragma once

#include <cstdint>

#include "core/text/markup.h"

// The context's user is the object. "R" and a template: the template parsed
// with the same context; digits: "0" the object, "1".."9" its parents (the
// last digit decides), optionally after "L" (with the kind name), "+" (the
// object's expression), "X" or "Y" (a coordinate system's variable names).
// Anything else is a syntax error (3); 2 when a node cannot be made.
int32_t LayObjectPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                             LayoutContext* context);
