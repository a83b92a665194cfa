// The menu rule program: one byte string of clauses that decide the state of
// every rule command. A command's parameter is the offset of its first clause;
// the first clause whose conditions all hold gives the result, and each
// command's clauses end with one that has no conditions.
//
// A clause: its length (the offset of the next clause), conditions, a result.
// Conditions: kRuleCounts n (kind, c)*n, count[kind] = c, or >= c & 127 with
// kAtLeast; kRuleCountPlus a b d, count[a] = count[b] + d; kRuleFlag f and
// kRuleNotFlag f, analysis flag f set or clear; kRuleCrossings v, the first two
// selected objects meet in v points; kRulePredicate p and kRuleNotPredicate p;
// kRuleCountSum a n k*n, count[a] = the sum of the n counts. Any opcode above
// kRuleLineStyle is a one-byte no-op. Results: kRuleResult text, form,
// enabled, execute index, argument high and low byte; kRuleLineStyle f, a
// line-style item with its argument flag.
#pragma once

#include <cstdint>

enum : uint8_t {
    kRuleResult = 0,
    kRuleCounts = 1,
    kRuleCountPlus = 2,
    kRuleFlag = 3,
    kRuleNotFlag = 4,
    kRuleCrossings = 5,
    kRulePredicate = 6,
    kRuleCountSum = 7,
    kRuleNotPredicate = 8,
    kRuleLineStyle = 9,
};
inline constexpr uint8_t kAtLeast = 0x80;
inline constexpr int32_t kMenuRuleProgramSize = 3144;

// Each clause line: its bytes, then its conditions and the menu text it gives.
inline constexpr uint8_t kMenuRuleProgram[] = {
    // 0: 5 CMD_PERPENDICULAR_LINE
    16, kRuleCounts, 3, 1, 2, 4, 1, 7, 1, kRuleResult, 0, 0, 1, 0, 0, 0,  // c(1)=2, c(4)=1, c(7)=1 -> 0 "Perpen&dicular Line"
    18, kRuleCounts, 2, 4, 1, 7, kAtLeast | 1, kRuleCountPlus, 1, 7, 1, kRuleResult, 1, 0, 1, 0, 0, 0,  // c(4)=1, c(7)>=1, c(1)=c(7)+1 -> 1 "Perpen&dicular Lines"
    18, kRuleCounts, 2, 4, kAtLeast | 1, 7, 1, kRuleCountPlus, 1, 4, 1, kRuleResult, 1, 0, 1, 0, 0, 5,  // c(4)>=1, c(7)=1, c(1)=c(4)+1 -> 1 "Perpen&dicular Lines"
    8, kRuleResult, 0, 0, 0, 0, 0, 0,  // otherwise -> 0 "Perpen&dicular Line", disabled
    // 60: 4 CMD_PARALLEL_LINE
    16, kRuleCounts, 3, 1, 2, 4, 1, 7, 1, kRuleResult, 2, 0, 1, 0, 0, 25,  // c(1)=2, c(4)=1, c(7)=1 -> 2 "Parall&el Line"
    18, kRuleCounts, 2, 4, 1, 7, kAtLeast | 1, kRuleCountPlus, 1, 7, 1, kRuleResult, 3, 0, 1, 0, 0, 25,  // c(4)=1, c(7)>=1, c(1)=c(7)+1 -> 3 "Parall&el Lines"
    18, kRuleCounts, 2, 4, kAtLeast | 1, 7, 1, kRuleCountPlus, 1, 4, 1, kRuleResult, 3, 0, 1, 0, 0, 30,  // c(4)>=1, c(7)=1, c(1)=c(4)+1 -> 3 "Parall&el Lines"
    8, kRuleResult, 2, 0, 0, 0, 0, 0,  // otherwise -> 2 "Parall&el Line", disabled
    // 120: 1 CMD_MIDPOINT
    14, kRuleCounts, 2, 1, 1, 14, 1, kRuleResult, 4, 0, 1, 0, 0, 10,  // c(1)=1, c(14)=1 -> 4 "&Midpoint"
    16, kRuleCounts, 1, 14, kAtLeast | 1, kRuleCountPlus, 1, 14, 0, kRuleResult, 5, 0, 1, 0, 0, 10,  // c(14)>=1, c(1)=c(14) -> 5 "&Midpoints"
    8, kRuleResult, 4, 0, 0, 0, 0, 0,  // otherwise -> 4 "&Midpoint", disabled
    // 158: 7 CMD_CIRCLE_CENTER_POINT
    10, kRuleFlag, 5, kRuleResult, 6, 0, 1, 0, 0, 13,  // F5 -> 6 "&Circle By Center+Point"
    8, kRuleResult, 6, 0, 0, 0, 0, 0,  // otherwise -> 6 "&Circle By Center+Point", disabled
    // 176: 8 CMD_CIRCLE_CENTER_RADIUS
    22, kRuleCounts, 2, 1, 2, 4, 1, kRuleCountSum, 1, 3, 4, 14, 43, kRuleFlag, 8, kRuleResult, 7, 0, 1, 0, 0, 15,  // c(1)=2, c(4)=1, c(1)=c(4)+c(14)+c(43), F8 -> 7 "Circle By Center+&Radius"
    22, kRuleCounts, 2, 1, kAtLeast | 2, 4, 1, kRuleCountSum, 1, 3, 4, 14, 43, kRuleFlag, 8, kRuleResult, 9, 0, 1, 0, 0, 15,  // c(1)>=2, c(4)=1, c(1)=c(4)+c(14)+c(43), F8 -> 9 "Circles By Center+&Radii"
    18, kRuleCounts, 2, 4, kAtLeast | 1, 14, 1, kRuleCountPlus, 1, 4, 1, kRuleResult, 8, 0, 1, 0, 0, 20,  // c(4)>=1, c(14)=1, c(1)=c(4)+1 -> 8 "Circles By Centers+&Radius"
    20, kRuleCounts, 2, 4, kAtLeast | 1, 43, 1, kRuleCountPlus, 1, 4, 1, kRuleFlag, 8, kRuleResult, 8, 0, 1, 0, 0, 20,  // c(4)>=1, c(43)=1, c(1)=c(4)+1, F8 -> 8 "Circles By Centers+&Radius"
    8, kRuleResult, 7, 0, 0, 0, 0, 0,  // otherwise -> 7 "Circle By Center+&Radius", disabled
    // 266: 6 CMD_ANGLE_BISECTOR
    16, kRuleCounts, 2, 1, 3, 4, 3, kRuleNotPredicate, 3, kRuleResult, 10, 0, 1, 0, 0, 35,  // c(1)=3, c(4)=3, not P3 -> 10 "Angle &Bisector"
    8, kRuleResult, 10, 0, 0, 0, 0, 0,  // otherwise -> 10 "Angle &Bisector", disabled
    // 290: 3 CMD_SEGMENT
    10, kRuleFlag, 5, kRuleResult, 11, 0, 1, 1, 0, 2,  // F5 -> 11 "&Segment"
    16, kRuleCounts, 1, 4, kAtLeast | 3, kRuleCountPlus, 1, 4, 0, kRuleResult, 12, 0, 1, 1, 0, 2,  // c(4)>=3, c(1)=c(4) -> 12 "&Segments"
    8, kRuleResult, 11, 0, 0, 0, 0, 0,  // otherwise -> 11 "&Segment", disabled
    // 324: 9 CMD_INTERIOR
    16, kRuleCountPlus, 1, 4, 0, kRuleCounts, 1, 4, kAtLeast | 7, kRuleResult, 14, 0, 1, 0, 0, 37,  // c(1)=c(4), c(4)>=7 -> 14 "Polygon I&nterior"
    16, kRuleCountPlus, 1, 4, 0, kRuleCounts, 1, 4, kAtLeast | 3, kRuleResult, 124, 7, 1, 0, 0, 37,  // c(1)=c(4), c(4)>=3 -> 124 "^A I&nterior" form 7
    14, kRuleCounts, 2, 22, 1, 1, 1, kRuleResult, 15, 0, 1, 0, 0, 41,  // c(22)=1, c(1)=1 -> 15 "Circle I&nterior"
    16, kRuleCountPlus, 1, 22, 0, kRuleCounts, 1, 22, kAtLeast | 2, kRuleResult, 16, 0, 1, 0, 0, 41,  // c(1)=c(22), c(22)>=2 -> 16 "Circle I&nteriors"
    14, kRuleCounts, 2, 24, 1, 1, 1, kRuleResult, 17, 11, 1, 51, 0, 0,  // c(24)=1, c(1)=1 -> 17 "Arc I&nterior" form 11
    16, kRuleCountPlus, 1, 24, 0, kRuleCounts, 1, 24, kAtLeast | 2, kRuleResult, 18, 11, 1, 51, 0, 0,  // c(1)=c(24), c(24)>=2 -> 18 "Arc I&nteriors" form 11
    8, kRuleResult, 13, 0, 0, 0, 0, 0,  // otherwise -> 13 "I&nterior", disabled
    // 424: 2 CMD_INTERSECTION
    16, kRuleCounts, 2, 1, 2, 7, 2, kRulePredicate, 4, kRuleResult, 19, 0, 1, 0, 0, 39,  // c(1)=2, c(7)=2, P4 -> 19 "&Intersection"
    22, kRuleCounts, 2, 1, 2, 8, kAtLeast | 1, kRuleCountSum, 1, 3, 7, 22, 24, kRuleCrossings, 1, kRuleResult, 19, 0, 1, 2, 0, 0,  // c(1)=2, c(8)>=1, c(1)=c(7)+c(22)+c(24), X=1 -> 19 "&Intersection"
    22, kRuleCounts, 2, 1, 2, 8, kAtLeast | 1, kRuleCountSum, 1, 3, 7, 22, 24, kRuleCrossings, 2, kRuleResult, 20, 0, 1, 2, 0, 0,  // c(1)=2, c(8)>=1, c(1)=c(7)+c(22)+c(24), X=2 -> 20 "&Intersections"
    8, kRuleResult, 19, 0, 0, 0, 0, 0,  // otherwise -> 19 "&Intersection", disabled
    // 492: 0 CMD_POINT_ON_OBJECT
    14, kRuleCounts, 2, 1, 1, 5, 1, kRuleResult, 22, 1, 1, 3, 0, 0,  // c(1)=1, c(5)=1 -> 22 "&Point On ^A" form 1
    16, kRuleCounts, 1, 5, kAtLeast | 2, kRuleCountPlus, 1, 5, 0, kRuleResult, 23, 1, 1, 3, 0, 0,  // c(5)>=2, c(1)=c(5) -> 23 "&Points On ^A" form 1
    8, kRuleResult, 21, 0, 0, 0, 0, 0,  // otherwise -> 21 "&Point On Object", disabled
    // 530: 10 CMD_TRANSLATE
    10, kRuleFlag, 14, kRuleResult, 24, 0, 1, 4, 0, 0,  // F14 -> 24 "&Translate..."
    8, kRuleResult, 24, 0, 0, 0, 0, 0,  // otherwise -> 24 "&Translate...", disabled
    // 548: 11 CMD_ROTATE
    10, kRuleFlag, 14, kRuleResult, 25, 0, 1, 4, 0, 1,  // F14 -> 25 "&Rotate..."
    8, kRuleResult, 25, 0, 0, 0, 0, 0,  // otherwise -> 25 "&Rotate...", disabled
    // 566: 12 CMD_DILATE
    10, kRuleFlag, 14, kRuleResult, 26, 0, 1, 4, 0, 2,  // F14 -> 26 "&Dilate..."
    8, kRuleResult, 26, 0, 0, 0, 0, 0,  // otherwise -> 26 "&Dilate...", disabled
    // 584: 13 CMD_REFLECT
    10, kRuleFlag, 14, kRuleResult, 27, 0, 1, 4, 0, 3,  // F14 -> 27 "Re&flect"
    8, kRuleResult, 27, 0, 0, 0, 0, 0,  // otherwise -> 27 "Re&flect", disabled
    // 602: 14 CMD_MARK
    14, kRuleCounts, 2, 1, 2, 4, 2, kRuleResult, 34, 0, 1, 5, 0, 3,  // c(1)=2, c(4)=2 -> 34 "Mark &Vector"
    14, kRuleCounts, 2, 1, 2, 14, 2, kRuleResult, 30, 0, 1, 5, 0, 12,  // c(1)=2, c(14)=2 -> 30 "Mark Segment Rati&o"
    16, kRuleCounts, 2, 4, 3, 1, 3, kRulePredicate, 1, kRuleResult, 31, 0, 1, 5, 0, 15,  // c(4)=3, c(1)=3, P1 -> 31 "Mark Rati&o"
    14, kRuleCounts, 2, 4, 3, 1, 3, kRuleResult, 33, 0, 1, 5, 0, 6,  // c(4)=3, c(1)=3 -> 33 "Mark &Angle"
    12, kRuleCounts, 1, 4, kAtLeast | 1, kRuleResult, 32, 0, 1, 5, 0, 0,  // c(4)>=1 -> 32 "Mark &Center"
    12, kRuleCounts, 1, 7, kAtLeast | 1, kRuleResult, 29, 0, 1, 5, 0, 1,  // c(7)>=1 -> 29 "Mark &Mirror"
    14, kRuleCounts, 1, 46, 1, kRuleFlag, 8, kRuleResult, 36, 0, 1, 5, 0, 10,  // c(46)=1, F8 -> 36 "Mark Scale Fact&or"
    14, kRuleCounts, 1, 43, 1, kRuleFlag, 8, kRuleResult, 37, 0, 1, 5, 0, 19,  // c(43)=1, F8 -> 37 "Mark Di&stance"
    14, kRuleCounts, 1, 44, 1, kRuleFlag, 8, kRuleResult, 38, 0, 1, 5, 0, 9,  // c(44)=1, F8 -> 38 "Mark &Angle"
    8, kRuleResult, 28, 0, 0, 0, 0, 0,  // otherwise -> 28 "&Mark", disabled
    // 734: 19 CMD_LOCUS
    18, kRuleCounts, 3, 1, 2, 2, 2, 10, kAtLeast | 1, kRulePredicate, 0, kRuleResult, 44, 0, 1, 9, 0, 0,  // c(1)=2, c(2)=2, c(10)>=1, P0 -> 44 "Loc&us"
    20, kRuleCounts, 4, 1, 3, 2, 3, 4, kAtLeast | 1, 5, kAtLeast | 1, kRulePredicate, 0, kRuleResult, 44, 0, 1, 9, 0, 0,  // c(1)=3, c(2)=3, c(4)>=1, c(5)>=1, P0 -> 44 "Loc&us"
    8, kRuleResult, 44, 0, 0, 0, 0, 0,  // otherwise -> 44 "Loc&us", disabled
    // 780: 20 CMD_HIDE
    12, kRuleCounts, 1, 1, kAtLeast | 1, kRuleResult, 46, 1, 1, 10, 0, 0,  // c(1)>=1 -> 46 "&Hide ^A" form 1
    8, kRuleResult, 45, 0, 0, 0, 0, 0,  // otherwise -> 45 "&Hide Objects", disabled
    // 800: 26 CMD_ANIMATE
    10, kRuleFlag, 7, kRuleResult, 123, 0, 1, 33, 128, 1,  // F7 -> 123 "&Resume Animation" (sketch menu)
    14, kRuleFlag, 6, kRuleCounts, 1, 1, 0, kRuleResult, 122, 0, 1, 33, 128, 0,  // F6, c(1)=0 -> 122 "&Pause Animation" (sketch menu)
    12, kRuleFlag, 18, kRuleNotFlag, 17, kRuleResult, 62, 1, 1, 18, 64, 0,  // F18, not F17 -> 62 "&Animate ^A" form 1 (object menu)
    8, kRuleResult, 61, 0, 0, 0, 0, 0,  // otherwise -> 61 "&Animate", disabled
    // 844: 27 CMD_TRACE
    10, kRuleNotFlag, 22, kRuleResult, 63, 0, 0, 0, 0, 0,  // not F22 -> 63 "T&race", disabled
    12, kRuleFlag, 23, kRuleNotFlag, 2, kRuleResult, 63, 0, 1, 19, 0, 0,  // F23, not F2 -> 63 "T&race"
    12, kRuleFlag, 23, kRuleNotFlag, 1, kRuleResult, 63, 9, 1, 19, 0, 0,  // F23, not F1 -> 63 "T&race" form 9
    10, kRuleFlag, 23, kRuleResult, 63, 8, 1, 19, 0, 0,  // F23 -> 63 "T&race" form 8
    10, kRuleNotFlag, 2, kRuleResult, 64, 1, 1, 19, 0, 0,  // not F2 -> 64 "&Trace ^A" form 1
    10, kRuleNotFlag, 1, kRuleResult, 64, 3, 1, 19, 0, 0,  // not F1 -> 64 "&Trace ^A" form 3
    12, kRuleCounts, 1, 2, kAtLeast | 1, kRuleResult, 64, 2, 1, 19, 0, 0,  // c(2)>=1 -> 64 "&Trace ^A" form 2
    8, kRuleResult, 63, 0, 0, 0, 0, 0,  // otherwise -> 63 "T&race", disabled
    // 928: 30 CMD_DELETE
    12, kRuleCounts, 1, 1, kAtLeast | 1, kRuleResult, 68, 1, 1, 21, 0, 0,  // c(1)>=1 -> 68 "&Delete ^A" form 1
    8, kRuleResult, 67, 0, 0, 0, 0, 0,  // otherwise -> 67 "&Delete", disabled
    // 948: 32 CMD_MEASURE_LENGTH
    16, kRuleCounts, 1, 14, kAtLeast | 1, kRuleCountPlus, 1, 14, 0, kRuleResult, 70, 0, 1, 0, 0, 44,  // c(14)>=1, c(1)=c(14) -> 70 "&Length"
    8, kRuleResult, 70, 0, 0, 0, 0, 0,  // otherwise -> 70 "&Length", disabled
    // 972: 33 CMD_MEASURE_DISTANCE
    14, kRuleCounts, 2, 1, 2, 4, 2, kRuleResult, 71, 0, 1, 0, 0, 95,  // c(1)=2, c(4)=2 -> 71 "&Distance"
    16, kRuleCounts, 3, 1, 2, 4, 1, 7, 1, kRuleResult, 71, 0, 1, 0, 0, 47,  // c(1)=2, c(4)=1, c(7)=1 -> 71 "&Distance"
    8, kRuleResult, 71, 0, 0, 0, 0, 0,  // otherwise -> 71 "&Distance", disabled
    // 1010: 34 CMD_MEASURE_PERIMETER
    17, kRuleCounts, 1, 1, kAtLeast | 1, kRuleCountSum, 1, 2, 15, 25, kRuleResult, 72, 0, 1, 0, 0, 51,  // c(1)>=1, c(1)=c(15)+c(25) -> 72 "&Perimeter"
    8, kRuleResult, 72, 0, 0, 0, 0, 0,  // otherwise -> 72 "&Perimeter", disabled
    // 1035: 35 CMD_MEASURE_CIRCUMFERENCE
    17, kRuleCounts, 1, 1, kAtLeast | 1, kRuleCountSum, 1, 2, 22, 16, kRuleResult, 73, 0, 1, 0, 0, 54,  // c(1)>=1, c(1)=c(22)+c(16) -> 73 "&Circumference"
    8, kRuleResult, 73, 0, 0, 0, 0, 0,  // otherwise -> 73 "&Circumference", disabled
    // 1060: 36 CMD_MEASURE_ANGLE
    14, kRuleCounts, 2, 1, 3, 4, 3, kRuleResult, 74, 0, 1, 0, 0, 57,  // c(1)=3, c(4)=3 -> 74 "&Angle"
    8, kRuleResult, 74, 0, 0, 0, 0, 0,  // otherwise -> 74 "&Angle", disabled
    // 1082: 37 CMD_MEASURE_AREA
    18, kRuleCounts, 1, 1, kAtLeast | 1, kRuleCountSum, 1, 3, 9, 25, 22, kRuleResult, 75, 0, 1, 0, 0, 59,  // c(1)>=1, c(1)=c(9)+c(25)+c(22) -> 75 "Ar&ea"
    8, kRuleResult, 75, 0, 0, 0, 0, 0,  // otherwise -> 75 "Ar&ea", disabled
    // 1108: 38 CMD_MEASURE_ARC_ANGLE
    16, kRuleCounts, 1, 23, kAtLeast | 1, kRuleCountPlus, 1, 23, 0, kRuleResult, 76, 0, 1, 0, 0, 62,  // c(23)>=1, c(1)=c(23) -> 76 "Arc An&gle"
    18, kRuleCounts, 3, 1, 3, 22, 1, 4, 2, kRulePredicate, 2, kRuleResult, 76, 0, 1, 0, 0, 65,  // c(1)=3, c(22)=1, c(4)=2, P2 -> 76 "Arc An&gle"
    18, kRuleCounts, 3, 1, 4, 22, 1, 4, 3, kRulePredicate, 2, kRuleResult, 76, 0, 1, 0, 0, 65,  // c(1)=4, c(22)=1, c(4)=3, P2 -> 76 "Arc An&gle"
    8, kRuleResult, 76, 0, 0, 0, 0, 0,  // otherwise -> 76 "Arc An&gle", disabled
    // 1168: 39 CMD_MEASURE_ARC_LENGTH
    16, kRuleCounts, 1, 23, kAtLeast | 1, kRuleCountPlus, 1, 23, 0, kRuleResult, 77, 0, 1, 0, 0, 69,  // c(23)>=1, c(1)=c(23) -> 77 "Arc &Length"
    18, kRuleCounts, 3, 1, 3, 22, 1, 4, 2, kRulePredicate, 2, kRuleResult, 77, 0, 1, 0, 0, 72,  // c(1)=3, c(22)=1, c(4)=2, P2 -> 77 "Arc &Length"
    18, kRuleCounts, 3, 1, 4, 22, 1, 4, 3, kRulePredicate, 2, kRuleResult, 77, 0, 1, 0, 0, 72,  // c(1)=4, c(22)=1, c(4)=3, P2 -> 77 "Arc &Length"
    8, kRuleResult, 77, 0, 0, 0, 0, 0,  // otherwise -> 77 "Arc &Length", disabled
    // 1228: 40 CMD_MEASURE_GEOMETRIC_SLOPE
    16, kRuleCounts, 1, 7, kAtLeast | 1, kRuleCountPlus, 1, 7, 0, kRuleResult, 78, 0, 1, 0, 0, 76,  // c(7)>=1, c(1)=c(7) -> 78 "Geometric &Slope"
    8, kRuleResult, 78, 0, 0, 0, 0, 0,  // otherwise -> 78 "Geometric &Slope", disabled
    // 1252: 41 CMD_MEASURE_RADIUS
    18, kRuleCounts, 1, 1, kAtLeast | 1, kRuleCountSum, 1, 3, 22, 16, 23, kRuleResult, 79, 0, 1, 0, 0, 79,  // c(1)>=1, c(1)=c(22)+c(16)+c(23) -> 79 "&Radius"
    8, kRuleResult, 79, 0, 0, 0, 0, 0,  // otherwise -> 79 "&Radius", disabled
    // 1278: 42 CMD_MEASURE_RATIO
    14, kRuleCounts, 2, 1, 2, 14, 2, kRuleResult, 80, 0, 1, 0, 0, 82,  // c(1)=2, c(14)=2 -> 80 "Rati&o"
    16, kRuleCounts, 2, 1, 3, 4, 3, kRulePredicate, 1, kRuleResult, 80, 0, 1, 0, 0, 82,  // c(1)=3, c(4)=3, P1 -> 80 "Rati&o"
    8, kRuleResult, 80, 0, 0, 0, 0, 0,  // otherwise -> 80 "Rati&o", disabled
    // 1316: 43 CMD_CALCULATE
    8, kRuleResult, 81, 0, 1, 39, 128, 0,  // otherwise -> 81 "Calc&ulate..." (sketch menu)
    // 1324: 44 CMD_MEASURE_COORDINATES
    18, kRuleCounts, 1, 4, kAtLeast | 1, kRuleCountPlus, 1, 4, 0, kRulePredicate, 5, kRuleResult, 82, 0, 1, 0, 0, 97,  // c(4)>=1, c(1)=c(4), P5 -> 82 "Coordina&tes"
    16, kRuleCounts, 1, 4, kAtLeast | 1, kRuleCountPlus, 1, 4, 0, kRuleResult, 82, 0, 1, 0, 0, 107,  // c(4)>=1, c(1)=c(4) -> 82 "Coordina&tes"
    8, kRuleResult, 82, 0, 0, 0, 0, 0,  // otherwise -> 82 "Coordina&tes", disabled
    // 1366: 45 CMD_MEASURE_EQUATION
    17, kRuleCounts, 1, 1, 1, kRuleCountSum, 1, 2, 12, 22, kRuleResult, 83, 0, 1, 40, 0, 0,  // c(1)=1, c(1)=c(12)+c(22) -> 83 "&Equation"
    17, kRuleCounts, 1, 1, kAtLeast | 2, kRuleCountSum, 1, 2, 12, 22, kRuleResult, 84, 0, 1, 40, 0, 0,  // c(1)>=2, c(1)=c(12)+c(22) -> 84 "&Equations"
    8, kRuleResult, 83, 0, 0, 0, 0, 0,  // otherwise -> 83 "&Equation", disabled
    // 1408: 47 CMD_SELECT_PARENTS
    10, kRuleFlag, 9, kRuleResult, 92, 0, 1, 24, 0, 0,  // F9 -> 92 "Select Pare&nts"
    8, kRuleResult, 92, 0, 0, 0, 0, 0,  // otherwise -> 92 "Select Pare&nts", disabled
    // 1426: 48 CMD_SELECT_CHILDREN
    10, kRuleFlag, 10, kRuleResult, 93, 0, 1, 24, 0, 1,  // F10 -> 93 "Select C&hildren"
    8, kRuleResult, 93, 0, 0, 0, 0, 0,  // otherwise -> 93 "Select C&hildren", disabled
    // 1444: 49 CMD_BUTTON_HIDE_SHOW
    12, kRuleCounts, 1, 1, kAtLeast | 1, kRuleResult, 94, 0, 1, 25, 0, 0,  // c(1)>=1 -> 94 "&Hide/Show"
    8, kRuleResult, 94, 0, 0, 0, 0, 0,  // otherwise -> 94 "&Hide/Show", disabled
    // 1464: 50 CMD_BUTTON_ANIMATION
    10, kRuleFlag, 18, kRuleResult, 95, 0, 1, 25, 0, 2,  // F18 -> 95 "&Animation..."
    8, kRuleResult, 95, 0, 0, 0, 0, 0,  // otherwise -> 95 "&Animation...", disabled
    // 1482: 88 CMD_BUTTON_PRESENTATION
    16, kRuleCounts, 1, 20, kAtLeast | 1, kRuleCountPlus, 1, 20, 0, kRuleResult, 152, 0, 1, 25, 0, 7,  // c(20)>=1, c(1)=c(20) -> 152 "&Presentation..."
    8, kRuleResult, 152, 0, 0, 0, 0, 0,  // otherwise -> 152 "&Presentation...", disabled
    // 1506: 51 CMD_BUTTON_MOVEMENT
    18, kRuleCountPlus, 1, 4, 0, kRuleCounts, 1, 4, kAtLeast | 2, kRulePredicate, 7, kRuleResult, 96, 0, 1, 25, 0, 3,  // c(1)=c(4), c(4)>=2, P7 -> 96 "&Movement..."
    8, kRuleResult, 96, 0, 0, 0, 0, 0,  // otherwise -> 96 "&Movement...", disabled
    // 1532: 53 CMD_BUTTON_SCROLL
    16, kRuleCountPlus, 1, 4, 0, kRuleCounts, 1, 4, 1, kRuleResult, 146, 0, 1, 25, 0, 4,  // c(1)=c(4), c(4)=1 -> 146 "&Scroll..."
    8, kRuleResult, 146, 0, 0, 0, 0, 0,  // otherwise -> 146 "&Scroll...", disabled
    // 1556: 54 CMD_DEFINE_COORD_SYSTEM
    14, kRuleCounts, 2, 4, 1, 1, 1, kRuleResult, 112, 0, 1, 26, 0, 1,  // c(4)=1, c(1)=1 -> 112 "&Define Origin"
    14, kRuleCounts, 2, 1, 1, 22, 1, kRuleResult, 113, 0, 1, 26, 0, 8,  // c(1)=1, c(22)=1 -> 113 "&Define Unit Circle"
    19, kRuleCounts, 1, 1, 1, kRuleCountSum, 1, 2, 14, 43, kRuleFlag, 8, kRuleResult, 114, 0, 1, 26, 0, 2,  // c(1)=1, c(1)=c(14)+c(43), F8 -> 114 "&Define Unit Distance"
    22, kRuleCounts, 2, 1, 2, 4, 1, kRuleCountSum, 1, 3, 14, 43, 4, kRuleFlag, 8, kRuleResult, 114, 0, 1, 26, 0, 3,  // c(1)=2, c(4)=1, c(1)=c(14)+c(43)+c(4), F8 -> 114 "&Define Unit Distance"
    19, kRuleCounts, 1, 1, 2, kRuleCountSum, 1, 2, 14, 43, kRuleFlag, 8, kRuleResult, 115, 0, 1, 26, 0, 6,  // c(1)=2, c(1)=c(14)+c(43), F8 -> 115 "&Define Unit Distances"
    22, kRuleCounts, 2, 1, 3, 4, 1, kRuleCountSum, 1, 3, 14, 43, 4, kRuleFlag, 8, kRuleResult, 115, 0, 1, 26, 0, 7,  // c(1)=3, c(4)=1, c(1)=c(14)+c(43)+c(4), F8 -> 115 "&Define Unit Distances"
    10, kRuleNotPredicate, 11, kRuleResult, 97, 0, 1, 26, 0, 0,  // not P11 -> 97 "&Define Coordinate System"
    8, kRuleResult, 97, 0, 0, 26, 0, 0,  // otherwise -> 97 "&Define Coordinate System", disabled (execute 26, argument 0)
    // 1684: 55 CMD_MARK_COORD_SYSTEM
    21, kRuleCounts, 1, 1, 1, kRuleCountSum, 1, 4, 33, 4, 34, 22, kRulePredicate, 12, kRuleResult, 98, 0, 1, 5, 0, 20,  // c(1)=1, c(1)=c(33)+c(4)+c(34)+c(22), P12 -> 98 "&Mark Coordinate System"
    8, kRuleResult, 98, 0, 0, 0, 0, 0,  // otherwise -> 98 "&Mark Coordinate System", disabled
    // 1713: 58 CMD_PLOT_POINTS
    18, kRuleCounts, 2, 28, 2, 1, 2, kRulePredicate, 5, kRuleFlag, 8, kRuleResult, 106, 0, 1, 0, 0, 101,  // c(28)=2, c(1)=2, P5, F8 -> 106 "&Plot As (x, y)"
    16, kRuleCounts, 2, 28, 2, 1, 2, kRuleFlag, 8, kRuleResult, 107, 0, 1, 0, 0, 104,  // c(28)=2, c(1)=2, F8 -> 107 "&Plot As (r, theta)"
    8, kRuleResult, 104, 0, 1, 29, 128, 0,  // otherwise -> 104 "&Plot Points..." (sketch menu)
    // 1755: 59 CMD_PLOT_FUNCTION
    14, kRuleCounts, 2, 54, 1, 1, 1, kRuleResult, 157, 0, 1, 49, 64, 0,  // c(54)=1, c(1)=1 -> 157 "Plot &Function" (object menu)
    16, kRuleCounts, 1, 54, kAtLeast | 2, kRuleCountPlus, 1, 54, 0, kRuleResult, 158, 0, 1, 49, 64, 0,  // c(54)>=2, c(1)=c(54) -> 158 "Plot &Functions" (object menu)
    12, kRuleCounts, 1, 54, 0, kRuleResult, 108, 0, 1, 39, 128, 5,  // c(54)=0 -> 108 "Plot New &Function..." (sketch menu)
    8, kRuleResult, 108, 0, 0, 39, 128, 5,  // otherwise -> 108 "Plot New &Function...", disabled (execute 39, argument 32773)
    // 1805: 63 CMD_LINE
    10, kRuleFlag, 5, kRuleResult, 116, 0, 1, 1, 0, 67,  // F5 -> 116 "&Line"
    16, kRuleCounts, 1, 4, kAtLeast | 3, kRuleCountPlus, 1, 4, 0, kRuleResult, 117, 0, 1, 1, 0, 67,  // c(4)>=3, c(1)=c(4) -> 117 "&Lines"
    8, kRuleResult, 116, 0, 0, 0, 0, 0,  // otherwise -> 116 "&Line", disabled
    // 1839: 64 CMD_RAY
    10, kRuleFlag, 5, kRuleResult, 118, 0, 1, 1, 0, 68,  // F5 -> 118 "Ra&y"
    16, kRuleCounts, 1, 4, kAtLeast | 3, kRuleCountPlus, 1, 4, 0, kRuleResult, 119, 0, 1, 1, 0, 68,  // c(4)>=3, c(1)=c(4) -> 119 "&Rays"
    8, kRuleResult, 118, 0, 0, 0, 0, 0,  // otherwise -> 118 "Ra&y", disabled
    // 1873: 67 CMD_SHOW_LABELS
    16, kRuleFlag, 4, kRuleFlag, 3, kRuleCounts, 1, 2, kAtLeast | 2, kRuleResult, 129, 0, 1, 34, 0, 0,  // F4, F3, c(2)>=2 -> 129 "Hide &Labels"
    12, kRuleFlag, 4, kRuleFlag, 3, kRuleResult, 130, 0, 1, 34, 0, 0,  // F4, F3 -> 130 "Hide &Label"
    14, kRuleFlag, 4, kRuleCounts, 1, 2, kAtLeast | 2, kRuleResult, 127, 0, 1, 34, 0, 1,  // F4, c(2)>=2 -> 127 "Show &Labels"
    10, kRuleFlag, 4, kRuleResult, 128, 0, 1, 34, 0, 1,  // F4 -> 128 "Show &Label"
    8, kRuleResult, 127, 0, 0, 0, 0, 0,  // otherwise -> 127 "Show &Labels", disabled
    // 1933: 68 CMD_MARK_CENTER
    12, kRuleCounts, 1, 4, kAtLeast | 1, kRuleResult, 32, 0, 1, 5, 0, 0,  // c(4)>=1 -> 32 "Mark &Center"
    8, kRuleResult, 32, 0, 0, 0, 0, 0,  // otherwise -> 32 "Mark &Center", disabled
    // 1953: 69 CMD_MARK_MIRROR
    12, kRuleCounts, 1, 7, kAtLeast | 1, kRuleResult, 29, 0, 1, 5, 0, 1,  // c(7)>=1 -> 29 "Mark &Mirror"
    8, kRuleResult, 29, 0, 0, 0, 0, 0,  // otherwise -> 29 "Mark &Mirror", disabled
    // 1973: 70 CMD_MARK_ANGLE
    12, kRuleCounts, 1, 4, kAtLeast | 3, kRuleResult, 33, 0, 1, 5, 0, 6,  // c(4)>=3 -> 33 "Mark &Angle"
    14, kRuleCounts, 1, 44, kAtLeast | 1, kRuleFlag, 8, kRuleResult, 38, 0, 1, 5, 0, 9,  // c(44)>=1, F8 -> 38 "Mark &Angle"
    8, kRuleResult, 33, 0, 0, 0, 0, 0,  // otherwise -> 33 "Mark &Angle", disabled
    // 2007: 71 CMD_MARK_RATIO
    12, kRuleCounts, 1, 14, kAtLeast | 2, kRuleResult, 30, 0, 1, 5, 0, 12,  // c(14)>=2 -> 30 "Mark Segment Rati&o"
    16, kRuleCounts, 2, 4, 3, 1, 3, kRulePredicate, 1, kRuleResult, 31, 0, 1, 5, 0, 15,  // c(4)=3, c(1)=3, P1 -> 31 "Mark Rati&o"
    14, kRuleCounts, 1, 46, kAtLeast | 1, kRuleFlag, 8, kRuleResult, 36, 0, 1, 5, 0, 10,  // c(46)>=1, F8 -> 36 "Mark Scale Fact&or"
    8, kRuleResult, 35, 0, 0, 0, 0, 0,  // otherwise -> 35 "Mark Rati&o", disabled
    // 2057: 72 CMD_MARK_DISTANCE
    14, kRuleCounts, 1, 43, kAtLeast | 1, kRuleFlag, 8, kRuleResult, 37, 0, 1, 5, 0, 19,  // c(43)>=1, F8 -> 37 "Mark Di&stance"
    8, kRuleResult, 37, 0, 0, 0, 0, 0,  // otherwise -> 37 "Mark Di&stance", disabled
    // 2079: 73 CMD_MARK_VECTOR
    12, kRuleCounts, 1, 4, kAtLeast | 2, kRuleResult, 34, 0, 1, 5, 0, 3,  // c(4)>=2 -> 34 "Mark &Vector"
    8, kRuleResult, 34, 0, 0, 0, 0, 0,  // otherwise -> 34 "Mark &Vector", disabled
    // 2099: 77 CMD_MEASURE_ABSCISSA
    16, kRuleCounts, 1, 4, kAtLeast | 1, kRuleCountPlus, 1, 4, 0, kRuleResult, 131, 0, 1, 0, 0, 84,  // c(4)>=1, c(1)=c(4) -> 131 "Abscissa (&x)"
    8, kRuleResult, 131, 0, 0, 0, 0, 0,  // otherwise -> 131 "Abscissa (&x)", disabled
    // 2123: 78 CMD_MEASURE_ORDINATE
    16, kRuleCounts, 1, 4, kAtLeast | 1, kRuleCountPlus, 1, 4, 0, kRuleResult, 132, 0, 1, 0, 0, 89,  // c(4)>=1, c(1)=c(4) -> 132 "Ordinate (&y)"
    8, kRuleResult, 132, 0, 0, 0, 0, 0,  // otherwise -> 132 "Ordinate (&y)", disabled
    // 2147: 75 CMD_PROPERTIES
    12, kRuleCounts, 1, 1, 1, kRuleResult, 133, 0, 1, 36, 0, 0,  // c(1)=1 -> 133 "Pr&operties..."
    8, kRuleResult, 133, 0, 0, 0, 0, 0,  // otherwise -> 133 "Pr&operties...", disabled
    // 2167: 84 CMD_TEXT_STYLE
    12, kRuleFlag, 0, kRuleFlag, 13, kRuleResult, 141, 10, 1, 42, 0, 1,  // F0, F13 -> 141 "Te&xt Style..." form 10
    10, kRuleFlag, 13, kRuleResult, 141, 10, 1, 42, 0, 0,  // F13 -> 141 "Te&xt Style..." form 10
    10, kRulePredicate, 9, kRuleResult, 141, 10, 1, 42, 0, 0,  // P9 -> 141 "Te&xt Style..." form 10
    8, kRuleResult, 141, 0, 0, 0, 0, 0,  // otherwise -> 141 "Te&xt Style...", disabled
    // 2207: 79 CMD_MEASURE_LENGTH_DISTANCE
    14, kRuleCounts, 2, 1, 2, 4, 2, kRuleResult, 71, 0, 1, 0, 0, 95,  // c(1)=2, c(4)=2 -> 71 "&Distance"
    16, kRuleCounts, 3, 1, 2, 4, 1, 7, 1, kRuleResult, 71, 0, 1, 0, 0, 47,  // c(1)=2, c(4)=1, c(7)=1 -> 71 "&Distance"
    16, kRuleCounts, 1, 14, kAtLeast | 1, kRuleCountPlus, 1, 14, 0, kRuleResult, 70, 0, 1, 0, 0, 44,  // c(14)>=1, c(1)=c(14) -> 70 "&Length"
    18, kRuleCounts, 1, 1, kAtLeast | 1, kRuleCountSum, 1, 3, 22, 16, 23, kRuleResult, 79, 0, 1, 0, 0, 79,  // c(1)>=1, c(1)=c(22)+c(16)+c(23) -> 79 "&Radius"
    18, kRuleCounts, 3, 1, 3, 22, 1, 4, 2, kRulePredicate, 2, kRuleResult, 77, 0, 1, 0, 0, 72,  // c(1)=3, c(22)=1, c(4)=2, P2 -> 77 "Arc &Length"
    18, kRuleCounts, 3, 1, 4, 22, 1, 4, 3, kRulePredicate, 2, kRuleResult, 77, 0, 1, 0, 0, 72,  // c(1)=4, c(22)=1, c(4)=3, P2 -> 77 "Arc &Length"
    8, kRuleResult, 136, 0, 0, 0, 0, 0,  // otherwise -> 136 "&Length/Distance", disabled
    // 2315: 80 CMD_MEASURE_PERIMETER_CIRCUMFERENCE
    16, kRuleCounts, 1, 15, kAtLeast | 1, kRuleCountPlus, 1, 15, 0, kRuleResult, 72, 0, 1, 0, 0, 51,  // c(15)>=1, c(1)=c(15) -> 72 "&Perimeter"
    17, kRuleCounts, 1, 1, kAtLeast | 1, kRuleCountSum, 1, 2, 22, 16, kRuleResult, 73, 0, 1, 0, 0, 54,  // c(1)>=1, c(1)=c(22)+c(16) -> 73 "&Circumference"
    8, kRuleResult, 72, 0, 0, 0, 0, 0,  // otherwise -> 72 "&Perimeter", disabled
    // 2356: 86 CMD_MEASURE_ANGLE_ANY
    14, kRuleCounts, 2, 1, 3, 4, 3, kRuleResult, 74, 0, 1, 0, 0, 57,  // c(1)=3, c(4)=3 -> 74 "&Angle"
    18, kRuleCounts, 3, 1, 3, 22, 1, 4, 2, kRulePredicate, 2, kRuleResult, 76, 0, 1, 0, 0, 65,  // c(1)=3, c(22)=1, c(4)=2, P2 -> 76 "Arc An&gle"
    18, kRuleCounts, 3, 1, 4, 22, 1, 4, 3, kRulePredicate, 2, kRuleResult, 76, 0, 1, 0, 0, 65,  // c(1)=4, c(22)=1, c(4)=3, P2 -> 76 "Arc An&gle"
    8, kRuleResult, 74, 0, 0, 0, 0, 0,  // otherwise -> 74 "&Angle", disabled
    // 2414: 81 CMD_LINE_DASHED, 82 CMD_LINE_THIN, 83 CMD_LINE_THICK
    5, kRuleFlag, 0, kRuleLineStyle, 1,  // F0 -> line-style item, flag 1
    3, kRuleLineStyle, 0,  // otherwise -> line-style item, flag 0
    // 2422: 89 CMD_COLOR_PARAMETRIC
    16, kRuleCounts, 2, 28, 1, 17, 1, kRuleFlag, 15, kRuleResult, 155, 0, 1, 46, 0, 0,  // c(28)=1, c(17)=1, F15 -> 155 "&Parametric..."
    16, kRuleCounts, 2, 28, 3, 17, 3, kRuleFlag, 15, kRuleResult, 155, 0, 1, 46, 0, 1,  // c(28)=3, c(17)=3, F15 -> 155 "&Parametric..."
    8, kRuleResult, 155, 0, 0, 0, 0, 0,  // otherwise -> 155 "&Parametric...", disabled
    // 2462: 90 CMD_COLOR_OTHER
    14, kRuleFlag, 0, kRuleCounts, 1, 1, kAtLeast | 1, kRuleResult, 156, 0, 1, 47, 0, 1,  // F0, c(1)>=1 -> 156 "&Other..."
    12, kRuleCounts, 1, 1, kAtLeast | 1, kRuleResult, 156, 0, 1, 47, 0, 0,  // c(1)>=1 -> 156 "&Other..."
    10, kRulePredicate, 9, kRuleResult, 156, 0, 1, 47, 0, 1,  // P9 -> 156 "&Other..."
    8, kRuleResult, 156, 0, 0, 0, 0, 0,  // otherwise -> 156 "&Other...", disabled
    // 2506: 92 CMD_NEW_FUNCTION
    8, kRuleResult, 159, 0, 1, 39, 128, 1,  // otherwise -> 159 "&New Function..." (sketch menu)
    // 2514: 28 CMD_SPEED_UP
    12, kRuleNotFlag, 7, kRuleFlag, 16, kRuleResult, 65, 0, 1, 20, 64, 3,  // not F7, F16 -> 65 "&Increase Speed" (object menu)
    16, kRuleNotFlag, 7, kRuleFlag, 6, kRuleCounts, 1, 1, 0, kRuleResult, 160, 0, 1, 20, 128, 2,  // not F7, F6, c(1)=0 -> 160 "&Increase All Speeds" (sketch menu)
    8, kRuleResult, 65, 0, 0, 0, 0, 0,  // otherwise -> 65 "&Increase Speed", disabled
    // 2550: 29 CMD_SLOW_DOWN
    12, kRuleNotFlag, 7, kRuleFlag, 16, kRuleResult, 66, 0, 1, 20, 64, 1,  // not F7, F16 -> 66 "&Decrease Speed" (object menu)
    16, kRuleNotFlag, 7, kRuleFlag, 6, kRuleCounts, 1, 1, 0, kRuleResult, 161, 0, 1, 20, 128, 0,  // not F7, F6, c(1)=0 -> 161 "&Decrease All Speeds" (sketch menu)
    8, kRuleResult, 66, 0, 0, 0, 0, 0,  // otherwise -> 66 "&Decrease Speed", disabled
    // 2586: 66 CMD_STOP_ANIMATION
    12, kRuleFlag, 0, kRuleFlag, 19, kRuleResult, 149, 0, 1, 44, 0, 0,  // F0, F19 -> 149 "&Stop All Sketches"
    12, kRuleNotFlag, 7, kRuleFlag, 16, kRuleResult, 121, 0, 1, 32, 64, 2,  // not F7, F16 -> 121 "&Stop Animation" (object menu)
    16, kRuleNotFlag, 7, kRuleFlag, 6, kRuleCounts, 1, 1, 0, kRuleResult, 162, 0, 1, 32, 128, 0,  // not F7, F6, c(1)=0 -> 162 "&Stop All Motions" (sketch menu)
    8, kRuleResult, 121, 0, 0, 0, 0, 0,  // otherwise -> 121 "&Stop Animation", disabled
    // 2634: 91 CMD_SHOW_MOTION_CONTROLLER
    12, kRuleFlag, 20, kRulePredicate, 8, kRuleResult, 154, 0, 1, 48, 0, 0,  // F20, P8 -> 154 "Hide &Motion Controller"
    8, kRuleResult, 153, 0, 1, 48, 0, 1,  // otherwise -> 153 "Show &Motion Controller"
    // 2654: 100 CMD_CLEAR
    12, kRuleCounts, 1, 1, kAtLeast | 1, kRuleResult, 178, 1, 1, 21, 0, 0,  // c(1)>=1 -> 178 "Cl&ear ^A" form 1
    10, kRulePredicate, 10, kRuleResult, 179, 0, 1, 21, 0, 0,  // P10 -> 179 "Cl&ear"
    8, kRuleResult, 179, 0, 0, 0, 0, 0,  // otherwise -> 179 "Cl&ear", disabled
    // 2684: 97 CMD_CUT
    12, kRuleCounts, 1, 1, kAtLeast | 1, kRuleResult, 167, 0, 1, 52, 0, 0,  // c(1)>=1 -> 167 "Cu&t"
    10, kRulePredicate, 10, kRuleResult, 167, 0, 1, 52, 0, 0,  // P10 -> 167 "Cu&t"
    8, kRuleResult, 167, 0, 0, 0, 0, 0,  // otherwise -> 167 "Cu&t", disabled
    // 2714: 98 CMD_COPY
    12, kRuleCounts, 1, 1, kAtLeast | 1, kRuleResult, 168, 0, 1, 53, 0, 0,  // c(1)>=1 -> 168 "&Copy"
    10, kRulePredicate, 10, kRuleResult, 168, 0, 1, 53, 0, 0,  // P10 -> 168 "&Copy"
    8, kRuleResult, 168, 0, 0, 0, 0, 0,  // otherwise -> 168 "&Copy", disabled
    // 2744: 103 CMD_DERIVATIVE
    14, kRuleCounts, 2, 54, 1, 1, 1, kRuleResult, 172, 0, 1, 50, 64, 0,  // c(54)=1, c(1)=1 -> 172 "Deri&vative"
    16, kRuleCounts, 1, 54, kAtLeast | 2, kRuleCountPlus, 1, 54, 0, kRuleResult, 173, 0, 1, 50, 64, 0,  // c(54)>=2, c(1)=c(54) -> 173 "Deri&vatives"
    8, kRuleResult, 172, 0, 0, 0, 0, 0,  // otherwise -> 172 "Deri&vative", disabled
    // 2782: 101 CMD_ARC_ON_CIRCLE
    18, kRuleCounts, 3, 22, 1, 4, 2, 1, 3, kRulePredicate, 2, kRuleResult, 170, 0, 1, 0, 0, 115,  // c(22)=1, c(4)=2, c(1)=3, P2 -> 170 "&Arc On Circle"
    16, kRuleCounts, 2, 4, 3, 1, 3, kRulePredicate, 2, kRuleResult, 170, 0, 1, 0, 0, 119,  // c(4)=3, c(1)=3, P2 -> 170 "&Arc On Circle"
    8, kRuleResult, 170, 0, 0, 0, 0, 0,  // otherwise -> 170 "&Arc On Circle", disabled
    // 2824: 102 CMD_ARC_THREE_POINTS
    16, kRuleCounts, 2, 4, 3, 1, 3, kRuleNotPredicate, 1, kRuleResult, 171, 0, 1, 0, 0, 121,  // c(4)=3, c(1)=3, not P1 -> 171 "Arc Through &3 Points"
    8, kRuleResult, 171, 0, 0, 0, 0, 0,  // otherwise -> 171 "Arc Through &3 Points", disabled
    // 2848: 105 CMD_EDIT_DEFINITION
    14, kRuleCounts, 1, 62, 1, kRuleFlag, 11, kRuleResult, 144, 0, 1, 39, 64, 10,  // c(62)=1, F11 -> 144 "&Edit Parameter..."
    14, kRuleCounts, 1, 64, 1, kRuleFlag, 11, kRuleResult, 144, 0, 1, 39, 64, 10,  // c(64)=1, F11 -> 144 "&Edit Parameter..."
    14, kRuleCounts, 1, 63, 1, kRuleFlag, 11, kRuleResult, 144, 0, 1, 39, 64, 10,  // c(63)=1, F11 -> 144 "&Edit Parameter..."
    16, kRuleCounts, 2, 28, 1, 1, 1, kRuleFlag, 11, kRuleResult, 142, 0, 1, 39, 64, 2,  // c(28)=1, c(1)=1, F11 -> 142 "&Edit Calculation..."
    16, kRuleCounts, 3, 54, 1, 1, 1, 57, 0, kRuleResult, 143, 0, 1, 39, 64, 3,  // c(54)=1, c(1)=1, c(57)=0 -> 143 "&Edit Function..."
    16, kRuleCounts, 2, 53, 1, 1, 1, kRulePredicate, 6, kRuleResult, 105, 0, 1, 29, 64, 1,  // c(53)=1, c(1)=1, P6 -> 105 "&Edit Plotted Point..."
    8, kRuleResult, 184, 0, 0, 0, 0, 0,  // otherwise -> 184 "&Edit Definition...", disabled
    // 2946: 106 CMD_MEASURE_COORD_DISTANCE
    14, kRuleCounts, 2, 1, 2, 4, 2, kRuleResult, 190, 0, 1, 0, 0, 129,  // c(1)=2, c(4)=2 -> 190 "Coord&inate Distance"
    8, kRuleResult, 190, 0, 0, 0, 0, 0,  // otherwise -> 190 "Coord&inate Distance", disabled
    // 2968: 107 CMD_MEASURE_SLOPE
    16, kRuleCounts, 1, 7, kAtLeast | 1, kRuleCountPlus, 1, 7, 0, kRuleResult, 191, 0, 1, 0, 0, 132,  // c(7)>=1, c(1)=c(7) -> 191 "&Slope"
    8, kRuleResult, 191, 0, 0, 0, 0, 0,  // otherwise -> 191 "&Slope", disabled
    // 2992: 104 CMD_ITERATE
    18, kRuleFlag, 0, kRuleCounts, 2, 28, kAtLeast | 1, 1, kAtLeast | 2, kRulePredicate, 14, kRuleResult, 175, 0, 1, 60, 1, 0,  // F0, c(28)>=1, c(1)>=2, P14 -> 175 "&Iterate To Depth..."
    10, kRuleFlag, 21, kRuleResult, 174, 0, 1, 60, 0, 0,  // F21 -> 174 "&Iterate..."
    16, kRuleCounts, 2, 52, 1, 1, 1, kRulePredicate, 13, kRuleResult, 176, 0, 1, 0, 0, 136,  // c(52)=1, c(1)=1, P13 -> 176 "Term&inal Point"
    18, kRuleCounts, 1, 52, kAtLeast | 1, kRuleCountPlus, 1, 52, 0, kRulePredicate, 13, kRuleResult, 177, 0, 1, 0, 0, 136,  // c(52)>=1, c(1)=c(52), P13 -> 177 "Term&inal Points"
    10, kRuleFlag, 0, kRuleResult, 175, 0, 0, 0, 0, 0,  // F0 -> 175 "&Iterate To Depth...", disabled
    8, kRuleResult, 174, 0, 0, 0, 0, 0,  // otherwise -> 174 "&Iterate...", disabled
    // 3072: 109 CMD_TABULATE
    18, kRuleCounts, 1, 1, kAtLeast | 1, kRuleCountSum, 1, 3, 28, 21, 56, kRuleResult, 193, 0, 1, 0, 0, 139,  // c(1)>=1, c(1)=c(28)+c(21)+c(56) -> 193 "&Tabulate"
    8, kRuleResult, 193, 0, 0, 0, 0, 0,  // otherwise -> 193 "&Tabulate", disabled
    // 3098: 110 CMD_ADD_TABLE_DATA
    14, kRuleCounts, 2, 66, 1, 1, 1, kRuleResult, 194, 0, 1, 61, 0, 0,  // c(66)=1, c(1)=1 -> 194 "&Add Table Data..."
    8, kRuleResult, 194, 0, 0, 0, 0, 0,  // otherwise -> 194 "&Add Table Data...", disabled
    // 3120: 111 CMD_REMOVE_TABLE_DATA
    16, kRuleCounts, 2, 66, 1, 1, 1, kRulePredicate, 15, kRuleResult, 195, 0, 1, 62, 0, 0,  // c(66)=1, c(1)=1, P15 -> 195 "R&emove Table Data..."
    8, kRuleResult, 195, 0, 0, 0, 0, 0,  // otherwise -> 195 "R&emove Table Data...", disabled
};
static_assert(sizeof kMenuRuleProgram == kMenuRuleProgramSize);
