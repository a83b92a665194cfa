// What sharing a job among the work pool's threads costs: a job of one empty
// piece per thread, handed out and waited for, with the threads asleep.
#include <benchmark/benchmark.h>

#include "core/base/work_pool.h"

namespace {

void BM_WorkPoolEmptyJob(benchmark::State& state)
{
    int32_t calls = 0;
    for (auto _ : state)
        WorkPoolRun(WorkPoolThreads(), [](void* context, int32_t) { benchmark::DoNotOptimize(context); }, &calls);
    state.counters["threads"] = WorkPoolThreads();
}
BENCHMARK(BM_WorkPoolEmptyJob)->Unit(benchmark::kMicrosecond);

}  // namespace
