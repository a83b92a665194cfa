// The Properties sheet run through the core's entry on objects of an open
// document: the Parents and Children buttons, Hidden on OK and Cancel, the
// title rule, a label typed live, a measurement's name buttons and custom
// name, picking another object with and without Shift, and the Link page's
// page chooser.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "core/base/memory.h"
#include "core/interaction/buttons.h"
#include "core/interaction/commands.h"
#include "core/interaction/motion_params.h"
#include "core/model/document.h"
#include "core/interaction/property_panes.h"
#include "core/model/classes.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/kinds.h"
#include "core/text/labels.h"
#include "core/text/tables.h"
#include "core/text/layout.h"
#include "core/values/measurements.h"
#include "shell/prop_dlg.h"
#include "shell/prop_pages.h"
#include "shell/popup_button.h"
#include "sheet_fixture.h"
#include "shell_fixture.h"

namespace {

// The sheet runs without Qt's modality while it picks: found among the windows.
CPropDlg* OpenSheet()
{
    // Closed sheets can still be among the top-level widgets, so visibility decides. Run relies on
    // this: a null answer after drive means the sheet has been closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<CPropDlg*>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// Ids are unique within one page, not across the sheet: 1267 is a control on the value, hide/show
// and move pages alike. The lookup therefore goes through the pane's page. The result is null when
// the pane has no page or when the control is not a W.
template <typename W>
W* Control(CPropDlg* sheet, int32_t pane, int32_t id)
{
    VRKPropPage* page = sheet->PageOfPane(pane);
    return page ? dynamic_cast<W*>(FindControlById(page, id)) : nullptr;
}

// Runs the sheet on the document at path. The tests count on its first objects: 0 and 1 are free
// points and 2 is the segment between them.
class PropSheetTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
        // Events posted while the document opened are handled here, before a test starts its own
        // zero timers.
        QApplication::processEvents();
    }

    // Runs Properties on the object with drive acting on the open sheet;
    // drive closes it. The sheet's answer.
    int32_t Run(SketchObject* object, int32_t pane, std::function<void(CPropDlg*)> drive)
    {
        bool driven = false;
        // The timer has to be set before PropDialogRun, which returns after the sheet has closed.
        // It fires in the event loop the open sheet runs, and the captured locals are still alive
        // then because Run is still waiting.
        QTimer::singleShot(0, [&] {
            CPropDlg* sheet = OpenSheet();
            EXPECT_NE(sheet, nullptr);
            if (!sheet)
                return;
            driven = true;
            drive(sheet);
            // A failed ASSERT inside drive leaves just that lambda, with the sheet still open.
            // Rejecting it here lets PropDialogRun return instead of waiting forever. The sheet is
            // looked up again because the earlier pointer may no longer be a visible sheet.
            if ((sheet = OpenSheet()))
                sheet->reject();
        });
        SketchScope scope(doc->CurrentPage());
        const int32_t result = PropDialogRun(object, pane, nullptr);
        // Without this check a sheet that did not open would pass, since none of the expectations
        // in drive would have run.
        EXPECT_TRUE(driven) << "the sheet opened";
        return result;
    }

    static void Press(CVRKPropSheet* sheet, int32_t id) { QTest::mouseClick(sheet->Button(id), Qt::LeftButton); }

    // Selects the segment alone and runs the Measure Length command on it. The new object is taken
    // from the end of the page's list, and the result is null when that last object is not a
    // measurement, so callers assert on it.
    SketchObject* MeasureSegment()
    {
        SketchScope scope(doc->CurrentPage());
        SelClear();
        SelAdd(Object(doc, 2));
        uint16_t record = 0;
        EXPECT_TRUE(CmdFindRecord(CMD_MEASURE_LENGTH, &record));
        CmdFlush();
        CmdExecute(record);
        SketchObject* last = doc->CurrentPage()->firstObject;
        while (last && last->next)
            last = last->next;
        return last && last->objClass == kClassMeasurement ? last : nullptr;
    }

    // A button made by the command from the object (none: nothing selected).
    // The newest button.
    SketchObject* MakeButton(int32_t command, std::initializer_list<SketchObject*> from)
    {
        // The button is made on the current page of doc, so a test that wants it elsewhere calls
        // GoToPage first.
        SketchScope scope(doc->CurrentPage());
        SelClear();
        for (SketchObject* o : from)
            SelAdd(o);
        uint16_t record = 0;
        EXPECT_TRUE(CmdFindRecord(command, &record));
        CmdFlush();
        // The answer is arranged before CmdExecute, because the command does not come back until
        // its sheet is closed.
        if (command != CMD_BUTTON_HIDE_SHOW)
            AnswerNextSheetWithOk();  // the items with "..." open the new button's pane
        CmdExecute(record);
        QApplication::processEvents();
        SketchObject* button = nullptr;
        // There is no break on a match: the loop goes on to the end of the list, so with several
        // buttons on the page the last one wins. It would also return an older button if the
        // command made none.
        for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            if (o->objClass == kClassButton)
                button = o;
        return button;
    }

    // The helpers read this member at each call, so a test that opens another document assigns it
    // here and Object, Run and MakeButton follow.
    CVellumoxDoc* doc = nullptr;
};

// The two cases mirror each other: the free point has a child and no parents, the segment has
// parents and no child. A button without relatives says so in its text and is disabled.
TEST_F(PropSheetTest, ParentsAndChildrenButtonsSayWhetherThereAreAny)
{
    const struct {
        int index;
        const char* parents;
        bool parentsEnabled;
        const char* children;
        bool childrenEnabled;
        const char* screenshot;
    } cases[] = {
        {0, "No Parents", false, "Children", true, "properties_point"},
        {2, "Parents", true, "No Children", false, "properties_segment"},
    };
    for (const auto& c : cases) {
        Run(Object(doc, c.index), kPaneObject, [&](CPropDlg* sheet) {
            auto* parents = Control<QPushButton>(sheet, kPaneObject, 1015);
            auto* children = Control<QPushButton>(sheet, kPaneObject, 1016);
            // On failure this returns from the lambda alone; Run then closes the sheet and the
            // loop goes on with the next case.
            ASSERT_TRUE(parents && children);
            EXPECT_EQ(parents->text(), c.parents);
            EXPECT_EQ(parents->isEnabled(), c.parentsEnabled);
            EXPECT_EQ(children->text(), c.children);
            EXPECT_EQ(children->isEnabled(), c.childrenEnabled);
            EXPECT_EQ(sheet->Tabs()->tabText(0), "Object");
            ScreenshotPages(sheet, c.screenshot);
            Press(sheet, kIdCancel);
        });
    }
}

TEST_F(PropSheetTest, HiddenIsAppliedOnOkOnly)
{
    // Cancel has to come first. It expects a visible segment and an unmodified document, and after
    // the OK pass neither would be true any more.
    for (const bool ok : {false, true}) {
        SketchObject* segment = Object(doc, 2);
        const int32_t result = Run(segment, kPaneObject, [&](CPropDlg* sheet) {
            // Both passes start from a visible segment, so one click turns Hidden on in each.
            Click(Control<QAbstractButton>(sheet, kPaneObject, 1066));
            Press(sheet, ok ? kIdOk : kIdCancel);
        });
        EXPECT_EQ(result != 0, ok);
        EXPECT_EQ(segment->visibility != 0, ok) << "ok " << ok;
        EXPECT_EQ(doc->IsModified(), ok);
    }
}

// Two limits are tested from both sides. "Point " adds 6 characters, so a label of 24 gives a name
// of 30, which is kept, and one of 25 gives 31, which drops the kind. The second limit counts the
// label itself: 49 characters still follow "Properties of ", 50 stand alone.
TEST_F(PropSheetTest, TheTitleTakesTheLabelForLongNames)
{
    const std::string label25(25, 'q');  // "Point " and 25 letters: 31 characters
    const std::string label49(49, 'r');
    const std::string label50(50, 's');
    const struct {
        std::string label;
        std::string title;
    } cases[] = {
        {"P", "Properties of Point P"},
        {std::string(24, 'p'), "Properties of Point " + std::string(24, 'p')},  // 30 characters stay
        {label25, "Properties of " + label25},
        {label49, "Properties of " + label49},
        {label50, label50},  // 50 characters or more: the label alone
    };
    SketchObject* point = Object(doc, 0);
    for (const auto& c : cases) {
        {
            // The label is set within a scope of its own, which ends before Run enters another for
            // the sheet.
            SketchScope scope(doc->CurrentPage());
            ASSERT_EQ(LabelSetUserText(point, c.label.c_str(), false), kStatusOk);
        }
        Run(point, kPaneObject, [&](CPropDlg* sheet) {
            EXPECT_EQ(sheet->windowTitle().toStdString(), c.title) << c.label.size();
            Press(sheet, kIdCancel);
        });
    }
}

TEST_F(PropSheetTest, ATypedLabelIsKeptOnOk)
{
    SketchObject* point = Object(doc, 0);
    Run(point, kPaneLabel, [&](CPropDlg* sheet) {
        ASSERT_EQ(sheet->ActivePage()->PaneKey(), kPaneLabel);
        auto* edit = Control<QLineEdit>(sheet, kPaneLabel, 1064);
        ASSERT_NE(edit, nullptr);
        // With the old text selected the first key replaces it. Without this, "Apex" would be
        // added to the label already there.
        edit->selectAll();
        QTest::keyClicks(edit, "Apex");
        ScreenshotPages(sheet, "properties_label");
        Press(sheet, kIdOk);
    });
    SketchScope scope(doc->CurrentPage());
    // The label is read from the object after the sheet has gone, so this checks what OK stored
    // and not what the field showed.
    EXPECT_STREQ(GetObjectLabel(point, 0, nullptr), "Apex");
}

TEST_F(PropSheetTest, AMeasurementsCustomNameChecksNoButtonAndSurvivesOk)
{
    SketchObject* measure = MeasureSegment();
    ASSERT_NE(measure, nullptr);
    const struct {
        int32_t click;  // 0: none
        int32_t mode;
    } cases[] = {
        {0, kMeasNameCustom},
        {1267, kMeasNameValueOnly},
    };
    for (const auto& c : cases) {
        {
            SketchScope scope(doc->CurrentPage());
            // Each pass starts again from a custom name, here an empty layout node.
            MeasSetNameMode(measure, kMeasNameCustom, LayNodeNew(kLayEmpty, nullptr, 0));
        }
        // Taken after the mode is set, so it is the node the measurement holds when the sheet
        // opens.
        const LayoutNode* name = MeasData(measure)->customName;
        Run(measure, kPaneValue, [&](CPropDlg* sheet) {
            ASSERT_EQ(sheet->ActivePage()->PaneKey(), kPaneValue);
            // The three buttons stand for the other name modes. A custom name matches none of
            // them, so none may be checked, and OK without a click must leave the mode custom.
            for (const int32_t id : {1266, 1267, 1268})
                EXPECT_FALSE(Control<QAbstractButton>(sheet, kPaneValue, id)->isChecked()) << id;
            if (c.click)
                Click(Control<QAbstractButton>(sheet, kPaneValue, c.click));
            ScreenshotPages(sheet, "properties_measurement");
            Press(sheet, kIdOk);
        });
        EXPECT_EQ(MeasData(measure)->nameMode, c.mode) << c.click;
        // The comparison is of pointers: OK must leave the very node in place, not an equal one.
        // The value-only case says nothing about what becomes of the node.
        if (c.mode == kMeasNameCustom) {
            EXPECT_EQ(MeasData(measure)->customName, name) << "the same name, kept";
        }
    }
}

// Both cases start on the segment's Label page and pick the free point in the sketch. Without
// Shift the sheet goes to the Object page, with Shift it stays on Label; the edited object changes
// either way.
TEST_F(PropSheetTest, PickingAnotherObjectKeepsThePageOnlyWithShift)
{
    const struct {
        bool shift;
        int32_t pane;
    } cases[] = {{false, kPaneObject}, {true, kPaneLabel}};
    for (const auto& c : cases) {
        Run(Object(doc, 2), kPaneLabel, [&](CPropDlg* sheet) {
            ASSERT_EQ(sheet->ActivePage()->PaneKey(), kPaneLabel);
            // The mode is set by hand since the mouse events carry no Shift key, and it is cleared
            // right after the pick so that it does not reach the next case.
            CmdSetShiftMode(c.shift);
            CVRKView* view = View(doc);
            // The position has to lie on point 0 in the view; the check of the record below fails
            // if the document or its scale moves the point away.
            Mouse(view, QEvent::MouseMove, QPoint(40, 50), Qt::NoButton);
            Mouse(view, QEvent::MouseButtonPress, QPoint(40, 50), Qt::LeftButton);
            Mouse(view, QEvent::MouseButtonRelease, QPoint(40, 50), Qt::NoButton);
            CmdSetShiftMode(false);
            EXPECT_EQ(sheet->ActivePage()->PaneKey(), c.pane) << "shift " << c.shift;
            EXPECT_EQ(sheet->Record()->panes[kPaneObject][0].value.pointer, Object(doc, 0)) << "the point is edited";
            // The segment's button would read "Parents", so this shows that the Object page was
            // filled again, even while the Label page is in front.
            EXPECT_EQ(Control<QPushButton>(sheet, kPaneObject, 1015)->text(), "No Parents");
            Press(sheet, kIdCancel);
        });
    }
}

// Picks the item of the text in the popup menu that opens next.
void ChooseInNextMenu(const QString& text)
{
    // Call this before opening the menu, because OpenMenu does not return while the menu is up.
    // The text is captured by value: the timer fires after this function has returned.
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions()) {
            if (item->text() == text) {
                menu->setActiveAction(item);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        // An open menu would keep the caller's OpenMenu waiting, so it is closed even when the
        // item is missing.
        menu->close();
    });
}

// A link button on page 1 of three; page 2 has a hide/show button to link to.
TEST_F(PropSheetTest, ChoosingAPageInTheLinkChooserResetsTheButton)
{
    const QString pages = ShellTempPath("three_pages.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(pages, 3));
    doc = Open(pages);
    ASSERT_NE(doc, nullptr);
    Document* document = doc->m_document;
    // Page indexes start at 0, so this is the page the chooser calls "Page 2".
    GoToPage(document, 1);
    SketchObject* target = MakeButton(CMD_BUTTON_HIDE_SHOW, {Object(doc, 0)});
    ASSERT_NE(target, nullptr);
    // The link button must be made on the first page, so that page is current again before
    // MakeButton runs.
    GoToPage(document, 0);
    SketchObject* link = MakeButton(CMD_BUTTON_LINK, {});
    ASSERT_NE(link, nullptr);
    QString targetText;
    Run(link, kPaneLink, [&](CPropDlg* sheet) {
        VRKPropPage* page = sheet->PageOfPane(kPaneLink);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(sheet->ActivePage(), page);
        auto* pageChooser = dynamic_cast<CPopupMenuButton*>(FindControlById(page, 1213));
        auto* buttonChooser = dynamic_cast<CPopupMenuButton*>(FindControlById(page, 1214));
        ASSERT_TRUE(pageChooser && buttonChooser);
        EXPECT_TRUE(FindControlById(page, 1212)->isHidden()) << "the document has pages to link to";
        Click(dynamic_cast<QAbstractButton*>(FindControlById(page, 1203)));
        EXPECT_TRUE(pageChooser->isEnabled());
        ChooseInNextMenu("Page 2");
        pageChooser->OpenMenu();
        EXPECT_EQ(pageChooser->text(), "Page 2");
        EXPECT_EQ(CurrentPageIndex(document), 0) << "the page shown before is back";
        // The button's text is taken from the menu rather than written out here, and compared once
        // the menu has closed. Entry 0 is "(None)", entry 1 the hide/show button made above.
        QTimer::singleShot(0, [&targetText] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            ASSERT_EQ(menu->actions().size(), 2) << "(None) and the button of page 2";
            targetText = menu->actions()[1]->text();
            menu->setActiveAction(menu->actions()[1]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        buttonChooser->OpenMenu();
        EXPECT_EQ(buttonChooser->text(), targetText);
        // The chosen button belongs to page 2, so it cannot remain the target once page 3 is
        // chosen.
        ChooseInNextMenu("Page 3");
        pageChooser->OpenMenu();
        EXPECT_EQ(buttonChooser->text(), "(None)") << "a new page has no button chosen";
        sheet->grab().save("screens/properties_link.png");
        Press(sheet, kIdOk);
    });
    int32_t id = 0;
    ASSERT_TRUE(ButtonGetLinkPage(link, &id));
    // The link holds a page's id and not its index, hence the comparison with the id of the page
    // at index 2.
    EXPECT_EQ(id, GetPage(document, 2)->pageId);
}

// The Animate page of an animation button of the free point.
TEST_F(PropSheetTest, TheAnimatePageShowsAFreePointsSpeedAndGrowsTheSheetWhileShown)
{
    SketchObject* button = MakeButton(CMD_BUTTON_ANIMATION, {Object(doc, 0)});
    ASSERT_NE(button, nullptr);
    const int32_t result = Run(button, kPaneAnimate, [&](CPropDlg* sheet) {
        VRKPropPage* page = sheet->PageOfPane(kPaneAnimate);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(sheet->ActivePage(), page);
        // The sheet opens on the Animate page, so another page is shown first to learn the size
        // without it. That size is compared again at the end.
        sheet->SetActivePage(0);
        const QSize before = sheet->size();
        sheet->SetActivePage(sheet->Tabs()->indexOf(page));
        auto* list = dynamic_cast<QListWidget*>(FindControlById(page, 1293));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1) << "one sentence per animated object";
        EXPECT_FALSE(list->item(0)->text().isEmpty());
        EXPECT_EQ(list->currentRow(), 0);
        // A free point: the speed and its note, nothing of a value's motion.
        for (const int32_t id : {1321, 1322, 1328})
            EXPECT_TRUE(FindControlById(page, id)->isVisibleTo(page)) << id;
        for (const int32_t id : {1324, 1330, 1133, 1331, 1332})
            EXPECT_FALSE(FindControlById(page, id)->isVisibleTo(page)) << id;
        // Equal is allowed: the sheet may already be large enough for the Animate page.
        EXPECT_GE(sheet->width(), before.width());
        EXPECT_GE(sheet->height(), before.height());
        sheet->grab().save("screens/properties_animate.png");

        auto* speed = dynamic_cast<CPopupMenuButton*>(FindControlById(page, 1322));
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // The button's text, a separator, then the four speeds.
            EXPECT_EQ(menu->actions().size(), 6);
            QAction* other = menu->actions().back();
            EXPECT_EQ(other->text(), "other...");
            menu->setActiveAction(other);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        speed->OpenMenu();
        // The menu's six actions are the text, a separator and four speeds, so the last, action 5,
        // is speed 5 - 2 = 3.
        EXPECT_EQ(sheet->Record()->panes[kPaneAnimate][kAnimSpeedIndex].value.whole, 3);
        auto* typed = dynamic_cast<QLineEdit*>(FindControlById(page, 1323));
        EXPECT_EQ(sheet->focusWidget(), typed) << "the typed speed takes the focus";
        // The whole text is selected, so a typed number replaces the old speed.
        EXPECT_EQ(typed->selectedText(), typed->text());

        sheet->SetActivePage(0);
        // Leaving the page must undo the growth exactly; otherwise the sheet would get larger with
        // each visit.
        EXPECT_EQ(sheet->size(), before) << "the sheet gets its size back";
        Press(sheet, kIdCancel);
    });
    EXPECT_EQ(result, 0);
}

TEST_F(PropSheetTest, AParentChosenFromTheParentsMenuBecomesTheEditedObject)
{
    Run(Object(doc, 2), kPaneLabel, [&](CPropDlg* sheet) {
        // The Parents button is on the Object page, the first tab, while the sheet was opened on
        // Label.
        sheet->SetActivePage(0);
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            menu->grab().save("screens/properties_parents_menu.png");
            // The button's text, a separator, then the segment's two points.
            EXPECT_EQ(menu->actions().size(), 4);
            // Actions 0 and 1 are the text and the separator, so 2 is the first parent, point 0.
            menu->setActiveAction(menu->actions()[2]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // The timer above is already set, since this click opens the menu and waits for it.
        QTest::mouseClick(Control<QPushButton>(sheet, kPaneObject, 1015), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(sheet->Record()->panes[kPaneObject][0].value.pointer, Object(doc, 0));
        EXPECT_EQ(sheet->ActivePage()->PaneKey(), kPaneObject);
        // The new object is the free point, so the button that has just offered two parents now
        // has none to offer.
        EXPECT_EQ(Control<QPushButton>(sheet, kPaneObject, 1015)->text(), "No Parents");
        Press(sheet, kIdCancel);
    });
}

TEST_F(PropSheetTest, TheTablePageSwitchesTrackingOnOkOnly)
{
    SketchObject* measure = MeasureSegment();
    ASSERT_NE(measure, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        // The table is made from the selection, so the measurement must be the one object in it.
        SelClear();
        SelAdd(measure);
        uint16_t record = 0;
        ASSERT_TRUE(CmdFindRecord(CMD_TABULATE, &record));
        CmdFlush();
        CmdExecute(record);
    }
    SketchObject* table = doc->CurrentPage()->firstObject;
    while (table && !KindIsA(table->kind, kKindMeasurementTable))
        table = table->next;
    ASSERT_NE(table, nullptr);
    for (const bool ok : {false, true}) {
        // Read again in each pass. If tracking starts on, the Cancel pass goes from on to on and
        // the OK pass from on to off.
        const bool live = TableData(table)->live != 0;
        Run(table, kPaneTable, [&](CPropDlg* sheet) {
            ASSERT_EQ(sheet->ActivePage()->PaneKey(), kPaneTable);
            auto* track = Control<QAbstractButton>(sheet, kPaneTable, 1159);
            EXPECT_EQ(track->isChecked(), live);
            Click(track);
            ScreenshotPages(sheet, "properties_table");
            Press(sheet, ok ? kIdOk : kIdCancel);
        });
        EXPECT_EQ(TableData(table)->live != 0, ok ? !live : live) << "ok " << ok;
    }
}

// The pages of the other buttons: what each one enables or shows by the
// choices on it, and the choice kept on OK.
TEST_F(PropSheetTest, ButtonPagesFollowTheirChoices)
{
    SketchObject* hideShow = MakeButton(CMD_BUTTON_HIDE_SHOW, {Object(doc, 2)});
    ASSERT_NE(hideShow, nullptr);
    Run(hideShow, kPaneHideShow, [&](CPropDlg* sheet) {
        ASSERT_EQ(sheet->ActivePage()->PaneKey(), kPaneHideShow);
        auto* select = Control<QWidget>(sheet, kPaneHideShow, 1129);
        Click(Control<QAbstractButton>(sheet, kPaneHideShow, 1267));  // always hide
        EXPECT_FALSE(select->isEnabled()) << "nothing to select after hiding";
        Click(Control<QAbstractButton>(sheet, kPaneHideShow, 1268));  // toggle
        EXPECT_TRUE(select->isEnabled());
        ScreenshotPages(sheet, "properties_hide_show");
        Press(sheet, kIdOk);
    });
    // Of the two choices clicked, the later one is what OK stores.
    EXPECT_NE(ButtonGetOptions(hideShow) & 4, 0) << "a toggle now";

    SketchObject* move = MakeButton(CMD_BUTTON_MOVEMENT, {Object(doc, 0), Object(doc, 1)});
    ASSERT_NE(move, nullptr);
    Run(move, kPaneMove, [&](CPropDlg* sheet) {
        ASSERT_EQ(sheet->ActivePage()->PaneKey(), kPaneMove);
        auto* speed = Control<QComboBox>(sheet, kPaneMove, 1130);
        ASSERT_EQ(speed->count(), 4);
        EXPECT_EQ(speed->itemText(3), "instant");
        // Setting the index makes the combo box signal the change, as a user's choice does, and
        // the page updates its buttons from that. Going back to index 0 below shows that they are
        // enabled again, not just disabled once.
        speed->setCurrentIndex(3);
        EXPECT_FALSE(Control<QWidget>(sheet, kPaneMove, 1266)->isEnabled()) << "an instant move follows nothing";
        EXPECT_FALSE(Control<QWidget>(sheet, kPaneMove, 1267)->isEnabled());
        speed->setCurrentIndex(0);
        EXPECT_TRUE(Control<QWidget>(sheet, kPaneMove, 1266)->isEnabled());
        ScreenshotPages(sheet, "properties_move");
        Press(sheet, kIdCancel);
    });

    // Built from the hide/show button made at the start of this test. Being the single action, it
    // decides which of the controls 1337 and 1305 is shown.
    SketchObject* present = MakeButton(CMD_BUTTON_PRESENTATION, {hideShow});
    ASSERT_NE(present, nullptr);
    Run(present, kPanePresent, [&](CPropDlg* sheet) {
        ASSERT_EQ(sheet->ActivePage()->PaneKey(), kPanePresent);
        EXPECT_TRUE(Control<QWidget>(sheet, kPanePresent, 1337)->isVisibleTo(sheet)) << "a single action";
        EXPECT_FALSE(Control<QWidget>(sheet, kPanePresent, 1305)->isVisibleTo(sheet));
        EXPECT_FALSE(Control<QWidget>(sheet, kPanePresent, 1252)->isVisibleTo(sheet)) << "no elapsed time";
        Click(Control<QAbstractButton>(sheet, kPanePresent, 1268));  // elapsed time
        // isVisibleTo asks whether the control would show if the sheet did, so the answer does not
        // depend on the sheet being on screen, but it does need this page to be the active one.
        EXPECT_TRUE(Control<QWidget>(sheet, kPanePresent, 1252)->isVisibleTo(sheet));
        ScreenshotPages(sheet, "properties_presentation");
        Press(sheet, kIdCancel);
    });
}

}  // namespace
