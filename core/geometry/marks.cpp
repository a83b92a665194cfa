#include "core/geometry/marks.h"

void MarkOnObjectEvent(SketchObject*, int32_t) {}
