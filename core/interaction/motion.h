// The motion scheduler and the motion records it steps. Dragging and animation
// share one engine: once per frame of the sketch's motion task the scheduler
// steps every active motion, applies the current drag step and recomputes
// exactly the objects downstream of what moved, in sketch order, collecting
// one redraw rectangle. The objects to recompute form the recompute chain
// (linked through each object's motionNext, with its motionStatus), built once
// and reused until the sketch's structure changes or a motion starts or stops.
//
// Stops requested while a scheduler walk runs (a motion ending itself, a
// button stopping it) are deferred to the end of the outermost walk.
//
// The controllers themselves, their operation table and the interaction modes
// belong to the controller module; until it lands no controller is made, so
// the active lists stay empty.
#pragma once

#include <cstdint>

#include "core/base/clock.h"
#include "core/base/rect.h"

struct Sketch;
struct SketchObject;

enum : uint32_t {
    kModeCustomTool = 1,
    kModeAnimating = 2,
    kModePaused = 4,
    kModeTextEditing = 8,
};

extern uint32_t gModeFlags;

// Object motion statuses.
enum : uint8_t {
    kMotionStatusUntouched = 0,
    kMotionStatusOnDefinedness = 1,  // recompute; redraw only when its definedness changes
    kMotionStatusSomeParents = 2,
    kMotionStatusAllParents = 3,
    kMotionStatusTextDriver = 4,     // a drag driver whose class bears text
    kMotionStatusMovedDepends = 5,   // moved by a motion and depends on moving parents
    kMotionStatusDriver = 6,         // moved directly by a drag or a motion
    kMotionStatusValue = 7,          // moved by a value motion
    kMotionStatusValueText = 8,      // both 7 and a text-bearing drag driver
};

struct MotionController;

struct MotionState {
    int32_t chainStale;
    uint32_t structureSeen;  // the sketch's structure counter when the chain was built
    IntRect redraw;
    SketchObject* chain;
    MotionController* active;
    uint32_t tickCount;
    int32_t paused;
    int32_t snapWhileDragging;
    int32_t nesting;
    int32_t removalPending;
};

// Running motions in all sketches.
extern int32_t gRunningMotions;

void MotionStateInit(MotionState* state);

// One scheduler step of the current sketch: true when something moved, a drag
// runs, or the sketch is paused (its motion task keeps running).
int32_t MotionTick();
// Marks the current sketch's recompute chain to be built again.
void MotionMarkStale();
// Builds the recompute chain of the current sketch; forUndo keeps only what an
// undo record of a drag or motion needs.
void MotionBuildChain(bool forUndo);
// Unlinks the current sketch's recompute chain and clears its statuses.
void MotionClearChain();
// The object's motion status (kMotionStatusUntouched .. kMotionStatusValueText).
int32_t MotionObjectStatus(const SketchObject* object);

// Starts the controller and links it into the current sketch's active list;
// answers a status and sets started when it really started.
int32_t MotionStart(MotionController* controller, int32_t flag, bool* started);
void MotionStop(MotionController* controller);
// Flags: 1 re-selects the moved objects, 2 stops only the selection's motions.
// A drag of the current sketch ends first.
void MotionStopAll(int32_t flags);
void MotionStopAllDocuments();
// Stops what moves the object; a drag that moves it or recomputes it ends first
// (the object is about to leave the sketch or change).
void MotionStopForObject(SketchObject* object, int32_t otherKinds, int32_t valueKinds);
void MotionStopOwnedBy(SketchObject* button);
// Suspends the current sketch's motions that move the object while a drag
// moves it; for a point on a path also those that move the drivers of its path.
void MotionSuspendFor(SketchObject* driver);
// Resumes every suspended motion of the current sketch.
void MotionResumeSuspended();
void MotionTogglePause();
// Makes the animating and paused modes agree with the new front sketch.
void MotionSyncState(Sketch* oldFront, Sketch* newFront);
// Makes controllers for the chain's objects, linked through their list link;
// null when none can be made.
MotionController* MotionBuildForObjects(SketchObject* chain);
// Command update handler 4 (of the form of every update handler): the
// parameter's high byte is the menu text, its low byte the execute index;
// answers whether the command is enabled: while animating and not paused, the
// stop command also while paused. With Shift the stop command stops all
// sketches, enabled while any sketch has running motions.
int32_t CmdUpdateMotion(int32_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                        int32_t* execArg);

// ---- The controller module (stand-ins until it lands).

// The common part of a controller; the type parts follow it.
struct MotionController {
    MotionController* listNext;  // temporary list
    SketchObject* ownerButton;
    int32_t changed;
    MotionController* nextActive;
    int32_t stopped;
    int32_t type;
    int32_t suspended;
    int32_t hasDeadline;
    Deadline deadline;
    SketchObject* object;
};

inline constexpr int32_t kMotionTypeCount = 6;
inline constexpr int32_t kMotionValue = 5;  // the type that runs a parameter's value

// One row per motion type; a null slot does nothing.
struct MotionOps {
    int32_t (*start)(MotionController* controller);
    void (*destroy)(MotionController* controller);
    void (*suspend)(MotionController* controller, int32_t on);
    int32_t (*step)(MotionController* controller);  // false ends the motion
    // The i-th object the motion moves; false past the last.
    bool (*enumerate)(MotionController* controller, int32_t i, SketchObject** object, int32_t* valueFlag);
};
extern const MotionOps kMotionOps[kMotionTypeCount];

// A new controller of the motion type for the object, or null; none is made yet.
MotionController* MotionNew(SketchObject* object, SketchObject* target, int32_t type, int32_t a, int32_t b);
void MotionEndModesExcept(uint32_t mask);
// Ends one interaction mode with the front sketch current.
void MotionEndMode(uint32_t mode);
// The lowest and highest speed of the selected (or all) motions in range;
// false when no motion has a speed.
bool MotionSpeedRange(bool selectedOnly, double range[2], bool* hasPath);
