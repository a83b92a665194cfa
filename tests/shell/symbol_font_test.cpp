// The math symbol font chosen at start-up over a table of two families: a
// preferences' font that cannot draw the symbols asks first and, on Yes, takes
// the program's own and opens the Preferences on the System page; without any
// symbol font the Preferences open with the alert once a sketch is in front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "core/files/preferences.h"
#include "platform/qt/font_table.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_services.h"
#include "shell/pref_dlg.h"
#include "shell_fixture.h"

namespace {

constexpr int kSystemPage = 5;
std::vector<ShownBox> gAnswered;

QMessageBox::StandardButton AnswerYes(const ShellMessage& message)
{
    gAnswered.push_back({message.caption.toStdString(), message.text.toStdString(), {}});
    return message.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
}

class SymbolFontTest : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        saved = gPreferences;
        gAnswered.clear();
        hook = TheApp().SetMessageBoxHook(AnswerYes);
    }
    void TearDown() override
    {
        TheApp().SetMessageBoxHook(hook);
        gPreferences = saved;
        BuildFontTable();
        ChooseStartupFonts();
        ShellTest::TearDown();
    }

    // "Plain" draws no symbols; the program's own face does, when it is there.
    static void TwoFamilies(bool programsFace)
    {
        FontTableReset(kCharSetAnsi, "Plain", "Plain");
        const FontFamilyInfo plain = {.face = "Plain", .charSet = kCharSetAnsi, .pitchAndFamily = 0x22,
                                      .weight = 400, .italic = false, .fontType = kFontTypeTrueType};
        FontTableAddFamily(plain);
        if (programsFace) {
            FontFamilyInfo own = plain;
            own.face = kSymbolFaceName;
            FontTableAddFamily(own);
        }
    }
    static void Prefer(const char* face)
    {
        std::snprintf(gPreferences.symbolFont, sizeof gPreferences.symbolFont, "%s", face);
    }
    // The page the Preferences sheet opens on once the idle step has run with
    // a sketch in front; -1 when no sheet opened.
    int PreferencesOpenedOn()
    {
        CVellumoxDoc* doc = frame->OnFileNew();
        EXPECT_NE(doc, nullptr);
        int page = -1;
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [&page, timer] {
            auto* sheet = dynamic_cast<CPrefDlg*>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            timer->stop();
            timer->deleteLater();
            page = sheet->Tabs()->currentIndex();
            sheet->grab().save("screens/symbol_font_preferences.png");
            sheet->reject();
        });
        timer->start(10);
        // The idle steps the program's driver would run; tasks of other
        // levels (the views' extent timer) may hold the level back a while.
        QElapsedTimer clock;
        clock.start();
        for (uint32_t pass = 0; page < 0 && HostCoreHasWork() && clock.elapsed() < 5000; ++pass)
            HostIdleStep(pass);
        return page;
    }

    Preferences saved{};
    MessageBoxHook hook = nullptr;
};

TEST_F(SymbolFontTest, AFontThatCannotDrawTheSymbolsIsReplacedOnYes)
{
    TwoFamilies(true);
    Prefer("Plain");
    ChooseStartupFonts();
    ASSERT_EQ(gAnswered.size(), 1u);
    EXPECT_NE(gAnswered[0].text.find("doesn't appear to be a valid symbol font"), std::string::npos);
    ASSERT_GT(gSymbolFontNumber, 0);
    EXPECT_STREQ(gFontTable[static_cast<size_t>(gSymbolFontNumber)].faceName, kSymbolFaceName);
    EXPECT_EQ(PreferencesOpenedOn(), kSystemPage);
    EXPECT_EQ(gAnswered.size(), 1u) << "no second alert";
}

TEST_F(SymbolFontTest, WithoutAnySymbolFontThePreferencesOpenWithTheAlert)
{
    TwoFamilies(false);
    Prefer("Missing");
    ChooseStartupFonts();
    EXPECT_EQ(gSymbolFontNumber, 0);
    EXPECT_TRUE(gAnswered.empty()) << "the alert waits for a sketch";
    EXPECT_EQ(PreferencesOpenedOn(), kSystemPage);
    ASSERT_EQ(gAnswered.size(), 1u);
    EXPECT_NE(gAnswered[0].text.find("requires a math symbol font"), std::string::npos);
}

TEST_F(SymbolFontTest, TheProgramsOwnFaceServesWithoutAQuestion)
{
    TwoFamilies(true);
    Prefer("Missing");
    ChooseStartupFonts();
    EXPECT_TRUE(gAnswered.empty());
    ASSERT_GT(gSymbolFontNumber, 0);
    EXPECT_STREQ(gSymbolFontName, kSymbolFaceName);
}

}  // namespace
