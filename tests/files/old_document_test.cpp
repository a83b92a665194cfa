/*
 * Builds previous-generation documents in memory with OldDocWriter and checks what the reader
 * makes of them, in the PC and the Mac form. The usual path runs from a writer's bytes through a
 * memory stream and OldDocRead into a fresh page, whose object list is then compared with what was
 * written. A writer must be filled in file order: the header with the object count, then for each
 * object its record, its block and its parent numbers, and last the optional trailer. Objects are
 * numbered from 1 in that order, and parents and button targets refer to those numbers. Other
 * tests call the parent and layout helpers directly, or send the bytes through the whole
 * file-opening path.
 */
#include "core/files/old_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/files/document_file.h"
#include "core/files/old_document_read.h"
#include "core/files/preferences.h"
#include "core/geometry/point.h"
#include "core/model/document.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/interaction/buttons.h"
#include "core/interaction/motion.h"
#include "core/values/measurements.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "fake_host.h"
#include "old_doc_writer.h"

namespace {

struct PointAt {
    int32_t x;
    int32_t y;
};

// A header for the given objects, their records with point blocks, and for
// the PC form the given trailer (none when empty).
OldDocWriter PointDocument(bool mac, const std::vector<PointAt>& points, const OldHeaderFields& fields = {})
{
    // The writer itself is returned, not its bytes, so that a test can still append a trailer or
    // spoil the data. No end record is written: the header's count alone tells the reader where
    // the list stops.
    OldDocWriter w(mac);
    OldHeaderFields h = fields;
    // Overrides whatever count the caller's fields hold, so the header agrees with the records
    // that follow.
    h.count = static_cast<uint32_t>(points.size());
    w.Header(h);
    for (const PointAt& p : points) {
        w.Record({});
        w.PointBlock(p.x, p.y);
    }
    return w;
}

// What one Read left behind. The objects belong to the page, so the pointers go stale at the next
// Read and at TearDown.
struct ReadResult {
    StatusCode status = 0;
    std::vector<SketchObject*> objects;
    Sketch* page = nullptr;
};

// Keeps one document for the whole test and one page for the latest read. Both are members, so a
// test can inspect the page and the document's window size after Read returns.
class OldDocumentTest : public CoreFixture {
protected:
    void TearDown() override
    {
        // The page was created on the document, so it goes first.
        if (page)
            SkFree(page);
        if (document)
            FreeDocument(document);
    }

    // Reads bytes straight through the reader into a new current page.
    ReadResult Read(const std::vector<uint8_t>& bytes)
    {
        // Later reads in the same test reuse this document, so its fields show the latest file
        // that set them.
        if (!document) {
            EXPECT_EQ(NewDocument(&document, nullptr), kStatusOk);
        }
        if (page)
            SkFree(page);
        page = SkCreate(0, document);
        ReadResult result;
        result.page = page;
        StreamHandle stream = 0;
        EXPECT_EQ(StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream), kStatusOk);
        {
            // The page is current just for the read. A test that afterwards needs a current page
            // opens a scope of its own.
            SketchScope scope(page);
            result.status = OldDocRead(stream, page, document, nullptr);
        }
        StreamFreeMemory(stream);
        // Collected whatever the status is, because several tests check which objects survive a
        // read that failed part way.
        for (SketchObject* o = page->firstObject; o; o = o->next)
            result.objects.push_back(o);
        return result;
    }

    Document* document = nullptr;
    Sketch* page = nullptr;
};

TEST_F(OldDocumentTest, RefusedHeadersGive34AndGoodOnesRead)
{
    struct Case {
        const char* what;
        uint32_t count;
        uint16_t version;
        uint16_t check;
        StatusCode status;
    };
    // These cases pin the accepted ranges: versions 10 to 12 and counts up to 16383. A count of
    // 16383 passes the header check and fails later with 9, at the first missing record, while
    // 16384 is refused at once with 34.
    const Case cases[] = {
        {"check value 325", 0, 11, 325, 34},
        {"count 16384", 16384, 11, 326, 34},
        {"count 16383 without records", 16383, 11, 326, 9},
        {"version 9", 0, 9, 326, 34},
        {"version 13", 0, 13, 326, 34},
        {"version 10", 0, 10, 326, 0},
        {"version 12", 0, 12, 326, 0},
    };
    for (const Case& c : cases) {
        for (bool mac : {false, true}) {
            // MacHeader doesn't write the check field, so a Mac document with a wrong value here
            // would be a good one and the expected 34 would not come.
            if (mac && c.check != 326)
                continue;  // the Mac form has no check value
            OldDocWriter w(mac);
            OldHeaderFields h;
            h.count = c.count;
            h.version = c.version;
            h.check = c.check;
            w.Header(h);
            const ReadResult r = Read(w.Bytes());
            EXPECT_EQ(r.status, c.status) << c.what << (mac ? " (Mac)" : " (PC)");
            EXPECT_TRUE(r.objects.empty()) << c.what;
        }
    }
}

TEST_F(OldDocumentTest, ShortHeaderIsRefused)
{
    std::vector<uint8_t> bytes = PointDocument(false, {}).Bytes();
    // A full PC header takes 4 bytes of tag and 322 of fields, 326 in all. Cut to 100, the tag,
    // count, version and check value are still intact, so the length alone is what gets refused.
    bytes.resize(100);
    EXPECT_EQ(Read(bytes).status, 34);
}

TEST_F(OldDocumentTest, HeaderGivesWindowUnitsPrecisionsAndBackground)
{
    OldHeaderFields h;
    h.angleUnit = 2;     // radians
    h.distanceUnit = 1;  // centimetres
    const ReadResult r = Read(PointDocument(false, {}, h).Bytes());
    ASSERT_EQ(r.status, kStatusOk);
    EXPECT_TRUE(r.objects.empty());  // count 0: an empty page
    EXPECT_EQ(page->window.left, 10);
    EXPECT_EQ(page->window.top, 20);
    // The file stores width and height, the page stores edges: 10 + 640 = 650 and 20 + 480 = 500.
    EXPECT_EQ(page->window.right, 650);
    EXPECT_EQ(page->window.bottom, 500);
    EXPECT_EQ(document->windowWidth, 640);
    EXPECT_EQ(document->windowHeight, 480);
    EXPECT_EQ(page->prefs.angleUnit, 0);
    EXPECT_EQ(page->prefs.distanceUnit, 1);
    // The file's order is angle, distance, other (1, 2, 3 by default) and the page's is distance,
    // angle, other. The three defaults differ, so a missed swap shows.
    EXPECT_EQ(page->prefs.precisions[0], 2);  // distance
    EXPECT_EQ(page->prefs.precisions[1], 1);  // angle
    EXPECT_EQ(page->prefs.precisions[2], 3);
    EXPECT_EQ(page->prefs.colors[7], 0xFFFFFF);
}

TEST_F(OldDocumentTest, UnitCodesMapToOurs)
{
    struct Case {
        uint8_t angle, distance;
        int32_t angleUnit, distanceUnit;
    };
    // Each row gives the old angle and distance codes, then the codes expected on the page. Old
    // degrees 0 become 1, directed degrees 1 become 2 and radians 2 become 0; inches 0 become 2,
    // centimetres stay 1 and pixels 2 become 0.
    const Case cases[] = {{0, 0, 1, 2}, {1, 1, 2, 1}, {2, 2, 0, 0}};
    for (const Case& c : cases) {
        OldHeaderFields h;
        h.angleUnit = c.angle;
        h.distanceUnit = c.distance;
        ASSERT_EQ(Read(PointDocument(false, {}, h).Bytes()).status, kStatusOk);
        EXPECT_EQ(page->prefs.angleUnit, c.angleUnit);
        EXPECT_EQ(page->prefs.distanceUnit, c.distanceUnit);
    }
}

TEST_F(OldDocumentTest, MacTwinHasTheWindowLessTheScrollBar)
{
    for (bool palette : {false, true}) {
        OldHeaderFields h;
        h.paletteShown = palette;
        h.angleUnit = 1;
        const ReadResult r = Read(PointDocument(true, {{5, 6}}, h).Bytes());
        ASSERT_EQ(r.status, kStatusOk);
        // Without the palette 640 - 16 = 624 remains, with it 624 - 32 = 592. The height loses 16
        // in both cases, and the window's top left corner stays where the header puts it.
        const int32_t width = 640 - 16 - (palette ? 32 : 0);
        EXPECT_EQ(document->windowWidth, width);
        EXPECT_EQ(document->windowHeight, 480 - 16);
        EXPECT_EQ(page->window.left, 10);
        EXPECT_EQ(page->window.top, 20);
        EXPECT_EQ(page->window.right, 10 + width);
        EXPECT_EQ(page->prefs.angleUnit, 2);
        EXPECT_EQ(page->prefs.precisions[2], 3);
    }
}

TEST_F(OldDocumentTest, FreePointsOpenAtTheirPositionsInBothForms)
{
    // Negative coordinates are included so that a lost sign or a wrong byte order shows in either
    // form.
    const std::vector<PointAt> at = {{10, 20}, {-30, 40}, {300, -7}};
    for (bool mac : {false, true}) {
        const ReadResult r = Read(PointDocument(mac, at).Bytes());
        ASSERT_EQ(r.status, kStatusOk) << mac;
        ASSERT_EQ(r.objects.size(), at.size());
        for (size_t i = 0; i < at.size(); ++i) {
            const SketchObject* o = r.objects[i];
            EXPECT_EQ(o->objClass, kClassPoint);
            // The record's default kind 3 comes out as 4: old kind codes are translated, not
            // copied.
            EXPECT_EQ(o->kind, 4);
            EXPECT_EQ(o->row, 0);
            EXPECT_EQ(o->traced, 1);
            EXPECT_EQ(o->color, 0);  // traced: index 0 stays black
            EXPECT_EQ(PointData(o)->x, at[i].x);
            EXPECT_EQ(PointData(o)->y, at[i].y);
        }
    }
}

// The old label offsets name the label's centre; ours its top-left corner.
TEST_F(OldDocumentTest, ALabelIsCentredOnItsStoredOffsets)
{
    OldDocWriter w(false);
    OldHeaderFields h;
    h.count = 1;
    w.Header(h);
    OldRecordFields r;
    r.labelShown = 1;
    r.label = "Apex";
    w.Record(r);
    w.PointBlock(100, 100, 4, 2);
    w.TrailerEnd();
    const ReadResult read = Read(w.Bytes());
    ASSERT_EQ(read.status, kStatusOk);
    ASSERT_EQ(read.objects.size(), 1u);
    const LabelBlock& label = read.objects[0]->detail->label;
    // With a width of 0 the horizontal check below would reduce to 4 == 4 and hold even without
    // centring.
    ASSERT_GT(label.width, 0);
    // The expected offset is worked out from the measured label, so the test doesn't depend on the
    // font's metrics. A label 30 wide, for example, would start at 4 - 15 = -11.
    EXPECT_EQ(label.offsetX, 4 - label.width / 2);
    EXPECT_EQ(label.offsetY, 2 - label.height / 2);
}

TEST_F(OldDocumentTest, RecordCodesGoThroughTheTables)
{
    struct Case {
        const char* what;
        OldRecordFields record;
        StatusCode status;
        // The expected object colour; -1 means the page's own colour for points. It isn't looked
        // at when the status is an error.
        int32_t color;
    };
    // Starts from a valid point record and changes one field, so a failing case can be put down to
    // that field.
    auto with = [](auto change) {
        OldRecordFields r;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"untraced black point becomes white", with([](OldRecordFields& r) { r.traced = 0; }), 0, 0xFFFFFF},
        {"traced code 3 is traced", with([](OldRecordFields& r) { r.traced = 3; }), 0, 0},
        {"traced code 4", with([](OldRecordFields& r) { r.traced = 4; }), 9, 0},
        {"kind code 41", with([](OldRecordFields& r) { r.kind = 41; }), 9, 0},
        {"kind without counterpart", with([](OldRecordFields& r) { r.kind = 0; }), 9, 0},
        {"class 16", with([](OldRecordFields& r) { r.oldClass = 16; }), 9, 0},
        {"construction code 68", with([](OldRecordFields& r) { r.row = 68; }), 9, 0},
        {"colour of unknown shade keeps the page's", with([](OldRecordFields& r) { r.color = 5; }), 0, -1},
        {"hidden", with([](OldRecordFields& r) { r.hidden = 1; }), 0, 0},
    };
    for (const Case& c : cases) {
        OldDocWriter w(false);
        OldHeaderFields h;
        h.count = 1;
        w.Header(h);
        w.Record(c.record);
        w.PointBlock(1, 2);
        const ReadResult r = Read(w.Bytes());
        EXPECT_EQ(r.status, c.status) << c.what;
        // A record with a code that can't be translated leaves no half-made object on the page.
        ASSERT_EQ(r.objects.size(), c.status == 0 ? 1u : 0u) << c.what;
        if (c.status == 0) {
            const int32_t pageColor = r.page->prefs.colors[kClassTable[kClassPoint].colorIndex];
            EXPECT_EQ(r.objects[0]->color, c.color >= 0 ? c.color : pageColor) << c.what;
            EXPECT_EQ(r.objects[0]->visibility, c.record.hidden ? kVisHiddenByUser : kVisShown) << c.what;
        }
    }
}

// A PC-form document of count objects whose first two are free points at
// (100, 100) and (200, 100).
static OldDocWriter TwoPointsFirst(uint32_t count, uint8_t distanceUnit = 0)
{
    OldDocWriter w(false);
    OldHeaderFields h;
    // The count covers the objects the caller still has to add, so count - 2 more records must
    // follow, each with its block and parents.
    h.count = count;
    h.distanceUnit = distanceUnit;
    w.Header(h);
    for (int32_t x : {100, 200}) {
        w.Record(OldRecordFields{});
        w.PointBlock(x, 100);
    }
    return w;
}

// A segment between the first two objects, whose old kind has no
// counterpart (its row decides).
static void SegmentOfFirstTwo(OldDocWriter& w)
{
    OldRecordFields segment;
    segment.kind = 8;
    segment.oldClass = 2;
    segment.row = 2;
    // Must equal the number of entries passed to Parents below, since the parent list carries no
    // count of its own.
    segment.parentCount = 2;
    w.Record(segment);
    std::vector<uint8_t> straight(30, 0);
    straight[29] = 2;  // the segment form
    w.Raw(straight);
    w.Parents({1, 2});
}

// The measurement block of the PC form: code and flags, a dropped string, the
// caption, no style runs.
static void MeasurementBlock(OldDocWriter& w, uint8_t code, const std::string& caption)
{
    // The code is the fifth of these seven bytes. Everything here is written as single bytes, so
    // the block needs no byte order.
    w.Raw({0, 0, 0, 0, code, 0, 0});
    w.Raw({7, 'd', 'r', 'o', 'p', 'p', 'e', 'd'});
    // The caption's length goes into one byte, so a caption may have at most 255 characters.
    w.U8(static_cast<uint8_t>(caption.size()));
    w.Raw(std::vector<uint8_t>(caption.begin(), caption.end()));
    w.U8(0);
}

// A whole document through the reader and the block readers: two points, a
// segment between them whose old kind has no counterpart (its row decides), the
// distance between the points and a calculation without parents.
TEST_F(OldDocumentTest, PointsSegmentMeasurementAndCalculationOpen)
{
    // In pixels the distance between (100, 100) and (200, 100) is expected as plain 100, with no
    // conversion to a physical unit.
    OldDocWriter w = TwoPointsFirst(5, 2);  // distances in pixels
    SegmentOfFirstTwo(w);
    OldRecordFields distance;
    distance.kind = 29;
    distance.oldClass = 0;
    distance.row = 5;  // the measurement code decides the row
    distance.parentCount = 2;
    distance.x = 50;
    distance.y = 60;
    w.Record(distance);
    MeasurementBlock(w, 1, "Distance = ");
    w.Parents({1, 2});
    OldRecordFields sum;
    sum.kind = 29;
    sum.oldClass = 0;
    w.Record(sum);
    // Code 12 makes this record a calculation, although its kind and old class are those of the
    // distance record above.
    MeasurementBlock(w, 12, "Sum = ");
    w.Raw({0, 0, 0, 0, 0});
    // Three tokens follow. The value 5 expected below comes from 2, 0xFFFF, 3, so 0xFFFF acts as
    // the plus between the two numbers.
    w.U16(3);
    for (const uint16_t token : {uint16_t{2}, uint16_t{0xFFFF}, uint16_t{3}})
        w.U16(token);
    w.EndRecord();
    w.TrailerEnd();
    const ReadResult r = Read(w.Bytes());
    EXPECT_EQ(r.status, kStatusOk);
    ASSERT_EQ(r.objects.size(), 5u);
    // Read's own scope has ended, so the page is made current again before parents and values are
    // looked up.
    SketchScope scope(r.page);
    const SketchObject* s = r.objects[2];
    EXPECT_EQ(s->row, 2);
    EXPECT_EQ(s->objClass, kClassStraight);
    // Stored as {1, 2}, the segment's parents come back as the second point and then the first.
    EXPECT_EQ(ObjParent(s, 0), r.objects[1]);  // the old order is reversed
    EXPECT_EQ(ObjParent(s, 1), r.objects[0]);
    EXPECT_EQ(r.objects[3]->objClass, kClassMeasurement);
    double value = 0;
    ASSERT_TRUE(MeasGetValue(r.objects[3], &value));
    EXPECT_DOUBLE_EQ(value, 100);
    int32_t length = 0;
    // The stored caption was "Distance = "; the label shows it without the " = ".
    EXPECT_EQ(std::string(LabelText(r.objects[3]->detail->label, &length)), "Distance");
    EXPECT_EQ(r.objects[4]->objClass, kClassCalculation);
    ASSERT_TRUE(MeasGetValue(r.objects[4], &value));
    EXPECT_DOUBLE_EQ(value, 5);
}

// A coordinate system and its two axes, of old kinds without counterpart: the
// system is built from its block and the axes stand for the system's own, so
// the object after them is read too.
TEST_F(OldDocumentTest, CoordinateSystemAndItsAxesOpen)
{
    // Six objects are announced: two points, the system, two axes and a last point.
    OldDocWriter w = TwoPointsFirst(6);
    OldRecordFields system;
    system.kind = 8;
    system.oldClass = 12;
    system.row = 50;
    system.parentCount = 2;
    w.Record(system);
    w.Raw(std::vector<uint8_t>(16, 0));
    w.Parents({1, 2});
    // The axis records name no parents. They differ from each other in the row code alone.
    for (uint8_t code : {uint8_t{52}, uint8_t{53}}) {
        OldRecordFields axis;
        axis.kind = 9;
        axis.oldClass = 13;
        axis.row = code;
        w.Record(axis);
        w.Raw(std::vector<uint8_t>(30, 0));
    }
    w.Record(OldRecordFields{});
    w.PointBlock(300, 300);
    w.EndRecord();
    w.TrailerEnd();
    const ReadResult r = Read(w.Bytes());
    EXPECT_EQ(r.status, kStatusOk);
    int32_t systems = 0;
    int32_t axes = 0;
    // Counted by class and not by position. Two axes are expected, not four: the axis records must
    // not add a second pair beside the one the system brings.
    for (const SketchObject* o : r.objects) {
        systems += o->objClass == kClassCoordSystem;
        axes += o->objClass == kClassAxis;
    }
    EXPECT_EQ(systems, 1);
    EXPECT_EQ(axes, 2);
    ASSERT_FALSE(r.objects.empty());
    SketchScope scope(r.page);
    // If the axis blocks were skipped by a wrong length, this record would be read from the wrong
    // offset and the point would not end up at x 300.
    const SketchObject* last = r.objects.back();
    ASSERT_EQ(last->objClass, kClassPoint);
    EXPECT_DOUBLE_EQ(PointPosition(last).x, 300);
}

TEST_F(OldDocumentTest, FifthObjectWithoutCounterpartKeepsFourAndGives9)
{
    for (bool mac : {false, true}) {
        OldDocWriter full(mac);
        OldHeaderFields h;
        h.count = 6;
        full.Header(h);
        for (int i = 0; i < 4; ++i) {
            full.Record({});
            full.PointBlock(i, i);
        }
        OldRecordFields odd;
        odd.oldClass = 6;  // no counterpart
        full.Record(odd);
        // The block is complete, so the read stops because of the class and not because data is
        // missing.
        full.GenericBlock(10);
        // A valid sixth object, there to show that reading doesn't resume after the one that
        // failed: four objects are expected, not five.
        full.Record({});
        full.PointBlock(9, 9);
        const ReadResult r = Read(full.Bytes());
        EXPECT_EQ(r.status, kStatusNotRecognised);
        EXPECT_EQ(r.objects.size(), 4u);
    }
}

TEST_F(OldDocumentTest, EndRecordAndCutListKeepTheObjectsBefore)
{
    OldDocWriter ended(false);
    OldHeaderFields h;
    h.count = 5;
    ended.Header(h);
    ended.Record({});
    ended.PointBlock(1, 1);
    // Only one of the five announced objects is there, yet the status is good, because the list is
    // closed by an end record. The shortened lists below have none and give an error.
    ended.EndRecord();
    ReadResult r = Read(ended.Bytes());
    EXPECT_EQ(r.status, kStatusOk);
    EXPECT_EQ(r.objects.size(), 1u);

    std::vector<uint8_t> cut = PointDocument(false, {{1, 1}, {2, 2}, {3, 3}}).Bytes();
    // An object takes 116 bytes of record and 12 of point block. Removing 20 takes the whole last
    // block and 8 bytes of the record before it, so two of the three objects remain.
    cut.resize(cut.size() - 20);  // the last record is cut
    r = Read(cut);
    EXPECT_EQ(r.status, kStatusNotRecognised);
    EXPECT_EQ(r.objects.size(), 2u);
    std::vector<uint8_t> short3 = PointDocument(false, {{1, 1}, {2, 2}, {3, 3}}).Bytes();
    // The count stands at offset 4, right after the four-byte tag. All three points are whole
    // here, so all three are kept and the error comes from the fourth.
    StreamPutU32(short3.data() + 4, 5);  // two records announced that are not there
    r = Read(short3);
    EXPECT_EQ(r.status, kStatusNotRecognised);
    EXPECT_EQ(r.objects.size(), 3u);
}

TEST_F(OldDocumentTest, MidpointParentsThatDoNotFitEndTheList)
{
    struct Case {
        const char* what;
        uint16_t parent;
        StatusCode status;
    };
    // Number 9 lies past the objects read so far and gives 35. Number 1 exists but is a point
    // where the midpoint needs another class of parent, which gives 9.
    const Case cases[] = {
        {"parent beyond the objects read", 9, 35},
        {"a midpoint of a point does not fit its row", 1, 9},
    };
    for (const Case& c : cases) {
        OldDocWriter w(false);
        OldHeaderFields h;
        h.count = 3;
        w.Header(h);
        w.Record({});
        w.PointBlock(1, 1);
        OldRecordFields mid;
        mid.kind = 7;
        mid.row = 1;
        mid.parentCount = 1;
        w.Record(mid);
        w.PointBlock(0, 0);
        w.Parents({c.parent});
        const ReadResult r = Read(w.Bytes());
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == kStatusNotRecognised) {
            EXPECT_EQ(r.objects.size(), 1u) << c.what;
        }
    }
}

TEST_F(OldDocumentTest, FontsFollowTheOldFontTableOrBecomeFont1)
{
    struct Case {
        const char* what;
        bool table;
        const char* face;
        int16_t font;
    };
    // The last face is 5 x 6 + 2 = 32 characters long and fills its field with no terminator. It
    // begins with "Symbol", so a comparison of the start alone would give font 3 and not the
    // expected 1.
    const Case cases[] = {
        {"no trailer", false, nullptr, 1},
        {"table naming Times New Roman", true, "Times New Roman", 2},
        {"table naming Symbol", true, "Symbol", 3},
        {"face filling its field without NUL", true, "SymbolSymbolSymbolSymbolSymbolSy", 1},
    };
    for (const Case& c : cases) {
        // Set before Read, which builds the page the points take their style from. The records
        // carry font number 1, while the tables below have an entry for 2.
        gPreferences.textStyles[0].font = 2;  // the points' label style, old font number 2
        OldDocWriter w = PointDocument(false, {{1, 1}, {2, 2}});
        if (c.table) {
            // A record with another tag comes first, so the reader has to step over it by its
            // length to reach the font table.
            w.TrailerRecord(7, {1, 2, 3});
            w.FontTable({{2, c.face}});
            w.TrailerEnd();
        }
        const ReadResult r = Read(w.Bytes());
        ASSERT_EQ(r.status, kStatusOk) << c.what;
        ASSERT_EQ(r.objects.size(), 2u);
        for (const SketchObject* o : r.objects)
            EXPECT_EQ(o->detail->style.font, c.font) << c.what;
    }
}

TEST_F(OldDocumentTest, TrailerLengthBeyondTheDataGives35)
{
    OldDocWriter w = PointDocument(false, {{1, 1}});
    w.U16(2001);
    // No body follows. The length is close to the 32-bit limit on purpose: after 460 bytes, 460 +
    // 0xFFFFFFF0 wraps to 444 in 32 bits, which would look like a position inside the data.
    w.U32(0xFFFFFFF0u);
    EXPECT_EQ(Read(w.Bytes()).status, 35);
}

TEST_F(OldDocumentTest, ParentOrderRules)
{
    // An empty document is read just to get a page on which the points can be built.
    const std::vector<uint8_t> empty = PointDocument(false, {}).Bytes();
    ASSERT_EQ(Read(empty).status, kStatusOk);
    SketchScope scope(page);
    // Slot 0 stays null because object numbers start at 1, so p[n] is object n.
    SketchObject* p[6] = {};
    for (int i = 1; i <= 5; ++i)
        p[i] = BuilderPoint(i, i);
    struct Case {
        int32_t order;
        std::vector<uint16_t> stored;
        std::vector<int> expected;  // object numbers
    };
    // Order 0 keeps the stored order and 1 reverses it. With four parents, 2 swaps the last two
    // and 3 moves the second to the end. Order 4 swaps the first two, 5 repeats the first and 6
    // brings the last to the front. An 0xFFFF entry is dropped, so the resulting list may be
    // shorter than the stored one.
    const Case cases[] = {
        {0, {1, 2, 3}, {1, 2, 3}},
        {1, {1, 2, 3}, {3, 2, 1}},
        {2, {1, 2, 3, 4}, {1, 2, 4, 3}},
        {2, {1, 2, 3}, {1, 2, 3}},  // already three
        {3, {1, 2, 3, 4}, {1, 3, 4, 2}},
        {4, {1, 2, 3}, {2, 1, 3}},
        {5, {1, 2, 3}, {1, 1, 2, 3}},
        {6, {1, 2, 3}, {3, 1, 2}},
        {0, {1, 0xFFFF, 2}, {1, 2}},  // 0xFFFF names no object
    };
    OldDocReader reader = {};
    reader.page = page;
    reader.objects = std::span<SketchObject*>(p, 6);
    reader.objectsRead = 5;
    for (const Case& c : cases) {
        OldDocWriter w(false);
        w.Parents(c.stored);
        // A marker behind the list. Read by mistake as one more parent, it would be a number far
        // beyond the five objects.
        w.U16(0x7777);
        ASSERT_EQ(StreamOpenMemoryCopy(w.Bytes().data(), w.Bytes().size(), &reader.stream), kStatusOk);
        for (bool rewind : {false, true}) {
            // The pass before may have left the stream behind the list, so each pass starts again
            // at 0.
            StreamSeek(reader.stream, 0, 0);
            ListHandle parents = 0;
            ASSERT_EQ(OldDocReadParents(&reader, static_cast<uint16_t>(c.stored.size()), c.order, rewind, &parents),
                      kStatusOk);
            uint16_t count = 0;
            ListCount(parents, &count);
            ASSERT_EQ(count, c.expected.size()) << c.order;
            for (uint16_t i = 0; i < count; ++i)
                EXPECT_EQ(ObjFromHandle(ListGet(parents, i)), p[c.expected[i]]) << c.order << " at " << i;
            ListFree(&parents);
            int64_t at = 0;
            StreamTell(reader.stream, &at);
            // Without rewind the stream stands two bytes further for each stored number, dropped
            // 0xFFFF entries included: 6 for {1, 0xFFFF, 2}. With rewind it is back where the list
            // began.
            EXPECT_EQ(at, rewind ? 0 : static_cast<int64_t>(2 * c.stored.size()));
        }
        StreamFreeMemory(reader.stream);
    }
}

TEST_F(OldDocumentTest, ParentNumbersOutsideTheTable)
{
    ASSERT_EQ(Read(PointDocument(false, {}).Bytes()).status, kStatusOk);
    SketchScope scope(page);
    // Slot 2 stands for a record that was read but left no object, which differs from a number
    // past the end.
    SketchObject* p[4] = {nullptr, BuilderPoint(1, 1), nullptr, BuilderPoint(3, 3)};
    OldDocReader reader = {};
    reader.page = page;
    reader.objects = std::span<SketchObject*>(p, 4);
    reader.objectsRead = 3;
    struct Case {
        uint16_t number;
        StatusCode status;
    };
    // With three objects read, 4 is out of range and gives 35. Numbers 2 and 0 lie inside the
    // table but find a null slot, which gives 9, and 3 is good.
    for (const Case& c : {Case{4, 35}, Case{2, 9}, Case{0, 9}, Case{3, 0}}) {
        OldDocWriter w(false);
        w.Parents({1, c.number});
        ASSERT_EQ(StreamOpenMemoryCopy(w.Bytes().data(), w.Bytes().size(), &reader.stream), kStatusOk);
        ListHandle parents = 0;
        EXPECT_EQ(OldDocReadParents(&reader, 2, 0, false, &parents), c.status) << c.number;
        // A failure hands out no list, even though the first parent, number 1, was good.
        EXPECT_EQ(parents != 0, c.status == 0);
        ListFree(&parents);
        StreamFreeMemory(reader.stream);
    }
}

TEST_F(OldDocumentTest, LayoutListsMoveFieldsStringsAndSideValues)
{
    const uint8_t source[] = {1, 2, 3, 4, 5, 'a', 'b', 'c', 'd', 'e', 9, 8, 7, 6};
    // A length-prefixed string of five characters at 4.
    const std::vector<uint8_t> bytes(source, source + sizeof source);
    struct Case {
        OldLayoutEntry entry;
        std::vector<uint8_t> destination;
        std::vector<uint8_t> side;
    };
    // An entry is source offset, destination offset and length. A negative length marks a
    // length-prefixed string and gives its destination field with room for the NUL: -6 takes all
    // five characters, -3 takes two. At destination 2, a field of 5 would end at 7, past the 6
    // bytes. Destination -1 sends the bytes to the side buffer. Four bytes from 13 would end at
    // 17, past the 14 of the source.
    const Case cases[] = {
        {{0, 1, 3}, {0, 1, 2, 3, 0, 0}, {0, 0}},
        {{4, 0, -6}, {'a', 'b', 'c', 'd', 'e', 0}, {0, 0}},
        {{4, 0, -3}, {'a', 'b', 0, 0, 0, 0}, {0, 0}},  // at most two characters
        {{4, 2, -5}, {0, 0, 0, 0, 0, 0}, {0, 0}},      // does not fit: left out
        {{10, -1, 2}, {0, 0, 0, 0, 0, 0}, {9, 8}},
        {{13, 0, 4}, {0, 0, 0, 0, 0, 0}, {0, 0}},      // beyond the source
    };
    for (const Case& c : cases) {
        StreamHandle stream = 0;
        ASSERT_EQ(StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream), kStatusOk);
        // An entry with source -1 ends the list.
        const OldLayoutEntry layout[] = {c.entry, {-1, 0, 0}};
        // Filled with 0xEE while the cases expect zeros in untouched places, so the test also
        // shows that the destination is cleared first.
        std::vector<uint8_t> destination(6, 0xEE);
        std::vector<uint8_t> side(2, 0);
        EXPECT_EQ(OldDocReadLayout(stream, bytes.size(), destination, layout, side), kStatusOk);
        EXPECT_EQ(destination, c.destination) << c.entry.source << " " << c.entry.length;
        EXPECT_EQ(side, c.side);
        StreamFreeMemory(stream);
    }
}

TEST_F(OldDocumentTest, WholeFileThroughTheContainerOpensAsACopy)
{
    for (bool mac : {false, true}) {
        OldDocWriter w = PointDocument(mac, {{1, 2}, {3, 4}});
        Document* read = nullptr;
        int32_t copy = 0;
        const StatusCode status = BuilderRead(w.Bytes(), &read, false, &copy);
        // This status comes with a usable document, so it reports the old origin and not a failure
        // to open.
        EXPECT_EQ(status, kStatusForeignDocument) << mac;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(copy, 1);
        ASSERT_EQ(DocPageCount(read), 1);
        int32_t n = 0;
        for (SketchObject* o = GetPage(read, 0)->firstObject; o; o = o->next)
            ++n;
        EXPECT_EQ(n, 2);
        EXPECT_EQ(read->windowWidth, mac ? 624 : 640);
        FreeDocument(read);
    }
}

// Old action buttons: hide and show buttons over the first point, a move
// button taking the fourth point to the second in an instant, and an animate
// button whose target, a free point, is to follow the segment.
static OldDocWriter ButtonDocument(bool mac)
{
    OldDocWriter w(mac);
    OldHeaderFields h;
    // Objects 1 and 2 are points, 3 is the segment, 4 the free point and 5 to 8 the buttons. The
    // numbers used below depend on this order.
    h.count = 8;
    w.Header(h);
    for (const PointAt p : {PointAt{100, 100}, PointAt{300, 100}}) {
        w.Record({});
        w.PointBlock(p.x, p.y);
    }
    SegmentOfFirstTwo(w);
    w.Record({});
    w.PointBlock(200, 200);
    // Writes the record alone. The caller must add the button block and then exactly as many
    // parent numbers as it announced here.
    const auto button = [&w](const char* caption, uint16_t parents) {
        OldRecordFields r;
        r.kind = 19;
        r.oldClass = 7;
        r.row = 28;
        r.parentCount = parents;
        r.label = caption;
        r.x = 20;
        r.y = 30;
        w.Record(r);
    };
    button("Hide A", 1);
    w.ButtonBlock(2, 0);
    w.Parents({1});
    button("", 1);
    w.ButtonBlock(1, 0, {}, 4);  // bytes the length counts beyond the head are skipped
    w.Parents({1});
    button("Move", 2);
    w.ButtonBlock(0, 3);
    w.Parents({2, 4});  // reversed: the fourth point goes to the second
    button("Animate T", 0);
    // The animate button has no parents; its block names the objects instead: target 4, the free
    // point, and path 3, the segment.
    w.ButtonBlock(3, 0, {{.target = 4, .path = 3, .speed = 1, .direction = 0}});
    w.EndRecord();
    if (!mac)
        w.TrailerEnd();
    return w;
}

// Adds a fake host and a fake clock, so that buttons can be pressed and motions advanced without
// real time. TearDown runs before the members are destroyed, so both are still in place while the
// page is freed.
class OldButtonsTest : public OldDocumentTest {
protected:
    // The document also seeds the fuzz corpus.
    static void WriteSeed(const char* name, const std::vector<uint8_t>& bytes)
    {
        // The seeds land below the working directory of the test run, and an existing file of the
        // same name is overwritten.
        const std::filesystem::path folder = std::filesystem::current_path() / "old_document_seeds";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Presses the button and lets the motions run for the given frames.
    static void Press(SketchObject* button, int32_t frames = 0)
    {
        // A failed assertion here leaves Press alone; the calling test goes on.
        ASSERT_EQ(ButtonPerform(button), kStatusOk);
        for (int32_t i = 0; i < frames; ++i) {
            // The clock has to move before the tick, or the motion would see no time gone by.
            FakeClockScope::Advance(40);
            MotionTick();
        }
    }

    static std::string Caption(const SketchObject* b)
    {
        int32_t length = 0;
        const char* text = LabelText(b->detail->label, &length);
        return text ? std::string(text, static_cast<size_t>(length)) : std::string();
    }

    FakeHostScope host;
    FakeClockScope clock;
};

TEST_F(OldButtonsTest, ADocumentWithButtonsOpensWithItsButtonsWorking)
{
    for (bool mac : {false, true}) {
        SCOPED_TRACE(mac ? "Mac form" : "PC form");
        const std::vector<uint8_t> bytes = ButtonDocument(mac).Bytes();
        WriteSeed(mac ? "mac-buttons" : "pc-buttons", bytes);
        const ReadResult r = Read(bytes);
        EXPECT_EQ(r.status, kStatusOk);
        // The records' seven objects, the eight hidden objects through which
        // the animated point follows the segment, and the presentation.
        ASSERT_EQ(r.objects.size(), 16u);
        SketchScope scope(r.page);
        ActivateSketch();
        SketchObject* a = r.objects[0];
        SketchObject* b = r.objects[1];
        SketchObject* t = r.objects[3];
        SketchObject* hide = r.objects[4];
        SketchObject* show = r.objects[5];
        SketchObject* move = r.objects[6];
        // The animate record is the eighth in the file, but its presentation comes after the eight
        // hidden helpers: 7 + 8 = 15 as an index.
        SketchObject* animate = r.objects[15];
        for (SketchObject* button : {hide, show, move, animate})
            ASSERT_EQ(button->objClass, kClassButton);
        EXPECT_EQ(Caption(hide), "Hide A");
        EXPECT_EQ(Caption(show), "Show Point") << "an old button without a caption takes its kind's";
        EXPECT_EQ(Caption(animate), "Animate T");
        EXPECT_EQ(animate->visibility, kVisShown);
        EXPECT_EQ(ButtonData(animate)->storedX, 20);
        EXPECT_EQ(ButtonData(animate)->storedY, 30);
        for (size_t i = 7; i < 15; ++i)
            EXPECT_EQ(r.objects[i]->visibility, kVisHiddenByProgram) << i;

        Press(hide);
        // Hidden as if by the user, unlike the helper objects above, which count as hidden by the
        // program.
        EXPECT_EQ(a->visibility, kVisHiddenByUser);
        Press(show);
        EXPECT_EQ(a->visibility, kVisShown);
        Press(move, 2);
        // Compared exactly: after two frames the fourth point must be at the second, (300, 100),
        // not merely near it.
        EXPECT_EQ(PointPosition(t).x, PointPosition(b).x);
        EXPECT_EQ(PointPosition(t).y, PointPosition(b).y);

        // Pressed, the presentation takes the point onto the segment and on along it.
        Press(animate, 4);
        EXPECT_TRUE(ButtonIsRunning(animate));
        EXPECT_NEAR(PointPosition(t).y, 100, 1);
        // Taken while the animation runs, before the second press. The segment reaches from x 100
        // to x 300, and the checks allow 1 of tolerance at each end.
        const double x = PointPosition(t).x;
        Press(animate);  // a second press stops it
        EXPECT_FALSE(ButtonIsRunning(animate));
        EXPECT_GE(x, 100 - 1);
        EXPECT_LE(x, 300 + 1);
        // Motions are stopped while their objects still exist; the next Read or TearDown frees the
        // page.
        MotionStopAll(0);
    }
}

TEST_F(OldDocumentTest, ReadingSurvivesEveryAllocationFailure)
{
    // Bit 0 picks the Mac form. Forms 0 and 1 are plain point documents, 2 and 3 the larger ones
    // with buttons.
    for (int32_t form = 0; form < 4; ++form) {
        const bool mac = form & 1;
        OldDocWriter w = PointDocument(mac, {{1, 2}, {3, 4}, {5, 6}});
        if (!mac)
            w.FontTable({{1, "Arial"}});
        const std::vector<uint8_t> bytes = form < 2 ? w.Bytes() : ButtonDocument(mac).Bytes();
        Document* read = nullptr;
        StatusCode status = 0;
        RunWithAllocFailures([&] { status = BuilderRead(bytes, &read); },
                             [&](bool fired) {
                                 // With no failure injected the document must open as usual. This
                                 // guards against a loop that passes because nothing is ever read.
                                 if (!fired) {
                                     EXPECT_EQ(status, kStatusForeignDocument);
                                     ASSERT_NE(read, nullptr);
                                 } else {
                                     // Some failed allocations may be absorbed and the document
                                     // still opens, so both results are accepted.
                                     EXPECT_TRUE(status == kStatusNoMemory || status == kStatusForeignDocument)
                                         << status;
                                 }
                                 // Freed after either status, and the pointer is then cleared so
                                 // that the next run can't see or free the old document.
                                 if (read)
                                     FreeDocument(read);
                                 read = nullptr;
                             });
    }
}

}  // namespace
