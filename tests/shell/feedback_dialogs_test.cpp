// The message dialog and the progress window as a user meets them: buttons
// by set, a long message that grows the dialog downwards, Cancel alone in OK's
// place; a progress window with and without bar and Cancel; and long opens
// and saves that the progress window's Cancel stops, leaving no document and
// the file as it was. Each dialog is written as a PNG into the build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

#include "core/base/clock.h"
#include "core/base/host.h"
#include "core/base/long_operation.h"
#include "platform/qt/long_operation.h"
#include "shell/message_dialog.h"
#include "shell/progress_dialog.h"
#include "shell_fixture.h"

namespace {

// The folder is relative to the working directory. mkpath succeeds when the folder is already
// there, so repeated calls are fine. The result of save is not looked at: a picture that could not
// be written does not fail a test.
void Screenshot(QWidget* widget, const std::string& name)
{
    QDir().mkpath("screens");
    widget->grab().save(QString::fromStdString("screens/" + name + ".png"));
}

// A file that cannot be opened reads as an empty array, just as an empty file does, so compare
// only against bytes read from a file known to exist.
QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The right edge of a button, in the dialog's coordinates.
int RightEdge(const QPushButton* button)
{
    // The point (width, 0) lies one past the last pixel column. Mapping it to the window makes the
    // value comparable between two dialogs, whatever containers the buttons sit in.
    return button->mapTo(button->window(), QPoint(button->width(), 0)).x();
}

int Top(const QWidget* widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}

class MessageDialog : public ShellTest {};

// DoModal blocks, so a zero timer is queued before it. The timer fires inside the dialog's own
// event loop, looks at the buttons and presses one, which lets DoModal return the answer checked
// below.
TEST_F(MessageDialog, ButtonSetsShowTheirButtonsAndAnswerTheirBits)
{
    const struct {
        int32_t set;
        int32_t pressed;  // control id, 0 for Escape
        int32_t answer;
    } cases[] = {
        {kMessageOk, kMessageOkId, kMessageOk},
        {kMessageCancel, kMessageCancelId, kMessageCancel},
        {kMessageYes | kMessageNo, kMessageYesId, kMessageYes},
        {kMessageYes | kMessageNo, kMessageNoId, kMessageNo},
        {kMessageOk | kMessageCancel, 0, kMessageCancel},  // Escape
    };
    for (const auto& c : cases) {
        CMessageDlg dialog(frame, "Caption", "A message.", c.set, 0);
        // Capturing by reference is sound here because dialog and c both outlive the DoModal call
        // in which the lambda runs.
        QTimer::singleShot(0, [&] {
            const struct {
                int32_t id;
                int32_t bit;
            } buttons[] = {{kMessageOkId, kMessageOk},
                           {kMessageCancelId, kMessageCancel},
                           {kMessageYesId, kMessageYes},
                           {kMessageNoId, kMessageNo}};
            // The set is a mask of answer bits. For kMessageYes | kMessageNo the test against
            // b.bit holds for Yes and No and fails for OK and Cancel, so two buttons must show and
            // two must be hidden.
            for (const auto& b : buttons)
                EXPECT_EQ(dialog.Button(b.id)->isVisible(), (c.set & b.bit) != 0) << "set " << c.set << " button " << b.id;
            EXPECT_FALSE(dialog.Button(kMessageHelpId)->isVisible()) << "no help topic, no Help";
            Screenshot(&dialog, "message_set_" + std::to_string(c.set));
            if (c.pressed)
                QTest::mouseClick(dialog.Button(c.pressed), Qt::LeftButton);
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        // The result is the answer bit, not the control id: a click on kMessageYesId comes back as
        // kMessageYes. Escape in a set with Cancel comes back as kMessageCancel.
        EXPECT_EQ(dialog.DoModal(), c.answer) << "set " << c.set;
        EXPECT_EQ(dialog.windowTitle(), "Caption");
    }
}

TEST_F(MessageDialog, ALongMessageGrowsTheDialogDownwards)
{
    // Help topic 3 is not 0, so Help shows as well and takes part in the position checks below.
    CMessageDlg shortOne(frame, "Short", "One line.", kMessageOk | kMessageCancel, 3);
    QString text;
    // The sentence has 55 characters with its trailing space, so the text comes to 1650
    // characters. It holds no line breaks, so the extra height has to come from wrapping at the
    // dialog's width.
    for (int i = 0; i < 30; ++i)
        text += "A long message that needs many lines to be read whole. ";
    CMessageDlg longOne(frame, "Long", text, kMessageOk | kMessageCancel, 3);
    shortOne.show();
    longOne.show();
    Screenshot(&shortOne, "message_short");
    Screenshot(&longOne, "message_long");
    // The checks that follow rest on this difference: a button must move down by exactly as much
    // as the dialog grew and keep its right edge. A button that stayed put or moved by another
    // amount fails.
    const int grown = longOne.height() - shortOne.height();
    EXPECT_GT(grown, 50);
    EXPECT_EQ(longOne.width(), shortOne.width()) << "it grows downwards only";
    for (const int32_t id : {kMessageOkId, kMessageCancelId, kMessageHelpId}) {
        EXPECT_EQ(Top(longOne.Button(id)) - Top(shortOne.Button(id)), grown) << id;
        EXPECT_EQ(RightEdge(longOne.Button(id)), RightEdge(shortOne.Button(id))) << id;
    }
    // The label's top plus its height is its lower edge, so the enlarged text must end at or above
    // the OK button and not run beneath it.
    EXPECT_GE(Top(longOne.Button(kMessageOkId)), Top(longOne.Text()) + longOne.Text()->height());
    EXPECT_TRUE(longOne.Button(kMessageHelpId)->isVisible());
    EXPECT_EQ(longOne.Text()->text(), text);
}

// Both dialogs are opened with show and not DoModal, so they can stand side by side and be
// measured without a timer.
TEST_F(MessageDialog, CancelAloneStandsInOksPlace)
{
    CMessageDlg okOnly(frame, "", "Text", kMessageOk, 0);
    CMessageDlg cancelOnly(frame, "", "Text", kMessageCancel, 0);
    okOnly.show();
    cancelOnly.show();
    Screenshot(&cancelOnly, "message_cancel_alone");
    // Right edges are compared, so the check does not depend on the two buttons being equally
    // wide.
    EXPECT_EQ(RightEdge(cancelOnly.Button(kMessageCancelId)), RightEdge(okOnly.Button(kMessageOkId)));
    EXPECT_FALSE(cancelOnly.Button(kMessageOkId)->isVisible());
}

TEST_F(MessageDialog, HelpLeavesTheDialogOpen)
{
    // The order inside the lambda matters: Help is pressed first and the dialog must still be
    // visible, then OK ends DoModal. If Help had ended the dialog, its result would not be
    // kMessageOk.
    CMessageDlg dialog(frame, "", "Text", kMessageOk, 12);
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(dialog.Button(kMessageHelpId), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.Button(kMessageOkId), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), kMessageOk);
}

// Once the program has started an alert is the message dialog: OK for a note,
// Cancel alone for a caution.
TEST_F(MessageDialog, AlertsAfterStartUpRunTheMessageDialog)
{
    // A null hook lets ShowAlert run a real dialog instead of handing the message to the tests'
    // hook. The former hook is kept and put back at the end, since later tests count on their
    // boxes being recorded.
    const MessageBoxHook hook = TheApp().SetMessageBoxHook(nullptr);
    for (const int32_t icon : {kAlertNote, kAlertCaution}) {
        QString caption;
        QString text;
        bool okShown = false;
        bool cancelShown = false;
        QTimer::singleShot(0, [&] {
            // ShowAlert makes the dialog itself, so the test has no pointer to it and finds it as
            // the active modal widget. A failed ASSERT here leaves the lambda, not the test.
            auto* dialog = dynamic_cast<CMessageDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The values are copied out while the dialog is running and compared after ShowAlert
            // has returned, when this pointer must no longer be used.
            caption = dialog->windowTitle();
            text = dialog->Text()->text();
            okShown = dialog->Button(kMessageOkId)->isVisible();
            cancelShown = dialog->Button(kMessageCancelId)->isVisible();
            Screenshot(dialog, "alert_icon_" + std::to_string(icon));
            // reject ends the dialog whichever button it offers, so one way of closing serves both
            // the note and the caution.
            dialog->reject();
        });
        // The byte 0xE9 on its own is not valid UTF-8. The label must show it as the character
        // U+00E9, so the message has to be converted from a single-byte encoding on its way to the
        // dialog.
        ShowAlert("Document Problem", "Caf\xE9 closed.", 35, 0, 1, icon);
        EXPECT_EQ(caption, "Document Problem");
        EXPECT_EQ(text, QString::fromUtf8("Caf\u00e9 closed."));
        EXPECT_EQ(okShown, icon == kAlertNote);
        EXPECT_EQ(cancelShown, icon == kAlertCaution);
    }
    TheApp().SetMessageBoxHook(hook);
}

TEST_F(MessageDialog, AskYesNoFromAStringListTakesItsCaptionFromTheList)
{
    // The call passes the message but no caption. The expected "Opening..." therefore has to come
    // from the list and entry given by 19 and 1.
    EXPECT_FALSE(AskYesNoFromStringList(19, 1, "Go on?", kAskYesNo, 1)) << "the test hook answers No";
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Opening...");
    EXPECT_EQ(ShellBoxes()[0].text, "Go on?");
}

// What the box offered and which button the user takes.
QMessageBox::StandardButtons gOffered;
// gTaken carries the answer into the hook and gOffered carries the button set out. A test sets
// gTaken before the call and reads gOffered after it.
QMessageBox::StandardButton gTaken = QMessageBox::NoButton;
QMessageBox::StandardButton Answer(const ShellMessage& message)
{
    gOffered = message.buttons;
    return gTaken;
}

TEST_F(MessageDialog, AskYesNoOffersTheButtonsOfItsSet)
{
    using B = QMessageBox;
    // yes is true for OK and Yes alone. Cancel gives false just as No does, so a caller cannot
    // tell the two apart in a kAskYesNoCancel box.
    const struct {
        int32_t buttons;
        QMessageBox::StandardButtons offered;
        QMessageBox::StandardButton taken;
        bool yes;
    } cases[] = {
        {kAskOk, B::Ok, B::Ok, true},
        {kAskOkCancel, B::Ok | B::Cancel, B::Cancel, false},
        {kAskOkCancel, B::Ok | B::Cancel, B::Ok, true},
        {kAskYesNo, B::Yes | B::No, B::Yes, true},
        {kAskYesNo, B::Yes | B::No, B::No, false},
        {kAskYesNoCancel, B::Yes | B::No | B::Cancel, B::Cancel, false},
        {0, B::Ok, B::Ok, true},  // anything else is OK alone
        {4, B::Ok, B::Ok, true},
    };
    const MessageBoxHook hook = TheApp().SetMessageBoxHook(Answer);
    for (const auto& c : cases) {
        gTaken = c.taken;
        EXPECT_EQ(AskYesNo("Caption", "Text", c.buttons, 0, 1), c.yes) << c.buttons;
        EXPECT_EQ(gOffered, c.offered) << c.buttons;
    }
    TheApp().SetMessageBoxHook(hook);
}

class ProgressWindow : public ShellTest {
protected:
    void TearDown() override
    {
        // The Escape and Cancel tests leave this flag at 0, which means stop. Setting it back to 1
        // keeps the next test's long operation from counting as cancelled before it starts.
        gLongOpContinue = 1;
        ShellTest::TearDown();
    }
};

TEST_F(ProgressWindow, WithoutRangeAndCancelItIsItsTitleAlone)
{
    CProgressDlg full("Opening...", 100, true, frame);
    CProgressDlg bare("Copying...", 0, false, frame);
    full.show();
    bare.show();
    Screenshot(&full, "progress_full");
    Screenshot(&bare, "progress_title_only");
    // The maximum of 0 drops the bar and false drops Cancel. The window must then be shorter by
    // exactly kProgressShorter, not merely have two hidden controls and an empty space.
    EXPECT_EQ(full.height() - bare.height(), kProgressShorter);
    EXPECT_TRUE(full.Bar()->isVisible());
    EXPECT_TRUE(full.CancelButton()->isVisible());
    EXPECT_FALSE(bare.Bar()->isVisible());
    EXPECT_FALSE(bare.CancelButton()->isVisible());
    EXPECT_EQ(bare.windowTitle(), "Copying...");
    // The position is passed on unscaled: 40 in a range of 100 makes the bar's value 40.
    full.SetPosition(40);
    EXPECT_EQ(full.Bar()->value(), 40);
    EXPECT_EQ(full.Bar()->maximum(), 100);
}

TEST_F(ProgressWindow, CancelWithoutABarSitsInTheMiddle)
{
    CProgressDlg dialog("Differentiating...", 0, true, frame);
    dialog.show();
    Screenshot(&dialog, "progress_cancel_only");
    const QPushButton* cancel = dialog.CancelButton();
    const int left = cancel->x();
    const int right = dialog.width() - cancel->x() - cancel->width();
    // The free width may be odd and then cannot be halved evenly. With a dialog 201 wide and a
    // button 80 wide, 121 pixels are left, giving 60 and 61, hence the tolerance of 1.
    EXPECT_LE(std::abs(left - right), 1);
}

// The window without Cancel comes first, while the flag is still 1, so a wrong stop would show.
// The second window then turns the flag to 0.
TEST_F(ProgressWindow, EscapeStopsOnlyWhatMayBeStopped)
{
    CProgressDlg fixed("Copying...", 10, false, frame);
    fixed.show();
    QTest::keyClick(&fixed, Qt::Key_Escape);
    EXPECT_TRUE(fixed.isVisible());
    EXPECT_EQ(gLongOpContinue, 1);

    CProgressDlg stoppable("Saving...", 10, true, frame);
    stoppable.show();
    QTest::keyClick(&stoppable, Qt::Key_Escape);
    EXPECT_EQ(gLongOpContinue, 0);
}

// A clock that moves 600 ms at every reading, so a long operation's polls
// reach the progress window at once.
Tick gTick = 0;
// Successive readings give 600, 1200, 1800 and so on. gTick is not set back between tests, so time
// keeps moving forward when a second test uses this clock.
Tick Hurried()
{
    return gTick += 600;
}
// A pause returns at once and moves the time on instead of waiting. max keeps the clock from
// running backwards: at 1800, a pause until 1200 leaves it at 1800.
void Pass(Tick until)
{
    gTick = std::max(gTick, until);
}

// Installs the hurried clock for one scope. The destructor puts the previous source back even when
// the scope is left early, and copying is ruled out because a copy would put it back a second
// time.
class HurriedClock {
public:
    HurriedClock() : previous(ClockSetSource({.now = Hurried, .pause = Pass})) {}
    ~HurriedClock() { ClockSetSource(previous); }
    HurriedClock(const HurriedClock&) = delete;
    HurriedClock& operator=(const HurriedClock&) = delete;

private:
    ClockSource previous;
};

// Presses Cancel in the progress window as soon as events run.
void PressCancelWhenShown(bool* pressed)
{
    // This must be queued before the operation starts, as the operation blocks its caller and the
    // timer can fire only when it lets events run. The bool must stay alive until then.
    QTimer::singleShot(0, [pressed] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<CProgressDlg*>(widget); dialog && dialog->isVisible()) {
                // The picture is taken before the click, because the click may close the window.
                Screenshot(dialog, "progress_cancelled");
                QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
                *pressed = true;
            }
    });
}

// Hidden windows count too, as visibility is not asked for. A progress window that was only hidden
// and not destroyed would be reported.
bool AnyProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<CProgressDlg*>(widget))
            return true;
    return false;
}

TEST_F(ProgressWindow, ACancelledOpenLeavesNoDocument)
{
    const QString file = ShellTempPath("long_open.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(file, 6));
    bool pressed = false;
    CVellumoxDoc* doc = nullptr;
    {
        HurriedClock clock;
        PressCancelWhenShown(&pressed);
        // The open must come back with null although the file itself is sound: the cancel pressed
        // from within it is the only thing that stops it.
        doc = Open(file);
    }
    EXPECT_TRUE(pressed);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(frame->Children().size(), openBefore);
    EXPECT_FALSE(AnyProgressWindow()) << "the window closes with the operation";
    EXPECT_FALSE(LongOpBusy());
    // A null override cursor means that no wait cursor set during the operation was left on the
    // application's stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProgressWindow, ACancelledSaveLeavesTheFileAsItWas)
{
    const QString file = ShellTempPath("long_save.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(file, 6));
    CVellumoxDoc* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    // The drag changes the document, so a save that went through would write different bytes.
    // Without it, an unchanged file would prove nothing.
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));
    ASSERT_TRUE(doc->IsModified());
    const QByteArray before = ReadAll(file);
    bool pressed = false;
    // Starts as true, so the false expected below has to come from SaveDocument.
    bool saved = true;
    {
        HurriedClock clock;
        PressCancelWhenShown(&pressed);
        saved = frame->SaveDocument(doc, file);
    }
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_TRUE(QDir(QFileInfo(file).path()).entryList({"tmp*"}, QDir::Files).isEmpty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(AnyProgressWindow());

    // Without Cancel the same save goes through.
    EXPECT_TRUE(frame->SaveDocument(doc, file));
    // The bytes now differ, which shows that the earlier comparison could have failed. It also
    // shows that the first cancel does not carry over to the next operation.
    EXPECT_NE(ReadAll(file), before);
}

}  // namespace
