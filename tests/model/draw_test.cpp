/*
 * Checks which objects the drawing passes draw, in what order, and how selection marks, traces,
 * the page extent and printing go with them. Objects are created in the fixture's sketch with
 * chosen bounds, then a pass runs against fake drawing entries that record each call, and the
 * tests compare the record with an expected list. The page rectangle, trace rectangle and window
 * belong to the sketch and carry over from pass to pass. Print mode, scale and offset are globals
 * that the drawing reads, so the printing tests reset them when they end.
 */
#include "core/model/draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/model/classes.h"
#include "core/model/print_layout.h"
#include "core/model/selection.h"
#include "fake_draw.h"
#include "graph_fixture.h"

namespace {

using Call = std::pair<std::string, const SketchObject*>;

constexpr int32_t kTableClass = 17;  // the enumerator's name is taken by the class table itself
// Large enough to meet nearly all bounds used here, so the tests that pass it look at order and
// visibility rather than at clipping.
constexpr IntRect kEverywhere = {-1000, -1000, 1000, 1000};

class DrawPass : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        // The record is cleared after the base set-up, so it starts with the test's own calls.
        FakeDrawReset();
    }

    // Creates a shown object and then sets by hand what a computation would supply: the defined
    // flag and the bounds. Changing the visibility or the defined flag afterwards takes the object
    // out of drawing.
    SketchObject* Add(int32_t objClass, IntRect bounds = {10, 10, 20, 20})
    {
        const CreationRecord record = {.row = 0, .traced = 0, .visibility = kVisShown, .objClass = objClass,
                                       .lineStyle = 1, .kind = KindOfClass(objClass), .color = 0};
        uint16_t status = 0;
        SketchObject* object = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
        EXPECT_NE(object, nullptr);
        object->defined = 1;
        object->bounds = bounds;
        // Some classes have no outer box. Where there is one it gets the same bounds, because the
        // page extent is taken from it and would otherwise not follow the given rectangle.
        if (IntRect* outer = ObjOuterBox(object))
            *outer = bounds;
        return object;
    }

    // The drawing calls and selection pens in order; a pen shows as "pen+N" or "pen-N".
    static std::vector<Call> Calls()
    {
        std::vector<Call> calls;
        // Keeps just the entry and the object, which is enough to compare order. Tests that need
        // the box, the value or the print state read gFakeDrawCalls directly.
        for (const FakeDrawCall& call : gFakeDrawCalls) {
            if (call.entry == "RenderSelectionPen")
                calls.push_back({(call.on ? "pen+" : "pen-") + std::to_string(call.value), nullptr});
            else
                calls.push_back({call.entry, call.object});
        }
        return calls;
    }

    // Stays null in these tests: it is handed through to the recording fakes, which stand in for a
    // real drawing surface.
    GraphicsPort* port = nullptr;
};

// Objects are created in a mixed order, so the expected list shows that rings decide the order:
// pictures lie at the bottom and points on top. Of the fourteen objects ten are drawn; the two
// hidden ones, the undefined circle and the iteration rule leave no call.
TEST_F(DrawPass, DrawsEveryShownObjectOnceInRingOrder)
{
    SketchObject* first = Add(kClassPoint);
    SketchObject* hiddenByUser = Add(kClassPoint);
    hiddenByUser->visibility = kVisHiddenByUser;
    SketchObject* straight = Add(kClassStraight);
    SketchObject* circle = Add(kClassCircle);
    SketchObject* undefined = Add(kClassCircle);
    undefined->defined = 0;
    SketchObject* text = Add(kClassText);
    SketchObject* table = Add(kTableClass);
    SketchObject* axis = Add(kClassAxis);
    SketchObject* system = Add(kClassCoordSystem);
    SketchObject* interior = Add(kClassCircleInterior);
    SketchObject* picture = Add(kClassPicture);
    SketchObject* hiddenByProgram = Add(kClassPicture);
    hiddenByProgram->visibility = kVisHiddenByProgram;
    SketchObject* last = Add(kClassPoint);
    Add(kClassIterationRule);

    SkDraw(port, kEverywhere);

    // A new straight object or circle becomes the head of its ring; new free points go last.
    const std::vector<Call> expected = {
        {"RenderPicture", picture}, {"RenderCircleInterior", interior}, {"RenderCoordSystem", system},
        {"RenderAxis", axis},       {"RenderCircle", circle},           {"RenderStraight", straight},
        {"RenderTable", table},     {"RenderTextObject", text},         {"RenderPoint", first},
        {"RenderPoint", last},
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(DrawPass, DrawsWhatMeetsTheUpdateRectangleGrownBySeven)
{
    struct Case {
        IntRect update;
        IntRect bounds;
        bool drawn;
    };
    // Grown by 7 on each side this covers 93 to 207. Touching edges do not count as meeting, so a
    // left edge at 207 is out and 206 is in, and a bottom at 93 is out and 94 is in.
    const IntRect update = {100, 100, 200, 200};
    const Case cases[] = {
        {update, {110, 110, 120, 120}, true},
        {update, {207, 110, 217, 120}, false},  // its left edge touches the grown rectangle's right edge
        {update, {206, 110, 216, 120}, true},
        {update, {95, 80, 105, 93}, false},  // its bottom touches the grown rectangle's top
        {update, {95, 80, 105, 94}, true},
        // Sides near the 16-bit limits are not grown.
        {{-32761, 0, 0, 10}, {-32768, 0, -32761, 10}, false},
        {{-32760, 0, 0, 10}, {-32768, 0, -32766, 10}, true},
        {{0, 0, 10, 32760}, {0, 32760, 10, 32767}, false},
        {{0, 0, 10, 32759}, {0, 32765, 10, 32767}, true},
    };
    // At the limits, -32761 - 7 would be -32768, so that side stays and an object ending at -32761
    // only touches it. A side at -32760 does grow, to -32767, and meets an object ending at
    // -32766. Likewise 32760 stays, while 32759 grows to 32766.
    for (const Case& c : cases) {
        SketchObject* point = Add(kClassPoint, c.bounds);
        // Cleared after the object is created, so the count below holds this pass alone.
        FakeDrawReset();
        SkDraw(port, c.update);
        EXPECT_EQ(Calls().size(), c.drawn ? 1u : 0u) << c.bounds.left << "," << c.bounds.top;
        // Objects stay in the sketch, so each is hidden after its case to keep it out of the later
        // counts.
        point->visibility = kVisHiddenByProgram;
    }
}

TEST_F(DrawPass, OuterBoxCountsForTheExtentButNotForMeetingTheRectangle)
{
    // The bounds lie far from the update rectangle while the outer box covers it. The bounds
    // decide about drawing, so nothing is drawn, but the page extent still reaches 600.
    SketchObject* straight = Add(kClassStraight, {500, 500, 510, 510});
    *ObjOuterBox(straight) = {0, 0, 600, 600};
    SkDraw(port, {0, 0, 100, 100});
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(sketch->pageRect.left, 0);
    EXPECT_EQ(sketch->pageRect.right, 600);
}

TEST_F(DrawPass, MarksOfABeforeRingGoUnderneathItsObjects)
{
    SketchObject* plain = Add(kClassPoint);
    SketchObject* chosen = Add(kClassPoint);
    SelAdd(chosen);
    // All marks of the ring come before its first object, so the mark of the second point even
    // precedes the unselected first one. The pen is switched on and off around the marks and not
    // around the objects.
    SkDraw(port, kEverywhere);
    const std::vector<Call> expected = {
        {"pen+10", nullptr},     {"RenderPointSelection", chosen}, {"pen-10", nullptr},
        {"RenderPoint", plain},  {"RenderPoint", chosen},
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(DrawPass, MarksOfAnAfterRingFollowItsObjects)
{
    SketchObject* chosen = Add(kClassCircleInterior);
    SketchObject* plain = Add(kClassCircleInterior);
    SketchObject* point = Add(kClassPoint);
    SelAdd(chosen);
    // A new interior goes to the head of its ring, so plain is drawn before chosen. The marks
    // follow the last interior but still come before the point, which belongs to a later ring.
    SkDraw(port, kEverywhere);
    const std::vector<Call> expected = {
        {"RenderCircleInterior", plain}, {"RenderCircleInterior", chosen}, {"pen+2", nullptr},
        {"RenderCircleInteriorSelection", chosen}, {"pen-2", nullptr},      {"RenderPoint", point},
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(DrawPass, SelectedObjectOfAnInsteadRingIsDrawnOnlyByItsSelection)
{
    SketchObject* chosen = Add(kClassPicture);
    SketchObject* plain = Add(kClassPicture);
    SelAdd(chosen);
    chosen->objFlags |= 1;  // the hover highlight does not bring its plain drawing back
    // The selected picture gets no RenderPicture call: its selection drawing replaces it and comes
    // after the plain pictures.
    SkDraw(port, kEverywhere);
    const std::vector<Call> expected = {
        {"RenderPicture", plain},
        {"pen+1", nullptr},
        {"RenderPictureSelection", chosen},
        {"pen-1", nullptr},
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(DrawPass, HoverObjectsAreDrawnLastInTheirRingTheLastSetAsideFirst)
{
    SketchObject* circle = Add(kClassCircle);
    SketchObject* p1 = Add(kClassPoint);
    SketchObject* p2 = Add(kClassPoint);
    SketchObject* p3 = Add(kClassPoint);
    SketchObject* p4 = Add(kClassPoint);
    SketchObject* straight = Add(kClassStraight);
    for (SketchObject* o : {circle, p1, p2, p3})
        o->objFlags |= 1;
    // Points p1 and p2 are set aside and drawn after p4, in reverse order. p3 keeps its normal
    // place ahead of p4 although its flag is set too, so the flag alone does not promise a late
    // drawing. The circle is drawn within its own ring, before any point.
    SkDraw(port, kEverywhere);
    const std::vector<Call> expected = {
        {"RenderStraight", straight}, {"RenderCircle", circle}, {"RenderPoint", p3},
        {"RenderPoint", p4},          {"RenderPoint", p2},      {"RenderPoint", p1},
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(DrawPass, SelectionMarksSkipHiddenAndFarObjectsAndBracketThePenOnce)
{
    SketchObject* a = Add(kClassCircle);
    SketchObject* b = Add(kClassCircle);
    SketchObject* hidden = Add(kClassCircle);
    SketchObject* far = Add(kClassCircle, {700, 700, 710, 710});
    for (SketchObject* o : {a, b, hidden, far})
        SelAdd(o);
    hidden->visibility = kVisHiddenByUser;
    // The far circle misses the rectangle and the hidden one is skipped although both are
    // selected. The two that remain share one pen switch.
    SkDrawSelectionMarks(port, {0, 0, 100, 100}, 6);
    // Ring order: the newest circle is the head.
    const std::vector<Call> expected = {
        {"pen+6", nullptr},
        {"RenderCircleSelection", b},
        {"RenderCircleSelection", a},
        {"pen-6", nullptr},
    };
    EXPECT_EQ(Calls(), expected);
    FakeDrawReset();
    // The rectangle is not grown here: 5 + 7 = 12 would meet the circles, which begin at 10. With
    // no mark to draw, the pen is not switched at all.
    SkDrawSelectionMarks(port, {0, 0, 5, 5}, 6);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawPass, PendingTraceIsDrawnIntoTheTraceBufferOnce)
{
    ActivateSketch();
    // The window cuts the trace rectangle: the point reaches from 90 to 120, but only 90 to 100
    // lies inside.
    sketch->window = {0, 0, 100, 100};
    SketchObject* point = Add(kClassPoint, {90, 90, 120, 120});
    SelAdd(point);
    point->traced = 1;
    point->tracePending = 1;
    // Cleared after the set-up, so bit 13 below can only come from the drawing pass.
    gCmdDirtyMask = 0;
    SkDraw(port, kEverywhere);
    ASSERT_EQ(FakeDrawCallsOf("PortTraceObject").size(), 1u);
    EXPECT_EQ(FakeDrawCallsOf("PortTraceObject")[0].object, point);
    EXPECT_EQ(point->tracePending, 0);
    EXPECT_EQ(sketch->traceRect.left, 90);
    EXPECT_EQ(sketch->traceRect.right, 100);
    EXPECT_TRUE(gCmdDirtyMask & (1u << 13));

    // A second pending trace is drawn again, but bit 13 marks the change from an empty to a filled
    // trace rectangle, and that has already happened.
    gCmdDirtyMask = 0;
    FakeDrawReset();
    point->tracePending = 1;
    SkDraw(port, kEverywhere);
    EXPECT_EQ(FakeDrawCallsOf("PortTraceObject").size(), 1u);
    EXPECT_FALSE(gCmdDirtyMask & (1u << 13)) << "the trace rectangle was not empty before";

    // The pass cleared the pending flag, so another pass without setting it draws no trace.
    FakeDrawReset();
    SkDraw(port, kEverywhere);
    EXPECT_TRUE(FakeDrawCallsOf("PortTraceObject").empty());
}

TEST_F(DrawPass, TraceOutsideTheWindowLeavesTheTraceRectangleEmpty)
{
    ActivateSketch();
    sketch->window = {0, 0, 100, 100};
    SketchObject* point = Add(kClassPoint, {200, 200, 210, 210});
    gCmdDirtyMask = 0;
    // The trace is drawn even though it lies outside the window. Its cut with the window is empty,
    // so the trace rectangle does not grow and bit 13 stays clear.
    SkTraceObject(port, point);
    EXPECT_EQ(FakeDrawCallsOf("PortTraceObject").size(), 1u);
    EXPECT_TRUE(RectIsEmpty(sketch->traceRect));
    EXPECT_FALSE(gCmdDirtyMask & (1u << 13));
}

TEST_F(DrawPass, PageRectIsTheExtentOfShownDefinedObjects)
{
    Add(kClassPoint, {10, 20, 30, 40});
    Add(kClassCircle, {-50, 0, 0, 10});
    SketchObject* hidden = Add(kClassCircle, {-500, -500, 900, 900});
    hidden->visibility = kVisHiddenByUser;
    SketchObject* undefined = Add(kClassPicture, {-600, -600, 800, 800});
    undefined->defined = 0;
    // The extent does not depend on the update rectangle: a small one still gives the union of
    // both shown objects, from -50 to 30 across and 0 to 40 down. The hidden and the undefined
    // object are far larger and would show at once if they were counted.
    SkDraw(port, {0, 0, 5, 5});
    EXPECT_EQ(sketch->pageRect.left, -50);
    EXPECT_EQ(sketch->pageRect.top, 0);
    EXPECT_EQ(sketch->pageRect.right, 30);
    EXPECT_EQ(sketch->pageRect.bottom, 40);
    // The view timer is started when the extent changes, so the second pass, which finds the same
    // extent, leaves the count at 1.
    EXPECT_EQ(gFakePlatform.viewTimerCalls, 1);
    SkDraw(port, {0, 0, 5, 5});
    EXPECT_EQ(gFakePlatform.viewTimerCalls, 1) << "an unchanged extent starts no timer";
}

TEST_F(DrawPass, EmptyUpdateRectangleDrawsNothingAndKeepsThePageRect)
{
    Add(kClassPoint);
    const IntRect before = sketch->pageRect;
    // Left and right are equal, so the rectangle has no width. The pass has to return before it
    // computes the extent, because the page rectangle must keep its old value.
    SkDraw(port, {50, 50, 50, 80});
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(std::memcmp(&before, &sketch->pageRect, sizeof before), 0);
    EXPECT_EQ(gFakePlatform.viewTimerCalls, 0);
}

TEST_F(DrawPass, ScaledPassDrawsEveryShownObjectInRingOrderWithoutMarks)
{
    SketchObject* plain = Add(kClassPoint);
    SketchObject* chosen = Add(kClassPoint);
    SketchObject* hidden = Add(kClassPoint);
    hidden->visibility = kVisHiddenByUser;
    SketchObject* circle = Add(kClassCircle);
    Add(kClassCircle, {700, 700, 710, 710});  // outside the page
    SelAdd(chosen);
    // Set by hand because this pass reads the page rectangle and does not compute it. The circle
    // at 700 lies outside and is left out.
    sketch->pageRect = {0, 0, 100, 100};
    SkDrawScaled(port, {0, 0, 100, 100}, nullptr);
    // The chosen point is drawn like the plain one: this pass has no selection marks and no pens.
    const std::vector<Call> expected = {{"RenderCircle", circle}, {"RenderPoint", plain}, {"RenderPoint", chosen}};
    EXPECT_EQ(Calls(), expected);
    EXPECT_TRUE(FakeDrawCallsOf("RenderSelectionPen").empty());
    EXPECT_EQ(sketch->pageRect.right, 100) << "only the screen pass sets the page rectangle";
    EXPECT_EQ(gFakePlatform.viewTimerCalls, 0);
}

TEST_F(DrawPass, PicturePassDrawsTheSelectedObjectsInGroups)
{
    Add(kClassPoint, {10, 10, 20, 20});
    SketchObject* chosen = Add(kClassPoint, {30, 30, 40, 40});
    SketchObject* outside = Add(kClassPoint, {80, 80, 90, 90});
    SelAdd(chosen);
    SelAdd(outside);
    sketch->pageRect = {0, 0, 100, 100};
    gFakePlatform.hasView = true;
    // The view is taken over as the sketch's window and limits the picture, so the selected point
    // at 80 falls outside 60 and is dropped. The first point is in view but not selected.
    gFakePlatform.viewRect = {0, 0, 60, 60};
    SkPrintDraw(port);
    EXPECT_EQ(gFakePlatform.refreshViewCalls, 1);
    EXPECT_EQ(sketch->window.right, 60);
    // Each drawn object sits between its own begin and end call, and the begin call carries the
    // object's box.
    const std::vector<Call> expected = {
        {"BeginMetafileGroup", chosen}, {"RenderPoint", chosen}, {"EndMetafileGroup", chosen}};
    EXPECT_EQ(Calls(), expected);
    const IntRect box = gFakeDrawCalls[0].box;
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.bottom, 40);
    EXPECT_EQ(sketch->pageRect.right, 100);
}

TEST(RingMarkModes, FollowTheRings)
{
    const RingMarkMode expected[] = {kMarksInstead, kMarksAfter,  kMarksAfter, kMarksInstead, kMarksBefore,
                                     kMarksBefore,  kMarksInstead, kMarksAfter, kMarksAfter,   kMarksBefore};
    // Rings count from 1, so the list is read with ring - 1 and entry 0 of the table is not
    // checked. The tests above show modes in use: pictures in ring 1, interiors in ring 2 and
    // points in ring 10.
    for (int32_t ring = 1; ring < kDrawRingCount; ring++)
        EXPECT_EQ(kRingMarkModes[ring], expected[ring - 1]) << ring;
}

class PrintPages : public DrawPass {
protected:
    // Print state is global and would change the scale and offset of tests that run later, so it
    // goes back to the screen values before the base class cleans up.
    void TearDown() override
    {
        gPrintMode = 0;
        gPrintScale = 1.0;
        gPrintOffset = {0, 0};
        DrawPass::TearDown();
    }

    PrintSettings Settings()
    {
        PrintSettings settings{};
        PrintSettingsInit(&settings);
        // These numbers fix the results below: at a scale of 6.25 a page holds 4800 / 6.25 = 768
        // by 6000 / 6.25 = 960 sketch units.
        settings.resolution = 600;
        settings.printableWidth = 4800;
        settings.printableHeight = 6000;
        return settings;
    }
};

TEST_F(PrintPages, ScaleOfASketchAndOfPageSetup)
{
    sketch->pageRect = {0, 0, 1000, 700};
    PrintSettings settings = Settings();
    PrintBegin(sketch, 7, &settings);
    EXPECT_EQ(gPrintMode, 1);
    EXPECT_EQ(gPrintValue, 7);
    EXPECT_EQ(gPrintScale, 6.25);
    // A width of 1000 needs two pages of 768, and a height of 700 fits in one of 960, so the grid
    // has two pages.
    EXPECT_EQ(PrintPageCount(sketch, settings), 2);
    // Without a sketch, or without settings in the page setup call further down, the scale falls
    // back to 1.
    PrintComputeScale(nullptr, &settings);
    EXPECT_EQ(gPrintScale, 1.0);
    PrintFromPageSetup(&settings);
    EXPECT_EQ(gPrintScale, 6.0);
    PrintFromPageSetup(nullptr);
    EXPECT_EQ(gPrintScale, 1.0);
    EXPECT_EQ(gPrintMode, 0);
    EXPECT_EQ(FakeDrawCallsOf("SetupUIMetrics").size(), 1u);
}

TEST_F(PrintPages, PageIsDrawnWithItsOffsetAndPrintModeBack)
{
    Add(kClassPoint, {10, 10, 20, 20});  // on the first page only
    SketchObject* onSecond = Add(kClassPoint, {600, 100, 610, 110});
    sketch->pageRect = {0, 0, 1000, 700};
    PrintSettings settings = Settings();
    PrintComputeScale(sketch, &settings);
    settings.pageNumber = 2;
    // Another sketch is made current to show that drawing a page switches to the printed sketch
    // and then gives the caller's sketch back.
    Sketch* other = SkCreate(0, nullptr);
    ASSERT_NE(other, nullptr);
    SetCurrentSketch(other, nullptr);
    FakeDrawReset();
    PrintDrawPageGuides(sketch, port, settings);
    EXPECT_EQ(gCurrentSketch, other);
    // Print mode is on only while the page is drawn, as the recorded call below shows, but the
    // offset keeps the value of the last page.
    EXPECT_EQ(gPrintMode, 0);
    // Adding -488 moves the second point from 600 to 112, onto the page, and the first from 10 to
    // -478, off it. The 130 is half of what a height of 700 leaves of 960.
    EXPECT_EQ(gPrintOffset.x, -488);
    EXPECT_EQ(gPrintOffset.y, 130);
    ASSERT_EQ(gFakeDrawCalls.size(), 3u);
    EXPECT_EQ(gFakeDrawCalls[0].entry, "BeginPageDrawing");
    EXPECT_EQ(gFakeDrawCalls[0].value, 2);
    const FakeDrawCall& drawn = gFakeDrawCalls[1];
    EXPECT_EQ(drawn.entry, "RenderPoint");
    EXPECT_EQ(drawn.object, onSecond);
    EXPECT_EQ(drawn.printMode, 1);
    EXPECT_EQ(drawn.printScale, 6.25);
    EXPECT_EQ(drawn.printOffset.x, -488);
    EXPECT_EQ(drawn.printOffset.y, 130);
    EXPECT_EQ(gFakeDrawCalls[2].entry, "EndPageDrawing");
    EXPECT_EQ(gFakeDrawCalls[2].value, 2);
    // The other sketch is current again at this point, so the fixture's sketch must take its place
    // before it is freed.
    SetCurrentSketch(sketch, nullptr);
    SkFree(other);
}

TEST_F(PrintPages, PageOutsideTheGridIsNotDrawn)
{
    sketch->pageRect = {0, 0, 1000, 700};
    PrintSettings settings = Settings();
    PrintComputeScale(sketch, &settings);
    FakeDrawReset();
    // Pages count from 1 and this grid has two, so 0, 3 and -1 are refused without even a begin
    // call.
    for (int32_t page : {0, 3, -1}) {
        settings.pageNumber = page;
        PrintDrawPageGuides(sketch, port, settings);
    }
    EXPECT_TRUE(gFakeDrawCalls.empty());
    // An empty page rectangle gives no pages at all, so page 1 is refused as well.
    sketch->pageRect = kRectEmpty;
    settings.pageNumber = 1;
    EXPECT_EQ(PrintPageCount(sketch, settings), 0);
    PrintDrawPageGuides(sketch, port, settings);
    EXPECT_TRUE(gFakeDrawCalls.empty());
}

TEST_F(PrintPages, EndRestoresScreenScaleAndRecomputesEveryObject)
{
    SketchObject* point = Add(kClassPoint);
    sketch->pageRect = {0, 0, 1000, 700};
    PrintSettings settings = Settings();
    PrintBegin(sketch, 1, &settings);
    settings.pageNumber = 1;
    PrintDrawPageGuides(sketch, port, settings);
    // Read after the page is drawn, so the difference of one belongs to PrintEnd alone.
    const int32_t before = point->recomputeCount;
    // Ending the print must undo scale, offset, mode and value together; the objects are then
    // recomputed for the screen.
    PrintEnd(sketch);
    EXPECT_EQ(gPrintMode, 0);
    EXPECT_EQ(gPrintValue, 0);
    EXPECT_EQ(gPrintScale, 1.0);
    EXPECT_EQ(gPrintOffset.x, 0);
    EXPECT_EQ(gPrintOffset.y, 0);
    EXPECT_EQ(point->recomputeCount, before + 1);
    EXPECT_EQ(FakeDrawCallsOf("SetupUIMetrics").size(), 1u);
}

TEST_F(PrintPages, ExtentFallsBackToTheParentsOfACoordinateSystem)
{
    SketchObject* xAxis = Add(kClassAxis, {10, 10, 16, 16});
    SketchObject* yAxis = Add(kClassAxis, {90, 40, 96, 46});
    const CreationRecord record = {.row = 65, .traced = 0, .visibility = kVisShown,
                                   .objClass = kClassCoordSystem, .lineStyle = 1, .kind = 34, .color = 0};
    uint16_t status = 0;
    // The system needs its two axes as parents, which Add cannot pass, so it is created directly.
    SketchObject* system =
        CreateObjectWithStyle(record, nullptr, HandleList({xAxis, yAxis}), 0, nullptr, &status, false);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->row, 65);
    system->defined = 1;
    // An empty rectangle gives the system no extent of its own, and the axes are hidden below.
    // What remains is the union of the axes' bounds, from 10, 10 to 96, 46, reached through the
    // shown system.
    system->bounds = {0, 0, 0, 0};
    *ObjOuterBox(system) = {0, 0, 0, 0};
    xAxis->visibility = kVisHiddenByUser;
    yAxis->visibility = kVisHiddenByUser;

    EXPECT_TRUE(PrintSketchExtent(false));
    EXPECT_EQ(sketch->pageRect.left, 10);
    EXPECT_EQ(sketch->pageRect.top, 10);
    EXPECT_EQ(sketch->pageRect.right, 96);
    EXPECT_EQ(sketch->pageRect.bottom, 46);
    EXPECT_EQ(gPrintMode, 0);

    // With the system hidden too, nothing leads to the axes any more, and false reports that there
    // is no extent.
    system->visibility = kVisHiddenByUser;
    EXPECT_FALSE(PrintSketchExtent(false));
}

TEST_F(PrintPages, PrintedExtentTakesTheTracesInTheWindow)
{
    Add(kClassPoint, {10, 10, 20, 20});
    sketch->window = {0, 0, 300, 300};
    sketch->traceRect = {100, 100, 400, 400};
    // The traces count only inside the window, so 100 to 400 is cut to 100 to 300. Joined with the
    // point this gives 10 to 300.
    EXPECT_TRUE(PrintSketchExtent(false));
    EXPECT_EQ(sketch->pageRect.left, 10);
    EXPECT_EQ(sketch->pageRect.right, 300);
    EXPECT_EQ(sketch->pageRect.bottom, 300);
    SkDraw(port, kEverywhere);
    EXPECT_EQ(sketch->pageRect.right, 20) << "the screen extent leaves traces out";
}

TEST_F(PrintPages, CompareExtentsPutsThePageRectBack)
{
    Add(kClassPoint, {10, 10, 20, 20});
    // Four different sides that match no object, so a page rectangle that was not restored would
    // be noticed.
    sketch->pageRect = {1, 2, 3, 4};
    IntRect unclipped;
    IntRect clipped;
    EXPECT_TRUE(PrintCompareExtents(sketch, &unclipped, &clipped));
    EXPECT_EQ(unclipped.left, 10);
    EXPECT_EQ(clipped.right, 20);
    EXPECT_EQ(sketch->pageRect.left, 1);
    EXPECT_EQ(sketch->pageRect.bottom, 4);
}

}  // namespace
