#include "shell/shell_pending.h"

#include <cstring>
#include <span>

#include "core/base/long_operation.h"
#include "core/geometry/dib.h"
#include "core/geometry/curves.h"
#include "core/geometry/picture.h"
#include "core/model/clipboard_platform.h"
#include "core/model/dialog_host.h"
#include "core/model/document_host.h"
#include "core/model/draw.h"
#include "core/model/host_calls.h"
#include "core/data/startup.h"
#include "core/files/links.h"
#include "core/text/editor_platform.h"
#include "core/values/calculator.h"

#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/undo.h"
#include "shell/view.h"

// The drag engine's item of moved values and its verb "Translate".
static constexpr uint32_t kItemPointMoved = 18;  // the one type no module owns
static constexpr int32_t kVerbTranslate = 21;
static constexpr uint32_t kItemBytes = 4 + 2 * sizeof(double);

StatusCode ShellRecordPointMove(SketchObject* point, RealPoint from)
{
    const UndoDescriptor descriptor = {.verb = kVerbTranslate, .name = kUndoNameNone, .hidden = 0, .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* step = UndoBegin(descriptor, 1, kItemBytes, &cursor);
    if (!step)
        return kStatusNoMemory;
    UndoPushWord(&cursor, kItemPointMoved, kItemBytes);
    *cursor++ = point->handle;
    std::memcpy(cursor, &from, sizeof from);
    return UndoCommit(step, false);
}

static StatusCode SwapPosition(const UndoItem& item, const uint32_t*, bool)
{
    SketchObject* point = item.length >= kItemBytes ? ObjFromHandle(item.data[0]) : nullptr;
    if (!point)
        return kStatusOk;
    RealPoint stored{};
    std::memcpy(&stored, item.data + 1, sizeof stored);
    const RealPoint current = PointPosition(point);
    std::memcpy(item.data + 1, &current, sizeof current);
    ViewMovePoint(point, stored);
    return kStatusOk;
}

void ShellInstallPendingItems()
{
    UndoInstallItem(kItemPointMoved, {.replay = SwapPosition, .release = nullptr});
}

// Bitmaps cannot be read yet.
static constexpr uint32_t kNoBitmapError = 87;

// ---- Platform and dialog entries of modules not built yet, each answering as
// it would while its state is empty: no menus of the core's own, no long
// operations shown, no dialogs, no clipboard picture, no bitmaps.

int32_t BuildMenuBar(std::span<const uint8_t>)
{
    return 0;  // the shell's fixed menus stand in for the built ones
}

std::span<const uint8_t> MenuBuiltInStream()
{
    return {};
}

void AppendMenuItem(void*, int32_t, int32_t) {}

LongOperation* BeginLongOperation(uint16_t, int32_t, int32_t)
{
    return nullptr;
}

bool PollLongOperation(bool, LongOperation*)
{
    return true;
}

int32_t PollLongOperation(int32_t, LongOperation*)
{
    return 1;
}

void EndLongOperation(LongOperation*) {}

bool PollUserCancel(int32_t)
{
    return false;
}

void BeginMetafileGroup(GraphicsPort*, SketchObject*, const IntRect&) {}

void EndMetafileGroup(GraphicsPort*, SketchObject*) {}

void SetSketchScrollOrigin(IntPoint) {}

int32_t HostShowSymbolBar(int32_t)
{
    return 0;
}

bool RunCalculator(int32_t, int32_t)
{
    return false;
}

bool RunSketchDialog(int32_t, ControlField*, DialogChangeFn, int32_t, int32_t)
{
    return false;
}

bool PastePicture(PictureImage* image)
{
    *image = {};
    return false;
}

uint32_t PlatBitmapDescribe(const PlatBitmap*, BitmapDesc* desc)
{
    *desc = {};
    return kNoBitmapError;
}

uint32_t PlatBitmapGetDibBits(const PlatBitmap*, const PlatPalette*, int32_t, uint8_t*, std::span<uint8_t>)
{
    return kNoBitmapError;
}

// Traced points' layer holds their loci; traced straights' loci go below them.
int32_t PlatLocusLayerCategory(int32_t* category, int32_t)
{
    const int32_t old = *category;
    if (old == 10)
        *category = 6;
    else if (old == 6)
        *category = 3;
    return old;
}

void ScheduleToolFolderScan() {}

int32_t StartViewIdleTimer()
{
    return 1;
}

// The host's opener: nothing is opened until it lands, and there is no help folder.
bool OpenWithShell(const char*)
{
    return false;
}

char* GetHelpFolder()
{
    return nullptr;
}
