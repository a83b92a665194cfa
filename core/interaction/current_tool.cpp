/*
 * Keeps the current tool in three globals (kind, custom tool's sketch, cursor) and ends or starts
 * runs of the tool engine as it changes. ToolSetKind and ToolActivateCustom end the old modes and
 * store the new state; ToolUsable then starts a run from the globals, so they must be set before
 * it is called. Select All reads the kind through a table when asked, which is why both switches
 * mark its bucket dirty. CmdMarkSelection works apart from this: it walks the current sketch's
 * selection and moves objects into mark slots from a starting slot on.
 */
#include "core/interaction/current_tool.h"

#include <iterator>

#include "core/geometry/coord_system.h"
#include "core/geometry/marks.h"
#include "core/geometry/transform_dialogs.h"
#include "core/interaction/commands.h"
#include "core/interaction/motion.h"
#include "core/interaction/selection_analysis.h"
#include "core/interaction/palette.h"
#include "core/interaction/status_tips.h"
#include "core/interaction/tool_use.h"
#include "core/model/kind_table.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"

int32_t gToolKind = kToolTranslate;
Sketch* gCurrentToolSketch = nullptr;
int32_t gCursorKind = kCursorArrow;

namespace {

constexpr int32_t kBucketSelectAll = 10;
constexpr int32_t kExecSelectAll = 23;

// Per tool kind 0..13.
constexpr SelectAllForm kSelectAllForms[kToolKindCount] = {
    {85, kKindObject}, {85, kKindObject}, {85, kKindObject}, {85, kKindObject},
    {86, 4},   // "Select &All Points"
    {90, 22},  // "Select &All Circles"
    {87, 14},  // "Select &All Segments"
    {88, 13},  // "Select &All Rays"
    {89, 12},  // "Select &All Lines"
    {85, kKindObject},
    {91, 17},  // "Select &All Text"
    {85, kKindObject}, {85, kKindObject}, {85, kKindObject},
};
static_assert(std::size(kSelectAllForms) == kToolKindCount);
// Spot checks that the entries still line up with the tool kinds: index 5 must be circles, index
// 10 text.
static_assert(kSelectAllForms[kToolCompass].kind == 22 && kSelectAllForms[kToolText].text == 91);

bool IsArrow(int32_t kind)
{
    return kind >= kToolTranslate && kind <= kToolDilate;
}

bool IsConstructionTool(int32_t kind)
{
    return kind >= kToolPoint && kind <= kToolLine;
}

void EndModes(uint32_t modes)
{
    for (uint32_t mode : {kModeCustomTool, kModeTextEditing})
        if ((modes & mode) && (gModeFlags & mode))
            MotionEndMode(mode);
}

// A run of the tool engine ends when the tool changes, also while the
// custom-tool mode is not set for it.
void EndToolUse()
{
    EndModes(kModeCustomTool);
    ToolUseEnd(kStatusOk, false, false);
}

}  // namespace

bool ToolSetKind(int32_t kind)
{
    EndModes(kModeTextEditing);
    EndToolUse();
    gToolKind = kind;
    gCurrentToolSketch = nullptr;
    CmdMarkDirty(kBucketSelectAll);
    if (IsArrow(kind)) {
        CmdShowSelectionTip();
        gCursorKind = kCursorArrow;
    } else {
        TipClearProvider(0);
        gCursorKind = kind == kToolText ? kCursorText : kCursorConstruct;
    }
    // The custom kind lies outside 4 to 8, so no run starts for it here; ToolActivateCustom does
    // that once the tool's sketch is set.
    return IsConstructionTool(kind) ? ToolUsable() : true;
}

// The tool engine starts a run of the current tool in the front sketch; a
// tool that cannot start there gives the toolbox its selection back.
bool ToolUsable()
{
    EndToolUse();
    // Unless the current sketch is also the front one nothing is started, yet the tool counts as
    // usable and stays chosen.
    if (!gCurrentSketch || gCurrentSketch != gFrontSketch)
        return true;
    StatusCode status = kStatusOk;
    if (gToolKind == kToolCustom)
        status = ToolUseStartCustom(gCurrentToolSketch);
    else if (IsConstructionTool(gToolKind))
        status = ToolUseStartBuiltin(gToolKind);
    // The selection given back may be a tool that cannot start either.
    static bool resyncing = false;
    if (StatusIsFailure(status) && !resyncing) {
        resyncing = true;
        PaletteSyncSelection();
        resyncing = false;
    }
    // status still belongs to the tool first asked for, so the result is false even if the resync
    // started another one.
    return !StatusIsFailure(status);
}

bool ToolActivateCustom(Sketch* toolSketch)
{
    TipClearProvider(0);
    CmdMarkDirty(kBucketSelectAll);
    EndModes(kModeTextEditing);
    gToolKind = kToolCustom;
    gCurrentToolSketch = toolSketch;
    gCursorKind = kCursorConstruct;
    return ToolUsable();
}

int32_t ArrowDragMode()
{
    if (gToolKind == kToolRotate)
        return 1;
    return gToolKind == kToolDilate ? 2 : 0;
}

SelectAllForm ToolSelectAllForm(int32_t toolKind)
{
    if (toolKind < 0 || toolKind >= kToolKindCount)
        return kSelectAllForms[0];
    return kSelectAllForms[toolKind];
}

bool CmdUpdateSelectAll(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    const SelectAllForm form = ToolSelectAllForm(gToolKind);
    *text = form.text;
    *state = 0;
    *execIndex = kExecSelectAll;
    *execArg = form.kind;
    return gFrontSketch != nullptr;
}

namespace {

StatusCode MarkCoordSystem()
{
    // The search reads the selection, so it has to come before SelClear. With no system found the
    // selection is cleared all the same.
    SketchObject* system = FindCoordinateSystem(gCurrentSketch->selection);
    SelClear();
    if (system)
        MarkSet(kMarkCoordSystem, system, true);
    for (int32_t bucket : {11, 1, 12})
        CmdMarkDirty(bucket);
    return kStatusOk;
}

}  // namespace

StatusCode CmdMarkSelection(int32_t slot)
{
    if (!gCurrentSketch || !gCurrentSketch->selection || slot < 0 || slot > kMarkLastSlot)
        return kStatusOk;
    if (slot == kMarkCoordSystem)
        return MarkCoordSystem();
    SketchObject* next = nullptr;
    for (SketchObject* o = gCurrentSketch->selection; o; o = next) {
        next = o->detail->nextSelected;
        // An object MarkSet turns down stays selected, and the next one is tried in the same slot.
        if (!MarkSet(slot, o, true))
            continue;
        SelRemove(o);
        // The two distance slots fill backwards: the first distance goes to the second slot and
        // the next one to the first slot. In mode 0 a lone distance is put in both.
        if (slot == kMarkSecondDistance) {
            if (XformGetTranslateMode() == 2)
                XformSetTranslateMode(0);
            if (XformGetTranslateMode() == 0)
                MarkSet(kMarkFirstDistance, o, false);
            slot = kMarkFirstDistance;
            continue;
        }
        if (MarkSlotIsGroupEnd(slot)) {
            if (slot == kMarkFirstDistance)
                XformSetTranslateMode(1);
            break;
        }
        ++slot;
    }
    return kStatusOk;
}
