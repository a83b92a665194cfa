/*
 * Runs the motion frames and object flashes of two sketches, one active and one in the background,
 * against a fake clock and a fake platform that counts flushes, redraws and fade steps. Tests
 * advance the clock themselves, so deadlines can be checked to the millisecond. Hooks called from
 * a flush record blend weights, make frames late or call back into the code under test. What the
 * hooks record is kept in globals because they are plain functions; SetUp clears the weights and
 * the late count before each test.
 */
#include "core/model/motion_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/files/preferences.h"
#include "core/interaction/commands.h"
#include "core/model/object.h"
#include "core/base/rect.h"
#include "core/model/sketch.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "fake_motion_platform.h"

namespace {

constexpr IntRect kSomeTraces = {.left = 0, .top = 0, .right = 40, .bottom = 30};

std::vector<int32_t> gWeights;  // blend weight at each flush
int gLateFlushes = 0;           // flushes still to be made late

void RecordWeight()
{
    gWeights.push_back(RenderGetBlendWeight());
}

// Makes the frame late: the clock jumps past any frame length.
void RecordWeightLate()
{
    RecordWeight();
    // The count drops on each call, even past zero, so it has to be set again before each flash.
    // The 30 ms exceed both flash frame lengths, 12 and 25 ms.
    if (gLateFlushes-- > 0)
        FakeClockScope::Advance(30);
}

void NestedTick()
{
    // Passing true asks for a frame even before the deadline, so a refusal can only come from the
    // nesting.
    SkMotionTick(true);
}

class MotionTickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeMotionPlatformReset();
        gWeights.clear();
        gLateFlushes = 0;
        // The delay, the late flag and the preference are globals that outlive a sketch, so a slow
        // test would otherwise change the pacing of the next.
        gMotionDelay = 0;
        gMotionLate = false;
        gPreferences.slowBackground = 1;
        front = SkCreate(0, nullptr);
        back = SkCreate(0, nullptr);
        ASSERT_NE(front, nullptr);
        ASSERT_NE(back, nullptr);
        SetCurrentSketch(front, nullptr);
        ActivateSketch();
        CmdFlush();  // activating queued the command refresh; only motion tasks are watched here
        SetCurrentSketch(nullptr, nullptr);
    }
    void TearDown() override
    {
        // Unhooked first, so that no flush during the teardown runs a hook that belongs to the
        // finished test.
        gFakeMotionPlatform.onFlush = nullptr;
        SetCurrentSketch(nullptr, nullptr);
        SkFree(back);
        SkFree(front);
        CmdFlush();
        // The task is a member of the sketch, so one still listed after SkFree would point into
        // freed memory.
        EXPECT_EQ(gIdleTasks, nullptr);
    }

    static void GiveTraces(Sketch* sketch, int32_t fading = 5)
    {
        sketch->traceRect = kSomeTraces;
        sketch->prefs.traceFading = fading;
    }
    // Lets time pass, then runs one paced pass.
    static void PassAfter(Tick milliseconds)
    {
        FakeClockScope::Advance(milliseconds);
        SkUpdateWithPacing();
    }
    static Tick FrameDue(const Sketch* sketch) { return sketch->motion.frameDeadline - ClockNow(); }

    // As a member, the clock is in place before SetUp runs and stays until TearDown is done.
    FakeClockScope clock;
    Sketch* front = nullptr;
    Sketch* back = nullptr;
};

// The second start must not add a second task, hence the null next. The first frame runs with no
// time passed; the following one is refused at 15 ms and runs at 16.
TEST_F(MotionTickTest, StartRegistersOneUrgentTaskWhoseFirstFrameIsDue)
{
    GiveTraces(front);
    SkStartMotion(front);
    SkStartMotion(front);
    ASSERT_EQ(gIdleTasks, &front->motion.task);
    EXPECT_EQ(gIdleTasks->next, nullptr);
    EXPECT_EQ(gIdleTasks->priority, 0);

    PassAfter(0);
    EXPECT_EQ(front->motion.frameCount, 1u);
    EXPECT_EQ(gFakeMotionPlatform.flushes, 1);
    EXPECT_EQ(gFakeMotionPlatform.clearingFlushes, 0);  // the front sketch keeps its dirty area
    EXPECT_EQ(gCurrentSketch, nullptr);
    PassAfter(15);
    EXPECT_EQ(front->motion.frameCount, 1u);
    PassAfter(1);
    EXPECT_EQ(front->motion.frameCount, 2u);
}

// The sketch has no traces, so nothing keeps the task alive: it still gets one frame and then
// takes itself off the idle list.
TEST_F(MotionTickTest, TaskWithoutWorkLeavesAfterItsFrame)
{
    SkStartMotion(front);
    PassAfter(0);
    EXPECT_EQ(front->motion.frameCount, 1u);
    EXPECT_FALSE(front->motion.task.active);
    EXPECT_EQ(gIdleTasks, nullptr);
}

// With an interval of 3 a step comes on every fourth frame: the step reloads the countdown and
// three frames use it up, giving 3 steps in 9 frames. Zero or negative fading counts as no work,
// so the task ends although the trace rectangle is not empty.
TEST_F(MotionTickTest, TracesFadeEveryIntervalWhileFadingIsOn)
{
    struct Case {
        int32_t fading;
        int expectedSteps;
        bool keepsRunning;
    };
    const Case cases[] = {{5, 3, true}, {0, 0, false}, {-3, 0, false}};
    for (const Case& c : cases) {
        FakeMotionPlatformReset();
        gFakeMotionPlatform.fadeInterval = 3;
        // The cases share one sketch, so a countdown left by the case before would shift the
        // frames that fade.
        front->motion.fadeCountdown = 0;
        GiveTraces(front, c.fading);
        SkStartMotion(front);
        for (int frame = 0; frame < 9; ++frame)
            PassAfter(16);
        EXPECT_EQ(gFakeMotionPlatform.fadeSteps, c.expectedSteps) << c.fading;  // frames 1, 5, 9
        EXPECT_EQ(front->motion.task.active, c.keepsRunning) << c.fading;
        SkStopMotion(front);
    }
}

TEST_F(MotionTickTest, BackgroundFramesAreSlowedOnlyWhenThePreferenceAsks)
{
    GiveTraces(front);
    GiveTraces(back);
    SkStartMotion(front);
    SkStartMotion(back);
    gMotionDelay = 90;
    // A plain idle pass is used because a paced one would itself change the delay of 90. The
    // background deadline is then 16 + 90 = 106 ms away.
    IdleRunPass();
    EXPECT_EQ(FrameDue(front), 16);
    EXPECT_EQ(FrameDue(back), 106);
    EXPECT_EQ(gFakeMotionPlatform.clearingFlushes, 1);  // the background sketch's flush

    gPreferences.slowBackground = 0;
    // Waits for the later of the two deadlines, so both sketches run a frame in the next pass.
    FakeClockScope::Advance(106);
    IdleRunPass();
    EXPECT_EQ(FrameDue(front), 16);
    EXPECT_EQ(FrameDue(back), 16);
}

// Each pass 400 ms after the last is late and adds 30, up to 270 on the ninth. Passes exactly 16
// ms apart are on time and take off 15: 18 passes go from 255 to 0, and the last two show that it
// stays there.
TEST_F(MotionTickTest, DelayRisesBy30To270WhileLateThenFallsBy15ToZero)
{
    GiveTraces(front);
    SkStartMotion(front);
    std::vector<int32_t> rising;
    for (int pass = 0; pass < 11; ++pass) {
        PassAfter(400);
        rising.push_back(gMotionDelay);
    }
    EXPECT_EQ(rising, (std::vector<int32_t>{30, 60, 90, 120, 150, 180, 210, 240, 270, 270, 270}));

    std::vector<int32_t> falling;
    for (int pass = 0; pass < 20; ++pass) {
        PassAfter(16);
        falling.push_back(gMotionDelay);
    }
    std::vector<int32_t> expected;
    for (int32_t delay = 255; delay >= 0; delay -= 15)
        expected.push_back(delay);
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(falling, expected);
}

TEST_F(MotionTickTest, FrontFramesStay16ApartWhateverTheDelay)
{
    GiveTraces(front);
    SkStartMotion(front);
    for (int pass = 0; pass < 5; ++pass) {
        PassAfter(400);
        EXPECT_EQ(FrameDue(front), 16);
    }
    // The delay must really have grown, or the 16 ms seen above would prove nothing.
    EXPECT_GT(gMotionDelay, 0);
}

TEST_F(MotionTickTest, StoppingIsANoOpWithoutATaskAndRedrawsTheFrontSketch)
{
    // The other sketch is current, which shows that the stop works on its argument and leaves the
    // current sketch as it was.
    SetCurrentSketch(back, nullptr);
    SkStopMotion(front);
    EXPECT_EQ(gFakeMotionPlatform.redraws, 0);

    GiveTraces(front);
    GiveTraces(back);
    SkStartMotion(front);
    SkStartMotion(back);
    SkStopMotion(back);
    EXPECT_EQ(gFakeMotionPlatform.redraws, 0);
    SkStopMotion(front);
    EXPECT_EQ(gFakeMotionPlatform.redraws, 1);
    EXPECT_FALSE(front->motion.task.active);
    EXPECT_EQ(gIdleTasks, nullptr);
    EXPECT_EQ(gCurrentSketch, back);
}

TEST_F(MotionTickTest, TickRunsTheCurrentSketchsFrameRestartingOnRequest)
{
    SkMotionTick(true);  // no current sketch
    SetCurrentSketch(front, nullptr);
    SkMotionTick(true);  // no task
    EXPECT_EQ(front->motion.frameCount, 0u);

    GiveTraces(front);
    SkStartMotion(front);
    SkMotionTick(false);
    EXPECT_EQ(front->motion.frameCount, 1u);
    // Only 5 of the 16 ms have passed, so the tick with false does nothing, while the one with
    // true runs a frame at once.
    FakeClockScope::Advance(5);
    SkMotionTick(false);
    EXPECT_EQ(front->motion.frameCount, 1u);
    SkMotionTick(true);
    EXPECT_EQ(front->motion.frameCount, 2u);
    EXPECT_EQ(gCurrentSketch, front);
}

// The hook asks for another frame during the flush of the first. Were it granted, that frame's
// flush would ask again, without end.
TEST_F(MotionTickTest, FrameIsNotRunFromInsideAFrame)
{
    GiveTraces(front);
    SkStartMotion(front);
    gFakeMotionPlatform.onFlush = NestedTick;
    SetCurrentSketch(front, nullptr);
    SkMotionTick(true);
    EXPECT_EQ(front->motion.frameCount, 1u);
    EXPECT_EQ(gFakeMotionPlatform.flushes, 1);
}

IdleTask gNestingTask;
int32_t PaceInsidePass(IdleTask*, int32_t)
{
    SkUpdateWithPacing();
    return 1;
}

// One step down takes the delay from 60 to 45, so the call made inside the pass has not paced a
// second time.
TEST_F(MotionTickTest, PacedPassIsNotRunFromInsideAPass)
{
    gNestingTask = {};
    IdleAdd(&gNestingTask, PaceInsidePass, 0);
    gMotionDelay = 60;
    EXPECT_TRUE(SkUpdateWithPacing());
    EXPECT_EQ(gMotionDelay, 45);
    // Has to go before TearDown, which expects an empty idle list.
    IdleRemove(&gNestingTask);
}

TEST_F(MotionTickTest, RestartAllStartsTracedPages)
{
    GiveTraces(front);
    // Covers a page with traces, one without and one with no sketch at all, which has to be passed
    // over.
    gFakeMotionPlatform.openPages = {{nullptr, front}, {nullptr, back}, {nullptr, nullptr}};
    SkRestartAllMotion();
    EXPECT_TRUE(front->motion.task.active);
    EXPECT_FALSE(back->motion.task.active);
}

// Flashing: three objects of the front sketch chained a, b, c.
class FlashTest : public MotionTickTest {
protected:
    void SetUp() override
    {
        MotionTickTest::SetUp();
        // The objects are created in the current sketch, so front has to be current first.
        SetCurrentSketch(front, nullptr);
        const CreationRecord record = {.row = 0, .traced = 0, .visibility = 0, .objClass = 0,
                                       .lineStyle = 1, .kind = 0, .color = 0};
        for (SketchObject*& object : objects) {
            object = ObjNew(0, record);
            ASSERT_NE(object, nullptr);
            object->defined = 1;
            object->bounds = {.left = 10, .top = 10, .right = 20, .bottom = 20};
        }
        objects[0]->chain = objects[1];
        objects[1]->chain = objects[2];
        objects[2]->chain = nullptr;
        // Emptied after the objects are made, so a dirty area found later comes from the flash.
        front->dirty = kRectEmpty;
    }
    void TearDown() override
    {
        // The objects go while their sketch still exists and is current; the base teardown then
        // frees it.
        for (SketchObject* object : objects)
            DeleteObject(object, false, true);
        MotionTickTest::TearDown();
    }
    SketchObject* objects[3] = {};
};

// Lists the levels from one end to the other in either direction, both ends included: Levels(10,
// 1) has ten entries.
std::vector<int32_t> Levels(int32_t from, int32_t to)
{
    std::vector<int32_t> levels;
    for (int32_t level = from; level != to; level += from < to ? 1 : -1)
        levels.push_back(level);
    levels.push_back(to);
    return levels;
}

// Modes 7 and -1 run like mode 0. Each late frame widens the step by one before it is applied:
// from 20 by 2, 3, 4 and 5 to 6, where the next step of 6 would leave the range. An on-time frame
// narrows it by one, down to 1, so after two late frames 15 is followed by 13 and 12.
TEST_F(FlashTest, LevelsFollowTheModeAndLateFramesGrowTheStep)
{
    struct Case {
        int32_t mode;
        int lateFrames;
        std::vector<int32_t> levels;
    };
    const Case cases[] = {
        {0, 0, Levels(1, 20)},
        {1, 0, Levels(10, 20)},
        {2, 0, Levels(10, 1)},
        {3, 0, Levels(20, 1)},
        {7, 0, Levels(1, 20)},
        {-1, 0, Levels(1, 20)},
        {3, 100, {20, 18, 15, 11, 6}},
        {0, 100, {1, 3, 6, 10, 15}},
        // Two late frames, then the step shrinks back to one.
        {3, 2, {20, 18, 15, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    gFakeMotionPlatform.onFlush = RecordWeightLate;
    for (const Case& c : cases) {
        for (bool viaMotionTick : {false, true}) {
            gWeights.clear();
            // 100 is more than the flushes of any flash here, so it makes every frame late.
            gLateFlushes = c.lateFrames;
            FlashObjects(objects[0], c.mode, viaMotionTick);
            EXPECT_EQ(gWeights, c.levels) << "mode " << c.mode << " late " << c.lateFrames;
        }
    }
}

// Mode 3 has 20 levels, and the last is waited out like the others: 240 ms through the motion
// tick, 500 ms without it.
TEST_F(FlashTest, FramesWaitOutTheirLength)
{
    Tick start = ClockNow();
    FlashObjects(objects[0], 3, true);
    EXPECT_EQ(ClockNow() - start, 20 * 12);
    start = ClockNow();
    FlashObjects(objects[0], 3, false);
    EXPECT_EQ(ClockNow() - start, 20 * 25);
}

SketchObject* gFlashed[3];
std::vector<uint8_t> gFlagsSeen;

// Records the flags and scrambles the chain, as a motion step may.
void CheckFlagsAndScramble()
{
    for (SketchObject* object : gFlashed)
        gFlagsSeen.push_back(object->objFlags);
    // Cuts the chain after the first object and bends the last back to it, so a flash that
    // followed the links again would lose objects or go round in circles.
    gFlashed[0]->chain = nullptr;
    gFlashed[2]->chain = gFlashed[0];
}

TEST_F(FlashTest, FlashRestoresFlagsChainAndBlendWeight)
{
    objects[1]->objFlags = 0x01;
    RenderSetBlendWeight(7);
    std::copy(std::begin(objects), std::end(objects), gFlashed);
    gFlagsSeen.clear();
    gFakeMotionPlatform.onFlush = CheckFlagsAndScramble;
    FlashObjects(objects[0], 2, false);

    // Mode 2 has ten levels and the hook notes three flags at each, so index i % 3 == 1 is the
    // middle object, whose own 0x01 must survive beside the added 0x08.
    ASSERT_EQ(gFlagsSeen.size(), 30u);
    for (size_t i = 0; i < gFlagsSeen.size(); ++i)
        EXPECT_EQ(gFlagsSeen[i], i % 3 == 1 ? 0x09 : 0x08) << i;
    EXPECT_EQ(objects[0]->objFlags, 0x00);
    EXPECT_EQ(objects[1]->objFlags, 0x01);
    EXPECT_EQ(objects[2]->objFlags, 0x00);
    EXPECT_EQ(objects[0]->chain, objects[1]);
    EXPECT_EQ(objects[1]->chain, objects[2]);
    EXPECT_EQ(objects[2]->chain, nullptr);
    EXPECT_EQ(RenderGetBlendWeight(), 7);
    EXPECT_FALSE(RectIsEmpty(front->dirty));  // invalidated after the last flush
    EXPECT_EQ(gFakeMotionPlatform.clearingFlushes, 10);
}

TEST_F(FlashTest, FlashWithoutMemoryDoesNothing)
{
    FailHeapScope heap;
    heap.Arm(1, true);
    FlashObjects(objects[0], 3, false);
    // Shows that an allocation was really refused; otherwise the checks below would not be about
    // missing memory.
    EXPECT_TRUE(heap.Fired());
    heap.Disarm();
    EXPECT_EQ(gFakeMotionPlatform.flushes, 0);
    for (SketchObject* object : objects)
        EXPECT_EQ(object->objFlags, 0);
}

void FlashInsideFlash()
{
    RecordWeight();
    // If this flash ran, its rising levels would be recorded among the falling ones of the outer
    // flash, and the list would no longer be a plain 20 to 1.
    FlashObjects(gFlashed[2], 0, false);
}

TEST_F(FlashTest, FlashIsNotStartedFromInsideAFlash)
{
    std::copy(std::begin(objects), std::end(objects), gFlashed);
    gFakeMotionPlatform.onFlush = FlashInsideFlash;
    FlashObjects(objects[0], 3, false);
    EXPECT_EQ(gWeights, Levels(20, 1));
}

// The next deadline counts from when a frame ran: one at 0 is due again at 16, runs at the flash
// frame at 24, is due at 40 and runs at 48.
TEST_F(FlashTest, FlashThroughTheTickRunsTheSketchsFrames)
{
    GiveTraces(front);
    SkStartMotion(front);
    FlashObjects(objects[0], 3, true);
    // Frames of 16 ms within 20 flash frames of 12 ms: every other flash frame.
    EXPECT_EQ(front->motion.frameCount, 10u);
    SkStopMotion(front);
}

}  // namespace
