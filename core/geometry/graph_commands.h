// The Graph menu's core side: assembling a coordinate system step by step
// from the selection, showing and hiding a system with its parts as one undo
// step, snapping, the grid kinds, and plotting points through the Plot Points
// dialog with its conversion between rectangular and polar input.
//
// A new system is made as one batch (origin, x unit, x axis, y unit, y axis,
// system; or two unit-circle axes and the system), so a failure rolls every
// object back and no partial system remains.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/model/undo.h"

struct ControlField;
struct SketchObject;
struct UndoItem;

// Given flags of GraphDefineCoordSystem.
enum : int32_t {
    kGraphGivenOrigin = 0x1,     // the first selected point
    kGraphGivenXDistance = 0x2,  // the first selected object that is not a point
    kGraphGivenYDistance = 0x4,  // the second such object; with 0x2 a rectangular grid
    kGraphGivenCircle = 0x8,     // the selected circle is the unit circle
    kGraphGivenXPoint = 0x10,    // the second selected point
};

// Fields of the Plot Points dialog record.
enum : int32_t {
    kPlotFieldForm = 0,       // 1 rectangular, 0 polar
    kPlotFieldFirst = 1,      // x or r
    kPlotFieldSecond = 2,     // y or theta in the sketch's angle unit
    kPlotFieldConverted = 3,  // the form the values were last converted for
    kPlotFieldApplyNow = 4,
    kPlotFieldPoint = 5,      // the plotted point being edited, or null
    kPlotFieldCount = 6,
};

inline constexpr int32_t kDialogPlotPoints = 7;

// 1 when the system is shown or both its axes are.
int32_t CoordSysVisible(const SketchObject* system);
// Shows or hides the system with its origin, axes and unit points as one undo step.
void CoordSysShowHide(SketchObject* system, bool show);
// 1 when every child of the object is an axis, hidden, or a unit point.
int32_t CoordOnlyGridDependents(const SketchObject* object);
// The new coordinate system, marked, or null when it cannot be made (nothing is left).
SketchObject* GraphDefineCoordSystem(int32_t givenFlags, bool select, bool recordUndo, int32_t gridType);
// The n-th selected object (from 0, oldest first) that is a point (pointFlag 1) or is not (0).
SketchObject* GraphNthSelected(int32_t pointFlag, int32_t n);

// Plots or edits the point of the dialog record.
void PlotPointsApply(ControlField* record);
// The dialog's change callback: 1 when it converted the values to the new form.
int32_t PlotPointsModeChange(ControlField* record);
// Undo and redo of item 17: swaps the point's values and row with the item's.
StatusCode GraphSwapPlotValues(const UndoItem& item);
// Installs the replay of undo item 17; part of core start-up.
void GraphInstallUndoItems();

// Command handlers. Update handlers answer the enabled state and fill the
// text (string list 1), check state, execute index and argument.
void GraphDefineCommand(int32_t givenFlags);   // execute 26
void GraphShowHideCommand(int32_t flags);      // execute 27: bit 0 hide, bit 1 with the axes
void GraphSnapToggle();                        // execute 28
bool GraphSnapState(const void* record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execute,
                    int32_t* argument);        // update 11
void PlotPointsCommand(int32_t argument);      // execute 29
void GraphGridKindCommand(int32_t gridType);   // execute 30
// The parameter is the command code, 60 to 62 for polar, square and rectangular.
bool GridKindMenuState(const void* record, int32_t code, int32_t* text, int32_t* state, int32_t* execute,
                       int32_t* argument);     // update 7
