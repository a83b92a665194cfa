#include "core/text/text_objects.h"

int32_t TextObjectFitBox(SketchObject*)
{
    return 0;
}

void LayDrawObjectText(GraphicsPort*, SketchObject*) {}
