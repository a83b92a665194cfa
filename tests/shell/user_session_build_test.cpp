// Building in the view as a user does: the tools, the pointer's hints in the
// status line and the keys, through the events the window system delivers.
#include "scenario_fixture_b.h"

#include <QCursor>
#include <QStatusBar>
#include <QWheelEvent>

#include "core/geometry/point.h"
#include "core/interaction/current_tool.h"
#include "core/model/kinds.h"
#include "core/values/measurements.h"
#include "shell/calc_dialog.h"

#include "platform/qt/host_idle.h"
#include "platform/qt/host_services.h"

namespace {

class UserBuildSessionTest : public ScenarioTest {
public:
    // The test's clock starts from the real one, so that the deadlines of
    // idle tasks that earlier tests left pass as it advances.
    void SetUp() override
    {
        ScenarioTest::SetUp();
        sNow = previousClock.now();
    }
    // The status line once the idle passes have run, as the idle driver runs
    // them while the event loop would wait (the test's loop never waits).
    QString StatusLine() const
    {
        for (uint32_t pass = 0; pass < 50 && HostCoreHasWork(); ++pass)
            HostIdleStep(pass);
        QCoreApplication::processEvents();
        return frame->statusBar()->currentMessage();
    }
    // Runs the Calculator (a picking dialog, so not Qt-modal): the drive
    // types and picks, then OK closes it. False when it did not come up.
    bool Calculate(const std::function<void()>& drive) const
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            CCalcDialog* dialog = CCalcDialog::Current();
            if (!dialog)
                return;
            shown = true;
            drive();
            QTest::mouseClick(FindControlById(dialog, kIdOk), Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        return Choose(CMD_CALCULATE) && shown;
    }
    double NewestValue() const
    {
        double value = -1;
        EXPECT_TRUE(KindIsA(Last()->kind, kKindValue));
        EXPECT_TRUE(MeasGetValue(Last(), &value));
        return value;
    }
    void HoverAt(QPoint at) const
    {
        Advance(1000);
        MouseIn(QEvent::MouseMove, at, Qt::NoButton);
    }
};

// The hints follow the pointer without anything but its moves.
TEST_F(UserBuildSessionTest, TheStatusLineFollowsThePointer)
{
    static const QString kCaptionHint = "Double-click to create a caption";
    ChooseArrow();
    HoverAt(QPoint(kViewWidth - 30, kViewHeight - 20));
    EXPECT_NE(StatusLine(), kCaptionHint);
    Click(kIdToolText);
    HoverAt(QPoint(kViewWidth - 20, kViewHeight - 20));
    EXPECT_EQ(StatusLine(), kCaptionHint);
    Shot("status_line_hint");
}

// A click on a value in the sketch gives the main window the focus, as the
// window manager does; what is typed next still goes into the expression.
TEST_F(UserBuildSessionTest, TypingAfterAPickInTheSketchGoesOnIntoTheCalculator)
{
    ClickEmpty();  // the document's view is the active one
    ASSERT_TRUE(Calculate([] { QTest::keyClicks(FindControlById(CCalcDialog::Current(), kCalcExpressionId), "5"); }));
    const IntRect b = Last()->bounds;
    const QPoint value = ClientOf({(b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0});
    ASSERT_TRUE(Calculate([&] {
        ClickAt(value);
        QTest::keyClicks(TheView(), "*2");
        Shot("calculator_typed_after_pick");
    }));
    EXPECT_DOUBLE_EQ(NewestValue(), 10);
}

// Escape takes the selection away under the resting pointer: the hint over
// the segment says so at once, without a move.
TEST_F(UserBuildSessionTest, AKeyRefreshesTheHintWhereThePointerRests)
{
    SketchObject* segment = Object(doc, 2);
    ASSERT_NE(segment, nullptr);
    const IntRect b = segment->bounds;
    const QPoint on = ClientOf({(b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0});
    SelectByClicks({on});
    QCursor::setPos(TheView()->mapToGlobal(on));
    HoverAt(on);
    const QString selected = StatusLine();
    EXPECT_TRUE(selected.contains("Deselect")) << selected.toStdString();
    QTest::keyClick(TheView(), Qt::Key_Escape);
    const QString plain = StatusLine();
    EXPECT_FALSE(plain.contains("Deselect")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("Select")) << plain.toStdString();
}

// A notch of the wheel steps the toolbox to the point tool; its point to
// come shows where the pointer rests, not at a corner of the sketch.
TEST_F(UserBuildSessionTest, TheWheelsNewToolTracksWhereThePointerRests)
{
    ChooseArrow();
    const QPoint at(kViewWidth / 2, kViewHeight / 2);
    QCursor::setPos(TheView()->mapToGlobal(at));
    HoverAt(at);
    QWheelEvent notch(QPointF(at), TheView()->mapToGlobal(QPointF(at)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(TheView(), &notch);
    ASSERT_EQ(gToolKind, kToolPoint);
    const SketchObject* shown = nullptr;
    for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
        if (o->provisional && o->objClass == kClassPoint)
            shown = o;
    ASSERT_NE(shown, nullptr);
    SketchScope scope(doc->CurrentPage());
    const RealPoint p = PointPosition(shown);
    const RealPoint want = TheView()->ClientToSketch(QPointF(at));
    EXPECT_NEAR(p.x, want.x, 1);
    EXPECT_NEAR(p.y, want.y, 1);
}

// The middle button steps the toolbox within its group, as Shift+Right does.
TEST_F(UserBuildSessionTest, TheMiddleButtonStepsTheToolbox)
{
    ChooseArrow();
    ASSERT_EQ(gToolKind, kToolTranslate);
    const int count = ObjectCount();
    const QPoint at(kViewWidth / 2, kViewHeight / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), TheView()->mapToGlobal(QPointF(at)), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(TheView(), &press);
    EXPECT_EQ(gToolKind, kToolRotate);
    EXPECT_EQ(ObjectCount(), count);
}

}  // namespace
