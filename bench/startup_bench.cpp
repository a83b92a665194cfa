#include <benchmark/benchmark.h>

#include <vector>

#include "core/base/memory.h"
#include "core/data/startup.h"
#include "core/files/preferences.h"

// One start of the core and its shut-down, with no preferences file.
static void BM_CoreStartupShutdown(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(CoreStartup(nullptr, nullptr));
        CoreShutdown();
    }
}
BENCHMARK(BM_CoreStartupShutdown);

// A stored list of 16 colours read and written back.
static void BM_CountedColorsReadWrite(benchmark::State& state)
{
    std::vector<uint8_t> stored(4 + 4 * 16, 0x40);
    stored[0] = 16;
    stored[1] = stored[2] = stored[3] = 0;
    std::vector<uint8_t> out(stored.size());
    for (auto _ : state) {
        CustomColorTable* list = nullptr;
        CountedArrayRead(stored, &list);
        benchmark::DoNotOptimize(CountedArrayWrite(list, out));
        MemFree(list);
    }
}
BENCHMARK(BM_CountedColorsReadWrite);
