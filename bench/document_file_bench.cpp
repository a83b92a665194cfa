// Writing and reading whole documents of free points and of midpoint chains,
// to and from a memory stream and a file. Both directions must grow linearly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/data/startup.h"
#include "doc_builder.h"
#include "fake_platform.h"

namespace {

enum Shape : int64_t { kPoints = 0, kChain = 1 };

struct BenchDocument {
    explicit BenchDocument(Shape shape, int32_t count)
    {
        static const bool started = CoreStartup(nullptr, nullptr);
        (void)started;
        FakePlatformReset();
        NewDocument(&document, nullptr);
        BuilderPage(document, [&](Sketch*) {
            if (shape == kPoints)
                BuilderPoints(count);
            else
                BuilderMidpointChain(count);
        });
    }
    ~BenchDocument() { FreeDocument(document); }
    BenchDocument(const BenchDocument&) = delete;
    BenchDocument& operator=(const BenchDocument&) = delete;

    Document* document = nullptr;
};

std::string BenchPath()
{
    return (std::filesystem::temp_directory_path() / "planimond_document_bench.vrk").string();
}

void BM_DocumentWriteMemory(benchmark::State& state)
{
    BenchDocument doc(static_cast<Shape>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        StatusCode status = kStatusOk;
        benchmark::DoNotOptimize(BuilderWrite(doc.document, false, &status));
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

void BM_DocumentReadMemory(benchmark::State& state)
{
    BenchDocument doc(static_cast<Shape>(state.range(0)), static_cast<int32_t>(state.range(1)));
    StatusCode status = kStatusOk;
    const std::vector<uint8_t> bytes = BuilderWrite(doc.document, false, &status);
    for (auto _ : state) {
        Document* read = nullptr;
        BuilderRead(bytes, &read);
        FreeDocument(read);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

void BM_DocumentWriteFile(benchmark::State& state)
{
    BenchDocument doc(static_cast<Shape>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const std::string path = BenchPath();
    for (auto _ : state) {
        StreamHandle stream = 0;
        StreamOpenFileWrite(path.c_str(), &stream);
        DocFileWrite(stream, doc.document, false);
        StreamClose(stream, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

void BM_DocumentReadFile(benchmark::State& state)
{
    BenchDocument doc(static_cast<Shape>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const std::string path = BenchPath();
    StreamHandle stream = 0;
    StreamOpenFileWrite(path.c_str(), &stream);
    DocFileWrite(stream, doc.document, false);
    StreamClose(stream, nullptr);
    for (auto _ : state) {
        StreamOpenFileRead(path.c_str(), &stream);
        Document* read = nullptr;
        int32_t copy = 0;
        DocFileRead(stream, &read, &copy, nullptr, nullptr, false);
        StreamClose(stream, nullptr);
        FreeDocument(read);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"chain", "objects"});
    for (int64_t n : {1000, 10000, 100000})
        b->Args({kPoints, n});
    for (int64_t n : {10000, 100000})
        b->Args({kChain, n});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_DocumentWriteMemory)->Apply(Sizes);
BENCHMARK(BM_DocumentReadMemory)->Apply(Sizes);
BENCHMARK(BM_DocumentWriteFile)->Apply(Sizes);
BENCHMARK(BM_DocumentReadFile)->Apply(Sizes);
