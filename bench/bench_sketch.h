// A current sketch for one benchmark run, over the fakes of the platform
// layer; the previous sketch is current again afterwards.
#pragma once

#include <cstring>
#include <initializer_list>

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
    return CreateObjectFromRecord(record, nullptr, list, params, nullptr, true, false, &status, false);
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

// Moves a point as a drag does: its dependents are collected and recomputed.
inline void BenchDrag(SketchObject* point, double x, double y)
{
    PointSetPosition(point, x, y, 1, nullptr, false);
    ObjRecomputeDependents(point);
}
