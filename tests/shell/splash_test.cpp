// The splash and the About window: the picture with the core's credits over
// its right part, the credits scrolling after the About window's timer, one
// window at a time, the press that closes it reaching its own window, and
// the version it shows being the program's and its desktop entry's.
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest/QTest>

#include "core/text/credits.h"
#include "core/text/markup.h"
#include "print_fixture.h"
#include "shell/splash.h"
#include "shell_fixture.h"

namespace {

// The Help menu's About item, as a user chooses it.
void ChooseAbout(CMainFrame* frame)
{
    for (QAction* menu : frame->menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (item->text() == "&About Planimond...")
                    return item->trigger();
    ADD_FAILURE() << "no About item";
}

class SplashTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CloseSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetSplashOption(true);
    }
    void TearDown() override
    {
        CloseSplash();
        SetSplashOption(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellTest::TearDown();
    }
    // Pixels of the window that differ from the bare picture over its left
    // third (the construction) and over the rest.
    static std::pair<int, int> CreditInk(const QImage& shown, const QImage& picture)
    {
        int left = 0;
        int right = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF))
                    ++(x < picture.width() / 3 ? left : right);
        return {left, right};
    }
};

TEST_F(SplashTest, AboutShowsTheCreditsAndScrollsThemAfterItsTimer)
{
    ChooseAbout(frame);
    CSplashWnd* about = SplashWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->IsAbout());
    EXPECT_TRUE(about->CreditsReady());
    EXPECT_EQ(about->size(), QSize(CSplashWnd::kPictureWidth, CSplashWnd::kPictureHeight));
    SaveScreen(about, "about_window");
    const QImage picture = SplashPicture(about->TrueColor());
    const QImage first = about->grab().toImage();
    const auto [left, right] = CreditInk(first, picture);
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 100) << "no credits over the picture";

    EXPECT_FALSE(about->CreditsRunning());
    about->OnTimer();
    EXPECT_TRUE(about->CreditsRunning());
    const int32_t baseline = gCredits.baseline;
    ASSERT_NE(baseline, kCreditsNotPlaced);
    for (int i = 0; i < 10; ++i)
        about->StepCredits();
    EXPECT_EQ(gCredits.baseline, baseline - 10);
    const QImage scrolled = about->grab().toImage();
    SaveScreen(about, "about_window_scrolled");
    EXPECT_NE(scrolled, first);

    // A key anywhere closes it.
    QTest::keyClick(frame, Qt::Key_Shift);
    EXPECT_EQ(SplashWindow(), nullptr);
}

TEST_F(SplashTest, TheKeyThatClosesTheSplashStillReachesItsWindow)
{
    ShowSplash(frame, false);
    CSplashWnd* splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->IsAbout());
    SaveScreen(splash, "splash_window");
    QLineEdit field;
    field.show();
    QTest::keyClick(&field, Qt::Key_X);
    EXPECT_EQ(SplashWindow(), nullptr);
    EXPECT_EQ(field.text(), "x");

    // A press on the splash itself goes no further.
    ShowSplash(frame, false);
    ASSERT_NE(SplashWindow(), nullptr);
    QTest::mouseClick(SplashWindow(), Qt::LeftButton);
    EXPECT_EQ(SplashWindow(), nullptr);
}

TEST_F(SplashTest, OneWindowAtATimeAndOnlyWithTheOption)
{
    ShowSplash(frame, false);
    CSplashWnd* splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    ChooseAbout(frame);
    EXPECT_EQ(SplashWindow(), splash);
    EXPECT_FALSE(SplashWindow()->IsAbout());
    // The splash goes at its timer.
    splash->OnTimer();
    EXPECT_EQ(SplashWindow(), nullptr);

    SetSplashOption(false);
    ChooseAbout(frame);
    EXPECT_EQ(SplashWindow(), nullptr);
}

// The text of the credits block on show.
std::string ShownCredits()
{
    LayWriteOptions options{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
    std::string text(LayNodeToTemplate(gCredits.block, nullptr, &options), '\0');
    LayNodeToTemplate(gCredits.block, text.data(), &options);
    return text;
}

// What the built program prints for --version, without a display.
std::string ProgramVersionLine()
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(PLANIMOND_PROGRAM, {"--version"});
    if (!program.waitForFinished(30000) || program.exitCode() != 0)
        return {};
    return program.readAllStandardOutput().trimmed().toStdString();
}

// The version the built desktop entry carries.
std::string DesktopEntryVersion()
{
    QFile entry(PLANIMOND_DESKTOP_ENTRY);
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression key("^X-Planimond-Version=(.*)$", QRegularExpression::MultilineOption);
    return key.match(QString::fromUtf8(entry.readAll())).captured(1).toStdString();
}

TEST_F(SplashTest, TheSplashAboutTheProgramAndItsEntryShowOneVersion)
{
    const std::string version = DesktopEntryVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(ProgramVersionLine(), "Planimond " + version);
    ChooseAbout(frame);
    ASSERT_NE(SplashWindow(), nullptr);
    ASSERT_TRUE(SplashWindow()->CreditsReady());
    EXPECT_NE(ShownCredits().find("Version " + version), std::string::npos) << ShownCredits();
    CloseSplash();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShowSplash(frame, false);
    ASSERT_NE(SplashWindow(), nullptr);
    ASSERT_TRUE(SplashWindow()->CreditsReady());
    EXPECT_NE(ShownCredits().find("Version " + version), std::string::npos) << ShownCredits();
}

TEST_F(SplashTest, APaletteScreenGetsItsOwnPicture)
{
    const QImage trueColor = SplashPicture(true);
    const QImage palette = SplashPicture(false);
    EXPECT_EQ(palette.size(), trueColor.size());
    EXPECT_NE(palette, trueColor);
    // Flat colours only: no more than a palette screen has.
    QSet<QRgb> colours;
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x)
            colours.insert(palette.pixel(x, y));
    EXPECT_LE(colours.size(), 16);
}

}  // namespace
