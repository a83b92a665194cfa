#include "core/model/walk.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <utility>

#include "core/base/memory.h"
#include "core/base/work_pool.h"
#include "core/model/classes.h"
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

void ObjNumberPositions()
{
    NumberPositions(gCurrentSketch);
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

// Cuts the run that starts at *list off the rest, which it returns: a rising
// run, or, when asked, a falling one turned around.
static SketchObject* CutRun(SketchObject** list, bool turnFalling)
{
    SketchObject* o = *list;
    if (turnFalling && o->chain && o->chain->order < o->order) {
        SketchObject* turned = nullptr;
        while (o && (!turned || o->order < turned->order)) {
            SketchObject* next = o->chain;
            o->chain = turned;
            turned = o;
            o = next;
        }
        *list = turned;
        return o;
    }
    while (o->chain && o->chain->order > o->order)
        o = o->chain;
    return std::exchange(o->chain, nullptr);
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
// in order already costs one pass; the first pass turns falling runs around,
// so that one in reverse order (the children of a merge's target, which the
// order repair put after it newest first) costs one too.
static SketchObject* SortByPosition(SketchObject* list)
{
    for (bool firstPass = true;; firstPass = false) {
        SketchObject* sorted = nullptr;
        SketchObject** tail = &sorted;
        int32_t runs = 0;
        while (list) {
            SketchObject* a = list;
            SketchObject* b = CutRun(&a, firstPass);
            list = b ? CutRun(&b, firstPass) : nullptr;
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

// A level is shared among the work pool's threads from this many objects,
// in pieces of about kPieceObjects, at most kMostPieces of them.
static constexpr uint32_t kSideBySideLeast = 4096;
static constexpr uint32_t kPieceObjects = 1024;
static constexpr int32_t kMostPieces = 64;

static bool ComputesSideBySide(const SketchObject* object)
{
    const Construction& c = kConstructionTable[object->row];
    if (!c.sideBySide)
        return false;
    return c.resultClass != kClassImageOfParent || (object->objClass == kClassPoint && !(c.flags & kRowOnPath));
}

// The level of each of the objects, by list position; stamp marks them.
static uint32_t* LevelsByPosition(std::span<SketchObject* const> objects, uint32_t stamp)
{
    uint32_t last = 0;
    for (SketchObject* o : objects) {
        o->stamp = stamp;
        last = std::max(last, o->order);
    }
    uint32_t* levelAt = nullptr;
    if (!MemReallocArray(&levelAt, last + 1, false))
        return nullptr;
    for (const SketchObject* o : objects) {
        uint32_t level = 0;
        for (const uint32_t handle : ObjParentEntries(o)) {
            const SketchObject* parent = ObjFromHandle(handle);
            if (parent && parent->stamp == stamp)
                level = std::max(level, levelAt[parent->order] + 1);
        }
        levelAt[o->order] = level;
    }
    return levelAt;
}

void WalkLevelsKeep(WalkLevels* plan, std::span<SketchObject* const> objects)
{
    plan->count = 0;
    const auto n = static_cast<uint32_t>(objects.size());
    if (n < kSideBySideLeast || WorkPoolThreads() < 2)
        return;
    if (n > plan->capacity) {
        if (!MemReallocArray(&plan->objects, n, false) || !MemReallocArray(&plan->levels, n, false))
            return;
        plan->capacity = n;
    }
    Sketch* sketch = gCurrentSketch;
    NumberPositions(sketch);
    uint32_t* levelAt = LevelsByPosition(objects, ++sketch->visitCounter);
    if (!levelAt)
        return;
    // The objects are counted by level, then placed by counting sort.
    WalkLevel* levels = plan->levels;
    uint32_t count = 0;
    for (const SketchObject* o : objects) {
        const uint32_t level = levelAt[o->order];
        for (; count <= level; ++count)
            levels[count] = {.end = 0, .sideBySide = true};
        ++levels[level].end;
        levels[level].sideBySide = levels[level].sideBySide && ComputesSideBySide(o);
    }
    bool shared = false;
    uint32_t end = 0;
    for (uint32_t level = 0; level < count; ++level) {
        levels[level].sideBySide = levels[level].sideBySide && levels[level].end >= kSideBySideLeast;
        shared = shared || levels[level].sideBySide;
        end += std::exchange(levels[level].end, end);
    }
    // Each level's end is its start now, until its objects are placed.
    for (SketchObject* o : objects)
        plan->objects[levels[levelAt[o->order]].end++] = o;
    MemFree(levelAt);
    plan->count = shared ? count : 0;
}

void WalkLevelsFree(WalkLevels* plan)
{
    MemFree(plan->objects);
    MemFree(plan->levels);
    *plan = WalkLevels{};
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
    WalkLevelsKeep(&cache->levels, {cache->objects, count + 1});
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

void WalkCacheFree(WalkCache* cache)
{
    MemFree(cache->objects);
    WalkLevelsFree(&cache->levels);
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
// later step back.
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

// The waiting places start with the first object, whose old area they add
// again and whose box they give again, which changes nothing.
static WalkAreas AreasFrom(const SketchObject* first)
{
    const IntRect none = RectComplementEdges(kRectEmpty);
    WalkAreas areas = {.before = none, .after = none, .waiting = {}, .step = 0};
    std::fill(std::begin(areas.waiting), std::end(areas.waiting), first);
    return areas;
}

static void AreasEnd(WalkAreas* areas)
{
    for (const SketchObject* o : areas->waiting) {
        ObjUnionBoundsBy<RectUnionComplemented>(&areas->after, o);
        RingObjectChanged(o);
    }
}

static void AreasJoin(const WalkAreas& from, WalkAreas* into)
{
    RectUnionComplemented(RectComplementEdges(from.before), &into->before);
    RectUnionComplemented(RectComplementEdges(from.after), &into->after);
}

static void AreasInto(const WalkAreas& areas, IntRect* before, IntRect* after)
{
    RectUnion(RectComplementEdges(areas.before), before);
    RectUnion(RectComplementEdges(areas.after), after);
}

// Steps over count objects, asking for each record kObjFetchAhead steps
// ahead: an array walk knows them, and a large drag waits on memory
// otherwise. With labelled, the objects whose label shows are left out, as
// their label is measured and placed on the caller's thread only, and
// *labelled says whether there were any.
static void WalkObjects(SketchObject* const* objects, uint32_t count, WalkAreas* areas, bool* labelled)
{
    for (uint32_t i = 0; i < count && i < kObjFetchAhead; ++i)
        ObjFetchRecord(objects[i]);
    for (uint32_t i = 0; i < count; ++i) {
        if (i + kObjFetchAhead < count)
            ObjFetchRecord(objects[i + kObjFetchAhead]);
        if (labelled && objects[i]->labelShown) {
            *labelled = true;
            continue;
        }
        WalkStep(objects[i], areas);
    }
}

// A walk's result: the last object's step's.
static int32_t LastResult(const SketchObject* last)
{
    return last->givenIndex != -1 ? last->givenIndex : 0;
}

// Along count objects, at least one, into the sketch's dirty area.
static int32_t WalkArray(SketchObject* const* objects, uint32_t count)
{
    WalkAreas areas = AreasFrom(objects[0]);
    WalkObjects(objects, count, &areas, nullptr);
    AreasEnd(&areas);
    AreasInto(areas, &gCurrentSketch->dirty, &gCurrentSketch->dirty);
    return LastResult(objects[count - 1]);
}

int32_t ObjRecomputeChain(SketchObject* first, bool viaChain, SketchObject** array)
{
    if (!viaChain) {
        uint32_t count = 0;
        while (array && array[count])
            ++count;
        return count ? WalkArray(array, count) : 1;
    }
    if (!first)
        return 0;
    int32_t result = 0;
    WalkAreas areas = AreasFrom(first);
    for (SketchObject* o = first; o; o = o->chain)
        result = WalkStep(o, &areas);
    AreasEnd(&areas);
    AreasInto(areas, &gCurrentSketch->dirty, &gCurrentSketch->dirty);
    return result;
}

// A level shared among the work pool's threads, one piece at a time, each
// with its own areas.
struct LevelPiece {
    alignas(64) WalkAreas areas;
    bool labelled;
};

struct SharedLevel {
    SketchObject* const* objects;
    uint32_t count;
    int32_t pieces;
    LevelPiece* piece;
};

static uint32_t PieceStart(const SharedLevel& level, int32_t piece)
{
    return static_cast<uint32_t>(uint64_t{level.count} * static_cast<uint32_t>(piece) /
                                 static_cast<uint32_t>(level.pieces));
}

static void ComputePiece(void* context, int32_t n)
{
    const SharedLevel& level = *static_cast<SharedLevel*>(context);
    LevelPiece& piece = level.piece[n];
    SketchObject* const* objects = level.objects + PieceStart(level, n);
    const uint32_t count = PieceStart(level, n + 1) - PieceStart(level, n);
    uint32_t first = 0;
    while (first < count && objects[first]->labelShown)
        ++first;
    piece.labelled = first > 0;
    piece.areas = AreasFrom(first < count ? objects[first] : nullptr);
    if (first == count)
        return;
    WalkObjects(objects + first, count - first, &piece.areas, &piece.labelled);
    AreasEnd(&piece.areas);
}

static void RecomputeSideBySide(SketchObject* const* objects, uint32_t count, WalkAreas* areas)
{
    std::array<LevelPiece, kMostPieces> pieces;
    SharedLevel level = {.objects = objects,
                         .count = count,
                         .pieces = static_cast<int32_t>(std::min<uint32_t>(
                             {count / kPieceObjects, 4 * static_cast<uint32_t>(WorkPoolThreads()), kMostPieces})),
                         .piece = pieces.data()};
    WorkPoolRun(level.pieces, ComputePiece, &level);
    for (int32_t n = 0; n < level.pieces; ++n) {
        AreasJoin(pieces[static_cast<size_t>(n)].areas, areas);
        if (!pieces[static_cast<size_t>(n)].labelled)
            continue;
        const uint32_t end = PieceStart(level, n + 1);
        for (uint32_t i = PieceStart(level, n); i < end; ++i) {
            if (objects[i]->labelShown)
                WalkStep(objects[i], areas);
        }
    }
}

void WalkLevelsRecompute(const WalkLevels& plan, IntRect* before, IntRect* after)
{
    if (plan.count == 0)
        return;
    WalkAreas areas = AreasFrom(plan.objects[0]);
    uint32_t start = 0;
    for (uint32_t level = 0; level < plan.count; ++level) {
        const WalkLevel& l = plan.levels[level];
        if (l.sideBySide)
            RecomputeSideBySide(plan.objects + start, l.end - start, &areas);
        else
            WalkObjects(plan.objects + start, l.end - start, &areas, nullptr);
        start = l.end;
    }
    AreasEnd(&areas);
    AreasInto(areas, before, after);
}

int32_t ObjRecomputeDependents(SketchObject* object)
{
    Sketch* sketch = gCurrentSketch;
    if (!object)
        return 0;
    // The cache's array spares the pass that would link the chain again.
    const WalkCache& cache = sketch->walk;
    if (CacheHolds(cache, sketch, object)) {
        if (cache.levels.count == 0)
            return WalkArray(cache.objects, cache.count + 1);
        // Level by level computes what the list does; the result is still
        // the last object's in list order.
        WalkLevelsRecompute(cache.levels, &sketch->dirty, &sketch->dirty);
        return LastResult(cache.objects[cache.count]);
    }
    ObjCollectDependents(&object, true);
    return ObjRecomputeChain(object, true, nullptr);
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
