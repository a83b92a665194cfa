/*
 * Builds a text node from the object's label at level 0 and frees the node again when the
 * characters cannot be stored.
 */
#include "core/text/object_layouts.h"

#include <cstdint>

#include "core/text/labels.h"
#include "core/text/layout.h"
#include "core/text/layout_text.h"

LayoutNode* LayBuildObjectLabel(SketchObject* object, LayoutNode* parent, bool, bool)
{
    int32_t length = 0;
    const char* label = GetObjectLabel(object, 0, &length);
    LayoutNode* node = LayNodeNew(kLayText, parent, 0);
    if (node && !LayTextSetChars(node, label, length)) {
        LayNodeFree(node);
        return nullptr;
    }
    return node;
}
