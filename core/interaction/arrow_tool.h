// The mouse state machine: where every mouse event of a sketch view enters the
// core. The view converts its events to sketch pixels, makes its document's
// sketch current and calls the four entry points; they serve every tool kind.
// The arrows select by click, Shift-click and marquee, drag through drag
// planning and the drag engine, drag labels, plot-domain ends and picture
// handles, press buttons, make an intersection by clicking a crossing, rescale
// a coordinate system by its tick number and scroll with Alt. The text tool
// toggles labels and edits captions; construction and custom tools go to the
// tool engine. Between presses the same code sets the cursor kind and the
// status hint.
//
// Invariants: every press sets the pressed flag and every release clears it;
// a press while still pressed runs the release first. Objects are held by
// handle and checked at every step, so an object taken out (undo, delete,
// a button) or a sketch closed between press and release ends the state
// without touching freed records. The marquee's saved selection and its
// listener live exactly as long as state 5.
#pragma once

#include <cstdint>

#include "core/base/rect.h"

struct Sketch;

// The modifier byte of every event.
enum : uint8_t {
    kMouseShift = 0x03,        // both bits: 0x02 extends the selection, 0x01 is the tools' Shift
    kMouseRight = 0x04,
    kMouseDoubleClick = 0x08,
    kMouseAlt = 0x10,
};
using MouseMods = uint8_t;

enum ArrowState : int32_t {
    kArrowIdle = 0,
    kArrowPressed = 1,     // on an object, not yet dragging
    kArrowDragging = 2,
    kArrowButton = 3,
    kArrowLabel = 4,
    kArrowMarquee = 5,
    kArrowScroll = 6,
    kArrowPlotEnd = 7,
    kArrowPicture = 8,
    kArrowToolRun = 9,     // a construction or custom tool waits for its next given
};

// Cursor kinds besides those of the current tool module.
enum : int32_t {
    kCursorOverObject = 1,
    kCursorStretch = 2,
    kCursorOverButton = 3,
    kCursorRightEmpty = 4,
    kCursorRight = 5,
    kCursorTextLabel = 11,
    kCursorOverLabel = 12,
    kCursorTextEdit = 13,
    kCursorScrollReady = 14,
    kCursorScrolling = 15,
    kCursorRescaleX = 16,
    kCursorRescaleY = 17,
};

// Milliseconds a press may rest before it becomes a drag; pixels (more than
// this in x or y) that make it one.
inline constexpr int32_t kArrowDragDelay = 500;
inline constexpr int32_t kArrowDragSlop = 6;
// Construction tools track moves of at least this many pixels.
inline constexpr int32_t kArrowTrackStep = 7;

void ArrowMouseDown(MouseMods mods, IntPoint point);
// fromView: the event came from the view rather than the idle pass.
void ArrowMouseMove(MouseMods mods, IntPoint point, bool fromView);
void ArrowMouseUp(MouseMods mods, IntPoint point);
// In place of a second press.
void ArrowDoubleClick(MouseMods mods, IntPoint point);

// The state, and in *pressed (may be null) whether a press is in progress.
int32_t ArrowGetState(bool* pressed = nullptr);
// The tool engine's way into and out of state 9.
void ArrowSetState(int32_t state);
// The next move is never skipped as unchanged (after commands and keys).
void ArrowResetPoint();
// The sketch is about to close: a press in it ends here, touching none of its
// objects. Nothing for another sketch.
void ArrowSketchClosing(const Sketch* sketch);
