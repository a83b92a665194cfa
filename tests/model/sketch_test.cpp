/*
 * Checks the life of a sketch and its view state: creation, becoming current or front, freeing,
 * naming, invalidation, extents and the placing of new text. Current and front are separate
 * globals. Making a sketch current also installs its list pool, while activating it makes it the
 * front sketch that commands refer to. The plain tests create and free their own sketches; those
 * on SketchTest use the fixture's sketch and read calls to the platform from a fake.
 */
#include <gtest/gtest.h>

#include "core/model/handles.h"
#include "core/model/object_query.h"
#include "core/model/selection.h"
#include "core/model/sketch_view.h"
#include "fail_heap.h"
#include "graph_fixture.h"

namespace {

bool SameRect(const IntRect& r, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

TEST(SketchLife, NewSketchStartsCleanAndRedrawsEverything)
{
    // The parent is only stored and compared here, so any nonnull address will do.
    Sketch* sketch = SkCreate(0, reinterpret_cast<void*>(0x10));
    ASSERT_NE(sketch, nullptr);
    EXPECT_TRUE(SameRect(sketch->dirty, -32640, -32640, 32639, 32639));
    // The trace area starts as the inverted, empty rectangle, unlike the dirty area, which starts
    // almost as large as 16-bit coordinates allow.
    EXPECT_TRUE(SameRect(sketch->traceRect, 32767, 32767, -32768, -32768));
    EXPECT_EQ(sketch->parent, reinterpret_cast<void*>(0x10));
    // The motion state points back to the sketch that contains it.
    EXPECT_EQ(sketch->motion.sketch, sketch);
    EXPECT_EQ(sketch->printSettings.scale, 100.0);
    EXPECT_EQ(sketch->labelCounters[0].number, 1);
    EXPECT_EQ(sketch->firstObject, nullptr);
    EXPECT_NE(sketch->pool, nullptr);
    SkFree(sketch);
    // Neither global may keep pointing at a sketch or pool that has been freed.
    EXPECT_EQ(gCurrentSketch, nullptr);
    EXPECT_EQ(gListPool, nullptr);
}

TEST(SketchLife, CreationUnderAllocationFailuresLeaksNothing)
{
    Sketch* sketch = nullptr;
    RunWithAllocFailures([&] { sketch = SkCreate(0, nullptr); },
                         [&](bool fired) {
                             // Creation gives null exactly when an allocation failed; a half-built
                             // sketch is never returned. The failed runs also pass that null to
                             // SkFree.
                             EXPECT_EQ(sketch == nullptr, fired);
                             SkFree(sketch);
                             sketch = nullptr;
                         });
}

TEST(SketchLife, MakingCurrentInstallsThePool)
{
    Sketch* one = SkCreate(0, reinterpret_cast<void*>(1));
    Sketch* two = SkCreate(0, reinterpret_cast<void*>(2));
    ListHandle first = 0;
    ListHandle second = 0;
    Sketch* previous = nullptr;
    // The sketch that was current before is saved here and put back at the end, after both test
    // sketches are gone.
    SetCurrentSketch(one, &previous);
    EXPECT_EQ(gCurrentDocument, reinterpret_cast<void*>(1));
    ASSERT_TRUE(ListAppend(&first, 11));
    ListPool* installed = gListPool;
    SetCurrentSketch(one, nullptr);
    EXPECT_EQ(gListPool, installed);  // the same sketch again swaps nothing
    SetCurrentSketch(two, nullptr);
    EXPECT_NE(gListPool, installed);
    ASSERT_TRUE(ListAppend(&second, 22));
    EXPECT_EQ(first, second);  // the same offset, in different pools
    EXPECT_EQ(ListGet(second, 0), 22u);
    // The two handles are equal numbers, so reading first while two is current would give 22. A
    // list can be read only while its own sketch is current.
    SetCurrentSketch(one, nullptr);
    EXPECT_EQ(ListGet(first, 0), 11u);
    // Called twice on purpose: leaving no sketch current must also work when none is current
    // already.
    SetCurrentSketch(nullptr, nullptr);
    SetCurrentSketch(nullptr, nullptr);
    EXPECT_EQ(gCurrentIsFront, 0);
    EXPECT_EQ(gListPool, nullptr);
    SkFree(one);
    SkFree(two);
    SetCurrentSketch(previous, nullptr);
}

TEST(SketchLife, FreeingTheFrontSketchLeavesNoFront)
{
    Sketch* front = SkCreate(0, reinterpret_cast<void*>(1));
    Sketch* other = SkCreate(0, reinterpret_cast<void*>(2));
    SetCurrentSketch(front, nullptr);
    ActivateSketch();
    EXPECT_EQ(gFrontSketch, front);
    EXPECT_EQ(gFrontDocument, reinterpret_cast<void*>(1));
    EXPECT_EQ(gCurrentIsFront, 1);
    // Changing the current sketch does not change the front one; only gCurrentIsFront drops to 0.
    SetCurrentSketch(other, nullptr);
    EXPECT_EQ(gCurrentIsFront, 0);
    gCmdDirtyMask = 0;
    // Frees a sketch that is front but not current. The front globals must be cleared while the
    // current sketch stays.
    SkFree(front);
    EXPECT_EQ(gFrontSketch, nullptr);
    EXPECT_EQ(gFrontDocument, nullptr);
    EXPECT_EQ(gCurrentSketch, other);
    EXPECT_EQ(gCmdDirtyMask, 0xFFFE);  // activating no sketch marks every bucket
    SkFree(other);
    EXPECT_EQ(gCurrentSketch, nullptr);
}

class SketchTest : public GraphTest {};

TEST_F(SketchTest, FreeingReleasesObjectsAndHandles)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    uint16_t status = 0;
    // The segment depends on both points, and it is selected and the sketch named below, so that
    // freeing meets parents, a selection and a name together.
    SketchObject* s = CreateObject(2, nullptr, HandleList({a, b}), 0, true, true, &status);
    SelAdd(s);
    // Copied out first, because the objects cannot be read once the sketch is freed.
    uint32_t handles[] = {a->handle, b->handle, s->handle};
    ASSERT_EQ(SkSetName(sketch, "Page 1"), 0);
    SkFree(sketch);
    for (uint32_t h : handles)
        EXPECT_EQ(ObjFromHandle(h), nullptr);
    sketch = SkCreate(0, nullptr);  // for the fixture's tear-down
    SetCurrentSketch(sketch, nullptr);
}

TEST_F(SketchTest, NameIsCopiedAndCleared)
{
    char text[] = "Tool";
    EXPECT_EQ(SkSetName(sketch, text), 0);
    // Changing the caller's buffer must not reach the sketch, which keeps its own copy.
    text[0] = 'X';
    EXPECT_STREQ(sketch->name, "Tool");
    EXPECT_EQ(SkSetName(sketch, nullptr), 0);
    EXPECT_EQ(sketch->name, nullptr);
    FailHeapScope heap;
    // Makes the next allocation fail. The name was null before the call, and the failed call must
    // leave it null.
    heap.Arm(1);
    EXPECT_EQ(SkSetName(sketch, "Page"), kStatusNoMemory);
    EXPECT_EQ(sketch->name, nullptr);
}

TEST_F(SketchTest, InvalidatingNothingCoversTheUsualPlane)
{
    SkInvalidateRect(nullptr);
    EXPECT_TRUE(SameRect(sketch->dirty, -20000, -20000, 20000, 20000));
    sketch->dirty = {0, 0, 10, 10};
    IntRect more = {5, -5, 20, 8};
    SkInvalidateRect(&more);
    // The result is the union of both rectangles: left 0 and bottom 10 come from the old one, top
    // -5 and right 20 from the new one.
    EXPECT_TRUE(SameRect(sketch->dirty, 0, -5, 20, 10));
}

TEST_F(SketchTest, InvalidatingAnObjectNeedsItDefinedAndShown)
{
    SketchObject* a = Point();
    a->bounds = {1, 2, 3, 4};
    // Starts from the empty rectangle, so the first call must leave it untouched and the second
    // must yield exactly the object's bounds.
    sketch->dirty = {32767, 32767, -32768, -32768};
    SkInvalidateObject(a);
    EXPECT_EQ(sketch->dirty.left, 32767);
    a->defined = 1;
    SkInvalidateObject(a);
    EXPECT_TRUE(SameRect(sketch->dirty, 1, 2, 3, 4));
}

TEST_F(SketchTest, ViewPositionKey)
{
    sketch->window = {150, 250, 400, 500};
    // The expectations fit whole hundreds of left and top, cut towards zero and combined by
    // exclusive or: 150 and 250 give 1 ^ 2 = 3, while -149 and 20 give -1 ^ 0.
    EXPECT_EQ(SkViewPositionKey(sketch), 3);
    sketch->window = {-149, 20, 0, 0};
    EXPECT_EQ(SkViewPositionKey(sketch), 0 ^ -1);
}

TEST_F(SketchTest, ExtentTakesDefinedShownAndSelectedObjects)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* c = Point();
    SketchObject* s = Make(2, {a, b});
    a->bounds = {0, 0, 10, 10};
    b->bounds = {100, 100, 110, 110};
    c->bounds = {-50, -50, -40, -40};
    s->bounds = {0, 0, 110, 110};
    *ObjOuterBox(s) = {-5, -5, 200, 200};
    for (SketchObject* o : {a, b, c, s})
        o->defined = 1;
    // Hidden, c must drop out of the extent; otherwise left and top would be -50.
    SetObjectHidden(c, kVisHiddenByUser, false);
    IntRect extent;
    SkExtent(false, false, false, &extent);
    EXPECT_TRUE(SameRect(extent, 0, 0, 110, 110));
    // The second flag takes outer boxes instead of plain bounds, so the segment's box of -5 to 200
    // decides the result.
    SkExtent(false, true, false, &extent);
    EXPECT_TRUE(SameRect(extent, -5, -5, 200, 200));
    // Only b is selected, so the extent shrinks to its box even though the segment built on it
    // reaches further.
    SelAdd(b);
    SkExtentSelected(&extent, true, false);
    EXPECT_TRUE(SameRect(extent, 100, 100, 110, 110));
    // A page area differing from the last view makes the first update start the timer; the second
    // finds no difference.
    sketch->pageRect = extent;
    SkUpdateViewRect(false);
    EXPECT_EQ(gFakePlatform.viewTimerCalls, 1);
    SkUpdateViewRect(false);
    EXPECT_EQ(gFakePlatform.viewTimerCalls, 1);  // unchanged: no timer
}

TEST_F(SketchTest, ResetViewErasesTraces)
{
    ActivateSketch();
    sketch->traceRect = {0, 0, 50, 50};
    // Any address works as owner, since the fake only records it for comparison.
    sketch->viewOwner = &gFakePlatform;
    gCmdDirtyMask = 0;
    SkResetView(sketch);
    EXPECT_EQ(gFakePlatform.eraseTraceCalls, 1);
    EXPECT_EQ(gFakePlatform.lastViewOwner, &gFakePlatform);
    EXPECT_TRUE(SameRect(sketch->traceRect, 32767, 32767, -32768, -32768));
    // Only bucket 13 may be marked. The mask was zeroed after activation, which marks buckets
    // itself.
    EXPECT_EQ(gCmdDirtyMask, 1 << 13);
    EXPECT_EQ(gCurrentSketch, sketch);
}

TEST_F(SketchTest, NewTextGoesBelowTheNewestTextInTheWindow)
{
    IntPoint spot;
    PlaceNewTextObject(&spot, kClassText);
    EXPECT_EQ(spot.x, 10);  // no view: the offsets
    EXPECT_EQ(spot.y, 5);
    gFakePlatform.hasView = true;
    gFakePlatform.viewRect = {100, 200, 500, 500};
    PlaceNewTextObject(&spot, kClassText);
    // The offsets 10 and 5 now count from the view's corner at (100, 200).
    EXPECT_EQ(spot.x, 110);
    EXPECT_EQ(spot.y, 205);
    CreationRecord record = {0, 0, 0, kClassText, 1, 19, 0};
    uint16_t status = 0;
    SketchObject* caption = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
    // Occupies the very spot found above, so the next text moves to one below its bottom: 220 + 1
    // = 221.
    caption->bounds = {110, 205, 170, 220};
    PlaceNewTextObject(&spot, kClassText);
    EXPECT_EQ(spot.x, 110);
    EXPECT_EQ(spot.y, 221);
    PlaceNewTextObject(&spot, kClassButton);
    EXPECT_EQ(spot.x, 110);
    EXPECT_EQ(spot.y, 223);  // the caption blocks the corner; buttons keep a gap of 3
}

}  // namespace
