#include "shell/shell_pending.h"

#include <cstring>
#include <span>

#include "core/geometry/dib.h"
#include "core/model/document_host.h"
#include "core/model/host_calls.h"
#include "core/files/links.h"
#include "core/text/editor_platform.h"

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
// it would while its state is empty: no bitmaps.

uint32_t PlatBitmapDescribe(const PlatBitmap*, BitmapDesc* desc)
{
    *desc = {};
    return kNoBitmapError;
}

uint32_t PlatBitmapGetDibBits(const PlatBitmap*, const PlatPalette*, int32_t, uint8_t*, std::span<uint8_t>)
{
    return kNoBitmapError;
}

// No help folder is known until the shell document's services exist.
char* GetHelpFolder()
{
    return nullptr;
}

