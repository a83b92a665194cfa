// Merging a free point P onto a point Q (items 3, 24 and 27) or onto a path
// (item 4).
//
// Building the merge map: starting from {P, Q}, every child C of a merged
// object is looked at with the replacement put in place of the merged object:
// an existing identical object replaces C, a construction that the new parents
// break removes C (a degenerate segment or circle hands its midpoints and
// points on it to its first remaining parent), any other child keeps its
// identity and is rewired. Children of a removed object are removed too.
//
// Applying the map changes only kept children's parent lists; merged objects
// keep their own lists and are taken out without their children, so putting
// them back in reverse map order restores the object list exactly.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "core/base/chunk_array.h"
#include "core/base/clock.h"
#include "core/base/key_index.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/model/hooks.h"
#include "core/model/graph_edit.h"
#include "core/model/handles.h"
#include "core/model/host_calls.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

inline constexpr uint16_t kNoOrientationParent = 65535;
inline constexpr uint32_t kMergeToBytes = 64;
inline constexpr uint16_t kLocusPath = 1;
inline constexpr uint16_t kLocusDriver = 2;

static SketchObject* Obj(uint32_t handle)
{
    return ObjFromHandle(handle);
}

// ----- Applying a merge map

// The merged objects of the map being applied, by handle, so that telling a
// kept child from a merged one does not scan the map; empty when it could not
// be made, and the map is scanned.
struct MergedIndex {
    const MergeEntry* entries = nullptr;
    KeyIndex index;
};
static MergedIndex sMergedIndex;

static void IndexMerged(std::span<const MergeEntry> entries)
{
    sMergedIndex.entries = entries.data();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!KeyIndexPut(&sMergedIndex.index, entries[i].merged, static_cast<int32_t>(i))) {
            sMergedIndex.entries = nullptr;
            break;
        }
    }
}

static void ForgetMerged()
{
    KeyIndexFree(&sMergedIndex.index);
    sMergedIndex.entries = nullptr;
}

static bool IsMerged(std::span<const MergeEntry> entries, uint32_t handle)
{
    if (sMergedIndex.entries == entries.data() && handle != 0)
        return KeyIndexGet(&sMergedIndex.index, handle, -1) >= 0;
    return std::any_of(entries.begin(), entries.end(), [&](const MergeEntry& e) { return e.merged == handle; });
}

static ReparentedEntry* FindReparented(std::span<ReparentedEntry> reparented, uint32_t handle)
{
    auto found = std::find_if(reparented.begin(), reparented.end(),
                              [&](const ReparentedEntry& r) { return r.object == handle; });
    return found == reparented.end() ? nullptr : &*found;
}

// Calls fn(child) for each kept child of the merged object, once each (a
// visit stamp marks the ones seen), until fn answers false. Last to first
// takes children out of the replacement's list from its end.
template <typename Fn>
static bool ForEachKeptChild(std::span<const MergeEntry> entries, const SketchObject* merged, bool lastFirst, Fn fn)
{
    const uint32_t seen = ++gCurrentSketch->visitCounter;
    uint16_t count = 0;
    ListCount(merged->children, &count);
    for (uint16_t k = 0; k < count; ++k) {
        SketchObject* child = Obj(ListGet(merged->children, lastFirst ? static_cast<uint16_t>(count - 1 - k) : k));
        if (!ObjIsListed(child) || child->stamp == seen || IsMerged(entries, child->handle))
            continue;
        child->stamp = seen;
        if (!fn(child))
            return false;
    }
    return true;
}

// One child-list append that applying a map needs: child into owner's children, times times.
struct ChildMove {
    SketchObject* owner;
    uint32_t child;
    uint16_t times;
};

// Visits the appends in a fixed order: forwards the kept children into the
// replacements, backwards the merged objects into their parents. Stops when
// fn answers false; the result is the number of visits that answered true.
template <typename Fn>
static int32_t VisitAppends(std::span<const MergeEntry> entries, bool undo, Fn fn)
{
    int32_t done = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
        const MergeEntry& e = entries[undo ? entries.size() - 1 - k : k];
        SketchObject* merged = Obj(e.merged);
        SketchObject* replacement = Obj(e.replacement);
        if (!merged)
            continue;
        bool go = true;
        if (undo) {
            uint16_t count = 0;
            ListCount(merged->parents, &count);
            for (uint16_t i = 0; go && i < count; ++i) {
                if (SketchObject* parent = ObjParent(merged, i))
                    go = fn(ChildMove{parent, merged->handle, 1}) && ++done;
            }
        } else if (replacement) {
            go = ForEachKeptChild(entries, merged, false, [&](SketchObject* child) {
                const uint16_t times = GraphCountEntry(child->parents, merged->handle);
                return fn(ChildMove{replacement, child->handle, times}) && ++done;
            });
        }
        if (!go)
            return done;
    }
    return done;
}

// Makes every child-list append first, so that nothing after it can fail;
// false, with the appends taken back, when memory runs out.
static bool ReserveAppends(std::span<const MergeEntry> entries, bool undo)
{
    const int32_t done = VisitAppends(entries, undo, [](const ChildMove& m) {
        return GraphAddChild(m.owner, m.child, m.times);
    });
    int32_t all = 0;
    VisitAppends(entries, undo, [&](const ChildMove&) { return ++all > 0; });
    if (done == all)
        return true;
    int32_t undone = 0;
    VisitAppends(entries, undo, [&](const ChildMove& m) {
        if (undone >= done)
            return false;
        GraphRemoveChild(m.owner, m.child, m.times);
        return ++undone > 0;
    });
    return false;
}

// Takes a merged object out of the sketch, keeping its child list and noting
// its places in the list and in its ring.
static void TakeOutMerged(SketchObject* object)
{
    if (SelIsSelected(object))
        SelRemove(object);
    SkInvalidateObject(object);
    ObjUnlinkFromParents(object);
    ObjNoteReturnPlace(object);
    object->detail->outRingPlace = GraphRingPlace(object);
    ObjRemoveFromList(object);
    kCoreHooks.markObjectEvent(object, kMarkEventTakenOut);
}

// Puts a merged object back where it was in the list and its ring; its
// parents list it already.
static void PutBackMerged(SketchObject* object)
{
    object->stamp = 0;
    ++gCurrentSketch->structureCount;
    ObjInsertInList(object, ObjReturnPlace(object));
    GraphRingRestore(object, object->detail->outRingPlace);
    SkInvalidateObject(object);
}

// A kept child holds the merged object in one slot, which takes the
// replacement; a child whose list gains a repeat has its whole list swapped
// once per application instead (SwapReparented).
static void RewireChild(SketchObject* child, uint32_t from, uint32_t to, std::span<ReparentedEntry> reparented)
{
    if (FindReparented(reparented, child->handle))
        return;
    GraphReplaceParent(child, from, to, 1);
    if (child->objClass == kClassPolygon)
        kCoreHooks.updatePolygonKind(child);
}

static void SwapReparented(std::span<ReparentedEntry> reparented)
{
    for (ReparentedEntry& saved : reparented) {
        SketchObject* child = Obj(saved.object);
        std::swap(child->parents, saved.parents);
        ++gCurrentSketch->structureCount;
        if (child->objClass == kClassPolygon)
            kCoreHooks.updatePolygonKind(child);
    }
}

// Links the listed objects through chain, each once, in the given order.
static SketchObject* ChainOf(std::span<const MergeEntry> entries, bool replacements)
{
    for (const MergeEntry& e : entries) {
        if (SketchObject* o = Obj(replacements ? e.replacement : e.merged))
            o->chain = ObjUnlinked();
    }
    SketchObject* head = nullptr;
    SketchObject* last = nullptr;
    for (const MergeEntry& e : entries) {
        SketchObject* o = Obj(replacements ? e.replacement : e.merged);
        if (!ObjIsListed(o) || o->chain != ObjUnlinked())
            continue;
        o->chain = nullptr;
        (last ? last->chain : head) = o;
        last = o;
    }
    return head;
}

// The map lists a merged object's merged children after it, in its list's
// order, so a long list is kept last to first while they go.
static void TakeOutAllMerged(std::span<const MergeEntry> entries)
{
    for (const MergeEntry& e : entries) {
        SketchObject* merged = Obj(e.merged);
        if (!merged)
            continue;
        TakeOutMerged(merged);
        uint16_t count = 0;
        ListCount(merged->children, &count);
        if (!merged->childrenReversed && count >= kReverseChildrenFrom)
            GraphReverseChildren(merged);
    }
    for (const MergeEntry& e : entries) {
        if (SketchObject* merged = Obj(e.merged); merged && merged->childrenReversed)
            GraphReverseChildren(merged);
    }
}

// The merged objects go out only once the kept children have moved after
// their new parents, so that each is taken out from where it stands last and
// undo, which puts them back before it takes back the moves, finds that place.
static void ApplyForward(std::span<const MergeEntry> entries, std::span<ReparentedEntry> reparented)
{
    for (const MergeEntry& e : entries) {
        SketchObject* merged = Obj(e.merged);
        SketchObject* replacement = Obj(e.replacement);
        if (!merged || !replacement)
            continue;
        SetObjectHiddenIfChanged(replacement, std::min<int32_t>(e.visibility, merged->visibility), false);
        ForEachKeptChild(entries, merged, false, [&](SketchObject* child) {
            RewireChild(child, merged->handle, replacement->handle, reparented);
            return true;
        });
    }
    SwapReparented(reparented);
    SketchObject* chain = ChainOf(entries, true);
    SkRenumberObjects();
    for (SketchObject* o = chain; o; o = o->chain)
        FixChildrenOrder(o);
    TakeOutAllMerged(entries);
}

static void ApplyBackward(std::span<const MergeEntry> entries, std::span<ReparentedEntry> reparented)
{
    SwapReparented(reparented);
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        SketchObject* merged = Obj(e->merged);
        SketchObject* replacement = Obj(e->replacement);
        if (!merged)
            continue;
        PutBackMerged(merged);
        if (!replacement)
            continue;
        ForEachKeptChild(entries, merged, true, [&](SketchObject* child) {
            RewireChild(child, replacement->handle, merged->handle, reparented);
            GraphRemoveChild(replacement, child->handle, GraphCountEntry(child->parents, merged->handle));
            return true;
        });
        SetObjectHiddenIfChanged(replacement, e->visibility, false);
    }
}

StatusCode ApplyMerge(bool undo, std::span<const MergeEntry> entries, std::span<ReparentedEntry> reparented,
                      uint32_t* places)
{
    IndexMerged(entries);
    const bool reserved = ReserveAppends(entries, undo);
    if (reserved && undo) {
        ApplyBackward(entries, reparented);
    } else if (reserved) {
        const ListPlacesScope noted(places);
        ApplyForward(entries, reparented);
    }
    ForgetMerged();
    if (!reserved)
        return kStatusNoMemory;
    SketchObject* chain = ChainOf(entries, !undo);
    if (undo) {
        // A merged object put back after a predecessor that later edits moved
        // may stand before its own parents.
        SkRenumberObjects();
        for (SketchObject* o = chain; o; o = o->chain) {
            MoveAfterNewestParent(o);
            FixChildrenOrder(o);
        }
    }
    // Names derived from the point, and texts that show them, follow it.
    for (SketchObject* o = chain; o; o = o->chain) {
        kCoreHooks.updatePolygonKindsBelow(o);
        kCoreHooks.propagateRename(o);
    }
    GraphRecomputeFrom(chain);
    return kStatusOk;
}

void FreeMergeItem(std::span<const MergeEntry> entries)
{
    for (const MergeEntry& e : entries) {
        SketchObject* merged = Obj(e.merged);
        if (!merged || ObjIsListed(merged))
            continue;
        ListFree(&merged->parents);
        DeleteObject(merged, false, true);
    }
}

void FreeReparentedItem(std::span<const ReparentedEntry> reparented)
{
    for (ReparentedEntry saved : reparented)
        ListFree(&saved.parents);
}

// ----- Flips

static void FlipObject(SketchObject* object)
{
    if (object->row == kRowIntersectStraightCurve1 || object->row == kRowIntersectStraightCurve2) {
        object->row = object->row == kRowIntersectStraightCurve1 ? kRowIntersectStraightCurve2 : kRowIntersectStraightCurve1;
        return;
    }
    double t = 0;
    if (!PointLoadParams(object, &t, 2))
        return;
    t = 1 - t;
    PointStoreParams(object, &t, 2);  // the block is long enough already: cannot fail
}

void ApplyFlips(std::span<const uint32_t> objects)
{
    SketchObject* head = nullptr;
    for (auto o = objects.rbegin(); o != objects.rend(); ++o) {
        SketchObject* object = Obj(*o);
        if (!object)
            continue;
        FlipObject(object);
        object->chain = head;
        head = object;
    }
    GraphRecomputeFrom(head);
}

// ----- Building a merge map

struct MergeBuild {
    ChunkArray* map;
    ChunkArray* reparented;
    ChunkArray* flips;
    int32_t mapCount;
    int32_t reparentedCount;
    int32_t flipCount;
    // The first entry of each merged handle, plus one; the map is scanned
    // instead once the index could not grow.
    KeyIndex entryOf;
    bool unindexed;

    ~MergeBuild()
    {
        KeyIndexFree(&entryOf);
        ChunkArrayFree(map);
        ChunkArrayFree(reparented);
        ChunkArrayFree(flips);
    }
};

static MergeEntry* EntryAt(MergeBuild* build, int32_t i)
{
    return static_cast<MergeEntry*>(ChunkArrayAt(build->map, i));
}

// The index of the first entry merging the handle, -1 when none.
static int32_t EntryOf(MergeBuild* build, uint32_t handle)
{
    if (!build->unindexed)
        return KeyIndexGet(&build->entryOf, handle, 0) - 1;
    for (int32_t i = 0; i < build->mapCount; ++i) {
        if (EntryAt(build, i)->merged == handle)
            return i;
    }
    return -1;
}

static bool InMap(MergeBuild* build, uint32_t handle)
{
    return EntryOf(build, handle) >= 0;
}

// Appends one element to a work array; false when memory runs out.
template <typename T>
static bool PushTo(ChunkArray* array, int32_t* count, const T& value)
{
    auto* slot = static_cast<T*>(ChunkArrayAt(array, *count));
    if (!slot)
        return false;
    *slot = value;
    ++*count;
    return true;
}

static ReparentedEntry* PlannedReparented(MergeBuild* build, uint32_t handle)
{
    for (int32_t i = 0; i < build->reparentedCount; ++i) {
        auto* saved = static_cast<ReparentedEntry*>(ChunkArrayAt(build->reparented, i));
        if (saved->object == handle)
            return saved;
    }
    return nullptr;
}

// An object that an earlier entry kept with a repeated parent and a later one
// replaces or removes needs its planned list no more.
static void DropReparented(MergeBuild* build, uint32_t handle)
{
    ReparentedEntry* saved = PlannedReparented(build, handle);
    if (!saved)
        return;
    ListFree(&saved->parents);
    *saved = *static_cast<ReparentedEntry*>(ChunkArrayAt(build->reparented, --build->reparentedCount));
}

static bool PushEntry(MergeBuild* build, const SketchObject* merged, const SketchObject* replacement)
{
    DropReparented(build, merged->handle);
    const bool first = !InMap(build, merged->handle);
    if (!PushTo(build->map, &build->mapCount,
                MergeEntry{.merged = merged->handle,
                           .replacement = replacement ? replacement->handle : 0,
                           .visibility = replacement ? replacement->visibility : 0}))
        return false;
    if (first && !build->unindexed && !KeyIndexPut(&build->entryOf, merged->handle, build->mapCount)) {
        KeyIndexFree(&build->entryOf);
        build->unindexed = true;
    }
    return true;
}

// Takes over the list: the object's parents once the merge is applied.
static bool PushReparented(MergeBuild* build, const SketchObject* object, ListHandle parents)
{
    if (ReparentedEntry* saved = PlannedReparented(build, object->handle)) {
        ListFree(&saved->parents);
        saved->parents = parents;
        return true;
    }
    if (PushTo(build->reparented, &build->reparentedCount, ReparentedEntry{.object = object->handle, .parents = parents}))
        return true;
    ListFree(&parents);
    return false;
}

static bool PushFlip(MergeBuild* build, const SketchObject* object)
{
    for (int32_t i = 0; i < build->flipCount; ++i) {
        if (*static_cast<uint32_t*>(ChunkArrayAt(build->flips, i)) == object->handle)
            return true;
    }
    return PushTo(build->flips, &build->flipCount, object->handle);
}

// The children of an object matched with reversed parents that follow its
// orientation: intersections of a straight swap their side, points on it take
// t to 1 - t; objects oriented by it pass the flip on to their own children.
static bool CollectFlips(MergeBuild* build, const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = Obj(ListGet(object->children, i));
        if (!child)
            continue;
        const bool flips = child->row == kRowIntersectStraightCurve1 || child->row == kRowIntersectStraightCurve2 ||
                           child->row == kRowPointOnPath;
        const uint16_t oriented = kConstructionTable[child->row].orientationParent;
        if (flips && ObjParent(child, 0) == object) {
            if (!PushFlip(build, child))
                return false;
        } else if (oriented != kNoOrientationParent && ObjParent(child, oriented) == object) {
            if (!CollectFlips(build, child))
                return false;
        }
    }
    return true;
}

// What stands in the handle's place once the map is applied; null when removed.
static SketchObject* AfterMerge(MergeBuild* build, uint32_t handle)
{
    const int32_t i = EntryOf(build, handle);
    return i >= 0 ? Obj(EntryAt(build, i)->replacement) : Obj(handle);
}

// A copy of the child's parent list with every parent the map merges so far
// replaced; *removed when one of them is removed.
static bool SubstitutedParents(MergeBuild* build, const SketchObject* child, ListHandle* list, bool* removed)
{
    uint16_t count = 0;
    ListCount(child->parents, &count);
    if (!ListNew(count, count, list))
        return false;
    *removed = false;
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* parent = AfterMerge(build, ListGet(child->parents, i));
        *removed = *removed || !parent;
        ListEntries(*list)[i] = parent ? parent->handle : 0;
    }
    return true;
}

static bool HasRepeat(ListHandle list)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(list, &count);
    for (uint16_t i = 1; i < count; ++i) {
        if (std::find(entries, entries + i, entries[i]) != entries + i)
            return true;
    }
    return false;
}

// A segment or circle made degenerate goes; its midpoints and points on it
// are merged onto its first remaining parent.
static bool RemoveDegenerate(MergeBuild* build, SketchObject* child, SketchObject* remaining)
{
    if (!PushEntry(build, child, nullptr))
        return false;
    if (child->row != kRowSegment && child->row != kRowCircleCentrePoint)
        return true;
    uint16_t count = 0;
    ListCount(child->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* point = Obj(ListGet(child->children, i));
        if (!point || (point->row != kRowMidpoint && point->row != kRowPointOnPath) || InMap(build, point->handle))
            continue;
        if (!PushEntry(build, point, remaining))
            return false;
    }
    return true;
}

// Decides what becomes of one child of a merged object, with the parents it
// has once every entry so far is applied: a child seen again by a later
// entry is decided anew.
static bool PlanChild(MergeBuild* build, SketchObject* child)
{
    ListHandle parents = 0;
    bool removed = false;
    if (!SubstitutedParents(build, child, &parents, &removed))
        return false;
    if (removed) {
        ListFree(&parents);
        return PushEntry(build, child, nullptr);
    }
    bool reversed = false;
    SketchObject* found =
        ObjFindIdentical(kConstructionTable[child->row].duplicateRule, parents, child->params, child->row, &reversed);
    if (found == child || (found && (!ObjIsListed(found) || InMap(build, found->handle))))
        found = nullptr;
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(parents, &count);
    if (found) {
        ListFree(&parents);
        return PushEntry(build, child, found) && (!reversed || CollectFlips(build, child));
    }
    if (!CheckDistinctParents(child->row, entries, count)) {
        SketchObject* first = Obj(entries[0]);
        ListFree(&parents);
        return RemoveDegenerate(build, child, first);
    }
    if (HasRepeat(parents))
        return PushReparented(build, child, parents);
    ListFree(&parents);
    return true;
}

static bool PlanChildren(MergeBuild* build, int32_t index)
{
    SketchObject* merged = Obj(EntryAt(build, index)->merged);
    const uint32_t seen = ++gCurrentSketch->visitCounter;
    uint16_t count = 0;
    ListCount(merged->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = Obj(ListGet(merged->children, i));
        if (!ObjIsListed(child) || child->stamp == seen || InMap(build, child->handle))
            continue;
        child->stamp = seen;
        if (!PlanChild(build, child))
            return false;
    }
    return true;
}

static void FreePlannedLists(MergeBuild* build)
{
    for (int32_t i = 0; i < build->reparentedCount; ++i)
        ListFree(&static_cast<ReparentedEntry*>(ChunkArrayAt(build->reparented, i))->parents);
    build->reparentedCount = 0;
}

// ----- Loci made circular

// A parent link that the edit adds besides the map: child gains parent.
struct AddedParent {
    const SketchObject* child;
    SketchObject* parent;
};

// Whether from depends on target once the map is applied and the link added;
// *ok false when memory runs out.
static bool DependsAfterMerge(MergeBuild* build, SketchObject* from, const SketchObject* target, AddedParent added,
                              bool* ok)
{
    ChunkArray* stack = ChunkArrayNew(sizeof(SketchObject*), 0, 0, 0);
    int32_t depth = 0;
    const uint32_t seen = ++gCurrentSketch->visitCounter;
    bool found = false;
    *ok = stack && PushTo(stack, &depth, from);
    while (*ok && !found && depth > 0) {
        SketchObject* o = *static_cast<SketchObject**>(ChunkArrayAt(stack, --depth));
        if (!o || o->stamp == seen)
            continue;
        o->stamp = seen;
        found = o == target;
        uint16_t count = 0;
        const uint32_t* parents = ListEntriesAndCount(o->parents, &count);
        for (uint16_t i = 0; *ok && i < count; ++i)
            *ok = PushTo(stack, &depth, AfterMerge(build, parents[i]));
        if (*ok && o == added.child)
            *ok = PushTo(stack, &depth, added.parent);
    }
    ChunkArrayFree(stack);
    return found;
}

// Loci built on the point whose path would come to depend on their own
// driver are removed, with everything built on them.
static bool RemoveCircularLoci(MergeBuild* build, SketchObject* point, AddedParent added)
{
    ChunkArray* loci = ChunkArrayNew(sizeof(uint32_t), 0, 0, 0);
    int32_t count = 0;
    bool ok = loci != nullptr;
    const uint32_t below = GraphStampDescendants(point);
    for (SketchObject* o = point->next; ok && o && o != ObjUnlinked(); o = o->next) {
        if (o->stamp == below && o->row == kRowLocus)
            ok = PushTo(loci, &count, o->handle);
    }
    for (int32_t i = 0; ok && i < count; ++i) {
        SketchObject* locus = Obj(*static_cast<uint32_t*>(ChunkArrayAt(loci, i)));
        if (InMap(build, locus->handle))
            continue;
        SketchObject* path = AfterMerge(build, ListGet(locus->parents, kLocusPath));
        SketchObject* driver = AfterMerge(build, ListGet(locus->parents, kLocusDriver));
        if (path && driver && DependsAfterMerge(build, path, driver, added, &ok))
            ok = PushEntry(build, locus, nullptr);
    }
    ChunkArrayFree(loci);
    return ok;
}

static bool PlanEntries(MergeBuild* build, int32_t from)
{
    for (int32_t i = from; i < build->mapCount; ++i) {
        if (!PlanChildren(build, i))
            return false;
    }
    return true;
}

// The map of merging the point onto target (null: the point stays itself and
// gains the added parent).
static bool BuildMergeMap(MergeBuild* build, SketchObject* point, SketchObject* target, AddedParent added)
{
    build->map = ChunkArrayNew(sizeof(MergeEntry), 0, 0, 0);
    build->reparented = ChunkArrayNew(sizeof(ReparentedEntry), 0, 0, 0);
    build->flips = ChunkArrayNew(sizeof(uint32_t), 0, 0, 0);
    if (!build->map || !build->reparented || !build->flips || (target && !PushEntry(build, point, target)))
        return false;
    if (!PlanEntries(build, 0))
        return false;
    const int32_t planned = build->mapCount;
    return RemoveCircularLoci(build, point, added) && PlanEntries(build, planned);
}

// Copies count elements of a chunk array into a step.
static void CopyOut(ChunkArray* array, int32_t count, size_t size, uint32_t* to)
{
    auto* bytes = reinterpret_cast<uint8_t*>(to);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(bytes + static_cast<size_t>(i) * size, ChunkArrayAt(array, i), size);
}

// The step of a merge and where its items' data lie in it.
struct MergeStep {
    UndoRecord* record;
    MergeEntry* entries;
    ReparentedEntry* reparented;
    uint32_t* flips;
    uint32_t* places;
};

struct MergeToItem {
    uint32_t point;
    uint32_t path;
    RealPoint position;
    uint32_t ringPlace;  // where the free point stood in its ring
    int16_t kind;        // the free point's kind (a point tools made may have its own)
    int16_t placed;      // set once applied: a redo takes the place below again
    // Where the first application put the point on the path. A path that is
    // undefined projects from what it kept of its last defined state, which
    // later edits change; a redo must not project again.
    RealPoint nearest;
    PathParam param;
};
static_assert(sizeof(MergeToItem) == kMergeToBytes);

// A merge onto a point records the map first; a merge onto a path leads with
// its own item and records a map only when loci go.
static MergeStep BeginMergeStep(MergeBuild* build, const UndoDescriptor& descriptor, const MergeToItem* mergeTo)
{
    const uint32_t toBytes = mergeTo ? kMergeToBytes : 0;
    const auto mapBytes = static_cast<uint32_t>(sizeof(MergeEntry)) * static_cast<uint32_t>(build->mapCount);
    const auto reparentedBytes = static_cast<uint32_t>(sizeof(ReparentedEntry) * static_cast<size_t>(build->reparentedCount));
    const auto flipBytes = static_cast<uint32_t>(sizeof(uint32_t) * static_cast<size_t>(build->flipCount));
    const int32_t items = (toBytes ? 1 : 0) + (mapBytes ? 1 : 0) + (reparentedBytes ? 1 : 0) + (flipBytes ? 1 : 0) + 1;
    MergeStep step{};
    uint32_t* cursor = nullptr;
    step.record =
        UndoBegin(descriptor, items, toBytes + mapBytes + reparentedBytes + flipBytes + kListPlacesBytes, &cursor);
    if (!step.record)
        return step;
    if (mergeTo) {
        UndoPushWord(&cursor, kUndoItemMergeToPath, kMergeToBytes);
        std::memcpy(cursor, mergeTo, sizeof *mergeTo);
        cursor += kMergeToBytes / 4;
    }
    if (mapBytes) {
        UndoPushWord(&cursor, kUndoItemMergeMap, mapBytes);
        step.entries = reinterpret_cast<MergeEntry*>(cursor);
        CopyOut(build->map, build->mapCount, sizeof(MergeEntry), cursor);
        cursor += mapBytes / 4;
    }
    if (reparentedBytes) {
        UndoPushWord(&cursor, kUndoItemReparented, reparentedBytes);
        step.reparented = reinterpret_cast<ReparentedEntry*>(cursor);
        CopyOut(build->reparented, build->reparentedCount, sizeof(ReparentedEntry), cursor);
        cursor += reparentedBytes / 4;
    }
    if (flipBytes) {
        UndoPushWord(&cursor, kUndoItemFlipped, flipBytes);
        step.flips = cursor;
        CopyOut(build->flips, build->flipCount, sizeof(uint32_t), cursor);
        cursor += flipBytes / 4;
    }
    UndoPushWord(&cursor, kUndoItemListPlaces, kListPlacesBytes);
    step.places = cursor;  // zeroed: nothing noted yet
    return step;
}

static void SelectOnly(std::initializer_list<SketchObject*> objects)
{
    SelClear();
    for (SketchObject* o : objects)
        SelAdd(o);
}

static void PlacePoint(SketchObject* point, RealPoint at)
{
    SkInvalidateObject(point);
    PointSetPosition(point, at.x, at.y, 1, nullptr, true);
    SkInvalidateObject(point);
}

StatusCode GraphMergePoints(SketchObject* point, SketchObject* target)
{
    kCoreHooks.stopMotionOf(point, 1, 1);
    const RealPoint start = PointPosition(point);
    MergeAnimate(point, PointPosition(target));
    MergeBuild build{};
    MergeStep step{};
    StatusCode status = kStatusNoMemory;
    if (BuildMergeMap(&build, point, target, {}))
        step = BeginMergeStep(&build, {.verb = kUndoVerbMergePoints, .name = kUndoNameNone, .hidden = 0, .text = nullptr},
                              nullptr);
    if (step.record) {
        status = ApplyMerge(false, {step.entries, static_cast<size_t>(build.mapCount)},
                            {step.reparented, static_cast<size_t>(build.reparentedCount)}, step.places);
    }
    if (status != kStatusOk) {
        if (step.places)
            GraphFreeListPlaces(step.places);
        MemFree(step.record);
        FreePlannedLists(&build);
        point->chain = nullptr;
        PlacePoint(point, start);
        GraphRecomputeFrom(point);
        SelectOnly({point, target});
        return status;
    }
    ApplyFlips({step.flips, static_cast<size_t>(build.flipCount)});
    PointSetPosition(point, start.x, start.y, 1, nullptr, false);  // out of the sketch: for undo
    UndoCommit(step.record, false);
    SelectOnly({target});
    return kStatusOk;
}

// ----- Merging onto a path

// The point becomes a point on the path where the position projects onto it:
// the one it had before the animation. A redo takes the place the first
// application found.
static StatusCode PutOnPath(SketchObject* point, SketchObject* path, MergeToItem* saved)
{
    const PathInterface* row = PathInterfaceOf(path->kind);
    if (!row || !row->nearestParam)
        return kStatusInternal;
    ListHandle parents = 0;
    ListHandle params = 0;
    const auto words = static_cast<uint32_t>(row->paramWords);
    if (!ListNew(1, 1, &parents) || !ListNew(words, words, &params) || !ListAppend(&path->children, point->handle)) {
        ListFree(&parents);
        ListFree(&params);
        return kStatusNoMemory;
    }
    ListEntries(parents)[0] = path->handle;
    if (!saved->placed) {
        saved->param = {};
        saved->nearest = {};
        row->nearestParam(path, saved->position, &saved->nearest, nullptr, &saved->param);
        saved->placed = 1;
    }
    std::memcpy(ListEntries(params), &saved->param, sizeof(uint32_t) * words);
    // Where the animation ended, which a redo does not play: a point the
    // path leaves undefined stays there.
    PlacePoint(point, saved->nearest);
    SkInvalidateObject(point);
    point->parents = parents;
    point->params = params;
    point->row = kRowPointOnPath;
    point->kind = kKindPointOnPath;
    ++gCurrentSketch->structureCount;
    return kStatusOk;
}

StatusCode ApplyMergeTo(bool undo, const UndoItem& item, uint32_t* places)
{
    MergeToItem saved;
    std::memcpy(&saved, item.data, sizeof saved);
    SketchObject* point = Obj(saved.point);
    SketchObject* path = Obj(saved.path);
    if (!point || !path)
        return kStatusOk;
    if (undo) {
        ObjUnlinkFromParents(point);
        ListFree(&point->parents);
        ListFree(&point->params);
        point->row = 0;
        point->kind = saved.kind;
        PlacePoint(point, saved.position);
        GraphRingRestore(point, saved.ringPlace);
    } else {
        saved.ringPlace = GraphRingPlace(point);
        saved.kind = point->kind;
        if (StatusCode status = PutOnPath(point, path, &saved); status != kStatusOk)
            return status;
        std::memcpy(item.data, &saved, sizeof saved);
        ObjRelinkLayer(point);
    }
    ObjRecomputeAndRedraw(point);
    {
        // Only the application notes its moves: the step's last item takes them back.
        const ListPlacesScope noted(undo ? nullptr : places);
        GraphEditFixOrder(point, true, false);
    }
    point->chain = nullptr;
    GraphRecomputeFrom(point);
    if (undo) {
        SelAdd(point);
        SelAdd(path);
    }
    return kStatusOk;
}

StatusCode GraphMergeToPath(SketchObject* point, SketchObject* path)
{
    const PathInterface* row = PathInterfaceOf(path->kind);
    if (!row || !row->nearestParam)
        return kStatusInternal;
    kCoreHooks.stopMotionOf(point, 1, 1);
    const MergeToItem saved = {
        .point = point->handle, .path = path->handle, .position = PointPosition(point), .ringPlace = 0,
        .kind = point->kind, .placed = 0, .nearest = {}, .param = {}};
    RealPoint nearest{};
    row->nearestParam(path, saved.position, &nearest, nullptr, nullptr);
    MergeAnimate(point, nearest);
    MergeBuild build{};
    MergeStep step{};
    if (BuildMergeMap(&build, point, nullptr, {point, path})) {
        step = BeginMergeStep(&build,
                              {.verb = kUndoVerbMergeTo, .name = 3 * path->kind - 3, .hidden = 0, .text = nullptr},
                              &saved);
    }
    const StatusCode status = step.record ? UndoCommit(step.record, true) : kStatusNoMemory;
    if (status == kStatusOk)
        return status;
    FreePlannedLists(&build);
    PlacePoint(point, saved.position);
    point->chain = nullptr;
    GraphRecomputeFrom(point);
    SelectOnly({point, path});
    return status;
}

// ----- The animation

// Every frame walks the same point: the walk the sketch keeps serves them all.
static void AnimationFrame(SketchObject* point, RealPoint at)
{
    PlacePoint(point, at);
    ObjRecomputeDependents(point);
    SkUpdateWithPacing();
    FlushSketchWindow(true);
}

void MergeAnimate(SketchObject* point, RealPoint target)
{
    const RealPoint start = PointPosition(point);
    int32_t frameMs = kMergeFrameMs;
    int32_t late = 0;
    for (int32_t frame = 1; frame <= kMergeFrames;) {
        Deadline deadline = 0;
        SetDeadline(&deadline, frameMs);
        const double f = frame * kMergeFrameStep;
        const RealPoint at = frame == kMergeFrames ? target
                                                   : RealPoint{.x = start.x + f * (target.x - start.x),
                                                               .y = start.y + f * (target.y - start.y)};
        AnimationFrame(point, at);
        if (frame == kMergeFrames)
            break;
        if (PollUserCancel(kCancelKeyPress | kCancelClick)) {
            frame = kMergeFrames;
            continue;
        }
        if (DeadlinePassed(deadline)) {
            frameMs += kMergeFrameMs;
            ++late;
        } else {
            WaitForDeadline(deadline);
        }
        frame = std::min(frame + 1 + late, std::max(frame + 1, kMergeFrames - 1));
    }
}
