/*
 * Checks the maps behind transformed images at three levels: kernels alone, the parameter record
 * worked out from an image's parents and block, and whole compute functions. Kernel tests fill an
 * XformParams by hand; the count passed to a kernel tells it what the numbers are: a positive
 * count is that many x, y pairs, 0 is one length, -1 one direction in radians. The fixture links
 * hand-built objects by handle, the pre-image first and the centre, mirror, marked points or
 * measurements after it, and then derives the record or maps a drag back through it. Screen y
 * grows downwards, so a positive user angle has a negative sine.
 */
#include "core/geometry/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/base/geom.h"
#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/base/units.h"
#include "core/values/measurements.h"
#include "loose_detail.h"

namespace {

// Sine and cosine are stored as given, with no check that they belong to one angle; a test relies
// on this to pass 0.3 together with 1. The fields of the other transformations stay zero.
XformParams Rotation(double sine, double cosine, double cx = 0, double cy = 0)
{
    XformParams p = {};
    p.sin = sine;
    p.cos = cosine;
    p.cx = cx;
    p.cy = cy;
    return p;
}

// The count of -1 selects the direction branch of the kernel, so exactly one number is read and
// one written.
double Direction(XformKernel kernel, double a, const XformParams& p)
{
    double out = 0;
    kernel(&a, &out, -1, &p);
    return out;
}

TEST(XformRotate, ExactQuarterAndHalfTurns)
{
    struct Case {
        double sine;
        double cosine;
        double x;
        double y;
    };
    // The centre and the offset of 10 are exact in binary, so the expected images can be compared
    // without a tolerance.
    const double cx = 123.25;
    const double cy = -78.5;
    // Images of (cx + 10, cy + 0) under each exact case.
    const Case cases[] = {
        {.sine = 1, .cosine = 0, .x = cx, .y = cy + 10},
        {.sine = -1, .cosine = 0, .x = cx, .y = cy - 10},
        {.sine = 0, .cosine = -1, .x = cx - 10, .y = cy},
        {.sine = 0.3, .cosine = 1, .x = cx + 10, .y = cy},
    };
    // The last case shows that a cosine of 1 means no turn, whatever the sine: the general formula
    // would have moved y by 10 * 0.3 = 3.
    for (const Case& c : cases) {
        XformParams p = Rotation(c.sine, c.cosine, cx, cy);
        double point[2] = {cx + 10, cy};
        XformRotate(point, point, 1, &p);
        EXPECT_EQ(point[0], c.x) << c.sine << " " << c.cosine;
        EXPECT_EQ(point[1], c.y) << c.sine << " " << c.cosine;
    }
}

TEST(XformRotate, HalfTurnMapsThroughCentre)
{
    // A half turn takes each coordinate to twice the centre minus itself: 2 * 5 - 1.25 = 8.75 and
    // 2 * 7 - 40 = -26. Two pairs in one call also check the step from one point to the next.
    XformParams p = Rotation(0, -1, 5, 7);
    double points[4] = {1.25, 2.5, -3, 40};
    XformRotate(points, points, 2, &p);
    EXPECT_EQ(points[0], 8.75);
    EXPECT_EQ(points[1], 11.5);
    EXPECT_EQ(points[2], 13);
    EXPECT_EQ(points[3], -26);
}

TEST(XformRotate, GeneralFormulaTurnsTowardsPositiveY)
{
    XformParams p = Rotation(std::sin(0.5), std::cos(0.5), 1, 1);
    double point[2] = {11, 1};
    // The array is both input and output, so the kernel needs both old coordinates before it
    // writes x; otherwise y would be worked out from the new x.
    XformRotate(point, point, 1, &p);
    EXPECT_NEAR(point[0], 1 + 10 * std::cos(0.5), 1e-12);
    EXPECT_NEAR(point[1], 1 + 10 * std::sin(0.5), 1e-12);
}

TEST(XformRotate, DirectionsTurnAndWrap)
{
    struct Case {
        double sine;
        double cosine;
        double in;
        double out;
    };
    // Results lie in (-pi, pi]. 3.0 + 0.5 = 3.5 passes pi and comes back as 3.5 - 2 pi, about
    // -2.78; -pi - pi/2 plus a quarter turn lands on -pi and is given as pi. The input may itself
    // lie outside that range.
    const Case cases[] = {
        {.sine = std::sin(0.5), .cosine = std::cos(0.5), .in = 3.0, .out = 3.5 - kTwoPi},
        {.sine = -std::sin(0.5), .cosine = std::cos(0.5), .in = -3.0, .out = -3.5 + kTwoPi},
        {.sine = 0, .cosine = 1, .in = 1.0, .out = 1.0},
        {.sine = 0, .cosine = 1, .in = -kPi, .out = kPi},
        {.sine = 1, .cosine = 0, .in = -kPi - kHalfPi, .out = kPi},
        {.sine = 1, .cosine = 0, .in = 0.25, .out = 0.25 + kHalfPi},
        {.sine = -1, .cosine = 0, .in = 0.25, .out = 0.25 - kHalfPi},
        {.sine = 0, .cosine = -1, .in = 1.0, .out = 1.0 - kPi},
        // atan gives the turn in (-pi/2, pi/2); a negative cosine adds pi.
        {.sine = std::sin(2.5), .cosine = std::cos(2.5), .in = 0.25, .out = 2.75},
    };
    for (const Case& c : cases) {
        XformParams p = Rotation(c.sine, c.cosine);
        EXPECT_NEAR(Direction(XformRotate, c.in, p), c.out, 1e-12) << c.in;
    }
}

TEST(XformRotate, ResultOfExactlyMinusPiBecomesPi)
{
    // The lower end of the range is excluded, so one direction never has two values. The half turn
    // of 0 and the identity on -pi both reach that end, and the exact comparison asks for kPi
    // itself.
    XformParams p = Rotation(0, -1);
    EXPECT_EQ(Direction(XformRotate, 0, p), kPi);
    p = Rotation(0, 1);
    EXPECT_EQ(Direction(XformRotate, -kPi, p), kPi);
}

TEST(XformRotate, LengthsAreCopied)
{
    XformParams p = Rotation(0.6, 0.8, 3, 4);
    double length = 12.5;
    double out = 0;
    // The nonzero centre must not enter the result: a length has no position, and a turn does not
    // change it.
    XformRotate(&length, &out, 0, &p);
    EXPECT_EQ(out, 12.5);
}

TEST(XformTranslate, MovesPointsOnlyInPlace)
{
    XformParams p = {};
    p.dx = 3;
    p.dy = -4;
    // Both pairs move by (3, -4), so (10, 20) becomes (13, 16). A direction has no position and
    // stays as it was.
    double points[4] = {1, 2, 10, 20};
    XformTranslate(points, points, 2, &p);
    EXPECT_EQ(points[0], 4);
    EXPECT_EQ(points[1], -2);
    EXPECT_EQ(points[2], 13);
    EXPECT_EQ(points[3], 16);
    EXPECT_EQ(Direction(XformTranslate, 2.0, p), 2.0);
}

TEST(XformDilate, ScalesPointsAndLengthsAboutTheCentre)
{
    XformParams p = {};
    // The image is centre + ratio * (point - centre): 10 - 2 * (12 - 10) = 6 and 10 - 2 * (7 - 10)
    // = 16. A length is multiplied by the ratio with its sign, so 5 becomes -10 and a caller must
    // expect negative lengths.
    p.ratio = -2;
    p.cx = 10;
    p.cy = 10;
    double point[2] = {12, 7};
    XformDilate(point, point, 1, &p);
    EXPECT_EQ(point[0], 6);
    EXPECT_EQ(point[1], 16);
    double length = 5;
    XformDilate(&length, &length, 0, &p);
    EXPECT_EQ(length, -10);
}

TEST(XformDilate, NegativeRatioTurnsDirectionsHalfRound)
{
    // Only the sign of the ratio matters to a direction. A negative one puts the image on the far
    // side of the centre, which is a half turn, and the result is wrapped as for a rotation: 0
    // gives pi, not -pi.
    XformParams p = {};
    p.ratio = 2;
    EXPECT_EQ(Direction(XformDilate, 1.0, p), 1.0);
    p.ratio = -0.5;
    EXPECT_NEAR(Direction(XformDilate, 1.0, p), 1.0 - kPi, 1e-12);
    EXPECT_NEAR(Direction(XformDilate, -1.0, p), kPi - 1.0, 1e-12);
    EXPECT_EQ(Direction(XformDilate, 0, p), kPi);
}

// An arc's end direction, mapped with its end point, must still point from
// the image centre to the image end point.
TEST(XformDilate, DirectionStaysWithItsPoint)
{
    XformParams p = {};
    p.ratio = -1.5;
    p.cx = 4;
    p.cy = -2;
    double angle = 0.7;
    double point[2] = {p.cx + 10 * std::cos(angle), p.cy + 10 * std::sin(angle)};
    XformDilate(point, point, 1, &p);
    // The point lands 15 from the centre on the opposite side, at 0.7 - pi, about -2.44. atan2
    // answers in the same range as the kernel, so the two angles compare directly.
    double image = Direction(XformDilate, angle, p);
    EXPECT_NEAR(std::atan2(point[1] - p.cy, point[0] - p.cx), image, 1e-12);
}

// The mirror is the infinite line through two points. They have to differ, since a single point
// gives the line no direction.
XformParams Mirror(double x0, double y0, double x1, double y1)
{
    XformParams p = {};
    p.m0x = x0;
    p.m0y = y0;
    p.m1x = x1;
    p.m1y = y1;
    return p;
}

TEST(XformReflect, PointsAcrossTheMirror)
{
    struct Case {
        XformParams mirror;
        double x;
        double y;
        double rx;
        double ry;
    };
    // The mirrors are vertical, horizontal and diagonal. Across x = 5, x becomes 2 * 5 - 1 = 9;
    // across y = x the two coordinates change places, so (4, 1) becomes (1, 4).
    const Case cases[] = {
        {.mirror = Mirror(5, 0, 5, 10), .x = 1, .y = 3, .rx = 9, .ry = 3},
        {.mirror = Mirror(0, 2, 10, 2), .x = 1, .y = 3, .rx = 1, .ry = 1},
        {.mirror = Mirror(0, 0, 1, 1), .x = 4, .y = 1, .rx = 1, .ry = 4},
    };
    for (const Case& c : cases) {
        double point[2] = {c.x, c.y};
        XformReflect(point, point, 1, &c.mirror);
        EXPECT_NEAR(point[0], c.rx, 1e-12);
        EXPECT_NEAR(point[1], c.ry, 1e-12);
    }
}

TEST(XformReflect, DirectionsAcrossAVerticalMirror)
{
    // A mirror at angle m sends direction a to 2m - a, here pi - a. For a = -pi/4 that is 5 pi/4,
    // which wraps to -3 pi/4. Where the mirror stands does not matter to a direction.
    XformParams p = Mirror(3, 0, 3, 50);
    EXPECT_EQ(Direction(XformReflect, 0, p), kPi);
    EXPECT_NEAR(Direction(XformReflect, kPi / 4, p), 3 * kPi / 4, 1e-12);
    EXPECT_NEAR(Direction(XformReflect, -kPi / 4, p), -3 * kPi / 4, 1e-12);
}

TEST(XformReflect, DirectionsAcrossASlantedMirror)
{
    // With the mirror at pi/4 the rule gives pi/2 - a: 0 becomes pi/2, and a direction along the
    // mirror keeps its value.
    XformParams p = Mirror(0, 0, 10, 10);
    EXPECT_NEAR(Direction(XformReflect, 0, p), kHalfPi, 1e-12);
    EXPECT_NEAR(Direction(XformReflect, kPi / 4, p), kPi / 4, 1e-12);
}

TEST(XformCopy, CopiesEverything)
{
    // The record holds a quarter turn, so a copy that looked at its parameters would show up at
    // once.
    XformParams p = Rotation(1, 0);
    double points[6] = {1, 2, 3, 4, 5, 6};
    double out[6] = {};
    XformCopy(points, out, 3, &p);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(out[i], points[i]);
    EXPECT_EQ(Direction(XformCopy, 2.5, p), 2.5);
}


// Images and their parents built by hand in a sketch of their own.
class XformParamsTest : public ::testing::Test {
protected:
    // The new sketch has to be current before a test makes objects, because handles are acquired
    // without naming a sketch. The former current sketch is kept for TearDown.
    void SetUp() override
    {
        sketch = SkCreate(0, nullptr);
        ASSERT_NE(sketch, nullptr);
        SetCurrentSketch(sketch, &previous);
    }

    void TearDown() override
    {
        // The fixture owns the objects, and each one's lists and handle go first because they are
        // reached through its fields. This happens while the test's sketch is still current; that
        // sketch is freed only after the previous one has been put back.
        for (SketchObject* object : objects) {
            ListFree(&object->parents);
            ListFree(&object->params);
            ObjHandleRelease(object->handle);
            MemFree(object);
        }
        SetCurrentSketch(previous, nullptr);
        SkFree(sketch);
    }

    // Header and class part share one zeroed block, so partSize must fit the class that is later
    // read through ObjClassPart. Zeroing leaves both lists empty and unset fields at 0. The object
    // starts as defined, which lets it serve as a parent and lets a test see compute clear the
    // mark.
    SketchObject* NewObject(int32_t objClass, int32_t row, size_t partSize)
    {
        auto* object = static_cast<SketchObject*>(MemAlloc(sizeof(SketchObject) + partSize, kMemZero));
        object->detail = LooseDetail();
        object->objClass = static_cast<int8_t>(objClass);
        object->row = static_cast<int16_t>(row);
        object->defined = 1;
        EXPECT_TRUE(ObjHandleAcquire(object));
        // From here TearDown frees the object, so tests must not free it themselves.
        objects.push_back(object);
        return object;
    }

    SketchObject* Point(double x, double y, int32_t row = 0)
    {
        SketchObject* point = NewObject(kClassPoint, row, sizeof(PointClassData));
        *ObjClassPart<PointClassData>(point) = {.x = x, .y = y};
        return point;
    }

    // A length measurement holding a value.
    SketchObject* Value(double value, bool valid)
    {
        SketchObject* m = NewObject(kClassMeasurement, 40, sizeof(MeasClassData));
        MeasData(m)->value = value;
        MeasData(m)->valid = valid;
        return m;
    }

    SketchObject* Straight(RealPoint a, RealPoint b)
    {
        SketchObject* straight = NewObject(kClassStraight, 2, sizeof(StraightClassData));
        // dx and dy must agree with the end points, so they are derived here and not passed in.
        ObjClassPart<StraightClassData>(straight)->line = {
            .x1 = a.x, .y1 = a.y, .x2 = b.x, .y2 = b.y, .dx = b.x - a.x, .dy = b.y - a.y, .slope = 0};
        return straight;
    }

    // Parents are appended, not replaced, so a second call extends the list. Order matters, as a
    // transformation finds its parents by position.
    void SetParents(SketchObject* object, std::initializer_list<SketchObject*> parents)
    {
        for (SketchObject* parent : parents)
            ASSERT_TRUE(ListAppend(&object->parents, parent->handle));
    }

    // An image of the row whose parents follow the pre-image and whose
    // parameter block holds the given bytes.
    SketchObject* Image(int32_t row, std::initializer_list<SketchObject*> parents, const void* block = nullptr,
                        size_t bytes = 0, int32_t objClass = kClassPoint)
    {
        // The class part is a PointClassData whatever objClass says. An image of another class
        // made here suits tests that only derive parameters; one that is computed needs NewObject
        // with its own part size.
        SketchObject* image = NewObject(objClass, row, sizeof(PointClassData));
        SetParents(image, {Point(0, 0)});
        SetParents(image, parents);
        if (bytes) {
            // The block is kept as 32-bit words, so bytes must be a multiple of 4: an angle and a
            // distance together take 56 bytes, or 14 words. With no bytes the image has no block
            // at all.
            uint32_t words = static_cast<uint32_t>(bytes / 4);
            EXPECT_TRUE(ListNew(words, words, &image->params));
            std::memcpy(ListEntries(image->params), block, bytes);
        }
        return image;
    }

    // Returns 1 when the parents and the block determine the transformation and 0 when the image
    // is undefined.
    int32_t Params(SketchObject* image, XformParams* params)
    {
        return XformComputeParams(image, ObjParentEntries(image), params);
    }

    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
    // Holds each object from NewObject, parents and pre-images included, until TearDown.
    std::vector<SketchObject*> objects;
};

// The sine is negated because users count angles upwards while y grows downwards: pi/6 is stored
// with sine -0.5 and cosine about 0.866.
FixedAngleItem AngleItem(double userAngle)
{
    return {.sine = -std::sin(userAngle), .cosine = std::cos(userAngle), .angle = userAngle, .unit = 0,
            .padding = 0};
}

FixedDistanceItem DistanceItem(double pixels)
{
    return {.pixels = pixels, .value = pixels, .unit = 0, .padding = 0};
}

TEST_F(XformParamsTest, VectorFromTwoMarkedPoints)
{
    XformParams p;
    // The vector runs from the first marked point to the second: 11 - 1 = 10 and -3 - 2 = -5.
    ASSERT_EQ(Params(Image(kRowTranslateByVector, {Point(1, 2), Point(11, -3)}), &p), 1);
    EXPECT_EQ(p.dx, 10);
    EXPECT_EQ(p.dy, -5);
}

// A positive vertical amount moves up on screen.
TEST_F(XformParamsTest, FixedAmountsInBlockOrder)
{
    FixedDistanceItem block[2] = {DistanceItem(30), DistanceItem(20)};
    XformParams p;
    ASSERT_EQ(Params(Image(kRowTranslateFixed, {}, block, sizeof block), &p), 1);
    EXPECT_EQ(p.dx, 30);
    EXPECT_EQ(p.dy, -20);
}

TEST_F(XformParamsTest, PolarTranslationByFixedAngleAndDistance)
{
    struct {
        FixedAngleItem angle;
        FixedDistanceItem distance;
    } block = {AngleItem(kPi / 6), DistanceItem(100)};
    // The block is copied as raw bytes, so the distance must follow the angle directly; padding
    // between them would shift the words that are read.
    static_assert(sizeof block == 56);
    XformParams p;
    // The stored sine already has the screen's sign, so dy is 100 * -0.5 = -50 with no further
    // negation.
    ASSERT_EQ(Params(Image(kRowPolarFixed, {}, &block, sizeof block), &p), 1);
    EXPECT_NEAR(p.dx, 100 * std::cos(kPi / 6), 1e-9);
    EXPECT_NEAR(p.dy, -50, 1e-9);
    EXPECT_EQ(p.sin, 0);  // the polar direction does not touch the rotation
    EXPECT_EQ(p.cos, 0);
}

TEST_F(XformParamsTest, PolarTranslationAlongAMarkedAngle)
{
    // Only the distance comes from the block. The vertex B is the middle one of the three marked
    // points, and a quarter turn upwards has sine -1, hence dy = -25.
    FixedDistanceItem distance = DistanceItem(25);
    // The turn from ray BA (to the right) to ray BC (up on screen).
    SketchObject* image =
        Image(kRowPolarFixedMarked, {Point(10, 0), Point(0, 0), Point(0, -10)}, &distance, sizeof distance);
    XformParams p;
    ASSERT_EQ(Params(image, &p), 1);
    EXPECT_NEAR(p.dx, 0, 1e-12);
    EXPECT_NEAR(p.dy, -25, 1e-12);
}

TEST_F(XformParamsTest, RotationByFixedAngleAboutACentre)
{
    // The exact comparison with a cosine of 0 shows that the stored pair is used as it is: a
    // cosine worked out again from -90 degrees would normally be off by a rounding error.
    FixedAngleItem angle = {.sine = 1, .cosine = 0, .angle = -90, .unit = 1, .padding = 0};
    XformParams p;
    ASSERT_EQ(Params(Image(kRowRotateFixed, {Point(5, 6)}, &angle, sizeof angle), &p), 1);
    EXPECT_EQ(p.sin, 1);
    EXPECT_EQ(p.cos, 0);
    EXPECT_EQ(p.cx, 5);
    EXPECT_EQ(p.cy, 6);
}

TEST_F(XformParamsTest, MarkedAngleWithCoincidentArmIsUndefined)
{
    XformParams p;
    // After the pre-image come the centre and then A, B and C. Here A equals B, so ray BA has no
    // direction and there is no angle to measure.
    EXPECT_EQ(Params(Image(kRowRotateMarked, {Point(0, 0), Point(3, 3), Point(3, 3), Point(9, 9)}), &p), 0);
    ASSERT_EQ(Params(Image(kRowRotateMarked, {Point(0, 0), Point(10, 0), Point(0, 0), Point(0, 10)}), &p), 1);
    EXPECT_NEAR(p.sin, 1, 1e-12);
    EXPECT_NEAR(p.cos, 0, 1e-12);
}

// A measurement's value is in the sketch's units: here inches and degrees.
TEST_F(XformParamsTest, MeasuredAmountsInTheSketchUnits)
{
    sketch->prefs.distanceUnit = kUnitInches;
    sketch->prefs.angleUnit = kUnitDegrees;
    struct Case {
        const char* name;
        int32_t row;
        std::vector<double> values;  // after the centre, when the row has one
        bool centre;
        double dx, dy, sine, cosine, ratio, cx;
    };
    // One inch is 96 pixels here, so 1 and 0.5 give dx = 96 and, upwards, dy = -48. The polar case
    // goes 0.25 * 96 = 24 pixels at 90 degrees, so dy = -24. The same angle as a rotation gives
    // sine -1, while the factor 2.5 has no unit to convert.
    const Case cases[] = {
        {"both amounts measured", kRowTranslateMeasured, {1, 0.5}, false, 96, -48, 0, 0, 0, 0},
        {"polar, measured angle and distance", kRowPolarMeasured, {90, 0.25}, false, 0, -24, 0, 0, 0, 0},
        {"rotation by a measured angle", kRowRotateMeasured, {90}, true, 0, 0, -1, 0, 0, 5},
        {"dilation by a measured factor", kRowDilateMeasured, {2.5}, true, 0, 0, 0, 0, 2.5, 5},
    };
    for (const Case& c : cases) {
        std::vector<SketchObject*> parents;
        if (c.centre)
            parents.push_back(Point(5, 6));
        for (double v : c.values)
            parents.push_back(Value(v, true));
        // Image puts in the pre-image first, so the centre and the measurements can only be
        // appended afterwards.
        SketchObject* image = Image(c.row, {});
        for (SketchObject* parent : parents)
            ASSERT_TRUE(ListAppend(&image->parents, parent->handle));
        XformParams p = {};
        ASSERT_EQ(Params(image, &p), 1) << c.name;
        EXPECT_NEAR(p.dx, c.dx, 1e-9) << c.name;
        EXPECT_NEAR(p.dy, c.dy, 1e-9) << c.name;
        EXPECT_NEAR(p.sin, c.sine, 1e-12) << c.name;
        EXPECT_NEAR(p.cos, c.cosine, 1e-12) << c.name;
        EXPECT_EQ(p.ratio, c.ratio) << c.name;
        EXPECT_EQ(p.cx, c.cx) << c.name;
    }
}

TEST_F(XformParamsTest, MeasuredAngleWithoutAFiniteValueIsUndefined)
{
    const struct {
        double value;
        bool valid;
    } cases[] = {{30, false}, {HUGE_VAL, true}, {std::nan(""), true}};
    for (const auto& c : cases) {
        XformParams p;
        EXPECT_EQ(Params(Image(kRowRotateMeasured, {Point(1, 1), Value(c.value, c.valid)}), &p), 0) << c.value;
        EXPECT_EQ(p.cx, 1);  // the walk goes on past an undefined source
    }
    // The value is valid and finite this time; the measurement object being undefined is enough to
    // make the image undefined.
    SketchObject* hidden = Value(30, true);
    hidden->defined = 0;
    XformParams p;
    EXPECT_EQ(Params(Image(kRowRotateMeasured, {Point(1, 1), hidden}), &p), 0);
}

TEST_F(XformParamsTest, RatioOfTwoSegments)
{
    XformParams p;
    // The lengths are 10 and 5, so the ratio is first over second, 2. A second segment of length 0
    // would be a division by zero and makes the image undefined.
    SketchObject* s = Straight({0, 0}, {6, 8});
    SketchObject* t = Straight({1, 1}, {1, 6});
    ASSERT_EQ(Params(Image(kRowDilateSegments, {Point(0, 0), s, t}), &p), 1);
    EXPECT_NEAR(p.ratio, 2, 1e-12);
    SketchObject* empty = Straight({1, 1}, {1, 1});
    EXPECT_EQ(Params(Image(kRowDilateSegments, {Point(0, 0), s, empty}), &p), 0);
}

TEST_F(XformParamsTest, ZeroRatioCollapsesOnlyPoints)
{
    struct Case {
        RealPoint r;
        int32_t objClass;
        int32_t defined;
        double ratio;
    };
    // After the centre come three points, and the ratio is how far the third lies along the line
    // from the first to the second. Its sideways offset does not count: (5, 3) against (10, 0)
    // gives 0.5, and (-20, 1) gives -2. At ratio 0 a point image still exists, at the centre, but
    // a straight would shrink to nothing and is undefined.
    const Case cases[] = {
        {{5, 3}, kClassPoint, 1, 0.5},
        {{5, 3}, kClassStraight, 1, 0.5},
        {{0, 7}, kClassPoint, 1, 0},
        {{0, 7}, kClassStraight, 0, 0},
        {{-20, 1}, kClassCircle, 1, -2},
    };
    for (const Case& c : cases) {
        SketchObject* image = Image(kRowDilateThreePoints, {Point(0, 0), Point(0, 0), Point(10, 0),
                                                            Point(c.r.x, c.r.y)},
                                    nullptr, 0, c.objClass);
        XformParams p;
        EXPECT_EQ(Params(image, &p), c.defined) << c.r.x << " " << c.objClass;
        EXPECT_NEAR(p.ratio, c.ratio, 1e-12);
    }
}

TEST_F(XformParamsTest, ThreePointRatioNeedsDistinctFirstPoints)
{
    XformParams p;
    // The first two points coincide, so there is no length to divide by.
    EXPECT_EQ(Params(Image(kRowDilateThreePoints, {Point(0, 0), Point(4, 4), Point(4, 4), Point(9, 1)}), &p), 0);
}

TEST_F(XformParamsTest, MirrorFromAStraight)
{
    XformParams p;
    ASSERT_EQ(Params(Image(kRowReflect, {Straight({1, 2}, {3, 4})}), &p), 1);
    EXPECT_EQ(p.m0x, 1);
    EXPECT_EQ(p.m0y, 2);
    EXPECT_EQ(p.m1x, 3);
    EXPECT_EQ(p.m1y, 4);
}

// The quarter turn places the unit point of the other axis: from a horizontal
// unit point 40 px right of the origin, 40 px above it.
TEST_F(XformParamsTest, QuarterTurnOfAUnitPoint)
{
    SketchObject* origin = Point(100, 100);
    SketchObject* horizontal = Point(140, 100, kRowHorizontalUnitPoint);
    // The turn's centre is not a parent of the image but of its pre-image, so the unit point must
    // have the origin as its parent.
    SetParents(horizontal, {origin});
    SketchObject* image = NewObject(kClassPoint, kRowQuarterTurnUnit, sizeof(PointClassData));
    SetParents(image, {horizontal});
    XformParams p;
    ASSERT_EQ(Params(image, &p), 1);
    EXPECT_EQ(p.cos, 0);
    EXPECT_EQ(p.sin, -1);
    double point[2] = {140, 100};
    XformRotate(point, point, 1, &p);
    EXPECT_EQ(point[0], 100);
    EXPECT_EQ(point[1], 60);

    // From the vertical unit point the turn goes the other way, with sine 1, and takes (100, 60)
    // to (140, 100). The two turns undo each other.
    SketchObject* vertical = Point(100, 60, kRowVerticalUnitPoint);
    SetParents(vertical, {origin});
    image = NewObject(kClassPoint, kRowQuarterTurnUnit, sizeof(PointClassData));
    SetParents(image, {vertical});
    ASSERT_EQ(Params(image, &p), 1);
    EXPECT_EQ(p.sin, 1);
    EXPECT_EQ(p.cx, 100);
    EXPECT_EQ(p.cy, 100);
}

// A damaged document may give an image fewer parents or a shorter block than
// its transformation reads.
TEST_F(XformParamsTest, MissingParentsOrBlockWordsAreUndefined)
{
    FixedDistanceItem one = DistanceItem(30);
    XformParams p;
    // A fixed translation reads two distance items, 48 bytes; this block holds one. The parameters
    // are refused as a whole, with no default for the absent amount.
    EXPECT_EQ(Params(Image(kRowTranslateFixed, {}, &one, sizeof one), &p), 0);
    EXPECT_EQ(Params(Image(kRowTranslateFixed, {}), &p), 0);
    EXPECT_EQ(Params(Image(kRowTranslateByVector, {Point(1, 2)}), &p), 0);
    EXPECT_EQ(Params(Image(kRowReflect, {}), &p), 0);
}

// What the fixed translation does not move itself goes the general way.
TEST_F(XformParamsTest, FixedTranslationOfAStraightOrAShortBlockGoesTheGeneralWay)
{
    const FixedDistanceItem amounts[2] = {DistanceItem(30), DistanceItem(20)};
    const ComputeFn compute = kConstructionTable[kRowTranslateFixed].compute;
    // Made with NewObject because the image is really computed and needs room for a straight's
    // class part.
    SketchObject* line = NewObject(kClassStraight, kRowTranslateFixed, sizeof(StraightClassData));
    SetParents(line, {Straight({1, 2}, {7, -3})});
    const uint32_t words = sizeof amounts / 4;
    ASSERT_TRUE(ListNew(words, words, &line->params));
    std::memcpy(ListEntries(line->params), amounts, sizeof amounts);
    ASSERT_EQ(compute(line, ObjParentEntries(line)), 1);
    // Both ends move by (30, -20): 1 + 30 = 31 and -3 - 20 = -23.
    EXPECT_EQ(ObjClassPart<StraightClassData>(line)->line.x1, 31);
    EXPECT_EQ(ObjClassPart<StraightClassData>(line)->line.y2, -23);

    const FixedDistanceItem one = DistanceItem(30);
    SketchObject* shortBlock = Image(kRowTranslateFixed, {}, &one, sizeof one);
    EXPECT_EQ(compute(shortBlock, ObjParentEntries(shortBlock)), 0);
    EXPECT_EQ(shortBlock->defined, 0);
}

// A fixed dilation computes a point image itself only from a ratio and a
// point centre; without either it is undefined, as the general way leaves it.
TEST_F(XformParamsTest, FixedDilationWithoutItsRatioOrAPointCentreIsUndefined)
{
    const double half = 0.5;
    const ComputeFn compute = kConstructionTable[kRowDilateFixed].compute;
    // In order: no ratio, no centre, and a centre that is a straight. Each image starts as
    // defined, so compute itself has to clear the mark.
    SketchObject* images[] = {
        Image(kRowDilateFixed, {Point(1, 2)}),
        Image(kRowDilateFixed, {}, &half, sizeof half),
        Image(kRowDilateFixed, {Straight({1, 2}, {7, -3})}, &half, sizeof half),
    };
    for (SketchObject* image : images) {
        EXPECT_EQ(compute(image, ObjParentEntries(image)), 0);
        EXPECT_EQ(image->defined, 0);
    }
}

TEST_F(XformParamsTest, ComputeWithoutAClassTransformLeavesTheImageUndefined)
{
    SketchObject* image = Image(kRowTranslateByVector, {Point(1, 2), Point(11, -3)});
    // The vector alone would give valid parameters, so the failure can only come from the class.
    // It is the pre-image's class that is changed; the image stays a point.
    ObjFromHandle(ListGet(image->parents, 0))->objClass = kClassCoordSystem;
    ASSERT_EQ(kClassTable[kClassCoordSystem].transform, nullptr);
    EXPECT_EQ(XformCompute(image, ObjParentEntries(image)), 0);
    EXPECT_EQ(image->defined, 0);
}

TEST_F(XformParamsTest, InverseOfARotationTurnsTheDragVectorBack)
{
    FixedAngleItem angle = AngleItem(kPi / 6);
    SketchObject* image = Image(kRowRotateFixed, {Point(50, 50)}, &angle, sizeof angle);
    XformParams drag = {};
    drag.dx = 10;
    // The drag is a vector on the image's side and is mapped to the pre-image's side. The image
    // turns with sine -0.5, the inverse with 0.5, so (10, 0) becomes (8.66, 5). Being a vector, it
    // ignores the centre (50, 50).
    XformMapInverse(kXformDragTranslate, image, ObjParentEntries(image), &drag);
    EXPECT_NEAR(drag.dx, 10 * std::cos(kPi / 6), 1e-12);
    EXPECT_NEAR(drag.dy, 5, 1e-12);

    drag = {};
    drag.cx = 60;
    drag.cy = 50;
    drag.sin = 0.25;
    // For a rotation drag it is the centre that is mapped back, as a point about (50, 50). The
    // angle stays the same, because a rotation does not change the sense of a turn.
    XformMapInverse(kXformDragRotate, image, ObjParentEntries(image), &drag);
    EXPECT_NEAR(drag.cx, 50 + 10 * std::cos(kPi / 6), 1e-12);
    EXPECT_NEAR(drag.cy, 55, 1e-12);
    EXPECT_EQ(drag.sin, 0.25);
}

TEST_F(XformParamsTest, InverseOfADilation)
{
    double zero = 0;
    SketchObject* collapsed = Image(kRowDilateFixed, {Point(0, 0)}, &zero, sizeof zero);
    XformParams drag = {};
    drag.dx = 3;
    drag.dy = 4;
    // A dilation by 0 has no inverse, so the drag is left as it was and nothing is divided by
    // zero.
    XformMapInverse(kXformDragTranslate, collapsed, ObjParentEntries(collapsed), &drag);
    EXPECT_EQ(drag.dx, 3);
    EXPECT_EQ(drag.dy, 4);

    double half = 0.5;
    SketchObject* image = Image(kRowDilateFixed, {Point(10, 10)}, &half, sizeof half);
    drag = {};
    drag.dx = 3;
    drag.cx = 12;
    drag.cy = 8;
    drag.ratio = 1.5;
    // The inverse of 0.5 doubles distances from (10, 10): 12 becomes 14 and 8 becomes 6. The
    // drag's own ratio is the same on both sides.
    XformMapInverse(kXformDragDilate, image, ObjParentEntries(image), &drag);
    EXPECT_EQ(drag.dx, 3);  // only translation drags map their vector
    EXPECT_EQ(drag.cx, 14);
    EXPECT_EQ(drag.cy, 6);
    EXPECT_EQ(drag.ratio, 1.5);
}

TEST_F(XformParamsTest, InverseOfAReflectionReversesRotationDrags)
{
    SketchObject* image = Image(kRowReflect, {Straight({5, 0}, {5, 10})});
    XformParams drag = {};
    drag.dx = 2;
    drag.dy = 1;
    drag.cx = 1;
    drag.cy = 3;
    drag.sin = 0.5;
    // A reflection is its own inverse, so the centre goes from x = 1 to 9 across x = 5. It also
    // swaps the sense of turning, which is why the sine changes sign.
    XformMapInverse(kXformDragRotate, image, ObjParentEntries(image), &drag);
    EXPECT_EQ(drag.dx, 2);
    EXPECT_NEAR(drag.cx, 9, 1e-12);
    EXPECT_NEAR(drag.cy, 3, 1e-12);
    EXPECT_EQ(drag.sin, -0.5);
    // A vector is mirrored by direction only: x = 2 becomes -2, not 8 as it would for a point
    // across x = 5.
    XformMapInverse(kXformDragTranslate, image, ObjParentEntries(image), &drag);
    EXPECT_NEAR(drag.dx, -2, 1e-12);
    EXPECT_NEAR(drag.dy, 1, 1e-12);
}

TEST_F(XformParamsTest, InverseOfATranslationMovesTheCentreBack)
{
    SketchObject* image = Image(kRowTranslateByVector, {Point(0, 0), Point(7, -2)});
    XformParams drag = {};
    drag.dx = 4;
    drag.cx = 10;
    drag.cy = 10;
    // The centre goes back by (7, -2): 10 - 7 = 3 and 10 + 2 = 12.
    XformMapInverse(kXformDragRotate, image, ObjParentEntries(image), &drag);
    EXPECT_EQ(drag.dx, 4);
    EXPECT_EQ(drag.cx, 3);
    EXPECT_EQ(drag.cy, 12);
    // A drag kind of 3 maps nothing; another step back would have made cx -4.
    XformMapInverse(3, image, ObjParentEntries(image), &drag);
    EXPECT_EQ(drag.cx, 3);
}

TEST_F(XformParamsTest, InverseOfAnUndefinedImageMapsNothing)
{
    SketchObject* image = Image(kRowTranslateByVector, {Point(0, 0)});
    XformParams drag = {};
    drag.dx = 4;
    // With one marked point too few there is no map to invert. The call clears the image's defined
    // mark and leaves the drag unchanged.
    XformMapInverse(kXformDragTranslate, image, ObjParentEntries(image), &drag);
    EXPECT_EQ(image->defined, 0);
    EXPECT_EQ(drag.dx, 4);
}

// Random drags of each pre-image: the image computed in place by its row's
// compute function (the fixed translation's own, which skips the parameter
// record) holds the kernel's result on a copy of the pre-image's position, and its pixels.
TEST_F(XformParamsTest, PointImagesMatchTheKernelOnACopy)
{
    const FixedDistanceItem amounts[2] = {DistanceItem(30.25), DistanceItem(-20.5)};
    const struct {
        FixedAngleItem angle;
        FixedDistanceItem distance;
    } polar = {AngleItem(0.7), DistanceItem(41.3)};
    const FixedAngleItem turn = AngleItem(1.1);
    const double ratio = -1.75;
    SketchObject* images[] = {
        Image(kRowTranslateFixed, {}, amounts, sizeof amounts),
        Image(kRowPolarFixed, {}, &polar, sizeof polar),
        Image(kRowRotateFixed, {Point(3, 4)}, &turn, sizeof turn),
        Image(kRowDilateFixed, {Point(-5, 8)}, &ratio, sizeof ratio),
        Image(kRowReflect, {Straight({1, 2}, {7, -3})}),
        Image(kRowTranslateByVector, {Point(1, 2), Point(11.5, -3.25)}),
    };
    // The fixed seed gives the same drags on each run, so a failure can be repeated. It must not
    // be 0, as the shifts and exclusive-ors below would then yield 0 for ever.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        // Eighths of a pixel, so that images land on half pixels, and beyond the pixel range.
        return static_cast<double>(static_cast<int64_t>(seed % 640001) - 320000) / 8;
    };
    for (int drag = 0; drag < 2000; ++drag) {
        for (SketchObject* image : images) {
            const std::span<const uint32_t> parents = ObjParentEntries(image);
            PointClassData* from = ObjClassPart<PointClassData>(ObjParentAt(parents, 0));
            *from = {.x = next(), .y = next()};
            XformParams p;
            ASSERT_EQ(Params(image, &p), 1);
            const double copy[2] = {from->x, from->y};
            double expected[2];
            // The kernel is found through the tables: the image's row gives a transform index, and
            // that entry gives the kernel. Thus a row linked to the wrong transformation also
            // fails here.
            kXformKernels[kTransformTable[kConstructionTable[image->row].transformIndex].kernel](copy, expected, 1,
                                                                                               &p);
            image->defined = 1;
            ASSERT_EQ(kConstructionTable[image->row].compute(image, parents), 1);
            const PointClassData* to = ObjClassPart<PointClassData>(image);
            // Comparing bytes is stricter than ==, which treats 0 and -0 as equal. The compute
            // functions must therefore keep the kernel's order of operations; a rearranged formula
            // could differ in the last bit.
            ASSERT_EQ(std::memcmp(&to->x, &expected[0], sizeof(double)), 0) << image->row << " " << to->x;
            ASSERT_EQ(std::memcmp(&to->y, &expected[1], sizeof(double)), 0) << image->row << " " << to->y;
            // The bounds come from the image's rounded pixel, not from its exact position. The
            // bottom edge lies one further out than the half size, as in a rectangle that does not
            // include its far edge.
            EXPECT_EQ(image->bounds.left, GeomToPixel(expected[0]) - kPointHalfSize);
            EXPECT_EQ(image->bounds.bottom, GeomToPixel(expected[1]) + kPointHalfSize + 1);
        }
    }
}

}  // namespace
