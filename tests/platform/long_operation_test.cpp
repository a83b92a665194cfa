// Long operations against a clock the test moves: nothing shows for 500 ms,
// then the wait cursor, and from 1000 ms the progress window, opened once and
// stepped by the later polls; the window's Cancel stops every poll until the
// next operation begins.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <string>
#include <vector>

#include "core/base/long_operation.h"
#include "core/model/document_host.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/long_operation.h"

namespace {

// What the fake window functions were asked to do, in call order. The core reaches them through
// gHostShell, so a test reads here whether the window was opened, stepped or closed without
// showing one. A range of -1 means that no open has been logged yet.
struct WindowLog {
    std::vector<std::string> calls;
    std::string caption;
    int32_t range = -1;
    bool cancellable = false;
    std::vector<int32_t> positions;
    bool refuse = false;  // open makes no window
};
WindowLog gLog;
// Only the address matters: it is the window handle FakeOpen gives out, and the step and close
// fakes check that the same handle comes back.
int gWindow;

void* FakeOpen(const char* caption, int32_t range, bool cancellable)
{
    // Logged before the refusal is decided, so a refused open still counts as one request.
    gLog.calls.push_back("open");
    gLog.caption = caption;
    gLog.range = range;
    gLog.cancellable = cancellable;
    return gLog.refuse ? nullptr : &gWindow;
}
void FakeStep(void* window, int32_t position)
{
    EXPECT_EQ(window, &gWindow);
    gLog.calls.push_back("step");
    gLog.positions.push_back(position);
}
void FakeClose(void* window)
{
    EXPECT_EQ(window, &gWindow);
    gLog.calls.push_back("close");
}
// Installs or clears the three functions together, so a window that was opened can also be stepped
// and closed. TearDown clears them, so no later test in the process calls the fakes.
void SetProgressWindow(bool present)
{
    gHostShell.progressOpen = present ? FakeOpen : nullptr;
    gHostShell.progressSetPosition = present ? FakeStep : nullptr;
    gHostShell.progressClose = present ? FakeClose : nullptr;
}

bool WaitCursorShown()
{
    // Null when no override cursor is set, which counts as not shown.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Caption numbers as BeginLongOperation takes them; the table in
// OnlyOperationsThatCanStopHalfwayOfferCancel pairs each with its text.
enum : uint16_t { kDifferentiating = 0, kOpening = 1, kCopying = 3 };

class LongOperationTest : public testing::Test {
protected:
    void SetUp() override
    {
        gLog = {};
        SetProgressWindow(true);
    }
    void TearDown() override { SetProgressWindow(false); }

    FakeClockScope clock{5000};
};

TEST_F(LongOperationTest, AnOperationEndingWithinHalfASecondShowsNothing)
{
    LongOperation* op = BeginLongOperation(kOpening, 0, 100);
    ASSERT_NE(op, nullptr);
    // Five steps of 99 ms end at 495 ms, just under the 500 ms limit.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(99);
        EXPECT_EQ(PollLongOperation(i, op), 1);
    }
    EXPECT_FALSE(WaitCursorShown());
    EXPECT_FALSE(LongOpBusy());
    EndLongOperation(op);
    EXPECT_FALSE(WaitCursorShown());
    EXPECT_TRUE(gLog.calls.empty());
}

TEST_F(LongOperationTest, TheWaitCursorComesAtHalfASecondAndTheWindowAtOne)
{
    LongOperation* op = BeginLongOperation(kOpening, 0, 100);
    // The limit is inclusive: a poll at exactly 500 ms already sets the cursor.
    clock.Advance(500);
    EXPECT_EQ(PollLongOperation(10, op), 1);
    EXPECT_TRUE(WaitCursorShown());
    EXPECT_TRUE(LongOpBusy());
    // 500 + 499 = 999 ms, the last moment without a window.
    clock.Advance(499);
    EXPECT_EQ(PollLongOperation(20, op), 1);
    EXPECT_TRUE(gLog.calls.empty()) << "no window before a second";

    // The first poll at a second opens the window and does not move the bar.
    clock.Advance(1);
    EXPECT_EQ(PollLongOperation(30, op), 1);
    EXPECT_EQ(gLog.calls, std::vector<std::string>{"open"});
    EXPECT_EQ(gLog.caption, "Opening...");
    EXPECT_EQ(gLog.range, 100);
    EXPECT_TRUE(gLog.cancellable);
    EXPECT_FALSE(LongOpBusy()) << "the window takes over from the view's wait cursor";
    EXPECT_TRUE(WaitCursorShown());

    clock.Advance(10);
    EXPECT_EQ(PollLongOperation(40, op), 1);
    EXPECT_TRUE(PollLongOperation(false, op)) << "a poll without a position keeps the last one";
    // The position 30 is missing because that poll opened the window. The poll with 40 steps it,
    // and the bool overload then steps it again with the kept 40.
    EXPECT_EQ(gLog.positions, (std::vector<int32_t>{40, 40}));

    EndLongOperation(op);
    EXPECT_EQ(gLog.calls.back(), "close");
    EXPECT_FALSE(WaitCursorShown());
    EXPECT_FALSE(LongOpBusy());
}

TEST_F(LongOperationTest, CancelStopsEveryPollUntilTheNextBegin)
{
    LongOperation* op = BeginLongOperation(kDifferentiating, 0, 0);
    // Past 1000 ms, so the first poll opens the window and the cancel comes while it is up.
    clock.Advance(1200);
    EXPECT_EQ(PollLongOperation(0, op), 1);
    LongOpCancel();  // as the window's Cancel does
    for (int i = 0; i < 3; ++i) {
        clock.Advance(50);
        // Both overloads must answer stop, as callers may use either one, and asking once must not
        // use the cancel up.
        EXPECT_EQ(PollLongOperation(i, op), 0);
        EXPECT_FALSE(PollLongOperation(false, op));
    }
    EndLongOperation(op);
    EXPECT_EQ(PollLongOperation(0, nullptr), 1) << "work without feedback is never stopped";

    // Starting an operation clears the earlier cancel; otherwise this poll would answer 0 too.
    LongOperation* next = BeginLongOperation(kDifferentiating, 0, 0);
    EXPECT_EQ(PollLongOperation(0, next), 1);
    EndLongOperation(next);
}

TEST_F(LongOperationTest, OnlyOperationsThatCanStopHalfwayOfferCancel)
{
    const struct {
        uint16_t caption;
        const char* text;
        bool cancellable;
    } cases[] = {
        {0, "Differentiating...", true}, {1, "Opening...", true},
        {2, "Saving...", true},           {3, "Copying...", false},
        {4, "Preparing Custom Tools...", false},
    };
    for (const auto& c : cases) {
        gLog = {};
        LongOperation* op = BeginLongOperation(c.caption, 0, 0);
        // The clock runs on from case to case, so the 1000 ms count from this operation's own
        // beginning.
        clock.Advance(1000);
        PollLongOperation(0, op);
        EndLongOperation(op);
        EXPECT_EQ(gLog.caption, c.text);
        EXPECT_EQ(gLog.cancellable, c.cancellable) << c.text;
    }
}

// A window that cannot be made is asked for once; the operation goes on with
// the wait cursor.
TEST_F(LongOperationTest, WithoutAWindowTheWaitCursorStays)
{
    gLog.refuse = true;
    LongOperation* op = BeginLongOperation(kCopying, 0, 0);
    clock.Advance(1500);
    EXPECT_EQ(PollLongOperation(0, op), 1);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(100);
        EXPECT_EQ(PollLongOperation(0, op), 1);
        EXPECT_TRUE(WaitCursorShown());
        // Unlike with an opened window, the busy state stays on, since nothing took over from the
        // wait cursor.
        EXPECT_TRUE(LongOpBusy());
    }
    // No "step" either: the later polls must not pass the null handle on.
    EXPECT_EQ(gLog.calls, std::vector<std::string>{"open"});
    EndLongOperation(op);
    EXPECT_FALSE(WaitCursorShown());
    EXPECT_EQ(gLog.calls.size(), 1u) << "nothing to close";
}

TEST_F(LongOperationTest, WithoutTheShellsWindowNothingIsOpened)
{
    // With the shell's functions null, polls past 1000 ms must skip the window and keep the wait
    // cursor.
    SetProgressWindow(false);
    LongOperation* op = BeginLongOperation(kOpening, 0, 10);
    clock.Advance(2000);
    EXPECT_EQ(PollLongOperation(1, op), 1);
    clock.Advance(10);
    EXPECT_EQ(PollLongOperation(2, op), 1);
    EXPECT_TRUE(WaitCursorShown());
    EndLongOperation(op);
    EXPECT_FALSE(WaitCursorShown());
}

// Without memory for its record an operation runs without feedback, and still
// answers that it may go on.
TEST_F(LongOperationTest, WithoutMemoryTheOperationRunsWithoutFeedback)
{
    // The body checks only what holds with and without a record: polls answer 1, and ending the
    // operation leaves no wait cursor. A null operation must therefore be accepted by both the
    // poll and the end.
    RunWithAllocFailures(
        [&] {
            LongOperation* op = BeginLongOperation(kOpening, 0, 10);
            clock.Advance(1500);
            EXPECT_EQ(PollLongOperation(1, op), 1);
            clock.Advance(10);
            EXPECT_EQ(PollLongOperation(2, op), 1);
            EndLongOperation(op);
            EXPECT_FALSE(WaitCursorShown());
        },
        [](bool) {});
}

}  // namespace
