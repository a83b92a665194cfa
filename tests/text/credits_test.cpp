/*
 * Tests the scrolling credits over the fake text services, whose fixed character sizes make every
 * expected position exact. The scroll state lives in the global gCredits: start leaves the block
 * unplaced, the first paint centres it, ticks move it up, and only a paint replaces a block that
 * has left. A tick before the first paint therefore moves nothing.
 */
#include "core/text/credits.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/layout.h"
#include "fake_text.h"
#include "text_fixture.h"

namespace {

constexpr int32_t kRight = 300;
constexpr int32_t kTop = 10;
constexpr int32_t kBottom = 110;

class CreditsTest : public TextTest {
protected:
    // Runs after a failed ASSERT too, so a scroll left in the global gCredits does not reach the
    // next test. The parsing test never starts one, so this also runs with nothing started.
    void TearDown() override { AboutCreditsEnd(); }

    // The first text drawn by the last paint, with its pen.
    static FakeTextCall FirstDrawn()
    {
        for (const FakeTextCall& call : gFakeText.calls)
            if (call.entry == "GdiDrawTextAt")
                return call;
        // An empty entry stands for "nothing drawn"; the repeat test relies on it when it compares
        // the entry's name.
        return {};
    }

    static FakeTextCall Paint()
    {
        // Without this the first text found could come from an earlier paint.
        gFakeText.calls.clear();
        AboutCreditsPaint(nullptr, kRight, kTop, kBottom);
        return FirstDrawn();
    }

    static int32_t Height(const LayoutNode* block) { return block->ascent + block->descent; }
};

TEST_F(CreditsTest, EveryBlockParsesAndTheVersionLineIsFilledIn)
{
    for (int32_t k = 0; k < kCreditsBlockCount; ++k) {
        Tree block(AboutCreditsBlock(k));
        EXPECT_NE(block, nullptr) << k;
    }
    EXPECT_EQ(AboutCreditsBlock(kCreditsBlockCount), nullptr);
    EXPECT_EQ(AboutCreditsBlock(-1), nullptr);
    Tree first(AboutCreditsBlock(0));
    EXPECT_NE(Plain(first.get()).find(std::string("Version ") + kProgramVersion), std::string::npos);
}

TEST_F(CreditsTest, TheFirstBlockStartsCentredAndMovesOnePixelPerTick)
{
    ASSERT_TRUE(AboutCreditsStart());
    EXPECT_TRUE(gCredits.running);
    EXPECT_EQ(gCredits.baseline, kCreditsNotPlaced);
    AboutCreditsTick();  // not placed yet: nothing moves
    EXPECT_EQ(gCredits.baseline, kCreditsNotPlaced);
    Paint();
    const LayoutNode* block = gCredits.block;
    // With a block 40 high and an ascent of 12 this gives 10 + (110 - 40 - 10) / 2 + 12 = 52.
    const int32_t centred = kTop + (kBottom - Height(block) - kTop) / 2 + block->ascent;
    EXPECT_EQ(gCredits.baseline, centred);
    for (int i = 0; i < 25; ++i)
        AboutCreditsTick();
    EXPECT_EQ(gCredits.baseline, centred - 25);
    Paint();
    EXPECT_EQ(gCredits.baseline, centred - 25);
    EXPECT_EQ(gCredits.block, block);
}

TEST_F(CreditsTest, TheNextBlockEntersBelowOnlyAfterTheLastHasLeftAndTheBlocksRepeat)
{
    ASSERT_TRUE(AboutCreditsStart());
    Paint();
    std::vector<std::string> seen = {Plain(gCredits.block)};
    for (int32_t step = 1; step <= kCreditsBlockCount; ++step) {
        // Taken anew each round because the paint below replaces the block.
        const LayoutNode* block = gCredits.block;
        // Ticks until baseline + height is just at the top: still shown.
        const int32_t ticks = gCredits.baseline + Height(block) - kTop;
        for (int32_t i = 0; i < ticks; ++i)
            AboutCreditsTick();
        Paint();
        EXPECT_EQ(gCredits.block, block);
        AboutCreditsTick();
        Paint();
        ASSERT_NE(gCredits.block, nullptr);
        // One pixel below the area: 110 + 1 = 111, so the next round needs 111 + height - 10
        // ticks.
        EXPECT_EQ(gCredits.baseline, kBottom + 1);
        EXPECT_EQ(gCredits.next, (step + 1) % kCreditsBlockCount);
        seen.push_back(Plain(gCredits.block));
        // The new block is drawn from the next paint, right-aligned at x.
        const FakeTextCall drawn = Paint();
        EXPECT_EQ(drawn.entry, "GdiDrawTextAt");
        EXPECT_LE(drawn.x, kRight);
    }
    EXPECT_EQ(seen[4], seen[0]);
    EXPECT_NE(seen[1], seen[0]);
}

TEST_F(CreditsTest, TheBlockIsRightAlignedAtX)
{
    ASSERT_TRUE(AboutCreditsStart());
    Paint();
    gFakeText.calls.clear();
    AboutCreditsPaint(nullptr, kRight, kTop, kBottom);
    int32_t right = 0;
    // The furthest right end over the drawn texts: ten characters at x 230 end at 230 + 10 * 7 =
    // 300.
    for (const FakeTextCall& call : gFakeText.calls)
        if (call.entry == "GdiDrawTextAt")
            right = std::max(right, call.x + static_cast<int32_t>(call.text.size()) * gFakeText.advance);
    EXPECT_EQ(right, kRight);
}

}  // namespace
