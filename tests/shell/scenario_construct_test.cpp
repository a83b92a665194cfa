// A teacher's sessions with the whole program, from an empty sketch and only
// through what a user touches: the toolbox, clicks and drags in the sketch,
// menu items and keys, and the dialogs. The document is checked afterwards
// and each scenario leaves pictures of the main window in the build folder.
#include <gtest/gtest.h>

#include "scenario_fixture_a.h"

namespace {

constexpr RealPoint kA = {80, 280};
constexpr RealPoint kB = {380, 280};
constexpr RealPoint kC = {220, 80};

class Scenario : public ScenarioTest {
public:
    // The triangle ABC of three segments drawn with the straightedge.
    void DrawTriangle()
    {
        DrawSegments({kA, kB, kC, kA});
        ASSERT_EQ(ObjectsOfClass(kClassPoint).size(), 3u);
        ASSERT_EQ(ObjectsOfClass(kClassStraight).size(), 3u);
    }
    SketchObject* Vertex(int i) const { return ObjectsOfClass(kClassPoint).at(static_cast<size_t>(i)); }
};

TEST_F(Scenario, AMedialTriangleFollowsADraggedVertexAndUndoEmptiesTheSketch)
{
    DrawTriangle();
    ExpectNearPoint(Position(Vertex(0)), kA);
    ExpectNearPoint(Position(Vertex(1)), kB);
    ExpectNearPoint(Position(Vertex(2)), kC);
    Shot("triangle");

    SelectByClicks({Mid(kA, kB), Mid(kB, kC), Mid(kC, kA)});
    ASSERT_EQ(Selected(), ObjectsOfClass(kClassStraight));
    ASSERT_TRUE(RunCommand(CMD_MIDPOINT));
    std::vector<SketchObject*> points = ObjectsOfClass(kClassPoint);
    ASSERT_EQ(points.size(), 6u);
    const std::vector<SketchObject*> mids(points.begin() + 3, points.end());
    ExpectNearPoint(Position(mids[0]), Mid(kA, kB));
    ExpectNearPoint(Position(mids[1]), Mid(kB, kC));
    ExpectNearPoint(Position(mids[2]), Mid(kC, kA));

    SelectByClicks({Mid(kA, kB), Mid(kB, kC), Mid(kC, kA)});
    ASSERT_EQ(Selected(), mids);
    ASSERT_TRUE(RunCommand(CMD_INTERIOR));
    const std::vector<SketchObject*> interiors = ObjectsOfClass(kClassPolygon);
    ASSERT_EQ(interiors.size(), 1u);
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(Parent(interiors[0], i), mids[i]) << i;
    Shot("medial_triangle");

    // The vertex dragged with the arrow: the midpoints are the new averages.
    constexpr RealPoint kMovedC = {300, 140};
    DragFrom(kC, kMovedC);
    ExpectNearPoint(Position(Vertex(2)), kMovedC);
    ExpectNearPoint(Position(mids[0]), Mid(kA, kB));
    ExpectNearPoint(Position(mids[1]), Mid(kB, kMovedC));
    ExpectNearPoint(Position(mids[2]), Mid(kMovedC, kA));
    Shot("medial_triangle_dragged");

    // Undo takes the drag back first, then the interior.
    ASSERT_TRUE(RunCommand(CMD_UNDO));
    ExpectNearPoint(Position(Vertex(2)), kC);
    ExpectNearPoint(Position(mids[1]), Mid(kB, kC));
    ASSERT_TRUE(RunCommand(CMD_UNDO));
    EXPECT_TRUE(ObjectsOfClass(kClassPolygon).empty());
    int steps = 0;
    while (RunCommand(CMD_UNDO) && steps < 20)
        ++steps;
    EXPECT_EQ(Page()->firstObject, nullptr);
    Shot("undone");
}

}  // namespace
