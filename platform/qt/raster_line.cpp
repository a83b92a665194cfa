#include "platform/qt/raster_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

struct RealLine {
    double x1, y1, x2, y2;
};

struct Box {
    double xmin, xmax, ymin, ymax;
};

// Moves each end that lies beyond the box onto its edge, x first, then y;
// false when the line lies wholly beyond one edge. The order of the steps and
// of each step's arithmetic is the painter's, so that the ends come out equal.
bool ClipRough(RealLine* l, const Box& b)
{
    if (l->x1 < b.xmin) {
        if (l->x2 <= b.xmin)
            return false;
        l->y1 += (l->y2 - l->y1) / (l->x2 - l->x1) * (b.xmin - l->x1);
        l->x1 = b.xmin;
    } else if (l->x1 > b.xmax) {
        if (l->x2 >= b.xmax)
            return false;
        l->y1 += (l->y2 - l->y1) / (l->x2 - l->x1) * (b.xmax - l->x1);
        l->x1 = b.xmax;
    }
    if (l->x2 < b.xmin) {
        l->y2 += (l->y2 - l->y1) / (l->x2 - l->x1) * (b.xmin - l->x2);
        l->x2 = b.xmin;
    } else if (l->x2 > b.xmax) {
        l->y2 += (l->y2 - l->y1) / (l->x2 - l->x1) * (b.xmax - l->x2);
        l->x2 = b.xmax;
    }
    if (l->y1 < b.ymin) {
        if (l->y2 <= b.ymin)
            return false;
        l->x1 += (l->x2 - l->x1) / (l->y2 - l->y1) * (b.ymin - l->y1);
        l->y1 = b.ymin;
    } else if (l->y1 > b.ymax) {
        if (l->y2 >= b.ymax)
            return false;
        l->x1 += (l->x2 - l->x1) / (l->y2 - l->y1) * (b.ymax - l->y1);
        l->y1 = b.ymax;
    }
    if (l->y2 < b.ymin) {
        l->x2 += (l->x2 - l->x1) / (l->y2 - l->y1) * (b.ymin - l->y2);
        l->y2 = b.ymin;
    } else if (l->y2 > b.ymax) {
        l->x2 += (l->x2 - l->x1) / (l->y2 - l->y1) * (b.ymax - l->y2);
        l->y2 = b.ymax;
    }
    return true;
}

int32_t To26Dot6(double v)
{
    return static_cast<int32_t>(v * 64);
}

// 16.16 quotient, truncated toward zero.
int32_t FixedDiv(int32_t a, int32_t b)
{
    return static_cast<int32_t>(int64_t{a} * 65536 / b);
}

// The pixels of a line along one axis: major runs from m1 to m2 (26.6, m1 <=
// m2), the minor from n1 toward n2. put(major, minor) writes one pixel.
template <typename Put>
void Walk(int32_t m1, int32_t n1, int32_t m2, int32_t n2, const DcRect& clip, bool xMajor, Put put)
{
    int32_t first = (m1 + 32) >> 6;
    const int32_t end = (m2 + 32) >> 6;
    if (first == end)
        return;
    const int32_t inc = FixedDiv(n2 - n1, m2 - m1);
    int32_t minor = n1 * 1024 + (((first * 64) + (inc > 0 ? 32 : 0) - m1) * inc >> 6);
    // Steps before the clip are skipped in one go: the sum is exact.
    const int32_t lo = xMajor ? clip.left : clip.top;
    const int32_t hi = std::min(end, xMajor ? clip.right : clip.bottom);
    if (first < lo) {
        minor += (lo - first) * inc;
        first = lo;
    }
    const int32_t minorLo = xMajor ? clip.top : clip.left;
    const int32_t minorHi = xMajor ? clip.bottom : clip.right;
    for (int32_t m = first; m < hi; ++m, minor += inc) {
        const int32_t n = minor >> 16;
        if (n >= minorLo && n < minorHi)
            put(m, n);
    }
}

// A mode whose result does not depend on the destination (copy, black, white,
// not-copy) stores its one colour without reading the pixel first.
void WalkWithMode(int32_t m1, int32_t n1, int32_t m2, int32_t n2, const RasterTarget& target, bool xMajor,
                  RasterRop rop)
{
    uint8_t* bits = target.bits;
    const int64_t stride = target.stride;
    const auto at = [=](int32_t m, int32_t n) -> uint32_t& {
        return xMajor ? reinterpret_cast<uint32_t*>(bits + n * stride)[m] : reinterpret_cast<uint32_t*>(bits + m * stride)[n];
    };
    if (rop.set == rop.clear) {
        const uint32_t colour = RasterRopApply(rop, 0);
        Walk(m1, n1, m2, n2, target.clip, xMajor, [&](int32_t m, int32_t n) { at(m, n) = colour; });
        return;
    }
    Walk(m1, n1, m2, n2, target.clip, xMajor, [&](int32_t m, int32_t n) {
        uint32_t& p = at(m, n);
        p = RasterRopApply(rop, p);
    });
}

}  // namespace

void RasterThinLine(const RasterTarget& target, int32_t imageWidth, int32_t imageHeight, DcPoint a, DcPoint b,
                    RasterRop rop)
{
    if (a == b)
        return;
    RealLine l = {double(a.x), double(a.y), double(b.x), double(b.y)};
    const Box box = {-1, double(imageWidth) + 1, -1, double(imageHeight) + 1};
    if (!ClipRough(&l, box))
        return;
    int32_t x1 = To26Dot6(l.x1), y1 = To26Dot6(l.y1), x2 = To26Dot6(l.x2), y2 = To26Dot6(l.y2);
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        WalkWithMode(y1, x1, y2, x2, target, false, rop);
        return;
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    WalkWithMode(x1, y1, x2, y2, target, true, rop);
}
