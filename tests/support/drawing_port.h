// A graphics port on a device context of width by height pixels, with the
// colours and interior operation the platform's drawing tests use.
#pragma once

#include "platform/qt/graphics_port.h"

inline GraphicsPort DrawingPortOn(Dc* dc, int16_t width, int16_t height)
{
    GraphicsPort port{};
    port.dc = dc;
    port.drawBounds = {0, 0, width, height};
    port.pageRect = {0, 0, width, height};
    port.interiorRop = kR2MaskPen;
    port.contrastColor = kColorBlack;
    port.highlightColor = 0x0000FF;
    return port;
}
