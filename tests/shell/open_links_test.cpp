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

// Answers the folder chooser whenever one comes while it lives: records its
// caption and chooses the folder by typing it, or cancels for an empty one.
class FolderChooserAnswer {
public:
    explicit FolderChooserAnswer(QString folder) : m_folder(std::move(folder))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_captions.append(dialog->windowTitle());
            dialog->grab().save("screens/help_folder_chooser.png");
            QLineEdit* field = m_folder.isEmpty() ? nullptr : ActiveFileNameField(dialog);
            if (!field) {
                dialog->reject();
                return;
            }
            RetypeField(field, m_folder);
            if (QWidget* completion = QApplication::activePopupWidget())
                completion->hide();
            QTest::keyClick(field, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        m_timer.start(5);
    }
    const QStringList& Captions() const { return m_captions; }

private:
    QString m_folder;
    QTimer m_timer;
    QStringList m_captions;
};

constexpr const char* kLocateHelp = "Please locate the folder named Planimond Help.";

// help: addresses resolve in the help folder beside the program; while there
// is none the user is asked where it is, and Cancel leaves none.
TEST(HelpFolder, IsFoundBesideTheProgramOrAskedFor)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/Planimond Help";
    QDir(folder).removeRecursively();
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
    QDir(folder).removeRecursively();
}

// The Help menu's first topic with no help folder beside the program: the
// folder the user shows is where the page is looked for, and is kept.
TEST(HelpFolder, TheFolderShownForAHelpTopicIsKept)
{
    QDir(QCoreApplication::applicationDirPath() + "/Planimond Help").removeRecursively();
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
    ShellBoxesClear();
}
