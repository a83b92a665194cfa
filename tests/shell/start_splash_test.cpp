// The command line's show-splash flag: a start for embedding or automation
// shows neither the splash nor the About window; any other start shows the
// splash over the new main window, or over the screen while that has no
// place yet, and an alert of the start comes up with the splash gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>

#include "core/interaction/command_host.h"
#include "platform/qt/menus.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/splash.h"
#include "shell_environment.h"

namespace {

TEST(CommandLine, EmbeddingAndAutomationTurnTheSplashOff)
{
    const struct {
        QStringList arguments;
        bool splash;
    } cases[] = {
        {{"planimond"}, true},
        {{"planimond", "-ma", "x.vrk"}, true},
        {{"planimond", "-Embedding"}, false},
        {{"planimond", "-automation"}, false},  // in any case, as the framework's switches
        {{"planimond", "/Automation"}, true},   // a slash word that is no option is a path
        {{"planimond", "-t", "Embedding"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(ParseCommandLine(c.arguments).showSplash, c.splash);
    }
}

// The tests' shared application steps aside and starts again as main would.
class StartSplash : public testing::Test {
public:
    void SetUp() override
    {
        CloseSplash();
        TheApp().ExitInstance();
    }
    void TearDown() override
    {
        if (TheApp().m_bStarted)
            TheApp().ExitInstance();
        ASSERT_TRUE(TheApp().InitInstance(Arguments({})));
        CloseSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellBoxesClear();
    }
    static QStringList Arguments(const QStringList& more)
    {
        return QStringList({"test_shell", "-pref", ShellTempPath("prefs.dat")}) + more;
    }
};

TEST_F(StartSplash, TheSplashShowsUnlessTheStartIsForAutomation)
{
    ASSERT_TRUE(TheApp().InitInstance(Arguments({"-Automation"})));
    EXPECT_EQ(SplashWindow(), nullptr);
    // The About window follows the same flag.
    MenuRunId(kFrameCommandAbout);
    EXPECT_EQ(SplashWindow(), nullptr);
    TheApp().ExitInstance();

    ASSERT_TRUE(TheApp().InitInstance(Arguments({})));
    ASSERT_NE(SplashWindow(), nullptr);
    EXPECT_FALSE(SplashWindow()->IsAbout());
    SplashWindow()->grab().save("screens/start_splash.png");
}

// A file named on the command line that is not there: its alert (a real
// message box, as before the start has finished) finds the splash gone.
TEST_F(StartSplash, AStartUpAlertComesUpWithTheSplashGone)
{
    const MessageBoxHook hook = TheApp().SetMessageBoxHook(nullptr);
    bool boxShown = false;
    bool splashShown = false;
    QString text;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxShown = true;
        splashShown = SplashWindow() && SplashWindow()->isVisible();
        text = box->text();
        box->grab().save("screens/start_missing_file_alert.png");
        box->accept();
    });
    watch.start(10);
    const bool started = TheApp().InitInstance(Arguments({ShellTempPath("not there.vrk")}));
    watch.stop();
    TheApp().SetMessageBoxHook(hook);
    ASSERT_TRUE(started);
    ASSERT_TRUE(boxShown);
    EXPECT_TRUE(text.startsWith("The document \"")) << text.toStdString();
    EXPECT_FALSE(splashShown);
    EXPECT_EQ(SplashWindow(), nullptr);
}

// The first start places the main window in the screen's middle and the
// splash over it; a later one places the window where it was and the splash
// over it there.
TEST_F(StartSplash, TheSplashSitsInTheMiddleOfTheScreenOrOfThePlacedWindow)
{
    QSettings settings;
    const QVariant kept = settings.value("geometry");
    settings.remove("geometry");
    ASSERT_TRUE(TheApp().InitInstance(Arguments({})));
    ASSERT_NE(SplashWindow(), nullptr);
    const QRect screen = TheApp().m_pMainWnd->screen()->availableGeometry();
    const QRect first = TheApp().m_pMainWnd->frameGeometry();
    EXPECT_EQ(SplashWindow()->geometry().center(), first.center());
    // A window wider than the screen keeps its left edge on it.
    EXPECT_LE((first.center() - screen.center()).manhattanLength(), std::max(0, first.width() - screen.width()));

    TheApp().m_pMainWnd->setGeometry(30, 40, 500, 400);
    settings.setValue("geometry", TheApp().m_pMainWnd->saveGeometry());
    CloseSplash();
    TheApp().ExitInstance();
    ASSERT_TRUE(TheApp().InitInstance(Arguments({})));
    ASSERT_NE(SplashWindow(), nullptr);
    const QRect frame = TheApp().m_pMainWnd->frameGeometry();
    EXPECT_NE(frame.center(), screen.center());
    EXPECT_EQ(SplashWindow()->geometry().center(), frame.center());
    if (kept.isValid())
        settings.setValue("geometry", kept);
    else
        settings.remove("geometry");
}

}  // namespace
