// Integer rectangles for bounds, dirty areas and hit tests. Coordinates are
// 16-bit screen pixels and y grows downward. A rectangle is empty when
// left >= right or top >= bottom; the empty accumulator (32767, 32767, -32768,
// -32768) is the rectangle that a union with any rectangle turns into that one.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct IntPoint {
    int16_t x;
    int16_t y;
};

struct IntRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// A pixel coordinate held to the 16-bit range; sums of wide extents too.
inline constexpr int16_t Clamp16(int64_t v)
{
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

#if defined(__SSE2__)
// RectOfPoints of the two points in the low 64 bits of both.
inline IntRect RectOfPacked(__m128i both)
{
    const __m128i second = _mm_srli_epi64(both, 32);
    const __m128i edges = _mm_unpacklo_epi32(_mm_min_epi16(both, second), _mm_max_epi16(both, second));
    IntRect box;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&box), edges);
    return box;
}
#endif

// The box with corners a and b, edges included; with SSE2 in one register, as
// every recompute of a straight makes two.
inline IntRect RectOfPoints(IntPoint a, IntPoint b)
{
#if defined(__SSE2__)
    return RectOfPacked(_mm_unpacklo_epi32(_mm_cvtsi32_si128(std::bit_cast<int32_t>(a)),
                                           _mm_cvtsi32_si128(std::bit_cast<int32_t>(b))));
#else
    return {.left = std::min(a.x, b.x), .top = std::min(a.y, b.y), .right = std::max(a.x, b.x),
            .bottom = std::max(a.y, b.y)};
#endif
}

#if defined(__SSE2__)
// RectAroundPoint of the point in the low 32 bits of at.
inline IntRect RectAroundPacked(__m128i at, int16_t before, int16_t after)
{
    const __m128i step = _mm_setr_epi16(static_cast<int16_t>(-before), static_cast<int16_t>(-before), after, after,
                                        0, 0, 0, 0);
    IntRect box;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&box), _mm_add_epi16(_mm_unpacklo_epi32(at, at), step));
    return box;
}
#endif

// From before pixels above and left of p to after pixels below and right of it;
// the edges wrap as 16-bit sums do. With SSE2 in one register, as every
// recompute of a point makes one.
inline IntRect RectAroundPoint(IntPoint p, int16_t before, int16_t after)
{
#if defined(__SSE2__)
    return RectAroundPacked(_mm_cvtsi32_si128(std::bit_cast<int32_t>(p)), before, after);
#else
    return {.left = static_cast<int16_t>(p.x - before), .top = static_cast<int16_t>(p.y - before),
            .right = static_cast<int16_t>(p.x + after), .bottom = static_cast<int16_t>(p.y + after)};
#endif
}

inline constexpr IntRect kRectEmpty = {.left = 32767, .top = 32767, .right = -32768, .bottom = -32768};

void RectSetEmpty(IntRect* rect);
bool RectIsEmpty(const IntRect& rect);
// The target grows to include the source; the empty accumulator changes nothing.
inline void RectUnion(const IntRect& source, IntRect* target)
{
#if defined(__SSE2__)
    // All four edges in one register: the minima give left and top, the maxima
    // right and bottom. Every recompute of a chain runs this twice per object.
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&source));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(target));
    const __m128i edges = _mm_unpacklo_epi32(_mm_min_epi16(a, b), _mm_srli_si128(_mm_max_epi16(a, b), 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), edges);
#else
    target->left = std::min(target->left, source.left);
    target->top = std::min(target->top, source.top);
    target->right = std::max(target->right, source.right);
    target->bottom = std::max(target->bottom, source.bottom);
#endif
}

// An accumulator of unions that takes each rectangle in one step: right and
// bottom are kept as their complements (~v, that is -v - 1, which unlike the
// negation never overflows), so that the four edge-wise minima make the union.
// RectComplementEdges turns a rectangle into that form and back; the empty
// accumulator turns into four 32767s, which a union with any rectangle replaces.
inline IntRect RectComplementEdges(IntRect rect)
{
    return {.left = rect.left, .top = rect.top, .right = static_cast<int16_t>(~rect.right),
            .bottom = static_cast<int16_t>(~rect.bottom)};
}

// RectUnion into an accumulator in the complemented form.
inline void RectUnionComplemented(const IntRect& source, IntRect* target)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&source));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(target));
    const __m128i flip = _mm_setr_epi16(0, 0, -1, -1, 0, 0, 0, 0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), _mm_min_epi16(_mm_xor_si128(a, flip), b));
#else
    const IntRect flipped = RectComplementEdges(source);
    target->left = std::min(target->left, flipped.left);
    target->top = std::min(target->top, flipped.top);
    target->right = std::min(target->right, flipped.right);
    target->bottom = std::min(target->bottom, flipped.bottom);
#endif
}

// The target becomes the intersection; false and the empty accumulator when it is empty.
bool RectIntersect(const IntRect& source, IntRect* target);
// Shared edges do not overlap.
bool RectsOverlap(const IntRect& a, const IntRect& b);
// Edges included.
bool RectContainsPoint(IntPoint point, const IntRect& rect);
bool RectContainsRect(const IntRect& inner, const IntRect& outer);
// Moves the left and top edges in by dx, dy and the right and bottom edges by the
// same; negative values grow it. Edges stop at the 16-bit limits, so insetting
// the empty accumulator cannot wrap it into a huge rectangle. Inline: the bounds
// of every straight and circle grow by it.
inline void RectInset(IntRect* rect, int dx, int dy)
{
#if defined(__SSE2__)
    // Saturating sums stop at the limits as the clamped ones do, for steps
    // whose negations fit in 16 bits too.
    if (dx >= -INT16_MAX && dx <= INT16_MAX && dy >= -INT16_MAX && dy <= INT16_MAX) {
        const __m128i step = _mm_setr_epi16(static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                                            static_cast<int16_t>(-dx), static_cast<int16_t>(-dy), 0, 0, 0, 0);
        const __m128i edges = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rect));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rect), _mm_adds_epi16(edges, step));
        return;
    }
#endif
    rect->left = Clamp16(int64_t{rect->left} + dx);
    rect->right = Clamp16(int64_t{rect->right} - dx);
    rect->top = Clamp16(int64_t{rect->top} + dy);
    rect->bottom = Clamp16(int64_t{rect->bottom} - dy);
}
