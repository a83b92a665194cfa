// GDI's drawing as QPainter paths on a vector device, with the raster modes
// worked out in an image of the page (see vector_dc.h). Device pixel (x, y)
// covers [x, x + 1) x [y, y + 1): a shape's points name pixels, so they go to
// the device at the pixels' centres, half a pixel on, and an outline runs
// through the centres of its box's edge pixels, as the image's painter draws
// it.
#include "platform/qt/vector_dc.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/qt/qt_dc.h"
#include "platform/qt/raster_ellipse.h"

namespace {

struct VectorDc {
    Dc dc;
    QPainter* painter = nullptr;
    Dc* page = nullptr;  // the page's image, a Qt context
    bool clipShown = false;  // the painter's clip is the one below
    bool clipped = false;
    DcRect clip = {};
    VectorDcImages images = {};
};

VectorDc* Self(Dc* dc)
{
    return static_cast<VectorDc*>(dc->target);
}

// The page's image, in the context's state.
Dc* Page(Dc* dc)
{
    Dc* page = Self(dc)->page;
    page->state = dc->state;
    return page;
}

enum class ShapeKind { kLine, kPolyline, kRectangle, kEllipse, kArc, kPolygon };

// One shape call as the methods are given it.
struct Shape {
    ShapeKind kind;
    DcPoint from = {};
    DcPoint to = {};
    std::span<const DcPoint> points = {};
    DcRect box = {};
    double start = 0;
    double span = 0;
    DcArcKind arc = kArcOpen;
};

void DrawOnPage(Dc* page, const Shape& s)
{
    const DcMethods& m = *page->methods;
    switch (s.kind) {
    case ShapeKind::kLine:
        m.line(page, s.from, s.to);
        return;
    case ShapeKind::kPolyline:
        m.polyline(page, s.points);
        return;
    case ShapeKind::kRectangle:
        m.rectangle(page, s.box);
        return;
    case ShapeKind::kEllipse:
        m.ellipse(page, s.box);
        return;
    case ShapeKind::kArc:
        m.arc(page, s.box, s.start, s.span, s.arc);
        return;
    case ShapeKind::kPolygon:
        m.polygon(page, s.points);
        return;
    }
}

QColor ToQColor(ColorRef c)
{
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// 0x00RRGGBB, as the page's pixels hold it.
uint32_t RgbOf(ColorRef c)
{
    return static_cast<uint32_t>((ColorRed(c) << 16) | (ColorGreen(c) << 8) | ColorBlue(c));
}

// What the raster mode makes of a colour over a pixel of the page.
ColorRef Combined(int32_t rop2, ColorRef color, uint32_t pixel)
{
    const uint32_t rgb = RasterRopApply(RasterRopMake(rop2, RgbOf(color)), pixel);
    return ColorRgb(static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                    static_cast<int32_t>(rgb & 0xFF));
}

// Modes whose result does not depend on the page beneath.
bool DestinationFree(int32_t rop2)
{
    return rop2 == kR2CopyPen || rop2 == kR2NotCopyPen || rop2 == kR2Black || rop2 == kR2White;
}

void ApplyClip(VectorDc* v)
{
    const DcState& s = v->dc.state;
    if (v->clipShown && v->clipped == s.clipped && (!s.clipped || v->clip == s.clip))
        return;
    if (s.clipped)
        v->painter->setClipRect(QRect(s.clip.left, s.clip.top, s.clip.right - s.clip.left, s.clip.bottom - s.clip.top));
    else
        v->painter->setClipping(false);
    v->clipShown = true;
    v->clipped = s.clipped;
    v->clip = s.clip;
}

QPointF Centre(DcPoint p)
{
    return {p.x + 0.5, p.y + 0.5};
}

QPolygonF Centres(std::span<const DcPoint> points)
{
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const DcPoint& p : points)
        polygon.append(Centre(p));
    return polygon;
}

// An outline runs through the centres of the box's edge pixels and the fill
// reaches it; without an outline the fill covers the box's pixels.
QRectF BoxOf(const DcRect& r, bool outline)
{
    if (!outline)
        return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return QRectF(r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
}

// One pixel wide for widths 0 and 1, with flat ends; wide pens have round
// ends and joins and no dashes, as GDI's.
QPen DevicePen(const Dc* dc, ColorRef color)
{
    const DcPen& p = dc->state.pen;
    if (p.style == kPenNull)
        return QPen(Qt::NoPen);
    const int32_t width = DcDevicePenWidth(dc);
    const bool thin = width <= 1;
    QPen pen(QBrush(ToQColor(color)), std::max(width, 1), Qt::SolidLine, thin ? Qt::FlatCap : Qt::RoundCap,
             thin ? Qt::MiterJoin : Qt::RoundJoin);
    const std::span<const double> dashes = QtDcDashes(p.style);
    if (thin && !dashes.empty())
        pen.setDashPattern(QList<qreal>(dashes.begin(), dashes.end()));
    return pen;
}

QPainterPath ArcPath(const QRectF& box, const Shape& s)
{
    QPainterPath path;
    if (s.arc == kArcPie) {
        path.moveTo(box.center());
        path.arcTo(box, s.start, s.span);
        path.closeSubpath();
        return path;
    }
    path.arcMoveTo(box, s.start);
    path.arcTo(box, s.start, s.span);
    if (s.arc == kArcChord)
        path.closeSubpath();
    return path;
}

bool Fills(const Shape& s)
{
    return s.kind != ShapeKind::kLine && s.kind != ShapeKind::kPolyline &&
           !(s.kind == ShapeKind::kArc && s.arc == kArcOpen);
}

// The shape on the device in copy mode, its outline and fill in these colours.
void DrawOnDevice(VectorDc* v, const Shape& s, ColorRef penColor, ColorRef brushColor)
{
    QPainter* p = v->painter;
    const DcState& state = v->dc.state;
    ApplyClip(v);
    p->setPen(DevicePen(&v->dc, penColor));
    const bool filled = Fills(s) && state.brush.style != kBrushNull;
    p->setBrush(filled ? QBrush(ToQColor(brushColor)) : QBrush(Qt::NoBrush));
    const bool outline = state.pen.style != kPenNull;
    switch (s.kind) {
    case ShapeKind::kLine:
        p->drawLine(Centre(s.from), Centre(s.to));
        return;
    case ShapeKind::kPolyline:
        p->drawPolyline(Centres(s.points));
        return;
    case ShapeKind::kRectangle:
        p->drawRect(BoxOf(s.box, outline));
        return;
    case ShapeKind::kEllipse:
        p->drawEllipse(BoxOf(s.box, outline));
        return;
    case ShapeKind::kArc:
        p->drawPath(ArcPath(BoxOf(s.box, outline), s));
        return;
    case ShapeKind::kPolygon:
        p->drawPolygon(Centres(s.points), state.polyFillMode == kFillWinding ? Qt::WindingFill : Qt::OddEvenFill);
        return;
    }
}

bool IsEmpty(const DcRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

DcRect Ordered(const DcRect& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// The part of a rectangle that drawing can reach: on the page, within the clip.
DcRect Drawable(VectorDc* v, DcRect r)
{
    r = Ordered(r);
    const DcState& s = v->dc.state;
    DcRect limit = {0, 0, v->dc.width, v->dc.height};
    if (s.clipped)
        limit = {std::max(limit.left, s.clip.left), std::max(limit.top, s.clip.top),
                 std::min(limit.right, s.clip.right), std::min(limit.bottom, s.clip.bottom)};
    return {std::max(r.left, limit.left), std::max(r.top, limit.top), std::min(r.right, limit.right),
            std::min(r.bottom, limit.bottom)};
}

// What a shape may touch: its points' or box's extent and the pen around it.
DcRect ShapeBounds(const Shape& s, int32_t penWidth)
{
    DcRect r = s.box;
    if (s.kind == ShapeKind::kLine) {
        r = Ordered({s.from.x, s.from.y, s.to.x, s.to.y});
    } else if (s.kind == ShapeKind::kPolyline || s.kind == ShapeKind::kPolygon) {
        r = {s.points[0].x, s.points[0].y, s.points[0].x, s.points[0].y};
        for (const DcPoint& p : s.points)
            r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
    }
    const int32_t grow = penWidth + 2;
    return {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

size_t AreaOf(const DcRect& r)
{
    return static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top);
}

std::vector<uint32_t> Read(Dc* page, const DcRect& area)
{
    std::vector<uint32_t> pixels(AreaOf(area));
    page->methods->readPixels(page, area, pixels);
    return pixels;
}

// Lays the area's pixels that keep(i) marks onto the device, as an image of
// the smallest rectangle holding them. The others are transparent there and
// show the shapes beneath, which look as the page's pixels do; they keep their
// colours, so that the device's compression meets no edge that is not there.
template <typename Keep>
void PutPixels(VectorDc* v, const DcRect& area, const std::vector<uint32_t>& pixels, Keep keep)
{
    const int32_t w = area.right - area.left;
    const int32_t h = area.bottom - area.top;
    int32_t left = w, top = h, right = -1, bottom = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (keep(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return;
    QImage image(right - left + 1, bottom - top + 1, QImage::Format_ARGB32);
    if (image.isNull())
        return;
    for (int32_t y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y - top));
        for (int32_t x = left; x <= right; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            line[x - left] = (pixels[i] & 0xFFFFFFu) | (keep(i) ? 0xFF000000u : 0u);
        }
    }
    ApplyClip(v);
    v->painter->drawImage(QRectF(area.left + left, area.top + top, image.width(), image.height()), image);
    v->images.count += 1;
    v->images.pixels += int64_t{image.width()} * image.height();
}

// Draws on the page alone and lays the pixels that changed onto the device.
template <typename Draw>
bool Patched(VectorDc* v, const DcRect& bounds, Draw draw)
{
    const DcRect area = Drawable(v, bounds);
    if (IsEmpty(area))
        return draw();
    const std::vector<uint32_t> before = Read(v->page, area);
    const bool done = draw();
    const std::vector<uint32_t> after = Read(v->page, area);
    PutPixels(v, area, after, [&](size_t i) { return after[i] != before[i]; });
    return done;
}

// The pixels the shape covers, found as those it sets white under R2_WHITE
// and black under R2_BLACK; the page is put back after each.
std::vector<bool> Footprint(Dc* page, const Shape& shape, const DcRect& area, const std::vector<uint32_t>& before)
{
    const int32_t rop2 = page->state.rop2;
    std::vector<uint32_t> passes[2];
    constexpr int32_t kModes[2] = {kR2White, kR2Black};
    for (int i = 0; i < 2; ++i) {
        page->state.rop2 = kModes[i];
        DrawOnPage(page, shape);
        passes[i] = Read(page, area);
        page->methods->writePixels(page, area, before);
    }
    page->state.rop2 = rop2;
    std::vector<bool> covered(before.size());
    for (size_t i = 0; i < before.size(); ++i)
        covered[i] = passes[0][i] != passes[1][i];
    return covered;
}

// The colour most of the covered pixels have; false when none is covered.
bool MostCommon(const std::vector<uint32_t>& pixels, const std::vector<bool>& covered, uint32_t* colour)
{
    std::unordered_map<uint32_t, size_t> counts;
    size_t best = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (!covered[i])
            continue;
        const size_t n = ++counts[pixels[i]];
        if (n > best) {
            best = n;
            *colour = pixels[i];
        }
    }
    return best > 0;
}

// A shape in a mode that combines it with the page: the shape itself in what
// the mode makes of the colour beneath most of it, and the pixels it covers
// over anything else as an image.
void DrawMixed(VectorDc* v, const Shape& shape)
{
    Dc* page = Page(&v->dc);
    const DcState& s = page->state;
    const DcRect area = Drawable(v, ShapeBounds(shape, DcDevicePenWidth(page)));
    if (IsEmpty(area))
        return;
    const std::vector<uint32_t> before = Read(page, area);
    uint32_t under = before.front();
    if (std::all_of(before.begin(), before.end(), [under](uint32_t p) { return p == under; })) {
        DrawOnPage(page, shape);
        DrawOnDevice(v, shape, Combined(s.rop2, s.pen.color, under), Combined(s.rop2, s.brush.color, under));
        return;
    }
    const std::vector<bool> covered = Footprint(page, shape, area, before);
    DrawOnPage(page, shape);
    if (!MostCommon(before, covered, &under))
        return;
    DrawOnDevice(v, shape, Combined(s.rop2, s.pen.color, under), Combined(s.rop2, s.brush.color, under));
    const std::vector<uint32_t> after = Read(page, area);
    PutPixels(v, area, after, [&](size_t i) { return covered[i] && before[i] != under; });
}

void DrawShape(Dc* dc, const Shape& shape)
{
    const DcState& s = dc->state;
    if (s.rop2 == kR2Nop)
        return;
    VectorDc* v = Self(dc);
    const bool plain = s.brush.style == kBrushSolid || s.brush.style == kBrushNull;
    if (!plain) {
        Patched(v, ShapeBounds(shape, DcDevicePenWidth(dc)), [&] {
            DrawOnPage(Page(dc), shape);
            return true;
        });
        return;
    }
    // Modes out of range copy, as on the image.
    const int32_t rop2 = s.rop2 >= kR2Black && s.rop2 <= kR2White ? s.rop2 : kR2CopyPen;
    if (!DestinationFree(rop2)) {
        DrawMixed(v, shape);
        return;
    }
    DrawOnPage(Page(dc), shape);
    DrawOnDevice(v, shape, Combined(rop2, s.pen.color, 0), Combined(rop2, s.brush.color, 0));
}

void VectorLine(Dc* dc, DcPoint from, DcPoint to)
{
    if (from != to)
        DrawShape(dc, {.kind = ShapeKind::kLine, .from = from, .to = to});
}

void VectorPolyline(Dc* dc, std::span<const DcPoint> points)
{
    if (points.size() >= 2)
        DrawShape(dc, {.kind = ShapeKind::kPolyline, .points = points});
}

void VectorRectangle(Dc* dc, DcRect r)
{
    if (!IsEmpty(r))
        DrawShape(dc, {.kind = ShapeKind::kRectangle, .box = r});
}

void VectorEllipse(Dc* dc, DcRect r)
{
    if (!IsEmpty(r))
        DrawShape(dc, {.kind = ShapeKind::kEllipse, .box = r});
}

void VectorArc(Dc* dc, DcRect box, double startDegrees, double spanDegrees, DcArcKind kind)
{
    if (!IsEmpty(box))
        DrawShape(dc, {.kind = ShapeKind::kArc, .box = box, .start = startDegrees, .span = spanDegrees, .arc = kind});
}

void VectorPolygon(Dc* dc, std::span<const DcPoint> points)
{
    if (!points.empty())
        DrawShape(dc, {.kind = ShapeKind::kPolygon, .points = points});
}

// The colour a block fill gives every pixel whatever is beneath; false when
// it combines with the page or paints a pattern.
bool SolidFill(uint32_t rop, const DcBrush& brush, ColorRef* color)
{
    if (rop == kRopBlackness || rop == kRopWhiteness) {
        *color = rop == kRopBlackness ? kColorBlack : kColorWhite;
        return true;
    }
    *color = brush.color;
    return rop == kRopPatCopy && brush.style == kBrushSolid;
}

bool VectorPatBlt(Dc* dc, DcRect rect, uint32_t rop)
{
    VectorDc* v = Self(dc);
    const auto fill = [&] { return v->page->methods->patBlt(Page(dc), rect, rop); };
    ColorRef color = 0;
    if (IsEmpty(Ordered(rect)) || !SolidFill(rop, dc->state.brush, &color))
        return Patched(v, rect, fill);
    if (!fill())
        return false;
    ApplyClip(v);
    const DcRect r = Ordered(rect);
    v->painter->fillRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), ToQColor(color));
    return true;
}

bool VectorStretchBlt(Dc* dc, DcRect to, Dc* source, DcRect from, uint32_t rop)
{
    VectorDc* v = Self(dc);
    return Patched(v, to, [&] { return v->page->methods->stretchBlt(Page(dc), to, source, from, rop); });
}

bool VectorReadPixels(Dc* dc, DcRect rect, std::span<uint32_t> pixels)
{
    return Self(dc)->page->methods->readPixels(Page(dc), rect, pixels);
}

bool VectorWritePixels(Dc* dc, DcRect rect, std::span<const uint32_t> pixels)
{
    VectorDc* v = Self(dc);
    return Patched(v, rect, [&] { return v->page->methods->writePixels(Page(dc), rect, pixels); });
}

constexpr DcMethods kVectorDcMethods = {
    .line = VectorLine,
    .polyline = VectorPolyline,
    .rectangle = VectorRectangle,
    .ellipse = VectorEllipse,
    .arc = VectorArc,
    .polygon = VectorPolygon,
    .patBlt = VectorPatBlt,
    .stretchBlt = VectorStretchBlt,
    .readPixels = VectorReadPixels,
    .writePixels = VectorWritePixels,
};

}  // namespace

bool IsVectorDc(const Dc* dc)
{
    return dc && dc->methods == &kVectorDcMethods;
}

Dc* VectorDcCreate(QPainter* painter, int32_t width, int32_t height)
{
    if (!painter)
        return nullptr;
    Dc* page = QtDcCreate(width, height);
    auto* v = page ? new (std::nothrow) VectorDc : nullptr;
    if (!v) {
        QtDcFree(page);
        return nullptr;
    }
    v->painter = painter;
    v->page = page;
    v->dc = {.methods = &kVectorDcMethods, .target = v, .log = nullptr, .width = width, .height = height,
             .bitsPixel = 32, .dpi = 96, .state = DcDefaultState()};
    VectorDcNewPage(&v->dc);
    return &v->dc;
}

void VectorDcFree(Dc* dc)
{
    if (!IsVectorDc(dc))
        return;
    VectorDc* v = Self(dc);
    QtDcFree(v->page);
    delete v;
}

void VectorDcNewPage(Dc* dc)
{
    if (!IsVectorDc(dc))
        return;
    Dc* page = Self(dc)->page;
    page->state = DcDefaultState();
    DcFillRect(page, {0, 0, page->width, page->height}, DcSolidBrush(kColorWhite));
}

const QImage* VectorDcImage(const Dc* dc)
{
    return IsVectorDc(dc) ? QtDcImage(static_cast<const VectorDc*>(dc->target)->page) : nullptr;
}

VectorDcImages VectorDcImageCount(const Dc* dc)
{
    return IsVectorDc(dc) ? static_cast<const VectorDc*>(dc->target)->images : VectorDcImages{};
}

std::array<QPainter*, 2> DcTextPainters(Dc* dc)
{
    if (!IsVectorDc(dc))
        return {QtDcPainter(dc), nullptr};
    VectorDc* v = Self(dc);
    ApplyClip(v);
    return {v->painter, QtDcPainter(Page(dc))};
}
