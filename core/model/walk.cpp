#include "core/model/walk.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

#include "core/base/memory.h"
#include "core/model/handles.h"
#include "core/model/hooks.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/base/rect.h"
#include "core/model/ring_index.h"
#include "core/model/sketch.h"

static bool ParentsDefined(std::span<const uint32_t> parents)
{
    for (size_t i = 0; i < parents.size(); ++i)
        if (!ObjDefinedParentAt(parents, i))
            return false;
    return true;
}

// RecomputeObject of an object that is not a given being edited, without the
// area and the ring index, which the caller tells (RingObjectChanged); inline
// in the walks, which call it for every object.
[[gnu::always_inline]] inline static void Recompute(SketchObject* object, bool counted)
{
    if (counted)
        ++object->recomputeCount;
    const Construction& c = kConstructionTable[object->row];
    const std::span<const uint32_t> parents = ObjParentEntries(object);
    object->defined = c.walkChecksParents ? ParentsDefined(parents) : 1;
    if (object->defined && c.compute)
        c.compute(object, parents);
    // Only the label of a defined, shown object moves; all three are read from
    // the record, not its detail, and the label first: most are hidden.
    assert(object->labelShown == (object->detail->label.shown != 0));
    if (counted && LabelIsShown(object) && object->defined && object->visibility == kVisShown) {
        const ObjectClass& cls = kClassTable[object->objClass];
        if (cls.hasLabel && cls.hasLabel(object))
            kCoreHooks.placeLabel(object);
    }
}

int32_t RecomputeObject(SketchObject* object, IntRect* rect, bool counted)
{
    if (object->givenIndex != -1)
        return object->givenIndex;
    Recompute(object, counted);
    RingObjectChanged(object);
    return rect ? ObjUnionBounds(rect, object) : 0;
}

int32_t ObjRecomputeAndRedraw(SketchObject* object)
{
    IntRect* area = &gCurrentSketch->dirty;
    ObjUnionBounds(area, object);
    if (object->givenIndex != -1)
        return object->givenIndex;
    RecomputeObject(object, area, true);
    return 0;
}

// Numbers the list positions again when the list may have changed since.
static void NumberPositions(Sketch* sketch)
{
    if (sketch->orderedAt == sketch->structureCount)
        return;
    uint32_t position = 0;
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        o->order = ++position;
    sketch->orderedAt = sketch->structureCount;
}

// The walk's queue: the chain from its first object to last, how many objects
// were appended and whether they came in list order.
struct WalkQueue {
    SketchObject* last;
    int32_t appended;
    bool inOrder;
};

// Stamps and appends every listed child of the object that is not stamped
// yet; unless the object is a seed, only children that stand after it in the
// list count, as they would in a scan of the list from the first object.
static void AppendChildren(const SketchObject* object, bool seed, uint32_t stamp, WalkQueue* queue)
{
    uint16_t count = 0;
    const uint32_t* children = ListEntriesAndCount(object->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(children[i]);
        if (!child || child->stamp == stamp || !ObjIsListed(child) || (!seed && child->order <= object->order))
            continue;
        child->stamp = stamp;
        queue->inOrder = queue->inOrder && (queue->appended == 0 || child->order > queue->last->order);
        queue->last->chain = child;
        queue->last = child;
        ++queue->appended;
    }
    queue->last->chain = nullptr;
}

// Cuts the ascending run that starts at list off the rest, which it returns.
static SketchObject* CutRun(SketchObject* list)
{
    while (list->chain && list->chain->order > list->order)
        list = list->chain;
    return std::exchange(list->chain, nullptr);
}

static SketchObject* MergeRuns(SketchObject* a, SketchObject* b, SketchObject*** tail)
{
    SketchObject* merged = nullptr;
    SketchObject** link = &merged;
    while (a && b) {
        SketchObject*& lower = a->order < b->order ? a : b;
        *link = lower;
        link = &lower->chain;
        lower = lower->chain;
    }
    *link = a ? a : b;
    while (*link)
        link = &(*link)->chain;
    *tail = link;
    return merged;
}

// Sorts a chain into list order by merging ascending runs, so a chain that is
// in order already costs one pass.
static SketchObject* SortByPosition(SketchObject* list)
{
    for (;;) {
        SketchObject* sorted = nullptr;
        SketchObject** tail = &sorted;
        int32_t runs = 0;
        while (list) {
            SketchObject* a = list;
            SketchObject* b = CutRun(a);
            list = b ? CutRun(b) : nullptr;
            SketchObject** at = tail;
            *at = MergeRuns(a, b, &tail);
            ++runs;
        }
        if (runs <= 1)
            return sorted;
        list = sorted;
    }
}

// Drops the objects that are not listed from a chain.
static SketchObject* KeepListed(SketchObject* list)
{
    SketchObject** link = &list;
    while (*link) {
        if (ObjIsListed(*link))
            link = &(*link)->chain;
        else
            *link = (*link)->chain;
    }
    return list;
}

static int32_t CollectFresh(Sketch* sketch, SketchObject** head, bool single)
{
    uint32_t stamp = ++sketch->visitCounter;
    SketchObject* first = *head;
    SketchObject* last = first;
    if (single) {
        first->stamp = stamp;
        first->chain = nullptr;
    } else {
        for (SketchObject* o = first; o; o = o->chain) {
            o->stamp = stamp;
            last = o;
        }
    }
    // The chain is the walk's queue: children are found from the children
    // lists, so only the dependents are visited, and put in list order after.
    NumberPositions(sketch);
    WalkQueue queue = {.last = last, .appended = 0, .inOrder = true};
    bool seeds = !single;
    if (!single || ObjIsListed(first)) {
        for (SketchObject* o = first; o; o = o->chain) {
            AppendChildren(o, seeds, stamp, &queue);
            if (o == last)
                seeds = false;
        }
    }
    if (single) {
        if (!queue.inOrder)
            first->chain = SortByPosition(first->chain);
        return queue.appended + 1;
    }
    first = SortByPosition(KeepListed(first));
    int32_t count = 1;
    for (SketchObject* o = first; o; o = o->chain)
        ++count;
    *head = first;
    return count;
}

// Keeps the chain from root; with no memory for it nothing is kept.
static void CacheKeep(WalkCache* cache, const Sketch* sketch, SketchObject* root, uint32_t count)
{
    cache->root = nullptr;
    if (count + 2 > cache->capacity) {
        if (!MemReallocArray(&cache->objects, count + 2, false))
            return;
        cache->capacity = count + 2;
    }
    uint32_t i = 0;
    for (SketchObject* o = root; o; o = o->chain)
        cache->objects[i++] = o;
    cache->objects[i] = nullptr;
    cache->root = root;
    cache->at = sketch->structureCount;
    cache->count = count;
}

[[maybe_unused]] static bool CacheMatchesChain(const WalkCache& cache, const SketchObject* root)
{
    uint32_t i = 1;
    for (const SketchObject* o = root->chain; o; o = o->chain) {
        if (i > cache.count || cache.objects[i++] != o)
            return false;
    }
    return i == cache.count + 1;
}

static bool CacheHolds(const WalkCache& cache, Sketch* sketch, SketchObject* root)
{
    if (cache.root != root || cache.at != sketch->structureCount)
        return false;
    // Every change of structure must move the counter; checked in debug builds.
    assert((CollectFresh(sketch, &root, true), CacheMatchesChain(cache, root)));
    return true;
}

static int32_t RelinkFromCache(const WalkCache& cache, SketchObject* root)
{
    SketchObject* last = root;
    for (uint32_t i = 1; i <= cache.count; ++i) {
        last->chain = cache.objects[i];
        last = cache.objects[i];
    }
    last->chain = nullptr;
    return static_cast<int32_t>(cache.count) + 1;
}

int32_t ObjCollectDependents(SketchObject** head, bool single)
{
    Sketch* sketch = gCurrentSketch;
    if (!*head)
        return 0;
    WalkCache* cache = &sketch->walk;
    if (single && CacheHolds(*cache, sketch, *head))
        return RelinkFromCache(*cache, *head);
    const int32_t count = CollectFresh(sketch, head, single);
    if (single)
        CacheKeep(cache, sketch, *head, static_cast<uint32_t>(count - 1));
    return count;
}

int32_t ObjRecomputeDependents(SketchObject* object)
{
    Sketch* sketch = gCurrentSketch;
    if (!object)
        return 0;
    // The cache's array spares the pass that would link the chain again.
    if (CacheHolds(sketch->walk, sketch, object))
        return ObjRecomputeChain(nullptr, false, sketch->walk.objects);
    ObjCollectDependents(&object, true);
    return ObjRecomputeChain(object, true, nullptr);
}

void WalkCacheFree(WalkCache* cache)
{
    MemFree(cache->objects);
    *cache = WalkCache{};
}

void ObjFetchRecord(const SketchObject* object)
{
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + 128);
}

// A walk's areas gather in local rectangles, so the sketch's is written once,
// and in the complemented form, which takes each rectangle in one step. An
// object's new area is taken, and its box given to the ring index, a few steps
// later, when its compute has long finished: waiting for it at once held every
// later step back. The places of the objects waiting start with the first
// object, whose old area they add again and whose box they give again, which
// changes nothing.
static constexpr uint32_t kAreaLag = 4;
static_assert((kAreaLag & (kAreaLag - 1)) == 0, "the lag indexes by a mask");

struct WalkAreas {
    IntRect before;
    IntRect after;
    const SketchObject* waiting[kAreaLag];
    uint32_t step;
};

[[gnu::always_inline]] inline static int32_t WalkStep(SketchObject* object, WalkAreas* areas)
{
    ObjUnionBoundsBy<RectUnionComplemented>(&areas->before, object);
    const SketchObject*& place = areas->waiting[areas->step++ & (kAreaLag - 1)];
    ObjUnionBoundsBy<RectUnionComplemented>(&areas->after, place);
    RingObjectChanged(place);
    place = object;
    if (object->givenIndex != -1)
        return object->givenIndex;
    Recompute(object, true);
    return 0;
}

int32_t ObjRecomputeChain(SketchObject* first, bool viaChain, SketchObject** array)
{
    int32_t result = viaChain ? 0 : 1;
    SketchObject* start = viaChain ? first : array ? *array : nullptr;
    if (!start)
        return result;
    const IntRect none = RectComplementEdges(kRectEmpty);
    WalkAreas areas = {.before = none, .after = none, .waiting = {}, .step = 0};
    std::fill(std::begin(areas.waiting), std::end(areas.waiting), start);
    if (viaChain) {
        for (SketchObject* o = first; o; o = o->chain)
            result = WalkStep(o, &areas);
    } else {
        // The records a few places ahead are fetched while this one computes:
        // an array walk knows them, and a large drag waits on memory otherwise.
        // The first few are fetched before the walk, then one each step, so the
        // fetch stays that many ahead until it reaches the end.
        SketchObject** ahead = array;
        for (; *ahead && ahead - array < kObjFetchAhead; ++ahead)
            ObjFetchRecord(*ahead);
        for (SketchObject** o = array; *o; ++o) {
            if (*ahead)
                ObjFetchRecord(*ahead++);
            result = WalkStep(*o, &areas);
        }
    }
    for (const SketchObject* o : areas.waiting) {
        ObjUnionBoundsBy<RectUnionComplemented>(&areas.after, o);
        RingObjectChanged(o);
    }
    RectUnion(RectComplementEdges(areas.before), &gCurrentSketch->dirty);
    RectUnion(RectComplementEdges(areas.after), &gCurrentSketch->dirty);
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

bool ObjLinksToList(SketchObject* first, ObjLink link, uint16_t* count, ListHandle* list, uint16_t extra)
{
    uint32_t n = 0;
    for (SketchObject* o = first; o; o = link(o))
        ++n;
    *count = 0;
    *list = 0;
    if (n + extra == 0)
        return true;
    if (n + extra > kListMaxCapacity || !ListNew(n + extra, n, list))
        return false;
    uint32_t* entries = ListEntries(*list);
    uint32_t i = n;
    for (SketchObject* o = first; o; o = link(o))
        entries[--i] = o->handle;
    *count = static_cast<uint16_t>(n);
    return true;
}

bool ChainToList(SketchObject* first, uint16_t* count, ListHandle* list, uint16_t extra)
{
    return ObjLinksToList(first, ObjChainLink, count, list, extra);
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
