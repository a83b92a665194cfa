/*
 * Builds a group of objects through a caller's generator and keeps either the whole group or none
 * of it. CreateObjectBatch collects the objects in a Batch, then shows and selects them, hides
 * their first parents if asked, and records one undo step. If the generator stops early or the
 * step cannot be allocated, RollBack reverses the work through the caller's callback. The status
 * given with each object decides its undo item and how it is rolled back.
 */
#include "core/model/batch.h"

#include "core/base/memory.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"

struct BatchEntry {
    SketchObject* object;
    uint16_t status;
    int32_t shownFrom;  // with kCreateShown: the visibility the reused object had
};

// The batch's objects and the first parents it hid, which stay apart from the
// update chains because a first parent may itself be an object of the batch.
struct Batch {
    BatchEntry* entries;
    SketchObject** hidden;
    int32_t made;
    int32_t hiddenCount;
};

// Hidden parents come back first, while every object still exists, since one of them may belong to
// the batch and be deleted below. Objects then go newest first, so one built on an earlier one
// goes before it.
static void RollBack(Batch* batch, BatchRollbackFn rollback, void* user)
{
    for (int32_t i = batch->hiddenCount - 1; i >= 0; --i)
        SetObjectHidden(batch->hidden[i], kVisShown, false);
    for (int32_t j = batch->made - 1; j >= 0; --j)
        rollback(j, user, batch->entries[j].object, batch->entries[j].status);
}

static void ShowAndSelect(Batch* batch, bool select, bool hideFirstParents)
{
    for (int32_t i = 0; i < batch->made; ++i) {
        SketchObject* object = batch->entries[i].object;
        if (object->defined && object->visibility == kVisShown) {
            if (select && kClassTable[object->objClass].drawSelection)
                SelAdd(object);
            SkInvalidateObject(object);
        }
        SketchObject* first = ObjParent(object, 0);
        // Each object adds at most one parent, so count slots are enough. A parent shared by two
        // objects is no longer shown the second time and is not listed again.
        if (hideFirstParents && first && first->visibility == kVisShown) {
            SetObjectHidden(first, kVisHiddenByProgram, false);
            batch->hidden[batch->hiddenCount++] = first;
        }
    }
}

// A status that is neither 0 nor has kCreateShown counts as neither created nor shown, so that
// object gets no undo entry.
static bool IsCreated(uint16_t status)
{
    return status == 0;
}

static bool IsShown(uint16_t status)
{
    return (status & kCreateShown) != 0;
}

static int32_t CountEntries(const Batch& batch, bool (*pick)(uint16_t))
{
    int32_t n = 0;
    for (int32_t i = 0; i < batch.made; ++i)
        n += pick(batch.entries[i].status);
    return n;
}

// The objects of the item; a shown item takes them back to the state they had.
static void PushEntries(uint32_t** cursor, uint32_t type, const Batch& batch, bool (*pick)(uint16_t))
{
    int32_t n = CountEntries(batch, pick);
    if (n == 0)
        return;
    // The size announced here must equal what the loop writes: one word per created object, two
    // per shown one.
    UndoPushWord(cursor, type, UndoObjectEntryBytes(type) * static_cast<uint32_t>(n));
    for (int32_t i = 0; i < batch.made; ++i) {
        if (!pick(batch.entries[i].status))
            continue;
        *(*cursor)++ = batch.entries[i].object->handle;
        if (type == kUndoItemShown)
            *(*cursor)++ = static_cast<uint32_t>(batch.entries[i].shownFrom);
    }
}

// The first parents the program hid, shown before.
static void PushHidden(uint32_t** cursor, const Batch& batch)
{
    if (batch.hiddenCount == 0)
        return;
    UndoPushWord(cursor, kUndoItemHidden,
                 UndoObjectEntryBytes(kUndoItemHidden) * static_cast<uint32_t>(batch.hiddenCount));
    for (int32_t i = 0; i < batch.hiddenCount; ++i) {
        *(*cursor)++ = batch.hidden[i]->handle;
        *(*cursor)++ = kVisShown;
    }
}

// False when the step cannot be allocated.
static bool RecordBatchUndo(const Batch& batch, int32_t undoName)
{
    int32_t created = CountEntries(batch, IsCreated);
    int32_t shown = CountEntries(batch, IsShown);
    // Returning true without a step counts as success, so the batch is kept.
    if (undoName == kBatchNoUndo || created + shown == 0)
        return true;
    // Three created objects, one shown and no hidden parents give 2 items; this must agree with
    // the pushes below, which skip empty groups.
    int32_t items = (created > 0) + (shown > 0) + (batch.hiddenCount > 0);
    uint32_t bytes = UndoObjectEntryBytes(kUndoItemCreated) * static_cast<uint32_t>(created) +
                     UndoObjectEntryBytes(kUndoItemShown) * static_cast<uint32_t>(shown) +
                     UndoObjectEntryBytes(kUndoItemHidden) * static_cast<uint32_t>(batch.hiddenCount);
    UndoDescriptor descriptor = {.verb = created ? kUndoVerbConstruct : kUndoVerbShow,
                                 .name = undoName,
                                 .hidden = 0,
                                 .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(descriptor, items, bytes, &cursor);
    if (!record)
        return false;
    PushEntries(&cursor, kUndoItemCreated, batch, IsCreated);
    PushEntries(&cursor, kUndoItemShown, batch, IsShown);
    PushHidden(&cursor, batch);
    UndoCommit(record, false);
    return true;
}

// Returns the last object, or null when nothing was kept.
SketchObject* CreateObjectBatch(bool select, bool hideFirstParents, int32_t count, BatchGenerator generator,
                                BatchRollbackFn rollback, void* user, int32_t undoName)
{
    if (count <= 0)
        return nullptr;
    size_t entryBytes = sizeof(BatchEntry) * static_cast<size_t>(count);
    // One block holds both arrays, entries first, so a single MemFree releases them.
    void* block = MemAlloc(entryBytes + sizeof(SketchObject*) * static_cast<size_t>(count), 0);
    if (!block)
        return nullptr;
    Batch batch = {static_cast<BatchEntry*>(block),
                   reinterpret_cast<SketchObject**>(static_cast<uint8_t*>(block) + entryBytes), 0, 0};
    for (; batch.made < count; ++batch.made) {
        uint16_t status = 0;
        SketchObject* object = generator(batch.made, user, &status);
        if (!object)
            break;
        // The earlier visibility is read right after the generator call it belongs to, before
        // another call can replace it.
        batch.entries[batch.made] = BatchEntry{object, status, ObjReusedShownFrom()};
        if (status == 0)
            RecomputeObject(object, nullptr, true);
    }
    SketchObject* last = nullptr;
    if (batch.made == count) {
        // The old selection is dropped only once all objects exist, so a failing generator leaves
        // it alone.
        if (select)
            SelClear();
        ShowAndSelect(&batch, select, hideFirstParents);
        if (RecordBatchUndo(batch, undoName)) {
            last = batch.entries[count - 1].object;
        } else if (select) {
            // The selection may hold batch objects that the rollback is about to delete.
            SelClear();
        }
    }
    if (!last)
        RollBack(&batch, rollback, user);
    MemFree(block);
    return last;
}

// Deletes a new object and hides a reused one again; with any other status the object stays as it
// is.
void BatchRollback(int32_t, void*, SketchObject* object, uint16_t status)
{
    if (status == 0)
        DeleteObject(object, true, true);
    else if (status & kCreateShown)
        SetObjectHidden(object, kVisHiddenByUser, false);
}
