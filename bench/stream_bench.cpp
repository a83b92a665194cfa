#include <benchmark/benchmark.h>

#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"

// Writes records into a growing memory stream, detaches it and reads it back.
static void BM_MemoryStreamRecords(benchmark::State& state)
{
    StreamInit();
    const auto count = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> body(64, 0x5A);
    for (auto _ : state) {
        StreamHandle h = 0;
        StreamOpenMemoryWrite(0, &h);
        for (uint32_t id = 0; id < count; ++id)
            StreamWriteRecord(h, static_cast<uint32_t>(body.size()), id, body.data());
        StreamClose(h, nullptr);
        size_t length = 0;
        uint8_t* block = StreamDetachBuffer(h, &length);
        StreamOpenMemoryRead(block, length, &h);
        const uint8_t* read = nullptr;
        while (StreamReadRecord(h, nullptr, nullptr, &read) == 0)
            benchmark::DoNotOptimize(read);
        StreamFreeMemory(h);
    }
    StreamShutdown();
}
BENCHMARK(BM_MemoryStreamRecords)->Arg(100)->Arg(10000);

// Many small writes into one memory stream, as text export makes them: the
// cost per byte must stay flat as the stream grows past many blocks.
static void BM_MemoryStreamSmallWrites(benchmark::State& state)
{
    StreamInit();
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        StreamHandle h = 0;
        StreamOpenMemoryWrite(0, &h);
        for (size_t i = 0; i < count; ++i)
            StreamWrite(h, "abcdefgh", 8);
        StreamFreeMemory(h);
    }
    state.counters["ns_per_write"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    StreamShutdown();
}
BENCHMARK(BM_MemoryStreamSmallWrites)->Arg(1000)->Arg(100000)->Arg(1000000);
