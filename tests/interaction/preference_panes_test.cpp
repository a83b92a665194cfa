/*
 * Drives the preferences form from start to end with a scripted sheet in place of a user, then
 * compares what was stored. A script gets the built panes and the live-apply function, edits field
 * values, and returns true for OK or false for Cancel. Form and tests share the globals
 * gPreferences, gPrefLastPane and gPrefApplyScope as well as the current sketch's block in
 * page->prefs, so a script that needs a certain scope sets it while the form is open. A fake host
 * records the calls made to it, from which the tests read the alerts.
 */
#include "core/interaction/preference_panes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/colors.h"
#include "core/base/idle.h"
#include "core/base/memory.h"
#include "core/interaction/commands.h"
#include "core/model/preferences.h"
#include "core/model/units.h"
#include "fail_heap.h"
#include "fake_host.h"
#include "panes_fixture.h"

namespace {

// The fake host is a member, so it exists before SetUp runs and is still there during TearDown.
class PreferencePanesTest : public PanesTest {
protected:
    void SetUp() override
    {
        PanesTest::SetUp();
        // The remembered pane is a global and helps choose the start pane, so a value left by an
        // earlier test would change where the form opens.
        gPrefLastPane = 0;
    }

    void TearDown() override
    {
        PrefFreePanes();
        // One test points this global at its page; clearing it keeps a front sketch from carrying
        // over into the next test.
        gFrontSketch = nullptr;
        PanesTest::TearDown();
    }

    // Runs the form with the script editing the set; OK unless the script says otherwise.
    void Run(int32_t mode, const std::function<bool(PropertySet*, SheetApplyFn)>& script)
    {
        sheets.sheet = script;
        // A cancelled form also ends with kStatusOk, so this status does not tell OK from Cancel;
        // the stored values do.
        EXPECT_EQ(PrefRun(mode), kStatusOk);
    }

    std::vector<StatusCode> Alerts() const
    {
        // The list covers all calls since the test began, in call order, and is not cleared
        // between runs.
        std::vector<StatusCode> codes;
        for (const HostCall& call : host.Calls())
            if (call.kind == HostCallKind::kShowAlert)
                codes.push_back(call.code);
        return codes;
    }

    // Comparing whole blocks catches a change in any field without a list of fields to keep up to
    // date.
    static bool SameRecord(const Preferences& a, const Preferences& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    static bool SameBlock(const SketchDefaults& a, const SketchDefaults& b)
    {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    FakeHostScope host;
};

TEST_F(PreferencePanesTest, OkWithoutChangesLeavesRecordAndSketchAsTheyWere)
{
    for (int32_t mode : {0, 1, 2}) {
        for (int32_t scope : {kPrefScopeSketch, kPrefScopeNewSketches, kPrefScopeBoth}) {
            // The form loads from the sketch's block. Making the record's block equal first means
            // that saving to new sketches writes back the same values; otherwise an untouched form
            // would still change the record.
            gPreferences.sketch = page->prefs;
            const Preferences record = gPreferences;
            const std::vector<uint8_t> stored = Stored();
            Run(mode, [scope](PropertySet*, SheetApplyFn) {
                gPrefApplyScope = scope;
                return true;
            });
            EXPECT_TRUE(SameRecord(gPreferences, record)) << mode << " " << scope;
            EXPECT_EQ(FirstDifference(Stored(), stored), "") << mode << " " << scope;
        }
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(PreferencePanesTest, CancelLeavesRecordAndSketchUntouched)
{
    const Preferences record = gPreferences;
    const SketchDefaults block = page->prefs;
    Run(1, [](PropertySet* set, SheetApplyFn apply) {
        set->panes[kPrefUnits][0].value.whole = 1;
        set->panes[kPrefColor][3].value.whole = 0x123456;
        set->panes[kPrefSampling][2].value.whole = 5000;
        set->panes[kPrefSystem][2].value.real = 300;
        // The live apply runs before the Cancel, so this also covers that it leaves the record and
        // the sketch alone while the form is open.
        apply(set);
        gPrefApplyScope = kPrefScopeBoth;
        return false;
    });
    EXPECT_TRUE(SameRecord(gPreferences, record));
    EXPECT_TRUE(SameBlock(page->prefs, block));
    EXPECT_TRUE(Alerts().empty());
}

// Application options follow the mode, not the scope. In the row for mode 1 with New Sketches, the
// 4 lands in gPreferences.sketch and the 777 in maxIterations, while the page keeps its old
// precision and the document stays unmodified.
TEST_F(PreferencePanesTest, TheScopeDecidesWhereTheResultGoes)
{
    struct Case {
        int32_t mode;
        int32_t scope;
        bool recordBlock;   // the record's per-document block changes
        bool recordOther;   // its application options change
        bool sketch;        // the current sketch's block changes
    };
    const Case cases[] = {
        {0, kPrefScopeSketch, false, false, true},
        // "New Sketches" alone leaves the current sketch.
        {0, kPrefScopeNewSketches, true, false, false},
        {0, kPrefScopeBoth, true, false, true},
        {1, kPrefScopeSketch, false, true, true},
        {1, kPrefScopeNewSketches, true, true, false},
        {1, kPrefScopeBoth, true, true, true},
    };
    for (const Case& c : cases) {
        // Each row starts from the defaults, with record and sketch equal. The checks rely on the
        // default precision not being 4 and the default maxIterations not being 777, or the rows
        // expecting no change would fail.
        PrefSetDefaults(&gPreferences);
        page->prefs = gPreferences.sketch;
        const Preferences record = gPreferences;
        const int32_t precision = page->prefs.precisions[0];
        Run(c.mode, [&c](PropertySet* set, SheetApplyFn) {
            set->panes[kPrefUnits][1].value.whole = 4;
            // Mode 0 builds no Sampling pane, so the pointer is null there.
            if (set->panes[kPrefSampling])
                set->panes[kPrefSampling][3].value.whole = 777;
            gPrefApplyScope = c.scope;
            return true;
        });
        EXPECT_EQ(gPreferences.sketch.precisions[0] == 4, c.recordBlock) << c.mode << " " << c.scope;
        EXPECT_EQ(gPreferences.maxIterations == 777, c.recordOther) << c.mode << " " << c.scope;
        EXPECT_EQ(page->prefs.precisions[0], c.sketch ? 4 : precision) << c.mode << " " << c.scope;
        EXPECT_EQ(document->modified != 0, c.sketch) << c.mode << " " << c.scope;
        // The flag would stay set from a row that changed the sketch and spoil the next row that
        // expects it clear.
        SetDocumentModified(document, 0);
        (void)record;
    }
}

TEST_F(PreferencePanesTest, ThePlainFormBuildsThreePanesAndStartsOnTheLastOne)
{
    struct Case {
        int32_t mode;
        int32_t last;
        int32_t start;
        bool advanced;
    };
    // In mode 0 a last pane of 4 is not among the three built, so the form opens on 0. In mode 1 a
    // last pane of 1 gives way to 3, while 4 is kept. Mode 2 opens on 5.
    const Case cases[] = {{0, 1, 1, false}, {0, 4, 0, false}, {1, 1, 3, true}, {1, 4, 4, true}, {2, 0, 5, true}};
    for (const Case& c : cases) {
        gPrefLastPane = c.last;
        Run(c.mode, [&c](PropertySet* set, SheetApplyFn) {
            EXPECT_EQ(set->activePane, c.start);
            for (int32_t pane = 0; pane < kPrefPaneCount; ++pane)
                EXPECT_EQ(set->panes[pane] != nullptr, pane <= kPrefText || c.advanced) << pane;
            return false;
        });
        ASSERT_FALSE(sheets.runs.empty());
        EXPECT_EQ(sheets.runs.back().kind, kDialogPreferences);
        EXPECT_EQ(sheets.runs.back().helpTopic, 20);
    }
}

// The rows show the lists at work: quality indexes 0, 1 and 2 save as 1, 5 and 10, and scale
// indexes 0, 1 and 3 save as 1, 2 and 8. A scale of 7 is not listed, so it loads as index 0 and
// pressing OK turns it into 1, even though the user touched nothing.
TEST_F(PreferencePanesTest, ExportFactorsLoadAsIndexesAndSaveFromTheLists)
{
    struct Case {
        int32_t quality, scale;
        int32_t qualityIndex, scaleIndex;
        int32_t savedQuality, savedScale;
    };
    // A stored quality of 3 is in neither list: it loads as index 0 and saves as 1.
    const Case cases[] = {{3, 8, 0, 3, 1, 8}, {10, 2, 2, 1, 10, 2}, {5, 7, 1, 0, 5, 1}};
    for (const Case& c : cases) {
        gPreferences.exportQuality = c.quality;
        gPreferences.clipboardScale = c.scale;
        Run(1, [&c](PropertySet* set, SheetApplyFn) {
            EXPECT_EQ(set->panes[kPrefExport][1].value.whole, c.qualityIndex);
            EXPECT_EQ(set->panes[kPrefExport][2].value.whole, c.scaleIndex);
            gPrefApplyScope = kPrefScopeBoth;
            return true;
        });
        EXPECT_EQ(gPreferences.exportQuality, c.savedQuality);
        EXPECT_EQ(gPreferences.clipboardScale, c.savedScale);
    }
}

// The sign of traceFading holds the on/off box and its size holds the speed. Switching off turns 6
// into -6, the slider still loads as 10, and switching on again gives 6.
TEST_F(PreferencePanesTest, FadingSwitchedOffKeepsItsSpeed)
{
    page->prefs.traceFading = 6;
    Run(0, [](PropertySet* set, SheetApplyFn) {
        EXPECT_EQ(set->panes[kPrefColor][0].value.whole, 1);
        EXPECT_EQ(set->panes[kPrefColor][1].value.whole, 10);
        set->panes[kPrefColor][0].value.whole = 0;
        return true;
    });
    EXPECT_EQ(page->prefs.traceFading, -6);
    Run(0, [](PropertySet* set, SheetApplyFn) {
        EXPECT_EQ(set->panes[kPrefColor][0].value.whole, 0);
        EXPECT_EQ(set->panes[kPrefColor][1].value.whole, 10) << "the slider as it was";
        set->panes[kPrefColor][0].value.whole = 1;
        return true;
    });
    EXPECT_EQ(page->prefs.traceFading, 6);
    // Zero has no speed to recover, so the slider loads at 9.
    page->prefs.traceFading = 0;
    Run(0, [](PropertySet* set, SheetApplyFn) {
        EXPECT_EQ(set->panes[kPrefColor][1].value.whole, 9);
        return false;
    });
}

// The typed resolution is cut to a whole number before it is compared: 0.9 above the one in use
// counts as no change and gives no alert, while 12.4 above is stored as 12 above and raises 137. A
// new font raises 138 and leaves the resolution alone.
TEST_F(PreferencePanesTest, RestartNeedingChangesReportTheirAlerts)
{
    struct Case {
        double resolution;  // typed, pixels per inch (the unit is pixels)
        const char* font;
        std::vector<StatusCode> alerts;
        int32_t next;
    };
    const int32_t inUse = gPreferences.screenResolution;
    gPreferences.nextResolution = inUse;
    // A copy is needed because the rows overwrite the record's own buffer, and the cases keep
    // pointers into this string.
    const std::string font = gPreferences.symbolFont;
    const Case cases[] = {
        {inUse + 0.9, font.c_str(), {}, inUse},
        {inUse + 12.4, font.c_str(), {137}, inUse + 12},
        {static_cast<double>(inUse), "Other Symbols", {138}, inUse},
    };
    for (const Case& c : cases) {
        gPreferences.nextResolution = inUse;
        std::strcpy(gPreferences.symbolFont, font.c_str());
        // With pixels as the unit the resolution is typed per inch, so no conversion enters the
        // expected numbers.
        page->prefs.distanceUnit = 0;
        // A host of its own gives each row an empty call list. Alerts() reads the fixture's host,
        // so the codes are gathered by hand from this one.
        FakeHostScope local;
        Run(1, [&c](PropertySet* set, SheetApplyFn) {
            set->panes[kPrefSystem][2].value.real = c.resolution;
            std::strcpy(set->panes[kPrefSystem][4].value.text, c.font);
            gPrefApplyScope = kPrefScopeBoth;
            return true;
        });
        std::vector<StatusCode> codes;
        for (const HostCall& call : local.Calls())
            if (call.kind == HostCallKind::kShowAlert)
                codes.push_back(call.code);
        EXPECT_EQ(codes, c.alerts) << c.resolution;
        EXPECT_EQ(gPreferences.nextResolution, c.next);
        EXPECT_STREQ(gPreferences.symbolFont, c.font);
    }
}

TEST_F(PreferencePanesTest, ChangingTheDistanceUnitConvertsTheSystemPane)
{
    page->prefs.distanceUnit = 0;  // pixels: speed in pixels, resolution per inch
    gPreferences.nextResolution = 96;
    Run(1, [](PropertySet* set, SheetApplyFn apply) {
        ControlField* system = set->panes[kPrefSystem];
        const double speedPixels = system[0].value.real;
        EXPECT_EQ(system[2].value.real, 96);
        set->panes[kPrefUnits][0].value.whole = 1;  // centimetres
        apply(set);
        // Per inch becomes per centimetre: 96 * 0.3937 is about 37.8.
        EXPECT_NEAR(system[2].value.real, 96 * 0.39370078740157477, 1e-9);
        EXPECT_NEAR(system[0].value.real, UnitsFromPixelsIn(speedPixels, 1), 1e-9);
        // This global records the unit the pane's numbers are now in, which the next conversion
        // must start from.
        EXPECT_EQ(gPrefShownUnit, 1);
        EXPECT_STRNE(system[1].value.text, "");
        set->panes[kPrefUnits][0].value.whole = 2;  // inches: the resolution per inch again
        apply(set);
        EXPECT_NEAR(system[2].value.real, 96, 1e-9);
        return false;
    });
}

// Field 2 is the maximum, and the live apply copies it into the upper limits of fields 0 and 1, so
// they follow a typed value before OK.
TEST_F(PreferencePanesTest, TheTypedMaximumBoundsTheSampleFields)
{
    Run(1, [](PropertySet* set, SheetApplyFn apply) {
        ControlField* sampling = set->panes[kPrefSampling];
        EXPECT_EQ(sampling[0].upper, gPreferences.maxSamples);
        sampling[2].value.whole = 1234;
        apply(set);
        EXPECT_EQ(sampling[0].upper, 1234);
        EXPECT_EQ(sampling[1].upper, 1234);
        return false;
    });
}

TEST_F(PreferencePanesTest, ResetAllLoadsTheDefaultsForBoth)
{
    // Both values must differ from the defaults, or a reset that did nothing would pass.
    gPreferences.maxIterations = 12;
    page->prefs.precisions[2] = 5;
    Run(1, [](PropertySet* set, SheetApplyFn) {
        set->activePane = kPrefSystem;
        EXPECT_EQ(PrefResetAll(set), 1);
        EXPECT_EQ(set->activePane, kPrefSystem);
        EXPECT_EQ(gPrefApplyScope, kPrefScopeBoth);
        EXPECT_NE(set->panes[kPrefSystem][5].value.pointer, nullptr);
        Preferences defaults{};
        PrefSetDefaults(&defaults);
        EXPECT_EQ(set->panes[kPrefSampling][3].value.whole, defaults.maxIterations);
        // Fields and precisions do not run in step on this pane: field 1 is precisions[0], field 3
        // is precisions[1] and field 4 is precisions[2].
        EXPECT_EQ(set->panes[kPrefUnits][4].value.whole, defaults.sketch.precisions[2]);
        return true;
    });
    Preferences defaults{};
    PrefSetDefaults(&defaults);
    EXPECT_EQ(gPreferences.maxIterations, defaults.maxIterations);
    EXPECT_EQ(page->prefs.precisions[2], defaults.sketch.precisions[2]);
}

// The refresh task returns 1 to be called again and 0 when it is done. The form opens and alert
// 139 appears on the call that finds a front sketch.
TEST_F(PreferencePanesTest, AMissingSymbolFontOpensTheSystemPageOnceThereIsAFrontSketch)
{
    gFrontSketch = nullptr;
    PrefScheduleRefresh(true);
    IdleTask* task = nullptr;
    for (IdleTask* t = gIdleTasks; t; t = t->next)
        if (t->callback == PrefRefreshTask)
            task = t;
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->priority, 5);
    EXPECT_EQ(PrefRefreshTask(task, kIdleStep), 1) << "waits for a front sketch";
    EXPECT_TRUE(sheets.runs.empty());
    gFrontSketch = page;
    EXPECT_EQ(PrefRefreshTask(task, kIdleStep), 0);
    EXPECT_FALSE(task->active);
    ASSERT_EQ(sheets.runs.size(), 1u);
    EXPECT_EQ(sheets.runs[0].firstPane, kPrefSystem);
    EXPECT_EQ(Alerts(), std::vector<StatusCode>{139});
}

TEST_F(PreferencePanesTest, TheCommandStateOffersTheAdvancedFormWithShift)
{
    int32_t text = 0, state = -1, exec = 0, arg = -1;
    EXPECT_TRUE(PrefCommandState(0, 0, &text, &state, &exec, &arg));
    EXPECT_EQ(text, 125);
    EXPECT_EQ(arg, 0);
    EXPECT_EQ(exec, 35);
    CmdSetShiftMode(true);
    EXPECT_TRUE(PrefCommandState(0, 0, &text, &state, &exec, &arg));
    // Shift mode is global, so it is switched off before the checks and cannot reach another test.
    CmdSetShiftMode(false);
    EXPECT_EQ(text, 126);
    EXPECT_EQ(arg, 1);
}

TEST_F(PreferencePanesTest, FailingAllocationsLeaveTheRecordWholeAndLeakNothing)
{
    const Preferences record = gPreferences;
    RunWithAllocFailures(
        [&] {
            // An earlier pass may have saved its change, so each pass begins from the same record.
            gPreferences = record;
            Run(2, [](PropertySet* set, SheetApplyFn apply) {
                // The pane is null when its own allocation was the one that failed.
                if (set->panes[kPrefUnits])
                    set->panes[kPrefUnits][3].value.whole = 4;
                apply(set);
                gPrefApplyScope = kPrefScopeBoth;
                return true;
            });
        },
        [&](bool) {
            // The save must be all or nothing: the new precision is there, or the whole record is
            // as before.
            EXPECT_TRUE(gPreferences.sketch.precisions[1] == 4 || SameRecord(gPreferences, record));
        });
    gPreferences = record;
}

}  // namespace
