// Parents-first order after parent lists were rewritten, ancestry, the
// grouping of a point's children, and the list helpers of the edits.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/memory.h"
#include "core/base/spill_stack.h"
#include "core/model/constructions.h"
#include "core/model/graph_edit.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/ring_index.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

uint16_t GraphCountEntry(ListHandle list, uint32_t entry)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(list, &count);
    return static_cast<uint16_t>(std::count(entries, entries + count, entry));
}

bool GraphAnyStamped(ListHandle list, uint32_t stamp)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(list, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* o = ObjFromHandle(entries[i]);
        if (o && o->stamp == stamp)
            return true;
    }
    return false;
}

uint32_t GraphStampDescendants(SketchObject* object)
{
    const uint32_t stamp = ++gCurrentSketch->visitCounter;
    object->stamp = stamp;
    for (SketchObject* o = object->next; o && o != ObjUnlinked(); o = o->next) {
        if (GraphAnyStamped(o->parents, stamp))
            o->stamp = stamp;
    }
    return stamp;
}

void GraphReplaceParent(SketchObject* object, uint32_t from, uint32_t to, uint16_t times)
{
    uint16_t count = 0;
    uint32_t* entries = ListEntriesAndCount(object->parents, &count);
    for (uint16_t i = 0; i < count && times > 0; ++i) {
        if (entries[i] != from)
            continue;
        entries[i] = to;
        --times;
    }
    ++gCurrentSketch->structureCount;
}

void GraphRemoveChild(SketchObject* parent, uint32_t child, uint16_t times)
{
    uint16_t count = 0;
    uint32_t* entries = ListEntriesAndCount(parent->children, &count);
    for (int32_t i = count - 1; i >= 0 && times > 0; --i) {
        if (entries[i] != child)
            continue;
        std::copy(entries + i + 1, entries + count, entries + i);
        --count;
        --times;
    }
    ListSetCount(parent->children, count);
    ++gCurrentSketch->structureCount;
}

bool GraphAddChild(SketchObject* parent, uint32_t child, uint16_t times)
{
    for (uint16_t i = 0; i < times; ++i) {
        if (ListAppend(&parent->children, child))
            continue;
        GraphRemoveChild(parent, child, i);
        return false;
    }
    ++gCurrentSketch->structureCount;
    return true;
}

void GraphRecomputeFrom(SketchObject* chain)
{
    if (!chain)
        return;
    ObjCollectDependents(&chain, false);
    ObjRecomputeChain(chain, true, nullptr);
}

uint32_t GraphRingPlace(const SketchObject* object)
{
    for (const SketchObject* head : gCurrentSketch->rings) {
        if (head == object)
            return 0;
    }
    return object->detail->ringPrev->handle;
}

void GraphRingRestore(SketchObject* object, uint32_t place)
{
    SketchObject* after = ObjFromHandle(place);
    ObjUnlinkLayer(object);
    RingsChanged();
    const int32_t ring = ObjLayerCategory(object);
    SketchObject** head = &gCurrentSketch->rings[ring];
    if (!*head) {
        object->detail->ringPrev = object->detail->ringNext = object;
        *head = object;
        return;
    }
    if (!after || after->detail->ringNext == ObjUnlinked() || ObjLayerCategory(after) != ring)
        after = (*head)->detail->ringPrev;  // the head goes before the old head
    object->detail->ringPrev = after;
    object->detail->ringNext = after->detail->ringNext;
    after->detail->ringNext->detail->ringPrev = object;
    after->detail->ringNext = object;
    if (place == 0)
        *head = object;
}

// ----- Places in the list while its order is repaired
//
// SkRenumberObjects numbers the list; a move then gives the object a place
// between its new neighbours' instead of renumbering every object it passes,
// which made re-placing many objects cost the list's length each. A place is
// the stamp above the order word: 64 bits whose stamp half stays below the
// visit counter, so that the stamps still read as visited by no later walk.
// Where two neighbours leave no room, the smallest aligned range of places
// around them that is sparse enough is spread evenly again (list labelling
// after Bender et al.), so that a move costs a constant amount on average.
// The moves count as structure changes, so the walk numbers the order words
// again before it reads them.

static uint64_t PlaceOf(const SketchObject* object)
{
    return uint64_t{object->stamp} << 32 | object->order;
}

static void SetPlace(SketchObject* object, uint64_t place)
{
    object->stamp = static_cast<uint32_t>(place >> 32);
    object->order = static_cast<uint32_t>(place);
}

static uint64_t PlaceEnd()
{
    return uint64_t{gCurrentSketch->visitCounter} << 32;
}

// A range of places is sparse enough when it holds at most its size over
// 1.5 to the power of its bits; the whole range is always taken.
static bool SparseEnough(uint64_t count, uint64_t size, int bits)
{
    return static_cast<double>(count) * std::pow(1.5, bits) <= static_cast<double>(size);
}

// Spreads the places of the objects around the object, just linked after
// its predecessor, that lie in the smallest sparse enough aligned range.
static void SpreadAround(SketchObject* object)
{
    const uint64_t end = PlaceEnd();
    const uint64_t at = PlaceOf(object->prev);
    SketchObject* first = object;
    SketchObject* last = object;
    uint64_t count = 1;
    for (int bits = 1;; ++bits) {
        const uint64_t size = bits < 63 ? uint64_t{1} << bits : end;
        const uint64_t base = bits < 63 ? at & ~(size - 1) : 0;
        const uint64_t top = std::min(end, base + size);
        while (first->prev && PlaceOf(first->prev) >= base) {
            first = first->prev;
            ++count;
        }
        while (last->next && PlaceOf(last->next) < top) {
            last = last->next;
            ++count;
        }
        if (!SparseEnough(count, top - base, bits) && (base > 0 || top < end))
            continue;
        const uint64_t step = (top - base) / count;
        uint64_t place = base;
        for (SketchObject* o = first;; o = o->next, place += step) {
            SetPlace(o, place);
            if (o == last)
                return;
        }
    }
}

static void PlaceBetweenNeighbours(SketchObject* object)
{
    const uint64_t low = PlaceOf(object->prev);
    const uint64_t high = object->next ? PlaceOf(object->next) : PlaceEnd();
    if (high - low >= 2)
        SetPlace(object, low + (high - low) / 2);
    else
        SpreadAround(object);
}

// The order words take the walk's numbering, which they then are.
void SkRenumberObjects()
{
    Sketch* sketch = gCurrentSketch;
    uint32_t position = 0;
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        o->stamp = position++;
        o->order = position;
    }
    sketch->visitCounter = position;
    sketch->orderedAt = sketch->structureCount;
}

// ----- Notes of the moves an edit makes

// The log of the edit being applied, or null.
static ListPlaces* gListPlaces = nullptr;

ListPlacesScope::ListPlacesScope(uint32_t* item) : m_item(item), m_outer(gListPlaces)
{
    if (!item)
        return;
    std::memcpy(&m_places, item, sizeof m_places);
    gListPlaces = &m_places;
}

ListPlacesScope::~ListPlacesScope()
{
    if (!m_item)
        return;
    std::memcpy(m_item, &m_places, sizeof m_places);
    gListPlaces = m_outer;
}

static void NotePlace(const SketchObject* object)
{
    ListPlaces* log = gListPlaces;
    if (!log || log->lost)
        return;
    if (log->count == log->capacity) {
        const uint32_t capacity = std::max<uint32_t>(16, 2 * log->capacity);
        if (capacity <= log->capacity || !MemReallocArray(&log->places, capacity, false)) {
            log->lost = 1;
            return;
        }
        log->capacity = capacity;
    }
    log->places[log->count++] = {.object = object->handle, .predecessor = object->prev ? object->prev->handle : 0};
}

uint32_t* GraphFindItem(const uint32_t* cursor, uint32_t type, uint32_t length)
{
    UndoItem item{};
    while (UndoNextItem(&cursor, &item)) {
        if (item.type == type && item.length == length)
            return item.data;
    }
    return nullptr;
}

// Moves a listed object to just after another (null: to the head).
static void PlaceAfter(SketchObject* object, SketchObject* after)
{
    Sketch* sketch = gCurrentSketch;
    if (object->prev == after || object == after)
        return;
    (object->prev ? object->prev->next : sketch->firstObject) = object->next;
    (object->next ? object->next->prev : sketch->lastObject) = object->prev;
    SketchObject* next = after ? after->next : sketch->firstObject;
    object->prev = after;
    object->next = next;
    (after ? after->next : sketch->firstObject) = object;
    (next ? next->prev : sketch->lastObject) = object;
    ++sketch->structureCount;
}

void GraphRestoreListPlaces(uint32_t* item)
{
    ListPlaces log;
    std::memcpy(&log, item, sizeof log);
    for (uint32_t i = log.count; !log.lost && i-- > 0;) {
        SketchObject* object = ObjFromHandle(log.places[i].object);
        SketchObject* after = log.places[i].predecessor ? ObjFromHandle(log.places[i].predecessor) : nullptr;
        if (ObjIsListed(object) && (!log.places[i].predecessor || ObjIsListed(after)))
            PlaceAfter(object, after);
    }
    // A history not replayed exactly may leave a put-back object before a parent.
    SkRenumberObjects();
    for (uint32_t i = 0; !log.lost && i < log.count; ++i) {
        SketchObject* object = ObjFromHandle(log.places[i].object);
        if (ObjIsListed(object) && MoveAfterNewestParent(object))
            FixChildrenOrder(object);
    }
    log.count = 0;
    log.lost = 0;
    std::memcpy(item, &log, sizeof log);
}

void GraphFreeListPlaces(const uint32_t* item)
{
    ListPlaces log;
    std::memcpy(&log, item, sizeof log);
    MemFree(log.places);
}

void GraphReverseChildren(SketchObject* object)
{
    uint16_t count = 0;
    uint32_t* entries = ListEntriesAndCount(object->children, &count);
    std::reverse(entries, entries + count);
    object->childrenReversed = !object->childrenReversed;
}

void MoveObjectAfter(SketchObject* object, SketchObject* after)
{
    Sketch* sketch = gCurrentSketch;
    NotePlace(object);
    if (object->prev)
        object->prev->next = object->next;
    else
        sketch->firstObject = object->next;
    object->next->prev = object->prev;  // after stands later, so object has a next
    object->prev = after;
    object->next = after->next;
    if (after->next)
        after->next->prev = object;
    else
        sketch->lastObject = object;
    after->next = object;
    PlaceBetweenNeighbours(object);
    ++sketch->structureCount;
}

bool MoveAfterNewestParent(SketchObject* object)
{
    SketchObject* newest = nullptr;
    uint16_t count = 0;
    const uint32_t* parents = ListEntriesAndCount(object->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* parent = ObjFromHandle(parents[i]);
        if (ObjIsListed(parent) && (!newest || PlaceOf(parent) > PlaceOf(newest)))
            newest = parent;
    }
    if (!newest || PlaceOf(newest) < PlaceOf(object))
        return false;
    MoveObjectAfter(object, newest);
    return true;
}

static bool StandsLater(uint32_t a, uint32_t b)
{
    return PlaceOf(ObjFromHandle(a)) > PlaceOf(ObjFromHandle(b));
}

// Appends the object's listed children, newest place first; false, with
// nothing appended, when there is no room for them.
static bool PushChildrenNewestFirst(SpillStack<uint32_t>* handles, const SketchObject* object)
{
    uint16_t count = 0;
    const uint32_t* children = ListEntriesAndCount(object->children, &count);
    if (!handles->Reserve(count))
        return false;
    const size_t start = handles->Count();
    for (uint16_t i = count; i-- > 0;) {
        if (ObjIsListed(ObjFromHandle(children[i])))
            handles->Push(children[i]);
    }
    uint32_t* first = handles->Data() + start;
    uint32_t* last = handles->Data() + handles->Count();
    if (!std::is_sorted(first, last, StandsLater))
        std::sort(first, last, StandsLater);
    return true;
}

// A level of the repair: its children are the handles from start to the
// next level's, next the one whose turn it is.
struct OrderLevel {
    size_t start;
    size_t next;
};

// The children go last first, each right after its newest parent, and a moved
// child's children after it, so the moved ones keep the order they had in the
// list, whatever the order of the children list (which an undone deletion
// appends to). Each level's order is taken before its moves, which keep the
// others' relative places. Deep chains move level by level on a stack of
// their own; short of memory, a level is repaired by a call of its own, and
// the first one in the children list's order.
void FixChildrenOrder(SketchObject* object)
{
    SpillStack<uint32_t> handles;
    SpillStack<OrderLevel> levels;
    if (!PushChildrenNewestFirst(&handles, object) || !levels.Push({0, 0})) {
        uint16_t count = 0;
        ListCount(object->children, &count);
        for (uint16_t i = count; i-- > 0;) {
            SketchObject* child = ObjFromHandle(ListGet(object->children, i));
            if (ObjIsListed(child) && MoveAfterNewestParent(child))
                FixChildrenOrder(child);
        }
        return;
    }
    while (!levels.Empty()) {
        OrderLevel& level = levels.Top();
        if (level.next == handles.Count()) {
            handles.Truncate(level.start);
            levels.Pop();
            continue;
        }
        SketchObject* child = ObjFromHandle(handles.Data()[level.next++]);
        if (!ObjIsListed(child) || !MoveAfterNewestParent(child))
            continue;
        const size_t start = handles.Count();
        if (PushChildrenNewestFirst(&handles, child) && levels.Push({start, start}))
            continue;
        handles.Truncate(start);
        FixChildrenOrder(child);
    }
}

// Moves leave places in the stamps: they are numbered again after any.
void GraphEditFixOrder(SketchObject* object, bool fixSelf, bool alreadyNumbered)
{
    if (!alreadyNumbered)
        SkRenumberObjects();
    const uint32_t structure = gCurrentSketch->structureCount;
    if (fixSelf)
        MoveAfterNewestParent(object);
    FixChildrenOrder(object);
    if (gCurrentSketch->structureCount != structure)
        SkRenumberObjects();
}

static bool ReachesAncestor(const SketchObject* object, const SketchObject* candidate, uint32_t stamp)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* parent = ObjParent(object, i);
        if (!parent || parent->stamp == stamp)
            continue;
        if (parent == candidate)
            return true;
        parent->stamp = stamp;
        if (ReachesAncestor(parent, candidate, stamp))
            return true;
    }
    return false;
}

bool IsAncestor(const SketchObject* object, const SketchObject* candidate)
{
    return ReachesAncestor(object, candidate, ++gCurrentSketch->visitCounter);
}

static bool GroupsChildren(const SketchObject* object)
{
    return kConstructionTable[object->row].flags & kRowGroupsChildren;
}

// Gives every child of the point stamped with from the stamp to.
static void Relabel(SketchObject* point, uint32_t from, uint32_t to)
{
    uint16_t count = 0;
    ListCount(point->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(point->children, i));
        if (child && child->stamp == from)
            child->stamp = to;
    }
}

// Stamps the object into the group; a group it already belongs to joins it.
static void JoinGroup(SketchObject* point, SketchObject* object, uint32_t base, uint32_t group)
{
    if (object->stamp > base && object->stamp != group)
        Relabel(point, object->stamp, group);
    object->stamp = group;
}

// The objects sharing a parent other than the point with a grouping child,
// and its own children (an axis pulls in its coordinate system), join its group.
static void GroupAround(SketchObject* point, SketchObject* child, uint32_t base, uint32_t group)
{
    uint16_t parents = 0;
    ListCount(child->parents, &parents);
    for (uint16_t i = 0; i < parents; ++i) {
        SketchObject* parent = ObjParent(child, i);
        uint16_t count = 0;
        ListCount(parent ? parent->children : 0, &count);
        for (uint16_t j = 0; parent && parent != point && j < count; ++j) {
            SketchObject* other = ObjFromHandle(ListGet(parent->children, j));
            if (other)
                JoinGroup(point, other, base, group);
        }
    }
    uint16_t children = 0;
    ListCount(child->children, &children);
    for (uint16_t j = 0; j < children; ++j) {
        SketchObject* other = ObjFromHandle(ListGet(child->children, j));
        if (other)
            JoinGroup(point, other, base, group);
    }
}

// A list holds at most this many entries.
static constexpr size_t kMostChildren = std::numeric_limits<uint16_t>::max();

int32_t CountChildGroups(SketchObject* point, uint32_t* base)
{
    Sketch* sketch = gCurrentSketch;
    *base = ++sketch->visitCounter;
    uint16_t count = 0;
    ListCount(point->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(point->children, i));
        if (!child || !GroupsChildren(child))
            continue;
        const uint32_t group = child->stamp > *base ? child->stamp : ++sketch->visitCounter;
        JoinGroup(point, child, *base, group);
        GroupAround(point, child, *base, group);
    }
    // A child counts once however often it lists the point, and a group once.
    // A child of no group is marked counted by the base as its stamp, which
    // still puts it in none; a group by its bit. Every group's stamp is one of
    // the count taken above the base.
    std::bitset<kMostChildren> groupCounted;
    int32_t groups = 0;
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(point->children, i));
        if (!child || child->stamp == *base)
            continue;
        if (child->stamp < *base) {
            child->stamp = *base;
            ++groups;
            continue;
        }
        const uint32_t slot = child->stamp - *base - 1;
        groups += groupCounted[slot] ? 0 : 1;
        groupCounted[slot] = true;
    }
    return groups;
}

