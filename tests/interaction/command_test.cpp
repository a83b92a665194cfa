/*
 * Checks the command table, the pool of records that tie menu items to commands, and the refresh
 * that keeps those items current. Registering a command or marking a bucket sets a bit in
 * gCmdDirtyMask and lists an idle task; CmdFlush or an idle pass then works out the states and
 * tells the fake host what changed. Execution uses the handler chosen by that refresh, so tests
 * bind first, flush next and read or execute last. Many clear the recorded updates in between, to
 * count the effect of one step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "command_fixture.h"
#include "core/base/idle.h"
#include "core/interaction/clipboard_commands.h"
#include "core/interaction/command_host.h"
#include "core/interaction/motion.h"
#include "fail_heap.h"
#include "fake_host.h"

namespace {

using Commands = CommandTest;

// Registers without expecting success, for the failing-allocation loops.
uint16_t TryBind(int32_t code)
{
    uint16_t record = 0;
    const StatusCode status = CmdRegister(CmdItem{.ownerTag = 2, .menu = 1, .itemId = 1}, code, &record);
    EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory) << status;
    // A record number of zero means none, so it must go together with a failed status in both
    // directions.
    EXPECT_EQ(record != 0, status == kStatusOk);
    return record;
}

bool RefreshTaskListed()
{
    int32_t n = 0;
    // Counts the tasks of the refresh's priority. A task listed twice gives false just as a
    // missing one does, so the answer also covers double registration.
    for (IdleTask* t = gIdleTasks; t; t = t->next)
        n += t->priority == 20;
    return n == 1;
}

TEST_F(Commands, RowsFollowTheirCodes)
{
    struct Row {
        int32_t code, bucket, update, flags;
    };
    // A row of each group, and the rows whose flags or buckets stand apart.
    const Row rows[] = {
        {CMD_QUIT, 0, kUpdateFixed, 0x01},          {CMD_ABOUT, 0, kUpdateFixed, 0x25},
        {CMD_SAVE_AS, 2, kUpdateFixedSketch, 0x01}, {CMD_PRINT, 2, kUpdateFixedSketch, 0x04},
        {CMD_ANIMATE, 7, kUpdateRules, 0x08},       {CMD_SPEED_UP, 8, kUpdateRules, 0x19},
        {CMD_TRACE, 1, kUpdateRules, 0x13},         {CMD_TEXT_STYLE, 14, kUpdateRules, 0x22},
        {CMD_SAVE, 4, kUpdateSave, 0x05},           {CMD_UNDO, 6, kUpdateUndoRedo, 0x25},
        {CMD_SNAP_POINTS, 11, kUpdateSnapPoints, 0x15}, {CMD_SHOW_TOOLBOX, 9, kUpdateToolbox, 0x35},
        {CMD_PASTE, 5, kUpdatePaste, 0x24},         {CMD_ITERATE, 7, kUpdateRules, 0x00},
        {CMD_SHOW_MOTION_CONTROLLER, 8, kUpdateRules, 0x05},
    };
    for (const Row& row : rows) {
        const CommandDef& def = kCommandDefs[row.code];
        EXPECT_EQ(def.bucket, row.bucket) << row.code;
        EXPECT_EQ(def.update, row.update) << row.code;
        EXPECT_EQ(def.flags, row.flags) << row.code;
    }
    EXPECT_EQ(kCommandDefs[CMD_GRID_SQUARE].parameter, Fixed(110, 30));
    EXPECT_EQ(kCommandDefs[CMD_REDO].parameter, 1);
    EXPECT_EQ(kCommandDefs[CMD_SELECT_ALL].parameter, 23);
}

// The numbering has gaps and exceptions. 84 to 86 have no command, 87 maps to 84, and 88 goes on
// with 86 because 85 belongs to number 108; in the same way 90 belongs to 106.
TEST_F(Commands, MenuNumbersMapToCodes)
{
    struct Case {
        int32_t number;
        bool found;
        int32_t code;
    };
    const Case cases[] = {
        {0, true, 0},    {83, true, 83},   {84, false, 0},   {85, false, 0},  {86, false, 0},
        {87, true, 84},  {88, true, 86},   {92, true, 91},   {93, true, 92},  {105, true, 104},
        {106, true, 90}, {107, true, 105}, {108, true, 85},  {109, true, 106}, {114, true, 111},
        {115, false, 0}, {-1, false, 0},
    };
    for (const Case& c : cases) {
        // The odd starting value shows that a number without a command leaves the output
        // untouched.
        int32_t code = -7;
        EXPECT_EQ(CmdCodeForMenuItem(c.number, &code), c.found) << c.number;
        EXPECT_EQ(code, c.found ? c.code : -7) << c.number;
    }
}

TEST_F(Commands, FirstRefreshUpdatesEvenAnUnchangedDisabledItem)
{
    // Hide Objects with nothing selected: text 45, form 0, disabled, the zero state.
    const uint16_t record = Bind(CMD_HIDE);
    CmdFlush();
    ASSERT_EQ(gFakeCommandHost.updates.size(), 1u);
    const FakeItemUpdate& u = gFakeCommandHost.updates[0];
    EXPECT_EQ(u.record, record);
    EXPECT_EQ(u.text, 45);
    EXPECT_EQ(u.form, 0);
    // A new record has an unset form, which differs from every real one. That is why the first
    // refresh reaches the host although the computed state is all zero.
    EXPECT_EQ(u.oldForm, kFormUnset);
    EXPECT_EQ(u.enabled, 0);
    EXPECT_TRUE(u.textChanged);
    gFakeCommandHost.updates.clear();
    // The mark makes the refresh work the state out again; equal to the stored one, it is not
    // passed on.
    CmdMarkDirty(1);
    CmdFlush();
    EXPECT_TRUE(gFakeCommandHost.updates.empty()) << "nothing changed, so the item is left alone";
}

TEST_F(Commands, OnlyEnablingChangesLeaveTheTextAlone)
{
    SketchObject* p = PointAt(10, 10);
    const uint16_t record = Bind(CMD_MARK_CENTER);
    CmdFlush();
    gFakeCommandHost.updates.clear();
    // Changing the selection marks the affected buckets by itself, so a plain flush is enough
    // afterwards.
    Select({p});
    CmdFlush();
    ASSERT_EQ(gFakeCommandHost.updates.size(), 1u);
    // Text and form are the same as before, so the host is told to change the enabling alone.
    EXPECT_FALSE(gFakeCommandHost.updates[0].textChanged);
    EXPECT_EQ(gFakeCommandHost.updates[0].enabled, 1);
    EXPECT_TRUE(State(record).enabled);
}

TEST_F(Commands, MarkingADirtyBucketRegistersTheTaskOnce)
{
    Bind(CMD_QUIT);
    CmdFlush();
    EXPECT_EQ(gCmdDirtyMask, 0);
    EXPECT_FALSE(RefreshTaskListed());
    // Marking bucket 3 twice sets its bit once, and bucket 5 adds another: 8 + 32 = 40.
    CmdMarkDirty(3);
    CmdMarkDirty(3);
    CmdMarkDirty(5);
    EXPECT_EQ(gCmdDirtyMask, 1 << 3 | 1 << 5);
    EXPECT_TRUE(RefreshTaskListed());
    // 16 and -1 lie outside the buckets and are ignored, so the mask stays as it was.
    CmdMarkDirty(16);
    CmdMarkDirty(-1);
    EXPECT_EQ(gCmdDirtyMask, 1 << 3 | 1 << 5);
    // The result tells whether there was work. The first flush also takes the task off the idle
    // list, the second finds nothing.
    EXPECT_TRUE(CmdFlush());
    EXPECT_FALSE(RefreshTaskListed());
    EXPECT_FALSE(CmdFlush()) << "nothing was left to do";
}

TEST_F(Commands, BucketsRefreshLowestFirstOnePerPass)
{
    const uint16_t save = Bind(CMD_SAVE);      // bucket 4
    const uint16_t quit = Bind(CMD_QUIT);      // bucket 0
    const uint16_t paste = Bind(CMD_PASTE);    // bucket 5
    // Registration alone has marked the three buckets, 1 + 16 + 32.
    EXPECT_EQ(gCmdDirtyMask, 1 << 0 | 1 << 4 | 1 << 5);
    std::vector<uint16_t> order;
    // Each idle pass handles one bucket. The commands were bound in the order 4, 0, 5 but are
    // refreshed as 0, 4, 5, so the number decides and not the order of marking.
    for (int pass = 0; pass < 3; ++pass) {
        gFakeCommandHost.updates.clear();
        IdleRunPass();
        ASSERT_EQ(gFakeCommandHost.updates.size(), 1u) << pass;
        order.push_back(gFakeCommandHost.updates[0].record);
    }
    EXPECT_EQ(order, (std::vector<uint16_t>{quit, save, paste}));
    EXPECT_EQ(gCmdDirtyMask, 0);
}

TEST_F(Commands, RefreshRestoresTheCurrentSketch)
{
    Bind(CMD_DELETE);
    Sketch* other = SkCreate(0, nullptr);
    ASSERT_NE(other, nullptr);
    {
        // Another sketch is current during the flush, and the refresh has to leave it current. The
        // scope closes before SkFree, so the freed sketch is no longer the current one.
        SketchScope scope(other);
        CmdFlush();
        EXPECT_EQ(gCurrentSketch, other);
    }
    SkFree(other);
}

TEST_F(Commands, FindReturnsTheNewestRecordAndUnregisterUnlinks)
{
    const uint16_t first = Bind(CMD_DELETE);
    const uint16_t second = Bind(CMD_DELETE);
    const uint16_t other = Bind(CMD_HIDE);
    uint16_t found = 0;
    ASSERT_TRUE(CmdFindRecord(CMD_DELETE, &found));
    EXPECT_EQ(found, second);
    // Removing the newest record uncovers the older one for the same code.
    CmdUnregister(second);
    ASSERT_TRUE(CmdFindRecord(CMD_DELETE, &found));
    EXPECT_EQ(found, first);
    // This record is freed last and is therefore the first to be handed out again, ahead of the
    // one freed before it.
    CmdUnregister(first);
    EXPECT_FALSE(CmdFindRecord(CMD_DELETE, &found));
    ASSERT_TRUE(CmdFindRecord(CMD_HIDE, &found));
    EXPECT_EQ(found, other);
    EXPECT_EQ(CmdRecordCode(other), CMD_HIDE);
    // Freed records are handed out again before the pool grows.
    EXPECT_EQ(Bind(CMD_QUIT), first);
}

TEST_F(Commands, RegisterRefusesCodesOutsideTheTable)
{
    // Starts at 9 so that the zero below shows that a refusal clears the output.
    uint16_t record = 9;
    EXPECT_EQ(CmdRegister(CmdItem{}, kCommandCount, &record), kStatusMalformed);
    EXPECT_EQ(record, 0);
    EXPECT_EQ(CmdRegister(CmdItem{}, -1, &record), kStatusMalformed);
    // Record 0 is no record and 500 is beyond the pool. The calls below take such numbers without
    // harm: reading fails, setting reports no change, and executing does nothing and returns
    // kStatusOk.
    EXPECT_EQ(CmdRecordCode(0), -1);
    EXPECT_EQ(CmdRecordCode(500), -1);
    int32_t a = 0, b = 0, c = 0;
    uint32_t d = 0;
    EXPECT_FALSE(CmdRecordState(500, &a, &b, &c, &d));
    EXPECT_EQ(CmdSetState(500, true, 1, 0, 0, 0), 0);
    EXPECT_EQ(CmdExecute(500), kStatusOk);
}

TEST_F(Commands, ReserveGrowsInFrontOfTheFreeList)
{
    // Two reserved records get the numbers 1 and 2, as 0 is kept for none.
    ASSERT_TRUE(CmdPoolReserve(2));
    const uint16_t a = Bind(CMD_QUIT);
    const uint16_t b = Bind(CMD_OPEN);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // The new records go to the front of the free list, so the next one bound is 3. Growing must
    // keep the numbers and contents of the records already in use.
    ASSERT_TRUE(CmdPoolReserve(3));
    EXPECT_EQ(Bind(CMD_NEW_SKETCH), 3);
    EXPECT_EQ(CmdRecordCode(a), CMD_QUIT);
    // Together with the records in use, this many would pass 65535. The refusal leaves the pool as
    // it is, which the last check confirms.
    EXPECT_FALSE(CmdPoolReserve(0xFFFF)) << "more records than 16-bit indices reach";
    EXPECT_EQ(CmdRecordCode(b), CMD_OPEN);
}

TEST_F(Commands, RegisteringUnderFailingAllocationsNeverLosesRecords)
{
    RunWithAllocFailures(
        [] {
            for (int32_t code : {CMD_QUIT, CMD_HIDE, CMD_UNDO, CMD_SAVE})
                TryBind(code);
        },
        [](bool) {
            // Whatever was registered is intact and chained; nothing leaks.
            for (int32_t code : {CMD_QUIT, CMD_HIDE, CMD_UNDO, CMD_SAVE}) {
                uint16_t record = 0;
                // Which commands were registered depends on the allocation that failed, so a
                // missing one is no error; one that is found must carry its own code.
                if (CmdFindRecord(code, &record)) {
                    EXPECT_EQ(CmdRecordCode(record), code);
                }
            }
            // The pool is emptied after the flush, so that the next run starts again from its
            // first allocation.
            CmdFlush();
            CmdPoolFree();
        });
}

TEST_F(Commands, ReserveUnderFailingAllocationsKeepsThePool)
{
    RunWithAllocFailures(
        [] {
            const uint16_t quit = TryBind(CMD_QUIT);
            if (!quit)
                return;
            const bool grown = CmdPoolReserve(40);
            EXPECT_EQ(CmdRecordCode(quit), CMD_QUIT);
            // A successful reserve promises room for all 40, so Bind is used here, which expects
            // success. If the reserve failed, the loop does not run and only the survival of the
            // first record counts.
            for (int i = 0; grown && i < 40; ++i) {
                EXPECT_NE(Bind(CMD_OPEN), 0);
            }
        },
        [](bool) {
            CmdFlush();
            CmdPoolFree();
        });
}

TEST_F(Commands, ShiftModeMarksItsBucketsOnlyWhenItChanges)
{
    CmdFlush();
    // Setting the mode it already has marks nothing, which avoids needless refreshes while the key
    // is held.
    CmdSetShiftMode(false);
    EXPECT_EQ(gCmdDirtyMask, 0);
    CmdSetShiftMode(true);
    // These are the buckets with commands that depend on the shift key; the mask is 8 + 64 + 128 +
    // 4096 = 4296.
    EXPECT_EQ(gCmdDirtyMask, 1 << 3 | 1 << 6 | 1 << 7 | 1 << 12);
    CmdFlush();
    CmdSetShiftMode(true);
    EXPECT_EQ(gCmdDirtyMask, 0);
}

TEST_F(Commands, ShiftChangesTheTextsAtTheNextRefresh)
{
    Select({Made(2, {PointAt(1, 1), PointAt(9, 9)})});
    const uint16_t undo = Bind(CMD_UNDO);
    const uint16_t grid = Bind(CMD_SHOW_GRID);
    const uint16_t iterate = Bind(CMD_ITERATE);
    CmdFlush();
    EXPECT_EQ(State(undo).text, 49);
    EXPECT_EQ(State(grid).text, 99);
    EXPECT_EQ(State(iterate).text, 174);
    // The mode itself changes no text; it marks the buckets, and the flush then turns 49 into 147,
    // 99 into 101 and 174 into 175.
    CmdSetShiftMode(true);
    CmdFlush();
    EXPECT_EQ(State(undo).text, 147);
    EXPECT_EQ(State(undo).arg, 0x200u);
    EXPECT_FALSE(State(undo).enabled);
    EXPECT_EQ(State(grid).text, 101);
    EXPECT_EQ(State(grid).arg, 2u);
    EXPECT_EQ(State(iterate).text, 175);
    CmdSetShiftMode(false);
}

TEST_F(Commands, SetStateUsesTheRefreshChangeTest)
{
    const uint16_t record = Bind(CMD_LOCUS);
    CmdFlush();
    gFakeCommandHost.updates.clear();
    // Repeats the state the refresh has just stored for an empty selection, so the result is 0 and
    // the host hears nothing.
    EXPECT_EQ(CmdSetState(record, false, 44, 0, 0, 0), 0) << "the same state touches nothing";
    EXPECT_TRUE(gFakeCommandHost.updates.empty());
    // Only the text and form match the stored state now. One update goes out, with the text marked
    // as unchanged.
    EXPECT_EQ(CmdSetState(record, true, 44, 0, 9, 0), 1);
    ASSERT_EQ(gFakeCommandHost.updates.size(), 1u);
    EXPECT_FALSE(gFakeCommandHost.updates[0].textChanged);
    EXPECT_TRUE(State(record).enabled);
}

TEST_F(Commands, ContextMenuMarksComeFromFlagsOrTheRuleArgument)
{
    const uint16_t del = Bind(CMD_DELETE);          // flag 0x02
    const uint16_t calc = Bind(CMD_CALCULATE);      // flag 0x08, sketch mark in the rule
    const uint16_t options = Bind(CMD_DOCUMENT_OPTIONS);  // flag 0x04
    // Delete needs a selection to be enabled, and the context menus offer enabled items alone.
    Select({PointAt(3, 3)});
    CmdFlush();
    struct Case {
        uint16_t record;
        bool sketchMenu, objectMenu, offered;
    };
    // Each record is asked for both menus. Delete belongs to the object menu, the other two to the
    // sketch menu: Document Options through its flag, Calculate through the argument its rule
    // returns.
    const Case cases[] = {
        {del, false, true, true},      {del, true, false, false},
        {calc, true, false, true},     {calc, false, true, false},
        {options, true, false, true},  {options, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CmdOfferedInContextMenu(c.record, c.sketchMenu, c.objectMenu), c.offered) << c.record;
    EXPECT_EQ(State(calc).arg, kExecArgSketchMenu);
    SelClear();
    CmdFlush();
    EXPECT_FALSE(CmdOfferedInContextMenu(del, true, true)) << "a disabled item is never offered";
}

TEST_F(Commands, FixedHandlersGiveTheirTextAndHandler)
{
    const CommandState quit = StateOf(CMD_QUIT);
    EXPECT_EQ(quit.text, 39);
    EXPECT_TRUE(quit.enabled);
    EXPECT_EQ(quit.arg, static_cast<uint32_t>(CMD_QUIT));
    EXPECT_TRUE(StateOf(CMD_PRINT).enabled);
    EXPECT_EQ(StateOf(CMD_PRINT).text, 166);
    ActivateSketch();
    {
        // With no current sketch, activating leaves no front sketch either. Print then keeps its
        // text but is disabled, while Open does not need a sketch.
        SketchScope none(nullptr);
        ActivateSketch();
        const CommandState print = StateOf(CMD_PRINT);
        EXPECT_FALSE(print.enabled) << "no front sketch";
        EXPECT_EQ(print.text, 166);
        EXPECT_TRUE(StateOf(CMD_OPEN).enabled);
    }
    // The scope has restored the current sketch; it still has to be made the front one again.
    ActivateSketch();
}

TEST_F(Commands, BarTogglesFollowTheHost)
{
    EXPECT_EQ(StateOf(CMD_SHOW_TOOLBOX).text, 134);
    // The argument is the visibility to switch to: 1 while the toolbox is hidden, 0 once it is
    // visible.
    EXPECT_EQ(StateOf(CMD_SHOW_TOOLBOX).arg, 1u);
    gFakeCommandHost.toolboxVisible = true;
    gFakeCommandHost.textPaletteVisible = true;
    EXPECT_EQ(StateOf(CMD_SHOW_TOOLBOX).text, 135);
    EXPECT_EQ(StateOf(CMD_SHOW_TOOLBOX).arg, 0u);
    EXPECT_EQ(StateOf(CMD_SHOW_TEXT_PALETTE).text, 186);
}

TEST_F(Commands, SketchStateHandlers)
{
    EXPECT_FALSE(StateOf(CMD_SHOW_ALL_HIDDEN).enabled);
    EXPECT_FALSE(StateOf(CMD_ERASE_TRACES).enabled);
    // Count and rectangle are set directly, as the handlers look at these and not at the objects.
    // Both are put back below, since nothing in the sketch is really hidden or traced.
    sketch->hiddenCount = 2;
    sketch->traceRect = {.left = 0, .top = 0, .right = 5, .bottom = 5};
    EXPECT_TRUE(StateOf(CMD_SHOW_ALL_HIDDEN).enabled);
    EXPECT_EQ(StateOf(CMD_SHOW_ALL_HIDDEN).text, 47);
    EXPECT_TRUE(StateOf(CMD_ERASE_TRACES).enabled);
    sketch->hiddenCount = 0;
    sketch->traceRect = kRectEmpty;
    const CommandState undo = StateOf(CMD_UNDO);
    EXPECT_FALSE(undo.enabled);
    EXPECT_EQ(undo.text, 49);
    EXPECT_EQ(undo.form, 0);
    EXPECT_EQ(StateOf(CMD_REDO).text, 51);
    EXPECT_EQ(StateOf(CMD_REDO).arg, 1u);
    EXPECT_EQ(StateOf(CMD_PASTE).text, 169);
    EXPECT_FALSE(StateOf(CMD_PASTE).enabled) << "nothing on the clipboard";
    EXPECT_EQ(StateOf(CMD_SAVE).text, 42);
    EXPECT_EQ(StateOf(CMD_CLOSE).text, 151);
}

// The menu's Paste follows the formats on the clipboard: a fragment, else a
// picture; text goes only into an open text editor.
TEST_F(Commands, PasteFollowsTheClipboardsFormats)
{
    // With both a fragment and a picture the fragment wins and the text stays 169; a picture alone
    // gives 187. Text does not enable the menu item, even with an editor open.
    const struct {
        int32_t fragment, text, editor, picture;
        bool enabled;
        int32_t entry;
    } cases[] = {
        {0, 0, 0, 0, false, 169}, {1, 0, 0, 0, true, 169}, {0, 0, 0, 1, true, 187},
        {1, 0, 0, 1, true, 169},  {0, 1, 1, 0, false, 169},
    };
    for (const auto& c : cases) {
        CoreSetPasteFormats(c.fragment, c.text, c.editor, c.picture);
        const CommandState paste = StateOf(CMD_PASTE);
        EXPECT_EQ(paste.enabled, c.enabled) << c.fragment << c.text << c.editor << c.picture;
        EXPECT_EQ(paste.text, c.entry) << c.fragment << c.text << c.editor << c.picture;
    }
    // The formats are not part of the sketch, so they are cleared here for the tests that follow.
    CoreSetPasteFormats(0, 0, 0, 0);
}

TEST_F(Commands, ExecuteRunsTheCachedHandler)
{
    // Snap Points chose handler 28 at its refresh; executing runs it even
    // though the item is disabled, as the host flushes and checks first.
    const uint16_t snap = Bind(CMD_SNAP_POINTS);
    CmdFlush();
    EXPECT_EQ(State(snap).text, 103);
    EXPECT_EQ(sketch->snapPoints, 0);
    // The handler switches the setting over, from 0 to 1.
    EXPECT_EQ(CmdExecute(snap), kStatusOk);
    EXPECT_EQ(sketch->snapPoints, 1);
    // About hands the frame its About command.
    const uint16_t about = Bind(CMD_ABOUT);
    CmdFlush();
    gFakeCommandHost.frameCommands.clear();
    EXPECT_EQ(CmdExecute(about), kStatusOk);
    EXPECT_EQ(gFakeCommandHost.frameCommands, std::vector<int32_t>{kFrameCommandAbout});
    EXPECT_TRUE(CmdCommandAvailable(CMD_ABOUT));
    EXPECT_FALSE(CmdCommandAvailable(kCommandCount));
}

TEST_F(Commands, LowMemoryRefusesCommandsThatNeedTheReserve)
{
    // Remembers whether the large reserve was held, so that the test can leave memory as it found
    // it.
    const bool held = gMemLargeReserve != nullptr;
    FakeHostScope host;
    {
        FailHeapScope heap;
        MemFreeReserves();
        // The order is what makes the shortage: both reserves are given up, then the heap is set
        // to fail from the second allocation on. Retaking gets the small reserve first and fails
        // at the large one.
        heap.Arm(2, true);
        MemRetakeReserves();  // the small reserve comes back, the large one cannot
        EXPECT_TRUE(CmdCommandAvailable(CMD_QUIT)) << "Quit runs without the reserve";
        EXPECT_TRUE(host.Calls().empty());
        EXPECT_FALSE(CmdCommandAvailable(CMD_HIDE));
        // The refusal is reported to the user once, while the check for Quit before it made no
        // call to the host.
        ASSERT_EQ(host.Calls().size(), 1u);
        EXPECT_EQ(host.Calls()[0].code, kStatusNoMemory);
        heap.Disarm();
    }
    // Nothing retakes the reserve between disarming the heap and this line, so the check itself
    // must try again before it refuses.
    EXPECT_TRUE(CmdCommandAvailable(CMD_HIDE)) << "the reserve could be taken back";
    if (!held)
        MemFreeReserves();
}

TEST_F(Commands, SelectionTipUnderFailingAllocations)
{
    Select({PointAt(0, 0), PointAt(4, 4)});
    // The selection is analysed before the failing runs, so the allocations under test are those
    // for the tip text.
    CmdAnalyzeSelection();
    RunWithAllocFailures(
        [] {
            // Starts as null, so a failed call can be told from a finished text. The text is
            // either missing or complete, never cut short, and the caller releases it with
            // MemFree.
            char* text = nullptr;
            CmdSelectionTipText(&text, nullptr);
            if (text) {
                EXPECT_STREQ(text, "Selected: 2 Points");
            }
            MemFree(text);
        },
        [](bool) {});
}

}  // namespace
