// A teacher's sessions with the whole program, from an empty sketch and only
// through what a user touches: the toolbox, clicks and drags in the sketch,
// menu items and keys, and the dialogs. The document is checked afterwards
// and each scenario leaves pictures of the main window in the build folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <numbers>

#include "core/geometry/iteration.h"
#include "core/geometry/marks.h"
#include "core/model/units.h"
#include "core/text/editor_platform.h"
#include "shell/calc_dialog.h"
#include "shell/iterate_dlg.h"
#include "shell/transform_dlg.h"
#include "scenario_fixture_a.h"

namespace {

// AB is horizontal and 300 long, and C lies 200 away from its line, so the area is 30000. The
// other sides are about 244 (CA) and 256 (BC); with three different lengths, a mixed-up side shows
// in the results.
constexpr RealPoint kA = {80, 280};
constexpr RealPoint kB = {380, 280};
constexpr RealPoint kC = {220, 80};

// Adds the shared triangle and a measuring step to the fixture. Both go through clicks and
// commands, and both rely on ObjectsOfClass listing objects in the order they were made.
class Scenario : public ConstructScenario {
public:
    // The triangle ABC of three segments drawn with the straightedge.
    void DrawTriangle()
    {
        // A is given again to close the outline. Three points and not four show that the last
        // stroke ended on the existing A.
        DrawSegments({kA, kB, kC, kA});
        ASSERT_EQ(ObjectsOfClass(kClassPoint).size(), 3u);
        ASSERT_EQ(ObjectsOfClass(kClassStraight).size(), 3u);
    }
    // Vertices 0, 1 and 2 are A, B and C, and points made later come after them. The lookup is
    // repeated on each call, and at() throws if the point is missing.
    SketchObject* Vertex(int i) const { return ObjectsOfClass(kClassPoint).at(static_cast<size_t>(i)); }
    // The newest object of the class after the command ran on the objects at the points.
    SketchObject* Measure(int32_t code, std::initializer_list<RealPoint> at, int32_t objClass)
    {
        // The count before and after must differ by exactly one, or null is returned. The checks
        // are EXPECT because ASSERT cannot be used in a function that returns a value, so callers
        // have to test the pointer themselves.
        SelectByClicks(at);
        const size_t before = ObjectsOfClass(objClass).size();
        EXPECT_TRUE(RunCommand(code)) << code;
        const std::vector<SketchObject*> found = ObjectsOfClass(objClass);
        EXPECT_EQ(found.size(), before + 1) << code;
        return found.size() == before + 1 ? found.back() : nullptr;
    }
};

double Length(RealPoint a, RealPoint b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}
// The angle at vertex between the rays to a and b, in degrees.
double AngleAt(RealPoint a, RealPoint vertex, RealPoint b)
{
    // Each atan2 lies between -180 and 180 degrees, so their difference can reach 360. For A, C, B
    // the rays point to about 125.0 and 51.3 degrees, which gives 73.7.
    const double turn = std::atan2(a.y - vertex.y, a.x - vertex.x) - std::atan2(b.y - vertex.y, b.x - vertex.x);
    const double degrees = std::fabs(turn) * 180 / std::numbers::pi;
    // The larger way round is folded back: rays at 170 and -170 degrees differ by 340, and the
    // angle between them is 20.
    return degrees > 180 ? 360 - degrees : degrees;
}
double TriangleArea(RealPoint a, RealPoint b, RealPoint c)
{
    // Half the cross product of two sides; fabs drops the sign, so the order of the corners does
    // not matter. For A, B, C it is |300 * -200 - 140 * 0| / 2 = 30000.
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}
RealPoint Centroid(RealPoint a, RealPoint b, RealPoint c)
{
    // The centroid lies inside any real triangle, away from the sides and corners, so a click
    // there meets the interior alone. For A, B, C it is about (226.7, 213.3).
    return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
}
QWidget* CalcControl(int32_t id)
{
    // The dialog is looked up on every call, so this is for use while the Calculator is open.
    return FindControlById(CCalcDialog::Current(), id);
}

TEST_F(Scenario, AMedialTriangleFollowsADraggedVertexAndUndoEmptiesTheSketch)
{
    DrawTriangle();
    ExpectNearPoint(Position(Vertex(0)), kA);
    ExpectNearPoint(Position(Vertex(1)), kB);
    ExpectNearPoint(Position(Vertex(2)), kC);
    Shot("triangle");

    SelectByClicks({Mid(kA, kB), Mid(kB, kC), Mid(kC, kA)});
    ASSERT_EQ(Selected(), ObjectsOfClass(kClassStraight));
    ASSERT_TRUE(RunCommand(CMD_MIDPOINT));
    std::vector<SketchObject*> points = ObjectsOfClass(kClassPoint);
    ASSERT_EQ(points.size(), 6u);
    // The first three points are the vertices, so the midpoints begin at index 3, in the order in
    // which the sides were clicked.
    const std::vector<SketchObject*> mids(points.begin() + 3, points.end());
    ExpectNearPoint(Position(mids[0]), Mid(kA, kB));
    ExpectNearPoint(Position(mids[1]), Mid(kB, kC));
    ExpectNearPoint(Position(mids[2]), Mid(kC, kA));

    // These are the same places as before, but now a midpoint lies on each side there, and the
    // click must take the point rather than the segment.
    SelectByClicks({Mid(kA, kB), Mid(kB, kC), Mid(kC, kA)});
    ASSERT_EQ(Selected(), mids);
    ASSERT_TRUE(RunCommand(CMD_INTERIOR));
    const std::vector<SketchObject*> interiors = ObjectsOfClass(kClassPolygon);
    ASSERT_EQ(interiors.size(), 1u);
    // The interior's parents keep the order of selection, which decides how its outline runs.
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(Parent(interiors[0], i), mids[i]) << i;
    Shot("medial_triangle");

    // The vertex dragged with the arrow: the midpoints are the new averages.
    constexpr RealPoint kMovedC = {300, 140};
    DragFrom(kC, kMovedC);
    ExpectNearPoint(Position(Vertex(2)), kMovedC);
    ExpectNearPoint(Position(mids[0]), Mid(kA, kB));
    ExpectNearPoint(Position(mids[1]), Mid(kB, kMovedC));
    ExpectNearPoint(Position(mids[2]), Mid(kMovedC, kA));
    Shot("medial_triangle_dragged");

    // Undo (its key, then its item) takes the drag back first, then the interior.
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    // The midpoint of BC goes from (340, 210) back to (300, 180), so undoing the drag also brings
    // back what depends on C.
    ExpectNearPoint(Position(Vertex(2)), kC);
    ExpectNearPoint(Position(mids[1]), Mid(kB, kC));
    QString text;
    ASSERT_TRUE(ChooseFromMenuBar(CMD_UNDO, false, &text));
    EXPECT_TRUE(ObjectsOfClass(kClassPolygon).empty());
    EXPECT_NE(text, "Undo All");

    // With Shift held the Edit menu offers Undo All, and then Redo All.
    ASSERT_TRUE(ChooseFromMenuBar(CMD_UNDO, true, &text));
    EXPECT_EQ(text, "Undo All");
    EXPECT_EQ(Page()->firstObject, nullptr);
    Shot("undone");
    // With the sketch empty there is nothing left to undo, so the item cannot be chosen.
    EXPECT_FALSE(ChooseFromMenuBar(CMD_UNDO, false));
    ASSERT_TRUE(ChooseFromMenuBar(CMD_REDO, true, &text));
    EXPECT_EQ(text, "Redo All");
    EXPECT_EQ(ObjectsOfClass(kClassPoint).size(), 6u);
    ASSERT_EQ(ObjectsOfClass(kClassPolygon).size(), 1u);
    // The points are looked up afresh, since Undo All had emptied the page and the older pointers
    // may no longer hold. C is at its dragged place because Redo All repeats the drag too; index 4
    // is the midpoint of BC.
    ExpectNearPoint(Position(ObjectsOfClass(kClassPoint)[2]), kMovedC);
    ExpectNearPoint(Position(ObjectsOfClass(kClassPoint)[4]), Mid(kB, kMovedC));
}

// A value clicked into the Calculator stands on a shade of the window colour;
// what is typed does not.
TEST_F(Scenario, AValueClickedIntoTheCalculatorStandsOnAShade)
{
    DrawTriangle();
    SketchObject* length = Measure(CMD_MEASURE_LENGTH, {Mid(kA, kB)}, kClassMeasurement);
    ASSERT_NE(length, nullptr);
    const ColorRef c = GdiWindowColour();
    const QRgb shade = qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c));
    const auto shaded = [shade](QWidget* w) {
        // Counts the pixels of the widget's picture that have exactly the shade's colour. The mask
        // leaves the alpha byte out of the comparison.
        const QImage image = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (shade & 0xFFFFFF) ? 1 : 0;
        return n;
    };
    // Both counts start at -1, a value no picture can give, so the checks at the end fail if the
    // lambda stopped before counting.
    int typed = -1;
    int clicked = -1;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(CCalcDialog::Current(), nullptr);
        QWidget* expression = CalcControl(kCalcExpressionId);
        QTest::keyClicks(expression, "2*");
        typed = shaded(expression);
        // The sketch takes clicks while the Calculator is open; this one puts the measurement into
        // the expression after the typed "2*".
        ClickAt(Centre(length));
        clicked = shaded(expression);
        Screenshot(CCalcDialog::Current(), "scenario_calculator_value_shaded");
        QTest::mouseClick(CalcControl(kIdCancel), Qt::LeftButton);
    });
    ASSERT_TRUE(RunCommand(CMD_CALCULATE));
    // The counts are checked only after the dialog has closed. Typed text must leave no pixel of
    // the shade, while the clicked value must bring a patch of more than 50.
    EXPECT_EQ(typed, 0);
    EXPECT_GT(clicked, 50);
}

TEST_F(Scenario, ACalculationOfMeasurementsFollowsADragAndSurvivesSavingAndReopening)
{
    DrawTriangle();
    // The number of pixels in one distance unit of the page, whichever unit that is. A measured
    // length times this is in pixels, and an area needs the factor twice.
    const double cm = UnitsToPixels(1, Page()->prefs.distanceUnit);
    SketchObject* length = Measure(CMD_MEASURE_LENGTH, {Mid(kA, kB)}, kClassMeasurement);
    // The middle click is the vertex, so this is the angle at C, about 73.7 degrees.
    SketchObject* angle = Measure(CMD_MEASURE_ANGLE, {kA, kC, kB}, kClassMeasurement);
    // The area is measured on an interior, so that has to exist first; the centroid click below
    // then selects it.
    ASSERT_NE(Measure(CMD_INTERIOR, {kA, kB, kC}, kClassPolygon), nullptr);
    SketchObject* area = Measure(CMD_MEASURE_AREA, {Centroid(kA, kB, kC)}, kClassMeasurement);
    ASSERT_TRUE(length && angle && area);
    EXPECT_NEAR(Value(length) * cm, Length(kA, kB), 0.01);
    EXPECT_NEAR(Value(angle), AngleAt(kA, kC, kB), 0.01);
    EXPECT_NEAR(Value(area) * cm * cm, TriangleArea(kA, kB, kC), 0.1);
    Shot("measured");

    // Area over length in the Calculator, both clicked in the sketch.
    bool ran = false;
    // The order of the clicks makes the expression: area, then the slash, then length. An ASSERT
    // that fails in here leaves only the lambda, so ran is set last and checked outside.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(CCalcDialog::Current(), nullptr);
        ClickAt(Centre(area));
        QTest::keyClicks(CalcControl(kCalcExpressionId), "/");
        ClickAt(Centre(length));
        Screenshot(frame, "scenario_calculator");
        Screenshot(CCalcDialog::Current(), "scenario_calculator_dialog");
        QTest::mouseClick(CalcControl(kIdOk), Qt::LeftButton);
        ran = true;
    });
    ASSERT_TRUE(RunCommand(CMD_CALCULATE));
    ASSERT_TRUE(ran);
    const std::vector<SketchObject*> calculations = ObjectsOfClass(kClassCalculation);
    ASSERT_EQ(calculations.size(), 1u);
    SketchObject* ratio = calculations[0];
    EXPECT_NEAR(Value(ratio), Value(area) / Value(length), 1e-9);
    // An area over a length is a length again, so one factor is enough: 30000 / 300 = 100 pixels.
    EXPECT_NEAR(Value(ratio) * cm, TriangleArea(kA, kB, kC) / Length(kA, kB), 0.01);

    // Dragging B changes the length, the angle and the area, and the ratio with them.
    constexpr RealPoint kMovedB = {440, 320};
    DragFrom(kB, kMovedB);
    EXPECT_NEAR(Value(length) * cm, Length(kA, kMovedB), 0.01);
    EXPECT_NEAR(Value(angle), AngleAt(kA, kC, kMovedB), 0.01);
    EXPECT_NEAR(Value(ratio) * cm, TriangleArea(kA, kMovedB, kC) / Length(kA, kMovedB), 0.01);
    Shot("calculation_dragged");
    // Length, angle, area, ratio: the order in which the values are read back after reopening,
    // with the measurements as they were made and the calculation last.
    const double values[] = {Value(length), Value(angle), Value(area), Value(ratio)};

    const QString file = ShellTempPath("scenario_measures.vrk");
    // A file left by an earlier run would make the existence check below pass without a save.
    QFile::remove(file);
    ASSERT_TRUE(RunWithFileDialog(CMD_SAVE_AS, file));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(doc->IsModified());
    const qsizetype open = frame->Children().size();
    ASSERT_TRUE(RunCommand(CMD_CLOSE));
    QApplication::processEvents();
    ASSERT_EQ(frame->Children().size(), open - 1);
    EXPECT_TRUE(ShellBoxes().empty()) << "a saved document closes without a question";

    ASSERT_TRUE(RunWithFileDialog(CMD_OPEN, file));
    // Closing ended the document that doc pointed to, so it must be set again before the sketch is
    // read. The objects held in length, angle, area and ratio belonged to the closed document and
    // are not used from here on.
    doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "scenario_measures.vrk");
    std::vector<SketchObject*> reread = ObjectsOfClass(kClassMeasurement);
    ASSERT_EQ(reread.size(), 3u);
    const std::vector<SketchObject*> rereadCalculations = ObjectsOfClass(kClassCalculation);
    ASSERT_EQ(rereadCalculations.size(), 1u);
    // With the calculation appended, index i matches values[i], so 1 is the angle and 3 the ratio.
    reread.push_back(rereadCalculations[0]);
    for (size_t i = 0; i < reread.size(); ++i)
        EXPECT_NEAR(Value(reread[i]), values[i], 1e-9) << i;
    ExpectNearPoint(Position(ObjectsOfClass(kClassPoint).at(1)), kMovedB);
    Shot("reopened");

    // The reopened calculation still depends on the triangle.
    DragFrom(kMovedB, kB);
    // With B back at its first place the ratio must again be 100 pixels and the angle about 73.7
    // degrees, so the parents were restored along with the numbers.
    EXPECT_NEAR(Value(reread[3]) * cm, TriangleArea(kA, kB, kC) / Length(kA, kB), 0.01);
    EXPECT_NEAR(Value(reread[1]), AngleAt(kA, kC, kB), 0.01);
}

TEST_F(Scenario, CommandsThatDoNotFitTheSelectionAreOffDuringASession)
{
    DrawTriangle();
    // Each row gives the clicks, the command and whether it should be available. The two enabled
    // rows come last, so the disabled ones run on the bare triangle.
    const struct {
        const char* what;
        std::vector<RealPoint> clicks;
        int32_t code;
        bool enabled;
    } cases[] = {
        {"midpoint of points", {kA, kB}, CMD_MIDPOINT, false},
        {"interior of two points", {kA, kB}, CMD_INTERIOR, false},
        {"angle of two points", {kA, kB}, CMD_MEASURE_ANGLE, false},
        {"area of a segment", {Mid(kA, kB)}, CMD_MEASURE_AREA, false},
        {"angle mark of two points", {kA, kB}, CMD_MARK_ANGLE, false},
        {"iterate with nothing selected", {}, CMD_ITERATE, false},
        {"distance of two points", {kA, kB}, CMD_MEASURE_DISTANCE, true},
        {"midpoint of a segment", {Mid(kB, kC)}, CMD_MIDPOINT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A click on an empty place clears the selection, and the Shift clicks then add to it one
        // by one. A row without clicks leaves nothing selected.
        ClickAt(kEmptyPlace);
        for (RealPoint p : c.clicks)
            ClickAt(p, Qt::ShiftModifier);
        const int before = ObjectCount();
        EXPECT_EQ(ChooseFromMenuBar(c.code, false), c.enabled);
        // Both enabled commands make an object, so the count must grow exactly when the item could
        // be chosen.
        EXPECT_EQ(ObjectCount() > before, c.enabled);
    }
    EXPECT_TRUE(ShellBoxes().empty());
}

// The point of the class that appeared last.
SketchObject* NewestPoint(const std::vector<SketchObject*>& points)
{
    // Relies on the list being in order of creation; an empty list gives null.
    return points.empty() ? nullptr : points.back();
}

TEST_F(Scenario, TranslateRotateByAMarkedAngleDilateAndIterateThroughTheirDialogs)
{
    DrawTriangle();
    SketchObject* a = Vertex(0);
    SketchObject* c = Vertex(2);
    const double cm = UnitsToPixels(1, Page()->prefs.distanceUnit);

    // A translated 2 units along the horizontal.
    SelectByClicks({kA});
    // The handler is set up before the command runs, because RunCommand does not return until the
    // dialog is closed.
    WhenShown<CTranslateDlg>([](CTranslateDlg* dialog) {
        ASSERT_TRUE(Control<QAbstractButton>(dialog, kXfPolar)->isChecked());
        Type(dialog, kXfFirstDistance, "2");
        Type(dialog, kXfAngle, "0");
        Screenshot(dialog, "scenario_translate_dialog");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    SketchObject* translated = NewestPoint(ObjectsOfClass(kClassPoint));
    ASSERT_NE(translated, a);
    // At angle 0 the point moves along x only, by two units turned into pixels; y stays as it was.
    ExpectNearPoint(Position(translated), {kA.x + 2 * cm, kA.y});

    // The angle A C B and the centre C marked from the Transform menu.
    SelectByClicks({kA, kC, kB});
    // The angle is marked from A over C to B, so its direction is the one that turns A towards B.
    // Clicked the other way round, it would turn A away from B.
    ASSERT_TRUE(RunCommand(CMD_MARK_ANGLE));
    SelectByClicks({kC});
    ASSERT_TRUE(RunCommand(CMD_MARK_CENTER));
    EXPECT_EQ(Page()->marks[kMarkCenter].object, c);
    EXPECT_EQ(Page()->marks[kMarkAngle].state, kMarkPresent);

    // A rotated about C by the marked angle lands on the ray from C through B.
    SelectByClicks({kA});
    WhenShown<CRotateDlg>([](CRotateDlg* dialog) {
        // With an angle marked, the dialog opens on that choice and shows the marked angle in
        // place of the field for a typed one.
        EXPECT_TRUE(Control<QAbstractButton>(dialog, kRotMarked)->isChecked());
        EXPECT_TRUE(Shown(dialog, kRotMarkedAngle));
        EXPECT_FALSE(Shown(dialog, kRotAngle));
        Screenshot(dialog, "scenario_rotate_dialog");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_ROTATE));
    SketchObject* rotated = NewestPoint(ObjectsOfClass(kClassPoint));
    ASSERT_NE(rotated, translated);
    // Rotation keeps the distance from C, so B's offset is scaled by CA / CB, about 0.953. The
    // image lies near (372.5, 270.6), on the ray but short of B.
    const double reach = Length(kC, kA) / Length(kC, kB);
    ExpectNearPoint(Position(rotated), {kC.x + (kB.x - kC.x) * reach, kC.y + (kB.y - kC.y) * reach});

    // A dilated about C by one half.
    SelectByClicks({kA});
    WhenShown<CDilateDlg>([](CDilateDlg* dialog) {
        // The fixed ratio is chosen before its two parts are typed. One half puts the image midway
        // between C and A, at (150, 180).
        Click(dialog, kDilFixed);
        Type(dialog, kDilNumerator, "1");
        Type(dialog, kDilDenominator, "2");
        Screenshot(dialog, "scenario_dilate_dialog");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_DILATE));
    SketchObject* dilated = NewestPoint(ObjectsOfClass(kClassPoint));
    ASSERT_NE(dilated, rotated);
    ExpectNearPoint(Position(dilated), Mid(kC, kA));
    Shot("transformed");

    // The midpoint of AB, and A mapped to it three times over.
    SelectByClicks({Mid(kA, kB)});
    ASSERT_TRUE(RunCommand(CMD_MIDPOINT));
    SelectByClicks({kA});
    WhenShown<CIterateDlg>([this](CIterateDlg* dialog) {
        // OK stays off until A has an image. The click in the sketch while the dialog is open
        // supplies it, the midpoint of AB.
        EXPECT_FALSE(Enabled(dialog, kIdOk));
        ClickAt(Mid(kA, kB));
        EXPECT_TRUE(Enabled(dialog, kIdOk));
        Screenshot(dialog, "scenario_iterate_dialog");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
    const std::vector<SketchObject*> rules = ObjectsOfClass(kClassIterationRule);
    ASSERT_EQ(rules.size(), 1u);
    const IterRuleClassData* rule = IterRuleData(rules[0]);
    ASSERT_NE(rule, nullptr);
    // No depth was entered, so 3 is what the dialog starts with; the single map is A to the
    // midpoint.
    EXPECT_EQ(rule->depth, 3);
    EXPECT_EQ(rule->mapCount, 1);
    EXPECT_FALSE(ObjectsOfClass(kClassIteratedImage).empty());
    Shot("iterated");
}

}  // namespace
