// The help folder: every topic's address leads to a page, every link of the
// pages leads to a page of the folder and every page is reached from the
// first one; Help > Planimond Help and its other items, F1 in the main
// window and F1 in a dialog and in a sheet open their page with the desktop's
// handler, here a text browser that stands for the desktop's browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <array>
#include <string>

#include "core/base/memory.h"
#include "core/files/links.h"
#include "core/interaction/help_topics.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_open.h"
#include "shell_fixture.h"

namespace {

const QString kHelpFolder = QStringLiteral(PLANIMOND_HELP_SOURCE);

QString ReadPage(const QString& name)
{
    QFile file(kHelpFolder + '/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The targets of a page's href and src attributes.
QStringList LinksOf(const QString& page)
{
    static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    QStringList links;
    for (auto match = link.globalMatch(page); match.hasNext();)
        links << match.next().captured(1);
    return links;
}

// The page a help: address resolves to, as a local file name; empty when it
// does not resolve to a file: address.
QString ResolvedFile(const char* address)
{
    StatusCode status = 0;
    char* url = UrlResolve(nullptr, nullptr, address, &status);
    if (!url)
        return {};
    const QUrl resolved(CodePageToQString(url));
    MemFree(url);
    return resolved.isLocalFile() ? resolved.toLocalFile() : QString();
}

class HelpTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        HelpFolderSetSearchRoots({QFileInfo(kHelpFolder).path()});
        QDesktopServices::setUrlHandler("file", &browser, "setSource");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        HelpFolderSetSearchRoots({});
        ShellTest::TearDown();
    }

    // The page the handler was asked to show last, and forgets it.
    QString Shown()
    {
        const QUrl url = browser.source();
        browser.setSource(QUrl());
        return url.isLocalFile() && QFileInfo(url.toLocalFile()).path() == kHelpFolder ? url.fileName() : url.toString();
    }

    // Runs drive on the modal dialog that trigger opens; drive closes it.
    static void OnModal(QAction* trigger, const std::function<void(QWidget*)>& drive)
    {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            driven = true;
            drive(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
                dialog->reject();
        });
        trigger->trigger();
        EXPECT_TRUE(driven) << "the dialog opened";
    }

    QTextBrowser browser;
};

TEST_F(HelpTest, EveryTopicsAddressLeadsToAPage)
{
    for (int32_t topic = 1; topic < kHelpTopicCount; ++topic) {
        SCOPED_TRACE(topic);
        std::array<char, kHelpUrlSize> address{};
        HelpTopicUrl(topic, address.data(), static_cast<int32_t>(address.size()));
        ASSERT_TRUE(std::string(address.data()).starts_with("help://")) << address.data();
        const QString file = ResolvedFile(address.data());
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        EXPECT_EQ(QFileInfo(file).path(), kHelpFolder);
    }
}

// Plain pages: no script, a title, links only to files of the folder, and
// every page reached from the first.
TEST_F(HelpTest, EveryLinkLeadsToAPageAndEveryPageIsReachedFromTheFirst)
{
    const QStringList pages = QDir(kHelpFolder).entryList({"*.htm"}, QDir::Files);
    ASSERT_GE(pages.size(), 40);
    QSet<QString> reached = {"hHome.htm"};
    QStringList queue = {"hHome.htm"};
    while (!queue.isEmpty()) {
        const QString name = queue.takeFirst();
        SCOPED_TRACE(name.toStdString());
        const QString page = ReadPage(name);
        ASSERT_FALSE(page.isEmpty());
        EXPECT_FALSE(page.contains("<script", Qt::CaseInsensitive));
        EXPECT_TRUE(page.contains("<title>"));
        for (const QString& link : LinksOf(page)) {
            EXPECT_FALSE(link.contains(':') || link.startsWith('/')) << "a link out of the folder: " << link.toStdString();
            EXPECT_TRUE(QFileInfo(kHelpFolder + '/' + link).isFile()) << link.toStdString();
            if (link.endsWith(".htm") && !reached.contains(link)) {
                reached.insert(link);
                queue << link;
            }
        }
    }
    for (const QString& name : pages)
        EXPECT_TRUE(reached.contains(name)) << name.toStdString() << " is not reached from the first page";
}

TEST_F(HelpTest, TheProgramInTheBuildFolderFindsThePagesBesideIt)
{
    HelpFolderSetSearchRoots({QStringLiteral(PLANIMOND_PROGRAM_FOLDER)});
    char* found = GetHelpFolder();
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(QFileInfo(CodePageToQString(found) + "hHome.htm").isFile());
    MemFree(found);
}

// Installed, the pages are in the data folder beside the program's folder
// (share/planimond beside bin); one beside the program comes first.
TEST_F(HelpTest, AnInstalledProgramFindsThePagesInItsDataFolder)
{
    HelpFolderSetSearchRoots({});
    const QString program = QCoreApplication::applicationDirPath();
    const QString data = QDir::cleanPath(program + "/../share/planimond/Planimond Help");
    const QString beside = program + "/Planimond Help";
    ASSERT_FALSE(QFileInfo::exists(beside));
    ASSERT_FALSE(QFileInfo::exists(program + "/../share")) << "the test makes and removes it";
    ASSERT_TRUE(QDir().mkpath(data));
    char* found = GetHelpFolder();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(CodePageToQString(found), data + '/');
    MemFree(found);
    ASSERT_TRUE(QDir().mkpath(beside));
    // The folder found is kept while it exists: the next start looks afresh.
    HelpFolderSetSearchRoots({});
    found = GetHelpFolder();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(CodePageToQString(found), beside + '/');
    MemFree(found);
    QDir(beside).removeRecursively();
    QDir(QDir::cleanPath(program + "/../share")).removeRecursively();
}

TEST_F(HelpTest, HelpMenuItemsOpenTheirPages)
{
    QMenu* help = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == "&Help")
            help = a->menu();
    ASSERT_NE(help, nullptr);
    const struct {
        const char* item;
        const char* page;
    } cases[] = {
        {"Planimond &Help", "hHome.htm"},
        {"&Menus", "hMenu.htm"},
        {"&Tables", "hTables.htm"},
        {"&Preferences", "hPreferences.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* item = nullptr;
        for (QAction* a : help->actions())
            if (a->text() == c.item)
                item = a;
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(Shown(), c.page);
    }
    browser.setSource(QUrl::fromLocalFile(kHelpFolder + "/hHome.htm"));
    browser.resize(640, 560);
    QDir().mkpath("screens");
    browser.grab().save("screens/help_home.png");
    EXPECT_EQ(browser.documentTitle(), "Planimond Help - Planimond Help");
}

TEST_F(HelpTest, F1InTheMainWindowOpensTheFirstPage)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    QWidget* window = View(doc)->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    View(doc)->setFocus();
    QTest::keyClick(View(doc), Qt::Key_F1);
    EXPECT_EQ(Shown(), "hHome.htm");
}

TEST_F(HelpTest, F1OverAnItemOfAnOpenMenuOpensTheMenusPage)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    QMenu* edit = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == "&Edit")
            edit = a->menu();
    ASSERT_NE(edit, nullptr);
    edit->popup(frame->mapToGlobal(QPoint(20, 40)));
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->isVisible(); }));
    QAction* item = nullptr;
    for (QAction* a : edit->actions())
        if (!a->isSeparator() && a->isEnabled() && !item)
            item = a;
    ASSERT_NE(item, nullptr);
    edit->setActiveAction(item);
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(Shown(), "hMenu.htm");
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(HelpTest, F1InADialogAndInASheetOpensItsPage)
{
    ASSERT_NE(Open(path), nullptr);
    frame->UpdateCommandStates();
    const struct {
        int32_t command;
        const char* page;
    } cases[] = {
        {CMD_DOCUMENT_OPTIONS, "hDocumentOptions.htm"},
        {CMD_PREFERENCES, "hUnitsPreferences.htm"},  // the sheet's first page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        QAction* item = CommandItem(c.command);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        QString shown;
        OnModal(item, [&](QWidget* dialog) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused && focused->window() == dialog ? focused : dialog, Qt::Key_F1);
            shown = Shown();
        });
        EXPECT_EQ(shown, c.page);
    }
}

// Without a help folder, and none shown when asked for, a topic reports the
// resolver's alert and opens nothing.
TEST_F(HelpTest, WithoutAHelpFolderNothingOpens)
{
    HelpFolderSetSearchRoots({ShellTempPath("no help here")});
    const FolderChooserAnswer cancel{QString()};
    EXPECT_EQ(HelpShowTopic(kHelpTopicHome), kStatusUrlNoHelpFolder);
    EXPECT_EQ(Shown(), "");
}

}  // namespace
