// Object names, values and units as layouts. Wherever formatted text names an
// object (captions, headings, descriptions, the script view, definitions) the
// name is built here: the label, decorated by the object's kind when it is
// derived from its parents (a bar over a segment AB), made of the parents'
// labels, with subscripts, and followed by values and units. Object templates
// reach objects and their parents through LayObjectPlaceholder, whose
// context's user field is the object.
#pragma once

#include <cstdint>

#include "core/text/layout.h"

struct LayoutContext;
struct SketchObject;

// The level of compact layout: raised inside superscripts and radicals of
// expressions, while names are built inside names and while the script view
// parses a template. Above 0 names use literal parentheses.
extern int32_t gLayoutNesting;

// The object's name, appended to parent when one is given; null on failure.
// withKindName puts the kind name before an undecorated name; nested names a
// measurement in compact form.
LayoutNode* LayBuildObjectLabel(SketchObject* object, LayoutNode* parent, int32_t withKindName, int32_t nested);
// The label text, or the parents' labels joined when the name is derived from
// them; parentless, null on failure.
LayoutNode* LayObjectLabelLayout(SketchObject* object, LayoutContext* context);
// A text run, or with a subscript at *subscriptPosition (the "[" of the text;
// -1: found here and stored back) a subscript node of the text before it and
// the text in the brackets. A position that leaves no closing bracket after it
// gives a plain run.
LayoutNode* LayBuildLabelText(const char* text, int32_t length, int32_t* subscriptPosition);
// 1 when the object's derived name carries a mark of its kind: straights,
// circles, circle interiors, arcs and polygon interiors of three parents.
int32_t LayLabelHasDecoration(const SketchObject* object);

// The placeholder callback of object templates; the context's user is the
// object. Codes: "R" and a template, "@1".."@5" lists, "TA" a stored angle,
// digits with an optional prefix + L X Y d r. Empty or unknown: status 3.
int32_t LayObjectPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                             LayoutContext* context);
// The callback of the name templates: the empty placeholder is the label.
int32_t LayLabelPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                            LayoutContext* context);

// One item of a list, appended to row; null on failure.
using LayListItem = LayoutNode* (*)(int32_t index, void* user, LayoutNode* row);
// A row of count items, joined by ", " (" and " before the last with useAnd),
// cut after maxShown with ", " and the ellipsis; null when an item fails.
LayoutNode* LayJoinList(int32_t count, int32_t maxShown, int32_t useAnd, LayListItem item, void* user);
// A row of the first name, the arrow symbol and the second name.
LayoutNode* LayPairLayout(SketchObject* from, SketchObject* to, LayoutNode* parent);

// The unit of a value of those powers of angle and distance, appended to parent.
LayoutNode* LayBuildUnitSuffix(int32_t anglePower, int32_t distancePower, LayoutNode* parent, int32_t piFlag);
// The callback of the unit templates: A a L l, the unit words.
int32_t LayUnitPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                           LayoutContext* context);

// The script view: a step's template parsed with the script codes (# step
// number, & bold name, $ pending name, * hidden, = equals, ^ a description
// escape), the others going to LayObjectPlaceholder. Null on failure.
LayoutNode* LayParseScriptTemplate(int32_t step, SketchObject* object, const char* templateText);
// The object's step line, from the script templates.
LayoutNode* LayBuildScriptStep(int32_t step, SketchObject* object);
int32_t LayScriptPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                             LayoutContext* context);
