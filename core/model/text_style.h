// Object text styles: laying out an object's text after a style or scale change.
// Stands in for the text-style module: the layouts of the text categories are
// not in yet, so re-laying out only invalidates the object's area when asked.
#pragma once

#include <cstdint>

struct SketchObject;

int32_t ObjRelayoutText(SketchObject* object, bool invalidate);
