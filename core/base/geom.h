// Plane geometry over world positions (8-byte reals in pixels) and screen
// pixels: relation of a point to a line, perpendicular feet, pseudo-angles,
// crossing and clipping of integer segments, and the intersections of lines,
// circles and arcs. Products of coordinate differences are computed in 64-bit
// integers or doubles, so nothing overflows for coordinates up to +-30000.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/base/rect.h"

inline constexpr double kPi = 3.1415926535898;
inline constexpr double kHalfPi = 1.5707963267949;
inline constexpr double kTwoPi = 6.2831853071796;

// Below this magnitude a value counts as zero.
inline constexpr double kGeomEpsilon = 0.0004;

struct RealPoint {
    double x;
    double y;
};

// A straight object: its two defining points, dx = x2 - x1, dy = y2 - y1 and
// slope = dy / dx (meaningless when dx is 0). A parameter t runs from the first
// point (0) to the second (1).
struct StraightParams {
    double x1;
    double y1;
    double x2;
    double y2;
    double dx;
    double dy;
    double slope;
};

// Straight kinds as the kind table numbers them; any other kind is a whole line.
inline constexpr int32_t kStraightRay = 13;
inline constexpr int32_t kStraightSegment = 14;

// A circle, or an arc of it: direction +1 or -1 and start and end pseudo-angles
// (the end raised by 8 when it would lie below the start).
struct CircleParams {
    RealPoint centre;
    double radius;
    bool isArc;
    int32_t direction;
    double start;
    double end;
};

// floor(v + 0.5), with 30000 or more giving 30000, -30000 or less -30000 and
// NaN 0. Clamping first gives the same pixels, since +-30000 round to
// themselves; the floor of a value in range is its truncation, less one where
// that lies above it.
inline int16_t GeomToPixel(double value)
{
    if (value != value)
        return 0;
    const double clamped = std::min(std::max(value, -30000.0), 30000.0);
    const double t = clamped + 0.5;
    const int32_t truncated = static_cast<int32_t>(t);
    return static_cast<int16_t>(truncated - (t < truncated));
}

#if defined(__SSE2__)
// GeomToPixel of both coordinates in the two low 32-bit lanes, with SSE2 in one
// register: every recompute of a point or a straight rounds a few.
inline __m128i GeomPixelLanes(RealPoint p)
{
    const __m128d v = _mm_set_pd(p.y, p.x);
    const __m128d t =
        _mm_add_pd(_mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-30000.0)), _mm_set1_pd(30000.0)), _mm_set1_pd(0.5));
    const __m128i truncated = _mm_cvttpd_epi32(t);
    // The 64-bit masks of each lane to the two low 32-bit lanes: all ones (-1)
    // where the truncation lies above, and where the coordinate is NaN.
    const __m128i above = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(t, _mm_cvtepi32_pd(truncated))), 0x08);
    const __m128i nan = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpunord_pd(v, v)), 0x08);
    return _mm_andnot_si128(nan, _mm_add_epi32(truncated, above));
}
#endif

inline IntPoint GeomPointToPixel(RealPoint p)
{
#if defined(__SSE2__)
    const __m128i floored = GeomPixelLanes(p);
    const auto both = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi32(floored, floored)));
    return {.x = static_cast<int16_t>(both & 0xffff), .y = static_cast<int16_t>(both >> 16)};
#else
    return {.x = GeomToPixel(p.x), .y = GeomToPixel(p.y)};
#endif
}

// RectAroundPoint of the pixel of p; the pixel never leaves the register.
inline IntRect GeomRectAroundPixel(RealPoint p, int16_t before, int16_t after)
{
#if defined(__SSE2__)
    const __m128i floored = GeomPixelLanes(p);
    return RectAroundPacked(_mm_packs_epi32(floored, floored), before, after);
#else
    return RectAroundPoint(GeomPointToPixel(p), before, after);
#endif
}

// GeomPointToPixel of a and b into pixels[0] and pixels[1], packed together;
// returns their box (RectOfPoints).
inline IntRect GeomPointsToPixels(RealPoint a, RealPoint b, IntPoint pixels[2])
{
#if defined(__SSE2__)
    // The 16-bit lanes are a.x a.y 0 0 b.x b.y 0 0; the first and third pairs are kept.
    const __m128i both = _mm_shuffle_epi32(_mm_packs_epi32(GeomPixelLanes(a), GeomPixelLanes(b)), 0x08);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), both);
    return RectOfPacked(both);
#else
    pixels[0] = GeomPointToPixel(a);
    pixels[1] = GeomPointToPixel(b);
    return RectOfPoints(pixels[0], pixels[1]);
#endif
}

bool GeomSamePoint(RealPoint a, RealPoint b);
// True when the point lies less than 4 pixels from the infinite line through a and b.
bool GeomPointNearLine(RealPoint point, RealPoint a, RealPoint b);
// Relation of p to the line from b through a: the angle at b from b->a to b->p
// (growing clockwise on screen), the projection t (0 at b, 1 at a), the cosine
// and sine of that angle and the side (+1, -1, 0 on the line). Every output may
// be null. False when a and b coincide or an asked-for output is undefined; with
// the side asked for and p on the line, true only when p is neither at a nor at b.
bool GeomLineRelation(RealPoint a, RealPoint b, RealPoint p, double* angle, double* t, double* cosine,
                      double* sine, int32_t* side);
// Foot of the perpendicular from p onto the line through l with direction
// (dx, dy) and the given slope; returns its parameter (l at 0, l + (dx, dy) at 1),
// clamped to t >= 0 by clampRay and to t <= 1 by clampSegment.
double GeomPerpendicularFoot(RealPoint p, RealPoint* foot, RealPoint l, double dx, double dy, double slope,
                             bool clampRay, bool clampSegment);
// A monotone substitute for the direction angle in 0..8: 0 at +x, 2 at +y, 4 at
// -x, 6 at -y. The centre itself gives 0.
double GeomPseudoAngle(RealPoint centre, RealPoint point);
bool GeomAngleOnArc(RealPoint point, const CircleParams& arc);

// Whether segment p1p2 meets q1q2, ends included; parallel segments never do.
bool GeomSegmentsCross(IntPoint p1, IntPoint p2, IntPoint q1, IntPoint q2);
bool GeomSegmentHitsRect(const IntRect& rect, IntPoint p1, IntPoint p2);
// Square root rounded to the nearest integer.
uint32_t GeomIntSqrt(uint32_t n);

// Whether the point lies in the rectangle, edges included.
inline bool GeomInRect(RealPoint point, const IntRect& rect)
{
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

// Where the line through p heading towards q (another point) leaves the
// rectangle. Inline: every recompute of a line finds two.
inline RealPoint GeomSlopedLineExit(RealPoint p, RealPoint q, double slope, const IntRect& rect)
{
    if (p.x == q.x)
        return {p.x, double(q.y < p.y ? rect.top : rect.bottom)};
    if (p.y == q.y)
        return {double(q.x < p.x ? rect.left : rect.right), p.y};
    const double b = p.y - slope * p.x;
    const double x = q.x < p.x ? rect.left : rect.right;
    const RealPoint reached = {x, slope * x + b};
    if (reached.y < rect.top || reached.y > rect.bottom) {
        const double y = q.y < p.y ? rect.top : rect.bottom;
        return {(y - b) / slope, y};
    }
    return reached;
}

// GeomSlopedLineExit in pixels; true when that point lies in the rectangle,
// edges included, false also when p and q coincide.
inline bool GeomClipSlopedLine(RealPoint p, RealPoint q, double slope, const IntRect& rect, IntPoint* point)
{
    if (p.x == q.x && p.y == q.y)
        return false;
    const RealPoint reached = GeomSlopedLineExit(p, q, slope, rect);
    *point = GeomPointToPixel(reached);
    return GeomInRect(reached, rect);
}

// Clips the segment to the rectangle; false when nothing of it is inside.
bool GeomClipSegment(IntPoint* p1, IntPoint* p2, const IntRect& rect);
bool GeomClipEdgeTest(double p, double q, double* t0, double* t1);

// Each gives true and the point (when point is not null) when the intersection
// exists within the objects' extents. which picks one of two solutions (+1 or -1).
bool GeomIntersectLines(const StraightParams& line1, int32_t kind1, const StraightParams& line2, int32_t kind2,
                        RealPoint* point);
bool GeomIntersectLineCircle(const StraightParams& line, int32_t kind, const CircleParams& circle, int32_t which,
                             RealPoint* point);
bool GeomIntersectCircles(const CircleParams& circle1, const CircleParams& circle2, int32_t which,
                          RealPoint* point);
