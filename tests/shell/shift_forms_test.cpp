// Shortcuts pressed with Shift run their commands' Shift forms, also on a
// document at rest, where no idle step runs between the keys.
#include "scenario_fixture_b.h"

#include <QEventLoop>
#include <QMenuBar>

#include "platform/qt/host_idle.h"

namespace {

class ShiftForms : public ScenarioTest {
public:
    // Three points with the point tool: three undo steps.
    void AddThreePoints() const
    {
        Click(kIdToolPoint);
        for (const QPoint at : {QPoint(60, 120), QPoint(100, 120), QPoint(140, 120)})
            ClickAt(at);
        ChooseArrow();
    }
    // The Edit menu opened with a click on its title in the menu bar.
    QMenu* OpenEditMenu(Qt::KeyboardModifiers mods) const
    {
        QAction* undo = CommandItem(CMD_UNDO);
        QMenuBar* menuBar = frame->menuBar();
        for (QAction* top : menuBar->actions())
            if (top->menu() && top->menu()->actions().contains(undo)) {
                QTest::mouseClick(menuBar, Qt::LeftButton, mods, menuBar->actionGeometry(top).center());
                return QTest::qWaitForWindowExposed(top->menu()) ? top->menu() : nullptr;
            }
        return nullptr;
    }
    static void RunLoop(int milliseconds)
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The event loop runs, as the program's does, until the idle passes run
    // out and nothing is left for an idle step. Deadlines that earlier tests
    // set on the steady clock pass as well.
    static void WaitForRest()
    {
        sNow = std::max(sNow, ClockSteadySource().now());
        for (int i = 0; i < 100 && HostCoreHasWork(); ++i) {
            Advance(100);
            RunLoop(10);
        }
        ASSERT_FALSE(HostCoreHasWork());
    }
};

TEST_F(ShiftForms, ShiftWithTheUndoAndRedoKeysTakesBackAndRedoesEveryStep)
{
    const int opened = ObjectCount();
    AddThreePoints();
    ASSERT_EQ(ObjectCount(), opened + 3);
    WaitForRest();

    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ObjectCount(), opened) << "Undo All";
    WaitForRest();
    QTest::keyClick(frame, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ObjectCount(), opened + 3) << "Redo All";
    Shot("shift_redo_all");

    // Shift let go: the plain keys take one step again.
    WaitForRest();
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ObjectCount(), opened + 2);
    WaitForRest();
    QTest::keyClick(frame, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(ObjectCount(), opened + 3);
}

// Shift held as the menu opens shows the Shift forms; let go while the menu
// is open, the plain forms come back.
TEST_F(ShiftForms, TheEditMenuShowsTheShiftFormsWhileShiftIsHeld)
{
    AddThreePoints();
    WaitForRest();
    QAction* undo = CommandItem(CMD_UNDO);
    ASSERT_NE(undo, nullptr);

    // Shift's press carries Shift and its release none, so the modifiers the
    // application asks for afterwards are the keyboard's.
    QTest::keyPress(frame->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    QMenu* menu = OpenEditMenu(Qt::ShiftModifier);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(undo->text(), "&Undo All\tShift+Ctrl+Z");
    Screenshot(menu, "shift_forms_edit_menu");
    QTest::keyRelease(menu->windowHandle(), Qt::Key_Shift);
    RunLoop(100);
    EXPECT_EQ(ItemText(undo), "&Undo Construct Point");
    EXPECT_EQ(undo->text().section('\t', 1), "Ctrl+Z");
    menu->close();
    QCoreApplication::processEvents();
}

}  // namespace
