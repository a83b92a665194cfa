// Saving and opening as a user meets them: the save dialog's question about
// replacing a file, read-only files, files reached through symbolic links,
// files that cannot be opened, a full disk, the same file opened twice, and
// the close key.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "shell/doc_manager.h"
#include "shell/message_dialog.h"
#include "shell_fixture.h"

namespace {

// Gives an empty array for a file that cannot be opened as well as for an empty one. The tests
// compare it with bytes read earlier from the same file.
QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The temporary files a save left behind in the tests' folder.
QStringList LeftoverTemporaries()
{
    // Matches a dot, a name, ".vrk." and six more characters, such as ".locked.vrk.a1B2c3".
    // QDir::Hidden is needed because names with a leading dot are left out of a listing otherwise.
    return QDir(QFileInfo(ShellTempPath("x")).path()).entryList({".*.vrk.??????"}, QDir::Files | QDir::Hidden);
}

// Leaves read permission for owner, group and others and takes write permission from all three. A
// failed ASSERT ends this helper, not the calling test.
void MakeReadOnly(const QString& file)
{
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

class FileCommands : public ShellTest {
public:
    // Runs Save As, types name into the dialog's name field and presses Enter;
    // a question about replacing a file is recorded and answered No, and a
    // dialog still open afterwards is cancelled.
    void SaveAsTyping(const QString& name, QString* question, const char* screenshot)
    {
        // OnFileSaveAs blocks in the file dialog, so the typing is queued first and runs in that
        // dialog's event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Typing into the focused field drops the suggested file's selection, as for a user.
            QLineEdit* field = ActiveFileNameField(dialog);
            ASSERT_NE(field, nullptr);
            RetypeField(field, name);
            dialog->grab().save(screenshot);
            // A second timer is queued before Enter is pressed, because the question opens inside
            // that key press and blocks it until someone answers. If no question came up the cast
            // gives null, and the caller's string stays as it was.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                *question = box->text();
                box->button(QMessageBox::No)->click();
            });
            QTest::keyClick(field, Qt::Key_Return);
            // After the answer No the file dialog stays open. Rejecting it is what lets
            // OnFileSaveAs return.
            if (dialog->isVisible())
                dialog->reject();
        });
        frame->OnFileSaveAs();
    }
};

TEST_F(FileCommands, SaveAsWithoutTheExtensionAsksBeforeReplacingTheFile)
{
    // Typed below without its extension. The question must be about the name that would really be
    // written, so the extension has to be added before the check for an existing file.
    const QString existing = ShellTempPath("demo_orig.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(existing, 2));
    const QByteArray before = ReadAll(existing);
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));

    QString question;
    SaveAsTyping("demo_orig", &question, "shell_save_as_dialog.png");
    EXPECT_TRUE(question.contains("demo_orig.vrk")) << question.toStdString();
    EXPECT_EQ(ReadAll(existing), before);  // No: the file stays
    // The document keeps its title and stays modified, since a refused replacement saved nothing.
    EXPECT_EQ(doc->GetTitle(), "two_points.vrk");
    EXPECT_TRUE(doc->IsModified());

    // A new name gets the extension and is saved without a question.
    question.clear();
    // The same steps with a name not yet taken. The question string was cleared first, so text
    // left from the first run cannot be mistaken for a new question.
    SaveAsTyping("fresh", &question, "shell_save_as_new.png");
    EXPECT_TRUE(question.isEmpty()) << question.toStdString();
    EXPECT_EQ(doc->GetTitle(), "fresh.vrk");
    EXPECT_TRUE(QFileInfo::exists(ShellTempPath("fresh.vrk")));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(FileCommands, AReadOnlyFileIsNeverReplaced)
{
    const QString locked = ShellTempPath("locked.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(locked));
    MakeReadOnly(locked);
    const QByteArray before = ReadAll(locked);
    CVellumoxDoc* doc = Open(locked);
    ASSERT_NE(doc, nullptr);
    // Permission is judged when the document is opened, which is why Save below asks for a name
    // instead of trying to write.
    EXPECT_FALSE(doc->HasWritableFile());
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));

    // Save asks for another name; cancelling that saves nothing.
    bool asked = false;
    // Save is expected to open the file dialog. The timer notes that it did and cancels it, so
    // OnFileSave can return.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    frame->OnFileSave();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(ShellBoxes().empty());

    // Writing it all the same is refused with the locked alert before anything is written.
    EXPECT_FALSE(frame->SaveDocument(doc, locked));
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Document Problem");
    // rfind with position 0 looks at the very start only, so a result of 0 means that the text
    // begins with this phrase.
    EXPECT_EQ(ShellBoxes()[0].text.rfind("Changes cannot be saved to that document because", 0), 0u);
    EXPECT_EQ(ShellBoxes()[0].details, "File: " + locked.toStdString() + "\nReason: Permission denied");
    EXPECT_EQ(ReadAll(locked), before);
    // The file must still be read-only, so the save did not lift the protection to get its way.
    EXPECT_FALSE(QFileInfo(locked).permissions() & QFile::WriteOwner);
    EXPECT_TRUE(LeftoverTemporaries().isEmpty());
    EXPECT_TRUE(doc->IsModified());
}

// Here the file is still writable when opened, so Save goes straight to writing instead of asking
// for a name, and meets the changed permission there.
TEST_F(FileCommands, AFileMadeReadOnlyAfterOpeningGetsTheLockedAlertOnSave)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->HasWritableFile());
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));
    MakeReadOnly(path);
    const QByteArray before = ReadAll(path);
    frame->OnFileSave();
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Document Problem");
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(LeftoverTemporaries().isEmpty());
    EXPECT_TRUE(doc->IsModified());
    // Gives the owner write permission on the fixture's file again, so what comes after this test
    // can write it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(FileCommands, SavingThroughALinkWritesItsTargetAndKeepsTheLink)
{
    const QString target = ShellTempPath("link_target.vrk");
    const QString link = ShellTempPath("alias.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(target));
    // A relative target is resolved from the folder the link is in, not from the working
    // directory. A save that resolves it wrongly would write somewhere else.
    ASSERT_TRUE(QFile::link("link_target.vrk", link));  // relative, as ln -s makes it
    CVellumoxDoc* doc = Open(link);
    ASSERT_NE(doc, nullptr);
    // Moves the point at (160, 50) to (150, 20). Those are the coordinates looked for in the
    // target file below.
    Drag(View(doc), QPoint(160, 50), QPoint(150, 20));
    frame->OnFileSave();
    EXPECT_TRUE(ShellBoxes().empty());
    EXPECT_FALSE(doc->IsModified());
    // The title follows the name the user opened, not the name of the link's target.
    EXPECT_EQ(doc->GetTitle(), "alias.vrk");
    const QFileInfo info(link);
    // Putting a new file in place under the link's own name would leave an ordinary file here and
    // the target unchanged, so both the link and its destination are checked.
    EXPECT_TRUE(info.isSymLink());
    EXPECT_EQ(info.canonicalFilePath(), QFileInfo(target).canonicalFilePath());

    // The target is read under its own name into a separate document, so the result comes from the
    // disk and not from the document still open.
    CVellumoxDoc again;
    ASSERT_FALSE(StatusIsFailure(again.OnOpenDocument(target)));
    SketchScope scope(again.CurrentPage());
    // The moved point is the second object on the page, reached through the first one's next.
    const RealPoint moved = PointPosition(again.CurrentPage()->firstObject->next);
    EXPECT_DOUBLE_EQ(moved.x, 150);
    EXPECT_DOUBLE_EQ(moved.y, 20);
}

TEST_F(FileCommands, AFileThatCannotBeOpenedIsNamedWithTheReason)
{
    // A folder carrying a document's extension: the name alone must not be enough for the open to
    // go ahead.
    ASSERT_TRUE(QDir().mkpath(ShellTempPath("folder.vrk")));
    // A document cut off part way.
    const QString damaged = ShellTempPath("damaged.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(damaged));
    // Keeps the first two thirds of the file. A document of 900 bytes, for example, would be cut
    // to 600, so its start is intact and its end is missing.
    ASSERT_TRUE(QFile::resize(damaged, QFileInfo(damaged).size() * 2 / 3));
    const struct {
        const char* name;
        const char* content;  // null: none is written here
        const char* text;     // what the alert says (its start)
        bool namesFile;       // in the text; else in the details
    } cases[] = {
        {"missing.vrk", nullptr, "The document \"", true},
        {"folder.vrk", nullptr, "The document \"", true},
        {"old.vks", "not a sketch", "Scripts from earlier versions of Planimond cannot be opened", false},
        {"notes.txt", "not a sketch", "That document is not a Planimond document.", false},
        {"noname", "not a sketch", "That document is not a Planimond document.", false},
        {"damaged.vrk", nullptr, "That document appears to be damaged", false},
    };
    // Holds the expected reason for the rows whose text names the file. at throws for a name that
    // is not here, so a new row with namesFile set needs an entry as well.
    const std::map<std::string, const char*> reasons = {{"missing.vrk", "No such file or directory"},
                                                        {"folder.vrk", "it is a folder"}};
    for (const auto& c : cases) {
        const QString file = ShellTempPath(c.name);
        // Rows without content rely on what was prepared above, or on the file not being there in
        // the case of missing.vrk.
        if (c.content) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ShellBoxesClear();
        EXPECT_EQ(TheApp().OpenDocumentFile(file), nullptr) << c.name;
        ASSERT_EQ(ShellBoxes().size(), 1u) << c.name;
        const std::string& text = ShellBoxes()[0].text;
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        // Both directions are checked: the path must be in the text where namesFile is true and
        // must not be where it is false.
        EXPECT_EQ(text.find(file.toStdString()) != std::string::npos, c.namesFile) << text;
        if (c.namesFile) {
            EXPECT_NE(text.find(reasons.at(c.name)), std::string::npos) << text;
        } else {
            // The alert's own text, and the file it was about under it.
            EXPECT_EQ(ShellBoxes()[0].details, "File: " + file.toStdString()) << c.name;
        }
        // A failed open must not leave an empty child window behind.
        EXPECT_EQ(frame->Children().size(), openBefore) << c.name;
    }
}

TEST_F(FileCommands, AMissingAbsolutePathOnTheCommandLineIsReported)
{
    const QString missing = ShellTempPath("not_there.vrk");
    // The first entry is the program's name. Parsing has to keep the path although no such file
    // exists, so that the open can report it.
    const CAppCommandLineInfo info = ParseCommandLine({"planimond", missing});
    ASSERT_EQ(info.files.size(), 1u);
    EXPECT_EQ(TheApp().OpenDocumentFile(QString::fromStdString(info.files[0])), nullptr);
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_NE(ShellBoxes()[0].text.find(missing.toStdString()), std::string::npos);
}

TEST_F(FileCommands, TheSameFileOpenedTwiceOpensAsACopy)
{
    CVellumoxDoc* first = Open(path);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QFile::link(path, ShellTempPath("second_name.vrk")));
    const QString folder = QFileInfo(path).path();
    // Three ways to the same file: the same path, a detour through the parent folder such as
    // /a/b/../b/two_points.vrk, and a symbolic link. Comparing the path strings alone would miss
    // the last two.
    const struct {
        QString path;
        const char* title;
    } cases[] = {
        {path, "two_points copy"},
        {folder + "/../" + QFileInfo(folder).fileName() + "/two_points.vrk", "two_points copy 2"},
        {ShellTempPath("second_name.vrk"), "second_name copy"},  // a link to it
    };
    for (const auto& c : cases) {
        ShellBoxesClear();
        CVellumoxDoc* again = Open(c.path);
        ASSERT_NE(again, nullptr) << c.title;
        EXPECT_NE(again, first);
        ASSERT_EQ(ShellBoxes().size(), 1u) << c.title;
        EXPECT_EQ(ShellBoxes()[0].text,
                  "Another document is already open with this title. This document will open as a copy.");
        EXPECT_EQ(again->GetTitle(), c.title);
        // Without a path a plain Save has no file to write to, so the copy cannot silently
        // overwrite the document that is already open. It counts as modified because it has not
        // been saved anywhere.
        EXPECT_TRUE(again->GetPathName().isEmpty());
        EXPECT_TRUE(again->IsModified());
    }
    EXPECT_EQ(first->GetTitle(), "two_points.vrk");
    EXPECT_FALSE(first->IsModified());
}

// A small file system of its own at the folder for the life of the object;
// mounting one needs root.
class SmallFileSystem {
public:
    // encodeName turns the path into the bytes the file system uses, which is what mount expects.
    // A size of 256 becomes the option "size=256k".
    SmallFileSystem(const QString& folder, int kilobytes) : m_folder(QFile::encodeName(folder).toStdString())
    {
        QDir().mkpath(folder);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        // Without root the first test fails and mount is not tried. The object then just reports
        // that it is not mounted, and the caller can skip its test.
        m_mounted = geteuid() == 0 && mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        // Unmounts only what this object mounted. MNT_DETACH takes the file system out of the tree
        // at once even if something in it is still in use.
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    // Takes every block still free.
    void Fill() const
    {
        const int file = open((m_folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        const std::vector<char> block(4096, 'f');
        // Goes on while bytes are taken, a short write included, and ends when write reports an
        // error or takes nothing, as on a full disk.
        while (write(file, block.data(), block.size()) > 0) {
        }
        close(file);
    }
    // Fill has closed the file by then, so removing its name really gives the blocks back. An open
    // descriptor would keep them in use.
    void Free() const { unlink((m_folder + "/filler").c_str()); }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// Save from the File menu onto a full disk: the message dialog says that
// an error occurred, and under it which file and why; the old file stays
// whole, nothing is left beside it, and Save goes through once there is room.
TEST_F(FileCommands, ASaveOntoAFullDiskNamesTheFileAndTheReason)
{
    const QString folder = ShellTempPath("full_disk");
    // Mounted before the document is written, so the file lies on the small disk. Written earlier,
    // it would be hidden beneath the mount.
    const SmallFileSystem disk(folder, 256);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString file = folder + "/full.vrk";
    ASSERT_TRUE(ShellWriteTwoPointDocument(file));
    const QByteArray before = ReadAll(file);
    CVellumoxDoc* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));
    ASSERT_TRUE(doc->IsModified());
    // The disk is filled only after the document was written, opened and changed, so the save is
    // the first step to run out of room.
    disk.Fill();

    // With the hook removed the alert runs as a real dialog, whose caption, text and details can
    // be read.
    const MessageBoxHook hook = TheApp().SetMessageBoxHook(nullptr);
    QString caption;
    QString text;
    QString details;
    bool cancelAlone = false;
    // Queued before the save is triggered, because trigger does not return until the dialog is
    // closed. The Cancel click at the end closes it.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CMessageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        text = dialog->Text()->text();
        ASSERT_NE(dialog->Details(), nullptr);
        details = dialog->Details()->text();
        cancelAlone = dialog->Button(kMessageCancelId)->isVisible() && !dialog->Button(kMessageOkId)->isVisible();
        dialog->grab().save("screens/shell_save_full_disk.png");
        QTest::mouseClick(dialog->Button(kMessageCancelId), Qt::LeftButton);
    });
    // A disabled QAction ignores trigger, so the command states are brought up to date with the
    // changed document first.
    frame->UpdateCommandStates();
    QAction* save = CommandItem(CMD_SAVE);
    ASSERT_NE(save, nullptr);
    save->trigger();
    // With the hook back in place, a message from the second save would be recorded in ShellBoxes,
    // which is checked to be empty below.
    TheApp().SetMessageBoxHook(hook);

    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(text, "That operation could not complete because an error occurred.");
    EXPECT_EQ(details, "File: " + file + "\nReason: No space left on device");
    EXPECT_TRUE(cancelAlone) << "a caution alert";
    EXPECT_EQ(ReadAll(file), before);
    // QDir::Hidden makes a leftover temporary file with a leading dot show up too. The list is
    // sorted by name, so the filler comes first.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", "full.vrk"}));
    EXPECT_TRUE(doc->IsModified());

    disk.Free();
    // The same document and the same action again: the failed save must have left both in a state
    // from which saving works.
    save->trigger();
    EXPECT_TRUE(ShellBoxes().empty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(ReadAll(file), before);
}

// Messages Qt prints, such as an ambiguous shortcut's.
std::vector<std::string> gQtMessages;

// qInstallMessageHandler takes a plain function, which cannot capture anything, so the messages go
// into a global list.
void RecordQtMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    gQtMessages.push_back(message.toStdString());
}

TEST_F(FileCommands, TheCloseKeysCloseTheActiveWindowAndEveryKeyHasOneAction)
{
    frame->show();
    frame->activateWindow();
    // Qt runs a window's shortcuts only while that window is active, so the test cannot go on
    // before it is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const QKeyCombination keys[] = {Qt::CTRL | Qt::Key_W, Qt::CTRL | Qt::Key_F4};
    for (const QKeyCombination key : keys) {
        // Opened anew for each key, since the round before closed its window.
        CVellumoxDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        // Counts the actions that hold each key sequence. If two held Ctrl+W, its count would be
        // 2, and Qt would report the key as ambiguous instead of running either one.
        std::map<QString, int> owners;
        for (QAction* action : frame->findChildren<QAction*>())
            for (const QKeySequence& sequence : action->shortcuts())
                ++owners[sequence.toString()];
        for (const auto& [sequence, count] : owners)
            EXPECT_EQ(count, 1) << sequence.toStdString();

        const qsizetype open = frame->Children().size();
        // QPointer turns null when its widget is destroyed, so it can be asked safely after the
        // window has gone. A plain pointer would dangle.
        const QPointer<QWidget> window = frame->ActiveChild()->parentWidget();
        gQtMessages.clear();
        // The recorder is in place just for the key press, and the former handler is put back
        // before the expectations print anything.
        const QtMessageHandler old = qInstallMessageHandler(RecordQtMessage);
        QTest::keyClick(View(doc), key.key(), key.keyboardModifiers());
        qInstallMessageHandler(old);
        for (const std::string& message : gQtMessages)
            EXPECT_EQ(message.find("Ambiguous"), std::string::npos) << message;
        // Closing may delete the window through deleteLater, which waits for the event loop.
        // Sending the deferred deletes here makes the destruction happen before it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << QKeySequence(key).toString().toStdString();
        // Exactly one window fewer than after the open, so the key closed the active document and
        // left the others.
        EXPECT_EQ(frame->Children().size(), open - 1);
    }
}

}  // namespace
