// The Construct menu's Arc Interior item on a selected arc: its submenu's
// Sector and Segment build that interior of the arc, and the check mark
// follows the last choice.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>

#include "core/interaction/arc_interior.h"
#include "core/model/constructions.h"
#include "core/model/kinds.h"
#include "core/model/selection.h"
#include "doc_builder.h"
#include "shell_fixture.h"

namespace {

// Checks that the two choices of the interior submenu each build their kind of object on a
// selected arc and that the check mark moves to the choice last made. Every test starts from a new
// document holding one arc through three points. The helper reselects that arc and opens the
// submenu briefly, so a test reads fresh check marks, triggers a choice and then looks at the last
// object on the page.
class ArcInteriorMenu : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        doc = frame->OnFileNew();
        ASSERT_NE(doc, nullptr);
        SketchScope scope(doc->CurrentPage());
        arc = BuilderMake(kRowArcThreePoints, {BuilderPoint(40, 120), BuilderPoint(120, 40), BuilderPoint(200, 120)});
        ASSERT_NE(arc, nullptr);
    }
    void TearDown() override
    {
        // The choice is a global that outlives the fixture, so it goes back to 1 here even after a
        // failed assertion; the test expects Sector checked at first.
        gArcInteriorSector = 1;
        ShellTest::TearDown();
    }

    // The submenu of the interior item with the arc alone selected, its check
    // marks as it opens.
    QMenu* ChoicesOnTheArc()
    {
        {
            // The selection is rebuilt on each call, and before the command states are updated
            // from it.
            SketchScope scope(doc->CurrentPage());
            SelClear();
            SelAdd(arc);
        }
        frame->UpdateCommandStates();
        QAction* item = CommandItem(CMD_INTERIOR);
        if (!item || !item->menu())
            return nullptr;
        // popup() returns at once, unlike exec(), but still emits aboutToShow.
        item->menu()->popup(QPoint(20, 20));
        item->menu()->hide();
        return item->menu();
    }

    // The newest object of the page.
    SketchObject* Newest() const
    {
        // Stays null on an empty page.
        SketchObject* last = nullptr;
        for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            last = o;
        return last;
    }

    CVellumoxDoc* doc = nullptr;
    SketchObject* arc = nullptr;
};

TEST_F(ArcInteriorMenu, SectorAndSegmentBuildTheirInteriorAndTheCheckFollowsTheChoice)
{
    QMenu* choices = ChoicesOnTheArc();
    ASSERT_NE(choices, nullptr) << "no submenu on an arc";
    ASSERT_EQ(choices->actions().size(), 2);
    EXPECT_EQ(ItemText(choices->actions()[0]), "Arc Sec&tor");
    EXPECT_EQ(ItemText(choices->actions()[1]), "Arc Seg&ment");
    EXPECT_TRUE(choices->actions()[0]->isChecked());
    EXPECT_FALSE(choices->actions()[1]->isChecked());
    choices->popup(QPoint(20, 20));
    QDir().mkpath("screens");
    choices->grab().save("screens/arc_interior_menu.png");
    choices->hide();

    struct Step {
        int choice;  // 0 Sector, 1 Segment
        int32_t kind;
    };
    // Segment comes twice: choosing the item already checked must build again and leave it
    // checked, not toggle it off.
    for (const Step step : {Step{1, kKindArcSegment}, Step{1, kKindArcSegment}, Step{0, kKindArcSector}}) {
        SCOPED_TRACE(step.choice);
        choices = ChoicesOnTheArc();
        ASSERT_NE(choices, nullptr);
        choices->actions()[step.choice]->trigger();
        SketchObject* made = Newest();
        ASSERT_NE(made, arc) << "nothing built";
        EXPECT_EQ(made->kind, step.kind);
        SketchScope scope(doc->CurrentPage());
        const auto parents = ObjParentEntries(made);
        ASSERT_EQ(parents.size(), 1u);
        EXPECT_EQ(parents[0], arc->handle);
        // Opened again because the marks are read as of the submenu's opening.
        choices = ChoicesOnTheArc();
        ASSERT_NE(choices, nullptr);
        EXPECT_EQ(choices->actions()[0]->isChecked(), step.choice == 0);
        EXPECT_EQ(choices->actions()[1]->isChecked(), step.choice == 1);
    }
    EXPECT_TRUE(ShellBoxes().empty());
}

}  // namespace
