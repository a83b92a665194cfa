/*
 * Checks that the seed is the generator's whole state: it fixes the sequence, and putting a saved
 * one back replays it.
 */
#include "core/base/random.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomTest, SequenceFromSeedOne)
{
    RandSetSeed(1);
    EXPECT_EQ(RandNext(), 16838);
    // The result is bits 16 to 30 of the new seed: 1103527590 / 65536 gives 16838.
    EXPECT_EQ(RandGetSeed(), 1103527590u);
    EXPECT_EQ(RandNext(), 5758);
    EXPECT_EQ(RandNext(), 10113);
}

TEST(RandomTest, RestoringTheSeedRepeatsTheNumbers)
{
    RandSetSeed(0xDEADBEEF);
    uint32_t saved = RandGetSeed();
    int32_t first[3] = {RandNext(), RandNext(), RandNext()};
    RandSetSeed(saved);
    for (int32_t value : first)
        EXPECT_EQ(RandNext(), value);
}

TEST(RandomTest, ResultsStayInFifteenBits)
{
    RandSetSeed(0xFFFFFFFF);
    for (int i = 0; i < 1000; ++i) {
        int32_t value = RandNext();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}

}  // namespace
