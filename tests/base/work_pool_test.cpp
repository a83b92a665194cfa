// The work pool: every piece of a job runs once, a job asked for from a
// piece or while a started job runs is made on its caller, and a started job
// runs while the caller goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/base/work_pool.h"

namespace {

TEST(WorkPool, EveryPieceRunsOnceAndANestedJobRunsInline)
{
    struct Count {
        std::vector<std::atomic<int32_t>> calls;
        std::atomic<int32_t> nested{0};
    };
    for (const int32_t count : {0, 1, 2, 5, 100}) {
        Count c{.calls = std::vector<std::atomic<int32_t>>(static_cast<size_t>(count)), .nested = {}};
        WorkPoolRun(count, [](void* context, int32_t piece) {
            auto* counts = static_cast<Count*>(context);
            ++counts->calls[static_cast<size_t>(piece)];
            WorkPoolRun(3, [](void* inner, int32_t) { ++static_cast<Count*>(inner)->nested; }, counts);
        }, &c);
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(c.calls[static_cast<size_t>(i)].load(), 1) << "piece " << i << " of " << count;
        EXPECT_EQ(c.nested.load(), 3 * count);
    }
    EXPECT_GE(WorkPoolThreads(), 1);
}

// A started job runs on the threads while the caller goes on: its pieces
// wait for the caller to go on, and Finish makes those no thread took.
TEST(WorkPool, AStartedJobRunsWhileTheCallerGoesOn)
{
    struct Job {
        std::atomic<bool> go{false};
        std::vector<std::atomic<int32_t>> calls = std::vector<std::atomic<int32_t>>(5);
    } job;
    const auto piece = [](void* context, int32_t n) {
        auto* j = static_cast<Job*>(context);
        while (!j->go.load())
            WorkPoolRelax();
        ++j->calls[static_cast<size_t>(n)];
    };
    if (!WorkPoolStart(5, piece, &job)) {
        EXPECT_EQ(WorkPoolThreads(), 1);
        return;
    }
    // A job asked for while one runs is made on the caller.
    int32_t inlineCalls = 0;
    WorkPoolRun(3, [](void* context, int32_t) { ++*static_cast<int32_t*>(context); }, &inlineCalls);
    EXPECT_EQ(inlineCalls, 3);
    EXPECT_FALSE(WorkPoolStart(2, piece, &job));
    job.go = true;
    WorkPoolFinish();
    for (size_t i = 0; i < job.calls.size(); ++i)
        EXPECT_EQ(job.calls[i].load(), 1) << "piece " << i;
}

}  // namespace
