/*
 * Exercises queries on single sketch objects, the construction table and the routines that move
 * object data between memory and storage. Tests build small graphs through the shared fixture,
 * change one field or global, and read the answer back. The transfer tests fill a context with an
 * operation, a source and a destination; the mode of each side decides whether its base or its
 * cursor is used. Several tests set record fields directly, so they depend on the order in which
 * creation and recomputation write those fields.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/data/classes.h"
#include "core/data/constructions.h"
#include "core/geometry/transform.h"
#include "core/model/object_query.h"
#include "core/model/walk.h"
#include "graph_fixture.h"
#include "core/model/constructions.h"

namespace {

class Queries : public GraphTest {
protected:
    void TearDown() override
    {
        // The mode is a global and outlives the test, so it returns to 0 before the base class
        // takes the graph apart.
        gTextUpdateMode = 0;
        GraphTest::TearDown();
    }
};

TEST_F(Queries, ValueDependentsFollowHiddenCaptions)
{
    SketchObject* p = Point();
    EXPECT_FALSE(ObjHasValueDependents(p));
    SketchObject* caption = Make(kRowMergedText, {p});
    ASSERT_EQ(caption->objClass, kClassText);
    EXPECT_TRUE(ObjHasValueDependents(p));
    // With its only caption hidden the point has no shown value left, so the answer turns false
    // although the caption still exists.
    SetObjectHidden(caption, kVisHiddenByUser, false);
    EXPECT_FALSE(ObjHasValueDependents(p));
    Make(kRowMergedText, {caption});
    EXPECT_TRUE(ObjHasValueDependents(p));  // through the hidden caption's own shown caption
    // A segment is a dependent without text; adding it must not disturb the answer that the
    // captions already give.
    Make(kRowSegment, {p, Point()});
    EXPECT_TRUE(ObjHasValueDependents(p));
}

struct SkipCase {
    int32_t mode;
    bool shown;
    bool showsValue;
    bool skips;
};

TEST_F(Queries, TextSkippingByUpdateMode)
{
    // Mode 0 skips a point only if it is hidden and no caption shows its value. Mode 1 also skips
    // a shown point, unless a caption needs it. In the rows for modes 2 and 3 the caption no
    // longer prevents skipping.
    const SkipCase cases[] = {
        {0, true, false, false}, {0, true, true, false}, {0, false, false, true}, {0, false, true, false},
        {1, true, false, true},  {1, true, true, false}, {2, true, true, true},   {3, false, true, true},
    };
    for (const SkipCase& c : cases) {
        // A new point for each row keeps captions and hiding from earlier rows out of the result.
        SketchObject* p = Point();
        if (c.showsValue)
            Make(kRowMergedText, {p});
        if (!c.shown)
            SetObjectHidden(p, kVisHiddenByUser, false);
        // Set only after the objects exist, so that they are built and hidden in mode 0 and the
        // query alone sees the mode under test.
        gTextUpdateMode = c.mode;
        EXPECT_EQ(ObjCanSkipText(p), c.skips) << c.mode << c.shown << c.showsValue;
        gTextUpdateMode = 0;
    }
}

TEST_F(Queries, GivenKindOfAnEditedTool)
{
    SketchObject* p = Point();
    EXPECT_EQ(ObjGivenKind(p), 4);
    sketch->givens = static_cast<ToolGiven*>(MemAlloc(sizeof(ToolGiven), kMemZero));
    ASSERT_NE(sketch->givens, nullptr);
    // The entry's kind, 7, replaces the point's own 4 as soon as givenIndex refers to it.
    sketch->givens[0] = ToolGiven{p, 7};
    sketch->givenCount = 1;
    p->givenIndex = 0;
    EXPECT_EQ(ObjGivenKind(p), 7);
    EXPECT_TRUE(ObjIsEditedGiven(p));
    // With givenCount 1 the only valid index is 0. Index 1 lies just past the array, so the query
    // must not read it and falls back to the point's own kind.
    p->givenIndex = 1;
    EXPECT_EQ(ObjGivenKind(p), 4);
}

TEST_F(Queries, ReverseChainAndIntersectability)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b});
    // The links are set by hand as a, b, s, with null as the end that the reversal needs to stop
    // at.
    a->chain = b;
    b->chain = s;
    s->chain = nullptr;
    SketchObject* head = a;
    // The head is passed by address because the old last object becomes the new first one; a
    // caller holding only a would see a chain of one.
    ObjReverseChain(&head);
    EXPECT_EQ(head, s);
    EXPECT_EQ(s->chain, b);
    EXPECT_EQ(b->chain, a);
    EXPECT_EQ(a->chain, nullptr);
    EXPECT_FALSE(ObjCanIntersect(a));
    EXPECT_TRUE(ObjCanIntersect(s));
}

TEST_F(Queries, TextObjectsTakeTheClassColourInTheirStyle)
{
    // Must be set before the caption is made, since the style takes the colour during creation.
    sketch->prefs.colors[9] = 0x030201;
    SketchObject* caption = Make(kRowMergedText, {Point()});
    // Each channel is stored one higher than in the colour: red 0x01 gives 2, green 0x02 gives 3,
    // blue 0x03 gives 4. That leaves 0 free to mean that the colour is inherited.
    EXPECT_EQ(caption->detail->style.red, 2);
    EXPECT_EQ(caption->detail->style.green, 3);
    EXPECT_EQ(caption->detail->style.blue, 4);
    SketchObject* p = Point();
    EXPECT_EQ(p->detail->style.red, 0);  // a label style keeps inheriting its colour
}

TEST_F(Queries, RecomputingAButtonChangesNothing)
{
    EXPECT_EQ(ConstructionRow(kRowButton).compute, NoCompute);
    EXPECT_EQ(ConstructionRow(0).compute, FreeCompute);
    SketchObject* button = Make(kRowButton, {Point()});
    ASSERT_EQ(button->objClass, kClassButton);
    // Arbitrary bounds, so that any geometry computed for the button would show. The recompute is
    // still counted and leaves the button defined.
    button->bounds = {1, 2, 3, 4};
    RecomputeObject(button, nullptr, true);
    EXPECT_EQ(button->defined, 1);
    EXPECT_EQ(button->bounds.right, 3);
    EXPECT_EQ(button->recomputeCount, 1);
}

TEST_F(Queries, TextLikeRecordsAreTheirBounds)
{
    // The values are, in order, row, traced, visibility, class, line style, kind and colour. Row 0
    // needs no parents, hence the null and zero arguments in the creation call.
    CreationRecord record = {0, 0, 0, kClassText, 1, 19, 0};
    uint16_t status = 0;
    SketchObject* caption = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
    EXPECT_EQ(ObjRecordSize(caption), 8);
    CreationRecord ruleRecord = {0, 0, 0, kClassIterationRule, 1, 51, 0};
    SketchObject* rule = CreateObjectWithStyle(ruleRecord, nullptr, 0, 0, nullptr, &status, false);
    EXPECT_EQ(ObjRecordSize(rule), 0);  // a class without a record

    caption->bounds = {-3, 4, 300, -2};
    uint8_t stored[8] = {};
    TransferContext out{};
    out.operation = kTransferMove;
    out.source.mode = kTransferObject;
    // The object side is given by the address of the whole object, not of its bounds; the transfer
    // finds the field itself. The stored side uses a cursor and a length instead.
    out.source.base = reinterpret_cast<uint8_t*>(caption);
    out.destination.mode = kTransferStored;
    out.destination.cursor = stored;
    out.destination.length = sizeof stored;
    ASSERT_EQ(BoxRecordTransfer(&out), 0);
    // Left, top, right and bottom as signed 16-bit values, low byte first: -3 is FD FF, 300 is
    // 0x012C and so 2C 01, -2 is FE FF. A bottom above the top is stored as it stands.
    const uint8_t expected[8] = {0xFD, 0xFF, 4, 0, 0x2C, 1, 0xFE, 0xFF};
    EXPECT_EQ(std::memcmp(stored, expected, 8), 0);

    // Cleared so that the values checked at the end can only come from the stored bytes.
    caption->bounds = {};
    TransferContext in{};
    in.operation = kTransferMove;
    in.source.mode = kTransferStored;
    in.source.cursor = stored;
    in.source.length = sizeof stored;
    in.destination.mode = kTransferObject;
    in.destination.base = reinterpret_cast<uint8_t*>(caption);
    ASSERT_EQ(BoxRecordTransfer(&in), 0);
    EXPECT_EQ(caption->bounds.left, -3);
    EXPECT_EQ(caption->bounds.right, 300);
    EXPECT_EQ(caption->bounds.bottom, -2);
}

TEST_F(Queries, RealParameterBlocksRoundTripThroughAnImage)
{
    ListHandle params = RealsList({1.5, -2.0});
    // Two reals of 8 bytes take 16; the other 4 bytes are the rest of what the stream writes for
    // this list.
    uint8_t image[4 + 16] = {};
    TransferContext save{};
    save.operation = kTransferMove;
    save.source.mode = kTransferObject;
    save.source.row = 71;
    save.source.params = params;
    save.destination.mode = kTransferImage;
    save.destination.cursor = image;
    save.destination.length = sizeof image;
    ASSERT_EQ(ConstructionRow(71).streamParams(&save), 0);
    TransferContext restore{};
    restore.operation = kTransferMove;
    restore.source.mode = kTransferImage;
    restore.source.cursor = image;
    restore.source.length = sizeof image;
    // No list is supplied here. The stream creates one and leaves it in destination.params, so the
    // test has two lists to free.
    restore.destination.mode = kTransferObject;
    ASSERT_EQ(ConstructionRow(71).streamParams(&restore), 0);
    EXPECT_TRUE(ListEqual(params, restore.destination.params, false, nullptr));
    ListFree(&params);
    ListFree(&restore.destination.params);
}

TEST_F(Queries, ParameterStreamsOfTheRows)
{
    for (int32_t row = 56; row <= 61; ++row)
        EXPECT_EQ(ConstructionRow(row).streamParams, RealParamsStream8) << row;
    EXPECT_EQ(ConstructionRow(71).streamParams, RealParamsStream16);
    EXPECT_EQ(ConstructionRow(72).streamParams, RealParamsStream16);
    const int32_t transformRows[] = {21, 22, 23, 25, 26, 27, 28, 31, 34};
    for (int32_t row : transformRows)
        EXPECT_NE(ConstructionRow(row).streamParams, nullptr) << row;
    // Rows without a stream hold a null pointer, so code that calls through the table has to test
    // it first.
    EXPECT_EQ(ConstructionRow(2).streamParams, nullptr);
    EXPECT_EQ(ConstructionRow(20).streamParams, nullptr);
}

TEST_F(Queries, TextImagesMoveTheirBoxToTheMappedCentre)
{
    CreationRecord record = {0, 0, 0, kClassText, 1, 19, 0};
    uint16_t status = 0;
    SketchObject* caption = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
    SketchObject* image = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
    caption->bounds = {0, 0, 21, 10};
    // The image starts far away but has the caption's size; its old position must not affect where
    // the first move puts it.
    image->bounds = {100, 100, 121, 110};
    XformParams shift{};
    shift.dx = 10;
    shift.dy = -5.25;
    ASSERT_EQ(ClassRow(kClassText).transform, MoveBoxTransform);
    EXPECT_EQ(MoveBoxTransform(caption, image, &shift, XformTranslate), 1);
    EXPECT_EQ(image->bounds.left, 10);  // centre (10.5, 5) goes to (20.5, -0.25)
    EXPECT_EQ(image->bounds.top, -5);
    EXPECT_EQ(image->bounds.right, 31);
    EXPECT_EQ(image->bounds.bottom, 5);
    // The limit applies to the step from the image's present box, not from the caption's. The
    // image stands at 10 after the first move, so it ends at 10 + 30000 = 30010.
    shift.dx = 1e9;
    MoveBoxTransform(caption, image, &shift, XformTranslate);
    EXPECT_EQ(image->bounds.left, 30010);  // the shift is held at 30000
}

// Field copier handed to the exchange. It copies exactly four bytes in either direction and
// ignores the flag and the side, so both buffers must hold at least four.
StatusCode CopyFour(void* destination, const void* source, bool, const TransferSide*)
{
    std::memcpy(destination, source, 4);
    return kStatusOk;
}

TEST_F(Queries, ExtensionFieldsMoveByDirection)
{
    SketchObject* p = Point();
    p->color = 0x01020304;
    const uintptr_t offset = offsetof(SketchObject, color);
    uint8_t stored[4] = {};
    TransferContext size{};
    size.operation = kTransferSize;
    size.destination.mode = kTransferStored;
    // The 4 is the field's stored size and the 8 its size in memory. A size request copies nothing
    // and picks one of them by the destination's mode.
    EXPECT_EQ(ObjIoExchange(&size, offset, 4, 8, CopyFour), 0);
    EXPECT_EQ(size.destination.length, 4u);
    size.destination.mode = kTransferObject;
    ObjIoExchange(&size, offset, 4, 8, CopyFour);
    EXPECT_EQ(size.destination.length, 8u);

    TransferContext out{};
    out.operation = kTransferMove;
    out.source.mode = kTransferObject;
    out.source.base = reinterpret_cast<uint8_t*>(p);
    out.destination.mode = kTransferStored;
    out.destination.cursor = stored;
    out.destination.length = 4;
    ASSERT_EQ(ObjIoExchange(&out, offset, 4, 4, CopyFour), 0);
    // The copier keeps the host's byte order, so on a little-endian machine the low byte of
    // 0x01020304 comes first.
    EXPECT_EQ(stored[0], 4);

    uint32_t into = 0;
    TransferContext in{};
    in.operation = kTransferMove;
    in.source.mode = kTransferStored;
    in.source.cursor = stored;
    in.source.length = 3;  // one byte short
    in.destination.mode = kTransferObject;
    // A plain integer serves as the object: with offset 0 the base is already the address of the
    // field.
    in.destination.base = reinterpret_cast<uint8_t*>(&into);
    EXPECT_EQ(ObjIoExchange(&in, 0, 4, 4, CopyFour), kStatusMalformed);
    // The refused move must have left the cursor where it was, because the retry changes only the
    // length and still expects the full value.
    in.source.length = 4;
    ASSERT_EQ(ObjIoExchange(&in, 0, 4, 4, CopyFour), 0);
    EXPECT_EQ(into, 0x01020304u);
    in.operation = kTransferExchange;
    EXPECT_NE(ObjIoExchange(&in, 0, 4, 4, CopyFour), 0);
}

}  // namespace
