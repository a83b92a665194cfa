// The web page of a large sketch (free points joined by segments) written
// into a memory stream, and the preferences file written and read back.
#include <benchmark/benchmark.h>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/files/html_export.h"
#include "core/files/preferences.h"
#include "core/geometry/point.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "fake_platform.h"

// The sketch is built once, outside the timed loop, which covers opening the stream, the export
// and freeing the page.
static void BM_HtmlExportPointsAndSegments(benchmark::State& state)
{
    FakePlatformReset();
    StreamInit();
    Sketch* sketch = SkCreate(0, nullptr);
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    sketch->window = {0, 0, 800, 600};
    SketchObject* last = nullptr;
    for (int64_t i = 0; i < state.range(0); ++i) {
        uint16_t status = 0;
        SketchObject* p = CreateObject(0, nullptr, 0, 0, true, false, &status);
        // Points fill rows of 800, so no two coincide: i = 801 lands at (1.5, 1), and the largest
        // run ends in row 62, within the window's height.
        PointSetPosition(p, static_cast<double>(i % 800) + 0.5, static_cast<double>(i / 800), 1, nullptr, false);
        // The first point has no predecessor, so n points give n - 1 segments: 99 for the run of
        // 100.
        if (last) {
            ListHandle parents = 0;
            ListAppend(&parents, last->handle);
            ListAppend(&parents, p->handle);
            CreateObject(2, nullptr, parents, 0, true, false, &status);
        }
        last = p;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        StreamHandle stream = 0;
        StreamOpenMemoryWrite(0, &stream);
        benchmark::DoNotOptimize(HtmlExportSketch(stream, 0, "bench.htm"));
        // The detached buffer is the caller's to free. Each round overwrites bytes, so it ends as
        // the length of one page, which is multiplied by the iterations below.
        uint8_t* page = StreamDetachBuffer(stream, &bytes);
        MemFree(page);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    StreamShutdown();
}
BENCHMARK(BM_HtmlExportPointsAndSegments)->Arg(100)->Arg(10000)->Arg(50000);

static void BM_PreferencesWriteAndRead(benchmark::State& state)
{
    StreamInit();
    Preferences record;
    PrefSetDefaults(&record);
    for (auto _ : state) {
        StreamHandle stream = 0;
        StreamOpenMemoryWrite(0, &stream);
        StreamWriteRecord(stream, 0, 20001, nullptr);
        PrefWriteDocOptions(stream, &record.sketch);
        PrefWriteAppOptions(stream, &record);
        size_t length = 0;
        uint8_t* image = StreamDetachBuffer(stream, &length);
        StreamOpenMemoryRead(image, length, &stream);
        // Reads into the same record that was written, so each later round writes what the
        // previous one read back.
        benchmark::DoNotOptimize(PrefReadStream(stream, &record));
        StreamFreeMemory(stream);
    }
    StreamShutdown();
}
BENCHMARK(BM_PreferencesWriteAndRead);
