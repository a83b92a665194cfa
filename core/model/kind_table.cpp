#include "core/model/kind_table.h"

#include <iterator>

constexpr ObjectKind kKindTable[kKindCount] = {
    // id, file code, parent, general, path type, tool code, image takes parent
    {0, 0, 0, 0, 8, 5, 0},       // (root)
    {1, 1, 0, 1, 8, 5, 0},       // Object
    {2, 2, 1, 2, 8, 5, 0},       // Object
    {3, 3, 2, 3, 8, 5, 0},       // Object
    {4, 4, 3, 4, 8, 5, 0},       // Point
    {5, 5, 2, 5, 8, 0, 0},       // Path Object
    {6, 6, 5, 6, 8, 0, 0},       // Path Object
    {7, 7, 6, 7, 8, 0, 0},       // Straight Object
    {8, 8, 6, 8, 8, 3, 0},       // Curve
    {9, 9, 6, 9, 8, 5, 0},       // Interior
    {10, 10, 4, 10, 8, 5, 1},    // Point
    {11, 11, 4, 4, 8, 5, 1},     // Midpoint
    {12, 12, 7, 12, 2, 2, 0},    // Line
    {13, 13, 7, 13, 1, 1, 0},    // Ray
    {14, 14, 7, 14, 0, 0, 0},    // Segment
    {15, 15, 9, 15, 3, 5, 0},    // Polygon Interior
    {16, 16, 9, 16, 4, 5, 0},    // Circle Interior
    {17, 17, 1, 17, 8, 5, 0},    // Text
    {18, 18, 17, 18, 8, 5, 0},   // Measurement
    {19, 19, 17, 19, 8, 5, 0},   // Caption
    {20, 23, 1, 20, 8, 5, 0},    // Action Button
    {21, 27, 17, 21, 8, 5, 0},   // Analytic Measure
    {22, 28, 8, 22, 4, 3, 0},    // Circle
    {23, 66, 8, 23, 8, 5, 0},    // Arc
    {24, 67, 23, 24, 6, 5, 0},   // Arc
    {25, 71, 23, 25, 6, 5, 0},   // Arc Interior
    {26, 68, 25, 26, 6, 5, 0},   // Arc Sector
    {27, 69, 25, 27, 6, 5, 0},   // Arc Segment
    {28, 33, 18, 28, 8, 5, 0},   // Measurement
    {29, 34, 21, 29, 8, 5, 0},   // Coordinates
    {30, 35, 21, 30, 8, 5, 0},   // Equation
    {31, 36, 30, 31, 8, 5, 0},   // Linear Equation
    {32, 37, 30, 32, 8, 5, 0},   // Quadratic Equation
    {33, 38, 12, 33, 2, 5, 1},   // Axis
    {34, 39, 2, 34, 8, 5, 0},    // Coordinate System
    {35, 40, 4, 35, 8, 5, 1},    // Unit Point
    {36, 41, 4, 4, 8, 5, 1},     // Origin Point
    {37, 42, 5, 37, 5, 5, 0},    // Locus
    {38, 43, 2, 38, 8, 5, 0},    // Locus
    {39, 44, 13, 13, 1, 5, 1},   // Bisector
    {40, 45, 4, 4, 8, 5, 1},     // Intersection
    {41, 46, 12, 12, 2, 5, 1},   // Parallel Line
    {42, 47, 12, 12, 2, 5, 1},   // Perpendicular Line
    {43, 48, 28, 43, 8, 5, 0},   // Distance Measurement
    {44, 49, 28, 44, 8, 5, 0},   // Angle Measurement
    {45, 50, 28, 45, 8, 5, 0},   // Area Measurement
    {46, 51, 28, 46, 8, 5, 0},   // Measurement
    {47, 52, 15, 15, 3, 5, 0},   // Triangle
    {48, 53, 15, 15, 3, 5, 0},   // Quadrilateral
    {49, 54, 15, 15, 3, 5, 0},   // Pentagon
    {50, 55, 15, 15, 3, 5, 0},   // Hexagon
    {51, 64, 1, 51, 8, 5, 0},    // Iteration Rule
    {52, 65, 2, 52, 8, 5, 0},    // Iterated Image
    {53, 56, 4, 4, 8, 5, 1},     // Plotted Point
    {54, 57, 30, 54, 8, 5, 0},   // Function
    {55, 58, 5, 55, 5, 5, 0},    // Function Plot
    {56, 59, 19, 56, 8, 5, 0},   // Merged Text
    {57, 70, 54, 54, 8, 5, 0},   // Derivative
    {58, 75, 57, 54, 8, 5, 0},   // Derivative
    {59, 76, 57, 54, 8, 5, 0},   // Approximate Derivative
    {60, 77, 1, 60, 8, 5, 0},    // Imported Object
    {61, 78, 60, 61, 8, 5, 0},   // Picture
    {62, 79, 46, 62, 8, 5, 0},   // Parameter
    {63, 80, 43, 63, 8, 5, 0},   // Distance Parameter
    {64, 81, 44, 64, 8, 5, 0},   // Angle Parameter
    {65, 82, 1, 65, 8, 5, 1},    // Table
    {66, 83, 65, 66, 8, 5, 1},   // Table
    {67, 84, 65, 67, 8, 5, 1},   // Table
    {68, 60, 14, 43, 8, 0, 0},   // Distance: segment or distance measurement
    {69, 61, 22, 16, 8, 3, 0},   // Circle: circle or circle interior
    {70, 62, 22, 9, 8, 3, 0},    // Area: circle or interior
    {71, 63, 6, 3, 8, 5, 0},     // Pre-image: path object or point branch
    {72, 72, 69, 23, 8, 3, 0},   // Curve: kind 69 or arc
    {73, 73, 70, 25, 8, 3, 0},   // Area: kind 70 or arc interior
    {74, 74, 15, 25, 8, 5, 0},   // Perimetered Interior: polygon or arc interior
};

// Codes that no kind uses, and the table kinds 82..84, read as unknown; the
// reader then restores table objects from the construction row.
constexpr int32_t kKindFromFileCode[kKindFileCodeCount] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  // 0..16
    17, 18, 19, 76, 76, 76, 20, 76, 76, 76, 21, 22, 76, 76, 76, 76,      // 17..32
    28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,      // 33..48
    44, 45, 46, 47, 48, 49, 50, 53, 54, 55, 56, 68, 69, 70, 71, 51,      // 49..64
    52, 23, 24, 26, 27, 57, 25, 72, 73, 74, 58, 59, 60, 61, 62, 63,      // 65..80
    64, 76, 76, 76,                                                       // 81..84
};

static_assert(std::size(kKindTable) == kKindCount);
static_assert(std::size(kKindFromFileCode) == kKindFileCodeCount);

static constexpr bool KindRowsInOrder()
{
    for (int32_t k = 0; k < kKindCount; ++k)
        if (kKindTable[k].id != k)
            return false;
    return true;
}
static_assert(KindRowsInOrder());

// The climb of KindIsA and CommonKind relies on this.
static constexpr bool PlainParentsAreSmaller()
{
    for (int32_t k = 1; k < kKindFirstUnion; ++k)
        if (kKindTable[k].parent >= k)
            return false;
    return true;
}
static_assert(PlainParentsAreSmaller());

static constexpr std::array<int8_t, kKindCount> StraightKinds()
{
    std::array<int8_t, kKindCount> kinds{};
    for (int32_t k = 0; k < kKindCount; ++k) {
        const int32_t general = kKindTable[k].general;
        kinds[k] = static_cast<int8_t>(general == kKindRay || general == kKindSegment ? general : kKindLine);
    }
    return kinds;
}

constexpr std::array<int8_t, kKindCount> kKindStraightKind = StraightKinds();
static_assert(kKindStraightKind[kKindSegment] == kKindSegment && kKindStraightKind[kKindPoint] == kKindLine);

// Every kind's code maps back to it, except the table kinds, which read as unknown.
static constexpr bool FileCodesMapBack()
{
    for (int32_t k = 0; k < kKindCount; ++k) {
        int32_t back = kKindFromFileCode[kKindTable[k].fileCode];
        bool table = k >= 65 && k <= 67;
        if (back != (table ? kKindUnknown : k))
            return false;
    }
    return true;
}
static_assert(FileCodesMapBack());

// The names of KindId sit where the tree puts them.
static_assert(kKindTable[kKindPoint].parent == kKindPointLike && kKindTable[kKindMidpoint].parent == kKindPoint);
static_assert(kKindTable[kKindSegment].parent == kKindStraight && kKindTable[kKindSegment].pathType == 0);
static_assert(kKindTable[kKindRay].pathType == 1 && kKindTable[kKindLine].pathType == 2);
static_assert(kKindTable[kKindCircle].parent == kKindCurve && kKindTable[kKindCircle].pathType == 4);
static_assert(kKindTable[kKindArcSector].parent == kKindArcInterior && kKindTable[kKindArcSegment].parent == kKindArcInterior);
static_assert(kKindTable[kKindCaption].parent == kKindText && kKindTable[kKindMergedText].parent == kKindCaption);
static_assert(kKindTable[kKindMeasurement].parent == kKindValue);
static_assert(kKindTable[kKindPlainMeasurement].parent == kKindMeasurement);
static_assert(kKindTable[kKindParameter].parent == kKindPlainMeasurement);
static_assert(kKindTable[kKindDistanceParameter].parent == kKindDistanceMeasurement);
static_assert(kKindTable[kKindAngleParameter].parent == kKindAngleMeasurement);
static_assert(kKindTable[kKindHexagon].parent == kKindPolygonInterior && kKindHexagon - kKindTriangle == 3);
static_assert(kKindTable[kKindApproximateDerivative].parent == kKindDerivative);
static_assert(kKindTable[kKindDerivative].parent == kKindFunction && kKindTable[kKindFunction].parent == kKindEquation);
static_assert(kKindTable[kKindPicture].parent == kKindImportedObject);
static_assert(kKindTable[kKindMeasurementTable].parent == kKindAnyTable && kKindTable[kKindIterationTable].parent == kKindAnyTable);
static_assert(kKindTable[kKindPerimeteredInterior].id == kKindCount - 1);
