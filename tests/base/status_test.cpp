/*
 * Checks that codes up to 16 let work go on, and that folding codes keeps the larger one until the
 * first failure ends the fold.
 */
#include "core/base/status.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StatusTest, FailuresStartAbove16)
{
    EXPECT_FALSE(StatusIsFailure(0));
    EXPECT_FALSE(StatusIsFailure(1));
    EXPECT_FALSE(StatusIsFailure(16));
    EXPECT_TRUE(StatusIsFailure(17));
    EXPECT_TRUE(StatusIsFailure(kStatusNoMemory));
}

struct FoldCase {
    std::vector<StatusCode> steps;
    StatusCode result;
    size_t stepsTaken;  // the fold stops at the first failure
};

TEST(StatusTest, FoldKeepsWorseAndStopsAtFirstFailure)
{
    const FoldCase cases[] = {
        {{}, 0, 0},
        {{0, 0, 0}, 0, 3},
        {{3, 0, 4}, 4, 3},
        {{4, 3}, 4, 2},
        {{3, 100, 4}, 100, 2},
        {{22, 100}, 22, 1},
        {{0, 35, 0}, 35, 2},
        {{16, 1}, 16, 2},
    };
    for (const FoldCase& c : cases) {
        StatusCode status = 0;
        size_t taken = 0;
        for (StatusCode step : c.steps) {
            ++taken;
            // For {3, 100, 4} the status becomes 3, then 100, and the loop breaks with two steps
            // counted; the 4 is never folded in.
            if (StatusKeepWorse(&status, step))
                break;
        }
        EXPECT_EQ(status, c.result);
        EXPECT_EQ(taken, c.stepsTaken);
    }
}

TEST(StatusTest, KeepWorseReportsAccumulatorNotCode)
{
    StatusCode status = 0;
    EXPECT_FALSE(StatusKeepWorse(&status, 3));
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(StatusKeepWorse(&status, 100));
    EXPECT_EQ(status, 100);
    // Code 4 is no failure by itself, but the answer is true because the accumulator still holds
    // 100.
    EXPECT_TRUE(StatusKeepWorse(&status, 4));
    EXPECT_EQ(status, 100);
}

}  // namespace
