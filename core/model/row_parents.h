// How many parents each construction row takes, as data for the creation
// check and for the tables of higher floors that must agree with it.
#pragma once

#include <cstdint>
#include <iterator>

#include "core/model/constructions.h"

inline constexpr uint16_t kRowAnyCount = 65535;

struct RowParentRange {
    uint16_t least;
    uint16_t most;
};

constexpr RowParentRange RowExactly(uint16_t n)
{
    return {n, n};
}

constexpr RowParentRange RowAtLeast(uint16_t n)
{
    return {n, kRowAnyCount};
}

// How many parents each row takes. Rows whose kinds repeat to the end of the
// list take any number from the least that their constructions read.
inline constexpr RowParentRange kRowParentCounts[kConstructionCount] = {
    RowExactly(0),  // 0 free object
    RowExactly(1),  // 1 midpoint: segment
    RowExactly(2),  // 2 segment: two points
    RowExactly(2),  // 3 circle: centre, point
    RowExactly(2),  // 4 circle: centre, distance
    RowExactly(2),  // 5 perpendicular: point, straight
    RowExactly(2),  // 6 parallel
    RowExactly(3),  // 7 bisector: three points
    RowAtLeast(3),  // 8 polygon interior: its vertices
    RowExactly(2),  // 9 intersection of two straights
    RowExactly(1),  // 10 circle interior
    RowExactly(2),  // 11 straight and curve
    RowExactly(2),  // 12
    RowExactly(2),  // 13 two curves
    RowExactly(2),  // 14
    RowExactly(1),  // 15 point on a path
    RowAtLeast(1),  // 16 iteration rule
    RowAtLeast(1),  // 17 iteration rule with a depth
    RowAtLeast(1),  // 18 iterated image
    RowExactly(1),  // 19 final point of iterated images
    RowExactly(3),  // 20..38: the transformation's parents, pre-image included
    RowExactly(1),  // 21
    RowExactly(2),  // 22
    RowExactly(2),  // 23
    RowExactly(3),  // 24
    RowExactly(1),  // 25
    RowExactly(4),  // 26
    RowExactly(2),  // 27
    RowExactly(2),  // 28
    RowExactly(5),  // 29
    RowExactly(3),  // 30
    RowExactly(2),  // 31
    RowExactly(5),  // 32
    RowExactly(3),  // 33
    RowExactly(2),  // 34
    RowExactly(4),  // 35
    RowExactly(5),  // 36
    RowExactly(3),  // 37
    RowExactly(2),  // 38
    RowAtLeast(3),  // 39 locus: traced object, path, driver and the chain
    RowExactly(1),  // 40 length
    RowExactly(2),  // 41 distance of two points
    RowExactly(2),  // 42 distance of a point and a straight
    RowExactly(1),  // 43 perimeter
    RowExactly(1),  // 44 circumference
    RowExactly(3),  // 45 angle of three points
    RowExactly(1),  // 46 area
    {1, 4},      // 47 arc angle: an arc, or a circle and points
    {1, 4},      // 48 arc length
    RowExactly(1),  // 49 slope
    RowExactly(1),  // 50 radius
    {2, 3},      // 51 ratio: two segments or three points
    RowAtLeast(1),  // 52 calculation with parents
    RowExactly(2),  // 53 coordinates: point, coordinate system
    RowExactly(2),  // 54 equation of a line
    RowExactly(2),  // 55 equation of a circle
    RowExactly(1),  // 56 unit point: origin
    RowExactly(1),  // 57
    RowExactly(1),  // 58 derived unit point: unit point
    RowExactly(1),  // 59
    RowExactly(1),  // 60 derived unit point: axis
    RowExactly(1),  // 61
    RowExactly(2),  // 62 axis: origin, unit point
    RowExactly(2),  // 63 axis: origin, unit distance
    RowExactly(1),  // 64 axis of a unit circle
    RowExactly(2),  // 65 coordinate system: two axes
    RowAtLeast(1),  // 66 action button
    RowExactly(2),  // 67 line through two points
    RowExactly(2),  // 68 ray through two points
    RowExactly(2),  // 69 abscissa: point, coordinate system
    RowExactly(2),  // 70 ordinate
    RowExactly(1),  // 71 plotted point: coordinate system
    RowExactly(1),  // 72
    RowExactly(3),  // 73 plotted point: two values, coordinate system
    RowExactly(3),  // 74
    RowAtLeast(1),  // 75 function
    RowExactly(2),  // 76 function plot: function, coordinate system
    RowAtLeast(1),  // 77 merged text
    RowExactly(2),  // 78 polar coordinates
    RowAtLeast(2),  // 79 parametrically coloured image: pre-image and values
    {1, 2},      // 80 derivative: the function first
    RowExactly(3),  // 81 arc on a circle: circle, two points
    RowExactly(3),  // 82 arc about a centre
    RowExactly(3),  // 83 arc through three points
    RowExactly(1),  // 84 arc sector
    RowExactly(1),  // 85 arc segment
    RowExactly(1),  // 86 picture at a point
    RowExactly(2),  // 87 picture between two points
    RowExactly(3),  // 88 coordinate distance
    RowExactly(2),  // 89 slope on a coordinate system
    RowExactly(2),  // 90 caption at a point: point, value
    RowAtLeast(1),  // 91 table of measurements
    RowAtLeast(1),  // 92 table of iterated values
};
static_assert(std::size(kRowParentCounts) == kConstructionCount);
