// The kind tree: what an object is, for naming, matching and type tests. Row k
// describes kind k. Every plain kind's parent has a smaller number than the
// kind itself (kind 0 is the root and its own parent); kinds 68 to 74 are unions
// of two kinds, parent and general naming the two members.
#pragma once

#include <array>
#include <cstdint>

struct ObjectKind {
    int32_t id;
    int32_t fileCode;
    int32_t parent;            // for union kinds the first member
    int32_t general;           // generalised kind; for union kinds the second member
    int32_t pathType;          // 0 segment, 1 ray, 2 line, 3 polygon, 4 circle, 5 locus or plot, 6 arc, 8 not a path
    int32_t toolCode;          // 0 straight, 1 ray, 2 line, 3 circle or curve, 5 none
    int32_t imageTakesParent;  // a transformed image takes the parent kind instead
};

// Kind ids; kinds 68 to 74 are the unions.
enum KindId : int32_t {
    kKindRoot = 0,
    kKindObject = 1,
    kKindGeometric = 2,
    kKindPointLike = 3,
    kKindPoint = 4,
    kKindPath = 5,
    kKindPathObject = 6,
    kKindStraight = 7,
    kKindCurve = 8,
    kKindInterior = 9,
    kKindPointOnPath = 10,
    kKindMidpoint = 11,
    kKindLine = 12,
    kKindRay = 13,
    kKindSegment = 14,
    kKindPolygonInterior = 15,
    kKindCircleInterior = 16,
    kKindText = 17,
    kKindValue = 18,
    kKindCaption = 19,
    kKindActionButton = 20,
    kKindAnalyticMeasure = 21,
    kKindCircle = 22,
    kKindArcBranch = 23,
    kKindArc = 24,
    kKindArcInterior = 25,
    kKindArcSector = 26,
    kKindArcSegment = 27,
    kKindMeasurement = 28,
    kKindCoordinates = 29,
    kKindEquation = 30,
    kKindLinearEquation = 31,
    kKindQuadraticEquation = 32,
    kKindAxis = 33,
    kKindCoordinateSystem = 34,
    kKindUnitPoint = 35,
    kKindOriginPoint = 36,
    kKindLocus = 37,
    kKindObjectLocus = 38,
    kKindBisector = 39,
    kKindIntersection = 40,
    kKindParallelLine = 41,
    kKindPerpendicularLine = 42,
    kKindDistanceMeasurement = 43,
    kKindAngleMeasurement = 44,
    kKindAreaMeasurement = 45,
    kKindPlainMeasurement = 46,
    kKindTriangle = 47,
    kKindQuadrilateral = 48,
    kKindPentagon = 49,
    kKindHexagon = 50,
    kKindIterationRule = 51,
    kKindIteratedImage = 52,
    kKindPlottedPoint = 53,
    kKindFunction = 54,
    kKindFunctionPlot = 55,
    kKindMergedText = 56,
    kKindDerivative = 57,
    kKindExactDerivative = 58,
    kKindApproximateDerivative = 59,
    kKindImportedObject = 60,
    kKindPicture = 61,
    kKindParameter = 62,
    kKindDistanceParameter = 63,
    kKindAngleParameter = 64,
    kKindAnyTable = 65,
    kKindMeasurementTable = 66,
    kKindIterationTable = 67,
    kKindDistanceLike = 68,
    kKindCircleLike = 69,
    kKindAreaLike = 70,
    kKindPreImage = 71,
    kKindCurveLike = 72,
    kKindAreaOrArc = 73,
    kKindPerimeteredInterior = 74,
};

inline constexpr int32_t kKindCount = 75;
inline constexpr int32_t kKindFirstUnion = kKindDistanceLike;
inline constexpr int32_t kKindFirstParentKind = 76;  // construction rows: the first parent's kind
inline constexpr int32_t kKindLocusChoice = 77;      // construction rows: 37 or 38 by the first parent
inline constexpr int32_t kKindUnknown = 76;          // file-code translation: no such kind
inline constexpr int32_t kKindFileCodeCount = 85;

extern const ObjectKind kKindTable[kKindCount];
// The general kind of each kind where that is a segment or ray (14, 13), and a
// line (12) for any other: a straight's kind as one byte, which every
// recompute of a straight and of what is built on one reads.
extern const std::array<int8_t, kKindCount> kKindStraightKind;
// Stored kind code to kind, for codes 0..84.
extern const int32_t kKindFromFileCode[kKindFileCodeCount];
