// The dialogs' own controls: the number field's character table, its
// arithmetic, its exact stored value, Enter on an expression, the integer
// form and the decimal separator; the popup-menu button's menu of items and
// its owner-built menu; the value button shrinking a long value to fit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "platform/qt/host_services.h"
#include "shell/dialog_base.h"
#include "shell/popup_button.h"
#include "shell/smart_edit.h"
#include "shell/value_button.h"
#include "shell_environment.h"

namespace {

// CountBeep takes no arguments, so the count lives at namespace scope, where the hook and the
// tests can both reach it.
int gBeeps = 0;

void CountBeep()
{
    ++gBeeps;
}

// Swaps the dialogs' beep for a counter around each test and puts the old hook back afterwards, so
// a test can state exactly how many beeps its typing caused.
class DialogControls : public testing::Test {
protected:
    void SetUp() override
    {
        // Boxes left by an earlier test would make a check that ShellBoxes() is empty fail for the
        // wrong reason.
        ShellBoxesClear();
        gBeeps = 0;
        oldBeep = SetDialogBeepHook(CountBeep);
    }
    void TearDown() override
    {
        SetDialogBeepHook(oldBeep);
        // The separator is a global and one test sets it to a comma; without this reset a later
        // test typing "0.25" would run with the comma still in force.
        gDecimalSeparator = '.';
        ShellBoxesClear();
    }
    BeepHook oldBeep = nullptr;
};

TEST_F(DialogControls, ANumberFieldAcceptsExactlyTheNumberCharacters)
{
    const std::string allowed = "0123456789.+-*/^()p";
    // The printable ASCII range: 0x20 is the space and 0x7E the last character before the control
    // code 0x7F.
    for (int c = 0x20; c < 0x7F; ++c) {
        // A fresh field for each character, because the comparison below is with the whole text.
        // Typing '5' must leave "5" with no beep; typing 'a' must leave the field empty with one
        // beep.
        SmartEdit edit;
        gBeeps = 0;
        QTest::keyClicks(&edit, QString(QChar(c)));
        const bool kept = edit.text() == QString(QChar(c));
        EXPECT_EQ(kept, allowed.find(static_cast<char>(c)) != std::string::npos) << "character " << c;
        EXPECT_EQ(gBeeps, kept ? 0 : 1) << "character " << c;
    }
}

TEST_F(DialogControls, TypingALetterAfterADigitLeavesTheDigitAndBeepsOnce)
{
    SmartEdit edit;
    QTest::keyClicks(&edit, "2a");
    EXPECT_EQ(edit.text(), "2");
    EXPECT_EQ(gBeeps, 1);
    // The cursor stands right after the digit, so the refused letter moved nothing.
    EXPECT_EQ(edit.cursorPosition(), 1);
}

TEST_F(DialogControls, ATypedExpressionGivesItsValue)
{
    // The cases fix precedence and form: 1+2^3 is 1+8=9, not 27; 7/2 keeps its fraction; a leading
    // minus is a sign; and 2p multiplies without an operator between.
    const struct {
        const char* typed;
        double value;
    } cases[] = {
        {"2*3", 6},         {"1+2^3", 9},   {"(1+2)*3", 9}, {"7/2", 3.5},
        {"-4+1", -3},       {"p", 3.1415926535898},        {"2p", 2 * 3.1415926535898},
        {"0.25", 0.25},
    };
    for (const auto& c : cases) {
        SmartEdit edit;
        QTest::keyClicks(&edit, c.typed);
        double value = 0;
        ASSERT_TRUE(edit.GetValue(&value, false)) << c.typed;
        EXPECT_NEAR(value, c.value, 1e-9) << c.typed;
    }
    // An operator without its right side, an unclosed bracket, an empty field and a doubled
    // operator all have to be refused.
    for (const char* bad : {"2*", "(1", "", "1//2"}) {
        SmartEdit edit;
        // The field holds 4 as its set value, then the text is replaced twice without being read.
        // After the refusal GetValue must still write 4, neither the typed 9 nor the 0 that value
        // starts with.
        edit.SetValue(4);
        QTest::keyClicks(&edit, "9");
        edit.selectAll();
        QTest::keyClicks(&edit, bad);
        // Typing an empty string sends no key, so the selected "9" would stay and count as a valid
        // number. Backspace deletes the selection and leaves the field really empty.
        if (std::string(bad).empty())
            QTest::keyClick(&edit, Qt::Key_Backspace);
        double value = 0;
        EXPECT_FALSE(edit.GetValue(&value, false)) << bad;
        EXPECT_EQ(value, 4) << bad;
    }
    EXPECT_TRUE(ShellBoxes().empty()) << "no message without an exchange";
}

TEST_F(DialogControls, AnUntouchedFieldGivesBackExactlyWhatWasPutIn)
{
    SmartEdit edit;
    // One third has no finite decimal form, so the exact comparison below holds only if the stored
    // number comes back rather than the shown text read again.
    edit.SetValue(1.0 / 3.0);
    EXPECT_NE(edit.text(), "");
    double value = 0;
    ASSERT_TRUE(edit.GetValue(&value, true));
    EXPECT_EQ(value, 1.0 / 3.0);
    float narrow = 0;
    ASSERT_TRUE(edit.GetValueFloat(&narrow, true));
    // The float must equal the double rounded once to float; a detour through shortened text could
    // land on a neighbouring value.
    EXPECT_EQ(narrow, static_cast<float>(1.0 / 3.0));
}

TEST_F(DialogControls, AQuietFieldShowsNoMessage)
{
    SmartEdit edit;
    edit.SetQuiet(true);
    // An unfinished expression read with the second argument true, so the quiet setting is what
    // keeps the message away.
    QTest::keyClicks(&edit, "3*");
    double value = 0;
    EXPECT_FALSE(edit.GetValue(&value, true));
    EXPECT_TRUE(ShellBoxes().empty());
}

TEST_F(DialogControls, EnterOnAnExpressionShowsItsValueAndKeepsTheDialogOpen)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new SmartEdit;
    layout->addWidget(edit);
    auto* ok = new QPushButton("OK");
    // Return in the field reaches this default button only if the field lets the key pass, which
    // makes the dialog's visibility a test of that.
    ok->setDefault(true);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    edit->setFocus();
    QTest::keyClicks(edit, "2*3");
    QTest::keyClick(edit, Qt::Key_Return);
    char six[40];
    // The expected text comes from the core's own formatter, so the test does not fix how many
    // decimals a 6 is shown with.
    TextFormatRadians(six, sizeof six, 6, true);
    EXPECT_EQ(edit->text(), six);
    EXPECT_TRUE(dialog.isVisible()) << "the user sees the result first";
    QDir().mkpath("screens");
    dialog.grab().save("screens/number_field_after_enter.png");
    // Selecting first makes the typed 6 replace the shown result; otherwise it would be added to
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, "6");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible()) << "a plain number lets the default button act";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DialogControls, AnIntegerFieldShowsNoFraction)
{
    // This character list has no '.', and the field then drops fractions toward zero: 2.75 shows
    // as 2, not 3, and -3.25 as -3, not -4.
    SmartEdit edit("0123456789-");
    const struct {
        double value;
        const char* shown;
    } cases[] = {{2.75, "2"}, {12, "12"}, {0.5, "0"}, {-3.25, "-3"}};
    for (const auto& c : cases) {
        edit.SetValue(c.value);
        EXPECT_EQ(edit.text().toStdString(), c.shown) << c.value;
    }
    QTest::keyClicks(&edit, ".");
    EXPECT_EQ(gBeeps, 1) << "no separator in an integer field";
}

TEST_F(DialogControls, AFullStopTypedInACommaLocaleEntersAComma)
{
    gDecimalSeparator = ',';
    SmartEdit edit;
    QTest::keyClicks(&edit, "1.5");
    // The typed full stop becomes the locale's separator without a beep, and the text with the
    // comma still reads back as 1.5.
    EXPECT_EQ(edit.text(), "1,5");
    EXPECT_EQ(gBeeps, 0);
    double value = 0;
    ASSERT_TRUE(edit.GetValue(&value, false));
    EXPECT_DOUBLE_EQ(value, 1.5);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), ",5") << "Delete still deletes";
}

TEST_F(DialogControls, AFieldAskedToSelectOnClickSelectsAllOfItsText)
{
    for (const bool selectOnClick : {true, false}) {
        SmartEdit edit;
        edit.resize(120, 24);
        edit.show();
        // The field needs some text here: in an empty one the selection and the text would both be
        // empty and compare equal even with the setting off.
        edit.SetValue(12.5);
        edit.SetSelectOnClick(selectOnClick);
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(4, 12));
        // Lets any work posted by the click run before the selection is read.
        QApplication::processEvents();
        EXPECT_EQ(edit.selectedText() == edit.text(), selectOnClick);
    }
}

// ---- The popup-menu button ----

struct Commands {
    // The ids in the order they arrived, so one comparison shows both the right id and that it
    // came once.
    std::vector<int32_t> ids;
};

TEST_F(DialogControls, APopupButtonOffersItsItemsUnderItsTitle)
{
    QWidget owner;
    new QVBoxLayout(&owner);
    auto* button = new CPopupMenuButton;
    button->setText("&Style");
    button->setProperty(kControlIdProperty, 3248);
    // The layout makes the button a child of owner, which deletes it at the end of the test.
    owner.layout()->addWidget(button);
    button->Attach();
    EXPECT_EQ(button->Mnemonic(), 'S');
    for (const char* item : {"Plain", "-", "Bold", "Italic"})
        button->AddItem(item);
    // Ids count up from 500 through the added items, and the separator uses one too: Plain 500,
    // "-" 501, Bold 502, Italic 503. Hence the 502 expected at the end.
    button->SetFirstId(500);
    Commands got;
    button->onCommand = [&](int32_t id, CPopupMenuButton* from) {
        EXPECT_EQ(from, button);
        got.ids.push_back(id);
    };
    owner.show();
    QDir().mkpath("screens");
    owner.grab().save("screens/popup_button.png");
    QStringList texts;
    bool titleEnabled = true;
    bool busy = false;
    // The press below does not return until the menu closes, so the code that inspects and closes
    // the menu must be queued beforehand and run inside the menu's event loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        busy = gPopupMenuBusy;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? "-" : a->text());
        // Action 0 is the title and action 1 the separator below it, so the added items begin at
        // action 2 and Bold is action 4.
        titleEnabled = menu->actions()[0]->isEnabled();
        menu->grab().save("screens/popup_button_menu.png");
        // "Bold", the third in the list (no arrow keys: the host keeps those).
        menu->setActiveAction(menu->actions()[4]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(texts, QStringList({"&Style", "-", "Plain", "-", "Bold", "Italic"}));
    EXPECT_FALSE(titleEnabled);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(gPopupMenuBusy);
    EXPECT_EQ(got.ids, std::vector<int32_t>({502}));
}

TEST_F(DialogControls, APopupButtonWithoutItemsLetsItsOwnerBuildTheMenu)
{
    CPopupMenuButton button;
    button.setText("More");
    button.setProperty(kControlIdProperty, 1299);
    Commands got;
    button.onCommand = [&](int32_t id, CPopupMenuButton*) {
        // The busy flag is up while the owner handles the command, just as it is while the
        // button's own menu is open.
        EXPECT_TRUE(gPopupMenuBusy);
        got.ids.push_back(id);
    };
    button.show();
    QTest::mousePress(&button, Qt::LeftButton);
    // Without items the press sends one command at once; its id 3299 lies 2000 above the control
    // id 1299.
    EXPECT_EQ(got.ids, std::vector<int32_t>({3299}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// ---- The value button ----

struct TreeFree {
    void operator()(LayoutNode* node) const { LayNodeFree(node); }
};

TEST_F(DialogControls, AValueButtonShrinksALongValueLevelByLevel)
{
    // Both cases have the same width, so the length of the value alone decides whether it shrinks.
    const struct {
        const char* markup;
        int width;
        bool shrinks;
    } cases[] = {
        {"<T1x7>", 120, false},
        {"<H<T9x123456789><T9x123456789><T9x123456789>>", 120, true},
    };
    for (const auto& c : cases) {
        LayoutNode* node = nullptr;
        ASSERT_LE(LayParseTemplate(&node, c.markup, nullptr), 1) << c.markup;
        CValueButton button;
        button.resize(c.width, 30);
        EXPECT_TRUE(button.SetValue(node));
        // Grabbing paints the button, and LastLevel is read after that: 0 means the value fitted
        // unshrunk, and levels 0 to 4 make the five layouts.
        const QImage image = button.grab().toImage();
        EXPECT_EQ(button.LastLevel() > 0, c.shrinks) << c.markup;
        EXPECT_LE(button.LastLevel(), 4) << "five layouts at most";
        QDir().mkpath("screens");
        image.save(QString("screens/value_button_%1.png").arg(c.shrinks ? "long" : "short"));
    }
    CValueButton empty;
    EXPECT_FALSE(empty.SetValue(nullptr));
}

}  // namespace
