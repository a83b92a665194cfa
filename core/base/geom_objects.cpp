// Reading the geometry of straight, circle and arc objects from their class
// parts for the intersection routines.
#include "core/base/geom.h"

#include "core/data/classes.h"
#include "core/data/kinds.h"
#include "core/geometry/path.h"
#include "core/model/object.h"

// The class part follows the common part.
template <typename T>
static const T* ClassPart(const SketchObject* object)
{
    return reinterpret_cast<const T*>(object + 1);
}

static StraightParams StraightBetween(RealPoint a, RealPoint b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return {a.x, a.y, b.x, b.y, dx, dy, dx != 0 ? dy / dx : 0};
}

bool GeomStraightParams(const SketchObject* object, StraightParams* params, int32_t* kind, bool* degenerated)
{
    *degenerated = false;
    if (object->objClass == kClassStraight || object->objClass == kClassAxis) {
        *params = ClassPart<StraightClassData>(object)->line;
        *kind = kKindTable[object->kind].general;
        return true;
    }
    if (object->objClass != kClassArc || ClassPart<ArcClassData>(object)->direction != 0)
        return false;
    // A degenerated arc keeps its first end in the centre and its second end in
    // the radius and start-angle fields.
    const ArcClassData* arc = ClassPart<ArcClassData>(object);
    *params = StraightBetween(arc->centre, {arc->radius, arc->start});
    *kind = kStraightSegment;
    *degenerated = true;
    return true;
}

bool GeomCircleParams(const SketchObject* object, CircleParams* circle)
{
    if (object->objClass == kClassCircle || object->objClass == kClassCircleInterior) {
        const CircleClassData* c = ClassPart<CircleClassData>(object);
        *circle = {.centre = c->centre, .radius = c->radius, .isArc = false, .direction = 1, .start = 0, .end = 0};
        return true;
    }
    if (object->objClass != kClassArc && object->objClass != kClassArcInterior)
        return false;
    const ArcClassData* arc = ClassPart<ArcClassData>(object);
    if (arc->direction == 0)
        return false;
    *circle = {.centre = arc->centre, .radius = arc->radius, .isArc = true, .direction = arc->direction,
               .start = arc->startPseudo, .end = arc->endPseudo};
    return true;
}
