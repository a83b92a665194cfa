// The graphics port's part of a drag frame, without the view and its events:
// in a port of 1000 x 700, the point moves (its old and new areas marked
// dirty, its dependents recomputed into the dirty area), and the dirty part of
// the client area is redrawn into the back buffer through the Qt context and
// copied into an image. The view's own frame, as the window takes it, is
// BM_DragFrame of the shell benchmarks. The shapes are those of bench_sketch.h;
// the run fails when any of their points is left undefined. With direct:0
// every shape goes through the painter. BM_PortDrawFrameSelected has the
// moving point in the selection, as a drag with the arrow leaves it: the walk
// then meets a selection. Each frame's time is also split into its phases, in
// ms per frame: the walk, the commands the drawing queues (which the band
// threads of a large frame rasterize as they come), the rasterizing left once
// they are all queued, and the copy.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdint>

#include "bench_sketch.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"

namespace {

enum FramePhase { kWalk, kQueue, kRaster, kCopy, kPhaseCount };
constexpr const char* kPhaseNames[kPhaseCount] = {"walk_ms", "queue_ms", "raster_ms", "copy_ms"};

// The time of each phase, summed over frames.
struct PhaseClock {
    std::chrono::steady_clock::time_point last;
    std::chrono::steady_clock::duration spent[kPhaseCount]{};

    void Start() { last = std::chrono::steady_clock::now(); }
    void End(FramePhase phase)
    {
        const auto now = std::chrono::steady_clock::now();
        spent[phase] += now - last;
        last = now;
    }
};

constexpr DcRect kClient = {0, 0, kBenchViewWidth, kBenchViewHeight};

constexpr PortWindowMethods kWindowMethods = {.clientRect = [](void*) { return kClient; }};

struct View {
    PortWindow window{.methods = &kWindowMethods};
    GraphicsPort port{};
    QImage screen{kBenchViewWidth, kBenchViewHeight, QImage::Format_RGB32};

    explicit View(bool direct)
    {
        port.window = &window;
        port.windowDc = QtDcCreate(kBenchViewWidth, kBenchViewHeight);
        port.dc = port.windowDc;
        port.interiorRop = kR2MaskPen;
        port.contrastColor = kColorBlack;
        port.drawBounds = port.pageRect = kClient;
        PortDrawSketch(&port, kClient);
        QtDcSetDirect(port.backDc, direct);
    }
    ~View()
    {
        PortFreeBuffers(&port, nullptr);
        QtDcFree(port.windowDc);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The paint event: the area drawn and copied. The back buffer's commands
    // are all rasterized once its image is read.
    void Paint(const DcRect& area, PhaseClock* clock)
    {
        PortDrawSketch(&port, area);
        clock->End(kQueue);
        const QImage* drawn = QtDcImage(port.dc);
        clock->End(kRaster);
        QPainter painter(&screen);
        const QRect part(area.left, area.top, area.right - area.left, area.bottom - area.top);
        painter.drawImage(part.topLeft(), *drawn, part);
        painter.end();
        clock->End(kCopy);
    }
};

// The mouse move: the point moved, what changed marked, the dirty area painted.
int64_t Frame(View* view, SketchObject* point, RealPoint to, PhaseClock* clock)
{
    clock->Start();
    SkInvalidateObject(point);
    PointSetPosition(point, to.x, to.y, 1, nullptr, false);
    SkInvalidateObject(point);
    ObjRecomputeDependents(point);
    IntRect& dirty = gCurrentSketch->dirty;
    const DcRect area = PortDirtyArea(&view->port, kClient, dirty);
    RectSetEmpty(&dirty);
    clock->End(kWalk);
    if (area.right <= area.left)
        return 0;
    view->Paint(area, clock);
    return int64_t{area.right - area.left} * (area.bottom - area.top);
}

template <bool kSelected>
void BM_PortDrawFrame(benchmark::State& state)
{
    BenchSketch bench;
    const auto kind = static_cast<BenchShapeKind>(state.range(0));
    const BenchShape shape = BenchShapeOfArgs(state);
    if (!shape.built)
        return;
    if (kSelected)
        SelAdd(shape.moving);
    View view(state.range(2) != 0);
    int64_t frame = 0;
    int64_t pixels = 0;
    PhaseClock clock;
    for (auto _ : state)
        pixels += Frame(&view, shape.moving, BenchMovingAt(++frame), &clock);
    if (shape.UndefinedEnds() != 0)
        state.SkipWithError("points left undefined");
    state.SetLabel(kBenchShapeNames[kind]);
    const auto frames = static_cast<double>(state.iterations());
    state.counters["area_pixels"] = static_cast<double>(pixels) / frames;
    for (int32_t phase = 0; phase < kPhaseCount; ++phase)
        state.counters[kPhaseNames[phase]] =
            std::chrono::duration<double, std::milli>(clock.spent[phase]).count() / frames;
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * shape.dependents),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 5 000 units are 10 000 dependents.
void DirectSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "units", "direct"});
    for (int64_t kind : {kBenchChain, kBenchStar, kBenchIntersections})
        for (int64_t n : {1000, 5000, 10000, 65000})
            b->Args({kind, n, 1});
    b->Unit(benchmark::kMillisecond);
}

void FrameSizes(benchmark::internal::Benchmark* b)
{
    DirectSizes(b);
    for (int64_t kind : {kBenchChain, kBenchStar, kBenchIntersections})
        b->Args({kind, 10000, 0});
}
BENCHMARK(BM_PortDrawFrame<false>)->Name("BM_PortDrawFrame")->Apply(FrameSizes);
BENCHMARK(BM_PortDrawFrame<true>)->Name("BM_PortDrawFrameSelected")->Apply(DirectSizes);

}  // namespace
