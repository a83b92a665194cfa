/*
 * Checks the selection of a sketch, a linked list that runs from the newest selected object to the
 * oldest through each object's detail. Adding, removing and clearing must keep several things in
 * step: the links, the flag in the object's record, the change counter, the ring entry and the
 * dirty command buckets. The fixture activates its sketch because only the front sketch marks
 * buckets, and it zeroes the mask so that each test sees its own marks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/model/selection.h"
#include "graph_fixture.h"

namespace {

// Bits 1, 7, 8 and 14, or 0x4182: the exact mask expected when the selection of the front sketch
// is added to or cleared.
constexpr uint16_t kSelectionBuckets = 1 << 1 | 1 << 7 | 1 << 8 | 1 << 14;

class Selection : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        ActivateSketch();
        a = Point();
        b = Point();
        c = Point();
        // Drops any marks left by activating the sketch and making the points.
        gCmdDirtyMask = 0;
    }

    SketchObject *a, *b, *c;
};

// Collects the selection newest first. The walk has to start at the sketch's head and stop at
// null; an unselected object's link holds the ObjUnlinked marker, which is not an object to
// follow.
std::vector<SketchObject*> SelectionOrder(const Sketch* sketch)
{
    std::vector<SketchObject*> order;
    for (SketchObject* o = sketch->selection; o; o = o->detail->nextSelected)
        order.push_back(o);
    return order;
}

TEST_F(Selection, AddingTwiceKeepsOneEntry)
{
    // Despite its name this counter follows changes, not selected objects: removing and clearing
    // raise it too. Tests therefore compare it with a saved value.
    uint32_t count = sketch->selectionCount;
    // The first call returns 10, the index under which lastSelectedInRing holds the point
    // afterwards; adding it again returns 0 and changes nothing.
    EXPECT_EQ(SelAdd(a), 10);
    EXPECT_EQ(gCmdDirtyMask, kSelectionBuckets);
    EXPECT_EQ(SelAdd(a), 0);
    EXPECT_EQ(sketch->selectionCount, count + 1);
    EXPECT_EQ(SelectionOrder(sketch), std::vector<SketchObject*>{a});
    EXPECT_EQ(a->detail->nextSelected, nullptr);  // the oldest selected ends the chain
    // Unselected is a marker of its own because null already means the end of the chain. A null
    // test would take the oldest selected object for an unselected one.
    EXPECT_EQ(b->detail->nextSelected, ObjUnlinked());
    EXPECT_EQ(sketch->lastSelectedInRing[10], a);
}

TEST_F(Selection, ListIsOldestFirstAndChainNewestFirst)
{
    SelAdd(a);
    SelAdd(b);
    SelAdd(c);
    uint16_t count = 0;
    ListHandle list = 0;
    // The list holds handles rather than pointers and has to be freed by the caller; the chain
    // below reuses the chain field of the objects and allocates no list for the caller.
    ASSERT_TRUE(SelToList(&count, &list, 0));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ListGet(list, 0), a->handle);
    EXPECT_EQ(ListGet(list, 1), b->handle);
    EXPECT_EQ(ListGet(list, 2), c->handle);
    ListFree(&list);
    SketchObject* first = SelToChain();
    EXPECT_EQ(first, c);
    EXPECT_EQ(c->chain, b);
    EXPECT_EQ(b->chain, a);
    EXPECT_EQ(a->chain, nullptr);
}

TEST_F(Selection, RemoveUnlinksAndKeepsTheRingEntry)
{
    SelAdd(a);
    SelAdd(b);
    SelAdd(c);
    uint32_t count = sketch->selectionCount;
    SelRemove(b);
    EXPECT_EQ(SelectionOrder(sketch), (std::vector<SketchObject*>{c, a}));
    EXPECT_EQ(b->detail->nextSelected, ObjUnlinked());
    EXPECT_EQ(sketch->selectionCount, count + 1);
    SelRemove(b);  // not selected: nothing changes
    EXPECT_EQ(sketch->selectionCount, count + 1);
    SelRemove(a);
    // With b and a gone, c is both newest and oldest, so its link must become null and not the
    // unlinked marker.
    EXPECT_EQ(c->detail->nextSelected, nullptr);
    // The ring entry names the last object added. Removing others leaves it alone.
    EXPECT_EQ(sketch->lastSelectedInRing[10], c);
}

// Removing the newest, a middle one or the oldest keeps the others in order,
// and the selection takes new objects at its head afterwards.
TEST_F(Selection, RemovingAnyEntryKeepsTheOthersInOrder)
{
    // Numbers are positions in the newest-first array d, c, b, a. Removing 2 takes out b and
    // leaves d, c, a, which is {0, 1, 3}.
    const struct {
        int removed;
        std::vector<int> left;
    } cases[] = {{0, {1, 2, 3}}, {2, {0, 1, 3}}, {3, {0, 1, 2}}};
    SketchObject* d = Point();
    SketchObject* objects[] = {d, c, b, a};  // newest first
    for (const auto& row : cases) {
        SelClear();
        // Adding from the back puts d at the head, so that positions in the array match the
        // selection order.
        for (int i = 3; i >= 0; --i)
            SelAdd(objects[i]);
        SelRemove(objects[row.removed]);
        std::vector<SketchObject*> expected;
        for (int i : row.left)
            expected.push_back(objects[i]);
        EXPECT_EQ(SelectionOrder(sketch), expected) << "removed " << row.removed;
        // Also drops the oldest one left, then selects the removed object again. In the row for b,
        // the order d, c, a becomes d, c and finally b, d, c.
        SelRemove(objects[row.left.back()]);
        SelAdd(objects[row.removed]);
        expected.pop_back();
        expected.insert(expected.begin(), objects[row.removed]);
        EXPECT_EQ(SelectionOrder(sketch), expected) << "removed " << row.removed;
    }
}

TEST_F(Selection, ClearResetsEveryLinkOnce)
{
    SelAdd(a);
    SelAdd(b);
    uint32_t count = sketch->selectionCount;
    gCmdDirtyMask = 0;
    SelClear();
    EXPECT_EQ(sketch->selection, nullptr);
    EXPECT_EQ(a->detail->nextSelected, ObjUnlinked());
    EXPECT_EQ(b->detail->nextSelected, ObjUnlinked());
    // Two objects were unlinked, but a clear counts as one change.
    EXPECT_EQ(sketch->selectionCount, count + 1);
    EXPECT_EQ(sketch->lastSelectedInRing[10], nullptr);
    EXPECT_EQ(gCmdDirtyMask, kSelectionBuckets);
    uint16_t n = 9;
    // A nonzero start value shows that an empty selection really writes 0 to the list, while the
    // call still succeeds.
    ListHandle list = 5;
    ASSERT_TRUE(SelToList(&n, &list, 0));
    EXPECT_EQ(list, 0u);
    EXPECT_EQ(SelToChain(), nullptr);
}

TEST_F(Selection, ClearingNothingChangesNothing)
{
    uint32_t count = sketch->selectionCount;
    SelClear();
    EXPECT_EQ(gCmdDirtyMask, 0);
    EXPECT_EQ(sketch->selectionCount, count);
}

TEST_F(Selection, BackgroundSketchMarksNoBuckets)
{
    // Created but never activated, so it can become current without being the front sketch.
    Sketch* other = SkCreate(0, nullptr);
    {
        SketchScope scope(other);
        SketchObject* p = Point();
        gCmdDirtyMask = 0;
        SelAdd(p);
        EXPECT_EQ(gCmdDirtyMask, 0);
        EXPECT_EQ(other->selection, p);
    }
    SkFree(other);
}

// The record's flag, which the draw walk reads, agrees with the selection's
// links after every change, also for a deleted selected object's record when
// the next object takes it.
TEST_F(Selection, RecordFlagFollowsTheLinks)
{
    // For every object in the sketch, compares three answers: whether a walk of the links meets
    // it, its record flag, and SelIsSelected.
    const auto agrees = [&] {
        for (SketchObject* o = sketch->firstObject; o; o = o->next) {
            bool linked = false;
            for (const SketchObject* s = sketch->selection; s; s = s->detail->nextSelected)
                linked |= s == o;
            if (o->selected != linked || SelIsSelected(o) != linked)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(agrees());
    // The steps run in order and build on each other. They capture by reference, so after c is
    // replaced by a new point the last step adds that point and not the deleted one.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"add a", [&] { SelAdd(a); }},
        {"add b", [&] { SelAdd(b); }},
        {"add a again", [&] { SelAdd(a); }},
        {"remove a", [&] { SelRemove(a); }},
        {"remove a again", [&] { SelRemove(a); }},
        {"add c", [&] { SelAdd(c); }},
        {"clear", [&] { SelClear(); }},
        {"add a and c", [&] { SelAdd(a), SelAdd(c); }},
        {"delete c", [&] { DeleteObject(c, true, true); }},
        {"a new point in c's record", [&] { c = Point(); }},
        {"add the new point", [&] { SelAdd(c); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        EXPECT_TRUE(agrees());
    }
    // The selection kept a when the old c was deleted, and the new point then went in at the head.
    EXPECT_EQ(SelectionOrder(sketch), (std::vector<SketchObject*>{c, a}));
}

TEST_F(Selection, SelectedAreaIsDirty)
{
    // The object must be defined, or it would add nothing to the dirty area.
    a->defined = 1;
    a->bounds = {40, 50, 60, 70};
    // An inverted rectangle is the empty one: any union with it yields the other rectangle, here
    // left 40 and bottom 70.
    sketch->dirty = {32767, 32767, -32768, -32768};
    SelAdd(a);
    EXPECT_EQ(sketch->dirty.left, 40);
    EXPECT_EQ(sketch->dirty.bottom, 70);
}

}  // namespace
