// Sampled curves: a point locus recomputed after a drag, with the traced point
// many constructions below its driver, and a function plot of a five-operator
// expression. Both should grow with samples times objects.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>

#include "core/base/list.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/geometry/loci.h"
#include "core/geometry/point.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"
#include "fake_platform.h"
#include "bench_sketch.h"

namespace {


// Builds small constructions straight from creation records and times how long their sampled
// curves take to recompute. Each benchmark first opens a BenchSketch, since the helpers create
// objects in the current sketch, and sets the curve's sample count before timing. The locus is
// recomputed through its dependence on a dragged segment end, the plot by a direct call. Both read
// a middle sample each round and report time divided by the work done.
SketchObject* Make(int32_t row, int32_t objClass, int32_t kind, std::initializer_list<const SketchObject*> parents,
                   ListHandle params = 0)
{
    ListHandle list = 0;
    for (const SketchObject* p : parents)
        ListAppend(&list, p->handle);
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = objClass, .lineStyle = 0,
                          .kind = kind, .color = 0};
    uint16_t status = 0;
    SketchObject* o = CreateObjectFromRecord(record, nullptr, list, params, nullptr, true, false, &status, false);
    if (o)
        RecomputeObject(o, nullptr, true);
    return o;
}

// Takes class and kind from the row's table entry; row 0 is made through Make instead, because
// points, the calculation and the coordinate system share it and differ only in those two.
SketchObject* Construct(int32_t row, std::initializer_list<const SketchObject*> parents, ListHandle params = 0)
{
    const Construction& c = kConstructionTable[row];
    return Make(row, c.resultClass, c.resultKind, parents, params);
}

SketchObject* Free(double x, double y)
{
    SketchObject* p = Make(0, 1, 4, {});
    PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

// A driver on a segment, then depth constructions: segments to a fixed point
// and their midpoints in turn. The locus traces the last midpoint.
void LocusAfterDrag(benchmark::State& state)
{
    BenchSketch bench;
    const int32_t samples = static_cast<int32_t>(state.range(0));
    const int32_t depth = static_cast<int32_t>(state.range(1));
    SketchObject* end = Free(400, 300);
    SketchObject* path = Construct(kRowSegment, {Free(0, 300), end});
    ListHandle params = 0;
    const double t = 0.3;
    uint32_t words[2];
    std::memcpy(words, &t, sizeof t);
    // Parameter lists hold 32-bit entries, so the double goes in as its two halves, in memory
    // order.
    ListAppend(&params, words[0]);
    ListAppend(&params, words[1]);
    SketchObject* driver = Construct(kRowPointOnPath, {path}, params);
    SketchObject* fixed = Free(200, 0);
    SketchObject* last = driver;
    // Each pass adds a segment and its midpoint, so a depth of 100 takes 50 passes.
    for (int32_t i = 0; i < depth / 2; ++i)
        last = Construct(kRowMidpoint, {Construct(kRowSegment, {last, fixed})});
    bool existed = false;
    SketchObject* locus = LocusCreate(last, driver, path, &existed);
    if (!locus || !CurveSetSampleCount(locus, samples)) {
        state.SkipWithError("no locus");
        return;
    }
    double x = 400;
    for (auto _ : state) {
        // The end starts at 400, so the first round moves it to 420 and the next one back; every
        // round is a real move.
        x = x == 400 ? 420 : 400;
        BenchDrag(end, x, 300);
        benchmark::DoNotOptimize(CurvePointSample(locus, samples / 2)->x);
    }
    // The inverted rate gives the time for one sample of one construction: 500 samples at depth
    // 100 count as 50000 units a round. It stays level across the arguments below if cost follows
    // the product.
    state.counters["per sample-object"] =
        benchmark::Counter(static_cast<double>(samples) * depth, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(LocusAfterDrag)
    ->Args({125, 100})
    ->Args({250, 100})
    ->Args({500, 100})
    ->Args({500, 50})
    ->Args({500, 25})
    ->Unit(benchmark::kMicrosecond);

// y = (x^2 - 3x + 2) / 5 on [-10, 10].
void FunctionPlot(benchmark::State& state)
{
    BenchSketch bench;
    const int32_t samples = static_cast<int32_t>(state.range(0));
    SketchObject* f = Make(0, kCalcClass, 54, {});
    ExprToken body[] = {kExprOpen, kExprVariable, kExprPower, 2, kExprMinus, 3, kExprTimes, kExprVariable,
                        kExprPlus, 2, kExprClose, kExprDivide, 5};
    // The count must match the 13 tokens above, operands and brackets included.
    ExprRecord infix = {.kind = 0, .tokenCount = 13, .tokens = body};
    ListHandle none = 0;
    if (ExprCompile(&infix, 0, nullptr, &CalcData(f)->compiled, &none, nullptr) != kExprOk) {
        state.SkipWithError("no function");
        return;
    }
    // Make recomputed the object before it had an expression, so it is marked defined by hand; the
    // coordinate system below gets the same treatment once its data is filled in.
    f->defined = 1;
    SketchObject* system = Make(0, kClassCoordSystem, 34, {});
    *CoordData(system) = {.origin = {.x = 300, .y = 300}, .xUnit = 20, .yUnit = 20, .xStep = 20, .yStep = 20,
                          .gridType = kGridSquare, .restoreMark = 0, .lastDefined = 1, .outerBox = {}};
    system->defined = 1;
    SketchObject* plot = Construct(kRowFunctionPlot, {f, system});
    if (!plot || !CurveSetSampleCount(plot, samples)) {
        state.SkipWithError("no plot");
        ExprFree(&CalcData(f)->compiled);
        return;
    }
    for (auto _ : state) {
        RecomputeObject(plot, nullptr, true);
        benchmark::DoNotOptimize(CurvePointSample(plot, samples / 2)->y);
    }
    state.counters["per sample"] = benchmark::Counter(
        samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The compiled expression is reached through f, so it is released while bench still holds the
    // sketch; the early return above does the same.
    ExprFree(&CalcData(f)->compiled);
}
BENCHMARK(FunctionPlot)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
