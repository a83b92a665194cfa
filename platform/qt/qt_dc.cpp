// GDI's drawing on QPainter. The painter's pen, brush and composition mode
// follow the Dc state lazily: each drawing call brings over what changed since
// the last one. Mappings that are not one-to-one carry a comment. The shapes a
// sketch draws by the thousand are written into the image rows instead, queued
// (raster_queue.h) and made before the painter draws or the image is read.
#include "platform/qt/qt_dc.h"

#include "platform/qt/raster_ellipse.h"
#include "platform/qt/raster_line.h"
#include "platform/qt/raster_queue.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QVector>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

struct QtDc {
    Dc dc;
    QImage image;
    QPainter painter;
    bool applied = false;
    bool direct = true;  // shapes may be written into the rows (see QtDcSetDirect)
    qreal ratio = 1;     // image pixels per context pixel
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    // The painter was handed out (QtDcPainter), so its transform may have
    // changed since unmoved was last found.
    bool lent = false;
    bool unmoved = true;  // the painter's world transform is the identity
    DcState shown;        // the state last given to the painter
    // Direct row writes not made yet: made before the painter or anyone else
    // sees the image.
    RasterQueue queue;
    // A scaled image whose ratio is a whole number of eighths (else 0): its
    // context pixels' edges fall on eight places within an image pixel.
    int32_t eighths = 0;
    // A painter on the same rows that draws in image pixels, for thin lines on
    // a scaled image; begun when first needed.
    QImage rows;
    QPainter rowPainter;
    // The shapes stamped on a scaled image, by what they are and where they
    // fall within an image pixel; kept while commands may use them.
    std::unordered_map<uint64_t, std::unique_ptr<RasterStamp>> stamps;
    int64_t stampBytes = 0;
    QImage stampScratch;
};

QtDc* Self(Dc* dc)
{
    return static_cast<QtDc*>(dc->target);
}

RasterImage RowsOf(QtDc* q)
{
    return {q->image.bits(), q->image.bytesPerLine(), q->imageWidth, q->imageHeight};
}

// Makes the queued row writes.
void Flush(QtDc* q)
{
    if (RasterQueueSize(q->queue) != 0)
        RasterQueueRun(&q->queue, RowsOf(q));
}

// Whether the painter's world transform is still the identity.
bool Unmoved(QtDc* q)
{
    if (q->lent) {
        q->unmoved = q->painter.worldTransform().type() == QTransform::TxNone;
        q->lent = false;
    }
    return q->unmoved;
}

// The rows are written directly as at the ratio 1 only where one context
// pixel is one image pixel; on a scaled image thin lines and small shapes
// are written in its pixels (ScaledThinLine, StampShape).
bool WritesRows(QtDc* q)
{
    return Unmoved(q) && q->direct && q->ratio == 1;
}

QColor ToQColor(ColorRef c)
{
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// 0x00RRGGBB, as the image keeps it.
uint32_t RgbOf(ColorRef c)
{
    return static_cast<uint32_t>((ColorRed(c) << 16) | (ColorGreen(c) << 8) | ColorBlue(c));
}

// R2_* to Qt's raster operations; the pen is the source.
constexpr QPainter::CompositionMode kRop2Modes[17] = {
    QPainter::CompositionMode_Source,                  // 0: not a mode
    QPainter::RasterOp_ClearDestination,               // R2_BLACK
    QPainter::RasterOp_NotSourceAndNotDestination,     // R2_NOTMERGEPEN ~(P|D)
    QPainter::RasterOp_NotSourceAndDestination,        // R2_MASKNOTPEN ~P&D
    QPainter::RasterOp_NotSource,                      // R2_NOTCOPYPEN
    QPainter::RasterOp_SourceAndNotDestination,        // R2_MASKPENNOT P&~D
    QPainter::RasterOp_NotDestination,                 // R2_NOT
    QPainter::RasterOp_SourceXorDestination,           // R2_XORPEN
    QPainter::RasterOp_NotSourceOrNotDestination,      // R2_NOTMASKPEN ~(P&D)
    QPainter::RasterOp_SourceAndDestination,           // R2_MASKPEN
    QPainter::RasterOp_NotSourceXorDestination,        // R2_NOTXORPEN
    QPainter::CompositionMode_Destination,             // R2_NOP (never drawn)
    QPainter::RasterOp_NotSourceOrDestination,         // R2_MERGENOTPEN ~P|D
    QPainter::CompositionMode_Source,                  // R2_COPYPEN
    QPainter::RasterOp_SourceOrNotDestination,         // R2_MERGEPENNOT P|~D
    QPainter::RasterOp_SourceOrDestination,            // R2_MERGEPEN
    QPainter::RasterOp_SetDestination,                 // R2_WHITE
};

struct Rop3Mode {
    uint32_t rop;
    QPainter::CompositionMode mode;
};

// Block transfers: the source (or pattern) combined with the destination.
constexpr Rop3Mode kSourceRops[] = {
    {kRopSrcCopy, QPainter::CompositionMode_Source},
    {kRopSrcPaint, QPainter::RasterOp_SourceOrDestination},
    {kRopSrcAnd, QPainter::RasterOp_SourceAndDestination},
    {kRopSrcInvert, QPainter::RasterOp_SourceXorDestination},
    {kRopSrcErase, QPainter::RasterOp_SourceAndNotDestination},
    {kRopNotSrcCopy, QPainter::RasterOp_NotSource},
    {kRopNotSrcErase, QPainter::RasterOp_NotSourceAndNotDestination},
    {kRopMergePaint, QPainter::RasterOp_NotSourceOrDestination},
};

constexpr Rop3Mode kPatternRops[] = {
    {kRopPatCopy, QPainter::CompositionMode_Source},
    {kRopPatInvert, QPainter::RasterOp_SourceXorDestination},
    {kRopPatAndDst, QPainter::RasterOp_SourceAndDestination},
    {kRopPatOrDst, QPainter::RasterOp_SourceOrDestination},
    {kRopNotPatAndDst, QPainter::RasterOp_NotSourceAndDestination},
    {kRopDstInvert, QPainter::RasterOp_NotDestination},
    {kRopBlackness, QPainter::RasterOp_ClearDestination},
    {kRopWhiteness, QPainter::RasterOp_SetDestination},
};

template <size_t N>
const Rop3Mode* FindRop(const Rop3Mode (&table)[N], uint32_t rop)
{
    for (const Rop3Mode& row : table) {
        if (row.rop == rop)
            return &row;
    }
    return nullptr;
}

QPen ToQPen(const Dc* dc)
{
    const DcPen& p = dc->state.pen;
    if (p.style == kPenNull)
        return QPen(Qt::NoPen);
    const int32_t width = DcDevicePenWidth(dc);
    QPen pen(ToQColor(p.color));
    pen.setWidth(width <= 1 ? 0 : width);
    // A cosmetic pen with flat caps leaves out the last pixel of a line, as
    // LineTo does; GDI's wide pens have round ends and joins.
    pen.setCapStyle(width <= 1 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(width <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
    // A thin pen is one context pixel wide: on a scaled image as many image
    // pixels as the ratio, its dashes as long.
    const qreal ratio = static_cast<const QtDc*>(dc->target)->ratio;
    if (width <= 1 && ratio != 1) {
        pen.setWidthF(ratio);
        pen.setCosmetic(true);
    }
    const std::span<const double> dashes = QtDcDashes(p.style);
    if (!dashes.empty() && width <= 1)
        pen.setDashPattern(QVector<qreal>(dashes.begin(), dashes.end()));
    return pen;
}

// Patterns become 8x8 textures in the colours GDI gives them: a monochrome
// pattern's 0 bits take the text colour and its 1 bits the background colour;
// a hatch is the brush colour on the background colour, or on nothing when the
// background mode is transparent.
QBrush ToQBrush(const Dc* dc)
{
    const DcState& s = dc->state;
    const DcBrush& b = s.brush;
    if (b.style == kBrushNull)
        return QBrush(Qt::NoBrush);
    if (b.style == kBrushSolid)
        return QBrush(ToQColor(b.color));
    const bool transparent = b.style == kBrushHatched && s.bkMode == kBkTransparent;
    QImage tile(8, 8, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool zero = (b.bits[static_cast<size_t>(y)] & (0x80 >> x)) == 0;
            QRgb rgb = 0;
            if (b.style == kBrushColorPattern)
                rgb = ToQColor(b.colors[static_cast<size_t>(y * 8 + x)]).rgb();
            else if (b.style == kBrushHatched)
                rgb = zero ? ToQColor(b.color).rgb() : (transparent ? 0u : ToQColor(s.bkColor).rgb());
            else
                rgb = zero ? ToQColor(s.textColor).rgb() : ToQColor(s.bkColor).rgb();
            tile.setPixel(x, y, rgb);
        }
    }
    return QBrush(tile);
}

void ApplyClip(QtDc* q, const DcState& s)
{
    if (s.clipped)
        q->painter.setClipRect(QRect(s.clip.left, s.clip.top, s.clip.right - s.clip.left, s.clip.bottom - s.clip.top));
    else
        q->painter.setClipping(false);
}

// Brushes compare by what they paint: a solid brush by its colour alone.
bool SameBrush(const DcBrush& a, const DcBrush& b)
{
    if (a.style != b.style || a.color != b.color)
        return false;
    if (a.style == kBrushSolid || a.style == kBrushNull)
        return true;
    return a.hatch == b.hatch && a.bits == b.bits && (a.style != kBrushColorPattern || a.colors == b.colors);
}

bool SameMapping(const DcState& a, const DcState& b)
{
    return a.mapMode == b.mapMode && a.windowExt == b.windowExt && a.viewportExt == b.viewportExt;
}

// Brings the painter up to the Dc state, group by group, keeping in shown what
// it was given; false when the raster mode draws nothing.
bool Apply(Dc* dc)
{
    QtDc* q = Self(dc);
    // The painter draws over what is queued.
    Flush(q);
    const DcState& s = dc->state;
    if (s.rop2 == kR2Nop)
        return false;
    DcState& shown = q->shown;
    const bool all = !q->applied;
    const bool background = all || shown.bkMode != s.bkMode || shown.bkColor != s.bkColor;
    if (all || !(shown.pen == s.pen) || !SameMapping(shown, s)) {
        q->painter.setPen(ToQPen(dc));
        shown.pen = s.pen;
        shown.mapMode = s.mapMode;
        shown.windowExt = s.windowExt;
        shown.viewportExt = s.viewportExt;
    }
    if (all || background || !SameBrush(shown.brush, s.brush) || shown.textColor != s.textColor) {
        q->painter.setBrush(ToQBrush(dc));
        shown.brush = s.brush;
        shown.textColor = s.textColor;
    }
    if (background) {
        q->painter.setBackgroundMode(s.bkMode == kBkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
        q->painter.setBackground(QBrush(ToQColor(s.bkColor)));
        shown.bkMode = s.bkMode;
        shown.bkColor = s.bkColor;
    }
    if (all || shown.rop2 != s.rop2) {
        q->painter.setCompositionMode(s.rop2 >= 1 && s.rop2 <= 16 ? kRop2Modes[s.rop2] : QPainter::CompositionMode_Source);
        shown.rop2 = s.rop2;
    }
    if (all || shown.clipped != s.clipped || !(shown.clip == s.clip)) {
        ApplyClip(q, s);
        shown.clipped = s.clipped;
        shown.clip = s.clip;
    }
    if (all || !(shown.brushOrg == s.brushOrg)) {
        q->painter.setBrushOrigin(s.brushOrg.x, s.brushOrg.y);
        shown.brushOrg = s.brushOrg;
    }
    q->applied = true;
    return true;
}

// The box of an outlined shape: Qt's outline of QRect(x, y, w, h) covers w + 1
// pixels, so the box loses one to end at right - 1; a shape without an outline
// fills exactly w pixels.
QRect ShapeBox(const Dc* dc, DcRect r)
{
    const int outline = dc->state.pen.style == kPenNull ? 0 : 1;
    return QRect(r.left, r.top, r.right - r.left - outline, r.bottom - r.top - outline);
}

QPolygon ToQPolygon(std::span<const DcPoint> points)
{
    QPolygon polygon(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        polygon.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    return polygon;
}

// Qt's thin lines leave out the end with the larger major coordinate, whichever
// way they run, so a line running the other way loses its start instead of its
// end. Such a line is drawn clipped to leave out its end's column (x-major) or
// row (y-major), where a thin line has only the end pixel, and its start pixel
// is set on its own; the pen stays as it is.
bool RunsBackward(DcPoint from, DcPoint to)
{
    const int32_t dx = to.x - from.x;
    const int32_t dy = to.y - from.y;
    return std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
}

QRect WithoutEnd(DcPoint from, DcPoint to)
{
    if (std::abs(to.x - from.x) >= std::abs(to.y - from.y))
        return QRect(QPoint(to.x + 1, std::min(from.y, to.y)), QPoint(from.x, std::max(from.y, to.y)));
    return QRect(QPoint(std::min(from.x, to.x), to.y + 1), QPoint(std::max(from.x, to.x), from.y));
}

DcRect Intersect(DcRect a, DcRect b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(DcRect r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The pixels a drawing call may write: the image, within the clip.
DcRect DrawableRect(const QtDc* q, const DcState& s)
{
    const DcRect r = {0, 0, q->imageWidth, q->imageHeight};
    return s.clipped ? Intersect(r, s.clip) : r;
}

// Queues a direct write, making what is queued first when there is no room
// for it; false when there is still none, and the painter has to draw it.
template <typename Add>
bool Queue(QtDc* q, Add add)
{
    if (!add(&q->queue)) {
        Flush(q);
        if (!add(&q->queue))
            return false;
    }
    if (q->queue.share == RasterShare::kWanted)
        RasterQueueShare(&q->queue, RowsOf(q));
    return true;
}

// Solid lines of a thin pen are written into the image rows with the pixels the
// painter gives them (see raster_line.h), under any binary raster mode: a line
// sets each of its pixels once. False, with clip untouched, when the painter
// has to draw them.
bool ThinPenDirect(Dc* dc, DcRect* clip)
{
    const DcState& s = dc->state;
    QtDc* q = Self(dc);
    const bool solid = s.pen.style == kPenSolid || s.pen.style == kPenInsideFrame;
    if (!WritesRows(q) || !solid || DcDevicePenWidth(dc) > 1 || s.rop2 < kR2Black || s.rop2 > kR2White)
        return false;
    *clip = DrawableRect(q, s);
    return true;
}

// Queues the line and, when it runs backward, its start pixel: both or neither.
bool QueueThinLine(Dc* dc, const DcRect& clip, DcPoint from, DcPoint to, bool withStart)
{
    const int32_t rop2 = dc->state.rop2;
    const uint32_t pen = RgbOf(dc->state.pen.color);
    return Queue(Self(dc), [&](RasterQueue* queue) {
        if (!withStart)
            return RasterQueueLine(queue, clip, from, to, rop2, pen);
        return RasterQueueReserve(queue, 2) && RasterQueueLine(queue, clip, from, to, rop2, pen) &&
               RasterQueuePixel(queue, clip, from, rop2, pen);
    });
}

// A line running backward is drawn as below, with its start pixel and without
// its end's column or row.
bool ThinLineDirect(Dc* dc, DcPoint from, DcPoint to)
{
    DcRect clip;
    if (!ThinPenDirect(dc, &clip))
        return false;
    if (!RunsBackward(from, to))
        return QueueThinLine(dc, clip, from, to, false);
    const QRect kept = WithoutEnd(from, to);
    clip = Intersect(clip, {kept.left(), kept.top(), kept.right() + 1, kept.bottom() + 1});
    return IsEmpty(clip) || QueueThinLine(dc, clip, from, to, true);
}

// A polyline of one segment, the form segments are drawn in, is the painter's
// line whichever way it runs. Longer ones join their segments as the painter
// does, and stay with it.
bool ThinSegmentDirect(Dc* dc, std::span<const DcPoint> points)
{
    DcRect clip;
    if (points.size() != 2 || points[0] == points[1] || !ThinPenDirect(dc, &clip))
        return false;
    return QueueThinLine(dc, clip, points[0], points[1], false);
}

// ---- Thin lines on a scaled image
//
// The painter would stroke a thin line there with a pen as wide as the ratio,
// a path many times slower than a line. On a ratio of eighths the line is
// drawn in image pixels instead: between the image pixels its ends fall in,
// as a one-pixel line with the ends LineTo and a polyline keep at the ratio
// 1, and beside it as many more as make it as thick across its major axis as
// the ratio rounds to, about where that wider pen would be. The direct writes
// and the painter (on the same rows, unscaled) both draw it so.

int64_t FloorEighths(int64_t eighths)
{
    return (eighths - (eighths % 8 + 8) % 8) / 8;
}

// The image pixel edge on which a context pixel edge falls, as the painter
// rounds rectangles and clips on a ratio of eighths: the nearest, up at a half.
int32_t ImageEdge(const QtDc* q, int32_t v)
{
    return static_cast<int32_t>(FloorEighths(int64_t{v} * q->eighths + 4));
}

// The image pixels a drawing call may write: the image, within the clip.
DcRect ImageDrawable(const QtDc* q, const DcState& s)
{
    const DcRect r = {0, 0, q->imageWidth, q->imageHeight};
    if (!s.clipped)
        return r;
    return Intersect(r, {ImageEdge(q, s.clip.left), ImageEdge(q, s.clip.top), ImageEdge(q, s.clip.right),
                         ImageEdge(q, s.clip.bottom)});
}

struct ScaledLine {
    DcPoint from;
    DcPoint to;
    DcPoint across;  // from one of its one-pixel lines to the next
    int32_t count;
};

// The image pixel a context point falls in.
DcPoint ImagePixel(const QtDc* q, DcPoint p)
{
    return {static_cast<int32_t>(FloorEighths(int64_t{p.x} * q->eighths)),
            static_cast<int32_t>(FloorEighths(int64_t{p.y} * q->eighths))};
}

ScaledLine ScaleLine(const QtDc* q, DcPoint from, DcPoint to)
{
    ScaledLine line = {ImagePixel(q, from), ImagePixel(q, to), {0, 0},
                       std::max(1, static_cast<int32_t>(std::lround(q->ratio)))};
    const bool xMajor = std::abs(line.to.x - line.from.x) >= std::abs(line.to.y - line.from.y);
    (xMajor ? line.across.y : line.across.x) = 1;
    const DcPoint back = {line.across.x * (line.count / 2), line.across.y * (line.count / 2)};
    line.from = {line.from.x - back.x, line.from.y - back.y};
    line.to = {line.to.x - back.x, line.to.y - back.y};
    return line;
}

DcPoint Beside(DcPoint p, DcPoint across, int32_t k)
{
    return {p.x + across.x * k, p.y + across.y * k};
}

// Whether the thin line is drawn in image pixels.
bool ScaledThinPen(const Dc* dc)
{
    const DcState& s = dc->state;
    const QtDc* q = static_cast<const QtDc*>(dc->target);
    const bool solid = s.pen.style == kPenSolid || s.pen.style == kPenInsideFrame;
    return q->eighths != 0 && solid && DcDevicePenWidth(dc) <= 1 && s.rop2 >= kR2Black && s.rop2 <= kR2White;
}

// The painter on the image's rows in their own pixels, with the pen, mode
// and clip of a thin line.
QPainter& RowPainter(Dc* dc, const DcRect& clip)
{
    QtDc* q = Self(dc);
    uint8_t* bits = q->image.bits();
    if (q->rows.constBits() != bits) {
        if (q->rowPainter.isActive())
            q->rowPainter.end();
        q->rows = QImage(bits, q->imageWidth, q->imageHeight, q->image.bytesPerLine(), QImage::Format_RGB32);
        q->rowPainter.begin(&q->rows);
        q->rowPainter.setRenderHint(QPainter::Antialiasing, false);
    }
    QPainter& p = q->rowPainter;
    QPen pen(ToQColor(dc->state.pen.color));
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setCompositionMode(kRop2Modes[dc->state.rop2]);
    p.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    return p;
}

// One of the one-pixel lines through the row painter, as QtLine draws one.
void PaintThinLine(QPainter& p, const DcRect& clip, DcPoint from, DcPoint to, bool lineTo)
{
    if (!lineTo || !RunsBackward(from, to)) {
        p.drawLine(from.x, from.y, to.x, to.y);
        return;
    }
    const QRect kept = WithoutEnd(from, to) & QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    if (kept.isEmpty())
        return;
    p.setClipRect(kept);
    p.drawLine(from.x, from.y, to.x, to.y);
    p.fillRect(from.x, from.y, 1, 1, p.pen().color());
    p.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
}

// Draws the thin line in image pixels, LineTo's (lineTo) or a polyline's of
// one segment; false when it is not drawn so.
bool ScaledThinLine(Dc* dc, DcPoint from, DcPoint to, bool lineTo)
{
    QtDc* q = Self(dc);
    if (!ScaledThinPen(dc) || !Unmoved(q))
        return false;
    const ScaledLine line = ScaleLine(q, from, to);
    const DcRect clip = ImageDrawable(q, dc->state);
    if (IsEmpty(clip))
        return true;
    if (q->direct) {
        const int32_t rop2 = dc->state.rop2;
        const uint32_t pen = RgbOf(dc->state.pen.color);
        const bool queued = Queue(q, [&](RasterQueue* queue) {
            if (!RasterQueueReserve(queue, static_cast<size_t>(2 * line.count)))
                return false;
            bool made = true;
            for (int32_t k = 0; k < line.count && made; ++k) {
                const DcPoint a = Beside(line.from, line.across, k), b = Beside(line.to, line.across, k);
                if (!lineTo || !RunsBackward(a, b)) {
                    made = RasterQueueLine(queue, clip, a, b, rop2, pen);
                    continue;
                }
                const QRect kept = WithoutEnd(a, b);
                const DcRect within = Intersect(clip, {kept.left(), kept.top(), kept.right() + 1, kept.bottom() + 1});
                made = IsEmpty(within) || (RasterQueueLine(queue, within, a, b, rop2, pen) &&
                                           RasterQueuePixel(queue, within, a, rop2, pen));
            }
            return made;
        });
        if (queued)
            return true;
    }
    Flush(q);
    QPainter& p = RowPainter(dc, clip);
    for (int32_t k = 0; k < line.count; ++k)
        PaintThinLine(p, clip, Beside(line.from, line.across, k), Beside(line.to, line.across, k), lineTo);
    return true;
}

void QtLine(Dc* dc, DcPoint from, DcPoint to)
{
    // GDI draws nothing for a line that ends where it starts.
    if (from == to || dc->state.rop2 == kR2Nop || ThinLineDirect(dc, from, to) ||
        ScaledThinLine(dc, from, to, true) || !Apply(dc))
        return;
    QPainter& p = Self(dc)->painter;
    const QPen& pen = p.pen();
    if (pen.widthF() > 1 || pen.style() != Qt::SolidLine || !RunsBackward(from, to)) {
        p.drawLine(from.x, from.y, to.x, to.y);
        return;
    }
    const DcState& s = dc->state;
    QRect clip = WithoutEnd(from, to);
    if (s.clipped)
        clip &= QRect(s.clip.left, s.clip.top, s.clip.right - s.clip.left, s.clip.bottom - s.clip.top);
    if (clip.isEmpty())
        return;
    p.setClipRect(clip);
    p.drawLine(from.x, from.y, to.x, to.y);
    p.fillRect(from.x, from.y, 1, 1, pen.color());
    ApplyClip(Self(dc), s);
}

void QtPolyline(Dc* dc, std::span<const DcPoint> points)
{
    if (dc->state.rop2 == kR2Nop || ThinSegmentDirect(dc, points) ||
        (points.size() == 2 && points[0] != points[1] && ScaledThinLine(dc, points[0], points[1], false)) ||
        !Apply(dc))
        return;
    Self(dc)->painter.drawPolyline(ToQPolygon(points));
}

void QtRectangle(Dc* dc, DcRect r)
{
    if (r.right <= r.left || r.bottom <= r.top || !Apply(dc))
        return;
    Self(dc)->painter.drawRect(ShapeBox(dc, r));
}

void QtArc(Dc* dc, DcRect box, double startDegrees, double spanDegrees, DcArcKind kind)
{
    if (box.right <= box.left || box.bottom <= box.top || !Apply(dc))
        return;
    // Qt's angles are sixteenths of a degree, counter-clockwise on the screen.
    const int start = static_cast<int>(std::lround(startDegrees * 16));
    const int span = static_cast<int>(std::lround(spanDegrees * 16));
    QPainter& p = Self(dc)->painter;
    const QRect r = ShapeBox(dc, box);
    if (kind == kArcPie)
        p.drawPie(r, start, span);
    else if (kind == kArcChord)
        p.drawChord(r, start, span);
    else
        p.drawArc(r, start, span);
}

// What the polygon marks in the box: its fill, its outline or both, as opaque
// pixels (the painter's fastest format).
QImage PolygonMask(const QPolygon& polygon, QRect box, const QPen& pen, bool fill, bool outline, Qt::FillRule rule)
{
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(-box.topLeft());
    painter.setPen(outline ? pen : QPen(Qt::NoPen));
    painter.setBrush(fill ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
    painter.drawPolygon(polygon, rule);
    return mask;
}

// The mode applied to the box's pixels that the mask marks; a select rather
// than a branch, so that the loop vectorises.
void ApplyMask(QImage* image, QRect box, const QImage& mask, RasterRop rop)
{
    uint8_t* bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (int y = 0; y < box.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(bits + (box.top() + y) * stride) + box.left();
        const auto* marked = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            const uint32_t keep = marked[x] == 0 ? ~0u : 0u;
            line[x] = (line[x] & keep) | (RasterRopApply(rop, line[x]) & ~keep);
        }
    }
}

// Operations that give the same result when applied twice: for them a pixel
// marked once stands for one the painter's strokes reach twice (crossings).
bool Rop2Idempotent(int32_t rop2)
{
    switch (rop2) {
    case kR2Black:
    case kR2White:
    case kR2NotCopyPen:
    case kR2MaskPen:
    case kR2MergePen:
    case kR2MaskNotPen:
    case kR2MergeNotPen:
        return true;
    default:
        return false;
    }
}

// Ellipses in solid colours with a thin pen or none are written into the image
// rows directly (the painter strokes them as paths, many times slower). Under
// a raster mode other than copy the pixels must come out as the painter's fill
// followed by its outline would leave them: the mode idempotent and the
// outline, where there is one, in the brush's colour. False leaves the
// ellipse to the painter.
bool RasterEllipseDirect(Dc* dc, DcRect r)
{
    const DcState& s = dc->state;
    const bool outline = s.pen.style != kPenNull;
    const bool fill = s.brush.style == kBrushSolid;
    const bool thinPen = !outline || ((s.pen.style == kPenSolid || s.pen.style == kPenInsideFrame) &&
                                      DcDevicePenWidth(dc) <= 1);
    if (!thinPen || (!fill && s.brush.style != kBrushNull) || s.rop2 < kR2Black || s.rop2 > kR2White)
        return false;
    const bool oneColour = !outline || !fill || s.pen.color == s.brush.color;
    if (s.rop2 != kR2CopyPen && !(Rop2Idempotent(s.rop2) && oneColour))
        return false;
    QtDc* q = Self(dc);
    if (!WritesRows(q) || !RasterEllipseFits(r))
        return false;
    const DcRect clip = DrawableRect(q, s);
    const RasterEllipseStyle style = {.outline = outline, .penRgb = RgbOf(s.pen.color), .fill = fill,
                                      .brushRgb = RgbOf(s.brush.color), .rop2 = s.rop2};
    return Queue(q, [&](RasterQueue* queue) { return RasterQueueEllipse(queue, clip, r, style); });
}

// ---- Small shapes on a scaled image
//
// The painter strokes an outline there as a path, many times slower than the
// shape's pixels are written. On a ratio of eighths a shape of the same box
// size falls on one of 64 places within an image pixel, and the painter gives
// it the same pixels at each place of that kind; a shape's interior and outline
// are drawn by the painter once for each, kept as a stamp and written where
// it falls, the interior first, then the outline, under the raster mode. The
// painter fills some pixels of a flat interior twice; under the modes that a
// second application undoes (XOR, NOT) the stamp keeps the pixels it leaves
// changed, under those that a second one leaves alone the pixels it reaches.
// The modes for which twice is neither once nor never stay with the painter,
// and so do shapes that reach the edge of the image or of the clip, which it
// fills otherwise there.

constexpr int32_t kStampMaxSide = 96;             // context pixels of a box
constexpr int64_t kStampMostBytes = int64_t{8} << 20;  // of all a context keeps

enum : uint8_t { kStampEllipse = 0 };

struct StampKind {
    uint8_t shape;
    bool outline;
    bool fill;
    bool parity;  // pixels changed, else reached
    bool opaque;  // the background mode
};

// What the painter's drawing of a stamp depends on, besides the ratio.
uint64_t StampKey(const StampKind& kind, QRect box, int32_t phaseX, int32_t phaseY)
{
    return uint64_t{kind.shape} | uint64_t{kind.outline} << 4 | uint64_t{kind.fill} << 5 |
           uint64_t{kind.parity} << 6 | uint64_t{kind.opaque} << 7 | uint64_t(phaseX) << 8 | uint64_t(phaseY) << 16 |
           uint64_t(box.width()) << 24 | uint64_t(box.height()) << 40;
}

// The modes whose second application undoes the first.
bool Rop2Undone(int32_t rop2)
{
    return rop2 == kR2Not || rop2 == kR2XorPen || rop2 == kR2NotXorPen;
}

// The marked pixels of the scratch image as rows of spans from its left,
// rows [top, bottom) and columns from `left`.
void MarkedSpans(const QImage& marks, int32_t left, int32_t top, int32_t bottom, RasterStampPart* part, int64_t* pixels)
{
    part->rows.assign(1, 0);
    for (int32_t y = top; y < bottom; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(marks.constScanLine(y));
        for (int32_t x = left; x < marks.width();) {
            if (line[x] == 0) {
                ++x;
                continue;
            }
            const int32_t from = x;
            while (x < marks.width() && line[x] != 0)
                ++x;
            part->spans.push_back({static_cast<int16_t>(from - left), static_cast<int16_t>(x - left)});
            *pixels += x - from;
        }
        part->rows.push_back(static_cast<uint32_t>(part->spans.size()));
    }
}

// The rows and columns the scratch image has marked.
QRect MarkedBounds(const QImage& marks)
{
    int32_t left = marks.width(), right = 0, top = marks.height(), bottom = 0;
    for (int32_t y = 0; y < marks.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(marks.constScanLine(y));
        for (int32_t x = 0; x < marks.width(); ++x) {
            if (line[x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    return right > left ? QRect(left, top, right - left, bottom - top) : QRect();
}

// The painter draws the shape's parts, as it would on the image at the box,
// into a scratch image whose origin is the image pixel `origin`, under a mode
// that marks the pixels the stamp keeps: the interior with the outline's pen
// in a colour that leaves nothing, so that it is filled as it is beside an
// outline, then the outline alone; null when it does not fit there. The
// stamp's top left is given from `origin`.
std::unique_ptr<RasterStamp> MakeStamp(Dc* dc, QRect box, DcPoint origin, const StampKind& kind)
{
    const bool outline = kind.outline, fill = kind.fill;
    QtDc* q = Self(dc);
    const qreal r = q->ratio;
    const int32_t margin = static_cast<int32_t>(std::ceil(r)) + 2;
    const int32_t side = static_cast<int32_t>(std::ceil((std::max(box.width(), box.height()) + 2) * r)) + 2 * margin;
    if (q->stampScratch.width() < side || q->stampScratch.height() < side)
        q->stampScratch = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    if (q->stampScratch.isNull())
        return nullptr;
    const QPen pen = ToQPen(dc);
    QImage marks[2];
    for (int part = 0; part < 2; ++part) {
        const bool drawn = part == 0 ? fill : outline;
        if (!drawn)
            continue;
        q->stampScratch.fill(0);
        QPainter p(&q->stampScratch);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setCompositionMode(kind.parity ? QPainter::RasterOp_SourceXorDestination
                                         : QPainter::RasterOp_SourceOrDestination);
        // An opaque background takes the painter's other way to fill.
        p.setBackgroundMode(kind.opaque ? Qt::OpaqueMode : Qt::TransparentMode);
        p.setTransform(QTransform(r, 0, 0, r, -(origin.x - margin), -(origin.y - margin)));
        QPen stroke = pen;
        stroke.setColor(part == 0 ? QColor(0, 0, 0, 0) : QColor(Qt::white));
        p.setPen(outline ? stroke : QPen(Qt::NoPen));
        p.setBrush(part == 0 ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
        p.drawEllipse(box);
        p.end();
        marks[part] = q->stampScratch.copy(0, 0, side, side);
    }
    QRect bounds;
    for (const QImage& m : marks) {
        if (!m.isNull())
            bounds |= MarkedBounds(m);
    }
    auto stamp = std::make_unique<RasterStamp>();
    if (bounds.isEmpty())
        bounds = QRect(margin, margin, 0, 0);
    // Marks that reach the scratch image's edge would have been cut.
    else if (bounds.left() == 0 || bounds.top() == 0 || bounds.right() >= side - 1 || bounds.bottom() >= side - 1)
        return nullptr;
    stamp->width = bounds.width();
    stamp->height = bounds.height();
    for (int part = 0; part < 2; ++part) {
        RasterStampPart& into = part == 0 ? stamp->fill : stamp->outline;
        if (marks[part].isNull())
            into.rows.assign(static_cast<size_t>(stamp->height) + 1, 0);
        else
            MarkedSpans(marks[part], bounds.left(), bounds.top(), bounds.bottom() + 1, &into, &stamp->pixels);
    }
    stamp->offset = {bounds.left() - margin, bounds.top() - margin};
    return stamp;
}

// Writes the ellipse as its stamp; false when it is left to the painter
// (patterned brushes, styled or wide pens, boxes too large to keep).
bool StampShape(Dc* dc, uint8_t shape, DcRect r)
{
    const DcState& s = dc->state;
    QtDc* q = Self(dc);
    const bool outline = s.pen.style != kPenNull;
    const bool fill = s.brush.style == kBrushSolid;
    const bool thinPen = !outline || ((s.pen.style == kPenSolid || s.pen.style == kPenInsideFrame) &&
                                      DcDevicePenWidth(dc) <= 1);
    const bool modeKept = s.rop2 == kR2CopyPen || Rop2Idempotent(s.rop2) || Rop2Undone(s.rop2);
    if (q->eighths == 0 || !q->direct || !Unmoved(q) || !thinPen || (!fill && s.brush.style != kBrushNull) ||
        !modeKept || (!outline && !fill))
        return false;
    const QRect box = ShapeBox(dc, r);
    if (box.width() < 0 || box.height() < 0 || box.width() > kStampMaxSide || box.height() > kStampMaxSide)
        return false;
    const int64_t x = int64_t{box.left()} * q->eighths, y = int64_t{box.top()} * q->eighths;
    const DcPoint origin = {static_cast<int32_t>(FloorEighths(x)), static_cast<int32_t>(FloorEighths(y))};
    const StampKind kind = {.shape = shape, .outline = outline, .fill = fill, .parity = Rop2Undone(s.rop2),
                            .opaque = s.bkMode == kBkOpaque};
    const uint64_t key = StampKey(kind, box, static_cast<int32_t>(x - 8 * int64_t{origin.x}),
                                  static_cast<int32_t>(y - 8 * int64_t{origin.y}));
    auto found = q->stamps.find(key);
    if (found == q->stamps.end()) {
        // The stamps are let go only when no queued command uses them.
        if (q->stampBytes > kStampMostBytes) {
            Flush(q);
            q->stamps.clear();
            q->stampBytes = 0;
        }
        std::unique_ptr<RasterStamp> made = MakeStamp(dc, box, origin, kind);
        if (!made)
            return false;
        q->stampBytes += static_cast<int64_t>(sizeof(RasterStamp) +
                                               (made->fill.rows.size() + made->outline.rows.size()) * 4 +
                                               (made->fill.spans.size() + made->outline.spans.size()) * 4);
        found = q->stamps.emplace(key, std::move(made)).first;
    }
    const RasterStamp* stamp = found->second.get();
    const DcRect clip = ImageDrawable(q, s);
    const DcPoint at = {origin.x + stamp->offset.x, origin.y + stamp->offset.y};
    // The painter fills a shape that reaches the edge of the image or of the
    // clip otherwise.
    const DcRect within = {clip.left + 1, clip.top + 1, clip.right - 1, clip.bottom - 1};
    if (at.x < within.left || at.y < within.top || at.x + stamp->width > within.right ||
        at.y + stamp->height > within.bottom)
        return IsEmpty(Intersect(clip, {at.x, at.y, at.x + stamp->width, at.y + stamp->height}));
    const RasterEllipseStyle style = {.outline = outline, .penRgb = RgbOf(s.pen.color), .fill = fill,
                                      .brushRgb = RgbOf(s.brush.color), .rop2 = s.rop2};
    return Queue(q, [&](RasterQueue* queue) { return RasterQueueStamp(queue, clip, at, stamp, style); });
}

void QtEllipse(Dc* dc, DcRect r)
{
    if (r.right <= r.left || r.bottom <= r.top || dc->state.rop2 == kR2Nop || RasterEllipseDirect(dc, r) ||
        StampShape(dc, kStampEllipse, r) || !Apply(dc))
        return;
    Self(dc)->painter.drawEllipse(ShapeBox(dc, r));
}

// Qt fills and strokes polygons under a raster operation many times slower
// than plainly. A polygon in solid colours is drawn plainly into masks of its
// box instead, and the operation applied to the marked pixels here: the fill
// first, then the outline over it, as the painter would. False when the
// painter has to do it (patterned brushes, styled pens with their gaps,
// operations that strokes crossing themselves would apply twice).
bool RasterOpPolygon(Dc* dc, const QPolygon& polygon, Qt::FillRule rule)
{
    const DcState& s = dc->state;
    const bool plainPen = s.pen.style == kPenSolid || s.pen.style == kPenNull;
    const bool plainBrush = s.brush.style == kBrushSolid || s.brush.style == kBrushNull;
    QtDc* q = Self(dc);
    if (!Rop2Idempotent(s.rop2) || !plainPen || !plainBrush || q->ratio != 1)
        return false;
    const int margin = DcDevicePenWidth(dc) + 1;
    QRect box = polygon.boundingRect().adjusted(-margin, -margin, margin, margin) & q->image.rect();
    if (s.clipped)
        box &= QRect(s.clip.left, s.clip.top, s.clip.right - s.clip.left, s.clip.bottom - s.clip.top);
    if (box.isEmpty())
        return true;
    const QPen pen = q->painter.pen();
    const bool fill = s.brush.style == kBrushSolid, outline = s.pen.style == kPenSolid;
    const RasterRop brushRop = RasterRopMake(s.rop2, RgbOf(s.brush.color));
    // An outline in the brush's colour marks the same mask: the operation
    // applied twice is applied once.
    if (fill && outline && s.pen.color == s.brush.color) {
        ApplyMask(&q->image, box, PolygonMask(polygon, box, pen, true, true, rule), brushRop);
        return true;
    }
    if (fill)
        ApplyMask(&q->image, box, PolygonMask(polygon, box, pen, true, false, rule), brushRop);
    if (outline)
        ApplyMask(&q->image, box, PolygonMask(polygon, box, pen, false, true, rule),
                  RasterRopMake(s.rop2, RgbOf(s.pen.color)));
    return true;
}

void QtPolygon(Dc* dc, std::span<const DcPoint> points)
{
    if (!Apply(dc))
        return;
    const QPolygon polygon = ToQPolygon(points);
    const Qt::FillRule rule = dc->state.polyFillMode == kFillWinding ? Qt::WindingFill : Qt::OddEvenFill;
    if (!RasterOpPolygon(dc, polygon, rule))
        Self(dc)->painter.drawPolygon(polygon, rule);
}

QRect ToQRect(DcRect r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A context rectangle in the pixels of an image of that ratio.
QRect ToImageRect(DcRect r, qreal ratio)
{
    const auto scaled = [ratio](int32_t v) { return static_cast<int>(std::lround(v * ratio)); };
    return QRect(QPoint(scaled(r.left), scaled(r.top)), QPoint(scaled(r.right) - 1, scaled(r.bottom) - 1));
}

// Block transfers set their own composition mode; the next shape brings back
// the raster mode.
void EndTransfer(QtDc* q)
{
    q->shown.rop2 = -1;
}

// The colour a patterned brush gives a device pixel, as ToQBrush paints it;
// false where a transparent hatch leaves the pixel alone.
bool PatternAt(const DcState& s, int32_t x, int32_t y, uint32_t* rgb)
{
    const DcBrush& b = s.brush;
    const int32_t px = ((x - s.brushOrg.x) % 8 + 8) % 8;
    const int32_t py = ((y - s.brushOrg.y) % 8 + 8) % 8;
    ColorRef c = 0;
    if (b.style == kBrushColorPattern) {
        c = b.colors[static_cast<size_t>(py * 8 + px)];
    } else {
        const bool zero = (b.bits[static_cast<size_t>(py)] & (0x80 >> px)) == 0;
        if (b.style == kBrushHatched && !zero && s.bkMode == kBkTransparent)
            return false;
        c = b.style == kBrushHatched ? (zero ? b.color : s.bkColor) : (zero ? s.textColor : s.bkColor);
    }
    *rgb = RgbOf(c);
    return true;
}

uint32_t CombinePattern(uint32_t rop, uint32_t p, uint32_t d)
{
    switch (rop) {
    case kRopPatCopy:
        return p;
    case kRopPatInvert:
        return p ^ d;
    case kRopPatAndDst:
        return p & d;
    case kRopPatOrDst:
        return p | d;
    case kRopNotPatAndDst:
        return ~p & d;
    default:
        return d;
    }
}

bool QtReadPixels(Dc* dc, DcRect rect, std::span<uint32_t> pixels);
bool QtWritePixels(Dc* dc, DcRect rect, std::span<const uint32_t> pixels);

// Patterned brushes are combined with the destination pixel by pixel: Qt's
// raster operations do not apply to texture brushes.
bool PatternBlt(Dc* dc, DcRect r, uint32_t rop)
{
    const DcState& s = dc->state;
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, dc->width), std::min(r.bottom, dc->height)};
    if (s.clipped)
        r = {std::max(r.left, s.clip.left), std::max(r.top, s.clip.top), std::min(r.right, s.clip.right),
             std::min(r.bottom, s.clip.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        return true;
    const int32_t w = r.right - r.left;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(r.bottom - r.top));
    QtReadPixels(dc, r, pixels);
    size_t i = 0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x, ++i) {
            uint32_t p = 0;
            if (PatternAt(s, x, y, &p))
                pixels[i] = CombinePattern(rop, p, pixels[i]) & 0xFFFFFFu;
        }
    }
    return QtWritePixels(dc, r, pixels);
}

// A solid fill in copy mode, the erasing of every frame, is written into the
// rows as the painter fills it.
bool SolidFillDirect(Dc* dc, DcRect rect)
{
    QtDc* q = Self(dc);
    if (!WritesRows(q))
        return false;
    const DcRect clip = DrawableRect(q, dc->state);
    const uint32_t rgb = RgbOf(dc->state.brush.color);
    return Queue(q, [&](RasterQueue* queue) { return RasterQueueFill(queue, clip, rect, rgb); });
}

bool QtPatBlt(Dc* dc, DcRect rect, uint32_t rop)
{
    const Rop3Mode* row = FindRop(kPatternRops, rop);
    if (!row)
        return false;
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return true;
    const bool patterned = rop != kRopDstInvert && rop != kRopBlackness && rop != kRopWhiteness;
    const int32_t style = dc->state.brush.style;
    if (patterned && style == kBrushNull)
        return true;
    if (patterned && style != kBrushSolid)
        return PatternBlt(dc, rect, rop);
    QtDc* q = Self(dc);
    if (rop == kRopPatCopy && SolidFillDirect(dc, rect))
        return true;
    const int32_t rop2 = dc->state.rop2;
    dc->state.rop2 = kR2CopyPen;
    Apply(dc);
    dc->state.rop2 = rop2;
    q->painter.setCompositionMode(row->mode);
    q->painter.fillRect(ToQRect(rect), patterned ? ToQColor(dc->state.brush.color) : QColor(Qt::black));
    EndTransfer(q);
    return true;
}

bool QtStretchBlt(Dc* dc, DcRect to, Dc* source, DcRect from, uint32_t rop)
{
    const Rop3Mode* row = FindRop(kSourceRops, rop);
    const QImage* image = QtDcImage(source);
    if (!row || !image)
        return false;
    if (to.right == to.left || to.bottom == to.top)
        return true;
    QtDc* q = Self(dc);
    Apply(dc);
    // A copy within one image reads a snapshot of the source area first.
    const QImage area = image->copy(ToImageRect(from, image->devicePixelRatio()));
    q->painter.setCompositionMode(row->mode);
    q->painter.drawImage(ToQRect(to), area);
    EndTransfer(q);
    return true;
}

// A scaled image gives each context pixel the colour of its first image pixel.
bool QtReadPixels(Dc* dc, DcRect rect, std::span<uint32_t> pixels)
{
    QtDc* q = Self(dc);
    Flush(q);
    const QImage& image = q->image;
    if (rect.left < 0 || rect.top < 0 || rect.right > dc->width || rect.bottom > dc->height)
        return false;
    const auto at = [q](int32_t v) { return static_cast<int>(v * q->ratio); };
    size_t i = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(at(y)));
        for (int x = rect.left; x < rect.right; ++x)
            pixels[i++] = line[at(x)] & 0xFFFFFFu;
    }
    return true;
}

bool QtWritePixels(Dc* dc, DcRect rect, std::span<const uint32_t> pixels)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    QImage area(w, h, QImage::Format_RGB32);
    if (area.isNull())
        return false;
    size_t i = 0;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(area.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = pixels[i++] | 0xFF000000u;
    }
    QtDc* q = Self(dc);
    Apply(dc);
    q->painter.setClipping(false);
    q->painter.setCompositionMode(QPainter::CompositionMode_Source);
    q->painter.drawImage(rect.left, rect.top, area);
    ApplyClip(q, dc->state);
    EndTransfer(q);
    return true;
}

constexpr DcMethods kQtDcMethods = {
    .line = QtLine,
    .polyline = QtPolyline,
    .rectangle = QtRectangle,
    .ellipse = QtEllipse,
    .arc = QtArc,
    .polygon = QtPolygon,
    .patBlt = QtPatBlt,
    .stretchBlt = QtStretchBlt,
    .readPixels = QtReadPixels,
    .writePixels = QtWritePixels,
};

}  // namespace

Dc* QtDcCreate(int32_t width, int32_t height)
{
    return QtDcCreateScaled(width, height, 1);
}

Dc* QtDcCreateScaled(int32_t width, int32_t height, double ratio)
{
    if (width <= 0 || height <= 0 || !(ratio >= 1) || ratio > kQtDcMaxRatio)
        return nullptr;
    QtDc* q = new (std::nothrow) QtDc;
    if (!q)
        return nullptr;
    q->ratio = ratio;
    if (ratio != 1 && ratio * 8 == std::floor(ratio * 8))
        q->eighths = static_cast<int32_t>(ratio * 8);
    q->image = QImage(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(height * ratio)),
                      QImage::Format_RGB32);
    if (q->image.isNull()) {
        delete q;
        return nullptr;
    }
    q->imageWidth = q->image.width();
    q->imageHeight = q->image.height();
    q->image.setDevicePixelRatio(ratio);
    q->image.fill(0xFF000000u);
    q->painter.begin(&q->image);
    q->painter.setRenderHint(QPainter::Antialiasing, false);
    q->dc = {.methods = &kQtDcMethods, .target = q, .log = nullptr, .width = width, .height = height,
             .bitsPixel = 32, .dpi = 96, .state = DcDefaultState()};
    return &q->dc;
}

std::span<const double> QtDcDashes(int32_t penStyle)
{
    static constexpr double kDash[] = {18, 6};
    static constexpr double kDot[] = {3, 3};
    static constexpr double kDashDot[] = {9, 6, 3, 6};
    static constexpr double kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (penStyle) {
    case kPenDash:
        return kDash;
    case kPenDot:
        return kDot;
    case kPenDashDot:
        return kDashDot;
    case kPenDashDotDot:
        return kDashDotDot;
    default:
        return {};
    }
}

void QtDcFree(Dc* dc)
{
    if (!dc || dc->methods != &kQtDcMethods)
        return;
    QtDc* q = Self(dc);
    Flush(q);
    if (q->rowPainter.isActive())
        q->rowPainter.end();
    q->painter.end();
    delete q;
}

double QtDcRatio(const Dc* dc)
{
    return dc && dc->methods == &kQtDcMethods ? static_cast<const QtDc*>(dc->target)->ratio : 1;
}

const QImage* QtDcImage(const Dc* dc)
{
    if (!dc || dc->methods != &kQtDcMethods)
        return nullptr;
    QtDc* q = static_cast<QtDc*>(dc->target);
    Flush(q);
    return &q->image;
}

ColorRef QtDcPixel(const Dc* dc, int32_t x, int32_t y)
{
    const QImage* image = QtDcImage(dc);
    if (!image || x < 0 || y < 0 || x >= image->width() || y >= image->height())
        return 0;
    const QRgb rgb = image->pixel(x, y);
    return ColorRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

bool QtDcSavePng(const Dc* dc, const char* path)
{
    const QImage* image = QtDcImage(dc);
    return image && image->save(QString::fromLocal8Bit(path), "PNG");
}

void QtDcSetDirect(Dc* dc, bool on)
{
    if (dc && dc->methods == &kQtDcMethods)
        Self(dc)->direct = on;
}

QPainter* QtDcPainter(Dc* dc)
{
    if (!dc || dc->methods != &kQtDcMethods)
        return nullptr;
    QtDc* q = Self(dc);
    const int32_t rop2 = dc->state.rop2;
    dc->state.rop2 = kR2CopyPen;
    Apply(dc);
    dc->state.rop2 = rop2;
    q->painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    q->applied = false;
    q->lent = true;
    return &q->painter;
}
