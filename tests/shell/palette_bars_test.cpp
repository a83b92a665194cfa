// The Motion Controller drives the front sketch's animation and mirrors its
// state; the Symbolic Notation palette sends its Symbol command at the press.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <vector>

#include "core/interaction/command_host.h"
#include "core/interaction/motion.h"
#include "core/model/motion_tick.h"
#include "core/model/selection.h"
#include "core/text/editor_platform.h"
#include "platform/qt/menus.h"
#include "shell/dialog_base.h"
#include "shell/palette_bars.h"
#include "shell/popup_button.h"
#include "shell/smart_edit.h"
#include "toolbox_fixture.h"

namespace {

// Drives the frame's Motion Controller and notation palette with synthetic mouse and key events
// and checks the outcome both in the core's state and in what the controls show. MotionBarTest
// supplies the steps: SelectPoint gives the commands something to move, ClickBar presses a
// control, and Frames runs the animation by hand, so nothing depends on real time. Both
// SelectPoint and ClickBar end by refreshing the command states, which is what lets a test read
// enabled and checked states straight after them. Calls into the core sit inside a SketchScope on
// the page. Popups block their caller, so the code that answers one is queued on a timer before it
// opens.
int gBeeps = 0;

class MotionBarTest : public ToolboxTest {
public:
    void SetUp() override
    {
        // The lines below read frame and doc, so the base fixture has to be set up first.
        ToolboxTest::SetUp();
        gBeeps = 0;
        // The hook replaced here is kept for TearDown to put back; otherwise later tests would go
        // on counting into gBeeps.
        oldBeep = SetDialogBeepHook([] { ++gBeeps; });
        motionBar = frame->m_motionBar;
        HostShowMotionController(0);
        page = doc->CurrentPage();
    }
    void TearDown() override
    {
        {
            // A test may end with its motion still running, so it is stopped here while the page
            // still exists, before the base fixture is torn down.
            SketchScope scope(page);
            MotionStopAll(0);
        }
        HostShowMotionController(1);
        SetDialogBeepHook(oldBeep);
        ToolboxTest::TearDown();
    }

    // Makes object 0 the whole selection. The refresh at the end is what turns the Start button
    // on.
    void SelectPoint()
    {
        SketchScope scope(page);
        SelClear();
        SelAdd(Object(doc, 0));
        frame->UpdateCommandStates();
    }
    // The release passes no button because none is held by then. The refresh afterwards brings the
    // bar in line with the new motion state.
    void ClickBar(int32_t id) const
    {
        QWidget* button = motionBar->Control(id);
        Mouse(button, QEvent::MouseButtonPress, button->rect().center(), Qt::LeftButton);
        Mouse(button, QEvent::MouseButtonRelease, button->rect().center(), Qt::NoButton);
        frame->UpdateCommandStates();
    }
    // Frames of the sketch's motions, run by the core; the ticks counted.
    uint32_t Frames(int count) const
    {
        SketchScope scope(page);
        // Only the difference counts, so ticks from earlier calls do not matter, and unsigned
        // subtraction stays right even if the counter wraps.
        const uint32_t before = page->motion.state.tickCount;
        for (int i = 0; i < count; ++i)
            MotionTick();
        return page->motion.state.tickCount - before;
    }
    double LowSpeed() const
    {
        SketchScope scope(page);
        double range[2] = {};
        bool hasPath = false;
        // The low end of the range stands for the speed of the one moving point. A failed query
        // gives 0, which no test here expects as a speed.
        return MotionSpeedRange(false, range, &hasPath) ? range[0] : 0;
    }
    // The cast is unchecked, so the id must be that of a tool button.
    bool Checked(int32_t id) const { return static_cast<QToolButton*>(motionBar->Control(id))->isChecked(); }

    CMotionControllerBar* motionBar = nullptr;
    Sketch* page = nullptr;
    BeepHook oldBeep = nullptr;
};

TEST_F(MotionBarTest, TheButtonsStartPauseAndStopTheAnimationOfAPoint)
{
    EXPECT_FALSE(motionBar->Control(CMotionControllerBar::kIdStart)->isEnabled());  // nothing to move
    SelectPoint();
    ASSERT_TRUE(motionBar->Control(CMotionControllerBar::kIdStart)->isEnabled());
    const RealPoint start = PositionOf(doc, 0);

    ClickBar(CMotionControllerBar::kIdStart);
    EXPECT_TRUE(gModeFlags & kModeAnimating);
    EXPECT_EQ(Frames(5), 5u);
    const RealPoint moved = PositionOf(doc, 0);
    // A change in either coordinate is enough, as the direction of the motion is not fixed here.
    EXPECT_TRUE(moved.x != start.x || moved.y != start.y);
    EXPECT_TRUE(motionBar->Control(CMotionControllerBar::kIdStop)->isEnabled());
    Screenshot(frame->m_motionDock, "motion_controller_running");

    ClickBar(CMotionControllerBar::kIdPause);
    EXPECT_TRUE(gModeFlags & kModePaused);
    EXPECT_TRUE(Checked(CMotionControllerBar::kIdPause));  // paused shows pressed
    Frames(5);
    EXPECT_EQ(PositionOf(doc, 0).x, moved.x);
    Screenshot(frame->m_motionDock, "motion_controller_paused");

    // Pause is a toggle: the second click clears both the mode flag and the pressed look.
    ClickBar(CMotionControllerBar::kIdPause);
    EXPECT_FALSE(gModeFlags & kModePaused);
    EXPECT_FALSE(Checked(CMotionControllerBar::kIdPause));

    ClickBar(CMotionControllerBar::kIdStop);
    EXPECT_FALSE(gModeFlags & kModeAnimating);
    // Read after the stop rather than before it, so the check is only that further frames add no
    // movement.
    const RealPoint stopped = PositionOf(doc, 0);
    Frames(5);
    EXPECT_EQ(PositionOf(doc, 0).x, stopped.x);
    EXPECT_EQ(PositionOf(doc, 0).y, stopped.y);
    EXPECT_FALSE(motionBar->Control(CMotionControllerBar::kIdStop)->isEnabled());
}

TEST_F(MotionBarTest, TypingASpeedAppliesItAtOnceAndABadOneIsPutBack)
{
    SelectPoint();
    ClickBar(CMotionControllerBar::kIdStart);
    SmartEdit* field = motionBar->SpeedField();
    ASSERT_TRUE(field->isEnabled());
    EXPECT_FALSE(field->text().isEmpty());
    field->setFocus();
    // With the old text selected, the typed digit replaces it, making the whole entry "2" rather
    // than a digit added to the shown speed.
    field->selectAll();
    QTest::keyClicks(field, "2");
    EXPECT_DOUBLE_EQ(LowSpeed(), 2.0);  // before the field is left
    EXPECT_EQ(gBeeps, 0);

    frame->UpdateCommandStates();
    field->selectAll();
    // A speed of 0 is refused: the motion keeps 2 while the digit stands in the field, and Return
    // then beeps once and brings the old speed back.
    QTest::keyClicks(field, "0");
    EXPECT_DOUBLE_EQ(LowSpeed(), 2.0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(gBeeps, 1);
    EXPECT_NE(field->text(), "0");
    // Only the start is compared, which leaves the field free to show decimals.
    EXPECT_TRUE(field->text().startsWith("2")) << field->text().toStdString();
    EXPECT_DOUBLE_EQ(LowSpeed(), 2.0);
    EXPECT_FALSE(motionBar->Editing());
}

TEST_F(MotionBarTest, TheSpinsArrowsGoAThirdOfAnOctaveFasterOrSlower)
{
    SelectPoint();
    ClickBar(CMotionControllerBar::kIdStart);
    const double before = LowSpeed();
    ASSERT_GT(before, 0);
    QToolButton* faster = motionBar->Control(CMotionControllerBar::kIdSpin)->findChild<QToolButton*>("faster");
    QToolButton* slower = motionBar->Control(CMotionControllerBar::kIdSpin)->findChild<QToolButton*>("slower");
    ASSERT_NE(faster, nullptr);
    ASSERT_NE(slower, nullptr);
    Mouse(faster, QEvent::MouseButtonPress, faster->rect().center(), Qt::LeftButton);
    Mouse(faster, QEvent::MouseButtonRelease, faster->rect().center(), Qt::NoButton);
    // The factor is the cube root of 2, so three presses double the speed: 2 becomes about 2.52,
    // then 3.17, then 4. The slower arrow divides by the same factor and lands on the first value
    // again.
    EXPECT_NEAR(LowSpeed(), before * 1.2599210498948732, 1e-9);
    Mouse(slower, QEvent::MouseButtonPress, slower->rect().center(), Qt::LeftButton);
    Mouse(slower, QEvent::MouseButtonRelease, slower->rect().center(), Qt::NoButton);
    EXPECT_NEAR(LowSpeed(), before, 1e-9);
}

TEST_F(MotionBarTest, TheTargetButtonNamesWhatTheCommandsActOn)
{
    CPopupMenuButton* target = motionBar->TargetButton();
    SelectPoint();
    // grab() paints the button at once, without waiting for the event loop; the text is read only
    // after that.
    target->grab();
    EXPECT_TRUE(target->text().startsWith("Target: ")) << target->text().toStdString();
    EXPECT_TRUE(target->text().contains("Point")) << target->text().toStdString();
    ClickBar(CMotionControllerBar::kIdStart);
    {
        SketchScope scope(page);
        // With nothing selected but a motion running, the target becomes all motions.
        SelClear();
    }
    frame->UpdateCommandStates();
    target->grab();
    EXPECT_EQ(target->text(), "Target: All motions");
    // Stopping everything selects what moved again: it is the target.
    ClickBar(CMotionControllerBar::kIdStop);
    target->grab();
    EXPECT_TRUE(target->text().contains("Point")) << target->text().toStdString();
}

TEST_F(MotionBarTest, TheTargetMenuHighlightsAndSelectsAMovingObject)
{
    SelectPoint();
    ClickBar(CMotionControllerBar::kIdStart);
    SketchObject* point = Object(doc, 0);
    {
        SketchScope scope(page);
        SelClear();
    }
    frame->UpdateCommandStates();
    bool highlighted = false;
    // Queued before OnCommand, which does not return until the menu closes, so this runs inside
    // the menu's own loop. The flag stays false if the steps never get that far.
    QTimer::singleShot(0, [&highlighted, point] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 3);  // the title, a separator, the point
        EXPECT_FALSE(menu->actions()[0]->isEnabled());
        menu->setActiveAction(menu->actions()[2]);
        // Bit 1 marks the highlight. It has to be read before Return closes the menu, since it is
        // clear again afterwards.
        highlighted = (point->objFlags & 1) != 0;
        QTest::keyClick(menu, Qt::Key_Return);
    });
    motionBar->OnCommand(CMotionControllerBar::kIdTargetMenu);
    EXPECT_TRUE(highlighted);
    EXPECT_EQ(point->objFlags & 1, 0);
    EXPECT_EQ(page->selection, point);
    // The point heads the selection list and nothing follows it, so it is the only object
    // selected.
    EXPECT_EQ(point->detail->nextSelected, nullptr);
}

TEST_F(MotionBarTest, ANameTooLongForTheTargetButtonShowsWithoutItsPrefix)
{
    CPopupMenuButton* target = motionBar->TargetButton();
    const int width = target->width();
    SelectPoint();
    // Room for the name and 40 pixels more, too little once the prefix is added. Restoring the old
    // width brings the prefix back.
    target->setFixedWidth(target->fontMetrics().horizontalAdvance("Point A") + 40);
    target->grab();
    EXPECT_FALSE(target->text().startsWith("Target")) << target->text().toStdString();
    EXPECT_TRUE(target->text().contains("Point")) << target->text().toStdString();
    target->setFixedWidth(width);
    target->grab();
    EXPECT_TRUE(target->text().startsWith("Target: ")) << target->text().toStdString();
}

TEST_F(ToolboxTest, TheSymbolButtonActsAtItsPressTheOthersAtTheirRelease)
{
    CNotationPalette* palette = frame->m_notationPalette;
    HostShowSymbolBar(1);
    std::vector<int32_t> sent;
    const auto saved = palette->onCommand;
    // The recorder holds a reference to the local list, so the saved handler must be back in place
    // before the test returns.
    palette->onCommand = [&sent](int32_t id) { sent.push_back(id); };
    // No text is being edited, so the actions would be off; they are switched on by hand to let
    // the clicks through.
    for (QAction* action : palette->actions())
        action->setEnabled(true);
    QToolButton* symbol = palette->Button(kIdNotationSymbol);
    QToolButton* fraction = palette->Button(32804);
    Mouse(symbol, QEvent::MouseButtonPress, symbol->rect().center(), Qt::LeftButton);
    EXPECT_EQ(sent, std::vector<int32_t>{kIdNotationSymbol});
    Mouse(symbol, QEvent::MouseButtonRelease, symbol->rect().center(), Qt::NoButton);
    Mouse(fraction, QEvent::MouseButtonPress, fraction->rect().center(), Qt::LeftButton);
    // Still one command: neither the symbol's release nor this button's press has sent another.
    EXPECT_EQ(sent.size(), 1u);
    Mouse(fraction, QEvent::MouseButtonRelease, fraction->rect().center(), Qt::NoButton);
    EXPECT_EQ(sent, (std::vector<int32_t>{kIdNotationSymbol, 32804}));
    Screenshot(frame->m_notationDock, "notation_palette");
    palette->onCommand = saved;
    HostShowSymbolBar(0);
    // Without text being edited the buttons are off.
    palette->RefreshEnabled();
    EXPECT_FALSE(fraction->isEnabled());
}

TEST_F(ToolboxTest, TheSymbolPopupAnswersTheChosenSymbolsCode)
{
    QTimer::singleShot(0, [] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        const QList<QToolButton*> cells = popup->findChildren<QToolButton*>();
        ASSERT_EQ(cells.size(), 31);
        // Cells run down the columns: 0 to 7 fill the first and 8 starts the second, so 8 shares
        // its x with 9 and lies right of 7. The 31 cells make three full columns and one of seven.
        EXPECT_EQ(cells[8]->x(), cells[9]->x());  // columns of eight
        EXPECT_GT(cells[8]->x(), cells[7]->x());
        // Each cell shows the menus' item of its symbol.
        ASSERT_NE(cells[1]->defaultAction(), nullptr);
        // The menu item's id is the symbol's code added to a base; the popup answers the code
        // alone, 0x62.
        EXPECT_EQ(cells[1]->defaultAction()->data().toUInt(), kMenuFirstSymbolId + 0x62);
        EXPECT_FALSE(cells[1]->icon().isNull());
        Screenshot(popup, "symbol_popup");
        cells[1]->click();
    });
    EXPECT_EQ(TrackSymbolPopup(QPoint(10, 10), frame), 0x62);  // the second symbol, beta
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); });
    // Escape answers 0, the value for no choice.
    EXPECT_EQ(TrackSymbolPopup(QPoint(10, 10), frame), 0);
}

}  // namespace
