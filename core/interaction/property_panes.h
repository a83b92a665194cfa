// The core side of the Properties sheet: which of the thirteen panes apply to
// an object, each pane's field array loaded from the object, applied back on
// OK or released on Cancel, and the run that hands the set to the sheet.
//
// Invariants: gPropertySet.panes[i] is either null or the array the core
// allocated for pane i (kept apart too, so freeing never depends on what the
// sheet did with the set); an array exists exactly while its pane applies to
// the edited object. Cancel puts back what loading changed (a hidden object
// shown while the sheet is open) without an undo step.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/model/dialog_host.h"

struct SketchObject;

enum PropPane : int32_t {
    kPaneObject = 0,
    kPaneLabel = 1,
    kPanePlot = 2,
    kPaneValue = 3,
    kPaneAnimate = 4,
    kPaneHideShow = 5,
    kPaneMove = 6,
    kPaneScroll = 7,
    kPaneLink = 8,
    kPanePresent = 9,
    kPaneIteration = 10,
    kPaneParameter = 11,
    kPaneTable = 12,
    kPropPaneCount = 13,
};

using PaneExchangeFn = void (*)(int32_t mode, SketchObject* object, ControlField* fields);

struct PropPaneRow {
    int32_t fieldCount;
    const char* caption;
    PaneExchangeFn exchange;
    const ControlField* fieldTemplate;  // fieldCount fields
};

extern const PropPaneRow kPropPaneTable[kPropPaneCount];
extern PropertySet gPropertySet;
extern int32_t gPropLastPane;
extern int32_t gPropNothingApplied;

// The label buffer of the Label pane and its size; also the longest link
// address the Link pane takes, with its terminator.
inline constexpr int32_t kPropTextSize = 256;
// The address a link button without one shows on its pane.
inline constexpr char kDefaultWebAddress[] = "http://www.brennowick.com/";
static_assert(sizeof kDefaultWebAddress - 1 <= 33);
// The Link pane refused a typed address longer than kPropTextSize - 1.
inline constexpr StatusCode kStatusLinkTooLong = 410;

// Nonzero when the sheet was closed with OK; nothingApplied (may be null)
// receives whether nothing was applied.
int32_t PropDialogRun(SketchObject* object, int32_t startPane, int32_t* nothingApplied);
// Execute handler of Properties: the first selected object, on the pane shown last.
StatusCode PropCommand(int32_t argument);

bool PropPaneApplies(const SketchObject* object, int32_t pane);
int32_t PropButtonPane(const SketchObject* button);
int32_t PropPaneControlCount(int32_t pane);
// False, with every array freed and nothing loaded, when an array could not be allocated.
bool PropBuildPanes(SketchObject* object, int32_t startPane);
void PropApplyPanes(bool ok);
void PropFreePanes();

// Picking another object while the sheet is open.
int32_t PropPickFilter(void* set, SketchObject* object);
using PropAfterFn = int32_t (*)(void* set);
PropAfterFn PropPickAccept(void* set, SketchObject* object);
// Applies the panes to the old object and builds them for the picked one; 1.
int32_t PropDialogRefresh(void* set);
// The sheet's apply callback; nonzero when the shown page must reload.
int32_t PropApplyLive(PropertySet* set);

// Captions the pages show: the Plot page's domain caption and the Value
// page's first name button (enabled may be null; buffer may be null).
void PropParamLabelText(char* buffer, const SketchObject* plot);
void PropMeasureLabelText(const SketchObject* object, char* buffer, bool* enabled);

// Copies the pane's template into a new array of its field count.
void PropCopyTemplate(int32_t pane, ControlField* fields);

// The exchanges of the action-button panes (button_panes.cpp). Animate edits
// a copy of the button's motion records that apply hands to the button.
void PropExchangeAnimate(int32_t mode, SketchObject* object, ControlField* fields);
void PropExchangeHideShow(int32_t mode, SketchObject* object, ControlField* fields);
void PropExchangeMove(int32_t mode, SketchObject* object, ControlField* fields);
void PropExchangeScroll(int32_t mode, SketchObject* object, ControlField* fields);
// A typed address longer than the field is refused with kStatusLinkTooLong's
// alert and the button left as loaded.
void PropExchangeLink(int32_t mode, SketchObject* object, ControlField* fields);
// The Link page's page chooser: a different page (1-based) becomes the target
// with no target button. A lost target is told by ButtonLinkTarget.
void PropLinkChoosePage(ControlField* fields, int32_t page);
// Presentation times are stored in tenths, clamped to 0..300 seconds.
void PropExchangePresent(int32_t mode, SketchObject* object, ControlField* fields);

// The exchanges of the Iteration, Parameter and Table panes (value_panes.cpp).
void PropExchangeIteration(int32_t mode, SketchObject* object, ControlField* fields);
void PropExchangeParameter(int32_t mode, SketchObject* object, ControlField* fields);
void PropExchangeTable(int32_t mode, SketchObject* object, ControlField* fields);
// The Iteration pane's live apply, run from PropApplyLive.
void PropIterationApplyLive(SketchObject* object, ControlField* fields);
// The rule the Iteration pane edits for the object; null for none.
SketchObject* PropIterationRule(const SketchObject* object);

// Helpers the pane modules share.
bool PropInToolSketch();
// A given of the custom tool shown in the current sketch.
bool PropIsShownGiven(const SketchObject* object);
