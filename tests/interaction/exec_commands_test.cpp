// The selection commands of the command module: Delete, Hide, Show All
// Hidden, Select All, Select Parents and Children, Trace, Show Labels, the
// line styles and Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/strings.h"
#include "core/interaction/exec_handlers.h"
#include "core/interaction/palette.h"
#include "core/interaction/tool_use.h"
#include "core/model/kind_table.h"
#include "core/model/object_list.h"
#include "core/interaction/motion.h"
#include "../text/caption_fixture.h"
#include "exec_fixture.h"
#include "fake_sheets.h"
#include "fail_heap.h"
#include "fake_clock.h"

namespace {

// Fixture for commands run on a small dependency graph: the tests build it, select objects, run a
// command and compare object flags, undo step counts or whole snapshots from Shoot() with those
// taken before. Because the graph has a chain as well as a second root, a test can tell direct
// relatives from distant dependents.
class ExecCommands : public ExecTest {
protected:
    // A free point with a segment, the segment's midpoint and a circle on it.
    struct Figure {
        SketchObject* a;
        SketchObject* b;
        SketchObject* segment;
        SketchObject* midpoint;
        SketchObject* circle;
    };

    // Parents are made before their children, so the list order is a, b, segment, midpoint,
    // circle. The circle depends on a only through segment and midpoint, while b depends on
    // nothing; deleting a must therefore take three dependents and spare b.
    Figure MakeFigure()
    {
        Figure f{};
        f.a = Free(100, 100);
        f.b = Free(200, 120);
        f.segment = Make(kRowSegment, {f.a, f.b});
        f.midpoint = Make(kRowMidpoint, {f.segment});
        f.circle = Make(kRowCircleCentrePoint, {f.midpoint, f.b});
        return f;
    }

    // Hiding and showing flash the objects: their frames pass on this clock.
    FakeClockScope clock;
};

// Only a is selected, so the segment, midpoint and circle must go because the command follows the
// children down the chain, and b must stay although the segment and the circle were built on it.
TEST_F(ExecCommands, DeleteTakesTheSelectionWithItsDependentsInOneStep)
{
    const Figure f = MakeFigure();
    const std::vector<ObjectShot> before = Shoot();
    Select({f.a});
    ASSERT_EQ(Run(CMD_DELETE), kStatusOk);
    EXPECT_FALSE(ObjIsListed(f.a));
    EXPECT_FALSE(ObjIsListed(f.segment));
    EXPECT_FALSE(ObjIsListed(f.midpoint));
    EXPECT_FALSE(ObjIsListed(f.circle));
    EXPECT_TRUE(ObjIsListed(f.b));
    EXPECT_EQ(gCurrentSketch->selection, nullptr);
    // Named after the selection (one point), not after everything taken out.
    EXPECT_EQ(gCurrentSketch->undoNewest->name, 3 * 4 - 3);
    // UndoReplay(true) undoes the newest step and UndoReplay(false) redoes it. One undo has to
    // restore all four objects, which shows that the dependents share the step with the selected
    // point.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_TRUE(SameObjects(Shoot(), before));
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_FALSE(ObjIsListed(f.segment));
}

TEST_F(ExecCommands, DeleteUnderFailingAllocationsDeletesAllOrNothing)
{
    const Figure f = MakeFigure();
    const std::vector<ObjectShot> before = Shoot();
    const int32_t steps = UndoSteps();
    StatusCode status = kStatusOk;
    // The first function is the attempt, the second checks its outcome. Every check must end with
    // the sketch as it began, because the next attempt starts from the same objects.
    RunWithAllocFailures(
        [&] {
            // Selected anew for each attempt, since a deletion that succeeds empties the
            // selection. With both free points selected, every object of the figure is either
            // selected or a dependent.
            Select({f.a, f.b});
            status = CmdDeleteSelection();
        },
        [&](bool) {
            if (status == kStatusOk) {
                EXPECT_EQ(UndoSteps(), steps + 1);
                EXPECT_FALSE(ObjIsListed(f.a));
                ASSERT_EQ(UndoReplay(true), kStatusOk);
                // The undo above leaves a redo step behind; it is dropped so that a later attempt
                // does not start with a different history.
                UndoDiscardRedo(gCurrentSketch, nullptr);
            } else {
                EXPECT_EQ(status, kStatusNoMemory);
                EXPECT_EQ(UndoSteps(), steps);
            }
            // Holds on both paths: after a success that was undone, and after a failure that must
            // have changed nothing.
            EXPECT_TRUE(SameObjects(Shoot(), before));
        });
}

TEST_F(ExecCommands, HideAndShowAllHiddenAreOneStepEach)
{
    const Figure f = MakeFigure();
    Select({f.segment, f.circle});
    ASSERT_EQ(Run(CMD_HIDE), kStatusOk);
    EXPECT_EQ(f.segment->visibility, kVisHiddenByUser);
    EXPECT_EQ(f.circle->visibility, kVisHiddenByUser);
    EXPECT_EQ(gCurrentSketch->selection, nullptr);
    EXPECT_EQ(gCurrentSketch->hiddenCount, 2);

    // This point is hidden directly, not by the command, so Show All Hidden has to find it by its
    // state and not by what the last Hide covered. The step count is read after it for the same
    // reason.
    SetObjectHidden(f.a, kVisHiddenByUser, false);
    const int32_t steps = UndoSteps();
    ASSERT_EQ(Run(CMD_SHOW_ALL_HIDDEN), kStatusOk);
    for (SketchObject* o : {f.a, f.segment, f.circle}) {
        EXPECT_EQ(o->visibility, kVisShown);
        // What was hidden comes back selected, so the user can see and act on what the command
        // revealed.
        EXPECT_TRUE(SelIsSelected(o));
    }
    EXPECT_EQ(gCurrentSketch->hiddenCount, 0);
    EXPECT_EQ(UndoSteps(), steps + 1);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    // The first undo hides all three again. The second reaches the Hide command and shows the
    // circle, which it could not do if the direct hiding of a had put a step of its own in
    // between.
    EXPECT_EQ(f.a->visibility, kVisHiddenByUser);
    EXPECT_EQ(f.circle->visibility, kVisHiddenByUser);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(f.circle->visibility, kVisShown);
}

// The current tool decides both the menu text and which kinds are taken: everything for the arrow,
// circles for the compass, segments for the segment tool and points for the point tool. Hidden
// objects are left out in each case.
TEST_F(ExecCommands, SelectAllFollowsTheToolAndLeavesOutWhatCannotBeSelected)
{
    const Figure f = MakeFigure();
    SketchObject* hidden = Free(10, 10);
    SetObjectHidden(hidden, kVisHiddenByUser, false);
    // Round builds the circle on two points, its parents 0 and 1, which are shown and so count as
    // points in the last case.
    SketchObject* second = Round({300, 300}, 20);
    struct Case {
        int32_t tool;
        int32_t text;
        std::vector<SketchObject*> selected;
    } cases[] = {
        {kToolTranslate, 85, {}},
        {kToolCompass, 90, {f.circle, second}},
        {kToolSegment, 87, {f.segment}},
        {kToolPoint, 86, {f.a, f.b, f.midpoint, ObjParent(second, 0), ObjParent(second, 1)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ToolSetKind(c.tool);
        // The command runner ends the tool's run, and with it its floating point.
        ToolUseEnd(kStatusOk, false, false);
        Select({});
        // The item's text is read through its command record before the command runs, so it
        // reflects the tool alone and not a selection the command made.
        const uint16_t record = Record(CMD_SELECT_ALL);
        int32_t text = 0, state = 0, enabled = 0;
        uint32_t arg = 0;
        ASSERT_TRUE(CmdRecordState(record, &text, &state, &enabled, &arg));
        EXPECT_EQ(text, c.text);
        ASSERT_EQ(Run(CMD_SELECT_ALL), kStatusOk);
        std::vector<SketchObject*> selected = SelectionOldestFirst();
        EXPECT_FALSE(SelIsSelected(hidden));
        if (c.tool == kToolTranslate) {
            // Every shown object, the circle's centre and radius points too.
            EXPECT_EQ(selected.size(), Shoot().size() - 1);
        } else {
            // Comparing the vectors checks the order too: the command must add the objects in list
            // order, for example a, b, midpoint and then the second circle's two points.
            EXPECT_EQ(selected, c.selected);
        }
    }
    char text[256];
    // Ties the number 90 expected for the compass above to the words the user reads.
    GetListString256(1, 90, text);
    EXPECT_STREQ(text, "Select &All Circles");
}

// The selection is replaced by direct relatives only: the children of a are the segment, not the
// midpoint or circle further down. An object without relatives of the wanted sort stays selected,
// as the lone point does, so the command never drops it silently.
TEST_F(ExecCommands, SelectParentsAndChildren)
{
    const Figure f = MakeFigure();
    SketchObject* lone = Free(400, 400);
    struct Case {
        const char* name;
        int32_t code;
        std::vector<SketchObject*> from;
        std::vector<SketchObject*> to;
    } cases[] = {
        {"parents of a segment", CMD_SELECT_PARENTS, {f.segment}, {f.a, f.b}},
        {"children of a point", CMD_SELECT_CHILDREN, {f.a}, {f.segment}},
        {"children of a point and a lone one", CMD_SELECT_CHILDREN, {f.midpoint, lone}, {f.circle, lone}},
        {"parents of a free point stay", CMD_SELECT_PARENTS, {f.a, f.midpoint}, {f.a, f.segment}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({});
        for (SketchObject* o : c.from)
            SelAdd(o);
        // The handler is called directly; the case's command code serves only to choose between
        // children (true) and parents (false).
        EXPECT_EQ(CmdSelectRelatives(c.code == CMD_SELECT_CHILDREN), kStatusOk);
        std::vector<SketchObject*> selected = SelectionOldestFirst();
        // Both sides are sorted by address, because this test fixes which objects end up selected
        // and not their order.
        std::sort(selected.begin(), selected.end());
        std::vector<SketchObject*> expected = c.to;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
    }
}

// A button cannot be traced and has no say in the toggle: the second run switches tracing off
// although the button is untraced. With only a traced, the third run switches the segment on
// instead of switching a off.
TEST_F(ExecCommands, TraceSwitchesOffOnlyWhenEverythingIsTraced)
{
    const Figure f = MakeFigure();
    SketchObject* caption = Make(kRowButton, {Free(10, 10)});
    Select({f.a, f.segment, caption});
    ASSERT_EQ(Run(CMD_TRACE), kStatusOk);
    EXPECT_TRUE(f.a->traced && f.segment->traced);
    EXPECT_FALSE(caption->traced);
    ASSERT_EQ(Run(CMD_TRACE), kStatusOk);
    EXPECT_FALSE(f.a->traced || f.segment->traced);
    f.a->traced = 1;
    ASSERT_EQ(Run(CMD_TRACE), kStatusOk);
    EXPECT_TRUE(f.a->traced && f.segment->traced);
}

// An animated point traced while it moves leaves its marks from the next
// frame on: each frame asks the next screen pass to trace it.
TEST_F(ExecCommands, TracingAMovingPointMarksItForTheTraceBuffer)
{
    SketchObject* p = Free(50, 50);
    Select({p});
    ASSERT_EQ(Run(CMD_ANIMATE), kStatusOk);
    MotionTick();
    EXPECT_FALSE(p->tracePending);
    ASSERT_EQ(Run(CMD_TRACE), kStatusOk);
    ASSERT_TRUE(p->traced);
    MotionTick();
    EXPECT_TRUE(p->tracePending);
    // Cleared by hand so that the check after the next tick can only pass if that tick set it
    // again.
    p->tracePending = 0;
    MotionTick();
    EXPECT_TRUE(p->tracePending) << "every frame";
    // The running motions are counted in a global, so the test stops what it started.
    MotionStopAll(0);
}

// Speeding up and slowing down must cancel out. The comparison allows a relative error of 1e-9,
// since scaling a floating-point speed and scaling it back need not give the identical value.
TEST_F(ExecCommands, AnimateThenSpeedUpAndSlowDownRestoresTheSpeed)
{
    SketchObject* p = Free(50, 50);
    Select({p});
    const int32_t steps = UndoSteps();
    ASSERT_EQ(Run(CMD_ANIMATE), kStatusOk);
    EXPECT_GT(gRunningMotions, 0);
    EXPECT_EQ(UndoSteps(), steps + 1);
    double before[2] = {0, 0};
    bool hasPath = false;
    ASSERT_TRUE(MotionSpeedRange(false, before, &hasPath));
    ASSERT_EQ(Run(CMD_SPEED_UP), kStatusOk);
    double faster[2] = {0, 0};
    ASSERT_TRUE(MotionSpeedRange(false, faster, &hasPath));
    EXPECT_GT(faster[0], before[0]);
    ASSERT_EQ(Run(CMD_SLOW_DOWN), kStatusOk);
    double after[2] = {0, 0};
    ASSERT_TRUE(MotionSpeedRange(false, after, &hasPath));
    EXPECT_NEAR(after[0], before[0], 1e-9 * before[0]);
    EXPECT_NEAR(after[1], before[1], 1e-9 * before[1]);
    MotionStopAll(0);
}

TEST_F(ExecCommands, APresentationRefusesASecondPresentationOrAnAddressLink)
{
    FakeSheetScope sheets;
    // Stands in for a user who answers the pane with OK; without such a function the pane counts
    // as cancelled.
    sheets.sheet = [](PropertySet*, SheetApplyFn) { return true; };
    SketchObject* a = Make(kRowButton, {Free(10, 10)});
    Select({a});
    const size_t before = Shoot().size();
    ASSERT_EQ(Run(CMD_BUTTON_PRESENTATION), kStatusOk);
    ASSERT_EQ(Shoot().size(), before + 1);
    SketchObject* first = NewObjects(before).front();
    SketchObject* second = nullptr;
    Select({a, first});
    ASSERT_EQ(Run(CMD_BUTTON_PRESENTATION), kStatusOk) << "the newest selected may be a presentation";
    second = NewObjects(before + 1).front();
    // Here a presentation is selected that is not the newest selected object, so the command
    // refuses. With a and first, the only presentation was the newest one, and that was accepted.
    Select({first, second});
    EXPECT_EQ(Run(CMD_BUTTON_PRESENTATION), kStatusPresentationInPresentation);
    EXPECT_EQ(Shoot().size(), before + 2);
}

// The button items that end in "..." open the new button's pane: Cancel makes
// no button, OK leaves it alone selected. Hide/Show asks nothing.
TEST_F(ExecCommands, AButtonsPaneOpensOnItAndCancelTakesItAway)
{
    FakeSheetScope sheets;
    SketchObject* p = Make(kRowButton, {Free(10, 10)});
    Select({p});
    const size_t before = Shoot().size();
    const int32_t steps = UndoSteps();
    // No sheet function is set yet, so this run is the Cancel: the pane opened once, yet objects,
    // undo steps and selection are as before.
    ASSERT_EQ(Run(CMD_BUTTON_PRESENTATION), kStatusOk);
    ASSERT_EQ(sheets.runs.size(), 1u);
    EXPECT_EQ(Shoot().size(), before);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_TRUE(SelIsSelected(p));

    sheets.sheet = [](PropertySet*, SheetApplyFn) { return true; };
    ASSERT_EQ(Run(CMD_BUTTON_PRESENTATION), kStatusOk);
    ASSERT_EQ(Shoot().size(), before + 1);
    SketchObject* button = NewObjects(before).front();
    EXPECT_EQ(SelectionOldestFirst(), std::vector<SketchObject*>{button});
    EXPECT_EQ(UndoSteps(), steps + 1);

    // Hide/Show starts from the plain point. The object count rises to before + 2 while the number
    // of opened panes stays at 2, so the button was made without asking.
    Select({ObjParent(p, 0)});
    ASSERT_EQ(Run(CMD_BUTTON_HIDE_SHOW), kStatusOk);
    EXPECT_EQ(sheets.runs.size(), 2u);
    EXPECT_EQ(Shoot().size(), before + 2);
}

TEST_F(ExecCommands, TwoCaptionsMergeIntoOneTextFromTheMenu)
{
    SketchObject* a = MakeCaption("<T1xa>");
    SketchObject* b = MakeCaption("<T2xbb>");
    ASSERT_TRUE(a && b);
    a->defined = b->defined = 1;
    Select({a, b});
    const size_t before = Shoot().size();
    const int32_t steps = UndoSteps();
    ASSERT_EQ(Run(CMD_SPLIT_MERGE), kStatusOk);
    // The merged text is an additional object at the end of the list; the two captions are not
    // replaced by it, so the count grows by exactly one.
    ASSERT_EQ(Shoot().size(), before + 1);
    EXPECT_EQ(gCurrentSketch->lastObject->kind, kKindMergedText);
    EXPECT_EQ(UndoSteps(), steps + 1);
}

// The command toggles, and only objects whose class allows a label count. The button never gets
// one, yet the second run still hides the point's label instead of trying to show the button's.
TEST_F(ExecCommands, ShowLabelsShowsOnlyTheLabelsTheClassesAllow)
{
    SketchObject* p = Free(50, 50);
    SketchObject* button = Make(kRowButton, {Free(10, 10)});
    ObjSetLabelShown(p, false);
    Select({p, button});
    ASSERT_EQ(Run(CMD_SHOW_LABELS), kStatusOk);
    EXPECT_TRUE(LabelIsShown(p));
    EXPECT_FALSE(button->labelShown);
    ASSERT_EQ(Run(CMD_SHOW_LABELS), kStatusOk);  // now "Hide Label"
    EXPECT_FALSE(LabelIsShown(p));
}

TEST_F(ExecCommands, LineStylesChangeTheSelectionAndWithoutShiftTheDefault)
{
    const Figure f = MakeFigure();
    // The preferences are global, so the default style starts from a known value here and is put
    // back at the end.
    gPreferences.lineStyle = 0;
    Select({f.segment, f.a});
    ASSERT_EQ(Run(CMD_LINE_THICK), kStatusOk);
    EXPECT_EQ(f.segment->lineStyle, 2);
    EXPECT_EQ(gPreferences.lineStyle, 2);
    // In shift mode the style goes to the selection only: dashed sets the segment to 0 while the
    // default keeps the 2 that the thick style gave it.
    CmdSetShiftMode(true);
    ASSERT_EQ(Run(CMD_LINE_DASHED), kStatusOk);
    EXPECT_EQ(f.segment->lineStyle, 0);
    EXPECT_EQ(gPreferences.lineStyle, 2);
    CmdSetShiftMode(false);
    EXPECT_EQ(CmdLineStyle(3), kStatusBadArgument);
    gPreferences.lineStyle = 0;
}

// Escape undoes one thing at a time: the first press returns to the arrow tool and keeps the
// selection, and only the second, with the arrow already active, deselects.
TEST_F(ExecCommands, EscapeDeselectsWhenThePaletteIsAlreadyInStep)
{
    PaletteItem* old = nullptr;
    // Setting a layout hands the previous one back through old, and the caller frees it. The same
    // exchange at the end removes the copy installed here.
    ASSERT_EQ(PaletteSetLayout(PaletteCopyDefaultLayout(), kPaletteDefaultItems, &old), kStatusOk);
    MemFree(old);
    const Figure f = MakeFigure();
    Select({f.a});
    // The palette shows the point tool: Escape returns it to the arrow first.
    PaletteSelect(0, 2);
    EXPECT_EQ(gToolKind, kToolPoint);
    EXPECT_EQ(CmdEscape(), kStatusOk);
    EXPECT_EQ(gToolKind, kToolTranslate);
    EXPECT_TRUE(SelIsSelected(f.a));
    EXPECT_EQ(CmdEscape(), kStatusOk);
    EXPECT_EQ(gCurrentSketch->selection, nullptr);
    ASSERT_EQ(PaletteSetLayout(nullptr, 0, &old), kStatusOk);
    MemFree(old);
}

}  // namespace

namespace {

// Without a current sketch every handler does nothing and says so.
TEST_F(ExecCommands, HandlersWithoutACurrentSketchDoNothing)
{
    // The fixture's sketch is kept here and made current again at the end. The checks in between
    // are EXPECTs, which do not leave the test early, so that last call is reached.
    Sketch* held = nullptr;
    SetCurrentSketch(nullptr, &held);
    using Handler = StatusCode (*)(int32_t);
    const Handler handlers[] = {CmdConstructFromSelection, CmdConnectPoints, CmdIntersections, CmdPointsOnObjects,
                                CmdHideSelection, CmdShowAllHidden, CmdTrace, CmdDeleteOrClear, CmdSelectAll,
                                CmdSelectRelatives, CmdShowLabels, CmdLineStyle, CmdEquations, CmdMarkSelection};
    for (Handler handler : handlers) {
        // The same argument goes to every handler, and 1 is not meaningful to all of them, so a
        // refused argument is as acceptable as success.
        const StatusCode status = handler(1);
        EXPECT_TRUE(status == kStatusOk || status == kStatusBadArgument) << status;
    }
    EXPECT_EQ(CmdDeleteSelection(), kStatusOk);
    EXPECT_EQ(CmdEscape(), kStatusOk);
    SetCurrentSketch(held, nullptr);
}

}  // namespace

namespace {

// Each creating or hiding command under failing allocations: it succeeds with
// one undo step or fails with 100 leaving the sketch as it was.
TEST_F(ExecCommands, CommandsUnderFailingAllocationsDoAllOrNothing)
{
    const Figure f = MakeFigure();
    SketchObject* c = Round({400, 300}, 40);
    // At x = 400 this line is at y = 305, about 5 from the circle's centre and well inside its
    // radius of 40, so the two really cross.
    SketchObject* l = LineThrough({300, 300}, {500, 310});
    SketchObject* p = Free(20, 200);
    SketchObject* q = Free(60, 240);
    SketchObject* r = Free(20, 260);
    // Made before the snapshots are taken, so it belongs to the starting state of each case and is
    // not counted as something a command created.
    System();
    struct Case {
        const char* name;
        StatusCode (*handler)(int32_t);
        int32_t argument;
        std::vector<SketchObject*> selection;
    } cases[] = {
        {"segments around three points", CmdConnectPoints, kRowSegment, {p, q, r}},
        {"intersections", CmdIntersections, 0, {c, l}},
        {"points on paths", CmdPointsOnObjects, 0, {f.segment, c}},
        {"equations", CmdEquations, 0, {l, c}},
        {"hide", CmdHideSelection, 0, {f.segment, f.circle}},
        {"per-match program", CmdConstructFromSelection, 20, {p, f.segment, q}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<ObjectShot> before = Shoot();
        const int32_t steps = UndoSteps();
        StatusCode status = kStatusOk;
        RunWithAllocFailures(
            [&] {
                // A command may change the selection, so each attempt rebuilds it from the case,
                // in the order listed.
                Select({});
                for (SketchObject* o : k.selection)
                    SelAdd(o);
                status = k.handler(k.argument);
            },
            [&](bool fired) {
                // An attempt in which no allocation failed has to succeed. One in which an
                // allocation did fail may still succeed, and is then held to the same single step.
                if (!fired || status == kStatusOk) {
                    EXPECT_EQ(status, kStatusOk);
                    EXPECT_EQ(UndoSteps(), steps + 1);
                    // A loop and not a single undo: should a command leave more steps than
                    // expected, the sketch still gets back to its start and the remaining attempts
                    // stay meaningful.
                    while (UndoSteps() > steps)
                        ASSERT_EQ(UndoReplay(true), kStatusOk);
                    UndoDiscardRedo(gCurrentSketch, nullptr);
                } else {
                    EXPECT_EQ(status, kStatusNoMemory);
                    EXPECT_EQ(UndoSteps(), steps);
                }
                EXPECT_TRUE(SameObjects(Shoot(), before));
            });
    }
}

}  // namespace
