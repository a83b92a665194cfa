// What sharing a job among the band pool's threads costs: a job of one empty
// piece per thread, handed out and waited for, with the threads asleep.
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

}  // namespace
