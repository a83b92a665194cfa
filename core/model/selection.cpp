/*
 * Keeps the selected objects of the current sketch in a doubly linked list with the newest at the
 * head. SelAdd, SelRemove and SelClear change the links, the object's selected flag and the dirty
 * area together; the flag alone answers whether an object is selected. The last two functions copy
 * the list out for callers.
 */
#include "core/model/selection.h"

#include <initializer_list>

#include "core/model/hooks.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/object_query.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

static void MarkSelectionChanged()
{
    // Command states follow the front sketch, so changes in another one mark nothing.
    if (!gCurrentIsFront)
        return;
    for (int32_t bucket : {1, 7, 8, 14})
        kCoreHooks.markCommandsDirty(bucket);
}

bool SelIsSelected(const SketchObject* object)
{
    return object->selected;
}

int32_t SelAdd(SketchObject* object)
{
    if (SelIsSelected(object))
        return 0;
    Sketch* sketch = gCurrentSketch;
    object->detail->nextSelected = sketch->selection;
    object->detail->prevSelected = nullptr;
    if (sketch->selection)
        sketch->selection->detail->prevSelected = object;
    object->selected = 1;
    sketch->selection = object;
    MarkSelectionChanged();
    ObjUnionBounds(&sketch->dirty, object);
    // Counts changes, not selected objects: it goes up on removal too.
    ++sketch->selectionCount;
    int32_t ring = ObjLayerCategory(object);
    sketch->lastSelectedInRing[ring] = object;
    return ring;
}

void SelRemove(SketchObject* object)
{
    if (!SelIsSelected(object))
        return;
    Sketch* sketch = gCurrentSketch;
    SketchObject* prev = object->detail->prevSelected;
    SketchObject* next = object->detail->nextSelected;
    // An object heads the selection it is in; one of another sketch's stays linked there.
    SketchObject** link = prev ? &prev->detail->nextSelected : &sketch->selection;
    if (*link == object) {
        *link = next;
        if (next)
            next->detail->prevSelected = prev;
    }
    // Not null, which would mark the oldest selected object.
    object->detail->nextSelected = ObjUnlinked();
    object->selected = 0;
    ObjUnionBounds(&sketch->dirty, object);
    MarkSelectionChanged();
    ++sketch->selectionCount;
}

void SelClear()
{
    Sketch* sketch = gCurrentSketch;
    if (!sketch->selection)
        return;
    MarkSelectionChanged();
    // One change for the whole clear, however many objects it lets go.
    ++sketch->selectionCount;
    SketchObject* o = sketch->selection;
    while (o) {
        // Read before the link is overwritten.
        SketchObject* next = o->detail->nextSelected;
        o->detail->nextSelected = ObjUnlinked();
        o->selected = 0;
        ObjUnionBounds(&sketch->dirty, o);
        o = next;
    }
    sketch->selection = nullptr;
    for (SketchObject*& last : sketch->lastSelectedInRing)
        last = nullptr;
}

bool SelToList(uint16_t* count, ListHandle* list, uint16_t extra)
{
    return ObjLinksToList(gCurrentSketch->selection, ObjSelectionLink, count, list, extra);
}

// Copies the links into chain, so a caller walking chain can add to or remove from the selection
// without losing its way.
SketchObject* SelToChain()
{
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        o->chain = o->detail->nextSelected;
    return gCurrentSketch->selection;
}
