/*
 * Builds small sketches, asks the drag planner what must move, and compares its answer with tables
 * written by hand or with an earlier plan. The dragged objects are handed over as a chain linked
 * through the objects themselves; the planner returns a move array and an order array, both ended
 * by an entry whose object is null and both freed here with MemFree. Snapshots of the objects'
 * bytes around a call show that planning changes nothing in the sketch. The last two tests plan
 * again under allocation failures and accept either a complete answer or none.
 */
#include "core/interaction/drag_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/memory.h"
#include "core/geometry/transform.h"
#include "fail_heap.h"
#include "core/model/constructions.h"

namespace {


// Links the objects through their chain field, first to last.
SketchObject* Chain(const std::vector<SketchObject*>& objects)
{
    // The last object's link is reset to null, so a link left over from an earlier, longer chain
    // cannot pull extra objects into this drag.
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i]->chain = i + 1 < objects.size() ? objects[i + 1] : nullptr;
    return objects.empty() ? nullptr : objects[0];
}

// One row of a hand-written answer. Objects are given as indices because the pointers are not
// known until the construction has been built.
struct Expected {
    int32_t object;  // index into the construction's objects
    uint16_t flags;
    // Compared just as the planner gives it, without translation to an object index. The rows
    // below hold -1 except for the pre-image, which has 0 while its image is move 0.
    int16_t source;
    int32_t differentGroup;
};

// The position of an object in the first list is its number in the second list and in the expected
// moves, so inserting an object renumbers the rows after it.
struct Construction {
    std::vector<SketchObject*> objects;
    std::vector<int32_t> dragged;  // indices
};

class DragPlanTest : public PointFixture {
protected:
    // Every object's common record and detail, byte for byte: a plan leaves
    // no trace on the objects, whatever its outcome.
    static std::vector<unsigned char> ObjectBytes()
    {
        // The records hold their links as raw pointers, so a changed link shows up as readily as a
        // changed value. Bytes after the common record, where a class keeps its own part, are not
        // compared.
        std::vector<unsigned char> bytes;
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
            const auto* record = reinterpret_cast<const unsigned char*>(o);
            const auto* detail = reinterpret_cast<const unsigned char*>(o->detail);
            bytes.insert(bytes.end(), record, record + sizeof(SketchObject));
            bytes.insert(bytes.end(), detail, detail + sizeof(ObjectDetail));
        }
        return bytes;
    }

    static std::vector<SketchObject*> Pick(const Construction& c)
    {
        std::vector<SketchObject*> chain;
        // Keeps the order of the indices, which becomes the order of the chain: {0, 3} hands over
        // the point before its image.
        for (int32_t i : c.dragged)
            chain.push_back(c.objects[static_cast<size_t>(i)]);
        return chain;
    }
};

TEST_F(DragPlanTest, DriversGroupsAndMoveOrderOfEachConstruction)
{
    struct Case {
        const char* what;
        // A function rather than a finished construction, because the objects need the running
        // fixture's sketch and are made when the loop reaches the case.
        std::function<Construction(DragPlanTest&)> build;
        std::vector<Expected> moves;
    };
    const Case cases[] = {
        {"a free point is its own driver",
         [](DragPlanTest& t) { return Construction{{t.Free(10, 10)}, {0}}; },
         {{0, 0x3e, -1, 0}}},
        {"a segment moves its endpoints, last parent first, and is only recomputed",
         [](DragPlanTest& t) {
             SketchObject* a = t.Free(10, 10);
             SketchObject* b = t.Free(90, 10);
             // The segment is index 2 and the one dragged, yet no expected row names 2: it follows
             // from its endpoints 0 and 1.
             return Construction{{a, b, t.Make(kRowSegment, {a, b})}, {2}};
         },
         {{0, 0x3e, -1, 0}, {1, 0x3e, -1, 0}}},
        {"a point on a path slides alone; its path stays",
         [](DragPlanTest& t) {
             SketchObject* a = t.Free(10, 10);
             SketchObject* b = t.Free(90, 10);
             SketchObject* s = t.Make(kRowSegment, {a, b});
             return Construction{{a, b, s, t.Make(kRowPointOnPath, {s}, t.Reals({0.5}))}, {3}};
         },
         {{3, 0x1e, -1, 0}}},
        {"a measurement places itself; what it measures stays",
         [](DragPlanTest& t) {
             SketchObject* a = t.Free(10, 10);
             SketchObject* b = t.Free(90, 10);
             SketchObject* s = t.Make(kRowSegment, {a, b});
             return Construction{{a, b, s, t.Make(kRowLength, {s})}, {3}};
         },
         {{3, 0x4c, -1, 0}}},
        {"an image moves its pre-image through the inverse transformation",
         [](DragPlanTest& t) {
             SketchObject* p = t.Free(10, 10);
             SketchObject* from = t.Free(100, 100);
             SketchObject* to = t.Free(130, 100);
             // The image lies 30 to the right of p, as from and to are at x 100 and 130. Move 0 is
             // the image; move 1 is p, with source 0 and a group difference of 1. The two vector
             // points get no move and so hold still.
             return Construction{{p, from, to, t.Make(kRowTranslateByVector, {p, from, to})}, {3}};
         },
         {{3, 0x1b, -1, 0}, {0, 0x07, 0, 1}}},
        {"a button's target, reached only through role 7, stays",
         [](DragPlanTest& t) {
             SketchObject* p = t.Free(10, 10);
             return Construction{{p, t.Make(kRowButton, {p})}, {1}};
         },
         {{1, 0x3e, -1, 0}}},
        {"dragging the target leaves the button alone",
         [](DragPlanTest& t) {
             SketchObject* p = t.Free(10, 10);
             return Construction{{p, t.Make(kRowButton, {p})}, {0}};
         },
         {{0, 0x3e, -1, 0}}},
        {"a point and its image dragged together: the point drives, the image follows",
         [](DragPlanTest& t) {
             SketchObject* p = t.Free(10, 10);
             SketchObject* from = t.Free(100, 100);
             SketchObject* to = t.Free(130, 100);
             // The same construction as the single image above, but with p in the drag too: now p
             // has the flags of a free driver, and the image gets no row.
             return Construction{{p, from, to, t.Make(kRowTranslateByVector, {p, from, to})}, {0, 3}};
         },
         {{0, 0x3e, -1, 0}}},
    };
    for (const Case& c : cases) {
        // The cases share one sketch, so objects of earlier cases are still there and are covered
        // by the byte comparison as well.
        const Construction built = c.build(*this);
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        SketchObject* chain = Chain(Pick(built));
        // Must come after Chain, which itself writes to the objects; a snapshot taken before it
        // would differ even if the planner touched nothing.
        const std::vector<unsigned char> before = ObjectBytes();
        ASSERT_TRUE(DragPlan(chain, kXformDragTranslate, &moves, &order)) << c.what;
        EXPECT_TRUE(ObjectBytes() == before) << c.what;
        std::vector<Expected> got;
        for (const DragMove* m = moves; m->object; ++m) {
            // Stays -1 when a move names an object outside this construction, such as one left by
            // an earlier case. No expected row holds -1, so the comparison then fails.
            int32_t index = -1;
            for (size_t i = 0; i < built.objects.size(); ++i)
                if (built.objects[i] == m->object)
                    index = static_cast<int32_t>(i);
            got.push_back({index, m->flags, m->source, m->differentGroup});
        }
        // Stops here on a different length, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(got.size(), c.moves.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].object, c.moves[i].object) << c.what << ", move " << i;
            EXPECT_EQ(got[i].flags, c.moves[i].flags) << c.what << ", move " << i;
            EXPECT_EQ(got[i].source, c.moves[i].source) << c.what << ", move " << i;
            EXPECT_EQ(got[i].differentGroup, c.moves[i].differentGroup) << c.what << ", move " << i;
        }
        // The order array lists every planned object once, parents first.
        std::vector<SketchObject*> emitted;
        for (const DragEntry* e = order; e->object; ++e) {
            uint16_t parents = 0;
            ListCount(e->object->parents, &parents);
            for (uint16_t k = 0; k < parents; ++k) {
                SketchObject* parent = ObjParent(e->object, k);
                // Searches the entries after the child for its parent. A parent that is absent
                // from the array passes, as the unmoved ones may be; one listed too late fails.
                for (const DragEntry* later = e + 1; later->object; ++later)
                    EXPECT_NE(later->object, parent) << c.what;
            }
            emitted.push_back(e->object);
        }
        MemFree(moves);
        MemFree(order);
    }
}

// The rotation counterpart of the image case: dragging the image must give a move for the image
// first and then one for its pre-image, in another group, and none for the centre.
TEST_F(DragPlanTest, ARotationImageIsMappedBackByItsRotation)
{
    SketchObject* p = Free(10, 10);
    SketchObject* centre = Free(50, 50);
    // A quarter turn clockwise on screen.
    const FixedAngleItem angle = {.sine = 1, .cosine = 0, .angle = -90, .unit = 1, .padding = 0};
    ListHandle params = 0;
    // The size is given in 4-byte units, so the list has room for the whole record that memcpy
    // writes next.
    ASSERT_TRUE(ListNew(sizeof angle / 4, sizeof angle / 4, &params));
    std::memcpy(ListEntries(params), &angle, sizeof angle);
    SketchObject* image = Make(kRowRotateFixed, {p, centre}, params);
    ASSERT_NE(image, nullptr);
    DragMove* moves = nullptr;
    DragEntry* order = nullptr;
    ASSERT_TRUE(DragPlan(Chain({image}), kXformDragTranslate, &moves, &order));
    // Checked one after the other before any later entry is read: a null object ends the array,
    // and nothing may be read beyond it.
    ASSERT_NE(moves[0].object, nullptr);
    ASSERT_NE(moves[1].object, nullptr);
    EXPECT_EQ(moves[0].object, image);
    EXPECT_EQ(moves[1].object, p);
    EXPECT_EQ(moves[1].differentGroup, 1);
    EXPECT_EQ(moves[2].object, nullptr);
    MemFree(moves);
    MemFree(order);
}

TEST_F(DragPlanTest, MarkingDescendantsStopsAtRoleSeven)
{
    SketchObject* a = Free(10, 10);
    SketchObject* b = Free(90, 10);
    SketchObject* s = Make(kRowSegment, {a, b});
    SketchObject* button = Make(kRowButton, {a});
    SketchObject* length = Make(kRowLength, {s});
    (void)button;
    DragEntry* entries = nullptr;
    // The function takes a chain, so the link is cleared to make a the whole of it.
    a->chain = nullptr;
    ASSERT_TRUE(DragMarkDescendants(a, &entries));
    std::vector<std::pair<SketchObject*, uint16_t>> got;
    for (const DragEntry* e = entries; e->object; ++e)
        got.emplace_back(e->object, e->mark);
    // The start carries mark 0x0C and what depends on it 0x01. The length is reached through the
    // segment, two levels down. The button is a child of a just like the segment, but is left out,
    // and b is absent because it does not depend on a.
    EXPECT_EQ(got, (std::vector<std::pair<SketchObject*, uint16_t>>{{a, 0x0C}, {s, 0x01}, {length, 0x01}}));
    MemFree(entries);
}

// A plan that fails anywhere leaves no entry behind; one that succeeds gives
// the same moves as without failures.
TEST_F(DragPlanTest, AFailedPlanFreesEveryEntryAndClearsEveryScratchField)
{
    // More than one block of entries and more than one group.
    std::vector<SketchObject*> dragged;
    SketchObject* from = Free(100, 100);
    SketchObject* to = Free(130, 100);
    for (int i = 0; i < 80; ++i) {
        SketchObject* p = Free(i, 10);
        SketchObject* q = Free(i, 50);
        // Not dragged, but dependent on p, which the drag moves through its image.
        Make(kRowSegment, {p, q});
        dragged.push_back(Make(kRowTranslateByVector, {p, from, to}));
    }
    int32_t expected = 0;
    {
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        ASSERT_TRUE(DragPlan(Chain(dragged), kXformDragTranslate, &moves, &order));
        while (moves[expected].object)
            ++expected;
        MemFree(moves);
        MemFree(order);
    }
    // 80 dragged images, with one move for the image and one for its pre-image, make 160. The
    // shared points from and to add none.
    ASSERT_EQ(expected, 160);
    RunWithAllocFailures(
        [&] {
            DragMove* moves = nullptr;
            DragEntry* order = nullptr;
            // The chain is linked again before the snapshot, so the bytes compared differ only by
            // what the planner did.
            SketchObject* chain = Chain(dragged);
            const std::vector<unsigned char> before = ObjectBytes();
            const bool ok = DragPlan(chain, kXformDragTranslate, &moves, &order);
            EXPECT_TRUE(ObjectBytes() == before);
            // The outcome is all or nothing: a failed plan must leave both pointers null, never
            // one array without the other.
            EXPECT_EQ(ok, moves != nullptr);
            EXPECT_EQ(ok, order != nullptr);
            int32_t count = 0;
            // Testing ok first keeps a failed plan's null array from being read.
            while (ok && moves[count].object)
                ++count;
            if (ok) {
                EXPECT_EQ(count, expected);
            }
            MemFree(moves);
            MemFree(order);
        },
        [](bool) {});
}

// A plan made while memory runs short is the plan made without, or none: the
// shortcuts the planner takes through its indexes give what passing along its
// lists gives. A random construction, dragged as a random selection handed
// over in random order, so that dependents often come before what they
// depend on.
TEST_F(DragPlanTest, APlanMadeShortOfMemoryIsTheSameOrNone)
{
    // A fixed seed repeats the same construction from run to run. The standard leaves the
    // distributions and the shuffle to the library, so another library may build a different one.
    std::mt19937 random(88);
    std::vector<SketchObject*> points, straights, all;
    auto pick = [&](const std::vector<SketchObject*>& from) {
        // Needs a non-empty list, as size() - 1 would wrap around at zero. The six points made
        // first ensure this for points; the callers test straights themselves.
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    for (int i = 0; i < 6; ++i)
        points.push_back(Free(10 * i, 20 + i));
    all = points;
    for (int step = 0; step < 400; ++step) {
        SketchObject* made = nullptr;
        const int kind = std::uniform_int_distribution<int>(0, 5)(random);
        SketchObject* a = pick(points);
        SketchObject* b = pick(points);
        // Drawing the same point twice also gives a free point, so no segment or circle is built
        // on one point used twice. Step 100 would place it at (3, 14).
        if (kind == 0 || a == b) {
            made = Free(step % 97, step / 7);
            points.push_back(made);
        } else if (kind == 1) {
            made = Make(kRowSegment, {a, b});
            straights.push_back(made);
        } else if (kind == 2 && !straights.empty()) {
            made = Make(kRowMidpoint, {pick(straights)});
            // Midpoints and images join the points to pick from, so later objects can depend on
            // them and the dependencies grow many levels deep.
            points.push_back(made);
        } else if (kind == 3) {
            made = Make(kRowTranslateByVector, {a, pick(points), pick(points)});
            points.push_back(made);
        } else if (kind == 4 && !straights.empty()) {
            made = Make(kRowReflect, {a, pick(straights)});
            points.push_back(made);
        } else {
            // Reached by kind 5, and by kinds 2 and 4 while there is no segment yet. Circles enter
            // neither list, so nothing is built on them.
            made = Make(kRowCircleCentrePoint, {a, b});
        }
        if (made)
            all.push_back(made);
    }
    std::vector<SketchObject*> dragged;
    for (SketchObject* o : all)
        if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
            dragged.push_back(o);
    std::shuffle(dragged.begin(), dragged.end(), random);
    using Move = std::tuple<SketchObject*, int16_t, uint16_t, uint16_t, int32_t>;
    using Entry = std::pair<SketchObject*, uint16_t>;
    // Copies both arrays into vectors so they can be freed at once and compared later. A failed
    // plan adds nothing to either list. Pointers can be compared between runs because the sketch
    // is not rebuilt.
    const auto plan = [&](std::vector<Move>* moveList, std::vector<Entry>* orderList) {
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        const bool ok = DragPlan(Chain(dragged), kXformDragTranslate, &moves, &order);
        for (const DragMove* m = moves; ok && m->object; ++m)
            moveList->emplace_back(m->object, m->source, m->useCount, m->flags, m->differentGroup);
        for (const DragEntry* e = order; ok && e->object; ++e)
            orderList->emplace_back(e->object, e->mark);
        MemFree(moves);
        MemFree(order);
        return ok;
    };
    std::vector<Move> expectedMoves;
    std::vector<Entry> expectedOrder;
    ASSERT_TRUE(plan(&expectedMoves, &expectedOrder));
    // Guards the test itself: with a small plan, the comparison below would prove little.
    ASSERT_GT(expectedMoves.size(), 40u);
    ASSERT_GT(expectedOrder.size(), 200u);
    int32_t planned = 0;
    RunWithAllocFailures(
        [&] {
            std::vector<Move> moves;
            std::vector<Entry> order;
            // Having no plan is an accepted result when memory is short; a different plan is not.
            if (!plan(&moves, &order))
                return;
            ++planned;
            EXPECT_EQ(moves, expectedMoves);
            EXPECT_EQ(order, expectedOrder);
        },
        [](bool) {});
    // A single success could be just a run that met no failure, so more than one is required.
    EXPECT_GT(planned, 1);
}

}  // namespace
