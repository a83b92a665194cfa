/*
 * Times a MemAlloc with kMemZero paired with its MemFree, at block sizes of 16 and 4096 bytes.
 */
#include <benchmark/benchmark.h>

#include "core/base/memory.h"

static void BM_MemAllocFree(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = MemAlloc(size, kMemZero);
        benchmark::DoNotOptimize(block);
        MemFree(block);
    }
}
BENCHMARK(BM_MemAllocFree)->Arg(16)->Arg(4096);
