#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "core/base/work_pool.h"
#include "core/geometry/path.h"
#include "core/model/graph_edit.h"
#include "core/model/ring_index.h"
#include "core/model/walk.h"
#include "graph_fixture.h"
#include "core/model/constructions.h"
#include "core/text/labels.h"

namespace {

std::vector<SketchObject*> ChainOf(SketchObject* first)
{
    std::vector<SketchObject*> chain;
    for (SketchObject* o = first; o; o = o->chain)
        chain.push_back(o);
    return chain;
}

// A, B and the segment S with its midpoint M; C, D and the segment T apart.
// The segments' bounds are (10, 10, 20, 20) and (100, 100, 120, 130).
class Walk : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        a = PointAt(12, 12);
        b = PointAt(18, 18);
        s = Make(kRowSegment, {a, b});
        m = Make(kRowMidpoint, {s});
        c = PointAt(102, 102);
        d = PointAt(118, 128);
        t = Make(kRowSegment, {c, d});
        SkRefreshAllObjects(false);
        for (SketchObject* o = sketch->firstObject; o; o = o->next)
            o->recomputeCount = 0;
    }

    SketchObject* PointAt(double x, double y)
    {
        SketchObject* p = Point();
        *ObjClassPart<PointClassData>(p) = {.x = x, .y = y};
        return p;
    }

    std::vector<int32_t> Counts() const
    {
        std::vector<int32_t> counts;
        for (SketchObject* o = sketch->firstObject; o; o = o->next)
            counts.push_back(o->recomputeCount);
        return counts;
    }

    SketchObject *a, *b, *s, *m, *c, *d, *t;
};

TEST_F(Walk, ObjectWithoutChildrenIsItsOwnChain)
{
    SketchObject* head = m;
    EXPECT_EQ(ObjCollectDependents(&head, true), 1);
    EXPECT_EQ(ChainOf(head), std::vector<SketchObject*>{m});
}

TEST_F(Walk, ChangeRecomputesEachDependentOnceAndNothingElse)
{
    SketchObject* head = a;
    EXPECT_EQ(ObjCollectDependents(&head, true), 3);
    EXPECT_EQ(ChainOf(head), (std::vector<SketchObject*>{a, s, m}));
    ObjRecomputeChain(head, true, nullptr);
    // List order: A, B, S, M, C, D, T.
    EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 0, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(m->defined);
}

TEST_F(Walk, SharedDescendantIsCollectedOnceAfterItsParents)
{
    SketchObject* e = Point();
    SketchObject* circle = Make(kRowCircleCentrePoint, {a, e});
    SketchObject* crossing = Make(kRowIntersectStraightCurve1, {s, circle});
    SketchObject* head = a;
    EXPECT_EQ(ObjCollectDependents(&head, true), 5);
    std::vector<SketchObject*> chain = ChainOf(head);
    EXPECT_EQ(chain, (std::vector<SketchObject*>{a, s, m, circle, crossing}));
    ObjRecomputeChain(head, true, nullptr);
    EXPECT_EQ(crossing->recomputeCount, 1);
    EXPECT_EQ(e->recomputeCount, 0);
}

// Moving objects in the list changes the order the walk gives, as every walk
// runs after the relinking.
TEST_F(Walk, MovedObjectsAreCollectedInTheirNewListOrder)
{
    SketchObject* e = Point();
    SketchObject* circle = Make(kRowCircleCentrePoint, {a, e});
    SketchObject* head = a;
    ObjCollectDependents(&head, true);
    EXPECT_EQ(ChainOf(head), (std::vector<SketchObject*>{a, s, m, circle}));

    ObjRemoveFromList(e);
    ObjInsertInList(e, b);
    ObjRemoveFromList(circle);
    ObjInsertInList(circle, e);
    head = a;
    EXPECT_EQ(ObjCollectDependents(&head, true), 4);
    EXPECT_EQ(ChainOf(head), (std::vector<SketchObject*>{a, circle, s, m}));
}

// The children of a point standing in the list newest first, in runs either
// way and shuffled: the walk gives them in list order whatever the order of
// the point's children list.
TEST_F(Walk, ChildrenInAnyListOrderAreCollectedInListOrder)
{
    SketchObject* hub = PointAt(50, 50);
    std::vector<SketchObject*> children;
    for (int i = 0; i < 40; ++i)
        children.push_back(Make(kRowSegment, {hub, PointAt(60 + i, 70)}));
    std::vector<std::vector<SketchObject*>> orders;
    orders.emplace_back(children.rbegin(), children.rend());
    std::vector<SketchObject*> runs;
    for (size_t i = 0; i < children.size(); i += 8) {
        const auto first = children.begin() + static_cast<std::ptrdiff_t>(i);
        const auto last = first + 8;
        if (i % 16 == 0)
            runs.insert(runs.end(), first, last);
        else
            runs.insert(runs.end(), std::make_reverse_iterator(last), std::make_reverse_iterator(first));
    }
    orders.push_back(runs);
    std::vector<SketchObject*> shuffled = children;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(88));
    orders.push_back(shuffled);
    for (const std::vector<SketchObject*>& order : orders) {
        for (SketchObject* o : order) {
            ObjRemoveFromList(o);
            ObjInsertInList(o, ObjUnlinked());
        }
        std::vector<SketchObject*> expected = {hub};
        expected.insert(expected.end(), order.begin(), order.end());
        SketchObject* head = hub;
        ObjCollectDependents(&head, true);
        EXPECT_EQ(ChainOf(head), expected);
        hub->chain = nullptr;
        head = hub;
        ObjCollectDependents(&head, false);
        EXPECT_EQ(ChainOf(head), expected);
    }
}

// A child that stands before its only changed parent is not reached, as in one
// pass along the list.
TEST_F(Walk, ChildBeforeItsParentInTheListIsLeftOut)
{
    ObjRemoveFromList(m);
    ObjInsertInList(m, a);
    SketchObject* head = a;
    EXPECT_EQ(ObjCollectDependents(&head, true), 2);
    EXPECT_EQ(ChainOf(head), (std::vector<SketchObject*>{a, s}));
}

TEST_F(Walk, ChainOfSeedsIsRebuiltInListOrder)
{
    c->chain = nullptr;
    a->chain = c;
    SketchObject* head = a;
    EXPECT_EQ(ObjCollectDependents(&head, false), 6);
    EXPECT_EQ(ChainOf(head), (std::vector<SketchObject*>{a, s, m, c, t}));
}

// The same object walked again, after other walks relinked its dependents and
// after edits of the graph, gives what a fresh walk gives.
TEST_F(Walk, RepeatedWalkFollowsOtherWalksAndEdits)
{
    const auto walkA = [&] {
        SketchObject* head = a;
        const int32_t count = ObjCollectDependents(&head, true);
        std::vector<SketchObject*> chain = ChainOf(head);
        EXPECT_EQ(static_cast<size_t>(count), chain.size());
        return chain;
    };
    walkA();
    SketchObject* head = s;
    ObjCollectDependents(&head, true);
    m->chain = c;
    EXPECT_EQ(walkA(), (std::vector<SketchObject*>{a, s, m}));

    SketchObject* circle = Make(kRowCircleCentrePoint, {a, c});
    EXPECT_EQ(walkA(), (std::vector<SketchObject*>{a, s, m, circle}));
    DeleteObject(m, true, true);
    EXPECT_EQ(walkA(), (std::vector<SketchObject*>{a, s, circle}));
    GraphRemoveChild(a, circle->handle, 1);
    EXPECT_EQ(walkA(), (std::vector<SketchObject*>{a, s}));
    ASSERT_TRUE(GraphAddChild(a, circle->handle, 1));
    EXPECT_EQ(walkA(), (std::vector<SketchObject*>{a, s, circle}));
    ObjRemoveFromList(s);
    EXPECT_EQ(walkA(), (std::vector<SketchObject*>{a, circle}));
}

TEST_F(Walk, SingleWalkNeverFollowsLinksOfEarlierWalks)
{
    SketchObject* head = a;
    ObjCollectDependents(&head, true);  // leaves S linked to M
    DeleteObject(m, true, true);
    head = s;
    EXPECT_EQ(ObjCollectDependents(&head, true), 1);
    EXPECT_EQ(ChainOf(head), std::vector<SketchObject*>{s});
    ObjRecomputeChain(head, true, nullptr);
}

TEST_F(Walk, UndefinedParentLeavesChildrenUndefined)
{
    // A tool given being edited is left alone by recompute, so it stays undefined.
    a->givenIndex = 0;
    a->defined = 0;
    SketchObject* head = a;
    ObjCollectDependents(&head, true);
    EXPECT_EQ(ObjRecomputeChain(head, true, nullptr), 0);
    EXPECT_EQ(a->recomputeCount, 0);
    EXPECT_EQ(s->defined, 0);
    EXPECT_EQ(m->defined, 0);
    EXPECT_EQ(RecomputeObject(a, nullptr, true), 0);  // the given index
}

TEST_F(Walk, RecomputeWithRectangleGrowsIt)
{
    IntRect area = {32767, 32767, -32768, -32768};
    EXPECT_NE(RecomputeObject(s, &area, false), 0);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.bottom, 20);
    SetObjectHidden(s, kVisHiddenByUser, false);
    area = {32767, 32767, -32768, -32768};
    EXPECT_NE(RecomputeObject(s, &area, false), 0);
    EXPECT_EQ(area.left, 32767);  // hidden: no area
}

TEST_F(Walk, RefreshAllCountsEveryObjectOnceAndInvalidatesTheirAreas)
{
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        o->bounds = {10, 10, 20, 20};
    t->bounds = {100, 100, 120, 130};
    sketch->dirty = {32767, 32767, -32768, -32768};
    SkRefreshAllObjects(false);
    EXPECT_EQ(Counts(), (std::vector<int32_t>(7, 1)));
    // The midpoint computes its own bounds; the others keep theirs.
    EXPECT_EQ(sketch->dirty.left, std::min<int16_t>(10, m->bounds.left));
    EXPECT_EQ(sketch->dirty.bottom, 130);
}

// A drag recomputes the same dependents on every move: the walk kept from the
// first move serves the next ones, and a change of the graph makes the next
// move walk afresh.
TEST_F(Walk, RecomputingDependentsAgainFollowsTheKeptWalk)
{
    EXPECT_EQ(ObjRecomputeDependents(nullptr), 0);
    sketch->dirty = {32767, 32767, -32768, -32768};
    ObjRecomputeDependents(a);
    EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(sketch->dirty.right, 20);  // the segment's area
    EXPECT_EQ(sketch->dirty.bottom, 20);

    // Links left by another walk are not followed.
    s->chain = nullptr;
    m->chain = c;
    ObjRecomputeDependents(a);
    EXPECT_EQ(Counts(), (std::vector<int32_t>{2, 0, 2, 2, 0, 0, 0}));

    SketchObject* e = Point();
    SketchObject* circle = Make(kRowCircleCentrePoint, {a, e});
    ObjRecomputeDependents(a);
    EXPECT_EQ(circle->recomputeCount, 1);
    EXPECT_EQ(e->recomputeCount, 0);
    EXPECT_EQ(c->recomputeCount, 0);
    EXPECT_EQ(m->recomputeCount, 3);
}

// A walk dirties what each of its objects showed before and shows after, the
// first and the last included; the first move walks the chain, the next the
// kept array.
TEST_F(Walk, WalkDirtiesWhatEachObjectShowedAndShows)
{
    // More objects than the walk keeps waiting for their new areas; the
    // segment from A to B, one of the first, reaches out furthest right, and
    // the circle about C through A, the last, furthest down.
    *ObjClassPart<PointClassData>(b) = {.x = 900, .y = 50};
    RecomputeObject(b, nullptr, true);
    SketchObject* toD = Make(kRowSegment, {a, d});
    SketchObject* fromC = Make(kRowSegment, {c, a});
    SketchObject* circle = Make(kRowCircleCentrePoint, {c, a});
    const std::vector<SketchObject*> walked = {a, s, m, toD, fromC, circle};
    for (double x : {300.0, 350.0}) {
        SCOPED_TRACE(x);
        IntRect expected = kRectEmpty;
        for (const SketchObject* o : walked)
            RectUnion(o->bounds, &expected);
        *ObjClassPart<PointClassData>(a) = {.x = x, .y = 400};
        sketch->dirty = kRectEmpty;
        ObjRecomputeDependents(a);
        EXPECT_GT(circle->bounds.bottom, 400);
        EXPECT_GT(s->bounds.right, circle->bounds.right);
        for (const SketchObject* o : walked)
            RectUnion(o->bounds, &expected);
        EXPECT_EQ(sketch->dirty.left, expected.left);
        EXPECT_EQ(sketch->dirty.top, expected.top);
        EXPECT_EQ(sketch->dirty.right, expected.right);
        EXPECT_EQ(sketch->dirty.bottom, expected.bottom);
    }
}

TEST_F(Walk, AnEmptyChainRecomputesNothing)
{
    SketchObject* none[] = {nullptr};
    EXPECT_EQ(ObjRecomputeChain(nullptr, true, nullptr), 0);
    EXPECT_EQ(ObjRecomputeChain(nullptr, false, none), 1);
}

// A drag of a whose dependents make levels large enough to share: lines
// through a and points of their own, then where each meets a circle. The
// walk computes the large levels side by side, leaving the objects whose
// label shows to the caller; a level that holds a compute that may not run
// beside others (a circle by centre and radius) is made along the list. Both
// must give what a walk along the list gives.
class LevelWalk : public GraphTest {
protected:
    struct State {
        uint8_t defined;
        IntRect bounds;
        PointClassData point;
        int32_t recomputes;

        bool operator==(const State& other) const
        {
            return defined == other.defined && std::memcmp(&bounds, &other.bounds, sizeof bounds) == 0 &&
                   point.x == other.point.x && point.y == other.point.y && recomputes == other.recomputes;
        }
    };

    void Build(bool serialLevel)
    {
        a = PointAt(500.25, 350.5);
        for (int32_t i = 0; i < 5000; ++i) {
            SketchObject* fixed = PointAt(40 + (i * 37) % 920, 40 + (i * 53) % 620);
            SketchObject* rim = PointAt(40 + (i * 37) % 920 + 8 + i % 24, 40 + (i * 53) % 620);
            SketchObject* circle = Make(kRowCircleCentrePoint, {fixed, rim});
            SketchObject* line = Make(kRowLine, {fixed, a});
            SketchObject* meet = Make(kRowIntersectStraightCurve1, {line, circle});
            ASSERT_NE(meet, nullptr);
            if (i % 500 == 7)
                LabelSetVisible(meet, true, nullptr, false);
            if (serialLevel && i == 4000) {
                ASSERT_NE(Make(kRowCircleCentreRadius, {a, Make(kRowSegment, {fixed, a})}), nullptr);
            }
        }
        SkRefreshAllObjects(false);
        // The hit index takes the new boxes on the threads too.
        for (int32_t ring = 0; ring < kRingCount; ++ring)
            RingObjects(ring);
    }

    SketchObject* PointAt(double x, double y)
    {
        SketchObject* p = Point();
        *ObjClassPart<PointClassData>(p) = {.x = x, .y = y};
        return p;
    }

    void MoveTo(double x, double y)
    {
        *ObjClassPart<PointClassData>(a) = {.x = x, .y = y};
        sketch->dirty = kRectEmpty;
    }

    std::vector<State> States() const
    {
        std::vector<State> states;
        for (SketchObject* o = sketch->firstObject; o; o = o->next) {
            State state = {.defined = o->defined, .bounds = o->bounds, .point = {}, .recomputes = o->recomputeCount};
            if (o->objClass == kClassPoint)
                state.point = *ObjClassPart<PointClassData>(o);
            states.push_back(state);
        }
        states.push_back({.defined = 2, .bounds = sketch->dirty, .point = {}, .recomputes = 0});
        return states;
    }

    // The states after a move from (x0, y0) to (x1, y1), walked by level,
    // and then along the list.
    void Compare(double x0, double y0, double x1, double y1)
    {
        MoveTo(x0, y0);
        ObjRecomputeDependents(a);
        MoveTo(x1, y1);
        ObjRecomputeDependents(a);
        const std::vector<State> byLevel = States();
        MoveTo(x0, y0);
        ObjRecomputeChain(nullptr, false, sketch->walk.objects);
        MoveTo(x1, y1);
        ObjRecomputeChain(nullptr, false, sketch->walk.objects);
        std::vector<State> alongList = States();
        // The list's walk computed each of its objects twice more.
        for (size_t i = 0; i + 1 < alongList.size(); ++i)
            alongList[i].recomputes -= 2 * (alongList[i].recomputes != byLevel[i].recomputes);
        ASSERT_EQ(byLevel.size(), alongList.size());
        for (size_t i = 0; i < byLevel.size(); ++i)
            ASSERT_TRUE(byLevel[i] == alongList[i]) << "object " << i;
    }

    SketchObject* a = nullptr;
};

// Whether the intersections' level holds a compute that may not share, and so
// whether that level is shared.
struct LevelCase {
    const char* name;
    bool serialLevel;
};

class LevelWalkCases : public LevelWalk, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelWalkCases, LevelsComputeWhatTheListDoes)
{
    Build(GetParam().serialLevel);
    ASSERT_FALSE(HasFatalFailure());
    ObjRecomputeDependents(a);
    if (WorkPoolThreads() < 2)
        GTEST_SKIP() << "one processor: no level is shared";
    ASSERT_EQ(sketch->walk.levels.count, 3u);
    EXPECT_TRUE(sketch->walk.levels.levels[1].sideBySide);
    EXPECT_EQ(sketch->walk.levels.levels[2].sideBySide, !GetParam().serialLevel);
    Compare(500.25, 350.5, 611.75, 402.25);
    Compare(611.75, 402.25, 20.5, 10.25);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWalkCases,
                         testing::Values(LevelCase{"LargeLevelsSideBySide", false},
                                         LevelCase{"ALevelWithAComputeThatMayNotShareAlongTheList", true}),
                         [](const testing::TestParamInfo<LevelCase>& param) { return param.param.name; });

}  // namespace
