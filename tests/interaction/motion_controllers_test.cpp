/*
 * Runs motions of points and parameters frame by frame and checks where they go, when they end and
 * what they leave behind. A test makes a controller with MotionNew and starts it, or goes through
 * a command, a movement or a button; MotionTick then advances it by a frame. Running motions hang
 * in the active list of the current sketch, and many loops use its length to see that a motion has
 * finished. Frame counts and tolerances are scaled by the speed preference read in SetUp.
 */
#include "core/interaction/motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/model/constructions.h"
#include "core/model/preferences.h"
#include "core/model/undo.h"
#include "core_fixture.h"
#include "core/base/memory.h"
#include "core/base/packed_real.h"
#include "core/base/units.h"
#include "core/interaction/buttons.h"
#include "core/interaction/motion_params.h"
#include "core/values/calc_objects.h"
#include "core/values/expr_record.h"
#include "core/values/parameters.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "free_calc.h"

namespace {

// Shared ground for the motion tests: an active sketch, points on simple paths, parameters, and a
// count of the running motions.
class MotionControllerTest : public PointFixture {
protected:
    // The base fixture comes first. The core must have started before the sketch is activated and
    // the preference is read, so a failed start ends the setup there.
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
        ActivateSketch();
        // Speeds here are multiples of this preference. A value that is zero or negative is
        // replaced by 1, which keeps the division by unit in the frame estimate meaningful.
        unit = gPreferences.motionSpeed > 0 ? gPreferences.motionSpeed : 1.0;
    }

    // The order matters: motions stop before the parameters they may drive lose their expressions,
    // and the expressions go before the base fixture takes down the rest.
    void TearDown() override
    {
        MotionStopAll(0);
        for (SketchObject* p : parameters) {
            MemFree(CalcData(p)->infix);
            // Cleared right after the release so that the base teardown does not find a pointer to
            // freed text.
            CalcData(p)->infix = nullptr;
            ExprFree(&CalcData(p)->compiled);
        }
        PointFixture::TearDown();
    }

    // A free parameter of the kind holding the value (in display units).
    SketchObject* Parameter(double value, int32_t kind = kKindParameter)
    {
        SketchObject* p = NewFreeCalc(kind, 0, false);
        // A non-fatal check, because the fatal form can be used only in functions that return
        // void.
        EXPECT_NE(p, nullptr);
        CalcData(p)->kind = kExprCalculation;
        // Listed before the value is set, so TearDown also releases the expression when a later
        // step fails.
        parameters.push_back(p);
        EXPECT_EQ(ParamSetValue(p, value, false), 1);
        RecomputeObject(p, nullptr, true);
        ParamUpdateKind(p, true, false);
        return p;
    }

    // The parameters made by a test, kept so that TearDown can free their infix text and compiled
    // expressions.
    std::vector<SketchObject*> parameters;

    // True only if a controller exists, MotionStart reports kStatusOk and it also sets started.
    // The status alone is not enough, as started is reported separately. A null controller is
    // caught first and not passed on.
    static bool Start(MotionController* c)
    {
        bool started = false;
        return c && MotionStart(c, 0, &started) == kStatusOk && started;
    }

    // Walks the chain of active controllers of the current sketch, so gCurrentSketch must be set,
    // which SetUp arranges. Motions of other sketches are not counted.
    static int32_t ActiveCount()
    {
        int32_t n = 0;
        for (MotionController* c = gCurrentSketch->motion.state.active; c; c = c->nextActive)
            ++n;
        return n;
    }

    // A point on a segment from (0, 0) to (300, 0), a third of the way along.
    SketchObject* PointOnSegment()
    {
        // A third of 300 puts the point at x = 100, off centre, so the two ends are 100 and 200
        // away.
        SketchObject* s = Straight(kRowSegment, {0, 0}, {300, 0});
        return Make(kRowPointOnPath, {s}, Reals({1.0 / 3}));
    }

    // The circle has radius 100 about the origin, so distance and angle can be read straight from
    // the coordinates. A position on it takes two numbers where the segment takes one.
    SketchObject* PointOnCircle()
    {
        SketchObject* c = Circle({0, 0}, 100);
        return Make(kRowPointOnPath, {c}, Reals({1.0, 0.0}));
    }

    // Being a member, it is built before SetUp runs and destroyed after TearDown, so the core
    // outlives the cleanup there.
    CoreScope core;
    double unit = 1;
};

// Both shapes use the same path motion with kPathEndByPath, so the difference in behaviour at the
// end comes from the path.
TEST_F(MotionControllerTest, APointOnASegmentBouncesAndOnACircleLoops)
{
    struct Case {
        const char* name;
        bool circle;
    };
    for (const Case c : {Case{"segment", false}, Case{"circle", true}}) {
        SCOPED_TRACE(c.name);
        SketchObject* p = c.circle ? PointOnCircle() : PointOnSegment();
        ASSERT_TRUE(Start(MotionNew(p, nullptr, kMotionAlongPath, kPathEndByPath, nullptr, 0)));
        int32_t turns = 0;
        double lastAngle = std::atan2(PointPosition(p).y, PointPosition(p).x);
        double lastX = PointPosition(p).x;
        double lastDx = 0;
        double swept = 0;
        // At 3 units a frame and a unit of 1, 400 frames cover 1200: about 1.9 rounds of the
        // circle, whose length is 628, or four lengths of the segment.
        for (int32_t frame = 0; frame < 400; ++frame) {
            MotionTick();
            const RealPoint at = PointPosition(p);
            if (c.circle) {
                EXPECT_NEAR(std::hypot(at.x, at.y), 100, 1e-6);
                double d = std::atan2(at.y, at.x) - lastAngle;
                // Undoes the jump where atan2 passes from pi to -pi. Going from 3.1 to -3.1 gives
                // d = -6.2, and adding a full turn makes it about 0.083, the small step really
                // taken.
                d = d > 3.14159 ? d - 6.2831853 : d < -3.14159 ? d + 6.2831853 : d;
                EXPECT_GT(std::fabs(d), 0);
                // On the first frame nothing has been swept yet, so there is no direction to
                // compare with.
                if (swept != 0) {
                    EXPECT_EQ(d > 0, swept > 0) << "the loop keeps its direction";
                }
                swept += d;
                lastAngle = std::atan2(at.y, at.x);
            } else {
                EXPECT_GE(at.x, -1e-9);
                EXPECT_LE(at.x, 300 + 1e-9);
                const double dx = at.x - lastX;
                // A turn is a change of sign between two steps that both moved. Frames without
                // movement are left out, so a pause at an end does not count as a turn.
                if (lastDx != 0 && dx != 0 && (dx > 0) != (lastDx > 0))
                    ++turns;
                // Keeps the last real step across frames that stand still, so the next move is
                // compared with the right direction.
                lastDx = dx != 0 ? dx : lastDx;
                lastX = at.x;
            }
        }
        if (c.circle)
            EXPECT_GT(std::fabs(swept), 6.2831853) << "more than one round in 400 frames";
        else
            EXPECT_GE(turns, 2) << "it turned at both ends";
        // Ends this motion so that the next case runs alone.
        MotionStopAll(0);
    }
}

TEST_F(MotionControllerTest, OnceRoundStopsWhereItStarted)
{
    SketchObject* p = PointOnCircle();
    // Moves the point to the top of the circle before starting, so the round has to close at a
    // place chosen here and not where the point was created.
    PointSetPosition(p, 0, 100, 1, nullptr, false);
    const RealPoint start = PointPosition(p);
    ASSERT_TRUE(Start(MotionNew(p, nullptr, kMotionAlongPath, kPathEndOnceRound, nullptr, 0)));
    int32_t frames = 0;
    // The cap keeps a motion that does not end from hanging the test; the check after the loop
    // then reports it. With a unit of 1 the round should take about 628.3 / 3, or 209 frames.
    while (ActiveCount() > 0 && frames < 10000) {
        MotionTick();
        ++frames;
    }
    EXPECT_EQ(ActiveCount(), 0);
    EXPECT_NEAR(PointPosition(p).x, start.x, 1e-6);
    EXPECT_NEAR(PointPosition(p).y, start.y, 1e-6);
    // One round of 200 pi pixels at 3 units a frame.
    EXPECT_NEAR(frames, 2 * 3.1415926535898 * 100 / (3 * unit), 2);
}

TEST_F(MotionControllerTest, AUnitPointOfUnitLength50SwingsBetween1And151)
{
    SketchObject* origin = Free(100, 100);
    // The unit point lies 50 from its origin along the horizontal, so its x less 100 is the unit
    // length at that moment.
    SketchObject* u = Make(kRowHorizontalUnitPoint, {origin}, Reals({50}));
    ASSERT_TRUE(Start(MotionNew(u, nullptr, kMotionUnitLength, 0, nullptr, 0)));
    // Starting from opposite extremes lets the first frame set both values.
    double low = 1e9;
    double high = -1e9;
    for (int32_t frame = 0; frame < 300; ++frame) {
        MotionTick();
        const double length = PointPosition(u).x - 100;
        low = std::min(low, length);
        high = std::max(high, length);
    }
    // A frame moves 3 units, so the largest and smallest lengths seen may miss the limits by up to
    // one step. That explains the wide tolerance here, while the two checks below allow no
    // overshoot at all.
    EXPECT_NEAR(low, 1, 3 * unit);
    EXPECT_NEAR(high, 151, 3 * unit);
    EXPECT_GE(low, 1);
    EXPECT_LE(high, 151);
}

// Moves a free point to another point at different speeds. Landing is checked to 1e-9, so the last
// step must end on the target and not merely near it.
TEST_F(MotionControllerTest, MovementsLandAndReportNothingToMove)
{
    struct Case {
        const char* name;
        int32_t speedIndex;
        RealPoint to;
        StatusCode status;
        // The row for a point already in place allows 0 frames, which also demands that no motion
        // was started.
        int32_t framesAtMost;
    };
    // From (10, 10) to (100, 50) is about 98.5. The instant row must cover that in a single frame,
    // the fast one within 60.
    const Case cases[] = {
        {"instant lands in one frame", 3, {100, 50}, kStatusOk, 1},
        {"fast reaches it", 2, {100, 50}, kStatusOk, 60},
        {"already there", 1, {10, 10}, kStatusNothingToMove, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SketchObject* p = Free(10, 10);
        SketchObject* q = Free(c.to.x, c.to.y);
        // Objects alternate as mover and destination, and the count passed below is in pairs, so
        // two objects make 1.
        SketchObject* pairs[2] = {p, q};
        EXPECT_EQ(MotionStartMovement(pairs, 1, c.speedIndex, nullptr), c.status);
        int32_t frames = 0;
        while (ActiveCount() > 0 && frames < 1000) {
            MotionTick();
            ++frames;
        }
        EXPECT_LE(frames, c.framesAtMost);
        EXPECT_NEAR(PointPosition(p).x, c.to.x, 1e-9);
        EXPECT_NEAR(PointPosition(p).y, c.to.y, 1e-9);
    }
}

// The mover is bound to a segment, so it has to slide from x = 100 to 250 along it. Its arrival is
// checked only to 0.05, looser than for a free point.
TEST_F(MotionControllerTest, AMovementMovesAPointOnAPathAlongIt)
{
    SketchObject* p = PointOnSegment();
    SketchObject* q = Free(250, 0);
    SketchObject* pairs[2] = {p, q};
    ASSERT_EQ(MotionStartMovement(pairs, 1, 2, nullptr), kStatusOk);
    for (int32_t frames = 0; ActiveCount() > 0 && frames < 1000; ++frames) {
        MotionTick();
        EXPECT_NEAR(PointPosition(p).y, 0, 1e-9) << "it stays on the segment";
    }
    EXPECT_NEAR(PointPosition(p).x, 250, 0.05);
}

// Speeds are reported relative to the speed of a new motion, so an untouched one reads 1.
TEST_F(MotionControllerTest, SpeedsAreHeldWithinTheirRangeAndScaleByFactors)
{
    SketchObject* p = PointOnSegment();
    ASSERT_TRUE(Start(MotionNew(p, nullptr, kMotionAlongPath, kPathEndByPath, nullptr, 0)));
    double range[2] = {};
    bool hasPath = false;
    ASSERT_TRUE(MotionSpeedRange(false, range, &hasPath));
    EXPECT_TRUE(hasPath);
    EXPECT_DOUBLE_EQ(range[0], 1.0) << "new motions run at 3u";
    struct Case {
        double set;
        double shown;
    };
    // The three values run in sequence on one motion, and the last shows that the call sets the
    // speed and does not multiply it: a factor of 2 applied to the 10000 before it could not give
    // 2.
    for (const Case c : {Case{1e-12, 0.00001}, Case{1e12, 10000}, Case{2, 2}}) {
        MotionScaleSpeed(c.set, false, false);
        ASSERT_TRUE(MotionSpeedRange(false, range, &hasPath));
        // The tolerance is relative, since the expected values lie between 0.00001 and 10000.
        EXPECT_NEAR(range[0], c.shown, c.shown * 1e-9);
        // With a single motion running, the low and high ends of the range must be the same
        // number.
        EXPECT_EQ(range[0], range[1]);
    }
    MotionCommand(kMotionCmdFaster);
    MotionSpeedRange(false, range, &hasPath);
    // The factor is the cube root of 2, so three steps faster double the speed. One step takes 2
    // to about 2.52, and the slower step below brings it back.
    EXPECT_NEAR(range[0], 2 * 1.2599210498948732, 1e-9);
    MotionCommand(kMotionCmdSlower);
    MotionSpeedRange(false, range, &hasPath);
    EXPECT_NEAR(range[0], 2, 1e-9);
}

TEST_F(MotionControllerTest, ARandomWalkIsBentBackIntoTheWindow)
{
    gCurrentSketch->window = {0, 0, 640, 480};
    // Starts close to a corner, so the walk meets the edges early.
    SketchObject* p = Free(5, 470);
    ASSERT_TRUE(Start(MotionNew(p, nullptr, kMotionRandomWalk, 0, nullptr, 0)));
    // The walk may step outside before it is turned back. The margin is a tenth of the width plus
    // two steps of 3 units, which is 70 with a unit of 1, and it serves for both axes.
    const double slack = 0.1 * 640 + 2 * 3 * unit;
    for (int32_t frame = 0; frame < 3000; ++frame) {
        MotionTick();
        const RealPoint at = PointPosition(p);
        // Fatal checks, so a walk that escapes is reported once and not again for the rest of the
        // 3000 frames.
        ASSERT_GE(at.x, -slack);
        ASSERT_LE(at.x, 640 + slack);
        ASSERT_GE(at.y, -slack);
        ASSERT_LE(at.y, 480 + slack);
    }
}

// Follows one animation through its commands: start, pause, resume by ending the pause, and stop,
// with the mode flags checked along the way.
TEST_F(MotionControllerTest, AnimateTheSelectionRecordsOneStepAndStopReselects)
{
    SketchObject* p = PointOnSegment();
    SketchObject* f = Free(50, 60);
    Select({p, f});
    // Kept for its address only: a different newest record after the command shows that the start
    // was recorded for undo.
    const UndoRecord* before = gCurrentSketch->undoNewest;
    MotionCommand(kMotionCmdAnimate);
    EXPECT_EQ(ActiveCount(), 2);
    EXPECT_NE(gCurrentSketch->undoNewest, before);
    EXPECT_TRUE(gModeFlags & kModeAnimating);
    ListHandle moving = MotionListMoving();
    uint16_t count = 0;
    ListCount(moving, &count);
    EXPECT_EQ(count, 2);
    // The list handed out by MotionListMoving is freed here by the caller.
    ListFree(&moving);
    MotionCommand(kMotionCmdPause);
    EXPECT_TRUE(gModeFlags & kModePaused);
    // Read after the pause command and before the tick, so any change in x would have to come from
    // the paused frame.
    const RealPoint held = PointPosition(p);
    MotionTick();
    EXPECT_EQ(PointPosition(p).x, held.x) << "paused";
    // Ends the pause while sparing the animation itself, whose flag must still be up for the stop
    // command.
    MotionEndModesExcept(kModeAnimating);
    EXPECT_FALSE(gModeFlags & kModePaused);
    // Emptied so that the selection checked at the end can only have been made by the stop
    // command.
    SelClear();
    MotionCommand(kMotionCmdStop);
    EXPECT_EQ(ActiveCount(), 0);
    EXPECT_FALSE(gModeFlags & kModeAnimating);
    EXPECT_TRUE(SelIsSelected(p) && SelIsSelected(f));
}

// Animating a selection of which some objects move already replaces their
// motions: each selected object ends with one motion, points on paths
// included, and the motions of objects left out keep running.
TEST_F(MotionControllerTest, AnimatingAgainGivesEverySelectedObjectOneMotion)
{
    // Thirty free points and one point on a segment for every third index make 40 objects, so half
    // is 20.
    std::vector<SketchObject*> objects;
    for (int i = 0; i < 30; ++i) {
        objects.push_back(Free(10 + i, 20));
        if (i % 3 == 0)
            objects.push_back(PointOnSegment());
    }
    // Takes the positions from the first up to but not including the second, and replaces the
    // selection instead of adding to it.
    auto selectRange = [&](size_t from, size_t to) {
        SelClear();
        for (size_t i = from; i < to; ++i)
            SelAdd(objects[i]);
    };
    // The handles are copied out before the list is freed, since entries points into it. Sorting
    // makes the result comparable whatever the order of the motions.
    auto movedHandles = [] {
        ListHandle moving = MotionListMoving();
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(moving, &count);
        std::vector<uint32_t> handles(entries, entries + count);
        ListFree(&moving);
        std::sort(handles.begin(), handles.end());
        return handles;
    };
    const size_t half = objects.size() / 2;
    selectRange(0, half + 5);
    MotionCommand(kMotionCmdAnimate);
    EXPECT_EQ(ActiveCount(), static_cast<int32_t>(half + 5));
    // The ranges 0 to 24 and 20 to 39 share five objects. The count must therefore go from 25 to
    // 40; 45 would mean that the shared ones got a second motion.
    selectRange(half, objects.size());
    MotionCommand(kMotionCmdAnimate);
    EXPECT_EQ(ActiveCount(), static_cast<int32_t>(objects.size()));
    std::vector<uint32_t> all;
    for (SketchObject* o : objects)
        all.push_back(o->handle);
    std::sort(all.begin(), all.end());
    // Comparing handles and not just their number also catches one object with two motions making
    // up for another with none.
    EXPECT_EQ(movedHandles(), all);
    // A further frame must neither drop a motion nor bring back a replaced one.
    MotionTick();
    EXPECT_EQ(movedHandles(), all);
}

TEST_F(MotionControllerTest, AValueRunsThroughItsRangeByItsMode)
{
    struct Case {
        const char* name;
        MotionValueInit init;
        double start;
        bool ends;
    };
    // All rows run between 0 and 10. The first two start at 9.9, near the top, so that the bounce
    // or the wrap comes early; the other two are expected to end by themselves.
    const Case cases[] = {
        {"bidirectional bounces", {0, 10, 1, 1, 1, 0, kValueBidirectional, 0}, 9.9, false},
        {"forward wraps", {0, 10, 1, 1, 1, 0, kValueForward, 0}, 9.9, false},
        {"backward once ends where it began", {0, 10, 50, 1, 1, 1, kValueBackward, 0}, 4, true},
        {"random once takes one value", {0, 10, 1, 1, 0, 1, kValueRandom, 0}, 4, true},
    };
    // Time comes from a fake clock moved on by 16 before each tick, so the run does not depend on
    // how fast the test executes.
    FakeClockScope clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SketchObject* p = Parameter(c.start);
        ASSERT_TRUE(Start(MotionNew(p, nullptr, kMotionValue, 0, &c.init, 0)));
        bool changed = false;
        for (int32_t frame = 0; frame < 400 && ActiveCount() > 0; ++frame) {
            FakeClockScope::Advance(16);
            MotionTick();
            const double v = ParamGetValue(p);
            EXPECT_GE(v, -1e-9);
            EXPECT_LE(v, 10 + 1e-9);
            // Remembers a change from any frame, as a run that ends where it began shows none at
            // the end.
            changed = changed || v != c.start;
        }
        EXPECT_EQ(ActiveCount() == 0, c.ends);
        // A random draw may happen to equal the start, so no change is demanded of that mode, nor
        // a return to the start value.
        if (c.init.mode != kValueRandom) {
            EXPECT_TRUE(changed);
        }
        if (c.ends && c.init.mode != kValueRandom) {
            EXPECT_NEAR(ParamGetValue(p), c.start, 1e-9);
        }
        MotionStopAll(0);
    }
}

// Switches the unit in the middle of a run, so the motion has to convert its limits while it is
// going.
TEST_F(MotionControllerTest, AnAngleValueFollowsAChangeOfTheSketchsAngleUnit)
{
    gCurrentSketch->prefs.angleUnit = kUnitDegrees;
    SketchObject* p = Parameter(10, kKindAngleParameter);
    // Making a parameter also updates its kind, so this confirms that it is still an angle before
    // the motion relies on it.
    ASSERT_EQ(p->kind, kKindAngleParameter);
    const MotionValueInit init = {0, 90, 30, 1, 1, 0, kValueBidirectional, kKindAngleParameter};
    ASSERT_TRUE(Start(MotionNew(p, nullptr, kMotionValue, 0, &init, 0)));
    MotionTick();
    EXPECT_GT(ParamGetValue(p), 10);
    // From here the upper limit of 90 degrees has to be about 1.5708. A motion still using the old
    // number would be free to run past the bound checked below.
    gCurrentSketch->prefs.angleUnit = kUnitRadians;
    for (int32_t frame = 0; frame < 300; ++frame) {
        MotionTick();
        EXPECT_LE(ParamGetValue(p), 1.5707963267949 + 1e-4) << "the range is now in radians";
        EXPECT_GE(ParamGetValue(p), -1e-9);
    }
    gCurrentSketch->prefs.angleUnit = kUnitDegrees;
}

TEST_F(MotionControllerTest, AValueMotionOfAnObjectThatIsNoParameterDoesNotStart)
{
    SketchObject* p = Free(1, 1);
    const MotionValueInit init = {0, 10, 1, 1, 1, 0, kValueForward, 0};
    bool started = false;
    // Calls MotionStart directly because the exact status matters here, and Start would reduce it
    // to false. The point takes a controller with value settings; it is the start that refuses.
    EXPECT_EQ(MotionStart(MotionNew(p, nullptr, kMotionValue, 0, &init, 0), 0, &started), kStatusParamUnusable);
    EXPECT_FALSE(started);
    EXPECT_EQ(ActiveCount(), 0);
}

// Plants a record with a foreign unit and an absurd upper limit in an animation button, and
// expects the refresh to load the parameter's own values again.
TEST_F(MotionControllerTest, AParameterRecordWhoseUnitChangedIsReloadedBeforeARun)
{
    SketchObject* p = Parameter(2);
    ListHandle parents = 0;
    ListAppend(&parents, p->handle);
    SketchObject* b = ButtonCreate(kButtonAnimate, parents, 1, false, false);
    ASSERT_NE(b, nullptr);
    ParamAnimationValues a{};
    ParamGetAnimation(p, &a, true);
    MotionParams r{};
    ASSERT_TRUE(MotionParamsGet(b, 0, &r));
    // Compared in packed form, which is how the record stores the limit, so rounding in the
    // packing cannot cause a false difference.
    EXPECT_EQ(r.high, EncodePackedReal(a.high)) << "a new record takes the parameter's own range";
    r.flags |= 1u << kParamsUnitShift;  // as if it had been a distance
    r.high = EncodePackedReal(12345);
    // The flag and the limit were changed in a local copy; this writes them back to the button's
    // record, where the refresh will find them.
    MotionParamsSet(b, 0, r);
    MotionParamsRefreshValues(b);
    ASSERT_TRUE(MotionParamsGet(b, 0, &r));
    EXPECT_EQ(r.flags & kParamsUnitMask, 0u);
    EXPECT_NE(DecodePackedReal(r.high), 12345.0);
    // The refreshed record is kept as a reference. A second refresh with nothing to correct must
    // leave it the same byte for byte.
    MotionParams again = r;
    MotionParamsRefreshValues(b);
    ASSERT_TRUE(MotionParamsGet(b, 0, &r));
    EXPECT_EQ(std::memcmp(&again, &r, sizeof r), 0) << "an unchanged unit keeps the record";
    // After the repair the button must still start its animation. The motion is left running, and
    // TearDown stops it.
    EXPECT_EQ(ButtonPerform(b), kStatusOk);
    EXPECT_TRUE(ButtonIsRunning(b));
}

// The points are made outside the repeated body, so only selecting, animating, ticking and
// stopping run under failing allocations.
TEST_F(MotionControllerTest, AnimatingUnderFailingAllocationsLeavesNoMotionBehind)
{
    SketchObject* p = PointOnSegment();
    SketchObject* f = Free(50, 60);
    RunWithAllocFailures(
        [&] {
            // The body asserts nothing, as any of these steps may fail here. It ends by stopping
            // all motions, and the second callback then demands an empty active list, whatever had
            // been started.
            Select({p, f});
            MotionCommand(kMotionCmdAnimate);
            MotionTick();
            MotionStopAll(0);
        },
        [&](bool) { EXPECT_EQ(ActiveCount(), 0); });
}

}  // namespace
