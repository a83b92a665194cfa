// Iterated images: a triangle's pre-images mapped by two maps onto two of its
// corner triangles, recomputed after a drag of a vertex. Depth d gives
// 2^(d+1) - 2 images of the triangle; the time per image should stay flat.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "core/base/list.h"
#include "core/model/constructions.h"
#include "core/files/preferences.h"
#include "core/geometry/iteration.h"
#include "core/geometry/point.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "bench_sketch.h"

namespace {


// Makes the object of a construction table row and computes it at once, so that the next
// construction can build on it. Parents must not be null, since their handles are read unchecked;
// the result is null when creation fails.
SketchObject* Construct(int32_t row, std::initializer_list<const SketchObject*> parents)
{
    // With no parents, as for a free point, the list stays 0.
    ListHandle list = 0;
    for (const SketchObject* p : parents)
        ListAppend(&list, p->handle);
    const Construction& c = kConstructionTable[row];
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = c.resultClass, .lineStyle = 0,
                          .kind = c.resultKind, .color = 0};
    uint16_t status = 0;
    SketchObject* o = CreateObjectFromRecord(record, nullptr, list, 0, nullptr, true, false, &status, false);
    if (o)
        RecomputeObject(o, nullptr, true);
    return o;
}

// The position is set after Construct has already recomputed the point.
SketchObject* Free(double x, double y)
{
    SketchObject* p = Construct(0, {});
    PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

// Also leaves the segment between a and b in the sketch, as the midpoint's only parent.
SketchObject* Midpoint(SketchObject* a, SketchObject* b)
{
    return Construct(kRowMidpoint, {Construct(kRowSegment, {a, b})});
}

void TwoMapTriangleAfterDrag(benchmark::State& state)
{
    BenchSketch bench;
    const int32_t savedLimit = gPreferences.maxIterations;
    // The limit is a global preference, hence the saved value; 2500 lies above the 2046 images of
    // the deepest run.
    gPreferences.maxIterations = 2500;
    const auto depth = static_cast<int32_t>(state.range(0));
    SketchObject* a = Free(100, 400);
    SketchObject* b = Free(500, 400);
    SketchObject* c = Free(300, 50);
    Construct(kRowPolygon, {a, b, c});
    SketchObject* ab = Midpoint(a, b);
    SketchObject* ac = Midpoint(a, c);
    SketchObject* bc = Midpoint(b, c);
    // The three pre-images come first, then three images for each map, in the same order: the
    // first map takes a, b, c to a, ab, ac, the second to ab, b, bc.
    std::vector<SketchObject*> objects = {a, b, c, a, ab, ac, ab, b, bc};
    IterMade made{};
    IterCreateArgs args{.objects = objects, .depthParameter = nullptr, .preImageCount = 3, .mapCount = 2,
                        .depth = depth, .finalOnly = false, .nonPointOnly = true, .tabulate = false,
                        .random = false, .preview = false};
    SketchObject* rule = IterCreate(args, &made);
    if (!rule) {
        state.SkipWithError("no rule");
        return;
    }
    double x = 100;
    for (auto _ : state) {
        // Alternates between 100 and 101, starting with 101, so every round really moves the
        // vertex.
        x = x == 100 ? 101 : 100;
        BenchDrag(a, x, 400);
        benchmark::DoNotOptimize(IterRuleData(rule)->imageCount);
    }
    const int64_t images = IterImageCount(depth, 2);
    state.counters["images"] = static_cast<double>(images);
    // Rate and invert together turn the total image count into time per image.
    state.counters["per_image"] = benchmark::Counter(static_cast<double>(images * state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    gPreferences.maxIterations = savedLimit;
}
// Depths 4, 6, 8 and 10, that is 30, 126, 510 and 2046 images.
BENCHMARK(TwoMapTriangleAfterDrag)->DenseRange(4, 10, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
