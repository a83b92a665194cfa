// The + and - keys pressed in the view step the selected parameters, of
// every unit, and a traced point that a parameter drives leaves its marks as
// it goes.
#include <QDir>
#include <QTest>

#include <vector>

#include "core/geometry/point.h"
#include "core/values/parameters.h"
#include "shell/transform_dlg.h"
#include "shell/value_dialogs.h"
#include "construction_dialog_fixture.h"

namespace {

class ParamStepKeys : public ConstructionDialogTest {
public:
    SketchObject* A() const { return Object(doc, 0); }
    RealPoint Position(const SketchObject* point) const
    {
        SketchScope scope(Page());
        return PointPosition(point);
    }
    QPoint ClientPixel(RealPoint p) const
    {
        const CVRKView* view = View(doc);
        return {static_cast<int>(std::lround(p.x)) - view->m_port.scrollX,
                static_cast<int>(std::lround(p.y)) - view->m_port.scrollY};
    }
    // A new parameter of the unit (a button of the dialog's unit box) and value.
    SketchObject* NewParameter(int32_t unitButton, const char* value)
    {
        WhenShown<CNewParamDlg>([unitButton, value](CNewParamDlg* dialog) {
            Click(dialog, unitButton);
            Type(dialog, kParamValueId, value);
            Click(dialog, kIdOk);
        });
        const size_t before = ObjectsOfClass(kClassCalculation).size();
        if (!RunCommand(CMD_NEW_PARAMETER) || ObjectsOfClass(kClassCalculation).size() != before + 1)
            return nullptr;
        return ObjectsOfClass(kClassCalculation).back();
    }
    double Value(SketchObject* parameter) const
    {
        SketchScope scope(Page());
        return ParamGetValue(parameter);
    }
    QImage Screen(const char* name) const
    {
        QApplication::processEvents();
        const QImage image = View(doc)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath("screens");
        image.save(QString("screens/%1.png").arg(name));
        return image;
    }
};

// Plain, angle and distance parameters all step by their key increment: one
// unit, or five degrees.
TEST_F(ParamStepKeys, PlusAndMinusStepAParameterOfEveryUnit)
{
    Page()->prefs.distanceUnit = 1;
    Page()->prefs.angleUnit = 1;
    struct Case {
        int32_t unitButton;
        double increment;
    };
    for (const Case& c : {Case{kParamNoUnitId, 1}, Case{kParamAngleId, 5}, Case{kParamDistanceId, 1}}) {
        SCOPED_TRACE(c.unitButton);
        SketchObject* parameter = NewParameter(c.unitButton, "10");
        ASSERT_NE(parameter, nullptr);
        Select({parameter});
        QTest::keyClick(View(doc), Qt::Key_Plus);
        QTest::keyClick(View(doc), Qt::Key_Plus);
        EXPECT_NEAR(Value(parameter), 10 + 2 * c.increment, 1e-9);
        QTest::keyClick(View(doc), Qt::Key_Minus);
        EXPECT_NEAR(Value(parameter), 10 + c.increment, 1e-9);
    }
}

TEST_F(ParamStepKeys, APointTranslatedByAParameterLeavesItsTraceAsPlusStepsIt)
{
    Page()->prefs.distanceUnit = 1;  // cm: each + moves the image a centimetre
    Page()->prefs.angleUnit = 1;
    SketchObject* parameter = NewParameter(kParamDistanceId, "1");
    ASSERT_NE(parameter, nullptr);

    // A translated by the parameter, down and to the right.
    const IntRect box = ObjOuterBoxOrBounds(parameter);
    const QPoint onParameter((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    Select({A()});
    WhenShown<CTranslateDlg>([this, onParameter](CTranslateDlg* dialog) {
        ClickSketch(onParameter);
        ASSERT_TRUE(Control<QAbstractButton>(dialog, kXfMarkFirst)->isChecked());
        Type(dialog, kXfAngle, "-30");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_TRANSLATE));
    SketchObject* image = ObjectsOfClass(kClassPoint).back();
    ASSERT_NE(image, A());
    Select({image});
    ASSERT_TRUE(RunCommand(CMD_TRACE));
    ASSERT_TRUE(image->traced);

    // Each press is drawn before the next, as the event loop does between keys.
    Select({parameter});
    const RealPoint start = Position(image);
    std::vector<RealPoint> reached;
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(View(doc), Qt::Key_Plus);
        QApplication::processEvents();
        reached.push_back(Position(image));
    }
    ASSERT_GT(reached.back().x - start.x, 80);  // three centimetres on
    Select({});
    const QImage screen = Screen("param_step_traces");
    const QRgb background = screen.pixel(2, kViewHeight - 2) & 0xFFFFFF;
    ASSERT_NE(screen.pixel(ClientPixel(reached.back())) & 0xFFFFFF, background);
    // The places the point passed through keep its marks.
    for (size_t i = 0; i + 1 < reached.size(); ++i)
        EXPECT_NE(screen.pixel(ClientPixel(reached[i])) & 0xFFFFFF, background)
            << "press " << i << " at " << reached[i].x << ", " << reached[i].y;
    EXPECT_FALSE(RectIsEmpty(Page()->traceRect));
}

}  // namespace
