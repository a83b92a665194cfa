/*
 * Exercises the panes that show and edit the properties of one object. PropBuildPanes loads an
 * object into the global gPropertySet, a test edits the fields as a user would, PropApplyLive may
 * push changes while the panes are open, and PropApplyPanes then commits with true or takes back
 * with false before PropFreePanes releases them. The fixture fills gCurrentSketch with a wide
 * range of objects, which the tests look up by class, kind or row. Results are checked in the
 * object's own data, in the stored bytes of the sketch and in its newest undo record. Further
 * tests run the whole dialog with a scripted sheet or repeat the sequence with failing
 * allocations.
 */
#include "core/interaction/property_panes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../files/every_row_sketch.h"
#include "core/geometry/curves.h"
#include "core/geometry/iteration.h"
#include "core/geometry/transform_dialogs.h"
#include "core/interaction/commands.h"
#include "core/model/object_list.h"
#include "core/model/undo.h"
#include "core/text/descriptions.h"
#include "core/text/labels.h"
#include "core/text/markup.h"
#include "core/text/tables.h"
#include "core/values/measurements.h"
#include "core/values/parameters.h"
#include "fail_heap.h"
#include "panes_fixture.h"

namespace {

// Holds a sketch with many kinds of object, a parameter and one iteration rule that has images.
// The objects belong to the sketch; the two members only point at them.
class PropertyPanesTest : public PanesTest {
protected:
    void SetUp() override
    {
        PanesTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // stop by itself before it builds on a sketch that may be unusable.
        if (HasFatalFailure())
            return;
        EveryRowBuilder builder;
        ASSERT_EQ(builder.Build(), "") << "rows not built";
        parameter = builder.pool[6];
        // An iteration in use: a point mapped to a midpoint, three deep.
        SketchObject* a = BuilderPoint(300, 300);
        SketchObject* b = BuilderPoint(500, 340);
        SketchObject* midpoint = BuilderMake(kBuilderRowMidpoint, {BuilderMake(kBuilderRowSegment, {a, b})});
        // The pre-image comes first and its image after it, so one pre-image with one map needs
        // two entries. Each step halves the distance to b, which stays put: x runs 300, 400, 450,
        // 475.
        SketchObject* objects[] = {a, midpoint};
        IterMade made{};
        rule = IterCreate({.objects = objects, .depthParameter = nullptr, .preImageCount = 1, .mapCount = 1,
                           .depth = 3, .finalOnly = false, .nonPointOnly = false, .tabulate = false,
                           .random = false, .preview = false},
                          &made);
        ASSERT_NE(rule, nullptr);
    }

    void TearDown() override
    {
        // Panes live in a global and would outlast a test that stopped at a failed assertion. Many
        // tests have already freed them by now, so PropFreePanes must accept a second call.
        PropFreePanes();
        PanesTest::TearDown();
    }

    // Gives the first match in the sketch's list order, or null when nothing fits, so repeated
    // lookups yield the same object as long as the list does not change.
    static SketchObject* Find(const std::function<bool(const SketchObject*)>& fits)
    {
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
            if (fits(o))
                return o;
        return nullptr;
    }

    static SketchObject* OfClass(int32_t objClass)
    {
        return Find([objClass](const SketchObject* o) { return o->objClass == objClass; });
    }

    static SketchObject* OfKind(int32_t kind)
    {
        return Find([kind](const SketchObject* o) { return o->kind == kind; });
    }

    // Null when the pane was not built, either because it does not apply to the object or because
    // the build failed.
    static ControlField* Pane(int32_t pane) { return gPropertySet.panes[pane]; }

    SketchObject* parameter = nullptr;
    SketchObject* rule = nullptr;
};

// What a user might change on each pane, for the Cancel runs.
void ChangeEverything(SketchObject* object, PropertySet* set)
{
    if (ControlField* f = set->panes[kPaneObject]) {
        f[2].value.whole = !f[2].value.whole;
        f[6].value.whole = !f[6].value.whole;
    }
    if (ControlField* f = set->panes[kPaneLabel]) {
        std::strcpy(f[0].value.text, "Typed");
        f[1].value.whole = !f[1].value.whole;
        f[3].value.whole = !f[3].value.whole;
    }
    if (ControlField* f = set->panes[kPanePlot]) {
        f[0].value.whole += 7;
        f[1].value.whole = !f[1].value.whole;
        // Moving the start down keeps it below the end, so the rule for equal ends does not come
        // into play.
        f[3].value.real -= 2;
    }
    if (ControlField* f = set->panes[kPaneValue]) {
        // The remainders keep both choices in range, precision in 0 to 5 and name mode in 0 to 3;
        // a 5 wraps round to 0.
        f[0].value.whole = (f[0].value.whole + 1) % 6;
        f[1].value.whole = (f[1].value.whole + 1) % 4;
        f[2].value.real += 3;
    }
    if (ControlField* f = set->panes[kPaneIteration]) {
        // Only a rule in use changes depth: the every-row rules have no images.
        uint16_t images = 0;
        // The object may be the rule, one of its images or a table of it; a null result leaves the
        // count at 0 and the depth alone.
        if (const SketchObject* rule = PropIterationRule(object))
            ListCount(rule->children, &images);
        if (images > 0)
            f[0].value.whole += 1;
        f[1].value.whole = !f[1].value.whole;
        f[3].value.whole = 1;
    }
    if (ControlField* f = set->panes[kPaneParameter]) {
        f[0].value.real -= 1;
        f[5].value.whole = !f[5].value.whole;
    }
    if (ControlField* f = set->panes[kPaneTable])
        f[0].value.whole = !f[0].value.whole;
    // The sheet runs the live apply after each page save.
    PropApplyLive(set);
}

// Every pane of every object: loading and applying unchanged, or loading,
// changing and cancelling, leaves the stored sketch byte for byte as it was.
TEST_F(PropertyPanesTest, UnchangedApplyAndCancelLeaveTheStoredSketchAsItWas)
{
    // One object hidden by the user and one by the program are included because opening the panes
    // shows a hidden object, and both states have to come back exactly.
    SketchObject* hidden = OfClass(kClassPoint);
    SetObjectHidden(hidden, kVisHiddenByUser, false);
    SketchObject* programHidden = OfClass(kClassCircle);
    SetObjectHidden(programHidden, kVisHiddenByProgram, false);
    std::vector<bool> paneSeen(kPropPaneCount, false);
    // The list is copied before any panes are opened, so the loop below does not walk the sketch's
    // links while objects are being applied.
    std::vector<SketchObject*> objects;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        objects.push_back(o);
    // A description names the objects it mentions the first time it is made,
    // which moves the sketch's label counters: make them all once first.
    for (SketchObject* o : objects)
        MemFree(DescObjectSentence(o, 0));
    for (SketchObject* o : objects) {
        for (bool ok : {true, false}) {
            // The snapshot is taken anew for each pass, so a difference is reported for the object
            // and the button that caused it.
            const std::vector<uint8_t> before = Stored();
            UndoRecord* newest = gCurrentSketch->undoNewest;
            ASSERT_TRUE(PropBuildPanes(o, 0));
            for (int32_t pane = 0; pane < kPropPaneCount; ++pane)
                if (Pane(pane))
                    paneSeen[pane] = true;
            if (!ok)
                ChangeEverything(o, &gPropertySet);
            PropApplyPanes(ok);
            PropFreePanes();
            const std::vector<uint8_t> after = Stored();
            EXPECT_EQ(FirstDifference(after, before), "")
                << "row " << o->row << " class " << o->objClass << (ok ? " applied" : " cancelled");
            // An unchanged OK and a Cancel must both leave no undo step, or the user would meet an
            // Undo that does nothing.
            EXPECT_EQ(gCurrentSketch->undoNewest, newest) << "row " << o->row;
        }
    }
    // Without this check the test would still pass if a pane were not built for any object.
    for (int32_t pane : {kPaneObject, kPaneLabel, kPanePlot, kPaneValue, kPaneIteration, kPaneParameter, kPaneTable})
        EXPECT_TRUE(paneSeen[pane]) << "pane " << pane << " never built";
}

TEST_F(PropertyPanesTest, PanesApplyByClassKindAndRow)
{
    struct Case {
        const char* what;
        SketchObject* object;
        std::vector<int32_t> panes;
    };
    SketchObject* table = Find([](const SketchObject* o) { return KindIsA(o->kind, kKindMeasurementTable); });
    SketchObject* iterTable = Find([](const SketchObject* o) { return o->row == kRowIterationTable; });
    // Parameters and functions share the calculation class, so a plain calculation is found by
    // ruling out both.
    SketchObject* calc = Find([](const SketchObject* o) {
        return o->objClass == kClassCalculation && CalcData(o)->kind == kExprCalculation && !ParamIsParameter(o);
    });
    SketchObject* function = Find([](const SketchObject* o) {
        return o->objClass == kClassCalculation && CalcData(o)->kind != kExprCalculation;
    });
    const Case cases[] = {
        {"point", OfClass(kClassPoint), {kPaneObject, kPaneLabel}},
        {"caption", OfClass(kClassText), {kPaneObject}},
        {"measurement", OfClass(kClassMeasurement), {kPaneObject, kPaneLabel, kPaneValue}},
        {"function plot", OfKind(kKindFunctionPlot), {kPaneObject, kPanePlot, kPaneLabel}},
        {"calculation", calc, {kPaneObject, kPaneLabel, kPaneValue}},
        // A function's form is not a calculation's: no Value pane.
        {"function", function, {kPaneObject, kPaneLabel}},
        {"parameter", parameter, {kPaneObject, kPaneLabel, kPaneValue, kPaneParameter}},
        {"iteration rule", OfClass(kClassIterationRule), {kPaneObject, kPaneIteration}},
        {"iterated image", OfClass(kClassIteratedImage), {kPaneObject, kPaneIteration}},
        {"table", table, {kPaneObject, kPaneTable}},
        // A table of iterations is no measurement table.
        {"iteration table", iterTable, {kPaneObject, kPaneIteration}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.object, nullptr) << c.what;
        std::vector<int32_t> applying;
        for (int32_t pane = 0; pane < kPropPaneCount; ++pane)
            if (PropPaneApplies(c.object, pane))
                applying.push_back(pane);
        std::vector<int32_t> expected = c.panes;
        // The panes found come in rising number; sorting lets a row name its panes in any order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(applying, expected) << c.what;
    }
}

TEST_F(PropertyPanesTest, AButtonGetsThePaneOfItsTypeOnly)
{
    SketchObject* button = OfClass(kClassButton);
    if (!button)
        GTEST_SKIP() << "no action button row";
    const int32_t own = PropButtonPane(button);
    EXPECT_GE(own, kPaneAnimate);
    EXPECT_LE(own, kPanePresent);
    // Each button pane in the range is tried, so a button that also got another type's pane would
    // fail.
    for (int32_t pane = kPaneAnimate; pane <= kPanePresent; ++pane)
        EXPECT_EQ(PropPaneApplies(button, pane), pane == own) << pane;
}

// A measurement normally has a Value pane as well; being a given of a tool takes it away.
TEST_F(PropertyPanesTest, AToolsGivenShowsOnlyObjectAndLabel)
{
    SketchObject* given = OfClass(kClassMeasurement);
    gCurrentSketch->givens = static_cast<ToolGiven*>(MemAlloc(sizeof(ToolGiven), kMemZero));
    gCurrentSketch->givens[0] = {.object = given, .kind = given->kind};
    gCurrentSketch->givenCount = 1;
    // The index points into the sketch's givens, and -1 marks an object that is not a given. Both
    // sides of the link are set by hand here.
    given->givenIndex = 0;
    std::vector<int32_t> applying;
    for (int32_t pane = 0; pane < kPropPaneCount; ++pane)
        if (PropPaneApplies(given, pane))
            applying.push_back(pane);
    EXPECT_EQ(applying, (std::vector<int32_t>{kPaneObject, kPaneLabel}));
    ASSERT_TRUE(PropBuildPanes(given, 0));
    ControlField* f = Pane(kPaneObject);
    // Shown without kFieldEnabled: the user can see the two boxes but not change them.
    EXPECT_EQ(f[2].flags, kFieldShown);
    EXPECT_EQ(f[6].flags, kFieldShown);
    ASSERT_NE(f[7].value.text, nullptr);
    EXPECT_NE(std::strstr(f[7].value.text, "is a given object in this tool's construction."), nullptr)
        << f[7].value.text;
    EXPECT_EQ(Pane(kPaneValue), nullptr);
    PropApplyPanes(false);
    given->givenIndex = -1;
}

// Opening shows the object, so closing has to work out what to put back. Cancel drops a changed
// box and restores the old state. OK with the box untouched keeps who hid it, while a box that was
// changed gives kVisShown or kVisHiddenByUser and one undo step.
TEST_F(PropertyPanesTest, AHiddenObjectShowsWhileOpenAndGetsItsStateBack)
{
    struct Case {
        int32_t hiddenAs;
        bool ok;
        int32_t checked;  // the Hidden box at OK; -1 as loaded
        int32_t after;
        bool undoStep;
    };
    const Case cases[] = {
        {kVisHiddenByUser, false, -1, kVisHiddenByUser, false},
        {kVisHiddenByProgram, false, 0, kVisHiddenByProgram, false},
        {kVisHiddenByUser, true, -1, kVisHiddenByUser, false},
        // A program-hidden object left checked stays program-hidden.
        {kVisHiddenByProgram, true, -1, kVisHiddenByProgram, false},
        {kVisHiddenByUser, true, 0, kVisShown, true},
        {kVisShown, true, 1, kVisHiddenByUser, true},
    };
    SketchObject* point = OfClass(kClassPoint);
    for (const Case& c : cases) {
        SetObjectHidden(point, c.hiddenAs, false);
        // Taken after the state is set up, so that only a step made by the panes counts.
        UndoRecord* newest = gCurrentSketch->undoNewest;
        ASSERT_TRUE(PropBuildPanes(point, 0));
        EXPECT_EQ(point->visibility, kVisShown) << "shown while open";
        EXPECT_EQ(Pane(kPaneObject)[2].value.whole, c.hiddenAs != 0);
        // With -1 the box stays as loaded, which is how a user who did not touch it leaves it.
        if (c.checked >= 0)
            Pane(kPaneObject)[2].value.whole = c.checked;
        PropApplyPanes(c.ok);
        PropFreePanes();
        EXPECT_EQ(point->visibility, c.after) << c.hiddenAs << " ok " << c.ok;
        EXPECT_EQ(gCurrentSketch->undoNewest != newest, c.undoStep) << c.hiddenAs << " ok " << c.ok;
        EXPECT_FALSE(point->visibility != 0 && SelIsSelected(point)) << "a hidden object is deselected";
    }
}

// Blank text is taken as a wish to hide the label, not to erase it: three spaces turn the label
// off, and the stored text stays "Pq".
TEST_F(PropertyPanesTest, ALabelTypedBlankUnchecksShowLabel)
{
    SketchObject* point = OfClass(kClassPoint);
    ASSERT_EQ(LabelSetUserText(point, "Pq", false), kStatusOk);
    LabelSetVisible(point, true, nullptr, false);
    ASSERT_TRUE(PropBuildPanes(point, 0));
    ControlField* f = Pane(kPaneLabel);
    EXPECT_STREQ(f[0].value.text, "Pq");
    EXPECT_EQ(f[1].value.whole, 1);
    std::strcpy(f[0].value.text, "   ");
    PropApplyPanes(true);
    EXPECT_FALSE(LabelIsShown(point));
    EXPECT_STREQ(GetObjectLabel(point, 0, nullptr), "Pq") << "the text itself stays";
}

TEST_F(PropertyPanesTest, ATypedLabelIsStoredBoundedAndShown)
{
    SketchObject* point = OfClass(kClassPoint);
    ASSERT_TRUE(PropBuildPanes(point, 0));
    ControlField* f = Pane(kPaneLabel);
    EXPECT_EQ(f[0].upper, kPropTextSize);
    // Fills the buffer to its last place, with kPropTextSize - 1 characters and the terminator.
    // The label keeps just kLabelTextMax of them, so the cut is made when the text is stored.
    std::memset(f[0].value.text, 'x', kPropTextSize - 1);
    f[0].value.text[kPropTextSize - 1] = '\0';
    f[1].value.whole = 1;
    PropApplyPanes(true);
    int32_t length = 0;
    GetObjectLabel(point, 0, &length);
    EXPECT_EQ(length, kLabelTextMax);
    EXPECT_EQ(LabelGetState(point), kLabelTyped);
    EXPECT_TRUE(LabelIsShown(point));
}

TEST_F(PropertyPanesTest, TypingALabelCouplesTheValueNameMode)
{
    SketchObject* m = OfClass(kClassMeasurement);
    // The coupling works on a name mode that is still automatic, so the measurement is put into
    // that state before its panes load.
    MeasSetNameAuto(m);
    ASSERT_TRUE(PropBuildPanes(m, 0));
    ASSERT_NE(Pane(kPaneValue), nullptr);
    std::strcpy(Pane(kPaneLabel)[0].value.text, "len");
    // The change passes from one pane to another through the live apply: text in the Label pane
    // sets the name mode in the Value pane, and emptying it sets the mode to the value alone.
    PropApplyLive(&gPropertySet);
    EXPECT_EQ(Pane(kPaneValue)[1].value.whole, kMeasNameLabel);
    Pane(kPaneLabel)[0].value.text[0] = '\0';
    PropApplyLive(&gPropertySet);
    EXPECT_EQ(Pane(kPaneValue)[1].value.whole, kMeasNameValueOnly);
    // A mode the user chose is not overridden by typing.
    Pane(kPaneValue)[1].value.whole = kMeasNameValueOnly;
    std::strcpy(Pane(kPaneLabel)[0].value.text, "w");
    PropApplyLive(&gPropertySet);
    EXPECT_EQ(Pane(kPaneValue)[1].value.whole, kMeasNameValueOnly);
    PropApplyPanes(true);
    EXPECT_EQ(MeasData(m)->nameMode, kMeasNameValueOnly);
    EXPECT_STREQ(GetObjectLabel(m, 0, nullptr), "w");
}

// A domain of no length cannot be plotted, so the end is moved one past the start: 2.5 and 2.5 are
// stored as 2.5 and 3.5.
TEST_F(PropertyPanesTest, EqualDomainEndsBecomeStartAndStartPlusOne)
{
    SketchObject* plot = OfKind(kKindFunctionPlot);
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(PropBuildPanes(plot, 0));
    ControlField* f = Pane(kPanePlot);
    EXPECT_LE(f[3].value.real, f[4].value.real);
    EXPECT_EQ(f[0].upper, gPreferences.maxSamples);
    f[3].value.real = 2.5;
    f[4].value.real = 2.5;
    UndoRecord* newest = gCurrentSketch->undoNewest;
    PropApplyPanes(true);
    EXPECT_EQ(CurveData(plot)->tMin, 2.5);
    EXPECT_EQ(CurveData(plot)->tMax, 3.5);
    EXPECT_NE(gCurrentSketch->undoNewest, newest) << "the old domain is undoable";
    // Replaying one undo step must bring back the old start, which shows that the domain was saved
    // before it was overwritten.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_NE(CurveData(plot)->tMin, 2.5);
}

TEST_F(PropertyPanesTest, AnAngleDomainIsShownInTheSketchsAngleUnit)
{
    SketchObject* plot = OfKind(kKindFunctionPlot);
    // This mode makes the plot's parameter an angle, which is stored in radians but shown in the
    // sketch's unit: 3.14159 appears as 180.
    CurveData(plot)->mode = kCurveRofTheta;
    CurveData(plot)->tMin = 0;
    CurveData(plot)->tMax = 3.1415926535898;
    gCurrentSketch->prefs.angleUnit = 1;  // degrees
    ASSERT_TRUE(PropBuildPanes(plot, 0));
    ControlField* f = Pane(kPanePlot);
    EXPECT_NEAR(f[3].value.real, 0, 1e-9);
    EXPECT_NEAR(f[4].value.real, 180, 1e-9);
    char caption[kPropTextSize];
    PropParamLabelText(caption, plot);
    EXPECT_STREQ(caption, "Domain (in degrees):");
    UndoRecord* newest = gCurrentSketch->undoNewest;
    PropApplyPanes(true);
    PropFreePanes();
    // The comparison is exact on purpose. Turning the end into degrees and back could alter its
    // last digits, so an end the user left alone must not be written again.
    EXPECT_EQ(CurveData(plot)->tMax, 3.1415926535898) << "ends left alone are not rounded";
    EXPECT_EQ(gCurrentSketch->undoNewest, newest);
    ASSERT_TRUE(PropBuildPanes(plot, 0));
    Pane(kPanePlot)[3].value.real = 90;
    // Equal ends are spread in the shown unit, not in radians: 90 and 90 become 90 and 91 degrees,
    // stored as about 1.5708 and 1.5882.
    Pane(kPanePlot)[4].value.real = 90;
    PropApplyPanes(true);
    EXPECT_NEAR(CurveData(plot)->tMin, 3.1415926535898 / 2, 1e-12);
    EXPECT_NEAR(CurveData(plot)->tMax, 91 * 3.1415926535898 / 180, 1e-12);
}

// The Plot pane's record gives the caption between the domain's ends: the
// plotted function's variable between two signs "less or equal".
TEST_F(PropertyPanesTest, ThePlotPaneNamesTheVariableBetweenTheDomainsEnds)
{
    SketchObject* plot = OfKind(kKindFunctionPlot);
    ASSERT_TRUE(PropBuildPanes(plot, 0));
    auto* function = static_cast<SketchObject*>(Pane(kPanePlot)[2].value.pointer);
    ASSERT_EQ(function, ObjParent(plot, 0));
    const int32_t form = CalcData(function)->kind;
    // The variable of each form of function: x, y, theta (symbol 0x71), r.
    const struct {
        int32_t form;
        const char* caption;
    } kCases[] = {{0, "<H<!A3><T2x  ><T1xx><T2x  ><!A3>>"}, {1, "<H<!A3><T2x  ><T1xy><T2x  ><!A3>>"},
                  {2, "<H<!A3><T2x  ><!71><T2x  ><!A3>>"}, {3, "<H<!A3><T2x  ><T1xr><T2x  ><!A3>>"}};
    for (const auto& c : kCases) {
        // The form is changed in the live function to reach all four captions with one plot, so
        // the loop is followed by putting the old form back.
        CalcData(function)->kind = c.form;
        LayoutNode* caption = XformDefaultParam(7, Pane(kPanePlot));
        ASSERT_NE(caption, nullptr) << c.form;
        // The first call has no buffer and returns the length; the second writes into a string of
        // that size.
        std::string text(LayNodeToTemplate(caption, nullptr, nullptr), '\0');
        LayNodeToTemplate(caption, text.data(), nullptr);
        EXPECT_EQ(text, c.caption);
        // The caller owns the caption and frees it.
        LayNodeFree(caption);
    }
    CalcData(function)->kind = form;
    PropApplyPanes(false);
    // A locus has no function: no caption.
    ASSERT_TRUE(PropBuildPanes(OfKind(kKindLocus), 0));
    EXPECT_EQ(XformDefaultParam(7, Pane(kPanePlot)), nullptr);
    PropApplyPanes(false);
}

// A label can be shown while its field loads empty, here through the derived state. An empty field
// then means that nothing was typed, unlike a text that was loaded and blanked.
TEST_F(PropertyPanesTest, ALabelThatLoadedEmptyIsNotTurnedOff)
{
    SketchObject* point = OfClass(kClassPoint);
    LabelSetVisible(point, true, nullptr, false);
    LabelSetState(point, kLabelDerived);
    ASSERT_TRUE(PropBuildPanes(point, 0));
    EXPECT_STREQ(Pane(kPaneLabel)[0].value.text, "");
    PropApplyPanes(true);
    EXPECT_TRUE(LabelIsShown(point));
}

// The value is put straight into the field, past any limit the control has, so the clamping under
// test is the one in PropApplyPanes. One value is small, the other 50 above the maximum.
TEST_F(PropertyPanesTest, SampleCountsAreClampedWhenApplied)
{
    SketchObject* plot = OfKind(kKindFunctionPlot);
    for (int32_t typed : {3, gPreferences.maxSamples + 50}) {
        ASSERT_TRUE(PropBuildPanes(plot, 0));
        Pane(kPanePlot)[0].value.whole = typed;
        PropApplyPanes(true);
        PropFreePanes();
        EXPECT_GE(CurveData(plot)->count, kCurveMinSamples);
        EXPECT_LE(CurveData(plot)->count, gPreferences.maxSamples);
    }
}

TEST_F(PropertyPanesTest, ValuePaneSetsPrecisionNameAndParameterValue)
{
    ASSERT_TRUE(PropBuildPanes(parameter, 0));
    ControlField* f = Pane(kPaneValue);
    EXPECT_EQ(f[2].flags, kFieldShown | kFieldEnabled);
    EXPECT_EQ(f[2].value.real, ParamGetValue(parameter));
    EXPECT_EQ(f[3].value.whole, 0);
    f[0].value.whole = 5;
    f[2].value.real = 4.25;
    f[1].value.whole = kMeasNameValueOnly;
    PropApplyPanes(true);
    EXPECT_EQ(MeasData(parameter)->precision, 5);
    EXPECT_EQ(MeasData(parameter)->nameMode, kMeasNameValueOnly);
    EXPECT_EQ(ParamGetValue(parameter), 4.25);
}

// This pane writes to the rule while it is still open, so Cancel has to undo work already done:
// the depth goes from 3 to 5 at the live apply and back to 3.
TEST_F(PropertyPanesTest, CancellingTheIterationPanePutsTheRuleBack)
{
    // A copy by value, since the rule's own data is changed by the live apply.
    const IterRuleClassData before = *IterRuleData(rule);
    ASSERT_TRUE(PropBuildPanes(rule, 0));
    ControlField* f = Pane(kPaneIteration);
    EXPECT_EQ(f[0].value.whole, before.depth);
    EXPECT_GE(f[0].upper, 2);
    f[0].value.whole = before.depth + 2;
    f[1].value.whole = !before.finalOnly;
    PropApplyLive(&gPropertySet);
    EXPECT_EQ(IterRuleData(rule)->depth, before.depth + 2) << "applied live";
    PropApplyPanes(false);
    EXPECT_EQ(IterRuleData(rule)->depth, before.depth);
    EXPECT_EQ(IterRuleData(rule)->finalOnly, before.finalOnly);
    // The test edits neither the seed nor the random setting; they are compared because rebuilding
    // the images must not alter them for good.
    EXPECT_EQ(IterRuleData(rule)->seed, before.seed);
    EXPECT_EQ(IterRuleData(rule)->random, before.random);
}

TEST_F(PropertyPanesTest, ParameterAndTablePanesApply)
{
    ASSERT_TRUE(PropBuildPanes(parameter, 0));
    ControlField* f = Pane(kPaneParameter);
    f[0].value.real = -4;
    f[1].value.real = 9;
    // Setting this field turns the continuous setting off, as the last check on the values shows.
    f[5].value.whole = 1;
    PropApplyPanes(true);
    PropFreePanes();
    ParamAnimationValues values{};
    ParamGetAnimation(parameter, &values, false);
    EXPECT_EQ(values.low, -4);
    EXPECT_EQ(values.high, 9);
    EXPECT_FALSE(values.continuous);

    SketchObject* table = Find([](const SketchObject* o) { return KindIsA(o->kind, kKindMeasurementTable); });
    const int32_t live = TableData(table)->live;
    ASSERT_TRUE(PropBuildPanes(table, 0));
    EXPECT_EQ(Pane(kPaneTable)[0].value.whole, live != 0);
    // The new value is the opposite of the stored one. Both sides are compared as true or false,
    // so the test does not depend on which nonzero number means live.
    Pane(kPaneTable)[0].value.whole = live == 0;
    PropApplyPanes(true);
    EXPECT_EQ(TableData(table)->live != 0, live == 0);
}

// A pick happens in two steps: PropPickAccept returns the function to run next, and
// PropDialogRefresh then loads the new object. With Shift the Label pane stays for a point;
// without Shift, or for a caption, which has no Label pane, the form goes back to pane 0.
TEST_F(PropertyPanesTest, PickingWithShiftKeepsThePaneThatStillApplies)
{
    SketchObject* m = OfClass(kClassMeasurement);
    SketchObject* point = OfClass(kClassPoint);
    SketchObject* caption = OfClass(kClassText);
    struct Case {
        SketchObject* next;
        bool shift;
        int32_t pane;
    };
    const Case cases[] = {{point, true, kPaneLabel}, {point, false, 0}, {caption, true, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(PropBuildPanes(m, kPaneLabel));
        CmdSetShiftMode(c.shift);
        gPropertySet.activePane = kPaneLabel;
        std::strcpy(Pane(kPaneLabel)[0].value.text, "m1");
        EXPECT_EQ(PropPickAccept(&gPropertySet, c.next), PropDialogRefresh);
        EXPECT_EQ(PropDialogRefresh(&gPropertySet), 1);
        // Shift is a global mode, so it is cleared in each row once the refresh has used it.
        CmdSetShiftMode(false);
        EXPECT_STREQ(GetObjectLabel(m, 0, nullptr), "m1") << "the old object was applied";
        EXPECT_EQ(gPropertySet.activePane, c.pane);
        EXPECT_EQ(Pane(kPaneObject)[0].value.pointer, c.next);
        EXPECT_EQ(Pane(kPaneValue), nullptr) << "panes that stop applying are freed";
        PropApplyPanes(false);
        PropFreePanes();
        // The row stored "m1" on the measurement; a provisional label lets the next row start
        // without a typed one.
        LabelSetState(m, kLabelProvisional);
    }
}

TEST_F(PropertyPanesTest, ARunAppliesOnOkAndRemembersThePane)
{
    SketchObject* m = OfClass(kClassMeasurement);
    sheets.sheet = [](PropertySet* set, SheetApplyFn apply) {
        std::strcpy(set->panes[kPaneLabel][0].value.text, "run");
        apply(set);
        set->activePane = kPaneValue;
        return true;
    };
    // Cleared so that the flag seen after the run was set by the run itself.
    SetDocumentModified(document, 0);
    int32_t nothing = -1;
    // The measurement has no Iteration pane, which makes this an unusable start pane.
    EXPECT_NE(PropDialogRun(m, kPaneIteration, &nothing), 0);
    ASSERT_EQ(sheets.runs.size(), 1u);
    EXPECT_EQ(sheets.runs[0].kind, kDialogProperties);
    EXPECT_EQ(sheets.runs[0].helpTopic, 6);
    EXPECT_EQ(sheets.runs[0].firstPane, 0) << "a start pane that does not apply falls back to 0";
    EXPECT_EQ(nothing, 0);
    // The pane that was active when the sheet closed is kept for later, not the one it opened on.
    EXPECT_EQ(gPropLastPane, kPaneValue);
    EXPECT_STREQ(GetObjectLabel(m, 0, nullptr), "run");
    EXPECT_EQ(document->modified, 1);
    // The run frees its own panes, so the global set is empty again once it returns.
    for (int32_t pane = 0; pane < kPropPaneCount; ++pane)
        EXPECT_EQ(gPropertySet.panes[pane], nullptr);

    sheets.sheet = [](PropertySet* set, SheetApplyFn) {
        std::strcpy(set->panes[kPaneLabel][0].value.text, "gone");
        return false;
    };
    EXPECT_EQ(PropDialogRun(m, kPaneValue, &nothing), 0);
    EXPECT_EQ(sheets.runs[1].firstPane, kPaneValue);
    // A cancelled run returns 0 and sets this output to 1; the run ended with OK gave a nonzero
    // result and 0 here.
    EXPECT_EQ(nothing, 1);
    EXPECT_STREQ(GetObjectLabel(m, 0, nullptr), "run");
    gPropLastPane = 0;
}

// A failing allocation while the panes are applied leaves the label either
// typed or as loaded, never emptied.
TEST_F(PropertyPanesTest, AFailingAllocationDuringApplyLeavesTheObjectAppliedOrAsLoaded)
{
    SketchObject* point = OfClass(kClassPoint);
    ASSERT_EQ(LabelSetUserText(point, "an old long label", false), kStatusOk);
    const std::string typed(40, 'k');  // longer than the block keeps inline
    // Taken after the old label is set, so it is the state a failed apply has to match.
    const std::vector<uint8_t> loaded = Stored();
    RunWithAllocFailures(
        [&] {
            if (PropBuildPanes(point, 0)) {
                std::strcpy(Pane(kPaneLabel)[0].value.text, typed.c_str());
                PropApplyPanes(true);
            } else {
                // After a failed build, cancelling must still work on a set that may be empty or
                // half filled.
                PropApplyPanes(false);
            }
            PropFreePanes();
        },
        [&](bool) {
            const std::string label = GetObjectLabel(point, 0, nullptr);
            EXPECT_TRUE(label == typed || label == "an old long label") << label;
            // Both the old and the new text were typed, so this state must hold whichever of them
            // survived.
            EXPECT_EQ(LabelGetState(point), kLabelTyped);
            EXPECT_EQ(point->visibility, kVisShown);
            if (label != typed) {
                // When the new label did not take, nothing else in the sketch may have changed
                // either.
                EXPECT_EQ(FirstDifference(Stored(), loaded), "") << "as loaded";
            }
            // Puts the long label back for the next pass, because a pass that succeeded has
            // replaced it.
            ASSERT_EQ(LabelSetUserText(point, "an old long label", false), kStatusOk);
        });
}

// Each change under failing allocations: the value after the run is either
// the typed one or the loaded one.
TEST_F(PropertyPanesTest, FailingAllocationsLeaveEachChangeMadeOrUnmade)
{
    // One row describes a change to one number: how to type it, how to read the stored result and
    // how to undo it by hand.
    struct Case {
        const char* what;
        SketchObject* object;
        int32_t pane;
        std::function<void(ControlField*)> change;
        std::function<double()> read;
        double typed;
        std::function<void(double)> reset;  // back to the loaded value for the next run
    };
    SketchObject* plot = OfKind(kKindFunctionPlot);
    const double tMax = CurveData(plot)->tMax;
    const Case cases[] = {
        {"domain start", plot, kPanePlot, [](ControlField* f) { f[3].value.real = -7.5; f[4].value.real = 6; },
         [plot] { return CurveData(plot)->tMin; }, -7.5,
         [plot, tMax](double v) {
             CurveData(plot)->tMin = v;
             CurveData(plot)->tMax = tMax;
         }},
        {"parameter value", parameter, kPaneValue, [](ControlField* f) { f[2].value.real = 8.75; },
         [this] { return ParamGetValue(parameter); }, 8.75,
         [this](double v) { ParamSetValue(parameter, v, false); }},
        {"animation low", parameter, kPaneParameter, [](ControlField* f) { f[0].value.real = -3; },
         [this] {
             ParamAnimationValues v{};
             ParamGetAnimation(parameter, &v, false);
             return v.low;
         },
         -3,
         [this](double v) {
             ParamAnimationValues a{};
             ParamGetAnimation(parameter, &a, false);
             a.low = v;
             ParamSetAnimation(parameter, a);
         }},
    };
    for (const Case& c : cases) {
        // Read once before the passes, so a change that slipped through in one pass cannot become
        // the expected value of the next.
        const double loaded = c.read();
        RunWithAllocFailures(
            [&] {
                if (PropBuildPanes(c.object, 0)) {
                    c.change(Pane(c.pane));
                    PropApplyPanes(true);
                }
                PropFreePanes();
            },
            [&](bool) {
                const double now = c.read();
                // Exact comparison works because -7.5, 8.75 and -3 have exact binary forms. A
                // third value would mean a change that was half made.
                EXPECT_TRUE(now == c.typed || now == loaded) << c.what << " " << now;
                c.reset(loaded);
            });
    }
}

// The build shows a hidden object before it is known whether all panes can be made, so a build
// that fails midway must hide it again as the user had it.
TEST_F(PropertyPanesTest, ABuildThatCannotAllocateLeavesTheObjectAlone)
{
    SketchObject* m = OfClass(kClassMeasurement);
    SetObjectHidden(m, kVisHiddenByUser, false);
    RunWithAllocFailures(
        [&] {
            if (PropBuildPanes(m, 0)) {
                EXPECT_EQ(m->visibility, kVisShown);
                PropApplyPanes(false);
            }
            PropFreePanes();
        },
        [&](bool) {
            EXPECT_EQ(m->visibility, kVisHiddenByUser);
            // Checked after passes that built the panes as well as after those that could not: no
            // pointer may stay behind in either case.
            for (int32_t pane = 0; pane < kPropPaneCount; ++pane)
                EXPECT_EQ(gPropertySet.panes[pane], nullptr);
        });
}

TEST_F(PropertyPanesTest, ToolSketchPanesOfferTheToolsChoices)
{
    SketchObject* point = OfClass(kClassPoint);
    SketchObject* system = OfClass(kClassCoordSystem);
    ASSERT_NE(system, nullptr);
    // Two givens are set up by hand, a point and a coordinate system. The segment is left out, so
    // it stands for an ordinary object of the tool.
    gCurrentSketch->givens = static_cast<ToolGiven*>(MemAlloc(2 * sizeof(ToolGiven), kMemZero));
    gCurrentSketch->givens[0] = {.object = point, .kind = point->kind};
    gCurrentSketch->givens[1] = {.object = system, .kind = system->kind};
    gCurrentSketch->givenCount = 2;
    gCurrentSketch->toolObjectCount = 1;
    point->givenIndex = 0;
    system->givenIndex = 1;
    struct Case {
        SketchObject* object;
        int32_t text;
        int32_t showState;
    };
    SketchObject* segment = OfClass(kClassStraight);
    const Case cases[] = {{point, 82, kFieldShown}, {system, 83, kFieldShown}, {segment, 81, kFieldShown | kFieldEnabled}};
    for (const Case& c : cases) {
        ASSERT_TRUE(PropBuildPanes(c.object, 0));
        ControlField* label = Pane(kPaneLabel);
        ASSERT_NE(label, nullptr);
        // The choice text depends on the object's part in the tool: 82 for the given point, 83 for
        // the given coordinate system and 81 for an object that is not a given.
        EXPECT_EQ(label[4].value.whole, c.text);
        EXPECT_EQ(label[2].flags, kFieldShown) << "no style in a tool";
        if (c.object != segment) {
            EXPECT_EQ(label[1].flags, c.showState);
        }
        PropApplyPanes(false);
        PropFreePanes();
    }
    // Both objects are unlinked from the givens again, and the count is cleared below, so teardown
    // meets objects in their usual state.
    point->givenIndex = system->givenIndex = -1;
    gCurrentSketch->toolObjectCount = 0;
}

}  // namespace
