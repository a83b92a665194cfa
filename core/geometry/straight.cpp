#include "core/geometry/straight.h"

#include "core/data/classes.h"
#include "core/data/kinds.h"
#include "core/model/object.h"

static constexpr int32_t kKindLine = 12;

template <typename T>
static const T* Part(const SketchObject* object)
{
    return reinterpret_cast<const T*>(object + 1);
}

static int32_t StraightKindOf(int32_t kind)
{
    int32_t general = kKindTable[kind].general;
    return general == kStraightRay || general == kStraightSegment ? general : kKindLine;
}

static StraightParams DegeneratedArcSegment(const ArcClassData* arc)
{
    // A degenerated arc keeps its first end in centre and its second in (radius, start).
    StraightParams s{.x1 = arc->centre.x, .y1 = arc->centre.y, .x2 = arc->radius, .y2 = arc->start,
                     .dx = arc->radius - arc->centre.x, .dy = arc->start - arc->centre.y, .slope = 0};
    if (s.dx != 0)
        s.slope = s.dy / s.dx;
    return s;
}

bool GeomStraightParams(const SketchObject* object, StraightParams* params, int32_t* kind, bool* degenerated)
{
    StraightParams found;
    int32_t foundKind = kStraightSegment;
    bool isArc = false;
    if (object->objClass == kClassStraight || object->objClass == kClassAxis) {
        found = Part<StraightClassData>(object)->line;
        foundKind = StraightKindOf(object->kind);
    } else if ((object->objClass == kClassArc || object->objClass == kClassArcInterior) &&
               Part<ArcClassData>(object)->direction == 0) {
        found = DegeneratedArcSegment(Part<ArcClassData>(object));
        isArc = true;
    } else {
        return false;
    }
    if (params)
        *params = found;
    if (kind)
        *kind = foundKind;
    if (degenerated)
        *degenerated = isArc;
    return true;
}
