// Picture objects. Stands in for the picture class: no picture can be made
// from the clipboard yet.
#pragma once

#include <cstdint>

#include "core/base/rect.h"

struct SketchObject;

// The picture part of Paste: a picture object from the clipboard image; 0
// when the clipboard holds no picture.
int32_t PictureCreateFromClipboard();
// The resize handles of a selected picture; empty while pictures hold no data.
IntRect PictureHandleTopLeft(const SketchObject* picture);
IntRect PictureHandleBottomRight(const SketchObject* picture);
