#include <gtest/gtest.h>

#include <vector>

#include "core/data/classes.h"
#include "core/model/kinds.h"
#include "core/model/object.h"

namespace {

struct KindIsACase {
    int32_t kind;
    int32_t ancestor;
    bool expected;
};

TEST(KindIsA, FollowsTheTreeAndTheUnions)
{
    const KindIsACase cases[] = {
        {11, 4, true},    // a midpoint is a point
        {4, 11, false},
        {4, 4, true},
        {14, 7, true},    // segment, straight object
        {14, 1, true},
        {14, 0, true},
        {22, 7, false},   // circle, straight object
        {14, 68, true},   // segment, Distance
        {43, 68, true},   // distance measurement, Distance
        {63, 68, true},   // distance parameter below distance measurement
        {12, 68, false},
        {69, 69, false},  // a union is not even a kind of itself
        {68, 1, false},
        {16, 69, true},   // circle interior, Circle
        {9, 70, true},    // interior, Area
        {16, 73, true},   // through kind 70 into kind 9
        {24, 72, true},   // arc, through kind 72's second member
        {22, 72, true},   // circle, through kind 69
        {26, 73, true},   // arc sector below arc interior
        {26, 74, true},
        {47, 74, true},   // triangle below polygon interior
        {22, 74, false},
        {4, 71, true},    // a point lies on the point branch of Pre-image
        {12, 71, true},   // a line is a path object
        {17, 71, false},
        {76, 4, false},   // out of the tree
        {4, 75, false},
    };
    for (const KindIsACase& c : cases)
        EXPECT_EQ(KindIsA(c.kind, c.ancestor), c.expected) << c.kind << " is a " << c.ancestor;
}

struct CommonKindCase {
    int32_t a;
    int32_t b;
    int32_t expected;
};

TEST(CommonKind, NearestCommonAncestor)
{
    const CommonKindCase cases[] = {
        {14, 13, 7}, {4, 22, 2}, {68, 14, 1}, {14, 68, 1}, {68, 68, 68}, {5, 0, 5},
        {0, 5, 0},   {11, 40, 4}, {43, 44, 28}, {63, 64, 28}, {47, 48, 15}, {72, 73, 1},
    };
    for (const CommonKindCase& c : cases)
        EXPECT_EQ(CommonKind(c.a, c.b), c.expected) << c.a << " and " << c.b;
}

TEST(FileCodes, TranslateStoredCodes)
{
    EXPECT_EQ(FileConstructionCode(93), kConstructionUnknown);
    EXPECT_EQ(FileConstructionCode(65535), kConstructionUnknown);
    EXPECT_EQ(FileConstructionCode(76), 16);
    EXPECT_EQ(FileConstructionCode(77), 18);
    EXPECT_EQ(FileConstructionCode(88), 19);
    EXPECT_EQ(FileConstructionCode(89), 17);
    EXPECT_EQ(FileConstructionCode(16), 20);
    EXPECT_EQ(FileConstructionCode(78), 80);
    EXPECT_EQ(FileKindCode(82), kKindUnknown);
    EXPECT_EQ(FileKindCode(20), kKindUnknown);
    EXPECT_EQ(FileKindCode(85), kKindUnknown);
    EXPECT_EQ(FileKindCode(-1), kKindUnknown);
    EXPECT_EQ(FileKindCode(60), 68);
    EXPECT_EQ(FileClassCode(17), 17);
    EXPECT_EQ(FileClassCode(18), kClassUnknown);
    EXPECT_EQ(FileClassCode(-3), kClassUnknown);
}

// Every row's stored code reads back as the row, and every kind's as the kind
// (the table kinds read as unknown and are restored from their rows).
TEST(Tables, FileCodesMapBack)
{
    for (int32_t row = 0; row < kConstructionCount; ++row)
        EXPECT_EQ(FileConstructionCode(static_cast<uint16_t>(ConstructionRow(row).fileCode)), row) << row;
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        bool table = kind >= 65 && kind <= 67;
        EXPECT_EQ(FileKindCode(KindRow(kind).fileCode), table ? kKindUnknown : kind) << kind;
    }
}

// The result kind of a row is a kind its result class makes: checked through
// the classes that each kind branch belongs to.
static bool ClassMakesKind(int32_t objClass, int32_t kind)
{
    switch (objClass) {
    case kClassText: return KindIsA(kind, 17);
    case kClassPoint: return KindIsA(kind, 4);
    case kClassStraight: return KindIsA(kind, 7);
    case kClassCircle: return kind == 22;
    case kClassPolygon: return KindIsA(kind, 15);
    case kClassCircleInterior: return kind == 16;
    case kClassCurve: return KindIsA(kind, 37) || KindIsA(kind, 38) || KindIsA(kind, 55);
    case kClassMeasurement: return KindIsA(kind, 18);
    case kClassCoordSystem: return kind == 34;
    case kClassAxis: return kind == 33;
    case kClassButton: return kind == 20;
    case kClassCalculation: return KindIsA(kind, 17);
    case kClassArc: return kind == 24;
    case kClassArcInterior: return KindIsA(kind, 25);
    case kClassIterationRule: return kind == 51;
    case kClassIteratedImage: return kind == 52;
    case kClassPicture: return KindIsA(kind, 60);
    case kClassDataTable: return KindIsA(kind, 65);
    default: return false;
    }
}

TEST(Tables, ResultKindsBelongToResultClasses)
{
    for (int32_t row = 0; row < kConstructionCount; ++row) {
        const Construction& c = ConstructionRow(row);
        if (c.resultClass == kClassImageOfParent) {
            EXPECT_EQ(c.resultKind, kKindFirstParentKind) << row;
            continue;
        }
        if (c.resultKind == kKindLocusChoice) {
            EXPECT_EQ(c.resultClass, kClassCurve) << row;
            continue;
        }
        EXPECT_TRUE(ClassMakesKind(c.resultClass, c.resultKind)) << "row " << row;
    }
}

// Every escape of every row's parent kinds resolves to a kind, for any parent count.
TEST(Tables, ParentKindEscapesResolve)
{
    for (int32_t row = 0; row < kConstructionCount; ++row) {
        if (ConstructionRow(row).parentKinds == kParentKindsByObject)
            continue;
        for (int32_t count = 1; count <= 8; ++count) {
            for (int32_t position = 0; position < count; ++position) {
                int32_t kind = ConstructionParentKind(row, position, count, 4);
                if (kind < 0)
                    break;  // the row lists fewer parents
                EXPECT_TRUE(kind < kKindCount || kind == kParentKindTool) << row << " " << position;
            }
        }
    }
}

TEST(Tables, ParentKindsOfExamples)
{
    EXPECT_EQ(ConstructionParentKind(1, 0, 1, 0), 14);   // midpoint of a segment
    EXPECT_EQ(ConstructionParentKind(2, 0, 2, 0), 4);    // segment: every parent a point
    EXPECT_EQ(ConstructionParentKind(2, 1, 2, 0), 4);
    EXPECT_EQ(ConstructionParentKind(4, 1, 2, 0), 68);   // circle by centre and radius
    EXPECT_EQ(ConstructionParentKind(20, 0, 3, 0), 71);  // a translation's pre-image
    EXPECT_EQ(ConstructionParentKind(20, 2, 3, 0), 4);
    EXPECT_EQ(ConstructionParentKind(16, 0, 1, 0), -1);  // chosen per object
    EXPECT_EQ(ConstructionParentKind(1, 1, 1, 0), -1);   // position beyond the count
}

TEST(Tables, ParentKindByCountAndByKind)
{
    // Index 73: two parents give two segments, any other count points.
    int32_t row = -1;
    for (int32_t r = 0; r < kConstructionCount; ++r)
        if (ConstructionRow(r).parentKinds == 73)
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(ConstructionParentKind(row, 1, 2, 0), 14);
    EXPECT_EQ(ConstructionParentKind(row, 2, 3, 0), 4);
    // Index 45 reads the parent's own generalised kind.
    for (int32_t r = 0; r < kConstructionCount; ++r) {
        if (ConstructionRow(r).parentKinds == 45) {
            EXPECT_EQ(ConstructionParentKind(r, 0, 1, 11), 4) << r;  // a midpoint generalises to a point
        }
    }
}

struct DistinctCase {
    int32_t row;
    std::vector<uint32_t> parents;
    bool expected;
};

TEST(CheckDistinctParents, RulesOfTheTable)
{
    const uint32_t A = 1, B = 2, C = 3, D = 4;
    const DistinctCase cases[] = {
        {7, {A, B, A}, true},       // 0x60c: the vertex differs from both ends
        {7, {A, A, B}, false},
        {7, {B, A, A}, false},
        {8, {A, B, A, B}, false},   // rule 1: at least three distinct
        {8, {A, B, C}, true},
        {8, {A, A, B, C}, true},
        {2, {A, B}, true},          // 255: all pairwise distinct
        {2, {A, A}, false},
        {0, {A, A, A}, true},       // rule 0
        {20, {A, B, C}, true},      // 0x6: parents 0 and 1
        {20, {A, A, C}, false},
        {20, {A, B, B}, true},
        {26, {A, B, C, D}, true},   // 0xe: 0, 1, 2 pairwise
        {26, {A, B, A, D}, false},
        {26, {A, B, C, A}, true},
        {29, {A, B, C, B, D}, false},  // 0x1c: 1, 2, 3
        {32, {A, B, C, D, C}, false},  // 0x38: 2, 3, 4
        {35, {A, B, C, C}, false},     // 0x18: 2 and 3
        {35, {A, A, C, D}, true},
        {-1, {A}, false},
    };
    for (const DistinctCase& c : cases)
        EXPECT_EQ(CheckDistinctParents(c.row, c.parents.data(), static_cast<int32_t>(c.parents.size())), c.expected)
            << "row " << c.row;
}

TEST(Tables, ClassDataSlots)
{
    EXPECT_EQ(ClassRow(kClassAxis).imageClass, kClassStraight);
    EXPECT_EQ(ClassRow(kClassIterationRule).layer, 0);
    EXPECT_EQ(ClassRow(kClassIterationRule).drawSelection, nullptr);
    EXPECT_NE(ClassRow(kClassIterationRule).draw, nullptr);
    for (int32_t c = 0; c < kClassCount; ++c) {
        bool textLike = c == 0 || c == 7 || c == 10 || c == 11 || c == 16 || c == 17;
        bool relaid = (c >= 1 && c <= 6) || c == 9 || c == 10 || c == 12 || c == 13;
        EXPECT_EQ(ClassRow(c).textBearing, textLike && c != 16) << c;
        EXPECT_EQ(ClassRow(c).hitTest == AlwaysHit, textLike || c == 1) << c;
        EXPECT_EQ(ClassRow(c).transferRecord == BoxRecordTransfer, textLike) << c;
        EXPECT_EQ(ClassRow(c).transform == MoveBoxTransform, textLike) << c;
        EXPECT_EQ(ClassRow(c).rescale == RelayoutAfterRescale, relaid) << c;
        EXPECT_EQ(ClassRow(c).hasLabel == HasLabelYes, relaid && c != 6 && c != 10) << c;
        EXPECT_GE(ClassRow(c).recordSize, static_cast<int32_t>(sizeof(SketchObject))) << c;
    }
}

}  // namespace
