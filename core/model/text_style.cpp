/*
 * Invalidates the object when asked; the result is 0 either way.
 */
#include "core/model/text_style.h"

#include "core/model/sketch.h"

int32_t ObjRelayoutText(SketchObject* object, bool invalidate)
{
    if (invalidate)
        SkInvalidateObject(object);
    return 0;
}
