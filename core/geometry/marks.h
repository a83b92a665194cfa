// Marks: the objects the user has marked as the parameters of transformations
// (centre, mirror, vector, angle, ratio, distances) and the coordinate system
// that plots and analytic measures use. Every sketch keeps one table of 27
// entries: slots 0 to 20 hold {object, state}, entries 21 to 26 count the
// objects that carry counted flag 21 to 26 (in their state word).
//
// Slots form groups (kMarkSlotDefs): a multi-slot group has a head that holds
// no object of its own; it shows its first member's object when every member
// is present, and the lowest state of its members. Setting a member slot before
// the group's last slot leaves the group as it is; setting the last slot brings
// the head up to date. A group with a member deleted for good is dropped whole.
//
// An object's markFlags word carries counted flag n in bit n - 21 and, in bit
// 15, whether some slot (a head included) refers to it; an object with a clear
// word is in no slot, so a deleted object is never left behind in the table.
#pragma once

#include <cstdint>
#include <span>

#include "core/model/mark_slot.h"

struct SketchObject;

inline constexpr int32_t kMarkLastSlot = 20;
inline constexpr int32_t kMarkFirstFlag = 21;

enum MarkState : int32_t {
    kMarkEmpty = 0,
    kMarkOutForUndo = 1,  // taken out by undo, a cascade or a graph edit
    kMarkOutForRedo = 2,  // taken out by redo or a graph merge
    kMarkPresent = 3,
};

enum : int32_t {
    kMarkCenter = 0,
    kMarkMirror = 1,
    kMarkVector = 2,
    kMarkAngle = 5,
    kMarkAngleVertex = 7,
    kMarkAngleMeasure = 9,
    kMarkRatioMeasure = 10,
    kMarkSegmentRatio = 11,
    kMarkPointRatio = 14,
    kMarkPointRatioCommon = 17,
    kMarkFirstDistance = 18,
    kMarkSecondDistance = 19,
    kMarkCoordSystem = 20,
};

// Group flags of a slot.
enum : uint32_t {
    kMarkGroupFirst = 0x1,
    kMarkGroupMember = 0x2,
    kMarkGroupLast = 0x4,
    kMarkFamilyAngle = 0x8,
    kMarkFamilyRatio = 0x10,
};

inline constexpr uint16_t kMarkHoldsBit = 0x8000;

struct MarkSlotDef {
    int32_t kind;  // required object kind; 0 any
    uint32_t flags;
};

extern const MarkSlotDef kMarkSlotDefs[kMarkLastSlot + 1];

// n >= 21: sets counted flag n (counted once per object); 1. n <= 20: 0 when the
// object is not of the slot's kind, else installs it and answers 1.
int32_t MarkSet(int32_t n, SketchObject* object, bool animate);
// Empties slot n, or clears counted flag n of the object, without group update
// or notification.
void MarkClear(MarkSlot* table, int32_t n, SketchObject* object);
void MarkClearSlot(int32_t n);
using MarkHolderFn = int32_t (*)(SketchObject* object, void* data);
// The last result; 0 when no object holds the slot or flag.
int32_t MarkForEachHolder(int32_t n, MarkHolderFn function, void* data);
bool MarkHasFlag(int32_t n, const SketchObject* object);
// n <= 20: 1 when the slot refers to an object in any state; n >= 21: the count.
int32_t MarkSlotUsed(int32_t n);
bool MarkSlotIsGroupEnd(int32_t n);
bool MarkGroupComplete(int32_t n);
// Keeps the table consistent when the object leaves or rejoins the sketch.
void MarkOnObjectEvent(SketchObject* object, int32_t event);

// The coordinate system to use, or null; *created (may be null) tells whether
// one was shown or made.
SketchObject* MarkFindCoordSystem(int32_t gridType, bool create, int32_t* created);
SketchObject* MarkFindCoordSystemEx(int32_t gridType, bool create, int32_t* created, bool skipMarked);
// use: 1 rotation, 2 dilation, 0 other. Null only when no point can be made.
SketchObject* MarkEnsureCenter(int32_t use);
SketchObject* MarkEnsureMirror();
// allowHidden: the highest visibility state accepted (0 shown, 1 hidden by the user).
SketchObject* MarkGroupPivot(int32_t slot, int32_t allowHidden);

// Platform entry: flashes the objects of the slot's group (null entries are skipped).
void FeedbackAnimateMark(std::span<SketchObject* const> objects, int32_t slot);
