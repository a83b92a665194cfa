/*
 * Makes, links and deletes the objects of the current sketch, which must be set before any of this
 * runs. Both convenience creators lead to CreateObjectFromRecord, which checks the record, may
 * settle for an identical existing object, and otherwise has BuildObject allocate, link and fill a
 * new one. The lists and label travel by pointer and are cleared as the object takes them over, so
 * one release at the end frees just what is left. DeleteObject also serves to back out of a
 * creation that was refused or could not be recorded for undo. The visibility a reused object had
 * before being shown passes to the undo step through a file variable.
 */
#include "core/model/object.h"

#include <cstring>

#include "core/model/preferences.h"
#include "core/model/hooks.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object_list.h"
#include "core/model/object_store.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"


SketchObject* ObjParent(const SketchObject* object, uint16_t index)
{
    return ObjFromHandle(ListGet(object->parents, index));
}

// Frees a record that never became part of the graph.
static void ObjFreeRecord(SketchObject* object)
{
    // Read first, because the record may not be touched once the store has it back.
    uint32_t handle = object->handle;
    ObjStoreGive(object, object->objClass);
    ObjHandleRelease(handle);
}

SketchObject* ObjNew(int32_t objClass, const CreationRecord& record)
{
    if (objClass < 0 || objClass >= kClassCount)
        return nullptr;
    SketchObject* object = ObjStoreTake(objClass, record.row != 0);
    if (!object)
        return nullptr;
    // Without a handle there is nothing to release but the record, so ObjFreeRecord is not used
    // here.
    if (!ObjHandleAcquire(object)) {
        ObjStoreGive(object, objClass);
        return nullptr;
    }
    // Creation checks the record first (ObjCheckRecord), so these fit their fields.
    object->row = static_cast<int16_t>(record.row);
    object->traced = static_cast<uint16_t>(record.traced);
    object->visibility = static_cast<uint8_t>(record.visibility);
    object->objClass = static_cast<int8_t>(objClass);
    object->lineStyle = static_cast<uint8_t>(record.lineStyle);
    object->color = record.color;
    // Links start as the unlinked value and not as null, because null already means the last
    // object in the selection.
    object->prev = object->next = ObjUnlinked();
    object->detail->nextSelected = object->chain = ObjUnlinked();
    object->detail->ringPrev = object->detail->ringNext = ObjUnlinked();
    ObjNoteReturnPlace(object);  // not listed yet: the end
    object->selectable = 1;
    object->givenIndex = -1;
    return object;
}

// The class a row makes: the image class of the first parent's class for 20;
// -1 when that is asked without a first parent or the class is unknown.
static int32_t ResolveClass(int32_t row, int32_t recordClass, ListHandle parents)
{
    if (row < 0 || row >= kConstructionCount)
        return -1;
    // Row 0 makes a free object, whose class only the record can name; other rows name their own.
    int32_t objClass = row == 0 ? recordClass : kConstructionTable[row].resultClass;
    if (objClass == kClassImageOfParent) {
        SketchObject* first = ObjFromHandle(ListGet(parents, 0));
        if (!first)
            return -1;
        objClass = kClassTable[first->objClass].imageClass;
    }
    // The range test comes after the image class is looked up, so a parent class without a valid
    // image class also gives -1.
    return objClass >= 0 && objClass < kClassCount ? objClass : -1;
}

int32_t ObjResultClass(const CreationRecord& record, ListHandle parents)
{
    return ResolveClass(record.row, record.objClass, parents);
}

static int32_t RequestedKind(int32_t row, int32_t recordKind)
{
    // These two rows take the kind from the creation record; for the others the construction table
    // decides and the record's kind is ignored.
    return row == 0 || row == kRowDerivative ? recordKind : kConstructionTable[row].resultKind;
}

static int32_t ResolveKind(SketchObject* object, int32_t kind)
{
    // Two of the kind codes are settled by the first parent, so the object must already have its
    // parents when this runs.
    SketchObject* first = ObjParent(object, 0);
    if (kind == kKindLocusChoice)
        return first->objClass == kClassPoint ? 37 : 38;
    if (kind != kKindFirstParentKind)
        return kind;
    kind = first->kind;
    // Climbs from an image kind to its parent kind in the table until one without the flag is
    // reached, so an image of an image does not stop halfway.
    while (kind >= 0 && kind < kKindCount && kKindTable[kind].imageTakesParent)
        kind = kKindTable[kind].parent;
    return kind;
}

SketchObject* CreateObject(int32_t row, void* extra, ListHandle parents, ListHandle params, bool insert,
                           bool recordUndo, uint16_t* status)
{
    // Defaults are untraced, shown, line style 1 and colour 0. An unknown row keeps them and is
    // refused later by ObjCheckRecord.
    CreationRecord record = {row, 0, 0, 0, 1, row == kRowDerivative ? kKindApproximateDerivative : 4, 0};
    if (row >= 0 && row < kConstructionCount) {
        const Construction& c = kConstructionTable[row];
        SketchObject* first = ObjFromHandle(ListGet(parents, 0));
        int32_t objClass = ResolveClass(row, c.resultClass, parents);
        // The record keeps the row's own class code, which may stand for the parent's image class;
        // the resolved class serves only to pick the style below.
        record.objClass = c.resultClass;
        // When the row wants its parent's style but has no first parent, the class defaults apply
        // instead.
        if ((c.flags & kRowStyleFromParent) && first) {
            record.lineStyle = first->lineStyle;
            record.color = first->color;
        } else if (objClass >= 0) {
            const ObjectClass& cls = kClassTable[objClass];
            record.lineStyle = cls.hasLineStyle ? gPreferences.lineStyle : 1;
            record.color = gCurrentSketch->prefs.colors[cls.colorIndex];
        }
    }
    return CreateObjectFromRecord(record, extra, parents, params, nullptr, insert, recordUndo, status, true);
}

SketchObject* CreateObjectWithStyle(const CreationRecord& record, void* extra, ListHandle parents,
                                    ListHandle params, LabelBlock* label, uint16_t* status,
                                    bool searchDuplicates)
{
    // Always inserts the object and records no undo step, so a step, if one is wanted, is the
    // caller's to record.
    return CreateObjectFromRecord(record, extra, parents, params, label, true, false, status, searchDuplicates);
}

// Frees what a creation was given when no new object takes it over.
static void ReleaseInputs(ListHandle* parents, ListHandle* params, LabelBlock* label)
{
    // Lists that an object has already taken over arrive here as 0, and a taken label as null.
    ListFree(parents);
    ListFree(params);
    if (label)
        LabelTextFree(label);
}

// Reuses an identical object: the passed lists and label go, a hidden one is shown.
// The state the last reused object had before its creation showed it.
static int32_t gShownFrom = kVisHiddenByUser;

int32_t ObjReusedShownFrom()
{
    // Meaningful only after a creation whose status has kCreateShown; other creations leave the
    // older value standing.
    return gShownFrom;
}

static SketchObject* ReuseIdentical(SketchObject* found, bool reversed, const CreationRecord& record,
                                    int32_t (*hook)(SketchObject*, void*), void* extra, ListHandle* parents,
                                    ListHandle* params, LabelBlock* label, uint16_t* status)
{
    ReleaseInputs(parents, params, label);
    *status = reversed ? kCreateReused | kCreateReversed : kCreateReused;
    if (record.visibility == kVisShown && found->visibility != kVisShown) {
        *status |= kCreateShown;
        // Saved before SetObjectHidden overwrites it, since the undo step needs the earlier
        // visibility.
        gShownFrom = found->visibility;
        SetObjectHidden(found, kVisShown, false);
    }
    // There is no new object to fill, so the class hook gets the extra data with a null object;
    // the failure paths of creation do the same.
    if (hook && extra)
        hook(nullptr, extra);
    return found;
}

bool ObjSetParents(SketchObject* object, ListHandle parents)
{
    ++gCurrentSketch->structureCount;
    uint16_t count = 0;
    ListCount(parents, &count);
    object->parents = 0;
    // An empty list is freed and stored as 0, so having no parents has a single form that
    // BuildObject can test.
    if (count == 0) {
        ListFree(&parents);
        return true;
    }
    // Stored before the loop because the rollback finds the parents through the object. Each
    // handle must resolve to an object, as it is used without a test.
    object->parents = parents;
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* parent = ObjFromHandle(ListGet(parents, i));
        if (ListAppend(&parent->children, object->handle))
            continue;
        // If the third parent's append fails, the first two lose their new entry again, so no
        // parent keeps a child that was never made.
        for (uint16_t j = 0; j < i; ++j)
            ListRemove(ObjParent(object, j)->children, object->handle, true);
        ListFree(&object->parents);
        return false;
    }
    return true;
}

// Builds the new object; null when it cannot be made or the class refuses it.
// Whatever the object takes over is cleared in the caller's variables: the
// parent list once it is handed to ObjSetParents, the parameter list and the
// label once they are the object's.
static SketchObject* BuildObject(int32_t objClass, int32_t (*hook)(SketchObject*, void*), const CreationRecord& record,
                                 void* extra, ListHandle* parents, ListHandle* params, LabelBlock** label, bool insert)
{
    SketchObject* object = ObjNew(objClass, record);
    bool linked = object && ObjSetParents(object, *parents);
    if (object)
        *parents = 0;  // ObjSetParents has taken the list over
    // If ObjNew failed, the parent list is still the caller's to release; if linking failed,
    // ObjSetParents has already freed it. The record has no label or lists yet, so giving it back
    // is enough.
    if (!linked) {
        if (object)
            ObjFreeRecord(object);
        if (hook && extra)
            hook(nullptr, extra);
        return nullptr;
    }
    object->params = *params;
    *params = 0;
    // A constructed object left without parents becomes a free one. Its kind is still looked up by
    // the record's row below, not by this changed one.
    if (record.row != 0 && record.row != kRowDerivative && object->parents == 0)
        object->row = 0;
    object->kind = static_cast<int16_t>(ResolveKind(object, RequestedKind(record.row, record.kind)));
    // Cleared first because ObjDefaultStyle writes nothing when the class has a text category
    // outside the preferences table.
    std::memset(&object->detail->style, 0, sizeof object->detail->style);
    if (kClassTable[objClass].textCategory != 7)
        ObjDefaultStyle(object);
    // Remembered because the caller's pointer is cleared just below, while the default label is
    // assigned only after the checks.
    bool labelGiven = *label != nullptr;
    if (labelGiven)
        ObjTakeLabel(object, **label);
    *label = nullptr;
    // Rows that choose their parents' kinds per object can be asked only now.
    bool refused = hook && !hook(object, extra);
    if (!refused && ObjParentKindFunc(object))
        refused = ObjCheckParents(object, object->parents) != kStatusOk;
    if (refused) {
        // The object owns the lists and label by now, so deleting it frees them, and the cleared
        // variables keep the caller from freeing them again. It was never inserted, hence not
        // listed.
        DeleteObject(object, false, true);
        return nullptr;
    }
    if (!labelGiven)
        kCoreHooks.assignDefaultLabel(object, nullptr);
    if (insert)
        ObjInsertInList(object, ObjUnlinked());
    return object;
}

SketchObject* CreateObjectFromRecord(const CreationRecord& record, void* extra, ListHandle parents,
                                     ListHandle params, LabelBlock* label, bool insert, bool recordUndo,
                                     uint16_t* status, bool searchDuplicates)
{
    *status = 0;
    const bool fits = ObjCheckRecord(record, parents) == kStatusOk;
    // Resolved even for a record that does not fit, so that the class hook can still be given the
    // extra data.
    int32_t objClass = ResolveClass(record.row, record.objClass, parents);
    int32_t (*hook)(SketchObject*, void*) = objClass >= 0 ? kClassTable[objClass].onCreate : nullptr;
    if (!fits) {
        if (hook && extra)
            hook(nullptr, extra);
        ReleaseInputs(&parents, &params, label);
        return nullptr;
    }
    SketchObject* object = nullptr;
    if (searchDuplicates) {
        bool reversed = false;
        SketchObject* found =
            ObjFindIdentical(kConstructionTable[record.row].duplicateRule, parents, params, record.row, &reversed);
        if (found)
            object = ReuseIdentical(found, reversed, record, hook, extra, &parents, &params, label, status);
    }
    if (!object)
        object = BuildObject(objClass, hook, record, extra, &parents, &params, &label, insert);
    if (!object) {
        // BuildObject has cleared whatever it took over, so this releases only the inputs that
        // never reached an object.
        ReleaseInputs(&parents, &params, label);
        return nullptr;
    }
    return recordUndo ? ObjRecordCreateUndo(object, insert, *status) : object;
}

// Every copy of the object leaves its parents' lists at once, so taking the
// last copy first changes nothing in the result; it finds the newest child,
// the one deleted first, at once.
void ObjUnlinkFromParents(SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* parent = ObjParent(object, i);
        if (parent && parent->children)
            ListRemoveLast(parent->children, object->handle);
    }
    ++gCurrentSketch->structureCount;
}

// The style's colour fields hold each component plus one, so that 0 keeps meaning inherit.
void ObjDefaultStyle(SketchObject* object)
{
    const ObjectClass& cls = kClassTable[object->objClass];
    int32_t category = cls.textCategory;
    if (category < 0 || category >= kTextCategoryCount)
        return;
    object->detail->style = gPreferences.textStyles[category];
    // These two categories take the sketch's colour for the class in place of the one in the
    // preferences.
    if (category == 1 || category == 2)
        StyleColorFromRGB(gCurrentSketch->prefs.colors[cls.colorIndex], &object->detail->style);
}

static int32_t CountSelected()
{
    int32_t n = 0;
    // The selection ends with null; the unlinked value marks objects outside it and is never met
    // on this walk.
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        ++n;
    return n;
}

SketchObject* ObjRecordCreateUndo(SketchObject* object, bool listed, uint16_t status)
{
    bool reused = status & kCreateReused;
    bool shown = status & kCreateShown;
    // Reusing an object that was already visible changes nothing, so there is no step to record.
    if (reused && !shown)
        return object;
    int32_t selected = CountSelected();
    // Names lie three apart by kind: kind 4 gives 9 and kind 5 gives 12.
    UndoDescriptor descriptor = {.verb = shown ? kUndoVerbShow : kUndoVerbConstruct,
                                 .name = object->kind * 3 - 3,
                                 .hidden = 0,
                                 .text = nullptr};
    uint32_t* cursor = nullptr;
    const uint32_t type = shown ? kUndoItemShown : kUndoItemCreated;
    const uint32_t entryBytes = UndoObjectEntryBytes(type);
    // Two entries when there is a selection to keep, else one. The size must cover every word
    // written below; three selected objects add 12 bytes.
    UndoRecord* record =
        UndoBegin(descriptor, selected ? 2 : 1, entryBytes + 4 * static_cast<uint32_t>(selected), &cursor);
    if (!record) {
        // A reused object may have dependents: it stays, only the step is lost.
        if (reused)
            return object;
        // A new object that could not be undone is not kept, and the caller gets null as for a
        // failed creation.
        DeleteObject(object, listed, true);
        return nullptr;
    }
    UndoPushWord(&cursor, type, entryBytes);
    *cursor++ = object->handle;
    if (shown)
        *cursor++ = static_cast<uint32_t>(gShownFrom);  // what the reused object is taken back to
    if (selected) {
        UndoPushWord(&cursor, kUndoItemSelection, 4 * static_cast<uint32_t>(selected));
        int32_t i = selected;
        // Filled from the back, so a selection of A, B, C is stored as C, B, A. The count came
        // from the same walk, so the index ends exactly at 0.
        for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
            cursor[--i] = o->handle;
    }
    UndoCommit(record, false);
    return object;
}

void DeleteObject(SketchObject* object, bool listed, bool freeLists)
{
    kCoreHooks.clearLabel(object);
    // Needs the parent list, so it runs before the lists are freed. The children's own parent
    // lists are not touched here, so a child left alive would still hold this handle.
    ObjUnlinkFromParents(object);
    if (listed && SelIsSelected(object))
        SelRemove(object);
    if (listed && object->next != ObjUnlinked()) {
        ObjRemoveFromList(object);
    } else {
        // An object outside the list does not go through ObjRemoveFromList, so its motion and
        // button are dealt with directly.
        kCoreHooks.stopMotionOf(object, 1, 1);
        kCoreHooks.detachButton(object);
    }
    kCoreHooks.markObjectEvent(object, kMarkEventDeleted);
    // The class clean-up runs while the object's record and lists still exist.
    if (kClassTable[object->objClass].onDestroy)
        kClassTable[object->objClass].onDestroy(object);
    // When this is false, the list handles vanish with the record, so the caller must have kept
    // them if the lists are still wanted.
    if (freeLists) {
        ListFree(&object->parents);
        ListFree(&object->children);
        ListFree(&object->params);
    }
    // Comes last because every step above reads the object; afterwards neither its pointer nor its
    // handle may be used.
    ObjFreeRecord(object);
}
