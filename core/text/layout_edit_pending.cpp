// Stands in for the stack class's part of the line-break walk until it is
// built: the walk makes no parts yet, so the break goes at the end of the node.
#include "core/text/layout_edit.h"
#include "core/text/layout_row.h"

int32_t LayStackFromParts(LayoutNode** slot, LayWalk* walk, int32_t alignment)
{
    if (!LaySplitFinish(walk))
        LaySplitParts(*slot, walk, 1);
    LayoutNode* stack = LaySplitFinish(walk) ? LayNodeNew(kLayStack, nullptr, 0) : nullptr;
    if (!stack)
        return 0;
    LayPart<LayStackPart>(stack)->alignment = alignment;
    LayoutNode* old = *slot;
    if (old->parent)
        LayReplaceChild(old->parent, old, stack);
    LayAppendChild(stack, walk->leftPart);
    LayAppendChild(stack, walk->rightPart);
    walk->leftPart = walk->rightPart = nullptr;
    LayMarkNormalize(stack);
    LayNodeFree(old);
    *slot = stack;
    return 1;
}
