// The walks over ancestors and descendants.
#include "core/model/object_walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/model/constructions.h"
#include "core_fixture.h"
#include "sketch_fixture.h"

namespace {

struct Visits {
    uint32_t stamp;
    std::vector<SketchObject*> order;
};

// Answers false for an object that already carries this walk's stamp, so one reached by two paths
// is recorded once and its relatives are not stepped through again.
bool RecordOnce(SketchObject* object, uintptr_t context)
{
    auto* visits = reinterpret_cast<Visits*>(context);
    if (!ObjVisitOnce(object, visits->stamp))
        return false;
    visits->order.push_back(object);
    return true;
}

class ObjectWalk : public SketchFixture {
protected:
    std::vector<SketchObject*> Walk(bool up, bool fromSelf, SketchObject* from)
    {
        // The counter goes up before every walk, so marks left on the same objects by an earlier
        // walk no longer count as visited.
        Visits visits = {++sketch->visitCounter, {}};
        const auto context = reinterpret_cast<uintptr_t>(&visits);
        EXPECT_TRUE(up ? ObjWalkAncestors(fromSelf, from, RecordOnce, context)
                       : ObjWalkDescendants(fromSelf, from, RecordOnce, context));
        return visits.order;
    }

    CoreScope core;
};

// a and b make a segment s; its midpoint m and the circle c about m through b.
TEST_F(ObjectWalk, AncestorsAndDescendantsInStepOrderWithASharedOneOnce)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(100, 0);
    SketchObject* s = Made(kRowSegment, {a, b});
    SketchObject* m = Made(kRowMidpoint, {s});
    SketchObject* c = Made(kRowCircleCentrePoint, {m, b});
    using V = std::vector<SketchObject*>;
    // From c: its parents last first (b, then m with s, a, and b once).
    EXPECT_EQ(Walk(true, true, c), (V{c, b, m, s, a}));
    // Without the start object the parents are taken first to last: m is followed through s to b
    // and a, so b is already recorded when its turn as a parent of c comes.
    EXPECT_EQ(Walk(true, false, c), (V{m, s, b, a}));
    EXPECT_EQ(Walk(false, true, b), (V{b, c, s, m}));
    EXPECT_EQ(Walk(false, false, b), (V{s, m, c}));
    EXPECT_EQ(Walk(true, false, a), V{});
}

TEST_F(ObjectWalk, APredicateThatSaysNoStopsTheWalkThere)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(100, 0);
    SketchObject* s = Made(kRowSegment, {a, b});
    Made(kRowMidpoint, {s});
    int calls = 0;
    ObjWalkDescendants(true, a, [](SketchObject*, uintptr_t n) {
        ++*reinterpret_cast<int*>(n);
        return false;
    }, reinterpret_cast<uintptr_t>(&calls));
    // The start object is itself asked first, and its refusal keeps s and the midpoint from being
    // reached.
    EXPECT_EQ(calls, 1);
}

TEST_F(ObjectWalk, AChainOfAHundredThousandObjectsIsWalkedWithoutDeepCalls)
{
    constexpr int kLength = 100000;
    std::vector<SketchObject*> chain = {PointAt(0, 0)};
    for (int i = 1; i < kLength; ++i) {
        SketchObject* next = CreateFromRow(kRowTranslateFixed, HandleList({chain.back()}), nullptr, RealsList({1, 0}));
        ASSERT_NE(next, nullptr) << i;
        chain.push_back(next);
    }
    // Both ends count, so the walk returns all 100000 objects. One nested call per link would risk
    // exhausting the stack at this depth.
    EXPECT_EQ(Walk(true, true, chain.back()).size(), static_cast<size_t>(kLength));
    EXPECT_EQ(Walk(false, true, chain.front()).size(), static_cast<size_t>(kLength));
}

}  // namespace
