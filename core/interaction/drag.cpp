#include "core/interaction/drag.h"

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/model/object.h"
#include "core/model/sketch.h"

static constexpr uint16_t kMarkChain = 0x0C;
static constexpr uint16_t kMarkDependent = 0x01;

static bool InChain(const SketchObject* chain, const SketchObject* object)
{
    for (; chain; chain = chain->chain)
        if (chain == object)
            return true;
    return false;
}

static bool HasStampedParent(const SketchObject* object, uint32_t stamp)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* parent = ObjParent(object, i);
        if (parent && parent->stamp == stamp)
            return true;
    }
    return false;
}

bool DragMarkDescendants(SketchObject* chain, DragEntry** entries)
{
    const uint32_t stamp = ++gCurrentSketch->visitCounter;
    for (SketchObject* o = chain; o; o = o->chain)
        o->stamp = stamp;
    size_t count = 0;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (o->stamp != stamp && HasStampedParent(o, stamp))
            o->stamp = stamp;
        count += o->stamp == stamp;
    }
    *entries = static_cast<DragEntry*>(MemAlloc((count + 1) * sizeof(DragEntry), kMemZero));
    if (!*entries)
        return false;
    DragEntry* entry = *entries;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (o->stamp == stamp)
            *entry++ = {.object = o, .mark = InChain(chain, o) ? kMarkChain : kMarkDependent};
    return true;
}

int32_t DragWriteUndo(const UndoDescriptor&, SketchObject*)
{
    return 0;
}
