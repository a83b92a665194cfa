// A current sketch with free points, straights, circles, axes and coordinate
// systems to hang point constructions on. Straights, circles, axes and
// coordinate systems are made by their construction rows and their class parts
// set directly, so a test can move them and recompute what depends on them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "core/base/list.h"
#include "core/model/constructions.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "fake_platform.h"
#include "sketch_fixture.h"

class PointFixture : public SketchFixture {
public:

    static ListHandle Handles(std::initializer_list<const SketchObject*> objects) { return HandleList(objects); }

    static ListHandle Reals(std::initializer_list<double> values) { return RealsList(values); }

    // Made without a duplicate search, so equal constructions stay apart.
    SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents, ListHandle params = 0)
    {
        SketchObject* o = CreateFromRow(row, Handles(parents), nullptr, params);
        EXPECT_NE(o, nullptr) << "row " << row;
        if (o)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    // Selects exactly the objects, oldest first.
    static void Select(std::initializer_list<SketchObject*> objects)
    {
        SelClear();
        for (SketchObject* o : objects)
            SelAdd(o);
    }

    static int32_t ObjectCount()
    {
        int32_t count = 0;
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
            ++count;
        return count;
    }

    SketchObject* Free(double x, double y)
    {
        SketchObject* p = Make(0, {});
        PointSetPosition(p, x, y, 1, nullptr, false);
        return p;
    }

    // A straight of the row's kind through a and b.
    SketchObject* Straight(int32_t row, RealPoint a, RealPoint b)
    {
        SketchObject* s = Make(row, {Free(a.x, a.y), Free(b.x, b.y)});
        SetStraight(s, a, b);
        return s;
    }

    SketchObject* Circle(RealPoint centre, double radius)
    {
        SketchObject* c = Make(kRowCircleCentrePoint, {Free(centre.x, centre.y), Free(centre.x + radius, centre.y)});
        SetCircle(c, centre, radius);
        return c;
    }

    // An arc of the circle between pseudo-angles start and end (0 at +x, 2 at
    // +y); direction 0 makes it the segment from centre to (radius, start).
    SketchObject* Arc(RealPoint centre, double radius, double start, double end, int32_t direction)
    {
        SketchObject* arc = Make(kRowArcThreePoints, {Free(0, 0), Free(1, 1), Free(2, 0)});
        auto* data = ObjClassPart<ArcClassData>(arc);
        data->centre = centre;
        data->radius = radius;
        data->start = start;
        data->startPseudo = start;
        data->endPseudo = end;
        data->direction = direction;
        arc->defined = 1;
        return arc;
    }

    SketchObject* Axis(RealPoint origin, double pixelsPerUnit, bool horizontal)
    {
        SketchObject* o = Free(origin.x, origin.y);
        SketchObject* axis = Make(kRowAxisFromUnitPoint, {o, Free(origin.x + pixelsPerUnit, origin.y)});
        auto* data = ObjClassPart<AxisClassData>(axis);
        data->origin = origin;
        data->pixelsPerUnit = pixelsPerUnit;
        data->horizontal = horizontal;
        const RealPoint a = horizontal ? RealPoint{origin.x - 100, origin.y} : RealPoint{origin.x, origin.y - 100};
        const RealPoint b = horizontal ? RealPoint{origin.x + 100, origin.y} : RealPoint{origin.x, origin.y + 100};
        SetStraight(axis, a, b);
        return axis;
    }

    SketchObject* CoordSystem(RealPoint origin, double xUnit, double yUnit)
    {
        SketchObject* system = Make(kRowCoordSystem, {Axis(origin, xUnit, true), Axis(origin, yUnit, false)});
        auto* data = ObjClassPart<CoordSystemClassData>(system);
        data->origin = origin;
        data->xUnit = xUnit;
        data->yUnit = yUnit;
        return system;
    }

    static void SetStraight(SketchObject* s, RealPoint a, RealPoint b)
    {
        StraightParams& line = ObjClassPart<StraightClassData>(s)->line;
        line = {.x1 = a.x, .y1 = a.y, .x2 = b.x, .y2 = b.y, .dx = b.x - a.x, .dy = b.y - a.y, .slope = 0};
        line.slope = line.dy / line.dx;
        s->defined = 1;
    }

    static void SetCircle(SketchObject* c, RealPoint centre, double radius)
    {
        auto* data = ObjClassPart<CircleClassData>(c);
        data->centre = centre;
        data->radius = radius;
        c->defined = 1;
    }

    // Recomputes everything that depends on the changed object, in order.
    static void Changed(SketchObject* object)
    {
        SketchObject* head = object;
        ObjCollectDependents(&head, true);
        for (SketchObject* o = head->chain; o; o = o->chain)
            RecomputeObject(o, nullptr, true);
    }

    static void MoveFree(SketchObject* point, double x, double y)
    {
        PointSetPosition(point, x, y, 1, nullptr, false);
        Changed(point);
    }

    static double StoredReal(const SketchObject* point)
    {
        double d = 0;
        EXPECT_TRUE(PointLoadParams(point, &d, 2));
        return d;
    }
};
