// Analytic measures: the numbers and forms of coordinates and equations, the
// exact texts their templates give, refreshing in place and rebuilding, and
// memory failures while a text is built.
#include "core/values/analytic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/units.h"
#include "core/geometry/axis.h"
#include "core/model/ui_metrics.h"
#include "core/text/name_layout.h"
#include "core/text/layout_symbol.h"
#include "core/text/text_objects.h"
#include "core/text/value_format.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "fake_text.h"
#include "../geometry/point_fixture.h"
#include "../text/text_fixture.h"
#include "core/model/constructions.h"

namespace {


// Fixture that places objects by graph coordinates, measures them against one coordinate system
// and reads back the text built for them. The coordinate system in `system` is shared by the
// helpers, which look it up when called, so a test may replace it before it builds its objects.
class AnalyticTest : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        // The core has to be running before any object is made; the assertion stops the setup here
        // if it did not start.
        ASSERT_TRUE(core.started);
        FakeTextReset();
        gUIMetrics = kScreenUIMetrics;
        // Values are expected with two decimals and angles with one, as in "(1.00, 90.0deg)". The
        // exact texts below depend on these settings.
        sketch->prefs.precisions[2] = 2;
        sketch->prefs.precisions[1] = 1;
        sketch->prefs.angleUnit = kUnitDegrees;
        // Sketch y grows downwards, so graph y is subtracted in At. With this origin and 50 per
        // unit, the graph point (1.5, -2) lies at (200 + 75, 300 + 100) = (275, 400).
        system = CoordSystem({200, 300}, 50, 50);
    }

    CoreScope core;
    SketchObject* system = nullptr;

    // Sketch position of a graph point.
    RealPoint At(double gx, double gy) const
    {
        const CoordSystemClassData* cs = CoordData(system);
        return {cs->origin.x + gx * cs->xUnit, cs->origin.y - gy * cs->yUnit};
    }

    // The parent order matters: LabelOf finds the measured object at parent 0 and the coordinate
    // system at parent 1.
    SketchObject* Measure(int32_t row, SketchObject* measured) { return Make(row, {measured, system}); }

    SketchObject* PointAt(double gx, double gy)
    {
        const RealPoint p = At(gx, gy);
        return Free(p.x, p.y);
    }

    SketchObject* LineThrough(RealPoint a, RealPoint b) { return Straight(kRowLine, At(a.x, a.y), At(b.x, b.y)); }

    // The radius is scaled by the x unit alone, so it is the radius in graph units only while both
    // axes have the same unit. The ellipse test therefore passes its sketch radius to Circle
    // directly.
    SketchObject* CircleAt(double gx, double gy, double radius)
    {
        return Circle(At(gx, gy), radius * CoordData(system)->xUnit);
    }

    static LayoutNode* ChoiceOf(SketchObject* text) { return TextData(text)->root; }

    // The index of the shown alternative counts from 1, which is why the form test adds 1 to the
    // distance from the group's first form.
    static int32_t Shown(SketchObject* text)
    {
        int32_t index = 0;
        LayChoiceGetShown(ChoiceOf(text), &index);
        return index;
    }

    // The label the label module gives the object, as plain text.
    static std::string Label(SketchObject* object)
    {
        Tree label(LayBuildObjectLabel(object, nullptr, 0, 0));
        return label ? Plain(label.get()) : std::string();
    }

    // The measured object, the horizontal axis and the vertical axis.
    SketchObject* LabelOf(SketchObject* text, int32_t which)
    {
        if (which == 0)
            return ObjParent(text, 0);
        for (uint16_t i = 0; i < 2; ++i) {
            SketchObject* axis = ObjParent(ObjParent(text, 1), i);
            // Here 1 asks for the horizontal axis and 2 for the vertical one. The axis is chosen
            // by its flag, so the order of the system's parents does not matter.
            if ((AxisData(axis)->horizontal != 0) == (which == 1))
                return axis;
        }
        return nullptr;
    }

    static std::string Markup(SketchObject* object)
    {
        Tree label(LayBuildObjectLabel(object, nullptr, 0, 0));
        return label ? Write(label.get()) : std::string();
    }

    // The pattern with @A, @X and @Y replaced by the labels.
    std::string Expand(const std::string& pattern, SketchObject* measured)
    {
        SketchObject* horizontal = nullptr;
        SketchObject* vertical = nullptr;
        for (uint16_t i = 0; i < 2; ++i) {
            SketchObject* axis = ObjParent(system, i);
            (AxisData(axis)->horizontal ? horizontal : vertical) = axis;
        }
        std::string out;
        for (size_t i = 0; i < pattern.size(); ++i) {
            // An @ at the very end has no letter after it and is copied as it stands.
            if (pattern[i] != '@' || i + 1 == pattern.size()) {
                out += pattern[i];
                continue;
            }
            const char c = pattern[++i];
            // Any letter other than A or X gives the vertical axis, so a mistyped placeholder
            // shows up as a wrong label and not as an error.
            out += Label(c == 'A' ? measured : c == 'X' ? horizontal : vertical);
        }
        return out;
    }

    // Entry n of the value-slot list, which holds one pointer per entry.
    static intptr_t SlotEntry(SketchObject* text, size_t n)
    {
        uint16_t count = 0;
        ListHandle list = TextData(text)->valueSlots;
        // The count is in units of four bytes while an entry is as wide as a pointer. With
        // eight-byte pointers, entry 16 needs 17 * 8 = 136 bytes, a count of at least 34. A
        // missing or shorter list gives -1.
        if (!list || ListCount(list, &count) == 0 || 4u * count < (n + 1) * sizeof(void*))
            return -1;
        intptr_t entry = 0;
        // The bytes are copied because the list's storage is not typed as pointers. The caller
        // decides whether the entry is a node or a plain number, such as the angle unit.
        std::memcpy(&entry, ListEntries(list) + 2 * n, sizeof entry);
        return entry;
    }

    // Entry n must exist and hold a text node, since it is used as a pointer without a further
    // check.
    static std::string SlotText(SketchObject* text, size_t n)
    {
        return Text(reinterpret_cast<LayoutNode*>(SlotEntry(text, n)));
    }

    // Advances of every character and symbol in the tree.
    static int32_t TextWidth(const LayoutNode* node)
    {
        int32_t width = 0;
        if (node->nodeClass == kLayText)
            width += gFakeText.advance * static_cast<int32_t>(Text(node).size());
        if (node->nodeClass == kLaySymbol)
            width += gFakeText.symbolAdvance;
        // Only the shown alternative takes up room. Falling through to the loop over the children
        // would add the widths of the hidden ones too.
        if (node->nodeClass == kLayChoice) {
            LayoutNode* shown = LayChoiceGetShown(node, nullptr);
            return shown ? TextWidth(shown) : 0;
        }
        for (const LayoutNode* child = node->firstChild; child; child = child->nextSibling)
            width += TextWidth(child);
        return width;
    }

    // The markup of the shown alternative: what the text shows.
    static std::string Shows(SketchObject* text)
    {
        // Restricts the output to the shown alternative, where the template would otherwise be
        // written with its other forms.
        LayWriteOptions options{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWriteShownChoice};
        return Write(ChoiceOf(text), &options);
    }
};

// Placeholders of the expected texts: @A the measured object's label, @X and
// @Y the axes' labels, as the label module gives them.
struct TextCase {
    const char* name;
    int32_t row;
    RealPoint a, b;  // a point; a straight's two points; a circle's centre and (radius, 0)
    // Number of the expected form, counted over all templates: 0 coordinates, 1 polar, 2 to 4
    // lines, 5 to 8 circles. The test turns it into an index within its group.
    int32_t form;
    const char* shows;
};

// The rows cover the cases that pick another form or drop a part. The line through (0, 1) and (1,
// 3) has slope 2 and intercept 1, giving "2.00@X+1.00"; slope -1 with intercept 0 shrinks to
// "-@X".
const TextCase kTextCases[] = {
    {"coordinates", kRowCoordinates, {1.5, -2}, {}, 0, "@A: (1.50, -2.00)"},
    {"polar_up", kRowPolar, {0, 1}, {}, 1, "@A: (1.00, 90.0deg)"},
    // The origin has no angle: 0 at the plain precision.
    {"polar_origin", kRowPolar, {0, 0}, {}, 1, "@A: (0.00, 0.00deg)"},
    {"polar_left", kRowPolar, {-1, 0}, {}, 1, "@A: (1.00, 180.0deg)"},
    {"polar_down", kRowPolar, {0, -2}, {}, 1, "@A: (2.00, -90.0deg)"},
    {"slope", kRowLineEquation, {0, 1}, {1, 3}, 2, "@A: @Y = 2.00@X+1.00"},
    {"slope_minus_one", kRowLineEquation, {0, 0}, {1, -1}, 2, "@A: @Y = -@X"},
    {"horizontal", kRowLineEquation, {0, 2}, {3, 2}, 4, "@A: @Y = 2.00"},
    {"vertical", kRowLineEquation, {-1, 0}, {-1, 3}, 3, "@A: @X = -1.00"},
    // Coinciding points still give the vertical form.
    {"vertical_degenerate", kRowLineEquation, {-1, 2}, {-1, 2}, 3, "@A: @X = -1.00"},
    {"circle_off_axes", kRowCircleEquation, {1, -1}, {2, 0}, 5, "@A: ((@X-1.00)^2)+((@Y+1.00)^2) = (2.00^2)"},
    {"circle_on_y", kRowCircleEquation, {0, 1}, {2, 0}, 6, "@A: (@X^2)+((@Y-1.00)^2) = (2.00^2)"},
    {"circle_on_x", kRowCircleEquation, {1, 0}, {2, 0}, 7, "@A: ((@X-1.00)^2)+(@Y^2) = (2.00^2)"},
    {"circle_at_origin", kRowCircleEquation, {0, 0}, {2, 0}, 8, "@A: (@X^2)+(@Y^2) = (2.00^2)"},
};

class AnalyticText : public AnalyticTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(AnalyticText, ShowsTheFormOfItsTemplate)
{
    const TextCase& c = GetParam();
    // The row decides how the case's points are read: one point, two points on a line, or a centre
    // with the radius in b.x.
    SketchObject* measured = c.row == kRowCoordinates || c.row == kRowPolar ? PointAt(c.a.x, c.a.y)
                             : c.row == kRowLineEquation                    ? LineThrough(c.a, c.b)
                                                                            : CircleAt(c.a.x, c.a.y, c.b.x);
    SketchObject* text = Measure(c.row, measured);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(ChoiceOf(text), nullptr);
    ASSERT_EQ(ChoiceOf(text)->nodeClass, kLayChoice);
    int32_t first = 0, last = 0;
    AnalyticFormGroup(c.form, &first, &last);
    // The horizontal line has form 4 in the group that starts at 2, so alternative 4 - 2 + 1 = 3
    // must be shown.
    EXPECT_EQ(Shown(text), c.form - first + 1);
    EXPECT_EQ(LayChoiceCount(ChoiceOf(text)), last - first + 1);
    EXPECT_EQ(Plain(ChoiceOf(text)), Expand(c.shows, measured));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, AnalyticText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& c) { return std::string(c.param.name); });

TEST_F(AnalyticTest, CircleOnTheXAxisPutsItsValuesInSlotsFAndG)
{
    SketchObject* text = Measure(kRowCircleEquation, CircleAt(1, 0, 2));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SlotText(text, 16), "-1.00");  // %f: -h
    EXPECT_EQ(SlotText(text, 19), "2.00");   // %g: the radius in units
    // The number after T is the length of that run. The values "-1.00" and "2.00" stand in runs of
    // their own, apart from the fixed text around them, so they can be rewritten singly.
    EXPECT_EQ(Shows(text), "<H<H" + Markup(LabelOf(text, 0)) + "<T2x: >><+<H<T1x(>" + Markup(LabelOf(text, 1)) +
                               "<T5x-1.00><T1x)>><T1x2>><T1x+><+" + Markup(LabelOf(text, 2)) +
                               "<T1x2>><T3x = ><+<T4x2.00><T1x2>>>");
}

TEST_F(AnalyticTest, AxesOfDifferentUnitsGiveTheEllipseForm)
{
    // Replaces the fixture's system before anything is measured. The sketch radius 80 is then 80 /
    // 40 = 2 x units and 80 / 20 = 4 y units, the two values checked below.
    system = CoordSystem({100, 100}, 40, 20);
    SketchObject* text = Measure(kRowCircleEquation, Circle(At(0, 0), 80));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Shown(text), 5);
    EXPECT_EQ(SlotText(text, 31), "2.00");  // %k: the radius in x units
    EXPECT_EQ(SlotText(text, 34), "4.00");  // %l: in y units
    SketchObject* circle = ObjParent(text, 0);
    // The centre at the origin leaves both offsets blank, but the parentheses around the axis
    // labels stay, unlike in the circle form for the origin.
    EXPECT_EQ(Plain(ChoiceOf(text)),
              Expand("@A: (((@X)^2)/(2.00^2))+(((@Y)^2)/(4.00^2)) = 1", circle));
}

TEST_F(AnalyticTest, WidthFollowsTheFixedMetrics)
{
    SketchObject* text = Measure(kRowCoordinates, PointAt(1.5, -2));
    ASSERT_NE(text, nullptr);
    const std::string shown = Plain(ChoiceOf(text));
    // A coordinate text holds no symbols, so its width is the character count times the fixed
    // advance. The bounds add the caption margin on both sides.
    EXPECT_EQ(ChoiceOf(text)->width, gFakeText.advance * static_cast<int32_t>(shown.size()));
    IntPoint margin{static_cast<int16_t>(gUIMetrics.captionMarginX), static_cast<int16_t>(gUIMetrics.captionMarginY)};
    EXPECT_EQ(text->bounds.right - text->bounds.left, 2 * margin.x + ChoiceOf(text)->width);
}

TEST_F(AnalyticTest, LineFormsSwitchTheShownAlternativeInPlace)
{
    SketchObject* line = LineThrough({0, 1}, {1, 3});
    SketchObject* text = Measure(kRowLineEquation, line);
    ASSERT_NE(text, nullptr);
    // Kept to compare addresses: the same root after a recompute means the text was refreshed and
    // not built anew.
    LayoutNode* built = ChoiceOf(text);
    // The line starts in the first alternative and the steps lead to 3, 2 and 1, so each step has
    // to switch. The last line, through (0, 0) and (2, 1), has slope 0.5 and no intercept to show.
    const struct {
        RealPoint a, b;
        int32_t shown;
        const char* shows;
    } steps[] = {
        {{0, 2}, {3, 2}, 3, "@A: @Y = 2.00"},
        {{-1, 0}, {-1, 3}, 2, "@A: @X = -1.00"},
        {{0, 0}, {2, 1}, 1, "@A: @Y = 0.50@X"},
    };
    for (const auto& step : steps) {
        SetStraight(line, At(step.a.x, step.a.y), At(step.b.x, step.b.y));
        RecomputeObject(text, nullptr, true);
        EXPECT_EQ(ChoiceOf(text), built);
        EXPECT_EQ(Shown(text), step.shown);
        EXPECT_EQ(Plain(ChoiceOf(text)), Expand(step.shows, line));
    }
}

TEST_F(AnalyticTest, ChangedAngleUnitRebuildsThePolarText)
{
    SketchObject* point = PointAt(0, 1);
    SketchObject* text = Measure(kRowPolar, point);
    ASSERT_NE(text, nullptr);
    LayoutNode* degrees = ChoiceOf(text);
    // This entry of the slot list holds the unit itself as a number, not a pointer to a node.
    EXPECT_EQ(SlotEntry(text, kAnalyticUnitEntry), kUnitDegrees);
    RecomputeObject(text, nullptr, true);
    EXPECT_EQ(ChoiceOf(text), degrees);  // same unit: refreshed only

    // The point stays where it is, so the changed unit alone must cause the rebuild.
    sketch->prefs.angleUnit = kUnitRadians;
    RecomputeObject(text, nullptr, true);
    // Only the old address is compared; the old tree may be gone by now and must not be read.
    EXPECT_NE(ChoiceOf(text), degrees);
    EXPECT_EQ(SlotEntry(text, kAnalyticUnitEntry), kUnitRadians);
    // In radians the angle reads as a multiple of pi.
    EXPECT_EQ(Plain(ChoiceOf(text)), Expand("@A: (1.00, 0.5pi radians)", point));
    // TextWidth adds characters and symbols separately, so the check also holds if pi is set as a
    // symbol with its own advance.
    EXPECT_EQ(ChoiceOf(text)->width, TextWidth(ChoiceOf(text)));
}

TEST_F(AnalyticTest, BusyTextIsNotComputed)
{
    SketchObject* text = Measure(kRowCoordinates, PointAt(1, 1));
    ASSERT_NE(text, nullptr);
    const std::string before = Plain(ChoiceOf(text));
    // The point moves before the text is marked busy, so a compute that ignored the mark would
    // change the text and fail the comparison.
    Move(ObjParent(text, 0), At(3, 3).x, At(3, 3).y);
    TextData(text)->rebuilding = 1;
    RecomputeObject(text, nullptr, true);
    EXPECT_EQ(Plain(ChoiceOf(text)), before);
    TextData(text)->rebuilding = 0;
    RecomputeObject(text, nullptr, true);
    EXPECT_EQ(Plain(ChoiceOf(text)), Expand("@A: (3.00, 3.00)", ObjParent(text, 0)));
}

TEST_F(AnalyticTest, UndefinedParentLeavesTheTextUndefined)
{
    SketchObject* point = PointAt(1, 1);
    SketchObject* text = Measure(kRowCoordinates, point);
    ASSERT_NE(text, nullptr);
    LayoutNode* built = ChoiceOf(text);
    point->defined = 0;
    RecomputeObject(text, nullptr, true);
    EXPECT_EQ(text->defined, 0);
    // Losing a parent clears only the defined flag; the built tree stays in place.
    EXPECT_EQ(ChoiceOf(text), built);
}

TEST_F(AnalyticTest, BuildingUnderMemoryFailuresRecoversAtTheNextCompute)
{
    SketchObject* circle = CircleAt(1, 0, 2);
    // Worked out before the failing runs start, so building the expected labels cannot be hit by a
    // failure itself.
    const std::string expected = Expand("@A: ((@X-1.00)^2)+(@Y^2) = (2.00^2)", circle);
    SketchObject* text = nullptr;
    RunWithAllocFailures(
        [&] {
            ListHandle parents = 0;
            if (!ListNew(2, 2, &parents))
                return;
            ListEntries(parents)[0] = circle->handle;
            ListEntries(parents)[1] = system->handle;
            text = CreateFromRow(kRowCircleEquation, parents);
            if (text)
                RecomputeObject(text, nullptr, true);
        },
        [&](bool fired) {
            // Creation may fail as a whole, either at the parent list or at the object, and then
            // there is nothing to check.
            if (!text)
                return;
            ASSERT_NE(ChoiceOf(text), nullptr);
            // A failed build leaves the empty text, a failed string its old
            // contents; the next compute shows the values.
            if (fired)
                RecomputeObject(text, nullptr, true);
            // The root is checked for its class only after the recovery, because a failed build
            // may leave another kind of node there. Without a failure, the first compute alone
            // must have given the full text.
            ASSERT_EQ(ChoiceOf(text)->nodeClass, kLayChoice);
            EXPECT_EQ(Plain(ChoiceOf(text)), expected);
            DeleteObject(text, true, true);
            // Cleared because the next run may return before it creates a text, and the check
            // would then use the deleted one.
            text = nullptr;
        }, true);
}

TEST_F(AnalyticTest, RefreshUnderMemoryFailuresShowsTheNewValues)
{
    SketchObject* point = PointAt(1, 1);
    SketchObject* text = Measure(kRowCoordinates, point);
    ASSERT_NE(text, nullptr);
    double x = 1;
    RunWithAllocFailures(
        [&] {
            // Each run moves the point to a new x, 2.00 in the first run, so a string left over
            // from an earlier run cannot pass for the new one.
            x += 1;
            Move(point, At(x, 1).x, At(x, 1).y);
            RecomputeObject(text, nullptr, true);
        },
        [&](bool fired) {
            // A string that could not be rewritten shows its new value at the next compute.
            if (fired)
                RecomputeObject(text, nullptr, true);
            char buffer[64];
            // Only x varies between runs. The number goes into the pattern first, and Expand then
            // puts in the point's label.
            std::snprintf(buffer, sizeof buffer, "@A: (%.2f, 1.00)", x);
            EXPECT_EQ(Plain(ChoiceOf(text)), Expand(buffer, point));
        }, true);
}

}  // namespace
