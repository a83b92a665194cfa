/*
 * Drives the Iterate dialog without a window, with the tests acting as the user. Open selects the
 * pre-images, sets up the dialog and its model, marks the candidates and turns picking on; picks
 * and commands come after that, because a pick is checked against the candidates. Picks and
 * commands change the shared dialog and model, and the tests read the result from the fields, the
 * prompt, the preview object and the cells of the map table. Other tests run the whole
 * IterateCommand, where a script given to the fake host picks an image and answers OK or Cancel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/geometry/iterate_dialog.h"
#include "core/geometry/marks.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "fake_host.h"
#include "fake_iterate_dialog.h"
#include "fake_text.h"
#include "fail_heap.h"
#include "iteration_fixture.h"

namespace {

class IterDialogTest : public IterFixture {
public:
    void SetUp() override
    {
        IterFixture::SetUp();
        // The fakes record into globals such as the list of drawn items, so each test has to start
        // them empty.
        FakeIterateDialogReset();
        FakeTextReset();
        // The tests use a as the pre-image. Both m1 and m2 depend on it, which is what lets them
        // serve as its images.
        a = Free(100, 100);
        m1 = MidpointTo(a, {300, 100});
        m2 = MidpointTo(a, {100, 300});
    }

    void TearDown() override
    {
        // The preview is reached through the model's handle, so it goes before the model is freed,
        // and both go before the base fixture ends the sketch. Tests that use only IterateCommand
        // leave this model zeroed, so both calls also run on an empty model.
        IterDeletePreview(&model);
        IterDialogFree(&model);
        IterFixture::TearDown();
    }

    // The model over the selection, as the command starts it.
    int32_t Open(std::initializer_list<SketchObject*> selection, bool depthFromFirst = false)
    {
        SelClear();
        for (SketchObject* o : selection)
            SelAdd(o);
        int32_t culprits = 0;
        const int32_t status = IterDialogInit(&dialog, &model, depthFromFirst, &culprits);
        dropped = culprits;
        // After a refusal there is nothing to pick for, so candidates are marked and picking is
        // enabled only when the setup succeeded.
        if (status == kStatusOk) {
            bool points = false;
            bool values = false;
            IterMarkCandidates(&model, &points, &values);
            model.pickingEnabled = 1;
        }
        return status;
    }

    // A click on the object while the dialog is up, as the picking module calls back.
    bool Pick(SketchObject* o)
    {
        // The filter decides first. The prompt and assign functions both return a callback, which
        // is run on the dialog at once, so a rejected object changes the prompt and no cell.
        if (!IterPickFilter(&dialog, o)) {
            IterPickMissPrompt(&dialog, o)(&dialog);
            return false;
        }
        IterPickAssign(&dialog, o)(&dialog);
        return true;
    }

    void Command(int32_t command)
    {
        IterDialogCommand(&dialog, command);
        // Requests made through fields, such as adding a map, are carried out by the change
        // handler, so it follows the command as it follows a pick in PickM1.
        IterDialogChanged(dialog.fields);
    }

    // Looked up by handle each time, because a rebuild replaces the preview object and a kept
    // pointer would go stale.
    SketchObject* Preview() const { return ObjFromHandle(model.preview); }
    std::string Prompt() const { return model.prompt; }

    std::string CellText(int32_t row, int32_t column) const
    {
        LayoutNode* node = IterCellLayout(&model, row, column);
        if (!node)
            return "<none>";
        LayWriteOptions options{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
        // The first call, without a buffer, returns the length, and the second fills the string.
        // The layout node belongs to the caller and is freed below.
        std::string out(LayNodeToTemplate(node, nullptr, &options), '\0');
        LayNodeToTemplate(node, out.data(), &options);
        LayNodeFree(node);
        return out;
    }

    // The user clicks m1 for the first cell, then answers OK or Cancel; the
    // dialog sees the change and rebuilds its preview.
    FakeDialogScript PickM1(bool ok, const std::function<void()>& before = nullptr)
    {
        // Everything is captured by value, since the script runs after PickM1 has returned.
        return [this, ok, before](ControlField* fields, DialogChangeFn changed) {
            // The dialog hands the script only its field array. The cast back is valid only while
            // that array is the first member of IterDialog.
            auto* d = reinterpret_cast<IterDialog*>(fields);
            IterPickAssign(d, m1)(d);
            changed(fields);
            if (before)
                before();
            return ok;
        };
    }

    IterDialog dialog{};
    IterDialogModel model{};
    int32_t dropped = 0;
    SketchObject* a = nullptr;
    SketchObject* m1 = nullptr;
    SketchObject* m2 = nullptr;
};

TEST_F(IterDialogTest, SelectionsWithoutImagesAreRefused)
{
    // A free point with nothing on it; a value with no dependents.
    SketchObject* lone = Free(10, 10);
    SketchObject* value = Value(2);
    // The code depends on what was selected: 144 for points, 145 for values and 146 for both.
    EXPECT_EQ(Open({lone}), 144);
    EXPECT_EQ(Open({value}), 145);
    EXPECT_EQ(Open({lone, value}), 146);
    EXPECT_EQ(model.images, nullptr);
    // A point whose dependents are no shown points: the command's candidate check.
    FakeHostScope host;
    SketchObject* b = Free(50, 50);
    // The segment is a dependent of b but not a point, so b passes the first check and is refused
    // only when the candidates are looked for.
    Make(kRowSegment, {b, Free(60, 60)});
    SelClear();
    SelAdd(b);
    EXPECT_EQ(IterateCommand(false), 144);
    // The alert is the only call, so the dialog was never opened.
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].kind, HostCallKind::kShowAlert);
    EXPECT_FALSE(MarkHasFlag(25, b));
}

TEST_F(IterDialogTest, DependentPreImageIsDroppedWithAWarning)
{
    ASSERT_EQ(Open({a, m1}), kStatusOk);
    // m1 depends on a, so it cannot be a pre-image beside it. It is dropped and counted while a
    // stays, leaving one row.
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(model.n, 1);
    EXPECT_EQ(IterPreImage(&model, 0), a);
    EXPECT_EQ(model.selectionClass, kIterOnlyPoints);

    IterClearCandidates();
    FakeHostScope host;
    SelClear();
    SelAdd(a);
    SelAdd(m1);
    EXPECT_EQ(IterateCommand(false), kStatusOk);  // the fake cancels at once
    ASSERT_GE(host.Calls().size(), 2u);
    // The warning comes before the dialog opens, and it does not stop the command.
    EXPECT_EQ(host.Calls()[0].code, 147);
    EXPECT_EQ(host.Calls()[1].kind, HostCallKind::kRunSketchDialog);
    EXPECT_EQ(host.Calls()[1].buttons, kIterDialogKind);
    EXPECT_EQ(host.Calls()[1].helpTopic, 41);
}

TEST_F(IterDialogTest, PickingFillsCellsAndRebuildsThePreview)
{
    ASSERT_EQ(Open({a}), kStatusOk);
    EXPECT_FALSE(Pick(Free(1, 1)));  // not a candidate
    EXPECT_EQ(Prompt(), "Image points must be points that depend on the pre-image points.");
    ASSERT_TRUE(Pick(m1));
    EXPECT_EQ(IterImageCell(&model, 1, 0), m1);
    ASSERT_NE(Preview(), nullptr);
    // A new dialog starts with depth 3, and each further iteration asked for adds 1.
    EXPECT_EQ(IterRuleData(Preview())->depth, 3);
    EXPECT_EQ(Prompt(), "Number of iterations: 3.");
    EXPECT_TRUE(dialog.fields[kIterFieldConfirm].flags & kFieldEnabled);
    EXPECT_TRUE(dialog.fields[kIterFieldAddMap].flags & kFieldEnabled);
    EXPECT_FALSE(dialog.fields[kIterFieldRemoveMap].flags & kFieldEnabled);
    // Both point and segment images were made.
    EXPECT_TRUE(dialog.fields[kIterFieldNonPoint].flags & kFieldEnabled);
    Command(kIterCmdMoreIterations);
    EXPECT_EQ(IterRuleData(Preview())->depth, 4);
    // With one row and one map the cursor comes back to the same cell after a pick, so this
    // empties the cell just filled. The map is then the identity, which makes no images, and the
    // preview and the OK button go with it.
    Command(kIterCmdClearCell);
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_EQ(Prompt(), "Iterating this mapping produces no new images.");
    EXPECT_FALSE(dialog.fields[kIterFieldConfirm].flags & kFieldEnabled);
}

TEST_F(IterDialogTest, PickingAnObjectUsedInAnotherRowMovesIt)
{
    SketchObject* b = Free(300, 300);
    SketchObject* ab = Make(kRowSegment, {a, b});
    // This object depends on both a and b, so it is a valid image for either row.
    SketchObject* mid = Make(1, {ab});
    ASSERT_EQ(Open({a, b}), kStatusOk);
    ASSERT_TRUE(Pick(mid));  // row 0, then the cursor moves to row 1
    EXPECT_EQ(model.currentRow, 1);
    ASSERT_TRUE(Pick(mid));
    EXPECT_EQ(IterImageCell(&model, 1, 0), nullptr);
    EXPECT_EQ(IterImageCell(&model, 1, 1), mid);
}

TEST_F(IterDialogTest, AddingAndRemovingMaps)
{
    ASSERT_EQ(Open({a}), kStatusOk);
    ASSERT_TRUE(Pick(m1));
    // Deeper than a rule with several maps may go. Adding the second map lowers the upper limit,
    // and the value falls from 8 to 3.
    dialog.fields[kIterFieldDepth].value.whole = 8;
    Command(kIterCmdAddMap);
    EXPECT_EQ(model.mapCount, 2);
    EXPECT_EQ(model.currentMap, 2);
    EXPECT_EQ(model.columnCount, 4);
    EXPECT_EQ(dialog.fields[kIterFieldDepth].upper, kIterTreeDepthLimit);
    EXPECT_EQ(dialog.fields[kIterFieldDepth].value.whole, 3);
    EXPECT_EQ(dialog.fields[kIterFieldNonPoint].value.whole, 1);
    // The new map is blank: the identity adds nothing, so one map is iterated.
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(IterRuleData(Preview())->mapCount, 1);
    ASSERT_TRUE(Pick(m2));
    EXPECT_EQ(IterRuleData(Preview())->mapCount, 2);
    // Each step doubles the number of images with two maps, so depth 3 gives 2 + 4 + 8 = 14.
    EXPECT_EQ(IterRuleData(Preview())->imageCount, 14);
    EXPECT_TRUE(dialog.fields[kIterFieldRemoveMap].flags & kFieldEnabled);
    // The pick moved the cursor on: past the only row, to the map on the right.
    EXPECT_EQ(model.currentMap, 1);
    Command(kIterCmdRemoveMap);
    EXPECT_EQ(model.mapCount, 1);
    EXPECT_EQ(model.currentMap, 1);
    // The cursor was on map 1, the one with m1. After its removal the second map moves down to
    // number 1 and brings m2 along.
    EXPECT_EQ(IterImageCell(&model, 1, 0), m2);
    EXPECT_EQ(dialog.fields[kIterFieldNonPoint].value.whole, 0);
    EXPECT_EQ(dialog.fields[kIterFieldDepth].upper, 2500);
}

TEST_F(IterDialogTest, CellCursorWalksRowsAndVisibleMaps)
{
    SketchObject* b = Free(300, 300);
    Make(kRowSegment, {a, b});
    ASSERT_EQ(Open({a, b}), kStatusOk);
    for (int i = 0; i < 5; ++i) {
        // The field works as a button, which the change handler carries out. Five presses after
        // the first map make six.
        dialog.fields[kIterFieldAddMap].value.whole = 1;
        IterDialogChanged(dialog.fields);
    }
    ASSERT_EQ(model.mapCount, 6);
    struct Step {
        int32_t command;
        uint16_t row;
        uint16_t map;
    };
    // Each step starts where the one before it ended, so the order of the rows matters. The walk
    // begins at row 0 of map 6, the newest map.
    const Step steps[] = {
        {kIterCmdNextRow, 1, 6},
        {kIterCmdNextRow, 0, 6},   // wraps to the first row
        {kIterCmdPreviousRow, 1, 6},
        {kIterCmdNextMap, 1, 3},   // visible maps are 3..6: wraps to the oldest
        {kIterCmdPreviousMap, 1, 6},
        {kIterCmdNextCell, 0, 5},  // wrapped to the first row: the map to the right
        {kIterCmdPreviousCell, 1, 6},
    };
    for (const Step& s : steps) {
        IterDialogCommand(&dialog, s.command);
        EXPECT_EQ(model.currentRow, s.row) << s.command;
        EXPECT_EQ(model.currentMap, s.map) << s.command;
    }
    // The current pre-image is selected.
    EXPECT_TRUE(SelIsSelected(b));
    EXPECT_FALSE(SelIsSelected(a));
}

TEST_F(IterDialogTest, DepthParameterFixesTheIterations)
{
    SketchObject* depth = Value(5);
    SelClear();
    // Selected before a, because the setup is told to take the first selected object as the depth.
    SelAdd(depth);
    SelAdd(a);
    int32_t culprits = 0;
    ASSERT_EQ(IterDialogInit(&dialog, &model, true, &culprits), kStatusOk);
    EXPECT_EQ(model.depthParameter, depth->handle);
    // No flags means the field is not enabled: the depth comes from the parameter's value 5 and
    // cannot be typed.
    EXPECT_EQ(dialog.fields[kIterFieldDepth].flags, 0);
    bool points = false;
    bool values = false;
    IterMarkCandidates(&model, &points, &values);
    model.pickingEnabled = 1;
    ASSERT_TRUE(Pick(m1));
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->row, kRowIterationRuleWithDepth);
    EXPECT_EQ(IterRuleData(Preview())->depth, 5);
    const int32_t fieldDepth = dialog.fields[kIterFieldDepth].value.whole;
    // Kept to show that the refused command leaves the same preview object in place.
    const uint32_t preview = model.preview;
    Command(kIterCmdMoreIterations);
    EXPECT_EQ(Prompt(), "The number of iterations of this rule is fixed by its depth.");
    EXPECT_EQ(dialog.fields[kIterFieldDepth].value.whole, fieldDepth);
    EXPECT_EQ(model.preview, preview);  // not rebuilt
}

TEST_F(IterDialogTest, MapTableColumnsAndHeaders)
{
    ASSERT_EQ(Open({a}), kStatusOk);
    EXPECT_EQ(CellText(1, 1), "Pre-Image");
    EXPECT_EQ(CellText(1, 2), "To");
    EXPECT_EQ(CellText(1, 3), "First Image");
    EXPECT_EQ(CellText(2, 3), "?");
    for (int i = 0; i < 4; ++i) {
        dialog.fields[kIterFieldAddMap].value.whole = 1;
        IterDialogChanged(dialog.fields);
    }
    ASSERT_EQ(model.mapCount, 5);
    // Seven columns are the pre-image, the arrow text, the four newest maps and one column that
    // stands for the older ones.
    EXPECT_EQ(model.columnCount, 7);
    struct Case {
        int32_t column;
        int32_t map;  // 0: not an image column
        const char* header;
    };
    const Case five[] = {{3, 5, "Map #5"}, {4, 4, "Map #4"}, {6, 2, "Map #2"}, {7, 0, "Map #1"}, {2, 0, "To"}};
    for (const Case& c : five) {
        // Image columns run from the newest map on the left, so column c shows map mapCount - (c -
        // 3): with five maps, column 4 shows 5 - 1 = 4.
        EXPECT_EQ(IterMapOfColumn(&model, c.column), c.map) << c.column;
        EXPECT_EQ(CellText(1, c.column), c.header) << c.column;
        EXPECT_EQ(IterCellIsImage(&model, 2, c.column), c.map != 0);
    }
    EXPECT_EQ(CellText(2, 7), "...");
    EXPECT_EQ(IterColumnOfMap(&model, 1), 7);
    dialog.fields[kIterFieldAddMap].value.whole = 1;
    IterDialogChanged(dialog.fields);
    // A sixth map adds no column. Maps 6 to 3 fill columns 3 to 6, and the last column now stands
    // for two maps.
    EXPECT_EQ(CellText(1, 7), "Maps #1-2");
    EXPECT_EQ(IterColumnOfMap(&model, 2), 7);
    EXPECT_EQ(IterColumnOfMap(&model, 3), 6);
}

TEST_F(IterDialogTest, MapTableMeasuresDrawsAndHits)
{
    ASSERT_EQ(Open({a}), kStatusOk);
    // Cell sizes exist only after measuring, so a click before that hits nothing.
    EXPECT_EQ(IterTableHitTest(&model, {.x = 1, .y = 1}, true, 0, 0), 0);  // not laid out
    int32_t width = 0;
    int32_t height = 0;
    IterTableMeasure(&model, nullptr, 1, 12, 9, &width, &height);
    // The fake's fixed metrics: advance 7. "Pre-Image" is 63 wide; the image
    // column is the clipped header.
    EXPECT_EQ(width, 63 + model.cells[2].width + 75 + 2 * kIterColumnGap);
    EXPECT_EQ(height, model.cells[1 * kIterCellsPerRow].ascent + model.cells[1 * kIterCellsPerRow].descent +
                          model.cells[2 * kIterCellsPerRow].ascent + model.cells[2 * kIterCellsPerRow].descent +
                          kIterRowGap);
    // "First Image" is 77 pixels wide at any size: clipped to 75.
    EXPECT_EQ(model.cells[1 * kIterCellsPerRow + 3].mode, 2);
    EXPECT_EQ(model.cells[1 * kIterCellsPerRow + 3].width, 75);
    EXPECT_EQ(model.cells[1 * kIterCellsPerRow + 1].mode, 0);

    IterTableDraw(&model, nullptr, 20, 30);
    // Two rows of three columns, drawn column by column: the header of column 3 is item 4 and the
    // cell below it is item 5.
    ASSERT_EQ(gFakeMapItems.size(), 6u);
    EXPECT_EQ(gFakeDrawHookCalls, 6);
    const FakeMapItem& image = gFakeMapItems[5];  // column 3, row 2
    EXPECT_TRUE(image.image);
    EXPECT_TRUE(image.current);
    EXPECT_FALSE(gFakeMapItems[0].image);
    EXPECT_TRUE(gFakeMapItems[4].clipped);  // column 3's header
    EXPECT_FALSE(gFakeMapItems[3].clipped);

    // The bottom edge of the rectangle still counts as inside the cell.
    const IntPoint inside = {.x = static_cast<int16_t>(image.rect.left + 1), .y = image.rect.bottom};
    EXPECT_EQ(IterTableHitTest(&model, inside, false, 20, 30), 1);
    // With the third argument true the current cell does not count as a hit, while the same point
    // counts when it is false.
    EXPECT_EQ(IterTableHitTest(&model, inside, true, 20, 30), 0);  // already current
    const IntPoint header = {.x = gFakeMapItems[0].rect.left, .y = gFakeMapItems[0].rect.top};
    EXPECT_EQ(IterTableHitTest(&model, header, false, 20, 30), 0);
    EXPECT_EQ(IterTableHitTest(&model, {.x = 0, .y = 0}, false, 20, 30), 0);
}

TEST_F(IterDialogTest, CancelLeavesTheSketchAndUndoLogAsBefore)
{
    FakeHostScope host;
    const int32_t objects = ObjectCount();
    // Comparing the newest record shows that the preview's steps have left no trace in the undo
    // log.
    UndoRecord* newest = gCurrentSketch->undoNewest;
    host.SetDialogScript(PickM1(false, [&] { EXPECT_GT(ObjectCount(), objects); }));  // the preview is shown
    SelClear();
    SelAdd(a);
    EXPECT_EQ(IterateCommand(false), kStatusOk);
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(gCurrentSketch->undoNewest, newest);
    EXPECT_TRUE(SelIsSelected(a));
    // The flag set on objects for the time of the dialog must not outlast it.
    EXPECT_FALSE(MarkHasFlag(25, m1));
    EXPECT_EQ(PointPosition(a).x, 100);
}

TEST_F(IterDialogTest, OkBuildsTheFinalRuleAsOneUndoStep)
{
    FakeHostScope host;
    const int32_t objects = ObjectCount();
    host.SetDialogScript(PickM1(true));
    SelClear();
    SelAdd(a);
    EXPECT_EQ(IterateCommand(false), kStatusOk);
    const int32_t made = ObjectCount();
    EXPECT_GT(made, objects);
    // The iterated objects are selected, and no preview is left behind.
    EXPECT_FALSE(SelIsSelected(a));
    int32_t previews = 0;
    // Preview objects carry flag 0x4. One found after OK would mean that the preview stayed beside
    // the final rule.
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        previews += (o->objFlags & 0x4) != 0;
    EXPECT_EQ(previews, 0);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(ObjectCount(), objects);
}

TEST_F(IterDialogTest, CommandSurvivesAllocationFailures)
{
    FakeHostScope host;
    const int32_t objects = ObjectCount();
    // The script always cancels, so the object count has to be the same whether an allocation
    // failed or not.
    host.SetDialogScript(PickM1(false));
    int32_t fired = 0;
    RunWithAllocFailures(
        [&] {
            // The selection is rebuilt in every run, because the run before may have ended with a
            // different one.
            SelClear();
            SelAdd(a);
            IterateCommand(false);
        },
        [&](bool failed) {
            fired += failed;
            EXPECT_EQ(ObjectCount(), objects);
            EXPECT_FALSE(MarkHasFlag(25, m1));
        });
    // Proves that failures really occurred. Without it the test would also pass if none had been
    // triggered.
    EXPECT_GT(fired, 0);
}

}  // namespace
