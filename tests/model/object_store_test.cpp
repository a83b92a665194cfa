#include <gtest/gtest.h>

#include <cstdint>

#include "core/model/classes.h"
#include "graph_fixture.h"
#include "core/model/constructions.h"

namespace {


class ObjectStoreTest : public GraphTest {};

ptrdiff_t Distance(const void* from, const void* to)
{
    return reinterpret_cast<const char*>(to) - reinterpret_cast<const char*>(from);
}

// Records lie on 8-byte boundaries.
ptrdiff_t RecordBytes(int32_t objClass)
{
    return (kClassTable[objClass].recordSize + 7) / 8 * 8;
}

// A drag walks the constructed objects only: free points made between them
// do not stand between their records.
TEST_F(ObjectStoreTest, ConstructedRecordsFollowEachOtherPastFreeOnes)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* first = Make(kRowSegment, {a, b});
    SketchObject* c = Point();
    SketchObject* second = Make(kRowSegment, {a, c});
    ASSERT_TRUE(a && b && c && first && second);
    EXPECT_EQ(Distance(first, second), RecordBytes(kClassStraight));
    EXPECT_EQ(Distance(b, c), RecordBytes(kClassPoint));
}

// A deleted object's record is the next one its class gets, and it comes
// back cleared; new space for constructed objects goes on after the last
// record cut for one.
TEST_F(ObjectStoreTest, AFreedRecordServesTheNextObjectOfItsClass)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* c = Point();
    SketchObject* segment = Make(kRowSegment, {a, b});
    ASSERT_TRUE(a && b && c && segment);
    SketchObject* const freed = c;
    DeleteObject(c, true, true);
    SketchObject* again = Point();
    EXPECT_EQ(again, freed);
    EXPECT_EQ(again->children, 0U);
    EXPECT_EQ(ObjFromHandle(again->handle), again);
    SketchObject* const cut = segment;
    DeleteObject(segment, true, true);
    EXPECT_EQ(Make(kRowSegment, {b, a}), cut);
    EXPECT_EQ(Distance(cut, Make(kRowSegment, {a, again})), RecordBytes(kClassStraight));
}

// Each record's detail lies apart, next to the detail of the record cut
// before it, and goes and comes back with its record, cleared.
TEST_F(ObjectStoreTest, ADetailGoesAndComesBackWithItsRecord)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Distance(a->detail, b->detail), static_cast<ptrdiff_t>((sizeof(ObjectDetail) + 7) / 8 * 8));
    ObjectDetail* const freed = b->detail;
    b->detail->markFlags = 5;
    DeleteObject(b, true, true);
    SketchObject* again = Point();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->detail, freed);
    EXPECT_EQ(again->detail->markFlags, 0);
}

}  // namespace
