// Building in the view as a user does: the tools, the pointer's hints in the
// status line and the keys, through the events the window system delivers.
#include "scenario_fixture_b.h"

#include <QStatusBar>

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

}  // namespace
