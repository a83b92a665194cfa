// A current sketch for one benchmark run, over the fakes of the platform
// layer; the previous sketch is current again afterwards.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/base/list.h"
#include "core/model/constructions.h"
#include "core/geometry/point.h"
#include "core/geometry/transform.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "fake_motion_platform.h"
#include "fake_platform.h"

struct BenchSketch {
    BenchSketch() : sketch(SkCreate(0, nullptr))
    {
        FakePlatformReset();
        FakeMotionPlatformReset();
        SetCurrentSketch(sketch, &previous);
    }
    ~BenchSketch()
    {
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }
    BenchSketch(const BenchSketch&) = delete;
    BenchSketch& operator=(const BenchSketch&) = delete;

    Sketch* sketch;
    Sketch* previous = nullptr;
};

// An object of the row on the parents, made without a duplicate search.
inline SketchObject* BenchMake(int32_t row, std::initializer_list<const SketchObject*> parents,
                               ListHandle params = 0)
{
    ListHandle list = 0;
    for (const SketchObject* p : parents)
        ListAppend(&list, p->handle);
    const Construction& c = kConstructionTable[row];
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = c.resultClass, .lineStyle = 0,
                          .kind = c.resultKind, .color = 0};
    uint16_t status = 0;
    SketchObject* o = CreateObjectFromRecord(record, nullptr, list, params, nullptr, true, false, &status, false);
    return status == 0 ? o : nullptr;
}

// The same through CreateObject, with its duplicate search and the style a new
// object gets; null when the creation fails or finds the object already there.
inline SketchObject* BenchCreate(int32_t row, std::initializer_list<const SketchObject*> parents,
                                 ListHandle params = 0)
{
    ListHandle list = 0;
    for (const SketchObject* p : parents) {
        if (!p || !ListAppend(&list, p->handle)) {
            ListFree(&list);
            ListFree(&params);
            return nullptr;
        }
    }
    uint16_t status = 0;
    SketchObject* o = CreateObject(row, nullptr, list, params, true, false, &status);
    return status == 0 ? o : nullptr;
}

// The parameters of a fixed translation by dx and dy pixels.
inline ListHandle BenchTranslation(double dx, double dy)
{
    const FixedDistanceItem items[2] = {{dx, dx, 0, 0}, {dy, dy, 0, 0}};
    ListHandle list = 0;
    ListNew(sizeof items / 4, sizeof items / 4, &list);
    std::memcpy(ListEntries(list), items, sizeof items);
    return list;
}

inline SketchObject* BenchFree(double x, double y)
{
    SketchObject* p = BenchMake(0, {});
    PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

// n points on a grid and n segments between neighbours, left of x = 2000.
inline void BenchPointsAndSegments(int64_t n)
{
    std::vector<SketchObject*> points;
    for (int64_t i = 0; i < n; ++i)
        points.push_back(BenchFree(static_cast<double>(i % 250) * 8, static_cast<double>(i / 250) * 8 + 100));
    for (int64_t i = 0; i < n; ++i)
        BenchMake(kRowSegment, {points[static_cast<size_t>(i)], points[static_cast<size_t>((i + 1) % n)]});
    SkRefreshAllObjects(false);
}

// While it lives the heap keeps the pages a run frees, so that a round measures
// the work and not the kernel handing out fresh pages (which, on a virtual
// machine, costs more than creating the objects that fill them); the glibc
// defaults come back at its end.
struct BenchHeapKeepsPages {
    static constexpr int kDefaultThreshold = 128 * 1024;
    BenchHeapKeepsPages()
    {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~BenchHeapKeepsPages()
    {
        mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
        mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
    }
    BenchHeapKeepsPages(const BenchHeapKeepsPages&) = delete;
    BenchHeapKeepsPages& operator=(const BenchHeapKeepsPages&) = delete;
};

// Moves a point as a drag does: its dependents are collected and recomputed.
inline void BenchDrag(SketchObject* point, double x, double y)
{
    PointSetPosition(point, x, y, 1, nullptr, false);
    ObjRecomputeDependents(point);
}

// ---- The shapes a drag moves

inline constexpr int32_t kBenchRowMidpoint = 1;
inline constexpr int32_t kBenchRowSegment = 2;
inline constexpr int32_t kBenchRowCircle = 3;
inline constexpr int32_t kBenchRowStraightCircle = 11;
inline constexpr int32_t kBenchRowTranslateFixed = 21;
inline constexpr int32_t kBenchRowDilateFixed = 34;
inline constexpr int32_t kBenchRowLine = 67;

// Every shape hangs on one free point in a 1000 x 700 view; each unit of it adds
// the objects below, of which the dependents move with the point.
//   chain: a free point, the segment from it to the last midpoint, its midpoint
//          (two dependents, each unit on the one before);
//   star: a free point, the segment from it to the moving point, its midpoint
//         (two dependents, all on the moving point);
//   intersections: a free centre, a free point on its circle, the circle, the
//         line through the centre and the moving point, the first point where
//         they meet (two dependents: the line across the view and the point);
//   dilations: a free point and its image halfway to the moving point (one).
enum BenchShapeKind : int64_t { kBenchChain = 0, kBenchStar = 1, kBenchIntersections = 2, kBenchDilations = 3 };

inline constexpr const char* kBenchShapeNames[] = {"chain", "star", "intersections", "dilations"};
inline constexpr int64_t kBenchShapeObjects[] = {3, 3, 5, 2};
inline constexpr int64_t kBenchShapeDependents[] = {2, 2, 2, 1};
inline constexpr int32_t kBenchViewWidth = 1000;
inline constexpr int32_t kBenchViewHeight = 700;

struct BenchShape {
    SketchObject* moving = nullptr;
    // The last object of every unit: all of them are defined after a recompute.
    std::vector<SketchObject*> ends;
    int64_t dependents = 0;
    bool built = false;

    int64_t UndefinedEnds() const
    {
        int64_t n = 0;
        for (const SketchObject* o : ends)
            n += !o->defined;
        return n;
    }
};

// Where the moving point is at a frame: near the middle of the view, never twice
// in the same place in a row, and never on a point of BenchSpread (whose
// coordinates are whole), where a line through both would be undefined.
inline RealPoint BenchMovingAt(int64_t frame)
{
    return {500.25 + static_cast<double>(frame % 40) * 0.5, 350.25 + static_cast<double>(frame % 7)};
}

// Spread over the view by a fixed sequence, away from its edges; whole pixels.
inline RealPoint BenchSpread(int64_t i)
{
    const auto k = static_cast<uint64_t>(i) * 2654435761u;
    return {40 + static_cast<double>(k % 920), 40 + static_cast<double>((k >> 16) % 620)};
}

inline ListHandle BenchRatio(double ratio)
{
    ListHandle list = 0;
    if (ListNew(sizeof ratio / 4, sizeof ratio / 4, &list))
        std::memcpy(ListEntries(list), &ratio, sizeof ratio);
    return list;
}

inline SketchObject* BenchCreateFree(double x, double y)
{
    SketchObject* p = BenchCreate(0, {});
    if (p)
        PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

// The last object of one unit of the shape, made through CreateObject; the
// moving point comes first in no parent list, so that the duplicate search
// looks at a short list of children.
inline SketchObject* BenchShapeUnit(BenchShapeKind kind, int64_t i, SketchObject* moving, SketchObject* previous)
{
    const RealPoint at = BenchSpread(i);
    SketchObject* fixed = BenchCreateFree(at.x, at.y);
    if (!fixed)
        return nullptr;
    switch (kind) {
    case kBenchChain:
    case kBenchStar: {
        SketchObject* segment = BenchCreate(kBenchRowSegment, {fixed, kind == kBenchChain ? previous : moving});
        return segment ? BenchCreate(kBenchRowMidpoint, {segment}) : nullptr;
    }
    case kBenchIntersections: {
        SketchObject* rim = BenchCreateFree(at.x + 8 + static_cast<double>(i % 24), at.y);
        SketchObject* circle = rim ? BenchCreate(kBenchRowCircle, {fixed, rim}) : nullptr;
        SketchObject* line = circle ? BenchCreate(kBenchRowLine, {fixed, moving}) : nullptr;
        return line ? BenchCreate(kBenchRowStraightCircle, {line, circle}) : nullptr;
    }
    case kBenchDilations:
        return BenchCreate(kBenchRowDilateFixed, {fixed, moving}, BenchRatio(0.5));
    }
    return nullptr;
}

// units units of the shape on the current sketch, computed once.
inline BenchShape BenchBuildShape(BenchShapeKind kind, int64_t units)
{
    BenchShape shape;
    const RealPoint start = BenchMovingAt(0);
    shape.moving = BenchCreateFree(start.x, start.y);
    SketchObject* previous = shape.moving;
    shape.ends.reserve(static_cast<size_t>(units));
    for (int64_t i = 0; previous && i < units; ++i) {
        previous = BenchShapeUnit(kind, i, shape.moving, previous);
        if (previous)
            shape.ends.push_back(previous);
    }
    shape.built = previous != nullptr;
    shape.dependents = units * kBenchShapeDependents[kind];
    SkRefreshAllObjects(false);
    return shape;
}

// The shape that the benchmark's first two arguments name (kind, units); the
// run is skipped when it could not be built.
inline BenchShape BenchShapeOfArgs(benchmark::State& state)
{
    const BenchShape shape = BenchBuildShape(static_cast<BenchShapeKind>(state.range(0)), state.range(1));
    if (!shape.built)
        state.SkipWithError("the shape was not built");
    return shape;
}

// The objects of the current sketch.
inline int64_t BenchObjectCount()
{
    int64_t n = 0;
    for (const SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        ++n;
    return n;
}
