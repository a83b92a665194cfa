// The device context's state, mapping and logging; the drawing itself goes to the
// backend in device pixels.
#include "platform/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// The log must not be null here. A move to 3, 4 is written as "MoveTo 3 4".
void LogLine(const Dc* dc, const char* name, std::initializer_list<int64_t> args)
{
    std::string line = name;
    for (int64_t a : args) {
        line += ' ';
        line += std::to_string(a);
    }
    dc->log->push_back(std::move(line));
}

// Inline, so that a context without a log, as drawing has, pays no call.
inline void Log(const Dc* dc, const char* name, std::initializer_list<int64_t> args)
{
    if (dc->log)
        LogLine(dc, name, args);
}

void LogPoints(const Dc* dc, const char* name, std::span<const DcPoint> points)
{
    // Tested before the string is built, so a long polyline costs nothing when there is no log.
    if (!dc->log)
        return;
    std::string line = name;
    for (DcPoint p : points)
        line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    dc->log->push_back(std::move(line));
}

// Copies the old value out before overwriting the field. The selecting calls return that copy, and
// the caller passes it back in to restore the state.
template <typename T>
T Exchange(T* field, T value)
{
    T old = *field;
    *field = value;
    return old;
}

// The text mapping uses only the two origins; the other modes use the extents as well.
bool Scaled(const DcState& s)
{
    return s.mapMode != kMapText;
}

int32_t MapOne(int32_t v, int32_t fromOrg, int32_t fromExt, int32_t toOrg, int32_t toExt)
{
    // A zero extent cannot be divided by, so every coordinate lands on the target origin.
    if (fromExt == 0)
        return toOrg;
    // The product is formed in double, where it cannot overflow 32 bits. With zero origins and
    // extents 3 to 2, 10 becomes 6.67 and rounds to 7. Extents of opposite sign mirror the axis.
    const double t = static_cast<double>(v - fromOrg) * toExt / fromExt;
    return static_cast<int32_t>(std::lround(t)) + toOrg;
}

// Mapping through a negative extent can swap opposite sides; this puts them back in order for the
// backend.
DcRect Ordered(DcRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The parameter angle, in degrees counter-clockwise on the screen, of the point
// where the radial line through p meets the ellipse of the box.
double RadialDegrees(DcRect box, DcPoint p)
{
    const double cx = (box.left + box.right) / 2.0;
    const double cy = (box.top + box.bottom) / 2.0;
    // A flat box would have radius 0, so at least 1 is used to keep the divisions below defined.
    const double rx = std::max(1.0, (box.right - box.left) / 2.0);
    const double ry = std::max(1.0, (box.bottom - box.top) / 2.0);
    // Screen y grows downwards, hence the minus sign. Dividing by the radii turns the ellipse into
    // a circle first. In a box of 200 by 100 at the origin, the point (100, 0) gives atan2(1, 0),
    // which is 90 degrees.
    double degrees = std::atan2(-(p.y - cy) / ry, (p.x - cx) / rx) * 180.0 / 3.1415926535898;
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

// Shared body of the arc, pie and chord calls, which differ only in log name and kind. The log
// takes the logical arguments, before any mapping.
void ArcCall(Dc* dc, const char* name, DcRect box, DcPoint start, DcPoint end, DcArcKind kind)
{
    Log(dc, name, {box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y});
    if (!dc->methods)
        return;
    const DcRect b = Ordered(DcLPtoDPRect(dc, box));
    // Both angles are measured after mapping, on the ordered device box, so the direction stays
    // counter-clockwise on the screen even when an axis is mirrored.
    const double from = RadialDegrees(b, DcLPtoDP(dc, start));
    const double to = RadialDegrees(b, DcLPtoDP(dc, end));
    // From 270 to 90 degrees gives -180, which becomes a span of 180 through 0.
    double span = to - from;
    if (span <= 0)
        span += 360.0;  // equal radial points: the whole ellipse
    dc->methods->arc(dc, b, from, span, kind);
}

// The points for the backend: as given when the mapping is the identity,
// otherwise converted into the storage. A sketch draws each of its thousands of
// segments as a polyline, which then costs no allocation.
std::span<const DcPoint> DevicePoints(const Dc* dc, std::span<const DcPoint> points, std::vector<DcPoint>* storage)
{
    const DcState& s = dc->state;
    // In the text mapping equal origins cancel out, so the caller's own points are already device
    // points.
    if (!Scaled(s) && s.windowOrg == s.viewportOrg)
        return points;
    // The returned span then points into the storage, which must therefore outlive the backend
    // call.
    storage->resize(points.size());
    std::transform(points.begin(), points.end(), storage->begin(), [dc](DcPoint p) { return DcLPtoDP(dc, p); });
    return *storage;
}

}  // namespace

DcPen DcSolidPen(ColorRef color, int32_t width)
{
    return {.style = kPenSolid, .width = width, .color = color};
}

DcBrush DcSolidBrush(ColorRef color)
{
    return {.style = kBrushSolid, .color = color, .hatch = 0, .bits = {}, .colors = {}};
}

DcBrush DcNullBrush()
{
    return {.style = kBrushNull, .color = 0, .hatch = 0, .bits = {}, .colors = {}};
}

DcBrush DcHatchBrush(int32_t hatch, ColorRef color)
{
    // The bits are worked out here, so the brush carries its pattern along with the hatch number.
    return {.style = kBrushHatched, .color = color, .hatch = hatch, .bits = DcHatchBits(hatch), .colors = {}};
}

DcBrush DcPatternBrush(const std::array<uint8_t, 8>& bits)
{
    return {.style = kBrushPattern, .color = 0, .hatch = 0, .bits = bits, .colors = {}};
}

DcBrush DcColorPatternBrush(const std::array<ColorRef, 64>& colors)
{
    return {.style = kBrushColorPattern, .color = 0, .hatch = 0, .bits = {}, .colors = colors};
}

std::array<uint8_t, 8> DcHatchBits(int32_t hatch)
{
    std::array<uint8_t, 8> bits{};
    for (int32_t y = 0; y < 8; ++y) {
        // Each row starts with all bits set and the hatch clears its own. A vertical hatch gives
        // 0x7F in all eight rows; a horizontal one gives 0x00 in row 0 and 0xFF below. A number
        // outside the six styles leaves every bit set.
        uint8_t row = 0xFF;
        for (int32_t x = 0; x < 8; ++x) {
            const bool on = (hatch == kHatchHorizontal && y == 0) || (hatch == kHatchVertical && x == 0) ||
                            (hatch == kHatchFDiagonal && x == y) || (hatch == kHatchBDiagonal && x == 7 - y) ||
                            (hatch == kHatchCross && (x == 0 || y == 0)) ||
                            (hatch == kHatchDiagCross && (x == y || x == 7 - y));
            if (on)
                row = static_cast<uint8_t>(row & ~(0x80 >> x));
        }
        bits[static_cast<size_t>(y)] = row;
    }
    return bits;
}

DcState DcDefaultState()
{
    // Extents of 1 by 1 keep the scale at one if a scaled mode is chosen before the extents are
    // set.
    return {.pen = DcSolidPen(kColorBlack),
            .brush = DcSolidBrush(kColorWhite),
            .font = {.height = 0, .weight = 400, .italic = 0, .underline = 0, .charSet = 0,
                     .pitchAndFamily = 34, .faceName = {}},
            .rop2 = kR2CopyPen,
            .bkMode = kBkOpaque,
            .bkColor = kColorWhite,
            .textColor = kColorBlack,
            .polyFillMode = kFillAlternate,
            .clipped = false,
            .clip = {},
            .mapMode = kMapText,
            .windowOrg = {0, 0},
            .viewportOrg = {0, 0},
            .windowExt = {1, 1},
            .viewportExt = {1, 1},
            .position = {0, 0},
            .brushOrg = {0, 0}};
}

Dc DcRecordingMake(std::vector<std::string>* log, int32_t width, int32_t height)
{
    // With null methods the drawing calls stop after logging, but selections still change the
    // state and return old values as usual.
    return {.methods = nullptr, .target = nullptr, .log = log, .width = width, .height = height,
            .bitsPixel = 32, .dpi = 96, .state = DcDefaultState()};
}

DcPen DcSelectPen(Dc* dc, const DcPen& pen)
{
    Log(dc, "SelectPen", {pen.style, pen.width, pen.color});
    return Exchange(&dc->state.pen, pen);
}

DcBrush DcSelectBrush(Dc* dc, const DcBrush& brush)
{
    // Only style, colour and hatch are logged, so two pattern brushes with different bits leave
    // the same line.
    Log(dc, "SelectBrush", {brush.style, brush.color, brush.hatch});
    return Exchange(&dc->state.brush, brush);
}

namespace {

// Asked twice for every point drawn, so the colour words, which only colour
// patterns fill, are not looked at.
bool IsPlain(const DcBrush& brush)
{
    // Copying the eight pattern bytes into one word lets a single comparison test them all; the
    // assertion guards the matching size.
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof brush.bits);
    std::memcpy(&bits, brush.bits.data(), sizeof bits);
    return (brush.style == kBrushSolid || brush.style == kBrushNull) && brush.hatch == 0 && bits == 0;
}

}  // namespace

DcReplacedBrush DcSelectPlainBrush(Dc* dc, int32_t style, ColorRef color)
{
    Log(dc, "SelectBrush", {style, color, 0});
    DcBrush& brush = dc->state.brush;
    DcReplacedBrush replaced = {.style = brush.style, .color = brush.color, .whole = nullptr};
    // Plain brushes differ only in style and colour, so these two fields are enough to restore the
    // old one and nothing is allocated.
    if (IsPlain(brush)) {
        brush.style = style;
        brush.color = color;
        return replaced;
    }
    const DcBrush plain = {.style = style, .color = color, .hatch = 0, .bits = {}, .colors = {}};
    // A hatched or patterned brush cannot be rebuilt from two fields, so the whole record moves to
    // the heap until it is put back.
    replaced.whole = std::make_unique<DcBrush>(Exchange(&brush, plain));
    return replaced;
}

void DcPutBackBrush(Dc* dc, const DcReplacedBrush& replaced)
{
    DcBrush& brush = dc->state.brush;
    // A saved record takes precedence. Without one the replaced brush was plain, and what remains
    // depends on the brush selected now.
    if (replaced.whole) {
        brush = *replaced.whole;
    } else if (IsPlain(brush)) {
        brush.style = replaced.style;
        brush.color = replaced.color;
    } else {
        // Something hatched or patterned was selected since, so its hatch and bits must be cleared
        // too, not just its style and colour.
        brush = {.style = replaced.style, .color = replaced.color, .hatch = 0, .bits = {}, .colors = {}};
    }
}

DcFont DcSelectFont(Dc* dc, const DcFont& font)
{
    Log(dc, "SelectFont", {font.height, font.weight, font.italic});
    return Exchange(&dc->state.font, font);
}

int32_t DcSetRop2(Dc* dc, int32_t rop2)
{
    Log(dc, "SetROP2", {rop2});
    return Exchange(&dc->state.rop2, rop2);
}

int32_t DcSetBkMode(Dc* dc, int32_t mode)
{
    Log(dc, "SetBkMode", {mode});
    return Exchange(&dc->state.bkMode, mode);
}

ColorRef DcSetBkColor(Dc* dc, ColorRef color)
{
    Log(dc, "SetBkColor", {color});
    return Exchange(&dc->state.bkColor, color);
}

ColorRef DcSetTextColor(Dc* dc, ColorRef color)
{
    Log(dc, "SetTextColor", {color});
    return Exchange(&dc->state.textColor, color);
}

int32_t DcSetPolyFillMode(Dc* dc, int32_t mode)
{
    Log(dc, "SetPolyFillMode", {mode});
    return Exchange(&dc->state.polyFillMode, mode);
}

DcPoint DcSetBrushOrg(Dc* dc, DcPoint origin)
{
    Log(dc, "SetBrushOrg", {origin.x, origin.y});
    return Exchange(&dc->state.brushOrg, origin);
}

DcClip DcSetClipRect(Dc* dc, const DcRect* rect)
{
    // Taken before any change, so that the caller can hand it to DcRestoreClip.
    const DcClip old = {.clipped = dc->state.clipped, .rect = dc->state.clip};
    if (!rect) {
        Log(dc, "SelectClipRgn", {});
        dc->state.clipped = false;
        return old;
    }
    Log(dc, "IntersectClipRect", {rect->left, rect->top, rect->right, rect->bottom});
    // The rectangle goes through the mapping in force now and is kept in device pixels, so later
    // mapping changes do not move the clip.
    DcRect r = Ordered(DcLPtoDPRect(dc, *rect));
    // A new clip only narrows the present one: 0..100 followed by 50..150 leaves 50..100.
    if (old.clipped) {
        r = {std::max(r.left, old.rect.left), std::max(r.top, old.rect.top), std::min(r.right, old.rect.right),
             std::min(r.bottom, old.rect.bottom)};
    }
    dc->state.clipped = true;
    dc->state.clip = r;
    return old;
}

void DcRestoreClip(Dc* dc, DcClip clip)
{
    Log(dc, "RestoreClip", {clip.clipped});
    // The saved clip is copied back without intersecting, which is how a narrowed clip becomes
    // wide again.
    dc->state.clipped = clip.clipped;
    dc->state.clip = clip.rect;
}

int32_t DcSetMapMode(Dc* dc, int32_t mode)
{
    Log(dc, "SetMapMode", {mode});
    const int32_t old = Exchange(&dc->state.mapMode, mode);
    // Returning to the text mapping resets the extents but keeps both origins, which still shift
    // coordinates there.
    if (mode == kMapText) {
        dc->state.windowExt = {1, 1};
        dc->state.viewportExt = {1, 1};
    }
    return old;
}

DcPoint DcSetWindowOrg(Dc* dc, DcPoint origin)
{
    Log(dc, "SetWindowOrg", {origin.x, origin.y});
    return Exchange(&dc->state.windowOrg, origin);
}

DcPoint DcSetViewportOrg(Dc* dc, DcPoint origin)
{
    Log(dc, "SetViewportOrg", {origin.x, origin.y});
    return Exchange(&dc->state.viewportOrg, origin);
}

// Extents change only outside the text mapping, as in GDI.
DcPoint DcSetWindowExt(Dc* dc, DcPoint extent)
{
    Log(dc, "SetWindowExt", {extent.x, extent.y});
    // The request is ignored and the present extent returned, so the mapping mode has to be set
    // before the extents.
    if (dc->state.mapMode == kMapText)
        return dc->state.windowExt;
    return Exchange(&dc->state.windowExt, extent);
}

DcPoint DcSetViewportExt(Dc* dc, DcPoint extent)
{
    Log(dc, "SetViewportExt", {extent.x, extent.y});
    if (dc->state.mapMode == kMapText)
        return dc->state.viewportExt;
    return Exchange(&dc->state.viewportExt, extent);
}

DcPoint DcLPtoDP(const Dc* dc, DcPoint p)
{
    const DcState& s = dc->state;
    // The text mapping is a pure shift in whole numbers, so converting there and back is exact.
    if (!Scaled(s))
        return {p.x - s.windowOrg.x + s.viewportOrg.x, p.y - s.windowOrg.y + s.viewportOrg.y};
    return {MapOne(p.x, s.windowOrg.x, s.windowExt.x, s.viewportOrg.x, s.viewportExt.x),
            MapOne(p.y, s.windowOrg.y, s.windowExt.y, s.viewportOrg.y, s.viewportExt.y)};
}

// The inverse of DcLPtoDP, with window and viewport exchanged. Scaled modes round both ways, so a
// round trip may miss: with window extent 3 and viewport extent 2, logical 1 becomes device 1 and
// returns as 2.
DcPoint DcDPtoLP(const Dc* dc, DcPoint p)
{
    const DcState& s = dc->state;
    if (!Scaled(s))
        return {p.x - s.viewportOrg.x + s.windowOrg.x, p.y - s.viewportOrg.y + s.windowOrg.y};
    return {MapOne(p.x, s.viewportOrg.x, s.viewportExt.x, s.windowOrg.x, s.windowExt.x),
            MapOne(p.y, s.viewportOrg.y, s.viewportExt.y, s.windowOrg.y, s.windowExt.y)};
}

DcRect DcLPtoDPRect(const Dc* dc, DcRect r)
{
    // The two corners are mapped separately, so a mirrored axis gives a rectangle with left beyond
    // right. Callers that need ordered sides pass the result through Ordered.
    const DcPoint a = DcLPtoDP(dc, {r.left, r.top});
    const DcPoint b = DcLPtoDP(dc, {r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

DcRect DcDPtoLPRect(const Dc* dc, DcRect r)
{
    const DcPoint a = DcDPtoLP(dc, {r.left, r.top});
    const DcPoint b = DcDPtoLP(dc, {r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

int32_t DcDevicePenWidth(const Dc* dc)
{
    const DcState& s = dc->state;
    // Covers the cases without scaling, including a zero window extent that could not be divided
    // by. A negative width becomes 0.
    if (s.pen.width <= 0 || !Scaled(s) || s.windowExt.x == 0)
        return std::max(0, s.pen.width);
    const double w = std::fabs(static_cast<double>(s.pen.width) * s.viewportExt.x / s.windowExt.x);
    // A pen with a real width never shrinks to 0: width 1 at quarter scale rounds to 0 and is
    // raised to 1.
    return std::max(1, static_cast<int32_t>(std::lround(w)));
}

DcPoint DcMoveTo(Dc* dc, int32_t x, int32_t y)
{
    Log(dc, "MoveTo", {x, y});
    return Exchange(&dc->state.position, DcPoint{x, y});
}

void DcLineTo(Dc* dc, int32_t x, int32_t y)
{
    Log(dc, "LineTo", {x, y});
    // The position moves even without a backend. It is stored in logical units, so both ends of
    // the line go through the mapping in force at this call.
    const DcPoint from = Exchange(&dc->state.position, DcPoint{x, y});
    if (dc->methods)
        dc->methods->line(dc, DcLPtoDP(dc, from), DcLPtoDP(dc, {x, y}));
}

void DcPolyline(Dc* dc, std::span<const DcPoint> points)
{
    LogPoints(dc, "Polyline", points);
    // Stays empty, and so allocates nothing, unless the points need converting. It has to live
    // until the backend returns.
    std::vector<DcPoint> storage;
    // A single point is logged but not drawn.
    if (dc->methods && points.size() >= 2)
        dc->methods->polyline(dc, DevicePoints(dc, points, &storage));
}

void DcPolygon(Dc* dc, std::span<const DcPoint> points)
{
    LogPoints(dc, "Polygon", points);
    std::vector<DcPoint> storage;
    if (dc->methods && points.size() >= 2)
        dc->methods->polygon(dc, DevicePoints(dc, points, &storage));
}

void DcRectangle(Dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Log(dc, "Rectangle", {left, top, right, bottom});
    // Ordering comes after mapping, because the mapping itself may swap the sides.
    if (dc->methods)
        dc->methods->rectangle(dc, Ordered(DcLPtoDPRect(dc, {left, top, right, bottom})));
}

void DcEllipse(Dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Log(dc, "Ellipse", {left, top, right, bottom});
    if (dc->methods)
        dc->methods->ellipse(dc, Ordered(DcLPtoDPRect(dc, {left, top, right, bottom})));
}

void DcArc(Dc* dc, DcRect box, DcPoint start, DcPoint end)
{
    // Like the pie and the chord, this neither reads nor moves the current position.
    ArcCall(dc, "Arc", box, start, end, kArcOpen);
}

void DcPie(Dc* dc, DcRect box, DcPoint start, DcPoint end)
{
    ArcCall(dc, "Pie", box, start, end, kArcPie);
}

void DcChord(Dc* dc, DcRect box, DcPoint start, DcPoint end)
{
    ArcCall(dc, "Chord", box, start, end, kArcChord);
}

void DcFillRect(Dc* dc, DcRect rect, const DcBrush& brush)
{
    Log(dc, "FillRect", {rect.left, rect.top, rect.right, rect.bottom, brush.style, brush.color});
    if (!dc->methods)
        return;
    // The backend reads its brush from the state, so the fill brush is put there for one call and
    // then taken out. Exchanging it directly keeps a brush selection out of the log.
    const DcBrush oldBrush = Exchange(&dc->state.brush, brush);
    dc->methods->patBlt(dc, Ordered(DcLPtoDPRect(dc, rect)), kRopPatCopy);
    dc->state.brush = oldBrush;
}

bool DcPatBlt(Dc* dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop)
{
    Log(dc, "PatBlt", {x, y, w, h, rop});
    // A context without a backend reports success, so the code under recording takes its normal
    // path.
    if (!dc->methods)
        return true;
    // The far edges are added in logical units before mapping, so blocks that touch logically also
    // touch in device pixels. Negative sizes are put in order.
    return dc->methods->patBlt(dc, Ordered(DcLPtoDPRect(dc, {x, y, x + w, y + h})), rop);
}

bool DcBitBlt(Dc* dc, int32_t x, int32_t y, int32_t w, int32_t h, Dc* source, int32_t sx, int32_t sy, uint32_t rop)
{
    Log(dc, "BitBlt", {x, y, w, h, sx, sy, rop});
    // True when there is no backend, but false when a backend is present and the source is null.
    if (!dc->methods || !source)
        return dc->methods == nullptr;
    // The source rectangle takes its size from the mapped destination, so pixels are copied one to
    // one. A width of 10 at scale 2 covers 20 device pixels and reads 20 from the source, whose
    // own mapping sets only the starting corner.
    const DcRect to = DcLPtoDPRect(dc, {x, y, x + w, y + h});
    const DcPoint from = DcLPtoDP(source, {sx, sy});
    return dc->methods->stretchBlt(dc, to, source,
                                   {from.x, from.y, from.x + (to.right - to.left), from.y + (to.bottom - to.top)}, rop);
}

bool DcStretchBlt(Dc* dc, DcRect to, Dc* source, DcRect from, uint32_t rop)
{
    Log(dc, "StretchBlt", {to.left, to.top, to.right, to.bottom, from.left, from.top, from.right, from.bottom, rop});
    if (!dc->methods || !source)
        return dc->methods == nullptr;
    // Each rectangle goes through its own context's mapping. Neither is put in order, so reversed
    // sides reach the backend as they are.
    return dc->methods->stretchBlt(dc, DcLPtoDPRect(dc, to), source, DcLPtoDPRect(source, from), rop);
}

bool DcReadPixels(Dc* dc, DcRect rect, std::span<uint32_t> pixels)
{
    Log(dc, "ReadPixels", {rect.left, rect.top, rect.right, rect.bottom});
    // Widened before multiplying: 70000 by 70000 pixels would not fit in 32 bits.
    const int64_t n = static_cast<int64_t>(rect.right - rect.left) * (rect.bottom - rect.top);
    // Without a backend this fails, unlike the block transfers, because there are no pixels to
    // hand back. Empty rectangles and buffers too small for the area are refused too.
    if (!dc->methods || rect.right <= rect.left || rect.bottom <= rect.top || n > static_cast<int64_t>(pixels.size()))
        return false;
    return dc->methods->readPixels(dc, rect, pixels);
}

bool DcWritePixels(Dc* dc, DcRect rect, std::span<const uint32_t> pixels)
{
    Log(dc, "WritePixels", {rect.left, rect.top, rect.right, rect.bottom});
    const int64_t n = static_cast<int64_t>(rect.right - rect.left) * (rect.bottom - rect.top);
    // Here the buffer is the source, so the size test keeps the backend from reading past its end.
    if (!dc->methods || rect.right <= rect.left || rect.bottom <= rect.top || n > static_cast<int64_t>(pixels.size()))
        return false;
    return dc->methods->writePixels(dc, rect, pixels);
}
