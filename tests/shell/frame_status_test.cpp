// What the main frame does around the sketch: the status line's prompts for
// the menus' items and the construction tools, a menu opened while a tool
// runs, leaving the program and coming back, navigation keys typed while
// the focus is elsewhere in the frame, and the tip of the document in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/interaction/arrow_tool.h"
#include "core/model/motion_state.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_services.h"
#include "scenario_fixture_b.h"
#include "core/text/labels.h"
#include "shell/text_palette.h"

namespace {

// The test document's points and the middle of their segment, in the sketch.
constexpr RealPoint kPointA = {40, 50};
constexpr RealPoint kPointB = {160, 50};
// Halfway between x 40 and x 160, so 60 from either end: a hover or click here meets the segment
// and not one of its points.
constexpr RealPoint kSegmentMiddle = {100, 50};
// Lies 70 below the segment, which runs along y 50, so a hover here meets no object.
constexpr RealPoint kEmpty = {100, 120};
constexpr RealPoint kElsewhere = {60, 130};

// Within a pixel of each other.
void ExpectNear(RealPoint actual, RealPoint expected)
{
    // Mouse positions are whole pixels, so a point placed by the mouse can miss the exact sketch
    // coordinate by a fraction.
    EXPECT_NEAR(actual.x, expected.x, 1.0);
    EXPECT_NEAR(actual.y, expected.y, 1.0);
}

// Fixture for a shown frame with one document, run on a clock that the test moves by hand. Use
// StatusLine for text that idle work has to settle first, and Shown for text that must be there at
// once.
class FrameStatusTest : public ShownFrameTest {
public:
    // The test's clock goes on from the real one or from where the test
    // before left it, whichever is later, so that the deadlines of idle tasks
    // that earlier tests left pass as it advances.
    void SetUp() override
    {
        ShownFrameTest::SetUp();
        // Time never runs backwards between tests: with the real clock at 5000 and the last test
        // ending at 8000, this one starts at 8000.
        sNow = std::max(previousClock.now(), sLeftAt);
        TheView()->resize(kViewWidth, kViewHeight);
    }
    void TearDown() override
    {
        sLeftAt = sNow;
        ShownFrameTest::TearDown();
    }

    // The status line once the idle passes have run, after the view timer
    // that a repaint started has run out: it holds the status task back.
    std::string StatusLine() const
    {
        Advance(1000);
        // Stops as soon as the core reports no work; the limit of 50 passes keeps a task that
        // never finishes from hanging the test.
        for (uint32_t pass = 0; pass < 50 && HostCoreHasWork(); ++pass)
            HostIdleStep(pass);
        QCoreApplication::processEvents();
        return Shown();
    }
    // The status line as it is.
    std::string Shown() const { return frame->statusBar()->currentMessage().toStdString(); }
    void HoverAt(RealPoint at) const
    {
        Advance(1000);
        MouseIn(QEvent::MouseMove, ClientOf(at), Qt::NoButton);
    }
    QMenu* TopMenu(const QString& title) const
    {
        // Titles are compared with their mnemonic, so callers pass "&File" and not "File".
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && top->text() == title)
                return top->menu();
        return nullptr;
    }
    QMenu* OpenMenu(const QString& title) const
    {
        QMenu* menu = TopMenu(title);
        if (!menu)
            return nullptr;
        // popup returns at once, unlike exec, so the test can go on working with the open menu. A
        // menu that never becomes exposed gives null, which callers assert on.
        menu->popup(frame->mapToGlobal(QPoint(60, 30)));
        return QTest::qWaitForWindowExposed(menu) ? menu : nullptr;
    }
    static void SendApplicationState(Qt::ApplicationState state)
    {
        // The event is sent straight to the application object, so the frame sees a change of
        // state without the desktop really switching programs.
        QApplicationStateChangeEvent change(state);
        QCoreApplication::sendEvent(qApp, &change);
        QCoreApplication::processEvents();
    }
    static std::string StatusText(int32_t code)
    {
        // Takes the same way from code page through QString to UTF-8 as the shown message, so that
        // the two strings can be compared directly.
        return CodePageToQString(ListString(kListStatusTexts, static_cast<uint16_t>(code))).toStdString();
    }

    // Static because each test gets a new fixture object; the value has to outlive it.
    static inline Tick sLeftAt = 0;
};

TEST_F(FrameStatusTest, TheConstructionToolsPromptForWhatTheyTakeNext)
{
    Click(kIdStraightGroup);  // the segment straightedge
    ASSERT_EQ(gToolKind, kToolSegment);
    HoverAt(kEmpty);
    EXPECT_EQ(StatusLine(), "Construct Segment...");
    HoverAt(kPointA);
    EXPECT_EQ(StatusLine(), "...from Point...");
    ClickAt(ClientOf(kPointA));
    HoverAt(kEmpty);
    // With the first point set, empty space gives no prompt; one returns over an object that can
    // end the segment.
    EXPECT_EQ(StatusLine(), "");
    HoverAt(kPointB);
    EXPECT_EQ(StatusLine(), "...to Segment.");
    Shot("segment_tool_prompt");

    // The segment is still waiting for its second point here, since point B was only hovered and
    // not clicked.
    Click(kIdToolPoint);
    HoverAt(kEmpty);
    EXPECT_EQ(StatusLine(), "Construct Point...");
    HoverAt(kSegmentMiddle);
    EXPECT_EQ(StatusLine(), "...on Point.");  // the kind of what the tool makes
}

TEST_F(FrameStatusTest, MenuItemsShowTheirPromptsAndTheTipComesBackAfterTheMenu)
{
    SelectByClicks({ClientOf(kPointA), ClientOf(kPointB)});
    HoverAt(kEmpty);
    const std::string tip = StatusLine();
    ASSERT_EQ(tip, "Selected: 2 Points");

    QMenu* file = OpenMenu("&File");
    ASSERT_NE(file, nullptr);
    // An empty text would let the comparisons below pass on a blank status line.
    ASSERT_FALSE(StatusText(CMD_SAVE_AS).empty());
    // Makes the item current, as hovering does, without triggering it. The prompt is read with
    // Shown because it must appear before any idle pass.
    file->setActiveAction(CommandItem(CMD_SAVE_AS));
    EXPECT_EQ(Shown(), StatusText(CMD_SAVE_AS));
    file->setActiveAction(CommandItem(CMD_QUIT));
    EXPECT_EQ(Shown(), StatusText(CMD_QUIT));
    // The core's tip changing meanwhile leaves the prompt alone.
    EXPECT_EQ(StatusLine(), StatusText(CMD_QUIT));
    Shot("menu_prompt");
    file->close();
    EXPECT_EQ(StatusLine(), tip);

    QMenu* help = OpenMenu("&Help");
    ASSERT_NE(help, nullptr);
    ASSERT_FALSE(help->actions().isEmpty());
    help->setActiveAction(help->actions().front());
    EXPECT_EQ(Shown(), "Display a Planimond help screen");
    help->close();
    EXPECT_EQ(StatusLine(), tip);
}

TEST_F(FrameStatusTest, TheCustomToolsMenuPromptsForItsItems)
{
    SelectByClicks({ClientOf(kPointA)});
    std::string prompt;
    // Started before the menu opens, because the prompt has to be read while OpenCustomToolsMenu
    // is still running. It fires every 5 ms until a popup exists, then stops itself, and the
    // Escape it sends closes the menu.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&prompt, timer, this] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        timer->stop();
        timer->deleteLater();
        popup->setActiveAction(popup->actions().front());  // Create New Tool...
        prompt = Shown();
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    timer->start(5);
    OpenCustomToolsMenu();
    EXPECT_EQ(prompt, "Makes a new custom tool from the selected objects");
}

TEST_F(FrameStatusTest, OpeningAMenuEndsTheToolsRun)
{
    Click(kIdToolPoint);
    HoverAt(kEmpty);
    ASSERT_EQ(ObjectCount(), 4) << "the point to come follows the mouse";
    // The flag is set while the plain point tool runs too, not just for custom tools.
    ASSERT_TRUE(gModeFlags & kModeCustomTool);
    QMenu* display = OpenMenu("&Display");
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(gModeFlags & kModeCustomTool);
    EXPECT_EQ(ObjectCount(), 3);
    Shot("menu_ends_tool");
    display->close();
    HoverAt(kElsewhere);
    EXPECT_EQ(ObjectCount(), 4) << "the next move starts the tool again";
}

TEST_F(FrameStatusTest, LeavingTheProgramFinishesThePressWhereThePointerIs)
{
    ChooseArrow();
    const QPoint from = ClientOf(kPointA);
    const QPoint to = from + QPoint(30, 40);
    Advance(1000);
    MouseIn(QEvent::MouseMove, from, Qt::NoButton);
    MouseIn(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Only half the way, (15, 20) of (30, 40), is reported as a mouse move. The rest is known from
    // the cursor alone, so ending at (70, 90) instead of (55, 70) shows that leaving reads the
    // pointer's position.
    MouseIn(QEvent::MouseMove, from + QPoint(15, 20), Qt::LeftButton);
    bool pressed = false;
    ArrowGetState(&pressed);
    ASSERT_TRUE(pressed);
    QCursor::setPos(TheView()->mapToGlobal(to));
    SendApplicationState(Qt::ApplicationInactive);
    ArrowGetState(&pressed);
    EXPECT_FALSE(pressed);
    ExpectNear(PositionOf(doc, 0), {kPointA.x + 30, kPointA.y + 40});
    frame->UpdateCommandStates();
    // The drag cut short by leaving still counts as a finished, undoable step.
    ASSERT_TRUE(CommandItem(CMD_UNDO)->isEnabled());
    SendApplicationState(Qt::ApplicationActive);
}

TEST_F(FrameStatusTest, LeavingEndsTheToolsRunAndComingBackSendsAMove)
{
    Click(kIdToolPoint);
    HoverAt(kEmpty);
    ASSERT_EQ(ObjectCount(), 4) << "the point to come follows the mouse";
    SendApplicationState(Qt::ApplicationInactive);
    EXPECT_EQ(ObjectCount(), 3);
    EXPECT_FALSE(gModeFlags & kModeCustomTool);
    // Placed while the program is inactive. The test sends no mouse move of its own, so the point
    // can come back only through the activation.
    QCursor::setPos(TheView()->mapToGlobal(ClientOf(kElsewhere)));
    SendApplicationState(Qt::ApplicationActive);
    ASSERT_EQ(ObjectCount(), 4) << "the point to come is under the pointer again";
    // Indexes 0 to 2 are the document's two points and segment; 3 is the point that follows the
    // mouse.
    ExpectNear(PositionOf(doc, 3), kElsewhere);
}

TEST_F(FrameStatusTest, NavigationKeysReachTheSketchWhileTheFocusIsElsewhereInTheFrame)
{
    frame->activateWindow();
    // Qt reports a focus widget only for the active window, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    SelectByClicks({ClientOf(kSegmentMiddle)});
    QWidget* button = Button(kIdToolPoint);
    button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Delete);
    EXPECT_EQ(ObjectCount(), 2) << "the segment is deleted, its points stay";

    // In a palette's field Delete and Backspace edit the field.
    {
        SketchScope scope(doc->CurrentPage());
        // The size field is expected to be enabled for the selected point once its label is
        // visible.
        LabelSetVisible(Object(doc, 0), true, nullptr, false);
    }
    SelectByClicks({ClientOf(kPointA)});
    ASSERT_TRUE(Choose(CMD_SHOW_TEXT_PALETTE));
    QLineEdit* size = frame->m_textPalette->m_sizeCombo->lineEdit();
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(size->isEnabled());
    size->setFocus();
    QWidget* field = QApplication::focusWidget();
    // The line edit of an editable combo box hands its focus to the box, so the keys go to the
    // box, which passes them on.
    ASSERT_EQ(field, frame->m_textPalette->m_sizeCombo);
    size->setText("123");
    size->setCursorPosition(3);
    // From "123" with the caret at the end, Backspace leaves "12"; Home and Delete then take the
    // "1", leaving "2".
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(size->text(), "2");
    EXPECT_EQ(ObjectCount(), 2) << "the point stays";
    frame->m_textPalette->grab().save("screens/text_palette_size_edited.png");
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(Choose(CMD_SHOW_TEXT_PALETTE));
}

TEST_F(FrameStatusTest, AnotherDocumentInFrontTakesTheSelectionOffTheStatusLine)
{
    SelectByClicks({ClientOf(kPointA), ClientOf(kPointB)});
    HoverAt(kEmpty);
    ASSERT_EQ(StatusLine(), "Selected: 2 Points");
    // Remembered before the new sketch is made, because that one becomes the active child.
    QMdiSubWindow* first = frame->ActiveChild()->parentWidget() ? qobject_cast<QMdiSubWindow*>(
                                                                      frame->ActiveChild()->parentWidget())
                                                                : nullptr;
    ASSERT_NE(first, nullptr);
    // The pointer rests on the status bar, away from every sketch.
    QCursor::setPos(frame->statusBar()->mapToGlobal(frame->statusBar()->rect().center()));
    ASSERT_TRUE(Choose(CMD_NEW_SKETCH));
    ASSERT_NE(frame->ActiveDocument(), doc);
    EXPECT_EQ(StatusLine(), "");
    Shot("new_document_status");
    frame->findChild<QMdiArea*>()->setActiveSubWindow(first);
    ASSERT_EQ(frame->ActiveDocument(), doc);
    EXPECT_EQ(StatusLine(), "Selected: 2 Points");
}

TEST_F(FrameStatusTest, ClosingTheLastDocumentLeavesTheIdleTextOnTheStatusLine)
{
    SelectByClicks({ClientOf(kPointA), ClientOf(kPointB)});
    HoverAt(kEmpty);
    ASSERT_EQ(StatusLine(), "Selected: 2 Points");
    QCursor::setPos(frame->statusBar()->mapToGlobal(frame->statusBar()->rect().center()));
    // Bounded, so that a close which leaves its window open fails the assertion below instead of
    // looping forever.
    for (int i = 0; i < 4 && !frame->Children().isEmpty(); ++i)
        ASSERT_TRUE(Choose(CMD_CLOSE));
    ASSERT_TRUE(frame->Children().isEmpty());
    // With no document the line reads "Ready"; with an empty new one in front it is blank, as the
    // test before this shows.
    EXPECT_EQ(StatusLine(), "Ready");
    Shot("last_document_closed_status");
    // A document opened again shows its tip once more.
    doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // The size given in SetUp went to the view of the document now closed, so the new view needs
    // it again before positions are clicked.
    TheView()->resize(kViewWidth, kViewHeight);
    SelectByClicks({ClientOf(kPointA), ClientOf(kPointB)});
    HoverAt(kEmpty);
    EXPECT_EQ(StatusLine(), "Selected: 2 Points");
}

}  // namespace
