// Transient feedback drawn during the sketch's redraw: the selection marquee.
#include "core/model/draw.h"
#include "platform/qt/graphics_port.h"

void FeedbackMarquee(const IntRect& rect, const IntRect&, GraphicsPort* port)
{
    Dc* dc = port->dc;
    DcScope scope(dc);
    DcSelectPen(dc, {.style = kPenDash, .width = 0, .color = port->contrastColor});
    DcSelectBrush(dc, DcNullBrush());
    DcSetBkColor(dc, PortBackgroundColor());
    DcSetRop2(dc, port->contrastColor == kColorWhite ? kR2MergePen : kR2MaskPen);
    DcRectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}
