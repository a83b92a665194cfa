// Layouts of object names and values. Stands in for the object-layout module:
// a name is laid out as the plain text of the object's label.
#pragma once

struct LayoutNode;
struct SketchObject;

// A text node holding the object's label, appended to parent when one is
// given; null when memory runs out.
LayoutNode* LayBuildObjectLabel(SketchObject* object, LayoutNode* parent, bool withKindName, bool nested);
