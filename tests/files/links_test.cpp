/*
 * Turns link addresses into full URLs, decides which local files open without a question, and
 * follows an opening through to the shell. A fake shell supplies the help folder and records what
 * was opened; a fake host answers the yes/no question and records that it was asked. Both fakes
 * and the global preferences are shared state, so the tests reset or restore them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/base/memory.h"
#include "core/files/links.h"
#include "core/files/preferences.h"
#include "fail_heap.h"
#include "fake_host.h"
#include "fake_shell.h"

namespace {

class LinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeShellReset();
        saved = gPreferences;
    }
    void TearDown() override
    {
        FakeShellReset();
        // Tests write a link base into the global preferences; without this it would change the
        // addresses resolved by later tests.
        gPreferences = saved;
    }

    // The resolved address, or "!" and the status.
    static std::string Resolve(const char* documentFolder, const char* appFolder, const char* address)
    {
        // Starts at a value that is neither success nor one of the expected codes, so a status
        // that was not written shows up.
        StatusCode status = -1;
        char* url = UrlResolve(documentFolder, appFolder, address, &status);
        if (!url)
            return "!" + std::to_string(status);
        EXPECT_EQ(status, 0);
        std::string out = url;
        MemFree(url);
        return out;
    }

    Preferences saved{};
};

TEST_F(LinksTest, ResolveAddresses)
{
    gFakeShell.hasHelpFolder = true;
    gFakeShell.helpFolder = "/opt/planimond/Planimond Help/";
    struct Case {
        const char* documentFolder;
        const char* address;
        const char* want;
    };
    const Case cases[] = {
        {"/d/", "a.org/x", "http://a.org/x"},
        {"/d/", "", "http://"},
        {"/d/", "ab1:x", "http://ab1:x"},  // a digit before the colon: no scheme
        {"/d/", ":x", "http://:x"},
        {"/d/", "http://a.org/x", "http://a.org/x"},
        {"/d/", "file:///etc/motd.txt", "file:///etc/motd.txt"},
        {"/d/", "mailto:me@a.org", "mailto:me@a.org"},
        {"/d/", "planidoc:/x.vrk", "planidoc:/x.vrk"},     // one slash is another scheme part
        {"/d/", "planidoc:x.vrk", "planidoc:x.vrk"},
        {"/d/", "planidoc://x.vrk", "file:///d/x.vrk"},
        {"/d/", "PlaniDoc://x.vrk", "file:///d/x.vrk"},
        {"/d/", "planiapp://tools/a.vrk", "file:///app/tools/a.vrk"},
        {"/d/", "PLANIAPP://tools/a.vrk", "file:///app/tools/a.vrk"},
        {"/d/", "help://hPreferences.htm", "file:///opt/planimond/Planimond Help/hPreferences.htm"},
        {nullptr, "planidoc://x.vrk", "!406"},
        {nullptr, "planiapp://a", "file:///app/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.documentFolder, "/app/", c.address), c.want) << c.address;
}

TEST_F(LinksTest, FoldersMissing)
{
    EXPECT_EQ(Resolve(nullptr, "/app/", "planidoc://x.vrk"), "!406");
    // The reset in SetUp leaves no help folder, which is a failure with its own status. A null
    // application folder is none: a single slash takes its place.
    EXPECT_EQ(Resolve("/d/", "/app/", "help://hPreferences.htm"), "!408");
    EXPECT_EQ(Resolve("/d/", nullptr, "planiapp://a.vrk"), "file:///a.vrk");
}

TEST_F(LinksTest, BaseAddressFromThePreferences)
{
    std::strcpy(gPreferences.linkBase, "http://mirror.org/");
    EXPECT_EQ(Resolve("docs/", "/app/", "planidoc://x.htm"), "http://mirror.org/docs/x.htm");
    std::strcpy(gPreferences.linkBase, "file:");
    EXPECT_EQ(Resolve("/d/", "/app/", "planidoc://x.htm"), "file:/d/x.htm");
}

TEST_F(LinksTest, ResolveUnderAllocationFailures)
{
    gFakeShell.hasHelpFolder = true;
    gFakeShell.helpFolder = "/h/";
    // One address for each way of building the result: a prefix added, the document folder, the
    // help folder, and an address kept unchanged.
    for (const char* address : {"a.org", "planidoc://x", "help://y", "mailto:z"}) {
        char* url = nullptr;
        StatusCode status = 0;
        RunWithAllocFailures([&] { url = UrlResolve("/d/", "/a/", address, &status); },
                             [&](bool fired) {
                                 if (url)
                                     EXPECT_EQ(status, 0);
                                 else  // the help folder's own copy failing reads as no help folder
                                     EXPECT_TRUE(fired && (status == kStatusNoMemory ||
                                                           status == kStatusUrlNoHelpFolder))
                                         << address;
                                 MemFree(url);
                                 // Cleared so that the next run cannot mistake the freed pointer
                                 // for a result.
                                 url = nullptr;
                             });
    }
}

TEST_F(LinksTest, LocalFilesThatOpenWithoutAsking)
{
    // The process id keeps test runs at the same time from sharing, or removing, one folder.
    const std::string folder = std::filesystem::temp_directory_path() /
                               ("planimond-links-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        std::string address;
        bool safe;
    };
    // The extension is looked for before any '#' or '?', so "run.sh#.htm" and "run.sh?x=.txt"
    // still count as scripts, while "page.HTML#part" is a page. Letter case does not matter. A
    // path ending in a slash passes as a folder; without the slash, the folder made above does.
    const Case cases[] = {
        {"file:///home/u/circle.vrk", true},
        {"file:///home/u/Circle.VK4", true},
        {"file:///home/u/page.htm", true},
        {"file:///home/u/page.HTML#part", true},
        {"file:///home/u/notes.txt", true},
        {"file:///home/u/", true},
        {"FILE:///home/u/", true},
        {"file://" + folder, true},  // an existing folder without its slash
        {"file:///home/u/run.sh", false},
        {"file:///home/u/setup.exe", false},
        {"file:///home/u/run.sh#.htm", false},
        {"file:///home/u/run.sh?x=.txt", false},
        {"file:///home/u/.txt", false},  // a name that is only the extension
        {"file:///home/u/noextension", false},
        {"http://a.org/run.sh", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlIsSafeLocalFile(c.address.c_str()), c.safe) << c.address;
    std::filesystem::remove_all(folder);
}

TEST_F(LinksTest, OpeningGoesThroughTheShell)
{
    struct Case {
        const char* address;
        bool shellAnswer;
        bool userAnswer;
        StatusCode want;
        const char* opened;  // null: nothing opened
        bool asked;
    };
    // The question depends on the resolved address, so a document link to run.sh is asked about
    // and a web address is not. A refusal opens nothing. When the shell itself fails, the attempt
    // is still recorded. A missing help folder ends the call before any question.
    const Case cases[] = {
        {"a.org/x", true, true, 0, "http://a.org/x", false},
        {"a.org/x", false, true, kStatusUrlNotOpened, "http://a.org/x", false},
        {"planidoc://page.htm", true, true, 0, "file:///d/page.htm", false},
        {"planidoc://run.sh", true, true, 0, "file:///d/run.sh", true},
        {"planidoc://run.sh", true, false, kStatusCancelled, nullptr, true},
        {"file:///usr/bin/xterm", true, false, kStatusCancelled, nullptr, true},
        {"help://x.htm", true, true, kStatusUrlNoHelpFolder, nullptr, false},
    };
    for (const Case& c : cases) {
        FakeShellReset();
        gFakeShell.openAnswer = c.shellAnswer;
        // A new host for each case, so the count of calls below belongs to this case alone.
        FakeHostScope host;
        host.SetAnswer(c.userAnswer);
        EXPECT_EQ(UrlOpen("/d/", "/app/", c.address), c.want) << c.address;
        if (c.opened) {
            ASSERT_EQ(gFakeShell.opened.size(), 1u) << c.address;
            EXPECT_EQ(gFakeShell.opened[0], c.opened);
        } else {
            EXPECT_TRUE(gFakeShell.opened.empty()) << c.address;
        }
        ASSERT_EQ(host.Calls().size(), c.asked ? 1u : 0u) << c.address;
        if (c.asked) {
            EXPECT_EQ(host.Calls()[0].kind, HostCallKind::kAskYesNo);
            EXPECT_EQ(host.Calls()[0].code, kStatusUrlLocalFile);
            EXPECT_EQ(host.Calls()[0].caption, "Open File");
        }
    }
}

TEST_F(LinksTest, HelpPagesOpenWithoutDocumentFolder)
{
    gFakeShell.hasHelpFolder = true;
    gFakeShell.helpFolder = "/h/";
    EXPECT_EQ(UrlOpenSimple("help://hPreferences.htm"), 0);
    ASSERT_EQ(gFakeShell.opened.size(), 1u);
    EXPECT_EQ(gFakeShell.opened[0], "file:///h/hPreferences.htm");
    // The simple form has no document folder to offer, so document links fail where help links
    // work.
    EXPECT_EQ(UrlOpenSimple("planidoc://a.vrk"), kStatusUrlNoDocumentFolder);
}

}  // namespace
