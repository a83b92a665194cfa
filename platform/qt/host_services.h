// Host services the shell and the core call: the idle step that drives the
// core's idle tasks and the screen flush, running a menu command slot,
// navigation keys and the arrow nudge, the status line, the one-line prompt,
// the progress window and the layout of resizable dialogs. They keep a few
// flags that guard against re-entry from the modal loops of boxes, menus and
// dialogs; everything else is reached through gHostShell.
//
// A service that calls back into the core makes the front sketch current for
// the call and restores the previous one afterwards.
#pragma once

#include <cstdint>
#include <span>

#include "core/interaction/command_host.h"

class QWidget;

// A message box that pauses the core's idle tasks is up.
extern int32_t gModalAlert;
// HostIdleStep is running.
extern int32_t gIdleStepBusy;
// The symbol bar is to come back when text editing resumes.
extern int32_t gSymbolBarWanted;
// The text palette is hiding itself.
extern int32_t gTextPaletteRepositioning;

// One idle step: Shift tracking, then (with a front sketch and the menus
// built) one paced pass of the core's idle tasks unless a modal alert is up,
// and the screen flush. True when the core wants more idle time. Called from
// inside itself it returns true at once and does nothing.
bool HostIdleStep(uint32_t idleCount);

// Runs the command bound to a run-time menu slot (the window id plus 0x7000,
// taken as 16 bits) under the front sketch, when its record is enabled.
void HostRunCommandSlot(uint32_t slot);

// Virtual-key codes of the navigation keys.
enum : int32_t {
    kVkBack = 8,
    kVkReturn = 13,
    kVkEscape = 27,
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkDelete = 46,
};

// The core's key code for a navigation key with the modifiers; 0 when the key
// is not one, Ctrl is held, or Alt is held with a key that is not an arrow.
int32_t NavigationKeyCode(int32_t virtualKey, bool ctrl, bool alt);
// Runs a navigation key under the front sketch; whether the core handled it.
bool HandleNavigationKey(int32_t virtualKey);
// The virtual key of a Qt key that can be a navigation key; 0 for any other.
int32_t NavigationVirtualKey(int qtKey);

// Starts tracking which arrow keys are held (Qt has no asynchronous key
// state); the idle driver's start calls it. Repeated calls do nothing.
void HostWatchArrowKeys();

// Shows the Windows-1252 text (empty for null) in the status line.
void HostSetStatusText(const char* text);

// Runs the one-line prompt; the edited text is copied back into text, within
// capacity bytes, whatever the answer. True on OK.
bool HostPromptText(const char* caption, const char* label, char* text, int32_t capacity);

// The progress window of a long operation; window is null when it could not
// be made. While it is up the main window is disabled and the wait cursor shown.
void ProgressOpenWindow(void** window, const char* caption, int32_t range, bool cancellable);
// Moves the bar, then lets pending events run.
void ProgressStep(void* window, int32_t position);
void ProgressCloseWindow(void* window);

// Anchor flags of HostLayoutDialogControls.
enum : uint16_t {
    kAnchorStretchWidth = 0x01,
    kAnchorMoveRight = 0x02,
    kAnchorCentreX = 0x04,
    kAnchorStretchHeight = 0x10,
    kAnchorMoveBottom = 0x20,
    kAnchorCentreY = 0x40,
    kAnchorUpperGroup = 0x80,
    kAnchorLowerGroup = 0x100,
};

// {control id, flags, minimum height}; a table ends with control id 0.
struct LayoutAnchor {
    uint16_t id;
    uint16_t flags;
    uint16_t minHeight;
};

struct LayoutSize {
    int32_t width;
    int32_t height;
};

struct LayoutRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The rectangles of the anchors' controls (client coordinates) after the
// client area went from lastSize to width x height; rects has one entry per
// anchor before the terminator, and an entry of a control that does not exist
// is null and stays so. lastSize becomes the new size.
void LayoutAnchoredRects(const LayoutAnchor* anchors, std::span<LayoutRect*> rects, LayoutSize* lastSize,
                         int32_t width, int32_t height);
// Moves the controls of the window (found by their control ids) as
// LayoutAnchoredRects says. Nothing when anchors is null.
void HostLayoutDialogControls(QWidget* window, const LayoutAnchor* anchors, LayoutSize* lastSize, int32_t width,
                              int32_t height);

// The dynamic property that holds a control's numeric id.
inline constexpr char kControlIdProperty[] = "controlId";
// The window's child control with that id; null when there is none.
QWidget* FindControlById(QWidget* window, int32_t id);
