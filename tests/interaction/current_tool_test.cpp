// The current tool's side effects and the Mark commands.
#include <gtest/gtest.h>

#include "core/geometry/marks.h"
#include "core/geometry/transform_dialogs.h"
#include "core/interaction/selection_analysis.h"
#include "core/interaction/status_tips.h"
#include "exec_fixture.h"

namespace {

class CurrentTool : public ExecTest {};

// Switches through the tools on one sketch with a point selected. The globals are set to wrong
// values before each switch, so a value left over from the previous tool cannot pass for a result.
TEST_F(CurrentTool, EachKindSetsItsCursorTipAndDragMode)
{
    struct Case {
        int32_t kind;
        int32_t cursor;
        int32_t dragMode;
        bool tip;  // the selection tip, or the construction tool's prompt, is installed
    } cases[] = {
        {kToolTranslate, kCursorArrow, 0, true}, {kToolRotate, kCursorArrow, 1, true},
        {kToolDilate, kCursorArrow, 2, true},    {kToolPoint, kCursorConstruct, 0, true},
        {kToolLine, kCursorConstruct, 0, true},  {kToolText, kCursorText, 0, false},
        {kToolCustomButton, kCursorConstruct, 0, false},
    };
    SketchObject* p = Free(10, 10);
    Select({p});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Set to a sketch on purpose: the null check further down then proves that choosing a tool
        // by kind clears it.
        gCurrentToolSketch = gCurrentSketch;
        gCmdDirtyMask = 0;
        EXPECT_TRUE(ToolSetKind(c.kind));
        EXPECT_EQ(gToolKind, c.kind);
        EXPECT_EQ(gCursorKind, c.cursor);
        EXPECT_EQ(ArrowDragMode(), c.dragMode);
        EXPECT_EQ(gCurrentToolSketch, nullptr);
        EXPECT_TRUE(gCmdDirtyMask & (1u << 10));
        // The tip is read only after the pending updates are flushed and the selection analysed;
        // the switch by itself is not expected to have installed it.
        CmdFlush();
        CmdAnalyzeSelection();
        const char* text = nullptr;
        TipGetText(&text);
        EXPECT_EQ(text != nullptr, c.tip);
    }
}

TEST_F(CurrentTool, ACustomToolBecomesCurrentWithItsSketch)
{
    // A sketch without givens is current as the tool, but the engine cannot run it.
    EXPECT_FALSE(ToolActivateCustom(gCurrentSketch));
    EXPECT_EQ(gToolKind, kToolCustom);
    EXPECT_EQ(gCurrentToolSketch, gCurrentSketch);
    EXPECT_EQ(gCursorKind, kCursorConstruct);
    EXPECT_EQ(ToolSelectAllForm(kToolCustom).text, 85);
    // Choosing another kind clears gCurrentToolSketch, so the global does not go on pointing at
    // this test's sketch.
    ToolSetKind(kToolTranslate);
}

TEST_F(CurrentTool, SelectAllFormsFollowTheTool)
{
    // Tool 0, the properties and custom tools, and the out-of-range values -1 and 99 all give the
    // same general pair, 85 and 1.
    struct Case {
        int32_t tool;
        int32_t text;
        int32_t kind;
    } cases[] = {
        {0, 85, 1}, {kToolTranslate, 85, 1}, {kToolPoint, 86, 4}, {kToolCompass, 90, 22}, {kToolSegment, 87, 14},
        {kToolRay, 88, 13}, {kToolLine, 89, 12}, {kToolProperties, 85, 1}, {kToolText, 91, 17},
        {kToolCustom, 85, 1}, {-1, 85, 1}, {99, 85, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolSelectAllForm(c.tool).text, c.text) << c.tool;
        EXPECT_EQ(ToolSelectAllForm(c.tool).kind, c.kind) << c.tool;
    }
}

TEST_F(CurrentTool, MarkVectorPutsTheNewestPointAtTheHead)
{
    SketchObject* tail = Free(10, 10);
    SketchObject* head = Free(90, 40);
    SketchObject* other = Free(50, 50);
    // Selected last, head goes into the first of the two slots and tail into the second, so the
    // slots fill from the newest point backwards.
    Select({other, tail, head});
    ASSERT_EQ(Run(CMD_MARK_VECTOR), kStatusOk);
    EXPECT_EQ(gCurrentSketch->marks[kMarkVector + 1].object, head);
    EXPECT_EQ(gCurrentSketch->marks[kMarkVector + 2].object, tail);
    EXPECT_TRUE(MarkGroupComplete(kMarkVector));
    // The walk stops at the group's end: the oldest point stays selected.
    EXPECT_EQ(SelectionOldestFirst(), (std::vector<SketchObject*>{other}));
}

TEST_F(CurrentTool, MarkCenterTakesOnlyTheNewestPoint)
{
    SketchObject* a = Free(10, 10);
    SketchObject* b = Free(90, 40);
    Select({a, b});
    // The centre takes one object, so the walk ends after b, and a keeps its selection.
    ASSERT_EQ(CmdMarkSelection(kMarkCenter), kStatusOk);
    EXPECT_EQ(gCurrentSketch->marks[kMarkCenter].object, b);
    EXPECT_EQ(SelectionOldestFirst(), (std::vector<SketchObject*>{a}));
}

TEST_F(CurrentTool, MarkCoordinateSystemFindsTheSelectedObjectsSystem)
{
    SketchObject* system = CoordSystem({200, 200}, 50, 50);
    // The system's first parent is selected, not the system itself; the command has to find the
    // system that belongs to it.
    SketchObject* axis = ObjParent(system, 0);
    Select({axis});
    ASSERT_EQ(CmdMarkSelection(kMarkCoordSystem), kStatusOk);
    EXPECT_EQ(gCurrentSketch->marks[kMarkCoordSystem].object, system);
    EXPECT_EQ(gCurrentSketch->selection, nullptr);
}

TEST_F(CurrentTool, MarkingOutsideTheSlotsDoesNothing)
{
    SketchObject* a = Free(10, 10);
    Select({a});
    // One slot before the first, one past the last, and one far beyond. They are ignored, not
    // reported as errors, and the selection is not used up.
    for (int32_t slot : {-1, kMarkLastSlot + 1, 1000})
        EXPECT_EQ(CmdMarkSelection(slot), kStatusOk);
    EXPECT_TRUE(SelIsSelected(a));
}

}  // namespace
