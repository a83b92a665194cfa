// Object names and unit suffixes as layouts, for the expression layout and
// the value texts. These entries stand in for the name-layout module: names
// are the label texts as the label module gives them (empty until labels are
// made), and unit suffixes follow the sketch's units.
#pragma once

#include <cstdint>

#include "core/text/layout.h"

struct SketchObject;

// The level of compact layout: raised inside superscripts and radicals of
// expressions and while names are built inside names.
extern int32_t gLayoutNesting;

// The object's name, appended to parent when one is given; null on failure.
LayoutNode* LayBuildObjectLabel(SketchObject* object, LayoutNode* parent, int32_t withKindName, int32_t nested);
// A text run, or with a subscript at *subscriptPosition (the "[" of the text;
// -1 none) a subscript node of the text before it and the text in brackets.
LayoutNode* LayBuildLabelText(const char* text, int32_t length, int32_t* subscriptPosition);
// The unit of a value of those powers of angle and distance, appended to parent.
LayoutNode* LayBuildUnitSuffix(int32_t anglePower, int32_t distancePower, LayoutNode* parent, int32_t piFlag);
