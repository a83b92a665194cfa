// Sketch objects: the common record of every object and its creation and
// deletion. Objects form a directed acyclic graph through their parent and child
// lists, which hold object handles; every listed object stands after its parents
// in the sketch's object list. All operations act on gCurrentSketch, whose list
// pool holds the object's lists.
//
// Ownership: the creation functions take over the parent list, the parameter
// list and the label block they are given. They pass to the new object, or are
// released exactly once when no new object results. Objects are freed only by
// DeleteObject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/base/list.h"
#include "core/base/status.h"
#include "core/base/rect.h"
#include "core/model/classes.h"
#include "core/model/handles.h"
#include "core/model/hooks.h"
#include "core/model/label_block.h"
#include "core/model/ring_index.h"
#include "core/model/styles.h"

// What no walk reads of an object: its label, marks and text style and its
// selection and layer links. It lies apart from the object's record, cut from
// the sketch's store with it, so a walk streams only the records.
struct ObjectDetail {
    LabelBlock label;  // label.shown is mirrored in the record's labelShown
    uint16_t markFlags;  // mark bits 0..5 and 15
    TextStyle style;
    SketchObject* nextSelected;  // kObjUnlinked not selected, null the last selected
    SketchObject* prevSelected;  // while selected: null for the selection's head
    SketchObject* ringPrev;      // layer ring; kObjUnlinked while not in a ring
    SketchObject* ringNext;
    SketchObject* motionNext;    // the motion engine's recompute chain
    uint8_t motionStatus;        // the motion engine's status of the object, 0 untouched
    // While an edit holds the object out of the list (ObjNoteReturnPlace).
    uint32_t outAfter;      // the handle of the object it followed, 0 at the head
    uint32_t outRingPlace;  // its place in its ring (GraphRingPlace)
};

// The fields that the dependency walk and recompute read of every object come
// first, side by side within the first 64 bytes; the rest follows without
// padding. Records lie in creation order on 8-byte boundaries. Narrow fields
// hold small codes: construction rows and kinds are table indices, classes
// stay below kClassCount.
struct SketchObject {
    SketchObject* prev;   // object list; prev and next kObjUnlinked while not listed
    SketchObject* chain;  // temporary update chain
    uint32_t stamp;
    uint32_t order;  // position in the object list, renumbered by the walk after changes
    ListHandle parents;
    ListHandle children;
    int16_t row;  // construction row; 0 for free objects
    int8_t objClass;
    uint8_t visibility;  // 0 shown, 1 hidden by the user (counted), 4 hidden by the program
    uint8_t defined;
    uint8_t lineStyle;
    int16_t kind;
    IntRect bounds;
    ListHandle params;
    int32_t givenIndex;
    int32_t recomputeCount;
    uint32_t handle;  // this object's entry in the handle table
    SketchObject* next;
    ObjectDetail* detail;
    uint16_t traced;  // nonzero leaves traces; 16 bits, as files store it
    uint8_t selectable : 1;
    uint8_t tracePending : 1;
    uint8_t labelShown : 1;  // detail->label.shown, which the walk reads here; set with ObjSetLabelShown
    uint8_t provisional : 1;  // shown by a construction tool in use; never hit
    uint8_t selected : 1;     // in the sketch's selection, which the draw walk reads here; kept by selection.cpp
    uint8_t childrenReversed : 1;  // children kept last to first while an edit takes them out (GraphReverseChildren)
    uint8_t objFlags;        // bit 0 hover highlight, bit 2 dialog preview, bit 3 flashing
    int32_t color;
};
// The walk tests prev for being listed; next is followed only when the list is renumbered.
static_assert(offsetof(SketchObject, prev) == 0 && offsetof(SketchObject, recomputeCount) + sizeof(int32_t) <= 64,
              "the walk's fields lie together at the front");
static_assert(sizeof(SketchObject) <= 88, "the common part stays small");

// The "not linked" value of the list, selection and ring links.
inline SketchObject* ObjUnlinked()
{
    return reinterpret_cast<SketchObject*>(static_cast<intptr_t>(-1));
}

// The class part of an object, which follows the common part in its record:
// Part for a changeable object, const Part for a const one.
template <typename Part, typename Object>
    requires std::is_same_v<std::remove_const_t<Object>, SketchObject>
inline auto* ObjClassPart(Object* object)
{
    using Result = std::conditional_t<std::is_const_v<Object>, const Part, Part>;
    return reinterpret_cast<Result*>(object + 1);
}

// Whether the object stands in its sketch's object list (not taken out by an
// undo step or not yet inserted); false for null.
inline bool ObjIsListed(const SketchObject* object)
{
    return object && object->prev != ObjUnlinked();
}

// Shows or hides the object's label: the block's flag and the record's copy.
inline void ObjSetLabelShown(SketchObject* object, bool shown)
{
    object->detail->label.shown = shown;
    object->labelShown = shown;
    RingObjectChanged(object);
}

// Gives the object the block, whose text it takes over, shown as the block says.
inline void ObjTakeLabel(SketchObject* object, const LabelBlock& label)
{
    object->detail->label = label;
    object->labelShown = label.shown != 0;
    RingObjectChanged(object);
}

// The links that chain objects apart from the list: the update chain and the selection.
inline SketchObject* ObjChainLink(const SketchObject* object)
{
    return object->chain;
}
inline SketchObject* ObjSelectionLink(const SketchObject* object)
{
    return object->detail->nextSelected;
}

// Shown on its own, or a polygon named by its vertices whose names all show.
inline bool LabelIsShown(const SketchObject* object)
{
    if (object->labelShown)
        return true;
    return object->objClass == kClassPolygon && kCoreHooks.labelShownByVertices(object);
}

// The box beside the bounds that straights, axes, plots and loci, coordinate
// systems and iterated images keep in their class parts; null for other classes.
inline IntRect* ObjOuterBox(SketchObject* object)
{
    const int32_t offset = kClassTable[object->objClass].outerBoxOffset;
    return offset ? reinterpret_cast<IntRect*>(reinterpret_cast<uint8_t*>(object) + offset) : nullptr;
}

inline const IntRect* ObjOuterBox(const SketchObject* object)
{
    return ObjOuterBox(const_cast<SketchObject*>(object));
}

// The outer box where the class keeps one, otherwise the bounds.
inline IntRect ObjOuterBoxOrBounds(const SketchObject* object)
{
    const IntRect* outer = ObjOuterBox(object);
    return outer ? *outer : object->bounds;
}

// Exchanges a narrow field of an object with the 32-bit word that an undo
// record keeps its other value in; that word was taken from such a field.
template <typename Field>
inline void ObjSwapField(Field* field, int32_t* kept)
{
    const int32_t value = *field;
    *field = static_cast<Field>(*kept);
    *kept = value;
}

enum : int32_t {
    kVisShown = 0,
    kVisHiddenByUser = 1,
    kVisHiddenByProgram = 4,
};

struct CreationRecord {
    int32_t row;
    int32_t traced;
    int32_t visibility;
    int32_t objClass;
    int32_t lineStyle;
    int32_t kind;
    int32_t color;
};

// Bits of the creation status word.
enum : uint16_t {
    kCreateReused = 1,
    kCreateShown = 2,
    kCreateReversed = 4,
};

SketchObject* ObjNew(int32_t objClass, const CreationRecord& record);

SketchObject* CreateObject(int32_t row, void* extra, ListHandle parents, ListHandle params, bool insert,
                           bool recordUndo, uint16_t* status);
SketchObject* CreateObjectWithStyle(const CreationRecord& record, void* extra, ListHandle parents,
                                    ListHandle params, LabelBlock* label, uint16_t* status,
                                    bool searchDuplicates);
// Null when the object cannot be made or is refused; *status then holds 0. A
// record that ObjCheckRecord refuses is refused here, with everything given
// released.
SketchObject* CreateObjectFromRecord(const CreationRecord& record, void* extra, ListHandle parents,
                                     ListHandle params, LabelBlock* label, bool insert, bool recordUndo,
                                     uint16_t* status, bool searchDuplicates);

// The class of the object that a creation from the record makes: the record's
// own for free objects, else the row's, which may be the first parent's image
// class; -1 when the row or the class is unknown or a needed parent is missing.
int32_t ObjResultClass(const CreationRecord& record, ListHandle parents);

// Whether objects of the class can have the kind (a free object's record must
// name one).
bool ObjClassHasKind(int32_t objClass, int32_t kind);
// Whether a record and its parents fit the construction: 0; 9 when the row, the
// class, a free object's kind or a parent handle is not recognised, or the
// traced, visibility or line style word does not fit the object; 35 when the
// parents do not fit the row in number or kind, a parent is not listed in the
// sketch, or a free object's kind is not one of its class.
StatusCode ObjCheckRecord(const CreationRecord& record, ListHandle parents);
// The same check of a parent list for an existing object, with the per-object
// parent kinds of the rows that choose them.
StatusCode ObjCheckParents(const SketchObject* object, ListHandle parents);

// Takes over the list and appends the object to each parent's children; on
// failure (memory) the list is freed and the object has no parents.
bool ObjSetParents(SketchObject* object, ListHandle parents);
void ObjUnlinkFromParents(SketchObject* object);
void ObjDefaultStyle(SketchObject* object);
SketchObject* ObjRecordCreateUndo(SketchObject* object, bool listed, uint16_t status);
// The visibility the object that the last creation reused and showed had
// (hidden by the user, or by the program), which undoing the show gives back.
int32_t ObjReusedShownFrom();

// An existing object that the construction would duplicate, or null.
SketchObject* ObjFindIdentical(int32_t rule, ListHandle parents, ListHandle params, int32_t row,
                               bool* reversed);

void DeleteObject(SketchObject* object, bool listed, bool freeLists);

// The object of a parent or child list entry.
SketchObject* ObjParent(const SketchObject* object, uint16_t index);
// The parent entries as compute functions receive them; valid until the pool moves.
inline std::span<const uint32_t> ObjParentEntries(const SketchObject* object);
// The object of a compute function's parent entry; null past the entries given.
inline SketchObject* ObjParentAt(std::span<const uint32_t> parents, size_t index)
{
    return index < parents.size() ? ObjFromHandle(parents[index]) : nullptr;
}

// ObjParentAt of a defined parent, null for an undefined one: a compute that
// reads every parent through it leaves its object undefined as the walk would.
inline SketchObject* ObjDefinedParentAt(std::span<const uint32_t> parents, size_t index)
{
    SketchObject* parent = ObjParentAt(parents, index);
    return parent && parent->defined ? parent : nullptr;
}

inline std::span<const uint32_t> ObjParentEntries(const SketchObject* object)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(object->parents, &count);
    return {entries, count};
}
