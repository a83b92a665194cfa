// The hit boxes beside the ring arrays stay what the objects' records say
// through every change that moves an object or its label, so the hit test,
// which reads the boxes first, finds every object where it is now.
#include "core/interaction/hit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "../geometry/point_fixture.h"
#include "core/base/memory.h"
#include "core/base/text.h"
#include "core/geometry/point.h"
#include "core/interaction/drag.h"
#include "core/interaction/drag_plan.h"
#include "core/interaction/motion.h"
#include "core/model/constructions.h"
#include "core/model/object_list.h"
#include "core/model/ring_index.h"
#include "core/model/undo.h"
#include "core/text/labels.h"
#include "core_fixture.h"

namespace {

constexpr int32_t kVerbTranslate = 21;
const UndoDescriptor kDragUndo = {.verb = kVerbTranslate, .name = kUndoNameNone, .hidden = 0, .text = nullptr};

// Every ring's boxes against its objects' own bounds and label flags; the
// first difference, or an empty string.
std::string BoxesDiffer()
{
    for (int32_t ring = 0; ring < kRingCount; ++ring) {
        const std::span<SketchObject* const> objects = RingObjects(ring);
        const std::span<const RingHitBox> boxes = RingHitBoxes(ring);
        if (boxes.size() != objects.size())
            return "ring " + std::to_string(ring) + " has " + std::to_string(boxes.size()) + " boxes for " +
                   std::to_string(objects.size()) + " objects";
        for (size_t i = 0; i < objects.size(); ++i) {
            const SketchObject* o = objects[i];
            const bool label = o->labelShown || o->objClass == kClassPolygon;
            if (std::memcmp(&boxes[i].bounds, &o->bounds, sizeof(IntRect)) != 0 || (boxes[i].label != 0) != label)
                return "ring " + std::to_string(ring) + ", object " + std::to_string(i) + " of class " +
                       std::to_string(o->objClass);
        }
    }
    return {};
}

class HitBoxesTest : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
        ActivateSketch();
        TextLoadStringGlobals();
    }

    void TearDown() override
    {
        DragEnd();
        PointFixture::TearDown();
    }

    // A free point p with dependents of many classes: a segment with its
    // midpoint and perpendicular, a circle with the crossings of a line and a
    // point on it, a translated image, a length measurement; and a free q.
    void Build()
    {
        p = Free(100, 100);
        q = Free(220, 140);
        segment = Make(kRowSegment, {p, q});
        SketchObject* mid = Make(kRowMidpoint, {segment});
        Make(kRowPerpendicular, {mid, segment});
        SketchObject* circle = Make(kRowCircleCentrePoint, {p, Free(160, 100)});
        SketchObject* line = Make(kRowLine, {Free(40, 120), Free(260, 90)});
        Make(kRowIntersectStraightCurve1, {line, circle});
        Make(kRowIntersectStraightCurve2, {line, circle});
        Make(kRowPointOnPath, {circle}, Reals({0.25}));
        Make(kRowTranslateByVector, {p, Free(300, 300), Free(340, 320)});
        length = Make(kRowLength, {segment});
        SkRefreshAllObjects(false);
    }

    // Drags the objects from the press to the point through the engine.
    static void Drag(SketchObject* o, IntPoint press, IntPoint to)
    {
        SelClear();
        SelAdd(o);
        o->chain = nullptr;
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        ASSERT_TRUE(DragPlan(o, kXformDragTranslate, &moves, &order));
        MemFree(order);
        ASSERT_TRUE(DragBegin(press, moves, kDragUndo, nullptr));
        DragTrack(to);
        MotionTick();
        DragEnd();
    }

    CoreScope core;
    SketchObject* p = nullptr;
    SketchObject* q = nullptr;
    SketchObject* segment = nullptr;
    SketchObject* length = nullptr;
};

TEST_F(HitBoxesTest, EveryChangeKeepsTheBoxesOfItsObjects)
{
    struct Case {
        const char* what;
        std::function<void(HitBoxesTest&)> change;
    };
    const Case cases[] = {
        {"a drag of a free point", [](HitBoxesTest& t) { Drag(t.p, {100, 100}, {130, 60}); }},
        {"undoing the drag", [](HitBoxesTest&) { ASSERT_EQ(UndoReplay(true), kStatusOk); }},
        {"redoing the drag", [](HitBoxesTest&) { ASSERT_EQ(UndoReplay(false), kStatusOk); }},
        {"a drag of a measurement", [](HitBoxesTest& t) {
             const IntRect& b = t.length->bounds;
             const IntPoint at = {static_cast<int16_t>((b.left + b.right) / 2), static_cast<int16_t>((b.top + b.bottom) / 2)};
             Drag(t.length, at, {static_cast<int16_t>(at.x + 40), static_cast<int16_t>(at.y + 25)});
         }},
        {"undoing the measurement's drag", [](HitBoxesTest&) { ASSERT_EQ(UndoReplay(true), kStatusOk); }},
        {"a point set and its dependents recomputed", [](HitBoxesTest& t) {
             PointSetPosition(t.q, 250, 180, 1, nullptr, true);
             ObjRecomputeDependents(t.q);
         }},
        {"a full recompute after the values change", [](HitBoxesTest& t) {
             PointSetPosition(t.p, 60, 70, 1, nullptr, false);
             SkRefreshAllObjects(false);
         }},
        {"a label shown", [](HitBoxesTest& t) { LabelSetVisible(t.p, true, nullptr, true); }},
        {"a label hidden", [](HitBoxesTest& t) { ObjSetLabelShown(t.p, false); }},
        {"an object hidden and shown", [](HitBoxesTest& t) {
             SetObjectHidden(t.segment, kVisHiddenByUser, false);
             SetObjectHidden(t.segment, kVisShown, false);
         }},
        {"a new object", [](HitBoxesTest& t) { t.Make(kRowSegment, {t.q, t.Free(10, 300)}); }},
        {"a layer relinked", [](HitBoxesTest& t) { ObjRelinkLayer(t.segment); }},
        {"an object taken out and put back", [](HitBoxesTest& t) {
             ObjRemoveFromList(t.q);
             ObjInsertInList(t.q, ObjUnlinked());
         }},
        {"an object deleted", [](HitBoxesTest& t) {
             DeleteObject(t.length, true, true);
             t.length = nullptr;
         }},
    };
    Build();
    ASSERT_EQ(BoxesDiffer(), "");
    for (const Case& c : cases) {
        c.change(*this);
        EXPECT_EQ(BoxesDiffer(), "") << c.what;
    }
}

// A point that moves without any ring change is hit where it is now and
// not where it was, and so are the dependents that moved with it.
TEST_F(HitBoxesTest, AMovedPointIsHitWhereItIsNow)
{
    Build();
    uint8_t flags = 0;
    ASSERT_EQ(HitFindObject({100, 100}, nullptr, false, &flags), p);
    Drag(p, {100, 100}, {400, 420});
    EXPECT_EQ(HitFindObject({400, 420}, nullptr, false, &flags), p);
    EXPECT_NE(HitFindObject({100, 100}, nullptr, false, &flags), p);
    // The segment now runs from (400, 420) to (220, 140), through (355, 350).
    EXPECT_EQ(HitFindObject({355, 350}, nullptr, false, &flags), segment);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(HitFindObject({100, 100}, nullptr, false, &flags), p);
    EXPECT_EQ(HitFindObject({400, 420}, nullptr, false, &flags), nullptr);
}

}  // namespace
