// Writing and reading whole documents of free points and of the shapes a drag
// moves (chains, stars, circle-line intersections), to and from a memory stream
// and a file. Both directions must grow linearly. Times per object; every run
// checks that the document holds the objects it names and that every command
// succeeds.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "bench_sketch.h"
#include "core/data/startup.h"
#include "doc_builder.h"
#include "fake_platform.h"

namespace {

// Points, or a shape of bench_sketch.h one below its kind.
enum Shape : int64_t { kPoints = 0 };

constexpr const char* kShapeNames[] = {"points", "chain", "star", "intersections"};

struct BenchDocument {
    BenchDocument(benchmark::State& state)
    {
        static const bool started = CoreStartup(nullptr, nullptr);
        (void)started;
        FakePlatformReset();
        const int64_t shape = state.range(0);
        const int64_t objects = state.range(1);
        state.SetLabel(kShapeNames[shape]);
        if (NewDocument(&document, nullptr) != kStatusOk) {
            state.SkipWithError("no document");
            return;
        }
        bool built = true;
        const Sketch* page = BuilderPage(document, [&](Sketch*) {
            if (shape == kPoints)
                BuilderPoints(static_cast<int32_t>(objects));
            else
                built = BenchBuildShape(static_cast<BenchShapeKind>(shape - 1),
                                        (objects - 1) / kBenchShapeObjects[shape - 1]).built;
            count = BenchObjectCount();
        });
        // A shape's units are whole: its moving point and whole units come to
        // less than one unit short of the size.
        const int64_t unit = shape == kPoints ? 1 : kBenchShapeObjects[shape - 1];
        if (!page || !built || count > objects || count <= objects - unit)
            state.SkipWithError("the document does not hold the objects it names");
    }
    ~BenchDocument() { FreeDocument(document); }
    BenchDocument(const BenchDocument&) = delete;
    BenchDocument& operator=(const BenchDocument&) = delete;

    void Report(benchmark::State& state) const
    {
        state.counters["objects"] = static_cast<double>(count);
        state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    Document* document = nullptr;
    int64_t count = 0;
};

// The objects of the first page of a document read back.
int64_t PageObjects(const Document* document)
{
    Sketch* page = document ? GetPage(document, 0) : nullptr;
    if (!page)
        return -1;
    SketchScope scope(page);
    return BenchObjectCount();
}

std::string BenchPath()
{
    return (std::filesystem::temp_directory_path() / "planimond_document_bench.vrk").string();
}

void BM_DocumentWriteMemory(benchmark::State& state)
{
    BenchDocument doc(state);
    for (auto _ : state) {
        StatusCode status = kStatusOk;
        benchmark::DoNotOptimize(BuilderWrite(doc.document, false, &status));
        if (status != kStatusOk) {
            state.SkipWithError("the document was not written");
            break;
        }
    }
    doc.Report(state);
}

// A document read back must hold what was written; checked and freed outside
// the timing.
bool ReadBack(benchmark::State& state, StatusCode status, Document* read, int64_t objects)
{
    state.PauseTiming();
    const bool whole = status == kStatusOk && PageObjects(read) == objects;
    FreeDocument(read);
    if (!whole)
        state.SkipWithError("the document was not read back whole");
    state.ResumeTiming();
    return whole;
}

// The minor page faults of the process so far: the kernel handing out a fresh
// page, which on this kind of machine costs more than the objects filling it.
double PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// With kept:1 the heap keeps the pages a round frees, so a round measures the
// reader; with kept:0 glibc gives them back at the end of each round and the
// next one faults them in again (faults_per_object tells how many).
void BM_DocumentReadMemory(benchmark::State& state)
{
    std::optional<BenchHeapKeepsPages> keep;
    if (state.range(2) != 0)
        keep.emplace();
    BenchDocument doc(state);
    StatusCode status = kStatusOk;
    const std::vector<uint8_t> bytes = BuilderWrite(doc.document, false, &status);
    if (status != kStatusOk)
        state.SkipWithError("the document was not written");
    const double faultsBefore = PageFaults();
    for (auto _ : state) {
        Document* read = nullptr;
        status = BuilderRead(bytes, &read);
        if (!ReadBack(state, status, read, doc.count))
            break;
    }
    doc.Report(state);
    state.counters["faults_per_object"] = (PageFaults() - faultsBefore) /
                                          static_cast<double>(state.iterations() * std::max<int64_t>(doc.count, 1));
}

StatusCode WriteFile(const std::string& path, Document* document)
{
    StreamHandle stream = 0;
    StatusCode status = StreamOpenFileWrite(path.c_str(), &stream);
    if (status != kStatusOk)
        return status;
    status = DocFileWrite(stream, document, false);
    const StatusCode closed = StreamClose(stream, nullptr);
    return status != kStatusOk ? status : closed;
}

void BM_DocumentWriteFile(benchmark::State& state)
{
    BenchDocument doc(state);
    const std::string path = BenchPath();
    for (auto _ : state) {
        if (WriteFile(path, doc.document) != kStatusOk) {
            state.SkipWithError("the document was not written");
            break;
        }
    }
    doc.Report(state);
}

void BM_DocumentReadFile(benchmark::State& state)
{
    BenchDocument doc(state);
    const std::string path = BenchPath();
    if (WriteFile(path, doc.document) != kStatusOk)
        state.SkipWithError("the document was not written");
    for (auto _ : state) {
        StreamHandle stream = 0;
        StatusCode status = StreamOpenFileRead(path.c_str(), &stream);
        Document* read = nullptr;
        if (status == kStatusOk) {
            int32_t copy = 0;
            status = DocFileRead(stream, &read, &copy, nullptr, nullptr, false);
            StreamClose(stream, nullptr);
        }
        if (!ReadBack(state, status, read, doc.count))
            break;
    }
    doc.Report(state);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "objects"});
    for (int64_t shape = 0; shape < static_cast<int64_t>(std::size(kShapeNames)); ++shape)
        for (int64_t n : {1000, 10000, 65000})
            b->Args({shape, n});
    b->Unit(benchmark::kMillisecond);
}

void ReadSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "objects", "kept"});
    for (int64_t kept : {1, 0})
        for (int64_t shape = 0; shape < static_cast<int64_t>(std::size(kShapeNames)); ++shape)
            for (int64_t n : {1000, 10000, 65000})
                b->Args({shape, n, kept});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_DocumentWriteMemory)->Apply(Sizes);
BENCHMARK(BM_DocumentReadMemory)->Apply(ReadSizes);
BENCHMARK(BM_DocumentWriteFile)->Apply(Sizes);
BENCHMARK(BM_DocumentReadFile)->Apply(Sizes);
