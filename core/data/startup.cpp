// Start-up keeps a record of the steps that took something, so that one undo
// path serves every failure: the steps are undone in reverse order of being
// taken. Steps that cannot fail (the string globals, the registrations) come
// after the last one that can.
#include "core/data/startup.h"

#include <cstdlib>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/base/text.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/function_plot.h"
#include "core/geometry/graph_commands.h"
#include "core/geometry/picture.h"
#include "core/interaction/commands.h"
#include "core/interaction/drag.h"
#include "core/interaction/status_tips.h"
#include "core/interaction/tool_create.h"
#include "core/interaction/tool_menu.h"
#include "core/model/draw.h"
#include "core/model/graph_edit.h"
#include "core/model/print_layout.h"
#include "core/model/undo.h"
#include "core/files/preferences.h"
#include "core/text/captions.h"
#include "core/text/merged_text.h"
#include "core/values/calc_commands.h"

QuitRequest gQuitRequest = {.pending = 0, .saveOnExit = 0, .value = 0};

namespace {

// What each module registers at start-up. Nothing here can fail.
constexpr void (*kModuleInstallers[])() = {
    UndoInstallObjectItems,
    CoordInstallUndoItems,
    GraphEditInstallUndoItems,
    CaptionInstallUndoItems,
    CaptionInstallMergeUndoItems,
    PlotInstallUndoItems,
    GraphInstallUndoItems,
    CalcInstallUndoItems,
    PictureInstallUndoItems,
    DragInstallUndoItems,
    TextLoadStringGlobals,
};

struct StartupUndo {
    bool streams = false;
    bool colors = false;
    bool memory = false;
    bool done = false;

    ~StartupUndo()
    {
        if (done)
            return;
        CmdPoolFree();
        if (colors)
            SetCustomColors(nullptr);
        if (streams)
            StreamShutdown();
        if (memory)
            MemFreeReserves();
    }
};

}  // namespace

bool CoreStartup(const char* prefOption, const char* configFolder)
{
    StartupUndo undo;
    MemInit(OutOfMemoryExit);
    undo.memory = true;
    // Without its reserves the core could not finish an operation that runs short.
    if (!gMemSmallReserve || !gMemLargeReserve)
        return false;
    if (!StreamInit())
        return false;
    undo.streams = true;
    CustomColorTable* colors = DefaultCustomColors();
    if (!colors)
        return false;
    SetCustomColors(colors);
    undo.colors = true;
    PrefChoosePath(prefOption, configFolder);
    PrefSetDefaults(&gPreferences);
    PrefLoad();
    if (!SetupUIMetrics() || !ToolInit())
        return false;
    TipInit();
    gQuitRequest.pending = 0;
    gQuitRequest.saveOnExit = 0;
    PrintComputeScale(nullptr, nullptr);
    ScheduleToolFolderScan();
    for (auto* install : kModuleInstallers)
        install();
    undo.done = true;
    return true;
}

void CoreShutdown()
{
    if (gQuitRequest.saveOnExit)
        PrefSave();
    CmdPoolFree();
    StreamShutdown();
    TipFree();
    SetCustomColors(nullptr);
    ToolMenuFreeFolderDocs();
    MemFreeReserves();
}

int32_t CoreRequestQuit(int32_t saveOnExit, int32_t value)
{
    gQuitRequest = {.pending = 1, .saveOnExit = saveOnExit, .value = value};
    return saveOnExit;
}

int32_t CoreQuitRequested(int32_t* saveOnExit, int32_t* value)
{
    if (!gQuitRequest.pending)
        return 0;
    *saveOnExit = gQuitRequest.saveOnExit;
    *value = gQuitRequest.value;
    return 1;
}

void CoreClearQuitRequest()
{
    gQuitRequest.pending = 0;
}

// The small reserve goes last, so while it is held the reserves are not spent.
static bool ReservesLeft()
{
    MemRetakeReserves();
    return gMemSmallReserve != nullptr;
}

void OutOfMemoryExit()
{
    if (ReservesLeft())
        return;
    ReportAlert(kStatusNoMemory, 1);
    if (ReservesLeft())
        return;
    // Running exit handlers could need the memory there is none of.
    std::_Exit(1);
}
