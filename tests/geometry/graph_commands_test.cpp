// Graph commands: assembling coordinate systems from the selection, the
// define question, showing and hiding with the axes, snapping and grid-kind
// states, and plotting and editing points through the Plot Points dialog.
#include "core/geometry/graph_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/model/units.h"
#include "core/model/classes.h"
#include "core/geometry/axis.h"
#include "core/geometry/marks.h"
#include "core/model/dialog_host.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "fake_host.h"
#include "fake_platform.h"
#include "point_fixture.h"
#include "core/model/kind_table.h"
#include "core/model/constructions.h"

namespace {


// Each test gets a started core, a fake view and a fake host that records dialogs and questions.
// CoreScope and the host scope are members, so they exist before SetUp runs and are destroyed only
// after TearDown.
class GraphTest : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        // A fatal failure here makes gtest skip the test body, so no test runs on a core that did
        // not start. TearDown still runs.
        ASSERT_TRUE(core.started);
        gFakePlatform.hasView = true;
        // The centre of this rectangle is where a new system puts its origin: (0 + 401) / 2 =
        // 200.5 across and (40 + 300) / 2 = 170 down. The odd width shows whether the half pixel
        // survives.
        gFakePlatform.viewRect = {.left = 0, .top = 40, .right = 401, .bottom = 300};
        // The distance unit sets the length of the x unit on a new system, and the angle unit
        // decides how Plot Points reads and shows angles. Tests that need other units overwrite
        // these before they act.
        sketch->prefs.distanceUnit = kUnitCentimetres;
        sketch->prefs.angleUnit = kUnitDegrees;
    }

    void TearDown() override
    {
        // gFakePlatform is global, so a view left on here would carry over into the next test.
        gFakePlatform.hasView = false;
        PointFixture::TearDown();
    }

    CoreScope core;
    FakeHostScope host;

    // Objects come in list order, with newly made ones at the end, which is why tests take back()
    // as the object made last. The pointers belong to the sketch, so take a fresh list after an
    // undo rather than reuse an old one.
    std::vector<SketchObject*> Listed() const
    {
        std::vector<SketchObject*> out;
        for (SketchObject* o = sketch->firstObject; o; o = o->next)
            out.push_back(o);
        return out;
    }

    SketchObject* Marked() const
    {
        // The slot's object counts only while its state is kMarkPresent; in any other state the
        // result is null, which the tests read as no marked system.
        const MarkSlot& slot = sketch->marks[kMarkCoordSystem];
        return slot.state == kMarkPresent ? slot.object : nullptr;
    }

    // The parts of a system on unit points: origin, axes and unit points.
    struct Parts {
        SketchObject* origin;
        SketchObject* xAxis;
        SketchObject* yAxis;
        SketchObject* xUnit;
        SketchObject* yUnit;
    };

    // Walks up from the system: its parents 0 and 1 are the axes, and an axis has the origin as
    // parent 0 and its unit as parent 1. This holds only for axes built on points. A distance axis
    // has a segment as parent 1, and nothing here checks for a missing parent.
    static Parts PartsOf(SketchObject* system)
    {
        Parts p{};
        p.xAxis = ObjParent(system, 0);
        p.yAxis = ObjParent(system, 1);
        p.origin = ObjParent(p.xAxis, 0);
        p.xUnit = ObjParent(p.xAxis, 1);
        p.yUnit = ObjParent(p.yAxis, 1);
        return p;
    }

    // Counts over the whole call record, so the number grows through a test and is not reset
    // between two commands. Each comparison adds 0 or 1.
    int32_t Asked() const
    {
        int32_t n = 0;
        for (const HostCall& call : host.Calls())
            n += call.kind == HostCallKind::kAskYesNo;
        return n;
    }

    StatusCode LastQuestion() const
    {
        // Searches from the newest call backwards, so calls of other kinds made after the question
        // do not hide it. Code 0 means no question was asked.
        for (auto it = host.Calls().rbegin(); it != host.Calls().rend(); ++it)
            if (it->kind == HostCallKind::kAskYesNo)
                return it->code;
        return 0;
    }

    static std::string UndoText()
    {
        char buffer[256];
        UndoMenuText(buffer, kUndoMenuUndo);
        return buffer;
    }

    // Runs Plot Points with a script that sets the fields and answers OK.
    void Plot(int32_t argument, const std::function<void(ControlField*, DialogChangeFn)>& user)
    {
        host.SetDialogScript([&](ControlField* fields, DialogChangeFn changed) {
            // Copied before the user callback runs, so record keeps the values the command
            // proposed and not the edits the test makes afterwards.
            record.assign(fields, fields + kPlotFieldCount);
            user(fields, changed);
            return true;
        });
        // The script above captures user by reference, so it is valid only while this call is
        // running the dialog.
        PlotPointsCommand(argument);
    }

    std::vector<ControlField> record;  // as the dialog received it
};

// The six objects are the origin, the two unit points, the two axes and the system. One replay at
// the end has to remove all of them and the mark, which is what shows that they form a single undo
// step.
TEST_F(GraphTest, DefineWithNothingSelectedMakesSixObjectsAsOneStep)
{
    GraphDefineCommand(0);
    const std::vector<SketchObject*> made = Listed();
    ASSERT_EQ(made.size(), 6u);
    // The system depends on the axes, and these on the points, so it stands last in the list.
    SketchObject* system = made.back();
    ASSERT_EQ(system->objClass, kClassCoordSystem);
    EXPECT_EQ(Marked(), system);
    EXPECT_EQ(system->lineStyle, 1);
    EXPECT_EQ(CoordData(system)->gridType, kGridSquare);
    const Parts p = PartsOf(system);
    EXPECT_EQ(p.origin->kind, kKindOriginPoint);
    EXPECT_EQ(PointPosition(p.origin).x, 200.5);  // the window centre in halves
    EXPECT_EQ(PointPosition(p.origin).y, 170);
    EXPECT_EQ(p.xUnit->row, kRowHorizontalUnitPoint);
    // The expected length comes from the same unit conversion, so the check does not depend on how
    // many pixels a centimetre has.
    const double cm = UnitsToPixels(1, kUnitCentimetres);
    EXPECT_NEAR(PointPosition(p.xUnit).x - PointPosition(p.origin).x, cm, 1e-9);
    EXPECT_EQ(p.yUnit->row, kRowQuarterTurnUnit);
    // On a square grid the y unit follows from the x unit by a quarter turn, so its point is
    // hidden by the program. That state differs from kVisHiddenByUser, and the show and hide tests
    // rely on the difference.
    EXPECT_EQ(p.yUnit->visibility, kVisHiddenByProgram);
    EXPECT_EQ(p.xAxis->visibility, kVisShown);
    EXPECT_EQ(sketch->selection, nullptr);
    EXPECT_NE(UndoText().find("Coordinate System"), std::string::npos);

    // UndoReplay(true) undoes a step and UndoReplay(false) redoes it.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(sketch->firstObject, nullptr);
    EXPECT_EQ(Marked(), nullptr);
}

TEST_F(GraphTest, UnitDistanceInPixelsIsTenPixels)
{
    // In pixels one unit spans 10 pixels rather than 1. The plotting test in pixel units uses the
    // same scale.
    sketch->prefs.distanceUnit = kUnitPixels;
    SketchObject* system = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(system, nullptr);
    const Parts p = PartsOf(system);
    EXPECT_EQ(PointPosition(p.xUnit).x - PointPosition(p.origin).x, 10);
    EXPECT_EQ(CoordData(system)->xUnit, 10);
}

TEST_F(GraphTest, SelectedPointBecomesTheOriginAndASecondDefineFindsTheSystem)
{
    SketchObject* point = Free(120, 80);
    SelAdd(point);
    GraphDefineCommand(kGraphGivenOrigin);
    SketchObject* system = Marked();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(PartsOf(system).origin, point);
    EXPECT_EQ(CoordData(system)->origin.x, 120);
    EXPECT_EQ(Listed().size(), 6u);  // the point and five new objects
    // The command uses up the selection without selecting the system it made.
    EXPECT_FALSE(SelIsSelected(system));
    EXPECT_EQ(Asked(), 0);

    // A second define asks; No keeps the one system.
    host.SetAnswer(false);
    GraphDefineCommand(kGraphGivenOrigin);
    EXPECT_EQ(Asked(), 1);
    // Question 127 belongs to an existing system that is shown. When the existing system is hidden
    // the command asks 128 instead, as a later test checks.
    EXPECT_EQ(LastQuestion(), 127);
    EXPECT_EQ(Listed().size(), 6u);
    EXPECT_EQ(Marked(), system);

    // One undo takes the whole system away and leaves the point.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Listed(), std::vector<SketchObject*>{point});
    EXPECT_EQ(Marked(), nullptr);
}

TEST_F(GraphTest, YesToTheQuestionMakesASecondSystem)
{
    SketchObject* first = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(first, nullptr);
    host.SetAnswer(true);
    GraphDefineCommand(0);
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(Listed().size(), 12u);
    // The mark moves to the newest system, so later graph commands work on the second one while
    // the first stays in the sketch.
    EXPECT_NE(Marked(), first);
}

TEST_F(GraphTest, NoWithAHiddenSystemShowsAndMarksIt)
{
    SketchObject* system = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(system, nullptr);
    CoordSysShowHide(system, false);
    ASSERT_FALSE(CoordSysVisible(system));
    // With the mark gone the command must find the hidden system among the sketch's objects, and
    // No must both show it and mark it again.
    MarkClearSlot(kMarkCoordSystem);
    host.SetAnswer(false);
    GraphDefineCommand(0);
    // The system is hidden, so the wording is that of 128 and No has an effect, unlike the No
    // after question 127, which changes nothing.
    EXPECT_EQ(LastQuestion(), 128);
    EXPECT_TRUE(CoordSysVisible(system));
    EXPECT_EQ(Marked(), system);
    // Still the six objects of the first definition: No reuses them and makes nothing.
    EXPECT_EQ(Listed().size(), 6u);
}

TEST_F(GraphTest, UnitCircleMakesTwoAxesAndTheSystem)
{
    SketchObject* circle = Circle({100, 100}, 30);
    SelAdd(circle);
    SketchObject* system = GraphDefineCoordSystem(kGraphGivenCircle, false, true, kGridPolar);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Listed().size(), 6u);  // the circle with its two points, two axes and the system
    EXPECT_EQ(ObjParent(system, 0)->row, kRowAxisOfCircle);
    EXPECT_NE(AxisData(ObjParent(system, 0))->horizontal, 0);
    EXPECT_EQ(AxisData(ObjParent(system, 1))->horizontal, 0);
    EXPECT_EQ(CoordData(system)->gridType, kGridPolar);
    // The radius of the circle serves as the unit, so no unit points are made and the unit is 30.
    EXPECT_EQ(CoordData(system)->xUnit, 30);
}

TEST_F(GraphTest, DistanceFormsBuildOnTheSelectedSegments)
{
    // One row for each way of building on distances. The made count covers the origin, both axes
    // and the system, which is 4, plus a derived y unit where no second distance supplies one,
    // which gives 5.
    struct Case {
        const char* name;
        int32_t given;
        int32_t gridType;  // asked for
        size_t made;
        int32_t grid;      // made
        int32_t yRow;      // the y axis's second parent's row; -1 the second segment
        int32_t yVisibility;
    };
    const Case cases[] = {
        {"x distance", kGraphGivenXDistance, kGridSquare, 5, kGridSquare, kRowSquareUnitFromAxis, kVisHiddenByProgram},
        // Two distances: the second is the y unit and the grid is rectangular.
        {"two distances", kGraphGivenXDistance | kGraphGivenYDistance, kGridSquare, 4, kGridRectangular, -1,
         kVisShown},
        {"x distance, rectangular", kGraphGivenXDistance, kGridRectangular, 5, kGridRectangular, kRowOwnUnitFromAxis,
         kVisShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The x segment is 40 long and the y segment 20, so the test can tell from the unit
        // lengths which segment an axis took.
        SketchObject* a = Straight(kRowSegment, {0, 0}, {40, 0});
        SketchObject* b = Straight(kRowSegment, {0, 10}, {0, 30});
        // Selection order decides the roles: the first segment becomes the x distance and the
        // second, if it is asked for, the y distance.
        SelClear();
        SelAdd(a);
        SelAdd(b);
        // Systems and segments of earlier cases stay in the sketch, so only the difference from
        // this count tells what the present case made.
        const size_t before = Listed().size();
        SketchObject* system = GraphDefineCoordSystem(c.given, false, true, c.gridType);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(Listed().size() - before, c.made);
        EXPECT_EQ(CoordData(system)->gridType, c.grid);
        SketchObject* xAxis = ObjParent(system, 0);
        EXPECT_EQ(xAxis->row, kRowAxisFromDistance);
        EXPECT_EQ(ObjParent(xAxis, 1), a);
        EXPECT_EQ(CoordData(system)->xUnit, 40);
        SketchObject* yUnit = ObjParent(ObjParent(system, 1), 1);
        if (c.yRow < 0) {
            // The y axis takes the second segment itself as its unit, and the unit is its length,
            // 30 - 10 = 20.
            EXPECT_EQ(yUnit, b);
            EXPECT_EQ(CoordData(system)->yUnit, 20);
        } else {
            EXPECT_EQ(yUnit->row, c.yRow);
        }
        // A given segment stays shown and only the unit derived for a square grid is hidden by the
        // program.
        EXPECT_EQ(yUnit->visibility, c.yVisibility);
    }
}

TEST_F(GraphTest, DefineUnderMemoryFailuresLeavesAllOrNothing)
{
    // The action runs again after each check, so the check has to leave the sketch empty.
    // Otherwise the object count of the next run would no longer be 0 or 6.
    RunWithAllocFailures([&] { GraphDefineCoordSystem(0, false, true, kGridSquare); },
                         [&](bool) {
                             const size_t n = Listed().size();
                             // Any count between 0 and 6 would mean that a failed definition left
                             // some of its parts behind. A failed ASSERT in this lambda ends this
                             // one check and not the whole test.
                             ASSERT_TRUE(n == 0 || n == 6) << n;
                             if (n == 0) {
                                 EXPECT_EQ(Marked(), nullptr);
                                 return;
                             }
                             EXPECT_NE(Marked(), nullptr);
                             ASSERT_EQ(UndoReplay(true), kStatusOk);
                             EXPECT_EQ(sketch->firstObject, nullptr);
                         }, true);
}

TEST_F(GraphTest, ShowHideWithTheAxesIsOneStep)
{
    SketchObject* system = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(system, nullptr);
    const Parts p = PartsOf(system);
    SketchObject* other = Free(5, 5);
    SelAdd(other);
    // The argument codes two choices: 0 shows and 1 hides the grid alone, while 2 shows and 3
    // hides it together with the axes.
    GraphShowHideCommand(3);  // hide with the axes
    for (SketchObject* o : {system, p.origin, p.xAxis, p.yAxis, p.xUnit})
        EXPECT_EQ(o->visibility, kVisHiddenByUser);
    // The derived unit point keeps its own hidden state. If hiding turned it into hidden by the
    // user, showing the system could bring up a point that was never visible.
    EXPECT_EQ(p.yUnit->visibility, kVisHiddenByProgram);
    EXPECT_FALSE(CoordSysVisible(system));
    // Hiding the system must not disturb a selection that has nothing to do with it.
    EXPECT_TRUE(SelIsSelected(other));
    EXPECT_NE(UndoText().find("Coordinate System"), std::string::npos);

    // A single undo restores all five objects, so hiding them was recorded as one step and not one
    // per object.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    for (SketchObject* o : {system, p.origin, p.xAxis, p.yAxis, p.xUnit})
        EXPECT_EQ(o->visibility, kVisShown);
    GraphShowHideCommand(3);
    GraphShowHideCommand(2);  // show with the axes
    for (SketchObject* o : {system, p.origin, p.xAxis, p.yAxis, p.xUnit})
        EXPECT_EQ(o->visibility, kVisShown);
}

TEST_F(GraphTest, ShowHideUnderMemoryFailuresChangesAllOrNothing)
{
    SketchObject* system = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(system, nullptr);
    const Parts p = PartsOf(system);
    SketchObject* other = Free(5, 5);
    SelAdd(other);
    RunWithAllocFailures([&] { CoordSysShowHide(system, false); },
                         [&](bool) {
                             const int32_t v = system->visibility;
                             // The system's visibility is the reference: if a part differs from
                             // it, the change stopped halfway.
                             for (SketchObject* o : {p.origin, p.xAxis, p.yAxis, p.xUnit})
                                 EXPECT_EQ(o->visibility, v);
                             EXPECT_TRUE(SelIsSelected(other));
                             // Undo only when the hide took effect. After a failed run there is no
                             // new step, and a replay would take back an earlier one.
                             if (v == kVisHiddenByUser) {
                                 ASSERT_EQ(UndoReplay(true), kStatusOk);
                             }
                             // Both outcomes end with a shown system, which is the state the next
                             // run starts from.
                             EXPECT_EQ(system->visibility, kVisShown);
                         }, true);
}

TEST_F(GraphTest, HidingKeepsAnOriginThatOtherObjectsUse)
{
    SketchObject* system = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(system, nullptr);
    const Parts p = PartsOf(system);
    // The segment gives the origin a dependent outside the coordinate system.
    SketchObject* segment = Make(kRowSegment, {p.origin, Free(300, 300)});
    // The result is 0 for the origin, which the segment also uses, and 1 for the x unit point,
    // which serves the system alone. Hiding takes only points of the second kind along, so the
    // segment keeps its visible end point.
    EXPECT_EQ(CoordOnlyGridDependents(p.origin), 0);
    EXPECT_EQ(CoordOnlyGridDependents(p.xUnit), 1);
    CoordSysShowHide(system, false);
    EXPECT_EQ(p.origin->visibility, kVisShown);
    EXPECT_EQ(p.xAxis->visibility, kVisHiddenByUser);
    EXPECT_EQ(segment->visibility, kVisShown);
}

TEST_F(GraphTest, GridOnlyShowHideChangesTheSystemAlone)
{
    SketchObject* system = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(system, nullptr);
    // Selected first so that the test can see hiding take the object out of the selection.
    SelAdd(system);
    GraphShowHideCommand(1);
    EXPECT_EQ(system->visibility, kVisHiddenByUser);
    EXPECT_FALSE(SelIsSelected(system));
    EXPECT_EQ(PartsOf(system).xAxis->visibility, kVisShown);
    EXPECT_TRUE(CoordSysVisible(system));  // the axes are still shown
    GraphShowHideCommand(0);
    EXPECT_EQ(system->visibility, kVisShown);
}

TEST_F(GraphTest, ShowGridWithoutASystemDefinesOne)
{
    // With no system to show, the command falls back on defining a square one, which is visible
    // from the start.
    GraphShowHideCommand(0);
    SketchObject* system = Marked();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(CoordData(system)->gridType, kGridSquare);
    EXPECT_EQ(system->visibility, kVisShown);
    EXPECT_EQ(Listed().size(), 6u);
    // Hiding the marked system later finds it again instead of defining another.
    GraphShowHideCommand(1);
    EXPECT_EQ(system->visibility, kVisHiddenByUser);
    EXPECT_EQ(Listed().size(), 6u);
}

TEST_F(GraphTest, SnapNeedsAMarkedSystem)
{
    int32_t text = 0, state = 0, execute = 0, argument = -1;
    // The state function returns whether the command is enabled, and it fills in the text and the
    // command to execute even when the answer is no.
    EXPECT_FALSE(GraphSnapState(nullptr, 0, &text, &state, &execute, &argument));
    EXPECT_EQ(text, 103);
    EXPECT_EQ(execute, 28);
    EXPECT_EQ(argument, 0);
    ASSERT_NE(GraphDefineCoordSystem(0, false, true, kGridSquare), nullptr);
    GraphSnapToggle();
    EXPECT_TRUE(GraphSnapState(nullptr, 0, &text, &state, &execute, &argument));
    // The state is 8 while snapping is on and goes back to 0 after the second toggle.
    EXPECT_EQ(state, 8);
    GraphSnapToggle();
    GraphSnapState(nullptr, 0, &text, &state, &execute, &argument);
    EXPECT_EQ(state, 0);
}

TEST_F(GraphTest, GridKindStatesFollowTheMarkedSystem)
{
    struct Expect {
        int32_t code;
        int32_t text;
        bool enabled;
        int32_t state;
    };
    auto check = [&](const std::vector<Expect>& rows) {
        for (const Expect& e : rows) {
            SCOPED_TRACE(e.code);
            // State and argument start at -1, a value no row expects, so an output the function
            // leaves unset cannot pass for 0.
            int32_t text = 0, state = -1, execute = 0, argument = -1;
            EXPECT_EQ(GridKindMenuState(nullptr, e.code, &text, &state, &execute, &argument), e.enabled);
            EXPECT_EQ(text, e.text);
            EXPECT_EQ(state, e.state);
            EXPECT_EQ(execute, 30);
            // The three menu codes are consecutive, so the argument is the offset from the first:
            // code 62 gives 2.
            EXPECT_EQ(argument, e.code - 60);
        }
    };
    // Without a marked system every kind is offered.
    check({{60, 109, true, 0}, {61, 110, true, 0}, {62, 111, true, 0}});
    // A unit-circle system cannot become rectangular.
    SketchObject* circle = Circle({100, 100}, 30);
    SelAdd(circle);
    ASSERT_NE(GraphDefineCoordSystem(kGraphGivenCircle, false, true, kGridPolar), nullptr);
    // State 8 goes to the kind the marked system has at the moment, here polar.
    check({{60, 109, true, 8}, {61, 110, true, 0}, {62, 111, false, 0}});
    // Changing to a square grid is allowed on a circle system. The check moves to code 61, and the
    // rectangular kind stays disabled.
    GraphGridKindCommand(kGridSquare);
    check({{60, 109, true, 0}, {61, 110, true, 8}, {62, 111, false, 0}});
}

// ----- Plot Points

TEST_F(GraphTest, ModeChangeConvertsBetweenRectangularAndPolar)
{
    // Form 1 is rectangular and form 0 is polar. The two numbers mean x and y in the first and
    // radius and angle in the second, with the angle in the preferred unit.
    struct Case {
        int32_t angleUnit;
        int32_t from;  // form before the change
        double first, second;
        double wantFirst, wantSecond;
    };
    // Points straight below the origin are a case of their own: (0, -2) gives radius 2 and angle
    // -90, while (1, -1) gives -45 + 360 = 315. In the other direction radius 2 at angle pi gives
    // x = -2 and y = 0, up to rounding.
    const Case cases[] = {
        {kUnitDegrees, 1, -1, 0, 1, 180},
        {kUnitRadians, 1, -1, 0, 1, kPi},
        {kUnitDegrees, 1, 0, -2, 2, -90},
        {kUnitRadians, 1, 0, -2, 2, -kPi / 2},
        {kUnitDegrees, 1, 0, 3, 3, 90},
        {kUnitDegrees, 1, 1, -1, std::sqrt(2.0), 315},  // below the x axis: plus a full turn
        {kUnitDegrees, 0, 1, 45, std::sqrt(0.5), std::sqrt(0.5)},
        {kUnitRadians, 0, 2, kPi, -2, 0},
    };
    for (const Case& c : cases) {
        sketch->prefs.angleUnit = c.angleUnit;
        ControlField r[kPlotFieldCount] = {};
        // Converted tells which form the two numbers are in now, and Form tells which one the user
        // wants. A conversion is due exactly when they differ, so the test sets them to opposite
        // values.
        r[kPlotFieldConverted].value.whole = c.from;
        r[kPlotFieldForm].value.whole = !c.from;
        r[kPlotFieldFirst].value.real = c.first;
        r[kPlotFieldSecond].value.real = c.second;
        EXPECT_EQ(PlotPointsModeChange(r), 1);
        EXPECT_NEAR(r[kPlotFieldFirst].value.real, c.wantFirst, 1e-12);
        EXPECT_NEAR(r[kPlotFieldSecond].value.real, c.wantSecond, 1e-12);
        // The conversion brings Converted into line with Form. Without that the next change event
        // would convert the numbers a second time.
        EXPECT_EQ(r[kPlotFieldConverted].value.whole, !c.from);
        // The same form again converts nothing.
        EXPECT_EQ(PlotPointsModeChange(r), 0);
        EXPECT_NEAR(r[kPlotFieldFirst].value.real, c.wantFirst, 1e-12);
    }
}

TEST_F(GraphTest, PlotPointsProposesPolarValuesForAPolarSystem)
{
    SketchObject* circle = Circle({100, 100}, 30);
    SelAdd(circle);
    ASSERT_NE(GraphDefineCoordSystem(kGraphGivenCircle, false, true, kGridPolar), nullptr);
    double shownX = 0, shownY = 0;
    Plot(0, [&](ControlField* f, DialogChangeFn changed) {
        // Changing the form field does nothing by itself; the conversion happens in the change
        // handler called next.
        f[kPlotFieldForm].value.whole = 1;
        changed(f);
        shownX = f[kPlotFieldFirst].value.real;
        shownY = f[kPlotFieldSecond].value.real;
    });
    ASSERT_EQ(record.size(), static_cast<size_t>(kPlotFieldCount));
    // A polar system opens the dialog in polar form with radius 1 and angle 45. Rectangular form
    // then shows the cosine and sine of 45 degrees, about 0.7071 each.
    EXPECT_EQ(record[kPlotFieldForm].value.whole, 0);
    EXPECT_EQ(record[kPlotFieldFirst].value.real, 1);
    EXPECT_EQ(record[kPlotFieldSecond].value.real, 45);
    EXPECT_EQ(record[kPlotFieldConverted].value.whole, 0);
    EXPECT_EQ(record[kPlotFieldPoint].value.pointer, nullptr);
    EXPECT_NEAR(shownX, 0.70710678118654757, 1e-12);
    EXPECT_NEAR(shownY, 0.70710678118654757, 1e-12);
    // Plotting uses help topic 29 and editing a point uses 30, so the topic tells which of the two
    // uses of the dialog was started.
    EXPECT_EQ(host.Calls().back().helpTopic, 29);
    EXPECT_EQ(host.Calls().back().buttons, kDialogPlotPoints);
}

TEST_F(GraphTest, PlotPointsPlotsInANewSystemWhenNoneExists)
{
    sketch->prefs.distanceUnit = kUnitPixels;
    Plot(0, [](ControlField* f, DialogChangeFn) {
        f[kPlotFieldFirst].value.real = 3;
        f[kPlotFieldSecond].value.real = -2;
    });
    EXPECT_EQ(record[kPlotFieldForm].value.whole, 1);
    // In rectangular form the dialog proposes 1 for the second value, where the polar form
    // proposes an angle.
    EXPECT_EQ(record[kPlotFieldSecond].value.real, 1);
    SketchObject* point = sketch->selection;
    ASSERT_NE(point, nullptr);
    // No further object is selected, so the new point is the whole selection.
    EXPECT_EQ(point->detail->nextSelected, nullptr);
    EXPECT_EQ(point->row, kRowPlotRectangular);
    SketchObject* system = Marked();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(ObjParent(point, 0), system);
    const RealPoint origin = CoordData(system)->origin;
    EXPECT_EQ(PointPosition(point).x, origin.x + 30);
    // Screen y grows downwards, so a plotted y of -2 lies 2 * 10 = 20 pixels below the origin,
    // which is a larger y.
    EXPECT_EQ(PointPosition(point).y, origin.y + 20);
}

TEST_F(GraphTest, ApplyNowPlotsAndLaterPointsAreNew)
{
    ASSERT_NE(GraphDefineCoordSystem(0, false, true, kGridSquare), nullptr);
    const size_t before = Listed().size();
    Plot(0, [](ControlField* f, DialogChangeFn changed) {
        // The field works as a button: the change handler plots the current values at once and
        // sets it back to 0, so the next change does not plot again.
        f[kPlotFieldApplyNow].value.whole = 1;
        changed(f);
        EXPECT_EQ(f[kPlotFieldApplyNow].value.whole, 0);
        f[kPlotFieldFirst].value.real = 2;
    });
    // One point comes from Apply Now with the proposed values and the other from OK with x = 2, so
    // the second does not replace the first.
    EXPECT_EQ(Listed().size(), before + 2);
}

TEST_F(GraphTest, EditPlottedPointIsOneUndoStep)
{
    SketchObject* system = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(system, nullptr);
    // Stored angles are in radians whatever the preference says. The pi / 2 here appears as 90 in
    // the dialog, because the fixture asks for degrees.
    SketchObject* point = Make(kRowPlotPolar, {system}, Reals({2, kPi / 2}));
    SelClear();
    SelAdd(point);
    Plot(1, [](ControlField* f, DialogChangeFn changed) {
        f[kPlotFieldForm].value.whole = 1;
        changed(f);
        // The change of form has turned radius 2 at 90 degrees into (0, 2). Only x is replaced, so
        // the point ends at (1, 2).
        f[kPlotFieldFirst].value.real = 1;
    });
    EXPECT_EQ(record[kPlotFieldForm].value.whole, 0);
    EXPECT_NEAR(record[kPlotFieldSecond].value.real, 90, 1e-12);
    EXPECT_EQ(record[kPlotFieldPoint].value.pointer, point);
    EXPECT_EQ(host.Calls().back().helpTopic, 30);
    const CoordSystemClassData* cs = CoordData(system);
    // The edit changes the row of the same point object instead of making a new one, so pointers
    // and dependents stay valid.
    EXPECT_EQ(point->row, kRowPlotRectangular);
    EXPECT_NEAR(PointPosition(point).x, cs->origin.x + cs->xUnit, 1e-9);
    EXPECT_NEAR(PointPosition(point).y, cs->origin.y - 2 * cs->yUnit, 1e-9);
    // Finding the text at position 0 makes this a test for how the menu text begins.
    EXPECT_EQ(UndoText().rfind("&Undo Edit Coordinates", 0), 0u);

    // Cleared so that a selected point after the replay can only be the work of the replay.
    SelClear();
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_TRUE(SelIsSelected(point));  // a shown point is selected by the swap
    EXPECT_EQ(point->row, kRowPlotPolar);
    // The first stored number is the radius again. A tolerance of 0 asks for the exact value,
    // since undo restores it and does not convert it back.
    EXPECT_NEAR(StoredReal(point), 2, 0);
    EXPECT_NEAR(PointPosition(point).y, cs->origin.y - 2 * cs->yUnit, 1e-9);
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(point->row, kRowPlotRectangular);
    EXPECT_EQ(StoredReal(point), 1);
}

TEST_F(GraphTest, PlotUnderMemoryFailuresPlotsOneOrNothing)
{
    ASSERT_NE(GraphDefineCoordSystem(0, false, true, kGridSquare), nullptr);
    const size_t before = Listed().size();
    // Zeroed, so the point field is null and PlotPointsApply makes a new point instead of editing
    // one.
    ControlField r[kPlotFieldCount] = {};
    r[kPlotFieldForm].value.whole = 0;
    r[kPlotFieldFirst].value.real = 1;
    r[kPlotFieldSecond].value.real = 30;
    RunWithAllocFailures([&] { PlotPointsApply(r); },
                         [&](bool) {
                             const size_t n = Listed().size();
                             ASSERT_TRUE(n == before || n == before + 1) << n;
                             if (n == before)
                                 return;
                             EXPECT_EQ(Listed().back()->row, kRowPlotPolar);
                             // Taking the point back returns the sketch to its earlier count, so
                             // the comparison with before also holds in the next run.
                             ASSERT_EQ(UndoReplay(true), kStatusOk);
                             EXPECT_EQ(Listed().size(), before);
                         }, true);
}

TEST_F(GraphTest, EditUnderMemoryFailuresChangesAllOrNothing)
{
    SketchObject* system = GraphDefineCoordSystem(0, false, true, kGridSquare);
    ASSERT_NE(system, nullptr);
    SketchObject* point = Make(kRowPlotRectangular, {system}, Reals({1, 1}));
    ControlField r[kPlotFieldCount] = {};
    r[kPlotFieldForm].value.whole = 1;
    r[kPlotFieldFirst].value.real = 4;
    r[kPlotFieldSecond].value.real = 5;
    // A point in this field turns the same call into an edit of that point.
    r[kPlotFieldPoint].value.pointer = point;
    RunWithAllocFailures([&] { PlotPointsApply(r); },
                         [&](bool) {
                             const double x = StoredReal(point);
                             // The first number is either the old 1 or the new 4, and the undo
                             // below returns it to 1 before the next run.
                             ASSERT_TRUE(x == 1 || x == 4) << x;
                             if (x == 4) {
                                 ASSERT_EQ(UndoReplay(true), kStatusOk);
                             }
                             EXPECT_EQ(StoredReal(point), 1);
                         }, true);
}

}  // namespace
