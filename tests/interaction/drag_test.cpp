#include "core/interaction/drag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/clock.h"
#include "core/base/memory.h"
#include "core/base/work_pool.h"
#include "core/interaction/drag_plan.h"
#include "core/interaction/motion.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/motion_tick.h"
#include "core/model/object_query.h"
#include "core/model/undo.h"
#include "core/text/labels.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "core/model/constructions.h"

namespace {

constexpr int32_t kVerbTranslate = 21;

const UndoDescriptor kDragUndo = {.verb = kVerbTranslate, .name = kUndoNameNone, .hidden = 0, .text = nullptr};

// What a recompute decides of an object: its definedness, bounds and, for the
// classes whose parts are plain values, the class part.
struct ObjectState {
    uint8_t defined;
    IntRect bounds;
    std::vector<uint8_t> part;

    bool operator==(const ObjectState& o) const
    {
        return defined == o.defined && SameRect(bounds, o.bounds) && part == o.part;
    }
};

std::vector<ObjectState> Capture()
{
    std::vector<ObjectState> all;
    for (const SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        ObjectState s{.defined = o->defined, .bounds = o->bounds, .part = {}};
        const bool plain = o->objClass == kClassPoint || o->objClass == kClassStraight || o->objClass == kClassCircle;
        if (plain && o->defined) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(o + 1);
            s.part.assign(bytes, bytes + (kClassTable[o->objClass].recordSize - static_cast<int32_t>(sizeof *o)));
        }
        all.push_back(s);
    }
    return all;
}

int32_t UndoSteps()
{
    int32_t n = 0;
    for (const UndoRecord* r = gCurrentSketch->undoNewest; r; r = r->previous)
        ++n;
    return n;
}

bool NoMotionLinks()
{
    for (const SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (o->detail->motionNext || o->detail->motionStatus)
            return false;
    return !gCurrentSketch->motion.state.chain;
}

class DragTest : public PointFixture {
protected:
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
        ActivateSketch();
    }

    void TearDown() override
    {
        DragEnd();
        PointFixture::TearDown();
    }

    // A free point with dependents of many kinds: a segment and its midpoint
    // and perpendicular, a circle, the two crossings of a line with it, a
    // point on it, an image and a measurement.
    SketchObject* Construction()
    {
        SketchObject* p = Free(100, 100);
        SketchObject* q = Free(220, 140);
        SketchObject* segment = Make(kRowSegment, {p, q});
        SketchObject* mid = Make(kRowMidpoint, {segment});
        Make(kRowPerpendicular, {mid, segment});
        SketchObject* circle = Make(kRowCircleCentrePoint, {p, Free(160, 100)});
        SketchObject* line = Make(kRowLine, {Free(40, 120), Free(260, 90)});
        Make(kRowIntersectStraightCurve1, {line, circle});
        Make(kRowIntersectStraightCurve2, {line, circle});
        Make(kRowPointOnPath, {circle}, Reals({0.25}));
        Make(kRowTranslateByVector, {p, Free(300, 300), Free(340, 320)});
        Make(kRowLength, {segment});
        SkRefreshAllObjects(false);
        return p;
    }

    static bool Begin(SketchObject* p, IntPoint press)
    {
        SelClear();
        SelAdd(p);
        p->chain = nullptr;
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        if (!DragPlan(p, kXformDragTranslate, &moves, &order))
            return false;
        MemFree(order);
        return DragBegin(press, moves, kDragUndo, nullptr);
    }

    // The construction's point, pressed and dragged one step; null when the
    // drag does not begin.
    SketchObject* DraggedOneStep()
    {
        SketchObject* p = Construction();
        if (!Begin(p, {100, 100}))
            return nullptr;
        DragTrack({130, 110});
        MotionTick();
        return p;
    }

    // A segment from p to a new free point, made while p is dragged.
    SketchObject* SegmentFrom(SketchObject* p)
    {
        uint16_t status = 0;
        return CreateObject(kRowSegment, nullptr, Handles({p, Free(0, 0)}), 0, true, true, &status);
    }

    CoreScope core;
};

TEST_F(DragTest, EveryStepLeavesWhatAFullRecomputeGivesAndOneUndoStepPutsAllBack)
{
    SketchObject* p = Construction();
    const std::vector<ObjectState> before = Capture();
    const int32_t steps = UndoSteps();
    ASSERT_TRUE(Begin(p, {100, 100}));
    EXPECT_TRUE(DragIsActive(gCurrentSketch));
    for (int i = 1; i <= 100; ++i) {
        DragTrack({static_cast<int16_t>(100 + 3 * i), static_cast<int16_t>(100 + (i % 17) * 5 - 40)});
        EXPECT_NE(MotionTick(), 0);
        EXPECT_EQ(PointPosition(p).x, 100 + 3 * i);
        const std::vector<ObjectState> stepped = Capture();
        SkRefreshAllObjects(false);
        ASSERT_TRUE(stepped == Capture()) << "step " << i;
    }
    const std::vector<ObjectState> after = Capture();
    DragEnd();
    EXPECT_TRUE(NoMotionLinks());
    EXPECT_EQ(UndoSteps(), steps + 1);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_TRUE(Capture() == before);
    EXPECT_TRUE(SelIsSelected(p));
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_TRUE(Capture() == after);
}

// A tick walks the chain's steps in an array; without memory for it, the
// chain's links, and either leaves what a full recompute gives.
TEST_F(DragTest, ATickWithoutRoomForTheStepsWalksTheLinks)
{
    SketchObject* p = Construction();
    ASSERT_TRUE(Begin(p, {100, 100}));
    MotionState& motion = gCurrentSketch->motion.state;
    for (const bool room : {true, false}) {
        MotionMarkStale();
        FailHeapScope heap;
        if (!room) {
            MotionStateFree(&motion);
            heap.Arm(1, true);
        }
        DragTrack({room ? int16_t{130} : int16_t{170}, 120});
        EXPECT_NE(MotionTick(), 0);
        heap.Disarm();
        ASSERT_NE(motion.chain, nullptr);
        EXPECT_EQ(motion.stepCount == 0, !room);
        const std::vector<ObjectState> stepped = Capture();
        SkRefreshAllObjects(false);
        EXPECT_TRUE(stepped == Capture()) << (room ? "steps" : "links");
    }
}

// A drag of a point with thousands of dependents: segments to it, each cut
// with a circle, a few intersections named. The tick computes the chain
// by level, the large levels side by side, and leaves what a full recompute
// gives.
TEST_F(DragTest, ALargeDragComputedByLevelGivesWhatAFullRecomputeGives)
{
    SketchObject* p = Free(500, 350);
    for (int32_t i = 0; i < 5000; ++i) {
        const double x = 40 + (i * 37) % 920;
        const double y = 40 + (i * 53) % 620;
        SketchObject* fixed = Free(x, y);
        SketchObject* circle = Make(kRowCircleCentrePoint, {fixed, Free(x + 8 + i % 24, y)});
        SketchObject* meet = Make(kRowIntersectStraightCurve1, {Make(kRowSegment, {fixed, p}), circle});
        ASSERT_NE(meet, nullptr);
        if (i % 500 == 7)
            LabelSetVisible(meet, true, nullptr, false);
    }
    SkRefreshAllObjects(false);
    ASSERT_TRUE(Begin(p, {500, 350}));
    const MotionState& motion = gCurrentSketch->motion.state;
    for (int i = 1; i <= 3; ++i) {
        DragTrack({static_cast<int16_t>(500 + 137 * i), static_cast<int16_t>(350 - 93 * i)});
        EXPECT_NE(MotionTick(), 0);
        if (WorkPoolThreads() > 1) {
            EXPECT_EQ(motion.levels.count, 3u);
        }
        // The next tick redraws where the chain shows now.
        IntRect shown = kRectEmpty;
        for (const SketchObject* o = motion.chain; o; o = o->detail->motionNext)
            ObjUnionBounds(&shown, o);
        EXPECT_TRUE(SameRect(motion.redraw, shown)) << "step " << i;
        const std::vector<ObjectState> stepped = Capture();
        SkRefreshAllObjects(false);
        ASSERT_TRUE(stepped == Capture()) << "step " << i;
    }
}

TEST_F(DragTest, AStillMouseRecomputesNothing)
{
    SketchObject* p = DraggedOneStep();
    ASSERT_NE(p, nullptr);
    const int32_t count = p->recomputeCount;
    MotionTick();
    EXPECT_EQ(p->recomputeCount, count);
}

// The drag's frames run as idle passes. One in which the mouse has not moved
// ends them, so a still mouse costs no passes, and the next position is then
// moved to by the first pass, without waiting out a frame; positions that come
// faster than frames still wait for the next one.
TEST_F(DragTest, AStillMouseEndsTheFramesAndTheNextPositionIsNotKeptWaiting)
{
    SketchObject* p = Construction();
    ASSERT_TRUE(Begin(p, {100, 100}));
    SketchMotion& motion = gCurrentSketch->motion;
    const auto passTo = [&](IntPoint to) {
        DragTrack(to);
        SkUpdateWithPacing();
        return PointPosition(p);
    };
    EXPECT_EQ(passTo({130, 110}).x, 130);
    WaitForDeadline(motion.frameDeadline);
    SkUpdateWithPacing();
    EXPECT_FALSE(motion.task.active);

    EXPECT_EQ(passTo({150, 120}).x, 150);
    EXPECT_TRUE(motion.task.active);
    EXPECT_EQ(passTo({170, 130}).x, 150);
    WaitForDeadline(motion.frameDeadline);
    SkUpdateWithPacing();
    EXPECT_EQ(PointPosition(p).x, 170);
    EXPECT_TRUE(DragIsActive(gCurrentSketch));
}

TEST_F(DragTest, StoppingMotionsEndsTheDragAndUnlinksTheChain)
{
    SketchObject* p = DraggedOneStep();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(gCurrentSketch->motion.state.chain, nullptr);
    MotionStopAll(0);
    EXPECT_FALSE(DragIsActive(gCurrentSketch));
    EXPECT_TRUE(NoMotionLinks());
    EXPECT_EQ(MotionTick(), 0);
}

TEST_F(DragTest, UndoingADependentsCreationWhileDraggingEndsTheDragFirst)
{
    SketchObject* p = DraggedOneStep();
    ASSERT_NE(p, nullptr);
    SketchObject* late = SegmentFrom(p);
    ASSERT_NE(late, nullptr);
    DragTrack({140, 120});
    MotionTick();  // the chain is built again with the new segment in it
    ASSERT_NE(late->detail->motionStatus, 0);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_FALSE(DragIsActive(gCurrentSketch));
    EXPECT_TRUE(NoMotionLinks());
    EXPECT_EQ(MotionTick(), 0);
}

// The analysis reads the objects' motion roles, so it brings the chain up to
// date when the sketch changed under the drag.
TEST_F(DragTest, TheSelectionAnalysisSeesADependentMadeDuringTheDragMove)
{
    constexpr int32_t kFlagSomeMoving = 16;
    SketchObject* p = DraggedOneStep();
    ASSERT_NE(p, nullptr);
    SketchObject* late = SegmentFrom(p);
    ASSERT_NE(late, nullptr);
    SelClear();
    SelAdd(late);
    CmdAnalyzeSelection();
    EXPECT_TRUE(CmdAnalysisFlag(kFlagSomeMoving));
    SelClear();
    SelAdd(Free(10, 10));
    CmdAnalyzeSelection();
    EXPECT_FALSE(CmdAnalysisFlag(kFlagSomeMoving)) << "a free point the drag leaves alone";
    const std::vector<ObjectState> before = Capture();
    DragTrack({150, 130});
    EXPECT_NE(MotionTick(), 0);
    EXPECT_NE(Capture(), before) << "the drag goes on after the analyses";
}

TEST_F(DragTest, DeletingADependentWhileDraggingEndsTheDragFirst)
{
    SketchObject* p = DraggedOneStep();
    ASSERT_NE(p, nullptr);
    SketchObject* last = gCurrentSketch->lastObject;
    ASSERT_NE(last->detail->motionStatus, 0);
    DeleteObject(last, true, true);
    EXPECT_FALSE(DragIsActive(gCurrentSketch));
    EXPECT_TRUE(NoMotionLinks());
}

TEST_F(DragTest, ClosingTheSketchWhileDraggingEndsTheDrag)
{
    Sketch* other = SkCreate(0, nullptr);
    ASSERT_NE(other, nullptr);
    {
        SketchScope scope(other);
        ActivateSketch();
        SketchObject* p = Construction();
        ASSERT_TRUE(Begin(p, {100, 100}));
        DragTrack({150, 100});
        MotionTick();
    }
    SkFree(other);
    EXPECT_EQ(DragActiveMoves(other), nullptr);
    DragTrack({10, 10});
    DragEnd();
    ActivateSketch();
}

TEST_F(DragTest, ADragThatCannotStartLeavesNothingBehind)
{
    SketchObject* p = Construction();
    const std::vector<ObjectState> before = Capture();
    const int32_t first = UndoSteps();
    int32_t steps = first;
    RunWithAllocFailures(
        [&] {
            const bool ok = Begin(p, {100, 100});
            EXPECT_EQ(DragIsActive(gCurrentSketch), ok);
            if (!ok) {
                EXPECT_TRUE(NoMotionLinks());
                EXPECT_EQ(UndoSteps(), steps);
                EXPECT_TRUE(Capture() == before);
                return;
            }
            EXPECT_EQ(UndoSteps(), ++steps);
            DragTrack({160, 130});
            MotionTick();
            DragEnd();
            EXPECT_TRUE(NoMotionLinks());
        },
        [](bool) { MemRetakeReserves(); }, true);
    // Every drag that started is one step, and undoing them all puts everything back.
    while (steps-- > first)
        ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_TRUE(Capture() == before);
}

}  // namespace
