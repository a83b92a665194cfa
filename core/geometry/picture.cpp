#include "core/geometry/picture.h"

int32_t PictureCreateFromClipboard()
{
    return 0;
}

IntRect PictureHandleTopLeft(const SketchObject*)
{
    return kRectEmpty;
}

IntRect PictureHandleBottomRight(const SketchObject*)
{
    return kRectEmpty;
}
