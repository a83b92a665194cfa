// The Translate, Rotate and Dilate dialogs opened by their commands on the
// two-point document (A at (40, 50), B at (160, 50)): images by a typed polar
// vector and by a vector marked by clicking, the rows each mode shows, the
// unit words, the missing centre, and the place the three share.
#include <gtest/gtest.h>

#include "core/geometry/marks.h"
#include "shell/transform_dlg.h"
#include "shell/value_dialogs.h"
#include "construction_dialog_fixture.h"

namespace {

// Runs a transform command with a handler queued beforehand, then checks the sketch that the
// dialog left behind. Before that a test may set the page's units, the selection or a mark. The
// function given to WhenShown types into the dialog or clicks in the sketch and ends with OK or
// Cancel, and RunCommand brings the dialog up. Results are read by counting objects, or points at
// a computed place. Sketch y grows downwards, so a move up makes y smaller, and A and B lie 120
// pixels apart on one horizontal line.
class TransformDialogs : public ConstructionDialogTest {
public:
    SketchObject* A() const { return Object(doc, 0); }
    SketchObject* B() const { return Object(doc, 1); }
    // Takes the raw unit codes: distance 0 is pixels and 1 centimetres, angle 1 is degrees and 2
    // directed degrees. It is called before the command, so that a typed 100 has a known meaning.
    void SetUnits(int32_t distance, int32_t angle)
    {
        Page()->prefs.distanceUnit = distance;
        Page()->prefs.angleUnit = angle;
    }
};

TEST_F(TransformDialogs, ATypedPolarVectorTranslatesTheSelection)
{
    SetUnits(0, 1);  // pixels and degrees
    Select({A()});
    const int before = ObjectCount();
    WhenShown<CTranslateDlg>([](CTranslateDlg* dialog) {
        EXPECT_TRUE(Control<QAbstractButton>(dialog, kXfPolar)->isChecked());
        // 100 at 30 degrees is 86.6 across and 50 up, which takes A from (40, 50) to about (126.6,
        // 0).
        Type(dialog, kXfFirstDistance, "100");
        Type(dialog, kXfAngle, "30");
        Screenshot(dialog, "translate_polar");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    EXPECT_EQ(ObjectCount(), before + 1);
    // 100 pixels at 30 degrees, up the screen.
    EXPECT_EQ(PointsAt(40 + 50 * std::sqrt(3.0), 0), 1);
}

TEST_F(TransformDialogs, AnExpressionTypedInAFieldIsEvaluated)
{
    SetUnits(0, 1);
    Select({A()});
    WhenShown<CTranslateDlg>([](CTranslateDlg* dialog) {
        // The expression gives 60, and 90 degrees points straight up, so the image of A is at y =
        // 50 - 60 = -10.
        Type(dialog, kXfFirstDistance, "2*30");
        Type(dialog, kXfAngle, "90");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    EXPECT_EQ(PointsAt(40, -10), 1);
    // Typing passes through "2*", which is not a valid expression; a bad entry may be reported at
    // OK but not at a keystroke.
    EXPECT_TRUE(ShellBoxes().empty()) << "no message while the expression was half typed";
}

TEST_F(TransformDialogs, TheTypedValuesArePreviewedAndCancelRemovesThePreview)
{
    SetUnits(0, 1);
    Select({A()});
    const int before = ObjectCount();
    WhenShown<CTranslateDlg>([this](CTranslateDlg* dialog) {
        // The angle field is left as the dialog opened it, at 90 degrees, so A moves up from y =
        // 50 to -20.
        Type(dialog, kXfFirstDistance, "70");
        EXPECT_EQ(PointsAt(40, -20), 1) << "the preview, 70 pixels at 90 degrees";
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    // The count was taken before the command, so the preview's own object has to be gone again
    // after Cancel.
    EXPECT_EQ(ObjectCount(), before);
}

// A pick may leave the main window with the focus; its Undo would take the
// preview's step away from under the dialog.
TEST_F(TransformDialogs, TheMainWindowsKeysRunNoCommandWhileTheDialogIsUp)
{
    SetUnits(0, 1);
    Select({A()});
    const int before = ObjectCount();
    WhenShown<CTranslateDlg>([this, before](CTranslateDlg* dialog) {
        Type(dialog, kXfFirstDistance, "70");
        // The preview is a real object in the sketch. Unless it is there, the Undo below would
        // have nothing to take away and the check after it would prove nothing.
        ASSERT_EQ(ObjectCount(), before + 1);
        QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
        // Had Ctrl+Z reached the Undo command, the count would be back at its starting value.
        EXPECT_EQ(ObjectCount(), before + 1);
        Type(dialog, kXfAngle, "0");  // the dialog's own keys still count
        EXPECT_EQ(PointsAt(110, 50), 1);
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    EXPECT_EQ(PointsAt(110, 50), 1);
}

TEST_F(TransformDialogs, AVectorMarkedByClickingTranslatesByIt)
{
    Select({B()});
    WhenShown<CTranslateDlg>([this](CTranslateDlg* dialog) {
        EXPECT_FALSE(Enabled(dialog, kXfMarked));
        // The order of the two clicks gives the vector its direction. With B clicked first it
        // would point 120 pixels left, and B would land on A.
        ClickSketch({40, 50});   // the tail, A
        ClickSketch({160, 50});  // the head, B
        EXPECT_TRUE(Enabled(dialog, kXfMarked));
        EXPECT_TRUE(Control<QAbstractButton>(dialog, kXfMarked)->isChecked());
        // Marked mode: no typed field, the vector's two ends.
        for (const int32_t id : {kXfFrom, kXfTo, kXfTail, kXfHead})
            EXPECT_TRUE(Shown(dialog, id)) << id;
        for (const int32_t id : {kXfFirstDistance, kXfSecondDistance, kXfAngle, kXfBy, kXfAt, kXfHorizontal})
            EXPECT_FALSE(Shown(dialog, id)) << id;
        Screenshot(dialog, "translate_marked");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    // The marked vector runs 120 pixels to the right, so B goes from x = 160 to 280.
    EXPECT_EQ(PointsAt(280, 50), 1);
}

TEST_F(TransformDialogs, AMeasuredDistanceClickedInTheSketchIsTheMarkedDistance)
{
    SetUnits(0, 1);
    // Both points are selected only for the measurement; A alone is selected again before the
    // translation, so that one image is made.
    Select({A(), B()});
    ASSERT_TRUE(RunCommand(CMD_MEASURE_DISTANCE));
    const std::vector<SketchObject*> measurements = ObjectsOfClass(kClassMeasurement);
    ASSERT_EQ(measurements.size(), 1u);
    // The click aims at the middle of the measurement's box, which is taken from the object
    // because its place in the sketch is not fixed by the test.
    const IntRect box = ObjOuterBoxOrBounds(measurements[0]);
    const QPoint onIt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    Select({A()});
    WhenShown<CTranslateDlg>([this, onIt](CTranslateDlg* dialog) {
        EXPECT_FALSE(Enabled(dialog, kXfMarkFirst));
        ClickSketch(onIt);
        EXPECT_TRUE(Enabled(dialog, kXfMarkFirst));
        EXPECT_TRUE(Control<QAbstractButton>(dialog, kXfMarkFirst)->isChecked());
        EXPECT_TRUE(Shown(dialog, kXfMarkedFirst));
        EXPECT_FALSE(Shown(dialog, kXfFirstDistance));
        // Only the distance is marked, so the angle is still typed; 0 degrees sends the image to
        // the right.
        Type(dialog, kXfAngle, "0");
        Screenshot(dialog, "translate_marked_distance");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    EXPECT_EQ(PointsAt(160, 50), 2);  // B and the image of A, 120 pixels right of it
}

TEST_F(TransformDialogs, WithNothingMarkedOnlyTypedValuesAreOffered)
{
    Select({A()});
    WhenShown<CTranslateDlg>([](CTranslateDlg* dialog) {
        for (const int32_t id : {kXfMarked, kXfMarkFirst, kXfMarkAngle})
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        EXPECT_TRUE(Enabled(dialog, kXfPolar));
        EXPECT_TRUE(Enabled(dialog, kXfRectangular));
        // The second distance belongs to rectangular mode, so its marked choice is checked after
        // the switch.
        Click(dialog, kXfRectangular);
        EXPECT_FALSE(Enabled(dialog, kXfMarkSecond));
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
}

TEST_F(TransformDialogs, RectangularModeShowsTwoDistancesInsteadOfDistanceAndAngle)
{
    SetUnits(0, 1);
    Select({A()});
    WhenShown<CTranslateDlg>([](CTranslateDlg* dialog) {
        // The first distance field is in this list and in the one for rectangular mode: both modes
        // use it, once as the length and once as the horizontal distance.
        for (const int32_t id : {kXfBy, kXfAt, kXfAngle, kXfAngleUnit, kXfFirstDistance})
            EXPECT_TRUE(Shown(dialog, id)) << id;
        EXPECT_FALSE(Shown(dialog, kXfHorizontal));
        Click(dialog, kXfRectangular);
        for (const int32_t id : {kXfBy, kXfAt, kXfAngle, kXfAngleUnit, kXfFixedAngle})
            EXPECT_FALSE(Shown(dialog, id)) << id;
        for (const int32_t id : {kXfHorizontal, kXfVertical, kXfFirstDistance, kXfSecondDistance, kXfSecondUnit})
            EXPECT_TRUE(Shown(dialog, id)) << id;
        Screenshot(dialog, "translate_rectangular");
        // 30 across and 20 up take A from (40, 50) to (70, 30).
        Type(dialog, kXfFirstDistance, "30");
        Type(dialog, kXfSecondDistance, "20");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    EXPECT_EQ(PointsAt(70, 30), 1);  // vertical distances are up the screen
}

TEST_F(TransformDialogs, ABadEntryKeepsTheDialogOpen)
{
    SetUnits(0, 1);
    Select({A()});
    const int before = ObjectCount();
    WhenShown<CTranslateDlg>([](CTranslateDlg* dialog) {
        // An expression that stops after its operator has no value, so OK must refuse it. Cancel
        // then ends the dialog, and no image may remain.
        Type(dialog, kXfFirstDistance, "2*");
        Click(dialog, kIdOk);
        EXPECT_TRUE(dialog->isVisible());
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_TRUE(BoxShown("Please enter a valid expression."));
}

TEST_F(TransformDialogs, UnitWordsFollowTheSketchsUnits)
{
    SetUnits(1, 2);  // centimetres and directed degrees
    Select({A()});
    WhenShown<CTranslateDlg>([](CTranslateDlg* dialog) {
        EXPECT_EQ(Text(dialog, kXfFirstUnit), " cm");
        EXPECT_EQ(Text(dialog, kXfSecondUnit), " cm");
        // Translate shows the bare degree sign even for directed degrees, while Rotate below
        // spells the unit out.
        EXPECT_EQ(Text(dialog, kXfAngleUnit), QString::fromUtf8("\u00B0"));
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    WhenShown<CRotateDlg>([](CRotateDlg* dialog) {
        EXPECT_EQ(Text(dialog, kRotUnit), "directed degrees");
        Screenshot(dialog, "rotate_directed_degrees");
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ROTATE));
}

TEST_F(TransformDialogs, RotatingWithoutAMarkedCentreAsksForOne)
{
    SetUnits(0, 1);
    Select({A()});
    const int before = ObjectCount();
    WhenShown<CRotateDlg>([this](CRotateDlg* dialog) {
        EXPECT_TRUE(Shown(dialog, kRotAngle));
        EXPECT_FALSE(Shown(dialog, kRotMarkedAngle));
        {
            // The centre is cleared with the dialog already up, because the command may make one
            // itself before showing it. The inner block ends the scope before OK is clicked.
            SketchScope scope(Page());
            MarkClearSlot(kMarkCenter);
        }
        Click(dialog, kIdOk);
        EXPECT_TRUE(dialog->isVisible());
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ROTATE));
    EXPECT_TRUE(BoxShown("You must mark a center before clicking OK."));
    const int after = ObjectCount();
    EXPECT_LE(after - before, 1);  // at most the centre the command made
    EXPECT_EQ(PointsAt(40, 50), 1);
}

TEST_F(TransformDialogs, RotatingAboutTheMarkedCentreMakesTheImage)
{
    SetUnits(0, 1);
    {
        SketchScope scope(Page());
        MarkSet(kMarkCenter, B(), false);
    }
    Select({A()});
    WhenShown<CRotateDlg>([](CRotateDlg* dialog) {
        // A lies 120 pixels left of B. A quarter turn anticlockwise takes left to down, so the
        // image is 120 below B, at y = 50 + 120 = 170.
        Type(dialog, kRotAngle, "90");
        Screenshot(dialog, "rotate");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_ROTATE));
    // A quarter turn of A about B, anticlockwise on the screen.
    EXPECT_EQ(PointsAt(160, 170), 1);
}

TEST_F(TransformDialogs, DilateShowsTheFractionForAFixedRatio)
{
    {
        SketchScope scope(Page());
        MarkSet(kMarkCenter, B(), false);
    }
    Select({A()});
    WhenShown<CDilateDlg>([](CDilateDlg* dialog) {
        for (const int32_t id : {kDilNumerator, kDilBar, kDilDenominator})
            EXPECT_TRUE(Shown(dialog, id)) << id;
        EXPECT_FALSE(Shown(dialog, kDilMarkedRatio));
        EXPECT_FALSE(Enabled(dialog, kDilMarked));
        // A is 120 pixels left of B, and a quarter of that is 30, so the image is at x = 160 - 30
        // = 130.
        Type(dialog, kDilNumerator, "1");
        Type(dialog, kDilDenominator, "4");
        Screenshot(dialog, "dilate");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_DILATE));
    EXPECT_EQ(PointsAt(130, 50), 1);  // a quarter of the way from B to A
}

TEST_F(TransformDialogs, AValueClickedDuringDilateIsTheMarkedRatio)
{
    WhenShown<CNewParamDlg>([](CNewParamDlg* dialog) {
        Type(dialog, kParamValueId, "0.5");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_NEW_PARAMETER));
    // The new parameter is found by the calculation class. The size check keeps the index below
    // valid and shows that there is no other value to click by mistake.
    const std::vector<SketchObject*> values = ObjectsOfClass(kClassCalculation);
    ASSERT_EQ(values.size(), 1u);
    const IntRect box = ObjOuterBoxOrBounds(values[0]);
    const QPoint onIt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    {
        SketchScope scope(Page());
        MarkSet(kMarkCenter, B(), false);
    }
    Select({A()});
    WhenShown<CDilateDlg>([this, onIt](CDilateDlg* dialog) {
        // One click on the value both marks it as the ratio and switches the dialog to marked
        // mode, which hides the typed fraction. With 0.5 the distance of 120 from B becomes 60,
        // which puts the image at x = 100.
        ClickSketch(onIt);
        EXPECT_TRUE(Enabled(dialog, kDilMarked));
        EXPECT_TRUE(Control<QAbstractButton>(dialog, kDilMarked)->isChecked());
        EXPECT_TRUE(Shown(dialog, kDilMarkedRatio));
        for (const int32_t id : {kDilNumerator, kDilBar, kDilDenominator})
            EXPECT_FALSE(Shown(dialog, id)) << id;
        Screenshot(dialog, "dilate_marked_ratio");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_DILATE));
    EXPECT_EQ(PointsAt(100, 50), 1);  // half way from B to A
}

TEST_F(TransformDialogs, TheThreeDialogsShareOnePlace)
{
    Select({A()});
    const QPoint movedTo(53, 47);
    WhenShown<CTranslateDlg>([&](CTranslateDlg* dialog) {
        // The dialog is moved and then cancelled, so the place has to be kept even when no image
        // is made.
        dialog->move(movedTo);
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    QPoint rotateAt;
    WhenShown<CRotateDlg>([&](CRotateDlg* dialog) {
        rotateAt = dialog->pos();
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ROTATE));
    EXPECT_EQ(rotateAt, movedTo);
}

}  // namespace
