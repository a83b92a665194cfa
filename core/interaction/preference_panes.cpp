// The Preferences panes, their run and the deferred opening at start-up.
#include "core/interaction/preference_panes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/colors.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/units.h"
#include "core/files/preferences.h"
#include "core/interaction/commands.h"
#include "core/model/document.h"
#include "core/model/motion_tick.h"
#include "core/model/sketch.h"
#include "core/model/units.h"
#include "core/model/walk.h"

PropertySet gPrefSet = {.paneCount = kPrefPaneCount, .panes = {}, .activePane = 0};
Preferences gPrefWorking;
int32_t gPrefApplyScope = kPrefScopeSketch;
int32_t gPrefLastPane = 0;
int32_t gPrefShownUnit = 0;

namespace {

constexpr int32_t kTextPreferences = 125;
constexpr int32_t kTextAdvancedPreferences = 126;
constexpr int32_t kExecPreferences = 35;
constexpr int32_t kHelpPreferences = 20;
constexpr int32_t kRefreshPriority = 5;
constexpr StatusCode kAlertResolution = 137;
constexpr StatusCode kAlertSymbolFont = 138;
constexpr StatusCode kAlertFontMissing = 139;
constexpr uint16_t kListPanes = 17;
constexpr uint16_t kEntrySpeedCaption = 20;       // + distance unit: "pix/sec", "cm/sec", "inches/sec"
constexpr uint16_t kEntryResolutionCaption = 22;  // + speed unit: "pix/cm", "pix/inch"
constexpr int32_t kShownColors = 9;
// Factor between the stored motion speed and pixels per second: a stored 2 is 375 pixels per
// second before the unit conversion.
constexpr double kSpeedScale = 187.5;
constexpr double kInchesPerCm = 0.39370078740157477;
constexpr double kCmPerInch = 2.54;
constexpr int32_t kExportQualities[] = {1, 5, 10};
constexpr int32_t kClipboardScales[] = {1, 2, 4, 8};

// The System pane's text buffers.
char gFontName[kPrefTextSize];
char gLinkBase[kPrefTextSize];
char gSpeedCaption[kPrefTextSize];
char gResolutionCaption[kPrefTextSize];

// Owns the arrays by pane; gPrefSet.panes holds the same pointers for the sheet. A null entry is a
// pane that was not built, which the apply, cancel and reset loops skip.
ControlField* gPrefAllocated[kPrefPaneCount];
IdleTask gRefreshTask;
bool gRefreshAlert = false;


// Field order is fixed by PrefExchangeUnits: distance unit, precisions[0], angle unit,
// precisions[1], precisions[2].
constexpr ControlField kUnitsTemplate[] = {
    MakeField(kFieldListFilled, kFieldShownEnabled, 0, 2), MakeField(kFieldListFilled, kFieldShownEnabled, 2, 5),
    MakeField(kFieldListFilled, kFieldShownEnabled, 0, 2), MakeField(kFieldListFilled, kFieldShownEnabled, 1, 5),
    MakeField(kFieldListFilled, kFieldShownEnabled, 2, 5),
};
// Field 3 stands for the nine colour fields; the template repeats it.
constexpr ControlField kColorTemplate[] = {
    MakeField(kFieldCheck, kFieldShownEnabled),         MakeField(kFieldWhole, kFieldShownEnabled, 4, 15),
    MakeField(kFieldCheck, kFieldShownEnabled, 1, 1),  MakeField(kFieldColor, kFieldShownEnabled),
    MakeField(kFieldColor, kFieldShownEnabled), MakeField(kFieldColor, kFieldShownEnabled), MakeField(kFieldColor, kFieldShownEnabled),
    MakeField(kFieldColor, kFieldShownEnabled), MakeField(kFieldColor, kFieldShownEnabled), MakeField(kFieldColor, kFieldShownEnabled),
    MakeField(kFieldColor, kFieldShownEnabled), MakeField(kFieldColor, kFieldShownEnabled),
};
constexpr ControlField kTextTemplate[] = {
    MakeField(kFieldCheck, kFieldShownEnabled, 1, 1), MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
};
constexpr ControlField kExportTemplate[] = {
    MakeField(kFieldCheck, kFieldShownEnabled, 1, 1), MakeField(kFieldListFilled, kFieldShownEnabled, 0, 2),
    MakeField(kFieldListFilled, kFieldShownEnabled),
};
// The upper bounds of the first two fields are filled in from the sample maximum at load and on
// each live change, so the zeros here do not last.
constexpr ControlField kSamplingTemplate[] = {
    MakeField(kFieldWhole, kFieldShownEnabled, 0, 0, 10), MakeField(kFieldWhole, kFieldShownEnabled, 0, 0, 10),
    MakeField(kFieldWhole, kFieldShownEnabled, 0, 200000, 10), MakeField(kFieldWhole, kFieldShownEnabled, 0, 100000, 10),
};
constexpr ControlField kSystemTemplate[] = {
    MakeField(kFieldReal, kFieldShownEnabled, 0, 500, 1), MakeField(kFieldText, kFieldShownEnabled),
    MakeField(kFieldReal, kFieldShownEnabled, 0, 500, 5), MakeField(kFieldText, kFieldShownEnabled),
    MakeField(kFieldText, kFieldShownEnabled, 0, 255),    MakeField(kFieldColorTable, kFieldShownEnabled, 1, 1),
    MakeField(kFieldText, kFieldShownEnabled),
};

SketchDefaults& Block()
{
    return gPrefWorking.sketch;
}

// ---- Units, Color, Text

void PrefExchangeUnits(int32_t mode, ControlField* f)
{
    int32_t* values[] = {&Block().distanceUnit, &Block().precisions[0], &Block().angleUnit, &Block().precisions[1],
                         &Block().precisions[2]};
    for (int32_t i = 0; i < 5; ++i) {
        if (mode == kPaneLoad)
            f[i].value.whole = *values[i];
        else if (mode == kPaneApply)
            *values[i] = f[i].value.whole;
    }
}

void PrefExchangeColor(int32_t mode, ControlField* f)
{
    // The sign of traceFading is the on/off switch and its size the rate, shown reversed as 16
    // minus the size. A value of 7 loads as checked with 9, -7 as unchecked with 9, and 0 as
    // unchecked with the default 9.
    int32_t& fade = Block().traceFading;
    if (mode == kPaneLoad) {
        f[0].value.whole = fade > 0;
        f[1].value.whole = fade != 0 ? 16 - std::abs(fade) : 9;
        f[2].value.whole = Block().autoUpdateColors != 0;
        for (int32_t i = 0; i < kShownColors; ++i)
            f[3 + i].value.whole = Block().colors[i];
    } else if (mode == kPaneApply) {
        // Checked, a shown 9 stores 7. Unchecked, the field is ignored and the old rate is kept
        // negated, so 7 becomes -7 and the next load finds 9 for the field again.
        fade = f[0].value.whole == 1 ? 16 - f[1].value.whole : -std::abs(fade);
        Block().autoUpdateColors = f[2].value.whole == 1;
        for (int32_t i = 0; i < kShownColors; ++i)
            Block().colors[i] = f[3 + i].value.whole;
    }
}

void PrefExchangeText(int32_t mode, ControlField* f)
{
    int32_t* flags[] = {&Block().autoLabelMeasured, &Block().autoLabelPoints, &Block().textPaletteOnEdit};
    for (int32_t i = 0; i < 3; ++i) {
        if (mode == kPaneLoad)
            f[i].value.whole = *flags[i] != 0;
        else if (mode == kPaneApply)
            *flags[i] = f[i].value.whole == 1;
    }
}

// ---- Export, Sampling

template <size_t N>
int32_t IndexIn(const int32_t (&list)[N], int32_t value)
{
    // A value missing from the list maps to position 0, so a stored quality of 7 shows as 1 and OK
    // writes 1 back.
    const auto* at = std::find(list, list + N, value);
    return at == list + N ? 0 : static_cast<int32_t>(at - list);
}

template <size_t N>
int32_t FromIndex(const int32_t (&list)[N], int32_t index)
{
    // Clamping keeps a position outside the list from reading past it: in a list of three, -1
    // gives the first value and 5 the last.
    return list[std::clamp<int32_t>(index, 0, static_cast<int32_t>(N) - 1)];
}

void PrefExchangeExport(int32_t mode, ControlField* f)
{
    if (mode == kPaneLoad) {
        f[0].value.whole = gPrefWorking.printArrowheads != 0;
        f[1].value.whole = IndexIn(kExportQualities, gPrefWorking.exportQuality);
        f[2].value.whole = IndexIn(kClipboardScales, gPrefWorking.clipboardScale);
    } else if (mode == kPaneApply) {
        gPrefWorking.printArrowheads = f[0].value.whole == 1;
        gPrefWorking.exportQuality = FromIndex(kExportQualities, f[1].value.whole);
        gPrefWorking.clipboardScale = FromIndex(kClipboardScales, f[2].value.whole);
    }
}

void PrefExchangeSampling(int32_t mode, ControlField* f)
{
    int32_t* values[] = {&gPrefWorking.locusSamples, &gPrefWorking.plotSamples, &gPrefWorking.maxSamples,
                         &gPrefWorking.maxIterations};
    for (int32_t i = 0; i < 4; ++i) {
        if (mode == kPaneLoad)
            f[i].value.whole = *values[i];
        else if (mode == kPaneApply)
            *values[i] = f[i].value.whole;
    }
    if (mode == kPaneLoad)
        f[0].upper = f[1].upper = gPrefWorking.maxSamples;
}

// ---- System

// The speed and resolution as the System pane shows them in the unit.
double ShownSpeed(double speed, int32_t unit)
{
    return UnitsFromPixelsIn(speed * kSpeedScale, unit);
}

double ShownResolution(double perInch, int32_t speedUnit)
{
    // Resolution is stored per inch; 96 per inch shows as about 37.8 per centimetre.
    return speedUnit == kUnitCentimetres ? perInch * kInchesPerCm : perInch;
}

void SystemCaptions(ControlField* f)
{
    GetListString256(kListPanes, static_cast<uint16_t>(kEntrySpeedCaption + gPrefShownUnit), gSpeedCaption);
    GetListString256(kListPanes, static_cast<uint16_t>(kEntryResolutionCaption + PrefSpeedUnit(gPrefWorking)),
                     gResolutionCaption);
    f[1].value.text = gSpeedCaption;
    f[3].value.text = gResolutionCaption;
    f[1].upper = f[3].upper = kPrefTextSize;
}

void CopyText(char* to, const char* from)
{
    // Stops at kPrefTextSize - 1 bytes even when the source has no terminator there, and leaves
    // room for the one written below. The source must not be null, which is why ApplySystem
    // replaces a null text with an empty one.
    const size_t n = strnlen(from, kPrefTextSize - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void LoadSystem(ControlField* f)
{
    gPrefShownUnit = Block().distanceUnit;
    f[0].value.real = ShownSpeed(gPrefWorking.motionSpeed, gPrefShownUnit);
    f[2].value.real = ShownResolution(gPrefWorking.nextResolution, PrefSpeedUnit(gPrefWorking));
    SystemCaptions(f);
    CopyText(gFontName, gPrefWorking.symbolFont);
    f[4].value.text = gFontName;
    f[4].upper = kPrefTextSize;
    // The pane holds its own copy of the colour table; apply hands it to SetCustomColors and
    // cancel frees it.
    f[5].value.pointer = CountedArrayDup(GetCustomColors());
    CopyText(gLinkBase, gPrefWorking.linkBase);
    f[6].value.text = gLinkBase;
    f[6].upper = kPrefTextSize;
}

void ApplySystem(ControlField* f)
{
    // A speed left as shown is not converted back, which would round it.
    if (f[0].value.real != ShownSpeed(gPrefWorking.motionSpeed, gPrefShownUnit))
        gPrefWorking.motionSpeed = UnitsToPixels(f[0].value.real, gPrefShownUnit) / kSpeedScale;
    double d = f[2].value.real;
    // Back to pixels per inch, the unit of both stored resolutions: 37.8 per centimetre gives
    // 96.01.
    if (PrefSpeedUnit(gPrefWorking) == kUnitCentimetres)
        d *= kCmPerInch;
    // The tolerance of 1 absorbs the rounding of the centimetre conversion. Testing against both
    // values also lets the user take back a pending change: with 96 on screen and 120 pending, a
    // typed 96 differs from 120 by 24 and is stored. The finite test keeps infinities and NaN away
    // from lround.
    if (std::isfinite(d) &&
        (std::fabs(d - gPrefWorking.screenResolution) > 1 || std::fabs(d - gPrefWorking.nextResolution) > 1)) {
        gPrefWorking.nextResolution = static_cast<int32_t>(std::lround(d));
        ReportAlert(kAlertResolution, 1);
    }
    CopyText(gPrefWorking.linkBase, f[6].value.text ? f[6].value.text : "");
    const char* font = f[4].value.text ? f[4].value.text : "";
    if (std::strncmp(font, gPrefWorking.symbolFont, kPrefTextSize) != 0) {
        ReportAlert(kAlertSymbolFont, 1);
        CopyText(gPrefWorking.symbolFont, font);
    }
    if (f[5].value.pointer)
        SetCustomColors(static_cast<CustomColorTable*>(f[5].value.pointer));
    // The field lets go of the table without freeing it, so a later cancel has nothing left to
    // free.
    f[5].value.pointer = nullptr;
}

void PrefExchangeSystem(int32_t mode, ControlField* f)
{
    if (mode == kPaneLoad) {
        LoadSystem(f);
    } else if (mode == kPaneApply) {
        ApplySystem(f);
    } else {
        // The colour table is the one thing a pane holds outside its array that needs freeing, so
        // cancelling matters just here; the other exchanges do nothing in this mode.
        MemFree(f[5].value.pointer);
        f[5].value.pointer = nullptr;
    }
}

template <size_t N>
constexpr PrefPaneRow Row(const char* caption, PrefExchangeFn exchange, const ControlField (&fields)[N])
{
    return {.fieldCount = static_cast<int32_t>(N), .caption = caption, .exchange = exchange, .fieldTemplate = fields};
}

}  // namespace

// The rows stand in the order of PrefPane, which indexes this table.
constexpr PrefPaneRow kPrefPaneTable[kPrefPaneCount] = {
    Row("Units", PrefExchangeUnits, kUnitsTemplate),
    Row("Color", PrefExchangeColor, kColorTemplate),
    Row("Text", PrefExchangeText, kTextTemplate),
    Row("Export", PrefExchangeExport, kExportTemplate),
    Row("Sampling", PrefExchangeSampling, kSamplingTemplate),
    Row("System", PrefExchangeSystem, kSystemTemplate),
};
// The exchange functions reach fields by fixed position; a template that grows or shrinks stops
// the build here until its exchange is adapted.
static_assert(kPrefPaneTable[kPrefUnits].fieldCount == 5 && kPrefPaneTable[kPrefColor].fieldCount == 12 &&
              kPrefPaneTable[kPrefText].fieldCount == 3 && kPrefPaneTable[kPrefExport].fieldCount == 3 &&
              kPrefPaneTable[kPrefSampling].fieldCount == 4 && kPrefPaneTable[kPrefSystem].fieldCount == 7);

int32_t PrefSpeedUnit(const Preferences& record)
{
    const int32_t unit = record.sketch.distanceUnit;
    return unit == kUnitPixels ? kUnitInches : unit;
}

int32_t PrefPaneControlCount(int32_t pane)
{
    return pane >= 0 && pane < kPrefPaneCount ? kPrefPaneTable[pane].fieldCount : 0;
}

static void FreePrefPane(int32_t pane)
{
    // Frees the array alone. A colour table still in the System pane would be lost, so apply or
    // cancel has to run first.
    MemFree(gPrefAllocated[pane]);
    gPrefAllocated[pane] = nullptr;
    gPrefSet.panes[pane] = nullptr;
}

void PrefBuildPanes(int32_t mode)
{
    // The plain form ends before kPrefExport, giving panes 0 to 2; arrays beyond that are freed.
    const int32_t wanted = mode > 0 ? kPrefPaneCount : kPrefExport;
    for (int32_t pane = 0; pane < kPrefPaneCount; ++pane) {
        if (pane >= wanted) {
            FreePrefPane(pane);
            continue;
        }
        const PrefPaneRow& row = kPrefPaneTable[pane];
        // An array that is still there is loaded again without copying the template, which is how
        // PrefResetAll refreshes an open sheet in place.
        if (!gPrefAllocated[pane]) {
            const auto bytes = sizeof(ControlField) * static_cast<size_t>(row.fieldCount);
            gPrefAllocated[pane] = static_cast<ControlField*>(MemAlloc(bytes, kMemZero));
            if (!gPrefAllocated[pane])
                continue;  // the page is not shown
            std::copy(row.fieldTemplate, row.fieldTemplate + row.fieldCount, gPrefAllocated[pane]);
        }
        gPrefSet.panes[pane] = gPrefAllocated[pane];
        row.exchange(kPaneLoad, gPrefAllocated[pane]);
    }
    gPrefSet.paneCount = kPrefPaneCount;
    // The last pane is fitted to the form: the advanced form raises pane 1 to 3 and keeps 5, while
    // the plain form sends 4 back to 0.
    if (mode == 2)
        gPrefSet.activePane = kPrefSystem;
    else if (mode == 1)
        gPrefSet.activePane = std::max<int32_t>(gPrefLastPane, kPrefExport);
    else
        gPrefSet.activePane = gPrefLastPane > kPrefText ? 0 : gPrefLastPane;
}

void PrefApplyPanes(bool ok)
{
    gPrefLastPane = gPrefSet.activePane;
    // The downward order runs System before Units, so ApplySystem converts with the unit its
    // fields were last shown in, before Units writes distanceUnit.
    for (int32_t pane = kPrefPaneCount - 1; pane >= 0; --pane)
        if (gPrefAllocated[pane])
            kPrefPaneTable[pane].exchange(ok ? kPaneApply : kPaneCancel, gPrefAllocated[pane]);
}

void PrefFreePanes()
{
    for (int32_t pane = 0; pane < kPrefPaneCount; ++pane)
        FreePrefPane(pane);
}

// ---- Live changes and reset

static void ConvertShownUnit(ControlField* units, ControlField* system)
{
    const int32_t unit = units[0].value.whole;
    if (unit == gPrefShownUnit)
        return;
    const int32_t oldSpeedUnit = PrefSpeedUnit(gPrefWorking);
    const double pixels = UnitsToPixels(system[0].value.real, gPrefShownUnit);
    system[0].value.real = UnitsFromPixelsIn(pixels, unit);
    // Written to the working copy at once, because PrefSpeedUnit and, on OK, ApplySystem go by it;
    // Cancel drops the copy.
    gPrefWorking.sketch.distanceUnit = unit;
    const int32_t newSpeedUnit = PrefSpeedUnit(gPrefWorking);
    // Pixels and inches share the per-inch resolution, so a change between them leaves the number
    // alone. From inches to centimetres 96 becomes about 37.8, and the way back multiplies by
    // 2.54.
    if (oldSpeedUnit != newSpeedUnit)
        system[2].value.real *= newSpeedUnit == kUnitCentimetres ? kInchesPerCm : kCmPerInch;
    gPrefShownUnit = unit;
    SystemCaptions(system);
}

int32_t PrefApplyLive(PropertySet* set)
{
    if (ControlField* sampling = set->panes[kPrefSampling])
        sampling[0].upper = sampling[1].upper = sampling[2].value.whole;
    if (set->panes[kPrefSystem] && set->panes[kPrefUnits])
        ConvertShownUnit(set->panes[kPrefUnits], set->panes[kPrefSystem]);
    return 0;
}

int32_t PrefResetAll(PropertySet* set)
{
    const bool advanced = set->panes[kPrefSystem] != nullptr;
    // Cancel comes first so that the System pane frees its colour table; the load in
    // PrefBuildPanes would otherwise overwrite the pointer and leak it.
    for (int32_t pane = kPrefPaneCount - 1; pane >= 0; --pane)
        if (gPrefAllocated[pane])
            kPrefPaneTable[pane].exchange(kPaneCancel, gPrefAllocated[pane]);
    // PrefBuildPanes picks a start pane of its own; the page the user is on is put back after it.
    const int32_t active = set->activePane;
    PrefSetDefaults(&gPrefWorking);
    // Nothing outside the working copy changes yet; with this scope OK writes the defaults both to
    // gPreferences and to the sketch.
    gPrefApplyScope = kPrefScopeBoth;
    PrefBuildPanes(advanced ? 1 : 0);
    set->activePane = active;
    if (ControlField* system = gPrefSet.panes[kPrefSystem]) {
        MemFree(system[5].value.pointer);
        system[5].value.pointer = DefaultCustomColors();
    }
    return 1;
}

// ---- The run

static bool SameColor(int32_t a, int32_t b)
{
    // The top byte is ignored: 0x01112233 and 0x00112233 count as the same colour.
    return ((a ^ b) & 0x00FFFFFF) == 0;
}

// The current sketch takes the working per-document block.
static void ApplyToSketch()
{
    const SketchDefaults old = gCurrentSketch->prefs;
    gCurrentSketch->prefs = gPrefWorking.sketch;
    for (int32_t k = 0; k < kShownColors; ++k)
        if (!SameColor(old.colors[k], gPrefWorking.sketch.colors[k]))
            ApplyHighlightColor(k);
    SkRefreshAllObjects(true);
    // Motion restarts when fading was off before and its value changed, as from -7 to 7; a new
    // rate such as 7 to 5 passes without a restart.
    if (old.traceFading != gPrefWorking.sketch.traceFading && old.traceFading <= 0)
        SkRestartAllMotion();
    SetDocumentModified(static_cast<Document*>(gCurrentDocument), 1);
}

static void Commit(int32_t mode)
{
    const int32_t scope = gPrefApplyScope;
    if (scope == kPrefScopeNewSketches || scope == kPrefScopeBoth) {
        gPreferences = gPrefWorking;
    } else if (mode > 0) {
        // OK for this sketch alone still saves the application options of the advanced form, but
        // the defaults for new sketches stay as they were. In the plain form this scope leaves
        // gPreferences unwritten.
        const SketchDefaults kept = gPreferences.sketch;
        gPreferences = gPrefWorking;
        gPreferences.sketch = kept;
    }
    if (scope != kPrefScopeNewSketches)
        ApplyToSketch();
}

StatusCode PrefRun(int32_t mode)
{
    if (!gCurrentSketch)
        return kStatusOk;
    gPrefWorking = gPreferences;
    // Application options come from gPreferences, the per-document block from the sketch being
    // edited.
    gPrefWorking.sketch = gCurrentSketch->prefs;
    gPrefApplyScope = kPrefScopeSketch;
    PrefBuildPanes(mode);
    const bool ok = RunSheetDialog(kDialogPreferences, &gPrefSet, PrefApplyLive, kHelpPreferences, 0);
    // Runs after Cancel as well, since the System pane has to release its colour table before the
    // arrays go.
    PrefApplyPanes(ok);
    if (ok)
        Commit(mode);
    PrefFreePanes();
    return kStatusOk;
}

bool PrefCommandState(uint16_t, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    const bool document = gCurrentDocument != nullptr;
    const bool advanced = document && gCmdShiftMode;
    *text = advanced ? kTextAdvancedPreferences : kTextPreferences;
    *execArg = advanced;
    *state = 0;
    *execIndex = kExecPreferences;
    return document;
}

// ---- Deferred opening

int32_t PrefRefreshTask(IdleTask* task, int32_t)
{
    if (!gFrontSketch)
        return 1;
    // Removed before the alert and the dialog come up, so the task cannot open a second sheet
    // while the first is running.
    IdleRemove(task);
    SketchScope scope(gFrontSketch);
    if (gRefreshAlert)
        ReportAlert(kAlertFontMissing, 1);
    PrefRun(2);
    return 0;
}

void PrefScheduleRefresh(bool showAlert)
{
    gRefreshAlert = showAlert;
    IdleAdd(&gRefreshTask, PrefRefreshTask, kRefreshPriority);
}
