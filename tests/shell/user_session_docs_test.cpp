// A teacher's session with documents and windows, through the menus and the
// dialogs: Quit with several modified documents, new windows placed where
// they can be seen, the modified mark after commands and the Properties
// sheet, the Add Page menu of Document Options, page tabs, the status bar's
// Ready, and the Help menu's topics.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <vector>

#include "core/interaction/command_host.h"
#include "core/interaction/doc_options.h"
#include "core/interaction/property_panes.h"
#include "core/interaction/script_view.h"
#include "core/model/document.h"
#include "core/text/labels.h"
#include "platform/qt/host_services.h"
#include "shell/doc_options_dlg.h"
#include "shell/popup_button.h"
#include "shell/prop_dlg.h"
#include "shell/script_view_bar.h"
#include "shell/value_dialogs.h"
#include "scenario_fixture_b.h"

namespace {

// The answers the message boxes get in turn (then No), and the texts they showed.
std::vector<QMessageBox::StandardButton> gAnswers;
// Both lists are globals because AnswerInTurn is a plain function that is given only the message
// and has no fixture to keep state in.
std::vector<QString> gAsked;

// The text is recorded before an answer is looked for, so a question beyond the prepared answers
// still shows up in gAsked. Such a question gets No, which lets the test run on to its checks.
QMessageBox::StandardButton AnswerInTurn(const ShellMessage& message)
{
    gAsked.push_back(message.text);
    if (gAnswers.empty())
        return QMessageBox::No;
    const QMessageBox::StandardButton answer = gAnswers.front();
    gAnswers.erase(gAnswers.begin());
    return answer;
}

// The Properties sheet runs without Qt's modality while it picks.
QWidget* OpenPropertiesSheet()
{
    // The sheet is looked up by type among the top-level windows, and a hidden one is passed over.
    // The result is null until it is on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<CPropDlg*>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// A test calls AnswerBoxes before the action that asks, and afterwards compares gAsked with the
// questions it expected, in order.
class DocsSessionTest : public ScenarioTest {
public:
    void TearDown() override
    {
        TheApp().SetMessageBoxHook(previousHook);
        // The lists outlive the fixture, so they are emptied here for the next test.
        gAnswers.clear();
        gAsked.clear();
        ScenarioTest::TearDown();
    }

    // The message boxes from now on take the answers in turn.
    void AnswerBoxes(std::vector<QMessageBox::StandardButton> answers)
    {
        // The recorded texts are dropped too, so that gAsked holds only what is asked from here
        // on.
        gAnswers = std::move(answers);
        gAsked.clear();
        // The replaced hook is kept for TearDown. Call this at most once in a test: a second call
        // would store AnswerInTurn itself as the previous hook.
        previousHook = TheApp().SetMessageBoxHook(AnswerInTurn);
    }
    // One turn of the event loop that waits, as the running program takes
    // between a user's actions.
    static void IdleTurn()
    {
        // The zero timer is posted before exec and ends the loop once it is running; without it
        // exec would not return.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Finds the first child window that shows the given document, or null when none does. Only
    // pointers are compared.
    CChildFrame* ChildOf(CVellumoxDoc* document) const
    {
        for (CChildFrame* child : frame->Children())
            if (child->m_pDocument == document)
                return child;
        return nullptr;
    }
    // Writes a new two-point file under the given name in the test's temporary place and opens it;
    // nothing is taken from doc. A failed write is reported without stopping here, so callers
    // check the result for null.
    CVellumoxDoc* OpenCopy(const char* name) const
    {
        const QString file = ShellTempPath(name);
        EXPECT_TRUE(ShellWriteTwoPointDocument(file));
        return TheApp().OpenDocumentFile(file);
    }

    MessageBoxHook previousHook = nullptr;
};

TEST_F(DocsSessionTest, ACancelAtQuitsLastQuestionLeavesEveryDocumentOpenAndModified)
{
    CVellumoxDoc* second = OpenCopy("second.vrk");
    ASSERT_NE(second, nullptr);
    SetDocumentModified(doc->m_document, 1);
    SetDocumentModified(second->m_document, 1);
    const qsizetype open = frame->Children().size();

    // No for the first document and Cancel for the second: the Cancel has to stop the whole quit,
    // including the closing that the earlier No had allowed.
    AnswerBoxes({QMessageBox::No, QMessageBox::Cancel});
    EXPECT_TRUE(Choose(CMD_QUIT));
    // Deferred deletions are delivered by hand, so that a window closed with a later deletion
    // cannot still be counted as open below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // This has to stop the test when it fails, as the two lines below index the list.
    ASSERT_EQ(gAsked.size(), 2u) << "a question for each modified document";
    EXPECT_EQ(gAsked[0], "Save changes to two_points.vrk?");
    EXPECT_EQ(gAsked[1], "Save changes to second.vrk?");
    EXPECT_EQ(frame->Children().size(), open) << "no window closed";
    ASSERT_NE(ChildOf(doc), nullptr);
    EXPECT_TRUE(doc->IsModified()) << "the changes the user said No to are still there";
    EXPECT_TRUE(second->IsModified());
}

TEST_F(DocsSessionTest, QuitAsksEachModifiedDocumentOnceAndThenClosesThemAll)
{
    CVellumoxDoc* second = OpenCopy("second.vrk");
    ASSERT_NE(second, nullptr);
    // Only the second document is marked, so one answer is enough. A question about the other one
    // would be given No and would show up in gAsked.
    SetDocumentModified(second->m_document, 1);

    AnswerBoxes({QMessageBox::No});
    // The frame's close, as Quit runs it, without hiding the frame.
    QCloseEvent close;
    QApplication::sendEvent(frame, &close);
    // A Qt event starts out accepted, so this shows that the frame's handler did not refuse the
    // close.
    EXPECT_TRUE(close.isAccepted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(gAsked, std::vector<QString>{"Save changes to second.vrk?"}) << "the unmodified one asks nothing";
    EXPECT_TRUE(frame->Children().isEmpty());
}

TEST_F(DocsSessionTest, NewWindowsCascadeInsideTheArea)
{
    // The size is fixed and the frame exposed before the windows are opened, so that they are
    // placed in an area with its final geometry.
    frame->resize(1000, 800);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    for (const char* name : {"one.vrk", "two.vrk", "three.vrk"})
        ASSERT_NE(OpenCopy(name), nullptr);
    ASSERT_TRUE(Choose(CMD_NEW_SKETCH));
    Shot("new_windows_cascade");

    QWidget* area = frame->centralWidget();
    auto* mdi = qobject_cast<QMdiArea*>(area);
    ASSERT_NE(mdi, nullptr);
    // Subwindow geometry is relative to the viewport, so the room is measured there and not on the
    // area or the frame.
    const QRect room = mdi->viewport()->rect();
    // The list comes in creation order by default, which makes the entry before each window the
    // one opened before it. The fixture's document, the three copies and the new sketch make at
    // least five.
    const QList<QMdiSubWindow*> windows = mdi->subWindowList();
    ASSERT_GE(windows.size(), 5);
    // Starts at the second window, since each is compared with the one before. The first was
    // opened before the frame was resized.
    for (qsizetype i = 1; i < windows.size(); ++i) {
        const QRect at = windows[i]->geometry();
        EXPECT_TRUE(room.contains(at.topLeft())) << i;
        // A window larger than the area cannot fit, so for that one only the top left corner has
        // to be inside.
        if (at.width() <= room.width() && at.height() <= room.height()) {
            EXPECT_TRUE(room.contains(at)) << "window " << i << " is seen whole";
        }
        EXPECT_GT(at.top(), windows[i - 1]->geometry().top()) << "the title bar above stays in sight";
    }
}

TEST_F(DocsSessionTest, TheModifiedMarkFollowsMenuCommandsAndTheProperties)
{
    CChildFrame* child = ChildOf(doc);
    ASSERT_NE(child, nullptr);
    // An idle turn comes before each reading of the mark in this test, so that the window has had
    // its chance to update it.
    IdleTurn();
    ASSERT_FALSE(child->isWindowModified());

    // Construct > Midpoint on the segment.
    SelectByClicks({ClientOf({100, 50})});
    ASSERT_TRUE(Choose(CMD_MIDPOINT));
    IdleTurn();
    EXPECT_TRUE(child->isWindowModified()) << "after a construction from the menu";

    // Saving takes the mark away again, so that the last check can be met only by the change made
    // in the Properties sheet.
    ASSERT_TRUE(Choose(CMD_SAVE));
    IdleTurn();
    ASSERT_FALSE(child->isWindowModified());

    // Edit > Properties on the point at the left end: a new label and OK.
    SelectByClicks({ClientOf({40, 50})});
    // A failed ASSERT inside the function leaves only that function, not the test. The flag is set
    // on its last line and so tells whether every step was reached.
    bool renamed = false;
    AnswerDialog(
        [&](QWidget* shown) {
            auto* sheet = dynamic_cast<CPropDlg*>(shown);
            ASSERT_NE(sheet, nullptr);
            VRKPropPage* page = sheet->PageOfPane(kPaneLabel);
            ASSERT_NE(page, nullptr);
            sheet->SetActivePage(sheet->Tabs()->indexOf(page));
            auto* edit = dynamic_cast<QLineEdit*>(FindControlById(page, 1064));
            ASSERT_NE(edit, nullptr);
            // The present label is selected first, so that the typed one replaces it instead of
            // being added to it.
            edit->selectAll();
            QTest::keyClicks(edit, "Apex");
            QTest::mouseClick(sheet->Button(kIdOk), Qt::LeftButton);
            renamed = true;
        },
        &OpenPropertiesSheet);
    ASSERT_TRUE(Choose(CMD_PROPERTIES));
    ASSERT_TRUE(renamed);
    IdleTurn();
    {
        SketchScope scope(doc->CurrentPage());
        ASSERT_STREQ(GetObjectLabel(Object(doc, 0), 0, nullptr), "Apex");
    }
    EXPECT_TRUE(child->isWindowModified()) << "after OK in the Properties sheet";
    Shot("modified_mark");
}

TEST_F(DocsSessionTest, TheAddPageMenuShowsItsMnemonicsAndThePageNamesAsTyped)
{
    ASSERT_EQ(DocOptRenamePage(doc->m_document, 0, "Q&A"), kStatusOk);
    QStringList texts;
    QStringList duplicates;
    const bool shown = ChooseWithDialog(CMD_DOCUMENT_OPTIONS, [&](QWidget* dialog) {
        // Queued before OpenMenu is called, so that it runs while the menu is up, reads its items
        // and closes it.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                texts.append(action->text());
                if (action->menu())
                    for (QAction* page : action->menu()->actions())
                        duplicates.append(page->text());
            }
            menu->grab().save("screens/scenario_add_page_menu.png");
            menu->close();
        });
        auto* add = dynamic_cast<CPopupMenuButton*>(FindControlById(dialog, 1177));
        ASSERT_NE(add, nullptr);
        add->OpenMenu();
        // The dialog is left without OK, as the test wants only the texts of the menu.
        dynamic_cast<QDialog*>(dialog)->reject();
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(texts.contains("&Blank Page")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("&Duplicate")) << texts.join('|').toStdString();
    // In a Qt menu a single '&' marks the mnemonic and '&&' draws one '&'. The page name "Q&A"
    // must therefore reach the menu as "Q&&A", while "&Blank Page" keeps its single one.
    EXPECT_TRUE(duplicates.contains("Q&&A")) << "the page's own '&' shows: " << duplicates.join('|').toStdString();
}

TEST_F(DocsSessionTest, AToolNamedWithItsScriptShownGivesTheScriptViewItsName)
{
    SelectByClicks({ClientOf({40, 50}), ClientOf({160, 50}), ClientOf({100, 50})});
    QStringList seen;
    // The choice from the popup and the answers to the dialog are both prepared here; opening the
    // Custom Tools menu below sets them off.
    PickFromPopup("Create New Tool", &seen);
    bool named = false;
    AnswerDialog([&named](QWidget* dialog) {
        auto* name = qobject_cast<QLineEdit*>(FindControlById(dialog, kToolNameId));
        auto* show = qobject_cast<QAbstractButton*>(FindControlById(dialog, kToolScriptViewId));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(show, nullptr);
        // The bar shows at once, while the tool still has its first name.
        ClickIndicator(show);
        name->selectAll();
        QTest::keyClicks(name, "Double");
        QTest::keyClick(name, Qt::Key_Return);
        named = true;
    });
    OpenCustomToolsMenu();
    QCoreApplication::processEvents();
    ASSERT_TRUE(named) << seen.join('|').toStdString();
    EXPECT_TRUE(IsScriptViewVisible());
    // The bar was already up when the name was typed, so its title has to follow the change and
    // not keep the first name.
    EXPECT_EQ(frame->m_scriptViewBar->windowTitle().toStdString(), "Double Script");
    frame->m_scriptViewBar->grab().save("screens/scenario_new_tool_script.png");
    // The script view and its tool are not part of the fixture, so the bar is hidden and the tool
    // let go for later tests.
    ShowScriptView(0);
    ScriptSetTool(nullptr, nullptr);
}

TEST_F(DocsSessionTest, PageTabsKeepRoomForEveryTabAsPagesAreAddedAndRenamed)
{
    const QString pages = ShellTempPath("two_pages.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(pages, 2));
    frame->resize(1000, 800);
    frame->show();
    CVellumoxDoc* two = TheApp().OpenDocumentFile(pages);
    ASSERT_NE(two, nullptr);
    CChildFrame* child = ChildOf(two);
    child->parentWidget()->showMaximized();
    // The flag is set directly in the document, and NotifyChanged then lets the window take it up.
    two->m_document->showPageTabs = 1;
    two->NotifyChanged();
    QCoreApplication::processEvents();
    ASSERT_TRUE(child->m_pTabs->isVisible());

    // Document Options: a blank page, named at length, and OK.
    const bool shown = ChooseWithDialog(CMD_DOCUMENT_OPTIONS, [](QWidget* options) {
        auto* dialog = dynamic_cast<CDocOptionsDlg*>(options);
        ASSERT_NE(dialog, nullptr);
        dialog->AddBlankPage();
        auto* name = qobject_cast<QLineEdit*>(FindControlById(dialog, 1154));
        ASSERT_NE(name, nullptr);
        RetypeField(name, "Proof by construction");
        QTest::keyClick(name, Qt::Key_Return);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControlById(dialog, kIdOk)), Qt::LeftButton);
    });
    ASSERT_TRUE(shown);
    QCoreApplication::processEvents();
    // Two pages come from the file and one from the dialog, so the new tab has index 2.
    ASSERT_EQ(child->m_pTabs->count(), 3);
    EXPECT_EQ(child->m_pTabs->tabText(2), "Proof by construction");
    // The size hint grows with the long name. A bar that kept its earlier width would fall short
    // of it and cut tabs off.
    EXPECT_GE(child->m_pTabs->width(), child->m_pTabs->sizeHint().width()) << "every tab is seen";
    Shot("page_tabs_grown");
}

TEST_F(DocsSessionTest, TheStatusBarSaysReadyAgainOnceTheMenusTipsAreGone)
{
    // What a menu item under the mouse and then no item send the frame.
    QStatusTipEvent tip("Saves the document");
    QApplication::sendEvent(frame, &tip);
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Saves the document");
    // An empty tip ends the previous one; it has to bring back Ready and not leave the bar blank.
    QStatusTipEvent none("");
    QApplication::sendEvent(frame, &none);
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Ready");
}

TEST_F(DocsSessionTest, TheHelpMenuOffersTheHelpTopicsBeforeAbout)
{
    QMenu* help = nullptr;
    for (QAction* item : frame->menuBar()->actions())
        if (item->menu() && item->text() == "&Help")
            help = item->menu();
    ASSERT_NE(help, nullptr);
    QStringList texts;
    // Separators are written as "-", so the comparison below covers the grouping as well as the
    // order, and an extra or missing item fails it.
    for (QAction* item : help->actions())
        texts.append(item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(texts, QStringList({"Planimond &Help", "&Menus", "&Tables", "-", "&Preferences", "-",
                                  "&About Planimond..."}));
}

}  // namespace
