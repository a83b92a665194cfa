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
// The controllers themselves, their nine-slot operation table and the
// interaction modes are the controller module's (motion_controllers.cpp).
#pragma once

#include <cstdint>

#include "core/base/clock.h"
#include "core/base/geom.h"
#include "core/base/list.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/model/motion_state.h"
#include "core/model/object.h"
#include "core/model/walk.h"

struct Sketch;
struct SketchObject;


// One scheduler step of the current sketch: true when something moved or the
// sketch is paused (its motion task keeps running). A drag whose mouse has not
// moved since the last step lets the task end; its next position starts it.
int32_t MotionTick();
// Marks the current sketch's recompute chain to be built again.
void MotionMarkStale();
// Builds the recompute chain of the current sketch; forUndo keeps only what an
// undo record of a drag or motion needs.
void MotionBuildChain(bool forUndo);
// Builds it again only when it was marked stale or the sketch's structure
// changed since it was built.
void MotionUpdateChain();
// Unlinks the current sketch's recompute chain and clears its statuses.
void MotionClearChain();
// The object's motion status (kMotionStatusUntouched .. kMotionStatusValueText).
int32_t MotionObjectStatus(const SketchObject* object);

// Visits the chain in order with each object's status: from its kept steps,
// asking for the records ahead, or along the links without memory for them.
// The visit may unlink the object.
template <typename Visit>
void MotionForEachStep(const MotionState& s, Visit visit)
{
    if (s.stepCount == 0) {
        for (SketchObject* o = s.chain; o;) {
            SketchObject* next = o->detail->motionNext;
            visit(o, o->detail->motionStatus);
            o = next;
        }
        return;
    }
    for (uint32_t i = 0; i < s.stepCount; ++i) {
        if (i + kObjFetchAhead < s.stepCount)
            ObjFetchRecord(s.stepObjects[i + kObjFetchAhead]);
        visit(s.stepObjects[i], s.stepStatuses[i]);
    }
}

// Starts the controller and links it into the current sketch's active list;
// answers a status and sets started when it really started.
int32_t MotionStart(MotionController* controller, int32_t flag, bool* started);
// Bracket the starts of a batch of motions, which then find the motions they
// replace without looking through every active one.
void MotionBeginStarts();
void MotionEndStarts();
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
// ---- Controllers: one running animation or movement of one object.

inline constexpr int32_t kMotionTypeCount = 6;

enum : int32_t {
    kMotionAlongPath = 0,
    kMotionRandomWalk = 1,
    kMotionRandomPlaces = 2,
    kMotionUnitLength = 3,
    kMotionToDestination = 4,
    kMotionValue = 5,  // the type that runs a parameter's value
};

// Flags of a path motion (type 0): the end mode in the low bits (kPathEndByPath:
// bounce on a path with ends, loop on a closed one) and the direction.
enum : int32_t {
    kPathEndLoop = 0,
    kPathEndBounce = 1,
    kPathEndOnceRound = 2,
    kPathEndOnceAcross = 3,
    kPathEndByPath = 4,
    kMotionEndMask = 0xFF,
    kMotionReversed = 0x100,
};
// Flags of a random walk or random places: one step only.
inline constexpr int32_t kMotionOneStep = 2;
// Destination kinds of a movement (its flags).
enum : int32_t {
    kDestOnce = 0,    // takes the destination point's position once
    kDestFixed = 1,   // fixed coordinates (the arg of MotionNew, a RealPoint)
    kDestFollow = 2,  // follows a destination point that moves
};
// Direction modes of a value (and of the motion records of buttons).
enum : int32_t {
    kValueForward = 0,
    kValueBackward = 1,
    kValueBidirectional = 2,
    kValueRandom = 3,
};
// End modes of a value motion.
enum : int32_t {
    kValueWrap = 0,
    kValueBounce = 1,
    kValueOnce = 2,
};
// Motion controller command codes.
enum : int32_t {
    kMotionCmdAnimate = 0,
    kMotionCmdStop = 1,
    kMotionCmdPause = 2,
    kMotionCmdFaster = 3,
    kMotionCmdSlower = 4,
    kMotionCmdReverse = 7,
};

// Start statuses.
inline constexpr StatusCode kStatusPathUndefined = 102;
inline constexpr StatusCode kStatusParamUnusable = 103;
inline constexpr StatusCode kStatusDestinationUndefined = 106;
inline constexpr StatusCode kStatusNothingToMove = 107;

struct PathInterface;
struct DragMove;

struct MotionAlongPathPart {
    double speed;
    SketchObject* path;
    const PathInterface* iface;
    int32_t onThisPath;  // the moved point is a point on this path
    double t0, t1;
    double current;
    double step;
    double target;
    double travelled;  // once round: how far it went
    int32_t endMode;
    int32_t reversed;
    int32_t pathCount;  // the path's recompute count at the last step computation
};

struct MotionRandomWalkPart {
    double speed;
    double heading;
    int32_t continues;
};

struct MotionRandomPlacesPart {
    double speed;
    SketchObject* path;
    const PathInterface* iface;
    int32_t onThisPath;
    double start, length;
    int32_t intervalMs;  // 0: every frame
    Deadline jump;
    int32_t continues;
};

struct MotionUnitLengthPart {
    double speed;  // change of the unit length per frame
    double low, high;
};

struct MotionDestinationPart {
    SketchObject* destination;  // null once its position was taken
    RealPoint at;
    int32_t destKind;  // 0 take the point's position once, 1 fixed, 2 follow the point
    double speed;      // 0 instant
    double progress, perFrame;
    RealPoint delta;
    RealPoint from;     // the position the current straight leg began at
    int32_t recompute;  // the step must be computed again
    int32_t destCount;  // the destination's recompute count at the last computation
    DragMove* plan;     // drivers of an object that is not a free point
    RealPoint moved;    // the translation applied to the plan so far
    int32_t instant;
    // A point on a path moves along it.
    SketchObject* path;
    int32_t pathCount;
    double t, tTarget, tPerFrame, range[2];
};

struct MotionValuePart {
    double speed;
    int32_t continuous;
    double step;      // per frame or per event
    double baseStep;
    int32_t intervalMs;
    int32_t baseIntervalMs;
    Deadline event;
    double min, max;
    double target;
    double travelled;
    int32_t endMode;  // 0 wrap, 1 bounce, 2 once
    int32_t reversed;
    int32_t random;
    int32_t firstStep;
    int32_t kind;  // kKindAngleParameter, kKindDistanceParameter or 0
    int32_t unit;  // the sketch's unit of that kind at set-up
};

struct MotionController {
    MotionController* listNext;  // temporary list
    SketchObject* ownerButton;
    int32_t changed;
    MotionController* nextActive;
    MotionController* prevActive;  // null for the first active one
    int32_t stopped;
    int32_t type;
    int32_t suspended;
    int32_t hasDeadline;
    Deadline deadline;
    SketchObject* object;
    union {
        MotionAlongPathPart path;
        MotionRandomWalkPart walk;
        MotionRandomPlacesPart places;
        MotionUnitLengthPart unit;
        MotionDestinationPart dest;
        MotionValuePart value;
    };
};

// What type 5 is set up from (the arg of MotionNew for a value motion; null
// takes the parameter's own animation settings).
struct MotionValueInit {
    double min, max, amount, duration;
    int32_t continuous, once, mode, kind;
};

// One row per motion type; a null slot does nothing.
struct MotionOps {
    void (*init)(MotionController* controller, SketchObject* other, int32_t flags, const void* arg, double speed);
    StatusCode (*start)(MotionController* controller);
    void (*setSpeed)(MotionController* controller, double speed, bool relative);
    void (*reverse)(MotionController* controller);
    void (*destroy)(MotionController* controller);
    void (*suspend)(MotionController* controller, int32_t on);
    int32_t (*step)(MotionController* controller);  // false ends the motion
    // The i-th object the motion moves; false past the last.
    bool (*enumerate)(MotionController* controller, int32_t i, SketchObject** object, int32_t* valueFlag);
    bool (*involves)(const MotionController* controller, const SketchObject* object);
};
extern const MotionOps kMotionOps[kMotionTypeCount];

// The preferences' speed unit u; new motions run at 3u, every speed is held
// within [0.00003u, 30000u].
double MotionSpeedUnit();
double MotionClampSpeed(double speed);

// A new controller of the type for the object, or null when memory runs out.
// other is the path or destination, flags and arg are the type's (end mode,
// destination kind, value set-up); speed 0 or below takes 3u, except for a
// movement, where 0 is instant.
MotionController* MotionNew(SketchObject* object, SketchObject* other, int32_t type, int32_t flags, const void* arg,
                            double speed);
void MotionEndModesExcept(uint32_t mask);
// Ends one interaction mode with the front sketch current.
void MotionEndMode(uint32_t mode);
// The lowest and highest nonzero speed of the selected (or all) motions over
// 3u; false when no motion has a speed. hasPath: a path or open value motion.
bool MotionSpeedRange(bool selectedOnly, double range[2], bool* hasPath);
// Sets the listed motions' speed to speed x 3u, or with factor multiplies
// their speeds by it (faster, slower).
void MotionScaleSpeed(double speed, bool selectedOnly, bool factor);
void MotionReverse(bool selectedOnly);
// Motion controller commands: 0 animate, 1 stop, 2 pause or resume, 3 faster,
// 4 slower, 7 reverse.
void MotionCommand(int32_t code);
// The shown, defined objects the active motions move, as a new list (0 none).
ListHandle MotionListMoving();
void MotionShowController(bool show);
// Starts each controller of the built list (owned by the button, or none);
// anyNew tells whether an object that was not moving now moves. A path
// that is not defined yet is no failure.
StatusCode MotionStartBuilt(MotionController* made, SketchObject* ownerButton, bool* anyNew);
// The Animate command on the selection: starts its motions and records one
// undo step when anything new moves.
StatusCode MotionAnimateSelection();
// Makes the button's movements: pairs of object and destination point;
// speed index 0..2 slow, medium, fast, 3 instant.
StatusCode MotionStartMovement(SketchObject* const* pairs, int32_t pairCount, int32_t speedIndex,
                               SketchObject* ownerButton);
