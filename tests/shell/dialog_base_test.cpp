// The dialog base as a user meets it: where a dialog opens (one third down
// over the main window, then where it was left, always on the desktop), that
// none appears while the main window is hidden, and picking in the view while
// a dialog stays open: a click on an accepted object saves the controls, runs
// the continuation and reloads them; a click on nothing or on the menu bar
// beeps and does nothing else. Also the sheet's buttons and its pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <string>

#include "core/base/text.h"
#include "core/interaction/pick.h"
#include "core/model/dialog_host.h"
#include "platform/qt/host_services.h"
#include "shell/dialog_base.h"
#include "shell/prop_sheet.h"
#include "shell/smart_edit.h"
#include "shell_fixture.h"

namespace {

// Counts the calls of the dialog beep hook. DialogBase::SetUp zeroes it before each test, so the
// tests compare exact totals.
int gBeeps = 0;

void CountBeep()
{
    ++gBeeps;
}

void Screenshot(QWidget* widget, const std::string& name)
{
    // QPixmap::save does not create folders, so the directory has to exist before the picture is
    // written.
    QDir().mkpath("screens");
    widget->grab().save(QString::fromStdString("screens/" + name + ".png"));
}

// Runs check once the modal loop of the dialog is up.
void WhenShown(std::function<void()> check)
{
    // DoModal blocks its caller, so the check must be queued before that call; a zero timer fires
    // once an event loop runs. The check also has to close the dialog, or DoModal would not
    // return. The lambdas capture locals by reference, so those must still be alive when the timer
    // fires.
    QTimer::singleShot(0, std::move(check));
}

// What the test dialog edits: one number shown in one edit.
struct TestRecord {
    int32_t value = 0;
    // saves and loads count the two directions of UpdateData, which lets a test tell a dialog that
    // never saved from one that saved the same value again.
    int32_t saves = 0;
    int32_t loads = 0;
    SketchObject* picked = nullptr;
};

constexpr int32_t kEditId = 1001;

class TestDialog : public CVRKDialog {
public:
    TestDialog(TestRecord* record, bool pick) : CVRKDialog(record, nullptr, pick)
    {
        auto* layout = new QVBoxLayout(this);
        m_edit = new QLineEdit;
        // Controls are found by this id property, not by object name or pointer, so a control that
        // the dialog code must recognise needs it set.
        m_edit->setProperty(kControlIdProperty, kEditId);
        layout->addWidget(m_edit);
        auto* ok = new QPushButton("OK");
        ok->setProperty(kControlIdProperty, kIdOk);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
        setWindowTitle("Test Dialog");
    }
    // Moves the number from the edit to the record when save is true and back when it is false.
    // Text that is no number becomes 0 through toInt, and the answer is always true, so this
    // dialog never refuses an entry.
    bool UpdateData(bool save) override
    {
        auto* record = static_cast<TestRecord*>(Record());
        if (save) {
            record->value = m_edit->text().toInt();
            ++record->saves;
        } else {
            m_edit->setText(QString::number(record->value));
            ++record->loads;
        }
        return true;
    }
    QLineEdit* m_edit;
};

// A class that keeps a slot of its own, so the first opening is its first.
class OwnSlotDialog : public TestDialog {
public:
    using TestDialog::TestDialog;
    // The slot is static, so it is shared by all dialogs of this class and outlives each of them.
    // Until something is stored, the answer is false and point stays untouched, which leaves the
    // placing to the default rule. Only one test uses this class; a second would find the position
    // the first one left.
    bool RememberedPosition(bool store, QPoint* point) override
    {
        static QPoint slot;
        static bool valid = false;
        if (store) {
            slot = *point;
            valid = true;
        } else if (valid) {
            *point = slot;
        }
        return valid;
    }
};

// Replaces the dialog beep with a counter for the length of each test. The previous hook is kept
// and put back before the shell fixture is torn down, so the counter does not stay installed for
// other tests.
class DialogBase : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        gBeeps = 0;
        oldBeep = SetDialogBeepHook(CountBeep);
    }
    void TearDown() override
    {
        SetDialogBeepHook(oldBeep);
        ShellTest::TearDown();
    }
    BeepHook oldBeep = nullptr;
};

TEST_F(DialogBase, TheFirstDialogSitsOneThirdDownOverTheMainWindow)
{
    TestRecord record;
    OwnSlotDialog dialog(&record, false);
    QPoint shownAt;
    QSize size;
    WhenShown([&] {
        // Position and size are read inside the modal loop, while the dialog is on screen. The
        // size includes the window frame, because the expected place is worked out from outer
        // edges.
        shownAt = dialog.pos();
        size = dialog.frameGeometry().size();
        Screenshot(&dialog, "dialog_first_place");
        dialog.reject();
    });
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    const QRect main = frame->frameGeometry();
    // For a main window of 800 by 600 at (100, 30) and a dialog of 200 by 150, x is (200 + 800 -
    // 200) / 2 = 400 and y is (60 + 600 - 150) / 3 = 170.
    EXPECT_EQ(shownAt.x(), (2 * main.left() + main.width() - size.width()) / 2);
    EXPECT_EQ(shownAt.y(), (2 * main.top() + main.height() - size.height()) / 3);
}

// Uses two separate dialog objects, the first destroyed before the second is made, so the position
// can only come from what was remembered outside the dialog.
TEST_F(DialogBase, ADialogMovedAndClosedReopensWhereItWasLeft)
{
    TestRecord record;
    const QPoint movedTo(37, 41);
    {
        TestDialog dialog(&record, false);
        WhenShown([&] {
            dialog.move(movedTo);
            dialog.accept();
        });
        EXPECT_EQ(dialog.DoModal(), kIdOk);
    }
    TestDialog again(&record, false);
    QPoint shownAt;
    WhenShown([&] {
        shownAt = again.pos();
        again.reject();
    });
    again.DoModal();
    EXPECT_EQ(shownAt, movedTo);
}

TEST_F(DialogBase, AWindowLargerThanTheDesktopSitsAtItsLeftAndTopEdges)
{
    QWidget window;
    window.show();  // with its frame
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    window.resize(desk.width() + 100, desk.height() + 50);
    // The window is 100 wider and 50 higher than the desktop, so it cannot fit from any position.
    // The left and top edges then win over the right and bottom ones, and the requested offset of
    // (30, 20) is dropped.
    ClampWindowToDesktop(&window, QPoint(desk.left() + 30, desk.top() + 20));
    EXPECT_EQ(window.pos(), desk.topLeft());
    // One that fits is pulled back inside from the right and bottom.
    window.resize(100, 80);
    ClampWindowToDesktop(&window, QPoint(desk.right() - 10, desk.bottom() - 10));
    EXPECT_EQ(window.frameGeometry().right(), desk.right());
    EXPECT_EQ(window.frameGeometry().bottom(), desk.bottom());
    // A position far outside at the top left is pulled to the desktop's corner, the opposite case
    // to the one above.
    ClampWindowToDesktop(&window, QPoint(desk.left() - 500, desk.top() - 500));
    EXPECT_EQ(window.pos(), desk.topLeft());
}

TEST_F(DialogBase, NoDialogAppearsWhileTheMainWindowIsHiddenAndItAnswersCancel)
{
    TestRecord record;
    record.value = 5;
    frame->hide();
    TestDialog dialog(&record, false);
    bool appeared = false;
    WhenShown([&] {
        appeared = dialog.isVisible();
        dialog.accept();
    });
    const int answer = dialog.DoModal();
    frame->show();
    EXPECT_EQ(answer, kIdCancel);
    EXPECT_FALSE(dialog.isVisible());
    // Checked before the queued callback gets its turn, so the accept() in there cannot influence
    // the count.
    EXPECT_EQ(record.saves, 0);
    // With no modal loop to run it, the queued check may still be waiting. It has to fire here,
    // while dialog and appeared exist, both to give appeared its meaning and because it refers to
    // these locals.
    QApplication::processEvents();
    EXPECT_FALSE(appeared);
}

TEST_F(DialogBase, ClickingTheDialogsBackgroundBeeps)
{
    TestRecord record;
    TestDialog dialog(&record, false);
    WhenShown([&] {
        // The click is sent to the dialog widget itself, not to its edit or button. It consists of
        // a press and a release, and the two together must give one beep.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
        dialog.reject();
    });
    dialog.DoModal();
    EXPECT_EQ(gBeeps, 1);
}

// The picking callbacks: every object may be picked; a pick remembers it and
// answers the continuation, which changes the record and asks for a reload.
int32_t AcceptAll(void*, SketchObject*)
{
    return 1;
}

int32_t Continue(void* user)
{
    static_cast<TestRecord*>(user)->value += 100;
    return 1;
}

// Runs on an accepted click and returns the function to run next instead of changing the value
// itself. That leaves the dialog room to save its controls between the pick and the change. The
// user pointer is the one given to PickBegin and must be a TestRecord here.
PickAfterFn Assign(void* user, SketchObject* object)
{
    static_cast<TestRecord*>(user)->picked = object;
    return Continue;
}

TEST_F(DialogBase, PickingInTheViewDuringADialogReachesItsContinuation)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CVRKView* view = View(doc);
    QApplication::processEvents();
    SketchScope scope(doc->CurrentPage());
    TestRecord record;
    record.value = 1;
    // The callbacks receive the same record the dialog edits, so the continuation's change is what
    // the reload shows.
    PickBegin(&record, AcceptAll, Assign, nullptr);
    TestDialog dialog(&record, true);
    WhenShown([&] {
        // The value runs 1, 7, 107: opening loads 1 into the edit, the test types 7, the click
        // saves 7 to the record, Continue adds 100, and the reload shows 107. If the continuation
        // ran before the save, the typed 7 would overwrite its result.
        dialog.m_edit->setText("7");  // typed, not yet saved
        // The free point at (40, 50) of the document.
        Mouse(view, QEvent::MouseMove, QPoint(40, 50), Qt::NoButton);
        Mouse(view, QEvent::MouseButtonPress, QPoint(40, 50), Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, QPoint(40, 50), Qt::NoButton);
        EXPECT_EQ(gBeeps, 0);
        Screenshot(&dialog, "dialog_after_pick");
        // Nothing there: a beep and nothing else.
        Mouse(view, QEvent::MouseButtonPress, QPoint(100, 140), Qt::LeftButton);
        // The beep counter is checked after each click, so 0, 1, 2 ties each beep to the click
        // that caused it.
        EXPECT_EQ(gBeeps, 1);
        // The menu bar is no place to pick: swallowed with a beep.
        QMenuBar* bar = frame->menuBar();
        Mouse(bar, QEvent::MouseButtonPress, bar->actionGeometry(bar->actions()[0]).center(), Qt::LeftButton);
        EXPECT_EQ(gBeeps, 2);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu did not open";
        dialog.reject();
    });
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    PickEnd();
    EXPECT_EQ(record.picked, Object(doc, 0));
    EXPECT_EQ(record.saves, 1) << "the controls were saved before the continuation";
    EXPECT_EQ(record.value, 107) << "the typed value, then the continuation's change";
    EXPECT_EQ(dialog.m_edit->text(), "107") << "and the controls were loaded again";
    // One load when the dialog opened and one after the pick. The two clicks that only beeped
    // caused no further save or load.
    EXPECT_EQ(record.loads, 2);
}

TEST_F(DialogBase, WithoutPickingTheViewGetsNoClickDuringADialog)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    SketchScope scope(doc->CurrentPage());
    TestRecord record;
    PickBegin(&record, AcceptAll, Assign, nullptr);
    TestDialog dialog(&record, true);
    // Picking was asked for in the constructor and the callbacks are in place, so this switch
    // alone is what keeps the click from reaching the view.
    dialog.SetPicking(false);
    WhenShown([&] {
        Mouse(View(doc), QEvent::MouseButtonPress, QPoint(40, 50), Qt::LeftButton);
        dialog.reject();
    });
    dialog.DoModal();
    EXPECT_EQ(record.picked, nullptr);
    EXPECT_EQ(record.saves, 0);
}

// A dialog of two number fields, shown without a modal loop of its own.
class NumberDialog : public CVRKDialog {
public:
    NumberDialog() : CVRKDialog(nullptr, nullptr, false)
    {
        auto* layout = new QVBoxLayout(this);
        // The loop variable is a reference to the pointer, so each new field is stored in the
        // edits array itself.
        for (SmartEdit*& edit : edits) {
            edit = new SmartEdit;
            layout->addWidget(edit);
        }
        cancel = new QPushButton("Cancel");
        cancel->setProperty(kControlIdProperty, kIdCancel);
        layout->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        edits[0]->SetValue(2);
        edits[1]->SetValue(3);
    }
    SmartEdit* edits[2] = {};
    QPushButton* cancel = nullptr;
};

// Tab tries to leave an emptied field. The entry is refused with exactly one message; a second
// check while the focus is handed back would show up as a second box. The old value returns fully
// selected, so typing replaces it at once.
TEST_F(DialogBase, ClearingANumberFieldAndLeavingItShowsTheMessageOnceAndKeepsTheFocus)
{
    NumberDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edits[0]->setFocus();
    dialog.edits[0]->selectAll();
    QTest::keyClick(dialog.edits[0], Qt::Key_Backspace);
    QTest::keyClick(dialog.edits[0], Qt::Key_Tab);
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].text, "Please enter a valid expression.");
    char two[40];
    // The expected text is produced by the formatter rather than written out, so the test does not
    // depend on how many decimals it shows.
    TextFormatRadians(two, sizeof two, 2, true);
    EXPECT_EQ(dialog.edits[0]->text(), two) << "the previous value comes back";
    EXPECT_EQ(dialog.edits[0]->selectedText(), two);
    EXPECT_EQ(QApplication::focusWidget(), dialog.edits[0]);
    Screenshot(&dialog, "number_field_refused");
}

// The field is emptied as in the test before, so leaving it normally would bring up the message.
// Both ways of cancelling must close the dialog without that check, including the click that goes
// from the edit to the Cancel button.
TEST_F(DialogBase, EscapeAndCancelNeverAskForAValue)
{
    for (const bool escape : {true, false}) {
        NumberDialog dialog;
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.edits[0]->setFocus();
        dialog.edits[0]->selectAll();
        QTest::keyClick(dialog.edits[0], Qt::Key_Backspace);
        if (escape)
            QTest::keyClick(dialog.edits[0], Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.cancel, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(ShellBoxes().empty()) << (escape ? "Escape" : "Cancel");
        // Clears the boxes so that a failure in the Escape round does not count again in the
        // Cancel round.
        ShellBoxesClear();
    }
}

TEST_F(DialogBase, AResizedDialogMovesItsAnchoredControlsAndKeepsItsFirstSizeAsTheLeast)
{
    TestRecord record;
    // Uses the plain dialog class without a layout, since a layout would place the controls itself
    // and hide the effect of the anchors.
    CVRKDialog dialog(&record, nullptr, false);
    dialog.resize(200, 100);
    auto* edit = new QLineEdit(&dialog);
    edit->setProperty(kControlIdProperty, 501);
    edit->setGeometry(10, 10, 100, 20);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setProperty(kControlIdProperty, kIdOk);
    ok->setGeometry(120, 60, 70, 25);
    const LayoutAnchor anchors[] = {{501, kAnchorStretchWidth, 0}, {kIdOk, kAnchorMoveRight | kAnchorMoveBottom, 0},
                                    {0, 0, 0}};
    // Sizes and geometries are set before this call because the later moves are measured from
    // them. The table is passed without a count and ends in a row of zeros.
    dialog.SetAnchors(anchors, true);
    QSize least;
    WhenShown([&] {
        least = dialog.minimumSize();
        dialog.resize(dialog.width() + 40, dialog.height() + 30);
        QApplication::processEvents();
        Screenshot(&dialog, "dialog_resized");
        dialog.reject();
    });
    dialog.DoModal();
    EXPECT_EQ(least, QSize(200, 100));
    // The dialog grew by 40 and 30. The stretched edit keeps its corner and widens from 100 to
    // 140; the button keeps its size and moves from (120, 60) to (160, 90).
    EXPECT_EQ(edit->geometry(), QRect(10, 10, 140, 20));
    EXPECT_EQ(ok->geometry(), QRect(160, 90, 70, 25));
}

// ---- The sheet ----

ControlField gSheetFields[2][1];

// Gives the control id for a field: 2000 for pane 0 and 2001 for pane 1, and 0 for an index past
// the single field. The ids must match those AddPages sets on the edits.
int32_t SheetMap(int32_t pane, int32_t index)
{
    return index == 0 ? 2000 + pane : 0;
}

int gApplied = 0;

int32_t CountApply(PropertySet*)
{
    ++gApplied;
    return 0;
}

class TestSheet : public CVRKPropSheet {
public:
    explicit TestSheet(PropertySet* set, bool pick = false)
        : CVRKPropSheet("Test Sheet", pick, set, CountApply, nullptr, 0)
    {
    }
    // Builds the pages or removes them, depending on the flag. Each build makes new edits and
    // overwrites the pointers in the array, so after a reload a test must read sheet.edits again
    // and not use a pointer it kept.
    void AddPages(bool remove) override
    {
        if (remove) {
            RemoveAllPages();
            return;
        }
        for (int32_t pane = 0; pane < 2; ++pane) {
            auto* page = new VRKPropPage(gSheetFields[pane], nullptr, SheetMap, pane, 1, QString("Pane %1").arg(pane));
            auto* layout = new QVBoxLayout(page);
            edits[pane] = new QLineEdit;
            edits[pane]->setProperty(kControlIdProperty, 2000 + pane);
            layout->addWidget(edits[pane]);
            // The help topic is 3 for the first page and 4 for the second, which the sheet test
            // checks.
            AddPageWithHelp(page, 3 + pane);
        }
    }
    QLineEdit* edits[2] = {};
};

TEST_F(DialogBase, ASheetKeepsAPageThatRefusesItsEntryAndSavesOnOK)
{
    for (int32_t pane = 0; pane < 2; ++pane)
        gSheetFields[pane][0] = MakeField(kFieldWhole, kFieldShownEnabled, 20 + pane, 100, 10);
    PropertySet set{};
    set.paneCount = 2;
    set.panes[0] = gSheetFields[0];
    set.panes[1] = gSheetFields[1];
    gApplied = 0;
    TestSheet sheet(&set);
    WhenShown([&] {
        // Help, Cancel, OK from left to right: OK and Help traded places.
        const int help = sheet.Button(kSheetHelpId)->mapTo(&sheet, QPoint()).x();
        const int cancel = sheet.Button(kIdCancel)->mapTo(&sheet, QPoint()).x();
        const int ok = sheet.Button(kIdOk)->mapTo(&sheet, QPoint()).x();
        EXPECT_LT(help, cancel);
        EXPECT_LT(cancel, ok);
        EXPECT_EQ(sheet.edits[0]->text(), "20");
        EXPECT_EQ(sheet.Page(1)->GetHelpTopic(), 4);
        Screenshot(&sheet, "sheet_first_page");
        // 5 is below the field's lower limit of 10. The tab change is refused, one message appears
        // and the edit is set to 10, so the second attempt goes through with that value.
        sheet.edits[0]->setText("5");
        sheet.Tabs()->setCurrentIndex(1);
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 0) << "the page that refused keeps the user";
        EXPECT_EQ(ShellBoxes().size(), 1u);
        EXPECT_EQ(sheet.edits[0]->text(), "10");
        sheet.Tabs()->setCurrentIndex(1);
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 1);
        EXPECT_EQ(sheet.edits[1]->text(), "21");
        sheet.edits[1]->setText("55");
        sheet.Button(kIdOk)->click();
    });
    EXPECT_EQ(sheet.DoModal(), kIdOk);
    EXPECT_EQ(gSheetFields[0][0].value.whole, 10);
    EXPECT_EQ(gSheetFields[1][0].value.whole, 55);
    EXPECT_EQ(gLastExchangedPane, 1);
    // One call for leaving the first page with 10 and one for OK with 55 on the second. The
    // refused 5 must not reach the callback.
    EXPECT_EQ(gApplied, 2) << "each good save ran the apply callback";
}

// A pick makes the sheet show another object: its fields change, and the
// sheet reloads its pages.
SketchObject* gSheetPicked = nullptr;

// Writes the shared field directly and ignores its argument. 77 differs from both the starting 20
// and the typed 30, so the edit's text shows which value won.
int32_t SheetSwitch(void*)
{
    gSheetFields[0][0].value.whole = 77;
    return 1;
}

PickAfterFn SheetAssign(void*, SketchObject* object)
{
    gSheetPicked = object;
    return SheetSwitch;
}

TEST_F(DialogBase, ClickingAnObjectWhileASheetIsOpenSwitchesTheSheetToIt)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CVRKView* view = View(doc);
    QApplication::processEvents();
    SketchScope scope(doc->CurrentPage());
    // The fields are global and keep what an earlier test left in them, so they are set anew
    // before the sheet is built.
    for (int32_t pane = 0; pane < 2; ++pane)
        gSheetFields[pane][0] = MakeField(kFieldWhole, kFieldShownEnabled, 20 + pane, 100, 10);
    PropertySet set{};
    set.paneCount = 2;
    set.panes[0] = gSheetFields[0];
    set.panes[1] = gSheetFields[1];
    gSheetPicked = nullptr;
    PickBegin(&set, AcceptAll, SheetAssign, nullptr);
    TestSheet sheet(&set, true);
    WhenShown([&] {
        sheet.edits[0]->setText("30");
        // The miss comes first: it must beep and leave the picked object null. The press at (160,
        // 50) then hits the document's second object, and the count staying at 1 shows that a good
        // pick is silent.
        Mouse(view, QEvent::MouseButtonPress, QPoint(100, 140), Qt::LeftButton);
        EXPECT_EQ(gBeeps, 1) << "empty space";
        EXPECT_EQ(gSheetPicked, nullptr);
        Mouse(view, QEvent::MouseButtonPress, QPoint(160, 50), Qt::LeftButton);
        EXPECT_EQ(gBeeps, 1);
        ASSERT_EQ(sheet.PageCount(), 2);
        // The typed 30 must not survive: if it were saved after SheetSwitch had run, the edit
        // would show 30 instead of 77.
        EXPECT_EQ(sheet.edits[0]->text(), "77") << "the new pages show what the core loaded";
        sheet.reject();
    });
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    PickEnd();
    EXPECT_EQ(gSheetPicked, Object(doc, 1));
}

}  // namespace
