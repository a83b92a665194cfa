// Questions about objects that many modules share: areas, intersectability,
// value dependents, text skipping and the kinds of tool givens.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/model/object.h"

// Raised by the interaction code while dragging: objects may skip formatting
// the values they show.
extern int32_t gTextUpdateMode;

// 0 for an undefined object; nonzero, without change, for a hidden one; else
// rect grows by the object's bounds and its label's rectangle, each taken in by
// Union. Inline: every recompute of a shown object calls it twice.
template <void (*Union)(const IntRect& source, IntRect* target)>
inline int32_t ObjUnionBoundsBy(IntRect* rect, const SketchObject* object)
{
    if (!object->defined)
        return 0;
    if (object->visibility != kVisShown)
        return 1;
    Union(object->bounds, rect);
    IntRect label;
    if (object->labelShown && kCoreHooks.labelRect(object, &label))
        Union(label, rect);
    return 1;
}

inline int32_t ObjUnionBounds(IntRect* rect, const SketchObject* object)
{
    return ObjUnionBoundsBy<RectUnion>(rect, object);
}
bool ObjCanIntersect(const SketchObject* object);
void ObjReverseChain(SketchObject** head);
bool ObjHasValueDependents(const SketchObject* object);
bool ObjCanSkipText(const SketchObject* object);
int32_t ObjGivenKind(const SketchObject* object);
// The native size of the object's class record; 0 for a class without one.
int32_t ObjRecordSize(const SketchObject* object);

// Where a new object of the class's placement category goes: below the newest
// such object in the window, else the first free spot from the window's corner.
void PlaceNewTextObject(IntPoint* point, int32_t objClass);
