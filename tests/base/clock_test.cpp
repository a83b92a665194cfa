/*
 * Checks deadlines against a clock that the tests move by hand. SetDeadline stores the current
 * tick plus a number of milliseconds, DeadlinePassed compares that with the current tick, and a
 * deadline of 0 is cleared and counts as passed. The last test reads the real steady source
 * instead.
 */
#include "core/base/clock.h"

#include <gtest/gtest.h>

#include "fake_clock.h"

namespace {

TEST(ClockTest, DeadlinePassesWhenTheTickReachesIt)
{
    FakeClockScope clock(5000);
    Deadline deadline = 0;
    SetDeadline(&deadline, 16);
    EXPECT_EQ(deadline, 5016);
    FakeClockScope::Advance(15);
    EXPECT_FALSE(DeadlinePassed(deadline));
    FakeClockScope::Advance(1);
    EXPECT_TRUE(DeadlinePassed(deadline));
}

TEST(ClockTest, ZeroMillisecondsClearsAndClearedHasPassed)
{
    FakeClockScope clock(5000);
    Deadline deadline = 9999;
    SetDeadline(&deadline, 0);
    EXPECT_EQ(deadline, 0);
    EXPECT_TRUE(DeadlinePassed(deadline));
}

// A 32-bit tick count wraps after 49.7 days; ours must not.
TEST(ClockTest, DeadlinesAcrossThirtyTwoBitsDoNotWrap)
{
    FakeClockScope clock(0xFFFFFFF0);
    Deadline deadline = 0;
    // The sum is 0x100000054; cut to 32 bits it would be 84 and look long passed.
    SetDeadline(&deadline, 100);
    EXPECT_FALSE(DeadlinePassed(deadline));
    FakeClockScope::Advance(99);
    EXPECT_FALSE(DeadlinePassed(deadline));
    FakeClockScope::Advance(1);
    EXPECT_TRUE(DeadlinePassed(deadline));
}

TEST(ClockTest, WaitLetsTimePassUntilTheDeadline)
{
    FakeClockScope clock(100);
    Deadline deadline = 0;
    SetDeadline(&deadline, 25);
    WaitForDeadline(deadline);
    EXPECT_EQ(ClockNow(), 125);
    EXPECT_EQ(FakeClockScope::Pauses(), 1);
    // Neither a passed nor a cleared deadline may pause, so the count stays at 1.
    WaitForDeadline(deadline);
    WaitForDeadline(0);
    EXPECT_EQ(FakeClockScope::Pauses(), 1);
}

TEST(ClockTest, SteadySourceIsPositiveAndMonotonic)
{
    ClockSource source = ClockSteadySource();
    Tick first = source.now();
    EXPECT_GT(first, 0);
    EXPECT_GE(source.now(), first);
}

}  // namespace
