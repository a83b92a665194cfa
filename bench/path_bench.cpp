// Path operations as a locus runs them: nearest points on a polygon perimeter
// and sampling round a circle, for growing vertex and sample counts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/geometry/path.h"
#include "core/model/object.h"

// The path functions get only &common and must reach the class data from there, so part has to
// stay directly behind the header.
template <typename T>
struct BenchObject {
    SketchObject common;
    T part;
};

// user points to a double that gathers the x of each sample, which gives the sampling a result the
// loop can hand on.
static void SampleSink(void* user, double, RealPoint position, int32_t)
{
    *static_cast<double*>(user) += position.x;
}

static void BM_PolygonNearest(benchmark::State& state)
{
    const auto count = static_cast<uint16_t>(state.range(0));
    std::vector<RealPoint> vertices(count);
    std::vector<PerimeterEntry> perimeter(count);
    // The vertices lie evenly on a circle of radius 100 about the origin: with count 6, i = 1
    // gives 60 degrees, about (50, 86.6).
    for (uint16_t i = 0; i < count; i++)
        vertices[i] = {.x = 100 * std::cos(i * kTwoPi / count), .y = 100 * std::sin(i * kTwoPi / count)};
    BenchObject<PolygonClassData> polygon = {};
    polygon.common.kind = 15;
    polygon.common.defined = 1;
    // The polygon borrows the storage of both vectors, so they must outlive it and must not grow
    // while it is in use.
    polygon.part = {.count = count, .vertices = vertices.data(), .pixelVertices = nullptr, .perimeterStamp = -1,
                    .perimeter = perimeter.data(), .perimeterTotal = 0};
    const PathInterface* row = PathInterfaceOf(polygon.common.kind);
    double x = 0;
    for (auto _ : state) {
        RealPoint nearest;
        double t;
        row->nearestParam(&polygon.common, {.x = x, .y = 37}, &nearest, &t, nullptr);
        benchmark::DoNotOptimize(t);
        // After its start at 0, x runs from -150 to 151 along y = 37, so queries fall both inside
        // and outside the polygon.
        x = x > 150 ? -150 : x + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

static void BM_CircleSample(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    BenchObject<CircleClassData> circle = {};
    circle.common.kind = 22;
    circle.common.defined = 1;
    circle.part.centre = {.x = 50, .y = 60};
    circle.part.radius = 40;
    const PathInterface* row = PathInterfaceOf(circle.common.kind);
    const double domain[2] = {0, kTwoPi};
    for (auto _ : state) {
        double sum = 0;
        row->sample(&circle.common, count, domain, SampleSink, &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_PolygonNearest)->Arg(3)->Arg(6)->Arg(64);
BENCHMARK(BM_CircleSample)->Arg(100)->Arg(1000);
