// Making tool sketches from objects and replaying their steps onto new givens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/geometry/point.h"
#include "core/interaction/tool_create.h"
#include "core/interaction/tool_replay.h"
#include "core/model/kinds.h"
#include "core/model/selection.h"
#include "core/text/labels.h"
#include "fail_heap.h"
#include "sketch_fixture.h"

namespace {

// Makes tools out of sketch objects, from explicit rows or from the selection, and replays their
// steps on other givens. A tool numbers its givens first and its steps after them, and a ToolCtx
// has one entry per number. The tests fill the entries of the givens, then ToolReplicateObject
// fills those of the steps in rising order, finding a step's parents through the entries already
// filled. Labels, the sorting of givens, name substitution and runs with failing allocations are
// checked on the same small tools.
RealPoint PointOf(const SketchObject* p)
{
    const auto* data = ObjClassPart<PointClassData>(p);
    return {data->x, data->y};
}

// Holds one tool at a time. A test stores it in the tool field and TearDown frees it before the
// sketch goes, also when the field is still null.
class ToolReplayTest : public SketchFixture {
protected:
    void TearDown() override
    {
        SkFree(tool);
        SketchFixture::TearDown();
    }

    // The tool of two points A, B: segment AB and its midpoint, as results.
    void MakeMidpointTool()
    {
        a = PointAt(10, 20);
        b = PointAt(110, 220);
        segment = Made(kRowSegment, {a, b});
        midpoint = Made(kRowMidpoint, {segment});
        const ToolObjectRow rows[] = {
            {a, kKindPoint, kToolRoleGiven, 0, 0},
            {b, kKindPoint, kToolRoleGiven, 0, 0},
            {segment, kKindSegment, kToolRoleResult, 0, 0},
            {midpoint, kKindMidpoint, kToolRoleResult, 0, 0},
        };
        // The counts are 2 givens and 4 rows in total, with the givens' rows first.
        ASSERT_EQ(ToolMakeFromObjects(rows, false, 2, 4, "Mid", &tool), kStatusOk);
        ASSERT_NE(tool, nullptr);
    }

    // Replays every step of the tool onto the given objects.
    StatusCode Replay(std::vector<SketchObject*> givens, ToolCtx* ctx)
    {
        // Returns before the sketch's activity is changed, so there is nothing to put back here.
        if (!ToolCtxInit(ctx, tool, false, true))
            return kStatusNoMemory;
        // The slot comes from the given's own number and not from i. The entry is marked as
        // existing because the replay did not make the object. There must be no more objects than
        // the tool has givens.
        for (size_t i = 0; i < givens.size(); ++i)
            ctx->entries[tool->givens[i].object->givenIndex] = {givens[i], kToolEntryExisted, 0};
        sketch->activity = kToolModeUse;
        StatusCode status = kStatusOk;
        // Steps start right after the givens and go upwards, since a step needs its parents'
        // entries: the midpoint, number 3, is built on the segment, number 2. The loop ends at the
        // first failure without returning, so the activity is reset in that case too.
        for (int32_t i = ctx->givenCount; i < ctx->objectCount && !StatusIsFailure(status); ++i) {
            SketchObject* made = nullptr;
            // What was made is recomputed at once, before the next step builds on it and before a
            // test reads its coordinates.
            status = ToolReplicateObject(ctx, i, &made);
            if (made)
                RecomputeObject(made, nullptr, true);
        }
        sketch->activity = kToolModeNormal;
        return status;
    }

    Sketch* tool = nullptr;
    // These four belong to the source sketch. The tool has objects of its own, reached through its
    // givens and ToolObjectAt.
    SketchObject* a = nullptr;
    SketchObject* b = nullptr;
    SketchObject* segment = nullptr;
    SketchObject* midpoint = nullptr;
};

TEST_F(ToolReplayTest, MadeToolNumbersGivensFirstAndLeavesTheSourceAlone)
{
    MakeMidpointTool();
    EXPECT_EQ(tool->givenCount, 2);
    EXPECT_EQ(tool->toolObjectCount, 4);
    // Despite its name, givenIndex numbers the steps as well: the segment has 2 and the midpoint
    // 3.
    for (int32_t i = 0; i < tool->toolObjectCount; ++i)
        EXPECT_EQ(ToolObjectAt(tool, i)->givenIndex, i);
    EXPECT_EQ(ToolObjectAt(tool, 0)->row, kRowFree);
    EXPECT_EQ(ToolObjectAt(tool, 2)->row, kRowSegment);
    EXPECT_EQ(ToolObjectAt(tool, 3)->row, kRowMidpoint);
    // The source keeps no tool arrays and its objects no numbers.
    EXPECT_EQ(sketch->givens, nullptr);
    EXPECT_EQ(sketch->toolObjectCount, 0);
    EXPECT_EQ(a->givenIndex, -1);
    EXPECT_EQ(midpoint->givenIndex, -1);
}

TEST_F(ToolReplayTest, ReplayBuildsTheStepsOnNewGivens)
{
    MakeMidpointTool();
    SketchObject* p = PointAt(0, 0);
    SketchObject* q = PointAt(40, 80);
    ToolCtx ctx{};
    ASSERT_EQ(Replay({p, q}, &ctx), kStatusOk);
    // Entries 0 and 1 are the givens p and q, so the steps begin at 2.
    SketchObject* s = ctx.entries[2].object;
    SketchObject* m = ctx.entries[3].object;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(s->row, kRowSegment);
    EXPECT_EQ(ObjParent(s, 0), p);
    EXPECT_EQ(ObjParent(s, 1), q);
    EXPECT_EQ(ObjParent(m, 0), s);
    // Halfway between (0, 0) and (40, 80) is (20, 40). The source's midpoint lies at (60, 120), so
    // a position copied from there would fail.
    EXPECT_DOUBLE_EQ(PointOf(m).x, 20);
    EXPECT_DOUBLE_EQ(PointOf(m).y, 40);
    uint16_t created = 0;
    ListCount(ctx.created, &created);
    // The segment and the midpoint are counted, the two givens are not.
    EXPECT_EQ(created, 2);
    ToolCtxFree(&ctx, false);
}

TEST_F(ToolReplayTest, AnExistingStepIsFoundNotBuiltTwice)
{
    MakeMidpointTool();
    SketchObject* p = PointAt(0, 0);
    SketchObject* q = PointAt(40, 80);
    // The step's result is already there before the replay. Entry 2 must take this very object and
    // be flagged as existing, while the midpoint is still missing and gets built.
    SketchObject* existing = Made(kRowSegment, {p, q});
    ToolCtx ctx{};
    ASSERT_EQ(Replay({p, q}, &ctx), kStatusOk);
    EXPECT_EQ(ctx.entries[2].object, existing);
    EXPECT_TRUE(ctx.entries[2].flags & kToolEntryExisted);
    EXPECT_FALSE(ctx.entries[3].flags & kToolEntryExisted);
    ToolCtxFree(&ctx, false);
}

TEST_F(ToolReplayTest, CoincidentParentsGive202)
{
    MakeMidpointTool();
    SketchObject* p = PointAt(0, 0);
    ToolCtx ctx{};
    // Both givens stand for the same point, so the segment would have p at both ends. It is
    // refused and its entry stays null.
    EXPECT_EQ(Replay({p, p}, &ctx), kStatusParentsNotDistinct);
    EXPECT_EQ(ctx.entries[2].object, nullptr);
    ToolCtxFree(&ctx, false);
}

TEST_F(ToolReplayTest, AParentWithoutCounterpartGives35)
{
    MakeMidpointTool();
    SketchObject* p = PointAt(0, 0);
    ToolCtx ctx{};
    // The context is filled by hand because the second given must stay empty, and the segment,
    // number 2, needs both.
    ASSERT_TRUE(ToolCtxInit(&ctx, tool, false, false));
    ctx.entries[0] = {p, kToolEntryExisted, 0};
    SketchObject* made = nullptr;
    EXPECT_EQ(ToolReplicateObject(&ctx, 2, &made), kStatusMalformed);
    EXPECT_EQ(made, nullptr);
    // A number outside the tool is refused as well.
    EXPECT_EQ(ToolReplicateObject(&ctx, 4, &made), kStatusMalformed);
    // The tool's numbers run from 0 to 3, so 4 and -1 lie just outside either end.
    EXPECT_EQ(ToolReplicateObject(&ctx, -1, &made), kStatusMalformed);
    ToolCtxFree(&ctx, false);
}

TEST_F(ToolReplayTest, AParentOutsideTheToolGives35)
{
    MakeMidpointTool();
    // The segment's tool object takes a parent that the tool does not number.
    Sketch* previousCurrent = nullptr;
    // PointAt makes its point in the current sketch, so the tool has to be current for the stray
    // to become one of its objects.
    SetCurrentSketch(tool, &previousCurrent);
    SketchObject* stray = PointAt(1, 1);
    SketchObject* s = ToolObjectAt(tool, 2);
    // The handle in the second parent place is overwritten, so the segment now hangs on A and the
    // stray. Both new givens are supplied below, which leaves the stray as the one cause of the
    // refusal.
    ListEntries(s->parents)[1] = stray->handle;
    SetCurrentSketch(previousCurrent, nullptr);
    ToolCtx ctx{};
    EXPECT_EQ(Replay({PointAt(0, 0), PointAt(5, 5)}, &ctx), kStatusMalformed);
    ToolCtxFree(&ctx, false);
}

TEST_F(ToolReplayTest, GivensGetAutomaticLabels)
{
    MakeMidpointTool();
    // The givens live in the tool, so it is made current while their labels are read.
    SketchScope scope(tool);
    int32_t length = 0;
    const std::string first = GetObjectLabel(tool->givens[0].object, kLabelAutomatic, &length);
    const std::string second = GetObjectLabel(tool->givens[1].object, kLabelAutomatic, &length);
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(LabelGetState(tool->givens[0].object), kLabelAutomatic);
}

TEST_F(ToolReplayTest, SortMovesAssumedGivensFirstAndRenumbers)
{
    MakeMidpointTool();
    SketchObject* first = tool->givens[0].object;
    SketchObject* second = tool->givens[1].object;
    // Only the second given is assumed, so the sort has to swap the two. The givens array, the
    // objects' own numbers and ToolObjectAt must agree afterwards, and the steps keep their places
    // behind the givens.
    second->detail->label.assumed = 1;
    ToolSortGivens(tool);
    EXPECT_EQ(tool->givens[0].object, second);
    EXPECT_EQ(tool->givens[1].object, first);
    EXPECT_EQ(second->givenIndex, 0);
    EXPECT_EQ(first->givenIndex, 1);
    EXPECT_EQ(ToolObjectAt(tool, 0), second);
    EXPECT_EQ(ToolObjectAt(tool, 3)->row, kRowMidpoint);
    // Stable: a second sort changes nothing.
    ToolSortGivens(tool);
    EXPECT_EQ(tool->givens[0].object, second);
}

// One text, what it must become, and the capacity in bytes with the terminator counted: 4 leaves
// "Dis".
struct NameCase {
    const char* text;
    const char* expected;
    int32_t capacity;
};

TEST_F(ToolReplayTest, SubstituteNamesTable)
{
    MakeMidpointTool();
    SketchObject* p = PointAt(0, 0);
    SketchObject* q = PointAt(40, 80);
    LabelSetUserText(p, "A", false);
    LabelSetUserText(q, "B", false);
    ToolCtx ctx{};
    ASSERT_TRUE(ToolCtxInit(&ctx, tool, false, false));
    // Numbers in braces count from 1 while entries count from 0, so {1} reads entry 0 and {4}
    // reads entry 3. The steps' entries stay empty on purpose, which is what turns {4} into a
    // question mark.
    ctx.entries[tool->givens[0].object->givenIndex].object = p;
    ctx.entries[tool->givens[1].object->givenIndex].object = q;
    const NameCase cases[] = {
        {"Dist{1}{2}", "DistAB", 256},
        {"x{9}y", "x{9}y", 256},            // beyond the tool's four objects
        {"m{4}", "m?", 256},                // a step without counterpart
        {"{}", "{}", 256},                  // no digits: left as it is
        {"{99999999999999999999}", "{99999999999999999999}", 256},  // more digits than fit
        {"{1x}", "A", 256},                 // a non-digit ends the number
        {"open {1", "open {1", 256},        // no closing brace
        {"Dist{1}{2}", "Dis", 4},           // cut to the capacity
    };
    for (const NameCase& c : cases) {
        // The substitution works in place, so it gets a copy, in a buffer larger than the largest
        // capacity in the table.
        char text[300];
        std::strcpy(text, c.text);
        ToolSubstituteNames(&ctx, text, c.capacity);
        EXPECT_STREQ(text, c.expected) << c.text;
    }
    // The result never exceeds 255 characters.
    std::string longText(200, 'x');
    longText += "{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}{1}";
    // With a label of 100 letters the first {1} alone would take the 200 characters to 300. The
    // buffer has room for 1000, so the cut at 255 does not come from its capacity.
    LabelSetUserText(p, std::string(100, 'L').c_str(), false);
    std::vector<char> buffer(1000);
    std::memcpy(buffer.data(), longText.c_str(), longText.size() + 1);
    ToolSubstituteNames(&ctx, buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_EQ(std::strlen(buffer.data()), 255u);
    ToolCtxFree(&ctx, false);
}

TEST_F(ToolReplayTest, ReplayUnderAllocationFailures)
{
    MakeMidpointTool();
    SketchObject* p = PointAt(0, 0);
    SketchObject* q = PointAt(40, 80);
    ToolCtx ctx{};
    StatusCode status = kStatusOk;
    RunWithAllocFailures(
        [&] {
            // The body can run again after a failure, so it starts from an empty context and not
            // from the entries of the run before.
            ctx = {};
            status = Replay({p, q}, &ctx);
        },
        [&](bool fired) {
            // Success is accepted even when an allocation failed, but a failing status must be the
            // one for lack of memory.
            if (!fired)
                EXPECT_EQ(status, kStatusOk);
            else
                EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory) << status;
            // Whatever was made hangs on the givens' children, never half-linked.
            for (int32_t i = ctx.givenCount; i < ctx.objectCount; ++i)
                if (SketchObject* o = ctx.entries[i].object) {
                    // Removing what was made lets the next run build the steps again. Otherwise it
                    // would find them as existing objects and skip the allocations under test.
                    EXPECT_TRUE(ObjIsListed(o));
                    DeleteObject(o, true, true);
                }
            ToolCtxFree(&ctx, false);
        });
}

TEST_F(ToolReplayTest, APointOnAPathStartsAtTheNewPathsDefaultPlace)
{
    a = PointAt(0, 0);
    b = PointAt(100, 0);
    RecomputeObject(a, nullptr, true);
    RecomputeObject(b, nullptr, true);
    segment = Made(kRowSegment, {a, b});
    // The parameter 0.7 on a segment from x = 0 to x = 100 puts the point at x = 70, which is
    // checked before the tool is made.
    SketchObject* on = CreateFromRow(kRowPointOnPath, HandleList({segment}), nullptr, RealsList({0.7}));
    ASSERT_NE(on, nullptr);
    RecomputeObject(on, nullptr, true);
    ASSERT_DOUBLE_EQ(PointOf(on).x, 70);
    const ToolObjectRow rows[] = {
        {segment, kKindSegment, kToolRoleGiven, 0, 0},
        {on, kKindPointOnPath, kToolRoleResult, 0, 0},
    };
    ASSERT_EQ(ToolMakeFromObjects(rows, false, 1, 2, "On", &tool), kStatusOk);
    SketchObject* p = PointAt(200, 50);
    SketchObject* q = PointAt(400, 50);
    RecomputeObject(p, nullptr, true);
    RecomputeObject(q, nullptr, true);
    SketchObject* other = Made(kRowSegment, {p, q});
    ToolCtx ctx{};
    ASSERT_EQ(Replay({other}, &ctx), kStatusOk);
    SketchObject* made = ctx.entries[1].object;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->row, kRowPointOnPath);
    EXPECT_EQ(ObjParent(made, 0), other);
    EXPECT_TRUE(made->defined);
    // The new segment is level at y = 50, so this proves the point is on it without fixing where.
    EXPECT_DOUBLE_EQ(PointOf(made).y, 50);
    // Carrying the parameter over would give 200 + 0.7 * 200 = 340, the one place the new point
    // must not have.
    EXPECT_NE(PointOf(made).x, 200 + 0.7 * 200);  // not the tool's own place
    ToolCtxFree(&ctx, false);
}

// ---- Creation from the selection

class ToolCreateTest : public ToolReplayTest {};

TEST_F(ToolCreateTest, TwoPointsAndTheirSegmentMakeATool)
{
    a = PointAt(0, 0);
    b = PointAt(50, 0);
    segment = Made(kRowSegment, {a, b});
    SelAdd(a);
    SelAdd(b);
    SelAdd(segment);
    // No roles are passed here. The two points come out as givens because the selected segment is
    // built on them, and the segment is the result, so there are 2 givens among 3 objects.
    ASSERT_EQ(ToolCreateFromSelection(&tool), kStatusOk);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->givenCount, 2);
    EXPECT_EQ(tool->toolObjectCount, 3);
    EXPECT_EQ(tool->givens[0].kind, kKindPoint);
    EXPECT_EQ(tool->givens[1].kind, kKindPoint);
    // The results are selected again.
    EXPECT_TRUE(SelIsSelected(segment));
    EXPECT_FALSE(SelIsSelected(a));
}

TEST_F(ToolCreateTest, TheSegmentAloneDefinesNoTool)
{
    a = PointAt(0, 0);
    b = PointAt(50, 0);
    segment = Made(kRowSegment, {a, b});
    // The end points are not selected, so nothing in the selection can serve as a given for the
    // segment. Further down the point alone is the reverse case, with no result built on it.
    SelAdd(segment);
    EXPECT_EQ(ToolCreateFromSelection(&tool), kStatusNoTool);
    EXPECT_EQ(tool, nullptr);
    SelClear();
    SelAdd(a);
    EXPECT_EQ(ToolCreateFromSelection(&tool), kStatusNoTool);
}

TEST_F(ToolCreateTest, ASharedCentreAndEndpointIsAPoint)
{
    a = PointAt(0, 0);
    b = PointAt(50, 0);
    // Circle and segment share both parents, so a point is asked for twice, in different uses. It
    // must still become one given of kind point, which makes 2 givens and 2 results.
    SketchObject* circle = Made(kRowCircleCentrePoint, {a, b});
    segment = Made(kRowSegment, {a, b});
    for (SketchObject* o : {a, b, circle, segment})
        SelAdd(o);
    ASSERT_EQ(ToolCreateFromSelection(&tool), kStatusOk);
    ASSERT_EQ(tool->givenCount, 2);
    EXPECT_EQ(tool->givens[0].kind, kKindPoint);
    EXPECT_EQ(tool->givens[1].kind, kKindPoint);
    EXPECT_EQ(tool->toolObjectCount, 4);
}

TEST_F(ToolCreateTest, AGivenSegmentKeepsAStraightKind)
{
    a = PointAt(0, 0);
    b = PointAt(50, 0);
    // Neither end point gets selected below, so the segment itself becomes the given, and the
    // midpoint the result.
    segment = Made(kRowSegment, {a, b});
    midpoint = Made(kRowMidpoint, {segment});
    SelAdd(segment);
    SelAdd(midpoint);
    ASSERT_EQ(ToolCreateFromSelection(&tool), kStatusOk);
    ASSERT_EQ(tool->givenCount, 1);
    // The kind may be segment or a wider one that includes it, but not as wide as plain object.
    EXPECT_TRUE(KindIsA(kKindSegment, tool->givens[0].kind));
    EXPECT_NE(tool->givens[0].kind, kKindObject);
    EXPECT_EQ(tool->givens[0].object->objClass, kClassStraight);
}

struct NarrowCase {
    int32_t a;
    int32_t b;
    int32_t expected;
};

TEST(ToolNarrowKind, Table)
{
    // The narrower of two kinds wins whichever comes first, as the first two rows show by swapping
    // their arguments.
    const NarrowCase cases[] = {
        {kKindObject, kKindPoint, kKindPoint},
        {kKindPoint, kKindObject, kKindPoint},
        {kKindPoint, kKindPoint, kKindPoint},
        {kKindStraight, kKindSegment, kKindSegment},
        {kKindDistanceLike, kKindObject, kKindDistanceLike},  // both parts fit
    };
    for (const NarrowCase& c : cases)
        EXPECT_EQ(ToolNarrowKind(c.a, c.b, nullptr), c.expected) << c.a << " " << c.b;
}

TEST_F(ToolCreateTest, CreationUnderAllocationFailures)
{
    a = PointAt(0, 0);
    b = PointAt(50, 0);
    segment = Made(kRowSegment, {a, b});
    midpoint = Made(kRowMidpoint, {segment});
    StatusCode status = kStatusOk;
    RunWithAllocFailures(
        [&] {
            // Creation changes the selection, leaving the results selected and the givens not, so
            // it is built up again for every run.
            SelClear();
            for (SketchObject* o : {a, b, segment, midpoint})
                SelAdd(o);
            status = ToolCreateFromSelection(&tool);
        },
        [&](bool fired) {
            if (!fired) {
                EXPECT_EQ(status, kStatusOk);
            } else {
                EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory) << status;
            }
            // This holds for failed runs too: a creation that stops halfway must leave no arrays
            // or numbers on the source.
            EXPECT_EQ(sketch->givens, nullptr);
            EXPECT_EQ(a->givenIndex, -1);
            // Freed after each run, because the next creation stores its tool in the same field.
            // The null keeps TearDown from freeing it a second time.
            SkFree(tool);
            tool = nullptr;
        });
}

}  // namespace
