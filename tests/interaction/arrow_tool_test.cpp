// The mouse state machine driven as the view drives it: sketch points and
// modifier bytes into the four entry points, time from the fake clock.
#include "core/interaction/arrow_tool.h"

#include <gtest/gtest.h>

#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/memory.h"
#include "core/geometry/marks.h"
#include "core/geometry/point.h"
#include "core/interaction/arrow_internal.h"
#include "core/interaction/buttons.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/drag.h"
#include "core/interaction/keyboard.h"
#include "core/interaction/motion.h"
#include "core/interaction/tool_use.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/walk.h"
#include "core/base/list.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/text/layout_editor.h"
#include "core/text/text_edit.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "fake_command_host.h"
#include "fake_editor_platform.h"
#include "fake_host.h"

namespace {

// Feeds presses, moves and releases to the arrow tool's state machine and checks its state, the
// selection, point positions, the cursor and undo. Press sends a hover move before the button goes
// down, and MoveTo follows its move with a MotionTick. The tool keeps its state in globals such as
// gArrow and gTextEditor, which outlive a test, so SetUp starts from the translate tool with no
// remembered hover point, and TearDown ends tool use, editor, press and drag before the base
// fixture is torn down.
class ArrowToolTest : public PointFixture {
protected:
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
        FakeEditorReset();
        FakeCommandHostReset();
        // The window is 600 by 400, which holds the points the tests press, up to (500, 380).
        sketch->window = {0, 0, 600, 400};
        ActivateSketch();
        ToolSetKind(kToolTranslate);
        // A move with an unchanged hover key is skipped, so the key left by an earlier test is
        // dropped here.
        ArrowResetPoint();
    }

    void TearDown() override
    {
        ToolUseEnd(0, false, false);
        if (gTextEditor)
            LayEditFree(gTextEditor, 0);
        ArrowSketchClosing(sketch);
        DragEnd();
        ToolSetKind(kToolTranslate);
        PointFixture::TearDown();
    }

    static void Press(int x, int y, MouseMods mods = 0)
    {
        const IntPoint p = At(x, y);
        ArrowMouseMove(mods, p, true);
        ArrowMouseDown(mods, p);
    }

    static void MoveTo(int x, int y, MouseMods mods = 0)
    {
        ArrowMouseMove(mods, At(x, y), true);
        MotionTick();
    }

    // No move is sent first, so a release may land somewhere the pointer was never reported, as
    // the button test does.
    static void Release(int x, int y, MouseMods mods = 0) { ArrowMouseUp(mods, At(x, y)); }

    static void Click(int x, int y, MouseMods mods = 0)
    {
        Press(x, y, mods);
        Release(x, y, mods);
    }

    static IntPoint At(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

    static int32_t State()
    {
        // Null asks for the state alone; tests that also want the pressed flag call ArrowGetState
        // with a bool.
        return ArrowGetState(nullptr);
    }

    // Counts by walking the current sketch's selection chain through each object's detail, so an
    // empty selection gives 0.
    static int32_t SelectedCount()
    {
        int32_t n = 0;
        for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
            ++n;
        return n;
    }

    static bool AlertShown(const FakeHostScope& host, StatusCode code)
    {
        for (const HostCall& call : host.Calls())
            if (call.kind == HostCallKind::kShowAlert && call.code == code)
                return true;
        return false;
    }

    // Members are built in this order and destroyed in reverse, so the core starts before the fake
    // clock and host and outlives them.
    CoreScope core;
    FakeClockScope clock;
    FakeHostScope host;
};

// A plain click toggles the object under it and leaves the others alone: b joins a without Shift,
// and the second click takes only b out.
TEST_F(ArrowToolTest, AClickSelectsAndKeepsTheRestAndASecondClickDeselects)
{
    SketchObject* a = Free(100, 100);
    SketchObject* b = Free(200, 100);
    Select({a});
    Click(200, 100);
    EXPECT_TRUE(SelIsSelected(a));
    EXPECT_TRUE(SelIsSelected(b));
    EXPECT_EQ(State(), kArrowIdle);
    Click(200, 100);
    EXPECT_TRUE(SelIsSelected(a));
    EXPECT_FALSE(SelIsSelected(b));
}

TEST_F(ArrowToolTest, SixPixelsDoNotStartADragSevenDoAndSoDoes500Ms)
{
    struct Case {
        int dx, dy;
        Tick wait;
        bool drags;
    };
    // The axes are judged separately: (6, 6) is about 8.5 pixels long and still no drag, while 7
    // along one axis is enough. Time is the other way in, with 2 pixels failing at 499 ms and
    // passing at 500.
    const Case cases[] = {
        {6, 6, 0, false},
        {7, 0, 0, true},
        {0, -7, 0, true},
        {2, 0, 499, false},
        {2, 0, 500, true},  // held long enough: the next move starts it
    };
    for (const Case& c : cases) {
        SketchObject* p = Free(100, 100);
        Press(100, 100);
        ASSERT_EQ(State(), kArrowPressed);
        // The clock goes forward between press and move because the wait only counts when the next
        // move arrives.
        FakeClockScope::Advance(c.wait);
        MoveTo(100 + c.dx, 100 + c.dy);
        EXPECT_EQ(State() == kArrowDragging, c.drags) << c.dx << "," << c.dy << " after " << c.wait;
        Release(100 + c.dx, 100 + c.dy);
        MotionTick();
        EXPECT_EQ(State(), kArrowIdle);
        EXPECT_EQ(PointPosition(p).x, c.drags ? 100 + c.dx : 100);
        // The point goes before the next case, whose press at (100, 100) must hit its own new
        // point.
        SelClear();
        DeleteObject(p, true, true);
    }
}

TEST_F(ArrowToolTest, ShiftPressOnASelectedObjectDragsTheSelectionAPlainPressDragsTheObjectAlone)
{
    SketchObject* a = Free(100, 100);
    SketchObject* b = Free(200, 100);
    SketchObject* c = Free(300, 100);
    Select({a, b});
    // The pointer goes 20 right and 30 down, and both selected points shift by that: a to (120,
    // 130), b to (220, 130).
    Press(100, 100, kMouseShift);
    MoveTo(120, 130, kMouseShift);
    Release(120, 130, kMouseShift);
    EXPECT_EQ(PointPosition(a).x, 120);
    EXPECT_EQ(PointPosition(b).x, 220);
    EXPECT_EQ(PointPosition(b).y, 130);

    // c is not selected, so a plain press makes it the whole selection; a stays at y 130 while c
    // moves to 150.
    Press(300, 100);
    MoveTo(310, 150);
    Release(310, 150);
    EXPECT_EQ(PointPosition(c).y, 150);
    EXPECT_EQ(PointPosition(a).y, 130);
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_TRUE(SelIsSelected(c));
}

TEST_F(ArrowToolTest, ADragIsOneUndoStep)
{
    SketchObject* p = Free(100, 100);
    SketchObject* q = Free(200, 200);
    Make(kRowSegment, {p, q});
    // The newest record is kept to show that the drag added one. A single replay then takes the
    // point from (160, 120) past the middle stop to (100, 100), so both moves share a step.
    const UndoRecord* before = gCurrentSketch->undoNewest;
    Press(100, 100);
    MoveTo(150, 100);
    MoveTo(160, 120);
    Release(160, 120);
    ASSERT_NE(gCurrentSketch->undoNewest, before);
    EXPECT_EQ(PointPosition(p).x, 160);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(PointPosition(p).x, 100);
    EXPECT_EQ(PointPosition(p).y, 100);
}

TEST_F(ArrowToolTest, ASmallMarqueeSelectsNothingAndShiftKeepsThePreviousSelection)
{
    SketchObject* a = Free(100, 100);
    SketchObject* b = Free(200, 200);
    SketchObject* c = Free(205, 205);
    Select({a});
    // A press on empty paper without Shift starts a marquee and drops a from the selection at
    // once.
    Press(185, 185);
    ASSERT_EQ(State(), kArrowMarquee);
    MoveTo(192, 192);  // 7 x 7
    EXPECT_EQ(SelectedCount(), 0);
    Release(192, 192);
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_EQ(State(), kArrowIdle);

    Select({a});
    // With Shift the marquee adds to what was selected before the press: the box from 190 to 210
    // takes in b at 200 and c at 205, and a stays.
    Press(190, 190, kMouseShift);
    MoveTo(210, 210, kMouseShift);
    EXPECT_TRUE(SelIsSelected(a));
    EXPECT_TRUE(SelIsSelected(b));
    EXPECT_TRUE(SelIsSelected(c));
    // The box now ends at 202, so it still holds b at 200 but loses c at 205. The selection is
    // worked out anew on each move, from the one saved at the press.
    MoveTo(202, 202, kMouseShift);  // shrinking gives b up again
    EXPECT_TRUE(SelIsSelected(a));
    EXPECT_TRUE(SelIsSelected(b));
    EXPECT_FALSE(SelIsSelected(c));
    Release(202, 202, kMouseShift);
    // Once the marquee is over, neither its listener nor its saved selection may remain.
    EXPECT_FALSE(gArrow.listenerOn);
    EXPECT_EQ(gArrow.savedSelection, 0u);

    Press(190, 190);  // without Shift the press clears it
    EXPECT_EQ(SelectedCount(), 0);
    Release(190, 190);
}

TEST_F(ArrowToolTest, TheMarqueeFreesItsListAndListenerUnderFailingAllocations)
{
    Free(100, 100);
    SketchObject* b = Free(200, 200);
    // The checks take no notice of their bool, so every run must meet the same end: idle, no
    // listener, no saved list. b was selected before the press and Shift keeps it, so a failed
    // allocation must not cost its selection.
    RunWithAllocFailures(
        [&] {
            Select({b});
            Press(150, 150, kMouseShift);
            MoveTo(210, 210, kMouseShift);
            Release(210, 210, kMouseShift);
        },
        [&](bool) {
            EXPECT_EQ(State(), kArrowIdle);
            EXPECT_FALSE(gArrow.listenerOn);
            EXPECT_EQ(gArrow.savedSelection, 0u);
            EXPECT_TRUE(SelIsSelected(b));
            MemRestoreReserve();
        });
}

TEST_F(ArrowToolTest, PressingACrossingMakesTheIntersectionAndDragsIt)
{
    SketchObject* s1 = Make(kRowSegment, {Free(100, 100), Free(300, 300)});
    SketchObject* s2 = Make(kRowSegment, {Free(100, 300), Free(300, 100)});
    SketchObject* last = gCurrentSketch->lastObject;
    // The two diagonals cross at (200, 200), where no point exists yet, so the press itself has to
    // add one as the sketch's last object.
    Press(200, 200);
    SketchObject* made = gCurrentSketch->lastObject;
    ASSERT_NE(made, last);
    EXPECT_EQ(made->objClass, kClassPoint);
    EXPECT_EQ(ObjParent(made, 0), s1);
    EXPECT_EQ(ObjParent(made, 1), s2);
    EXPECT_TRUE(SelIsSelected(made));
    MoveTo(230, 200);
    EXPECT_EQ(State(), kArrowDragging);
    Release(230, 200);
    EXPECT_TRUE(made->defined);
}

TEST_F(ArrowToolTest, AltDragScrollsAndTheReleaseRestoresTheState)
{
    Free(100, 100);
    Press(50, 50, kMouseAlt);
    EXPECT_EQ(State(), kArrowScroll);
    EXPECT_EQ(gCursorKind, kCursorScrolling);
    // The pointer goes 10 left and 20 up, and the scroll origin moves the opposite way, to (10,
    // 20), so the paper follows the hand.
    MoveTo(40, 30, kMouseAlt);
    ASSERT_FALSE(gFakeEditor.scrollOrigins.empty());
    EXPECT_EQ(gFakeEditor.scrollOrigins.back().x, 10);
    EXPECT_EQ(gFakeEditor.scrollOrigins.back().y, 20);
    Release(40, 30, kMouseAlt);
    EXPECT_EQ(State(), kArrowIdle);
    // Starting from true shows that the call really writes false; an untouched flag would fail the
    // check.
    bool pressed = true;
    ArrowGetState(&pressed);
    EXPECT_FALSE(pressed);
}

TEST_F(ArrowToolTest, ReleasingOffAButtonsFacePerformsNothingOnItPerforms)
{
    SketchObject* p = Free(300, 300);
    ListHandle parents = 0;
    ASSERT_TRUE(ListNew(1, 1, &parents));
    ListEntries(parents)[0] = p->handle;
    SketchObject* button = ButtonCreate(kButtonHide, parents, 1, false, false);
    ASSERT_NE(button, nullptr);
    SkRefreshAllObjects(false);
    const ButtonClassData* face = ButtonData(button);
    ASSERT_LT(face->face[0], face->face[2]);
    // The face is given relative to the button's bounds, so the bounds' corner is added to the
    // middle of the face to get a sketch point.
    const int x = button->bounds.left + (face->face[0] + face->face[2]) / 2;
    const int y = button->bounds.top + (face->face[1] + face->face[3]) / 2;
    ASSERT_TRUE(ButtonHitFace(button, At(x, y)));
    const int32_t visibility = p->visibility;

    Press(x, y);
    EXPECT_EQ(State(), kArrowButton);
    Release(x + 200, y + 60);
    EXPECT_EQ(State(), 0);
    EXPECT_FALSE(ButtonIsRunning(button));
    EXPECT_EQ(p->visibility, visibility) << "released off the face";

    Press(x, y);
    Release(x, y);
    // The button takes effect over time, so the clock and the motion tick are stepped by hand. The
    // limit of 200 rounds, 4000 ms of fake time, keeps a button that never finishes from hanging
    // the test.
    for (int i = 0; i < 200 && ButtonIsRunning(button); ++i) {
        clock.Advance(20);
        MotionTick();
    }
    EXPECT_NE(p->visibility, visibility) << "released on the face: the point is hidden";
}

TEST_F(ArrowToolTest, DoubleClickingAPointMarksItAsCentreThenPresses)
{
    SketchObject* p = Free(100, 100);
    Click(100, 100);
    ASSERT_TRUE(SelIsSelected(p));
    // A double click acts as a press too: it sets the centre mark and leaves the button down, so a
    // release must follow to reach idle.
    ArrowDoubleClick(0, At(100, 100));
    EXPECT_EQ(gCurrentSketch->marks[kMarkCenter].object, p);
    bool pressed = false;
    EXPECT_EQ(ArrowGetState(&pressed), kArrowPressed);
    EXPECT_TRUE(pressed);
    Release(100, 100);
    EXPECT_EQ(State(), kArrowIdle);
}

TEST_F(ArrowToolTest, APressWhilePressedRunsTheReleaseFirst)
{
    SketchObject* p = Free(100, 100);
    Press(100, 100);
    MoveTo(150, 100);
    ASSERT_EQ(State(), kArrowDragging);
    // ArrowMouseDown is called directly because Press would send a move first, and that move could
    // carry the drag to 300 by itself.
    ArrowMouseDown(0, At(300, 300));  // the release of the drag never came
    EXPECT_FALSE(DragIsActive(gCurrentSketch));
    EXPECT_EQ(PointPosition(p).x, 300);  // released where the new press is
    EXPECT_EQ(State(), kArrowPressed);   // and pressed on it again
    Release(300, 300);
    EXPECT_EQ(State(), kArrowIdle);
}

TEST_F(ArrowToolTest, ObjectsGoneBetweenPressAndReleaseEndTheStateCleanly)
{
    // Deleted while pressed, before the drag starts.
    SketchObject* p = Free(100, 100);
    Press(100, 100);
    ASSERT_EQ(State(), kArrowPressed);
    DeleteObject(p, true, true);
    // This move of 50 pixels is far enough to start a drag, but the pressed object is gone, so the
    // state must drop to idle instead.
    MoveTo(150, 150);
    EXPECT_EQ(State(), kArrowIdle);
    Release(150, 150);
    EXPECT_EQ(State(), kArrowIdle);

    // Taken out by an undo while dragging.
    SketchObject* q = Free(200, 200);
    uint16_t status = 0;
    SketchObject* r = CreateObject(0, nullptr, 0, 0, true, true, &status);
    ASSERT_NE(r, nullptr);
    PointSetPosition(r, 300, 300, 1, nullptr, false);
    RecomputeObject(r, nullptr, true);
    Press(300, 300);
    MoveTo(320, 300);
    ASSERT_EQ(State(), kArrowDragging);
    ASSERT_EQ(UndoReplay(true), kStatusOk);  // the creation of r
    // The next move has to notice that r no longer exists and end the drag; q, which took no part,
    // must keep its place.
    MoveTo(330, 300);
    EXPECT_EQ(State(), kArrowIdle);
    Release(330, 300);
    EXPECT_EQ(State(), kArrowIdle);
    EXPECT_EQ(PointPosition(q).x, 200);
}

TEST_F(ArrowToolTest, ClosingTheSketchMidPressEndsIt)
{
    Free(100, 100);
    Press(100, 100);
    MoveTo(150, 100);
    // TearDown makes this call again for the same sketch, so it must also work when no press is
    // left to end.
    ArrowSketchClosing(sketch);
    bool pressed = true;
    EXPECT_EQ(ArrowGetState(&pressed), kArrowIdle);
    EXPECT_FALSE(pressed);
    EXPECT_FALSE(DragIsActive(sketch));
}

TEST_F(ArrowToolTest, HoverSetsTheCursorAndAnUnchangedKeyDoesNothing)
{
    Free(100, 100);
    ArrowMouseMove(0, At(100, 100), true);
    EXPECT_EQ(gCursorKind, kCursorOverObject);
    // -1 is a marker: if the repeated move set the cursor at all, the value would change.
    gCursorKind = -1;
    ArrowMouseMove(0, At(100, 100), true);
    EXPECT_EQ(gCursorKind, -1);  // the same key: skipped
    ArrowResetPoint();
    ArrowMouseMove(0, At(100, 100), true);
    EXPECT_EQ(gCursorKind, kCursorOverObject);
    ArrowMouseMove(0, At(400, 300), true);
    EXPECT_EQ(gCursorKind, kCursorArrow);
    // The point is the same as in the move before, yet the cursor changes, so the modifiers are
    // part of the hover key.
    ArrowMouseMove(kMouseAlt, At(400, 300), true);
    EXPECT_EQ(gCursorKind, kCursorScrollReady);
}

TEST_F(ArrowToolTest, AScriptedSessionBuildsTheSketchAndUndoesToEmpty)
{
    ToolSetKind(kToolPoint);
    Click(50, 50);
    Click(100, 50);
    Click(150, 50);
    ToolSetKind(kToolSegment);
    // The two segments are drawn in the two ways the tool accepts, and both must give one segment
    // with two end points.
    Click(50, 150);  // click, click
    MoveTo(150, 150);
    Click(150, 150);
    Press(50, 250);  // press, drag, release
    MoveTo(100, 260);
    MoveTo(150, 270);
    Release(150, 270);
    ToolSetKind(kToolCompass);
    Click(300, 200);
    MoveTo(340, 200);
    Click(340, 200);
    ToolSetKind(kToolTranslate);
    Press(50, 50);
    MoveTo(60, 70);
    Release(60, 70);
    ToolSetKind(kToolText);
    Click(400, 50);
    ArrowDoubleClick(0, At(400, 50));
    ASSERT_NE(gTextEditor, nullptr);
    KeyInsertText("hi");
    Click(500, 350);  // outside the box: the edit ends
    if (gTextEditor)  // while the mode's ending is not wired, as its end would
        LayEditFree(gTextEditor, 1);

    std::vector<int32_t> classes;
    int32_t segments = 0, circles = 0, captions = 0;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        segments += o->row == kRowSegment;
        circles += o->objClass == kClassCircle;
        captions += o->objClass == kClassText;
        classes.push_back(o->objClass);
    }
    // In order: the three clicked points, four segment ends, two segments, the two compass points,
    // the circle and the caption, 13 objects in all.
    EXPECT_EQ(classes.size(), 3u + 4u + 2u + 2u + 1u + 1u);
    EXPECT_EQ(segments, 2);
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(captions, 1);
    const SketchObject* first = gCurrentSketch->firstObject;
    // The first object is the point clicked at (50, 50) and later dragged by (10, 20).
    EXPECT_EQ(PointPosition(first).x, 60);
    EXPECT_EQ(PointPosition(first).y, 70);

    int32_t steps = 0;
    // The bound of 50 ends the loop even if undo kept succeeding; the expected count is far below
    // it.
    while (steps < 50 && UndoReplay(true) == kStatusOk)
        ++steps;
    // Three points, two segments, one circle, one drag and one caption make 8 steps. A segment or
    // circle takes its points along in its own step, and the typed text adds none beyond the
    // caption's.
    EXPECT_EQ(steps, 3 + 2 + 1 + 1 + 1);
    EXPECT_EQ(gCurrentSketch->firstObject, nullptr);
}

}  // namespace

namespace {

// Dragging in the open editor selects from the press to the pointer, move by
// move; the release keeps the selection.
TEST_F(ArrowToolTest, ADragInTheOpenEditorSelectsText)
{
    ToolSetKind(kToolText);
    Click(200, 100);
    ArrowDoubleClick(0, At(200, 100));
    ASSERT_NE(gTextEditor, nullptr);
    KeyInsertText("hello world");
    // The box is read after typing, so the positions taken from it cover the whole text.
    const IntRect box = gTextEditor->box;
    const int y = (box.top + box.bottom) / 2;
    // One pixel inside the left edge puts the caret before the first letter, which is why the
    // selection must later start at 0.
    Press(box.left + 1, y);
    EXPECT_EQ(gTextEditor->selStart, gTextEditor->selEnd);
    MoveTo((box.left + box.right) / 2, y);
    // The end at mid-box is kept to show that the selection grows with each move, not just at the
    // release.
    const int32_t half = gTextEditor->selEnd;
    MoveTo(box.right - 1, y);
    Release(box.right - 1, y);
    EXPECT_EQ(gTextEditor->selStart, 0);
    EXPECT_GT(half, 0);
    EXPECT_GT(gTextEditor->selEnd, half);
}

TEST_F(ArrowToolTest, FixedTextAlertsOnlyOnTheSecondPressInARow)
{
    SketchObject* system = CoordSystem({100, 100}, 40, 40);
    SketchObject* text = Make(kRowCoordinates, {Free(140, 60), system});
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(KindIsA(text->kind, kKindAnalyticMeasure));
    const int x = (text->bounds.left + text->bounds.right) / 2;
    const int y = (text->bounds.top + text->bounds.bottom) / 2;
    ToolSetKind(kToolText);
    struct Step {
        int x, y;
        bool alert;
    };
    const Step steps[] = {
        {x, y, false},    // the first try only records it
        {x, y, true},     // the second in a row alerts
        {500, 380, false},
        {x, y, false},    // another press came between
        {x, y, true},
    };
    // The host's call list runs on through the test, so a click has alerted only if the count rose
    // above the one after the previous click.
    size_t shown = 0;
    for (const Step& s : steps) {
        Click(s.x, s.y);
        size_t now = 0;
        for (const HostCall& call : host.Calls())
            now += call.kind == HostCallKind::kShowAlert && call.code == 129;
        EXPECT_EQ(now > shown, s.alert) << s.x;
        shown = now;
    }
}

TEST_F(ArrowToolTest, TheTextToolTogglesTheLabelOfAGeometricObject)
{
    SketchObject* p = Free(100, 100);
    ToolSetKind(kToolText);
    // The label's state is read first and compared, so the test holds whether a new point shows
    // its label or not.
    const bool before = LabelIsShown(p);
    Click(100, 100);
    EXPECT_NE(LabelIsShown(p), before);
    ArrowMouseMove(0, At(300, 300), true);
    EXPECT_EQ(gCursorKind, kCursorText);
}

TEST_F(ArrowToolTest, TheRightButtonSelectsWhatItHitsAndEndsThePress)
{
    SketchObject* a = Free(100, 100);
    SketchObject* b = Free(200, 100);
    Select({a});
    // No release is sent: the right press has to finish on its own, leaving the state idle.
    // Without Shift it replaces the selection, with Shift it adds to it.
    ArrowMouseDown(kMouseRight, At(200, 100));
    EXPECT_TRUE(SelIsSelected(b));
    EXPECT_FALSE(SelIsSelected(a));
    bool pressed = true;
    EXPECT_EQ(ArrowGetState(&pressed), kArrowIdle);
    EXPECT_FALSE(pressed);
    Select({a});
    ArrowMouseDown(kMouseRight | kMouseShift, At(200, 100));
    EXPECT_TRUE(SelIsSelected(a));
    EXPECT_TRUE(SelIsSelected(b));
    // Each press shows the context menu of the commands for an object; on
    // empty paper, those for the background.
    ArrowMouseDown(kMouseRight, At(400, 300));
    const std::vector<std::pair<bool, bool>> menus = {{false, true}, {false, true}, {true, false}};
    EXPECT_EQ(gFakeCommandHost.contextMenus, menus);
}

}  // namespace

namespace {

TEST_F(ArrowToolTest, AReleaseInAnotherSketchEndsThePressWithoutTouchingEither)
{
    SketchObject* a = Free(100, 100);
    Free(200, 200);
    struct Case {
        int x, y;  // the press: on a, or a marquee
        int32_t state;
    };
    for (const Case c : {Case{100, 100, kArrowPressed}, Case{300, 300, kArrowMarquee}}) {
        Select({a});
        // Shift keeps a selected even when the press on empty paper starts a marquee, so the last
        // checks apply to both cases.
        Press(c.x, c.y, kMouseShift);
        // Two pixels stay under the drag distance, so the press on a is still only a press when
        // the other sketch takes over.
        MoveTo(c.x + 2, c.y + 2, kMouseShift);
        ASSERT_EQ(State(), c.state);
        Sketch* other = SkCreate(0, nullptr);
        ASSERT_NE(other, nullptr);
        {
            // The inner block ends this scope before SkFree, so the sketch is no longer in use
            // when it is freed.
            SketchScope scope(other);
            ArrowMouseMove(kMouseShift, At(150, 150), true);
            ArrowMouseUp(kMouseShift, At(150, 150));
            EXPECT_EQ(State(), kArrowIdle);
            EXPECT_EQ(other->selection, nullptr);
        }
        SkFree(other);
        EXPECT_FALSE(gArrow.listenerOn);
        EXPECT_EQ(gArrow.savedSelection, 0u);
        EXPECT_TRUE(SelIsSelected(a));
        EXPECT_EQ(PointPosition(a).x, 100);
    }
}

}  // namespace
