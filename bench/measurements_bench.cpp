// Measurements following a drag: one free point is the vertex of N angle
// measurements and the end of N distance measurements; each move collects the
// dependents and recomputes them in order. Times are per measurement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bench_sketch.h"
#include "core/base/list.h"
#include "core/model/constructions.h"
#include "core/geometry/point.h"
#include "core/model/object.h"
#include "core/model/walk.h"
#include "core/values/measurements.h"

namespace {


void BM_MeasurementsFollowADrag(benchmark::State& state)
{
    BenchSketch scope;
    SketchObject* vertex = BenchFree(0, 0);
    std::vector<SketchObject*> measured;
    for (int64_t i = 0; i < state.range(0); ++i) {
        SketchObject* a = BenchFree(static_cast<double>(100 + i), 7);
        SketchObject* c = BenchFree(-3, static_cast<double>(50 + i));
        measured.push_back(BenchMake(kRowAngle, {a, vertex, c}));
        measured.push_back(BenchMake(kRowDistance, {vertex, c}));
    }
    SkRefreshAllObjects(false);
    double x = 0;
    for (auto _ : state) {
        x = x > 40 ? -40 : x + 1;
        PointSetPosition(vertex, x, 0.5 * x, 1, nullptr, false);
        SketchObject* head = vertex;
        ObjCollectDependents(&head, true);
        ObjRecomputeChain(head, true, nullptr);
    }
    double v = 0;
    for (SketchObject* m : measured)
        if (!MeasGetValue(m, &v))
            state.SkipWithError("a measurement has no value");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(measured.size()));
}
BENCHMARK(BM_MeasurementsFollowADrag)->Arg(100)->Arg(10000);

}  // namespace
