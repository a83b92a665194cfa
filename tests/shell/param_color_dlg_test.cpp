// The parametric colour dialogs as a user meets them: through the core's
// Parametric Color command on a point and a calculation of a real sketch, and
// through the host's dialogs of kinds 10 and 11 with a recording change hook:
// the caption by the selection, the live save of every choice and field, the
// domain's ends under the ramps while typing, an unfinished number that
// brings up no message until OK, gray ramps for Grayscale. Each dialog writes
// a PNG into the build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "core/model/selection.h"
#include "core/values/param_color.h"
#include "platform/qt/host_services.h"
#include "shell/calc_dialog.h"
#include "shell/param_color_dlg.h"
#include "shell_fixture.h"

namespace {

// Runs the parametric colour dialogs modally and compares what the controls show with what the
// record, the change hook and finally the sketch receive. Opening a dialog blocks the caller, so
// each test queues its steps on a timer first, and they then find controls by id in whichever
// modal window is active. RunKind does this for the host's dialogs and gathers the hook's calls in
// gChanges; the last test goes through the core's commands instead and inspects the object they
// make. Pictures go to a folder under the current directory, made when absent.
void Screenshot(QWidget* widget, const std::string& name)
{
    QDir().mkpath("screens");
    widget->grab().save(QString::fromStdString("screens/" + name + ".png"));
}

// Looks only in the active modal window, so it works just while a dialog is up. The result is null
// if the control is of another type than T.
template <typename T = QWidget>
T* Item(int32_t id)
{
    return qobject_cast<T*>(FindControlById(QApplication::activeModalWidget(), id));
}

QLineEdit* Field(int32_t id)
{
    QLineEdit* edit = Item<QLineEdit>(id);
    return edit;
}

// Clears the field with a key and then types one character at a time, so the dialog sees the empty
// field and each partial text, as it would from a user.
void Retype(int32_t id, const char* text)
{
    Field(id)->selectAll();
    QTest::keyClick(Field(id), Qt::Key_Backspace);
    QTest::keyClicks(Field(id), text);
}

// What the change hook was handed, call by call.
struct Change {
    int32_t choice;
    int32_t repeat;
    double start;
    double end;
};
std::vector<Change> gChanges;

void RecordChange(ControlField* record)
{
    // The record's order is fixed: choice and repeat as whole numbers, then the domain's start and
    // end as reals. The values are copied, so later edits of the record leave earlier entries
    // alone.
    gChanges.push_back({record[0].value.whole, record[1].value.whole, record[2].value.real, record[3].value.real});
}

// Runs the dialog of the kind; drive runs once it is up and closes it.
bool RunKind(int32_t kind, ControlField* record, const std::function<void()>& drive)
{
    // Stays false when the wrong window is up, because a failed ASSERT leaves only the lambda and
    // not this function.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(dynamic_cast<ParamColorDialog*>(QApplication::activeModalWidget()), nullptr);
        drive();
        ran = true;
        // A drive that leaves the dialog open would keep RunSketchDialog from returning, so it is
        // closed here as a cancel.
        if (auto* open = dynamic_cast<ParamColorDialog*>(QApplication::activeModalWidget()))
            open->reject();
    });
    const bool ok = RunSketchDialog(kind, record, RecordChange, 0, 0);
    EXPECT_TRUE(ran);
    return ok;
}

// The middle pixel of a ramp: gray when its channels are equal.
bool RampIsGray(int32_t id)
{
    QWidget* ramp = Item(id);
    const QImage image = ramp->grab().toImage();
    // One pixel is sampled, a third of the way across at mid height: column 30 of a ramp 90 pixels
    // wide. A coloured ramp must therefore not happen to be gray there.
    const QRgb c = image.pixel(image.width() / 3, image.height() / 2);
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

class ParamColorDialogs : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The list is shared by all the tests, so the changes of an earlier dialog have to go
        // first.
        gChanges.clear();
        ParamColorSettingsInit(&settings);
    }
    ParamColorSettings settings{};
};

TEST_F(ParamColorDialogs, EveryChoiceIsSavedAndHandedOverAtOnce)
{
    ControlField* record = settings.oneValue;
    EXPECT_TRUE(RunKind(kDialogColorOneValue, record, [] {
        // Radio buttons have consecutive ids, and the record stores the offset from the first: the
        // third button here means a repeat of 2, and the second choice below is saved as 1.
        EXPECT_TRUE(Item<QRadioButton>(kParamColorRepeatId + 2)->isChecked());  // as the record says
        EXPECT_TRUE(Item<QRadioButton>(kParamColorChoiceId)->isChecked());
        EXPECT_FALSE(RampIsGray(1217));
        ClickIndicator(Item<QAbstractButton>(kParamColorChoiceId + 1));  // Grayscale
        EXPECT_TRUE(RampIsGray(1217)) << "the ramps follow at once";
        // Clicking a ramp chooses its radio button too.
        QTest::mouseClick(Item(1218), Qt::LeftButton);  // the ramp of Don't Repeat
        EXPECT_TRUE(Item<QRadioButton>(kParamColorRepeatId)->isChecked());
        Retype(kParamColorToId, "4");
        Screenshot(QApplication::activeModalWidget(), "param_color_gray");
        QTest::mouseClick(Item(kIdOk), Qt::LeftButton);
    }));
    ASSERT_FALSE(gChanges.empty());
    // Only the last call is compared, as the number of calls depends on how many keys and clicks
    // it took.
    const Change& last = gChanges.back();
    EXPECT_EQ(last.choice, 1);
    EXPECT_EQ(last.repeat, 0);
    EXPECT_EQ(last.end, 4);
    EXPECT_EQ(record[0].value.whole, 1);
    EXPECT_EQ(record[1].value.whole, 0);
    // The start was never touched and keeps its initial 0.
    EXPECT_EQ(record[2].value.real, 0);
    EXPECT_EQ(record[3].value.real, 4);
}

TEST_F(ParamColorDialogs, TypingTheDomainShowsItUnderTheRampsAndWaitsForOKToComplain)
{
    ControlField* record = settings.oneValue;
    EXPECT_TRUE(RunKind(kDialogColorOneValue, record, [] {
        // A lone minus sign is the start of a number but not yet one. The labels repeat the typed
        // text as it stands, without waiting for a value.
        Retype(kParamColorFromId, "-");
        for (int32_t id : {1219, 1221, 1225})
            EXPECT_EQ(Item<QLabel>(id)->text(), "-") << id;
        EXPECT_TRUE(ShellBoxes().empty()) << "an unfinished number brings up no message";
        QTest::mouseClick(Item(kIdOk), Qt::LeftButton);
        EXPECT_NE(QApplication::activeModalWidget(), nullptr) << "OK keeps a bad start open";
        ASSERT_EQ(ShellBoxes().size(), 1u);
        EXPECT_EQ(ShellBoxes()[0].text, "Please enter a valid expression.");
        // The digit is added to the minus still in the field, giving -2; Retype would have removed
        // the sign.
        QTest::keyClicks(Field(kParamColorFromId), "2");
        for (int32_t id : {1219, 1221, 1225})
            EXPECT_EQ(Item<QLabel>(id)->text(), "-2") << id;
        Screenshot(QApplication::activeModalWidget(), "param_color_domain");
        QTest::mouseClick(Item(kIdOk), Qt::LeftButton);
    }));
    EXPECT_EQ(record[2].value.real, -2);
    EXPECT_EQ(record[3].value.real, 1);
}

TEST_F(ParamColorDialogs, ThreeValuesOfferTheirModels)
{
    ControlField* record = settings.threeValues;
    EXPECT_TRUE(RunKind(kDialogColorThreeValues, record, [] {
        EXPECT_EQ(Item<QRadioButton>(kParamColorChoiceId)->text(), "&Red, Green, Blue");
        EXPECT_EQ(Item<QRadioButton>(kParamColorChoiceId + 1)->text(), "&Hue, Saturation, Value");
        // The caption depends on the selection: with none this one shows, while the command test
        // below, with a single point to colour, gets the other.
        EXPECT_TRUE(Item(kParamColorCaptionManyId)->isVisible()) << "nothing selected";
        EXPECT_FALSE(Item(kParamColorCaptionOneId)->isVisible());
        ClickIndicator(Item<QAbstractButton>(kParamColorChoiceId + 1));
        ClickIndicator(Item<QAbstractButton>(kParamColorRepeatId + 1));
        Screenshot(QApplication::activeModalWidget(), "param_color_three");
        QTest::mouseClick(Item(kIdOk), Qt::LeftButton);
    }));
    EXPECT_EQ(record[0].value.whole, 1);
    EXPECT_EQ(record[1].value.whole, 1);
}

TEST_F(ParamColorDialogs, CommandColoursTheSelectedPointByTheCalculation)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // A calculation to colour by, made in the Calculator.
    QTimer::singleShot(0, [] {
        ASSERT_NE(CCalcDialog::Current(), nullptr);
        QTest::keyClicks(FindControlById(CCalcDialog::Current(), kCalcExpressionId), "0.25");
        QTest::mouseClick(FindControlById(CCalcDialog::Current(), kIdOk), Qt::LeftButton);
    });
    uint16_t record = 0;
    ASSERT_TRUE(CmdFindRecord(CMD_CALCULATE, &record));
    HostRunCommandSlot(record);
    SketchObject* point = Object(doc, 0);
    // The sketch starts with objects 0 to 2, so the calculation becomes number 3 and the coloured
    // image, made later, number 4.
    SketchObject* calculation = Object(doc, 3);
    ASSERT_NE(calculation, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        SelClear();
        SelAdd(point);
        SelAdd(calculation);
    }
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(dynamic_cast<CParamColorDlg*>(QApplication::activeModalWidget()), nullptr);
        EXPECT_TRUE(Item(kParamColorCaptionOneId)->isVisible());  // "Show Object In:"
        EXPECT_FALSE(Item(kParamColorCaptionManyId)->isVisible());
        ClickIndicator(Item<QAbstractButton>(kParamColorChoiceId + 1));
        // Picks the repeat through its ramp, not its radio button; it is the cycle expected in the
        // mode below.
        QTest::mouseClick(Item(1217), Qt::LeftButton);  // one-way
        Retype(kParamColorFromId, "-1");
        Retype(kParamColorToId, "3");
        Screenshot(QApplication::activeModalWidget(), "param_color_command");
        QTest::mouseClick(Item(kIdOk), Qt::LeftButton);
        ran = true;
    });
    ASSERT_TRUE(CmdFindRecord(CMD_COLOR_PARAMETRIC, &record));
    // The slot variable is used again, now for the colour command; its dialog is answered by the
    // timer queued above.
    HostRunCommandSlot(record);
    EXPECT_TRUE(ran);
    SketchObject* image = Object(doc, 4);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->row, kParamColorRow);
    ParamColorItem item{};
    // Left open to the end of the test, so that the image's parameters are read with its sketch
    // current.
    SketchScope scope(doc->CurrentPage());
    ASSERT_TRUE(ParamColorItemFromList(image->params, &item));
    // Colour model and repeat share one mode value, combined with a bitwise or.
    EXPECT_EQ(item.mode, kColorModelGray | kColorRepeatCycle);
    EXPECT_EQ(item.start, -1);
    EXPECT_EQ(item.end, 3);
}

}  // namespace
