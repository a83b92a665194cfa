// Replay order: taking objects out goes dependents first and putting them back
// parents first, so that no object is ever taken out while something still
// depends on it (which would destroy the dependent under a step that names it)
// and the object list keeps every parent before its children. Creation items
// list their objects parents first, deletion chains dependents first.
//
// undoAtSave may name a step that is later freed; it is then set to a mark that
// equals no step, so that neither a new step at the same address nor an empty
// history reads as the saved state.
#include "core/model/undo.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/base/clock.h"
#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/spill_stack.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/model/constructions.h"
#include "core/model/graph_edit.h"
#include "core/model/hooks.h"
#include "core/model/handles.h"
#include "core/model/host_calls.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/motion_state.h"

static_assert(sizeof(UndoRecord) % 4 == 0);

static constexpr int32_t kStepBudgetMs = 50;
static constexpr int32_t kBucketModified = 4;
static constexpr int32_t kBucketUndo = 6;
static constexpr uint32_t kCascadeShift = 15;
static constexpr size_t kNameMax = 255;

static UndoItemOps gUndoItems[kUndoItemTypeCount + 1];

// The value undoAtSave takes when its step is freed.
static UndoRecord gUndoNoStep;

static bool HasOps(const UndoItemOps& ops)
{
    return ops.replay || ops.release;
}

bool UndoInstallItem(uint32_t type, const UndoItemOps& ops)
{
    if (type < 1 || type > kUndoItemTypeCount)
        return false;
    UndoItemOps& held = gUndoItems[type];
    const bool same = held.replay == ops.replay && held.release == ops.release;
    if (HasOps(held) && HasOps(ops) && !same)
        return false;
    held = ops;
    return true;
}

// ----- Framing

static uint32_t WordsFor(uint32_t bytes)
{
    return (bytes + 3) / 4;
}

bool UndoNextItem(const uint32_t** cursor, UndoItem* item)
{
    const uint32_t tag = **cursor;
    if (tag == kUndoEndWord)
        return false;
    *item = {.type = tag >> 24, .length = tag & 0xFFFFFF, .data = const_cast<uint32_t*>(*cursor + 1)};
    *cursor += 1 + WordsFor(item->length);
    return true;
}

void UndoSkipItems(const uint32_t** cursor, int32_t count)
{
    UndoItem item;
    while (count-- > 0 && UndoNextItem(cursor, &item)) {
    }
}

static uint32_t StepBytes(const UndoRecord* record)
{
    const uint32_t* cursor = UndoItems(record);
    UndoSkipItems(&cursor, INT32_MAX);
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(cursor + 1) -
                                 reinterpret_cast<const uint8_t*>(record));
}

static const char* StepOwnName(const UndoRecord* record)
{
    const uint32_t* cursor = UndoItems(record);
    UndoItem item;
    if (!UndoNextItem(&cursor, &item) || item.type != kUndoTagName)
        return "";
    return reinterpret_cast<const char*>(item.data);
}

// ----- Recording

static int16_t KindNameEntry(int32_t kind, int32_t count)
{
    if (count == 0 || kind < 1)
        return 0;
    return static_cast<int16_t>(3 * kind - (count > 1 ? 2 : 3));
}

// The name entry of the objects linked from first through the given link.
static int16_t CommonKindName(SketchObject* first, ObjLink link)
{
    int32_t kind = 0;
    int32_t count = 0;
    for (SketchObject* object = first; object && object != ObjUnlinked(); object = link(object)) {
        kind = count == 0 ? object->kind : CommonKind(kind, object->kind);
        ++count;
    }
    return KindNameEntry(kind, count);
}

UndoRecord* UndoBegin(const UndoDescriptor& descriptor, int32_t itemCount, uint32_t dataBytes, uint32_t** cursor)
{
    *cursor = nullptr;
    const size_t nameLength = descriptor.text ? std::min(std::strlen(descriptor.text), kNameMax) : 0;
    const uint32_t nameBytes = descriptor.text ? 4 + 4 * WordsFor(static_cast<uint32_t>(nameLength + 1)) : 0;
    const uint32_t bytes = static_cast<uint32_t>(sizeof(UndoRecord)) + nameBytes + dataBytes +
                           4 * static_cast<uint32_t>(itemCount) + 4;
    auto* record = static_cast<UndoRecord*>(MemAlloc(bytes, kMemZero));
    if (!record)
        return nullptr;
    int16_t name = static_cast<int16_t>(descriptor.name);
    if (name == kUndoNameFromObjects)
        name = CommonKindName(gCurrentSketch->selection, ObjSelectionLink);
    const uint16_t verb = static_cast<uint16_t>(descriptor.verb) | (descriptor.hidden ? kUndoHiddenBit : 0);
    *record = {.tag = kUndoTagHeader << 24 | static_cast<uint32_t>(sizeof(UndoRecord) - 4),
               .verb = descriptor.text ? uint16_t{0} : verb,
               .name = descriptor.text ? kUndoNameNone : name,
               .next = nullptr,
               .previous = nullptr};
    uint32_t* words = UndoItems(record);
    if (descriptor.text) {
        UndoPushWord(&words, kUndoTagName, static_cast<uint32_t>(nameLength + 1));
        std::memcpy(words, descriptor.text, nameLength);
        words += WordsFor(static_cast<uint32_t>(nameLength + 1));
    }
    *cursor = words;
    reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(record) + bytes)[-1] = kUndoEndWord;
    return record;
}

void UndoPushWord(uint32_t** cursor, uint32_t tag, uint32_t length)
{
    **cursor = tag << 24 | (length & 0xFFFFFF);
    ++*cursor;
}

static bool IsVisibilityItem(uint32_t type)
{
    return type == kUndoItemHidden || type == kUndoItemShown;
}

uint32_t UndoObjectEntryBytes(uint32_t type)
{
    return IsVisibilityItem(type) ? 8 : 4;
}

void UndoPushObjects(uint32_t** cursor, int32_t count, SketchObject* chain, uint32_t type)
{
    UndoPushWord(cursor, type, UndoObjectEntryBytes(type) * static_cast<uint32_t>(count));
    for (SketchObject* object = chain; object && count > 0; object = object->chain, --count) {
        *(*cursor)++ = object->handle;
        if (IsVisibilityItem(type))
            *(*cursor)++ = object->visibility;
    }
}

static void MarkDirtyIfFront(int32_t bucket)
{
    if (gCurrentIsFront)
        kCoreHooks.markCommandsDirty(bucket);
}

bool UndoIsModified(const Sketch* sketch)
{
    return sketch->undoNewest != sketch->undoAtSave;
}

void UndoSetNewest(UndoRecord* record)
{
    Sketch* sketch = gCurrentSketch;
    if ((sketch->undoNewest == sketch->undoAtSave) != (record == sketch->undoAtSave))
        MarkDirtyIfFront(kBucketModified);
    sketch->undoNewest = record;
}

StatusCode UndoCommit(UndoRecord* record, bool doNow)
{
    Sketch* sketch = gCurrentSketch;
    UndoDiscardRedo(sketch, nullptr);
    record->previous = sketch->undoNewest;
    if (sketch->undoNewest)
        sketch->undoNewest->next = record;
    StatusCode status = kStatusOk;
    if (doNow) {
        sketch->redoPoint = record;
        status = UndoReplay(false);
        if (StatusIsFailure(status))
            UndoDiscardRedo(sketch, nullptr);
    } else {
        UndoSetNewest(record);
    }
    MarkDirtyIfFront(kBucketUndo);
    return status;
}

static int32_t ChainLength(SketchObject* chain)
{
    int32_t count = 0;
    for (SketchObject* object = chain; object; object = object->chain)
        ++count;
    return count;
}

StatusCode UndoRecordObjects(const UndoDescriptor& descriptor, SketchObject* chain, bool doNow)
{
    const int32_t count = ChainLength(chain);
    const auto type = static_cast<uint32_t>(descriptor.verb);
    UndoDescriptor named = descriptor;
    if (named.name == kUndoNameFromObjects)
        named.name = CommonKindName(chain, ObjChainLink);
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(named, 1, UndoObjectEntryBytes(type) * static_cast<uint32_t>(count), &cursor);
    if (!record)
        return kStatusNoMemory;
    uint32_t* entries = cursor + 1;
    UndoPushObjects(&cursor, count, chain, type);
    // Replayed at once, the step takes the objects to the state its verb names.
    for (int32_t i = 0; doNow && IsVisibilityItem(type) && i < count; ++i)
        entries[2 * i + 1] = type == kUndoItemShown ? kVisShown : kVisHiddenByUser;
    return UndoCommit(record, doNow);
}

StatusCode UndoRecordSingle(const UndoDescriptor& descriptor, SketchObject* object, bool doNow)
{
    SketchObject* savedChain = object->chain;
    object->chain = nullptr;
    const StatusCode status = UndoRecordObjects(descriptor, object, doNow);
    object->chain = savedChain;
    return status;
}

// ----- Replaying

UndoRecord* UndoStepToReplay(bool undo)
{
    return undo ? gCurrentSketch->undoNewest : gCurrentSketch->redoPoint;
}

StatusCode UndoApplyItem(bool undo, const UndoItem& item, const uint32_t* following)
{
    if (item.type < 1 || item.type > kUndoItemTypeCount || !gUndoItems[item.type].replay)
        return kStatusOk;
    return gUndoItems[item.type].replay(item, following, undo);
}

// Replays the first count items of the step the other way, last first; false
// when one of them fails.
static bool RollBackItems(const UndoRecord* step, int32_t count, bool undo)
{
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint32_t* cursor = UndoItems(step);
        UndoSkipItems(&cursor, i);
        UndoItem item;
        UndoNextItem(&cursor, &item);
        if (StatusIsFailure(UndoApplyItem(!undo, item, cursor)))
            return false;
    }
    return true;
}

static StatusCode ApplyItems(const UndoRecord* step, bool undo)
{
    StatusCode status = kStatusOk;
    const uint32_t* cursor = UndoItems(step);
    UndoItem item;
    for (int32_t applied = 0; UndoNextItem(&cursor, &item); ++applied) {
        if (!StatusKeepWorse(&status, UndoApplyItem(undo, item, cursor)))
            continue;
        if (RollBackItems(step, applied, undo))
            return status;
        UndoDropHistory(gCurrentSketch, 0);
        return kStatusNoMemory;
    }
    return status;
}

static void UndoMovePointers(UndoRecord* step, bool undo)
{
    Sketch* sketch = gCurrentSketch;
    if (undo) {
        sketch->redoPoint = step;
        UndoSetNewest(step->previous);
    } else {
        UndoSetNewest(step);
        sketch->redoPoint = step->next;
    }
}

StatusCode UndoReplay(bool undo)
{
    UndoRecord* step = UndoStepToReplay(undo);
    if (!step)
        return kStatusInternal;
    SelClear();
    const StatusCode status = ApplyItems(step, undo);
    MarkDirtyIfFront(kBucketUndo);
    if (!StatusIsFailure(status))
        UndoMovePointers(step, undo);
    return status;
}

// Shows a step of a run and waits out the rest of its time; true when the user
// pressed Escape.
static bool ShowStepAndPoll(Deadline deadline)
{
    SelClear();
    FlushSketchWindow(false);
    WaitForDeadline(deadline);
    return PollUserCancel(kCancelEscape);
}

StatusCode UndoRun(uint32_t flags)
{
    kCoreHooks.endModesExcept(kModeAnimating | kModePaused | kModeTextEditing);
    const bool undo = !(flags & kUndoRunRedo);
    if (gCurrentSketch->textEditor)
        return kCoreHooks.undoTextEditor(gCurrentSketch->textEditor, undo);
    for (;;) {
        Deadline deadline = 0;
        SetDeadline(&deadline, kStepBudgetMs);
        const StatusCode status = UndoReplay(undo);
        if (!(flags & kUndoRunAll) || StatusIsFailure(status) || !UndoStepToReplay(undo))
            return status;
        if (ShowStepAndPoll(deadline))
            return kStatusCancelled;
    }
}

void UndoMenuText(char* buffer, int32_t entry)
{
    const Sketch* sketch = gCurrentSketch;
    const UndoRecord* step = entry == kUndoMenuUndo ? sketch->undoNewest : sketch->redoPoint;
    buffer[0] = 0;
    if (!step)
        return;
    GetListString256(kListMenuTexts, static_cast<uint16_t>(entry), buffer);
    char verb[256] = "";
    char hidden[256] = "";
    char kind[256] = "";
    if (step->verb == kUndoVerbOwnName) {
        std::strcpy(verb, StepOwnName(step));
    } else {
        GetListString256(kListUndoVerbs, step->verb & ~kUndoHiddenBit, verb);
        if (step->verb & kUndoHiddenBit)
            GetListString256(kListUndoVerbs, 0, hidden);
        if (step->name >= 0)
            GetListString256(kListKindNames, static_cast<uint16_t>(step->name), kind);
    }
    const char* const args[] = {verb, hidden, kind};
    TextExpandArgs(buffer, args, std::size(args), 256, false);
}

// ----- Releasing

void UndoFreeItem(const UndoItem& item, bool redoSide)
{
    if (item.type >= 1 && item.type <= kUndoItemTypeCount && gUndoItems[item.type].release)
        gUndoItems[item.type].release(item, redoSide);
}

void UndoFreeStep(UndoRecord** step, uint32_t* bytesFreed, bool forward, bool redoSide)
{
    UndoRecord* record = *step;
    Sketch* sketch = gCurrentSketch;
    const uint32_t* cursor = UndoItems(record);
    UndoItem item;
    while (UndoNextItem(&cursor, &item))
        UndoFreeItem(item, redoSide);
    if (record->previous)
        record->previous->next = record->next;
    if (record->next)
        record->next->previous = record->previous;
    if (sketch->undoNewest == record)
        sketch->undoNewest = record->previous;
    if (sketch->redoPoint == record)
        sketch->redoPoint = record->next;
    if (sketch->undoAtSave == record)
        sketch->undoAtSave = &gUndoNoStep;
    *bytesFreed += StepBytes(record);
    *step = forward ? record->next : record->previous;
    MemFree(record);
}

// A sketch that was modified stays modified when freeing steps brings
// undoNewest back to undoAtSave (both null, typically).
static void KeepModified(Sketch* sketch, bool wasModified)
{
    if (wasModified && !UndoIsModified(sketch))
        sketch->undoAtSave = &gUndoNoStep;
    if (wasModified != UndoIsModified(sketch))
        MarkDirtyIfFront(kBucketModified);
}

static UndoRecord* LastStep(UndoRecord* step)
{
    while (step && step->next)
        step = step->next;
    return step;
}

static UndoRecord* OldestStep(UndoRecord* step)
{
    while (step && step->previous)
        step = step->previous;
    return step;
}

void UndoDiscardRedo(Sketch* sketch, uint32_t* bytesFreed)
{
    SketchScope scope(sketch);
    const bool wasModified = UndoIsModified(sketch);
    uint32_t freed = 0;
    UndoRecord* step = LastStep(sketch->redoPoint);
    while (sketch->redoPoint)
        UndoFreeStep(&step, &freed, false, true);
    if (sketch->undoNewest)
        sketch->undoNewest->next = nullptr;
    KeepModified(sketch, wasModified);
    if (bytesFreed)
        *bytesFreed = freed;
}

void UndoDropHistory(Sketch* sketch, uint32_t bytesWanted)
{
    SketchScope scope(sketch);
    const bool wasModified = UndoIsModified(sketch);
    const uint32_t wanted = bytesWanted ? bytesWanted : UINT32_MAX;
    uint32_t freed = 0;
    if (bytesWanted == 0)
        UndoDiscardRedo(sketch, &freed);
    UndoRecord* step = OldestStep(sketch->undoNewest);
    while (freed < wanted && sketch->undoNewest)
        UndoFreeStep(&step, &freed, true, false);
    step = LastStep(sketch->redoPoint);
    while (freed < wanted && sketch->redoPoint)
        UndoFreeStep(&step, &freed, false, true);
    KeepModified(sketch, wasModified);
}

// ----- Objects out of the sketch and back

static uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

static uint16_t ChildCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->children, &count);
    return count;
}

// Destroys an object that is out of the sketch: its parents no longer list it.
static void DestroyTakenOut(SketchObject* object)
{
    ListFree(&object->parents);
    DeleteObject(object, false, true);
}

// The object alone, its descendants already out.
static void TakeOutAlone(SketchObject* object, int32_t event)
{
    if (SelIsSelected(object))
        SelRemove(object);
    SkInvalidateObject(object);
    ObjUnlinkFromParents(object);
    ObjNoteReturnPlace(object);
    if (ObjIsListed(object))
        ObjRemoveFromList(object);
    kCoreHooks.markObjectEvent(object, event);
}

// Descendants go first, deepest first: the walk descends through each first
// child and takes out an object once it has no children left.
void ObjTakeOut(SketchObject* object, int32_t event)
{
    SpillStack<SketchObject*> path;
    SketchObject* top = object;
    for (;;) {
        if (ChildCount(top) > 0) {
            const uint32_t handle = ListGet(top->children, 0);
            SketchObject* child = ObjFromHandle(handle);
            if (!child) {
                ListRemove(top->children, handle, true);
                continue;
            }
            if (path.Push(top)) {
                top = child;
                continue;
            }
            ObjTakeOut(child, kMarkEventTakenOut);
            DestroyTakenOut(child);
            continue;
        }
        if (top == object)
            break;
        TakeOutAlone(top, kMarkEventTakenOut);
        DestroyTakenOut(top);
        top = path.Top();
        path.Pop();
    }
    TakeOutAlone(object, event);
}

// Appends the object to its parents' children, all or none.
static bool AttachToParents(SketchObject* object)
{
    const uint16_t count = ParentCount(object);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* parent = ObjParent(object, i);
        if (parent && ListAppend(&parent->children, object->handle))
            continue;
        while (i-- > 0)
            ListRemove(ObjParent(object, i)->children, object->handle, true);
        return false;
    }
    ++gCurrentSketch->structureCount;
    return true;
}

// Names may have changed while the object was out: its text shows them again
// and a name derived from its parents is made anew.
static void RefreshRestoredNames(SketchObject* object)
{
    const TextOps* ops = ClassRow(object->objClass).textOps;
    if (ops && ops->showsNames && ops->refreshNames && (ops->showsNames(object, 1) || ops->showsNames(object, 2)))
        ops->refreshNames(object);
    kCoreHooks.rederiveLabel(object);
}

static StatusCode RestoreAfter(SketchObject* object, SketchObject* after)
{
    if (!AttachToParents(object))
        return kStatusNoMemory;
    object->detail->ringPrev = ObjUnlinked();
    object->detail->ringNext = ObjUnlinked();
    object->stamp = 0;
    ObjInsertInList(object, after);
    RefreshRestoredNames(object);
    SkInvalidateObject(object);
    return kStatusOk;
}

StatusCode UndoRestoreObject(SketchObject* object)
{
    return RestoreAfter(object, ObjReturnPlace(object));
}

// The first listed child in the list's own order, null when none is left.
static SketchObject* FirstListedChild(SketchObject* object)
{
    const uint16_t count = ChildCount(object);
    if (!object->childrenReversed && count >= kReverseChildrenFrom)
        GraphReverseChildren(object);
    const bool reversed = object->childrenReversed;
    for (uint16_t k = 0; k < count; ++k) {
        SketchObject* child = ObjFromHandle(ListGet(object->children, reversed ? static_cast<uint16_t>(count - 1 - k) : k));
        if (child && ObjIsListed(child))
            return child;
    }
    if (reversed)
        GraphReverseChildren(object);
    return nullptr;
}

static bool IsChildlessListed(const SketchObject* object)
{
    return object && ObjIsListed(object) && ChildCount(object) == 0;
}

// The next parent the object's deletion takes with it by its row's cascade
// rule, step counting the candidates already looked at; each candidate is
// judged when its turn comes, after the deletions before it.
static SketchObject* NextCascadeParent(const SketchObject* object, uint16_t* step)
{
    const uint32_t cascade = (kConstructionTable[object->row].flags & kRowCascadeMask) >> kCascadeShift;
    for (;;) {
        const uint16_t i = (*step)++;
        SketchObject* candidate = nullptr;
        bool childless = false;
        switch (cascade) {
        case 1:
            if (i >= ParentCount(object))
                return nullptr;
            candidate = ObjParent(object, i);
            break;
        case 2:
        case 3:
            if (i > 0)
                return nullptr;
            candidate = ParentCount(object) > cascade - 2 ? ObjParent(object, static_cast<uint16_t>(cascade - 2)) : nullptr;
            childless = true;
            break;
        case 4:
            if (i > 1 || ParentCount(object) <= i)
                return nullptr;
            candidate = ObjParent(object, i);
            childless = i == 0;
            break;
        default:
            return nullptr;
        }
        if (childless ? IsChildlessListed(candidate) : candidate && ObjIsListed(candidate))
            return candidate;
    }
}

// Depth first on a stack of its own: an object's listed children go before
// it, then the parents its cascade rule takes.
void ObjDeleteCascade(SketchObject* object, SketchObject** head, SketchObject** tail)
{
    struct Frame {
        SketchObject* object;
        bool out;       // taken out; its parents' turn
        uint16_t step;  // cascade candidates looked at
    };
    SpillStack<Frame> frames;
    frames.Push({object, false, 0});
    while (!frames.Empty()) {
        Frame& frame = frames.Top();
        SketchObject* next = nullptr;
        if (!frame.out) {
            next = FirstListedChild(frame.object);
            if (!next && !ObjIsListed(frame.object)) {
                frames.Pop();
                continue;
            }
            if (!next) {
                SketchObject* x = frame.object;
                ObjTakeOut(x, kMarkEventTakenOut);
                x->chain = nullptr;
                if (*tail)
                    (*tail)->chain = x;
                else
                    *head = x;
                *tail = x;
                frame.out = true;
            }
        }
        if (frame.out)
            next = NextCascadeParent(frame.object, &frame.step);
        if (!next) {
            frames.Pop();
            continue;
        }
        if (!frames.Push({next, false, 0}))
            ObjDeleteCascade(next, head, tail);
    }
}

// ----- The object items

static uint32_t ItemCount(const UndoItem& item)
{
    return item.length / 4;
}

static SketchObject* ItemObject(const UndoItem& item, uint32_t index)
{
    return ObjFromHandle(item.data[index]);
}

// Shown, defined and in the sketch: what a replay selects.
static bool CanSelect(const SketchObject* object)
{
    return object && ObjIsListed(object) && object->visibility == kVisShown && object->defined;
}

static void SelectIfShown(SketchObject* object)
{
    if (CanSelect(object) && object->objClass != kClassCoordSystem)
        SelAdd(object);
}

// Index of the k-th object to handle, in item order or from the last.
static uint32_t Nth(const UndoItem& item, uint32_t k, bool lastFirst)
{
    return lastFirst ? ItemCount(item) - 1 - k : k;
}

static void TakeOutObjects(const UndoItem& item, bool lastFirst, int32_t event)
{
    for (uint32_t k = 0; k < ItemCount(item); ++k) {
        SketchObject* object = ItemObject(item, Nth(item, k, lastFirst));
        if (object && ObjIsListed(object))
            ObjTakeOut(object, event);
    }
}

// Puts the objects back, in the reverse of the order they were taken out, each
// after the predecessor it had then (which is back already), so that the list
// is as it was; selects them. On failure the ones already back are taken out
// again.
static StatusCode PutBackObjects(const UndoItem& item, bool lastFirst)
{
    for (uint32_t k = 0; k < ItemCount(item); ++k) {
        SketchObject* object = ItemObject(item, Nth(item, k, lastFirst));
        if (!object || ObjIsListed(object) || UndoRestoreObject(object) == kStatusOk)
            continue;
        while (k-- > 0) {
            SketchObject* back = ItemObject(item, Nth(item, k, lastFirst));
            if (back && ObjIsListed(back))
                ObjTakeOut(back, kMarkEventTakenOut);
        }
        return kStatusNoMemory;
    }
    // A history replayed exactly leaves nothing to move; one that is not (an
    // edit whose undo left objects elsewhere) must still put parents first.
    SkRenumberObjects();
    for (uint32_t k = 0; k < ItemCount(item); ++k) {
        if (SketchObject* object = ItemObject(item, Nth(item, k, lastFirst)))
            MoveAfterNewestParent(object);
    }
    for (uint32_t k = 0; k < ItemCount(item); ++k)
        SelectIfShown(ItemObject(item, Nth(item, k, lastFirst)));
    return kStatusOk;
}

static void SelectParentsOf(const UndoItem& item)
{
    for (uint32_t k = 0; k < ItemCount(item); ++k) {
        const SketchObject* object = ItemObject(item, k);
        for (uint16_t i = 0; object && i < ParentCount(object); ++i)
            SelectIfShown(ObjParent(object, i));
    }
}

static StatusCode ReplayCreated(const UndoItem& item, const uint32_t*, bool undo)
{
    if (!undo)
        return PutBackObjects(item, false);
    TakeOutObjects(item, true, kMarkEventUndoneCreation);
    SelectParentsOf(item);
    return kStatusOk;
}

static StatusCode ReplayDeleted(const UndoItem& item, const uint32_t*, bool undo)
{
    if (undo)
        return PutBackObjects(item, true);
    TakeOutObjects(item, false, kMarkEventTakenOut);
    return kStatusOk;
}

// Every replay, either way, gives each object the state it has on the other
// side of the step and keeps the one it had, so that a state the program set
// (4) comes back as it was and the hidden count with it.
static StatusCode ReplayVisibility(const UndoItem& item, const uint32_t*, bool)
{
    for (uint32_t k = 0; k + 1 < ItemCount(item); k += 2) {
        SketchObject* object = ItemObject(item, k);
        if (!object)
            continue;
        const auto other = static_cast<int32_t>(item.data[k + 1]);
        item.data[k + 1] = object->visibility;
        SetObjectHidden(object, other, false);
        if (other == kVisShown && CanSelect(object))
            SelAdd(object);
    }
    return kStatusOk;
}

static void SelectShown(const UndoItem& item)
{
    for (uint32_t k = 0; k < ItemCount(item); ++k) {
        SketchObject* object = ItemObject(item, k);
        if (CanSelect(object))
            SelAdd(object);
    }
}

static StatusCode ReplaySelect(const UndoItem& item, const uint32_t*, bool)
{
    SelectShown(item);
    return kStatusOk;
}

static StatusCode ReplaySelection(const UndoItem& item, const uint32_t*, bool undo)
{
    if (undo) {
        SelClear();
        SelectShown(item);
    }
    return kStatusOk;
}

void UndoFreeObjects(const UndoItem& item)
{
    for (uint32_t k = 0; k < ItemCount(item); ++k) {
        SketchObject* object = ItemObject(item, k);
        if (object && !ObjIsListed(object))
            DestroyTakenOut(object);
    }
}

static void ReleaseCreated(const UndoItem& item, bool redoSide)
{
    if (redoSide)
        UndoFreeObjects(item);
}

static void ReleaseDeleted(const UndoItem& item, bool redoSide)
{
    if (!redoSide)
        UndoFreeObjects(item);
}

void UndoInstallObjectItems()
{
    UndoInstallItem(kUndoItemCreated, {.replay = ReplayCreated, .release = ReleaseCreated});
    UndoInstallItem(kUndoItemDeleted, {.replay = ReplayDeleted, .release = ReleaseDeleted});
    UndoInstallItem(kUndoItemHidden, {.replay = ReplayVisibility, .release = nullptr});
    UndoInstallItem(kUndoItemShown, {.replay = ReplayVisibility, .release = nullptr});
    UndoInstallItem(kUndoItemSelect, {.replay = ReplaySelect, .release = nullptr});
    UndoInstallItem(kUndoItemSelection, {.replay = ReplaySelection, .release = nullptr});
}
