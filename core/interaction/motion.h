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
