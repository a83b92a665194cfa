/*
 * Each typed character, inserted text or navigation key enters through KeyHandleChar,
 * KeyInsertText or KeyNavigate, which make the front sketch current and give an open text editor
 * first claim, apart from Escape. What the editor does not take goes on to the + and - steps,
 * deletion, toolbox cycling or the nudge. The nudge drives the drag engine itself: it begins a
 * drag, feeds it invented pointer positions and runs idle passes while it polls the keys, so the
 * call returns only after the arrow is released. The helpers that read gCurrentSketch rely on the
 * scope their caller has opened.
 */
#include "core/interaction/keyboard.h"

#include <cstring>

#include "core/base/alert.h"
#include "core/base/clock.h"
#include "core/base/memory.h"
#include "core/geometry/iteration.h"
#include "core/geometry/curves.h"
#include "core/geometry/transform.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/commands.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/drag.h"
#include "core/interaction/drag_plan.h"
#include "core/interaction/exec_handlers.h"
#include "core/interaction/key_host.h"
#include "core/interaction/motion.h"
#include "core/interaction/palette.h"
#include "core/interaction/param_step.h"
#include "core/interaction/tool_create.h"
#include "core/interaction/status_tips.h"
#include "core/model/clipboard_platform.h"
#include "core/model/constructions.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/layout_editor.h"
#include "core/text/tables.h"
#include "core/text/text_edit.h"
#include "core/values/parameters.h"

namespace {

constexpr int32_t kVerbTranslate = 21;
constexpr StatusCode kAlertNoDrag = 136;
// The only nonzero ArrowGetState value that KeyReady accepts.
constexpr int32_t kArrowToolDrag = 9;
// How long a wait for the key's release sleeps between looks.
constexpr int32_t kPollMs = 10;

LayoutEditor* FrontEditor()
{
    return gFrontSketch ? gFrontSketch->textEditor : nullptr;
}

void EditorInsert(LayoutEditor* editor, const char* text, int32_t length)
{
    LayEditInsertText(editor, text, length);
    TextEditScrollToCaret();
}

bool IsIterated(const SketchObject* object)
{
    return object->objClass == kClassIteratedImage || object->row == kRowIterationTable;
}

// A table gets a row with +, loses its last data row with -, else beeps.
void StepTable(SketchObject* table, bool up)
{
    if (up)
        TableAddRowCommand(table);
    else if (TableHasData(table))
        TableRemoveRow(table);
    else
        HostBeep();
}

// + and - over the selection; whether anything acted.
bool StepSelection(bool up)
{
    // Parameters and iterations are only noted during the walk, because their step functions take
    // no object and work on the selection as a whole. Called inside the loop, they would run once
    // per object: three selected parameters would step three times for one key press.
    bool parameters = false;
    bool iterated = false;
    bool acted = false;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        if (ParamIsParameter(o)) {
            parameters = true;
        } else if (o->objClass == kClassCurve) {
            CurveScaleSampleCount(o, up);
            acted = true;
        } else if (IsIterated(o)) {
            iterated = true;
        } else if (o->row == kRowMeasureTable) {
            StepTable(o, up);
            // A table counts as acted on even when StepTable only beeped, so the key is still
            // reported as handled.
            acted = true;
        }
    }
    if (parameters)
        ParamStepSelected(up);
    if (iterated)
        IterAdjustSelected(0, up ? 1 : -1);
    return acted || parameters || iterated;
}

// The default case stands for the down arrow; KeyNavigate has ruled out every non-arrow type
// before a nudge starts.
IntPoint NudgeStep(int32_t type)
{
    switch (type) {
    case kKeyLeft: return {-1, 0};
    case kKeyRight: return {1, 0};
    case kKeyUp: return {0, -1};
    default: return {0, 1};
    }
}

// Whether an arrow key is still held; the step follows the keys now held.
bool ReadNudge(IntPoint* step)
{
    // The buffer starts from the present step, and a false return leaves the step as it was.
    int16_t delta[2] = {static_cast<int16_t>(step->x), static_cast<int16_t>(step->y)};
    if (!HostReadArrowNudge(0, delta))
        return false;
    *step = {delta[0], delta[1]};
    return true;
}

// Runs idle passes until a motion frame of the sketch has run since the
// track, reading the key meanwhile; whether it is still held.
bool RunFrame(Sketch* sketch, IntPoint* step)
{
    const uint32_t frame = sketch->motion.frameCount;
    bool held = true;
    // The second condition ends the wait when the motion task stops, since no further frame would
    // then change the count.
    while (sketch->motion.frameCount == frame && sketch->motion.task.active) {
        SkUpdateWithPacing();
        // ReadNudge stands on the left of the && so that the keys are polled on every pass, even
        // after a release was seen. Once held is false it stays false.
        held = ReadNudge(step) && held;
        if (sketch->motion.frameCount == frame)
            WaitForDeadline(sketch->motion.frameDeadline);
    }
    return held;
}

// Waits out the repeat delay while the key is held; whether it still is.
bool WaitHeld(IntPoint* step)
{
    Deadline end = 0;
    SetDeadline(&end, kNudgeRepeatMs);
    while (!DeadlinePassed(end)) {
        if (!ReadNudge(step))
            return false;
        SkUpdateWithPacing();
        Deadline slice = 0;
        SetDeadline(&slice, kPollMs);
        // The sleep is cut to the end of the delay: with 4 ms left it waits 4 ms, not 10.
        WaitForDeadline(slice < end ? slice : end);
    }
    return ReadNudge(step);
}

}  // namespace

bool KeyHandleChar(char character)
{
    if (!gFrontSketch)
        return false;
    SketchScope front(gFrontSketch);
    // The editor is asked first, so +, - and ! are typed as text while it is open.
    if (LayoutEditor* editor = FrontEditor()) {
        EditorInsert(editor, &character, 1);
        return true;
    }
    if (character == '!')
        return IterAdjustSelected(2, 0);
    if (character != '+' && character != '-')
        return false;
    return StepSelection(character == '+');
}

int32_t KeyInsertText(const char* text)
{
    if (!gFrontSketch)
        return 0;
    SketchScope front(gFrontSketch);
    if (LayoutEditor* editor = FrontEditor())
        EditorInsert(editor, text, static_cast<int32_t>(std::strlen(text)));
    // Without an editor the text is dropped, yet the result is still 1.
    return 1;
}

bool KeyNavigate(int32_t type, int32_t modifiers)
{
    if (!gFrontSketch)
        return false;
    SketchScope front(gFrontSketch);
    // Escape is tested before the editor, so it reaches CmdEscape even during text editing.
    if (type == kKeyEscape) {
        CmdEscape();
        return true;
    }
    if (LayoutEditor* editor = FrontEditor()) {
        LayEditCommand(editor, type, modifiers & kKeyCycleModifier);
        TextEditScrollToCaret();
        return true;
    }
    // This range test depends on the key types staying consecutive, from kKeyLeft (2) to
    // kKeyDeleteForward (7).
    if (type < kKeyLeft || type > kKeyDeleteForward)
        return false;
    if (type == kKeyBackspace || type == kKeyDeleteForward) {
        if (!KeyReady() || (!KeyCommandEnabled(CMD_DELETE) && !KeyCommandEnabled(CMD_CLEAR)))
            return false;
        CmdDeleteOrClear(0);
        return true;
    }
    // Right and down go forward; left and right stay within the group. Up therefore passes (false,
    // false).
    if (modifiers & kKeyCycleModifier)
        return KeyCycleTool(type == kKeyRight || type == kKeyDown, type == kKeyLeft || type == kKeyRight);
    return KeyNudgeSelection(type) != 0;
}

bool KeyReady()
{
    if (!gFrontSketch || gCurrentSketch != gFrontSketch)
        return false;
    // The state is read once, before the mode is ended, so the answer rests on the state found on
    // entry.
    const int32_t state = ArrowGetState();
    if (state == kArrowToolDrag && (gModeFlags & kModeCustomTool))
        MotionEndMode(kModeCustomTool);
    return state == 0 || state == kArrowToolDrag;
}

bool KeyCommandEnabled(int32_t code)
{
    CmdFlush();
    uint16_t record = 0;
    if (!CmdFindRecord(code, &record))
        return false;
    int32_t text = 0, state = 0, enabled = 0;
    uint32_t argument = 0;
    return CmdRecordState(record, &text, &state, &enabled, &argument) && enabled && CmdCommandAvailable(code);
}

bool KeyCycleTool(bool forward, bool withinGroup)
{
    int32_t group = 0, member = 0;
    PaletteGetSelection(&group, &member);
    if (group == kPaletteNone || member == kPaletteNone)
        return false;
    // A group's number is also its button's position in group 0. Going down from member 2 of group
    // 3 continues from button 3 of group 0 and so tries button 4.
    if (!withinGroup && group != 0) {
        member = group;
        group = 0;
    } else if (withinGroup && group == 0) {
        return false;
    }
    const int32_t size = PaletteGroupSize(group);
    if (size < 1)
        return false;
    // The custom-tools button selects the current custom tool again; without
    // one it is passed over.
    for (int32_t tries = 0; tries < size; ++tries) {
        // Members count from 1 and wrap: with size 6, forward from 6 gives 1 and back from 1 gives
        // 6. The loop makes at most size tries, the last of which lands on the starting member.
        member = forward ? (member >= size ? 1 : member + 1) : (member <= 1 ? size : member - 1);
        int32_t kind = 0, slot = 0;
        bool current = false, isGroup = false;
        const bool customButton = PaletteQueryItem(group, member, &kind, &current, &isGroup, &slot) &&
                                  kind == kToolCustomButton && group == 0;
        CurrentTool tool{};
        if (customButton && !ToolGetCurrent(&tool))
            continue;
        PaletteSelect(group, member);
        if (!customButton || ToolSelect(tool.list, tool.index))
            return true;
    }
    return false;
}

int32_t KeyNudgeSelection(int32_t type)
{
    Sketch* sketch = gFrontSketch;
    if (!sketch || gCurrentSketch != sketch || !sketch->selection || MemRestoreReserve())
        return 0;
    DragMove* moves = nullptr;
    DragEntry* order = nullptr;
    if (!DragPlan(SelToChain(), kXformDragTranslate, &moves, &order)) {
        ReportAlert(kAlertNoDrag, 1);
        return 0;
    }
    // Only the moves go on to DragBegin; the order list is not used here.
    MemFree(order);
    TipClearProvider(0);
    const UndoDescriptor undo = {.verb = kVerbTranslate, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    // The drag starts at (0, 0), so each later point is the total offset from the start, not a
    // screen position.
    if (!DragBegin({0, 0}, moves, undo, nullptr))
        return 0;
    IntPoint step = NudgeStep(type);
    IntPoint point = {0, 0};
    bool held = true;
    for (int32_t steps = 1; held; ++steps) {
        // Steps add up: two to the right and one down track (1, 0), (2, 0) and (2, 1).
        point = {static_cast<int16_t>(point.x + step.x), static_cast<int16_t>(point.y + step.y)};
        DragTrack(point);
        // The press moves at once; later steps wait for their frame.
        if (steps == 1)
            SkMotionTick(true);
        held = RunFrame(sketch, &step);
        FlushSketchWindow(true);
        // A key released during the first frame skips the wait and ends the loop, so a short tap
        // moves exactly one pixel.
        if (held && steps <= 2)
            held = WaitHeld(&step);
    }
    // The loop has no other exit, so every drag that began is ended here.
    DragEnd();
    return 1;
}
