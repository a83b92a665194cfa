// The desktop's keys beside the program's own: Redo on Ctrl+Y and Save As on
// Shift+Ctrl+S as well as through the menus, whose keys keep their meaning
// (Ctrl+R redoes, Shift+Ctrl+Z is Undo's Shift form, Ctrl+S saves).
#include <QFileDialog>
#include <QTimer>

#include "shell/splash.h"
#include "shell_fixture.h"

namespace {

class DesktopKeys : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The start's splash goes first: on the offscreen screen its going
        // leaves no window active.
        CloseSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    // A key as the user presses it in the document's view.
    void Press(CVellumoxDoc* doc, QKeyCombination key) { QTest::keyClick(View(doc), key.key(), key.keyboardModifiers()); }
    // The title of the file dialog a key brings up (cancelled), empty when none came.
    QString DialogOfKey(CVellumoxDoc* doc, QKeyCombination key, const char* screenshot)
    {
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            dialog->grab().save(screenshot);
            dialog->reject();
        });
        Press(doc, key);
        QApplication::processEvents();
        return title;
    }
};

TEST_F(DesktopKeys, RedoAnswersCtrlYBesideCtrlRAndShiftCtrlZStaysWithUndo)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    const RealPoint start = PositionOf(doc, 0);
    Drag(View(doc), QPoint(40, 50), QPoint(70, 90));
    const RealPoint moved = PositionOf(doc, 0);
    ASSERT_NE(moved.x, start.x);

    Press(doc, Qt::CTRL | Qt::Key_Z);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, start.x);
    Press(doc, Qt::CTRL | Qt::Key_Y);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, moved.x);
    Press(doc, Qt::CTRL | Qt::Key_Z);
    Press(doc, Qt::CTRL | Qt::Key_R);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, moved.x);

    // Shift+Ctrl+Z is Undo's Shift form among the menus' keys: it undoes
    // every step, and Ctrl+Y redoes them one by one.
    const RealPoint other = PositionOf(doc, 1);
    Drag(View(doc), QPoint(160, 50), QPoint(150, 100));
    const RealPoint otherMoved = PositionOf(doc, 1);
    ASSERT_NE(otherMoved.y, other.y);
    Press(doc, Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 1).y, other.y);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, start.x);
    Press(doc, Qt::CTRL | Qt::Key_Y);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, moved.x);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 1).y, other.y);
    Press(doc, Qt::CTRL | Qt::Key_Y);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 1).y, otherMoved.y);

    // The menu shows the menus' own key only.
    frame->UpdateCommandStates();
    const QString redo = EditAction(1)->text();
    EXPECT_TRUE(redo.endsWith("\tCtrl+R")) << redo.toStdString();
    EXPECT_FALSE(redo.contains("Ctrl+Y")) << redo.toStdString();
}

TEST_F(DesktopKeys, ShiftCtrlSOpensSaveAsAndCtrlSStillSaves)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(40, 50), QPoint(70, 90));
    ASSERT_TRUE(doc->IsModified());

    const QString saveAs = DialogOfKey(doc, Qt::CTRL | Qt::SHIFT | Qt::Key_S, "screens/shell_save_as_key.png");
    EXPECT_FALSE(saveAs.isEmpty());
    EXPECT_TRUE(doc->IsModified());  // cancelled: nothing saved
    EXPECT_EQ(doc->GetPathName(), QFileInfo(path).absoluteFilePath());

    // Ctrl+S saves the document in place without asking.
    EXPECT_TRUE(DialogOfKey(doc, Qt::CTRL | Qt::Key_S, "screens/shell_save_key.png").isEmpty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(ShellBoxes().empty());
}

}  // namespace
