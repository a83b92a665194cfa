/*
 * Checks that a sketch written as a stream of records reads back the same, and that cut, damaged
 * or unknown records end in the expected status. Streams come from two sources: Write saves a
 * sketch built in page, while Records and the body helpers put one together by hand so that single
 * fields can be wrong. Both go through Read, which replaces the sketch in read and returns the
 * status. A failure has to leave read null, whereas a mere notice has to leave the objects that
 * could be read. The options passed to Read must suit the form that was written, level 4 or the
 * handheld level 1.
 */
#include "core/files/sketch_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/file_util.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/text/font_records.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/files/object_records.h"
#include "core/files/version_records.h"
#include "core/geometry/point.h"
#include "core/model/document.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/values/measurements.h"
#include "../text/caption_fixture.h"
#include "core/text/markup.h"
#include "core/model/styles.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "fail_heap.h"
#include "fake_long_operation.h"
#include "fake_platform.h"
#include "every_row_sketch.h"

namespace {

// Page and tool have separate contexts because damage is treated differently: a page cut short
// keeps the objects read so far, while a cut tool is refused. The handheld tests use both levels
// at 1 instead of 4.
constexpr SaveOptions kPageValues = {.context = kContextPage, .sectionLevel = 4, .formatLevel = 4};
constexpr SaveOptions kToolValues = {.context = kContextTool, .sectionLevel = 4, .formatLevel = 4};

// Records appended as a stream holds them.
struct Records {
    std::vector<uint8_t> bytes;

    // The length in the head counts the body alone, so the next record is 8 + length bytes further
    // on; a body of 16 bytes takes 24 in the stream. Nothing checks that a body suits its id,
    // which lets the tests add records that are too short or unknown.
    Records& Add(uint32_t id, const std::vector<uint8_t>& body = {})
    {
        uint8_t head[8];
        StreamPutU32(head, static_cast<uint32_t>(body.size()));
        StreamPutU32(head + 4, id);
        bytes.insert(bytes.end(), head, head + 8);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return *this;
    }
};

// Splits each word low byte first by hand, whatever the byte order of the machine: 0x8123 becomes
// 0x23, 0x81.
std::vector<uint8_t> Words16(std::initializer_list<uint16_t> words)
{
    std::vector<uint8_t> body;
    for (uint16_t w : words) {
        body.push_back(static_cast<uint8_t>(w));
        body.push_back(static_cast<uint8_t>(w >> 8));
    }
    return body;
}

// Keeps the same low-first order with shifts of 0, 8, 16 and 24 bits, so 2 becomes 2, 0, 0, 0.
std::vector<uint8_t> Words32(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> body;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return body;
}

// Fills the fields the tests look at and leaves the rest zero: the page id at byte 8, the two
// units at 16 and 18 and the object count at 24. The count has to match the number of 2000 records
// that follow, unless a mismatch is what the test is after.
std::vector<uint8_t> SketchHeader(uint32_t count, uint16_t angle = 0, uint16_t distance = 0)
{
    std::vector<uint8_t> body(kSketchHeaderSize, 0);
    StreamPutU16(body.data() + 8, 0x8123);
    StreamPutU16(body.data() + 16, angle);
    StreamPutU16(body.data() + 18, distance);
    StreamPutU32(body.data() + 24, count);
    return body;
}

// A row is an index into the table, while the stream carries the code stored there, so the two
// must not be mixed up. The index is not checked.
uint16_t RowCode(int32_t row)
{
    return static_cast<uint16_t>(kConstructionTable[row].fileCode);
}

uint16_t KindCode(int32_t kind)
{
    return static_cast<uint16_t>(kKindTable[kind].fileCode);
}

// Six words and four bytes make the 16-byte body of a 2000 record. Row, class and kind are
// separate arguments so that a test can let them disagree, as the length and iteration rule cases
// do with the class.
std::vector<uint8_t> ObjectHeader(int32_t row, int32_t objClass, int32_t kind)
{
    std::vector<uint8_t> body = Words16({RowCode(row), 0, 0, static_cast<uint16_t>(objClass), KindCode(kind), 0});
    body.insert(body.end(), {0x10, 0x20, 0x30, 0});
    return body;
}

std::vector<uint8_t> PointBody(double x, double y)
{
    std::vector<uint8_t> body(16);
    const double xy[2] = {x, y};
    PutReals(body.data(), xy, 2);
    return body;
}

// Both kinds are taken from the table, so headers built with them agree with their row.
const int32_t kPointKind = kConstructionTable[0].resultKind;
const int32_t kSegmentKind = kConstructionTable[kRowSegment].resultKind;

// Appends one whole object: header, coordinates in 2201 and end record 2007. A free point has no
// parents, so there is no 2002. An object's number is its place among the 2000 records, counted
// from 1, and later objects name it as a parent by that number.
Records& FreePoint(Records& r, double x, double y)
{
    return r.Add(2000, ObjectHeader(0, kClassPoint, kPointKind)).Add(2201, PointBody(x, y)).Add(2007);
}

// The 2002 body is the parent count followed by the parents' numbers, so a = 1 and b = 2 give 2,
// 1, 2. The numbers go in unchecked, which lets a test name a parent that is zero, out of range or
// not there yet.
Records& Segment(Records& r, uint32_t a, uint32_t b)
{
    return r.Add(2000, ObjectHeader(kRowSegment, kClassStraight, kSegmentKind))
        .Add(2002, Words32({2, a, b}))
        .Add(2007);
}

// Owns two sketches: page, which a test fills and writes, and read, the result of the latest Read.
// TearDown frees both, so a test that takes one away must leave null in its place and free it
// itself.
class SketchStreamTest : public CoreFixture {
protected:
    // The fakes are global, so they are reset here; otherwise a poll handler or a platform setting
    // could carry over from one test to the next.
    void SetUp() override
    {
        CoreFixture::SetUp();
        FakePlatformReset();
        gFakeLongOperation = {};
        page = SkCreate(0, nullptr);
        ASSERT_NE(page, nullptr);
    }

    // The long operation is cleared here too, because a test that stops at a failed ASSERT does
    // not reach its own line resetting onPoll.
    void TearDown() override
    {
        gFakeLongOperation = {};
        SkFree(page);
        SkFree(read);
    }

    // A wrong status is reported without stopping, and the bytes are returned whatever it was, so
    // a caller that expects kStatusLeftOut still has a stream to examine.
    std::vector<uint8_t> Write(Sketch* sketch, bool isPage, bool handheld, StatusCode expected = kStatusOk)
    {
        StatusCode status = kStatusOk;
        std::vector<uint8_t> bytes = BuilderWriteSketch(sketch, isPage, handheld, &status);
        EXPECT_EQ(status, expected);
        return bytes;
    }

    // Frees the previous result first, so one test can read many times, but pointers into the old
    // sketch are dead after each call. Setting read to null matters as well, since the tests for
    // failure expect to find it null afterwards.
    StatusCode Read(const std::vector<uint8_t>& bytes, const SaveOptions& values)
    {
        SkFree(read);
        read = nullptr;
        StreamHandle stream = 0;
        EXPECT_EQ(StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream), kStatusOk);
        const StatusCode status = SkFileRead(stream, &read, nullptr, nullptr, false, values, nullptr);
        StreamFreeMemory(stream);
        return status;
    }

    // Follows the next links instead of a stored count, so it also shows that the objects were
    // chained up.
    int32_t ObjectCount(const Sketch* sketch) const
    {
        int32_t n = 0;
        for (const SketchObject* o = sketch->firstObject; o; o = o->next)
            ++n;
        return n;
    }

    // The ids of the records in bytes, in order.
    static std::vector<uint32_t> Ids(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint32_t> ids;
        // Steps by 8 plus the stored length and stops once fewer than 8 bytes are left. One wrong
        // length would throw off the ids after it, so the stream has to be well framed.
        for (size_t at = 0; at + 8 <= bytes.size(); at += 8 + StreamGetU32(bytes.data() + at))
            ids.push_back(StreamGetU32(bytes.data() + at + 4));
        return ids;
    }

    Sketch* page = nullptr;
    Sketch* read = nullptr;
};

TEST_F(SketchStreamTest, EmptyPageWritesItsSketchRecordsAndReadsBackEmpty)
{
    const std::vector<uint8_t> bytes = Write(page, true, false);
    const std::vector<uint32_t> ids = Ids(bytes);
    // The lines below index up to ids[22], so at least 23 records must exist before going on.
    ASSERT_GT(ids.size(), 22u);
    EXPECT_EQ(ids[0], kRecordPageHeader);
    for (uint32_t c = 0; c < 18; ++c)
        EXPECT_EQ(ids[1 + c], 2400 + c);
    EXPECT_EQ(ids[19], 2399u);
    EXPECT_EQ(ids[20], 9004u);
    EXPECT_EQ(ids[21], 9008u);
    EXPECT_GE(ids[22], 10002u);
    EXPECT_EQ(ids.back(), kRecordPageEnd);
    // Skips the 8-byte record head to reach the object count at byte 24 of the header body.
    EXPECT_EQ(StreamGetU32(bytes.data() + 8 + 24), 0u);
    // 36 bytes cover the page header record, and 19 * 14 cover the counter records 2400 to 2417
    // and 2399, each with 8 bytes of head and 6 of body. With the two further steps of 8 the text
    // begins at 36 + 8 + 266 + 8 = 318, and it is taken up to its NUL.
    const std::string text(reinterpret_cast<const char*>(bytes.data()) + 36 + 8 + 19 * 14 + 8);
    EXPECT_EQ(text, "VRK4_W_0498/Jan 29 2002");
    ASSERT_EQ(Read(bytes, kPageValues), kStatusOk);
    EXPECT_EQ(read->firstObject, nullptr);
}

TEST_F(SketchStreamTest, UnitsOutOfRangeReadAsRadiansAndCentimetres)
{
    Records r;
    // A header and an end record are enough for a readable page. Both units are given as 7, yet
    // they fall back to different values: 0 for the angle and 1 for the distance.
    r.Add(1000, SketchHeader(0, 7, 7)).Add(1001);
    ASSERT_EQ(Read(r.bytes, kPageValues), kStatusOk);
    EXPECT_EQ(read->prefs.angleUnit, 0);
    EXPECT_EQ(read->prefs.distanceUnit, 1);
    EXPECT_EQ(read->pageId, 0x8123);
}

TEST_F(SketchStreamTest, PageCutAfterItsThirdObjectKeepsThreeWithNotice9)
{
    {
        SketchScope scope(page);
        BuilderPoints(5);
    }
    const std::vector<uint8_t> bytes = Write(page, true, false);
    size_t cut = 0;
    int headers = 0;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8 + StreamGetU32(bytes.data() + at)) {
        // Stops at the head of the fourth object, so the cut falls between two records and the
        // three objects before it are whole.
        if (StreamGetU32(bytes.data() + at + 4) == 2000 && ++headers == 4) {
            cut = at;
            break;
        }
    }
    ASSERT_GT(cut, 0u);
    EXPECT_EQ(Read({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)}, kPageValues),
              kStatusNotRecognised);
    // The status is a notice and not a failure, so the partly read page must still be handed over.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ObjectCount(read), 3);
}

// A header that announces more objects than the bytes left could hold is
// the same cut: what was read stays.
TEST_F(SketchStreamTest, PageAnnouncingMoreObjectsThanItHoldsKeepsWhatWasRead)
{
    {
        SketchScope scope(page);
        BuilderPoints(5);
    }
    std::vector<uint8_t> bytes = Write(page, true, false);
    // Overwrites the object count in the finished stream, so that 100 objects are announced while
    // five follow.
    StreamPutU32(bytes.data() + 8 + 24, 100);
    std::vector<size_t> headers;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8 + StreamGetU32(bytes.data() + at))
        if (StreamGetU32(bytes.data() + at + 4) == 2000)
            headers.push_back(at);
    ASSERT_EQ(headers.size(), 5u);
    const struct {
        size_t cut;
        StatusCode expected;
        int32_t objects;
    } cases[] = {
        {headers[3], kStatusNotRecognised, 3},
        {bytes.size(), kStatusNotRecognised, 5},  // the end record where a sixth object should be
        {headers[0], kStatusSectionSkipped, 0},
    };
    // The cuts leave three objects, five and none. With none the status is a different one, but an
    // empty page still comes back.
    for (const auto& c : cases) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.cut));
        // The end record is a bare head without a body, hence 8 bytes.
        if (c.cut == bytes.size())
            cut.resize(cut.size() - 8);  // without its end record
        EXPECT_EQ(Read(cut, kPageValues), c.expected) << c.cut;
        ASSERT_NE(read, nullptr) << c.cut;
        EXPECT_EQ(ObjectCount(read), c.objects) << c.cut;
    }
}

// A style index past the style table inherits everything, but a style of no
// font cannot be saved: the object takes the first installed font it draws with.
TEST_F(SketchStreamTest, StyleIndexPastTheTableReadsBackTheSameAfterSaving)
{
    // Twelve words come before the text. The first is the label state and the last the number of
    // characters without the NUL, here 1 for "A".
    std::vector<uint8_t> label = Words16({7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    label.insert(label.end(), {'A', 0});
    Records r;
    // The stream holds no style records, so index 40 in the 2008 record points past the table.
    r.Add(1000, SketchHeader(1))
        .Add(2000, ObjectHeader(0, kClassPoint, kPointKind))
        .Add(2005, label)
        .Add(2008, Words16({40}))
        .Add(2201, PointBody(1, 2))
        .Add(2007)
        .Add(1001);
    ASSERT_EQ(Read(r.bytes, kPageValues), kStatusOk);
    ASSERT_NE(read->firstObject, nullptr);
    const TextStyle first = ObjGetTextStyle(read->firstObject);
    EXPECT_EQ(first.font, 1);
    EXPECT_EQ(first.size, 0);
    Sketch* once = read;
    // Takes the sketch out of the fixture, since Read frees whatever read points to. From here on
    // the test has to free it itself.
    read = nullptr;
    ASSERT_EQ(Read(Write(once, true, false), kPageValues), kStatusOk);
    const TextStyle again = ObjGetTextStyle(read->firstObject);
    EXPECT_TRUE(TextStyleEqual(again, first));
    SkFree(once);
}

TEST_F(SketchStreamTest, TraceFadingSurvivesSaveAndReopen)
{
    // Both signs are tried, because a field taken as unsigned on the way back would turn -3 into a
    // large positive number.
    for (int32_t fading : {-3, -16, 0, 5, 16}) {
        page->prefs.traceFading = fading;
        ASSERT_EQ(Read(Write(page, true, false), kPageValues), kStatusOk);
        EXPECT_EQ(read->prefs.traceFading, fading);
    }
}

// The objects count is compared when the status is not a failure; after a failure there is no
// sketch to count. A plain function pointer is enough for build because the lambdas capture
// nothing.
struct StreamCase {
    const char* what;
    void (*build)(Records& r);
    StatusCode expected;
    int32_t objects;
};

// Each builds a page stream over a page header announcing the objects it writes.
TEST_F(SketchStreamTest, DamagedAndUnknownRecordsGiveTheirStatuses)
{
    // In the first four cases the segment is object 3. Parents 0 and 9 lie outside 1 to 3 and
    // spoil the whole page, whereas parent 3 is in range but names the segment itself, which is
    // not there yet, so that one object is dropped.
    const StreamCase cases[] = {
        {"two points and their segment", [](Records& r) { Segment(FreePoint(FreePoint(r, 1, 2), 3, 4), 1, 2); },
         kStatusOk, 3},
        {"parent number 0", [](Records& r) { Segment(FreePoint(FreePoint(r, 1, 2), 3, 4), 0, 2); }, kStatusMalformed,
         0},
        {"parent number past the table", [](Records& r) { Segment(FreePoint(FreePoint(r, 1, 2), 3, 4), 1, 9); },
         kStatusMalformed, 0},
        {"parent not read yet: the object is skipped",
         [](Records& r) { Segment(FreePoint(FreePoint(r, 1, 2), 3, 4), 1, 3); }, kStatusNotRecognised, 2},
        {"unknown construction code skips the object and its child",
         [](Records& r) {
             // Code 999 sits in a header of the usual 16 bytes, so the construction is all that is
             // unknown. The skipped object keeps its number 2; the segment naming 1 and 2 then
             // lacks a parent and is dropped too, which leaves one object.
             FreePoint(r, 1, 2);
             r.Add(2000, Words16({999, 0, 0, 1, KindCode(kPointKind), 0, 0, 0})).Add(2201, PointBody(0, 0)).Add(2007);
             Segment(r, 1, 2);
         },
         kStatusNotRecognised, 1},
        {"label state 9 skips the object",
         [](Records& r) {
             FreePoint(r, 1, 2);
             std::vector<uint8_t> label = Words16({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
             label.insert(label.end(), {'A', 0});
             r.Add(2000, ObjectHeader(0, kClassPoint, kPointKind)).Add(2005, label).Add(2201, PointBody(0, 0)).Add(2007);
         },
         kStatusNotRecognised, 1},
        {"label text without its NUL",
         [](Records& r) {
             // The length word says 2 and two characters follow, so the body ends where the NUL
             // should be. Unlike a bad label state, this costs the whole page, even with a good
             // point after it.
             std::vector<uint8_t> label = Words16({3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2});
             label.insert(label.end(), {'A', 'B'});
             r.Add(2000, ObjectHeader(0, kClassPoint, kPointKind)).Add(2005, label).Add(2201, PointBody(0, 0)).Add(2007);
             FreePoint(r, 1, 2);
         },
         kStatusMalformed, 0},
        {"unknown 8500 before the end record",
         [](Records& r) {
             // The number of the unknown record decides what is reported: 8500 gives kStatusLong,
             // while 9500 in the next case leaves the status at kStatusOk. The object around it is
             // kept both times.
             r.Add(2000, ObjectHeader(0, kClassPoint, kPointKind)).Add(2201, PointBody(0, 0)).Add(8500, {1, 2}).Add(2007);
             FreePoint(r, 1, 2);
         },
         kStatusLong, 2},
        {"unknown 9500 before the end record is skipped silently",
         [](Records& r) {
             r.Add(2000, ObjectHeader(0, kClassPoint, kPointKind)).Add(2201, PointBody(0, 0)).Add(9500).Add(2007);
             FreePoint(r, 1, 2);
         },
         kStatusOk, 2},
        {"selection between objects",
         [](Records& r) {
             FreePoint(r, 1, 2);
             r.Add(9000, Words32({1}));
             FreePoint(r, 3, 4);
         },
         kStatusLong, 2},
        {"object header of 10 bytes", [](Records& r) { r.Add(2000, Words16({0, 0, 0, 1, 4})); }, kStatusMalformed,
         0},
        {"missing end record of an object",
         [](Records& r) {
             // The next 2000 arrives where 2007 is due. It is not taken as the start of a new
             // object; the page is given up.
             r.Add(2000, ObjectHeader(0, kClassPoint, kPointKind)).Add(2201, PointBody(0, 0));
             FreePoint(r, 1, 2);
         },
         kStatusMalformed, 0},
        {"free point without its class data",
         [](Records& r) {
             // Without 2201 the point has no coordinates and is dropped, but its records are well
             // framed, so the second point is still read.
             r.Add(2000, ObjectHeader(0, kClassPoint, kPointKind)).Add(2007);
             FreePoint(r, 1, 2);
         },
         kStatusNotRecognised, 1},
        {"coordinate mark record of 2 bytes",
         [](Records& r) {
             FreePoint(FreePoint(r, 1, 2), 3, 4);
             r.Add(9005, {1, 0});
         },
         kStatusMalformed, 0},
        // The extension goes with the header's class, which the row overrules.
        {"length carrying a coordinate system's extension",
         [](Records& r) {
             Segment(FreePoint(FreePoint(r, 1, 2), 3, 4), 1, 2);
             r.Add(2000, ObjectHeader(kRowLength, kClassCoordSystem, kConstructionTable[kRowLength].resultKind))
                 .Add(2002, Words32({1, 3}))
                 .Add(2300 + kClassCoordSystem, Words16({1}))
                 .Add(2007);
         },
         kStatusMalformed, 0},
        // A rule made without its counts could be saved but never read again.
        {"iteration rule whose header names a point gets no extension",
         [](Records& r) {
             FreePoint(FreePoint(r, 1, 2), 3, 4);
             r.Add(2000, ObjectHeader(kRowIterRule, kClassPoint, kConstructionTable[kRowIterRule].resultKind))
                 .Add(2002, Words32({2, 1, 2}))
                 .Add(2007);
         },
         kStatusMalformed, 0},
        {"label counter record of 4 bytes",
         [](Records& r) {
             FreePoint(r, 1, 2);
             // Two words are 4 bytes, one word short of a counter. Together with the cases below
             // this fixes the rule: 6 bytes is exact, fewer is malformed, and 8 is accepted with
             // kStatusLong.
             r.Add(2401, Words16({3, 1}));
         },
         kStatusMalformed, 0},
        {"shared label counter record of 0 bytes",
         [](Records& r) {
             FreePoint(r, 1, 2);
             r.Add(2399);
         },
         kStatusMalformed, 0},
        {"label counter record of 6 bytes",
         [](Records& r) {
             FreePoint(r, 1, 2);
             r.Add(2401, Words16({3, 1, 0}));
         },
         kStatusOk, 1},
        {"label counter record of 8 bytes",
         [](Records& r) {
             FreePoint(r, 1, 2);
             r.Add(2401, Words16({3, 1, 0, 0}));
         },
         kStatusLong, 1},
        {"parents record of 6 bytes",
         [](Records& r) {
             FreePoint(FreePoint(r, 1, 2), 3, 4);
             // The body holds a count of 1 and then two bytes, half of the four that a parent
             // number takes.
             r.Add(2000, ObjectHeader(kRowSegment, kClassStraight, kSegmentKind)).Add(2002, {1, 0, 0, 0, 1, 0}).Add(2007);
         },
         kStatusMalformed, 0},
    };
    for (const StreamCase& c : cases) {
        // The objects go into a buffer of their own first, because the header comes before them
        // and must state how many there are. Objects that the reader will skip are counted as
        // well: the header announces 2000 records, not survivors.
        Records objects;
        c.build(objects);
        uint32_t count = 0;
        for (uint32_t id : Ids(objects.bytes))
            count += id == 2000;
        Records r;
        r.Add(1000, SketchHeader(count));
        r.bytes.insert(r.bytes.end(), objects.bytes.begin(), objects.bytes.end());
        r.Add(1001);
        EXPECT_EQ(Read(r.bytes, kPageValues), c.expected) << c.what;
        if (!StatusIsFailure(c.expected)) {
            ASSERT_NE(read, nullptr) << c.what;
            EXPECT_EQ(ObjectCount(read), c.objects) << c.what;
        } else {
            EXPECT_EQ(read, nullptr) << c.what;
        }
    }
}

TEST_F(SketchStreamTest, SelectionAndPointsRoundTrip)
{
    {
        SketchScope scope(page);
        BuilderPoints(3);
        SelAdd(page->firstObject->next);
    }
    const std::vector<uint8_t> bytes = Write(page, true, false);
    ASSERT_EQ(Read(bytes, kPageValues), kStatusOk);
    ASSERT_EQ(ObjectCount(read), 3);
    // The selection has to point into the new sketch, at its second object, and not back into
    // page.
    EXPECT_EQ(read->selection, read->firstObject->next);
    EXPECT_EQ(read->firstObject->color, 0x00336699);
    EXPECT_EQ(PointData(read->firstObject->next)->x, 11);
    EXPECT_EQ(read->firstObject->defined, 1);
}

// Caption styles go through the file's style table: equal styles share one
// 1203, and each caption reads back with its own style and text.
TEST_F(SketchStreamTest, CaptionStylesRoundTripThroughTheStyleTable)
{
    {
        SketchScope scope(page);
        for (int16_t size : {int16_t{12}, int16_t{18}, int16_t{12}}) {
            SketchObject* caption = MakeCaption("<T2xab>");
            ASSERT_NE(caption, nullptr);
            TextStyle style = TextData(caption)->style;
            style.size = size;
            // Weight changes together with size, so three captions make two styles: size 12 with
            // weight 1 twice, and size 18 with weight 2 once. Hence two 1203 records, but three
            // 2008 records, one for each caption.
            style.weight = static_cast<int16_t>(size == 18 ? 2 : 1);
            TextSetStyle(caption, style);
            TextObjectFitBox(caption);
        }
    }
    const std::vector<uint8_t> bytes = Write(page, true, false);
    const std::vector<uint32_t> ids = Ids(bytes);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1203u), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2008u), 3);
    ASSERT_EQ(Read(bytes, kPageValues), kStatusOk);
    // Three objects also keep i within sizes[] in the loop below.
    ASSERT_EQ(ObjectCount(read), 3);
    const int16_t sizes[] = {12, 18, 12};
    int i = 0;
    for (SketchObject* o = read->firstObject; o; o = o->next, ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TextData(o)->style.size, sizes[i]);
        EXPECT_EQ(TextData(o)->style.weight, sizes[i] == 18 ? 2 : 1);
        char text[64] = {};
        LayNodeToTemplate(TextData(o)->root, text, nullptr);
        EXPECT_STREQ(text, "<T2xab>");
    }
    // Writing the copy must give the same bytes, which covers fields that the loop does not
    // compare.
    EXPECT_EQ(Write(read, true, false), bytes);
}

std::string Markup(const LayoutNode* root)
{
    // A missing tree gets a text of its own, so the round trip test can tell it from an empty one.
    if (!root)
        return "(none)";
    // The first call has no buffer and supplies the length; the second fills the string made to
    // that size.
    std::string text(LayNodeToTemplate(root, nullptr, nullptr), '\0');
    LayNodeToTemplate(root, text.data(), nullptr);
    return text;
}

// The text of a caption, or a measurement's own name: what the stream carries.
std::string StoredText(const SketchObject* o)
{
    if (o->objClass == kClassText)
        return Markup(TextData(o)->root);
    if (o->objClass == kClassMeasurement)
        return Markup(MeasData(o)->customName);
    // Points and other classes have no text to compare, so they match as empty strings.
    return "";
}

TEST_F(SketchStreamTest, StoredTextsReadBackToTheSameTree)
{
    const char* texts[] = {"<0>", "<T4xside>", "<SW2<T2xab>>"};
    {
        SketchScope scope(page);
        SketchObject* a = BuilderPoint(0, 0);
        SketchObject* b = BuilderPoint(30, 40);
        for (const char* text : texts) {
            ASSERT_NE(MakeCaption(text), nullptr) << text;
            SketchObject* m = BuilderMake(kRowDistance, {a, b});
            ASSERT_NE(m, nullptr);
            // The call to release() gives up the parsed tree, which passes to the measurement.
            MeasSetNameMode(m, kMeasNameCustom, ParseTree(text).release());
        }
    }
    ASSERT_EQ(Read(Write(page, true, false), kPageValues), kStatusOk);
    // Equal counts keep r from running off its list while the loop below follows o.
    ASSERT_EQ(ObjectCount(read), ObjectCount(page));
    for (const SketchObject *o = page->firstObject, *r = read->firstObject; o; o = o->next, r = r->next) {
        SCOPED_TRACE(StoredText(o));
        EXPECT_NE(StoredText(o), "(none)");
        EXPECT_EQ(StoredText(r), StoredText(o));
    }
}

TEST_F(SketchStreamTest, ToolGivensMustListEveryFreeObject)
{
    Sketch* tool = BuilderTool(3, "T");
    ASSERT_NE(tool, nullptr);
    const std::vector<uint8_t> good = Write(tool, false, false);
    ASSERT_EQ(Read(good, kToolValues), kStatusOk);
    EXPECT_EQ(read->givenCount, 3);
    EXPECT_EQ(read->toolObjectCount, 4);
    tool->givenCount = 2;  // a 1204 that lists only two of the three free points
    // The writer lets the short list through with kStatusOk, so it is the reader that has to
    // refuse it.
    const std::vector<uint8_t> bad = Write(tool, false, false);
    EXPECT_EQ(Read(bad, kToolValues), kStatusMalformed);
    EXPECT_EQ(read, nullptr);
    // A truncated tool stays a failure.
    EXPECT_EQ(Read({good.begin(), good.end() - 8}, kToolValues), kStatusEndOfData);
    SkFree(tool);
}

TEST_F(SketchStreamTest, HandheldCountersTakeOneRecord)
{
    // The handheld record has room for 13 counters, so index 18 shows that it does not simply hold
    // the first 13 of the table. Checking a low and a high index catches a wrong mapping.
    page->labelCounters[1] = {.position = 5, .subscript = 2, .number = 0};
    page->labelCounters[18] = {.position = 7, .subscript = 0, .number = 0};
    const std::vector<uint8_t> bytes = Write(page, true, true);
    const std::vector<uint32_t> ids = Ids(bytes);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[1], 1200u);
    // This is where the second record starts, and the first field of its head is the body length.
    EXPECT_EQ(StreamGetU32(bytes.data() + 8 + kSketchHeaderSize), 80u);
    constexpr SaveOptions handheld = {.context = kContextPage, .sectionLevel = 1, .formatLevel = 1};
    ASSERT_EQ(Read(bytes, handheld), kStatusOk);
    EXPECT_EQ(read->labelCounters[1].position, 5);
    EXPECT_EQ(read->labelCounters[1].subscript, 2);
    EXPECT_EQ(read->labelCounters[18].position, 7);
    // From a level-4 writer the record is damage.
    EXPECT_EQ(Read(bytes, kPageValues), kStatusMalformed);
    // So is one too short for its 13 counters.
    const struct {
        size_t length;
        StatusCode expected;
    } lengths[] = {{0, kStatusMalformed}, {77, kStatusMalformed}, {78, kStatusOk}, {80, kStatusOk}};
    // 13 counters of 6 bytes take 78. So 77 is one byte short, and the 80 that the writer puts out
    // has two to spare.
    for (const auto& c : lengths) {
        Records r;
        r.Add(1000, SketchHeader(0)).Add(1200, std::vector<uint8_t>(c.length, 0)).Add(1001);
        EXPECT_EQ(Read(r.bytes, handheld), c.expected) << c.length;
    }
}

// An arc (construction code above the handheld range) in the middle of a page:
// the rest is numbered without it, the header counts only what was written and
// the selection leaves it out.
TEST_F(SketchStreamTest, HandheldFormLeavesOutWhatItCannotStore)
{
    SketchObject* arc = nullptr;
    SketchObject* last = nullptr;
    {
        SketchScope scope(page);
        SketchObject* a = BuilderPoint(0, 0);
        SketchObject* b = BuilderPoint(10, 10);
        SketchObject* c = BuilderPoint(20, 0);
        arc = BuilderMake(kRowArcThreePoints, {a, b, c});
        ASSERT_NE(arc, nullptr);
        last = BuilderPoint(5, 5);
        // The arc is selected along with the last point, so leaving it out has to mend the chain
        // of selected objects too.
        SelAdd(arc);
        SelAdd(last);
    }
    const std::vector<uint8_t> bytes = Write(page, true, true, kStatusLeftOut);
    EXPECT_EQ(StreamGetU32(bytes.data() + 8 + 24), 4u);
    // The stamps hold the numbers given while writing: 0 for the arc, which was not written, and 4
    // for the last point although it is the fifth object on the page. They are checked before page
    // is written again below.
    EXPECT_EQ(arc->stamp, 0u);
    EXPECT_EQ(last->stamp, 4u);
    constexpr SaveOptions handheld = {.context = kContextPage, .sectionLevel = 1, .formatLevel = 1};
    ASSERT_EQ(Read(bytes, handheld), kStatusOk);
    ASSERT_EQ(ObjectCount(read), 4);
    EXPECT_EQ(read->selection, read->lastObject);
    EXPECT_EQ(read->selection->detail->nextSelected, nullptr);
    // At level 4 the arc is stored.
    const std::vector<uint8_t> full = Write(page, true, false);
    ASSERT_EQ(Read(full, kPageValues), kStatusOk);
    EXPECT_EQ(ObjectCount(read), 5);
}

// A read or write started while another runs (an idle task in a long
// operation's poll) fails with a status and leaves the first one whole.
TEST_F(SketchStreamTest, NestedStreamsFailCleanly)
{
    {
        SketchScope scope(page);
        BuilderPoints(4);
    }
    const std::vector<uint8_t> bytes = Write(page, true, false);
    // Static variables can be used in the poll lambda without a capture. They outlive the test, so
    // both are assigned anew before the handler is installed.
    static std::vector<uint8_t> inner;
    static StatusCode innerStatus;
    inner = bytes;
    // Starting from kStatusOk makes the later check for kStatusStreamBusy fail if the poll did not
    // run at all.
    innerStatus = kStatusOk;
    gFakeLongOperation.onPoll = [] {
        StreamHandle stream = 0;
        StreamOpenMemoryCopy(inner.data(), inner.size(), &stream);
        Sketch* nested = nullptr;
        innerStatus = SkFileRead(stream, &nested, nullptr, nullptr, false, kPageValues, nullptr);
        StreamFreeMemory(stream);
        SkFree(nested);
    };
    LongOperation* progress = BeginLongOperation(1, 0, 0);
    StreamHandle stream = 0;
    ASSERT_EQ(StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream), kStatusOk);
    // The other reads pass no operation; this one passes progress, so that onPoll gets its turn in
    // the middle of the read.
    EXPECT_EQ(SkFileRead(stream, &read, nullptr, nullptr, false, kPageValues, progress), kStatusOk);
    StreamFreeMemory(stream);
    EndLongOperation(progress);
    gFakeLongOperation.onPoll = nullptr;
    EXPECT_EQ(innerStatus, kStatusStreamBusy);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ObjectCount(read), 4);
}

TEST_F(SketchStreamTest, ReadingSurvivesEveryAllocationFailure)
{
    {
        SketchScope scope(page);
        BuilderMidpointChain(4);
    }
    const std::vector<uint8_t> bytes = Write(page, true, false);
    // The status is ignored, since it depends on which allocation failed. A complete page is
    // required when no failure fired; otherwise it is enough that the read ends in an orderly way.
    // Freeing and clearing read lets the next run start empty.
    RunWithAllocFailures([&] { Read(bytes, kPageValues); },
                         [&](bool fired) {
                             if (!fired) {
                                 ASSERT_NE(read, nullptr);
                                 EXPECT_EQ(ObjectCount(read), ObjectCount(page));
                             }
                             SkFree(read);
                             read = nullptr;
                         });
}

TEST_F(SketchStreamTest, EveryRowReadsBackEqualAndWritesAgainByteExact)
{
    {
        SketchScope scope(page);
        // An empty string means that every row was built; otherwise the text appears in the
        // failure message.
        EXPECT_EQ(EveryRowBuilder{}.Build(), "") << "rows not built";
    }
    const std::vector<uint8_t> bytes = Write(page, true, false);
    ASSERT_EQ(Read(bytes, kPageValues), kStatusOk);
    ExpectEveryRowEqual(page, read);
    // The second write catches what the comparison of objects may pass over, since the copy has to
    // give the same bytes.
    EXPECT_EQ(FirstDifference(Write(read, true, false), bytes), "");
}

}  // namespace
