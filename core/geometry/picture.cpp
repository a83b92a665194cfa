#include "core/geometry/picture.h"

int32_t PictureCreateFromClipboard()
{
    return 0;
}
