// The Preferences sheet run through the core's command on an open document:
// the plain and advanced forms' pages, the "Apply To" pair and where OK puts
// the result, Cancel, the sampling limits that follow the typed maximum, a
// refused sampling value, and the symbol font the System page offers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <string>

#include "core/interaction/preference_panes.h"
#include "core/model/preferences.h"
#include "core/model/sketch.h"
#include "platform/qt/font_table.h"
#include "shell/pref_dlg.h"
#include "sheet_fixture.h"
#include "shell_fixture.h"

namespace {

// Opens the Preferences sheet through PrefRun, works its pages as a user would, and then looks at
// where the result went: the global record for new sketches, the open sketch's own settings, or
// neither. PrefSheetTest copies both before a test, so each check is a comparison with the state
// before the sheet. Run queues the test's steps on a timer, because PrefRun holds its caller until
// the sheet closes; whatever is checked after Run is therefore the stored outcome, and whatever is
// checked inside it is the sheet's working state. Controls are found by id on their page.
QAbstractButton* ControlButton(QWidget* page, int32_t id)
{
    return dynamic_cast<QAbstractButton*>(FindControlById(page, id));
}

class PrefSheetTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The record is global, so it is copied before anything can change it and put back in
        // TearDown; a changed preference would otherwise reach the next test.
        saved = gPreferences;
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
        // The sketch has settings of its own, separate from the record, and can only be copied
        // once the document is open.
        sketchBefore = doc->CurrentPage()->prefs;
    }
    void TearDown() override
    {
        gPreferences = saved;
        ShellTest::TearDown();
    }

    // Runs the Preferences of the mode with drive acting on the open sheet;
    // drive closes it.
    void Run(int32_t mode, std::function<void(CPrefDlg*)> drive)
    {
        bool driven = false;
        // The lambda refers to locals of Run, which is fine because it runs inside PrefRun, before
        // Run returns.
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<CPrefDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            driven = true;
            drive(sheet);
            // Closes a sheet that drive left open, for instance after a failed ASSERT in it;
            // without this PrefRun would not return.
            if (sheet->isVisible())
                sheet->reject();
        });
        // The scope spans the whole modal run, so the steps in drive also work with this sketch
        // current.
        SketchScope scope(doc->CurrentPage());
        PrefRun(mode);
        EXPECT_TRUE(driven) << "the sheet opened";
    }

    static void Press(CVRKPropSheet* sheet, int32_t id) { QTest::mouseClick(sheet->Button(id), Qt::LeftButton); }

    Preferences saved{};
    SketchDefaults sketchBefore{};
    CVellumoxDoc* doc = nullptr;
};

TEST_F(PrefSheetTest, PlainFormShowsThreePagesAdvancedSix)
{
    const struct {
        int32_t mode;
        QStringList captions;
        const char* screenshot;
    } cases[] = {
        {0, {"Units", "Color", "Text"}, "preferences_plain"},
        {1, {"Units", "Color", "Text", "Export", "Sampling", "System"}, "preferences_advanced"},
    };
    for (const auto& c : cases) {
        Run(c.mode, [&](CPrefDlg* sheet) {
            EXPECT_EQ(sheet->windowTitle(), "Preferences");
            QStringList captions;
            for (int i = 0; i < sheet->PageCount(); ++i)
                captions << sheet->Tabs()->tabText(i);
            // Comparing whole lists catches a page that is absent, extra or out of order.
            EXPECT_EQ(captions, c.captions) << "mode " << c.mode;
            ScreenshotPages(sheet, c.screenshot);
            Press(sheet, kIdCancel);
        });
    }
}

TEST_F(PrefSheetTest, ClearingThisSketchWithNewSketchesClearChecksNewSketches)
{
    Run(0, [&](CPrefDlg* sheet) {
        sheet->Tabs()->setCurrentIndex(0);
        VRKPropPage* units = sheet->Page(0);
        QAbstractButton* thisSketch = ControlButton(units, 1263);
        QAbstractButton* newSketches = ControlButton(units, 1264);
        ASSERT_TRUE(thisSketch && newSketches);
        EXPECT_TRUE(thisSketch->isChecked()) << "a run starts on this sketch alone";
        EXPECT_FALSE(newSketches->isChecked());
        // The pair starts as on and off. Clearing the first turns the second on, so the result
        // still has somewhere to go.
        Click(thisSketch);
        EXPECT_FALSE(thisSketch->isChecked());
        EXPECT_TRUE(newSketches->isChecked()) << "one of the two stays checked";
        // The distance unit, for new sketches only.
        auto* distance = dynamic_cast<QComboBox*>(FindControlById(units, 1110));
        ASSERT_NE(distance, nullptr);
        EXPECT_EQ(distance->count(), 3);
        // The list index is also the stored unit: entry 1 is saved as distanceUnit 1.
        distance->setCurrentIndex(1);
        Press(sheet, kIdOk);
    });
    EXPECT_EQ(gPreferences.sketch.distanceUnit, 1) << "new sketches take the centimetres";
    EXPECT_EQ(doc->CurrentPage()->prefs.distanceUnit, sketchBefore.distanceUnit) << "this sketch keeps its unit";
}

TEST_F(PrefSheetTest, OkPutsTheChangesWhereTheApplyToPairSays)
{
    // Both boxes off is not among the cases, since the pair does not allow it.
    const struct {
        bool thisSketch;
        bool newSketches;
        bool sketchChanged;
        bool recordChanged;
    } cases[] = {
        {true, false, true, false},
        {true, true, true, true},
        {false, true, false, true},
    };
    for (const auto& c : cases) {
        // Both places are reset for each case. Otherwise the click on the label box would undo the
        // previous case's change, and the comparison with the value before would come out
        // reversed.
        gPreferences = saved;
        doc->CurrentPage()->prefs = sketchBefore;
        const int32_t before = sketchBefore.autoLabelPoints;
        Run(0, [&](CPrefDlg* sheet) {
            sheet->Tabs()->setCurrentIndex(2);
            VRKPropPage* text = sheet->Page(2);
            Click(ControlButton(text, 1106));  // "For All New Points"
            // A box is clicked only if it differs from the wanted state. For the last case,
            // starting from on and off, the second is switched on and then the first off.
            if (ControlButton(text, 1264)->isChecked() != c.newSketches)
                Click(ControlButton(text, 1264));
            if (ControlButton(text, 1263)->isChecked() != c.thisSketch)
                Click(ControlButton(text, 1263));
            ScreenshotPages(sheet, "preferences_text");
            Press(sheet, kIdOk);
        });
        EXPECT_EQ(doc->CurrentPage()->prefs.autoLabelPoints != before, c.sketchChanged)
            << c.thisSketch << c.newSketches;
        EXPECT_EQ(gPreferences.sketch.autoLabelPoints != before, c.recordChanged) << c.thisSketch << c.newSketches;
    }
}

TEST_F(PrefSheetTest, CancelLeavesTheRecordAndTheSketch)
{
    Run(1, [&](CPrefDlg* sheet) {
        sheet->Tabs()->setCurrentIndex(0);
        // Edits go to two different pages, so that Cancel is shown to drop those of a page no
        // longer in front as well.
        dynamic_cast<QComboBox*>(FindControlById(sheet->Page(0), 1108))->setCurrentIndex(5);
        sheet->Tabs()->setCurrentIndex(4);
        auto* samples = dynamic_cast<QLineEdit*>(FindControlById(sheet->Page(4), 1256));
        samples->setText("77");
        Press(sheet, kIdCancel);
    });
    // Compares all of the sketch's settings at once, not just the edited one.
    EXPECT_EQ(std::memcmp(&doc->CurrentPage()->prefs, &sketchBefore, sizeof sketchBefore), 0);
    EXPECT_EQ(gPreferences.locusSamples, saved.locusSamples);
    EXPECT_EQ(gPreferences.sketch.precisions[0], saved.sketch.precisions[0]);
}

TEST_F(PrefSheetTest, SamplingLimitsFollowTheTypedMaximumAndRefuseValuesOutside)
{
    Run(1, [&](CPrefDlg* sheet) {
        sheet->Tabs()->setCurrentIndex(4);
        VRKPropPage* page = sheet->Page(4);
        ASSERT_EQ(page->PaneKey(), kPrefSampling);
        auto* maximum = dynamic_cast<QLineEdit*>(FindControlById(page, 1258));
        // The typed digits replace the old maximum. The limits are worked out while typing, before
        // the field is left or OK is pressed.
        maximum->selectAll();
        QTest::keyClicks(maximum, "900");
        EXPECT_EQ(gPrefSet.panes[kPrefSampling][0].upper, 900) << "new loci may not have more";
        // The second sampling field takes the same upper limit as the first, and the message
        // further down quotes it.
        EXPECT_EQ(gPrefSet.panes[kPrefSampling][1].upper, 900);
        EXPECT_TRUE(ShellBoxes().empty()) << "no message while typing";
        sheet->grab().save("screens/preferences_sampling.png");
        // Nine samples is below the least: the message, and the sheet stays.
        auto* loci = dynamic_cast<QLineEdit*>(FindControlById(page, 1256));
        loci->setText("9");
        Press(sheet, kIdOk);
        ASSERT_EQ(ShellBoxes().size(), 1u);
        EXPECT_EQ(ShellBoxes()[0].text, "Please type a value between 10 and 900.");
        EXPECT_TRUE(sheet->isVisible());
        // The refused 9 is replaced by the nearest allowed value, 10, which is why the second OK
        // goes through and 10 is what gets stored.
        EXPECT_EQ(loci->text(), "10");
        Press(sheet, kIdOk);
    });
    EXPECT_EQ(gPreferences.maxSamples, 900);
    EXPECT_EQ(gPreferences.locusSamples, 10);
}

TEST_F(PrefSheetTest, TheSystemPageOffersAnInstalledSymbolFontFirst)
{
    FontEntry symbol{};
    std::strcpy(symbol.faceName, "Symbol");
    symbol.charSet = kCharSetSymbol;
    FontEntry other = symbol;
    std::strcpy(other.faceName, "Zapf Symbols");
    // The other font goes into the table first and is also the one named in the preferences, so
    // neither table order nor the stored choice can explain Symbol being shown.
    gFontTable.push_back(other);
    gFontTable.push_back(symbol);
    std::strcpy(gPreferences.symbolFont, "Zapf Symbols");
    Run(2, [&](CPrefDlg* sheet) {
        // Mode 2 opens with the System page in front, so no tab has to be chosen.
        VRKPropPage* system = sheet->ActivePage();
        ASSERT_EQ(system->PaneKey(), kPrefSystem);
        auto* fonts = dynamic_cast<QComboBox*>(FindControlById(system, 1280));
        ASSERT_NE(fonts, nullptr);
        EXPECT_EQ(fonts->currentText(), "Symbol");
        EXPECT_EQ(fonts->count(), static_cast<int>(gFontTable.size()) - 1) << "every entry after the first";
        ScreenshotPages(sheet, "preferences_system");
        Press(sheet, kIdCancel);
    });
    // TearDown restores the preferences but not the font table, so the two entries added above are
    // taken off here.
    gFontTable.pop_back();
    gFontTable.pop_back();
}

TEST_F(PrefSheetTest, ResetAllPreferencesShowsAndStoresTheDefaults)
{
    Preferences defaults{};
    PrefSetDefaults(&defaults);
    // Moved off the default before the sheet reads it; with equal values the test would pass
    // without any reset.
    gPreferences.locusSamples = defaults.locusSamples + 7;
    Run(2, [&](CPrefDlg* sheet) {
        VRKPropPage* system = sheet->ActivePage();
        ASSERT_EQ(system->PaneKey(), kPrefSystem);
        QTest::mouseClick(dynamic_cast<QPushButton*>(FindControlById(system, 1260)), Qt::LeftButton);
        sheet->Tabs()->setCurrentIndex(4);
        auto* loci = dynamic_cast<QLineEdit*>(FindControlById(sheet->Page(4), 1256));
        EXPECT_EQ(loci->text().toInt(), defaults.locusSamples) << "the other pages show the defaults";
        sheet->Tabs()->setCurrentIndex(0);
        // An ordinary run starts with only this box checked; after the reset both are.
        EXPECT_TRUE(ControlButton(sheet->Page(0), 1263)->isChecked());
        EXPECT_TRUE(ControlButton(sheet->Page(0), 1264)->isChecked()) << "the defaults go everywhere";
        Press(sheet, kIdOk);
    });
    EXPECT_EQ(gPreferences.locusSamples, defaults.locusSamples);
}

TEST_F(PrefSheetTest, AColourChosenForPointsGoesToThisSketch)
{
    Run(0, [&](CPrefDlg* sheet) {
        sheet->Tabs()->setCurrentIndex(1);
        VRKPropPage* color = sheet->Page(1);
        auto* points = dynamic_cast<QPushButton*>(FindControlById(color, 1008));
        ASSERT_NE(points, nullptr);
        // The colour chooser is a second modal window on top of the sheet, so its answer is queued
        // before the click that opens it.
        QTimer::singleShot(0, [] {
            auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
            chooser->accept();
        });
        QTest::mouseClick(points, Qt::LeftButton);
        // The colour is stored with red in the lowest byte: red 0x12, green 0x34 and blue 0x56
        // make 0x563412. Field 3 of the pane ends up as colors[0] of the sketch.
        EXPECT_EQ(gPrefSet.panes[kPrefColor][3].value.whole, 0x563412);
        sheet->grab().save("screens/preferences_color_chosen.png");
        Press(sheet, kIdOk);
    });
    EXPECT_EQ(doc->CurrentPage()->prefs.colors[0], 0x563412);
    EXPECT_EQ(gPreferences.sketch.colors[0], saved.sketch.colors[0]) << "new sketches keep theirs";
}

TEST_F(PrefSheetTest, ANonNumberInASystemFieldAsksForAValueAndKeepsThePage)
{
    const double speed = gPreferences.motionSpeed;
    Run(2, [&](CPrefDlg* sheet) {
        VRKPropPage* system = sheet->ActivePage();
        auto* edit = dynamic_cast<QLineEdit*>(FindControlById(system, 1252));
        ASSERT_NE(edit, nullptr);
        // Kept because the page puts back the text it showed before the bad entry, not an empty
        // field or a default.
        const QString shown = edit->text();
        edit->setText("fast");
        Press(sheet, kIdOk);
        ASSERT_FALSE(ShellBoxes().empty());
        EXPECT_EQ(ShellBoxes().back().text, "Please type a valid number.");
        EXPECT_TRUE(sheet->isVisible()) << "the user stays on the page";
        EXPECT_EQ(edit->text(), shown) << "the number shown before comes back";
        // The sheet is still open after the refusal, so it is left by Cancel, and the stored speed
        // must be the old one.
        Press(sheet, kIdCancel);
    });
    EXPECT_EQ(gPreferences.motionSpeed, speed);
}

}  // namespace
