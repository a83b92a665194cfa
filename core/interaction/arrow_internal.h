// What the parts of the mouse state machine share: its one context and the
// steps each part offers the others. Not for use outside the state machine
// and its tests.
#pragma once

#include <cstdint>

#include "core/base/clock.h"
#include "core/base/list.h"
#include "core/base/rect.h"
#include "core/model/sketch_listeners.h"
#include "core/interaction/arrow_tool.h"

struct Sketch;
struct SketchObject;

// Repeat-attempt codes: a refused action alerts only when tried twice in a row.
enum : int32_t {
    kAttemptMergedText = 1,
    kAttemptFixedUnit = 2,
    kAttemptFixedText = 3,
};

// The last hover key besides the point, which is the context's point.
struct HoverKey {
    MouseMods mods;
    uint32_t tick;
    int32_t toolKind;
    bool operator==(const HoverKey&) const = default;
};

// The click a double click may follow; objects by handle.
struct ClickMemory {
    const Sketch* sketch;
    int32_t toolKind;
    uint32_t structure;
    uint32_t a;
    uint32_t b;
    bool label;
};

struct ArrowContext {
    int32_t state;
    bool pressed;
    const Sketch* pressSketch;  // compared, never followed
    IntPoint point;
    IntPoint pressPoint;
    uint32_t pressObject;  // the button (state 3) or the label's owner (state 4)
    Deadline deadline;
    bool extend;       // state 1: Shift at the press
    IntRect marquee;   // state 5
    uint32_t hitObject;
    uint32_t topSelected;
    ListHandle savedSelection;  // state 5: the selection at the press
    SkListener listener;        // state 5: draws the marquee
    bool listenerOn;
    uint32_t rescaleAxis;
    int32_t savedState;  // state 6
    IntPoint scrollOrigin;
    HoverKey hover;
    int32_t attempt;
    int32_t previousAttempt;
    bool toolPressed;
    IntPoint toolTrackPoint;
    IntPoint toolPressPoint;
    ClickMemory click;
    bool doubleConsumed;
    bool editorPressed;  // the press went to the open text editor
};

extern ArrowContext gArrow;

// The listed object of a handle, or null when it has gone.
SketchObject* ArrowObject(uint32_t handle);
uint32_t ArrowHandle(const SketchObject* object);
bool ArrowIsToolKind(int32_t kind);
void ArrowRememberClick(const SketchObject* a, const SketchObject* b, bool label);
void ArrowForgetClick();
void ArrowMarqueeSelect();
void ArrowToolTrack(MouseMods mods, IntPoint point);

// The hover step of state 0: cursor kind and status hint.
void ArrowHoverStep(MouseMods mods, IntPoint point);
// Installs the object tip provider.
void ArrowSetHoverTip(const SketchObject* object, bool selectedDiffers, bool intersection);

void ArrowTextToolPress(IntPoint point, bool isDouble);
void ArrowTextEditorClick(IntPoint point, MouseMods mods);
// Whether the point lies in the open editor's box widened by 4 and 2 pixels.
bool ArrowInEditorBox(IntPoint point);
