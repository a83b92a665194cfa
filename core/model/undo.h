// The undo log. Every change to a sketch is one step: a block of tagged 32-bit
// words (a header, the step's own name when it has one, the data items, the end
// word) chained in the current sketch from the oldest step to the newest.
// undoNewest is the last applied step, redoPoint the first undone one; a new
// step discards every undone step. Each item starts with tag << 24 | n, n data
// bytes follow and the next item starts at the next word boundary. Objects in
// items are object handles.
//
// Item types belong to the Parts that write them: each installs its replay and
// release functions here (UndoInstallItem), so the log itself knows only the
// framing. A replay applies its whole item or, on failure, nothing of it; a
// step whose replay fails is rolled back to where it was, so the chain never
// holds a half-applied step.
//
// Ownership: an object named by a step is owned by it exactly while the object
// is out of the sketch; freeing the step then destroys it.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct Sketch;
struct SketchObject;

struct UndoRecord {
    uint32_t tag;  // kUndoTagHeader << 24 | the header bytes after this word
    uint16_t verb;  // string list 8; bit 15 adds " Hidden"; 0: the step carries its own name
    int16_t name;   // string list 0 entry, kUndoNameNone for none
    UndoRecord* next;
    UndoRecord* previous;
    // Then the items and the end word.
};

enum : uint32_t {
    kUndoTagEnd = 0x1C,
    kUndoTagHeader = 0x1D,
    kUndoTagName = 0x1E,
    kUndoEndWord = kUndoTagEnd << 24,
};

// Item types.
enum : uint32_t {
    kUndoItemCreated = 1,
    kUndoItemDeleted = 2,
    kUndoItemMergeMap = 3,
    kUndoItemMergeToPath = 4,
    kUndoItemMergedText = 5,
    kUndoItemSplitPoint = 6,
    kUndoItemSplitFrom = 7,
    kUndoItemSplitText = 8,
    kUndoItemHidden = 9,
    kUndoItemShown = 10,
    kUndoItemPlotDomain = 11,
    kUndoItemGridPolar = 12,
    kUndoItemCaptionText = 15,
    kUndoItemFunctionEdit = 16,
    kUndoItemPlotted = 17,
    kUndoItemPictureResize = 19,
    kUndoItemDragDrivers = 20,  // the drivers; their values follow in the next item
    kUndoItemDragValues = 21,
    kUndoItemDragParams = 22,   // an object and its parameter-block words
    kUndoItemDragMotionValues = 23,  // {object, value} pairs of value motions, ended by a null object
    kUndoItemReparented = 24,
    kUndoItemSelect = 25,
    kUndoItemSelection = 26,
    kUndoItemFlipped = 27,
    // Tags 28 to 30 frame a step.
    kUndoItemListPlaces = 31,     // where a graph edit's moves took objects from
    kUndoItemFormerPosition = 32, // a split point's positions before and after the split
    kUndoItemTypeCount = 32,
};

// Verbs: entries of string list 8.
enum : int32_t {
    kUndoVerbOwnName = 0,
    kUndoVerbConstruct = 1,
    kUndoVerbDelete = 2,
    kUndoVerbMergePoints = 3,
    kUndoVerbMergeTo = 4,
    kUndoVerbSplitPoint = 6,
    kUndoVerbSplitFrom = 7,
    kUndoVerbHide = 9,
    kUndoVerbShow = 10,
};

inline constexpr uint16_t kUndoHiddenBit = 0x8000;
inline constexpr int16_t kUndoNameFromObjects = -1;
inline constexpr int16_t kUndoNameNone = -2;

// Flags of UndoRun.
enum : uint32_t {
    kUndoRunRedo = 0x1,
    kUndoRunAll = 0x200,
};

// Menu entries of string list 1: "&Undo ^A^B ^C" and "&Redo ^A^B ^C".
inline constexpr int32_t kUndoMenuUndo = 50;
inline constexpr int32_t kUndoMenuRedo = 52;

struct UndoDescriptor {
    int32_t verb;  // for steps of object chains also the item type
    int32_t name;  // kUndoNameFromObjects: from the selection or the chain
    int32_t hidden;
    const char* text;  // non-null: a step with its own name
};

// One item as read from a step.
struct UndoItem {
    uint32_t type;
    uint32_t length;  // data bytes
    uint32_t* data;
};

// What an item type does. following is the tag word of the next item, for
// types that read the items after them. Either slot may be null.
struct UndoItemOps {
    // Backwards (undo) or forwards; all or nothing.
    StatusCode (*replay)(const UndoItem& item, const uint32_t* following, bool undo);
    // Releases what the item owns when its step is freed: redoSide for a step
    // that had been undone, else for a step in effect.
    void (*release)(const UndoItem& item, bool redoSide);
};

// Installed at core start-up, each by the module that owns the type. A type
// without ops replays as nothing. Installing the same ops again, or none to
// clear a type, is allowed; false, with the table unchanged, for a type out of
// range or one that holds other ops.
bool UndoInstallItem(uint32_t type, const UndoItemOps& ops);
// The items of objects: creation, deletion, hiding, showing and selection.
void UndoInstallObjectItems();

// Recording; all act on the current sketch.
// Null, and *cursor null, when memory runs out. The writer then pushes exactly
// the announced items at *cursor.
UndoRecord* UndoBegin(const UndoDescriptor& descriptor, int32_t itemCount, uint32_t dataBytes, uint32_t** cursor);
void UndoPushWord(uint32_t** cursor, uint32_t tag, uint32_t length);
// The bytes per object of an item of objects: 4, the object; 8 for the hidden
// and shown items, the object and the visibility it has on the other side of
// the step, which every replay swaps with the current one.
uint32_t UndoObjectEntryBytes(uint32_t type);
// An item of the type holding count objects of an update chain, in chain
// order; a hidden or shown item keeps each object's visibility now.
void UndoPushObjects(uint32_t** cursor, int32_t count, SketchObject* chain, uint32_t type);
// Links the step as the newest; with doNow it is replayed forwards at once, and
// when that fails the step is freed unapplied and the failure returned.
StatusCode UndoCommit(UndoRecord* record, bool doNow);
// A hiding or showing step is recorded before the change: with doNow its
// replay hides (by the user) or shows the objects, otherwise the caller
// changes them after recording.
StatusCode UndoRecordObjects(const UndoDescriptor& descriptor, SketchObject* chain, bool doNow);
StatusCode UndoRecordSingle(const UndoDescriptor& descriptor, SketchObject* object, bool doNow);
void UndoSetNewest(UndoRecord* record);
bool UndoIsModified(const Sketch* sketch);

// Replaying.
// 101 when there is no step; on failure the step is as it was before, or, when
// even that cannot be restored, the whole history is dropped and 100 returned.
StatusCode UndoReplay(bool undo);
StatusCode UndoApplyItem(bool undo, const UndoItem& item, const uint32_t* following);
UndoRecord* UndoStepToReplay(bool undo);
// The first item's tag word (after the header).
inline uint32_t* UndoItems(UndoRecord* record)
{
    return reinterpret_cast<uint32_t*>(record + 1);
}
inline const uint32_t* UndoItems(const UndoRecord* record)
{
    return reinterpret_cast<const uint32_t*>(record + 1);
}
// Reads the item at *cursor and moves past it; false at the end word.
bool UndoNextItem(const uint32_t** cursor, UndoItem* item);
void UndoSkipItems(const uint32_t** cursor, int32_t count);
void UndoFreeItem(const UndoItem& item, bool redoSide);
// The text of the Undo (kUndoMenuUndo) or Redo menu item into a 256-byte buffer.
void UndoMenuText(char* buffer, int32_t entry);
// The Undo and Redo commands, one step or all of them at most one step per
// 50 ms, showing each; 104 when the user stops a run with Escape.
StatusCode UndoRun(uint32_t flags);

// Releasing. bytesFreed may be null.
void UndoDiscardRedo(Sketch* sketch, uint32_t* bytesFreed);
// Frees *step and moves *step to its next (forward) or previous step.
void UndoFreeStep(UndoRecord** step, uint32_t* bytesFreed, bool forward, bool redoSide);
// Destroys the item's objects that are out of the sketch.
void UndoFreeObjects(const UndoItem& item);
// 0: every step; otherwise the oldest steps, then the undone steps from the last
// back, until that many bytes are freed.
void UndoDropHistory(Sketch* sketch, uint32_t bytesWanted);

// Objects.
void ObjTakeOut(SketchObject* object, int32_t event);
// Puts back after the object remembered in ringNext; 100, with the object still
// out, when it cannot be re-attached to its parents.
StatusCode UndoRestoreObject(SketchObject* object);
// Takes the object out with its dependents and, by its construction's cascade
// rule, its parents, appending each to the update chain from *head to *tail.
void ObjDeleteCascade(SketchObject* object, SketchObject** head, SketchObject** tail);
