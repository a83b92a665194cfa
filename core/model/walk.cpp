#include "core/model/walk.h"

#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/base/rect.h"
#include "core/model/sketch.h"

static bool ParentsDefined(const SketchObject* object)
{
    uint16_t count = 0;
    const uint32_t* parents = ListEntriesAndCount(object->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* parent = ObjFromHandle(parents[i]);
        if (!parent || !parent->defined)
            return false;
    }
    return true;
}

int32_t RecomputeObject(SketchObject* object, IntRect* rect, bool counted)
{
    if (object->givenIndex != -1)
        return object->givenIndex;
    if (counted)
        ++object->recomputeCount;
    const Construction& c = kConstructionTable[object->row];
    object->defined = (c.flags & kRowAllParentsDefined) ? ParentsDefined(object) : 1;
    if (object->defined && c.compute)
        c.compute(object, ObjParentEntries(object));
    const ObjectClass& cls = kClassTable[object->objClass];
    if (counted && LabelIsShown(object) && cls.hasLabel && cls.hasLabel(object))
        LabelUpdatePosition(object);
    return rect ? ObjUnionBounds(rect, object) : 0;
}

int32_t ObjRecomputeAndRedraw(SketchObject* object)
{
    SkInvalidateObject(object);
    int32_t result = RecomputeObject(object, nullptr, true);
    SkInvalidateObject(object);
    return result;
}

static bool HasStampedParent(const SketchObject* object, uint32_t stamp)
{
    uint16_t count = 0;
    const uint32_t* parents = ListEntriesAndCount(object->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* parent = ObjFromHandle(parents[i]);
        if (parent && parent->stamp == stamp)
            return true;
    }
    return false;
}

int32_t ObjCollectDependents(SketchObject** head, bool single)
{
    Sketch* sketch = gCurrentSketch;
    if (!*head)
        return 0;
    uint32_t stamp = ++sketch->visitCounter;
    SketchObject* first = nullptr;
    SketchObject* last = nullptr;
    SketchObject* start = nullptr;
    if (single) {
        first = last = *head;
        first->stamp = stamp;
        first->chain = nullptr;
        start = first->next == ObjUnlinked() ? nullptr : first->next;
    } else {
        for (SketchObject* o = *head; o; o = o->chain)
            o->stamp = stamp;
        start = sketch->firstObject;
    }
    int32_t appended = 0;
    for (SketchObject* o = start; o; o = o->next) {
        if (o->stamp != stamp) {
            if (!HasStampedParent(o, stamp))
                continue;
            o->stamp = stamp;
        }
        if (last)
            last->chain = o;
        else
            first = o;
        last = o;
        ++appended;
    }
    if (last)
        last->chain = nullptr;
    *head = first;
    return appended + 1;
}

int32_t ObjRecomputeChain(SketchObject* first, bool viaChain, SketchObject** array)
{
    int32_t result = viaChain ? 0 : 1;
    if (viaChain) {
        for (SketchObject* o = first; o; o = o->chain)
            result = ObjRecomputeAndRedraw(o);
        return result;
    }
    for (SketchObject** o = array; o && *o; ++o)
        result = ObjRecomputeAndRedraw(*o);
    return result;
}

void SkRefreshAllObjects(bool addOldBounds)
{
    IntRect area = kRectEmpty;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (addOldBounds)
            ObjUnionBounds(&area, o);
        RecomputeObject(o, &area, true);
    }
    SkInvalidateRect(&area);
}

bool ObjLinksToList(SketchObject* first, SketchObject* SketchObject::*link, uint16_t* count, ListHandle* list,
                    uint16_t extra)
{
    uint32_t n = 0;
    for (SketchObject* o = first; o; o = o->*link)
        ++n;
    *count = 0;
    *list = 0;
    if (n + extra == 0)
        return true;
    if (n + extra > kListMaxCapacity || !ListNew(n + extra, n, list))
        return false;
    uint32_t* entries = ListEntries(*list);
    uint32_t i = n;
    for (SketchObject* o = first; o; o = o->*link)
        entries[--i] = o->handle;
    *count = static_cast<uint16_t>(n);
    return true;
}

bool ChainToList(SketchObject* first, uint16_t* count, ListHandle* list, uint16_t extra)
{
    return ObjLinksToList(first, &SketchObject::chain, count, list, extra);
}

SketchObject* ListToChain(ListHandle list)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(list, &count);
    SketchObject* first = nullptr;
    SketchObject* last = nullptr;
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* o = ObjFromHandle(entries[i]);
        if (!o)
            continue;
        if (last)
            last->chain = o;
        else
            first = o;
        last = o;
    }
    if (last)
        last->chain = nullptr;
    return first;
}
