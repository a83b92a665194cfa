// The platform's bitmaps on Qt: a bitmap is an image, a palette its colour
// table. The DIB conversion of the core reads them through PlatBitmapDescribe
// and PlatBitmapGetDibBits (core/geometry/dib.h).
#pragma once

#include <QImage>
#include <QList>

struct PlatBitmap {
    QImage image;
};

struct PlatPalette {
    QList<QRgb> colors;
};
