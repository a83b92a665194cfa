// The Construct menu's arc-interior command: a sector or a segment of each
// selected arc as the choice says, one undo step, the menu's text for one
// arc and for several, and nothing made from what is not an arc.
#include <gtest/gtest.h>

#include <vector>

#include "core/interaction/arc_interior.h"
#include "core/model/kinds.h"
#include "exec_fixture.h"

namespace {

// Runs the arc-interior command on arcs built from free points and checks the objects, menu text
// and undo steps it leaves. The global gArcInteriorSector picks the result, 1 for a sector and 0
// for a segment, so a test sets it before the command runs, and TearDown puts 1 back because the
// global outlives the fixture. One test goes through the menu's record and Run, the other also
// calls the handler directly.
class ArcInterior : public ExecTest {
public:
    void TearDown() override
    {
        gArcInteriorSector = 1;
        ExecTest::TearDown();
    }

    SketchObject* ArcThrough(double x)
    {
        return Make(kRowArcThreePoints, {Free(x, 100), Free(x + 50, 60), Free(x + 100, 100)});
    }
};

struct ChoiceCase {
    const char* name;
    int32_t sector;
    int32_t arcs;
    int32_t row;
    int32_t kind;
    int32_t text;  // the Construct menu's item
};

// The text follows the number of arcs alone: 17 for one, 18 for two or three, whichever shape is
// chosen.
const ChoiceCase kChoices[] = {
    {"sector of one arc", 1, 1, kRowSector, kKindArcSector, 17},
    {"segment of one arc", 0, 1, kRowArcSegment, kKindArcSegment, 17},
    {"sectors of three arcs", 1, 3, kRowSector, kKindArcSector, 18},
    {"segments of two arcs", 0, 2, kRowArcSegment, kKindArcSegment, 18},
};

TEST_F(ArcInterior, TheChoiceDecidesSectorOrSegmentOfEachSelectedArcInOneUndoStep)
{
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(c.name);
        std::vector<SketchObject*> arcs;
        // Each arc is 100 wide and starts 200 after the last, so three of them span 0-100, 200-300
        // and 400-500 without touching.
        for (int32_t i = 0; i < c.arcs; ++i)
            arcs.push_back(ArcThrough(200.0 * i));
        Select({});
        for (SketchObject* arc : arcs)
            SelAdd(arc);
        gArcInteriorSector = c.sector;
        int32_t text = 0, form = 0, enabled = 0;
        uint32_t exec = 0;
        CmdRecordState(Record(CMD_INTERIOR), &text, &form, &enabled, &exec);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(form, kFormArcSubmenu);
        EXPECT_NE(enabled, 0);

        const std::vector<ObjectShot> before = Shoot();
        const int32_t steps = UndoSteps();
        ASSERT_EQ(Run(CMD_INTERIOR), kStatusOk);
        const std::vector<SketchObject*> made = NewObjects(before.size());
        ASSERT_EQ(made.size(), arcs.size());
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i]->row, c.row) << i;
            EXPECT_EQ(made[i]->kind, c.kind) << i;
            // Each new object has one parent, and the objects come in the order the arcs were
            // selected.
            EXPECT_EQ(ParentsOf(made[i]), std::vector<SketchObject*>{arcs[i]}) << i;
            EXPECT_NE(made[i]->defined, 0) << i;
        }
        EXPECT_EQ(UndoSteps(), steps + 1);
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_TRUE(Shoot() == before);
    }
}

TEST_F(ArcInterior, WithoutAnArcTheMenuItemIsOffAndTheHandlerMakesNothing)
{
    SketchObject* s = Seg({0, 0}, {100, 0});
    SketchObject* arc = ArcThrough(200);
    for (const std::vector<SketchObject*>& selection :
         {std::vector<SketchObject*>{s}, std::vector<SketchObject*>{arc, s}, std::vector<SketchObject*>{}}) {
        Select({});
        for (SketchObject* o : selection)
            SelAdd(o);
        EXPECT_EQ(Run(CMD_INTERIOR), -1) << "enabled";
        for (const int32_t sector : {1, 0}) {
            gArcInteriorSector = sector;
            const std::vector<ObjectShot> before = Shoot();
            const int32_t steps = UndoSteps();
            // Called directly, the handler must refuse by itself, without relying on the menu item
            // being off.
            EXPECT_NE(CmdConstructArcInterior(0), kStatusOk);
            EXPECT_TRUE(Shoot() == before);
            EXPECT_EQ(UndoSteps(), steps);
        }
    }
}

}  // namespace
