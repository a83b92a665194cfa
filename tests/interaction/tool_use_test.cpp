// Running tools in a sketch: the construction tools of the toolbox and custom
// tools, matched by label and by clicks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/memory.h"
#include "core/geometry/point.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/motion.h"
#include "core/interaction/tool_replay.h"
#include "core/interaction/tool_use.h"
#include "core/model/kinds.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/text/labels.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "sketch_fixture.h"

namespace {

// Runs tools the way a user would, with pointer moves and clicks, and checks what is left in the
// sketch. A run is started by builtin number, with a custom tool or by a choice in the toolbox.
// Clicks then match existing points or make new ones until the givens are complete, and the run
// ends by itself unless ToolUseEnd, another choice or the closing of its sketch ends it sooner.
// The state of the run is global, so the fixture ends whatever is still running before it frees
// the tool.
RealPoint PointOf(const SketchObject* p)
{
    const auto* data = ObjClassPart<PointClassData>(p);
    return {data->x, data->y};
}

// A snapshot in list order. The tests rely on new objects being last, so back() is the segment
// that a run has just made.
std::vector<SketchObject*> Objects(const Sketch* s)
{
    std::vector<SketchObject*> all;
    for (SketchObject* o = s->firstObject; o; o = o->next)
        all.push_back(o);
    return all;
}

class ToolUseTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        sketch->window = {0, 0, 600, 400};
    }

    void TearDown() override
    {
        // Comes first because an unfinished custom run still refers to the tool freed on the next
        // line. It is also called when the run has already ended.
        ToolUseEnd(0, false, false);
        SkFree(tool);
        SketchFixture::TearDown();
    }

    // Sets the position explicitly on top of PointAt. It serves for points that a click has to
    // hit, while points matched by label come from PointAt alone.
    static SketchObject* Placed(double x, double y)
    {
        SketchObject* p = PointAt(x, y);
        PointSetPosition(p, x, y, 1, nullptr, false);
        return p;
    }

    // Tracks to the place before clicking, as a real pointer would, so that the click acts on the
    // target found there.
    void Click(int16_t x, int16_t y)
    {
        ToolUseTrack({x, y}, false);
        ToolUseClick({x, y}, false, false);
    }

    // A tool of two point givens and their segment, the givens named A and B.
    void MakeSegmentTool(bool assumed)
    {
        SketchObject* a = PointAt(0, 0);
        SketchObject* b = PointAt(50, 0);
        SketchObject* s = Made(kRowSegment, {a, b});
        const ToolObjectRow rows[] = {
            {a, kKindPoint, kToolRoleGiven, 0, 0},
            {b, kKindPoint, kToolRoleGiven, 0, 0},
            {s, kKindSegment, kToolRoleResult, 0, 0},
        };
        ASSERT_EQ(ToolMakeFromObjects(rows, false, 2, 3, "Seg", &tool), kStatusOk);
        {
            // The labels belong to objects of the tool, so it is current while they are set.
            SketchScope scope(tool);
            LabelSetUserText(tool->givens[0].object, "A", false);
            LabelSetUserText(tool->givens[1].object, "B", false);
            tool->givens[0].object->detail->label.assumed = assumed;
            tool->givens[1].object->detail->label.assumed = assumed;
        }
        // The source objects go, children before parents, so the sketch is empty again and the
        // counts in the tests cover just what they add themselves.
        for (SketchObject* o : {s, b, a})
            DeleteObject(o, true, true);
    }

    // As a member it is set up before SetUp runs and torn down after TearDown, so both work inside
    // it.
    CoreScope core;
    Sketch* tool = nullptr;
};

TEST_F(ToolUseTest, PointToolMakesAPointWhereClicked)
{
    ASSERT_EQ(ToolUseStartBuiltin(4), kStatusOk);
    // The flag goes with any run tested here, builtin ones included, in spite of its name.
    EXPECT_TRUE(gModeFlags & kModeCustomTool);
    Click(50, 60);
    EXPECT_FALSE(ToolUseActive());
    EXPECT_FALSE(gModeFlags & kModeCustomTool);
    const std::vector<SketchObject*> all = Objects(sketch);
    // A single object means that the point that followed the pointer became the placed one, with
    // no second one left floating.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->row, kRowFree);
    EXPECT_DOUBLE_EQ(PointOf(all[0]).x, 50);
    EXPECT_DOUBLE_EQ(PointOf(all[0]).y, 60);
    EXPECT_FALSE(all[0]->provisional);
    EXPECT_TRUE(SelIsSelected(all[0]));
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_TRUE(Objects(sketch).empty());
}

TEST_F(ToolUseTest, SegmentToolMatchesAnExistingPoint)
{
    SketchObject* p = Placed(100, 100);
    ASSERT_EQ(ToolUseStartBuiltin(6), kStatusOk);
    Click(100, 100);
    EXPECT_TRUE(ToolUseActive());
    EXPECT_EQ(ToolUseMode(), kUseModeDrawMore);
    Click(300, 200);
    EXPECT_FALSE(ToolUseActive());
    const std::vector<SketchObject*> all = Objects(sketch);
    // The three are p, the point made by the second click, and the segment. A fourth would mean
    // the first click had put a new point on top of p.
    ASSERT_EQ(all.size(), 3u);
    SketchObject* s = all.back();
    EXPECT_EQ(s->row, kRowSegment);
    EXPECT_EQ(ObjParent(s, 0), p);
    EXPECT_DOUBLE_EQ(PointOf(ObjParent(s, 1)).x, 300);
}

// With new points labelled, the points the clicks make show their labels; a
// point matched by a click keeps its own.
TEST_F(ToolUseTest, PointsTheClicksMakeAreLabelledWhenTheSketchAsks)
{
    for (const int32_t labels : {0, 1}) {
        sketch->prefs.autoLabelPoints = labels;
        SketchObject* kept = Placed(100, 100);
        ASSERT_EQ(ToolUseStartBuiltin(6), kStatusOk);
        Click(100, 100);
        Click(300, 200);
        ASSERT_FALSE(ToolUseActive());
        const std::vector<SketchObject*> all = Objects(sketch);
        ASSERT_EQ(all.size(), 3u);
        EXPECT_FALSE(LabelIsShown(kept)) << labels;
        EXPECT_EQ(LabelIsShown(ObjParent(all.back(), 1)), labels == 1);
        // Undoing takes back what the run made, and the kept point, made outside the run, is
        // deleted by hand. The second pass then starts from an empty sketch again.
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        DeleteObject(kept, true, true);
    }
}

TEST_F(ToolUseTest, ACompassOnOnePointFailsAndMakesNothing)
{
    ASSERT_EQ(ToolUseStartBuiltin(5), kStatusOk);
    // Both clicks fall on one spot, so the compass can't be built. The point from the first click
    // has to vanish as well, and no step may remain to be undone.
    Click(100, 100);
    Click(100, 100);
    EXPECT_FALSE(ToolUseActive());
    EXPECT_TRUE(Objects(sketch).empty());
    EXPECT_EQ(UndoReplay(true), 101);
}

TEST_F(ToolUseTest, MovesCloserThanSevenPixelsDoNotTrack)
{
    ASSERT_EQ(ToolUseStartBuiltin(6), kStatusOk);
    Click(100, 100);
    ASSERT_EQ(ToolUseTarget(), kTargetFresh);
    // This is 6 away on both axes, about 8.5 in a straight line, and still does not count. The
    // next move is 7 on one axis and does, so the axes are measured separately.
    ToolUseTrack({106, 94}, false);
    EXPECT_EQ(ToolUseTarget(), kTargetFresh);
    ToolUseTrack({107, 100}, false);
    EXPECT_EQ(ToolUseTarget(), kTargetFree);
}

// An offset from the start point and the offset it must be turned into.
struct ConstrainCase {
    int32_t dx, dy;
    int32_t ex, ey;
};

TEST(ToolConstrain, FifteenDegreeSteps)
{
    // The longer part stays and the shorter one is set to fit the nearest step. For 30, 100 the
    // angle from the vertical is 16.7 degrees, the nearest step is 15, and 100 * tan 15 is 26.8,
    // rounded to 27. For 100, -13 it is 7.4 degrees off the horizontal, just under half a step, so
    // it becomes level. A zero offset has no direction and stays.
    const ConstrainCase cases[] = {
        {10, 100, 0, 100},   // near the vertical
        {30, 100, 27, 100},  // 15 degrees
        {60, 100, 58, 100},  // 30 degrees
        {90, 100, 100, 100}, // 45 degrees
        {-30, 100, -27, 100},
        {100, -13, 100, 0},
        {0, 0, 0, 0},
    };
    for (const ConstrainCase& c : cases) {
        int32_t dx = c.dx, dy = c.dy;
        ToolConstrainOffset(&dx, &dy);
        EXPECT_EQ(dx, c.ex) << c.dx << "," << c.dy;
        EXPECT_EQ(dy, c.ey) << c.dx << "," << c.dy;
    }
}

TEST_F(ToolUseTest, NamesakesCompleteACustomToolWithoutAClick)
{
    MakeSegmentTool(true);
    SketchObject* a = PointAt(10, 10);
    SketchObject* b = PointAt(90, 30);
    LabelSetUserText(a, "A", false);
    LabelSetUserText(b, "B", false);
    // The givens are assumed and both names exist in the sketch, so starting also completes the
    // tool, and no run is active when the call returns.
    ASSERT_EQ(ToolUseStartCustom(tool), kStatusOk);
    EXPECT_FALSE(ToolUseActive());
    const std::vector<SketchObject*> all = Objects(sketch);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]->row, kRowSegment);
    EXPECT_EQ(ObjParent(all[2], 0), a);
    EXPECT_EQ(ObjParent(all[2], 1), b);
}

TEST_F(ToolUseTest, ClicksMatchAndMakeTheGivensOfACustomTool)
{
    MakeSegmentTool(false);
    SketchObject* p = Placed(100, 100);
    ASSERT_EQ(ToolUseStartCustom(tool), kStatusOk);
    EXPECT_EQ(ToolUsePromptCode(), 0);
    char* prompt = nullptr;
    ToolUsePromptText(&prompt, nullptr);
    ASSERT_NE(prompt, nullptr);
    // The number counts the givens from 1, and the name is the label that MakeSegmentTool gave the
    // tool's own point.
    EXPECT_STREQ(prompt, "1. Match Point A...");
    // The text belongs to the caller, who frees it before the pointer takes the next prompt.
    MemFree(prompt);
    Click(100, 100);
    EXPECT_TRUE(ToolUseActive());
    ToolUsePromptText(&prompt, nullptr);
    EXPECT_STREQ(prompt, "2. Match Point B...");
    MemFree(prompt);
    Click(250, 120);
    EXPECT_FALSE(ToolUseActive());
    const std::vector<SketchObject*> all = Objects(sketch);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(ObjParent(all[2], 0), p);
    EXPECT_TRUE(SelIsSelected(all[2]));
    // One step takes the new point and segment back.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    // The matched point p was there before the run, so it survives the undo.
    EXPECT_EQ(Objects(sketch).size(), 1u);
}

TEST_F(ToolUseTest, CancellingHalfwayRestoresCountersAndSketch)
{
    MakeSegmentTool(false);
    LabelCounter before[kLabelCounterCount];
    // Copied before the run begins, since a point placed by a click may use up label numbers. The
    // comparison at the end covers the whole array.
    std::memcpy(before, sketch->labelCounters, sizeof before);
    ASSERT_EQ(ToolUseStartCustom(tool), kStatusOk);
    Click(100, 100);
    ToolUseTrack({200, 200}, false);
    // This way of ending also removes the point already clicked. Choosing another tool leaves such
    // a point in place, as a test further down shows.
    ToolUseEnd(104, true, true);
    EXPECT_TRUE(Objects(sketch).empty());
    EXPECT_EQ(std::memcmp(before, sketch->labelCounters, sizeof before), 0);
}

TEST_F(ToolUseTest, ObjectForAnswersOnlyDuringTheRun)
{
    MakeSegmentTool(false);
    ASSERT_EQ(ToolUseStartCustom(tool), kStatusOk);
    Click(100, 100);
    EXPECT_NE(ToolUseObjectFor(tool, 0), nullptr);
    // During the run another tool, here null, or a number beyond the givens and steps gets null as
    // the answer.
    EXPECT_EQ(ToolUseObjectFor(nullptr, 0), nullptr);
    EXPECT_EQ(ToolUseObjectFor(tool, 99), nullptr);
    ToolUseEnd(0, true, true);
    EXPECT_EQ(ToolUseObjectFor(tool, 0), nullptr);
}

TEST_F(ToolUseTest, BuiltinRunUnderAllocationFailures)
{
    RunWithAllocFailures(
        [&] {
            if (ToolUseStartBuiltin(6) != kStatusOk)
                return;
            Click(100, 100);
            Click(200, 150);
            // Ends a run that a failed allocation left waiting for clicks. After a complete run
            // there is nothing left to end.
            ToolUseEnd(0, false, false);
        },
        [&](bool) {
            EXPECT_FALSE(ToolUseActive());
            const std::vector<SketchObject*> all = Objects(sketch);
            // A full run makes two points and a segment, and a failed one may leave fewer, but
            // what is left must be properly listed.
            EXPECT_TRUE(all.size() <= 3u) << all.size();
            for (SketchObject* o : all)
                EXPECT_TRUE(ObjIsListed(o));
            // Deletes from the end of the list, so the segment goes before its points and the next
            // run finds the sketch empty.
            while (sketch->lastObject)
                DeleteObject(sketch->lastObject, true, true);
        });
}

// Choosing a tool in the toolbox starts its run in the front sketch, and the
// next choice ends it.
TEST_F(ToolUseTest, ChoosingAToolStartsItsRunAndTheNextChoiceEndsIt)
{
    MakeSegmentTool(false);
    Sketch* const front = gFrontSketch;
    // Runs started by a choice go to the front sketch, so the test's own sketch takes that place
    // until the old one is put back at the end.
    gFrontSketch = sketch;
    const struct {
        int32_t kind;
        bool running;
        int32_t prompt;
    } cases[] = {
        {kToolPoint, true, 1},    {kToolCompass, true, 1}, {kToolTranslate, false, kPromptNone},
        {kToolLine, true, 1},     {kToolText, false, kPromptNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Point is followed directly by compass, so one run also has to replace another. If the
        // first one's floating point stayed behind, the count below would be 2.
        EXPECT_TRUE(ToolSetKind(c.kind));
        EXPECT_EQ(ToolUseActive(), c.running);
        EXPECT_EQ(ToolUsePromptCode(), c.prompt);
        // Only the floating point of a running tool is in the sketch.
        EXPECT_EQ(Objects(sketch).size(), c.running ? 1u : 0u);
    }
    EXPECT_TRUE(ToolActivateCustom(tool));
    EXPECT_TRUE(ToolUseActive());
    EXPECT_EQ(ToolUsePromptCode(), 0);
    Click(100, 100);
    EXPECT_NE(ToolUseObjectFor(tool, 0), nullptr);
    EXPECT_TRUE(ToolSetKind(kToolTranslate));
    EXPECT_FALSE(ToolUseActive());
    EXPECT_EQ(ToolUseObjectFor(tool, 0), nullptr);
    // Outside the front sketch nothing runs.
    gFrontSketch = nullptr;
    // The choice itself still succeeds, but there is no sketch to run in.
    EXPECT_TRUE(ToolSetKind(kToolSegment));
    EXPECT_FALSE(ToolUseActive());
    // The chosen tool is global, so it is set back to one that starts no run.
    ToolSetKind(kToolTranslate);
    gFrontSketch = front;
}

}  // namespace

namespace {

// Closing the sketch a tool runs in ends the run first, so that choosing the
// next tool with no sketch open touches nothing of it.
TEST_F(ToolUseTest, ClosingTheSketchOfARunEndsIt)
{
    Sketch* const front = gFrontSketch;
    Sketch* other = SkCreate(0, nullptr);
    ASSERT_NE(other, nullptr);
    Sketch* held = nullptr;
    // Keeps the fixture's sketch aside, to be made current again at the end, before the fixture's
    // TearDown.
    SetCurrentSketch(other, &held);
    gFrontSketch = other;
    other->window = {0, 0, 600, 400};
    ASSERT_TRUE(ToolSetKind(kToolSegment));
    Click(100, 100);
    ASSERT_TRUE(ToolUseActive());
    // Freed in the middle of a run, with one given placed and the second still open.
    SkFree(other);
    EXPECT_FALSE(ToolUseActive());
    SetCurrentSketch(nullptr, nullptr);
    // No sketch is current and the run's own is gone, so this choice must not try to end the run
    // again.
    EXPECT_TRUE(ToolSetKind(kToolTranslate));
    SetCurrentSketch(held, nullptr);
    gFrontSketch = front;
}

// With the run's sketch open but none current (a frame going away), choosing
// the arrow ends the run in its own sketch.
TEST_F(ToolUseTest, ChoosingTheArrowWithNoCurrentSketchEndsTheRun)
{
    Sketch* const front = gFrontSketch;
    gFrontSketch = sketch;
    ASSERT_TRUE(ToolSetKind(kToolSegment));
    Click(100, 100);
    ASSERT_TRUE(ToolUseActive());
    Sketch* held = nullptr;
    // The run's sketch still exists here but is not current, so ending the run has to find it by
    // other means than the current sketch.
    SetCurrentSketch(nullptr, &held);
    EXPECT_TRUE(ToolSetKind(kToolTranslate));
    EXPECT_FALSE(ToolUseActive());
    SetCurrentSketch(held, nullptr);
    // The point the click placed stays; nothing floats.
    const std::vector<SketchObject*> all = Objects(sketch);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->row, kRowFree);
    EXPECT_FALSE(all[0]->provisional);
    gFrontSketch = front;
}

}  // namespace
