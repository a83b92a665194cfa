// A full redraw through the Qt device context: 10000 line segments and 10000
// small filled squares into a 1920x1080 back buffer, copied out to the window
// image, as a view redraws a sketch of 20000 objects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/dc.h"
#include "platform/qt/qt_dc.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kObjects = 10000;

struct Scene {
    std::vector<DcPoint> segments;  // pairs
    std::vector<DcPoint> squares;   // top-left corners
};

// Segments of objects' sizes (up to 200 px) in every direction, squares of 7 px
// as points are drawn.
Scene MakeScene()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> x(0, kWidth - 1), y(0, kHeight - 1), d(-100, 100);
    Scene scene;
    for (int32_t i = 0; i < kObjects; ++i) {
        const DcPoint a = {x(random), y(random)};
        scene.segments.push_back(a);
        scene.segments.push_back({a.x + d(random), a.y + d(random)});
        scene.squares.push_back({x(random), y(random)});
    }
    return scene;
}

void DrawSegments(Dc* dc, const Scene& scene)
{
    DcSelectPen(dc, DcSolidPen(ColorRgb(0, 0, 128)));
    for (size_t i = 0; i < scene.segments.size(); i += 2) {
        DcMoveTo(dc, scene.segments[i].x, scene.segments[i].y);
        DcLineTo(dc, scene.segments[i + 1].x, scene.segments[i + 1].y);
    }
}

void DrawSquares(Dc* dc, const Scene& scene)
{
    DcSelectPen(dc, DcSolidPen(kColorBlack));
    DcSelectBrush(dc, DcSolidBrush(ColorRgb(255, 0, 0)));
    for (DcPoint p : scene.squares)
        DcRectangle(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
}

template <bool segments, bool squares>
void BM_QtDcRedraw(benchmark::State& state)
{
    const Scene scene = MakeScene();
    Dc* back = QtDcCreate(kWidth, kHeight);
    Dc* window = QtDcCreate(kWidth, kHeight);
    for (auto _ : state) {
        DcFillRect(back, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
        if (segments)
            DrawSegments(back, scene);
        if (squares)
            DrawSquares(back, scene);
        DcBitBlt(window, 0, 0, kWidth, kHeight, back, 0, 0, kRopSrcCopy);
        benchmark::DoNotOptimize(QtDcPixel(window, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * ((segments ? kObjects : 0) + (squares ? kObjects : 0)));
    QtDcFree(back);
    QtDcFree(window);
}

BENCHMARK(BM_QtDcRedraw<true, true>)->Name("QtDcFrame/10000_segments_10000_squares")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDcRedraw<true, false>)->Name("QtDcFrame/10000_segments")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDcRedraw<false, true>)->Name("QtDcFrame/10000_squares")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDcRedraw<false, false>)->Name("QtDcFrame/erase_and_copy")->Unit(benchmark::kMillisecond);

}  // namespace
