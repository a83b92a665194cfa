// The construction table: how an object is defined from its parents. Row r
// describes construction r; row 0 is the construction of free objects. Rows
// point into kParentKindTable for the kinds their parents must have. The rows
// themselves are data in core/data/constructions.cpp.
#pragma once

#include <cstdint>
#include <span>

struct SketchObject;
struct TransferContext;

// Sets the object's values and defined flag from its parents (object handles).
using ComputeFn = int32_t (*)(SketchObject* object, std::span<const uint32_t> parents);
using ParamsStreamFn = int32_t (*)(TransferContext* context);

struct Construction {
    int32_t row;
    int32_t fileCode;
    int32_t resultClass;   // 20: the image class of the first parent's class
    int32_t resultKind;    // 76: the first parent's kind; 77: a locus kind
    int32_t duplicateRule;
    uint16_t distinctRule;
    uint16_t parentKinds;  // index into kParentKindTable; 108: chosen per object
    uint16_t transformIndex;  // 21 none
    uint16_t measureIndex;    // 18 none
    uint16_t sentence;
    uint16_t coordParent;     // 1-based, 0 none
    ComputeFn compute;        // null until the Part that owns it fills it
    ParamsStreamFn streamParams;
    uint32_t flags;
    // Flag 0x1, unless the compute leaves the object undefined itself when a
    // parent is: then the walk need not look at the parents first.
    bool walkChecksParents;
    // The compute reads only the parents and writes only the object's own
    // record (an image's where the image is a point not on a path), so the
    // walk may run it beside the others of its level.
    bool sideBySide;
    uint16_t orientationParent;  // 65535 none
    uint16_t valueSlotCount;     // 65534 chosen by the object, 65535 no text object
    uint32_t absenceReason;
    int32_t dragRoles[15];       // three drag modes of five parents
};

// Construction rows.
enum ConstructionRowId : int32_t {
    kRowFree = 0,
    kRowMidpoint = 1,
    kRowSegment = 2,
    kRowCircleCentrePoint = 3,
    kRowCircleCentreRadius = 4,
    kRowPerpendicular = 5,
    kRowParallel = 6,
    kRowBisector = 7,
    kRowPolygon = 8,
    kRowIntersectStraights = 9,
    kRowCircleInterior = 10,
    kRowIntersectStraightCurve1 = 11,
    kRowIntersectStraightCurve2 = 12,
    kRowIntersectCurves1 = 13,
    kRowIntersectCurves2 = 14,
    kRowPointOnPath = 15,
    kRowIterRule = 16,
    kRowIterationRuleWithDepth = 17,
    kRowIteratedImage = 18,
    kRowFinalIterated = 19,
    kRowTranslateByVector = 20,
    kRowTranslateFixed = 21,
    kRowTranslateFixedMeasured = 22,
    kRowTranslateMeasuredFixed = 23,
    kRowTranslateMeasured = 24,
    kRowPolarFixed = 25,
    kRowPolarFixedMarked = 26,
    kRowPolarFixedMeasured = 27,
    kRowPolarMeasuredFixed = 28,
    kRowPolarMeasuredMarked = 29,
    kRowPolarMeasured = 30,
    kRowRotateFixed = 31,
    kRowRotateMarked = 32,
    kRowRotateMeasured = 33,
    kRowDilateFixed = 34,
    kRowDilateSegments = 35,
    kRowDilateThreePoints = 36,
    kRowDilateMeasured = 37,
    kRowReflect = 38,
    kRowLocus = 39,
    kRowLength = 40,
    kRowDistance = 41,
    kRowLineDistance = 42,
    kRowPerimeter = 43,
    kRowCircumference = 44,
    kRowAngle = 45,
    kRowArea = 46,
    kRowArcAngle = 47,
    kRowArcLength = 48,
    kRowSlope = 49,
    kRowRadius = 50,
    kRowRatio = 51,
    kRowCalculation = 52,
    kRowCoordinates = 53,
    kRowLineEquation = 54,
    kRowCircleEquation = 55,
    kRowHorizontalUnitPoint = 56,
    kRowVerticalUnitPoint = 57,
    kRowQuarterTurnUnit = 58,
    kRowOwnUnitFromPoint = 59,
    kRowSquareUnitFromAxis = 60,
    kRowOwnUnitFromAxis = 61,
    kRowAxisFromUnitPoint = 62,
    kRowAxisFromDistance = 63,
    kRowAxisOfCircle = 64,
    kRowCoordSystem = 65,
    kRowButton = 66,
    kRowLine = 67,
    kRowRay = 68,
    kRowAbscissa = 69,
    kRowOrdinate = 70,
    kRowPlotRectangular = 71,
    kRowPlotPolar = 72,
    kRowPlotValues = 73,
    kRowPlotValuesPolar = 74,
    kRowFunctionDefinition = 75,
    kRowFunctionPlot = 76,
    kRowMergedText = 77,
    kRowPolar = 78,
    kRowColorImage = 79,
    kRowDerivative = 80,
    kRowArcOnCircle = 81,
    kRowArcAboutCentre = 82,
    kRowArcThreePoints = 83,
    kRowSector = 84,
    kRowArcSegment = 85,
    kRowPictureAtPoint = 86,
    kRowPictureBetweenPoints = 87,
    kRowCoordDistance = 88,
    kRowCoordSlope = 89,
    kRowCaptionOf = 90,
    kRowMeasureTable = 91,
    kRowIterationTable = 92,
};

inline constexpr int32_t kConstructionCount = 93;
inline constexpr int32_t kConstructionUnknown = 94;
inline constexpr int32_t kParentKindCount = 110;
inline constexpr uint16_t kParentKindsByObject = 108;
inline constexpr uint16_t kTransformNone = 21;
inline constexpr uint16_t kMeasureNone = 18;

enum : uint32_t {
    kRowAllParentsDefined = 0x1,
    kRowIterationExcluded = 0x2,
    kRowOnPath = 0x4,
    kRowMergeable = 0x8,
    kRowGroupsChildren = 0x20,  // coordinate systems, axes, unit points, iteration rules
    kRowValueParent = 0x40,
    kRowShowsValues = 0x80,
    kRowStyleFromParent = 0x100,
    kRowFunction = 0x200,
    kRowThroughFirst = 0x400,
    kRowThroughSecond = 0x800,
    kRowOnFirst = 0x1000,
    kRowFirstNotNamed = 0x2000,  // labels: the first parent takes no part in the name
    kRowDerivedName = 0x4000,    // labels: named from the parents' names
    kRowCascadeMask = 0x38000,
    kRowIterationRule = 0x40000,
};

// Escape codes of kParentKindTable.
enum : int32_t {
    kParentKindRepeat = 79,   // the next entry applies to this parent and every later one
    kParentKindGeneral = 80,  // the parent's own generalised kind
    kParentKindByCount = 81,  // n, len, list A (len entries), list B: A when there are n parents
    kParentKindIfKind = 83,   // k, alt: k when the parent is a k, else alt
    kParentKindTool = 84,     // read by the tool code's given-kind inference
};

extern const Construction kConstructionTable[kConstructionCount];
extern const int32_t kParentKindTable[kParentKindCount];
