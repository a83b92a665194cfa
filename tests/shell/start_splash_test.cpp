// The command line's show-splash flag: a start for embedding or automation
// shows neither the splash nor the About window; any other start shows the
// splash over the new main window.
#include <gtest/gtest.h>

#include <QApplication>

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

}  // namespace
