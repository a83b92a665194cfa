// The class drawing entries of text objects, buttons, pictures and tables.
// Dimming follows the flags: bit 2 dims strongly (weight 15), bit 3 with the
// weight in force; both through gDimObject for the life of one draw.
#include "platform/qt/draw_text.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "core/files/preferences.h"
#include "core/geometry/picture.h"
#include "core/interaction/buttons.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/ui_metrics.h"
#include "core/text/labels.h"
#include "core/text/tables.h"
#include "core/text/text_objects.h"
#include "platform/qt/code_page.h"
#include "platform/qt/dib_image.h"
#include "platform/qt/draw_style.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/text_draw.h"

namespace {

constexpr int32_t kStrongDimWeight = 15;
constexpr int32_t kTextCategoryButton = 3;
constexpr ColorRef kFaceColor = 0xC0C0C0;
constexpr ColorRef kPressedFaceColor = 0x808080;

// gDimObject and gBlendWeight as the object's flags ask, restored at the end.
class DimScope {
public:
    // ObjectDrawColor does not look at the strong bit, so it is passed on as gDimObject plus
    // weight 15. With both bits set, weight 15 stays. With neither, a gDimObject set by an outer
    // caller remains in force.
    explicit DimScope(SketchObject* object) : weight_(gBlendWeight), dim_(gDimObject)
    {
        if (object->objFlags & kDrawDimStrong) {
            gDimObject = object;
            gBlendWeight = kStrongDimWeight;
        }
        if (object->objFlags & kDrawDimmed)
            gDimObject = object;
    }
    ~DimScope()
    {
        gBlendWeight = weight_;
        gDimObject = dim_;
    }
    DimScope(const DimScope&) = delete;
    DimScope& operator=(const DimScope&) = delete;

private:
    int32_t weight_;
    SketchObject* dim_;
};

DcRect Grown(const IntRect& r, int32_t by)
{
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// The inner DcScope keeps the pen and null brush from leaking into the caller's later drawing; the
// null brush leaves the interior untouched.
void FrameRect(Dc* dc, const DcRect& r, const DcPen& pen)
{
    DcScope scope(dc);
    DcSelectPen(dc, pen);
    DcSelectBrush(dc, DcNullBrush());
    DcRectangle(dc, r.left, r.top, r.right, r.bottom);
}

void HighlightFrame(GraphicsPort* port, const DcRect& r)
{
    FrameRect(port->dc, r, DcSolidPen(port->highlightColor, 3));
}

// A frame of the width inside the rectangle, as an inside-frame pen draws it.
void InsideFrame(Dc* dc, const DcRect& r, int32_t width, ColorRef color)
{
    const DcBrush brush = DcSolidBrush(color);
    // Caps the width at half the shorter side, rounded up. A side of 5 cuts a width of 7 to 3,
    // where 7 would spill past the opposite edge; an empty side gives 0 and draws nothing.
    const int32_t w = std::min({width, (r.right - r.left + 1) / 2, (r.bottom - r.top + 1) / 2});
    if (w <= 0)
        return;
    DcFillRect(dc, {r.left, r.top, r.right, r.top + w}, brush);
    DcFillRect(dc, {r.left, r.bottom - w, r.right, r.bottom}, brush);
    // The side strips leave out the corners, which the top and bottom strips have filled.
    DcFillRect(dc, {r.left, r.top + w, r.left + w, r.bottom - w}, brush);
    DcFillRect(dc, {r.right - w, r.top + w, r.right, r.bottom - w}, brush);
}

// A button's caption is its label's text.
ButtonLook ButtonLookOf(const SketchObject* object)
{
    int32_t length = 0;
    const char* text = LabelText(object->detail->label, &length);
    // A negative length is raised to 0, since the cast would turn it into a huge size. The view
    // does not own the text, so the look must not outlive the label's text.
    return {.text = {text, static_cast<size_t>(std::max(length, 0))}, .runState = ButtonIsRunning(object) ? 1 : 0};
}

bool ButtonPressed(const SketchObject* object, const ButtonLook& look)
{
    const bool running = look.runState > 0;
    return (object->objFlags & kButtonInvertPressed) ? !running : running;
}

// Leaves its pen selected; the DcScope in RenderButtonBody undoes that.
void BevelLine(Dc* dc, ColorRef color, std::span<const DcPoint> points)
{
    DcSelectPen(dc, DcSolidPen(color, 1));
    DcPolyline(dc, points);
}

// (pattern | source) & destination, the pattern's set bits white and its
// clear bits black, pixel by pixel in device pixels.
void PatternAndBlit(Dc* destination, const DcRect& rect, Dc* source, const std::array<uint8_t, 8>& pattern)
{
    const DcRect d = DcLPtoDPRect(destination, rect);
    const int32_t w = d.right - d.left;
    const int32_t h = d.bottom - d.top;
    if (w <= 0 || h <= 0)
        return;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> dst(n);
    std::vector<uint32_t> src(n);
    // Both reads come before any write, so a failed read leaves the destination as it was. The
    // source is read from its origin at the device size, without stretching.
    if (!DcReadPixels(destination, d, dst) || !DcReadPixels(source, {0, 0, w, h}, src))
        return;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            // The pattern is indexed by device position, not by offset in the rectangle, so
            // neighbouring blits line up. Bit 7 of a row is the leftmost pixel.
            const bool set = (pattern[static_cast<size_t>((d.top + y) & 7)] & (0x80 >> ((d.left + x) & 7))) != 0;
            // A set bit keeps the destination's colour. A clear bit ANDs the source in: 0x102030
            // over white gives 0x102030.
            dst[i] = ((set ? 0xFFFFFFu : 0u) | src[i]) & dst[i];
        }
    }
    DcWritePixels(destination, d, dst);
}

}  // namespace

// Has no DcScope of its own, so callers wrap it in one and set the background mode first. The
// highlight frame goes on after the text, 2 units outside the bounds.
void RenderTextBody(GraphicsPort* port, SketchObject* object)
{
    DimScope dim(object);
    LayDrawObjectText(port, object);
    if (object->objFlags & kDrawHighlight)
        HighlightFrame(port, Grown(object->bounds, 2));
}

void RenderTextObject(GraphicsPort* port, SketchObject* object)
{
    DcScope scope(port->dc);
    DcSetBkMode(port->dc, kBkTransparent);
    RenderTextBody(port, object);
}

void RenderTextObjectSelection(GraphicsPort* port, SketchObject* object)
{
    Dc* dc = port->dc;
    DcScope scope(dc);
    // The layers go from back to front: a contrast frame 1 unit larger, the box filled with the
    // selection colour, then the text. Drawing the box later would cover the text.
    FrameRect(dc, Grown(object->bounds, 1), DcSolidPen(port->contrastColor));
    DcSelectPen(dc, DcSolidPen(PortBackgroundColor()));
    DcSelectBrush(dc, DcSolidBrush(SelectionColor()));
    const IntRect& b = object->bounds;
    DcRectangle(dc, b.left, b.top, b.right, b.bottom);
    // The mark bit is up while RenderTextBody runs, and the object's flag byte is restored
    // afterwards.
    ObjectFlagScope mark(object, kDrawSelectionMark);
    DcSetTextColor(dc, ObjectDrawColor(object));
    DcSetBkMode(dc, kBkTransparent);
    RenderTextBody(port, object);
}

void RenderButton(GraphicsPort* port, SketchObject* object)
{
    DcScope scope(port->dc);
    DcSetBkMode(port->dc, kBkTransparent);
    // Must precede RenderButtonBody, which blends with gBlendWeight; this is where a strongly
    // dimmed button gets weight 15.
    DimScope dim(object);
    RenderButtonBody(port, object, ButtonLookOf(object));
}

void RenderButtonSelection(GraphicsPort* port, SketchObject* object)
{
    // The mark bit is the only difference from a plain draw; RenderButtonBody answers it with the
    // selection frame.
    ObjectFlagScope mark(object, kDrawSelectionMark);
    RenderButton(port, object);
}

void RenderButtonBody(GraphicsPort* port, SketchObject* object, const ButtonLook& look)
{
    Dc* dc = port->dc;
    DcScope scope(dc);
    const bool pressed = ButtonPressed(object, look);
    const bool dimmed = (object->objFlags & (kDrawDimStrong | kDrawDimmed)) != 0;
    ColorRef face = pressed ? kPressedFaceColor : kFaceColor;
    ColorRef dark = kColorBlack;
    ColorRef light = kColorWhite;
    ColorRef border = port->contrastColor;
    ColorRef box = ObjectDrawColor(object);
    if (dimmed) {
        for (ColorRef* c : {&face, &dark, &light, &border, &box})
            BlendTowardBackground(c);
    }
    const IntRect& b = object->bounds;
    // Splits the button into the colour box on the left and the face on the right. With left at
    // 100 and a box width of 10, the face starts at 112.
    const int32_t x = b.left + gUIMetrics.buttonBoxWidth + 2;
    DcSelectPen(dc, DcSolidPen(border, 1));
    DcSelectBrush(dc, DcSolidBrush(face));
    DcRectangle(dc, x, b.top, b.right, b.bottom);
    DcSelectBrush(dc, DcSolidBrush(box));
    DcRectangle(dc, b.left, b.top, x, b.bottom);
    const DcPoint upper[] = {{x, b.bottom - 2}, {x, b.top + 1}, {b.right - 2, b.top + 1}};
    const DcPoint lower[] = {{x, b.bottom - 2}, {b.right - 2, b.bottom - 2}, {b.right - 2, b.top}};
    // The upper line runs along the left and top edges, the lower one along the bottom and right.
    // Swapping light and dark makes a pressed button look sunken.
    BevelLine(dc, pressed ? dark : light, upper);
    BevelLine(dc, pressed ? light : dark, lower);
    if (!look.text.empty()) {
        TextStyle style{};
        TextStyleMerge(&style, object->detail->style, DefaultTextStyle(kTextCategoryButton));
        DcSetBkMode(dc, kBkTransparent);
        DcSetTextColor(dc, GdiStyleColor(style));
        // The caption moves 1 right and 1 down along with the pressed face.
        const int32_t shift = pressed ? 1 : 0;
        TextDrawLine(dc, CreateTextStyleFont(style), b.left + gUIMetrics.buttonBoxWidth + gUIMetrics.buttonPadX + 1 + shift,
                     b.top + gUIMetrics.buttonFaceTop + gUIMetrics.buttonPadY - 1 + shift, CodePageToQString(look.text));
    }
    if (object->objFlags & kDrawHighlight)
        FrameRect(dc, Grown(b, 2), DcSolidPen(port->highlightColor, 3));
    // Drawn last, so the selection frame lies over the highlight frame where they meet.
    if (object->objFlags & kDrawSelectionMark)
        FrameRect(dc, {b.left - 2, b.top - 2, b.right + 3, b.bottom + 3}, DcSolidPen(SelectionColor(), 2));
}

void RenderTable(GraphicsPort* port, SketchObject* object)
{
    DcScope scope(port->dc);
    DimScope dim(object);
    const int32_t color = object->color;
    // The highlight is passed to TableDraw through the object's own colour. It is put back by hand
    // below, so a return added in between would leave the table in the highlight colour.
    if (object->objFlags & kDrawHighlight)
        object->color = static_cast<int32_t>(port->highlightColor);
    TableDraw(port, object, 30000);
    object->color = color;
}

void RenderTableSelection(GraphicsPort* port, SketchObject* object)
{
    RenderTable(port, object);
    const IntRect& b = object->bounds;
    const DcPen pen = DcSolidPen(SelectionColor(), 1);
    // Two thin frames, 2 units outside and 2 inside the bounds, go on after the table so that its
    // drawing cannot cover them.
    FrameRect(port->dc, {b.left - 2, b.top - 2, b.right + 3, b.bottom + 3}, pen);
    FrameRect(port->dc, {b.left + 2, b.top + 2, b.right - 2, b.bottom - 2}, pen);
}

PictureBytes RenderPictureDataOf(const SketchObject* object)
{
    const PictureImage& image = PictureData(object)->image;
    // A null pointer gives an empty span whatever byte count is stored. The spans only refer to
    // the picture's data and must not outlive it.
    return {.dib = {image.bitmap, image.bitmap ? image.bitmapBytes : 0},
            .metafile = {image.metafile, image.metafile ? image.metafileBytes : 0}};
}

bool RenderPictureContent(GraphicsPort* port, Dc* dc, const DcRect& rect, const PictureBytes& data)
{
    // A picture with only a metafile has an empty dib and so gets the crossed placeholder below.
    if (!data.dib.empty()) {
        const QImage image = DibToImage(data.dib);
        QPainter* painter = QtDcPainter(dc);
        if (image.isNull() || !painter)
            return false;
        const DcRect d = DcLPtoDPRect(dc, rect);
        // Source mode replaces the pixels in the rectangle instead of blending by the image's
        // alpha.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(QRect(d.left, d.top, d.right - d.left, d.bottom - d.top), image);
        return true;
    }
    DcScope scope(dc);
    DcFillRect(dc, rect, DcSolidBrush(PortBackgroundColor()));
    FrameRect(dc, rect, DcSolidPen(port->highlightColor, 1));
    DcSelectPen(dc, DcSolidPen(port->highlightColor, 1));
    DcMoveTo(dc, rect.left, rect.top);
    // Both diagonals aim one step beyond the corner. In a 10 by 10 rectangle at the origin they
    // head for (10, 10) and (10, -1), passing through (9, 9) and (9, 0).
    DcLineTo(dc, rect.right, rect.bottom);
    DcMoveTo(dc, rect.left, rect.bottom - 1);
    DcLineTo(dc, rect.right, rect.top - 1);
    return true;
}

void RenderPictureBody(GraphicsPort* port, SketchObject* object, const PictureBytes& data)
{
    const IntRect& b = object->bounds;
    const DcRect bounds = {b.left, b.top, b.right, b.bottom};
    const int32_t width = b.right - b.left;
    const int32_t height = b.bottom - b.top;
    // The picture is built off screen so that RenderDimBlit can combine it with the page. If no
    // memory context can be made, it is drawn directly and without dimming.
    Dc* memory = QtDcCreate(width, height);
    if (!memory) {
        RenderPictureContent(port, port->dc, bounds, data);
        return;
    }
    DcFillRect(memory, {0, 0, width, height}, DcSolidBrush(PortBackgroundColor()));
    // When the content cannot be drawn, nothing is blitted and the page stays as it was; the
    // memory context is still freed below.
    if (RenderPictureContent(port, memory, {0, 0, width, height}, data)) {
        int32_t level = 0;
        if (object->objFlags & kDrawDimmed)
            level = gBlendWeight;
        else if (object->objFlags & kDrawDimStrong)
            level = 10;
        // Printing ignores dimming. On screen the strong bit uses level 10 here, not weight 15,
        // and the ordinary bit takes precedence over it. A gBlendWeight of 20 or more leaves the
        // picture out.
        RenderDimBlit(port->dc, bounds, memory, gPrintMode ? 0 : level);
    }
    QtDcFree(memory);
}

void RenderPictureFrame(GraphicsPort* port, SketchObject* object, bool always)
{
    const bool highlighted = (object->objFlags & kDrawHighlight) != 0;
    if (!always && !highlighted)
        return;
    const IntRect& b = object->bounds;
    // Highlight decides both width and colour, so a selected picture that is also highlighted
    // shows the 7-wide highlight frame. The frame lies inside the bounds and must follow the body.
    InsideFrame(port->dc, {b.left, b.top, b.right, b.bottom}, highlighted ? 7 : 5,
                highlighted ? port->highlightColor : SelectionColor());
}

void RenderPictureHandles(GraphicsPort* port, SketchObject* object)
{
    const DcBrush brush = DcSolidBrush(PortBackgroundColor());
    IntRect r;
    // Handle rectangles include their edges; filled rectangles leave out the right and bottom.
    for (auto* handle : {PictureHandleTopLeft, PictureHandleBottomRight})
        if (handle(object, &r))
            DcFillRect(port->dc, {r.left, r.top, r.right + 1, r.bottom + 1}, brush);
}

void RenderPicture(GraphicsPort* port, SketchObject* object)
{
    RenderPictureBody(port, object, RenderPictureDataOf(object));
    RenderPictureFrame(port, object, false);
}

void RenderPictureSelection(GraphicsPort* port, SketchObject* object)
{
    RenderPictureBody(port, object, RenderPictureDataOf(object));
    RenderPictureFrame(port, object, true);
    // The handles come last because the selection frame runs inside the bounds and could cover
    // them.
    RenderPictureHandles(port, object);
}

void RenderDimBlit(Dc* destination, const DcRect& rect, Dc* source, int32_t level)
{
    if (level >= 20)
        return;
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    // With a plain AND, white source pixels leave the page unchanged and black ones turn it black.
    if (level <= 0) {
        DcBitBlt(destination, rect.left, rect.top, w, h, source, 0, 0, kRopSrcAnd);
        return;
    }
    PatternAndBlit(destination, rect, source, RenderDimPattern(level));
}

std::array<uint8_t, 8> RenderDimPattern(int32_t level)
{
    std::array<uint8_t, 8> rows{};
    int32_t p = 1;
    int32_t i = 0;
    do {
        // p runs through 1 to 66 once each in scattered order, since powers of 12 modulo 67 repeat
        // only after 66 steps; 65 and 66 lie outside the 64 cells and are skipped. Of each 20
        // steps the first level ones set a bit. Level 1 takes p = 1, 23, 60 and 40, four cells in
        // rows 0, 2, 7 and 4; level 10 sets 35 of 64. A higher level keeps all bits of a lower
        // one.
        if (i < level && p - 1 < 64)
            rows[static_cast<size_t>((p - 1) / 8)] |= static_cast<uint8_t>(1u << ((p - 1) % 8));
        p = 12 * p % 67;
        i = (i + 1) % 20;
    } while (p != 1);
    return rows;
}


