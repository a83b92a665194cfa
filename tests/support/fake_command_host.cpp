/*
 * Serves the command layer's host calls from one global record. Requests are appended to lists or
 * counted, and visibility queries read flags that the test or the show calls set, so a show
 * followed by a query agrees. Nothing is cleared between tests unless FakeCommandHostReset runs.
 */
#include "fake_command_host.h"

#include <cstdio>

#include "core/interaction/command_host.h"
#include "core/interaction/tool_create.h"

FakeCommandHost gFakeCommandHost;

void FakeCommandHostReset()
{
    gFakeCommandHost = FakeCommandHost{};
}

int32_t UpdateMenuItem(uint16_t record, int32_t textIndex, int32_t textForm, int32_t oldForm, int32_t enabled,
                       bool textChanged)
{
    gFakeCommandHost.updates.push_back({record, textIndex, textForm, oldForm, enabled, textChanged});
    return 1;
}

void UpdateMotionControllerItem(int32_t index)
{
    gFakeCommandHost.motionItems.push_back(index);
}

bool HostIsToolboxVisible()
{
    return gFakeCommandHost.toolboxVisible;
}

bool HostIsMotionControllerVisible()
{
    return gFakeCommandHost.controllerVisible;
}

bool HostFindMotionControllerCommand()
{
    return gFakeCommandHost.controllerCommand;
}

// The argument means hide, so 0 shows the toolbox; ShowScriptView and HostShowTextPalette take the
// opposite sense.
void HostShowToolbox(int32_t hide)
{
    gFakeCommandHost.toolboxVisible = hide == 0;
}

void HostShowMotionController(int32_t hide)
{
    gFakeCommandHost.controllerVisible = hide == 0;
}

bool HostIsTextPaletteVisible()
{
    return gFakeCommandHost.textPaletteVisible;
}

bool IsScriptViewVisible()
{
    return gFakeCommandHost.scriptViewVisible;
}

void ShowScriptView(int32_t show)
{
    gFakeCommandHost.scriptViewVisible = show != 0;
}

// Returns the visibility from before the call, so a caller can put it back.
int32_t HostShowTextPalette(int32_t show)
{
    const bool was = gFakeCommandHost.textPaletteVisible;
    gFakeCommandHost.textPaletteVisible = show != 0;
    return was ? 1 : 0;
}

bool HostCurrentDocReadOnly()
{
    return gFakeCommandHost.readOnly;
}

// Formats only the first value, with one decimal: {3, 9} gives "3.0". The text sits in a static
// buffer that the next call overwrites.
const char* FormatFixed(const double range[2])
{
    static char text[64];
    std::snprintf(text, sizeof text, "%.1f", range[0]);
    return text;
}

// The proposal, as a user who accepts it would leave it.
bool NameNewTool(const ToolList* list, char* name, int32_t capacity)
{
    ToolDefaultName(list, name, capacity);
    return true;
}

int32_t HostSyncToolboxTool()
{
    ++gFakeCommandHost.toolboxSyncs;
    return 0;
}

StatusCode HostForwardFrameCommand(int32_t command)
{
    gFakeCommandHost.frameCommands.push_back(command);
    return kStatusOk;
}

void ShowAllCommandsPopup(IntPoint, bool onBackground, bool onObject)
{
    gFakeCommandHost.contextMenus.emplace_back(onBackground, onObject);
}

void StartOrStopStatusIdleTask(int32_t now)
{
    gFakeCommandHost.statusRefreshes.push_back(now);
}
