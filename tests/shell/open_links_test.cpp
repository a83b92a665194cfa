// A link to a local file that is not the program's own asks the user once,
// not once in the link resolver and again in the platform; help pages are
// looked for in the help folder, which the user is asked for while missing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QObject>
#include <QTimer>

#include <utility>

#include "core/base/memory.h"
#include "core/files/links.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_open.h"
#include "shell_fixture.h"

namespace {

int gAsked = 0;

QMessageBox::StandardButton AnswerYes(const ShellMessage&)
{
    ++gAsked;
    return QMessageBox::Yes;
}

TEST_F(ShellTest, ALinkToAnUnsafeLocalFileAsksOnce)
{
    const QString data = ShellTempPath("data.bin");
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // Files go to a receiver without the method: nothing is started, and
    // the opening fails.
    QObject receiver;
    QDesktopServices::setUrlHandler("file", &receiver, "noSuchMethod");
    const MessageBoxHook hook = TheApp().SetMessageBoxHook(AnswerYes);
    gAsked = 0;
    const std::string address = "file://" + CodePageFromQString(data);
    EXPECT_EQ(UrlOpen(nullptr, nullptr, address.c_str()), kStatusUrlNotOpened);
    EXPECT_EQ(gAsked, 1);
    TheApp().SetMessageBoxHook(hook);
    QDesktopServices::unsetUrlHandler("file");
}

}  // namespace

constexpr const char* kLocateHelp = "Please locate the folder named Planimond Help.";

// help: addresses resolve in the help folder where the program looks for it;
// while there is none the user is asked where it is, and Cancel leaves none.
TEST(HelpFolder, IsFoundWhereTheProgramLooksOrAskedFor)
{
    const QString root = ShellTempPath("help root");
    const QString folder = root + "/Planimond Help";
    QDir(folder).removeRecursively();
    HelpFolderSetSearchRoots({root});
    {
        const FolderChooserAnswer cancel{QString()};
        EXPECT_EQ(GetHelpFolder(), nullptr);
        EXPECT_EQ(cancel.Captions(), QStringList{kLocateHelp});
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    const FolderChooserAnswer none{QString()};
    char* found = GetHelpFolder();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), CodePageFromQString(folder) + "/");
    MemFree(found);
    EXPECT_TRUE(none.Captions().isEmpty()) << "found without asking";
    QDir(root).removeRecursively();
    HelpFolderSetSearchRoots({});
}

// The Help menu's first topic with no help folder where the program looks:
// the folder the user shows is where the page is looked for, and is kept.
TEST(HelpFolder, TheFolderShownForAHelpTopicIsKept)
{
    HelpFolderSetSearchRoots({ShellTempPath("no help root")});
    const QString shown = ShellTempPath("shown help");
    ASSERT_TRUE(QDir().mkpath(shown));
    QAction* topic = nullptr;
    for (QAction* item : TheApp().m_pMainWnd->menuBar()->actions())
        if (item->menu() && item->text() == "&Help")
            topic = item->menu()->actions().value(0);
    ASSERT_NE(topic, nullptr);
    ASSERT_EQ(topic->text(), "Planimond &Help");
    ShellBoxesClear();
    {
        const FolderChooserAnswer answer{shown};
        topic->trigger();
        EXPECT_EQ(answer.Captions(), QStringList{kLocateHelp});
    }
    // The page was looked for there: the test platform has no browser to show it in.
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].text, "That URL cannot be opened in a browser.");
    const FolderChooserAnswer none{QString()};
    char* found = GetHelpFolder();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), CodePageFromQString(shown) + "/");
    MemFree(found);
    EXPECT_TRUE(none.Captions().isEmpty());
    QDir(shown).removeRecursively();
    HelpFolderSetSearchRoots({});
    ShellBoxesClear();
}
