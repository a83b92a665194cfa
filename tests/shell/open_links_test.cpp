// A link to a local file that is not the program's own asks the user once,
// not once in the link resolver and again in the platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>

#include "core/base/memory.h"
#include "core/files/links.h"
#include "platform/qt/code_page.h"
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

// help: addresses resolve in the help folder beside the program; without one
// they fail with the resolver's status.
TEST(HelpFolder, IsFoundBesideTheProgram)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/Planimond Help";
    QDir(folder).removeRecursively();
    EXPECT_EQ(GetHelpFolder(), nullptr);
    ASSERT_TRUE(QDir().mkpath(folder));
    char* found = GetHelpFolder();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), CodePageFromQString(folder) + "/");
    MemFree(found);
    QDir(folder).removeRecursively();
}
