// The Iterate dialog opened by its command on the two-point document with the
// segment's midpoint M: the first point maps to M by a click on M in the
// sketch, the keys and menus change the model, and the rule made on Iterate
// carries what the dialog chose. Also the dialog widened for a wide table.
#include <gtest/gtest.h>

#include <QPushButton>

#include "core/geometry/iteration.h"
#include "shell/iterate_dlg.h"
#include "shell/value_dialogs.h"
#include "construction_dialog_fixture.h"

namespace {

// Every test starts with the midpoint made and the point at (40, 50) selected, which makes that
// point the one to be mapped when Iterate opens.
class IterateDialog : public ConstructionDialogTest {
public:
    void SetUp() override
    {
        ConstructionDialogTest::SetUp();
        Select({Object(doc, 2)});
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without M.
        ASSERT_TRUE(RunCommand(CMD_MIDPOINT));
        Select({Object(doc, 0)});  // the point at (40, 50)
    }
    // The dialog's record is read as an array of fields indexed by the kIterField constants. The
    // tests thus see the values of the model and not only what the controls display.
    static ControlField* Fields(CIterateDlg* dialog) { return static_cast<ControlField*>(dialog->Record()); }
    static bool IsDefault(CIterateDlg* dialog, int32_t id) { return Control<QPushButton>(dialog, id)->isDefault(); }
    const IterRuleClassData* Rule() const
    {
        // Null stands for no rule and for more than one alike, so a test that finds a rule has
        // also shown that there is just one.
        const std::vector<SketchObject*> rules = ObjectsOfClass(kClassIterationRule);
        return rules.size() == 1 ? IterRuleData(rules[0]) : nullptr;
    }
};

TEST_F(IterateDialog, AMidpointConstructionIteratesToDepthThreeThroughTheDialog)
{
    // The steps are handed over before the command is run, because the command returns only after
    // its dialog has closed. For the same reason they have to end with Iterate or Cancel.
    WhenShown<CIterateDlg>([this](CIterateDlg* dialog) {
        // Nothing mapped yet: Iterate is off and Cancel is the default.
        EXPECT_FALSE(Enabled(dialog, kIdOk));
        EXPECT_TRUE(IsDefault(dialog, kIdCancel));
        // The prompt is kept only to show that the mapping changes it, so the test does not depend
        // on its wording.
        const QString prompt = Text(dialog, kIterStatusId);
        EXPECT_FALSE(prompt.isEmpty());
        ClickSketch({100, 50});  // M
        EXPECT_TRUE(Enabled(dialog, kIdOk));
        EXPECT_TRUE(IsDefault(dialog, kIdOk));
        EXPECT_NE(Text(dialog, kIterStatusId), prompt);
        // The depth starts at 3, so Plus makes it 4 and Minus brings it back. The rule checked
        // below must carry that 3.
        QTest::keyClick(dialog, Qt::Key_Plus);
        EXPECT_EQ(Fields(dialog)[kIterFieldDepth].value.whole, 4);
        QTest::keyClick(dialog, Qt::Key_Minus);
        Screenshot(dialog, "iterate_midpoint");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
    const IterRuleClassData* rule = Rule();
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->depth, 3);
    EXPECT_EQ(rule->mapCount, 1);
    EXPECT_EQ(rule->finalOnly, 0);
}

TEST_F(IterateDialog, DeleteClearsTheCurrentCellAndIterateTurnsOff)
{
    WhenShown<CIterateDlg>([this](CIterateDlg* dialog) {
        ClickSketch({100, 50});
        ASSERT_TRUE(Enabled(dialog, kIdOk));
        // The only image is gone, so the dialog must return to its opening state: Iterate off and
        // Cancel the default. Cancel is then the button left to close it.
        QTest::keyClick(dialog, Qt::Key_Delete);
        EXPECT_FALSE(Enabled(dialog, kIdOk));
        EXPECT_TRUE(IsDefault(dialog, kIdCancel));
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
}

// With two maps the new one's cell is current; a click on the first map's
// cell makes that one current, and Delete then empties it.
TEST_F(IterateDialog, AClickOnACellOfTheTableMakesItCurrent)
{
    WhenShown<CIterateDlg>([this](CIterateDlg* dialog) {
        ClickSketch({100, 50});
        // The choice is arranged before the click, since the menu holds up the click until it
        // closes. The text is the item's full one, with the shortcut after the tab.
        ChooseFromPopup("&Add New Map\tCtrl+A");
        QTest::mouseClick(Control(dialog, kIterStructureId), Qt::LeftButton);
        // This relies on the fields standing at the very start of the IterDialog record.
        IterDialogModel* model = IterModelOf(reinterpret_cast<IterDialog*>(Fields(dialog)));
        // Maps are counted from 1, so 2 is the one just added.
        EXPECT_EQ(model->currentMap, 2);
        QWidget* table = Control(dialog, kIterTableId);
        QPoint rightmost(-1, -1);
        QTest::mouseMove(table, QPoint(0, 0));  // the hover lays the changed table out
        // Tries every second pixel and keeps the hit farthest to the right. Only a larger x
        // replaces the point, so among hits in the same column the topmost stays. If nothing is
        // hit, the point remains (-1, -1) and the check below fails.
        for (int y = 0; y < table->height(); y += 2)
            for (int x = 0; x < table->width(); x += 2)
                if (x > rightmost.x() && IterTableHitTest(model, {static_cast<int16_t>(x), static_cast<int16_t>(y)},
                                                          false, 0, 0))
                    rightmost = {x, y};
        EXPECT_GE(rightmost.x(), 0);
        QTest::mouseClick(table, Qt::LeftButton, {}, rightmost);
        EXPECT_EQ(model->currentMap, 1);
        // The cell must be filled before the key is pressed, or finding it empty afterwards would
        // prove nothing. The map index starts at 1 and the other at 0. Backspace has to clear the
        // cell as Delete does.
        EXPECT_NE(IterImageCell(model, 1, 0), nullptr);
        QTest::keyClick(dialog, Qt::Key_Backspace);
        EXPECT_EQ(IterImageCell(model, 1, 0), nullptr);
        Screenshot(dialog, "iterate_cell_cleared");
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
}

// Iterate To Depth takes its count from the parameter selected first.
TEST_F(IterateDialog, ACountFixedByADepthParameterIsNotChangedByTheKeys)
{
    WhenShown<CNewParamDlg>([](CNewParamDlg* dialog) {
        Type(dialog, kParamValueId, "4");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_NEW_PARAMETER));
    const std::vector<SketchObject*> values = ObjectsOfClass(kClassCalculation);
    ASSERT_EQ(values.size(), 1u);
    // The order matters: the parameter comes first and gives the depth, the point after it is
    // mapped.
    Select({values[0], Object(doc, 0)});
    WhenShown<CIterateDlg>([this](CIterateDlg* dialog) {
        ClickSketch({100, 50});
        // The value is read first and compared with itself, so the test holds whatever number the
        // field shows for a fixed depth.
        const int32_t depth = Fields(dialog)[kIterFieldDepth].value.whole;
        QTest::keyClick(dialog, Qt::Key_Plus);
        EXPECT_EQ(Fields(dialog)[kIterFieldDepth].value.whole, depth);
        EXPECT_EQ(Text(dialog, kIterStatusId), "The number of iterations of this rule is fixed by its depth.");
        // The callback only inspects the open menu: both items that change the depth must be off,
        // matching the keys.
        ChooseFromPopup(QString(), [](QMenu* menu) {
            EXPECT_FALSE(MenuItem(menu, "&Increase Iterations\t+")->isEnabled());
            EXPECT_FALSE(MenuItem(menu, "&Decrease Iterations\t-")->isEnabled());
        });
        QTest::mouseClick(Control(dialog, kIterDisplayId), Qt::LeftButton);
        Click(dialog, kIdOk);
    });
    // IterateCommand is called directly and takes no sketch, so the page has to be made current
    // around it.
    SketchScope scope(Page());
    EXPECT_EQ(IterateCommand(true), kStatusOk);
    ASSERT_NE(Rule(), nullptr);
    // The 4 can only come from the parameter, as the dialog's own depth is 3.
    EXPECT_EQ(Rule()->depth, 4);
}

TEST_F(IterateDialog, CancelMakesNoRule)
{
    // Counted after SetUp, so M is already included and only what the dialog adds can change the
    // number.
    const int before = ObjectCount();
    WhenShown<CIterateDlg>([this, before](CIterateDlg* dialog) {
        ClickSketch({100, 50});
        // The preview is made of real objects in the sketch. Cancel must remove them all, and the
        // count has to return to exactly the earlier value.
        EXPECT_GT(ObjectCount(), before);  // the preview
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
    EXPECT_EQ(Rule(), nullptr);
    EXPECT_EQ(ObjectCount(), before);
}

TEST_F(IterateDialog, TheDisplayMenuChoosesTheFinalIterationOnly)
{
    WhenShown<CIterateDlg>([this](CIterateDlg* dialog) {
        ClickSketch({100, 50});
        // The callback looks at the menu before the item is chosen, so the full orbit is still the
        // checked one. The line with dashes is a heading and cannot be chosen.
        ChooseFromPopup("Fi&nal Iteration Only", [](QMenu* menu) {
            QAction* full = MenuItem(menu, "F&ull Orbit (All Iterations)");
            ASSERT_NE(full, nullptr);
            EXPECT_TRUE(full->isChecked());
            EXPECT_FALSE(MenuItem(menu, "-- Iterations --")->isEnabled());
            EXPECT_TRUE(MenuItem(menu, "&Increase Iterations\t+")->isEnabled());
        });
        QTest::mouseClick(Control(dialog, kIterDisplayId), Qt::LeftButton);
        // The field turns to 1 as soon as the item is chosen, and the finished rule must carry the
        // same 1.
        EXPECT_EQ(Fields(dialog)[kIterFieldDisplay].value.whole, 1);
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
    ASSERT_NE(Rule(), nullptr);
    EXPECT_EQ(Rule()->finalOnly, 1);
}

TEST_F(IterateDialog, TheStructureMenuAddsAMapOnlyOnceTheFirstMapMoves)
{
    WhenShown<CIterateDlg>([this](CIterateDlg* dialog) {
        // Before a point is mapped there is nothing to add to and no second map to remove, so both
        // items are off.
        ChooseFromPopup(QString(), [](QMenu* menu) {
            EXPECT_FALSE(MenuItem(menu, "&Add New Map\tCtrl+A")->isEnabled());
            EXPECT_FALSE(MenuItem(menu, "Remove This &Map")->isEnabled());
        });
        QTest::mouseClick(Control(dialog, kIterStructureId), Qt::LeftButton);
        ClickSketch({100, 50});
        // The menu's shortcut must work from the keyboard with the menu closed. The Remove item,
        // enabled below, shows that the second map was made.
        QTest::keyClick(dialog, Qt::Key_A, Qt::ControlModifier);  // a second map
        ChooseFromPopup(QString(), [](QMenu* menu) {
            EXPECT_TRUE(MenuItem(menu, "Remove This &Map")->isEnabled());
        });
        QTest::mouseClick(Control(dialog, kIterStructureId), Qt::LeftButton);
        Screenshot(dialog, "iterate_two_maps");
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
}

// One pre-image fits the table as designed; two make it taller than that,
// and the dialog grows by the difference at opening.
TEST_F(IterateDialog, ATableLargerThanDesignedGrowsTheDialogAtOpening)
{
    const QSize designed(kIterTableWidth, kIterTableHeight);
    // Filled in by the first dialog and used by the second, so the two runs have to stay in this
    // order.
    QSize small;
    WhenShown<CIterateDlg>([&](CIterateDlg* dialog) {
        auto* table = static_cast<IterMapTable*>(Control(dialog, kIterTableId));
        // expandedTo takes the larger width and the larger height. The result equals the designed
        // size only if the table exceeds it in neither direction.
        EXPECT_TRUE(designed.expandedTo(table->TableSize()) == designed);
        EXPECT_EQ(table->minimumSize(), designed);
        small = dialog->size();
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
    // Selecting both points gives the table two pre-images and so one more row to show.
    Select({Object(doc, 0), Object(doc, 1)});
    WhenShown<CIterateDlg>([&](CIterateDlg* dialog) {
        auto* table = static_cast<IterMapTable*>(Control(dialog, kIterTableId));
        const QSize needed = table->TableSize();
        EXPECT_GT(needed.height(), designed.height());
        EXPECT_GE(table->height(), needed.height());
        // The dialog grows by the missing height and no more. If the table needed 30 pixels above
        // the designed height, the dialog would be 30 taller than the first one.
        EXPECT_EQ(dialog->height() - small.height(), needed.height() - designed.height());
        Screenshot(dialog, "iterate_tall_table");
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_ITERATE));
}

}  // namespace
