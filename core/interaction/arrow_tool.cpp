// The press, move and release paths of the mouse state machine. The hover
// step, the tip provider and the text tool live in arrow_hover.cpp and
// arrow_text.cpp; what they share is arrow_internal.h.
#include "core/interaction/arrow_tool.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/alert.h"
#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/geometry/axis.h"
#include "core/geometry/function_plot.h"
#include "core/geometry/marks.h"
#include "core/geometry/picture.h"
#include "core/interaction/arrow_internal.h"
#include "core/interaction/buttons.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/drag.h"
#include "core/interaction/drag_plan.h"
#include "core/interaction/hit.h"
#include "core/interaction/motion.h"
#include "core/interaction/status_tips.h"
#include "core/interaction/tool_use.h"
#include "core/interaction/property_panes.h"
#include "core/model/clipboard_platform.h"
#include "core/model/draw.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/editor_platform.h"
#include "core/text/labels.h"
#include "core/text/layout_editor.h"
#include "core/text/tables.h"
#include "core/text/text_edit.h"
#include "core/values/calc_commands.h"

// Everything the state machine remembers between events. Objects are kept as handles and looked up
// again at each use, since a command, an undo or an animation may remove them between two mouse
// events.
ArrowContext gArrow;

namespace {

constexpr StatusCode kAlertNoDrag = 136;
constexpr StatusCode kAlertFixedUnit = 142;
constexpr int32_t kVerbDragBase = 21;  // + the transform: Translate, Rotate, Dilate
constexpr int32_t kVerbRescale = 18;
constexpr int32_t kRowTableOfValues = 91;
constexpr uint16_t kHintScrolling = 15;

bool IsArrowKind(int32_t kind)
{
    return kind >= kToolTranslate && kind <= kToolDilate;
}

}  // namespace

// ---- Handles and the state ------------------------------------------------

SketchObject* ArrowObject(uint32_t handle)
{
    SketchObject* object = ObjFromHandle(handle);
    // A handle may still lead to an object that is no longer listed in a sketch; that also counts
    // as gone.
    return object && ObjIsListed(object) ? object : nullptr;
}

uint32_t ArrowHandle(const SketchObject* object)
{
    return object ? object->handle : 0;
}

bool ArrowIsToolKind(int32_t kind)
{
    // Relies on the built-in tools from kToolPoint to kToolLine having consecutive values; the
    // custom tool lies apart.
    return (kind >= kToolPoint && kind <= kToolLine) || kind == kToolCustom;
}

int32_t ArrowGetState(bool* pressed)
{
    if (pressed)
        *pressed = gArrow.pressed;
    return gArrow.state;
}

void ArrowSetState(int32_t state)
{
    gArrow.state = state;
}

void ArrowResetPoint()
{
    // No real pointer position is expected here, so the next ArrowMouseMove differs from it and is
    // not dropped as a repeat.
    gArrow.point = {-32767, -32767};
}

void ArrowRememberClick(const SketchObject* a, const SketchObject* b, bool label)
{
    // The structure count is kept so that a double click can tell whether the sketch was changed
    // since this click; the remembered objects are then not used.
    gArrow.click = {.sketch = gCurrentSketch, .toolKind = gToolKind,
             .structure = gCurrentSketch ? gCurrentSketch->structureCount : 0,
             .a = ArrowHandle(a), .b = ArrowHandle(b), .label = label};
}

void ArrowForgetClick()
{
    ArrowRememberClick(nullptr, nullptr, false);
}

// ---- The marquee ---------------------------------------------------------

static void DrawMarquee(SkListener*, const IntRect& rect, GraphicsPort* port)
{
    // Runs as a listener of the sketch's drawing and paints the frame only where the redrawn part
    // meets it.
    if (!RectIsEmpty(gArrow.marquee) && RectsOverlap(rect, gArrow.marquee))
        FeedbackMarquee(gArrow.marquee, rect, port);
}

// Every way out of state 5 comes here, so the saved list and the listener
// never outlive it.
static void EndMarquee(bool invalidate)
{
    // The old frame must be invalidated before the rectangle is emptied below, or it would stay on
    // the screen.
    if (invalidate && !RectIsEmpty(gArrow.marquee))
        SkInvalidateRect(&gArrow.marquee);
    // The list lies in the press sketch's pool: elsewhere it is only forgotten.
    if (gCurrentSketch == gArrow.pressSketch)
        ListFree(&gArrow.savedSelection);
    gArrow.savedSelection = 0;
    if (gArrow.listenerOn) {
        SkListenerRemove(&gArrow.listener);
        gArrow.listenerOn = false;
    }
    RectSetEmpty(&gArrow.marquee);
}

// Builds the selection anew at each step: first what was selected at the press, then whatever the
// marquee touches. An object the shrinking marquee leaves is thereby dropped again, while one
// selected at the press stays.
void ArrowMarqueeSelect()
{
    SelClear();
    uint16_t count = 0;
    const uint32_t* saved = ListEntriesAndCount(gArrow.savedSelection, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* o = ArrowObject(saved[i]);
        if (o && o->defined && o->visibility == 0)
            SelAdd(o);
    }
    if (RectIsEmpty(gArrow.marquee))
        return;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        // The cheap tests and the overlap of bounds come first; the class's own test, which
        // decides on the real shape, runs only for the objects left. A class without a test is not
        // selected by a marquee.
        if (!o->defined || o->visibility != 0 || !o->selectable || SelIsSelected(o) ||
            !RectsOverlap(o->bounds, gArrow.marquee))
            continue;
        const auto test = ClassRow(o->objClass).marqueeTest;
        if (test && test(o, &gArrow.marquee))
            SelAdd(o);
    }
}

static void BeginMarquee(bool extend)
{
    const bool reserveMissing = MemRestoreReserve();
    // Clearing comes before SelToList, so without Shift the saved list is empty and the marquee
    // alone decides.
    if (!extend && gCurrentSketch->selection)
        SelClear();
    RectSetEmpty(&gArrow.marquee);
    gArrow.savedSelection = 0;
    uint16_t count = 0;
    // When the memory reserve is missing or the selection cannot be saved, the state stays idle
    // and the press starts no marquee.
    if (reserveMissing || !FeedbackAlwaysTrue() || !SelToList(&count, &gArrow.savedSelection, 1))
        return;
    gArrow.state = kArrowMarquee;
    SkListenerAdd(&gArrow.listener, DrawMarquee, gCurrentSketch, nullptr);
    gArrow.listenerOn = true;
}

static bool SameRect(const IntRect& a, const IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static IntRect SpannedRect(IntPoint a, IntPoint b)
{
    IntRect r = RectOfPoints(a, b);
    // Both sides must be under 8 pixels to count as no marquee: 7 by 7 is emptied, 2 by 8 is kept.
    // This keeps a slightly shaky click from selecting.
    if (r.right - r.left < 8 && r.bottom - r.top < 8)
        RectSetEmpty(&r);
    return r;
}

static void MarqueeStep()
{
    const IntRect next = SpannedRect(gArrow.pressPoint, gArrow.point);
    if (SameRect(next, gArrow.marquee)) {
        // The rectangle is the same, but animated objects may have moved into it or out of it.
        if (gModeFlags & kModeAnimating)
            ArrowMarqueeSelect();
        return;
    }
    // The old and the new frame are both invalidated, one to erase and one to draw; an empty one
    // has nothing to show.
    if (!RectIsEmpty(gArrow.marquee))
        SkInvalidateRect(&gArrow.marquee);
    if (!RectIsEmpty(next))
        SkInvalidateRect(&next);
    gArrow.marquee = next;
    ArrowMarqueeSelect();
}

// ---- The arrow press -----------------------------------------------------

static void SetButtonPressed(SketchObject* button, bool pressed)
{
    const uint8_t was = button->objFlags;
    // Bit 0x02 marks the button as drawn pressed. Comparing with the old flags avoids a redraw at
    // every mouse move.
    button->objFlags = static_cast<uint8_t>(pressed ? was | 0x02 : was & ~0x02);
    if (button->objFlags != was)
        SkInvalidateObject(button);
}

// Records the press without deciding yet between click and drag: DragStep turns it into a drag,
// ReleaseClick into a change of selection. The state is therefore kArrowPressed until the pointer
// moves far enough, the deadline passes or the button is released.
static void PressObject(SketchObject* object, SketchObject* topSelected, MouseMods mods)
{
    gArrow.state = kArrowPressed;
    gArrow.rescaleAxis = 0;
    gArrow.hitObject = ArrowHandle(object);
    gArrow.topSelected = ArrowHandle(topSelected);
    gArrow.extend = (mods & 0x02) != 0;
    // An object is selected at once only if no selected one lies under the pointer. Otherwise the
    // selection must survive, because the press may start a drag of all of it.
    if (!SelIsSelected(object) && !topSelected)
        SelAdd(object);
    // The selected object goes first, as the one a double click acts on; the other is what
    // ConsumeDouble may have to deselect.
    if (topSelected && topSelected != object)
        ArrowRememberClick(topSelected, object, false);
    else
        ArrowRememberClick(object, nullptr, false);
    SetDeadline(&gArrow.deadline, kArrowDragDelay);
}

// Turns the intersection found by the last hit test into a real point and presses it like an
// existing object, so one gesture can both create and drag it. If a list or the object cannot be
// made, the state stays idle.
static void PressIntersection(MouseMods mods)
{
    SketchObject* first = nullptr;
    SketchObject* second = nullptr;
    int32_t row = 0;
    HitGetIntersection(&first, &second, &row, nullptr);
    ListHandle parents = 0;
    if (!first || !second || !ListNew(2, 0, &parents))
        return;
    if (!ListAppend(&parents, first->handle) || !ListAppend(&parents, second->handle)) {
        ListFree(&parents);
        return;
    }
    uint16_t status = 0;
    SketchObject* point = CreateObject(row, nullptr, parents, 0, true, true, &status);
    if (!point)
        return;
    // The point needs its position before it is drawn and before a drag starts from it.
    RecomputeObject(point, nullptr, false);
    SkInvalidateObject(point);
    PressObject(point, nullptr, mods);
}

static void PressTickNumber(SketchObject* axis)
{
    SketchObject* unit = nullptr;
    // An axis without a unit point cannot be rescaled. As with fixed text, the first try is only
    // recorded and the second in a row alerts.
    if (!AxisUnitPointOf(axis, &unit) || !unit) {
        if (gArrow.previousAttempt == kAttemptFixedUnit)
            ReportAlert(kAlertFixedUnit, 1);
        else
            gArrow.attempt = kAttemptFixedUnit;
        return;
    }
    gArrow.state = kArrowPressed;
    // The axis marks the press as a rescale, while the object dragged is its unit point. With
    // topSelected zero, ReleaseClick changes nothing if no drag follows.
    gArrow.rescaleAxis = ArrowHandle(axis);
    gArrow.hitObject = ArrowHandle(unit);
    gArrow.topSelected = 0;
    gArrow.extend = false;
    SetDeadline(&gArrow.deadline, kArrowDragDelay);
}

static void ArrowPress(MouseMods mods, IntPoint point)
{
    // A press during another state, such as a drag still held, must not overwrite what that state
    // stores.
    if (gArrow.state != kArrowIdle)
        return;
    SketchObject* topSelected = nullptr;
    uint8_t flags = 0;
    SketchObject* object = HitFindObject(point, &topSelected, false, &flags);
    gArrow.pressPoint = point;
    if (!object) {
        BeginMarquee((mods & 0x02) != 0);
        return;
    }
    // The order of these tests decides when a hit carries several flags; the plain object comes
    // last.
    if (flags & kHitIntersection) {
        PressIntersection(mods);
    } else if (flags & kHitButtonFace) {
        gArrow.pressObject = ArrowHandle(object);
        gArrow.state = kArrowButton;
        SetButtonPressed(object, true);
    } else if (flags & kHitPlotEnd) {
        // The state changes only if the drag could begin, so a failed start leaves nothing for
        // later moves to continue.
        if (PlotDomainDragBegin(object, point))
            gArrow.state = kArrowPlotEnd;
    } else if (flags & kHitPictureHandle) {
        if (PictureResizeBegin(object, point))
            gArrow.state = kArrowPicture;
    } else if (flags & kHitLabel) {
        if (mods & kMouseDoubleClick) {
            PropDialogRun(object, 1, nullptr);
            return;
        }
        gArrow.pressObject = ArrowHandle(object);
        gArrow.state = kArrowLabel;
        LabelDragBegin(object, point);
        ArrowRememberClick(object, nullptr, true);
    } else if (flags & kHitAxisNumber) {
        PressTickNumber(object);
    } else {
        PressObject(object, topSelected, mods);
    }
}

// ---- Construction and custom tools ----------------------------------------

// Starts the engine for the current tool when nothing runs yet.
static bool ToolReady()
{
    if (!ToolUsable())
        return false;
    // A run already active is kept, so that the steps it has taken so far are not lost by starting
    // again.
    if (!ToolUseActive()) {
        if (gToolKind == kToolCustom && gCurrentToolSketch)
            ToolUseStartCustom(gCurrentToolSketch);
        else if (ArrowIsToolKind(gToolKind) && gToolKind != kToolCustom)
            ToolUseStartBuiltin(gToolKind);
    }
    return true;
}

// Outside a run this also starts the engine, but only after the pointer has moved kArrowTrackStep
// pixels on at least one axis from the last tracked point, and not while the press that ended a
// run is still held.
void ArrowToolTrack(MouseMods mods, IntPoint point)
{
    if (gArrow.state != kArrowToolRun) {
        if (gArrow.toolPressed)
            return;
        if (std::abs(point.x - gArrow.toolTrackPoint.x) < kArrowTrackStep &&
            std::abs(point.y - gArrow.toolTrackPoint.y) < kArrowTrackStep)
            return;
        if (!ToolReady())
            return;
    }
    // Alt announces scrolling: the tool is only retracked, and the stored point stays so that the
    // next real move is measured from it.
    if ((mods & kMouseAlt) && !gArrow.pressed) {
        ToolUseRetrack();
        gCursorKind = kCursorScrollReady;
        TipShowHint(16, kCursorScrollReady);
    } else {
        ToolUseTrack(point, (mods & 0x02) != 0);
        gArrow.toolTrackPoint = point;
    }
    FlushSketchWindow(false);
}

static void ToolPress(MouseMods mods, IntPoint point)
{
    if (gArrow.state != kArrowToolRun) {
        const bool wasPressed = gArrow.toolPressed;
        // The far point and the cleared flag get past both early returns in ArrowToolTrack, so a
        // press can start the tool without an earlier move.
        gArrow.toolTrackPoint = {-32767, -32767};
        gArrow.toolPressed = false;
        ArrowToolTrack(mods, point);
        // A press that was held over from an ended run only tracks; it does not click. Nor does
        // one for which no run started.
        if (wasPressed || gArrow.state != kArrowToolRun)
            return;
    }
    gArrow.toolPressPoint = point;
    ToolUseClick(point, (mods & 0x02) != 0, (mods & 0x01) != 0);
    // If this click ended the run, the flag keeps ArrowToolTrack from starting the next one until
    // the button is released.
    if (gArrow.state != kArrowToolRun)
        gArrow.toolPressed = gArrow.pressed;
}

// ---- Drag steps ----------------------------------------------------------

static bool PastThreshold()
{
    // Movement beyond the slop on one axis is enough, and so is holding the button past the
    // deadline without moving.
    return std::abs(gArrow.point.x - gArrow.pressPoint.x) > kArrowDragSlop ||
           std::abs(gArrow.point.y - gArrow.pressPoint.y) > kArrowDragSlop || DeadlinePassed(gArrow.deadline);
}

static void StartDrag()
{
    SketchObject* hit = ArrowObject(gArrow.hitObject);
    SketchObject* axis = gArrow.rescaleAxis ? ArrowObject(gArrow.rescaleAxis) : nullptr;
    // Set before the checks, so each refusal below leaves the machine idle; only a successful
    // DragBegin raises it to dragging.
    gArrow.state = kArrowIdle;
    if (!hit || (gArrow.rescaleAxis && !axis))
        return;
    const int32_t transform = ArrowDragMode();
    SketchObject* chain = nullptr;
    // With Shift, or with a selected object under the pointer, the whole selection is dragged.
    // Otherwise the pressed object goes alone, as a chain of one, and the rest is deselected; a
    // rescale leaves the selection as it is.
    if (gArrow.extend || gArrow.topSelected) {
        chain = SelToChain();
    } else {
        if (!axis)
            SelClear();
        hit->chain = nullptr;
        chain = hit;
    }
    DragMove* moves = nullptr;
    DragEntry* order = nullptr;
    // A rescale moves its unit point by translation (0) whatever arrow tool is chosen.
    if (!chain || !DragPlan(chain, axis ? 0 : transform, &moves, &order)) {
        ReportAlert(kAlertNoDrag, 1);
        return;
    }
    // The undo verb follows the tool: a rotation, transform 1, gives 21 + 1 = 22.
    const UndoDescriptor undo = axis ? UndoDescriptor{.verb = kVerbRescale, .name = kUndoNameNone, .hidden = 0,
                                                      .text = nullptr}
                                     : UndoDescriptor{.verb = kVerbDragBase + transform,
                                                      .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    // The single object's selection was cleared above; it is selected again once the plan has
    // succeeded.
    if (!gCurrentSketch->selection && !axis)
        SelAdd(hit);
    MemFree(order);
    if (!DragBegin(gArrow.pressPoint, moves, undo, axis))
        return;
    if (!axis)
        TipClearProvider(0);
    gArrow.state = kArrowDragging;
    // The pointer has already left the press point, so the objects catch up at once instead of at
    // the next move.
    DragTrack(gArrow.point);
}

static void ButtonStep()
{
    SketchObject* button = ArrowObject(gArrow.pressObject);
    // The face follows the pointer: it springs back when the pointer leaves it and goes down again
    // on return.
    if (button)
        SetButtonPressed(button, ButtonHitFace(button, gArrow.point));
}

static void ScrollStep()
{
    // Measured from the press each time, so no error adds up. With an origin of 50, a press at 200
    // and the pointer at 180, the new origin is 50 + 200 - 180 = 70, and the content follows the
    // pointer.
    const IntPoint origin = {static_cast<int16_t>(gArrow.scrollOrigin.x + gArrow.pressPoint.x - gArrow.point.x),
                             static_cast<int16_t>(gArrow.scrollOrigin.y + gArrow.pressPoint.y - gArrow.point.y)};
    SetSketchScrollOrigin(origin);
}

// The objects a state holds may have gone since the press; then the state ends.
static bool StateObjectsLive()
{
    // Most states belong to the sketch that was pressed, and another sketch becoming current ends
    // them. Idle and a tool run are exempt.
    if (gArrow.state != kArrowIdle && gArrow.state != kArrowToolRun && gCurrentSketch != gArrow.pressSketch)
        return false;
    switch (gArrow.state) {
    case kArrowPressed:
        // A rescale needs both its unit point and its axis.
        return ArrowObject(gArrow.hitObject) && (!gArrow.rescaleAxis || ArrowObject(gArrow.rescaleAxis));
    case kArrowButton:
    case kArrowLabel:
        return ArrowObject(gArrow.pressObject) != nullptr;
    case kArrowDragging:
        return DragIsActive(gCurrentSketch);
    default:
        return true;
    }
}

// Ends a state whose objects or sketch have gone, touching none of them.
static void AbandonState()
{
    if (gArrow.state == kArrowDragging)
        DragEnd();
    // Called for whatever state was abandoned, because it also removes the listener; nothing is
    // invalidated, as the current sketch may be another one.
    EndMarquee(false);
    gArrow.state = kArrowIdle;
}

static void DragStep(MouseMods mods)
{
    // Checked before each step, since the handlers below take the state's objects for granted.
    if (!StateObjectsLive()) {
        AbandonState();
        return;
    }
    switch (gArrow.state) {
    case kArrowPressed:
        if (PastThreshold())
            StartDrag();
        break;
    case kArrowDragging: DragTrack(gArrow.point); break;
    case kArrowButton: ButtonStep(); break;
    case kArrowLabel: LabelDragMove(gArrow.point); break;
    case kArrowMarquee: MarqueeStep(); break;
    case kArrowScroll: ScrollStep(); break;
    case kArrowPlotEnd: PlotDomainDragMove(gArrow.point); break;
    case kArrowPicture: PictureResizeMove(gArrow.point, (mods & 0x01) != 0); break;
    case kArrowToolRun: ArrowToolTrack(mods, gArrow.point); break;
    default: break;
    }
}

void ArrowMouseMove(MouseMods mods, IntPoint point, bool)
{
    if (!gCurrentSketch)
        return;
    // The motion tick is part of the key, so an animation refreshes the hover and the running
    // state even under a pointer at rest. Without a change in any part the move is dropped.
    const HoverKey key = {.mods = mods, .tick = gCurrentSketch->motion.state.tickCount, .toolKind = gToolKind};
    if (key == gArrow.hover && point.x == gArrow.point.x && point.y == gArrow.point.y)
        return;
    gArrow.hover = key;
    gArrow.point = point;
    // A press that went to the editor keeps the moves until the release, even when they leave its
    // box.
    if (gArrow.pressed && gArrow.editorPressed && (gModeFlags & kModeTextEditing) && gTextEditor) {
        LayEditDrag(gTextEditor, point);
        FlushSketchWindow(false);
        return;
    }
    if (gArrow.state != kArrowIdle)
        DragStep(mods);
    else
        ArrowHoverStep(mods, point);
}

// ---- Press and release ---------------------------------------------------

static void RightPress(MouseMods mods, IntPoint point)
{
    MotionEndModesExcept(kModeAnimating | kModePaused);
    SketchObject* top = nullptr;
    uint8_t flags = 0;
    // Without Shift (0x02) a hit first clears the selection, and the object found next is then
    // selected alone; with Shift it joins the others. On empty ground the selection stays.
    if (HitFindObject(point, &top, true, &flags) && (mods & 0x02) == 0)
        SelClear();
    SketchObject* object = HitFindObject(point, nullptr, true, &flags);
    if (object && (flags & (kHitLabel | kHitAxisNumber)))
        object = nullptr;
    if (object && !SelIsSelected(object))
        SelAdd(object);
    FlushSketchWindow(false);
    // The pending command updates are flushed before the menu opens, so it shows the state of the
    // new selection.
    CmdFlush();
    ShowAllCommandsPopup(point, object == nullptr, object != nullptr);
    // The popup has dealt with the click, so its release must find nothing pressed.
    gArrow.pressed = false;
    FlushSketchWindow(false);
}

void ArrowMouseDown(MouseMods mods, IntPoint point)
{
    if (!gCurrentSketch)
        return;
    // The release of the previous press did not arrive; finishing it here keeps its drag or
    // marquee from being left open.
    if (gArrow.pressed)
        ArrowMouseUp(mods, point);
    gArrow.pressed = true;
    gArrow.editorPressed = false;
    // StateObjectsLive and EndMarquee compare against this sketch to see whether the state still
    // belongs to the current one.
    gArrow.pressSketch = gCurrentSketch;
    ArrowForgetClick();
    if (RefuseIfLowMemory())
        return;
    // Only two presses in a row count as a repeat: the code of the last press moves back, and this
    // press must store its own again.
    gArrow.previousAttempt = gArrow.attempt;
    gArrow.attempt = 0;
    gArrow.point = point;
    if (mods & kMouseAlt) {
        // Scrolling may interrupt a tool run, so the state is put aside and ArrowMouseUp brings it
        // back.
        gArrow.savedState = gArrow.state;
        gArrow.state = kArrowScroll;
        gArrow.pressPoint = point;
        gArrow.scrollOrigin = {gCurrentSketch->window.left, gCurrentSketch->window.top};
        gCursorKind = kCursorScrolling;
        TipShowHint(16, kHintScrolling);
        FlushSketchWindow(true);
        return;
    }
    if (mods & kMouseRight) {
        RightPress(mods, point);
        return;
    }
    // An open editor takes the press before the current tool does, whichever tool that is.
    if ((gModeFlags & kModeTextEditing) && gTextEditor) {
        ArrowTextEditorClick(point, mods);
        FlushSketchWindow(true);
        return;
    }
    if (IsArrowKind(gToolKind))
        ArrowPress(mods, point);
    else if (ArrowIsToolKind(gToolKind))
        ToolPress(mods, point);
    else if (gToolKind == kToolText)
        ArrowTextToolPress(point, (mods & kMouseDoubleClick) != 0);
    FlushSketchWindow(true);
}

// A click without a drag: toggles the object against the selected one under it.
static void ReleaseClick()
{
    SketchObject* hit = ArrowObject(gArrow.hitObject);
    SketchObject* top = ArrowObject(gArrow.topSelected);
    // No selected object lay under the press, so PressObject has already selected the new one, or
    // the press was on an axis number; either way nothing is left to do.
    if (!top || !hit)
        return;
    // A click on the selected object itself deselects it, and so does the release after a double
    // click that was used. Otherwise the click passes from A, selected, to B: both end up selected
    // with Shift, only B of the two without.
    if (gArrow.doubleConsumed || hit == top) {
        SelRemove(top);
        return;
    }
    SelAdd(hit);
    if (!gArrow.extend)
        SelRemove(top);
}

// The release performs the button only on its face: a release elsewhere
// without a move between gives no step that could have unpressed it.
static void ReleaseButton()
{
    SketchObject* button = ArrowObject(gArrow.pressObject);
    if (!button)
        return;
    if (!ButtonHitFace(button, gArrow.point)) {
        SetButtonPressed(button, false);
        return;
    }
    // A button whose pressed look was taken away in the meantime is not performed.
    if (!(button->objFlags & 0x02))
        return;
    const StatusCode status = ButtonPerform(button);
    // Performing may have deleted the button, so it is looked up again by its handle before its
    // flag is touched.
    if (SketchObject* still = ArrowObject(gArrow.pressObject))
        SetButtonPressed(still, false);
    if (status)
        ReportAlert(status, 1);
}

// The release of a tool run places a given only where the press was dragged
// on; a release where the press clicked would place it twice.
static void ReleaseTool(MouseMods mods, IntPoint point)
{
    if (std::abs(point.x - gArrow.toolPressPoint.x) >= kArrowTrackStep ||
        std::abs(point.y - gArrow.toolPressPoint.y) >= kArrowTrackStep)
        ToolPress(mods, point);
    gArrow.toolPressed = false;
}

void ArrowMouseUp(MouseMods mods, IntPoint point)
{
    // Also ignores releases whose press was ended early, for example by a pane or the popup menu.
    if (!gArrow.pressed || !gCurrentSketch)
        return;
    gArrow.pressed = false;
    gArrow.editorPressed = false;
    gArrow.point = point;
    bool setIdle = true;
    // A state whose objects have gone becomes idle here, so the switch below takes the idle case
    // and not the handler of that state.
    const bool live = StateObjectsLive();
    if (!live)
        AbandonState();
    switch (gArrow.state) {
    case kArrowIdle: gArrow.toolPressed = false; break;
    case kArrowPressed: ReleaseClick(); break;
    case kArrowDragging:
        // The last position is tracked and one motion tick is run before the drag closes, so that
        // the result includes the final pointer position.
        DragTrack(point);
        MotionTick();
        DragEnd();
        break;
    case kArrowButton: ReleaseButton(); break;
    case kArrowLabel: LabelDragEnd(point); break;
    case kArrowMarquee: break;
    case kArrowPlotEnd: PlotDomainDragEnd(); break;
    case kArrowPicture: PictureResizeEnd(); break;
    case kArrowScroll:
        ArrowMouseMove(0, point, false);
        // A tool run that ended while the window scrolled leaves no state 9 behind.
        gArrow.state = gArrow.savedState == kArrowToolRun && !ToolUseActive() ? kArrowIdle : gArrow.savedState;
        TipClearProvider(0);
        ArrowHoverStep(0, point);
        // The view may have moved under a still pointer, so the next move must be handled even at
        // the same position.
        ArrowResetPoint();
        // The interrupted state was just restored and must not be overwritten below.
        setIdle = false;
        break;
    case kArrowToolRun:
        ReleaseTool(mods, point);
        setIdle = false;
        break;
    default: break;
    }
    // The selection was already made by the moves; only the frame, the listener and the saved list
    // are cleaned up.
    if (gArrow.state == kArrowMarquee)
        EndMarquee(true);
    if (setIdle)
        gArrow.state = kArrowIdle;
    gArrow.doubleConsumed = false;
    FlushSketchWindow(false);
    // Shows the cursor and hint for what now lies under the pointer, without waiting for a move.
    if (gArrow.state == kArrowIdle)
        ArrowHoverStep(mods, point);
}

// Drops everything that refers to the sketch the last press was in. A running drag must be ended
// while the sketch still exists; for any other sketch there is nothing to do.
void ArrowSketchClosing(const Sketch* sketch)
{
    if (!sketch || gArrow.pressSketch != sketch)
        return;
    if (gArrow.state == kArrowDragging && DragIsActive(sketch))
        DragEnd();
    gArrow.savedSelection = 0;  // its pool goes with the sketch
    EndMarquee(false);
    gArrow.state = kArrowIdle;
    gArrow.pressed = false;
    gArrow.editorPressed = false;
    gArrow.pressSketch = nullptr;
    gArrow.toolPressed = false;
    ArrowForgetClick();
}

// ---- Double clicks -------------------------------------------------------

// Deselects the remembered second object and marks the click as used.
static void ConsumeDouble()
{
    // The first click may have passed the selection on to the second object; that is undone, as
    // the double click acts on the first.
    SketchObject* b = ArrowObject(gArrow.click.b);
    if (b && SelIsSelected(b))
        SelRemove(b);
    // ReleaseClick sees this flag and deselects the object instead of moving on to the next one
    // below.
    gArrow.doubleConsumed = true;
}

// Asks whether the second click still meets the object of the first, even if another one now lies
// on top of it, where a fresh hit test could answer with that other object.
static bool StillHits(const SketchObject* a, IntPoint point)
{
    if (gArrow.click.label)
        return LabelHitTest(point, a);
    // A square of 3 pixels around the point, for x = 50 from 49 up to 52, rules out distant
    // objects before the class's exact test runs.
    const IntRect hitRect = {static_cast<int16_t>(point.x - 1), static_cast<int16_t>(point.y - 1),
                             static_cast<int16_t>(point.x + 2), static_cast<int16_t>(point.y + 2)};
    const auto test = ClassRow(a->objClass).hitTest;
    return a->defined && a->visibility == 0 && !a->provisional && RectsOverlap(hitRect, a->bounds) && test &&
           test(const_cast<SketchObject*>(a), point);
}

static void DoubleOnTable(SketchObject* table, MouseMods mods)
{
    ConsumeDouble();
    if (table->row != kRowTableOfValues) {
        HostBeep();
        return;
    }
    // Modifier 0x01 removes a row, a plain double click adds one; a removal that fails only beeps.
    if (!(mods & 0x01)) {
        TableAddRowCommand(table);
        return;
    }
    if (!TableRemoveRow(table))
        HostBeep();
}

// Answers whether the double click is done (false: it goes on as a press).
static bool DoubleWithArrow(SketchObject* a, MouseMods mods, IntPoint point)
{
    if (gArrow.click.label) {
        ArrowTextToolPress(point, true);
        return true;
    }
    if (gArrow.state != kArrowIdle)
        return false;
    switch (a->objClass) {
    case kClassText:
        // Text of other rows is not opened here and goes on as an ordinary press.
        if (a->row != 0)
            return false;
        ArrowTextToolPress(point, true);
        // If the first call opened the editor, this one hands it a second click at the same place.
        if (gModeFlags & kModeTextEditing)
            ArrowTextToolPress(point, true);
        return true;
    case kClassDataTable: DoubleOnTable(a, mods); return false;
    case kClassPoint:
        ConsumeDouble();
        MarkSet(kMarkCenter, a, true);
        // Returning false lets the click continue as a press, so the point can be dragged right
        // after being marked.
        return false;
    case kClassStraight:
    case kClassAxis:
        ConsumeDouble();
        MarkSet(kMarkMirror, a, true);
        return false;
    case kClassCalculation:
        ConsumeDouble();
        // Removing and adding again makes the object the latest one selected before the command
        // runs.
        SelRemove(a);
        SelAdd(a);
        EditCalculationCommand(KindIsA(a->kind, kKindParameter) ? kCalcCmdEdit | kCalcCmdParameter
                               : KindIsA(a->kind, kKindFunction) ? 3 : 2);
        return true;
    default: return false;
    }
}

void ArrowDoubleClick(MouseMods mods, IntPoint point)
{
    gArrow.attempt = 0;
    const ClickMemory click = gArrow.click;
    bool done = false;
    if (gCurrentSketch && click.sketch == gCurrentSketch && click.toolKind == gToolKind) {
        SketchObject* a = ArrowObject(click.a);
        // The text tool needs no remembered object: a double click on empty ground makes a
        // caption.
        if (gToolKind == kToolText) {
            ArrowTextToolPress(point, true);
            done = true;
        } else if (a && click.structure == gCurrentSketch->structureCount && StillHits(a, point)) {
            if (gToolKind == kToolPoint && a->objClass == kClassPoint) {
                ConsumeDouble();
                MarkSet(kMarkCenter, a, true);
            } else if (IsArrowKind(gToolKind)) {
                done = DoubleWithArrow(a, mods, point);
            }
        }
    }
    if (!done) {
        gArrow.point = point;
        // The double-click bit is removed so that the press is handled as a single one; the
        // release follows the usual path.
        ArrowMouseDown(static_cast<MouseMods>(mods & ~kMouseDoubleClick), point);
    }
    // Also clears what the press above remembered, so a third quick click does not pair with this
    // one.
    ArrowForgetClick();
}
