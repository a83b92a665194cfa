// The undo log: every change is recorded as one step of tagged 32-bit items in
// the current sketch's chain. Stands in for the undo module: steps are written,
// committed and freed as that module specifies, but replaying is not here yet,
// so a step committed with doNow only becomes the newest (its writer has made
// the change already) and no step is ever undone.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct Sketch;
struct SketchObject;

struct UndoRecord {
    UndoRecord* next;
    UndoRecord* previous;
    uint16_t verb;  // string list 8; bit 15 adds " Hidden"
    int16_t name;   // string list 0 entry, -2 none
    uint32_t bytes;
    // Then the items: a tag word (tag << 24 | byte count), the data, and the end word.
};

struct UndoDescriptor {
    int32_t verb;
    int32_t name;  // -1: derived from the objects
    int32_t hidden;
    const char* text;
};

enum : uint32_t {
    kUndoItemCreated = 1,
    kUndoItemDeleted = 2,
    kUndoItemHidden = 9,
    kUndoItemShown = 10,
    kUndoItemSelection = 26,
    kUndoEndWord = 0x1C000000,
};

enum : int32_t {
    kUndoVerbConstruct = 1,
    kUndoVerbHide = 9,
    kUndoVerbShow = 10,
};

// The items of a step, starting with the first item's tag word.
uint32_t* UndoItems(UndoRecord* record);

UndoRecord* UndoBegin(const UndoDescriptor& descriptor, int32_t itemCount, uint32_t dataBytes, uint32_t** cursor);
void UndoPushWord(uint32_t** cursor, uint32_t tag, uint32_t length);
// An item of the type holding the handles of the objects of an update chain.
void UndoPushObjects(uint32_t** cursor, int32_t count, SketchObject* chain, uint32_t type);
void UndoCommit(UndoRecord* record, bool doNow);
StatusCode UndoRecordObjects(const UndoDescriptor& descriptor, SketchObject* chain, bool doNow);
void UndoDiscardRedo(Sketch* sketch, uint32_t* bytesFreed);
void UndoDropHistory(Sketch* sketch, uint32_t bytesWanted);
