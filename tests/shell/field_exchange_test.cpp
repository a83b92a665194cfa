// The generic field exchange through a page that has a control of every kind:
// each field type loaded into its control and read back after the user's
// edits; a disabled control never read back; the range, "Value Needed" and
// expression messages with what they leave in the control; a radio group
// loaded disabled; texts bounded by the core's buffers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <array>
#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/model/dialog_host.h"
#include "fail_heap.h"
#include "platform/qt/host_services.h"
#include "shell/prop_sheet.h"
#include "shell/smart_edit.h"
#include "shell/value_button.h"
#include "shell_environment.h"

namespace {

// The values index both TestPage::fields and kIds, so the order here and there must agree.
// kFieldCount sizes both arrays and has to stay last.
enum Field : int32_t {
    kRadio,
    kCheck,
    kThreeState,
    kList,
    kCombo,
    kText,
    kStatic,
    kWholeEdit,
    kWholeSlider,
    kRealEdit,
    kRealSmart,
    kString,
    kColor,
    kValueButton,
    kFieldCount,
};

// One id for each field, in the order of Field. The radio group's entry is the id of its first
// button: its three buttons take 100, 101 and 102, so those numbers must not be used by another
// field.
constexpr std::array<int32_t, kFieldCount> kIds = {100, 110, 111, 120, 121, 130, 131, 140, 141, 150, 151, 160, 170, 171};

// Gives the control id for a field of pane 7, and 0 for another pane or an index out of range.
// Index 3 in pane 7 gives 120, while the same index in pane 6 gives 0.
int32_t MapId(int32_t pane, int32_t index)
{
    return pane == 7 && index >= 0 && index < kFieldCount ? kIds[static_cast<size_t>(index)] : 0;
}

// Stores the id as a property on the widget and puts it into the page's layout, which makes the
// page its parent and owner. The page must already have a layout.
template <typename W>
W* Add(QWidget* page, W* w, int32_t id)
{
    w->setProperty(kControlIdProperty, id);
    page->layout()->addWidget(w);
    return w;
}

// Counts the terminator, so seven characters fit.
constexpr int32_t kTextCapacity = 8;

// Holds the fields, their text buffers and the page with its controls. The fields are filled
// before the page is made from them, and the tests then change fields or controls directly.
struct TestPage {
    TestPage()
    {
        // The value 1 stands for the second of the three buttons, counted from 0.
        fields[kRadio] = MakeField(kFieldChoice, kFieldShownEnabled, 1, 2);
        fields[kCheck] = MakeField(kFieldCheck, kFieldShownEnabled, 1);
        // The value 2 is the third state and shows as partially checked, while 1 is checked and 0
        // is not.
        fields[kThreeState] = MakeField(kFieldCheck, kFieldShownEnabled, 2);
        fields[kList] = MakeField(kFieldList, kFieldShownEnabled, 2);
        fields[kCombo] = MakeField(kFieldListFilled, kFieldShownEnabled, 1);
        fields[kText] = MakeField(kFieldText, kFieldShownEnabled, 0, kTextCapacity);
        // The field points at the buffer inside this object and does not own it, unlike the
        // kString field below.
        fields[kText].value.text = text;
        fields[kStatic] = MakeField(kFieldText, kFieldShownEnabled, 0, kTextCapacity);
        fields[kStatic].value.text = staticText;
        // After the flags come the value, the upper limit and the lower limit, in that order: 42
        // within 10 to 10000. The slider in the next line has 42 within 0 to 100.
        fields[kWholeEdit] = MakeField(kFieldWhole, kFieldShownEnabled, 42, 10000, 10);
        fields[kWholeSlider] = MakeField(kFieldWhole, kFieldShownEnabled, 42, 100, 0);
        fields[kRealEdit] = MakeField(kFieldReal, kFieldShownEnabled);
        fields[kRealEdit].value.real = 0.5;
        fields[kRealSmart] = MakeField(kFieldReal, kFieldShownEnabled);
        // A third has no finite binary or decimal form, so reading it back from the displayed
        // digits would change it. That lets a test tell whether an untouched control returns the
        // stored number itself.
        fields[kRealSmart].value.real = 1.0 / 3.0;
        fields[kString] = MakeField(kFieldString, kFieldShownEnabled);
        // Six bytes hold the five letters and the terminator. The block must come from MemAlloc
        // because the exchange may replace it and the destructor releases it with MemFree.
        fields[kString].value.text = static_cast<char*>(MemAlloc(6, 0));
        std::memcpy(fields[kString].value.text, "hello", 6);
        fields[kColor] = MakeField(kFieldColor, kFieldEnabled, 0x336699);  // hidden
        fields[kValueButton] = MakeField(kFieldCheck, kFieldShownEnabled, 7);

        // The page has no parent and is deleted by the destructor. It works on the fields array
        // directly, so changes a test makes to the array count at the next exchange.
        page = new VRKPropPage(fields, nullptr, MapId, 7, kFieldCount, "Test");
        // The layout installs itself on the page and has to be there before the first Add, which
        // reaches it through page->layout().
        new QVBoxLayout(page);
        for (int32_t i = 0; i < 3; ++i)
            radios[i] = Add(page, new QRadioButton(QString("Choice %1").arg(i)), kIds[kRadio] + i);
        check = Add(page, new QCheckBox("Check"), kIds[kCheck]);
        three = Add(page, new QCheckBox("Three"), kIds[kThreeState]);
        three->setTristate(true);
        list = Add(page, new QListWidget, kIds[kList]);
        list->addItems({"a", "b", "c"});
        combo = Add(page, new QComboBox, kIds[kCombo]);
        combo->addItems({"x", "y", "z"});
        textEdit = Add(page, new QLineEdit, kIds[kText]);
        label = Add(page, new QLabel, kIds[kStatic]);
        whole = Add(page, new QLineEdit, kIds[kWholeEdit]);
        slider = Add(page, new QSlider(Qt::Horizontal), kIds[kWholeSlider]);
        real = Add(page, new QLineEdit, kIds[kRealEdit]);
        smart = Add(page, new SmartEdit, kIds[kRealSmart]);
        stringEdit = Add(page, new QLineEdit, kIds[kString]);
        color = Add(page, new QPushButton("Color"), kIds[kColor]);
        valueButton = Add(page, new CValueButton, kIds[kValueButton]);
    }
    ~TestPage()
    {
        // Deleting the page deletes the controls with it, as they are its children. The string
        // block is released afterwards through the field's current pointer, since an exchange may
        // have put another block there.
        delete page;
        MemFree(fields[kString].value.text);
    }
    // A copy would delete the same page a second time, and its text fields would still point into
    // the first object's buffers.
    TestPage(const TestPage&) = delete;
    TestPage& operator=(const TestPage&) = delete;

    void Screenshot(const char* name) const
    {
        QDir().mkpath("screens");
        page->show();
        page->grab().save(QString("screens/%1.png").arg(name));
    }

    // These members are filled by the constructor's body, not by the exchange. The controls get
    // their values only when a test calls DoDataExchange(false).
    ControlField fields[kFieldCount]{};
    char text[kTextCapacity] = "abc";
    char staticText[kTextCapacity] = "label";
    VRKPropPage* page;
    std::array<QRadioButton*, 3> radios{};
    QCheckBox* check;
    QCheckBox* three;
    QListWidget* list;
    QComboBox* combo;
    QLineEdit* textEdit;
    QLabel* label;
    QLineEdit* whole;
    QSlider* slider;
    QLineEdit* real;
    SmartEdit* smart;
    QLineEdit* stringEdit;
    QPushButton* color;
    CValueButton* valueButton;
};

// The recorded message boxes outlive a single test, so they are cleared before and after.
// Otherwise a count of one box could include one from an earlier test.
class FieldExchange : public testing::Test {
protected:
    void SetUp() override { ShellBoxesClear(); }
    void TearDown() override { ShellBoxesClear(); }
};

// DoDataExchange(false) moves values from the fields into the controls; true moves them back and
// can fail. The tests load first, then edit, then read back.
TEST_F(FieldExchange, EveryTypeLoadsIntoItsControl)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    EXPECT_EQ(gLastExchangedPane, 7);
    EXPECT_FALSE(t.radios[0]->isChecked());
    EXPECT_TRUE(t.radios[1]->isChecked());
    EXPECT_FALSE(t.radios[2]->isChecked());
    EXPECT_TRUE(t.check->isChecked());
    EXPECT_EQ(t.three->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(t.list->currentRow(), 2);
    EXPECT_EQ(t.combo->currentIndex(), 1);
    EXPECT_EQ(t.textEdit->text(), "abc");
    EXPECT_EQ(t.label->text(), "label");
    EXPECT_EQ(t.whole->text(), "42");
    EXPECT_EQ(t.slider->minimum(), 0);
    EXPECT_EQ(t.slider->maximum(), 100);
    EXPECT_EQ(t.slider->value(), 42);
    EXPECT_EQ(t.real->text(), "0.5");
    EXPECT_EQ(t.stringEdit->text(), "hello");
    // Not exchanged, but its state applies: shown 0 hides it.
    EXPECT_TRUE(t.color->isHidden());
    EXPECT_FALSE(t.check->isHidden());
    t.Screenshot("field_exchange_loaded");
    EXPECT_TRUE(ShellBoxes().empty());
}

TEST_F(FieldExchange, EveryTypeReadsBackWhatTheUserChanged)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    // Radio buttons with the same parent exclude one another, so checking the third unchecks the
    // second without a further call.
    t.radios[2]->setChecked(true);
    t.check->setChecked(false);
    // The box goes from the third state to fully checked, so its field must go from 2 to 1.
    t.three->setCheckState(Qt::Checked);
    t.list->setCurrentRow(0);
    t.combo->setCurrentIndex(2);
    t.textEdit->setText("a text longer than its buffer");
    t.label->setText("changed");
    t.whole->setText("500");
    t.slider->setValue(7);
    t.real->setText("2.25");
    t.stringEdit->setText("world");
    ASSERT_TRUE(t.page->DoDataExchange(true));
    EXPECT_EQ(t.fields[kRadio].value.whole, 2);
    EXPECT_EQ(t.fields[kCheck].value.whole, 0);
    EXPECT_EQ(t.fields[kThreeState].value.whole, 1);
    EXPECT_EQ(t.fields[kList].value.whole, 0);
    EXPECT_EQ(t.fields[kCombo].value.whole, 2);
    // The buffer holds 8 bytes, its terminator among them.
    EXPECT_STREQ(t.text, "a text ");
    EXPECT_STREQ(t.staticText, "label") << "a static control is never read back";
    EXPECT_EQ(t.fields[kWholeEdit].value.whole, 500);
    EXPECT_EQ(t.fields[kWholeSlider].value.whole, 7);
    EXPECT_DOUBLE_EQ(t.fields[kRealEdit].value.real, 2.25);
    // Untouched, the number field gives back exactly what was put in.
    EXPECT_EQ(t.fields[kRealSmart].value.real, 1.0 / 3.0);
    EXPECT_STREQ(t.fields[kString].value.text, "world");
    // The color button is hidden and was never loaded, so its field must come through the read
    // unchanged.
    EXPECT_EQ(t.fields[kColor].value.whole, 0x336699);
    EXPECT_EQ(t.fields[kValueButton].value.whole, 7) << "a drawn button keeps the page's value";
    EXPECT_TRUE(ShellBoxes().empty());
}

TEST_F(FieldExchange, ADisabledControlIsNeverReadBack)
{
    TestPage t;
    // kFieldShown without the enabled flag loads the control visible but disabled.
    t.fields[kWholeEdit].flags = kFieldShown;
    t.fields[kRealEdit].flags = kFieldShown;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    EXPECT_FALSE(t.whole->isEnabled());
    // In an enabled edit "abc" would bring up the range message, and the empty real would bring up
    // "Value Needed". Here both must be passed over without a message.
    t.whole->setText("abc");
    t.real->setText("");
    EXPECT_TRUE(t.page->DoDataExchange(true));
    EXPECT_EQ(t.fields[kWholeEdit].value.whole, 42);
    EXPECT_EQ(t.fields[kRealEdit].value.real, 0.5);
    EXPECT_TRUE(ShellBoxes().empty());
}

// In each case the read fails even though the field ends up with a usable value, so the user gets
// to see the corrected number before going on.
TEST_F(FieldExchange, AnIntegerOutsideItsRangeShowsTheRangeAndFails)
{
    const struct {
        const char* typed;
        const char* shownAfter;
        int32_t valueAfter;
    } cases[] = {
        {"abc", "42", 42},       // not a number: the old value comes back
        {"5", "10", 10},         // below: the lower limit
        {"20000", "10000", 10000},
        {"-3", "42", 42},        // a sign is not part of an unsigned number
        {"99999999999", "42", 42},
    };
    for (const auto& c : cases) {
        // A fresh page for each case, so the old value is 42 again and no limit stored by the case
        // before shows through.
        TestPage t;
        ASSERT_TRUE(t.page->DoDataExchange(false));
        ShellBoxesClear();
        t.whole->setText(c.typed);
        EXPECT_FALSE(t.page->DoDataExchange(true)) << c.typed;
        ASSERT_EQ(ShellBoxes().size(), 1u) << c.typed;
        EXPECT_EQ(ShellBoxes()[0].text, "Please type a value between 10 and 10000.");
        EXPECT_EQ(t.whole->text().toStdString(), c.shownAfter) << c.typed;
        EXPECT_EQ(t.fields[kWholeEdit].value.whole, c.valueAfter) << c.typed;
    }
}

TEST_F(FieldExchange, AnEmptyIntegerKeepsItsValue)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    // Empty is not handled like "abc": the read succeeds without a message, and the field keeps
    // its 42.
    t.whole->setText("");
    EXPECT_TRUE(t.page->DoDataExchange(true));
    EXPECT_EQ(t.fields[kWholeEdit].value.whole, 42);
    EXPECT_TRUE(ShellBoxes().empty());
}

TEST_F(FieldExchange, AnEmptyStrictRealShowsValueNeeded)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    t.real->setText("");
    // The page reads real edits strictly, so an empty one is an error. The next test calls the
    // exchange directly without that strictness.
    EXPECT_FALSE(t.page->DoDataExchange(true));
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Value Needed");
    EXPECT_EQ(ShellBoxes()[0].text, "Please type a valid number.");
    EXPECT_EQ(t.real->text(), "0.5") << "the old value is put back";
    EXPECT_EQ(t.fields[kRealEdit].value.real, 0.5);
}

TEST_F(FieldExchange, RealEditsWithoutStrictnessKeepTheirValueWhenEmpty)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    QWidget* page = t.page;
    t.real->setText("");
    // The last argument is the strictness. With false an empty edit passes and the field keeps
    // 0.5.
    EXPECT_TRUE(ExchangeControlField(page, kIds[kRealEdit], &t.fields[kRealEdit], false, false));
    EXPECT_EQ(t.fields[kRealEdit].value.real, 0.5);
    t.real->setText("1+");
    // Leniency covers the empty edit alone: "1+" is an unfinished expression and still fails with
    // the message.
    EXPECT_FALSE(ExchangeControlField(page, kIds[kRealEdit], &t.fields[kRealEdit], false, false));
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Value Needed");
}

TEST_F(FieldExchange, AnEmptyNumberFieldShowsTheExpressionMessageAndRestores)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    // The text is removed with a key press, so the control goes through its own key handling as it
    // would for a user, which setText would bypass.
    t.smart->selectAll();
    QTest::keyClick(t.smart, Qt::Key_Backspace);
    ASSERT_TRUE(t.smart->text().isEmpty());
    EXPECT_FALSE(t.page->DoDataExchange(true));
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Value Needed");
    EXPECT_EQ(ShellBoxes()[0].text, "Please enter a valid expression.");
    EXPECT_FALSE(t.smart->text().isEmpty()) << "the stored value comes back";
    // The restored text comes back fully selected, so the next key typed replaces it.
    EXPECT_EQ(t.smart->selectedText(), t.smart->text());
    EXPECT_EQ(t.fields[kRealSmart].value.real, 1.0 / 3.0);
}

TEST_F(FieldExchange, ATypedExpressionIsReadBackAsItsValue)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    // Selecting first makes the typed keys replace the digits already shown. Otherwise "2*3" would
    // be joined to them and the value would not be 6.
    t.smart->selectAll();
    QTest::keyClicks(t.smart, "2*3");
    ASSERT_TRUE(t.page->DoDataExchange(true));
    EXPECT_DOUBLE_EQ(t.fields[kRealSmart].value.real, 6.0);
}

TEST_F(FieldExchange, ARadioGroupLoadedDisabledKeepsItsCheckedButtonEnabled)
{
    TestPage t;
    // The group is loaded without the enabled flag. Its first and third buttons are disabled,
    // while the checked one stays enabled.
    t.fields[kRadio].flags = kFieldShown;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    EXPECT_FALSE(t.radios[0]->isEnabled());
    EXPECT_TRUE(t.radios[1]->isEnabled());
    EXPECT_FALSE(t.radios[2]->isEnabled());
    // One button enabled counts as the group's: the group is read back.
    t.radios[1]->setChecked(true);
    EXPECT_TRUE(AnyFieldControlEnabled(t.page, kIds[kRadio], &t.fields[kRadio]));
}

TEST_F(FieldExchange, AHiddenGroupAndAValueOutsideItCheckNothing)
{
    TestPage t;
    // With three buttons the valid values run from 0 to 2, so 5 selects none. Flags of 0 mean
    // neither shown nor enabled, hence the hidden buttons.
    t.fields[kRadio].value.whole = 5;
    t.fields[kRadio].flags = 0;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    for (QRadioButton* r : t.radios) {
        EXPECT_FALSE(r->isChecked());
        EXPECT_TRUE(r->isHidden());
    }
}

TEST_F(FieldExchange, AStringFieldTakesANewBlockOnlyWhenTheTextChanged)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    // Kept for comparing addresses only. The same address after an unchanged read shows that no
    // new block was taken.
    const char* before = t.fields[kString].value.text;
    ASSERT_TRUE(t.page->DoDataExchange(true));
    EXPECT_EQ(t.fields[kString].value.text, before);
    t.stringEdit->setText("");
    ASSERT_TRUE(t.page->DoDataExchange(true));
    // Clearing the edit gives a block with an empty string, not a null pointer. A field that was
    // null to begin with behaves differently, as the next steps show.
    EXPECT_STREQ(t.fields[kString].value.text, "");

    // A null string shows as empty and stays null while it is.
    MemFree(t.fields[kString].value.text);
    // The pointer is cleared right after the release, so neither the exchange nor the destructor
    // meets the freed block.
    t.fields[kString].value.text = nullptr;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    EXPECT_EQ(t.stringEdit->text(), "");
    ASSERT_TRUE(t.page->DoDataExchange(true));
    EXPECT_EQ(t.fields[kString].value.text, nullptr);
}

TEST_F(FieldExchange, AStringFieldWithoutMemoryKeepsItsOldTextAndFails)
{
    TestPage t;
    ASSERT_TRUE(t.page->DoDataExchange(false));
    t.stringEdit->setText("a new text");
    // A reference to the field and not a copy of its pointer, because a successful exchange
    // replaces the block.
    ControlField& field = t.fields[kString];
    bool ok = false;
    // The first lambda does the exchange and the second checks the outcome. The edit is not reset
    // in between, so a later attempt still has the new text to store.
    RunWithAllocFailures(
        [&] { ok = ExchangeControlField(t.page, kIds[kString], &field, false, true); },
        [&](bool fired) {
            // The memory reserves may make up for a failed request.
            EXPECT_STREQ(field.value.text, ok ? "a new text" : "hello");
            // Failure is accepted only if a memory request was really refused. A false result
            // without one would be an error of its own.
            EXPECT_TRUE(ok || fired);
        });
    // Once the runs are over the new text must be in place, so an earlier failure has not left the
    // field unable to take it.
    EXPECT_STREQ(field.value.text, "a new text");
}

// Three types are tried against three ids. An id without a control and a type the exchange does
// not handle both count as success and leave the 9 alone.
TEST_F(FieldExchange, FieldsWithoutControlsOrOfOtherTypesAreLeftAlone)
{
    TestPage t;
    ControlField style = MakeField(kFieldStyle, kFieldShownEnabled, 9);
    ControlField odd = MakeField(12, kFieldShownEnabled, 9);
    ControlField wild = MakeField(99, kFieldShownEnabled, 9);
    for (ControlField* f : {&style, &odd, &wild}) {
        // The id of a real line edit, so here the type alone decides that nothing is read. The
        // next two calls use ids that no control on the page has.
        EXPECT_TRUE(ExchangeControlField(t.page, kIds[kText], f, false, true));
        EXPECT_EQ(f->value.whole, 9);
        EXPECT_TRUE(ExchangeControlField(t.page, 0, f, false, true));
        EXPECT_TRUE(ExchangeControlField(t.page, 999, f, false, true));
    }
}

}  // namespace
