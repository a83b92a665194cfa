#include "core/data/constructions.h"

#include <iterator>

#include "core/model/classes.h"
#include "core/model/kind_table.h"
#include "core/base/record_transfer.h"
#include "core/files/object_records.h"
#include "core/geometry/arc.h"
#include "core/geometry/axis.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/function_plot.h"
#include "core/geometry/iteration.h"
#include "core/geometry/loci.h"
#include "core/geometry/path.h"
#include "core/geometry/picture.h"
#include "core/geometry/point_constructions.h"
#include "core/geometry/polygon.h"
#include "core/geometry/straight.h"
#include "core/geometry/transform.h"
#include "core/interaction/buttons.h"
#include "core/model/object.h"
#include "core/text/merged_text.h"
#include "core/values/analytic.h"
#include "core/values/calc_objects.h"
#include "core/values/expr_record.h"
#include "core/text/tables.h"
#include "core/values/measurements.h"
#include "core/values/param_color.h"

struct DragRoles {
    int32_t roles[15];
};

static constexpr Construction Row(int32_t row, int32_t fileCode, int32_t resultClass, int32_t resultKind,
                                  int32_t duplicateRule, uint16_t distinctRule, uint16_t parentKinds,
                                  uint16_t transformIndex, uint16_t measureIndex, uint16_t sentence,
                                  uint16_t coordParent, ComputeFn compute, uint32_t flags,
                                  uint16_t orientationParent, uint16_t valueSlotCount, uint32_t absenceReason,
                                  DragRoles drag)
{
    Construction c{.row = row,
                   .fileCode = fileCode,
                   .resultClass = resultClass,
                   .resultKind = resultKind,
                   .duplicateRule = duplicateRule,
                   .distinctRule = distinctRule,
                   .parentKinds = parentKinds,
                   .transformIndex = transformIndex,
                   .measureIndex = measureIndex,
                   .sentence = sentence,
                   .coordParent = coordParent,
                   .compute = compute,
                   .streamParams = nullptr,
                   .flags = flags,
                   .walkChecksParents = (flags & kRowAllParentsDefined) != 0,
                   .sideBySide = false,
                   .orientationParent = orientationParent,
                   .valueSlotCount = valueSlotCount,
                   .absenceReason = absenceReason,
                   .dragRoles = {}};
    for (int i = 0; i < 15; ++i)
        c.dragRoles[i] = drag.roles[i];
    return c;
}

static constexpr Construction WithParamsStream(Construction c, ParamsStreamFn stream)
{
    c.streamParams = stream;
    return c;
}

// For rows of flag 0x1 whose compute reads every parent through
// ObjDefinedParentAt.
static constexpr Construction ChecksParents(Construction c)
{
    c.walkChecksParents = false;
    return c;
}

static constexpr Construction SideBySide(Construction c)
{
    c.sideBySide = true;
    return c;
}

// Compute and parameter-stream roles: free and none are this module's; P, S, C,
// G, A, T, K, L, Q, F, I, M, X, Y and B belong to the class and value modules,
// and the parameter streams (path, tN, d8, d16, button, custom) to the record
// transfer; their slots are filled as those modules come in.
constexpr Construction kConstructionTable[kConstructionCount] = {
    // 0: free object (free point, or a calculation, parameter, caption, picture without parents) (compute free, parameters -)
    Row(0, 0, 1, 4, 0, 0, 0, 21, 19, 111, 0, FreeCompute, 0x2, 65535, 65534, 0,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 1: midpoint of a segment (compute P, parameters -)
    SideBySide(ChecksParents(Row(1, 1, 1, 11, 1, 0, 1, 21, 18, 1, 0, ComputeMidpoint, 0x1009, 65535, 65535, 1,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 2: segment between two points (compute S, parameters -)
    SideBySide(ChecksParents(Row(2, 2, 2, 14, 4, 255, 2, 21, 18, 2, 0, ComputeStraightTwoPoints, 0x4c11, 65535, 65535, 6,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 3: circle by centre and point (compute C, parameters -)
    SideBySide(ChecksParents(Row(3, 3, 3, 22, 1, 255, 2, 21, 18, 5, 0, ComputeCircleCenterPoint, 0x4001, 65535, 65535, 6,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 4: circle by centre and radius (compute C, parameters -)
    Row(4, 4, 3, 22, 1, 0, 4, 21, 18, 6, 0, ComputeCircleCenterRadius, 0x41, 65535, 65535, 1,
        {0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 5: perpendicular line (compute S, parameters -)
    SideBySide(Row(5, 5, 2, 42, 1, 0, 6, 21, 18, 7, 0, ComputePerpendicular, 0x401, 1, 65535, 1,
        {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0})),
    // 6: parallel line (compute S, parameters -)
    SideBySide(Row(6, 6, 2, 41, 1, 0, 6, 21, 18, 8, 0, ComputeParallel, 0x401, 1, 65535, 1,
        {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0})),
    // 7: angle bisector (ray) (compute S, parameters -)
    SideBySide(ChecksParents(Row(7, 7, 2, 39, 1, 0x60c, 2, 21, 18, 9, 0, ComputeBisector, 0x801, 65535, 65535, 11,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 8: polygon interior (compute G, parameters -)
    Row(8, 8, 4, 15, 1, 1, 2, 21, 18, 10, 0, ComputePolygon, 0x1, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 9: intersection of two straight objects (compute P, parameters -)
    SideBySide(ChecksParents(Row(9, 9, 1, 40, 5, 255, 8, 21, 18, 11, 0, ComputeIntersectStraights, 0x1009, 65535, 65535, 5,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 10: circle interior (compute C, parameters -)
    Row(10, 10, 5, 16, 1, 0, 10, 21, 18, 12, 0, ComputeCircleInterior, 0x4001, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 11: intersection of a straight object and a curve (first) (compute P, parameters -)
    SideBySide(ChecksParents(Row(11, 11, 1, 40, 1, 0, 11, 21, 18, 11, 0, ComputeIntersectStraightCircle, 0x1009, 65535, 65535, 5,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 12: intersection of a straight object and a curve (second) (compute P, parameters -)
    SideBySide(ChecksParents(Row(12, 12, 1, 40, 1, 0, 11, 21, 18, 11, 0, ComputeIntersectStraightCircle, 0x1009, 65535, 65535, 5,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 13: intersection of two curves (first) (compute P, parameters -)
    SideBySide(ChecksParents(Row(13, 13, 1, 40, 1, 255, 13, 21, 18, 11, 0, ComputeIntersectCircles, 0x9, 65535, 65535, 5,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 14: intersection of two curves (second) (compute P, parameters -)
    SideBySide(ChecksParents(Row(14, 14, 1, 40, 1, 255, 13, 21, 18, 11, 0, ComputeIntersectCircles, 0x9, 65535, 65535, 5,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 15: point on a path (compute P, parameters path)
    WithParamsStream(Row(15, 15, 1, 10, 0, 0, 15, 21, 18, 13, 0, ComputePointOnPath, 0x100d, 65535, 65535, 7,
        {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0}), PathParamStream),
    // 16: iteration rule (compute I, parameters -)
    Row(16, 76, 14, 51, 0, 0, 108, 21, 18, 114, 0, IterRuleCompute, 0x40020, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 17: iteration rule with a depth parameter (compute I, parameters -)
    Row(17, 89, 14, 51, 0, 0, 108, 21, 18, 114, 0, IterRuleComputeWithDepth, 0x40020, 65535, 65535, 1,
        {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0}),
    // 18: iterated image (compute I, parameters -)
    Row(18, 77, 15, 52, 1, 0, 50, 21, 18, 18, 0, IterImagesCompute, 0x18100, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 19: final point of iterated images (compute P, parameters -)
    Row(19, 88, 1, 4, 1, 0, 50, 21, 18, 19, 0, ComputeFinalIteratedPoint, 0x108, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 20: translation by vector (compute T, parameters -)
    SideBySide(Row(20, 16, 20, 76, 1, 0x6, 16, 0, 18, 20, 0, XformCompute, 0x101, 0, 65535, 1,
        {1, 2, 2, 0, 0, 1, 3, 3, 0, 0, 1, 3, 3, 0, 0})),
    // 21: translation by fixed horizontal and vertical amounts (compute T, parameters t1)
    SideBySide(WithParamsStream(Row(21, 17, 20, 76, 3, 0, 19, 1, 18, 21, 0, XformCompute, 0x101, 0, 65535, 1,
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}), TransformParamsStream1)),
    // 22: translation by fixed horizontal, measured vertical amount (compute T, parameters t2)
    SideBySide(WithParamsStream(Row(22, 18, 20, 76, 2, 0, 20, 2, 18, 22, 0, XformCompute, 0x141, 0, 65535, 4,
        {1, 4, 0, 0, 0, 1, 4, 0, 0, 0, 1, 4, 0, 0, 0}), TransformParamsStream2)),
    // 23: translation by measured horizontal, fixed vertical amount (compute T, parameters t3)
    SideBySide(WithParamsStream(Row(23, 19, 20, 76, 2, 0, 20, 3, 18, 23, 0, XformCompute, 0x141, 0, 65535, 4,
        {1, 4, 0, 0, 0, 1, 4, 0, 0, 0, 1, 4, 0, 0, 0}), TransformParamsStream3)),
    // 24: translation by measured horizontal and vertical amounts (compute T, parameters -)
    SideBySide(Row(24, 20, 20, 76, 1, 0, 20, 4, 18, 24, 0, XformCompute, 0x141, 0, 65535, 4,
        {1, 4, 4, 0, 0, 1, 4, 4, 0, 0, 1, 4, 4, 0, 0})),
    // 25: translation by fixed distance and fixed angle (compute T, parameters t5)
    SideBySide(WithParamsStream(Row(25, 21, 20, 76, 3, 0, 19, 5, 18, 25, 0, XformCompute, 0x101, 0, 65535, 1,
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}), TransformParamsStream5)),
    // 26: translation by fixed distance at a marked angle (compute T, parameters t6)
    SideBySide(WithParamsStream(Row(26, 22, 20, 76, 2, 0xe, 16, 6, 18, 26, 0, XformCompute, 0x101, 0, 65535, 14,
        {1, 2, 2, 2, 0, 1, 2, 2, 2, 0, 1, 2, 2, 2, 0}), TransformParamsStream6)),
    // 27: translation by fixed distance at a measured angle (compute T, parameters t7)
    SideBySide(WithParamsStream(Row(27, 23, 20, 76, 2, 0, 23, 7, 18, 27, 0, XformCompute, 0x141, 0, 65535, 4,
        {1, 4, 0, 0, 0, 1, 4, 0, 0, 0, 1, 4, 0, 0, 0}), TransformParamsStream7)),
    // 28: translation by measured distance at a fixed angle (compute T, parameters t8)
    SideBySide(WithParamsStream(Row(28, 24, 20, 76, 2, 0, 20, 8, 18, 28, 0, XformCompute, 0x141, 0, 65535, 4,
        {1, 4, 0, 0, 0, 1, 4, 0, 0, 0, 1, 4, 0, 0, 0}), TransformParamsStream8)),
    // 29: translation by measured distance at a marked angle (compute T, parameters -)
    SideBySide(Row(29, 25, 20, 76, 1, 0x1c, 25, 9, 18, 29, 0, XformCompute, 0x141, 0, 65535, 13,
        {1, 2, 2, 2, 4, 1, 2, 2, 2, 4, 1, 2, 2, 2, 4})),
    // 30: translation by measured distance at a measured angle (compute T, parameters -)
    SideBySide(Row(30, 26, 20, 76, 1, 0, 30, 10, 18, 30, 0, XformCompute, 0x141, 0, 65535, 4,
        {1, 4, 4, 0, 0, 1, 4, 4, 0, 0, 1, 4, 4, 0, 0})),
    // 31: rotation by fixed angle (compute T, parameters t11)
    SideBySide(WithParamsStream(Row(31, 27, 20, 76, 6, 0, 16, 11, 18, 31, 0, XformCompute, 0x101, 0, 65535, 1,
        {1, 3, 0, 0, 0, 1, 3, 0, 0, 0, 1, 3, 0, 0, 0}), TransformParamsStream11)),
    // 32: rotation by marked angle (compute T, parameters -)
    SideBySide(Row(32, 28, 20, 76, 1, 0x38, 16, 12, 18, 32, 0, XformCompute, 0x101, 0, 65535, 14,
        {1, 3, 2, 2, 2, 1, 3, 2, 2, 2, 1, 3, 2, 2, 2})),
    // 33: rotation by measured angle (compute T, parameters -)
    SideBySide(Row(33, 29, 20, 76, 1, 0, 33, 13, 18, 33, 0, XformCompute, 0x141, 0, 65535, 4,
        {1, 3, 4, 0, 0, 1, 3, 4, 0, 0, 1, 3, 4, 0, 0})),
    // 34: dilation by fixed ratio (compute T, parameters t14)
    SideBySide(WithParamsStream(Row(34, 30, 20, 76, 2, 0, 16, 14, 18, 34, 0, XformCompute, 0x101, 0, 65535, 1,
        {1, 3, 0, 0, 0, 1, 3, 0, 0, 0, 1, 3, 0, 0, 0}), TransformParamsStream14)),
    // 35: dilation by ratio of two segments (compute T, parameters -)
    SideBySide(Row(35, 31, 20, 76, 1, 0x18, 36, 15, 18, 35, 0, XformCompute, 0x101, 0, 65535, 1,
        {1, 3, 4, 4, 0, 1, 3, 4, 4, 0, 1, 3, 4, 4, 0})),
    // 36: dilation by three-point ratio (compute T, parameters -)
    SideBySide(Row(36, 32, 20, 76, 1, 0x38, 16, 16, 18, 36, 0, XformCompute, 0x101, 0, 65535, 15,
        {1, 3, 2, 2, 2, 1, 3, 2, 2, 2, 1, 3, 2, 2, 2})),
    // 37: dilation by measured factor (compute T, parameters -)
    SideBySide(Row(37, 33, 20, 76, 1, 0, 40, 17, 18, 37, 0, XformCompute, 0x141, 0, 65535, 4,
        {1, 3, 4, 0, 0, 1, 3, 4, 0, 0, 1, 3, 4, 0, 0})),
    // 38: reflection in a mirror (compute T, parameters -)
    SideBySide(Row(38, 34, 20, 76, 7, 0, 43, 18, 18, 38, 0, XformCompute, 0x101, 0, 65535, 1,
        {1, 3, 0, 0, 0, 1, 3, 0, 0, 0, 1, 3, 0, 0, 0})),
    // 39: locus (compute L, parameters -)
    Row(39, 35, 6, 77, 1, 0, 45, 21, 18, 39, 0, LocusCompute, 0x0, 65535, 65535, 1,
        {0, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 2, 2, 2, 2}),
    // 40: length (compute M, parameters -)
    Row(40, 36, 7, 43, 0, 0, 1, 21, 0, 40, 0, MeasRecompute, 0x0, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 41: distance between two objects (compute M, parameters -)
    Row(41, 37, 7, 43, 0, 0, 2, 21, 1, 41, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 42: perpendicular distance from a point to a straight object (compute M, parameters -)
    Row(42, 38, 7, 43, 0, 0, 6, 21, 2, 73, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 43: perimeter (compute M, parameters -)
    Row(43, 39, 7, 43, 0, 0, 99, 21, 3, 42, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 44: circumference (compute M, parameters -)
    Row(44, 40, 7, 43, 0, 0, 80, 21, 4, 43, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 45: angle of three points (compute M, parameters -)
    Row(45, 41, 7, 44, 0, 0x60c, 2, 21, 5, 44, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 46: area (compute M, parameters -)
    Row(46, 42, 7, 45, 0, 0, 100, 21, 6, 45, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 47: arc angle (compute M, parameters -)
    Row(47, 43, 7, 44, 0, 0, 53, 21, 7, 109, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 48: arc length (compute M, parameters -)
    Row(48, 44, 7, 43, 0, 0, 53, 21, 8, 108, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 49: slope (compute M, parameters -)
    Row(49, 45, 7, 46, 0, 0, 60, 21, 9, 50, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 50: radius (compute M, parameters -)
    Row(50, 46, 7, 43, 0, 0, 98, 21, 10, 51, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 51: ratio (compute M, parameters -)
    Row(51, 47, 7, 46, 0, 0, 73, 21, 11, 107, 0, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 52: calculation with parents (compute M, parameters -)
    Row(52, 48, 11, 28, 0, 0, 61, 21, 12, 112, 0, MeasRecompute, 0x41, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 53: coordinates (compute Q, parameters -)
    Row(53, 49, 0, 29, 0, 0, 65, 21, 18, 55, 2, AnalyticCompute, 0x1, 65535, 7, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 54: equation of a straight object (compute Q, parameters -)
    Row(54, 50, 0, 31, 0, 0, 67, 21, 18, 56, 2, AnalyticCompute, 0x1, 65535, 13, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 55: equation of a circle (compute Q, parameters -)
    Row(55, 51, 0, 32, 0, 0, 69, 21, 18, 56, 2, AnalyticCompute, 0x1, 65535, 37, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 56: unit point of the horizontal axis (compute P, parameters d8)
    WithParamsStream(Row(56, 52, 1, 35, 1, 0, 2, 21, 18, 57, 0, ComputeUnitPoint, 0x10005, 65535, 65535, 1,
        {2, 4, 4, 4, 4, 2, 4, 4, 4, 4, 2, 4, 4, 4, 4}), RealParamsStream8),
    // 57: unit point of the vertical axis (compute P, parameters d8)
    WithParamsStream(Row(57, 53, 1, 35, 1, 0, 2, 21, 18, 58, 0, ComputeUnitPoint, 0x10005, 65535, 65535, 1,
        {2, 4, 4, 4, 4, 2, 4, 4, 4, 4, 2, 4, 4, 4, 4}), RealParamsStream8),
    // 58: unit point on the other axis, a quarter turn of a unit point (square grid) (compute P, parameters d8)
    WithParamsStream(Row(58, 54, 1, 35, 1, 0, 2, 19, 18, 58, 0, ComputeDerivedUnitPoint, 0x8001, 65535, 65535, 1,
        {1, 4, 4, 4, 4, 1, 4, 4, 4, 4, 1, 4, 4, 4, 4}), RealParamsStream8),
    // 59: unit point on the other axis at its own distance, from a unit point (rectangular grid) (compute P, parameters d8)
    WithParamsStream(Row(59, 55, 1, 35, 1, 0, 2, 21, 18, 58, 0, ComputeDerivedUnitPoint, 0x8005, 65535, 65535, 1,
        {2, 4, 4, 4, 4, 2, 4, 4, 4, 4, 2, 4, 4, 4, 4}), RealParamsStream8),
    // 60: unit point on the other axis from an axis unit length (square grid) (compute P, parameters d8)
    WithParamsStream(Row(60, 56, 1, 35, 1, 0, 71, 21, 18, 58, 0, ComputeDerivedUnitPoint, 0x8001, 65535, 65535, 1,
        {0, 4, 4, 4, 4, 0, 4, 4, 4, 4, 0, 4, 4, 4, 4}), RealParamsStream8),
    // 61: unit point on the other axis at its own distance, from an axis (rectangular grid) (compute P, parameters d8)
    WithParamsStream(Row(61, 57, 1, 35, 1, 0, 71, 21, 18, 58, 0, ComputeDerivedUnitPoint, 0x8005, 65535, 65535, 1,
        {2, 4, 4, 4, 4, 2, 4, 4, 4, 4, 2, 4, 4, 4, 4}), RealParamsStream8),
    // 62: axis through a unit point (compute S, parameters -)
    Row(62, 58, 9, 33, 0, 0, 2, 21, 18, 59, 0, ComputeAxisFromUnitPoint, 0x20421, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 63: axis through a unit distance (compute S, parameters -)
    Row(63, 59, 9, 33, 0, 0, 4, 21, 18, 59, 0, ComputeAxisFromDistance, 0x461, 65535, 65535, 9,
        {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 64: axis of a unit circle (compute S, parameters -)
    Row(64, 60, 9, 33, 0, 0, 10, 21, 18, 60, 0, ComputeAxisOfUnitCircle, 0x21, 65535, 65535, 10,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 65: coordinate system (compute K, parameters -)
    Row(65, 61, 8, 34, 1, 0, 71, 21, 18, 61, 0, CoordCompute, 0x8020, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 66: action button (compute none, parameters button)
    WithParamsStream(Row(66, 62, 10, 20, 0, 255, 108, 21, 18, 110, 0, NoCompute, 0x0, 65535, 65535, 0,
                         {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}),
                     ButtonWriteOldSpeeds),
    // 67: line through two points (compute S, parameters -)
    SideBySide(ChecksParents(Row(67, 63, 2, 12, 4, 255, 2, 21, 18, 4, 0, ComputeStraightTwoPoints, 0x4c11, 65535, 65535, 6,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 68: ray through two points (compute S, parameters -)
    SideBySide(ChecksParents(Row(68, 64, 2, 13, 1, 255, 2, 21, 18, 3, 0, ComputeStraightTwoPoints, 0x4c01, 65535, 65535, 6,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
    // 69: abscissa (compute M, parameters -)
    Row(69, 65, 7, 46, 0, 0, 65, 21, 13, 62, 2, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 70: ordinate (compute M, parameters -)
    Row(70, 66, 7, 46, 0, 0, 65, 21, 14, 63, 2, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 71: plotted point at stored rectangular coordinates (compute P, parameters d16)
    WithParamsStream(Row(71, 67, 1, 53, 3, 0, 82, 21, 18, 64, 0, ComputePlottedPoint, 0x1, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), RealParamsStream16),
    // 72: plotted point at stored polar coordinates (compute P, parameters d16)
    WithParamsStream(Row(72, 68, 1, 53, 3, 0, 82, 21, 18, 65, 0, ComputePlottedPoint, 0x1, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), RealParamsStream16),
    // 73: plotted point from two values, rectangular (compute P, parameters -)
    Row(73, 69, 1, 53, 3, 0, 83, 21, 18, 66, 3, ComputePlottedPoint, 0x1, 65535, 65535, 4,
        {4, 4, 0, 0, 0, 4, 4, 0, 0, 0, 4, 4, 0, 0, 0}),
    // 74: plotted point from two values, polar (compute P, parameters -)
    Row(74, 70, 1, 53, 3, 0, 83, 21, 18, 67, 3, ComputePlottedPoint, 0x41, 65535, 65535, 4,
        {4, 4, 0, 0, 0, 4, 4, 0, 0, 0, 4, 4, 0, 0, 0}),
    // 75: function (compute X, parameters -)
    Row(75, 71, 11, 54, 0, 0, 61, 21, 15, 68, 0, FuncBuildDefinitionText, 0x201, 65535, 1, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 76: function plot (compute L, parameters -)
    Row(76, 72, 6, 55, 1, 0, 86, 21, 18, 113, 2, PlotCompute, 0x1, 65535, 65535, 1,
        {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0}),
    // 77: merged text (compute Y, parameters -)
    Row(77, 73, 0, 56, 0, 0, 88, 21, 18, 70, 0, CaptionMergedCompute, 0x81, 65535, 65534, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 78: polar coordinates (compute Q, parameters -)
    Row(78, 74, 0, 29, 0, 0, 65, 21, 18, 72, 0, AnalyticCompute, 0x1, 65535, 8, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 79: parametrically coloured image (compute T, parameters custom)
    WithParamsStream(Row(79, 75, 20, 76, 1, 0, 90, 20, 18, 115, 0, ParamColorCompute, 0x101, 0, 65535, 4,
        {0, 6, 6, 6, 6, 0, 6, 6, 6, 6, 0, 6, 6, 6, 6}), ParamColorStream),
    // 80: derivative (compute X, parameters -)
    Row(80, 78, 11, 59, 9, 0, 93, 21, 15, 95, 0, FuncBuildDefinitionText, 0x201, 65535, 1, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 81: arc on a circle (compute A, parameters -)
    Row(81, 79, 12, 24, 1, 0x6, 95, 21, 18, 87, 0, ComputeArcOnCircle, 0x6001, 65535, 65535, 10,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 82: arc by centre and two points (compute A, parameters -)
    Row(82, 80, 12, 24, 1, 0xe, 2, 21, 18, 88, 0, ComputeArcOnCircle, 0x6001, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 83: arc through three points (compute A, parameters -)
    Row(83, 81, 12, 24, 1, 0xe, 2, 21, 18, 89, 0, ComputeArcThreePoints, 0x4001, 65535, 65535, 12,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 84: arc sector (compute A, parameters -)
    Row(84, 82, 13, 26, 1, 0, 101, 21, 18, 90, 0, ComputeArcInterior, 0x4001, 65535, 65535, 8,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 85: arc segment (compute A, parameters -)
    Row(85, 83, 13, 27, 1, 0, 101, 21, 18, 91, 0, ComputeArcInterior, 0x4001, 65535, 65535, 8,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 86: picture anchored at a point (compute F, parameters -)
    Row(86, 84, 16, 61, 0, 0, 2, 21, 18, 96, 0, PictureAtPointCompute, 0x3, 65535, 65535, 1,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 87: picture anchored between two points (compute F, parameters -)
    Row(87, 85, 16, 61, 0, 0x6, 2, 21, 18, 97, 0, PictureBetweenPointsCompute, 0x3, 65535, 65535, 6,
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // 88: coordinate distance (compute M, parameters -)
    Row(88, 86, 7, 46, 0, 0, 102, 21, 16, 102, 3, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 89: slope on a coordinate system (compute M, parameters -)
    Row(89, 87, 7, 46, 0, 0, 105, 21, 17, 103, 2, MeasRecompute, 0x1, 65535, 6, 1,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 90: caption showing an object (compute Y, parameters -)
    Row(90, 90, 0, 56, 0, 0, 107, 21, 18, 71, 0, CaptionAtPointCompute, 0x81, 65535, 4, 1,
        {0, 2, 5, 5, 5, 0, 2, 5, 5, 5, 0, 2, 5, 5, 5}),
    // 91: table of measurements (compute B, parameters -)
    Row(91, 91, 17, 66, 1, 0, 50, 21, 18, 104, 0, TableComputeMeasured, 0x80, 65535, 65535, 0,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
    // 92: table of iterated values (compute B, parameters -)
    Row(92, 92, 17, 67, 1, 0, 50, 21, 18, 105, 0, TableComputeIteration, 0x80, 65535, 65535, 0,
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
};

constexpr int32_t kParentKindTable[kParentKindCount] = {
    0,  14, 79, 4,  4,  68, 4,  7,  7,  7,   // 0..9
    22, 7,  8,  8,  8,  5,  71, 79, 4,  71,  // 10..19
    71, 79, 43, 71, 44, 71, 4,  4,  4,  43,  // 20..29
    71, 44, 43, 71, 4,  44, 71, 4,  14, 14,  // 30..39
    71, 4,  46, 71, 7,  80, 5,  4,  79, 80,  // 40..49
    79, 80, 15, 81, 1,  1,  23, 22, 79, 4,   // 50..59
    7,  79, 83, 28, 54, 4,  34, 12, 34, 22,  // 60..69
    34, 79, 33, 81, 2,  2,  14, 14, 79, 4,   // 70..79
    69, 73, 34, 28, 28, 34, 54, 34, 79, 1,   // 80..89
    71, 79, 28, 54, 84, 22, 4,  4,  72, 74,  // 90..99
    73, 24, 4,  4,  34, 7,  34, 4,  17, 0,   // 100..109
};

static_assert(std::size(kConstructionTable) == kConstructionCount);
static_assert(std::size(kParentKindTable) == kParentKindCount);

static constexpr bool RowsInOrder()
{
    for (int32_t r = 0; r < kConstructionCount; ++r)
        if (kConstructionTable[r].row != r)
            return false;
    return true;
}
static_assert(RowsInOrder());

static constexpr bool ResultsInRange()
{
    for (const Construction& c : kConstructionTable) {
        bool classOk = (c.resultClass >= 0 && c.resultClass < kClassCount) || c.resultClass == kClassImageOfParent;
        bool kindOk = (c.resultKind >= 0 && c.resultKind < kKindCount) || c.resultKind == kKindFirstParentKind ||
                      c.resultKind == kKindLocusChoice;
        bool kindsOk = c.parentKinds < kParentKindCount;
        if (!classOk || !kindOk || !kindsOk)
            return false;
    }
    return true;
}
static_assert(ResultsInRange());

int32_t FreeCompute(SketchObject* object, std::span<const uint32_t> parents)
{
    // Free points, pictures and captions keep their values; independent
    // calculations and parameters evaluate their expressions.
    if (object->objClass == kClassCalculation && CalcData(object)->kind == kExprCalculation)
        return MeasRecompute(object, parents);
    if (FuncIsFunction(object))
        return FuncBuildDefinitionText(object, parents);
    return 1;
}

int32_t NoCompute(SketchObject*, std::span<const uint32_t>)
{
    return 1;
}

int32_t RealParamsStream8(TransferContext* context)
{
    return TransferParamBlock(context, 8, 8, false, TransferConvertDoubles);
}

int32_t RealParamsStream16(TransferContext* context)
{
    return TransferParamBlock(context, 16, 16, false, TransferConvertDoubles);
}

int32_t TransformParamsStream1(TransferContext* context)
{
    return ObjFileTransferParams(context, 1);
}

int32_t TransformParamsStream2(TransferContext* context)
{
    return ObjFileTransferParams(context, 2);
}

int32_t TransformParamsStream3(TransferContext* context)
{
    return ObjFileTransferParams(context, 3);
}

int32_t TransformParamsStream5(TransferContext* context)
{
    return ObjFileTransferParams(context, 5);
}

int32_t TransformParamsStream6(TransferContext* context)
{
    return ObjFileTransferParams(context, 6);
}

int32_t TransformParamsStream7(TransferContext* context)
{
    return ObjFileTransferParams(context, 7);
}

int32_t TransformParamsStream8(TransferContext* context)
{
    return ObjFileTransferParams(context, 8);
}

int32_t TransformParamsStream11(TransferContext* context)
{
    return ObjFileTransferParams(context, 11);
}

int32_t TransformParamsStream14(TransferContext* context)
{
    return ObjFileTransferParams(context, 14);
}
// The names of ConstructionRowId make what they say.
static constexpr bool RowMakes(int32_t row, int32_t kind)
{
    return kConstructionTable[row].resultKind == kind;
}
static_assert(RowMakes(kRowMidpoint, kKindMidpoint) && RowMakes(kRowSegment, kKindSegment));
static_assert(RowMakes(kRowCircleCentrePoint, kKindCircle) && RowMakes(kRowCircleCentreRadius, kKindCircle));
static_assert(RowMakes(kRowPerpendicular, kKindPerpendicularLine) && RowMakes(kRowParallel, kKindParallelLine));
static_assert(RowMakes(kRowBisector, kKindBisector) && RowMakes(kRowCircleInterior, kKindCircleInterior));
static_assert(RowMakes(kRowIntersectStraights, kKindIntersection) && RowMakes(kRowIntersectCurves2, kKindIntersection));
static_assert(RowMakes(kRowPointOnPath, kKindPointOnPath) && RowMakes(kRowIterRule, kKindIterationRule));
static_assert(RowMakes(kRowIterationRuleWithDepth, kKindIterationRule) && RowMakes(kRowIteratedImage, kKindIteratedImage));
static_assert(RowMakes(kRowLocus, kKindLocusChoice) && RowMakes(kRowLength, kKindDistanceMeasurement));
static_assert(RowMakes(kRowAngle, kKindAngleMeasurement) && RowMakes(kRowArea, kKindAreaMeasurement));
static_assert(RowMakes(kRowCoordinates, kKindCoordinates) && RowMakes(kRowLineEquation, kKindLinearEquation));
static_assert(RowMakes(kRowCircleEquation, kKindQuadraticEquation));
static_assert(RowMakes(kRowHorizontalUnitPoint, kKindUnitPoint) && RowMakes(kRowAxisFromUnitPoint, kKindAxis));
static_assert(RowMakes(kRowCoordSystem, kKindCoordinateSystem) && RowMakes(kRowButton, kKindActionButton));
static_assert(RowMakes(kRowLine, kKindLine) && RowMakes(kRowRay, kKindRay));
static_assert(RowMakes(kRowPlotRectangular, kKindPlottedPoint) && RowMakes(kRowPlotValuesPolar, kKindPlottedPoint));
static_assert(RowMakes(kRowFunctionDefinition, kKindFunction) && RowMakes(kRowFunctionPlot, kKindFunctionPlot));
static_assert(RowMakes(kRowMergedText, kKindMergedText) && RowMakes(kRowDerivative, kKindApproximateDerivative));
static_assert(RowMakes(kRowArcOnCircle, kKindArc) && RowMakes(kRowArcThreePoints, kKindArc));
static_assert(RowMakes(kRowSector, kKindArcSector) && RowMakes(kRowArcSegment, kKindArcSegment));
static_assert(RowMakes(kRowPictureAtPoint, kKindPicture) && RowMakes(kRowPictureBetweenPoints, kKindPicture));
static_assert(RowMakes(kRowCaptionOf, kKindMergedText));
static_assert(RowMakes(kRowMeasureTable, kKindMeasurementTable) && RowMakes(kRowIterationTable, kKindIterationTable));
static_assert(kRowIterationTable == kConstructionCount - 1);
