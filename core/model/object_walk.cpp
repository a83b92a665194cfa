// The walk is a depth-first pass on a growable stack: an object's links are
// pushed first to last, so they are popped last first, the order the step
// takes them in; the top level's links are pushed the other way round.
#include "core/model/object_walk.h"

#include "core/base/memory.h"
#include "core/model/object.h"

namespace {

constexpr size_t kInitialDepth = 64;

struct WalkStack {
    SketchObject** entries;
    size_t count;
    size_t capacity;
};

bool Push(WalkStack* stack, SketchObject* object)
{
    if (stack->count == stack->capacity) {
        const size_t capacity = stack->capacity ? 2 * stack->capacity : kInitialDepth;
        if (!MemReallocArray(&stack->entries, capacity, false))
            return false;
        stack->capacity = capacity;
    }
    stack->entries[stack->count++] = object;
    return true;
}

// The links' objects onto the stack, first to last or the other way round.
bool PushLinks(WalkStack* stack, ListHandle links, bool lastFirst)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(links, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* object = ObjFromHandle(entries[lastFirst ? count - 1 - i : i]);
        if (object && !Push(stack, object))
            return false;
    }
    return true;
}

bool Walk(bool fromSelf, SketchObject* object, bool up, ObjWalkPredicate predicate, uintptr_t context)
{
    if (!object)
        return true;
    WalkStack stack = {nullptr, 0, 0};
    bool ok = fromSelf ? Push(&stack, object) : PushLinks(&stack, up ? object->parents : object->children, true);
    while (ok && stack.count > 0) {
        SketchObject* x = stack.entries[--stack.count];
        // Pushing may move the pool's entries, so the links are read after the call.
        if (predicate(x, context))
            ok = PushLinks(&stack, up ? x->parents : x->children, false);
    }
    MemFree(stack.entries);
    return ok;
}

}  // namespace

bool ObjWalkAncestors(bool fromSelf, SketchObject* object, ObjWalkPredicate predicate, uintptr_t context)
{
    return Walk(fromSelf, object, true, predicate, context);
}

bool ObjWalkDescendants(bool fromSelf, SketchObject* object, ObjWalkPredicate predicate, uintptr_t context)
{
    return Walk(fromSelf, object, false, predicate, context);
}

bool ObjVisitOnce(SketchObject* object, uintptr_t stamp)
{
    if (object->stamp == static_cast<uint32_t>(stamp))
        return false;
    object->stamp = static_cast<uint32_t>(stamp);
    return true;
}
