// The host services as the program runs them: the idle driver over an open
// document, cancel polling with queued input, the registry the shell fills
// (document names, write protection, dialogs by kind, the view-extent timer)
// and opening addresses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>

#include <vector>

#include "core/base/clock.h"
#include "core/base/idle.h"
#include "core/base/rect.h"
#include "core/files/links.h"
#include "core/interaction/key_host.h"
#include "core/interaction/command_host.h"
#include "core/text/editor_platform.h"
#include "core/model/dialog_host.h"
#include "core/model/document_host.h"
#include "core/model/host_calls.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "core/values/calculator.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/host_services.h"
#include "platform/qt/window_services.h"
#include "shell_fixture.h"

namespace {

// Runs the application's event loop, as the program does, for the time.
void RunLoop(int milliseconds)
{
    // The timer is armed before exec, but it can fire only once the nested loop runs, so quit
    // always finds a running loop. Everything else due in that time, timers and posted events
    // included, is handled here too.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the loop until the core has nothing left for an idle step; false when
// that did not happen within the time.
bool Settle(int milliseconds)
{
    // The question comes after each 20 ms slice, so at least one slice runs even when the core was
    // already at rest. Settle(3000) makes at most 150 slices and returns at the first quiet one;
    // the time counted is the nominal 20 ms, not the time a slow step really took.
    for (int waited = 0; waited < milliseconds; waited += 20) {
        RunLoop(20);
        if (!HostCoreHasWork())
            return true;
    }
    return false;
}

TEST_F(ShellTest, TheIdleDriverRunsNoStepWhileNothingMoves)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // The quiet to be measured is that over an open document, so its page has to be the front
    // sketch before the wait starts.
    ASSERT_EQ(gFrontSketch, doc->CurrentPage());
    ASSERT_TRUE(Settle(3000));
    // The counter is compared with itself because opening and settling have already cost steps.
    // Reading it before Settle would count those as well.
    const uint64_t before = HostIdleDriverSteps();
    RunLoop(2000);
    EXPECT_EQ(HostIdleDriverSteps(), before);
}

TEST_F(ShellTest, TheIdleDriverFlushesAChangeAndStopsAgain)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Settle(3000));
    const uint64_t before = HostIdleDriverSteps();
    {
        // SkInvalidateRect takes no sketch, so the scope names the page it marks. The scope closes
        // before the loop runs, and the flush must therefore find the page without it.
        SketchScope scope(doc->CurrentPage());
        const IntRect area = {10, 10, 60, 60};
        SkInvalidateRect(&area);
    }
    // No event loop has run since the rectangle was marked, so the work must still be pending
    // here. Without this check a change that was never recorded would look like one already
    // flushed.
    EXPECT_TRUE(HostCoreHasWork());
    ASSERT_TRUE(Settle(1000));
    EXPECT_TRUE(RectIsEmpty(doc->CurrentPage()->dirty));
    const uint64_t after = HostIdleDriverSteps();
    EXPECT_GT(after, before);
    // Settling shows only that no work is left. These further 300 ms show that the driver also
    // stops stepping, since the counter must stay where the flush left it.
    RunLoop(300);
    EXPECT_EQ(HostIdleDriverSteps(), after);
}

// The idle task is a plain function that gets no pointer of the test's own, so the count is a
// global. Each test sets it to zero just before the stretch it measures.
int gModalTicks = 0;
// Returning 1 keeps the task going: the tests below add it once and count more than three runs.
int32_t CountUnderBox(IdleTask*, int32_t)
{
    ++gModalTicks;
    return 1;
}

TEST_F(ShellTest, WhileAModalBoxIsUpTheTwentyMillisecondTimerKeepsTasksRunning)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Settle(3000));
    IdleTask task{};
    IdleAdd(&task, CountUnderBox, 1);
    gModalTicks = 0;
    QMessageBox box(QMessageBox::Information, "Planimond", "Working", QMessageBox::Ok, frame);
    // The box is the timer's context object, so the lambda cannot run after the box is gone.
    // Without the accept, exec would wait for a user.
    QTimer::singleShot(300, &box, [&] { box.accept(); });
    box.exec();
    // The task is a local whose address went to IdleAdd, so it is taken out before the function
    // returns, and before the checks.
    IdleRemove(&task);
    // About 15 ticks of 20 ms in the 300 ms; a zero-interval timer would give thousands.
    EXPECT_GT(gModalTicks, 3);
    // With 15 expected, 4 to 39 pass: a slow machine may lose ticks, but tasks that stopped or ran
    // unthrottled still fail.
    EXPECT_LT(gModalTicks, 40);
}

TEST_F(ShellTest, WhileAMenuIsOpenTheTwentyMillisecondTimerKeepsTasksRunning)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Settle(3000));
    IdleTask task{};
    IdleAdd(&task, CountUnderBox, 1);
    gModalTicks = 0;
    QMenu menu(frame);
    menu.addAction("Item");
    // A popup menu runs its own event loop without being a modal dialog, so the timer has to be
    // right for this case separately. Closing the menu ends exec with no item chosen.
    QTimer::singleShot(300, &menu, [&] { menu.close(); });
    menu.exec(frame->mapToGlobal(QPoint(10, 10)));
    IdleRemove(&task);
    EXPECT_GT(gModalTicks, 3);
    EXPECT_LT(gModalTicks, 40);
}

TEST_F(ShellTest, AModalAlertPausesTheIdleTasksUnderItsBox)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Settle(3000));
    IdleTask task{};
    IdleAdd(&task, CountUnderBox, 1);
    gModalTicks = 0;
    // The flag is set before the box opens and cleared as soon as it closes, so it covers exactly
    // the time exec runs. The same box without it gets its ticks in the test above. It is a global
    // and would stop the tasks of later tests if it stayed set.
    gModalAlert = 1;
    QMessageBox box(QMessageBox::Information, "Planimond", "Paused", QMessageBox::Ok, frame);
    QTimer::singleShot(200, &box, [&] { box.accept(); });
    box.exec();
    gModalAlert = 0;
    EXPECT_EQ(gModalTicks, 0);
    // Paused is not removed: the task must still be on duty, or the loop below would have nothing
    // to resume.
    ASSERT_TRUE(task.active);
    RunLoop(50);  // back in the main loop the task runs again
    EXPECT_GT(gModalTicks, 0);
    IdleRemove(&task);
}

// A widget that records the input it receives.
class InputRecorder : public QWidget {
public:
    std::vector<QEvent::Type> received;

protected:
    // The handlers only record and do not call QWidget's own, which would ignore the event.
    // Recorded input therefore counts as accepted.
    void mousePressEvent(QMouseEvent*) override { received.push_back(QEvent::MouseButtonPress); }
    void mouseReleaseEvent(QMouseEvent*) override { received.push_back(QEvent::MouseButtonRelease); }
    void keyPressEvent(QKeyEvent*) override { received.push_back(QEvent::KeyPress); }
    void keyReleaseEvent(QKeyEvent*) override { received.push_back(QEvent::KeyRelease); }
};

void PostClick(QWidget* w, QEvent::Type type)
{
    // Qt counts the button in buttons() for its press but no longer for its release, so the two
    // events differ here as real ones do.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    // postEvent takes ownership of the event, which must come from new. It only queues: the widget
    // sees nothing until posted events are sent, which is what lets a poll find the input first.
    QCoreApplication::postEvent(
        w, new QMouseEvent(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, buttons, Qt::NoModifier));
}

void PostKey(QWidget* w, QEvent::Type type, int key)
{
    QCoreApplication::postEvent(w, new QKeyEvent(type, key, Qt::NoModifier));
}

// One poll over queued input. The field kinds is a mask: in the cases below 1 accepts any key, 4
// accepts Escape but not A, 2 accepts no key, and 7 combines them. With click and key both set,
// the key is queued first.
struct CancelCase {
    const char* name;
    int32_t kinds;
    bool click;
    int key;  // 0 none
    bool cancelled;
    std::vector<QEvent::Type> delivered;  // what reaches the widget afterwards
};

TEST(HostCancel, APollSwallowsTheCancelAndLeavesTheRestQueued)
{
    // In the first case the A is older than the click, yet the poll takes the click and the A
    // still reaches the widget. So a poll removes only the one event it cancels on, and kinds that
    // do not match stay queued.
    const std::vector<CancelCase> cases = {
        {"click and key, all kinds: the click", 7, true, Qt::Key_A, true, {QEvent::KeyPress}},
        {"key with kind 4: not Escape", 4, false, Qt::Key_A, false, {QEvent::KeyPress}},
        {"Escape with kind 4", 4, false, Qt::Key_Escape, true, {}},
        {"any key with kind 1", 1, false, Qt::Key_B, true, {}},
        {"a click asked for keys only", 1, true, 0, false, {QEvent::MouseButtonPress}},
        {"a key asked for clicks only", 2, false, Qt::Key_A, false, {QEvent::KeyPress}},
        {"nothing queued", 7, false, 0, false, {}},
    };
    for (const CancelCase& c : cases) {
        InputRecorder widget;
        widget.resize(20, 20);
        widget.show();
        // Showing the widget queues events of its own; they are worked off first so that the poll
        // meets only the input posted below.
        QCoreApplication::processEvents();
        if (c.key)
            PostKey(&widget, QEvent::KeyPress, c.key);
        if (c.click)
            PostClick(&widget, QEvent::MouseButtonPress);
        EXPECT_EQ(PollUserCancel(c.kinds), c.cancelled) << c.name;
        // Delivers what the poll left behind. Without it the received list would be empty in every
        // case, whatever the poll had swallowed.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(widget.received, c.delivered) << c.name;
    }
}

TEST(HostCancel, TheReleaseOfASwallowedPressIsSwallowedToo)
{
    InputRecorder widget;
    widget.resize(20, 20);
    widget.show();
    QCoreApplication::processEvents();
    PostClick(&widget, QEvent::MouseButtonPress);
    ASSERT_TRUE(PollUserCancel(kCancelClick));
    // Three events follow the swallowed press and two may arrive. The first release belongs to
    // that press and is dropped; dropping ends there, so the next press and release both pass. A
    // widget that got the lone release would see a click end that never began.
    PostClick(&widget, QEvent::MouseButtonRelease);
    PostClick(&widget, QEvent::MouseButtonPress);
    PostClick(&widget, QEvent::MouseButtonRelease);
    QCoreApplication::sendPostedEvents();
    // The second click arrives whole.
    EXPECT_EQ(widget.received, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    widget.received.clear();
    // The same rule for keys: the poll took the Escape press, so its release must not reach the
    // widget either.
    PostKey(&widget, QEvent::KeyPress, Qt::Key_Escape);
    ASSERT_TRUE(PollUserCancel(kCancelEscape));
    PostKey(&widget, QEvent::KeyRelease, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(widget.received.empty());
}

TEST_F(ShellTest, DocumentNamesCompareWithoutLetterCase)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(IsDocumentNameFree("two_points.vrk"));
    EXPECT_FALSE(IsDocumentNameFree("TWO_Points.VRK"));
    // The full path in capitals counts as taken just as the bare file name does. The name goes in
    // as code page bytes, hence the conversion from QString.
    EXPECT_FALSE(IsDocumentNameFree(CodePageFromQString(doc->GetPathName().toUpper()).c_str()));
    EXPECT_TRUE(IsDocumentNameFree("two_points copy.vrk"));
    EXPECT_TRUE(IsDocumentNameFree(""));
}

TEST_F(ShellTest, TheCurrentDocumentIsReadOnlyWhenItsFileIs)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        EXPECT_FALSE(HostCurrentDocReadOnly());
    }
    // The document is already open and was writable a moment ago. The next answer must change all
    // the same, so it has to come from the file as it is now and not from a value kept at opening.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    {
        SketchScope scope(doc->CurrentPage());
        EXPECT_TRUE(HostCurrentDocReadOnly());
    }
    {
        SketchScope scope(nullptr);
        EXPECT_FALSE(HostCurrentDocReadOnly());
    }
    // Only EXPECT checks stand between the two permission changes, so the file becomes writable
    // again even when one of them fails.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(ShellTest, OpenSketchesAreTheCurrentPagesOfTheOpenDocuments)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    std::vector<Sketch*> pages;
    // The callback is a plain function pointer and the lambda may capture nothing, so the vector
    // travels through the data argument.
    ForEachOpenSketch([](Document*, Sketch* page, void* data) { static_cast<std::vector<Sketch*>*>(data)->push_back(page); },
                      &pages);
    EXPECT_EQ(pages, std::vector<Sketch*>{doc->CurrentPage()});
}

struct DialogRun {
    int32_t kind;
    int32_t helpTopic;
    int32_t picking;
};
std::vector<DialogRun> gDialogRuns;

// A registered dialog is a bare function pointer and is not told its kind. Making the kind a
// template parameter gives each slot its own function, so the record shows which slot was really
// run.
template <int32_t Kind>
bool RecordingDialog(ControlField*, DialogChangeFn, int32_t helpTopic, int32_t picking)
{
    gDialogRuns.push_back({Kind, helpTopic, picking});
    return true;
}

TEST(HostDialogs, KindsRunTheirRegisteredDialogWithTheirHelpTopic)
{
    // The registry is global and shared with the other tests. It is copied whole and put back at
    // the end.
    const HostShellServices saved = gHostShell;
    // Emptied first, so that the answers below depend only on the four slots filled here and not
    // on what the shell registered.
    for (SketchDialogRunner& runner : gHostShell.dialogs)
        runner = nullptr;
    // Slots 3 and 8 are filled on purpose although both kinds are refused below. The refusal must
    // come from RunSketchDialog itself and not from an empty slot.
    gHostShell.dialogs[3] = RecordingDialog<3>;
    gHostShell.dialogs[4] = RecordingDialog<4>;
    gHostShell.dialogs[8] = RecordingDialog<8>;
    gHostShell.dialogs[9] = RecordingDialog<9>;
    gDialogRuns.clear();
    ControlField record{};
    EXPECT_TRUE(RunSketchDialog(9, &record, nullptr, 77, 1));
    EXPECT_TRUE(RunSketchDialog(4, &record, nullptr, 77, 0));  // a sheet: no help topic
    EXPECT_FALSE(RunSketchDialog(3, &record, nullptr, 77, 0));  // kinds without a dialog
    EXPECT_FALSE(RunSketchDialog(8, &record, nullptr, 77, 0));
    EXPECT_FALSE(RunSketchDialog(10, &record, nullptr, 77, 0));  // none registered
    // A kind below zero must be answered with false and not used as an index into the table.
    EXPECT_FALSE(RunSketchDialog(-1, &record, nullptr, 77, 0));
    EXPECT_FALSE(RunSketchDialog(16, &record, nullptr, 77, 0));
    // Seven calls, two runs: the five refused ones never reached a recording function.
    ASSERT_EQ(gDialogRuns.size(), 2u);
    EXPECT_EQ(gDialogRuns[0].kind, 9);
    EXPECT_EQ(gDialogRuns[0].helpTopic, 77);
    EXPECT_EQ(gDialogRuns[0].picking, 1);
    // The caller passed 77 for kind 4 as well, but the dialog must be given 0.
    EXPECT_EQ(gDialogRuns[1].kind, 4);
    EXPECT_EQ(gDialogRuns[1].helpTopic, 0);
    gHostShell.runCalculator = nullptr;
    EXPECT_FALSE(RunCalculator(5, 2));  // none registered
    gHostShell = saved;
}

TEST(HostDialogs, ThePromptCopiesBackWithinTheBuffer)
{
    const HostShellServices saved = gHostShell;
    // The prompt leaves no terminator inside the capacity it is given. For the 8-byte buffer the
    // result must still be a proper string, seven x and a zero, so HostPromptText cannot rely on
    // the shell to end the text.
    gHostShell.promptText = [](const char*, const char*, char* text, int32_t capacity) {
        for (int32_t i = 0; i < capacity; ++i)  // fills all of it, terminator included
            text[i] = 'x';
        return true;
    };
    char buffer[8] = "Tool";
    EXPECT_TRUE(HostPromptText("New Tool", "Tool Name:", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "xxxxxxx");
    gHostShell.promptText = nullptr;
    EXPECT_FALSE(HostPromptText("New Tool", "Tool Name:", buffer, sizeof buffer));
    gHostShell = saved;
}

// The clock of the test, in milliseconds. It moves only when the test adds to it or something
// pauses, so the deadline can be checked to the millisecond without waiting.
Tick gTestNow = 0;

TEST_F(ShellTest, TheViewExtentsAreRecomputedOnce500MillisecondsAfterTheFirstRequest)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Settle(3000));
    const HostShellServices saved = gHostShell;
    // A static local can be used by a lambda without captures, which the registry's function
    // pointer needs. It is initialised only once, so the next line clears it for a repeated run.
    static int recalcs = 0;
    recalcs = 0;
    gHostShell.recalcViewExtents = [](void*) { ++recalcs; };
    gTestNow = 10000;
    // Setting a source returns the one in use before, which goes back in at the end. A pause jumps
    // the clock to the wanted time, so nothing here really sleeps.
    const ClockSource clock = ClockSetSource({.now = [] { return gTestNow; }, .pause = [](Tick until) { gTestNow = until; }});
    {
        SketchScope scope(doc->CurrentPage());
        // The first request at 10000 sets the deadline to 10500. The second, at 10300, must not
        // move it: the pass at 10499 does nothing and the one at 10501 recomputes. Had the
        // deadline moved to 10800, that last pass would still count zero.
        EXPECT_EQ(StartViewIdleTimer(), 1);
        gTestNow += 300;
        IdleRunPass();
        EXPECT_EQ(StartViewIdleTimer(), 1);  // the deadline stays
        gTestNow += 199;
        IdleRunPass();
        EXPECT_EQ(recalcs, 0);
        gTestNow += 2;
        IdleRunPass();
        EXPECT_EQ(recalcs, 1);
        // A pass a full second later finds nothing due. The timer runs once per request and does
        // not repeat.
        gTestNow += 1000;
        IdleRunPass();
        EXPECT_EQ(recalcs, 1);
    }
    {
        SketchScope scope(nullptr);
        EXPECT_EQ(StartViewIdleTimer(), 0);  // no document
    }
    ClockSetSource(clock);
    gHostShell = saved;
}

TEST(HostOpen, ProgramsNeverOpenAndOtherAddressesAsk)
{
    // The boxes are counted below, so those recorded by earlier tests have to go first.
    ShellBoxesClear();
    const QString script = ShellTempPath("run_me");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // The file now has both marks of a program, the script line and the permission to execute.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(OpenWithShell(CodePageFromQString(script).c_str()));
    // The same file written as an address must be refused as well; the prefix may not get it past
    // the check.
    EXPECT_FALSE(OpenWithShell(("file://" + CodePageFromQString(script)).c_str()));
    EXPECT_TRUE(ShellBoxes().empty());  // refused without asking
    // An empty or null address is refused without a question too: the count after the next address
    // is exactly 1.
    EXPECT_FALSE(OpenWithShell(""));
    EXPECT_FALSE(OpenWithShell(nullptr));
    // The user is asked first, and the answer here is No.
    EXPECT_FALSE(OpenWithShell("ftp://example.org/file"));
    EXPECT_EQ(ShellBoxes().size(), 1u);
    EXPECT_FALSE(OpenWithShell(CodePageFromQString(ShellTempPath("data.bin")).c_str()));
    EXPECT_EQ(ShellBoxes().size(), 2u);
    ShellBoxesClear();
}

TEST(HostKeys, TheArrowNudgeReadsHeldAndQueuedArrowsAndTakesThemOut)
{
    InputRecorder widget;
    widget.resize(20, 20);
    widget.show();
    QCoreApplication::processEvents();
    // Starting from 9 shows that the reading writes both values, zeros included, even when it
    // returns false.
    int16_t delta[2] = {9, 9};
    EXPECT_FALSE(HostReadArrowNudge(0, delta));
    EXPECT_EQ(delta[0], 0);
    EXPECT_EQ(delta[1], 0);
    // Left gives -1 across and Down gives +1, as y grows downward. The A is no arrow and must come
    // through untouched.
    PostKey(&widget, QEvent::KeyPress, Qt::Key_Left);
    PostKey(&widget, QEvent::KeyPress, Qt::Key_Down);
    PostKey(&widget, QEvent::KeyPress, Qt::Key_A);
    EXPECT_TRUE(HostReadArrowNudge(0, delta));
    EXPECT_EQ(delta[0], -1);
    EXPECT_EQ(delta[1], 1);
    // The test has sent no posted events itself, so the reading is what let the A through to the
    // widget.
    EXPECT_EQ(widget.received, std::vector<QEvent::Type>{QEvent::KeyPress});  // only the A
    // Still held: the next reading counts them again.
    EXPECT_TRUE(HostReadArrowNudge(0, delta));
    EXPECT_EQ(delta[0], -1);
    // Both releases are queued before the next reading, which takes them in and ends the held
    // state.
    PostKey(&widget, QEvent::KeyRelease, Qt::Key_Left);
    PostKey(&widget, QEvent::KeyRelease, Qt::Key_Down);
    EXPECT_FALSE(HostReadArrowNudge(0, delta));  // released, and not pressed again since the last reading
    // Press and release are both in the queue before the reading, so the key is no longer held
    // when it looks. The tap must still move by one step, once: the reading after it returns
    // false.
    PostKey(&widget, QEvent::KeyPress, Qt::Key_Up);
    PostKey(&widget, QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_TRUE(HostReadArrowNudge(0, delta));  // a press between readings counts
    EXPECT_EQ(delta[1], -1);
    EXPECT_FALSE(HostReadArrowNudge(0, delta));
    // The list still holds only the A. Neither presses nor releases of the arrows ever reached the
    // widget.
    EXPECT_EQ(widget.received.size(), 1u);
}

TEST_F(ShellTest, WithTheCalculatorActiveTheCursorIsInItsExpressionControl)
{
    QWidget calculator;
    calculator.setGeometry(100, 100, 300, 200);
    // Declared after its parent, so it is destroyed first and leaves the parent's child list. In
    // the other order the parent would try to delete an object on the stack.
    QWidget expression(&calculator);
    expression.setGeometry(20, 30, 200, 50);
    expression.setProperty(kControlIdProperty, 1155);
    calculator.show();
    QApplication::setActiveWindow(&calculator);
    QCoreApplication::processEvents();
    // Activation is up to the window system and some platforms refuse it. The test means nothing
    // without an active calculator, so it is skipped there and not failed.
    if (QApplication::activeWindow() != &calculator)
        GTEST_SKIP() << "the platform does not activate windows";
    // The point is (27, 39) in the calculator but (7, 9) in the expression control at (20, 30).
    // The check tells the two apart.
    QCursor::setPos(expression.mapToGlobal(QPoint(7, 9)));
    IntPoint point{};
    HostCursorToSketch(&point);
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, 9);
}

TEST_F(ShellTest, TheCursorIsInSketchCoordinatesOfTheFrontView)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    QCursor::setPos(View(doc)->mapToGlobal(QPoint(30, 40)));
    IntPoint point{};
    GdiCursorPos(&point);
    const RealPoint expected = View(doc)->ClientToSketch(QPointF(30, 40));
    // The cast drops the fraction toward zero, so 12.7 becomes 12 and -3.5 becomes -3. Rounding
    // here would disagree with the reported point by one.
    EXPECT_EQ(point.x, static_cast<int16_t>(expected.x));
    EXPECT_EQ(point.y, static_cast<int16_t>(expected.y));
}

TEST_F(ShellTest, ASketchReachesTheViewsAndPortOfItsDocument)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Sketch* page = doc->CurrentPage();
    EXPECT_EQ(GetSketchViewWindow(page), View(doc));
    EXPECT_EQ(GetSketchPort(page), &View(doc)->m_port);
    EXPECT_EQ(GetMainWindowHandle(), frame);
    GraphicsPort* port = nullptr;
    {
        SketchScope scope(page);
        EXPECT_TRUE(GetCurrentSketchPort(&port));
        EXPECT_EQ(port, &View(doc)->m_port);
        SetSketchScrollOrigin({15, -25});
        EXPECT_EQ(page->window.left, 15);
        EXPECT_EQ(page->window.top, -25);
    }
    {
        SketchScope scope(nullptr);
        // The variable still holds the port found above, so this also shows that a failed call
        // sets it to null and does not leave the old one.
        EXPECT_FALSE(GetCurrentSketchPort(&port));
        EXPECT_EQ(port, nullptr);
        SetSketchScrollOrigin({1, 2});  // nothing to scroll
    }
    EXPECT_EQ(GetSketchViewWindow(nullptr), nullptr);
    EXPECT_EQ(GetSketchPort(nullptr), nullptr);
}

// Stands at file level because the registry's function cannot capture. Slots that a test does not
// fill stay null and mean a bar that does not exist.
QWidget* gBars[kHostBarCount] = {};

TEST_F(ShellTest, BarsShowAndHideOnlyWhenTheirStateChanges)
{
    const HostShellServices saved = gHostShell;
    QWidget symbols(frame, Qt::Tool);
    QWidget palette(frame, Qt::Tool);
    QWidget toolbox(frame, Qt::Tool);
    gBars[kBarSymbols] = &symbols;
    gBars[kBarTextPalette] = &palette;
    gBars[kBarToolbox] = &toolbox;
    gHostShell.bar = [](HostBar which) { return gBars[which]; };

    // The result is the state before the call: 0 when the bar was hidden, 1 when it was already
    // up, whatever was asked for.
    EXPECT_EQ(HostShowSymbolBar(1), 0);  // hidden before: shown now
    EXPECT_TRUE(symbols.isVisible());
    EXPECT_EQ(HostShowSymbolBar(1), 1);
    EXPECT_TRUE(symbols.isVisible());
    EXPECT_EQ(HostShowSymbolBar(0), 1);
    EXPECT_FALSE(symbols.isVisible());

    EXPECT_FALSE(HostIsToolboxVisible());
    // The argument works the other way round from the symbol bar's: nonzero hides the toolbox and
    // 0 shows it.
    HostShowToolbox(1);  // hiding a hidden toolbox does nothing
    EXPECT_FALSE(HostIsToolboxVisible());
    HostShowToolbox(0);
    EXPECT_TRUE(HostIsToolboxVisible());
    HostShowToolbox(0);
    EXPECT_TRUE(HostIsToolboxVisible());

    gSymbolBarWanted = 1;
    EXPECT_EQ(HostShowTextPalette(1), 0);
    EXPECT_TRUE(HostIsTextPaletteVisible());
    gTextPaletteRepositioning = 1;
    // While the repositioning flag is set, a request to hide returns the old state and leaves the
    // palette up. Once the flag is cleared the same call hides it. By then the palette calls have
    // also reset gSymbolBarWanted from 1 to 0.
    EXPECT_EQ(HostShowTextPalette(0), 1);  // hiding itself: left alone
    EXPECT_TRUE(HostIsTextPaletteVisible());
    EXPECT_EQ(gSymbolBarWanted, 0);
    gTextPaletteRepositioning = 0;
    EXPECT_EQ(HostShowTextPalette(0), 1);
    EXPECT_FALSE(HostIsTextPaletteVisible());

    EXPECT_FALSE(HostIsMotionControllerVisible());  // no such bar
    EXPECT_FALSE(IsScriptViewVisible());
    // With no bar registered the call must simply do nothing.
    ShowScriptView(1);
    EXPECT_EQ(GetScriptViewBar(), nullptr);
    gHostShell = saved;
}

TEST_F(ShellTest, TheStatusLineShowsTheText)
{
    // The text comes in as code page bytes, where the single byte E9 is é; read as UTF-8 it would
    // be invalid. The escape has to end the literal, since a hex digit right after it would become
    // part of the number.
    HostSetStatusText("Drag to move \xe9");
    EXPECT_EQ(frame->statusBar()->currentMessage(), QString::fromUtf8("Drag to move \u00e9"));
    HostSetStatusText(nullptr);
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
}

int gProgressSteps = 0;
int gProgressClosed = 0;

TEST_F(ShellTest, TheProgressWindowShowsTheWaitCursorWhileItIsUp)
{
    const HostShellServices saved = gHostShell;
    // Only its address is used, as a handle that the test can recognise.
    static int window = 0;
    gProgressSteps = gProgressClosed = 0;
    gHostShell.progressOpen = [](const char*, int32_t, bool) -> void* { return &window; };
    gHostShell.progressSetPosition = [](void*, int32_t) { ++gProgressSteps; };
    gHostShell.progressClose = [](void*) { ++gProgressClosed; };
    void* progress = nullptr;
    ProgressOpenWindow(&progress, "Saving", 100, true);
    ASSERT_EQ(progress, &window);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ProgressStep(progress, 50);
    EXPECT_EQ(gProgressSteps, 1);
    ProgressCloseWindow(progress);
    // A null override cursor means that Qt's cursor stack is empty, so closing has undone exactly
    // what opening set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(gProgressClosed, 1);

    // The variable still holds the old handle, so opening has to overwrite it with null. No wait
    // cursor may be set either, and the step and close that follow must accept the null handle
    // without calling the shell: the step count stays 1.
    gHostShell.progressOpen = [](const char*, int32_t, bool) -> void* { return nullptr; };
    ProgressOpenWindow(&progress, "Saving", 100, true);
    EXPECT_EQ(progress, nullptr);  // the operation goes on without a window
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ProgressStep(progress, 10);
    ProgressCloseWindow(progress);
    EXPECT_EQ(gProgressSteps, 1);
    gHostShell = saved;
}

}  // namespace
