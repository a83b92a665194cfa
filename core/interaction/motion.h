// Interaction modes and motions. Stands in for the motion engine: no motion
// ever runs and no mode is entered, so stopping and ending have nothing to do.
#pragma once

#include <cstdint>

struct Sketch;
struct SketchObject;

enum : uint32_t {
    kModeCustomTool = 1,
    kModeAnimating = 2,
    kModePaused = 4,
    kModeTextEditing = 8,
};

extern uint32_t gModeFlags;

struct MotionState {
    void* active;  // running motion controllers
    int32_t frameCount;
};

void MotionStateInit(MotionState* state);
void MotionStopForObject(SketchObject* object, int32_t stopOther, int32_t stopValue);
void MotionEndModesExcept(uint32_t mask);
void MotionSyncState(Sketch* oldFront, Sketch* newFront);
// One step of every active motion of the current sketch; non-zero while motions remain.
int32_t MotionTick();
// Stops the selected (flag 2) or all motions of the current sketch, re-selecting
// their objects with flag 1.
void MotionStopAll(int32_t flags);

struct MotionController;
inline constexpr int32_t kMotionValue = 5;
// A new controller of the motion type for the object, or null; none is made
// while the engine stands in.
MotionController* MotionNew(SketchObject* object, SketchObject* target, int32_t type, int32_t a, int32_t b);
// Starts the controller and links it into the sketch's active list; answers a
// status and sets started when it really started.
int32_t MotionStart(MotionController* controller, int32_t flag, bool* started);

// Ends one interaction mode with the front sketch current; no mode is entered
// while the engine stands in, so there is nothing to end.
void MotionEndMode(uint32_t mode);
// Running motions in all sketches; none while the engine stands in.
extern int32_t gRunningMotions;
// Brings the recompute chain and the objects' motion status up to date;
// nothing moves while the engine stands in.
void MotionBuildChain(int32_t forUndo);
// The object's motion status (0 untouched .. 8); 0 while nothing moves.
int32_t MotionObjectStatus(const SketchObject* object);
// The lowest and highest speed of the selected (or all) motions in range;
// false when no motion has a speed, as while none runs.
bool MotionSpeedRange(bool selectedOnly, double range[2], bool* hasPath);
