/*
 * Drives objects through their whole life in a sketch and checks the state this leaves behind:
 * handles, child lists, drawing rings, the hidden count and the words of the undo step. Most tests
 * go through the fixture's Make, which first looks for an identical object and hands that back,
 * shown again if it was hidden, and otherwise links a new one to its parents, the object list and
 * a ring. The status word tells which of these happened. Later tests repeat creations under
 * allocation failures, and the batch tests let a generator make several objects that succeed or
 * roll back together. Undo words are read directly, so these tests also fix the layout of a step.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/model/batch.h"
#include "core/model/handles.h"
#include "core/model/object_query.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "fail_heap.h"
#include "graph_fixture.h"
#include "core/model/constructions.h"

namespace {

using ObjectGraph = GraphTest;

// Collects a ring from its head onwards. The ring is circular, so the walk ends when ringNext
// leads back to the head; a null head means an empty ring and gives an empty vector.
std::vector<SketchObject*> Ring(const Sketch* sketch, int32_t ring)
{
    std::vector<SketchObject*> order;
    SketchObject* head = sketch->rings[ring];
    for (SketchObject* o = head; o; o = o->detail->ringNext == head ? nullptr : o->detail->ringNext)
        order.push_back(o);
    return order;
}

// Copies the handles out of the pool so that whole lists can be compared in order. A list without
// entries gives an empty vector.
std::vector<uint32_t> Entries(ListHandle list)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(list, &count);
    return std::vector<uint32_t>(entries, entries + count);
}

TEST_F(ObjectGraph, NewObjectStartsUnlinked)
{
    // Row 3, traced 1, visibility 0, the class, line style 2, kind 22 and colour 0x123. Apart from
    // row and class these are values a default would hardly give, so the checks below show that
    // each word reaches its field.
    CreationRecord record = {3, 1, 0, kClassCircle, 2, 22, 0x123};
    SketchObject* o = ObjNew(kClassCircle, record);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->row, 3);
    EXPECT_EQ(o->traced, 1);
    EXPECT_EQ(o->objClass, kClassCircle);
    EXPECT_EQ(o->lineStyle, 2);
    EXPECT_EQ(o->color, 0x123);
    EXPECT_EQ(o->defined, 0);
    // ObjNew makes the object without putting it anywhere. The links hold the common marker
    // ObjUnlinked() until the object joins the list concerned.
    EXPECT_EQ(o->prev, ObjUnlinked());
    EXPECT_EQ(o->detail->nextSelected, ObjUnlinked());
    EXPECT_EQ(o->detail->ringNext, ObjUnlinked());
    EXPECT_EQ(o->parents, 0u);
    EXPECT_EQ(o->selectable, 1);
    EXPECT_EQ(o->givenIndex, -1);
    EXPECT_EQ(ObjFromHandle(o->handle), o);
    // Copied before the deletion, because the record may not be read afterwards.
    uint32_t handle = o->handle;
    // The first flag is false because the object was never put into the sketch.
    // RelinkMovesAnObjectWhoseClassChanged does the same after it has taken its object out.
    DeleteObject(o, false, true);
    EXPECT_EQ(ObjFromHandle(handle), nullptr);
    EXPECT_NE(Point()->handle, handle);  // a released handle waits behind the other free ones
}

TEST_F(ObjectGraph, SegmentLinksParentsAndChildren)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    uint16_t status = 7;
    SketchObject* s = Make(kRowSegment, {a, b}, 0, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s->objClass, kClassStraight);
    EXPECT_EQ(s->kind, 14);
    // An ordinary construction takes its line style from the preferences, unlike an image, which
    // follows its first parent.
    EXPECT_EQ(s->lineStyle, gPreferences.lineStyle);
    // The order of the parents is kept as given. The search relies on it to tell a reversed match
    // from a plain one.
    EXPECT_EQ(Entries(s->parents), (std::vector<uint32_t>{a->handle, b->handle}));
    EXPECT_EQ(Entries(a->children), (std::vector<uint32_t>{s->handle}));
    EXPECT_EQ(Entries(b->children), (std::vector<uint32_t>{s->handle}));
    EXPECT_EQ(sketch->firstObject, a);
    EXPECT_EQ(sketch->lastObject, s);
    // The object list runs in order of creation, a, b, s, so parents stand before their children.
    EXPECT_EQ(s->prev, b);
}

TEST_F(ObjectGraph, ReversedSegmentIsReusedWithoutUndo)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* ab = Make(kRowSegment, {a, b});
    int32_t used = ListPoolUsedWords();
    UndoRecord* before = sketch->undoNewest;
    uint16_t status = 0;
    // The last argument asks for an undo step, yet none may appear: the segment exists and is
    // visible, so nothing changes that could be undone.
    SketchObject* ba = Make(kRowSegment, {b, a}, 0, &status, true);
    EXPECT_EQ(ba, ab);
    // The flags are combined: an existing object was returned, and its parents are stored in the
    // other order.
    EXPECT_EQ(status, kCreateReused | kCreateReversed);
    EXPECT_EQ(sketch->undoNewest, before);
    EXPECT_EQ(ListPoolUsedWords(), used);  // the passed list was freed
    EXPECT_EQ(ObjectCount(), 3);
}

// The search for an identical object on a first parent with many children,
// whose other parent has few: it finds what the first parent's list gives,
// in either order of the parents, and makes what is not there.
TEST_F(ObjectGraph, IdenticalSearchOnACrowdedFirstParent)
{
    SketchObject* centre = Point();
    std::vector<SketchObject*> ends;
    std::vector<SketchObject*> segments;
    // The centre ends up with 30 children while each end point has one, so a search may go through
    // either list and must give the same answer.
    for (int i = 0; i < 30; ++i) {
        ends.push_back(Point());
        segments.push_back(Make(kRowSegment, {centre, ends.back()}));
    }
    const int32_t objects = ObjectCount();
    const struct {
        SketchObject* first;
        SketchObject* second;
        SketchObject* found;
        // The status expected. The cases cover a match in the middle of the centre's list, at its
        // start and at its end.
        uint16_t status;
    } cases[] = {
        {centre, ends[17], segments[17], kCreateReused},
        {ends[17], centre, segments[17], kCreateReused | kCreateReversed},
        {centre, ends[0], segments[0], kCreateReused},
        {centre, ends[29], segments[29], kCreateReused},
    };
    for (const auto& c : cases) {
        uint16_t status = 0;
        EXPECT_EQ(Make(kRowSegment, {c.first, c.second}, 0, &status), c.found);
        EXPECT_EQ(status, c.status);
    }
    // None of the four calls may have made an object.
    EXPECT_EQ(ObjectCount(), objects);
    SketchObject* fresh = Point();
    uint16_t status = 7;
    SketchObject* made = Make(kRowSegment, {centre, fresh}, 0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Entries(fresh->children), (std::vector<uint32_t>{made->handle}));
    // C++ does not fix which of the two calls runs first. Whichever it is makes the midpoint and
    // the other must find it.
    EXPECT_EQ(Make(kRowMidpoint, {segments[3]}), Make(kRowMidpoint, {segments[3]}));
}

// Two identical segments made without the search: the search gives the one
// the first parent lists first, whatever order the other parent lists them in.
TEST_F(ObjectGraph, IdenticalSearchGivesTheFirstParentsFirstMatch)
{
    SketchObject* centre = Point();
    // With these eight and the two segments below, the centre has ten children against two for the
    // end point, which makes the end point's list the shorter one to search.
    for (int i = 0; i < 8; ++i)
        Make(kRowSegment, {centre, Point()});
    SketchObject* end = Point();
    const CreationRecord record = {kRowSegment, 0, 0, kClassStraight, 1, 14, 0};
    uint16_t status = 0;
    // The two segments join the same points in opposite order, {end, centre} and then {centre,
    // end}, and CreateObjectWithStyle makes the second although the first exists.
    SketchObject* older = CreateObjectWithStyle(record, nullptr, HandleList({end, centre}), 0, nullptr, &status, false);
    SketchObject* newer = CreateObjectWithStyle(record, nullptr, HandleList({centre, end}), 0, nullptr, &status, false);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    for (bool swapped : {false, true}) {
        // Exchanges the two handles in the end point's list, so that it now names the newer
        // segment first while the centre's list stays as it was.
        if (swapped)
            std::swap(ListEntries(end->children)[0], ListEntries(end->children)[1]);
        EXPECT_EQ(Make(kRowSegment, {centre, end}, 0, &status), older) << swapped;
        // The newer segment has the parents in exactly the order asked for, but the centre lists
        // the older one first. That one wins and is reported as reversed.
        EXPECT_EQ(status, kCreateReused | kCreateReversed) << swapped;
        // From the other end, its own list decides.
        EXPECT_EQ(Make(kRowSegment, {end, centre}, 0, &status), swapped ? newer : older) << swapped;
        // Asked from the end point, the older segment is a plain match, being stored as {end,
        // centre}. After the swap the newer one is found, stored as {centre, end}, and counts as
        // reversed.
        EXPECT_EQ(status, swapped ? kCreateReused | kCreateReversed : kCreateReused) << swapped;
    }
}

TEST_F(ObjectGraph, HiddenMidpointIsShownAndRecorded)
{
    SketchObject* s = Make(kRowSegment, {Point(), Point()});
    SketchObject* m = Make(kRowMidpoint, {s});
    uint16_t status = 0;
    // The midpoint is visible, so reusing it changes nothing and the history stays empty although
    // a step was asked for.
    EXPECT_EQ(Make(kRowMidpoint, {s}, 0, &status, true), m);
    EXPECT_EQ(status, kCreateReused);
    EXPECT_EQ(sketch->undoNewest, nullptr);

    SetObjectHidden(m, kVisHiddenByUser, false);
    EXPECT_EQ(sketch->hiddenCount, 1);
    // This time the reuse changes something: the midpoint becomes visible, leaves the hidden count
    // and gets a step of its own for the show.
    EXPECT_EQ(Make(kRowMidpoint, {s}, 0, &status, true), m);
    EXPECT_EQ(status, kCreateReused | kCreateShown);
    EXPECT_EQ(m->visibility, kVisShown);
    EXPECT_EQ(sketch->hiddenCount, 0);
    ASSERT_NE(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbShow);
    // The name of a step for one object is worked out from its kind as kind * 3 - 3, which gives
    // 30 for a midpoint of kind 11.
    EXPECT_EQ(sketch->undoNewest->name, 11 * 3 - 3);
    uint32_t* items = UndoItems(sketch->undoNewest);
    // The head word of an item has its type in the top byte and the length of its data in bytes
    // below. Here 8 bytes follow: the handle and the earlier visibility.
    EXPECT_EQ(items[0], kUndoItemShown << 24 | 8);
    EXPECT_EQ(items[1], m->handle);
    EXPECT_EQ(items[2], static_cast<uint32_t>(kVisHiddenByUser));  // the state undo gives back
}

// Undoing the show gives a reused object back the state it had: hidden by the
// user (counted), or by the program (not counted), as redo shows it again.
TEST_F(ObjectGraph, UndoingTheShowOfAReusedObjectHidesItAsItWas)
{
    UndoInstallObjectItems();
    SketchObject* s = Make(kRowSegment, {Point(), Point()});
    SketchObject* m = Make(kRowMidpoint, {s});
    // The two states differ in the count: hiding by the user raises hiddenCount to 1, hiding by
    // the program leaves it at 0, and undo has to bring back the matching figure.
    for (const int32_t hidden : {kVisHiddenByUser, kVisHiddenByProgram}) {
        SetObjectHidden(m, hidden, false);
        const int32_t count = sketch->hiddenCount;
        uint16_t status = 0;
        ASSERT_EQ(Make(kRowMidpoint, {s}, 0, &status, true), m);
        ASSERT_EQ(status, kCreateReused | kCreateShown);
        // The second round shows that a redo leaves the step fit to be undone again with the same
        // state.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(UndoReplay(true), kStatusOk);
            EXPECT_EQ(m->visibility, hidden) << round;
            EXPECT_EQ(sketch->hiddenCount, count) << round;
            ASSERT_EQ(UndoReplay(false), kStatusOk);
            EXPECT_EQ(m->visibility, kVisShown) << round;
        }
    }
}

TEST_F(ObjectGraph, CreationStepHoldsObjectAndSelectionOldestFirst)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    // The selection is made as a and then b. The step must name them in that order, so that undo
    // can rebuild the selection as it was.
    SelAdd(a);
    SelAdd(b);
    SketchObject* s = Make(kRowSegment, {a, b}, 0, nullptr, true);
    ASSERT_NE(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbConstruct);
    EXPECT_EQ(sketch->undoNewest->name, 14 * 3 - 3);
    uint32_t* items = UndoItems(sketch->undoNewest);
    // One handle, so 4 bytes. The selection item after it names two objects and has 8.
    EXPECT_EQ(items[0], kUndoItemCreated << 24 | 4);
    EXPECT_EQ(items[1], s->handle);
    EXPECT_EQ(items[2], kUndoItemSelection << 24 | 8);
    EXPECT_EQ(items[3], a->handle);
    EXPECT_EQ(items[4], b->handle);
    EXPECT_EQ(items[5], kUndoEndWord);
}

TEST_F(ObjectGraph, RowWithoutParentsMakesFreeObjectOfTheRowKind)
{
    SketchObject* o = Make(kRowMidpoint, {});
    ASSERT_NE(o, nullptr);
    // With no parents there is nothing to compute from, so the row falls back to 0 while the kind
    // of the asked row, 11, is kept.
    EXPECT_EQ(o->row, 0);
    EXPECT_EQ(o->kind, 11);
    EXPECT_EQ(o->parents, 0u);
}

TEST_F(ObjectGraph, ImageWithoutFirstParentFailsWithoutLeaks)
{
    int32_t used = ListPoolUsedWords();
    uint16_t status = 9;
    // Class 20 (image class of the first parent) and kinds 76 and 77 need a first parent.
    EXPECT_EQ(CreateObject(kRowRotateFixed, nullptr, 0, RealsList({1.0, 0.0}), true, true, &status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CreateObject(kRowLocus, nullptr, 0, 0, true, true, &status), nullptr);
    // Here the kind itself refers to a first parent. With an empty parent list it cannot be
    // resolved, even though the class is an ordinary one.
    CreationRecord record = {0, 0, 0, kClassPoint, 1, kKindFirstParentKind, 0};
    LabelBlock label = {};
    EXPECT_EQ(CreateObjectWithStyle(record, nullptr, 0, RealsList({2.0}), &label, &status, true), nullptr);
    record.row = 93;
    EXPECT_EQ(CreateObjectWithStyle(record, nullptr, HandleList({Point()}), 0, nullptr, &status, true), nullptr);
    // The one object is the point made as a parent for the last record. It gained no child list
    // either, as the pool figure below shows.
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_EQ(ListPoolUsedWords(), used + 0);
}

// Records as a damaged file may give them: each is refused, and what it brought is freed.
TEST_F(ObjectGraph, DamagedRecordsAreRefused)
{
    SketchObject* p = Point();
    SketchObject* gone = Point();
    uint32_t goneHandle = gone->handle;
    // The deletion releases the handle, so goneHandle no longer names an object and can stand for
    // a broken reference.
    DeleteObject(gone, true, true);
    struct Damaged {
        CreationRecord record;
        bool badParent;
    };
    // In turn: a class that is not known, a negative class, a kind too high, a negative kind, a
    // negative row, and a proper segment record with a parent that no longer exists.
    const Damaged cases[] = {
        {{0, 0, 0, kClassUnknown, 1, 4, 0}, false},
        {{0, 0, 0, -1, 1, 4, 0}, false},
        {{0, 0, 0, kClassPoint, 1, 80, 0}, false},
        {{0, 0, 0, kClassPoint, 1, -2, 0}, false},
        {{-1, 0, 0, kClassPoint, 1, 4, 0}, false},
        {{kRowSegment, 0, 0, kClassStraight, 1, 14, 0}, true},
    };
    int32_t used = ListPoolUsedWords();
    for (const Damaged& c : cases) {
        ListHandle parents = HandleList({p});
        if (c.badParent) {
            // The list now holds p and the released handle. That is the right number for a segment
            // and its first entry resolves, so the refusal must come from the second.
            ASSERT_TRUE(ListAppend(&parents, goneHandle));
        }
        uint16_t status = 3;
        EXPECT_EQ(CreateObjectWithStyle(c.record, nullptr, parents, RealsList({1.0}), nullptr, &status, true), nullptr);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(ObjectCount(), 1);
    // A parent may be linked before the refusal and unlinked again. Having no child list and
    // having an emptied one are therefore both accepted.
    EXPECT_TRUE(p->children == 0 || ListGet(p->children, 0) == 0);
    EXPECT_LE(ListPoolUsedWords(), used + 3);  // at most p's emptied child list
}

TEST_F(ObjectGraph, ImagesTakeClassAndClimbingKind)
{
    SketchObject* s = Make(kRowSegment, {Point(), Point()});
    SketchObject* m = Make(kRowMidpoint, {s});
    // The image takes its class from the parent, but its kind is not simply copied: the midpoint
    // has kind 11 and its image kind 4, while the image of the segment below keeps 14.
    SketchObject* shifted = Make(kRowTranslateFixed, {m}, RealsList({10, 0, 0, 0, 0, 0}));
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(shifted->objClass, kClassPoint);
    EXPECT_EQ(shifted->kind, 4);  // the image of a midpoint is a Point
    EXPECT_EQ(shifted->color, m->color);  // style from the first parent
    SketchObject* locus = Make(kRowLocus, {m, s, ObjParent(s, 0)});  // traced, path, driver
    EXPECT_EQ(locus->kind, 37);
    SketchObject* shiftedSegment = Make(kRowTranslateFixed, {s}, RealsList({10, 0, 0, 0, 0, 0}));
    EXPECT_EQ(shiftedSegment->kind, 14);
    // Parameters are part of what makes two objects identical. The same shift by 10 finds the
    // earlier image, and a shift by 20 makes a new one.
    EXPECT_EQ(Make(kRowTranslateFixed, {s}, RealsList({10, 0, 0, 0, 0, 0})), shiftedSegment);  // same parameters
    EXPECT_NE(Make(kRowTranslateFixed, {s}, RealsList({20, 0, 0, 0, 0, 0})), shiftedSegment);
}

TEST_F(ObjectGraph, FourQuarterTurnsCloseOnTheStart)
{
    SketchObject* x = Point();
    SketchObject* centre = Point();
    SketchObject* current = x;
    // Makes three images, each from the one before it, about the same centre and with the same
    // parameters. Each has to be a new object, since the chain has not closed yet.
    for (int i = 0; i < 3; ++i) {
        SketchObject* next = Make(kRowRotateFixed, {current, centre}, RealsList({1.0, 0.0}));
        ASSERT_NE(next, current);
        current = next;
    }
    uint16_t status = 0;
    // The fourth turn would land on x, so x itself is returned as a reused object, although it is
    // a free point and not the result of a rotation.
    EXPECT_EQ(Make(kRowRotateFixed, {current, centre}, RealsList({1.0, 0.0}), &status), x);
    EXPECT_EQ(status, kCreateReused);
    // About another centre the chain does not close.
    SketchObject* other = Point();
    EXPECT_NE(Make(kRowRotateFixed, {current, other}, RealsList({1.0, 0.0})), x);
}

TEST_F(ObjectGraph, ReflectingAReflectionGivesTheObject)
{
    SketchObject* x = Point();
    SketchObject* mirror = Make(kRowSegment, {Point(), Point()});
    SketchObject* image = Make(kRowReflect, {x, mirror});
    ASSERT_NE(image, x);
    // The search compares the mirror of the image with the one given now. As they are the same, it
    // returns the object the image was made from instead of a second image.
    EXPECT_EQ(Make(kRowReflect, {image, mirror}), x);
    EXPECT_EQ(Make(kRowReflect, {x, mirror}), image);
}

TEST_F(ObjectGraph, IntersectionOfPerpendicularAndSegmentIsTheFootPoint)
{
    SketchObject* s = Make(kRowSegment, {Point(), Point()});
    SketchObject* p = Make(kRowPointOnPath, {s});
    // The perpendicular passes through p and p lies on s, so the two straights cross at p. The
    // search returns that point in either order of the parents and makes no intersection.
    SketchObject* perpendicular = Make(kRowPerpendicular, {p, s});
    EXPECT_EQ(Make(kRowIntersectStraights, {perpendicular, s}), p);
    EXPECT_EQ(Make(kRowIntersectStraights, {s, perpendicular}), p);
    SketchObject* other = Make(kRowSegment, {Point(), Point()});
    // The perpendicular has no known point on this other segment, so here a real intersection is
    // made.
    SketchObject* crossing = Make(kRowIntersectStraights, {perpendicular, other});
    EXPECT_EQ(crossing->row, kRowIntersectStraights);
    uint16_t status = 0;
    EXPECT_EQ(Make(kRowIntersectStraights, {other, perpendicular}, 0, &status), crossing);
    EXPECT_EQ(status, kCreateReused);  // rule 5 does not report the reverse order
}

TEST_F(ObjectGraph, DerivativeIsFoundByItsFirstParentAlone)
{
    const CreationRecord functionRecord = {0, 0, 0, kClassCalculation, 1, 54, 0};
    uint16_t made = 0;
    SketchObject* function = CreateObjectWithStyle(functionRecord, nullptr, 0, 0, nullptr, &made, false);
    ASSERT_NE(function, nullptr);
    // Each call brings a new point as second parent. Two derivatives of one function still count
    // as identical, because the second parent is left out of the comparison.
    SketchObject* derivative = Make(kRowDerivative, {function, Point()});
    ASSERT_NE(derivative, nullptr);
    EXPECT_EQ(derivative->kind, 59);
    uint16_t status = 0;
    EXPECT_EQ(Make(kRowDerivative, {function, Point()}, 0, &status), derivative);
    EXPECT_EQ(status, kCreateReused);
}

// The ring grows as a, then a b, then m a b once the midpoint goes to the front, then m a b c, and
// last m a b c p. The segment is kept in a ring of its own.
TEST_F(ObjectGraph, FreePointsGoOnTopMidpointsUnderneath)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b});
    SketchObject* m = Make(kRowMidpoint, {s});
    SketchObject* c = Point();
    SketchObject* p = Make(kRowPointOnPath, {s});
    // A point on a path goes after the last object that is not one.
    EXPECT_EQ(Ring(sketch, 10), (std::vector<SketchObject*>{m, a, b, c, p}));
    EXPECT_EQ(Ring(sketch, 6), (std::vector<SketchObject*>{s}));
    // The midpoint is the head of the ring, so its deletion also has to move the head on to a.
    DeleteObject(m, true, true);
    EXPECT_EQ(Ring(sketch, 10), (std::vector<SketchObject*>{a, b, c, p}));
}

// Points on paths made in runs, between free points and midpoints and around
// a deletion: each goes after the last object that is not one, ahead of those
// made before it.
TEST_F(ObjectGraph, PointsOnPathsMadeInRunsKeepTheirPlaces)
{
    std::vector<std::pair<SketchObject*, std::string>> names;
    // Notes the object under a short name and hands it back, so the call can stand inside a Make.
    const auto named = [&](SketchObject* o, std::string name) {
        names.emplace_back(o, std::move(name));
        return o;
    };
    SketchObject* a = named(Point(), "a");
    SketchObject* s = Make(kRowSegment, {a, named(Point(), "b")});
    const auto onPath = [&](const char* name) { return named(Make(kRowPointOnPath, {s}), name); };
    onPath("p1");
    onPath("p2");
    named(Make(kRowMidpoint, {s}), "m1");
    onPath("p3");
    SketchObject* c = named(Point(), "c");
    onPath("p4");
    onPath("p5");
    // This is p5. Its name goes with it, because a freed record serves the next object of its
    // class: p6 may get the same address, and a name left behind would match it as well.
    DeleteObject(names.back().first, true, true);
    names.pop_back();
    onPath("p6");
    named(Make(kRowMidpoint, {Make(kRowSegment, {a, c})}), "m2");
    onPath("p7");
    std::string order;
    for (const SketchObject* o : Ring(sketch, 10))
        for (const auto& [object, name] : names)
            order += object == o ? name + " " : "";
    // After b come p3 p2 p1, the newest first. Once c has joined, it is the last object that is
    // not on a path, so p4, p6 and p7 collect behind it, again with the newest first.
    EXPECT_EQ(order, "m2 m1 a b p3 p2 p1 c p7 p6 p4 ");
}

TEST_F(ObjectGraph, RelinkMovesAnObjectWhoseClassChanged)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* other = Make(kRowSegment, {b, Point()});
    SketchObject* s = Make(kRowSegment, {a, b});
    ASSERT_EQ(sketch->rings[6], s);
    // The class is changed by hand and no ring is told. ObjRelinkLayer must therefore find the
    // object in its old ring, move that ring's head on to the other segment and only then enter it
    // in the new one.
    s->objClass = kClassText;  // now of ring 8, still the head of ring 6
    ObjRelinkLayer(s);
    EXPECT_EQ(Ring(sketch, 6), std::vector<SketchObject*>{other});
    EXPECT_EQ(Ring(sketch, 8), std::vector<SketchObject*>{s});
    ObjRemoveFromList(s);
    EXPECT_EQ(sketch->rings[8], nullptr);
    // A freed record is used again for objects of its class, so the class it was made with has to
    // be back before the deletion.
    s->objClass = kClassStraight;
    DeleteObject(s, false, true);
}

TEST_F(ObjectGraph, OnlyChangesIntoOrOutOfUserHidingCount)
{
    SketchObject* a = Point();
    struct Step {
        int32_t state;
        int32_t hidden;
    };
    // Only state 1 counts. Setting it twice counts once, going from 1 to 4 or to 0 takes the count
    // back, and moves between 0 and 4 leave it alone.
    const Step steps[] = {{1, 1}, {1, 1}, {4, 0}, {1, 1}, {0, 0}, {4, 0}, {0, 0}};
    for (const Step& step : steps) {
        SetObjectHidden(a, step.state, false);
        EXPECT_EQ(sketch->hiddenCount, step.hidden) << step.state;
    }
    SetObjectHidden(a, 1, false);
    // A deleted object can no longer be shown, so the deletion itself has to take it out of the
    // hidden count.
    DeleteObject(a, true, true);
    EXPECT_EQ(sketch->hiddenCount, 0);
}

TEST_F(ObjectGraph, HidingRecordsOneStepAndInvalidates)
{
    SketchObject* a = Point();
    // The point is marked as computed and given bounds by hand, so that hiding it has an area to
    // invalidate.
    a->defined = 1;
    a->bounds = {10, 10, 20, 20};
    // The rectangle is inside out, left 32767 and right -32768, and therefore empty. Joining the
    // bounds of the point must bring its left edge to exactly 10.
    sketch->dirty = {32767, 32767, -32768, -32768};
    SetObjectHidden(a, kVisHiddenByUser, true);
    EXPECT_EQ(sketch->dirty.left, 10);
    ASSERT_NE(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbHide);
    EXPECT_EQ(sketch->undoNewest->name, 4 * 3 - 3);
    EXPECT_EQ(UndoItems(sketch->undoNewest)[0], kUndoItemHidden << 24 | 8);
    SetObjectHiddenIfChanged(a, kVisHiddenByUser, true);
    EXPECT_EQ(sketch->undoNewest->previous, nullptr);  // unchanged state: no step
}

TEST_F(ObjectGraph, DeleteUnlinksEverything)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b});
    // The segment is selected first, so the deletion has one more list to take it out of.
    SelAdd(s);
    uint32_t structure = sketch->structureCount;
    DeleteObject(s, true, true);
    EXPECT_EQ(a->children == 0 || Entries(a->children).empty(), true);
    EXPECT_TRUE(Entries(b->children).empty());
    EXPECT_EQ(sketch->lastObject, b);
    EXPECT_EQ(sketch->selection, nullptr);
    EXPECT_EQ(sketch->rings[6], nullptr);
    // The count changes with the links between objects, so an order of the objects worked out
    // earlier can be recognised as out of date.
    EXPECT_GT(sketch->structureCount, structure);
}

// In a sketch with the smallest pool every list operation grows the pool, so the
// failures reach the list appends as well as the records and the undo step.
TEST_F(ObjectGraph, CreationUnderAllocationFailuresLeavesNothingBehind)
{
    Sketch* small = SkCreate(4, nullptr);
    ASSERT_NE(small, nullptr);
    {
        // Makes the small sketch the current one, which Point, SelAdd and the creation work on.
        // The inner block ends before SkFree, so the scope is left while its sketch still exists.
        SketchScope scope(small);
        SketchObject* a = Point();
        SketchObject* b = Point();
        ASSERT_NE(b, nullptr);
        SelAdd(a);
        SketchObject* made = nullptr;
        RunWithAllocFailures(
            [&] {
                ListHandle parents = 0;
                // A list that could not be completed still belongs to this lambda. CreateObject
                // frees the one it gets, whether it succeeds or not.
                if (!ListAppend(&parents, a->handle) || !ListAppend(&parents, b->handle)) {
                    ListFree(&parents);
                    return;
                }
                uint16_t status = 0;
                made = CreateObject(kRowSegment, nullptr, parents, 0, true, true, &status);
            },
            [&](bool) {
                int32_t count = 0;
                for (SketchObject* o = small->firstObject; o; o = o->next)
                    ++count;
                // Two points, and the segment only if its creation went through. The step must
                // exist in exactly the same runs, so an object without its step or a step without
                // its object would be caught.
                EXPECT_EQ(count, made ? 3 : 2);
                EXPECT_EQ(small->undoNewest != nullptr, made != nullptr);
                if (made) {
                    // The step names the segment, so the history goes before the object does.
                    UndoDropHistory(small, 0);
                    DeleteObject(made, true, true);
                    // Cleared for the next run, which may leave at a failed append without
                    // touching made.
                    made = nullptr;
                }
                // DamagedRecordsAreRefused allows 3 words for one emptied child list, so two
                // parents account for 6 of the 9 accepted here.
                int32_t lists = ListPoolUsedWords();
                // Only the parents' child lists may remain, empty.
                EXPECT_LE(lists, 3 + 2 * 3);
                EXPECT_TRUE(a->children == 0 || ListGet(a->children, 0) == 0);
            },
            true);
    }
    SkFree(small);
}

TEST_F(ObjectGraph, ReusedHiddenObjectKeepsShownWhenItsStepFails)
{
    SketchObject* s = Make(kRowSegment, {Point(), Point()});
    SketchObject* m = Make(kRowMidpoint, {s});
    RunWithAllocFailures(
        [&] {
            // Hidden anew in each run, because the reuse below shows the midpoint.
            SetObjectHidden(m, kVisHiddenByUser, false);
            ListHandle parents = 0;
            if (!ListAppend(&parents, s->handle))
                return;
            uint16_t status = 0;
            // A failure to record the step does not fail the reuse: the midpoint is returned and
            // shown and the status says so, with or without a step.
            EXPECT_EQ(CreateObject(kRowMidpoint, nullptr, parents, 0, true, true, &status), m);
            EXPECT_EQ(status, kCreateReused | kCreateShown);
        },
        [&](bool) {
            EXPECT_EQ(ObjectCount(), 4);
            // Drops the step of the runs that managed to record one, so that each run starts with
            // an empty history.
            UndoDropHistory(sketch, 0);
        });
}

struct BatchUser {
    std::vector<SketchObject*> segments;
    // An index is never negative, so -1 lets every construction through.
    int32_t failAt = -1;
};

// Makes the midpoint of the segment at this index. It gives null at the chosen index, when the
// list cannot be made or when the creation fails, and the batch takes each of these as its
// failure.
SketchObject* MidpointOf(int32_t index, void* user, uint16_t* status)
{
    auto* batch = static_cast<BatchUser*>(user);
    if (index == batch->failAt)
        return nullptr;
    ListHandle parents = 0;
    if (!ListAppend(&parents, batch->segments[static_cast<size_t>(index)]->handle))
        return nullptr;
    // No step is recorded here, since the batch records one for everything it made and hid.
    return CreateObject(kRowMidpoint, nullptr, parents, 0, true, false, status);
}

class Batches : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        // Two separate segments with end points of their own, so each construction of the batch
        // has a different first parent to hide.
        user.segments = {Make(kRowSegment, {Point(), Point()}), Make(kRowSegment, {Point(), Point()})};
    }

    BatchUser user;
};

TEST_F(Batches, CreatesHidesFirstParentsAndRecordsOneStep)
{
    SketchObject* last = CreateObjectBatch(true, true, 2, MidpointOf, BatchRollback, &user, 11 * 3 - 2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last, sketch->lastObject);
    // Each new object is computed once for the whole batch.
    EXPECT_EQ(last->recomputeCount, 1);
    // The parents are hidden by the program and not by the user, so hiddenCount stays 0.
    EXPECT_EQ(user.segments[0]->visibility, kVisHiddenByProgram);
    EXPECT_EQ(user.segments[1]->visibility, kVisHiddenByProgram);
    EXPECT_EQ(sketch->hiddenCount, 0);
    ASSERT_NE(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbConstruct);
    EXPECT_EQ(sketch->undoNewest->name, 11 * 3 - 2);
    uint32_t* items = UndoItems(sketch->undoNewest);
    // Two handles of 4 bytes each, in the order of creation.
    EXPECT_EQ(items[0], kUndoItemCreated << 24 | 8);
    EXPECT_EQ(items[2], last->handle);
    // Sixteen bytes are two pairs of handle and earlier state, in items 4 to 7, and so the end
    // word stands at 8.
    EXPECT_EQ(items[3], kUndoItemHidden << 24 | 16);
    EXPECT_EQ(items[4], user.segments[0]->handle);
    EXPECT_EQ(items[5], static_cast<uint32_t>(kVisShown));  // the state undo gives back
    EXPECT_EQ(items[6], user.segments[1]->handle);
    EXPECT_EQ(items[8], kUndoEndWord);
}

// The first parents the batch hid come back shown with undo and hidden by the
// program again with redo, never counted as hidden by the user.
TEST_F(Batches, RedoHidesTheFirstParentsByTheProgramAgain)
{
    UndoInstallObjectItems();
    ASSERT_NE(CreateObjectBatch(true, true, 2, MidpointOf, BatchRollback, &user, 11 * 3 - 2), nullptr);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        for (SketchObject* s : user.segments)
            EXPECT_EQ(s->visibility, kVisShown);
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        // Redo has to bring back the very state the batch gave. Hiding them as the user would is
        // equally invisible on the sketch but would raise hiddenCount to 2.
        for (SketchObject* s : user.segments)
            EXPECT_EQ(s->visibility, kVisHiddenByProgram);
        EXPECT_EQ(sketch->hiddenCount, 0);
    }
}

// A batch that reuses objects the program hid and shows them: undo hides them
// by the program again, not by the user.
TEST_F(Batches, UndoHidesAReusedObjectAsItWas)
{
    UndoInstallObjectItems();
    std::vector<SketchObject*> mids;
    for (SketchObject* s : user.segments) {
        mids.push_back(Make(kRowMidpoint, {s}));
        SetObjectHidden(mids.back(), kVisHiddenByProgram, false);
    }
    // The second flag is false, so the segments stay visible and the visibility of the midpoints
    // is all that changes.
    ASSERT_NE(CreateObjectBatch(true, false, 2, MidpointOf, BatchRollback, &user, 11 * 3 - 2), nullptr);
    for (SketchObject* m : mids)
        ASSERT_EQ(m->visibility, kVisShown);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    for (SketchObject* m : mids)
        EXPECT_EQ(m->visibility, kVisHiddenByProgram);
    EXPECT_EQ(sketch->hiddenCount, 0);
}

TEST_F(Batches, GeneratorFailureRollsBackEverything)
{
    int32_t count = ObjectCount();
    // The generator fails at the second construction, when the first midpoint is already made and
    // linked and there is something to roll back.
    user.failAt = 1;
    EXPECT_EQ(CreateObjectBatch(true, true, 2, MidpointOf, BatchRollback, &user, 0), nullptr);
    EXPECT_EQ(ObjectCount(), count);
    EXPECT_EQ(Entries(user.segments[0]->children), std::vector<uint32_t>{});
    EXPECT_EQ(user.segments[0]->visibility, kVisShown);
}

// A batch that reuses a hidden object and hides first parents, under every
// allocation failure: a failed batch shows the parents again and hides the
// reused object again, keeping the hidden count.
TEST_F(Batches, FailedBatchRestoresVisibility)
{
    SketchObject* hidden = Make(kRowMidpoint, {user.segments[0]});
    // The batch will come upon this midpoint at index 0, reuse it and show it. A failure after
    // that has to hide it again as the user did, with the count back at 1.
    SetObjectHidden(hidden, kVisHiddenByUser, false);
    int32_t count = ObjectCount();
    SketchObject* last = nullptr;
    RunWithAllocFailures([&] { last = CreateObjectBatch(false, true, 2, MidpointOf, BatchRollback, &user, 0); },
                         [&](bool) {
                             // A run that got all its memory keeps its changes, so the midpoint is
                             // shown and no longer counted. The checks after this block are for
                             // runs that failed.
                             if (last) {
                                 EXPECT_EQ(hidden->visibility, kVisShown);
                                 EXPECT_EQ(sketch->hiddenCount, 0);
                                 return;
                             }
                             EXPECT_EQ(ObjectCount(), count);
                             EXPECT_EQ(hidden->visibility, kVisHiddenByUser);
                             EXPECT_EQ(sketch->hiddenCount, 1);
                             EXPECT_EQ(user.segments[0]->visibility, kVisShown);
                             EXPECT_EQ(user.segments[1]->visibility, kVisShown);
                         });
    // Once allocations succeed the batch must go through, which shows that the failed runs left
    // the sketch in a usable state.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbConstruct);
}

}  // namespace
