/*
 * Answers questions about one object from its class table entry, its construction row and its
 * children, and also reverses a chain of objects. The test for skipping text rests on a recursive
 * search of the children for shown values.
 */
#include "core/model/object_query.h"

#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/base/record_transfer.h"
#include "core/base/rect.h"
#include "core/model/sketch.h"

int32_t gTextUpdateMode = 0;

bool ObjCanIntersect(const SketchObject* object)
{
    const ObjectClass& cls = kClassTable[object->objClass];
    if (cls.intersectable == 0)
        return false;
    // With -1 the class needs no test; other nonzero values leave the answer to intersectTest, and
    // a class without that function answers false.
    if (cls.intersectable == -1)
        return true;
    return cls.intersectTest && cls.intersectTest(object);
}

void ObjReverseChain(SketchObject** head)
{
    SketchObject* reversed = nullptr;
    SketchObject* o = *head;
    while (o) {
        // The link is saved before it is overwritten: A, B, C becomes C, B, A, and an empty chain
        // stays null.
        SketchObject* next = o->chain;
        o->chain = reversed;
        reversed = o;
        o = next;
    }
    *head = reversed;
}

bool ObjHasValueDependents(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* child = ObjFromHandle(ListGet(object->children, i));
        // A child whose row lacks kRowShowsValues closes its whole branch; its own children are
        // not searched.
        if (!child || !(kConstructionTable[child->row].flags & kRowShowsValues))
            continue;
        if (child->visibility == kVisShown || ObjHasValueDependents(child))
            return true;
    }
    return false;
}

bool ObjCanSkipText(const SketchObject* object)
{
    if (object->visibility == kVisShown && gTextUpdateMode == 0)
        return false;
    // At mode 1 even a shown object skips its text, unless a shown value depends on it; from 2 up
    // everything skips.
    return gTextUpdateMode >= 2 || !ObjHasValueDependents(object);
}

int32_t ObjGivenKind(const SketchObject* object)
{
    const Sketch* sketch = gCurrentSketch;
    if (object->givenIndex >= 0 && object->givenIndex < sketch->givenCount && sketch->givens)
        return sketch->givens[object->givenIndex].kind;
    return object->kind;
}

int32_t ObjRecordSize(const SketchObject* object)
{
    int32_t (*transfer)(TransferContext*) = kClassTable[object->objClass].transferRecord;
    if (!transfer)
        return 0;
    TransferContext context{};
    context.operation = kTransferSize;
    context.source.mode = kTransferObject;
    context.source.base = reinterpret_cast<uint8_t*>(const_cast<SketchObject*>(object));
    context.destination.mode = kTransferImage;
    transfer(&context);
    return static_cast<int32_t>(context.destination.length);
}
