#include "core/geometry/circle.h"

#include "core/data/classes.h"
#include "core/model/object.h"

template <typename T>
static const T* Part(const SketchObject* object)
{
    return reinterpret_cast<const T*>(object + 1);
}

static bool ArcParams(const ArcClassData* arc, CircleParams* params)
{
    if (arc->direction == 0)
        return false;
    if (params)
        *params = {.centre = arc->centre, .radius = arc->radius, .isArc = true, .direction = arc->direction,
                   .start = arc->startPseudo, .end = arc->endPseudo};
    return true;
}

bool GeomCircleParams(const SketchObject* object, CircleParams* params)
{
    switch (object->objClass) {
    case kClassCircle:
    case kClassCircleInterior: {
        const CircleClassData* c = Part<CircleClassData>(object);
        if (params)
            *params = {.centre = c->centre, .radius = c->radius, .isArc = false, .direction = 1, .start = 0,
                       .end = 0};
        return true;
    }
    case kClassArc:
    case kClassArcInterior:
        return ArcParams(Part<ArcClassData>(object), params);
    default:
        return false;
    }
}
