// The script view model and the custom-tool menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/geometry/point.h"
#include "core/data/startup.h"
#include "core/interaction/commands.h"
#include "core/interaction/exec_handlers.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_create.h"
#include "core/interaction/tool_menu.h"
#include "core/interaction/tool_replay.h"
#include "core/model/document.h"
#include "core/model/kinds.h"
#include "core/model/selection.h"
#include "core/model/tool_list.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "fake_command_host.h"
#include "fake_document_host.h"
#include "fake_host.h"
#include "fake_menu.h"
#include "fake_motion_platform.h"
#include "sketch_fixture.h"

namespace {

// Fixture for the script view tests. SketchFixture supplies the sketch and MakeTool builds the
// usual tool. The script view keeps a pointer to the tool it shows until ScriptSetTool or
// ScriptForgetTool clears it, so the tool must stay alive for that long.
class ScriptTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        gFrontSketch = sketch;
    }

    // The view lets go of the tool before SkFree releases it, and the front sketch pointer is
    // cleared before the base class takes the sketch down. The tool can be null here, as it is
    // when a test has already freed its own.
    void TearDown() override
    {
        ScriptSetTool(nullptr, nullptr);
        SkFree(tool);
        gFrontSketch = nullptr;
        SketchFixture::TearDown();
    }

    static SketchObject* Placed(double x, double y)
    {
        SketchObject* p = PointAt(x, y);
        PointSetPosition(p, x, y, 1, nullptr, false);
        return p;
    }

    // Three point givens, their segments and the midpoints of those: 3 + 6 objects.
    void MakeTool()
    {
        // The vector order fixes the object numbers used by the tests: 0 to 2 are the points, 3 to
        // 5 the segments and 6 to 8 the midpoints.
        SketchObject* a = Placed(0, 0);
        SketchObject* b = Placed(50, 0);
        SketchObject* c = Placed(0, 80);
        std::vector<SketchObject*> made = {a, b, c};
        for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            made.push_back(Made(kRowSegment, {p, q}));
        // Indices 3 to 5 are the segments just appended. Each is read by index because push_back
        // can move the vector's storage while the loop runs.
        for (int i = 3; i < 6; ++i)
            made.push_back(Made(kRowMidpoint, {made[static_cast<size_t>(i)]}));
        std::vector<ToolObjectRow> rows;
        for (size_t i = 0; i < made.size(); ++i)
            rows.push_back({made[i], made[i]->kind, i < 3 ? kToolRoleGiven : kToolRoleResult, 0, 0});
        // The count of 3 has to agree with the rows marked as givens above. A failed ASSERT here
        // leaves only MakeTool, and the calling test goes on with a null tool.
        ASSERT_EQ(ToolMakeFromObjects(rows.data(), false, 3, static_cast<int32_t>(rows.size()), "Mids", &tool),
                  kStatusOk);
        // Children go before their parents: midpoints, then segments, then points. The tool stays
        // usable afterwards because it has objects of its own, and the sketch is left empty, which
        // the object counts in the stepping tests rely on.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DeleteObject(*it, true, true);
    }

    int32_t CountSketchObjects() const
    {
        int32_t n = 0;
        for (const SketchObject* o = sketch->firstObject; o; o = o->next)
            ++n;
        return n;
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it covers
    // the whole life of the tool.
    CoreScope core;
    Sketch* tool = nullptr;
};

// Checks how row numbers map to headers, givens, blanks and steps. Rows count from 1, while givens
// and tool objects count from 0.
TEST_F(ScriptTest, RowsOfOneAndOfTwoBlocks)
{
    MakeTool();
    ScriptSetTool(tool, nullptr);
    // Six rows come before the steps: the "Given:" header, three givens, a blank row and the
    // "Steps:" header.
    EXPECT_EQ(ScriptHeaderRows(), 3 + 3);
    // Nine objects plus six header rows would count the three givens twice, hence the minus 3.
    // That gives 12 rows, so row 13 below does not exist.
    EXPECT_EQ(ScriptRowCount(), 9 + 6 - 3);
    ScriptRow row;
    ASSERT_TRUE(ScriptRowDescribe(1, &row));
    EXPECT_EQ(row.kind, kScriptRowHeader);
    EXPECT_EQ(row.header, 108);
    ASSERT_TRUE(ScriptRowDescribe(2, &row));
    EXPECT_EQ(row.kind, kScriptRowGiven);
    EXPECT_EQ(row.given, 0);
    ASSERT_TRUE(ScriptRowDescribe(5, &row));
    EXPECT_EQ(row.kind, kScriptRowBlank);
    ASSERT_TRUE(ScriptRowDescribe(6, &row));
    EXPECT_EQ(row.header, 109);
    ASSERT_TRUE(ScriptRowDescribe(7, &row));
    EXPECT_EQ(row.kind, kScriptRowStep);
    // The givens take object indices 0 to 2, so the first step in row 7 is object 3.
    EXPECT_EQ(row.object, ToolObjectAt(tool, 3));
    EXPECT_FALSE(ScriptRowDescribe(13, &row));
    bool hide = true, style = true, trace = true, step = true;
    // The flags start out true, so this passes only if ScriptRowInfo writes false to all four for
    // a given. The second call then has to turn all of them back on.
    ScriptRowInfo(tool->givens[0].object, &hide, &style, &trace, &step);
    EXPECT_FALSE(hide || style || trace || step);
    ScriptRowInfo(ToolObjectAt(tool, 3), &hide, &style, &trace, &step);
    EXPECT_TRUE(hide && style && trace && step);  // a segment

    // All assumed: one "Assuming:" block.
    ScriptSetTool(nullptr, nullptr);
    // The tool is taken out of the view while the labels change and set again afterwards, so the
    // rows are checked against the new flags. With all three givens in one block the count stays
    // at 6 and only the heading differs.
    for (int32_t i = 0; i < 3; ++i)
        tool->givens[i].object->detail->label.assumed = 1;
    ScriptSetTool(tool, nullptr);
    EXPECT_EQ(ScriptHeaderRows(), 6);
    ASSERT_TRUE(ScriptRowDescribe(1, &row));
    EXPECT_EQ(row.header, 107);

    // The last given dragged into the "Given:" block: two blocks, then one again.
    ScriptSetTool(nullptr, nullptr);
    tool->givens[2].object->detail->label.assumed = 0;
    ScriptSetTool(tool, nullptr);
    // Two assumed givens and one plain given make eight rows before the steps: a heading, two
    // givens, a blank, a heading, one given, a blank and "Steps:".
    EXPECT_EQ(ScriptHeaderRows(), 3 + 5);
    int32_t rows = 0;
    // Once the move has joined the givens into one block, the header rows drop from 8 to 6. The
    // out parameter receives the new total, 6 + 6 steps = 12.
    EXPECT_TRUE(ScriptReorderGiven(2, 1, &rows));
    EXPECT_EQ(ScriptHeaderRows(), 3 + 3);
    EXPECT_EQ(rows, 12);
}

// A row's layout as plain text; "null" for none.
std::string RowText(int32_t row)
{
    LayoutNode* node = ScriptRowLayout(row);
    if (!node)
        return "null";
    const LayWriteOptions plain{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
    // The first call has no buffer and only returns the length, and the second fills a string of
    // that size. The length leaves out any terminator, since the results compare equal to plain
    // literals such as "Given:".
    std::string text(LayNodeToTemplate(node, nullptr, &plain), '\0');
    LayNodeToTemplate(node, text.data(), &plain);
    // ScriptRowLayout hands the node over to its caller, so it is freed here once the text is
    // copied out.
    LayNodeFree(node);
    return text;
}

// Givens and steps are numbered separately: rows 2 to 4 run from 1 to 3, and rows 7 to 12 start
// again and run from 1 to 6.
TEST_F(ScriptTest, RowLayoutsNumberTheGivensAndTheSteps)
{
    MakeTool();
    ScriptSetTool(tool, nullptr);
    EXPECT_EQ(RowText(1), "Given:");
    // rfind with position 0 can match only at the start of the text, so this checks the number and
    // leaves the wording after it open.
    EXPECT_EQ(RowText(2).rfind("1. ", 0), 0u) << RowText(2);
    EXPECT_EQ(RowText(4).rfind("3. ", 0), 0u) << RowText(4);
    EXPECT_EQ(RowText(5), "null");  // the blank row
    EXPECT_EQ(RowText(6), "Steps:");
    EXPECT_EQ(RowText(7).rfind("1. ", 0), 0u) << RowText(7);
    EXPECT_EQ(RowText(12).rfind("6. ", 0), 0u) << RowText(12);
    EXPECT_EQ(RowText(13), "null");  // past the rows
    ScriptRow row;
    ASSERT_TRUE(ScriptRowDescribe(5, &row));
    EXPECT_EQ(row.blank, 2);  // before "Steps:": a solid rule

    // Two blocks: the blank between them is dotted.
    ScriptSetTool(nullptr, nullptr);
    // With only the first given assumed, row 1 is the heading, row 2 that given, row 3 the blank
    // between the blocks and row 4 the second heading.
    tool->givens[0].object->detail->label.assumed = 1;
    ScriptSetTool(tool, nullptr);
    EXPECT_EQ(RowText(1), "Assuming:");
    ASSERT_TRUE(ScriptRowDescribe(3, &row));
    EXPECT_EQ(row.kind, kScriptRowBlank);
    EXPECT_EQ(row.blank, 1);
    EXPECT_EQ(RowText(4), "Given:");
}

TEST_F(ScriptTest, EveryRowButTheBlankOnesHasItsFormattedText)
{
    MakeTool();
    ScriptSetTool(tool, nullptr);
    // Rows: the header, three givens, a blank row, "Steps:", six steps.
    for (int32_t row = 0; row <= ScriptRowCount() + 1; ++row) {
        LayoutNode* layout = ScriptRowLayout(row);
        const bool blank = row == 0 || row == 5 || row > ScriptRowCount();
        EXPECT_EQ(layout == nullptr, blank) << "row " << row;
        // This is reached with null for the blank rows, so LayNodeFree has to accept null.
        LayNodeFree(layout);
    }
    // A step row is its step's line, numbered from the first step.
    LayoutNode* row = ScriptRowLayout(7);
    LayoutNode* step = nullptr;
    {
        // The step is built with the tool as the current sketch, because its object belongs to the
        // tool. The block ends the scope before the two layouts are compared.
        SketchScope scope(tool);
        step = LayBuildScriptStep(1, ToolObjectAt(tool, 3));
    }
    ASSERT_NE(row, nullptr);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(row->charCount, step->charCount);
    LayNodeFree(row);
    LayNodeFree(step);
    // Without a tool there are no rows, so even row 1, a header a moment ago, has no layout.
    ScriptSetTool(nullptr, nullptr);
    EXPECT_EQ(ScriptRowLayout(1), nullptr);
}

// The current given is the index of the next given to match: 0 with nothing selected and 1 after
// one point. Once all three are matched it turns to -1, and with a fourth point selected to -2.
TEST_F(ScriptTest, MatchingTheSelectionToTheGivens)
{
    MakeTool();
    // The points are placed after MakeTool has emptied the sketch, and four of them allow one more
    // selection than the tool has givens.
    std::vector<SketchObject*> points = {Placed(10, 10), Placed(200, 20), Placed(30, 150), Placed(9, 9)};
    ScriptSetTool(tool, nullptr);
    EXPECT_EQ(ScriptCurrentGiven(), 0);
    bool hidden = true;
    char text[256];
    ScriptPromptText(&hidden, text);
    EXPECT_FALSE(hidden);
    EXPECT_EQ(std::string(text).find("To apply to selections, first select a Point to match Given Point"), 0u)
        << text;
    SelAdd(points[0]);
    // SelAdd alone is not relied on to update the view. The test calls ScriptTrackSelection after
    // the selection changes and before it reads the current given.
    ScriptTrackSelection();
    EXPECT_EQ(ScriptCurrentGiven(), 1);
    ScriptPromptText(&hidden, text);
    EXPECT_EQ(std::string(text).find("To apply to selections, next select"), 0u) << text;
    SelAdd(points[1]);
    SelAdd(points[2]);
    ScriptTrackSelection();
    EXPECT_EQ(ScriptCurrentGiven(), -1);
    ScriptPromptText(&hidden, text);
    // With every given matched there is nothing left to ask for, so the prompt is empty.
    EXPECT_STREQ(text, "");
    SelAdd(points[3]);
    ScriptTrackSelection();
    EXPECT_EQ(ScriptCurrentGiven(), -2);  // more selected than givens
}

// Selecting one point for each given lets stepping begin. A single step makes one object, and the
// final call runs the five that remain.
TEST_F(ScriptTest, NextStepAndAllSteps)
{
    MakeTool();
    std::vector<SketchObject*> points = {Placed(10, 10), Placed(210, 10), Placed(10, 210)};
    for (SketchObject* p : points)
        SelAdd(p);
    ScriptSetTool(tool, nullptr);
    ScriptStep(false);
    EXPECT_TRUE(ScriptIsStepping());
    // The three selected points and the segment made by the first step.
    EXPECT_EQ(CountSketchObjects(), 4);
    EXPECT_EQ(sketch->lastObject->row, kRowSegment);
    EXPECT_TRUE(SelIsSelected(sketch->lastObject));
    ScriptRow row;
    ASSERT_TRUE(ScriptRowDescribe(7, &row));
    EXPECT_EQ(row.highlight, 2);
    // Passing true carries on from the step already made instead of starting over: 3 points and 6
    // results give 9 objects, where a restart would leave more.
    ScriptStep(true);
    EXPECT_FALSE(ScriptIsStepping());
    EXPECT_EQ(CountSketchObjects(), 9);
    // Five steps were still to run, and in a tool this short each one redraws.
    EXPECT_GE(ScriptStepRedraws(), 5);
}

TEST_F(ScriptTest, AllStepsOfALongToolRedrawInGrowingBlocks)
{
    BuilderMidpointChain(125);
    std::vector<ToolObjectRow> rows;
    // Objects whose row is 0 become the givens. The chain has two of them, matching the count of 2
    // passed below, which leaves 250 steps.
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        rows.push_back({o, o->kind, o->row == 0 ? kToolRoleGiven : kToolRoleResult, 0, 0});
    ASSERT_EQ(rows.size(), 252u);
    ASSERT_EQ(ToolMakeFromObjects(rows.data(), false, 2, 252, "Chain", &tool), kStatusOk);
    // The last object is read afresh on each pass, so no pointer to a deleted object is kept and
    // the newest objects go first.
    while (sketch->lastObject)
        DeleteObject(sketch->lastObject, true, true);
    SelAdd(Placed(0, 0));
    SelAdd(Placed(640, 320));
    ScriptSetTool(tool, nullptr);
    ScriptStep(true);
    EXPECT_FALSE(ScriptIsStepping());
    EXPECT_EQ(CountSketchObjects(), 252);
    // Every one of the first 100 steps, then blocks of 2, 3, 4, ... steps.
    EXPECT_GT(ScriptStepRedraws(), 100);
    EXPECT_LT(ScriptStepRedraws(), 120);
}

TEST_F(ScriptTest, DeletingWhileSteppingAsksFirst)
{
    MakeTool();
    for (SketchObject* p : {Placed(10, 10), Placed(210, 10), Placed(10, 210)})
        SelAdd(p);
    ScriptSetTool(tool, nullptr);
    ScriptStep(false);
    ASSERT_TRUE(ScriptIsStepping());
    FakeHostScope host;
    // Refusing must leave the stepping untouched, so the same session can then be used for the
    // answer that ends it.
    host.SetAnswer(false);
    EXPECT_FALSE(ScriptConfirmStopStepping());
    EXPECT_TRUE(ScriptIsStepping());
    host.SetAnswer(true);
    EXPECT_TRUE(ScriptConfirmStopStepping());
    EXPECT_FALSE(ScriptIsStepping());
}

// Runs the delete command once with the question refused and once with it accepted. Both passes
// share one fixture, so the end of the loop has to restore the state that the next pass expects.
TEST_F(ScriptTest, DeletingTheSelectionWhileSteppingAsksFirst)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        MakeTool();
        for (SketchObject* p : {Placed(10, 10), Placed(210, 10), Placed(10, 210)})
            SelAdd(p);
        ScriptSetTool(tool, nullptr);
        ScriptStep(false);
        ASSERT_TRUE(ScriptIsStepping());
        SketchObject* extra = Placed(300, 300);
        SelAdd(extra);
        FakeHostScope host;
        host.SetAnswer(yes);
        // The command reports success even when the user refuses. The difference shows only in
        // whether stepping goes on and whether the extra point is still in the sketch.
        EXPECT_EQ(CmdDeleteSelection(), kStatusOk);
        EXPECT_EQ(ScriptIsStepping(), !yes);
        EXPECT_EQ(ObjIsListed(extra), !yes);
        // In the accepted pass stepping has already ended, so this call also has to work when
        // nothing is being stepped.
        ScriptStopStepping();
        ScriptSetTool(nullptr, nullptr);
        while (sketch->lastObject)
            DeleteObject(sketch->lastObject, true, true);
        SkFree(tool);
        // TearDown frees the tool as well, so the pointer is cleared to keep it from being freed
        // twice.
        tool = nullptr;
    }
}

TEST_F(ScriptTest, QuitEndsSteppingAndAsksToQuit)
{
    MakeTool();
    for (SketchObject* p : {Placed(10, 10), Placed(210, 10), Placed(10, 210)})
        SelAdd(p);
    ScriptSetTool(tool, nullptr);
    ScriptStep(false);
    ASSERT_TRUE(ScriptIsStepping());
    EXPECT_EQ(kCmdExecHandlers[6](0), 1);  // the save-on-exit flag
    EXPECT_FALSE(ScriptIsStepping());
    int32_t saveOnExit = 0;
    int32_t value = 0;
    EXPECT_EQ(CoreQuitRequested(&saveOnExit, &value), 1);
    EXPECT_EQ(saveOnExit, 1);
    // The quit request is held outside the fixture, so it is cleared by hand to keep later tests
    // from seeing it.
    CoreClearQuitRequest();
}

// The title is the tool's name followed by "Script". The comment text belongs to the view until
// ScriptStoreComment copies it to the tool.
TEST_F(ScriptTest, TitleAndComment)
{
    MakeTool();
    ScriptSetTool(tool, nullptr);
    EXPECT_STREQ(ScriptTitle(), "Mids Script");
    EXPECT_STREQ(ScriptComment(), "(This tool is stored in the Tools Folder.)");
    ScriptStoreComment(tool);
    EXPECT_EQ(tool->comment, nullptr);  // the default comment is not kept
    ScriptSetCommentText("Midpoints of a triangle.");
    ScriptStoreComment(tool);
    ASSERT_NE(tool->comment, nullptr);
    EXPECT_STREQ(tool->comment, "Midpoints of a triangle.");
    // Forgetting the tool only drops the view's pointer. The tool itself still belongs to the
    // fixture and is freed in TearDown.
    ScriptForgetTool(tool);
    EXPECT_EQ(ScriptCurrentTool(nullptr), nullptr);
}

TEST(ToolCreateCommand, AddsTheToolToTheDocumentAndMakesItCurrent)
{
    CoreScope core;
    FakePlatformReset();
    Document* document = nullptr;
    ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    Sketch* page = nullptr;
    ASSERT_EQ(AddDocumentItem(document, &page, kDocSlotPages, nullptr), kStatusOk);
    Sketch* previous = nullptr;
    SetCurrentSketch(page, &previous);
    SketchObject* a = BuilderPoint(0, 0);
    SketchObject* b = BuilderPoint(60, 0);
    SketchObject* s = BuilderMake(kBuilderRowSegment, {a, b});
    // The two points can serve as givens and the segment as the result, which is enough to define
    // a tool.
    for (SketchObject* o : {a, b, s})
        SelAdd(o);
    ToolCreateCommand();
    auto* tools = static_cast<ToolList*>(document->slots[kDocSlotTools].items);
    ASSERT_EQ(ToolListCount(tools), 1);
    char name[64];
    ToolListGetName(tools, 0, name, sizeof name);
    EXPECT_STREQ(name, "Tool #1");
    CurrentTool current{};
    ASSERT_TRUE(ToolGetCurrent(&current));
    EXPECT_EQ(current.list, tools);
    EXPECT_EQ(current.index, 0);
    EXPECT_EQ(ScriptCurrentTool(nullptr), tools->entries[0].tool);
    EXPECT_TRUE(DocumentNeedsSave(document));
    // Tools attached to the document until its list moves (realloc under the
    // sanitizers always moves): the current tool follows the list.
    ToolList* before = tools;
    for (int i = 0; i < 16 && tools == before; ++i) {
        const ToolEntry empty{};
        ASSERT_EQ(DocAttachItem(document, const_cast<ToolEntry*>(&empty), kDocSlotTools, nullptr), kStatusOk);
        tools = static_cast<ToolList*>(document->slots[kDocSlotTools].items);
    }
    ASSERT_TRUE(ToolGetCurrent(&current));
    EXPECT_EQ(current.list, tools);
    EXPECT_EQ(current.index, 0);
    // The count is taken here because the empty entries attached above are included in it.
    const int32_t count = ToolListCount(tools);
    // A selection that defines nothing adds nothing.
    SelClear();
    SelAdd(s);
    ToolCreateCommand();
    EXPECT_EQ(ToolListCount(tools), count);
    // The current tool and the script view both refer to things the document holds, and the page
    // is still the current sketch. All three are let go before FreeDocument.
    ToolReleaseCurrent();
    ScriptSetTool(nullptr, nullptr);
    SetCurrentSketch(previous, nullptr);
    FreeDocument(document);
}

// ---- The menu

class ToolMenuTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        // The fakes record items and popups in globals, so they are emptied for the counts to
        // start from zero.
        gFakeMenuItems.clear();
        gFakePopups.clear();
        ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
        gFrontSketch = sketch;
        gFrontDocument = document;
    }

    void TearDown() override
    {
        // The current tool may lie in the document's list, so it is released first and the
        // document is freed only after the menu and the folder documents. The script view is not
        // cleared here, so tests that pick a tool do that themselves.
        ToolReleaseCurrent();
        ToolMenuFree(&menu);
        ToolMenuFreeFolderDocs();
        gFrontSketch = nullptr;
        gFrontDocument = nullptr;
        FreeDocument(document);
        SketchFixture::TearDown();
    }

    // Ids count from 1 while the entries count from 0, so id 7 is entries[6].
    std::string Text(int32_t id)
    {
        char text[128];
        EXPECT_TRUE(ToolMenuItemText(&menu, id, text, sizeof text));
        return text;
    }

    CoreScope core;
    Document* document = nullptr;
    ToolMenu menu{};
};

TEST_F(ToolMenuTest, WithNoToolsOnlyTheFixedItems)
{
    ASSERT_TRUE(ToolMenuBuild(reinterpret_cast<void*>(1), &menu, document));
    ASSERT_EQ(menu.count, 3);
    EXPECT_EQ(Text(1), "Create New Tool...");
    EXPECT_FALSE(menu.entries[0].enabled);  // nothing selected
    EXPECT_FALSE(menu.entries[1].enabled);
    EXPECT_FALSE(menu.entries[2].enabled);
    EXPECT_EQ(gFakeMenuItems.size(), 3u);
    // In this mode the fixed items are left out, and one line of text stands in for the missing
    // tools.
    menu.mode = kToolMenuCopyFrom;
    ASSERT_TRUE(ToolMenuBuild(nullptr, &menu, document));
    ASSERT_EQ(menu.count, 1);
    EXPECT_EQ(Text(1), "No Tools Available");
}

TEST_F(ToolMenuTest, ToolsOfTheDocumentWithTheCurrentChecked)
{
    ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, "First")));
    ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, "Second")));
    auto* tools = static_cast<ToolList*>(document->slots[kDocSlotTools].items);
    ASSERT_TRUE(ToolSelect(tools, 1));
    ASSERT_TRUE(ToolMenuBuild(nullptr, &menu, document));
    // Three fixed items, a separator with a heading, and the two tools. The tools therefore have
    // ids 6 and 7.
    ASSERT_EQ(menu.count, 3 + 2 + 2);
    EXPECT_EQ(menu.entries[3].text, -2);  // separator
    EXPECT_EQ(Text(5), "-- This Document --");
    EXPECT_EQ(Text(6), "First");
    EXPECT_EQ(Text(7), "Second");
    EXPECT_FALSE(menu.entries[5].checked);
    EXPECT_TRUE(menu.entries[6].checked);
    // Choosing the current tool again keeps it current.
    EXPECT_TRUE(ToolMenuPick(7, &menu, false));
    CurrentTool current{};
    ASSERT_TRUE(ToolGetCurrent(&current));
    EXPECT_EQ(current.index, 1);
    EXPECT_EQ(ScriptCurrentTool(nullptr), tools->entries[1].tool);
    // The pick put a tool of this document in the script view, so it is taken out before TearDown
    // frees the document.
    ScriptSetTool(nullptr, nullptr);
}

TEST_F(ToolMenuTest, TheScriptViewItemFollowsTheBarAndShowsOrHidesIt)
{
    FakeCommandHostReset();
    ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, "First")));
    ASSERT_TRUE(ToolMenuBuild(nullptr, &menu, document));
    EXPECT_EQ(Text(3), "Show Script View");
    EXPECT_TRUE(ToolMenuPick(3, &menu, false));
    EXPECT_TRUE(gFakeCommandHost.scriptViewVisible);
    // The item's text is set when the menu is built, so the menu is built again after each change
    // before the text is read.
    ASSERT_TRUE(ToolMenuBuild(nullptr, &menu, document));
    EXPECT_EQ(Text(3), "Hide Script View");
    EXPECT_TRUE(ToolMenuPick(3, &menu, false));
    EXPECT_FALSE(gFakeCommandHost.scriptViewVisible);
    // A tool chosen with Shift shows the bar.
    ASSERT_TRUE(ToolMenuBuild(nullptr, &menu, document));
    EXPECT_TRUE(ToolMenuPick(6, &menu, true));
    EXPECT_TRUE(gFakeCommandHost.scriptViewVisible);
    ScriptSetTool(nullptr, nullptr);
    FakeCommandHostReset();
}

TEST_F(ToolMenuTest, TheTextPaletteRowShowsAndHidesThePalette)
{
    FakeCommandHostReset();
    EXPECT_EQ(kCmdExecHandlers[43](1), kStatusOk);
    EXPECT_TRUE(gFakeCommandHost.textPaletteVisible);
    EXPECT_EQ(CmdToggleTextPalette(1), 1);  // the previous visibility
    EXPECT_EQ(CmdToggleTextPalette(0), 1);
    EXPECT_FALSE(gFakeCommandHost.textPaletteVisible);
    EXPECT_EQ(CmdToggleTextPalette(2), 0);  // anything but 1 hides
    EXPECT_FALSE(gFakeCommandHost.textPaletteVisible);
    FakeCommandHostReset();
}

TEST_F(ToolMenuTest, TheToolsOfEachOtherDocumentAreInASubmenuUnderItsTitle)
{
    struct Row {
        const char* title;
        std::string shown;
    };
    // The ending .vrk is dropped in upper or lower case, other endings and the ampersand stay, and
    // the name is cut to 35 characters.
    const Row rows[] = {
        {"Lesson Two.vrk", "Lesson Two"},
        {"LESSON.VRK", "LESSON"},
        {"Notes.vk4", "Notes.vk4"},
        {"Tools & Tricks", "Tools & Tricks"},
        {"A very long title of a document, longer than the menu.vrk", "A very long title of a document, lo"},
    };
    Document* other = nullptr;
    ASSERT_EQ(NewDocument(&other, nullptr), kStatusOk);
    ASSERT_TRUE(BuilderAddTool(other, BuilderTool(2, "Borrowed")));
    Document* empty = nullptr;
    ASSERT_EQ(NewDocument(&empty, nullptr), kStatusOk);
    FakeMotionPlatformReset();
    // Three documents are open, but only the last is both not in front and has tools, so just one
    // submenu is expected.
    gFakeMotionPlatform.openPages = {{document, sketch}, {empty, nullptr}, {other, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        gFakeDocumentHost.documentTitle = row.title;
        gFakeMenuItems.clear();
        gFakePopups.clear();
        ASSERT_TRUE(ToolMenuBuild(nullptr, &menu, document));
        ASSERT_EQ(menu.count, 3 + 2 + 1);
        EXPECT_EQ(Text(5), "-- Other Documents --");
        EXPECT_EQ(Text(6), "Borrowed");
        ASSERT_EQ(gFakePopups.size(), 1u);  // none for the front or the one without tools
        EXPECT_EQ(gFakePopups[0].parent, nullptr);
        EXPECT_EQ(gFakePopups[0].title, row.shown);
        ASSERT_EQ(gFakeMenuItems.size(), 6u);
        EXPECT_EQ(gFakeMenuItems[5].menu, FakePopupHandle(0));
        // Copying from another document lists it the same way.
        menu.mode = kToolMenuCopyFrom;
        gFakePopups.clear();
        ASSERT_TRUE(ToolMenuBuild(nullptr, &menu, document));
        EXPECT_EQ(Text(2), "-- From Other Document --");
        EXPECT_EQ(Text(3), "Borrowed");
        ASSERT_EQ(gFakePopups.size(), 1u);
        EXPECT_EQ(gFakePopups[0].title, row.shown);
        // The menu is used again for the next title, so its mode is put back.
        menu.mode = kToolMenuToolbox;
    }
    // The fake's page list points at the documents, so it is reset before they are freed.
    FakeMotionPlatformReset();
    FakeDocumentHostReset();
    FreeDocument(empty);
    FreeDocument(other);
}

TEST_F(ToolMenuTest, FolderDocumentsAreReadSkippedAndNamed)
{
    Document* folderDoc = nullptr;
    ASSERT_EQ(NewDocument(&folderDoc, nullptr), kStatusOk);
    ASSERT_TRUE(BuilderPage(folderDoc, [](Sketch*) { BuilderPoints(1); }));
    ASSERT_TRUE(BuilderAddTool(folderDoc, BuilderTool(2, "Folder Tool")));
    StatusCode status = kStatusOk;
    // The document is written to memory and then freed, so the tools found later can come only
    // from the file.
    const std::vector<uint8_t> bytes = BuilderWrite(folderDoc, false, &status);
    FreeDocument(folderDoc);
    ASSERT_EQ(status, kStatusOk);
    const std::string path = testing::TempDir() + "folder_tools.vrk";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::string damaged = testing::TempDir() + "damaged.vrk";
    f = std::fopen(damaged.c_str(), "wb");
    // Half of the bytes give a file that opens but cannot be read to its end. A failed load must
    // add nothing to the folder count.
    std::fwrite(bytes.data(), 1, bytes.size() / 2, f);
    std::fclose(f);

    EXPECT_NE(ToolMenuLoadFolderDoc(damaged.c_str(), "damaged.vrk"), kStatusOk);
    EXPECT_EQ(ToolMenuFolderCount(), 0);
    EXPECT_NE(ToolMenuLoadFolderDoc((testing::TempDir() + "missing.vrk").c_str(), "missing"), kStatusOk);
    const std::string longName = std::string(50, 'n') + ".VRK";
    EXPECT_EQ(ToolMenuLoadFolderDoc(path.c_str(), "Geometry.VRK"), kStatusOk);
    // Loading the same file under another name adds a second entry. The name of 50 letters loses
    // its ending and is cut to 35.
    EXPECT_EQ(ToolMenuLoadFolderDoc(path.c_str(), longName.c_str()), kStatusOk);
    ASSERT_EQ(ToolMenuFolderCount(), 2);
    const char* name = nullptr;
    ToolList* list = ToolMenuFolderList(0, &name);
    EXPECT_STREQ(name, "Geometry");
    EXPECT_EQ(ToolListOwner(list), nullptr);
    ToolMenuFolderList(1, &name);
    EXPECT_EQ(std::string(name), std::string(35, 'n'));
    EXPECT_TRUE(ToolMenuHasTools(false));
    ASSERT_TRUE(ToolMenuBuild(nullptr, &menu, document));
    EXPECT_EQ(Text(5), "-- Tool Folder --");
    EXPECT_EQ(Text(6), "Folder Tool");
    // Each folder document's tools are in a submenu under its name.
    ASSERT_EQ(gFakePopups.size(), 2u);
    EXPECT_EQ(gFakePopups[0].title, "Geometry");
    EXPECT_EQ(gFakePopups[1].title, std::string(35, 'n'));
    ASSERT_EQ(gFakeMenuItems.size(), 7u);
    EXPECT_EQ(gFakeMenuItems[4].menu, nullptr);  // the header stays in the menu
    EXPECT_EQ(gFakeMenuItems[5].menu, FakePopupHandle(0));
    EXPECT_EQ(gFakeMenuItems[6].menu, FakePopupHandle(1));
    std::remove(path.c_str());
    std::remove(damaged.c_str());
}

}  // namespace
