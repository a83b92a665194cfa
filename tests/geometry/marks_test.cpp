/*
 * Tests the table of marks, numbered slots in which a sketch remembers the centre, mirror, vector,
 * angle, ratio, distances and coordinate system. Some slots form groups: setting the last member
 * fills the head from the first member, or drops the group if a member is empty, and competing
 * groups push each other out. Numbers such as 21 and 26 are flags that can be carried by several
 * objects at once. MarkSequences replays click sequences as data; the other tests cover refusals,
 * object events, undo, flashing and the searches that pick an object when none is marked.
 */
#include "core/geometry/marks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/geometry/coord_system.h"
#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/undo.h"
#include "core_fixture.h"
#include "fake_feedback.h"
#include "point_fixture.h"
#include "core/model/kind_table.h"

namespace {


class MarksTest : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        // The record of flashes is global and would otherwise carry over from the test before.
        gFeedbackCalls.clear();
        ASSERT_TRUE(core.started);
    }

    CoreScope core;

    // A listed value object of the kind.
    SketchObject* Value(int32_t kind)
    {
        CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassMeasurement,
                              .lineStyle = 0, .kind = kind, .color = 0};
        SketchObject* o = ObjNew(kClassMeasurement, record);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a pointer.
        EXPECT_NE(o, nullptr);
        o->kind = static_cast<int16_t>(kind);
        ObjInsertInList(o, ObjUnlinked());
        return o;
    }

    SketchObject* Segment() { return Straight(kRowSegment, {0, 0}, {10, 0}); }

    const MarkSlot& Slot(int32_t n) const { return sketch->marks[n]; }

    static bool Holds(const SketchObject* o) { return (o->detail->markFlags & kMarkHoldsBit) != 0; }
};

// Objects of a sequence: points A to F, segments S and T, measurements.
enum Obj { A, B, C, D, E, F, S, T, Angle, Ratio, Dist1, Dist2, Dist3, kObjCount, None = -1 };

struct Step {
    int32_t slot;
    Obj object;
};

// The wanted content of one slot after the last step; None stands for an empty slot, whose state
// is 0.
struct Expect {
    int32_t slot;
    Obj object;
    int32_t state;
};

struct SequenceCase {
    std::string name;
    std::vector<Step> steps;
    std::vector<Expect> expected;
};

class MarkSequences : public MarksTest, public ::testing::WithParamInterface<SequenceCase> {
public:
    // The cases are built before a fixture exists, so they name objects by Obj values. This fills
    // the array at those indices and leaves no entry null.
    void MakeObjects()
    {
        for (int i = A; i <= F; ++i)
            objects[i] = Free(10.0 * i, 20);
        objects[S] = Segment();
        objects[T] = Segment();
        objects[Angle] = Value(kKindAngleMeasurement);
        objects[Ratio] = Value(kKindPlainMeasurement);
        objects[Dist1] = Value(kKindDistanceMeasurement);
        objects[Dist2] = Value(kKindDistanceMeasurement);
        objects[Dist3] = Value(kKindDistanceMeasurement);
    }

    SketchObject* objects[kObjCount] = {};
};

TEST_P(MarkSequences, TableFollowsTheGroupRules)
{
    MakeObjects();
    const SequenceCase& c = GetParam();
    // A step counts as accepted even when it drops a group: with slot 7 empty, setting slot 8
    // answers 1 although the whole angle is cleared. The result speaks for the object, not for the
    // group.
    for (const Step& step : c.steps)
        ASSERT_EQ(MarkSet(step.slot, objects[step.object], false), 1) << "slot " << step.slot;
    for (const Expect& e : c.expected) {
        // None is -1 and must not index the array, so it becomes a null pointer first.
        EXPECT_EQ(Slot(e.slot).object, e.object == None ? nullptr : objects[e.object]) << "slot " << e.slot;
        EXPECT_EQ(Slot(e.slot).state, e.state) << "slot " << e.slot;
    }
    // Bit 15 says exactly whether a slot refers to the object.
    for (SketchObject* o : objects) {
        // Comparing both ways catches a bit left on a replaced object as well as one cleared too
        // early, as when A leaves the centre slot but is still the vertex in slot 7.
        bool referred = false;
        for (int32_t n = 0; n <= kMarkLastSlot; ++n)
            referred |= Slot(n).object == o;
        EXPECT_EQ(Holds(o), referred);
    }
}

// Slots 2 to 4 form the vector, 5 to 8 the three-point angle, 11 to 13 the segment ratio and 14 to
// 17 the point ratio, each with its head first; state 3 is a present object. The head is brought
// up to date only with the last member: after {3, C} slot 2 still shows B, and after {4, D} it
// shows C. A new distance enters at slot 19 and pushes the former one to 18, except the first,
// which fills both.
INSTANTIATE_TEST_SUITE_P(
    Marks, MarkSequences,
    ::testing::Values(
        SequenceCase{"VectorHeadHoldsTheSecondPointClicked",
                     {{3, B}, {4, A}},
                     {{2, B, 3}, {3, B, 3}, {4, A, 3}}},
        SequenceCase{"MemberBeforeTheLastSlotKeepsTheGroup",
                     {{3, B}, {4, A}, {3, C}},
                     {{2, B, 3}, {3, C, 3}, {4, A, 3}}},
        SequenceCase{"LastSlotBringsTheHeadUpToDate",
                     {{3, B}, {4, A}, {3, C}, {4, D}},
                     {{2, C, 3}, {3, C, 3}, {4, D, 3}}},
        SequenceCase{"ThreePointAngle",
                     {{6, A}, {7, B}, {8, C}},
                     {{5, A, 3}, {6, A, 3}, {7, B, 3}, {8, C, 3}}},
        SequenceCase{"AngleGroupWithAnEmptyMemberIsDropped",
                     {{6, A}, {8, C}},
                     {{5, None, 0}, {6, None, 0}, {7, None, 0}, {8, None, 0}}},
        SequenceCase{"AngleMeasurementDropsTheThreePointAngle",
                     {{6, A}, {7, B}, {8, C}, {9, Angle}},
                     {{5, None, 0}, {6, None, 0}, {7, None, 0}, {8, None, 0}, {9, Angle, 3}}},
        SequenceCase{"ThreePointAngleDropsTheAngleMeasurement",
                     {{9, Angle}, {6, A}, {7, B}, {8, C}},
                     {{5, A, 3}, {9, None, 0}}},
        SequenceCase{"SegmentRatioDropsTheOtherRatios",
                     {{10, Ratio}, {15, A}, {16, B}, {17, C}, {12, S}, {13, T}},
                     {{10, None, 0}, {11, S, 3}, {12, S, 3}, {13, T, 3}, {14, None, 0}, {17, None, 0}}},
        SequenceCase{"RatioMeasurementDropsTheSegmentRatio",
                     {{12, S}, {13, T}, {10, Ratio}},
                     {{10, Ratio, 3}, {11, None, 0}, {12, None, 0}, {13, None, 0}}},
        SequenceCase{"FirstDistanceFillsBothSlots",
                     {{19, Dist1}},
                     {{18, Dist1, 3}, {19, Dist1, 3}}},
        SequenceCase{"SecondDistanceShiftsTheFirst",
                     {{19, Dist1}, {19, Dist2}},
                     {{18, Dist1, 3}, {19, Dist2, 3}}},
        SequenceCase{"ThirdDistanceShiftsTheSecond",
                     {{19, Dist1}, {19, Dist2}, {19, Dist3}},
                     {{18, Dist2, 3}, {19, Dist3, 3}}},
        SequenceCase{"NewCentreReleasesTheOldOne",
                     {{0, A}, {0, B}},
                     {{0, B, 3}}},
        SequenceCase{"CentreThatIsAlsoAVertexKeepsItsBit",
                     {{6, C}, {7, A}, {8, D}, {0, A}, {0, B}},
                     {{0, B, 3}, {7, A, 3}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& param) { return param.param.name; });

// Refusals cover objects of the wrong class, measurements of the wrong kind, numbers beyond either
// end of the table and a null object. A refused call changes nothing, so afterwards each slot is
// still unused.
TEST_F(MarksTest, SlotsRefuseObjectsOfOtherKinds)
{
    SketchObject* p = Free(0, 0);
    SketchObject* s = Segment();
    SketchObject* m = Value(kKindPlainMeasurement);
    EXPECT_EQ(MarkSet(kMarkCenter, s, false), 0);
    EXPECT_EQ(MarkSet(kMarkMirror, p, false), 0);
    EXPECT_EQ(MarkSet(kMarkAngleMeasure, m, false), 0);
    EXPECT_EQ(MarkSet(kMarkFirstDistance, m, false), 0);
    EXPECT_EQ(MarkSet(kMarkCoordSystem, p, false), 0);
    EXPECT_EQ(MarkSet(-1, p, false), 0);
    EXPECT_EQ(MarkSet(27, p, false), 0);
    EXPECT_EQ(MarkSet(kMarkCenter, nullptr, false), 0);
    for (int32_t n = 0; n < kMarkSlotCount; ++n)
        EXPECT_EQ(MarkSlotUsed(n), 0) << n;
    EXPECT_EQ(MarkSet(kMarkMirror, s, false), 1);
    EXPECT_EQ(MarkSet(kMarkRatioMeasure, Value(kKindDistanceMeasurement), false), 0);
    EXPECT_EQ(MarkSet(kMarkRatioMeasure, Value(kKindParameter), false), 1);  // a kind below it
}

// The flag works as a set. Setting p twice and q once counts 2, and clearing p twice leaves 1, so
// repeated calls do not upset the count.
TEST_F(MarksTest, CountedFlagCountsEachObjectOnce)
{
    SketchObject* p = Free(0, 0);
    SketchObject* q = Free(1, 0);
    EXPECT_EQ(MarkSet(22, p, false), 1);
    EXPECT_EQ(MarkSet(22, p, false), 1);
    EXPECT_EQ(MarkSet(22, q, false), 1);
    EXPECT_EQ(MarkSlotUsed(22), 2);
    EXPECT_TRUE(MarkHasFlag(22, p));
    EXPECT_FALSE(MarkHasFlag(23, p));
    MarkClear(sketch->marks, 22, p);
    MarkClear(sketch->marks, 22, p);
    EXPECT_EQ(MarkSlotUsed(22), 1);
    MarkClearSlot(22);
    EXPECT_EQ(MarkSlotUsed(22), 0);
    EXPECT_FALSE(MarkHasFlag(22, q));
}

// The events come in the order taken out, put back, deleted. Flag 21 goes at the first of them,
// flag 26 only at the last.
TEST_F(MarksTest, CountedFlagsGoWithTheObjectButFlag26WaitsForTheToolStepping)
{
    SketchObject* p = Free(0, 0);
    MarkSet(21, p, false);
    MarkSet(26, p, false);
    MarkOnObjectEvent(p, kMarkEventTakenOut);
    EXPECT_FALSE(MarkHasFlag(21, p));
    EXPECT_TRUE(MarkHasFlag(26, p));
    MarkOnObjectEvent(p, kMarkEventInserted);
    EXPECT_TRUE(MarkHasFlag(26, p));
    MarkOnObjectEvent(p, kMarkEventDeleted);
    EXPECT_FALSE(MarkHasFlag(26, p));
    EXPECT_EQ(MarkSlotUsed(21) + MarkSlotUsed(26), 0);
}

TEST_F(MarksTest, ForEachHolderVisitsSlotAndFlagHolders)
{
    SketchObject* p = Free(0, 0);
    SketchObject* q = Free(1, 0);
    MarkSet(24, p, false);
    MarkSet(24, q, false);
    MarkSet(kMarkCenter, q, false);
    std::vector<SketchObject*> seen;
    // The lambda captures nothing and gets its vector through the data pointer. Its 7 shows that
    // the callback's result is handed back; 0 is the answer when there is no holder.
    const auto collect = [](SketchObject* o, void* data) {
        static_cast<std::vector<SketchObject*>*>(data)->push_back(o);
        return 7;
    };
    EXPECT_EQ(MarkForEachHolder(24, collect, &seen), 7);
    EXPECT_EQ(MarkForEachHolder(kMarkCenter, collect, &seen), 7);
    EXPECT_EQ(MarkForEachHolder(kMarkMirror, collect, &seen), 0);
    EXPECT_EQ(seen, (std::vector<SketchObject*>{p, q, q}));
}

// Undo-like events on the vertex of a marked angle, as a table of event and result.
TEST_F(MarksTest, VertexEventsMoveTheWholeGroup)
{
    SketchObject* a = Free(0, 0);
    SketchObject* v = Free(10, 0);
    SketchObject* c = Free(10, 10);
    MarkSet(6, a, false);
    MarkSet(7, v, false);
    MarkSet(8, c, false);
    struct Row {
        int32_t event;
        int32_t vertexState;
        int32_t headState;
        SketchObject* head;
    };
    // Rows run in order, each from the state the one before left. While the vertex is out the head
    // is empty and shares the vertex's state, 1 or 2 depending on the event; insertion fills it
    // again from slot 6, which stays present throughout.
    const Row rows[] = {
        {kMarkEventTakenOut, 1, 1, nullptr},
        {kMarkEventInserted, 3, 3, a},
        {kMarkEventUndoneCreation, 2, 2, nullptr},
        {kMarkEventInserted, 3, 3, a},
    };
    for (const Row& row : rows) {
        MarkOnObjectEvent(v, row.event);
        EXPECT_EQ(Slot(kMarkAngleVertex).state, row.vertexState) << row.event;
        EXPECT_EQ(Slot(kMarkAngle).state, row.headState) << row.event;
        EXPECT_EQ(Slot(kMarkAngle).object, row.head) << row.event;
        EXPECT_EQ(Slot(6).state, 3);
        EXPECT_EQ(MarkGroupComplete(8), row.headState == 3);
    }
    // Deletion is final, unlike the events in the table, so the whole group is cleared and all
    // three points lose their bit.
    MarkOnObjectEvent(v, kMarkEventDeleted);
    for (int32_t n = 5; n <= 8; ++n)
        EXPECT_EQ(Slot(n).object, nullptr) << n;
    EXPECT_FALSE(Holds(a) || Holds(v) || Holds(c));
}

TEST_F(MarksTest, MarkSurvivesUndoAndRedoOfItsObjectsDeletion)
{
    SketchObject* p = Free(0, 0);
    SketchObject* q = Free(50, 0);
    MarkSet(3, q, false);
    MarkSet(4, p, false);
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    // The cascade hands back a chain of objects, which is then recorded for undo. From there on p
    // is out of the sketch but still exists, so slot 4 keeps referring to it while the vector's
    // head is emptied.
    ObjDeleteCascade(p, &head, &tail);
    ASSERT_EQ(UndoRecordObjects({.verb = kUndoVerbDelete, .name = -1, .hidden = 0, .text = nullptr}, head, false),
              kStatusOk);
    EXPECT_EQ(Slot(4).state, kMarkOutForUndo);
    EXPECT_EQ(Slot(kMarkVector).object, nullptr);
    // True replays an undo and false a redo. The second round shows that a restored mark can be
    // taken out and restored again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_EQ(Slot(4).object, p);
        EXPECT_EQ(Slot(4).state, kMarkPresent);
        EXPECT_EQ(Slot(kMarkVector).object, q);
        EXPECT_TRUE(MarkGroupComplete(kMarkVector));
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        EXPECT_EQ(Slot(4).object, p);
        EXPECT_NE(Slot(4).state, kMarkPresent);
        EXPECT_FALSE(MarkGroupComplete(kMarkVector));
    }
    // Dropping the history deletes p for good and with it the whole group.
    UndoDropHistory(sketch, 0);
    EXPECT_EQ(Slot(3).object, nullptr);
    EXPECT_EQ(Slot(4).object, nullptr);
    // Only q can be asked, since p no longer exists.
    EXPECT_FALSE(Holds(q));
}

// The last argument of MarkSet asks for the flash. Slot 3 alone gives none; slot 4 completes the
// vector and flashes both points in slot order, b before a. The centre belongs to no group and
// flashes by itself.
TEST_F(MarksTest, AnimationFlashesTheGroupOfALastSlot)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(5, 0);
    MarkSet(3, b, true);
    EXPECT_TRUE(gFeedbackCalls.empty());
    MarkSet(4, a, true);
    ASSERT_EQ(gFeedbackCalls.size(), 1u);
    EXPECT_EQ(gFeedbackCalls[0].slot, 4);
    EXPECT_EQ(gFeedbackCalls[0].objects, (std::vector<SketchObject*>{b, a}));
    MarkSet(kMarkCenter, a, true);
    ASSERT_EQ(gFeedbackCalls.size(), 2u);
    EXPECT_EQ(gFeedbackCalls[1].objects, (std::vector<SketchObject*>{a}));
}

// The second call finds the centre marked and returns it, without a new point and without a second
// flash.
TEST_F(MarksTest, EnsureCenterInAnEmptySketchMakesAPointAt100)
{
    SketchObject* centre = MarkEnsureCenter(1);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(PointPosition(centre).x, 100);
    EXPECT_EQ(PointPosition(centre).y, 100);
    EXPECT_EQ(Slot(kMarkCenter).object, centre);
    EXPECT_EQ(MarkEnsureCenter(1), centre);
    ASSERT_EQ(gFeedbackCalls.size(), 1u);
}

TEST_F(MarksTest, EnsureCenterPrefersShownPointsInTheWindowAndShowsAHiddenOne)
{
    gFakePlatform.hasView = true;
    gFakePlatform.viewRect = {0, 0, 200, 100};  // centre (100, 50)
    // Seen from (100, 50), far and tie are both 90 across and 40 up or down, so the earlier one
    // wins. The point outside is below the window, and the hidden one, though exactly at the
    // centre, is passed over as long as a shown point lies in the window.
    SketchObject* outside = Free(101, 150);
    SketchObject* hidden = Free(100, 50);
    SketchObject* far = Free(10, 10);
    SketchObject* tie = Free(190, 90);
    SetObjectHidden(hidden, kVisHiddenByUser, false);
    EXPECT_EQ(MarkEnsureCenter(0), far);  // earliest of two at the same distance
    (void)tie;
    (void)outside;

    // A marked centre would be returned at once, so the slot is emptied to force a new search.
    MarkClearSlot(kMarkCenter);
    SetObjectHidden(far, kVisHiddenByUser, false);
    SetObjectHidden(tie, kVisHiddenByUser, false);
    // No shown point in the window: every point counts, the nearest is shown again.
    EXPECT_EQ(MarkEnsureCenter(0), hidden);
    EXPECT_EQ(hidden->visibility, kVisShown);
}

TEST_F(MarksTest, EnsureCenterTakesTheMarkedAngleVertexForARotation)
{
    SketchObject* a = Free(0, 0);
    SketchObject* v = Free(300, 300);
    SketchObject* c = Free(0, 10);
    MarkSet(6, a, false);
    MarkSet(7, v, false);
    MarkSet(8, c, false);
    // The argument 1 stands for a rotation, which turns about the vertex of a complete marked
    // angle; 0 stands for a translation, which does not look at the angle.
    EXPECT_EQ(MarkEnsureCenter(1), v);
    MarkClearSlot(kMarkCenter);
    EXPECT_NE(MarkEnsureCenter(0), v);  // not for a translation
}

TEST_F(MarksTest, EnsureMirrorTakesTheNearestLine)
{
    // Unlike the centre, a mirror is not made when there is none to find.
    EXPECT_EQ(MarkEnsureMirror(), nullptr);
    SketchObject* far = Straight(kRowLine, {0, 0}, {10, 0});          // 100 from (100, 100)
    SketchObject* vertical = Straight(kRowLine, {130, 0}, {130, 10});  // 30
    SketchObject* slanted = Straight(kRowLine, {0, 0}, {10, 10});      // through the centre
    SetObjectHidden(slanted, kVisHiddenByUser, false);
    // The slanted line is nearer but hidden, so the shown ones go first. It wins only once the
    // other two are hidden as well, and is then shown again.
    EXPECT_EQ(MarkEnsureMirror(), vertical);
    (void)far;
    MarkClearSlot(kMarkMirror);
    SetObjectHidden(vertical, kVisHiddenByUser, false);
    SetObjectHidden(far, kVisHiddenByUser, false);
    EXPECT_EQ(MarkEnsureMirror(), slanted);
    EXPECT_EQ(slanted->visibility, kVisShown);
}

TEST_F(MarksTest, TakingOutTheMarkedSystemMarksAnotherAndPuttingItBackRestoresIt)
{
    SketchObject* first = CoordSystem({100, 100}, 40, 40);
    SketchObject* second = CoordSystem({300, 300}, 20, 20);
    ASSERT_EQ(MarkSet(kMarkCoordSystem, first, false), 1);
    // The test reports the removal itself, and second takes over the slot. On the way back the
    // insertion alone is enough for first to regain its mark.
    ObjRemoveFromList(first);
    MarkOnObjectEvent(first, kMarkEventTakenOut);
    EXPECT_EQ(Slot(kMarkCoordSystem).object, second);
    EXPECT_FALSE(Holds(first));
    ObjInsertInList(first, ObjUnlinked());
    EXPECT_EQ(Slot(kMarkCoordSystem).object, first);
    EXPECT_EQ(Slot(kMarkCoordSystem).state, kMarkPresent);
    EXPECT_FALSE(Holds(second));
}

TEST_F(MarksTest, FindCoordSystemPrefersTheMarkedThenAVisibleOne)
{
    EXPECT_EQ(MarkFindCoordSystem(1, false, nullptr), nullptr);
    int32_t created = -1;
    // With none to find one is defined and marked; its undo takes it away again.
    SketchObject* made = MarkFindCoordSystem(1, true, &created);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(Slot(kMarkCoordSystem).object, made);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(MarkFindCoordSystem(1, false, nullptr), nullptr);
    SketchObject* hidden = CoordSystem({0, 0}, 10, 10);
    SketchObject* shown = CoordSystem({0, 0}, 20, 20);
    // The two parents are hidden along with the system.
    for (SketchObject* o : {hidden, ObjParent(hidden, 0), ObjParent(hidden, 1)})
        SetObjectHidden(o, kVisHiddenByUser, false);
    EXPECT_EQ(MarkFindCoordSystem(1, false, &created), shown);
    EXPECT_EQ(created, 0);
    MarkSet(kMarkCoordSystem, hidden, false);
    EXPECT_EQ(MarkFindCoordSystem(1, false, nullptr), hidden);
    // The longer call, with its last argument true, passes over the marked system because it is
    // hidden and takes the shown one.
    EXPECT_EQ(MarkFindCoordSystemEx(1, false, nullptr, true), shown);
    MarkClearSlot(kMarkCoordSystem);
    SetObjectHidden(shown, kVisHiddenByUser, false);
    SetObjectHidden(ObjParent(shown, 0), kVisHiddenByUser, false);
    EXPECT_EQ(MarkFindCoordSystem(1, true, &created), shown);  // the last hidden one, shown and marked
    // Here created is 1 although no system was made: showing a hidden one again and marking it
    // counts too.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(shown->visibility, kVisShown);
    EXPECT_EQ(Slot(kMarkCoordSystem).object, shown);
}

TEST_F(MarksTest, PivotOfTheMarkedSystemIsItsOriginWhenShownEnough)
{
    SketchObject* system = CoordSystem({100, 100}, 40, 40);
    MarkSet(kMarkCoordSystem, system, false);
    SketchObject* origin = ObjParent(ObjParent(system, 0), 0);
    // The second argument decides whether a hidden origin will do: 0 asks for a shown one, 1 takes
    // it either way. MarkEnsureCenter also accepts the hidden origin and shows it again.
    EXPECT_EQ(MarkGroupPivot(kMarkCoordSystem, 0), origin);
    SetObjectHidden(origin, kVisHiddenByUser, false);
    EXPECT_EQ(MarkGroupPivot(kMarkCoordSystem, 0), nullptr);
    EXPECT_EQ(MarkGroupPivot(kMarkCoordSystem, 1), origin);
    EXPECT_EQ(MarkGroupPivot(kMarkCenter, 1), nullptr);
    EXPECT_EQ(MarkEnsureCenter(0), origin);
    EXPECT_EQ(origin->visibility, kVisShown);
}

}  // namespace
