// Intersection points of one moving line with 10000 fixed circles: each move
// of the line collects its dependents and recomputes them in order. Times are
// reported per intersection point.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/base/list.h"
#include "core/data/constructions.h"
#include "core/geometry/point.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

namespace {

constexpr int32_t kPointCount = 10000;
constexpr int32_t kRowCircle = 3;
constexpr int32_t kRowStraightCircle = 11;
constexpr int32_t kRowLine = 67;
constexpr double kSpacing = 20;
constexpr double kRadius = 15;

SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents)
{
    ListHandle list = 0;
    for (const SketchObject* p : parents)
        ListAppend(&list, p->handle);
    const Construction& c = kConstructionTable[row];
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = c.resultClass, .lineStyle = 0,
                          .kind = c.resultKind, .color = 0};
    uint16_t status = 0;
    return CreateObjectFromRecord(record, nullptr, list, 0, nullptr, true, false, &status, false);
}

SketchObject* Free(double x, double y)
{
    SketchObject* p = Make(0, {});
    PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

void SetLine(SketchObject* line, double y)
{
    StraightParams& s = reinterpret_cast<StraightClassData*>(line + 1)->line;
    s = {.x1 = -10, .y1 = y, .x2 = 10, .y2 = y + 1, .dx = 20, .dy = 1, .slope = 1.0 / 20};
    line->defined = 1;
}

// A 100 x 100 grid of circles and a nearly horizontal line across it.
struct Scene {
    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
    SketchObject* line = nullptr;
    std::vector<SketchObject*> points;

    Scene()
    {
        sketch = SkCreate(1 << 20, nullptr);
        SetCurrentSketch(sketch, &previous);
        line = Make(kRowLine, {Free(-10, 0), Free(10, 0)});
        SetLine(line, 0);
        for (int32_t i = 0; i < kPointCount; ++i) {
            const double cx = (i % 100) * kSpacing;
            const double cy = (i / 100) * kSpacing;
            SketchObject* circle = Make(kRowCircle, {Free(cx, cy), Free(cx + kRadius, cy)});
            auto* data = reinterpret_cast<CircleClassData*>(circle + 1);
            data->centre = {cx, cy};
            data->radius = kRadius;
            points.push_back(Make(kRowStraightCircle, {line, circle}));
        }
    }

    ~Scene()
    {
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }
};

double LineHeight(int64_t move)
{
    return static_cast<double>(move % 1000) * 1.7;
}

void BM_IntersectionsFollowMovingLine(benchmark::State& state)
{
    Scene scene;
    int64_t move = 0;
    for (auto _ : state) {
        SetLine(scene.line, LineHeight(move++));
        SketchObject* head = scene.line;
        ObjCollectDependents(&head, true);
        for (SketchObject* o = head->chain; o; o = o->chain)
            RecomputeObject(o, nullptr, true);
        benchmark::DoNotOptimize(scene.points.back()->bounds);
    }
    state.counters["per_point"] = benchmark::Counter(
        kPointCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The compute functions alone, without the dependency walk.
void BM_IntersectionCompute(benchmark::State& state)
{
    Scene scene;
    int64_t move = 0;
    for (auto _ : state) {
        SetLine(scene.line, LineHeight(move++));
        for (SketchObject* p : scene.points)
            RecomputeObject(p, nullptr, true);
        benchmark::DoNotOptimize(scene.points.back()->bounds);
    }
    state.counters["per_point"] = benchmark::Counter(
        kPointCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_IntersectionsFollowMovingLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntersectionCompute)->Unit(benchmark::kMicrosecond);
