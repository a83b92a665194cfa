// Documents reached without the open dialog: the recent files at the end of
// the File menu, and files dropped on the main window or a document window.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "scenario_fixture_b.h"
#include "shell/doc_manager.h"

namespace {

// The tests act through menus, the open dialog and drag events, then read the outcome from the
// child frames' titles, the recent list and the recorded message boxes.
class RecentAndDroppedTest : public ShownFrameTest {
public:
    // The File menu is found by place, as the first entry of the menu bar, so the helper depends
    // on that order and not on a title.
    QMenu* FileMenu() const { return frame->menuBar()->actions().front()->menu(); }
    // The File menu, opened from the bar.
    QMenu* OpenFileMenu() const
    {
        QMenu* file = FileMenu();
        // popup() returns at once, unlike exec(), so the test keeps control while the menu is
        // open. The wait matters because later clicks go by item geometry; a menu that is not
        // exposed in time gives null.
        file->popup(frame->mapToGlobal(QPoint(10, 30)));
        return QTest::qWaitForWindowExposed(file) ? file : nullptr;
    }
    // The texts of the menu's recent-file items, in order.
    static QStringList RecentItems(QMenu* file)
    {
        QStringList texts;
        // An item counts as recent when its data lies in 57616 to 57631, sixteen ids. An action
        // without data reads as 0 and is skipped, so separators never get into the list.
        for (QAction* item : file->actions())
            if (item->data().toUInt() >= 57616 && item->data().toUInt() < 57632)
                texts.append(item->text());
        return texts;
    }
    static QAction* ItemNamed(QMenu* menu, const QString& text)
    {
        // The whole text must match, with the number and its ampersand, as in "&1
        // recent_gone.vrk". No match gives null, and of equal texts the first wins.
        for (QAction* item : menu->actions())
            if (item->text() == text)
                return item;
        return nullptr;
    }
    static void ClickItem(QMenu* menu, QAction* item)
    {
        // The click lands at the centre of the item's rectangle, so the menu has to be open and
        // hold the item. Events still queued by the command are then handled before the test looks
        // at the result.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QCoreApplication::processEvents();
    }
    // File > Open, with the whole path typed into the dialog's name field.
    void OpenThroughTheDialog(const QString& file) const
    {
        // The timer is set before the command because the modal dialog keeps Choose() from
        // returning; the lambda runs inside the dialog's own event loop. The path is captured by
        // value.
        QTimer::singleShot(0, [file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QLineEdit* field = ActiveFileNameField(dialog);
            ASSERT_NE(field, nullptr);
            RetypeField(field, file);
            // Typing can open a completion list. It is hidden first so that Return acts on the
            // typed path and not on a suggestion.
            if (QWidget* completion = QApplication::activePopupWidget())
                completion->hide();
            QTest::keyClick(field, Qt::Key_Return);
            // If Return did not end the dialog, rejecting it does; otherwise its loop would go on
            // and the test would hang here.
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(Choose(CMD_OPEN));
    }
    void CloseAllWindows() const
    {
        // Deleting the widget around a child frame deletes the frame too, as its Qt child. No
        // close event is sent, so nothing can ask about saving.
        for (CChildFrame* child : frame->Children())
            delete child->parentWidget();
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (CChildFrame* child : frame->Children())
            titles.append(child->m_pDocument->GetTitle());
        return titles;
    }

    // A drag of the data from outside the program that ends over the frame's
    // point (its own coordinates), as the window system delivers it; whether
    // the frame took the drop.
    bool DropOn(QPoint at, const QMimeData& data) const
    {
        // The events go to the frame's QWindow, not to a widget. Qt then finds the widget under
        // the point itself, so one helper serves both the document view and the status bar.
        QWindow* window = frame->windowHandle();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        // A refused enter ends the drag with a leave event, and neither move nor drop follows, as
        // in a real drag.
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
            return false;
        }
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
    static QMimeData* FilesData(const QStringList& files)
    {
        // The caller owns the returned data; the tests hold it in a unique_ptr that outlives the
        // drop, since the drag events only point to it.
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(file));
        data->setUrls(urls);
        return data;
    }
};

TEST_F(RecentAndDroppedTest, TheFileMenuEndsWithTheRecentFilesWhichOpenAgain)
{
    const QString first = ShellTempPath("recent_first.vrk");
    const QString second = ShellTempPath("recent_second.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(first));
    ASSERT_TRUE(ShellWriteTwoPointDocument(second));
    OpenThroughTheDialog(first);
    OpenThroughTheDialog(second);
    // Only the last two titles are compared, so windows that were open before do not matter.
    ASSERT_EQ(Titles().mid(Titles().size() - 2), QStringList({"recent_first.vrk", "recent_second.vrk"}));

    QAction* quit = CommandItem(CMD_QUIT);
    ASSERT_NE(quit, nullptr);
    QMenu* file = OpenFileMenu();
    ASSERT_NE(file, nullptr);
    const QStringList items = RecentItems(file);
    ASSERT_GE(items.size(), 2);
    // Older entries may follow the two new ones, so the size is given as a range and only the
    // first two texts are fixed, newest first.
    EXPECT_LE(items.size(), 4);
    EXPECT_EQ(items.mid(0, 2), QStringList({"&1 recent_second.vrk", "&2 recent_first.vrk"}));
    // They come after the other items and a separator, just before Quit's separator and Quit.
    const QList<QAction*> actions = file->actions();
    // The position of the last recent item leads to the two actions after it; the assertion on
    // last + 2 keeps both index reads inside the list.
    const qsizetype last = actions.indexOf(ItemNamed(file, items.back()));
    ASSERT_LT(last + 2, actions.size());
    EXPECT_TRUE(actions[last + 1]->isSeparator());
    EXPECT_EQ(actions[last + 2], quit);
    // The command refresh still finds each command's own item.
    frame->UpdateCommandStates();
    EXPECT_EQ(CommandItem(CMD_QUIT), quit);
    EXPECT_EQ(RecentItems(file), items);
    QDir().mkpath("screens");
    file->grab().save("screens/recent_files_menu.png");

    file->close();
    CloseAllWindows();
    file = OpenFileMenu();
    ASSERT_NE(file, nullptr);
    ClickItem(file, ItemNamed(file, "&2 recent_first.vrk"));
    // All windows were deleted before, so exactly one title shows that the click opened the file.
    // Reopening also moves it from second place to the front of the list.
    EXPECT_EQ(Titles(), QStringList({"recent_first.vrk"}));
    EXPECT_EQ(CVrkDocManager::RecentFiles().front(), QFileInfo(first).absoluteFilePath());
}

TEST_F(RecentAndDroppedTest, ARecentFileThatIsGoneIsReportedAndLeavesTheList)
{
    const QString gone = ShellTempPath("recent_gone.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(gone));
    // Opening without the dialog also enters the file in the recent list, which is why it is
    // expected as item 1 below.
    ASSERT_NE(TheApp().OpenDocumentFile(gone), nullptr);
    CloseAllWindows();
    ASSERT_TRUE(QFile::remove(gone));

    QMenu* file = OpenFileMenu();
    ASSERT_NE(file, nullptr);
    ShellBoxesClear();
    ClickItem(file, ItemNamed(file, "&1 recent_gone.vrk"));
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_NE(ShellBoxes()[0].text.find("recent_gone.vrk"), std::string::npos) << ShellBoxes()[0].text;
    EXPECT_TRUE(frame->Children().isEmpty());
    EXPECT_FALSE(CVrkDocManager::RecentFiles().contains(QFileInfo(gone).absoluteFilePath()));
    file = OpenFileMenu();
    ASSERT_NE(file, nullptr);
    // Only the end of each text is compared, because the number in front depends on the item's
    // place.
    for (const QString& item : RecentItems(file))
        EXPECT_FALSE(item.endsWith("recent_gone.vrk")) << item.toStdString();
}

TEST_F(RecentAndDroppedTest, FilesDroppedOnTheWindowsOpenAndOtherFilesGetTheReadersAlert)
{
    const QString one = ShellTempPath("dropped_one.vrk");
    const QString two = ShellTempPath("dropped_two.vrk");
    const QString notes = ShellTempPath("dropped_notes.txt");
    ASSERT_TRUE(ShellWriteTwoPointDocument(one));
    ASSERT_TRUE(ShellWriteTwoPointDocument(two));
    {
        // The inner block closes the file, so its text is on disk before the drop is handled.
        QFile text(notes);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("A plain note, no sketch.\n");
    }
    const qsizetype before = frame->Children().size();

    // On the document's window: both files open, the last in front.
    const QPoint onView = TheView()->mapTo(frame, TheView()->rect().center());
    std::unique_ptr<QMimeData> both(FilesData({one, two}));
    // The boxes are cleared only here. The single box counted after the status bar drop is
    // therefore that drop's own, and the same count at the end shows that the refused drag added
    // none.
    ShellBoxesClear();
    EXPECT_TRUE(DropOn(onView, *both));
    EXPECT_TRUE(ShellBoxes().empty());
    ASSERT_EQ(frame->Children().size(), before + 2);
    EXPECT_EQ(frame->ActiveDocument()->GetTitle(), "dropped_two.vrk");
    EXPECT_EQ(CVrkDocManager::RecentFiles().front(), QFileInfo(two).absoluteFilePath());
    frame->grab().save("screens/dropped_files.png");

    // On the main window's status bar: a file of another kind gets the
    // reader's alert and opens nothing.
    const QPoint onStatus = frame->statusBar()->mapTo(frame, frame->statusBar()->rect().center());
    std::unique_ptr<QMimeData> text(FilesData({notes}));
    // True means that the frame took the drop, not that a document opened: a local file is
    // accepted first and its content judged afterwards.
    EXPECT_TRUE(DropOn(onStatus, *text));
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].text, "That document is not a Planimond document.");
    EXPECT_EQ(frame->Children().size(), before + 2);

    // What is no file is not taken at all.
    QMimeData words;
    // Both the text and the web address end in .vrk, yet neither is a local file, so the name
    // alone must not be enough.
    words.setText("circle.vrk");
    words.setUrls({QUrl("https://example.org/circle.vrk")});
    EXPECT_FALSE(DropOn(onView, words));
    EXPECT_EQ(frame->Children().size(), before + 2);
    EXPECT_EQ(ShellBoxes().size(), 1u);
}

}  // namespace
