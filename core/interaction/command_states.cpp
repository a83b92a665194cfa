/*
 * Works out how a group of commands appears in the menus: text index, text form, execute index and
 * argument, with the return value saying whether the command is enabled. RefreshRecord reaches
 * these handlers through kCmdUpdateHandlers and passes outputs set to 0, so whatever a handler
 * leaves alone stays 0. They read the current sketch and document, the visibility of the host's
 * bars and the Shift mode, and they run nothing themselves. gCurrentSketch must already be the
 * sketch in question, which PrepareBucket arranges, and Split/Merge also relies on the counts of
 * the selection analysis.
 */
#include "core/interaction/command_states.h"

#include "core/model/document.h"
#include "core/geometry/marks.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/graph_edit.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/layout_editor.h"
#include "core/model/kind_table.h"

namespace {

// Indices into string list 1, which holds the menu texts.
enum : int32_t {
    kTextUndo = 49,
    kTextUndoStep = 50,
    kTextRedo = 51,
    kTextRedoStep = 52,
    kTextUndoAll = 147,
    kTextRedoAll = 148,
    kTextSplitMerge = 53,
    kTextSplitMergedText = 58,
    kTextMergeText = 59,
    kTextMergeTextToPoint = 60,
    kTextShowToolbox = 134,
    kTextHideToolbox = 135,
    kTextShowGrid = 99,
    kTextHideGrid = 100,
    kTextShowSystem = 101,
    kTextHideSystem = 102,
    kTextShowAllHidden = 47,
    kTextEraseTraces = 120,
    kTextShowTextPalette = 185,
    kTextHideTextPalette = 186,
    kTextSaveAs = 41,
    kTextSave = 42,
    kTextCloseAsking = 150,
    kTextClose = 151,
};

// Rows of kCmdExecHandlers. A row must stay below kExecHandlerCount, since CmdExecute ignores
// larger ones.
enum : int32_t {
    kExecUndoRedo = 13,
    kExecSplitMergedText = 16,
    kExecMergeText = 17,
    kExecShowGrid = 27,
    kExecShowAllHidden = 11,
    kExecEraseTraces = 31,
    kExecToolbox = 37,
    kExecTextPalette = 43,
    kExecSave = 8,
    kExecClose = 45,
};

// Joined to the direction in bit 0: Undo All gets argument 0x200 and Redo All 0x201.
constexpr int32_t kArgUndoAll = 0x200;
constexpr int32_t kArgSaveCode = CMD_SAVE;
constexpr int32_t kFlagAllStyled = 12;

// A system that is absent, undefined or hidden counts as not shown. The current sketch is read
// without a test, so callers check it first.
bool GridShown()
{
    const MarkSlot& slot = gCurrentSketch->marks[kMarkCoordSystem];
    const SketchObject* system = slot.state == kMarkPresent ? slot.object : nullptr;
    return system && system->defined && system->visibility == kVisShown;
}

}  // namespace

// Undoes the packing of Fixed(). The mask after the shift matters because the row stores 16 signed
// bits: Fixed(150, 45) is kept as -27091, the shift gives -106, and the mask brings back 150. The
// argument is the command code, so one execute handler can serve several commands.
bool CmdUpdateFixed(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                    int32_t* execArg)
{
    *text = parameter >> 8 & 0xFF;
    *state = kFormPlain;
    *execIndex = parameter & 0xFF;
    *execArg = CmdRecordCode(record);
    return true;
}

bool CmdUpdateFixedSketch(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                          int32_t* execArg)
{
    // Filled in even without a sketch, so that the disabled item still has its text.
    CmdUpdateFixed(record, parameter, text, state, execIndex, execArg);
    return gCurrentSketch != nullptr;
}

bool CmdUpdateUndoRedo(uint16_t, int32_t redo, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    *execIndex = kExecUndoRedo;
    *execArg = redo;
    *text = redo ? kTextRedo : kTextUndo;
    *state = kFormPlain;
    const Sketch* sketch = gCurrentSketch;
    if (!sketch)
        return false;
    // An open text editor has its own undo history, which takes precedence; the plain text stays
    // and Shift has no effect.
    if (sketch->textEditor)
        return LayEditCanUndo(sketch->textEditor, redo) != 0;
    const bool can = redo ? sketch->redoPoint != nullptr : sketch->undoNewest != nullptr;
    // With Shift the text names all steps even when there are none, and only the enabling differs.
    if (gCmdShiftMode) {
        *text = redo ? kTextRedoAll : kTextUndoAll;
        *execArg |= kArgUndoAll;
        return can;
    }
    // The step form needs an existing step to take its text from; otherwise the plain Undo or Redo
    // set above remains.
    if (can) {
        *text = redo ? kTextRedoStep : kTextUndoStep;
        *state = kFormUndoText;
    }
    return can;
}

// The cases are tried in order and the first match wins. Both merge cases use one execute handler,
// told apart by the argument: 1 merges a text to a point, 0 merges texts.
bool CmdUpdateSplitMerge(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    *text = kTextSplitMerge;
    *state = kFormPlain;
    if (!gCurrentSketch || !gCurrentSketch->selection)
        return false;
    const int32_t count = CmdKindCount(1);
    if (gCmdShiftMode && count == 2 && CmdKindCount(kKindText) == 1 && CmdKindCount(kKindPoint) == 1) {
        *text = kTextMergeTextToPoint;
        *execIndex = kExecMergeText;
        *execArg = 1;
        return true;
    }
    if (count == 1 && CmdKindCount(kKindMergedText) == 1) {
        *text = kTextSplitMergedText;
        *execIndex = kExecSplitMergedText;
        return true;
    }
    if (count > 1 && CmdKindCount(kKindCaption) >= 1 && CmdAnalysisFlag(kFlagAllStyled)) {
        *text = kTextMergeText;
        *execIndex = kExecMergeText;
        *execArg = 0;
        return true;
    }
    // Selections that are none of the text cases are left to the graph editor, which fills the
    // same outputs.
    return GraphEditSplitMergeState(text, state, execIndex, execArg);
}

bool CmdUpdateToolbox(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    // Text and argument come from this one reading, so they cannot disagree. The argument is 1
    // while the toolbox is hidden.
    const bool visible = HostIsToolboxVisible();
    *text = visible ? kTextHideToolbox : kTextShowToolbox;
    *state = kFormPlain;
    *execIndex = kExecToolbox;
    *execArg = !visible;
    return true;
}

bool CmdUpdateShowGrid(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    *state = kFormPlain;
    *execIndex = kExecShowGrid;
    // The sketch test must come first, because GridShown reads through the pointer. Bit 0 of the
    // argument is this value and bit 1 the Shift mode: a visible grid with Shift down gives 3.
    const bool shown = gCurrentSketch && GridShown();
    if (gCmdShiftMode)
        *text = shown ? kTextHideSystem : kTextShowSystem;
    else
        *text = shown ? kTextHideGrid : kTextShowGrid;
    *execArg = static_cast<int32_t>(shown) | static_cast<int32_t>(gCmdShiftMode) << 1;
    return gCurrentSketch != nullptr;
}

bool CmdUpdateShowAllHidden(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t*)
{
    *text = kTextShowAllHidden;
    *state = kFormPlain;
    *execIndex = kExecShowAllHidden;
    return gCurrentSketch && gCurrentSketch->hiddenCount != 0;
}

bool CmdUpdateEraseTraces(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t*)
{
    *text = kTextEraseTraces;
    *state = kFormPlain;
    *execIndex = kExecEraseTraces;
    // An empty trace rectangle means there is nothing to erase.
    return gCurrentSketch && !RectIsEmpty(gCurrentSketch->traceRect);
}

bool CmdUpdateTextPalette(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    const bool visible = HostIsTextPaletteVisible();
    *text = visible ? kTextHideTextPalette : kTextShowTextPalette;
    *state = kFormPlain;
    *execIndex = kExecTextPalette;
    *execArg = !visible;
    return true;
}

bool CmdUpdateSave(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    *execIndex = kExecSave;
    *execArg = kArgSaveCode;
    *state = kFormPlain;
    // Save As appears only for a changed document that is write-protected; the argument stays
    // CMD_SAVE in both cases. An unchanged document shows Save, disabled.
    const bool needed = DocumentNeedsSave(static_cast<const Document*>(gCurrentDocument));
    *text = needed && HostCurrentDocReadOnly() ? kTextSaveAs : kTextSave;
    return needed;
}

bool CmdUpdateClose(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t*)
{
    // Unlike Save, Close is enabled for an unchanged document too; unsaved changes only select the
    // other text.
    const auto* document = static_cast<const Document*>(gCurrentDocument);
    *text = document && DocumentNeedsSave(document) ? kTextCloseAsking : kTextClose;
    *state = kFormPlain;
    *execIndex = kExecClose;
    return document != nullptr;
}
