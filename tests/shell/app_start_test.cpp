// The application around its documents: the command line's --help and
// --version, files that cannot be opened while another document is open,
// saving as a web page or in the second format, the file types of the
// dialogs, the recent files, frame titles with page names, the core's quit
// request and the single running copy (its socket's folder, its requests
// however their bytes arrive, and other users at either end).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/base/stream.h"
#include "core/data/startup.h"
#include "core/model/document.h"
#include "shell/doc_manager.h"
#include "shell/open_request.h"
#include "shell/single_instance.h"
#include "shell_fixture.h"

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a test that
// must tell the two apart has to check separately that the file exists.
QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper, and the
// calling test runs on with the failure recorded. The bytes are on disk when it returns, since the
// QFile closes as it goes out of scope.
void WriteAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The temporary files of saves, hidden and named after their targets.
QStringList LeftoverTemporaries(const QString& folder)
{
    // The pattern wants a dot, the target's name, another dot and exactly six more characters, so
    // ".page.htm.Ab12Cd" would be counted and "page.htm" would not. QDir::Hidden is needed because
    // names that begin with a dot are otherwise left out of the listing.
    return QDir(folder).entryList({".*.??????"}, QDir::Files | QDir::Hidden);
}

TEST(CommandLine, HelpAndVersionAskOnlyForTheirText)
{
    const struct {
        QStringList arguments;
        bool help;
        bool version;
        std::vector<std::string> files;
    } cases[] = {
        {{"planimond", "--help"}, true, false, {}},
        {{"planimond", "--version"}, false, true, {}},
        {{"planimond", "a.vrk", "--version"}, false, true, {"a.vrk"}},
        {{"planimond", "-h"}, true, false, {}},
        {{"planimond", "-h", "a.vrk"}, true, false, {"a.vrk"}},
        {{"planimond", "-help"}, false, false, {}},  // an option named "help"
        {{"planimond", "a.vrk"}, false, false, {"a.vrk"}},
    };
    // The three results are compared for each row, so a row also proves what must stay unset: "-h
    // a.vrk" asks for the help and still keeps its file. The joined arguments are printed to show
    // which row failed.
    for (const auto& c : cases) {
        const CAppCommandLineInfo info = ParseCommandLine(c.arguments);
        EXPECT_EQ(info.help, c.help) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(info.version, c.version) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(info.files, c.files) << c.arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(CommandLineUsage().contains("pref FILE"));
    EXPECT_TRUE(VersionText().startsWith("Planimond "));
}

TEST(CommandLine, FilesBecomeAbsoluteForTheRunningCopy)
{
    // "Tools" is the value of -t and must not be counted as a file, which is why two files are
    // expected from three words that are not options. One file is relative and one absolute, to
    // cover both ways through AbsoluteFiles.
    const CAppCommandLineInfo info = ParseCommandLine({"planimond", "-t", "Tools", "a.vrk", "/abs/b.vrk"});
    const QStringList files = AbsoluteFiles(info);
    ASSERT_EQ(files.size(), 2);
    // The relative name is resolved against this process's current folder. It has to happen before
    // the name is handed over, because the running copy may have been started in another folder.
    EXPECT_EQ(files[0], QDir::current().absoluteFilePath("a.vrk"));
    EXPECT_EQ(files[1], "/abs/b.vrk");
}

// Adds nothing to the fixture; it gives these tests a suite name of their own while they use
// ShellTest's frame, path and helpers.
class AppDocuments : public ShellTest {};

// Each file the program cannot open shows one alert and changes nothing else:
// the program runs on, the document already open stays as it was.
TEST_F(AppDocuments, UnreadableFilesShowTheirAlertAndLoseNoDocument)
{
    CVellumoxDoc* kept = Open(path);
    ASSERT_NE(kept, nullptr);
    // The drag leaves an unsaved change in the first point. The loop below can then notice if a
    // failed open reloads, saves or resets this document, which an untouched document would not
    // show.
    Drag(View(kept), QPoint(40, 50), QPoint(70, 90));
    ASSERT_TRUE(kept->IsModified());
    const RealPoint moved = PositionOf(kept, 0);
    // Counted with the kept document already open, so each failed open has to bring the number of
    // windows back to this value.
    const qsizetype open = frame->Children().size();

    // Read from disk, so it holds the document as it was before the drag. It is the source of the
    // cut file further down.
    const QByteArray document = ReadAll(path);
    QByteArray png;
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator generator(63);
    for (char& byte : noise)
        byte = static_cast<char>(generator.bounded(256));
    // A folder that bears a document's name: the name exists, yet it cannot be read as a file.
    // This is a different path to the alert from the name that does not exist at all.
    ASSERT_TRUE(QDir().mkpath(ShellTempPath("a folder.vrk")));
    const QByteArray nothing;

    const struct {
        const char* name;
        const QByteArray* content;  // null: nothing is written
        const char* text;           // what the alert begins with; null: any text
    } cases[] = {
        {"nowhere.vrk", nullptr, "The document \""},
        {"a folder.vrk", nullptr, "The document \""},
        {"empty_file.vrk", &nothing, "That document is not a Planimond document."},
        {"noise.vrk", &noise, nullptr},
        {"picture.vrk", &png, "That document is not a Planimond document."},
        {"picture.png", &png, "That document is not a Planimond document."},
        {"cut.vrk", nullptr, nullptr},
    };
    // The document without its last nine bytes: it begins like a real one and ends too early. Its
    // row in the table has no content pointer, so the loop recognises it by name and writes it
    // there.
    const QByteArray cut = document.left(document.size() - 9);
    for (const auto& c : cases) {
        const QString file = ShellTempPath(c.name);
        if (c.content)
            WriteAll(file, *c.content);
        if (std::strcmp(c.name, "cut.vrk") == 0)
            WriteAll(file, cut);
        // Emptied for each file, so the count of one below belongs to this open alone.
        ShellBoxesClear();
        CVellumoxDoc* doc = TheApp().OpenDocumentFile(file);
        ASSERT_EQ(ShellBoxes().size(), 1u) << c.name;
        if (c.text) {
            // rfind with start position 0 can match only at the beginning, so a result of 0 means
            // that the alert starts with the expected text. The rest, such as the file's name, is
            // left open.
            EXPECT_EQ(ShellBoxes()[0].text.rfind(c.text, 0), 0u) << c.name << ": " << ShellBoxes()[0].text;
        }
        // A damaged document may keep what could be read, but only as a copy.
        if (doc) {
            // An empty path keeps a later save from going straight over the damaged file, and the
            // modified mark shows that the recovered content is not stored anywhere yet.
            EXPECT_TRUE(doc->GetPathName().isEmpty()) << c.name;
            EXPECT_TRUE(doc->IsModified()) << c.name;
            // Deletes the MDI window around the active child, which is the recovered copy. Without
            // this the window count below would be one too high, for this file and those after it.
            delete frame->ActiveChild()->parentWidget();
        }
        EXPECT_EQ(frame->Children().size(), open) << c.name;
        ASSERT_TRUE(frame->Children().contains(frame->Children().front()));
        EXPECT_TRUE(kept->IsModified()) << c.name;
        // The position is compared with the one measured after the drag, not with the one in the
        // file, so a silent reload of the kept document would show here.
        EXPECT_DOUBLE_EQ(PositionOf(kept, 0).x, moved.x) << c.name;
    }
    frame->grab().save("shell_unreadable_files.png");
}

TEST_F(AppDocuments, AWebPageSaveLeavesTheDocumentAsItWas)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));
    const QString page = ShellTempPath("page.htm");
    // The format is set on the document before the save, and OnSaveDocument reads it from there.
    // Here the name and the filter number are both given, as a save dialog would supply them.
    doc->m_saveFormat = CVrkDocManager::SaveFormatFor(page, 1);
    ASSERT_EQ(doc->m_saveFormat, SaveFormat::kWebPage);
    // No applet in the folder: the page is written and no preview is offered.
    const StatusCode status = doc->OnSaveDocument(page);
    // Either status is accepted, so the status alone does not prove that a page was written. The
    // next check looks for the applet tag in the file itself.
    EXPECT_TRUE(status == 15 || status == 16) << status;
    EXPECT_TRUE(ReadAll(page).toLower().contains("<applet")) << ReadAll(page).left(200).toStdString();
    // The export must not become the document's path, or the next plain save would write a
    // document over the web page. The change also stays unsaved, since the user's own file has not
    // received it.
    EXPECT_EQ(doc->GetPathName(), QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(doc->IsModified());
    // The format is good for one save and falls back afterwards. If it stayed at the web page, the
    // next ordinary save would export again instead of storing the document.
    EXPECT_EQ(doc->m_saveFormat, SaveFormat::kDocument);
    EXPECT_TRUE(LeftoverTemporaries(QFileInfo(page).path()).isEmpty());
}

TEST_F(AppDocuments, ASecondFormatSaveWritesACopyAndKeepsTheDocumentsPath)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));
    const QString older = ShellTempPath("older.vk4");
    // Filter 3 alone would mean a web page, as for the bare name "a" in the DocManager table, but
    // the extension .vk4 overrides it.
    doc->m_saveFormat = CVrkDocManager::SaveFormatFor(older, 3);  // the name decides
    ASSERT_EQ(doc->m_saveFormat, SaveFormat::kSecondFormat);
    EXPECT_FALSE(StatusIsFailure(doc->OnSaveDocument(older)));
    EXPECT_TRUE(QFileInfo::exists(older));
    EXPECT_EQ(doc->GetTitle(), "two_points.vrk");
    // Still modified because the drag has reached the copy only; the file behind the document's
    // title does not contain it.
    EXPECT_TRUE(doc->IsModified());

    // A document of its own, outside the frame, reads the copy back. The flag checked after the
    // read shows that the file was taken as the second format and not just named like it.
    CVellumoxDoc reread;
    EXPECT_FALSE(StatusIsFailure(reread.OnOpenDocument(older)));
    EXPECT_TRUE(reread.m_bSecondFormat);
}

TEST_F(AppDocuments, ASaveAsThatFailsDeletesNothing)
{
    // The name chosen is a folder holding the user's file: the replace fails.
    const QString folder = ShellTempPath("kept_folder.vrk");
    // The folder is given a file so that it is not empty. A rename cannot replace such a folder,
    // and the file inside shows whether anything was cleared away to make room.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString inside = folder + "/theirs.vrk";
    ASSERT_TRUE(ShellWriteTwoPointDocument(inside, 2));
    const QByteArray before = ReadAll(inside);
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));
    EXPECT_FALSE(frame->SaveDocument(doc, folder));
    // One alert for the whole failed save; a second one would mean that the failure was reported
    // at two levels.
    EXPECT_EQ(ShellBoxes().size(), 1u);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(ReadAll(inside), before);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "two_points.vrk");
    // Looks in the folder that holds the target, where a save's temporary file would lie. A failed
    // replace has to remove it as a successful one does.
    EXPECT_TRUE(LeftoverTemporaries(QFileInfo(folder).path()).isEmpty());
}

TEST_F(AppDocuments, SaveCloseAndReopenKeepsTheMovedPoint)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // Moves the second point, index 1, while the other tests move the first. The new position is
    // kept before saving, to be compared with what is read back.
    Drag(View(doc), QPoint(160, 50), QPoint(120, 110));
    const RealPoint moved = PositionOf(doc, 1);
    frame->OnFileSave();
    EXPECT_TRUE(ShellBoxes().empty());
    EXPECT_FALSE(doc->IsModified());
    // The window has to be gone before the file is opened again. With the document still open,
    // Open would give a copy, and the test would not show what opening the saved file does.
    delete frame->ActiveChild()->parentWidget();
    ASSERT_EQ(frame->Children().size(), openBefore);

    CVellumoxDoc* again = Open(path);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsModified());
    EXPECT_DOUBLE_EQ(PositionOf(again, 1).x, moved.x);
    EXPECT_DOUBLE_EQ(PositionOf(again, 1).y, moved.y);
    View(again)->grab().save("shell_reopened.png");
}

TEST_F(AppDocuments, OpenedFilesEnterTheRecentFilesButCopiesDoNot)
{
    const QString other = ShellTempPath("recent_other.vrk");
    const QString bare = ShellTempPath("bare_name");
    ASSERT_TRUE(ShellWriteTwoPointDocument(other));
    ASSERT_TRUE(ShellWriteTwoPointDocument(bare));
    ASSERT_NE(Open(bare), nullptr);
    ASSERT_NE(Open(other), nullptr);
    ASSERT_NE(Open(path), nullptr);
    // The three files were opened in the order bare, other, path, so the newest-first list begins
    // with them reversed. Entries from earlier use may follow, hence the check for at least three.
    QStringList recent = CVrkDocManager::RecentFiles();
    ASSERT_GE(recent.size(), 3);
    EXPECT_EQ(recent[0], QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(recent[1], QFileInfo(other).absoluteFilePath());
    EXPECT_EQ(recent[2], QFileInfo(bare).absoluteFilePath());

    // Opened again: copies, named "... copy", which leave the list alone.
    CVellumoxDoc* copy = Open(bare);
    ASSERT_NE(copy, nullptr);
    // The file is still open from above, so this open yields a copy whose title gets " copy"
    // added.
    EXPECT_EQ(copy->GetTitle(), "bare_name copy");
    ASSERT_NE(Open(path), nullptr);
    // The whole list is compared, so the second open may neither add an entry nor move the old one
    // to the front.
    EXPECT_EQ(CVrkDocManager::RecentFiles(), recent);

    // Never more than four, each once, the newest first.
    for (const char* name : {"r1.vrk", "r2.vrk", "r3.vrk", "r4.vrk"})
        CVrkDocManager::AddRecentFile(ShellTempPath(name));
    // After the four additions the list is r4, r3, r2, r1, and the files opened before have
    // dropped off the end. Adding r2 again moves it to the front instead of entering it twice,
    // which gives r2, r4, r3, r1.
    CVrkDocManager::AddRecentFile(ShellTempPath("r2.vrk"));
    recent = CVrkDocManager::RecentFiles();
    const QStringList expected = {ShellTempPath("r2.vrk"), ShellTempPath("r4.vrk"), ShellTempPath("r3.vrk"),
                                  ShellTempPath("r1.vrk")};
    EXPECT_EQ(recent, expected);
    // An empty name is ignored; were it entered, it would push r1 out of the list.
    CVrkDocManager::AddRecentFile(QString());
    EXPECT_EQ(CVrkDocManager::RecentFiles(), expected);

    // A document saved under a new name is the newest; a web page is not.
    const QString renamed = ShellTempPath("renamed.vrk");
    // The copy had no place in the list until now. Saving it under a name makes it an ordinary
    // document with a file, and that file goes to the front.
    ASSERT_TRUE(frame->SaveDocument(copy, renamed));
    EXPECT_EQ(CVrkDocManager::RecentFiles().front(), renamed);
    // The format is set by hand and OnSaveDocument called directly, so the export runs on a
    // document that already has a path. The list must still begin with that path afterwards.
    copy->m_saveFormat = SaveFormat::kWebPage;
    copy->OnSaveDocument(ShellTempPath("renamed.htm"));
    EXPECT_EQ(CVrkDocManager::RecentFiles().front(), renamed);
}

TEST_F(AppDocuments, TheFrameTitleNamesThePage)
{
    CVellumoxDoc* one = Open(path);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->PageTitleSuffix(), "");  // one page without a name

    const QString two = ShellTempPath("titled_pages.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(two, 2));
    CVellumoxDoc* doc = Open(two);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->PageTitleSuffix(), " - 1");
    // Pages are counted from 0 here and from 1 in the title: page 1 gives " - 2". Both pages are
    // unnamed, so the number stands in for the name.
    ASSERT_EQ(GoToPage(doc->m_document, 1), kStatusOk);
    EXPECT_EQ(doc->PageTitleSuffix(), " - 2");
    Sketch* page = doc->CurrentPage();
    // The page's own pointer is kept because the name set below lives on this function's stack. It
    // has to be put back before the function returns, or the document would be left pointing at
    // memory that no longer exists.
    char* old = page->name;
    char name[] = "Proof & Notes";
    page->name = name;
    // A real name replaces the number, and its ampersand comes through single, neither doubled nor
    // dropped.
    EXPECT_EQ(doc->PageTitleSuffix(), " - Proof & Notes");
    page->name = old;
}

TEST_F(AppDocuments, TheWindowTitleCarriesThePagePart)
{
    const QString two = ShellTempPath("framed_pages.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(two, 2));
    CVellumoxDoc* doc = Open(two);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = frame->ActiveChild();
    ASSERT_EQ(child->m_pDocument, doc);
    // "[*]" is Qt's placeholder for the modified mark. It must be in the title for the window to
    // show that mark, and it comes after the page part.
    EXPECT_EQ(child->FrameTitle(), "framed_pages.vrk - 1[*]");
    // Selecting the tab takes the way a user does, instead of calling GoToPage, so this also shows
    // that the tabs move the document to the other page. Tab 1 is the second page.
    child->m_pTabs->setCurrentIndex(1);
    EXPECT_EQ(child->FrameTitle(), "framed_pages.vrk - 2[*]");
}

TEST_F(AppDocuments, TheProposedSaveNameComesFromThePathOrTheTitle)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // A document with a file proposes its full path, so the dialog starts in the right folder. The
    // copy below has a title but no file to go by.
    EXPECT_EQ(doc->ProposedSaveName(), QFileInfo(path).absoluteFilePath());
    CVellumoxDoc* copy = Open(path);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ProposedSaveName(), "two_points.vrk");  // cut before the space of "copy"
}

// Runs the open prompt, types text into its name field and presses Enter; a
// dialog still open afterwards is cancelled and reported.
QStringList OpenTyping(QWidget* parent, const QString& folder, const QString& text, bool* stayedOpen)
{
    *stayedOpen = false;
    // OnFileOpen does not return while its dialog is open, so the typing has to be queued first;
    // the timer then fires inside the dialog's own event loop. Capturing by reference works
    // because the locals live until OnFileOpen returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(folder);
        QLineEdit* field = ActiveFileNameField(dialog);
        ASSERT_NE(field, nullptr);
        RetypeField(field, text);
        // Qt's own box about a missing file, if it comes, is closed.
        QTimer::singleShot(50, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
        });
        // The timer for Qt's box has to be set before this key press. The box would run its own
        // loop inside the call, and nothing after this line would run until it was closed.
        QTest::keyClick(field, Qt::Key_Return);
        // An accepted name closes the dialog during the key press. One that is still visible has
        // refused the name and is rejected here, as otherwise OnFileOpen would wait without end.
        if (dialog->isVisible()) {
            dialog->grab().save("shell_open_dialog.png");
            *stayedOpen = true;
            dialog->reject();
        }
    });
    return CVrkDocManager::OnFileOpen(parent);
}

TEST_F(AppDocuments, TheOpenDialogFindsANameTypedWithoutItsExtension)
{
    const QString folder = ShellTempPath("typed");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(ShellWriteTwoPointDocument(folder + "/circle.vrk"));
    ASSERT_TRUE(ShellWriteTwoPointDocument(folder + "/square.vrk"));
    bool stayedOpen = false;
    // The prompt returns the completed name and also opens the file, so both the returned list and
    // the active document are checked.
    const QStringList chosen = OpenTyping(frame, folder, "circle", &stayedOpen);
    EXPECT_FALSE(stayedOpen);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(QFileInfo(chosen[0]).fileName(), "circle.vrk");
    ASSERT_NE(frame->ActiveDocument(), nullptr);
    EXPECT_EQ(frame->ActiveDocument()->GetTitle(), "circle.vrk");

    // Two names at once open both.
    const QStringList both = OpenTyping(frame, folder, "\"circle.vrk\" \"square.vrk\"", &stayedOpen);
    EXPECT_EQ(both.size(), 2);
    // The files are opened in the order typed, which leaves the last one active.
    EXPECT_EQ(frame->ActiveDocument()->GetTitle(), "square.vrk");

    // A missing name with an extension opens nothing.
    const qsizetype open = frame->Children().size();
    // "circle.txt" already has an extension, so it is not completed to circle.vrk although that
    // file is there. The dialog stays open and OpenTyping has to cancel it, which gives the empty
    // list.
    EXPECT_TRUE(OpenTyping(frame, folder, "circle.txt", &stayedOpen).isEmpty());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(frame->Children().size(), open);
}

TEST(DocManager, SaveFormatsFollowTheNameThenTheType)
{
    // Filters count from 1: document, second format, web page. They matter only where the
    // extension settles nothing, so "a" with 3 is a web page but "a.vrk" with 3 is a document.
    // Extensions are compared whole and without regard to case: "a.VK4" is recognised, while
    // "a.html" is not taken for .htm and follows its filter.
    const struct {
        const char* name;
        int filter;
        SaveFormat format;
    } cases[] = {
        {"a.vrk", 1, SaveFormat::kDocument},
        {"a.vrk", 3, SaveFormat::kDocument},
        {"a.vk4", 3, SaveFormat::kSecondFormat},  // the name decides
        {"a.VK4", 1, SaveFormat::kSecondFormat},
        {"a.htm", 1, SaveFormat::kWebPage},
        {"a", 2, SaveFormat::kSecondFormat},
        {"a", 3, SaveFormat::kWebPage},
        {"a", 1, SaveFormat::kDocument},
        {"/x.htm/a.vrk", 1, SaveFormat::kDocument},  // the file's name, not the folder's
        {"/x.vk4/a", 1, SaveFormat::kDocument},
        {"a.html", 1, SaveFormat::kDocument},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVrkDocManager::SaveFormatFor(c.name, c.filter), c.format) << c.name << " " << c.filter;
    EXPECT_EQ(CVrkDocManager::OpenFilters().front(), "Planimond Files (*.vrk *.vk4)");
    // These three entries stand in the order of the filter numbers that SaveFormatFor expects. A
    // new or moved entry would change what a number means there; index 2 in this list is filter 3.
    EXPECT_EQ(CVrkDocManager::SaveFilters().size(), 3);
    EXPECT_EQ(CVrkDocManager::SaveFilters()[2], "HTML/Corvanet Document (*.htm)");
}

TEST(DocManager, ANameWithoutExtensionIsFoundByThePatterns)
{
    QTemporaryDir dir;
    WriteAll(dir.filePath("circle.vk4"), "x");
    WriteAll(dir.filePath("both.vrk"), "x");
    WriteAll(dir.filePath("both.vk4"), "x");
    const QStringList patterns = {"*.vrk", "*.vk4"};
    const struct {
        const char* name;
        const char* found;  // empty: nothing is found
    } cases[] = {
        {"circle", "circle.vk4"},
        {"both", "both.vrk"},  // the patterns in order
        {"missing", ""},
        {"circle.txt", ""},    // has an extension: refused as typed
        {"both.vrk", ""},      // exists as typed
    };
    for (const auto& c : cases) {
        // The folder is part of the name passed in, and the result carries it too, so the expected
        // value is built with the same folder.
        const QString found = CVrkDocManager::FindWithPatterns(dir.filePath(c.name), patterns);
        // The first character of the expected name decides: an empty string in the table stands
        // for an empty result.
        EXPECT_EQ(found, *c.found ? dir.filePath(c.found) : QString()) << c.name;
    }
    // Such patterns contain no fixed extension that could be added to a name, so nothing is found
    // even though circle.vk4 is in the folder.
    EXPECT_EQ(CVrkDocManager::FindWithPatterns(dir.filePath("circle"), {"*", "*.*"}), QString());
}

TEST_F(AppDocuments, TheQuitRequestClosesTheMainWindowUnlessTheUserCancels)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(40, 50), QPoint(60, 70));
    // The checks below read the frame's visibility, so it has to be visible before the first
    // request.
    frame->show();

    // Cancel at the save question: everything stays.
    const MessageBoxHook old = TheApp().SetMessageBoxHook([](const ShellMessage&) { return QMessageBox::Cancel; });
    // This only records the request; HandleQuitRequest takes it up later. Its result tells whether
    // the program is really to end, so a cancelled close gives false.
    CoreRequestQuit(0, 1);
    EXPECT_FALSE(TheApp().HandleQuitRequest());
    int32_t save = 0;
    int32_t value = 0;
    // The cancelled request has been used up. If it stayed pending, the save question would come
    // back as soon as requests were looked at again.
    EXPECT_EQ(CoreQuitRequested(&save, &value), 0);  // answered once
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->Children().contains(frame->ActiveChild()));
    EXPECT_TRUE(doc->IsModified());

    TheApp().SetMessageBoxHook(old);  // answers No: close without saving
    EXPECT_FALSE(TheApp().HandleQuitRequest());  // nothing pending
    CoreRequestQuit(0, 1);
    // A new request is needed because the first was spent by the cancel. This time nothing holds
    // the close back.
    EXPECT_TRUE(TheApp().HandleQuitRequest());
    EXPECT_FALSE(frame->isVisible());
    // The closed child windows are waiting for deferred deletion, which normally happens on return
    // to the event loop. The test does not get there, so the deletions are carried out here; until
    // then the frame would still list its children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->Children().isEmpty());
    frame->show();
}

TEST(OpenRequest, ReadsOnlyWellFormedRequests)
{
    // The second path has a space and a character outside ASCII, which takes two bytes in UTF-8. A
    // length counted in characters instead of bytes would fail here.
    const QStringList files = {"/home/u/a.vrk", "/tmp/caf\u00e9 b.vrk"};
    const QByteArray good = MakeOpenRequest(files);
    ASSERT_FALSE(good.isEmpty());
    // Writes the number in four bytes, lowest first: 5 becomes 05 00 00 00.
    auto u32 = [](uint32_t v) {
        QByteArray out;
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return out;
    };
    // A request is "PMOP", a count, and for each path a length and that many bytes. good.left(10)
    // therefore ends two bytes into the first length. Incomplete means that more bytes could still
    // make the request good; bad means that none could. This is why an oversized length or count
    // is bad at once, without waiting for its bytes. The row with the NUL gives its size, since
    // the literal would otherwise end there.
    const struct {
        const char* what;
        QByteArray bytes;
        OpenRequestParse result;
    } cases[] = {
        {"whole", good, OpenRequestParse::kComplete},
        {"none", "PMOP" + u32(0), OpenRequestParse::kComplete},
        {"empty", QByteArray(), OpenRequestParse::kIncomplete},
        {"magic begun", "PM", OpenRequestParse::kIncomplete},
        {"cut in a path", good.left(good.size() - 3), OpenRequestParse::kIncomplete},
        {"cut in a length", good.left(10), OpenRequestParse::kIncomplete},
        {"other magic", "GET / HTTP/1.1\r\n", OpenRequestParse::kBad},
        {"trailing", good + "x", OpenRequestParse::kBad},
        {"too many", "PMOP" + u32(kOpenRequestMaxFiles + 1), OpenRequestParse::kBad},
        {"too long", "PMOP" + u32(1) + u32(kOpenRequestMaxPathBytes + 1), OpenRequestParse::kBad},
        {"huge length", "PMOP" + u32(1) + u32(0xFFFFFFFFu), OpenRequestParse::kBad},
        {"zero length", "PMOP" + u32(1) + u32(0), OpenRequestParse::kBad},
        {"relative", "PMOP" + u32(1) + u32(5) + "a.vrk", OpenRequestParse::kBad},
        {"NUL", "PMOP" + u32(1) + u32(4) + QByteArray("/a\0b", 4), OpenRequestParse::kBad},
        {"not UTF-8", "PMOP" + u32(1) + u32(3) + "/\xff\xfe", OpenRequestParse::kBad},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that the check below proves something: a parser that left the list
        // alone on failure would hand back "stale".
        QStringList paths = {"stale"};
        EXPECT_EQ(ParseOpenRequest(c.bytes, &paths), c.result) << c.what;
        if (c.result != OpenRequestParse::kComplete) {
            EXPECT_TRUE(paths.isEmpty()) << c.what;
        }
    }
    QStringList paths;
    ASSERT_EQ(ParseOpenRequest(good, &paths), OpenRequestParse::kComplete);
    EXPECT_EQ(paths, files);
    // The writer keeps the same rules as the reader and returns an empty request when it cannot
    // keep them, instead of bytes that the running copy would refuse.
    EXPECT_TRUE(MakeOpenRequest({"relative.vrk"}).isEmpty());
    // The slash in front makes the path one byte longer than the limit, the smallest size that
    // must be refused.
    EXPECT_TRUE(MakeOpenRequest({QString(kOpenRequestMaxPathBytes, 'a').prepend('/')}).isEmpty());
}

// Runs a client in a thread of its own while this thread serves the socket.
template <typename Client>
void RunClient(Client client, const std::atomic<bool>& done)
{
    // The client uses blocking socket calls, while the running copy needs this thread's event loop
    // to accept and answer. In a single thread each would wait for the other.
    std::thread thread(client);
    // qWaitFor keeps the event loop turning while it waits. The client has to set done however it
    // ends, or these five seconds run out and the test fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    // The client's lambda refers to locals of the caller, so the thread has to end before this
    // returns. Destroying a thread that was not joined would also end the whole program.
    thread.join();
}

TEST(SingleInstance, ASecondStartHandsItsFilesToTheRunningCopy)
{
    QTemporaryDir dir;
    const QString socketPath = dir.filePath("copy.socket");
    QList<QStringList> received;
    CSingleInstance running([&](const QStringList& paths) { received.append(paths); }, socketPath);
    ASSERT_TRUE(running.Listen());
    // Only the user may reach the socket.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    // A single permission bit for the group or for others is enough to fail.
    EXPECT_FALSE(QFileInfo(socketPath).permissions() & others);

    const QStringList files = {"/tmp/one.vrk", "/tmp/two.vrk"};
    // Written in the client's thread and read in this one, hence atomic.
    std::atomic<bool> done = false;
    std::atomic<bool> forwarded = false;
    RunClient(
        [&] {
            const CSingleInstance second([](const QStringList&) {}, socketPath);
            // True means that the running copy answered, which is what lets the second start leave
            // its files to it. It has to be stored before done, because done releases the waiting
            // thread.
            forwarded = second.ForwardToRunningCopy(files);
            done = true;
        },
        done);
    EXPECT_TRUE(forwarded);
    // Taken once the second start has closed its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 2000));
    EXPECT_EQ(received[0], files);

    // Anything else is dropped unanswered and opens nothing.
    for (const QByteArray& junk : {QByteArray("GET / HTTP/1.0\r\n\r\n"), QByteArray("PMOP\x01\0\0\0\x05\0\0\0a.vrk", 17)}) {
        // The second request has the right magic and lengths, 4 + 4 + 4 + 5 = 17 bytes, but its
        // path is relative. The first fails at its opening bytes, so a refusal is tried at both
        // ends of the parser.
        done = false;
        std::atomic<bool> answered = false;
        RunClient(
            [&] {
                QLocalSocket socket;
                socket.connectToServer(socketPath);
                if (socket.waitForConnected(2000)) {
                    socket.write(junk);
                    socket.waitForBytesWritten(2000);
                    // Silence can only be shown by waiting, so the full second passes unless the
                    // running copy drops the connection earlier.
                    answered = socket.waitForReadyRead(1000) && socket.bytesAvailable() > 0;
                }
                done = true;
            },
            done);
        EXPECT_FALSE(answered);
    }
    EXPECT_EQ(received.size(), 1);

    // A second copy cannot take the socket while the first one answers.
    CSingleInstance rival([](const QStringList&) {}, socketPath);
    // Taking over the socket would cut the first copy off from later starts, so Listen has to fail
    // instead of replacing it.
    EXPECT_FALSE(rival.Listen());
}

TEST(SingleInstance, NoRunningCopyTakesNothing)
{
    QTemporaryDir dir;
    const CSingleInstance alone([](const QStringList&) {}, dir.filePath("none.socket"));
    // With nobody at the socket the forward reports false, and the caller knows that it has to
    // open the files itself.
    EXPECT_FALSE(alone.ForwardToRunningCopy({"/tmp/a.vrk"}, 200));
}

// Connects and sends the pieces one after the other, each in a read of its
// own; before the piece numbered waitBefore the running copy's answer is
// awaited. Then the client closes. True when the running copy answered.
bool SendInPieces(const QString& socketPath, const QList<QByteArray>& pieces, qsizetype waitBefore = -1)
{
    std::atomic<bool> done = false;
    std::atomic<bool> answered = false;
    RunClient(
        [&] {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            // Done is set on this way out as well; otherwise RunClient would wait its full time
            // for a client that has already ended.
            if (!socket.waitForConnected(2000)) {
                done = true;
                return;
            }
            // The running copy may drop the connection at a bad piece. The state is checked before
            // each write, so the remaining pieces are then not sent.
            for (qsizetype i = 0; i < pieces.size() && socket.state() == QLocalSocket::ConnectedState; ++i) {
                // Pieces count from 0. With {good, "x"} and waitBefore 1, the whole request goes
                // out first, the answer is awaited, and "x" follows it.
                if (i == waitBefore)
                    answered = socket.waitForReadyRead(2000);
                socket.write(pieces[i]);
                socket.waitForBytesWritten(2000);
                // Without a pause the system could join neighbouring pieces, and the running copy
                // would see them in one read.
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            // No piece waited for the answer, so it is looked for after the last one. Where a
            // piece did wait, the result is already recorded and must not be overwritten.
            if (waitBefore < 0 && socket.state() == QLocalSocket::ConnectedState)
                answered = socket.waitForReadyRead(300);
            socket.disconnectFromServer();
            // The disconnect may already be complete after the call above, and waiting on an
            // unconnected socket is an error in Qt. If data is still to be sent, the wait lets it
            // go out.
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(2000);
            done = true;
        },
        done);
    return answered;
}

// A request is judged on everything sent before the close, however the bytes
// arrive: a whole request in pieces is taken, and more bytes after it make it
// bad whether they come with it, after the answer or later.
TEST(SingleInstance, ARequestIsJudgedTheSameHoweverItsBytesArrive)
{
    QTemporaryDir dir;
    const QString socketPath = dir.filePath("copy.socket");
    QList<QStringList> received;
    CSingleInstance running([&](const QStringList& paths) { received.append(paths); }, socketPath);
    ASSERT_TRUE(running.Listen());
    const QStringList files = {"/tmp/one.vrk", "/tmp/two.vrk"};
    const QByteArray good = MakeOpenRequest(files);
    // One piece per byte. The request is 8 + 2 * (4 + 12) = 40 bytes, so at 15 ms each the sending
    // takes about 0.6 seconds, well within RunClient's limit.
    QList<QByteArray> bytes;
    for (const char c : good)
        bytes.append(QByteArray(1, c));
    // good.left(15) covers the count and the first length, 12 bytes, and three bytes of the first
    // path. In the rows with waitBefore 1 the running copy has already answered when the extra
    // bytes arrive, so these show that an answer alone does not yet deliver the files.
    const struct {
        const char* what;
        QList<QByteArray> pieces;
        qsizetype waitBefore;
        bool taken;
    } cases[] = {
        {"whole", {good}, -1, true},
        {"byte by byte", bytes, -1, true},
        {"cut in a path", {good.left(15), good.mid(15)}, -1, true},
        {"more bytes with it", {good + "x"}, -1, false},
        {"more bytes later", {good, "x"}, -1, false},
        {"more bytes after the answer", {good, "x"}, 1, false},
        {"the request twice", {good, good}, 1, false},
        {"cut short", {good.left(good.size() - 1)}, -1, false},
    };
    for (const auto& c : cases) {
        received.clear();
        // The result is not used: a request may be answered and still turn bad through later
        // bytes. What counts is whether files were delivered.
        SendInPieces(socketPath, c.pieces, c.waitBefore);
        if (c.taken) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 2000)) << c.what;
        } else {
            // A delivery that must not happen gives nothing to wait for, so a fixed time is
            // allowed in which a wrong one would show up.
            QTest::qWait(200);
        }
        ASSERT_EQ(received.size(), c.taken ? 1 : 0) << c.what;
        if (c.taken) {
            EXPECT_EQ(received[0], files) << c.what;
        }
    }
}

// Sets an environment variable (or unsets it for a null value) for the scope.
class EnvironmentScope {
public:
    // The old value is taken in the initialisers, before the body changes the variable. Whether it
    // was set is kept separately, because qgetenv gives empty bytes both for an unset variable and
    // for an empty one.
    EnvironmentScope(const char* name, const QString& value) : m_name(name), m_saved(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name))
    {
        // Null and empty differ here: QString() removes the variable, while "" would set it to
        // nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~EnvironmentScope()
    {
        if (m_was)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly after a later scope had changed
    // it.
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    // Only the pointer is kept, so the name has to outlive the scope; the tests pass string
    // literals.
    const char* m_name;
    QByteArray m_saved;
    bool m_was;
};

// StartAsOtherUser gives the same number to setpriv as text, so the two have to be changed
// together.
constexpr uid_t kOtherUser = 65534;

// A folder that every user may write into, as the shared temporary folder is.
class SharedFolder {
public:
    // QTemporaryDir makes a folder for its owner alone, so it has to be opened for the other user
    // to create files in it. The leading 1 is the sticky bit: everyone may add entries, but users
    // without special rights cannot remove or rename those of others.
    SharedFolder() : m_dir(QDir::tempPath() + "/shared-XXXXXX") { chmod(QFile::encodeName(m_dir.path()).constData(), 01777); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The socket peer run as another user; false where this test cannot switch.
bool StartAsOtherUser(QProcess* process, const QStringList& arguments)
{
    // Only root can change to another user, and setpriv does the change. Both are checked first,
    // so the tests can skip where either is lacking.
    if (geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        return false;
    // The group is changed and the extra groups are dropped along with the user. Otherwise the
    // peer might still reach files through a group of the user who runs the test.
    process->start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", PLANIMOND_SOCKET_PEER} + arguments);
    return process->waitForStarted(5000);
}

void WaitForEnd(QProcess* process)
{
    // Waits with the event loop running, not with waitForFinished: the running copy under test
    // lives in this thread and has to serve the peer meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, 10000));
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
}

TEST(SingleInstance, TheSocketIsOnlyEverInAFolderOfTheUsersOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making folders of another user needs root";
    const SharedFolder shared;
    const QString uid = QString::number(geteuid());
    const QString socketName = "planimond-" + uid + ".socket";
    const QString ownFolder = shared.FilePath("planimond-" + uid);
    QTemporaryDir runtime;
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    QTemporaryDir open;
    ASSERT_EQ(chmod(QFile::encodeName(open.path()).constData(), 0755), 0);
    QTemporaryDir theirs;
    ASSERT_EQ(chown(QFile::encodeName(theirs.path()).constData(), kOtherUser, kOtherUser), 0);
    // The link leads to the private folder that the first case accepts, so a refusal can only come
    // from the link itself.
    const QString linked = shared.FilePath("runtime-link");
    ASSERT_TRUE(QFile::link(runtime.path(), linked));

    enum class Own { kNone, kTheirs, kLink, kOpen };
    const struct {
        const char* what;
        QString runtime;  // null: unset
        Own own;          // what is already at the folder of the user's own name
        QString expected;
    } cases[] = {
        {"a private runtime folder", runtime.path(), Own::kNone, QDir(runtime.path()).filePath(socketName)},
        {"no runtime folder: one is made", QString(), Own::kNone, QDir(ownFolder).filePath(socketName)},
        {"a runtime folder others may read", open.path(), Own::kNone, QDir(ownFolder).filePath(socketName)},
        {"a runtime folder of another user", theirs.path(), Own::kNone, QDir(ownFolder).filePath(socketName)},
        {"a runtime folder through a link", linked, Own::kNone, QDir(ownFolder).filePath(socketName)},
        {"a relative runtime folder", "run", Own::kNone, QDir(ownFolder).filePath(socketName)},
        {"the name taken by another user", QString(), Own::kTheirs, QString()},
        {"the name a link", QString(), Own::kLink, QString()},
        {"the name open to others", QString(), Own::kOpen, QString()},
    };
    const QByteArray own = QFile::encodeName(ownFolder);
    for (const auto& c : cases) {
        // Removes what the last case left: unlink takes a link, rmdir a folder, and the call that
        // does not fit simply fails. rmdir works only on an empty folder, so a socket left behind
        // would make the next setup fail at the assertion below.
        unlink(own.constData());
        rmdir(own.constData());
        // True only if the setup for this case worked step by step; a half-made folder would test
        // something else. The open folder gets its mode from chmod because mkdir's mode is reduced
        // by the process's umask.
        const bool made = c.own == Own::kNone ||
                          (c.own == Own::kLink && symlink(QFile::encodeName(runtime.path()).constData(), own.constData()) == 0) ||
                          (c.own == Own::kTheirs && mkdir(own.constData(), 0700) == 0 &&
                           chown(own.constData(), kOtherUser, kOtherUser) == 0) ||
                          (c.own == Own::kOpen && mkdir(own.constData(), 0700) == 0 && chmod(own.constData(), 0755) == 0);
        ASSERT_TRUE(made) << c.what;
        // Both variables have to be in place before the path is asked for. TMPDIR leads the
        // fallback into the shared folder, so the folder named after the user is looked for here
        // and not in the system's real temporary folder.
        const EnvironmentScope tmp("TMPDIR", shared.Path());
        const EnvironmentScope run("XDG_RUNTIME_DIR", c.runtime);
        const QString socketPath = SingleInstanceSocketPath();
        // Two outcomes are possible when the runtime folder is refused: a free name gives a new
        // folder in the shared one, and a taken name gives an empty path. The program does not try
        // a further name.
        EXPECT_EQ(socketPath, c.expected) << c.what;
        if (!socketPath.isEmpty()) {
            EXPECT_TRUE(IsPrivateFolder(QFileInfo(socketPath).path())) << c.what;
        }
        // Without a folder there is no single instance.
        CSingleInstance instance([](const QStringList&) {}, socketPath);
        EXPECT_EQ(instance.Listen(), !socketPath.isEmpty()) << c.what;
    }
    unlink(own.constData());
    rmdir(own.constData());
}

// Another user listening where the socket used to be, or anywhere a second
// start is sent, receives nothing, and the second start goes on by itself.
TEST(SingleInstance, ASecondStartSendsNothingToAnotherUsersListener)
{
    const SharedFolder shared;
    const QString socketPath = shared.FilePath("planimond.socket");
    const QString heard = shared.FilePath("heard");
    QProcess listener;
    if (!StartAsOtherUser(&listener, {"listen", socketPath, heard}))
        GTEST_SKIP() << "running as another user needs root and setpriv";
    // The peer reports through this file that it is listening. Without the wait the forward could
    // fail just because no socket was there yet, and the test would pass without having met the
    // listener.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(heard + ".ready"); }, 5000));

    const CSingleInstance second([](const QStringList&) {}, socketPath);
    EXPECT_FALSE(second.ForwardToRunningCopy({"/home/user/private.vrk"}));
    WaitForEnd(&listener);
    // ReadAll also gives nothing for a missing file, so the existence is checked first. Together
    // the two checks say that a connection was made and carried no bytes.
    EXPECT_TRUE(QFileInfo::exists(heard)) << "the listener was reached and closed on";
    EXPECT_TRUE(ReadAll(heard).isEmpty()) << ReadAll(heard).toStdString();

    // Nor does the program look for a running copy there.
    const EnvironmentScope tmp("TMPDIR", shared.Path());
    const EnvironmentScope run("XDG_RUNTIME_DIR", QString());
    EXPECT_NE(SingleInstanceSocketPath(), socketPath);
}

// A request from another user that reaches the socket (here the test opens
// the socket to everyone) is neither answered nor acted on.
TEST(SingleInstance, TheRunningCopyTakesNoRequestFromAnotherUser)
{
    const SharedFolder shared;
    const QString socketPath = shared.FilePath("copy.socket");
    QList<QStringList> received;
    CSingleInstance running([&](const QStringList& paths) { received.append(paths); }, socketPath);
    ASSERT_TRUE(running.Listen());
    // Connecting needs write permission on the socket file, which the other user does not normally
    // have. With it granted, the refusal has to come from the running copy itself.
    ASSERT_EQ(chmod(QFile::encodeName(socketPath).constData(), 0777), 0);
    const QString request = shared.FilePath("request");
    // A well-formed request with an absolute path, which would be accepted from this user. Its
    // content therefore gives no reason to refuse it, and the sender is all that is left.
    WriteAll(request, MakeOpenRequest({"/tmp/planted.vrk"}));
    const QString answer = shared.FilePath("answer");
    QProcess sender;
    if (!StartAsOtherUser(&sender, {"send", socketPath, request, answer}))
        GTEST_SKIP() << "running as another user needs root and setpriv";
    WaitForEnd(&sender);
    // Checked before the empty results below, which would also come about if the peer had failed
    // to connect.
    EXPECT_EQ(sender.exitCode(), 0) << "the sender reached the socket";
    // Leaves time for a wrongly accepted request to be delivered, as the files are handed on only
    // after the sender has closed.
    QTest::qWait(200);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(ReadAll(answer).isEmpty()) << "no answer";

    // The same request of this user is taken.
    EXPECT_TRUE(SendInPieces(socketPath, {ReadAll(request)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 2000));
}

}  // namespace
