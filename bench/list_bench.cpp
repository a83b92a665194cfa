// List append and read throughput. One list holds at most 65535 entries, so the
// 100000-entry case is spread over two lists appended in turn.
#include <benchmark/benchmark.h>

#include <array>

#include "core/base/list.h"

// Makes a fresh pool the current one, which the list calls use without naming it; callers end it
// with ListPoolFree.
static void BenchInstallPool()
{
    ListPool* pool;
    ListPoolNew(&pool, 0);
    ListSwapPool(pool);
}

// 65535 entries still fit one list; 100000 need two.
static uint32_t ListsFor(int64_t entries)
{
    return entries > kListMaxCapacity ? 2 : 1;
}

static void BM_ListAppend(benchmark::State& state)
{
    const int64_t entries = state.range(0);
    const uint32_t lists = ListsFor(entries);
    for (auto _ : state) {
        // A new pool each round makes the appends start from empty lists, so its setup and release
        // are timed too.
        BenchInstallPool();
        std::array<ListHandle, 2> handles{};
        // With two lists, even values go to the first and odd ones to the second, 50000 each for
        // 100000 entries.
        for (int64_t i = 0; i < entries; ++i)
            ListAppend(&handles[static_cast<size_t>(i) % lists], static_cast<uint32_t>(i));
        benchmark::DoNotOptimize(handles);
        ListPoolFree();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

static void BM_ListGet(benchmark::State& state)
{
    const int64_t entries = state.range(0);
    const uint32_t lists = ListsFor(entries);
    BenchInstallPool();
    std::array<ListHandle, 2> handles{};
    for (int64_t i = 0; i < entries; ++i)
        ListAppend(&handles[static_cast<size_t>(i) % lists], static_cast<uint32_t>(i));
    for (auto _ : state) {
        // The sum may wrap, which is harmless for unsigned values: it only keeps the reads from
        // being optimized away.
        uint32_t sum = 0;
        for (uint32_t k = 0; k < lists; ++k) {
            uint16_t count;
            ListCount(handles[k], &count);
            for (uint16_t i = 0; i < count; ++i)
                sum += ListGet(handles[k], i);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * entries);
    ListPoolFree();
}

BENCHMARK(BM_ListAppend)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(65535)->Arg(100000);
BENCHMARK(BM_ListGet)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(65535)->Arg(100000);
