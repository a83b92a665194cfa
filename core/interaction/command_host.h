// The host and platform services that the command layer calls: the items bound
// to command records, the bars whose visibility the command texts follow, and
// the front document's write protection. The platform layer defines them; the
// core only calls them.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/base/status.h"

// Brings the record's user-interface item up to date; textChanged tells whether
// the text or its form must be set again. Answers the item's update result.
int32_t UpdateMenuItem(uint16_t record, int32_t textIndex, int32_t textForm, int32_t oldForm, int32_t enabled,
                       bool textChanged);
// Item index 0..7 of the motion controller bar has a new state (CmdMotionItem).
void UpdateMotionControllerItem(int32_t index);
bool HostIsToolboxVisible();
// hide nonzero hides the toolbox; nothing when it already is so.
void HostShowToolbox(int32_t hide);
bool HostIsMotionControllerVisible();
// As HostShowToolbox, for the motion controller bar.
void HostShowMotionController(int32_t hide);
// Whether a menu record is registered for Show/Hide Motion Controller.
bool HostFindMotionControllerCommand();
bool HostIsTextPaletteVisible();
// Shows (nonzero) or hides the text palette; its previous visibility.
int32_t HostShowTextPalette(int32_t show);
bool IsScriptViewVisible();
// Shows (1) or hides (0) the Script View bar unless it already is so.
void ShowScriptView(int32_t show);
bool HostCurrentDocReadOnly();
// Refreshes the status line from the core's tip: queued as an idle task of
// priority 5 with now 0, at once otherwise.
void StartOrStopStatusIdleTask(int32_t now);
// The toolbox shows the palette's selection; 1 when there is a toolbox to show it.
int32_t HostSyncToolboxTool();
// The speed range {low, high} as the motion controller shows it, in a shared
// text buffer valid until the next call.
const char* FormatFixed(const double range[2]);

// The context menu of the commands offered for the sketch background or an
// object, at the pointer; the chosen command runs as a menu choice would.
void ShowAllCommandsPopup(IntPoint point, bool onBackground, bool onObject);

// Asks for the name of a new custom tool, proposing the first "Tool #n" the
// list does not bear, until the user cancels (false) or gives a name no tool
// of the list has (true); at most capacity - 1 characters go into name.
struct ToolList;
bool NameNewTool(const ToolList* list, char* name, int32_t capacity);

// Framework commands of the main frame that the file, print and About commands hand on.
enum : int32_t {
    kFrameCommandNew = 57600,
    kFrameCommandOpen = 57601,
    kFrameCommandClose = 57602,
    kFrameCommandSave = 57603,
    kFrameCommandSaveAs = 57604,
    kFrameCommandPrintSetup = 57606,
    kFrameCommandPrint = 57607,
    kFrameCommandPrintPreview = 57609,
    kFrameCommandAbout = 57664,
};
// Hands the framework command to the main frame, as its menu would.
StatusCode HostForwardFrameCommand(int32_t command);
