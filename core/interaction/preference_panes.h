// The core side of the Preferences sheet: six panes of fields over a working
// copy of the preferences record (Units, Color and Text, the per-document
// options every sketch carries; Export, Sampling and System, the application
// options of the advanced form), and where the result goes on OK: this
// sketch, new sketches, or both.
//
// Invariants: gPrefWorking exists for one run; Cancel leaves gPreferences and
// the sketch untouched. gPrefSet.panes[i] is null or the array the core
// allocated for pane i.
#pragma once

#include <cstdint>

#include "core/base/idle.h"
#include "core/base/status.h"
#include "core/model/dialog_host.h"
#include "core/model/preferences.h"

enum PrefPane : int32_t {
    kPrefUnits = 0,
    kPrefColor = 1,
    kPrefText = 2,
    kPrefExport = 3,
    kPrefSampling = 4,
    kPrefSystem = 5,
    kPrefPaneCount = 6,
};

// Where OK puts the result.
enum PrefScope : int32_t {
    kPrefScopeSketch = 0,
    kPrefScopeNewSketches = 1,
    kPrefScopeBoth = 2,
};

using PrefExchangeFn = void (*)(int32_t mode, ControlField* fields);

struct PrefPaneRow {
    int32_t fieldCount;
    const char* caption;
    PrefExchangeFn exchange;
    const ControlField* fieldTemplate;  // fieldCount fields
};

extern const PrefPaneRow kPrefPaneTable[kPrefPaneCount];
extern PropertySet gPrefSet;
extern Preferences gPrefWorking;
extern int32_t gPrefApplyScope;
extern int32_t gPrefLastPane;
extern int32_t gPrefShownUnit;

// Execute handler of Preferences: mode 0 the plain form (panes 0 to 2), 1 the
// advanced form (all six), 2 the advanced form on the System page.
StatusCode PrefRun(int32_t mode);
// Update handler of Preferences: the advanced form while Shift is held.
bool PrefCommandState(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                      int32_t* execArg);

// Builds and loads the panes of the form (0 plain, else advanced) and sets the
// start pane; a pane whose array cannot be allocated is left out.
void PrefBuildPanes(int32_t mode);
// Every built pane from the last down runs in apply (ok) or cancel mode.
void PrefApplyPanes(bool ok);
void PrefFreePanes();
int32_t PrefPaneControlCount(int32_t pane);
// The System page's "Reset All Preferences"; 1.
int32_t PrefResetAll(PropertySet* set);
// The sheet's apply callback; 0.
int32_t PrefApplyLive(PropertySet* set);
// Opens the advanced Preferences on the System page once a front sketch
// exists, after alert 139 when asked (a missing symbol font at start-up).
void PrefScheduleRefresh(bool showAlert);
int32_t PrefRefreshTask(IdleTask* task, int32_t mode);

// The distance unit speeds and resolutions are shown in: pixels count as inches.
int32_t PrefSpeedUnit(const Preferences& record);
