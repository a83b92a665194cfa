// What sharing a job among the band pool's threads costs: a job of one empty
// piece per thread, handed out and waited for, with the threads asleep or
// told of it.
#include <benchmark/benchmark.h>

#include "platform/qt/band_pool.h"

namespace {

void BM_BandPoolEmptyJob(benchmark::State& state)
{
    int32_t calls = 0;
    for (auto _ : state)
        BandPoolRun(BandPoolThreads(), [](void* context, int32_t) { benchmark::DoNotOptimize(context); }, &calls);
    state.counters["threads"] = BandPoolThreads();
}
BENCHMARK(BM_BandPoolEmptyJob)->Unit(benchmark::kMicrosecond);

// The same job with the threads told of it first, as a frame that will be
// shared tells them while it is queued: they are awake when it comes.
void BM_BandPoolJobAfterWarning(benchmark::State& state)
{
    int32_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BandPoolWake();
        state.ResumeTiming();
        BandPoolRun(BandPoolThreads(), [](void* context, int32_t) { benchmark::DoNotOptimize(context); }, &calls);
    }
    state.counters["threads"] = BandPoolThreads();
}
BENCHMARK(BM_BandPoolJobAfterWarning)->Unit(benchmark::kMicrosecond);

}  // namespace
