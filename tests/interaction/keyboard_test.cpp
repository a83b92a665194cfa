// Keyboard commands: the arrow-key nudge against the fake clock, delete, tool
// cycling, + and - on tables, and keys going to an open caption editor.
#include "core/interaction/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "../text/caption_fixture.h"
#include "core/base/memory.h"
#include "core/geometry/point.h"
#include "core/interaction/palette.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_create.h"
#include "core/model/tool_list.h"
#include "core/model/constructions.h"
#include "core/text/captions.h"
#include "core/text/layout_editor.h"
#include "core/text/tables.h"
#include "core/text/text_edit.h"
#include "exec_fixture.h"
#include "fake_clipboard.h"
#include "fake_clock.h"
#include "fake_editor_platform.h"
#include "fake_key_host.h"

namespace {

// Above zero, so that a release time of 0 is already past when a key goes down.
constexpr Tick kStart = 1000;

class Keyboard : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        FakeKeyHostReset();
        FakeClipboardReset();
    }

    void TearDown() override
    {
        // Setting a null layout hands back the installed one, which the caller then owns and
        // frees; old stays null if no test installed a palette.
        PaletteItem* old = nullptr;
        PaletteSetLayout(nullptr, 0, &old);
        MemFree(old);
        // A test may end with the caption editor still open, so it is freed while the sketch that
        // refers to it still exists.
        if (sketch->textEditor)
            LayEditFree(sketch->textEditor, 1);
        ExecTest::TearDown();
    }

    static void InstallPalette()
    {
        // The palette keeps the copy until another layout replaces it; the one replaced here is
        // returned through old and freed.
        PaletteItem* old = nullptr;
        ASSERT_EQ(PaletteSetLayout(PaletteCopyDefaultLayout(), kPaletteDefaultItems, &old), kStatusOk);
        MemFree(old);
    }

    static std::pair<int32_t, int32_t> Selection()
    {
        int32_t g = 0, m = 0;
        PaletteGetSelection(&g, &m);
        return {g, m};
    }

    static std::string UndoText()
    {
        char text[256];
        UndoMenuText(text, kUndoMenuUndo);
        return text;
    }

    // As a member, the fake clock is in place before SetUp runs and outlasts TearDown.
    FakeClockScope clock{kStart};
};

// Held for the time after the press: one pixel at once, one more 300 ms later,
// one more 300 ms after that (each waits for its 16 ms frame too), then one
// per frame: 160 ms more hold, ten pixels more.
TEST_F(Keyboard, AHeldArrowMovesOneThenOneAfter300msThenEveryFrameInOneUndoStep)
{
    struct Case {
        Tick held;
        double moved;
    } cases[] = {{50, 1}, {290, 1}, {450, 2}, {590, 2}, {700, 9}, {860, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        SketchObject* p = Free(100, 100);
        Select({p});
        const int32_t steps = UndoSteps();
        // Release times are absolute, and the clock has already advanced through the earlier
        // cases, so the hold is added to the current time.
        gFakeKeyHost.releaseAt = FakeClockScope::Now() + c.held;
        EXPECT_TRUE(KeyNavigate(kKeyRight, 0));
        EXPECT_DOUBLE_EQ(PointPosition(p).x, 100 + c.moved);
        EXPECT_DOUBLE_EQ(PointPosition(p).y, 100);
        // However many pixels the hold covered, it must leave one undo step, and the single replay
        // below must take the point all the way back.
        EXPECT_EQ(UndoSteps(), steps + 1);
        EXPECT_NE(UndoText().find("Translate"), std::string::npos) << UndoText();
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_DOUBLE_EQ(PointPosition(p).x, 100);
    }
}

TEST_F(Keyboard, EachArrowHasItsDirectionAndTheHostMayTurnTheStep)
{
    // The vertical coordinate grows downwards, so up gives 99 and down gives 101.
    struct Case {
        int32_t key;
        RealPoint to;
    } cases[] = {{kKeyLeft, {99, 100}}, {kKeyRight, {101, 100}}, {kKeyUp, {100, 99}}, {kKeyDown, {100, 101}}};
    SketchObject* p = Free(100, 100);
    for (const Case& c : cases) {
        Select({p});
        MoveFree(p, 100, 100);
        // The key counts as already released, which leaves just the one pixel that a press moves
        // at once.
        gFakeKeyHost.releaseAt = 0;
        EXPECT_TRUE(KeyNavigate(c.key, 0));
        EXPECT_DOUBLE_EQ(PointPosition(p).x, c.to.x) << c.key;
        EXPECT_DOUBLE_EQ(PointPosition(p).y, c.to.y) << c.key;
    }
    MoveFree(p, 100, 100);
    Select({p});
    const Tick now = FakeClockScope::Now();
    // A 450 ms hold makes two steps. The first goes right at once, to (101, 100); the host turns
    // the step after 100 ms, so the second, after 300 ms, goes down to (101, 101).
    gFakeKeyHost.releaseAt = now + 450;
    gFakeKeyHost.turnAt = now + 100;
    gFakeKeyHost.turnStep = {0, 1};
    EXPECT_TRUE(KeyNavigate(kKeyRight, 0));
    EXPECT_DOUBLE_EQ(PointPosition(p).x, 101);
    EXPECT_DOUBLE_EQ(PointPosition(p).y, 101);
}

TEST_F(Keyboard, AnArrowWithNothingSelectedDoesNothing)
{
    Free(100, 100);
    Select({});
    const int32_t steps = UndoSteps();
    // The key would stay down for a full second, so zero reads of the key host show that the
    // repeat loop was never entered.
    gFakeKeyHost.releaseAt = kStart + 1000;
    EXPECT_FALSE(KeyNavigate(kKeyRight, 0));
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(gFakeKeyHost.reads, 0);
    EXPECT_FALSE(KeyNavigate(8, 0));
}

TEST_F(Keyboard, TheDeleteKeysDeleteTheSelectionWhileDeleteIsEnabled)
{
    SketchObject* a = Free(100, 100);
    // The fixture's SetUp empties the command pool, so delete must be bound to a record before its
    // enabled state can be looked up.
    Record(CMD_DELETE);
    Select({});
    EXPECT_FALSE(KeyNavigate(kKeyDeleteForward, 0));
    Select({a});
    EXPECT_TRUE(KeyNavigate(kKeyBackspace, 0));
    EXPECT_FALSE(ObjIsListed(a));
}

TEST_F(Keyboard, TheModifiedArrowsCycleTheToolbox)
{
    InstallPalette();
    struct Case {
        int32_t key;
        std::pair<int32_t, int32_t> from;
        std::pair<int32_t, int32_t> to;
        int32_t tool;
    } cases[] = {
        {kKeyDown, {1, 1}, {0, 2}, kToolPoint},     // out of the arrows to the point
        {kKeyUp, {0, 2}, {1, 1}, kToolTranslate},   // back into the arrows' shown member
        {kKeyRight, {1, 1}, {1, 2}, kToolRotate},   // within the group
        {kKeyLeft, {1, 1}, {1, 3}, kToolDilate},    // wrapping within the group
        {kKeyDown, {0, 5}, {1, 3}, kToolDilate},    // past the custom-tools button, wrapping
        {kKeyUp, {1, 1}, {0, 5}, kToolText},        // the other way past it
    };
    // The order of the cases matters, because a group is entered at the member it last showed. The
    // fourth case leaves the arrows showing member 3, which is why the fifth, coming from (0, 5),
    // lands on (1, 3) and not on (1, 1).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PaletteSelect(c.from.first, c.from.second);
        if (c.from.first == 1)
            PaletteSelect(1, 1);
        EXPECT_TRUE(KeyNavigate(c.key, kKeyCycleModifier));
        EXPECT_EQ(Selection(), c.to);
        EXPECT_EQ(gToolKind, c.tool);
    }
    PaletteSelect(0, 2);
    EXPECT_FALSE(KeyCycleTool(true, true));  // no group to cycle within
}

TEST_F(Keyboard, PlusAndMinusOnATable)
{
    SketchObject* length = Make(kRowLength, {Seg({0, 0}, {30, 40})});
    Select({length});
    ASSERT_EQ(Run(CMD_TABULATE), kStatusOk);
    // Tabulating leaves the new table as the selection, and the plus and minus keys act on the
    // selected table.
    SketchObject* table = gCurrentSketch->selection;
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->row, kRowMeasureTable);
    int32_t rows = 0, columns = 0;
    TableDims(table, &rows, &columns);
    EXPECT_FALSE(TableHasData(table));
    EXPECT_TRUE(KeyHandleChar('+'));
    EXPECT_TRUE(KeyHandleChar('+'));
    int32_t more = 0;
    TableDims(table, &more, &columns);
    // Each plus adds a row: two give rows + 2, and the minus that follows brings the count back to
    // rows + 1.
    EXPECT_EQ(more, rows + 2);
    EXPECT_TRUE(KeyHandleChar('-'));
    TableDims(table, &more, &columns);
    EXPECT_EQ(more, rows + 1);
    EXPECT_EQ(gFakeClipboard.beeps, 0);
    // Only the header rows and the live row hold no data of their own.
    EXPECT_FALSE(TableHasData(table));
    // With no data in the table this minus beeps, yet it still counts as handled; a character
    // without a meaning here, such as x, returns false.
    EXPECT_TRUE(KeyHandleChar('-'));
    EXPECT_EQ(gFakeClipboard.beeps, 1);
    EXPECT_FALSE(KeyHandleChar('x'));
}

TEST_F(Keyboard, KeysTypedWhileACaptionIsEditedGoIntoTheCaption)
{
    FakeEditorReset();
    CaptionInstallUndoItems();
    SketchObject* caption = MakeCaption("<T3xabc>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    // The caret goes behind abc first, so that the typed text is appended.
    LayEditCommand(gTextEditor, kLayEditEndOfText, 0);
    EXPECT_TRUE(KeyHandleChar('+'));
    EXPECT_EQ(KeyInsertText("de"), 1);
    EXPECT_TRUE(KeyNavigate(kKeyLeft, 0));
    EXPECT_TRUE(KeyNavigate(kKeyBackspace, 0));
    // The text grows to abc+ and then abc+de; the left arrow puts the caret between d and e, and
    // backspace removes the d. That leaves abc+e, five characters, which the 5 in the written form
    // counts.
    EXPECT_EQ(Write(gTextEditor->root), "<T5xabc+e>");
    // Arrows and delete keys never reach the sketch meanwhile.
    EXPECT_EQ(caption->visibility, kVisHiddenByProgram);
    EXPECT_TRUE(KeyNavigate(kKeyEscape, 0));
}

TEST_F(Keyboard, CyclingOntoTheCustomToolsButtonSelectsTheCurrentToolAgain)
{
    InstallPalette();
    Sketch* tool = SkCreate(0, nullptr);
    ASSERT_NE(tool, nullptr);
    ToolList* list = ToolListCreate(1, nullptr);
    ASSERT_NE(list, nullptr);
    const ToolEntry entry = {.tool = tool, .tag = 0, .useCount = 0, .flags = 0};
    ASSERT_TRUE(ToolListAdd(&list, &entry, 0));
    ASSERT_TRUE(ToolSelect(list, 0));
    ScriptSetTool(nullptr, nullptr);  // the cycling has to select it again
    // The same step from (0, 5) passes over the custom-tools button in the toolbox test, where no
    // custom tool has been selected; here there is a current one, so the cycling stops on it.
    PaletteSelect(0, 5);
    EXPECT_TRUE(KeyCycleTool(true, false));
    void* owner = nullptr;
    EXPECT_EQ(ScriptCurrentTool(&owner), tool);
    // The script view and the current-tool state are cleared before the list is freed, because
    // freeing it also destroys the sketch they refer to.
    ScriptSetTool(nullptr, nullptr);
    ToolReleaseCurrent();
    ToolListFree(list);  // and the tool with it
}

}  // namespace
