// The Document Options dialog run through the core's command: a one-page
// document's controls, a page renamed in the name edit, pages dragged in the
// list (onto the gap below themselves and past the last one), a page of
// another document duplicated and named after it, a blank page added,
// Cancel putting the pages back, a tool copied from another document, and
// every change kept with OK marking the document modified.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "core/files/document_file.h"
#include "core/interaction/doc_options.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "core/model/tool_list.h"
#include "doc_builder.h"
#include "shell/doc_options_dlg.h"
#include "shell/popup_button.h"
#include "shell_fixture.h"

namespace {

// Finds a control by its numeric id and gives null when it is of another type than W. The tests
// use the result directly, so the id and type asked for must match the dialog.
template <typename W>
W* Control(QWidget* dialog, int32_t id)
{
    return dynamic_cast<W*>(FindControlById(dialog, id));
}

void Screenshot(QWidget* widget, const std::string& name)
{
    // Saving an image does not create its folder, so the folder is made first; mkpath also
    // succeeds when it already exists.
    QDir().mkpath("screens");
    widget->grab().save(QString::fromStdString("screens/" + name + ".png"));
}

std::string PageName(const Document* document, int32_t index)
{
    // A missing page and a page without a name both give "", so an empty result says nothing about
    // whether the page exists.
    const Sketch* page = GetPage(document, index);
    return page && page->name ? page->name : "";
}

// The submenu of the title anywhere below the menu.
QMenu* FindSubmenu(QMenu* menu, const QString& title)
{
    // Searches depth first: a submenu's own title is compared before the search goes into it, and
    // the first match wins.
    for (QAction* action : menu->actions()) {
        QMenu* sub = action->menu();
        if (!sub)
            continue;
        if (sub->title() == title)
            return sub;
        if (QMenu* found = FindSubmenu(sub, title))
            return found;
    }
    return nullptr;
}

QAction* FindItem(QMenu* menu, const QString& text)
{
    // Looks at this one menu level and skips submenus, so an item has to be sought in the menu
    // that holds it. The text must match in full, with its "&" if it has one.
    for (QAction* action : menu->actions())
        if (!action->menu() && action->text() == text)
            return action;
    return nullptr;
}

class DocOptionsTest : public ShellTest {
protected:
    // Runs Document Options on the current document with drive acting on the
    // open dialog; drive closes it.
    void Run(CVellumoxDoc* doc, std::function<void(CDocOptionsDlg*)> drive)
    {
        bool driven = false;
        // The modal dialog keeps DocOptCommand from returning, so drive is queued first and runs
        // inside the dialog's event loop. Capturing locals by reference works because Run is still
        // waiting at that time.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CDocOptionsDlg*>(QApplication::activeModalWidget());
            // An ASSERT here leaves just the lambda; driven then stays false and the check at the
            // end of Run reports it.
            ASSERT_NE(dialog, nullptr);
            driven = true;
            drive(dialog);
            // A drive that stops early at a failed ASSERT leaves the dialog open, and without this
            // the command would wait forever.
            if (dialog->isVisible())
                dialog->reject();
        });
        // DocOptCommand is given no document, so the page's scope stays open around it.
        SketchScope scope(doc->CurrentPage());
        DocOptCommand(0);
        EXPECT_TRUE(driven) << "the dialog opened";
    }

    static void Press(QWidget* dialog, int32_t id)
    {
        QTest::mouseClick(Control<QAbstractButton>(dialog, id), Qt::LeftButton);
    }

    // A drag in the list from the row's middle to the point.
    static void DragRow(CDocOptListBox* list, int row, QPoint to)
    {
        QWidget* viewport = list->viewport();
        // Positions are in the viewport's coordinates, since the viewport is the widget that gets
        // the mouse events.
        const QPoint from = list->visualItemRect(list->item(row)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // A short step of 10 pixels before the jump to the target, so the list sees a movement
        // begin near the row as with a real mouse.
        QTest::mouseMove(viewport, from + QPoint(0, 10));
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
};

TEST_F(DocOptionsTest, AOnePageDocumentCannotRemoveItsPageNorShowTabs)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Run(doc, [&](CDocOptionsDlg* dialog) {
        EXPECT_TRUE(dialog->PagesView());
        EXPECT_EQ(dialog->List()->count(), 1);
        // A page without a name is listed by its number, counted from 1.
        EXPECT_EQ(dialog->List()->item(0)->text(), "1");
        EXPECT_FALSE(Control<QWidget>(dialog, 1178)->isEnabled()) << "Remove Page";
        EXPECT_FALSE(Control<QWidget>(dialog, 1159)->isEnabled()) << "Show Page Tabs";
        EXPECT_TRUE(Control<QWidget>(dialog, 1177)->isEnabled()) << "Add Page";
        EXPECT_TRUE(Control<QWidget>(dialog, 1202)->isHidden()) << "no broken links";
        Screenshot(dialog, "document_options_one_page");
        Press(dialog, kIdCancel);
    });
}

TEST_F(DocOptionsTest, APageRenamedInTheNameEditKeepsItsNameOnOk)
{
    // Writes a two-page file over the fixture's path; this has to happen before Open reads it.
    // With two pages, removing and tabs become available.
    ASSERT_TRUE(ShellWriteTwoPointDocument(path, 2));
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Run(doc, [&](CDocOptionsDlg* dialog) {
        EXPECT_TRUE(Control<QWidget>(dialog, 1178)->isEnabled());
        EXPECT_TRUE(Control<QWidget>(dialog, 1159)->isEnabled());
        dialog->List()->setCurrentRow(1);
        auto* name = Control<QLineEdit>(dialog, 1154);
        // Selecting the row fills the edit, and an unnamed page shows its number there too, though
        // its stored name is empty.
        EXPECT_EQ(name->text(), "2");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Proof");
        // Return takes the typed name into the list row, which is checked before OK is pressed.
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(dialog->List()->item(1)->text(), "Proof");
        Screenshot(dialog, "document_options_renamed");
        Press(dialog, kIdOk);
    });
    EXPECT_EQ(PageName(doc->m_document, 1), "Proof");
    // The first page stays unnamed: the edit wrote to the selected page alone, and the number
    // shown for the other was not stored as its name.
    EXPECT_EQ(PageName(doc->m_document, 0), "");
}

TEST_F(DocOptionsTest, DraggingAPageMovesItUnlessDroppedNextToItself)
{
    ASSERT_TRUE(ShellWriteTwoPointDocument(path, 3));
    // A drop names a gap, not a row. Dropping A on the top edge of B is the gap A already borders,
    // so nothing moves; dropping it past the end gives BCA, and C on the top edge of A gives CAB.
    const struct {
        int row;
        int dropOn;  // the row whose top edge takes the page; 3 past the last
        const char* order;
    } cases[] = {
        {0, 1, "ABC"},  // the gap just below itself
        {1, 1, "ABC"},  // itself
        {0, 3, "BCA"},  // past the last
        {2, 0, "CAB"},  // to the top
    };
    for (const auto& c : cases) {
        CVellumoxDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        Document* document = doc->m_document;
        // The page pointers are noted in their first order, so that the result can be told by
        // identity; the pages have no names to go by.
        Sketch* pages[3] = {GetPage(document, 0), GetPage(document, 1), GetPage(document, 2)};
        Run(doc, [&](CDocOptionsDlg* dialog) {
            CDocOptListBox* list = dialog->List();
            const QRect last = list->visualItemRect(list->item(2));
            // One pixel below a row's top is inside its upper half, which means the gap above it.
            // Past the last row the point lies half a row height below the list's end, on empty
            // ground.
            const QPoint to = c.dropOn < 3 ? list->visualItemRect(list->item(c.dropOn)).topLeft() + QPoint(10, 1)
                                           : QPoint(10, last.bottom() + last.height() / 2);
            DragRow(list, c.row, to);
            Screenshot(dialog, "document_options_dragged");
            Press(dialog, kIdOk);
        });
        std::string order;
        // Each page becomes the letter of its first place: if pages[1] now leads, the string
        // begins with 'B'. A page that was not there before would give 'D', so a copy in place of
        // a move is noticed.
        for (int32_t i = 0; i < DocPageCount(document); ++i)
            order += static_cast<char>('A' + (std::find(pages, pages + 3, GetPage(document, i)) - pages));
        EXPECT_EQ(order, c.order) << c.row << " onto " << c.dropOn;
        // OK after a drop that moved nothing must not mark the document modified.
        EXPECT_EQ(doc->IsModified(), std::string(c.order) != "ABC");
        // Removes this round's window. The changed order was never saved, so the next round opens
        // the file with its pages in the first order again.
        delete frame->Children().back()->parentWidget();
    }
}

TEST_F(DocOptionsTest, APageOfAnotherDocumentIsNamedAfterItsTitleAndNumber)
{
    const QString other = ShellTempPath("two_pages.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(other, 2));
    // The other document is opened first, so the one under test is the last opened and the other
    // merely offers its pages.
    ASSERT_NE(Open(other), nullptr);
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Run(doc, [&](CDocOptionsDlg* dialog) {
        // A second timer for the second blocking call: OpenMenu waits for its menu just as the
        // command waits for its dialog.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            menu->grab().save("screens/document_options_add_menu.png");
            QMenu* pages = FindSubmenu(menu, "two_pages.vrk");
            ASSERT_NE(pages, nullptr);
            QAction* second = FindItem(pages, "2");
            ASSERT_NE(second, nullptr);
            second->trigger();
        });
        Control<CPopupMenuButton>(dialog, 1177)->OpenMenu();
        ASSERT_EQ(dialog->List()->count(), 2);
        EXPECT_EQ(dialog->List()->currentRow(), 1) << "the new page is selected";
        // The name is the document's title without its extension, a colon and the page's number
        // there, although the submenu is titled with the extension.
        EXPECT_EQ(dialog->List()->item(1)->text(), "two_pages:2");
        EXPECT_TRUE(Control<QWidget>(dialog, 1178)->isEnabled()) << "two pages now";
        Screenshot(dialog, "document_options_duplicated");
        Press(dialog, kIdOk);
    });
    ASSERT_EQ(DocPageCount(doc->m_document), 2);
    EXPECT_EQ(PageName(doc->m_document, 1), "two_pages:2");
    EXPECT_NE(GetPage(doc->m_document, 1)->firstObject, nullptr) << "the copy has the page's objects";
}

TEST_F(DocOptionsTest, CancelTakesAnAddedPageAwayAgain)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Run(doc, [&](CDocOptionsDlg* dialog) {
        dialog->AddBlankPage();
        EXPECT_EQ(dialog->List()->count(), 2);
        // The page is in the document before OK is pressed, so Cancel has to take it out again and
        // not merely discard a pending edit.
        EXPECT_EQ(DocPageCount(doc->m_document), 2) << "at once";
        Press(dialog, kIdCancel);
    });
    EXPECT_EQ(DocPageCount(doc->m_document), 1);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocOptionsTest, TheToolsViewOfADocumentWithoutToolsExplainsItself)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    bool driven = false;
    // Run is not used here because it opens the dialog through DocOptCommand(0), while this test
    // calls DocOptRun with false to start in the tools view.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CDocOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        driven = true;
        EXPECT_FALSE(dialog->PagesView());
        EXPECT_TRUE(Control<QWidget>(dialog, 1278)->isVisible()) << "the explanation";
        EXPECT_FALSE(dialog->List()->isVisible());
        EXPECT_FALSE(Control<QWidget>(dialog, 1154)->isVisible());
        EXPECT_FALSE(Control<QWidget>(dialog, 1178)->isEnabled()) << "nothing to remove";
        // Both views share these controls: 1177 and 1159 get new labels for the tools, and 1177 is
        // checked again after switching back to the pages.
        EXPECT_EQ(Control<QAbstractButton>(dialog, 1177)->text(), "&Copy Tool");
        EXPECT_EQ(Control<QAbstractButton>(dialog, 1159)->text(), "Show &Script View");
        Screenshot(dialog, "document_options_tools");
        // Back to the pages.
        ClickIndicator(Control<QAbstractButton>(dialog, 1273));
        EXPECT_TRUE(dialog->PagesView());
        EXPECT_TRUE(dialog->List()->isVisible());
        EXPECT_EQ(Control<QAbstractButton>(dialog, 1177)->text(), "&Add Page");
        Press(dialog, kIdCancel);
    });
    SketchScope scope(doc->CurrentPage());
    // The run reports true even though the dialog was cancelled, so the result does not tell
    // whether changes were kept.
    EXPECT_TRUE(DocOptRun(doc->m_document, false));
    EXPECT_TRUE(driven);
}

// Copy Tool offers each other open document's tools in a submenu under the
// document's title.
TEST_F(DocOptionsTest, CopyToolTakesAToolFromTheSubmenuOfAnotherDocument)
{
    ASSERT_TRUE(ShellWriteToolDocument(ShellTempPath("Tool Lesson.vrk"), "Borrowed"));
    ASSERT_NE(Open(ShellTempPath("Tool Lesson.vrk")), nullptr);
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // The slot is read anew at each call, since it may be null before the copy and is expected to
    // hold a list afterwards.
    const auto tools = [&] { return static_cast<const ToolList*>(doc->m_document->slots[kDocSlotTools].items); };
    ASSERT_EQ(tools() ? ToolListCount(tools()) : 0, 0);
    bool copied = false;
    Run(doc, [&](CDocOptionsDlg* dialog) {
        // The click lands near the left edge, on the button's indicator, and not in the middle of
        // the control.
        QTest::mouseClick(Control<QAbstractButton>(dialog, 1272), Qt::LeftButton, {}, QPoint(6, 6));
        ASSERT_FALSE(dialog->PagesView());
        // The submenu opened and its item chosen with the Return key.
        auto* timer = new QTimer;
        // A repeating timer, because the choice takes several rounds: wait while no popup is up,
        // open the submenu from the main menu, then pick the item once the submenu is the active
        // popup. The title tells the last two apart.
        QObject::connect(timer, &QTimer::timeout, [&copied, timer] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            if (menu->title() != "Tool Lesson") {
                QMenu* lesson = FindSubmenu(menu, "Tool Lesson");
                EXPECT_EQ(FindItem(menu, "Borrowed"), nullptr) << "not in the menu itself";
                // Closing the menu on this failure lets OpenMenu return, so the test fails instead
                // of hanging.
                if (!lesson) {
                    ADD_FAILURE() << "no submenu under the document's title";
                    timer->stop();
                    timer->deleteLater();
                    menu->close();
                    return;
                }
                menu->setActiveAction(lesson->menuAction());
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
            // Stopped before the key is sent, so that no further round looks for a menu after the
            // choice has closed it. The timer has no parent and deletes itself through
            // deleteLater.
            timer->stop();
            timer->deleteLater();
            QAction* borrowed = FindItem(menu, "Borrowed");
            EXPECT_NE(borrowed, nullptr);
            copied = borrowed != nullptr;
            if (borrowed)
                menu->setActiveAction(borrowed);
            // Escape is the way out when the item is missing: the menu has to close either way for
            // OpenMenu to return.
            QTest::keyClick(menu, borrowed ? Qt::Key_Return : Qt::Key_Escape);
        });
        timer->start(5);
        Control<CPopupMenuButton>(dialog, 1177)->OpenMenu();
        // copied says just that the item was found and chosen; the list and the document's own
        // tool count prove that the tool arrived.
        EXPECT_TRUE(copied);
        ASSERT_EQ(dialog->List()->count(), 1);
        EXPECT_EQ(dialog->List()->item(0)->text(), "Borrowed");
        Screenshot(dialog, "document_options_tool_copied");
        Press(dialog, kIdOk);
    });
    ASSERT_NE(tools(), nullptr);
    EXPECT_EQ(ToolListCount(tools()), 1);
}

TEST_F(DocOptionsTest, RemoveAndShowActAtOnceAndCancelPutsThemBack)
{
    ASSERT_TRUE(ShellWriteTwoPointDocument(path, 2));
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Document* document = doc->m_document;
    // Kept to compare by identity after Cancel. A page rebuilt with the same content would not
    // pass, so the removed page must survive while the dialog is open.
    Sketch* second = GetPage(document, 1);
    const int32_t tabs = document->showPageTabs;
    Run(doc, [&](CDocOptionsDlg* dialog) {
        ClickIndicator(Control<QAbstractButton>(dialog, 1159));
        // The flag flips in the document itself as soon as the box is clicked, which is why its
        // first value was noted beforehand.
        EXPECT_EQ(document->showPageTabs, tabs ? 0 : 1) << "at once";
        dialog->List()->setCurrentRow(1);
        Press(dialog, 1178);
        EXPECT_EQ(DocPageCount(document), 1);
        ASSERT_EQ(dialog->List()->count(), 1);
        // Down to one page, the dialog returns to the same limits as for a document opened with
        // one.
        EXPECT_FALSE(Control<QWidget>(dialog, 1178)->isEnabled()) << "the last page stays";
        EXPECT_FALSE(Control<QWidget>(dialog, 1159)->isEnabled());
        Screenshot(dialog, "document_options_removed");
        Press(dialog, kIdCancel);
    });
    ASSERT_EQ(DocPageCount(document), 2);
    EXPECT_EQ(GetPage(document, 1), second) << "the same page, back at its place";
    EXPECT_EQ(document->showPageTabs, tabs);
    EXPECT_FALSE(doc->IsModified());
}

}  // namespace

namespace {

// A saved document of a page with objects, an empty page and one custom tool.
bool WritePagesAndTool(const QString& file)
{
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return false;
    // Each step runs only if the one before it succeeded. The order sets the rows used later: the
    // page with two points is row 0 and the empty page row 1.
    const bool built = BuilderPage(document, [](Sketch*) { BuilderPoints(2); }) &&
                       BuilderPage(document, [](Sketch*) {}) && BuilderAddTool(document, BuilderTool(2, "Edge"));
    const bool saved = built && DocFileSave(QFile::encodeName(file).constData(), document, false) == kStatusOk;
    // Freed whether or not building and saving worked; the caller gets just the file and the
    // result.
    FreeDocument(document);
    return saved;
}

int32_t ToolCount(const Document* document)
{
    return ToolListCount(static_cast<const ToolList*>(document->slots[kDocSlotTools].items));
}

// Each change is made in the dialog that the Document Options menu item opens,
// and kept with OK: the document is modified, Save is offered, and the saved
// file has the change when it is opened again.
TEST_F(DocOptionsTest, EveryChangeToPagesOrToolsMarksTheDocumentModified)
{
    // Each row pairs a change made in the dialog with a test for it, run once on the open document
    // and once on the saved file. The tabs flag has no fixed expected value, so its earlier state
    // is handed in.
    const struct {
        const char* what;
        std::function<void(CDocOptionsDlg*)> change;
        std::function<bool(const Document*, int32_t tabsBefore)> made;
    } cases[] = {
        {"remove the empty page",
         [](CDocOptionsDlg* dialog) {
             // Row 1 is the empty page. The test for this row also wants objects on the page that
             // is left, so removing the wrong one fails.
             dialog->List()->setCurrentRow(1);
             Press(dialog, 1178);
         },
         [](const Document* d, int32_t) { return DocPageCount(d) == 1 && GetPage(d, 0)->firstObject; }},
        {"add a blank page",
         [](CDocOptionsDlg* dialog) {
             // Queued inside the change because OpenMenu waits on the menu; the count then goes
             // from two pages to three.
             QTimer::singleShot(0, [] {
                 auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 ASSERT_NE(menu, nullptr);
                 QAction* blank = FindItem(menu, "&Blank Page");
                 ASSERT_NE(blank, nullptr);
                 blank->trigger();
             });
             Control<CPopupMenuButton>(dialog, 1177)->OpenMenu();
         },
         [](const Document* d, int32_t) { return DocPageCount(d) == 3; }},
        {"switch the page tabs",
         [](CDocOptionsDlg* dialog) {
             ClickIndicator(Control<QAbstractButton>(dialog, 1159));
         },
         [](const Document* d, int32_t tabs) { return d->showPageTabs != tabs; }},
        {"remove the tool",
         [](CDocOptionsDlg* dialog) {
             // The tools view has to come first: row 0 then means the tool, and 1178 removes it
             // instead of a page.
             ClickIndicator(Control<QAbstractButton>(dialog, 1272));
             dialog->List()->setCurrentRow(0);
             Press(dialog, 1178);
         },
         [](const Document* d, int32_t) { return ToolCount(d) == 0; }},
    };
    const QString file = ShellTempPath("pages_and_tool.vrk");
    for (const auto& c : cases) {
        // Written again for each row, since the round before saved its change into the same file.
        ASSERT_TRUE(WritePagesAndTool(file));
        CVellumoxDoc* doc = Open(file);
        ASSERT_NE(doc, nullptr);
        const int32_t tabs = doc->m_document->showPageTabs;
        // A document that was already modified on opening would make the later check pass for
        // nothing.
        ASSERT_FALSE(doc->IsModified());
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CDocOptionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            driven = true;
            c.change(dialog);
            Press(dialog, kIdOk);
        });
        // Refreshes the menu before its item is triggered, because a disabled action ignores
        // trigger.
        frame->UpdateCommandStates();
        QAction* options = CommandItem(CMD_DOCUMENT_OPTIONS);
        ASSERT_NE(options, nullptr);
        options->trigger();
        ASSERT_TRUE(driven) << c.what;
        EXPECT_TRUE(c.made(doc->m_document, tabs)) << c.what;
        EXPECT_TRUE(doc->IsModified()) << c.what;
        // A second refresh, so that Save reflects the change just made and not the state before
        // the dialog.
        frame->UpdateCommandStates();
        QAction* save = CommandItem(CMD_SAVE);
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(save->isEnabled()) << c.what;
        save->trigger();
        EXPECT_FALSE(doc->IsModified()) << c.what;
        delete frame->Children().back()->parentWidget();

        // A bare document without a window reads the file back, so the check sees what was written
        // and nothing left in memory from the first one.
        CVellumoxDoc again;
        ASSERT_FALSE(StatusIsFailure(again.OnOpenDocument(file))) << c.what;
        EXPECT_TRUE(c.made(again.m_document, tabs)) << c.what << ", in the file";
    }
}

}  // namespace
