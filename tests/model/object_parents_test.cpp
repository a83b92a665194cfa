// Creation checks a construction's parents against its row: their number, the
// kind at each position and that each is listed in the sketch, and a free
// object's kind against its class. What a refused creation was given is freed.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/model/batch.h"
#include "core/model/handles.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "fail_heap.h"
#include "graph_fixture.h"
#include "core/model/constructions.h"

namespace {


// The using lines make Make and Point public here. The case tables get the fixture as a Self& and
// call through it, as f.Make does in FittingParentsAreAccepted, and protected access through a
// base reference would not compile.
class ParentCheck : public GraphTest {
public:
    using GraphTest::Make;
    using GraphTest::Point;

    void SetUp() override
    {
        GraphTest::SetUp();
        // The tests that undo or drop a step holding objects rely on these item handlers, so they
        // are installed once the base has set up.
        UndoInstallObjectItems();
    }

    // Makes an object that no construction computes: row 0, no parents, no parameters and no
    // label. The class and kind come from the record alone, so a pair that does not belong
    // together is refused and the expectation below reports it.
    SketchObject* Free(int32_t objClass, int32_t kind)
    {
        uint16_t status = 0;
        // The fields stand in the order row, traced, visibility, class, line style, kind, colour.
        // The positional initialisers in the other tests follow the same order.
        const CreationRecord record = {0, 0, 0, objClass, 1, kind, 0};
        SketchObject* o = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
        EXPECT_NE(o, nullptr);
        return o;
    }

    // A point that a deletion step holds out of the sketch.
    SketchObject* TakenOutPoint()
    {
        SketchObject* out = Point();
        SketchObject* head = nullptr;
        SketchObject* tail = nullptr;
        // The point was made just above and has no children, so no other object goes out of the
        // sketch with it.
        ObjDeleteCascade(out, &head, &tail);
        const UndoDescriptor deletion = {.verb = kUndoVerbDelete, .name = -1, .hidden = 0, .text = nullptr};
        // The step keeps the object alive after it has left the sketch, so its handle still
        // resolves. A null return means the step was not recorded, which is why the callers assert
        // on the result before they use it.
        return UndoRecordObjects(deletion, head, false) == kStatusOk ? out : nullptr;
    }

    // A small sketch of every class the cases need.
    void Build()
    {
        // Build makes eight objects, three points and five that follow, and the allocation failure
        // test below checks for exactly that number. Segment p-q and line q-r share q, and the
        // circle has centre p and passes through r.
        p = Point();
        q = Point();
        r = Point();
        segment = Make(kRowSegment, {p, q});
        line = Make(kRowLine, {q, r});
        circle = Make(kRowCircleCentrePoint, {p, r});
        caption = Free(kClassText, 19);
        length = Make(kRowLength, {segment});
        // A fatal assertion can stand only in a function that returns void, so Build hands its
        // objects over in fields instead of returning them.
        ASSERT_TRUE(segment && line && circle && caption && length);
    }

    // These stay null until Build has run. GoogleTest makes a new fixture for each test, so no
    // object carries over from one test to the next.
    SketchObject* p = nullptr;
    SketchObject* q = nullptr;
    SketchObject* r = nullptr;
    SketchObject* segment = nullptr;
    SketchObject* line = nullptr;
    SketchObject* circle = nullptr;
    SketchObject* caption = nullptr;
    SketchObject* length = nullptr;
};

using Self = ParentCheck;

// One creation that has to be refused. The parents are a function of the fixture and not a list of
// pointers, because the table is written without any sketch and the objects exist only once Build
// has run.
struct Malformed {
    const char* name;
    int32_t row;
    int32_t objClass;  // read for rows 0 and 80 only
    int32_t kind;
    std::function<std::vector<SketchObject*>(Self&)> parents;
    // This is what ObjCheckRecord returns. The creation itself does not pass the code on: it gives
    // a null object and status 0 whichever of the two codes applies.
    StatusCode expected;
};

// Wrong kinds are tried position by position: {p, caption} breaks a segment at its second parent
// and {circle, p} at its first. In {segment, segment} for a circle by radius the second parent
// fits, so the centre alone is at fault. Known values that do not fit together give
// kStatusMalformed; a row, class or kind the check does not know gives kStatusNotRecognised.
std::vector<Malformed> MalformedCases()
{
    using P = std::vector<SketchObject*>;
    return {
        // A parent of the wrong kind at each position.
        {"midpoint of a point", kRowMidpoint, 1, 4, [](Self& f) { return P{f.p}; }, kStatusMalformed},
        {"segment ending at a text", kRowSegment, 2, 14, [](Self& f) { return P{f.p, f.caption}; }, kStatusMalformed},
        {"segment starting at a circle", kRowSegment, 2, 14, [](Self& f) { return P{f.circle, f.p}; },
         kStatusMalformed},
        {"polygon with a text vertex", kRowPolygon, 4, 15, [](Self& f) { return P{f.p, f.q, f.caption}; },
         kStatusMalformed},
        {"radius from a point", kRowCircleCentreRadius, 3, 22, [](Self& f) { return P{f.p, f.q}; }, kStatusMalformed},
        {"centre from a segment", kRowCircleCentreRadius, 3, 22, [](Self& f) { return P{f.segment, f.segment}; },
         kStatusMalformed},
        {"perpendicular to a circle", kRowPerpendicular, 2, 42, [](Self& f) { return P{f.p, f.circle}; },
         kStatusMalformed},
        {"intersection of a line and a circle as straights", kRowIntersectStraights, 1, 40,
         [](Self& f) { return P{f.line, f.circle}; }, kStatusMalformed},
        {"interior of a point", kRowCircleInterior, 5, 16, [](Self& f) { return P{f.p}; }, kStatusMalformed},
        {"arc on a point", kRowArcOnCircle, 12, 24, [](Self& f) { return P{f.p, f.q, f.r}; }, kStatusMalformed},
        {"sector of a circle", kRowSector, 13, 26, [](Self& f) { return P{f.circle}; }, kStatusMalformed},
        {"axis of a point", kRowAxisOfCircle, 9, 33, [](Self& f) { return P{f.p}; }, kStatusMalformed},
        {"coordinate system of points", kRowCoordSystem, 8, 34, [](Self& f) { return P{f.p, f.q}; },
         kStatusMalformed},
        {"reflection in a point", kRowReflect, 20, 76, [](Self& f) { return P{f.segment, f.p}; }, kStatusMalformed},
        {"reflection of a text", kRowReflect, 20, 76, [](Self& f) { return P{f.caption, f.line}; }, kStatusMalformed},
        {"dilation by a point as factor", kRowDilateMeasured, 20, 76, [](Self& f) { return P{f.segment, f.p, f.q}; },
         kStatusMalformed},
        {"rotation about a segment", kRowRotateFixed, 20, 76, [](Self& f) { return P{f.p, f.segment}; },
         kStatusMalformed},
        {"derivative of a point", kRowDerivative, 11, 59, [](Self& f) { return P{f.p}; }, kStatusMalformed},
        // Too few and too many parents.
        {"segment of one point", kRowSegment, 2, 14, [](Self& f) { return P{f.p}; }, kStatusMalformed},
        {"bisector of two points", kRowBisector, 2, 39, [](Self& f) { return P{f.p, f.q}; }, kStatusMalformed},
        {"polygon of two points", kRowPolygon, 4, 15, [](Self& f) { return P{f.p, f.q}; }, kStatusMalformed},
        {"translation by half a vector", kRowTranslateByVector, 20, 76, [](Self& f) { return P{f.segment, f.p}; },
         kStatusMalformed},
        {"midpoint of two segments", kRowMidpoint, 1, 11, [](Self& f) { return P{f.segment, f.segment}; },
         kStatusMalformed},
        {"segment of three points", kRowSegment, 2, 14, [](Self& f) { return P{f.p, f.q, f.r}; }, kStatusMalformed},
        {"reflection with a spare parent", kRowReflect, 20, 76, [](Self& f) { return P{f.p, f.line, f.q}; },
         kStatusMalformed},
        {"free object with a parent", 0, 1, 4, [](Self& f) { return P{f.p}; }, kStatusMalformed},
        {"derivative without its function", kRowDerivative, 11, 59, [](Self&) { return P{}; }, kStatusMalformed},
        {"image without a pre-image", kRowTranslateFixed, 20, 76, [](Self&) { return P{}; }, kStatusMalformed},
        // A free object's kind outside its class.
        {"text claiming to be a polygon", 0, kClassText, 15, [](Self&) { return P{}; }, kStatusMalformed},
        {"point claiming to be a circle", 0, kClassPoint, 22, [](Self&) { return P{}; }, kStatusMalformed},
        {"circle claiming to be a point", 0, kClassCircle, 4, [](Self&) { return P{}; }, kStatusMalformed},
        {"straight claiming to be an axis", 0, kClassStraight, 33, [](Self&) { return P{}; }, kStatusMalformed},
        {"free object of a union kind", 0, kClassStraight, 68, [](Self&) { return P{}; }, kStatusMalformed},
        {"derivative claiming a point kind", kRowDerivative, 11, 4, [](Self& f) { return P{f.p}; }, kStatusMalformed},
        // What the reader does not recognise.
        {"unknown row", 94, 1, 4, [](Self&) { return P{}; }, kStatusNotRecognised},
        {"unknown class", 0, kClassUnknown, 4, [](Self&) { return P{}; }, kStatusNotRecognised},
        {"unknown kind", 0, kClassPoint, kKindUnknown, [](Self&) { return P{}; }, kStatusNotRecognised},
    };
}

uint16_t Children(const SketchObject* object)
{
    // An object without children may have no list at all, with children 0, or a list that has been
    // emptied. Both have to count as zero.
    uint16_t count = 0;
    ListCount(object->children, &count);
    return count;
}

ListHandle HandlesOf(const std::vector<SketchObject*>& objects)
{
    return HandleList(objects);
}

TEST_F(ParentCheck, MalformedCreationsAreRefusedAndFreeWhatTheyWereGiven)
{
    Build();
    for (const Malformed& c : MalformedCases()) {
        SCOPED_TRACE(c.name);
        const CreationRecord record = {c.row, 0, 0, c.objClass, 1, c.kind, 0};
        const std::vector<SketchObject*> parents = c.parents(*this);
        ListHandle list = HandlesOf(parents);
        // Each case brings a parameter list, even those without parents, so there is something to
        // free in every round and the used words must fall.
        ListHandle params = RealsList({1.0, 2.0});
        // The check only looks at the list and leaves it alone, so the same handle can still go to
        // the creation below.
        EXPECT_EQ(ObjCheckRecord(record, list), c.expected);
        // Both baselines are taken after the two lists were made. That way the object count must
        // stay equal while the used words must drop by what the creation frees.
        const int32_t objects = ObjectCount();
        const int32_t used = ListPoolUsedWords();
        std::vector<uint16_t> children;
        for (SketchObject* parent : parents)
            children.push_back(Children(parent));
        LabelBlock label = {};
        // The 7 is a value the creation would not leave there by itself, so the zero expected
        // below shows that a refusal writes the status too.
        uint16_t status = 7;
        // The list of the parents and the parameter block go to the creation.
        EXPECT_EQ(CreateObjectWithStyle(record, nullptr, list, params, &label, &status, true), nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ObjectCount(), objects);
        EXPECT_LT(ListPoolUsedWords(), used);  // the lists are gone
        // A refused object must not stay listed among its parents' children, because the entry
        // would name an object that does not exist. Comparing by position also works where the
        // same parent is given twice.
        for (size_t i = 0; i < parents.size(); ++i)
            EXPECT_EQ(Children(parents[i]), children[i]);
    }
}

struct WellFormed {
    const char* name;
    int32_t row;
    // The kind the finished object must have, not the one its record claims. The image of a
    // midpoint, for instance, is a plain point of kind 4 and not a midpoint of kind 11.
    int32_t kind;
    std::function<std::vector<SketchObject*>(Self&)> parents;
};

// Every construction of the sketch above with parents that fit it.
TEST_F(ParentCheck, FittingParentsAreAccepted)
{
    Build();
    using P = std::vector<SketchObject*>;
    // The radius of a circle may come from a segment or from a length measurement, so both are
    // tried. The last case has no parents at all: a segment row then yields a free object of kind
    // 14, whereas the same lack is refused for derivatives and images in the table above.
    const WellFormed cases[] = {
        {"midpoint", kRowMidpoint, 11, [](Self& f) { return P{f.segment}; }},
        {"radius from a segment", kRowCircleCentreRadius, 22, [](Self& f) { return P{f.p, f.segment}; }},
        {"radius from a distance measurement", kRowCircleCentreRadius, 22, [](Self& f) { return P{f.p, f.length}; }},
        {"polygon", kRowPolygon, 47, [](Self& f) { return P{f.p, f.q, f.r}; }},
        {"reflection of a circle in a line", kRowReflect, 22, [](Self& f) { return P{f.circle, f.line}; }},
        {"image of a midpoint is a point", kRowTranslateFixed, 4,
         [](Self& f) { return P{f.Make(kRowMidpoint, {f.segment})}; }},
        {"derivative of a function", kRowDerivative, 59,
         [](Self& f) { return P{f.Free(kClassCalculation, 54)}; }},
        {"a construction without parents is free", kRowSegment, 14, [](Self&) { return P{}; }},
    };
    for (const WellFormed& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SketchObject*> parents = c.parents(*this);
        // Every record here claims kind 59, which only the derivative really has. The others still
        // come out with their own kinds, 11 for the midpoint and 47 for the polygon, so it is the
        // row and its parents that decide and not the record.
        const CreationRecord record = {c.row, 0, 0, kConstructionTable[c.row].resultClass, 1, 59, 0};
        EXPECT_EQ(ObjCheckRecord(record, HandlesOf(parents)), kStatusOk);
        uint16_t status = 0;
        SketchObject* made = CreateObjectWithStyle(record, nullptr, HandlesOf(parents), 0, nullptr, &status, false);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(made->kind, c.kind);
        // An image gets its class from its first parent, so the pair is checked on the finished
        // object and not on the table row.
        EXPECT_TRUE(ObjClassHasKind(made->objClass, made->kind));
        // Parents that pass the check must also be parents the compute function can work with.
        RecomputeObject(made, nullptr, true);
    }
}

// Every result a row names is a kind its class can carry, so a free object
// saved from any construction reads back.
TEST_F(ParentCheck, ResultKindsAreKindsOfTheirClasses)
{
    for (int32_t row = 0; row < kConstructionCount; ++row) {
        const Construction& c = kConstructionTable[row];
        // A class taken from the first parent, or a kind number beyond the real kinds, gives no
        // fixed pair to test, so such rows are passed over.
        if (c.resultClass == kClassImageOfParent || c.resultKind >= kKindCount)
            continue;
        EXPECT_TRUE(ObjClassHasKind(c.resultClass, c.resultKind)) << row;
        // With row 0 the record describes a free object, and then its class and kind are checked
        // against each other. This is the form a saved result takes once it no longer depends on a
        // construction.
        const CreationRecord record = {0, 0, 0, c.resultClass, 1, c.resultKind, 0};
        EXPECT_EQ(ObjCheckRecord(record, 0), kStatusOk) << row;
    }
}

// The traced, visibility and line style words live in narrow fields: a value
// that would be cut to another one is refused, the widest that fits is kept.
TEST_F(ParentCheck, StateWordsThatDoNotFitTheObjectAreRefused)
{
    struct Case {
        const char* name;
        int32_t traced;
        int32_t visibility;
        int32_t lineStyle;
        StatusCode expected;
    };
    // Cut to 16 bits, 65536 becomes 0. Cut to a byte, 256 + kVisHiddenByUser becomes
    // kVisHiddenByUser and 258 becomes 2. Each result would look like an ordinary value, so the
    // check has to compare the full 32-bit words before they are stored.
    const Case cases[] = {
        {"widest that fit", 65535, kVisHiddenByProgram, 255, kStatusOk},
        {"traced that 16 bits would cut to untraced", 65536, kVisShown, 1, kStatusNotRecognised},
        {"negative traced", -1, kVisShown, 1, kStatusNotRecognised},
        {"visibility that a byte would cut to hidden", 0, 256 + kVisHiddenByUser, 1, kStatusNotRecognised},
        {"negative visibility", 0, -1, 1, kStatusNotRecognised},
        {"line style that a byte would cut to thick", 0, kVisShown, 258, kStatusNotRecognised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Class point with kind 4 is a valid pair for a free object, so a refusal can only come
        // from the state word under test.
        const CreationRecord record = {0, c.traced, c.visibility, kClassPoint, c.lineStyle, 4, 0};
        EXPECT_EQ(ObjCheckRecord(record, 0), c.expected);
        const int32_t objects = ObjectCount();
        uint16_t status = 7;
        SketchObject* made = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
        if (c.expected != kStatusOk) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ObjectCount(), objects);
            continue;
        }
        ASSERT_NE(made, nullptr);
        // The expected values are the full words of the case, so a cut on the way into the object
        // would show here.
        EXPECT_EQ(made->traced, c.traced);
        EXPECT_EQ(made->visibility, c.visibility);
        EXPECT_EQ(made->lineStyle, c.lineStyle);
    }
}

TEST_F(ParentCheck, ParentHeldOutByAnUndoStepIsRefused)
{
    Build();
    SketchObject* out = TakenOutPoint();
    ASSERT_NE(out, nullptr);
    // Because the handle still resolves, looking it up is not enough for the creation. It must
    // also notice that the object is not listed in the sketch.
    ASSERT_EQ(ObjFromHandle(out->handle), out);  // the step keeps it
    EXPECT_EQ(Make(kRowSegment, {p, out}), nullptr);
    // The refusal left no child entry on the point that was turned down.
    EXPECT_EQ(out->children, 0u);
    // Once the history is dropped the handle names nothing, and no object names it.
    const uint32_t handle = out->handle;
    // The step owned the point, so it goes together with the history. From here on out must not be
    // read, which is why its handle was copied first.
    UndoDropHistory(sketch, 0);
    EXPECT_EQ(ObjFromHandle(handle), nullptr);
    // Had the segment been accepted, its parent list would now hold a handle that leads to no
    // object.
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(o->parents, &count);
        for (uint16_t i = 0; i < count; ++i)
            EXPECT_NE(entries[i], handle);
    }
}

TEST_F(ParentCheck, PutBackParentIsAcceptedAgain)
{
    Build();
    SketchObject* out = TakenOutPoint();
    ASSERT_NE(out, nullptr);
    // UndoReplay(true) undoes the deletion and puts the same point back into the sketch, so out
    // remains valid as a parent.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    SketchObject* s = Make(kRowSegment, {p, out});
    ASSERT_NE(s, nullptr);
    bool seenOut = false;
    // The walk stops at the new segment, so seenOut tells that the point comes earlier in the list
    // and not merely that it is present.
    for (SketchObject* o = sketch->firstObject; o && o != s; o = o->next)
        seenOut = seenOut || o == out;
    EXPECT_TRUE(seenOut);  // the parent stands before its child
}

TEST_F(ParentCheck, SettingParentsListsTheObjectAmongEachParentsChildren)
{
    Build();
    SketchObject* m = Make(kRowMidpoint, {segment});
    ASSERT_NE(m, nullptr);
    // Unlinking finds the parents through the object's own list, so it has to come before that
    // list is freed. The other order would leave the midpoint among the segment's children.
    ObjUnlinkFromParents(m);
    ListFree(&m->parents);
    // Counted after the unlinking, so the new link must add exactly one child.
    const uint16_t children = Children(segment);
    const uint32_t structure = sketch->structureCount;
    EXPECT_TRUE(ObjSetParents(m, HandleList({segment})));
    EXPECT_EQ(ObjParent(m, 0), segment);
    EXPECT_EQ(Children(segment), children + 1);
    EXPECT_NE(sketch->structureCount, structure);  // the walks order again
    ObjUnlinkFromParents(m);
    ListFree(&m->parents);
    // Measured while the midpoint has no parent list. Setting an empty list must bring the pool
    // back to this figure, and parents must then be 0 rather than the handle of an empty list.
    const int32_t used = ListPoolUsedWords();
    EXPECT_TRUE(ObjSetParents(m, HandleList({})));  // no parents: no list kept
    EXPECT_EQ(m->parents, 0u);
    EXPECT_EQ(ListPoolUsedWords(), used);
}

// Compute functions read no more parents than they are given.
TEST_F(ParentCheck, ComputeFunctionsStayInsideTheirParents)
{
    Build();
    SketchObject* made[] = {Make(kRowSegment, {p, q}), Make(kRowCircleInterior, {circle}),
                            Make(kRowBisector, {p, q, r}), Make(kRowPolygon, {p, q, r}),
                            Make(kRowReflect, {circle, line}), Make(kRowCoordSystem, {Free(kClassAxis, 33),
                                                                                      Free(kClassAxis, 33)})};
    for (SketchObject* o : made) {
        ASSERT_NE(o, nullptr);
        const ComputeFn compute = kConstructionTable[o->row].compute;
        ASSERT_NE(compute, nullptr) << o->row;
        const std::span<const uint32_t> all = ObjParentEntries(o);
        // The loop stops one short of the full set, so each call gets too few parents: the
        // bisector of three points is tried with 0, 1 and 2.
        for (size_t n = 0; n < all.size(); ++n) {
            // Set to 1 before each call, so that a 0 afterwards can only come from the compute
            // function itself.
            o->defined = 1;
            // The object keeps its whole parent list and only the span is shorter, so the function
            // has to judge by the size of the span it was given.
            compute(o, all.first(n));
            EXPECT_EQ(o->defined, 0) << "row " << o->row << " with " << n << " parents";
        }
    }
}

TEST_F(ParentCheck, RefusedCreationUnderAllocationFailuresLeaksNothing)
{
    Build();
    // The point fits the segment's first position and the text does not fit its second, so the
    // creation must give null whether memory runs out or not.
    RunWithAllocFailures(
        [&] {
            ListHandle parents = 0;
            // An append can fail as well. Until the list is handed to CreateObject it belongs to
            // this lambda, which then has to free it; afterwards the creation frees it, also when
            // it refuses.
            if (!ListAppend(&parents, p->handle) || !ListAppend(&parents, caption->handle)) {
                ListFree(&parents);
                return;
            }
            uint16_t status = 0;
            EXPECT_EQ(CreateObject(kRowSegment, nullptr, parents, 0, true, true, &status), nullptr);
        },
        [&](bool) {
            // The eight objects of Build and nothing more.
            EXPECT_EQ(ObjectCount(), 8);
            EXPECT_EQ(Children(caption), 0);
        },
        true);
}

// A batch whose second construction does not fit its row: the first is
// rolled back and the first parents it hid are shown again.
struct BatchParents {
    // The outer index is the number of the construction in the batch and the inner list holds that
    // construction's parents.
    std::vector<std::vector<SketchObject*>> parents;
};

// The batch calls this once for each index. A null result, here from a refused creation, makes the
// whole batch fail and roll back.
SketchObject* MidpointFromList(int32_t index, void* user, uint16_t* status)
{
    const auto* batch = static_cast<BatchParents*>(user);
    // The second flag is false so that the single creation records no undo step; the batch records
    // one step for all its objects.
    return CreateObject(kRowMidpoint, nullptr, HandlesOf(batch->parents[static_cast<size_t>(index)]), 0, true, false,
                        status);
}

TEST_F(ParentCheck, BatchWithAMalformedConstructionRollsBack)
{
    Build();
    const int32_t objects = ObjectCount();
    const uint16_t children = Children(segment);
    // Construction 0 is the midpoint of a segment and succeeds. Construction 1 asks for the
    // midpoint of a point and is refused, when the first object already exists and has to be taken
    // away again.
    BatchParents batch = {{{segment}, {p}}};
    EXPECT_EQ(CreateObjectBatch(true, true, 2, MidpointFromList, BatchRollback, &batch, 0), nullptr);
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(Children(segment), children);
    EXPECT_EQ(segment->visibility, kVisShown);
    // None of the calls above recorded a step, so a failed batch must leave the history empty.
    EXPECT_EQ(sketch->undoNewest, nullptr);
    batch.parents[1] = {line};
    EXPECT_EQ(CreateObjectBatch(true, true, 2, MidpointFromList, BatchRollback, &batch, 0), nullptr);  // not a segment
    batch.parents[1] = {segment};
    SketchObject* last = CreateObjectBatch(true, false, 2, MidpointFromList, BatchRollback, &batch, 0);
    ASSERT_NE(last, nullptr);  // the second finds the first
    // The batch ran two constructions with the same parent. The second was answered with the first
    // one's midpoint, so the count rises by one and not by two.
    EXPECT_EQ(ObjectCount(), objects + 1);
}

}  // namespace
