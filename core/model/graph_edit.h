// Construction-graph editing: merging a free point onto a point or a path,
// splitting a point from its parents, and splitting a free point into one point
// per independent group of its children. The edits rewrite parent lists in
// place, so they repair the object list's parents-first order afterwards.
//
// Each edit is one undo step whose items (3 merge map, 24 reparented objects,
// 27 flipped objects, 4 merge onto a path, 6 split point, 7 split from) are
// applied by this module in both directions; GraphEditInstallUndoItems
// registers them with the undo log. Split From ends its step with item 32, the
// point's position before the split, which undo gives back to a point its
// parents leave undefined. A step whose edit moves objects later in
// the list to keep parents first ends with item 31, which notes where each
// moved object stood: undoing the step puts them back there, after its other
// items, so that the list is as it was. An object merged away keeps its record,
// its parent list and its child list while the step owns it: the child list
// names the children that were moved to the replacement, which is what undo
// moves back.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/geom.h"
#include "core/base/list.h"
#include "core/base/status.h"
#include "core/model/undo.h"

struct SketchObject;

// One merge-map entry: the object merged away, what replaces it (0: it is
// removed) and the replacement's visibility before the merge.
struct MergeEntry {
    uint32_t merged;
    uint32_t replacement;
    int32_t visibility;
};
static_assert(sizeof(MergeEntry) == 12);

// An object whose parent list gained a repeated parent, and the list that is
// not in use (the former one while the merge is in effect).
struct ReparentedEntry {
    uint32_t object;
    uint32_t parents;
};
static_assert(sizeof(ReparentedEntry) == 8);

// Where an object stood before the edit moved it: its list predecessor then (0
// for the list's head).
struct ListPlace {
    uint32_t object;
    uint32_t predecessor;
};

// Item 31: the moves of the edit's last application, in the order made. A
// move that could not be noted (memory ran out) leaves the whole log lost,
// and undo then keeps the order it finds.
struct ListPlaces {
    ListPlace* places;
    uint32_t count;
    uint32_t capacity;
    uint32_t lost;
    uint32_t unused;
};
inline constexpr uint32_t kListPlacesBytes = sizeof(ListPlaces);
static_assert(kListPlacesBytes % 4 == 0);

// While it lives, MoveObjectAfter notes every move in the item (its data)
// after those noted already: the items of one step that move objects note
// into the step's one log, which undo empties. A null item notes nothing.
class ListPlacesScope {
public:
    explicit ListPlacesScope(uint32_t* item);
    ~ListPlacesScope();
    ListPlacesScope(const ListPlacesScope&) = delete;
    ListPlacesScope& operator=(const ListPlacesScope&) = delete;

private:
    uint32_t* m_item;
    ListPlaces* m_outer;
    ListPlaces m_places{};
};

// The data of the first item of the type and length among a step's items from
// cursor on, or null.
uint32_t* GraphFindItem(const uint32_t* cursor, uint32_t type, uint32_t length);
// Puts the noted objects back where they stood, last move first, and empties the log.
void GraphRestoreListPlaces(uint32_t* item);
void GraphFreeListPlaces(const uint32_t* item);

inline constexpr StatusCode kStatusCannotSplit = 110;

// The merge animation: frames, their first length and the step per frame.
inline constexpr int32_t kMergeFrames = 25;
inline constexpr int32_t kMergeFrameMs = 20;
inline constexpr double kMergeFrameStep = 0.04;
// Split geometry, in pixels and radians.
inline constexpr double kSplitFromOffset = 10;
inline constexpr double kSplitRadius = 15;
inline constexpr double kSplitFirstAngle = 15 * 0.017453292519943334;

// A deletion or a merge takes an object's children out oldest first, and each
// leaves its parents' lists, which find it from the end. A list of this many
// or more is kept last to first meanwhile, so that each leaves from the end
// and nothing behind it moves; GraphReverseChildren turns it and its flag.
inline constexpr uint16_t kReverseChildrenFrom = 16;
void GraphReverseChildren(SketchObject* object);

// Order repair. Between SkRenumberObjects and the moves that follow it, each
// object's stamp and order word together hold its place in the list, which
// increases along the list (graph_order.cpp); GraphEditFixOrder leaves the
// stamps holding positions again.
void SkRenumberObjects();
void GraphEditFixOrder(SketchObject* object, bool fixSelf, bool alreadyNumbered);
bool MoveAfterNewestParent(SketchObject* object);
void MoveObjectAfter(SketchObject* object, SketchObject* after);
void FixChildrenOrder(SketchObject* object);
// Whether candidate is a parent of object, directly or further up.
bool IsAncestor(const SketchObject* object, const SketchObject* candidate);
// The number of independent groups of the point's children; *base is the
// visit counter before the groups took their stamps (a child stamped above it
// belongs to the group of that stamp, any other child is a group of its own).
int32_t CountChildGroups(SketchObject* point, uint32_t* base);

// The command state of Split/Merge: false leaves the default text disabled.
// text is an entry of string list 1, argCode the caret code of ^A and ^B.
bool GraphEditSplitMergeState(int32_t* text, int32_t* argCode, int32_t* executeIndex, int32_t* argument);
// 1 splits the selected point from its parents, 0 the selected free point into groups.
StatusCode SplitCommand(int32_t argument);
// 0 merges the selected free point onto the other selected point, 1 onto the selected path.
StatusCode MergeCommand(int32_t argument);

// Moves the point to the target in the merge animation's frames.
void MergeAnimate(SketchObject* point, RealPoint target);

// Item appliers; all or nothing, 100 when memory runs out.
StatusCode ApplySplitPoint(bool undo, const UndoItem& item);
// positions is the data of the step's item 32: the point's position before
// the split, and the free one the first application gave it.
inline constexpr uint32_t kSplitFromPlacesBytes = 2 * sizeof(RealPoint);
StatusCode ApplySplitFrom(bool undo, const UndoItem& item, uint32_t* positions);
// places is the step's item 31 (or null), which an application notes its moves in.
StatusCode ApplyMerge(bool undo, std::span<const MergeEntry> entries, std::span<ReparentedEntry> reparented,
                      uint32_t* places);
StatusCode ApplyMergeTo(bool undo, const UndoItem& item, uint32_t* places);
void ApplyFlips(std::span<const uint32_t> objects);
// Item releasers.
void FreeSplitPointItem(const UndoItem& item);
void FreeSplitFromItem(const UndoItem& item);
void FreeMergeItem(std::span<const MergeEntry> entries);
void FreeReparentedItem(std::span<const ReparentedEntry> reparented);

void GraphEditInstallUndoItems();

// Helpers the edit modules share.
uint16_t GraphCountEntry(ListHandle list, uint32_t entry);
// Whether an object of the list (parents or children) carries the stamp.
bool GraphAnyStamped(ListHandle list, uint32_t stamp);
// Stamps the object and every listed object that depends on it (a list scan
// in parents-first order); the new stamp.
uint32_t GraphStampDescendants(SketchObject* object);
// Replaces the first times slots of the object's parent list that hold from.
void GraphReplaceParent(SketchObject* object, uint32_t from, uint32_t to, uint16_t times);
// Appends the child to the parent's children times times; all or nothing.
bool GraphAddChild(SketchObject* parent, uint32_t child, uint16_t times);
// Removes the last times occurrences of the child, so earlier entries keep their order.
void GraphRemoveChild(SketchObject* parent, uint32_t child, uint16_t times);
// Where the object stands in its drawing ring: the handle of its ring
// predecessor, 0 for the ring's head.
uint32_t GraphRingPlace(const SketchObject* object);
// Moves a linked object back to a place GraphRingPlace gave.
void GraphRingRestore(SketchObject* object, uint32_t place);
// Recomputes and redraws the objects of a chain (linked through chain, ended
// by null) and everything that depends on them, in list order.
void GraphRecomputeFrom(SketchObject* chain);
// The edits on chosen objects; the commands find them in the selection.
StatusCode GraphSplit(SketchObject* point, int32_t argument);
StatusCode GraphMergePoints(SketchObject* point, SketchObject* target);
StatusCode GraphMergeToPath(SketchObject* point, SketchObject* path);
