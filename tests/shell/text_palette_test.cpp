// The text palette over a selected caption: the size field's parsing, range
// and messages, the font field, the style buttons, the controls following the
// current style, and the Show Text Palette command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "core/interaction/command_host.h"
#include "core/model/classes.h"
#include "core/model/preferences.h"
#include "core/model/selection.h"
#include "core/text/layout_editor.h"
#include "core/text/markup.h"
#include "core/text/text_edit.h"
#include "core/text/text_objects.h"
#include "platform/qt/code_page.h"
#include "platform/qt/font_table.h"
#include "platform/qt/window_services.h"
#include "shell/popup_button.h"
#include "shell/text_palette.h"
#include "caption_fixture.h"
#include "shell_fixture.h"

namespace {

// The parser works in twentieths of a point: 1638 points are 32760, so the 32761 it gives for
// anything larger lies just past the top of the range. Tests compare the whole text, so a change
// of wording in the palette has to be made here too.
constexpr char kRangeMessage[] = "The number must be between 1 and 1638.";
constexpr char kInvalidMessage[] = "This is not a valid number.";

// Each test starts with an open document, the palette shown, and one caption of 12 points that is
// not yet selected. Tests that need the controls enabled call SelectCaption or begin an edit
// first. The style defaults in gPreferences are global, so they are saved before a test and put
// back afterwards.
class TextPalette : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Sizes and fonts applied without Shift become the defaults of new text too.
        std::copy(std::begin(gPreferences.textStyles), std::end(gPreferences.textStyles), savedDefaults);
        palette = frame->m_textPalette;
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // the bodies can use palette, doc and caption without checking them again.
        ASSERT_NE(palette, nullptr);
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
        caption = MakeCaption("<T5xHello>");
        ASSERT_NE(caption, nullptr);
        HostShowBar(kBarTextPalette, true);
    }
    void TearDown() override
    {
        HostShowBar(kBarTextPalette, false);
        ShellTest::TearDown();
        frame->UpdateCommandStates();
        // Restored last, so that whatever the steps above do to the defaults is overwritten as
        // well.
        std::copy(std::begin(savedDefaults), std::end(savedDefaults), gPreferences.textStyles);
    }

    SketchObject* MakeCaption(std::string_view markup) const { return ShellMakeCaption(doc, markup); }

    void SelectCaption() const
    {
        {
            // The inner braces end the scope before the command states are refreshed. That refresh
            // is what carries the caption's style into the controls; selecting alone is not relied
            // on for it.
            SketchScope scope(doc->CurrentPage());
            SelAdd(caption);
        }
        frame->UpdateCommandStates();
    }

    // Types into a field of the palette and presses Enter, as a user does.
    static void TypeInto(QComboBox* combo, const char* text)
    {
        QLineEdit* edit = combo->lineEdit();
        // With the old text selected, the first key typed replaces it instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Returns a reference into the caption's own data, so each call reads what is stored at that
    // moment and not what the palette displays.
    const TextStyle& CaptionStyle() const { return TextData(caption)->style; }

    void Screenshot(const char* name) const
    {
        // The path is relative to the working directory. The pictures are for looking at; no test
        // compares them.
        QDir().mkpath("screens");
        palette->grab().save(QString("screens/%1.png").arg(name));
    }

    TextStyle savedDefaults[kTextCategoryCount]{};
    CTextPalette* palette = nullptr;
    CVellumoxDoc* doc = nullptr;
    SketchObject* caption = nullptr;
};

TEST(TextPaletteSize, ParsesTwentiethsOfAPoint)
{
    // Results are in twentieths, so 12.5 gives 12.5 * 20 = 250. Blanks around a number are ignored
    // but a blank inside it is invalid. The parser does not judge the lower limit: 0.5 comes back
    // as 10, and the field refuses it later with the range message. A negative number becomes 0,
    // which is below the range too. Empty and invalid have separate results because the first is
    // passed over silently and the second brings a message.
    const struct {
        const char* text;
        int32_t twentieths;
    } cases[] = {
        {"12", 240},
        {"12.5", 250},
        {" \t14 \t", 280},
        {"0.5", 10},
        {"2000", 32761},  // past the range: refused, never wrapped
        {"1e30", 32761},
        {"-3", 0},
        {"", kSizeEmpty},
        {"  ", kSizeEmpty},
        {"12x", kSizeInvalid},
        {"x", kSizeInvalid},
        {"1 2", kSizeInvalid},
        {"nan", kSizeInvalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextPaletteParseSize(c.text), c.twentieths) << '"' << c.text << '"';
}

TEST(TextPaletteSize, ShowsWholePointsOrHalves)
{
    EXPECT_EQ(TextPaletteSizeText(240), "12");
    EXPECT_EQ(TextPaletteSizeText(250), "12.5");
    // 244 is 12.2 points, nearer to 12 than to 12.5, while 246 is 12.3 points and nearer to 12.5.
    // The two values lie on either side of the midpoint, 245.
    EXPECT_EQ(TextPaletteSizeText(244), "12");   // rounds to the nearest half point
    EXPECT_EQ(TextPaletteSizeText(246), "12.5");
    EXPECT_EQ(TextPaletteSizeText(20), "1");
}

TEST_F(TextPalette, TheSizeFieldAppliesValidSizesAndRefusesOthersWithTheirMessages)
{
    SelectCaption();
    // The rows run in order on one caption, so a refused row expects the size left by the row
    // before it: 12 stays through the three refusals until "1" is applied. 0.5 points are 10
    // twentieths, below the 20 of one point. Moving a row changes what the following ones must
    // expect.
    const struct {
        const char* text;
        const char* message;  // null: none shown
        int16_t size;         // the caption's size afterwards
    } cases[] = {
        {"12.5", nullptr, 12},  // whole points: 250 / 20
        {"0.5", kRangeMessage, 12},
        {"12x", kInvalidMessage, 12},
        {"2000", kRangeMessage, 12},
        {"1", nullptr, 1},  // the smallest size
        {"30", nullptr, 30},
        {"", nullptr, 30},  // nothing to apply
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied for each row, so that the single box expected below can only come from this row.
        ShellBoxesClear();
        TypeInto(palette->m_sizeCombo, c.text);
        if (c.message) {
            // Fatal, because the next line reads the first box and there must be one.
            ASSERT_EQ(ShellBoxes().size(), 1u);
            EXPECT_EQ(ShellBoxes()[0].text, c.message);
        } else {
            EXPECT_TRUE(ShellBoxes().empty());
        }
        EXPECT_EQ(CaptionStyle().size, c.size);
    }
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(TextPalette, AFontChosenByNameAppliesItsNumberAndAnUnknownFaceTheDefault)
{
    // A face that begins no other, so that what is typed is all there is.
    size_t entry = 1;
    // An editable combo box can complete typed text to a longer entry: with "Sans" and "Sans Mono"
    // in the table, typing the first could end as the second. The loop therefore stops at the
    // first face that starts no other entry's name. If there is none, entry reaches the table's
    // size and the assertion after the loop fails.
    for (; entry < gFontTable.size(); ++entry) {
        const std::string_view face = gFontTable[entry].faceName;
        bool prefix = false;
        for (size_t other = 1; other < gFontTable.size(); ++other)
            prefix = prefix || (other != entry && std::string_view(gFontTable[other].faceName).starts_with(face));
        if (!prefix)
            break;
    }
    ASSERT_LT(entry, gFontTable.size());
    SelectCaption();
    const std::string face = gFontTable[entry].faceName;
    TypeInto(palette->m_fontCombo, face.c_str());
    // The stored font number is one above the table index, so entry 1 is stored as 2. As the
    // search begins at entry 1, the expected number is at least 2 and cannot be confused with the
    // default 1 checked at the end.
    EXPECT_EQ(CaptionStyle().font, static_cast<int16_t>(entry + 1));
    EXPECT_EQ(CaptionStyle().size, 12);  // only the font changed
    frame->UpdateCommandStates();
    EXPECT_EQ(palette->m_fontCombo->currentText(), CodePageToQString(face.c_str()));

    TypeInto(palette->m_fontCombo, "No Such Face Here");
    EXPECT_EQ(CaptionStyle().font, 1);
}

TEST_F(TextPalette, ASizeGoesToTheTextBeingEdited)
{
    Sketch* page = doc->CurrentPage();
    {
        SketchScope scope(page);
        ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
        // Selects the whole text, so that the size typed later has a range to act on.
        LayEditSelectAll(gTextEditor);
    }
    frame->UpdateCommandStates();
    EXPECT_TRUE(palette->m_sizeCombo->isEnabled());
    TypeInto(palette->m_sizeCombo, "18");
    TextStyle style{};
    SketchScope scope(page);
    // Read from the editor and not from the caption, since the edit is still open at this point.
    ASSERT_TRUE(TextEditGetStyle(&style));
    EXPECT_EQ(style.size, 18);
    // Ends the edit begun above before the fixture tears down, while the scope on the page is
    // still in force.
    LayEditFree(page->textEditor, 1);
}

TEST_F(TextPalette, TheStyleButtonsToggleTheirField)
{
    SelectCaption();
    // The style fields hold 2 for on and 1 for off. The second trigger thus leaves an explicit 1,
    // not the 0 that means inherit.
    palette->m_bold->trigger();
    EXPECT_EQ(CaptionStyle().weight, 2);
    EXPECT_TRUE(palette->m_bold->isChecked());
    palette->m_bold->trigger();
    EXPECT_EQ(CaptionStyle().weight, 1);
    palette->m_italic->trigger();
    EXPECT_EQ(CaptionStyle().slant, 2);
    EXPECT_TRUE(palette->m_italic->isChecked());
    EXPECT_FALSE(palette->m_underline->isChecked());
}

TEST_F(TextPalette, TheControlsFollowTheCurrentStyle)
{
    // The fixture makes the caption without selecting it, so this refresh finds no text to show.
    frame->UpdateCommandStates();
    // Nothing selected and nothing edited: disabled and empty.
    EXPECT_FALSE(palette->m_fontCombo->isEnabled());
    EXPECT_FALSE(palette->m_sizeCombo->isEnabled());
    EXPECT_FALSE(palette->m_swatch->isEnabled());
    EXPECT_TRUE(palette->m_sizeCombo->currentText().isEmpty());
    EXPECT_TRUE(palette->m_fontCombo->currentText().isEmpty());
    Screenshot("text_palette_disabled");

    SelectCaption();
    EXPECT_TRUE(palette->m_sizeCombo->isEnabled());
    EXPECT_EQ(palette->m_sizeCombo->currentText(), "12");
    EXPECT_EQ(palette->m_sizeCombo->currentIndex(), 2);  // the standard size's item
    Screenshot("text_palette");
}

TEST_F(TextPalette, TheCommandRefreshEnablesAndDisablesTheControls)
{
    SelectCaption();
    // The caption stays selected throughout, so it is the flag passed here that empties and
    // disables the controls. Passing true afterwards must bring the caption's 12 back.
    UpdateTextPaletteItem(false);
    EXPECT_FALSE(palette->m_sizeCombo->isEnabled());
    EXPECT_FALSE(palette->m_bold->isEnabled());
    EXPECT_TRUE(palette->m_sizeCombo->currentText().isEmpty());
    UpdateTextPaletteItem(true);
    EXPECT_TRUE(palette->m_sizeCombo->isEnabled());
    EXPECT_TRUE(palette->m_colorButton->isEnabled());
    EXPECT_EQ(palette->m_sizeCombo->currentText(), "12");
}

TEST_F(TextPalette, TheColourMenuAppliesAColourToTheText)
{
    SelectCaption();
    // Queued before the menu opens, because OnColorMenu does not return until the menu closes. The
    // timer fires inside the menu's own event loop.
    QTimer::singleShot(0, [] {
        QWidget* popup = QApplication::activePopupWidget();
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions().size(), 18);  // 16 colours, a separator, Other...
        // The colours come first in the menu, so action 3 is custom colour 3, the one compared
        // below.
        menu->setActiveAction(menu->actions()[3]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    palette->OnColorMenu();
    EXPECT_EQ(StyleColorToRGB(CaptionStyle()), static_cast<int32_t>(MenuCustomColor(3)));
}

TEST_F(TextPalette, TheShowTextPaletteCommandShowsAndHidesIt)
{
    // The fixture has already shown the palette. It is hidden first so that the first run of the
    // command shows it and the second hides it.
    HostShowBar(kBarTextPalette, false);
    frame->UpdateCommandStates();
    ASSERT_TRUE(MenuRunCommand(CMD_SHOW_TEXT_PALETTE));
    EXPECT_TRUE(HostIsTextPaletteVisible());
    frame->UpdateCommandStates();
    ASSERT_TRUE(MenuRunCommand(CMD_SHOW_TEXT_PALETTE));
    EXPECT_FALSE(HostIsTextPaletteVisible());
}

}  // namespace
