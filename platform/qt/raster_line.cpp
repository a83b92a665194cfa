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

// Steps [begin, end) of a line's walk.
struct StepRange {
    int32_t begin, end;
};

// The first k >= 0 at which minor + k * inc reaches bound (inc > 0), or
// falls below it (inc < 0).
int64_t StepsToCross(int64_t minor, int64_t inc, int64_t bound)
{
    if (inc > 0)
        return minor >= bound ? 0 : (bound - minor + inc - 1) / inc;
    return minor < bound ? 0 : (minor - bound) / -inc + 1;
}

// The steps k in [0, count) at which minor + k * inc, shifted down by 16,
// lies in [lo, hi): one run, as the sum moves one way.
StepRange StepsWithin(int32_t minor, int32_t inc, int32_t count, int32_t lo, int32_t hi)
{
    const int64_t low = int64_t{lo} * 65536, high = int64_t{hi} * 65536;
    const auto within = [&](int64_t v) { return v >= low && v < high; };
    // Most lines lie within the clip across it: both ends in, no division.
    if (within(minor) && within(minor + int64_t{count - 1} * inc))
        return {0, count};
    if (inc == 0)
        return {0, 0};
    const int64_t enter = inc > 0 ? StepsToCross(minor, inc, low) : StepsToCross(minor, inc, high);
    const int64_t leave = inc > 0 ? StepsToCross(minor, inc, high) : StepsToCross(minor, inc, low);
    return {static_cast<int32_t>(std::min<int64_t>(enter, count)), static_cast<int32_t>(std::min<int64_t>(leave, count))};
}

// count pixels from major coordinate m on, every one within the clip. A mode
// whose result does not depend on the destination (copy, black, white,
// not-copy) stores its one colour without reading the pixel first.
template <bool kXMajor, bool kConstant>
void Run(const RasterTarget& target, int32_t m, int32_t count, int32_t minor, int32_t inc, RasterRop rop)
{
    uint8_t* const bits = target.bits;
    const int64_t stride = target.stride;
    const uint32_t colour = RasterRopApply(rop, 0);
    for (int32_t k = 0; k < count; ++k, ++m, minor += inc) {
        const int32_t n = minor >> 16;
        uint32_t& p = kXMajor ? reinterpret_cast<uint32_t*>(bits + n * stride)[m]
                              : reinterpret_cast<uint32_t*>(bits + m * stride)[n];
        p = kConstant ? colour : RasterRopApply(rop, p);
    }
}

// The pixels of a line along one axis: major runs from m1 to m2 (26.6, m1 <=
// m2), the minor from n1 toward n2.
void Walk(int32_t m1, int32_t n1, int32_t m2, int32_t n2, const RasterTarget& target, bool xMajor, RasterRop rop)
{
    const DcRect& clip = target.clip;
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
    if (first >= hi)
        return;
    const StepRange in = StepsWithin(minor, inc, hi - first, xMajor ? clip.top : clip.left,
                                     xMajor ? clip.bottom : clip.right);
    if (in.begin >= in.end)
        return;
    const int32_t m = first + in.begin, count = in.end - in.begin;
    minor += in.begin * inc;
    const bool constant = rop.set == rop.clear;
    if (xMajor && constant)
        Run<true, true>(target, m, count, minor, inc, rop);
    else if (xMajor)
        Run<true, false>(target, m, count, minor, inc, rop);
    else if (constant)
        Run<false, true>(target, m, count, minor, inc, rop);
    else
        Run<false, false>(target, m, count, minor, inc, rop);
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
        Walk(y1, x1, y2, x2, target, false, rop);
        return;
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    Walk(x1, y1, x2, y2, target, true, rop);
}
