/*
 * Hands a measurement's name to the label builder and answers an object placeholder with an empty
 * node, ignoring its text and context.
 */
#include "core/text/xform_pending.h"

#include "core/text/name_layout.h"

LayoutNode* MeasGetNameText(SketchObject* object, LayoutNode* parent)
{
    return LayBuildObjectLabel(object, parent, 0, 0);
}

int32_t LayObjectPlaceholder(LayoutNode** out, const char*, int32_t, LayoutNode* parent, LayoutContext*)
{
    *out = LayNodeNew(kLayEmpty, parent, 0);
    return *out ? kLayParseWarning : kLayParseNoMemory;
}
