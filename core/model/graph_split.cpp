// Splitting: a point off its parents (item 7) and a free point into one point
// per group of its children (item 6).
//
// Item 6: the point, a position as two reals (the arranged one until the step
// is applied, then the old one: every application swaps it with the point's),
// then one pair {child, point carrying the child} per child; children of the
// first group name the split point itself. The new points are made out of the
// sketch, so the step owns them until it is first applied.
//
// Item 7: the point, its former row, kind, parent list and parameter list.
// While the split is in effect the step owns the two lists; an undo hands
// them to the point and every application takes the point's lists back.
// Item 32 follows it with the point's position before the split and the one
// the first application gave it.
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/model/constructions.h"
#include "core/geometry/point.h"
#include "core/model/hooks.h"
#include "core/model/graph_edit.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

inline constexpr uint32_t kSplitPointHeaderBytes = 20;
inline constexpr uint32_t kSplitFromBytes = 24;
inline constexpr double kPixelLimit = 30000;

struct SplitPair {
    uint32_t child;
    uint32_t point;
};

static RealPoint ReadPosition(const uint32_t* words)
{
    RealPoint p;
    std::memcpy(&p, words, sizeof p);
    return p;
}

static void WritePosition(uint32_t* words, RealPoint p)
{
    std::memcpy(words, &p, sizeof p);
}

static std::span<const SplitPair> ItemPairs(const UndoItem& item)
{
    const auto* pairs = reinterpret_cast<const SplitPair*>(item.data + kSplitPointHeaderBytes / 4);
    return {pairs, (item.length - kSplitPointHeaderBytes) / sizeof(SplitPair)};
}

// The pair's child moves from the point it leaves to the one it joins.
static void MovePairChild(const SplitPair& pair, uint32_t leaves, uint32_t joins)
{
    SketchObject* child = ObjFromHandle(pair.child);
    const uint16_t times = GraphCountEntry(child->parents, leaves);
    GraphReplaceParent(child, leaves, joins, times);
    GraphRemoveChild(ObjFromHandle(leaves), pair.child, times);
}

// Gives every moving child its place in the children of the point it joins
// before anything else changes; false, with nothing changed, when memory runs out.
static bool AddPairChildren(std::span<const SplitPair> pairs, uint32_t splitPoint, bool undo)
{
    for (size_t i = 0; i < pairs.size(); ++i) {
        const SplitPair& pair = pairs[i];
        if (pair.point == splitPoint)
            continue;
        const uint32_t leaves = undo ? pair.point : splitPoint;
        const uint32_t joins = undo ? splitPoint : pair.point;
        const uint16_t times = GraphCountEntry(ObjFromHandle(pair.child)->parents, leaves);
        if (GraphAddChild(ObjFromHandle(joins), pair.child, times))
            continue;
        while (i-- > 0) {
            const SplitPair& back = pairs[i];
            if (back.point == splitPoint)
                continue;
            const uint32_t leftBehind = undo ? back.point : splitPoint;
            GraphRemoveChild(ObjFromHandle(undo ? splitPoint : back.point), back.child,
                             GraphCountEntry(ObjFromHandle(back.child)->parents, leftBehind));
        }
        return false;
    }
    return true;
}

static void SwapPosition(SketchObject* point, uint32_t* words)
{
    const RealPoint stored = ReadPosition(words);
    WritePosition(words, PointPosition(point));
    SkInvalidateObject(point);
    PointSetPosition(point, stored.x, stored.y, 1, nullptr, true);
}

// The split point followed by its new points, in pair order, linked through chain.
static SketchObject* SplitChain(SketchObject* point, std::span<const SplitPair> pairs)
{
    SketchObject* last = point;
    point->chain = nullptr;
    for (const SplitPair& pair : pairs) {
        SketchObject* added = ObjFromHandle(pair.point);
        if (added == point || added->chain != ObjUnlinked())
            continue;
        last->chain = added;
        added->chain = nullptr;
        last = added;
    }
    return point;
}

static void ApplySplitForward(SketchObject* point, std::span<const SplitPair> pairs)
{
    SketchObject* after = point;
    for (const SplitPair& pair : pairs) {
        SketchObject* added = ObjFromHandle(pair.point);
        if (added != point && !ObjIsListed(added)) {
            added->detail->outAfter = after->handle;
            UndoRestoreObject(added);  // no parents: nothing to attach, cannot fail
            after = added;
        }
    }
    // Last first, so that each child leaves the split point's list near its end.
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
        if (pair->point != point->handle)
            MovePairChild(*pair, point->handle, pair->point);
    }
}

static void ApplySplitBackward(SketchObject* point, std::span<const SplitPair> pairs)
{
    for (const SplitPair& pair : pairs) {
        if (pair.point != point->handle)
            MovePairChild(pair, pair.point, point->handle);
    }
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
        SketchObject* added = ObjFromHandle(pair->point);
        uint16_t children = 0;
        ListCount(added->children, &children);
        if (added != point && ObjIsListed(added) && children == 0)
            ObjTakeOut(added, kMarkEventUndoneCreation);
    }
}

StatusCode ApplySplitPoint(bool undo, const UndoItem& item)
{
    SketchObject* point = ObjFromHandle(item.data[0]);
    if (!point)
        return kStatusOk;
    const std::span<const SplitPair> pairs = ItemPairs(item);
    if (!AddPairChildren(pairs, point->handle, undo))
        return kStatusNoMemory;
    for (const SplitPair& pair : pairs)
        ObjFromHandle(pair.point)->chain = ObjUnlinked();
    if (undo)
        ApplySplitBackward(point, pairs);
    else
        ApplySplitForward(point, pairs);
    SwapPosition(point, item.data + 1);
    GraphEditFixOrder(point, false, false);
    SketchObject* chain = SplitChain(point, pairs);
    for (SketchObject* o = chain; o; o = o->chain) {
        kCoreHooks.updatePolygonKindsBelow(o);
        kCoreHooks.propagateRename(o);
        if (!undo && o != point)
            SelAdd(o);
    }
    GraphRecomputeFrom(undo ? point : chain);
    return kStatusOk;
}

void FreeSplitPointItem(const UndoItem& item)
{
    for (const SplitPair& pair : ItemPairs(item)) {
        SketchObject* added = ObjFromHandle(pair.point);
        if (added && added->handle != item.data[0] && !ObjIsListed(added)) {
            ListFree(&added->parents);
            DeleteObject(added, false, true);
        }
    }
}

// ----- Split point

static RealPoint ArrangedPosition(RealPoint centre, int32_t index, int32_t count)
{
    const double angle = kSplitFirstAngle + index * (2 * 3.1415926535898 / count);
    return {.x = centre.x + kSplitRadius * std::cos(angle), .y = centre.y - kSplitRadius * std::sin(angle)};
}

// What a split point is building: its new points and the pairs of the item.
struct SplitPlan {
    SketchObject** points;  // groups - 1
    SplitPair* pairs;       // at most one per child-list entry
    int32_t made;
    int32_t pairCount;

    ~SplitPlan()
    {
        for (int32_t i = 0; i < made; ++i)
            DeleteObject(points[i], false, true);
        MemFree(points);
        MemFree(pairs);
    }
};

// One new point per group after the first, made out of the sketch at its
// arranged place, its label shown when the split point's is; false when one
// cannot be made.
static bool MakeGroupPoints(RealPoint centre, int32_t groups, bool labelShown, SplitPlan* plan)
{
    for (int32_t g = 1; g < groups; ++g) {
        uint16_t status = 0;
        SketchObject* added = CreateObject(0, nullptr, 0, 0, false, false, &status);
        if (!added)
            return false;
        const RealPoint at = ArrangedPosition(centre, g, groups);
        PointSetPosition(added, at.x, at.y, 1, nullptr, false);
        if (labelShown)
            kCoreHooks.setLabelVisible(added, true, nullptr, false);
        plan->points[plan->made++] = added;
    }
    return true;
}

// Pairs every child, once, with the point that will carry its group: the split
// point for the first group, then the new points in order. The stamps of the
// last CountChildGroups with that base give the groups, and each group's
// carrier is kept by its stamp's place above the base. A paired child takes a
// stamp of its own, which tells it apart when the list holds it again. False
// without memory.
static bool AssignGroups(SketchObject* point, uint32_t base, SplitPlan* plan)
{
    uint16_t count = 0;
    ListCount(point->children, &count);
    auto* carriers = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * (count + 1u), kMemZero));
    if (!carriers)
        return false;
    const uint32_t paired = ++gCurrentSketch->visitCounter;
    int32_t groups = 0;
    const auto nextCarrier = [&] {
        return groups++ == 0 || groups - 2 >= plan->made ? point->handle : plan->points[groups - 2]->handle;
    };
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(point->children, i));
        if (!child || child->stamp == paired)
            continue;
        // A group's stamp is one of the count taken above the base.
        const uint32_t slot = child->stamp - base - 1;
        uint32_t carrier = 0;
        if (child->stamp > base && slot < count) {
            uint32_t& kept = carriers[slot];
            carrier = kept ? kept : (kept = nextCarrier());
        } else {
            carrier = nextCarrier();
        }
        child->stamp = paired;
        plan->pairs[plan->pairCount++] = {.child = child->handle, .point = carrier};
    }
    MemFree(carriers);
    return true;
}

static StatusCode SplitPoint(SketchObject* point)
{
    uint32_t base = 0;
    const int32_t groups = CountChildGroups(point, &base);
    if (groups < 2) {
        ReportAlert(kStatusCannotSplit, 1);
        return kStatusCannotSplit;
    }
    uint16_t childEntries = 0;
    ListCount(point->children, &childEntries);
    SplitPlan plan{};
    plan.points = static_cast<SketchObject**>(MemAlloc(sizeof(SketchObject*) * static_cast<size_t>(groups), 0));
    plan.pairs = static_cast<SplitPair*>(MemAlloc(sizeof(SplitPair) * childEntries, 0));
    const RealPoint centre = PointPosition(point);
    if (!plan.points || !plan.pairs || !MakeGroupPoints(centre, groups, LabelIsShown(point), &plan) ||
        !AssignGroups(point, base, &plan))
        return kStatusNoMemory;
    const auto bytes = static_cast<uint32_t>(kSplitPointHeaderBytes + sizeof(SplitPair) * static_cast<size_t>(plan.pairCount));
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(
        {.verb = kUndoVerbSplitPoint, .name = kUndoNameNone, .hidden = 0, .text = nullptr}, 1, bytes, &cursor);
    if (!record)
        return kStatusNoMemory;
    UndoPushWord(&cursor, kUndoItemSplitPoint, bytes);
    cursor[0] = point->handle;
    WritePosition(cursor + 1, ArrangedPosition(centre, 0, groups));
    std::memcpy(cursor + kSplitPointHeaderBytes / 4, plan.pairs, sizeof(SplitPair) * static_cast<size_t>(plan.pairCount));
    plan.made = 0;  // the step owns the new points now
    return UndoCommit(record, true);
}

// ----- Split from

struct SplitFromItem {
    uint32_t point;
    int32_t row;
    int32_t kind;
    ListHandle parents;
    ListHandle params;
    uint32_t ringPlace;  // where the point stood in its ring before it was split off
};
static_assert(sizeof(SplitFromItem) == kSplitFromBytes);

static double OffsetCoordinate(double v)
{
    return std::clamp(std::floor(v + kSplitFromOffset + 0.5), -kPixelLimit, kPixelLimit);
}

// Lists the point in its parents' children again; false, with nothing changed, when memory runs out.
static bool AttachToParents(SketchObject* point, ListHandle parents)
{
    uint16_t count = 0;
    ListCount(parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* parent = ObjFromHandle(ListGet(parents, i));
        if (!parent || ListAppend(&parent->children, point->handle))
            continue;
        while (i-- > 0) {
            if (SketchObject* back = ObjFromHandle(ListGet(parents, i)))
                GraphRemoveChild(back, point->handle, 1);
        }
        return false;
    }
    return true;
}

StatusCode ApplySplitFrom(bool undo, const UndoItem& item, uint32_t* positions)
{
    SplitFromItem saved;
    std::memcpy(&saved, item.data, sizeof saved);
    SketchObject* point = ObjFromHandle(saved.point);
    if (!point)
        return kStatusOk;
    if (undo && !AttachToParents(point, saved.parents))
        return kStatusNoMemory;
    ++gCurrentSketch->structureCount;
    SkInvalidateObject(point);
    // Parents that leave it undefined do not place it: it goes back where it
    // was, set while it is still free.
    if (undo && positions) {
        const RealPoint at = ReadPosition(positions);
        PointSetPosition(point, at.x, at.y, point->defined, nullptr, false);
    }
    if (undo) {
        point->row = static_cast<int16_t>(saved.row);
        point->kind = static_cast<int16_t>(saved.kind);
        point->parents = saved.parents;
        point->params = saved.params;
        GraphRingRestore(point, saved.ringPlace);
    } else {
        // The step takes the lists the point holds now: those it gave back at
        // an undo may have gone since with their owner (an undone merge onto
        // a path frees them), and were freed twice when the step was.
        saved = {.point = saved.point,
                 .row = point->row,
                 .kind = point->kind,
                 .parents = point->parents,
                 .params = point->params,
                 .ringPlace = GraphRingPlace(point)};
        std::memcpy(item.data, &saved, sizeof saved);
        ObjUnlinkFromParents(point);
        point->row = 0;
        point->kind = kKindPoint;
        point->parents = 0;
        point->params = 0;
        const RealPoint at = PointPosition(point);
        RealPoint to = {.x = OffsetCoordinate(at.x), .y = OffsetCoordinate(at.y)};
        if (positions) {
            // Parents that leave the point undefined leave it where it was last
            // placed, which need not be where it was the first time: a redo
            // puts it where the first application did.
            WritePosition(positions, at);
            const RealPoint first = ReadPosition(positions + sizeof(RealPoint) / 4);
            if (std::isnan(first.x))
                WritePosition(positions + sizeof(RealPoint) / 4, to);
            else
                to = first;
        }
        PointSetPosition(point, to.x, to.y, 1, nullptr, true);
    }
    if (!undo)
        ObjRelinkLayer(point);
    if (undo)
        GraphEditFixOrder(point, true, false);
    else
        SelAdd(point);
    point->chain = nullptr;
    GraphRecomputeFrom(point);
    return kStatusOk;
}

void FreeSplitFromItem(const UndoItem& item)
{
    SplitFromItem saved;
    std::memcpy(&saved, item.data, sizeof saved);
    ListFree(&saved.parents);
    ListFree(&saved.params);
}

// The name entry of the common kind of the point's parents.
static int32_t ParentKindName(const SketchObject* point)
{
    uint16_t count = 0;
    ListCount(point->parents, &count);
    int32_t kind = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* parent = ObjParent(point, i);
        if (parent)
            kind = kind == 0 ? parent->kind : CommonKind(kind, parent->kind);
    }
    if (kind < 1)
        return kUndoNameNone;
    return 3 * kind - (count > 1 ? 2 : 3);
}

// Loci that trace or run along the point (not those it drives) cannot stay
// once it is free: they and everything built on them are deleted first. The
// chain runs dependents first, so that undo puts parents back before children.
static SketchObject* LociUsingPoint(SketchObject* point, int32_t* count)
{
    const uint32_t stamp = ++gCurrentSketch->visitCounter;
    SketchObject* head = nullptr;
    *count = 0;
    for (SketchObject* o = point->next; o && o != ObjUnlinked(); o = o->next) {
        const std::span<const uint32_t> parents = ObjParentEntries(o);
        const bool uses = o->row == kRowLocus && parents.size() > 2 &&
                          (parents[0] == point->handle || parents[1] == point->handle);
        const bool below = std::any_of(parents.begin(), parents.end(), [&](uint32_t h) {
            const SketchObject* parent = ObjFromHandle(h);
            return parent && parent->stamp == stamp;
        });
        if (!uses && !below)
            continue;
        o->stamp = stamp;
        o->chain = head;
        head = o;
        ++*count;
    }
    return head;
}

static StatusCode SplitFrom(SketchObject* point)
{
    kCoreHooks.stopMotionOf(point, 1, 1);
    int32_t doomed = 0;
    SketchObject* loci = LociUsingPoint(point, &doomed);
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(
        {.verb = kUndoVerbSplitFrom, .name = ParentKindName(point), .hidden = 0, .text = nullptr},
        doomed ? 3 : 2, kSplitFromBytes + kSplitFromPlacesBytes + 4 * static_cast<uint32_t>(doomed), &cursor);
    if (!record)
        return kStatusNoMemory;
    if (doomed)
        UndoPushObjects(&cursor, doomed, loci, kUndoItemDeleted);
    UndoPushWord(&cursor, kUndoItemSplitFrom, kSplitFromBytes);
    const SplitFromItem saved = {.point = point->handle,
                                 .row = point->row,
                                 .kind = point->kind,
                                 .parents = point->parents,
                                 .params = point->params,
                                 .ringPlace = 0};
    std::memcpy(cursor, &saved, sizeof saved);
    cursor += kSplitFromBytes / 4;
    UndoPushWord(&cursor, kUndoItemFormerPosition, kSplitFromPlacesBytes);
    const double unset = std::numeric_limits<double>::quiet_NaN();
    WritePosition(cursor, PointPosition(point));  // each application sets it again
    WritePosition(cursor + sizeof(RealPoint) / 4, {.x = unset, .y = unset});  // the first sets it
    return UndoCommit(record, true);
}

StatusCode GraphSplit(SketchObject* point, int32_t argument)
{
    return argument == 1 ? SplitFrom(point) : SplitPoint(point);
}
