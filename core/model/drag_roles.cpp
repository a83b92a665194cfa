/*
 * Looks up how an object relates to each of its parents during a move, and collects the objects a
 * drag reaches. The role comes from the construction table, except that a locus may have its
 * slot-1 role replaced by rigid. The descendant walk asks the same lookup about each marked
 * parent, always in translate mode, and works on the current sketch through its visit stamps.
 */
#include "core/model/drag_roles.h"

#include <algorithm>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/model/constructions.h"
#include "core/model/object.h"
#include "core/model/sketch.h"

static constexpr int32_t kRoleSlots = 5;
static_assert(sizeof(Construction::dragRoles) == 3 * kRoleSlots * sizeof(int32_t), "three drag modes of five parents");

static uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

int32_t DragRoleAt(const SketchObject* object, int32_t slot, int32_t transform)
{
    const int32_t mode = std::clamp(transform, 0, 2);
    // Modes lie one after another, five slots each, and later slots share the last one: mode 1
    // with slot 7 reads entry 1 * 5 + 4 = 9.
    const int32_t role = kConstructionTable[object->row].dragRoles[mode * kRoleSlots + std::min(slot, kRoleSlots - 1)];
    if (object->row != kRowLocus || slot != 1 || role == kRoleNever)
        return role;
    // A locus counts its slot-1 parent only for a driver that is placed by it.
    const SketchObject* driver = ObjParent(object, 2);
    const SketchObject* parent = ObjParent(object, 1);
    const bool counts = driver && parent &&
                        (driver->row == kRowPointOnPath || ListGet(driver->params, 0) == parent->handle);
    return counts ? role : kRoleRigid;
}

int32_t DragRoleOfParent(const SketchObject* child, const SketchObject* parent, int32_t transform)
{
    for (uint16_t i = 0; i < ParentCount(child); ++i) {
        if (ObjParent(child, i) != parent)
            continue;
        const int32_t role = DragRoleAt(child, i, transform);
        // A parent can fill several slots, so a never role only moves the search on to the next
        // one.
        if (role != kRoleNever)
            return role;
    }
    return kRoleNever;
}

static bool HasMarkedParent(const SketchObject* object, uint32_t stamp)
{
    for (uint16_t i = 0; i < ParentCount(object); ++i) {
        const SketchObject* parent = ObjParent(object, i);
        if (parent && parent->stamp == stamp && DragRoleAt(object, i, kXformDragTranslate) != kRoleNever)
            return true;
    }
    return false;
}

static bool InChain(const SketchObject* chain, const SketchObject* object)
{
    for (; chain; chain = chain->chain)
        if (chain == object)
            return true;
    return false;
}

bool DragMarkDescendants(SketchObject* chain, DragEntry** entries)
{
    // A fresh counter value makes older stamps stale, so none need clearing.
    const uint32_t stamp = ++gCurrentSketch->visitCounter;
    for (SketchObject* o = chain; o; o = o->chain)
        o->stamp = stamp;
    size_t count = 0;
    // One forward pass reaches indirect dependents only if parents precede their children in the
    // list.
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (o->stamp != stamp && HasMarkedParent(o, stamp))
            o->stamp = stamp;
        count += o->stamp == stamp;
    }
    *entries = static_cast<DragEntry*>(MemAlloc((count + 1) * sizeof(DragEntry), kMemZero));
    // The extra zeroed entry is the terminator.
    if (!*entries)
        return false;
    DragEntry* entry = *entries;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (o->stamp == stamp)
            *entry++ = {.object = o, .mark = static_cast<uint16_t>(InChain(chain, o) ? 0x0C : 0x01)};
    return true;
}
