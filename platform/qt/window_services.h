// Host services over the shell's windows: the main window, the views of a
// sketch's document and their ports, the cursor in sketch coordinates, and
// the bars (toolbox, motion controller, symbol bar, text palette, Script View
// bar). Each forwards to what the shell registered in gHostShell and answers
// null, false or 0 when that is missing. The services the core declares
// (command_host.h, editor_platform.h, document_host.h, motion_platform.h,
// host_calls.h) are defined beside these.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "platform/qt/host_registry.h"

class QWidget;
struct GraphicsPort;
struct Sketch;

QWidget* GetMainWindowHandle();
// The active view of the sketch's document; null without one.
QWidget* GetSketchViewWindow(const Sketch* sketch);
GraphicsPort* GetSketchPort(const Sketch* sketch);
// The current sketch's active port; false when there is none.
bool GetCurrentSketchPort(GraphicsPort** port);
void HostInvalidateDocViews(void* doc, int32_t mode, int32_t redraw);
int32_t HostRefreshDocViews(void* doc, int32_t flag);
// The current sketch's document invalidates its views whole, flushes and
// resets them.
void HostInvalidateCurrentViews();
// The active view stores its visible area as the sketch's window; false
// without a document or view.
bool HostUpdateVisibleRect(void* doc);
void HostStepTraceFading(void* doc);
// What HostReleaseViewBuffers gives up: every view's trace buffer, or both
// buffers of the views whose window is not the port's.
enum : int32_t {
    kReleaseOtherWindows = 0,
    kReleaseTracesOnly = 1,
};
// True when something was freed.
bool HostReleaseViewBuffers(Sketch* sketch, int32_t mode, GraphicsPort* port);

// The cursor in the logical coordinates of the view it is over (a view of the
// front sketch's document, else that document's active view); with the
// Calculator active, in the client coordinates of its expression control.
// (0, 0) when there is no such window.
void HostCursorToSketch(IntPoint* point);

bool HostIsBarVisible(HostBar which);
// Shows (show true) or hides the bar unless it already is so; the previous
// visibility, false when the bar does not exist.
bool HostShowBar(HostBar which, bool show);
// Which picture the toolbox buttons show (HostSyncToolboxTool sets it from the
// palette's selection): 0..2 the arrows, 5..7 the straightedges, 3, 4, 9, 10
// the other top-level tools.
int32_t HostToolboxVariant();

// The text palette follows the current text style (the command refresh of
// its record); its controls are enabled or disabled with it.
void UpdateTextPaletteItem(bool enabled);

QWidget* GetScriptViewBar();
// Sets the Windows-1252 title of the bar and of the windows around it that
// carry it (a floating dock's frame).
void SetScriptViewTitle(const char* text);
