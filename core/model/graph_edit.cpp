// The Split/Merge command: which edit the selection allows, the execute
// handlers, and the undo item types of the edits.
#include "core/model/graph_edit.h"

#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"

inline constexpr int32_t kExecuteSplit = 14;
inline constexpr int32_t kExecuteMerge = 15;

// Entries of string list 1.
enum : int32_t {
    kTextSplitFrom = 54,
    kTextSplitPoint = 55,
    kTextMergeTo = 56,
    kTextMergePoints = 57,
};

enum class EditKind { kNone, kSplitPoint, kSplitFrom, kSplitFromParents, kMergePoints, kMergeToPath };

// The result of reading the selection. The point is the one to split or to merge; other is the
// second point or the path of a merge, and stays null for splits and for no edit.
struct EditChoice {
    EditKind kind;
    SketchObject* point;
    SketchObject* other;
};

static bool IsPoint(const SketchObject* o)
{
    return o->objClass == kClassPoint;
}

// A point of row 0 made from a record with parents or a parameter block is
// not free: merging it would drop them, and its undo could not give them back.
static bool IsFreePoint(const SketchObject* o)
{
    uint16_t params = 0;
    ListCount(o->params, &params);
    return IsPoint(o) && o->row == 0 && ObjParentEntries(o).empty() && params == 0;
}

static bool LiesOnParents(const SketchObject* o)
{
    return IsPoint(o) && (kConstructionTable[o->row].flags & kRowMergeable);
}

// Asked only about the head of the selection, where a text-like object rules out the single-object
// and pair edits.
static bool IsTextLike(const SketchObject* o)
{
    return o->objClass == kClassText || o->objClass == kClassMeasurement || o->objClass == kClassCalculation;
}

// The number of selected objects, counted up to most.
static int32_t SelectionCountUpTo(int32_t most)
{
    int32_t n = 0;
    for (const SketchObject* o = gCurrentSketch->selection; o && n < most; o = o->detail->nextSelected)
        ++n;
    return n;
}

// Whether a parent of the point is grouped with one of its children, so that
// splitting it off would tear a coordinate system or iteration apart.
static bool ParentInChildGroup(SketchObject* point)
{
    // The call is made for the stamps it leaves on the grouped objects; its count is ignored.
    // Stamps above base belong to this count, so they have to be read before anything else stamps
    // the sketch.
    uint32_t base = 0;
    CountChildGroups(point, &base);
    uint16_t count = 0;
    ListCount(point->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* parent = ObjParent(point, i);
        if (parent && parent->stamp > base)
            return true;
    }
    return false;
}

// A free point can be split only if its children form at least two groups, since one group leaves
// nothing to divide. A point that fails this test still gets the second one, which asks whether it
// can come off its parents.
static EditChoice ChooseSingle(SketchObject* point)
{
    uint32_t base = 0;
    if (IsFreePoint(point) && CountChildGroups(point, &base) >= 2)
        return {EditKind::kSplitPoint, point, nullptr};
    if (LiesOnParents(point) && !ParentInChildGroup(point))
        return {EditKind::kSplitFrom, point, nullptr};
    return {EditKind::kNone, nullptr, nullptr};
}

// P is the older of the two when both are free points.
static EditChoice ChooseMerge(SketchObject* newer, SketchObject* older)
{
    // Both orders are tried and the first that fits wins. With a path selected first and a free
    // point second, the first round fails because the path is no free point, and the second takes
    // the point as p and the path as x. As p has no parents, the ancestry test can only catch an x
    // that depends on p, where a merge would make p depend on itself.
    for (auto [p, x] : {std::pair{older, newer}, std::pair{newer, older}}) {
        if (!IsFreePoint(p) || x == p || IsAncestor(x, p))
            continue;
        if (IsPoint(x))
            return {EditKind::kMergePoints, p, x};
        if (KindIsA(x->kind, kKindPath))
            return {EditKind::kMergeToPath, p, x};
    }
    return {EditKind::kNone, nullptr, nullptr};
}

// The first selected point on its parents with exactly its parents selected beside it.
static EditChoice ChooseSplitFromParents()
{
    // The loop keeps overwriting, so the last point in selection order remains. If the parents are
    // points as well, the point to split has to come after them in that list; otherwise a parent
    // is picked and the check below finds no edit.
    SketchObject* point = nullptr;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        if (IsPoint(o))
            point = o;  // the oldest selected point
    }
    if (!point || !LiesOnParents(point))
        return {EditKind::kNone, nullptr, nullptr};
    uint16_t parents = 0;
    ListCount(point->parents, &parents);
    int32_t others = 0;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        if (o == point)
            continue;
        if (ListIndexOf(point->parents, o->handle) < 0)
            return {EditKind::kNone, nullptr, nullptr};
        ++others;
    }
    // Each other object is known to be a parent here, so equal counts mean that the whole parent
    // list is selected. A point with two parents needs both: with one selected, 1 differs from 2
    // and there is no edit. The zero test turns away a point selected alone.
    if (others == 0 || others != static_cast<int32_t>(parents))
        return {EditKind::kNone, nullptr, nullptr};
    return {EditKind::kSplitFromParents, point, nullptr};
}

// The single and pair edits come first, and the split from selected parents is the fallback. A
// point selected with the one path it lies on shows why: the pair finds no free point to merge, so
// the choice falls through to the split. Counting stops at 3 because only one, two and more have
// to be told apart.
static EditChoice ChooseEdit()
{
    SketchObject* head = gCurrentSketch->selection;
    if (!head)
        return {EditKind::kNone, nullptr, nullptr};
    if (!IsTextLike(head)) {
        const int32_t count = SelectionCountUpTo(3);
        EditChoice choice{EditKind::kNone, nullptr, nullptr};
        if (count == 1 && IsPoint(head))
            choice = ChooseSingle(head);
        else if (count == 2)
            choice = ChooseMerge(head, head->detail->nextSelected);
        if (choice.kind != EditKind::kNone)
            return choice;
    }
    return ChooseSplitFromParents();
}

// Leaves the outputs untouched when it returns false. The argument it hands out is the one that
// SplitCommand and MergeCommand later compare with a newly made choice: 1 for the edits that
// involve parents or a path, 0 for those between points alone.
bool GraphEditSplitMergeState(int32_t* text, int32_t* argCode, int32_t* executeIndex, int32_t* argument)
{
    const EditChoice choice = ChooseEdit();
    struct StateRow {
        int32_t text, argCode, execute, argument;
    };
    StateRow row{};
    switch (choice.kind) {
    case EditKind::kNone:
        return false;
    case EditKind::kSplitPoint:
        row = {kTextSplitPoint, 0, kExecuteSplit, 0};
        break;
    case EditKind::kSplitFrom:
        row = {kTextSplitFrom, 5, kExecuteSplit, 1};
        break;
    case EditKind::kSplitFromParents:
        row = {kTextSplitFrom, 6, kExecuteSplit, 1};
        break;
    case EditKind::kMergePoints:
        row = {kTextMergePoints, 0, kExecuteMerge, 0};
        break;
    case EditKind::kMergeToPath:
        row = {kTextMergeTo, 6, kExecuteMerge, 1};
        break;
    }
    *text = row.text;
    *argCode = row.argCode;
    *executeIndex = row.execute;
    *argument = row.argument;
    return true;
}

StatusCode SplitCommand(int32_t argument)
{
    // The choice is made again from the present selection, not remembered from the state query, so
    // an argument that no longer fits ends in an internal error before anything is changed.
    const EditChoice choice = ChooseEdit();
    const bool splitsFrom = choice.kind == EditKind::kSplitFrom || choice.kind == EditKind::kSplitFromParents;
    if ((argument == 1 && !splitsFrom) || (argument == 0 && choice.kind != EditKind::kSplitPoint))
        return kStatusInternal;
    if (splitsFrom) {
        SelRemove(choice.point);  // the point heads the selection
        SelAdd(choice.point);
    }
    return GraphSplit(choice.point, argument);
}

StatusCode MergeCommand(int32_t argument)
{
    // As in SplitCommand, the argument has to agree with a fresh choice; any other pairing changes
    // nothing and returns the internal error.
    const EditChoice choice = ChooseEdit();
    if (argument == 0 && choice.kind == EditKind::kMergePoints)
        return GraphMergePoints(choice.point, choice.other);
    if (argument == 1 && choice.kind == EditKind::kMergeToPath)
        return GraphMergeToPath(choice.point, choice.other);
    return kStatusInternal;
}

// ----- Undo items

template <typename T>
static std::span<T> ItemSpan(const UndoItem& item)
{
    // A view into the item's own data, not a copy, so it must not outlive the item. The length is
    // in bytes and the division drops a remainder: 10 bytes seen as uint32_t give 2 elements.
    return {reinterpret_cast<T*>(item.data), item.length / sizeof(T)};
}

// Also consumes the reparented entries, which have no replay of their own. They are looked for
// only in the item directly after this one, so that order must be kept when the items are written;
// without them the span stays empty. The list places are searched for among the following items.
static StatusCode ReplayMergeMap(const UndoItem& item, const uint32_t* following, bool undo)
{
    std::span<ReparentedEntry> reparented;
    UndoItem next{};
    const uint32_t* cursor = following;
    if (UndoNextItem(&cursor, &next) && next.type == kUndoItemReparented)
        reparented = ItemSpan<ReparentedEntry>(next);
    return ApplyMerge(undo, ItemSpan<const MergeEntry>(item), reparented,
                      GraphFindItem(following, kUndoItemListPlaces, kListPlacesBytes));
}

static void ReleaseMergeMap(const UndoItem& item, bool redoSide)
{
    // The side decides whether the item's contents are freed. Merge maps and split-from items free
    // them off the redo side, split-point items on it, so the tests are not interchangeable.
    if (!redoSide)
        FreeMergeItem(ItemSpan<const MergeEntry>(item));
}

static void ReleaseReparented(const UndoItem& item, bool)
{
    FreeReparentedItem(ItemSpan<const ReparentedEntry>(item));
}

static StatusCode ReplayFlips(const UndoItem& item, const uint32_t*, bool)
{
    // The direction is ignored: undo and redo make the same call, which relies on a second flip
    // cancelling the first.
    ApplyFlips(ItemSpan<const uint32_t>(item));
    return kStatusOk;
}

static StatusCode ReplayMergeTo(const UndoItem& item, const uint32_t* following, bool undo)
{
    return ApplyMergeTo(undo, item, GraphFindItem(following, kUndoItemListPlaces, kListPlacesBytes));
}

static StatusCode ReplayListPlaces(const UndoItem& item, const uint32_t*, bool undo)
{
    // Acts on undo only; a redo passes over the item and reports success.
    if (undo)
        GraphRestoreListPlaces(item.data);
    return kStatusOk;
}

static void ReleaseListPlaces(const UndoItem& item, bool)
{
    GraphFreeListPlaces(item.data);
}

static StatusCode ReplaySplitPoint(const UndoItem& item, const uint32_t*, bool undo)
{
    return ApplySplitPoint(undo, item);
}

static void ReleaseSplitPoint(const UndoItem& item, bool redoSide)
{
    if (redoSide)
        FreeSplitPointItem(item);
}

static StatusCode ReplaySplitFrom(const UndoItem& item, const uint32_t* following, bool undo)
{
    // The former positions are in a separate item, found by type and size among those that follow,
    // so the two have to stay in the same undo step.
    return ApplySplitFrom(undo, item, GraphFindItem(following, kUndoItemFormerPosition, kSplitFromPlacesBytes));
}

static void ReleaseSplitFrom(const UndoItem& item, bool redoSide)
{
    if (!redoSide)
        FreeSplitFromItem(item);
}

// Ties each item type to its handlers, and has to run before such items are replayed or released.
// A null replay marks data that another item's replay reads, a null release an item with nothing
// further to free.
void GraphEditInstallUndoItems()
{
    UndoInstallItem(kUndoItemMergeMap, {.replay = ReplayMergeMap, .release = ReleaseMergeMap});
    UndoInstallItem(kUndoItemMergeToPath, {.replay = ReplayMergeTo, .release = nullptr});
    UndoInstallItem(kUndoItemSplitPoint, {.replay = ReplaySplitPoint, .release = ReleaseSplitPoint});
    UndoInstallItem(kUndoItemSplitFrom, {.replay = ReplaySplitFrom, .release = ReleaseSplitFrom});
    UndoInstallItem(kUndoItemReparented, {.replay = nullptr, .release = ReleaseReparented});
    UndoInstallItem(kUndoItemFlipped, {.replay = ReplayFlips, .release = nullptr});
    UndoInstallItem(kUndoItemListPlaces, {.replay = ReplayListPlaces, .release = ReleaseListPlaces});
    // Item 32 is read with item 7.
}
