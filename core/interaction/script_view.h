// The script view model: one custom tool shown as a script of its givens (an
// "Assuming:" block of the automatically matched ones and a "Given:" block)
// and its steps, with a comment, a title and an instruction line; matching of
// the front sketch's selection to the givens; and step-by-step construction
// (Next Step, All Steps) of the tool on the matched selection.
//
// Rows are numbered from 1: the header of the first block, its givens, with
// two blocks a blank row, the second header and its givens, a blank row, the
// "Steps:" header (row H) and the steps. The bar shows the model; it asks the
// model for the title, comment and rows.
#pragma once

#include <cstdint>

struct LayoutNode;
struct Sketch;
struct SketchObject;

enum : int32_t {
    kScriptGivenCurrent = 0,
    kScriptStepping = 1,
    kScriptMatching = 2,
};

// What a row is.
enum : int32_t {
    kScriptRowHeader = 1,
    kScriptRowGiven = 2,
    kScriptRowBlank = 3,
    kScriptRowStep = 4,
};

struct ScriptRow {
    int32_t kind;
    int32_t header;  // string list 13 entry of a header row
    int32_t given;   // given index of a given row, else -1
    SketchObject* object;  // the tool object of a given or step row
    int32_t highlight;     // 1 the current row, 2 matched or constructed
    int32_t blank;         // a blank row's rule: 1 dotted (between the blocks), 2 solid
};

// The tool shown and its owner document (null for a tool-folder tool).
Sketch* ScriptCurrentTool(void** owner);
// Shows a tool (null clears the view); matching starts against the selection.
void ScriptSetTool(Sketch* tool, void* owner);
// Before a tool is freed: the view lets go of it.
void ScriptForgetTool(Sketch* tool);
// The view's title for the tool: "^A Script" with its name, or "Script View".
void ScriptSetTitle(Sketch* tool, const char* newName);
const char* ScriptTitle();
// The comment the bar edits; the default comment when the tool has none.
const char* ScriptComment();
void ScriptSetCommentText(const char* text);
// The default comment for the shown tool's owner, into a 256-byte buffer.
void ScriptDefaultComment(char* buffer);
// Takes the bar's comment into the tool (dropped when it is the default one).
void ScriptStoreComment(Sketch* tool);

int32_t ScriptHeaderRows();
int32_t ScriptRowCount();
int32_t ScriptState();
// The current row's given: -1 none, -2 more objects selected than givens.
int32_t ScriptCurrentGiven();
// Row 1..R; false outside.
bool ScriptRowDescribe(int32_t row, ScriptRow* out);
// The row's formatted text, built in the tool sketch: the header, the given
// (numbered from 1) or the step (numbered from 1); the caller frees it. Null
// for a blank row, a row outside 1..R or when the layout cannot be built.
LayoutNode* ScriptRowLayout(int32_t row);
bool ScriptRowIsDraggableGiven(int32_t row);
// For the bar's context menu of a row's tool object; givens answer no to all.
void ScriptRowInfo(const SketchObject* toolObject, bool* canHide, bool* hasLineStyle, bool* canTrace, bool* isStep);
// Ends tool use and opens the Properties sheet of a row's tool object on its
// Label pane, with the tool sketch current.
void ScriptOpenRowObject(SketchObject* toolObject);
// -1 starts matching; otherwise the given's row becomes current.
void ScriptSelectRow(Sketch* tool, int32_t given, bool point);
void ScriptTrackSelection();
// The instruction line into a 256-byte buffer; *hidden when none is shown.
void ScriptPromptText(bool* hidden, char* buffer);
// Moves given a toward given b (see the Algorithms); true when it moved.
bool ScriptReorderGiven(int32_t a, int32_t b, int32_t* rowCount);
// Marks the owner modified; a tool-folder tool reports alert 150 once instead.
void ScriptMarkToolChanged();

// Next Step (false) or All Steps (true).
void ScriptStep(bool all);
void ScriptEndStepping(bool keep, bool reselect, bool makeDerivatives);
void ScriptStopStepping();
bool ScriptIsStepping();
// Asks before a deletion while stepping; true to go on (stepping then stops).
bool ScriptConfirmStopStepping();
// A mark event on an object while stepping: 0 deleted (its entries are
// cleared), 1 stop, 2 step back to the step that made it, 3 skip matched
// entries. Non-zero when counted flag 26 may be cleared (event 0 and unknown
// events), 0 for events 1 to 3.
int32_t ScriptStepCommand(SketchObject* object, int32_t event);
// How many times the views were redrawn by the last stepping (for All Steps).
int32_t ScriptStepRedraws();
