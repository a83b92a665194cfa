/*
 * Runs the allocator on a heap whose requests can be made to fail, and watches which of two
 * emergency blocks, the large and the small reserve, it gives up. The fixture takes both reserves
 * before its tests and frees them afterwards. Arm(1) fails just the next heap request, while
 * Arm(1, true) goes on failing until Disarm, so the arming call decides whether one reserve or
 * both are spent.
 */
#include "core/base/memory.h"

#include <gtest/gtest.h>

#include "fail_heap.h"

namespace {

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { MemInit(nullptr); }
    void TearDown() override { MemFreeReserves(); }
    FailHeapScope heap;
};

TEST_F(MemoryTest, FailedAllocationReleasesLargeReserveFirst)
{
    heap.Arm(1);
    void* block = MemAlloc(100, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(gMemLargeReserve, nullptr);
    EXPECT_NE(gMemSmallReserve, nullptr);
    MemFree(block);
}

TEST_F(MemoryTest, PersistentFailureUsesBothReservesThenFails)
{
    heap.Arm(1, true);
    EXPECT_EQ(MemAlloc(100, 0), nullptr);
    EXPECT_EQ(gMemLargeReserve, nullptr);
    EXPECT_EQ(gMemSmallReserve, nullptr);
}

TEST_F(MemoryTest, NoReserveFlagFailsAtOnce)
{
    heap.Arm(1);
    EXPECT_EQ(MemAlloc(100, kMemNoReserve), nullptr);
    EXPECT_NE(gMemLargeReserve, nullptr);
    EXPECT_NE(gMemSmallReserve, nullptr);
}

TEST_F(MemoryTest, ReallocWithoutReservesKeepsBlock)
{
    auto* block = static_cast<char*>(MemAlloc(8, kMemZero));
    block[7] = 'x';
    void* p = block;
    heap.Arm(1);
    EXPECT_FALSE(MemRealloc(&p, 4096, false));
    EXPECT_EQ(p, block);
    EXPECT_EQ(block[7], 'x');
    EXPECT_NE(gMemLargeReserve, nullptr);
    // The one-shot failure was used up by the call above, so it has to be armed again.
    heap.Arm(1);
    EXPECT_TRUE(MemRealloc(&p, 4096, true));
    EXPECT_EQ(static_cast<char*>(p)[7], 'x');
    EXPECT_EQ(gMemLargeReserve, nullptr);
    MemFree(p);
}

TEST_F(MemoryTest, RestoreReserveRetakesLargeOnlyWhileSmallHeld)
{
    heap.Arm(1);
    MemFree(MemAlloc(16, 0));
    ASSERT_EQ(gMemLargeReserve, nullptr);
    // The result tells whether the small reserve is gone, not whether the large one came back.
    EXPECT_FALSE(MemRestoreReserve());
    EXPECT_NE(gMemLargeReserve, nullptr);

    heap.Arm(1, true);
    EXPECT_EQ(MemAlloc(16, 0), nullptr);
    heap.Disarm();
    // An unchanged request count shows that the large reserve isn't even tried for while the small
    // one is missing.
    int before = heap.Requests();
    EXPECT_TRUE(MemRestoreReserve());
    EXPECT_EQ(heap.Requests(), before);
    EXPECT_EQ(gMemLargeReserve, nullptr);
}

TEST_F(MemoryTest, ZeroFillReachesLastByte)
{
    auto* block = static_cast<unsigned char*>(MemAlloc(7, kMemZero));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(block[i], 0) << i;
    MemFree(block);
}

int gLowCalls = 0;
void CountLow() { ++gLowCalls; }

TEST(MemoryLow, CheckLowCallsBackOnlyWithoutSmallReserve)
{
    FailHeapScope heap;
    gLowCalls = 0;
    MemInit(CountLow);
    MemCheckLow();
    EXPECT_EQ(gLowCalls, 0);
    heap.Arm(1, true);
    MemAlloc(1, 0);
    heap.Disarm();
    MemCheckLow();
    EXPECT_EQ(gLowCalls, 1);
    MemFreeReserves();
}

}  // namespace
