// The status tip cache and the help topics.
#include "core/interaction/status_tips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/interaction/help_topics.h"
#include "core_fixture.h"
#include "fake_command_host.h"
#include "fake_host.h"
#include "fake_shell.h"

namespace {

// Checks when the status tip text is computed anew or kept, which provider changes reach the
// status line, and how help topic numbers turn into addresses. A test installs a provider, a
// function with a key, and reads the text through the fixture's Text helper. The counter below,
// zeroed in SetUp, shows how often the counting provider ran, so kept text can be told from equal
// text made again.
int gCalls = 0;

void CountingTip(char** text, const StatusTipProvider* provider)
{
    ++gCalls;
    *text = static_cast<char*>(MemAlloc(256, 0));
    // The key goes into the text, so text kept by mistake from another key would show: key 7 gives
    // "tip 7", key 8 "tip 8".
    std::snprintf(*text, 256, "tip %u", provider->key);
}

void OtherTip(char** text, const StatusTipProvider*)
{
    *text = static_cast<char*>(MemAlloc(256, 0));
    std::strcpy(*text, "other");
}

class StatusTips : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        TipInit();
        gCalls = 0;
    }
    void TearDown() override { TipInit(); }

    // Turns a null text into an empty string, so callers can't tell the two apart. The flag
    // receives TipGetText's answer, which is true when the text was made anew.
    static std::string Text(bool* recomputed = nullptr)
    {
        const char* text = nullptr;
        const bool again = TipGetText(&text);
        if (recomputed)
            *recomputed = again;
        return text ? text : "";
    }
};

TEST_F(StatusTips, TheSameProviderAndKeyKeepTheCachedText)
{
    const StatusTipProvider a = {CountingTip, 7};
    TipSetProvider(&a, false);
    EXPECT_EQ(Text(), "tip 7");
    TipSetProvider(&a, false);
    // Starts as the opposite of what is expected, so the check proves that the answer was written.
    bool recomputed = true;
    EXPECT_EQ(Text(&recomputed), "tip 7");
    EXPECT_FALSE(recomputed);
    EXPECT_EQ(gCalls, 1);

    const StatusTipProvider b = {CountingTip, 8};
    TipSetProvider(&b, false);
    EXPECT_EQ(Text(&recomputed), "tip 8");
    EXPECT_TRUE(recomputed);
    EXPECT_EQ(gCalls, 2);

    // The key stays 8 and the function alone differs, so a comparison by key would wrongly keep
    // "tip 8".
    const StatusTipProvider c = {OtherTip, 8};
    TipSetProvider(&c, false);
    EXPECT_EQ(Text(), "other");
}

TEST_F(StatusTips, ClearingLeavesNoText)
{
    const StatusTipProvider a = {CountingTip, 1};
    TipSetProvider(&a, false);
    EXPECT_EQ(Text(), "tip 1");
    TipClearProvider(0);
    EXPECT_EQ(Text(), "");
    TipClearProvider(0);
    bool recomputed = true;
    EXPECT_EQ(Text(&recomputed), "");
    EXPECT_FALSE(recomputed);
}

// The host's status line is told of every change of provider, at once or
// queued as the caller asks, and of nothing else.
TEST_F(StatusTips, ChangesOfProviderRefreshTheStatusLine)
{
    FakeCommandHostReset();
    const StatusTipProvider a = {CountingTip, 1};
    const StatusTipProvider b = {CountingTip, 2};
    TipSetProvider(&a, false);
    TipSetProvider(&a, true);  // the same: nothing to show anew
    TipSetProvider(&b, true);
    TipClearProvider(0);
    TipClearProvider(1);  // nothing installed
    // Five calls leave three entries: a at once gives 0, b queued gives 1, and the first clearing
    // gives 0.
    EXPECT_EQ(gFakeCommandHost.statusRefreshes, (std::vector<int32_t>{0, 1, 0}));
    FakeCommandHostReset();
}

TEST_F(StatusTips, HintsComeFromTheHintList)
{
    TipShowHint(16, 25);
    EXPECT_EQ(Text(), "Selected: %i %s");
}

TEST_F(StatusTips, HelpTopicsByNumber)
{
    char url[kHelpUrlSize];
    struct Case {
        int32_t topic;
        // Topics 1 and 47 have pages while their outer neighbours 0 and 48 give an empty address,
        // as does -1.
        const char* url;
    } cases[] = {{0, ""}, {1, "help://hHome.htm"}, {3, "help://hRotate.htm"}, {47, "help://hUnsupportedObjs.htm"},
                 {48, ""}, {-1, ""}};
    for (const Case& c : cases) {
        // The buffer is shared by the cases, so 48 comes out empty only if the address left by 47
        // is overwritten.
        HelpTopicUrl(c.topic, url, sizeof url);
        EXPECT_STREQ(url, c.url) << c.topic;
    }
    HelpTopicUrl(3, url, 8);
    EXPECT_STREQ(url, "help://");
}

TEST_F(StatusTips, AHelpTopicOpensThroughTheLinkResolverAndReportsFailures)
{
    FakeHostScope host;
    FakeShellReset();
    gFakeShell.hasHelpFolder = true;
    gFakeShell.helpFolder = "/h/";
    EXPECT_EQ(HelpShowTopic(3), kStatusOk);
    ASSERT_EQ(gFakeShell.opened.size(), 1u);
    EXPECT_EQ(gFakeShell.opened[0], "file:///h/hRotate.htm");
    EXPECT_TRUE(host.Calls().empty());

    // With no help folder the call must fail, and the host must be told once, with the same code
    // that is returned.
    gFakeShell.hasHelpFolder = false;
    const StatusCode status = HelpShowTopic(3);
    EXPECT_NE(status, kStatusOk);
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, status);
    FakeShellReset();
}

}  // namespace
