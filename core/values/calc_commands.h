// Calculation and function commands: committing an edited definition as one
// undo step that also redefines every derivative of an edited function, the
// dimension-change and trigonometry warnings, and the commands that create
// and edit calculations, functions and parameters through the Calculator.
//
// An edit record holds, per object, the definition that is not in effect:
// applying it swaps every entry with its object, so applying it again undoes
// it. Entry 0 is the edited object; the others are its derivatives, each
// redefined as an approximate derivative of its own function.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/status.h"
#include "core/model/pick_types.h"
#include "core/values/expr.h"
#include "core/model/undo.h"

struct CalcRecord;
struct SketchObject;

struct FunctionEditEntry {
    uint32_t object;  // handle
    ListHandle parents;
    int32_t kind;  // form or calculation
    uint32_t tokenCount;
    ExprToken* tokens;
    CompiledExpr compiled;
    int32_t objectKind;
};

struct FunctionEditRecord {
    uint32_t count;
    FunctionEditEntry* entries;
};

// Undo item 16: a pointer to the step's FunctionEditRecord, which it owns.
inline constexpr int32_t kUndoVerbEdit = 16;

inline constexpr StatusCode kStatusDerivativeEdit = 135;  // a derivative cannot be edited
inline constexpr StatusCode kStatusDimensionChanged = 126;
inline constexpr StatusCode kStatusTrigInDegrees = 143;

// Installs the definition (infix record, parent list, compiled form, all taken
// over) as one undo step, with every derivative of a function redefined
// first as an approximate and then as an exact derivative. Answers 0, or the
// failure with the object unchanged and everything given freed.
StatusCode FuncEditCommit(SketchObject* object, ExprRecord* infix, ListHandle parents, CompiledExpr* compiled);

// Walks the object's children, last first: each derivative is counted,
// appended to list and given an entry at *cursor with its approximate
// definition; functions and derivatives are walked further, each once. count,
// cursor and list may be null. False when memory runs out.
bool FuncCollectDerivatives(SketchObject* object, int32_t* count, FunctionEditEntry** cursor, ListHandle* list);

// Swaps every entry with its object (in reverse order with reverse set), then
// repairs the list order, propagates dimension changes, recomputes and, when
// armed and some dependent is affected, warns of the dimension change. All or
// nothing: 100, with every object as it was, when parents cannot be linked.
StatusCode ApplyFunctionEdits(FunctionEditRecord* record, bool reverse);

// Frees what every entry holds; answers the entry count.
uint32_t FreeFunctionEditState(FunctionEditRecord* record);

// Refreshes a calculation's precision, kind and text for its dimension and
// propagates to its dependents; answers whether any dependent that uses a
// value (rather than passing the dimension on) is affected.
bool CalcRefreshDimension(SketchObject* object);

// Asks, once per run, whether to switch the sketch to radians when the
// definition uses a trigonometric function while angles are in degrees.
void CalcTrigUnitsCheck(const ExprRecord* record);

void CalcInstallUndoItems();

// Command flags.
enum : int32_t {
    kCalcCmdFunction = 1,
    kCalcCmdEdit = 2,
    kCalcCmdPlot = 4,
    kCalcCmdParameter = 8,
};

// Plots every selected function: the trigonometry question for each, then
// the selection handler's program that plots them.
void PlotSelectedFunctionsCommand();

// Creates or edits a calculation, function or parameter (flags above).
// Answers 1 when something was made or changed.
int32_t EditCalculationCommand(int32_t flags);

// Builds the candidate list of an expression: the edited object's parents in
// their order (so its infix tokens index the list unchanged), then the
// selected values and functions; every measurement or function that neither
// is the edited object nor depends on it gets mark flag 22, and visible tells
// whether one of them is shown. False when memory runs out (nothing is then
// allocated and no flag set).
bool CalcBuildCandidates(ListHandle* candidates, SketchObject* edited, bool* visible);

// What the grouped creation of the command makes: the parameters made while
// the Calculator was open, the calculation or function, its plot.
struct CalcCreateState {
    CalcRecord* record;
    ListHandle parents;      // the compiled parents, taken over by the new object
    SketchObject* coordSystem;  // for a plot, else null
    const char* name;        // a function's label
    int32_t parameters;
    SketchObject* made;
};

// The generator step of the command's batch.
SketchObject* CalcCreateStep(int32_t index, void* state, uint16_t* status);

// The Calculator's drag callback: one paced update of the sketch.
void CalcDragStep();

// Picking values and functions into the expression while the Calculator
// runs; the state is the user data of the picking callbacks.
struct CalcPickState {
    ListHandle* candidates;
    bool visible;      // some candidate is shown in the sketch
    ExprToken token;   // the last pick: its token in the candidate list,
    bool appended;     // whether it was appended there,
    bool usable;       // and false only when the list could not grow
};
// The hint over the object (a merged text that quotes one value or function
// stands for it); answers whether it may be picked (mark flag 22).
int32_t CalcPickFilter(void* user, SketchObject* object);
// Finds or appends the picked object among the candidates, selects it when
// it is defined, shown and not selected, and answers the step that inserts
// its token into the Calculator; null when it cannot be picked.
PickAfterFn CalcPickObject(void* user, SketchObject* object);

// "New Parameter..." of the Calculator's Values menu: the parameter dialog,
// then a free parameter, selected, marked as made while the Calculator is open
// and appended to the candidates. Answers its value token, or 0.
ExprToken CalcNewParameter(ListHandle* candidates);
