// The construct programs: one byte string whose offsets the rule program's
// construct clauses name. A program reads the working list (the selection,
// oldest first, with room for one more) and makes objects of construction
// rows from it:
//   0 r      one object of row r on the whole list; end
//   1 c      move the first object of class c to the front
//   2 c r    per class c: with fewer than two objects of class c one object
//            of row r on the whole list, else one per object of class c in the
//            slot of the first one, the other objects shared; end
//   3 k r    the same per kind k (KindIsA); end
//   4        append the coordinate system to use
// Any other byte is skipped, so a program may start on the last byte of the
// one before it.
#pragma once

#include <cstdint>
#include <iterator>

enum : uint8_t {
    kProgRow = 0,
    kProgFront = 1,
    kProgPerClass = 2,
    kProgPerKind = 3,
    kProgCoordSystem = 4,
};

// How many operand bytes the opcode takes; -1 for a byte that is skipped.
constexpr int32_t ConstructOperandCount(uint8_t op)
{
    constexpr int32_t kOperands[] = {1, 1, 2, 2, 0};
    return op < std::size(kOperands) ? kOperands[op] : -1;
}

constexpr bool ConstructOpEnds(uint8_t op)
{
    return op == kProgRow || op == kProgPerClass || op == kProgPerKind;
}

inline constexpr uint8_t kConstructPrograms[] = {
    1, 1, 3, 7, 5,     // 0: perpendiculars through a point to each straight object
    1, 1, 2, 1, 5,     // 5: perpendiculars through each point
    2, 2, 1,           // 10: midpoint of each segment
    0, 3,              // 13: circle by centre and point
    1, 1, 3, 68, 4,    // 15: circles by centre and radius, per segment or distance
    1, 1, 2, 1, 4,     // 20: circles by several centres and one radius
    1, 1, 3, 7, 6,     // 25: parallels through a point
    1, 1, 2, 1, 6,     // 30: parallels through each point
    0, 7,              // 35: angle bisector
    0, 8,              // 37: polygon interior
    0, 9,              // 39: intersection of two straight objects
    2, 3, 10,          // 41: circle interiors
    2, 2, 40,          // 44: segment lengths
    1, 1, 0, 42,       // 47: distance from a point to a straight object
    3, 74, 43,         // 51: perimeters
    3, 1, 44,          // 54: circumferences
    0, 45,             // 57: angle of three points
    3, 1, 46,          // 59: areas
    3, 1, 47,          // 62: arc angles of arcs
    1, 3, 0, 47,       // 65: arc angle of points on a circle
    3, 1, 48,          // 69: arc lengths
    1, 3, 0, 48,       // 72: arc length of points on a circle
    3, 1, 49,          // 76: geometric slopes
    3, 1, 50,          // 79: radii
    0, 51,             // 82: ratio
    4, 1, 1, 2, 1, 69, // 84: abscissas
    4, 1, 1, 2, 1, 70, // 89 (on the 69): ordinates
    0, 41,             // 95 (on the 70): distance between two points
    4, 2, 1, 53,       // 97 (on the 41): rectangular coordinates
    4, 0, 73,          // 101 (on the 53): plotted point (x, y)
    4, 0, 74,          // 104 (on the 73): plotted point (r, theta)
    4, 2, 1, 78,       // 107 (on the 74): polar coordinates
    4, 0, 76,          // 111 (on the 78): plot of a function
    1, 3, 0, 81,       // 115: arc on a circle
    0, 82,             // 119: arc by centre point and two points
    0, 83,             // 121: arc through three points
    2, 12, 84,         // 123: sector of each arc
    2, 12, 85,         // 126: segment of each arc
    4, 0, 88,          // 129: coordinate distance
    4, 3, 7, 89,       // 132: slopes
    2, 15, 19,         // 136: terminal points of iterated images
    0, 91,             // 139: table of the selected values
};
inline constexpr int32_t kConstructProgramsSize = static_cast<int32_t>(std::size(kConstructPrograms));

// The offsets the rule program's construct clauses name, and 111, which the
// Plot Function command runs.
inline constexpr uint8_t kConstructProgramOffsets[] = {
    0, 5, 10, 13, 15, 20, 25, 30, 35, 37, 39, 41, 44, 47, 51, 54, 57, 59, 62, 65, 69, 72, 76, 79, 82,
    84, 89, 95, 97, 101, 104, 107, 111, 115, 119, 121, 123, 126, 129, 132, 136, 139,
};

// Whether the program at the offset reaches an ending opcode with all its
// operands inside the string.
constexpr bool ConstructProgramEnds(int32_t at)
{
    while (at >= 0 && at < kConstructProgramsSize) {
        const uint8_t op = kConstructPrograms[at];
        const int32_t operands = ConstructOperandCount(op);
        if (operands < 0) {
            ++at;
            continue;
        }
        if (at + operands >= kConstructProgramsSize)
            return false;
        if (ConstructOpEnds(op))
            return true;
        at += 1 + operands;
    }
    return false;
}

constexpr bool EveryConstructProgramEnds()
{
    for (uint8_t offset : kConstructProgramOffsets)
        if (!ConstructProgramEnds(offset))
            return false;
    return true;
}
static_assert(kConstructProgramsSize == 141);
static_assert(EveryConstructProgramEnds());
