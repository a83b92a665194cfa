// The stream's font and style tables: building them before writing, records
// 1201 and 1203, the objects' 2008 and 2006, rebuilding the tables while
// reading, damaged records, and the font callbacks of formatted text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/text/font_records.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "core/model/styles.h"
#include "core/text/text_objects.h"
#include "fail_heap.h"
#include "fake_prefs_platform.h"
#include "loose_detail.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Font numbers as the fake platform knows them. Font 1 is also what a face falls back to when
// neither its name nor its flags match.
constexpr int32_t kFontArial = 1;
constexpr int32_t kFontTimes = 2;
constexpr int32_t kFontSymbol = 3;

struct Record {
    uint32_t id;
    Bytes body;
};

// Splits an image into records: a 32-bit body length, a 32-bit id, then the body. It expects whole
// records, because the loop checks for the 8 header bytes and takes the length from them. A body
// of 4 bytes at offset 0 puts the next record at 12.
std::vector<Record> Records(const Bytes& image)
{
    std::vector<Record> records;
    for (size_t at = 0; at + 8 <= image.size();) {
        const uint32_t length = StreamGetU32(&image[at]);
        records.push_back({StreamGetU32(&image[at + 4]), Bytes(image.begin() + at + 8,
                                                                image.begin() + at + 8 + length)});
        at += 8 + length;
    }
    return records;
}

std::vector<uint32_t> Ids(const Bytes& image)
{
    std::vector<uint32_t> ids;
    for (const Record& r : Records(image))
        ids.push_back(r.id);
    return ids;
}

// The length field counts the body without the 8 header bytes: a 2-byte body gives 10 bytes with
// length 2.
Bytes RecordBytes(uint32_t id, const Bytes& body)
{
    Bytes out(8);
    StreamPutU32(out.data(), static_cast<uint32_t>(body.size()));
    StreamPutU32(out.data() + 4, id);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Lays out a font record's body: flags with the low byte first, then the face, then zeros. The
// size is the face length + 5, rounded up to even: "Arial" gives 10 bytes and "Symbol" 12. At
// least three zeros follow the face, so it is terminated.
Bytes FontBody(uint16_t flags, const std::string& face)
{
    Bytes body = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8)};
    body.insert(body.end(), face.begin(), face.end());
    body.resize((face.size() + 5 + 1) & ~size_t{1}, 0);  // the NUL and the writer's filler
    return body;
}

// A style record's body is ten 16-bit fields, beginning with the file's font index, the size and
// the weight. Fields not given stay 0, which means inherit. More than ten would write past the 20
// bytes.
Bytes StyleBody(std::initializer_list<int16_t> fields)
{
    Bytes body(20, 0);
    size_t i = 0;
    for (int16_t f : fields)
        StreamPutU16(body.data() + 2 * i++, static_cast<uint16_t>(f));
    return body;
}

// Words are stored low byte first, so {1, 10, 1} becomes the six bytes 1, 0, 10, 0, 1, 0.
Bytes U16Body(std::initializer_list<uint16_t> words)
{
    Bytes body;
    for (uint16_t w : words) {
        body.push_back(static_cast<uint8_t>(w));
        body.push_back(static_cast<uint8_t>(w >> 8));
    }
    return body;
}

// A style with its fields filled in by TextStyleInit and then the given ones. The level is 0
// because that is what styles read from a stream carry, so the result can be compared with them.
TextStyle Style(int16_t font, int16_t size, int16_t weight = 1, int16_t red = 1)
{
    TextStyle s;
    TextStyleInit(&s, 1);
    s.font = font;
    s.size = size;
    s.weight = weight;
    s.red = red;
    s.level = 0;
    return s;
}

// Plain object records of a class with a style, followed by a text class part
// (without a tree) holding the same style; the tables read nothing else.
class Objects {
public:
    // Appends an object to the linked list that the table builder walks. The zeroed memory leaves
    // next null, so the newest object ends the list. The style is stored both in the detail and in
    // the text class data placed right behind the object.
    SketchObject* Add(int32_t objClass, const TextStyle& style)
    {
        auto* o = static_cast<SketchObject*>(MemAlloc(sizeof(SketchObject) + sizeof(TextClassData), kMemZero));
        o->objClass = static_cast<int8_t>(objClass);
        o->detail = LooseDetail();
        o->detail->style = style;
        TextData(o)->style = style;
        if (!list.empty())
            list.back()->next = o;
        list.push_back(o);
        return o;
    }
    // Frees the object blocks from Add; the details from LooseDetail are not freed here.
    ~Objects()
    {
        for (SketchObject* o : list)
            MemFree(o);
    }
    std::vector<SketchObject*> list;
};

// Each object's style index in the tables built; 0xFFFF for objects without text.
std::vector<uint16_t> StyleIndices(const std::vector<SketchObject*>& objects)
{
    // The preset value survives where FontTableAddObject gives the object no index, which is how
    // objects without text are recognised.
    std::vector<uint16_t> indices(objects.size(), 0xFFFF);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(FontTableAddObject(objects[i], &indices[i]), kStatusOk);
    return indices;
}

class FontRecordsTest : public ::testing::Test {
protected:
    // Streams must be ready before a test opens one, and the reset gives each test the same
    // installed fonts.
    void SetUp() override
    {
        ASSERT_TRUE(StreamInit());
        FakePrefsPlatformReset();
    }

    // Many tests have already freed the tables by now, so FontTableFree must also accept being
    // called with none. This call covers tests that stop early.
    void TearDown() override
    {
        FontTableFree();
        FakePrefsPlatformReset();
        StreamShutdown();
    }

    // Builds the tables for the objects and writes them and each object's
    // style record, as a sketch stream lays them out.
    Bytes WriteStream(const std::vector<SketchObject*>& objects, bool handheld, std::vector<uint16_t>* indices)
    {
        // The whole list is scanned before anything is written, because the font and style tables
        // precede the objects' records and must be complete by then.
        EXPECT_EQ(FontTableBuildForSave(objects.empty() ? nullptr : objects.front()), kStatusOk);
        *indices = StyleIndices(objects);
        StreamHandle out = 0;
        EXPECT_EQ(StreamOpenMemoryWrite(0, &out), kStatusOk);
        EXPECT_EQ(FontStyleTablesWrite(out, handheld), kStatusOk);
        for (size_t i = 0; i < objects.size(); ++i) {
            // Classes with a text category above 4 have no style index, so they get no record in
            // the stream.
            if (ClassRow(objects[i]->objClass).textCategory > 4)
                continue;
            EXPECT_EQ(handheld ? ObjWriteLegacyStyle(out, (*indices)[i]) : ObjWriteStyleIndex(out, (*indices)[i]),
                      kStatusOk);
        }
        // The tables are dropped once the last record is written, so a later read cannot lean on
        // what the writer left behind.
        FontTableFree();
        size_t length = 0;
        // Detaching hands the buffer over, so it is copied into the vector and then released with
        // MemFree.
        uint8_t* image = StreamDetachBuffer(out, &length);
        Bytes bytes(image, image + length);
        MemFree(image);
        return bytes;
    }

    // Reads the tables and then every object style record, as written above.
    StatusCode ReadStream(const Bytes& image, int32_t sectionLevel, std::vector<TextStyle>* styles)
    {
        StreamHandle in = 0;
        StatusCode status = StreamOpenMemoryCopy(image.data(), image.size(), &in);
        if (status)
            return status;
        // The section level decides how the font table starts: levels 1 and 2 put font 1 in front,
        // while 3 and 4 start empty. The tables are left in place on return, and the caller frees
        // them.
        status = FontTableBeginRead(sectionLevel);
        // Fonts come first because each style record names its font by index into the font table.
        if (!status && !StatusKeepWorse(&status, FontTableRead(in)))
            StatusKeepWorse(&status, StyleTableRead(in));
        // An id of 0 ends the loop. Short and long records are no failures: their status is kept
        // and reading goes on.
        while (!StatusIsFailure(status) && StreamPeekRecordId(in) != 0) {
            TextStyle style{};
            const uint32_t id = StreamPeekRecordId(in);
            // An id that belongs to neither kind also goes to ObjReadStyleIndex, which leaves the
            // record unread.
            StatusKeepWorse(&status, id == kRecordLegacyStyle ? ObjReadLegacyStyle(in, &style)
                                                              : ObjReadStyleIndex(in, &style));
            styles->push_back(style);
            // Without this break a foreign record would stay next in the stream and the loop would
            // not end. Its untouched style has been added by then, so the caller sees one style
            // too many.
            if (id != kRecordLegacyStyle && id != kRecordStyleIndex)
                break;
        }
        StreamFreeMemory(in);
        return status;
    }

    // For images with a single object style. If none was read, the caller's style is left as it
    // was.
    StatusCode ReadOneStyle(const Bytes& image, int32_t sectionLevel, TextStyle* style)
    {
        std::vector<TextStyle> styles;
        const StatusCode status = ReadStream(image, sectionLevel, &styles);
        EXPECT_EQ(styles.size(), 1u);
        if (!styles.empty())
            *style = styles[0];
        return status;
    }
};

// In the legacy flags 1 stands for weight 2, 2 for slant 2 and 4 for underline 2, so 5 means
// weight and underline. Converting resets the red of 200 to 1 but keeps font 7, although the
// legacy font field says 0.
TEST(LegacyStyleTest, FlagsAndSizeGoBothWays)
{
    TextStyle style;
    TextStyleInit(&style, 0);
    style.font = 7;
    style.red = 200;
    style.level = 3;
    TextStyleFromLegacy({.flags = 5, .size = 12, .font = 0}, &style);
    TextStyle expected = Style(7, 12, 2);
    expected.underline = 2;
    EXPECT_TRUE(TextStyleEqual(style, expected));
    LegacyTextStyle back = {.flags = 0, .size = 0, .font = 99};
    TextStyleToLegacy(style, &back);
    EXPECT_EQ(back.flags, 5);
    EXPECT_EQ(back.size, 12);
    EXPECT_EQ(back.font, 99);  // left to the caller
}

// Ten equal styles collapse into one entry: one font record, one style record and ten index
// records make the 12 expected.
TEST_F(FontRecordsTest, TenCaptionsShareOneStyleAndOneFont)
{
    Objects objects;
    for (int i = 0; i < 10; ++i)
        objects.Add(kClassText, Style(kFontTimes, 14));
    std::vector<uint16_t> indices;
    const Bytes image = WriteStream(objects.list, false, &indices);
    EXPECT_EQ(indices, std::vector<uint16_t>(10, 0));
    const std::vector<Record> records = Records(image);
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(records[0].id, kRecordFont);
    // Flags, the face, a NUL and filler to face length + 5 rounded up to even.
    Bytes font = {0x12, 0};
    for (char ch : std::string("Times New Roman"))
        font.push_back(static_cast<uint8_t>(ch));
    // 2 flag bytes and 15 letters make 17. The face length + 5 is 20, already even, so three zeros
    // follow.
    font.resize(20, 0);
    EXPECT_EQ(records[0].body, font);
    EXPECT_EQ(records[1].id, kRecordStyle);
    // The first field is 0, the font's position in the table, and not the font number 2.
    EXPECT_EQ(records[1].body, StyleBody({0, 14, 1, 1, 1, 1, 1, 1, 1, 1}));
    for (size_t i = 2; i < records.size(); ++i) {
        EXPECT_EQ(records[i].id, kRecordStyleIndex);
        EXPECT_EQ(records[i].body, U16Body({0}));
    }
}

// Only classes with text categories 0 to 4 enter the table; equal styles
// share their entry, and fonts are numbered in order of first use.
TEST_F(FontRecordsTest, StylesAreNumberedByFirstUse)
{
    Objects objects;
    objects.Add(kClassText, Style(kFontSymbol, 12));
    objects.Add(kClassStraight, Style(kFontArial, 9));
    objects.Add(kClassIterationRule, Style(kFontTimes, 30));  // no text
    objects.Add(kClassMeasurement, Style(kFontSymbol, 12));
    objects.Add(kClassButton, Style(kFontSymbol, 12, 2));
    objects.Add(kClassDataTable, Style(kFontArial, 10));
    std::vector<uint16_t> indices;
    const Bytes image = WriteStream(objects.list, false, &indices);
    // The measurement repeats the first style and gets index 0 again. The button differs from it
    // in weight alone and still needs a new entry. The iteration rule keeps 0xFFFF and uses up no
    // number, so the data table gets 3.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 0xFFFF, 0, 2, 3}));
    const std::vector<Record> records = Records(image);
    // Two fonts and four styles come first. Times New Roman is missing from the fonts because just
    // the object without text uses it.
    ASSERT_GE(records.size(), 6u);
    EXPECT_EQ(records[0].body, FontBody(0x02, "Symbol"));
    EXPECT_EQ(records[1].body, FontBody(0x22, "Arial"));
    EXPECT_EQ(records[2].body, StyleBody({0, 12, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(records[3].body, StyleBody({1, 9, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(records[4].body, StyleBody({0, 12, 2, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(records[5].body, StyleBody({1, 10, 1, 1, 1, 1, 1, 1, 1, 1}));
}

// Equal styles share their entry however many styles come between them.
TEST_F(FontRecordsTest, ManyStylesKeepTheirIndices)
{
    // Size and red together make the 3000 styles distinct: i = 123 gives font 1, size 31 and red
    // 3. The second round repeats them all, so each repeat has 2999 other styles between it and
    // its first use.
    constexpr int kStyles = 3000;
    Objects objects;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kStyles; ++i)
            objects.Add(kClassText, Style(static_cast<int16_t>(1 + i % 3), static_cast<int16_t>(8 + i % 50), 1,
                                          static_cast<int16_t>(1 + i / 50)));
    ASSERT_EQ(FontTableBuildForSave(objects.list.front()), kStatusOk);
    const std::vector<uint16_t> indices = StyleIndices(objects.list);
    for (int i = 0; i < kStyles; ++i) {
        ASSERT_EQ(indices[i], i);
        ASSERT_EQ(indices[kStyles + i], i);
    }
    // The first three styles use fonts 1, 2 and 3 in turn, which puts Symbol at index 2.
    EXPECT_EQ(FontIndexOf(kFontSymbol), 2);
}

// Written, read back and written again: the same bytes, the same styles.
TEST_F(FontRecordsTest, TablesRoundTripByteExact)
{
    struct Case {
        const char* what;
        bool handheld;
        int32_t sectionLevel;
    };
    // The reader's level has to suit the form. Handheld objects store the file index + 1, which
    // resolves only in a table with font 1 in front, as level 1 builds it.
    const Case cases[] = {{"full form", false, 4}, {"handheld form", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Objects objects;
        objects.Add(kClassText, Style(kFontSymbol, 12, 2));
        objects.Add(kClassCalculation, Style(kFontTimes, 18));
        objects.Add(kClassPoint, Style(kFontSymbol, 9));
        objects.Add(kClassText, Style(kFontTimes, 18));
        // This style differs from the one before it in red alone, so the full form needs a fourth
        // style record for five objects. The value 256 also needs more than one byte.
        if (!c.handheld)
            objects.Add(kClassText, Style(kFontTimes, 18, 1, 256));  // colour does not survive 2006
        std::vector<uint16_t> indices;
        const Bytes image = WriteStream(objects.list, c.handheld, &indices);
        const std::vector<uint32_t> ids = Ids(image);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), kRecordFont), 2);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), kRecordStyle), c.handheld ? 0 : 4);

        std::vector<TextStyle> styles;
        ASSERT_EQ(ReadStream(image, c.sectionLevel, &styles), kStatusOk);
        ASSERT_EQ(styles.size(), objects.list.size());
        for (size_t i = 0; i < styles.size(); ++i)
            EXPECT_TRUE(TextStyleEqual(styles[i], objects.list[i]->detail->style)) << i;
        // The tables left by ReadStream go before WriteStream builds its own.
        FontTableFree();

        Objects again;
        for (const TextStyle& s : styles)
            again.Add(kClassText, s);
        // Only the point gets its class back. The calculation returns as a text object, and the
        // bytes must still match, because both classes take part in the table in the same way.
        again.list[2]->objClass = kClassPoint;
        std::vector<uint16_t> indicesAgain;
        // Comparing whole images also checks the order of fonts and styles, the filler and the
        // record lengths.
        EXPECT_EQ(WriteStream(again.list, c.handheld, &indicesAgain), image);
        EXPECT_EQ(indicesAgain, indices);
    }
}

// The handheld form has no style table: objects carry 2006 whose font field
// is the file index + 1, which the level-1 reader's font 1 in front resolves.
TEST_F(FontRecordsTest, HandheldObjectsCarryLegacyStyles)
{
    Objects objects;
    objects.Add(kClassText, Style(kFontSymbol, 10, 2));
    TextStyle italicTimes = Style(kFontTimes, 16);
    italicTimes.slant = 2;
    italicTimes.underline = 2;
    objects.Add(kClassText, italicTimes);
    std::vector<uint16_t> indices;
    const Bytes image = WriteStream(objects.list, true, &indices);
    const std::vector<Record> records = Records(image);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].id, kRecordFont);
    EXPECT_EQ(records[1].id, kRecordFont);
    EXPECT_EQ(records[2].id, kRecordLegacyStyle);
    // Flags, size and font: weight 2 sets flag 1, and Symbol at file index 0 is stored as 1.
    EXPECT_EQ(records[2].body, U16Body({1, 10, 1}));
    // Slant 2 and underline 2 set flags 2 + 4 = 6, and Times New Roman at file index 1 is stored
    // as 2.
    EXPECT_EQ(records[3].body, U16Body({6, 16, 2}));
}

// A face is matched by name first, then by flags, and last comes font 1. The first case has flags
// other than the 0x12 written for Times New Roman, so it passes only if the name decides.
TEST_F(FontRecordsTest, FacesMapToInstalledFonts)
{
    struct Case {
        const char* what;
        uint16_t flags;
        std::string face;
        int16_t font;
    };
    const Case cases[] = {
        {"by name, any case", 0x77, "tIMES new ROMAN", kFontTimes},
        {"by flags when the face is missing", 0x02, "Wingdings", kFontSymbol},
        {"font 1 when nothing matches", 0x55, "Nothing Like It", kFontArial},
        {"an empty face", 0x22, "", kFontArial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The smallest stream that shows the mapping: one font, one style that names font 0 and
        // one object that names style 0.
        const Bytes image = Concat({RecordBytes(kRecordFont, FontBody(c.flags, c.face)),
                                    RecordBytes(kRecordStyle, StyleBody({0, 12})),
                                    RecordBytes(kRecordStyleIndex, U16Body({0}))});
        TextStyle style{};
        ASSERT_EQ(ReadOneStyle(image, 4, &style), kStatusOk);
        EXPECT_EQ(style.font, c.font);
        FontTableFree();
    }
}

// The face must end inside its record; a missing NUL is a damaged record and
// nothing past the record is read.
TEST_F(FontRecordsTest, DamagedFontRecordsAreMalformed)
{
    // The first and last cases have the same length and differ only in the final byte, X or NUL,
    // so the terminator alone decides between malformed and fine.
    struct Case {
        const char* what;
        Bytes body;
        StatusCode expected;
    };
    const Case cases[] = {
        {"no NUL", {0x22, 0, 'A', 'r', 'i', 'a', 'l', 'X'}, kStatusMalformed},
        {"flags only", {0x22, 0}, kStatusMalformed},
        {"empty", {}, kStatusMalformed},
        {"NUL in the last byte", {0x22, 0, 'A', 'r', 'i', 'a', 'l', 0}, kStatusOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A second font record after it must not be reached when the first fails.
        const Bytes image = Concat({RecordBytes(kRecordFont, c.body), RecordBytes(kRecordFont, FontBody(2, "Symbol"))});
        StreamHandle in = 0;
        ASSERT_EQ(StreamOpenMemoryCopy(image.data(), image.size(), &in), kStatusOk);
        ASSERT_EQ(FontTableBeginRead(4), kStatusOk);
        EXPECT_EQ(FontTableRead(in), c.expected);
        // When the first record is good it takes index 0 and Symbol gets 1. After a damaged record
        // -1 shows that reading stopped there and Symbol was not entered.
        EXPECT_EQ(FontIndexOf(kFontSymbol), c.expected ? -1 : 1);
        StreamFreeMemory(in);
        FontTableFree();
    }
}

// An index outside the table falls back to the first font of the file, here Symbol, and the status
// stays fine. Damage to the length is reported, but the style is still usable.
TEST_F(FontRecordsTest, StyleRecordsMapTheirFontIndex)
{
    struct Case {
        const char* what;
        Bytes style;
        StatusCode expected;
        int16_t font;
        int16_t size;
    };
    const Case cases[] = {
        {"first font", StyleBody({0, 12}), kStatusOk, kFontSymbol, 12},
        {"second font", StyleBody({1, 13}), kStatusOk, kFontTimes, 13},
        {"index beyond the table", StyleBody({7, 14}), kStatusOk, kFontSymbol, 14},
        {"negative index", StyleBody({-2, 15}), kStatusOk, kFontSymbol, 15},
        {"short: the rest inherits", {1, 0, 16, 0}, kStatusShort, kFontTimes, 16},
        {"long: its first part", Concat({StyleBody({1, 17}), Bytes(6, 0xEE)}), kStatusLong, kFontTimes, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = Concat({RecordBytes(kRecordFont, FontBody(2, "Symbol")),
                                    RecordBytes(kRecordFont, FontBody(0x12, "Times New Roman")),
                                    RecordBytes(kRecordStyle, c.style), RecordBytes(kRecordStyleIndex, U16Body({0}))});
        TextStyle style{};
        // The short body holds font index 1 and size 16 and nothing more. The long one has 6 bytes
        // after the 20 that count, and they are skipped.
        EXPECT_EQ(ReadOneStyle(image, 4, &style), c.expected);
        EXPECT_EQ(style.font, c.font);
        EXPECT_EQ(style.size, c.size);
        EXPECT_EQ(style.level, 0);
        // Fields that the short record does not reach are 0 and so inherit, rather than taking a
        // default such as weight 1.
        if (c.expected == kStatusShort) {
            EXPECT_EQ(style.weight, 0);
        }
        FontTableFree();
    }
}

// An index beyond the table gives a style that inherits everything, unlike a bad font index, which
// falls back to entry 0. Missing bytes count as zero: the single byte 2 means style 2, and an
// empty body means style 0.
TEST_F(FontRecordsTest, StyleIndexRecords)
{
    struct Case {
        const char* what;
        Bytes body;
        StatusCode expected;
        int16_t size;  // 0: a style that inherits everything
    };
    const Case cases[] = {
        {"second style", U16Body({1}), kStatusOk, 20},
        {"index 40 of 3", U16Body({40}), kStatusOk, 0},
        {"one byte", {2}, kStatusOk, 30},
        {"empty: style 0", {}, kStatusOk, 10},
        {"long", U16Body({2, 99}), kStatusLong, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = Concat({RecordBytes(kRecordFont, FontBody(2, "Symbol")),
                                    RecordBytes(kRecordStyle, StyleBody({0, 10})),
                                    RecordBytes(kRecordStyle, StyleBody({0, 20})),
                                    RecordBytes(kRecordStyle, StyleBody({0, 30})),
                                    RecordBytes(kRecordStyleIndex, c.body)});
        TextStyle style{};
        EXPECT_EQ(ReadOneStyle(image, 4, &style), c.expected);
        // The three styles differ in size, so the size tells which entry was chosen; 0 marks the
        // case where none was.
        if (c.size) {
            EXPECT_EQ(style.size, c.size);
            EXPECT_EQ(style.font, kFontSymbol);
        } else {
            EXPECT_TRUE(TextStyleIsEmpty(style));
        }
        FontTableFree();
    }
}

// The bodies hold flags, size and font field. At levels 1 and 2 the table is Arial, Symbol, Times
// New Roman, so field 2 is Times New Roman. At level 3 the leading Arial is absent and field 1
// already means Times New Roman. A field beyond the table takes entry 0.
TEST_F(FontRecordsTest, LegacyStyleRecords)
{
    struct Case {
        const char* what;
        int32_t sectionLevel;
        Bytes body;
        StatusCode expected;
        int16_t font;
        int16_t size;
        int16_t weight;
    };
    const Case cases[] = {
        {"second file font", 1, U16Body({1, 20, 2}), kStatusOk, kFontTimes, 20, 2},
        {"first file font", 2, U16Body({0, 8, 1}), kStatusOk, kFontSymbol, 8, 1},
        {"field 0 is the leading font 1", 1, U16Body({0, 8, 0}), kStatusOk, kFontArial, 8, 1},
        {"beyond the table", 1, U16Body({0, 8, 9}), kStatusOk, kFontArial, 8, 1},
        {"flags only: size 12, field 1", 1, U16Body({1}), kStatusOk, kFontSymbol, 12, 2},
        {"long", 1, U16Body({0, 9, 2, 7}), kStatusLong, kFontTimes, 9, 1},
        {"level 3 tables start empty", 3, U16Body({0, 9, 1}), kStatusOk, kFontTimes, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = Concat({RecordBytes(kRecordFont, FontBody(2, "Symbol")),
                                    RecordBytes(kRecordFont, FontBody(0x12, "Times New Roman")),
                                    RecordBytes(kRecordLegacyStyle, c.body)});
        TextStyle style{};
        EXPECT_EQ(ReadOneStyle(image, c.sectionLevel, &style), c.expected);
        // Legacy records carry no colour, so the comparison also checks that the remaining fields
        // come back with the values Style gives them.
        TextStyle expected = Style(c.font, c.size, c.weight);
        EXPECT_TRUE(TextStyleEqual(style, expected)) << style.font << " " << style.size << " " << style.weight;
        FontTableFree();
    }
}

// The object readers leave other records alone.
TEST_F(FontRecordsTest, ObjectStyleReadersReadOnlyTheirOwnRecord)
{
    // A record with an id that none of the four readers handles.
    const Bytes image = RecordBytes(2007, {});
    StreamHandle in = 0;
    ASSERT_EQ(StreamOpenMemoryCopy(image.data(), image.size(), &in), kStatusOk);
    ASSERT_EQ(FontTableBeginRead(4), kStatusOk);
    TextStyle style = Style(kFontTimes, 11);
    const TextStyle before = style;
    EXPECT_EQ(ObjReadStyleIndex(in, &style), kStatusOk);
    EXPECT_EQ(ObjReadLegacyStyle(in, &style), kStatusOk);
    EXPECT_EQ(FontTableRead(in), kStatusOk);
    EXPECT_EQ(StyleTableRead(in), kStatusOk);
    EXPECT_TRUE(TextStyleEqual(style, before));
    // Each reader reports success without consuming the record, so optional records can be tried
    // one after another in a stream that lacks them.
    EXPECT_EQ(StreamPeekRecordId(in), 2007u);
    StreamFreeMemory(in);
}

// A font the machine no longer has ends the font records; the styles follow.
TEST_F(FontRecordsTest, WritingStopsAtAFontTheMachineLacks)
{
    Objects objects;
    objects.Add(kClassText, Style(kFontTimes, 12));
    objects.Add(kClassText, Style(9, 12));
    objects.Add(kClassText, Style(kFontArial, 12));
    std::vector<uint16_t> indices;
    const Bytes image = WriteStream(objects.list, false, &indices);
    // Font 9 is not installed, so of three fonts only Times New Roman is written. Arial is left
    // out too, although it is installed, because it comes after font 9. All three styles and
    // object records still follow.
    EXPECT_EQ(Ids(image), (std::vector<uint32_t>{kRecordFont, kRecordStyle, kRecordStyle, kRecordStyle,
                                                 kRecordStyleIndex, kRecordStyleIndex, kRecordStyleIndex}));
}

// Font numbers inside formatted text: collected while the tables are built,
// stored as file indices and mapped back on reading.
TEST_F(FontRecordsTest, FontsInsideTextsGoThroughTheTable)
{
    LayoutNode* tree = nullptr;
    ASSERT_EQ(LayParseTemplate(&tree, "<H<SP3<T2xab>><SP2<T1xc>>>", nullptr), kLayParseOk);
    // Both option sets drive the same walk over the tree: one callback enters the fonts it meets
    // into the table, the other replaces each font number with its file index.
    const LayWriteOptions collect = {.fontMap = FontCollectForSave, .nodeWriter = nullptr, .flags = 0};
    const LayWriteOptions toFile = {.fontMap = FontToFileIndex, .nodeWriter = nullptr, .flags = 0};

    // Outside a stream the numbers stay as they are.
    std::string plain(LayNodeToTemplate(tree, nullptr, &toFile), '\0');
    // Writing takes two calls: with a null buffer the first returns the length needed, and the
    // second fills a string of that size.
    LayNodeToTemplate(tree, plain.data(), &toFile);
    EXPECT_EQ(plain, "<H<SP3<T2xab>><SP2<T1xc>>>");

    ASSERT_EQ(FontTableBeginWrite(), kStatusOk);
    uint16_t index = 0;
    // Arial goes in ahead of the text's fonts, so that Symbol lands on index 1 and Times New Roman
    // on 2. Symbol's index then differs from its font number 3, and the mapping becomes visible.
    ASSERT_EQ(FontIndexForSave(kFontArial, &index), kStatusOk);
    // The null buffer discards the text; this call is made for the fonts it adds to the table.
    // Whether adding them worked is asked afterwards with FontCollectStatus.
    LayNodeToTemplate(tree, nullptr, &collect);
    EXPECT_EQ(FontCollectStatus(), kStatusOk);
    EXPECT_EQ(FontIndexOf(kFontArial), 0);
    EXPECT_EQ(FontIndexOf(kFontSymbol), 1);
    EXPECT_EQ(FontIndexOf(kFontTimes), 2);
    std::string stored(LayNodeToTemplate(tree, nullptr, &toFile), '\0');
    LayNodeToTemplate(tree, stored.data(), &toFile);
    // Symbol changes from 3 to its index 1. Times New Roman stays 2 because its index equals its
    // number.
    EXPECT_EQ(stored, "<H<SP1<T2xab>><SP2<T1xc>>>");
    LayNodeFree(tree);

    // Read back in a table whose order differs.
    FontTableFree();
    ASSERT_EQ(FontTableBeginRead(4), kStatusOk);
    // The repeated face keeps an entry of its own, so the indices stay those of the file: 1 is
    // Times New Roman and 2 is Symbol.
    const Bytes fonts = Concat({RecordBytes(kRecordFont, FontBody(2, "Times New Roman")),
                                RecordBytes(kRecordFont, FontBody(2, "Times New Roman")),
                                RecordBytes(kRecordFont, FontBody(2, "Symbol"))});
    StreamHandle in = 0;
    ASSERT_EQ(StreamOpenMemoryCopy(fonts.data(), fonts.size(), &in), kStatusOk);
    ASSERT_EQ(FontTableRead(in), kStatusOk);
    StreamFreeMemory(in);
    LayoutContext fromFile = {.fontMap = FontFromFileIndex, .placeholder = nullptr, .user = nullptr};
    LayoutNode* read = nullptr;
    ASSERT_EQ(LayParseTemplate(&read, "<H<SP1<T2xab>><SP2<T1xc>><SP9<T1xd>>>", &fromFile), kLayParseOk);
    // With the table gone FontToFileIndex returns numbers unchanged, so the text written next
    // shows the installed fonts that the parser stored.
    FontTableFree();
    std::string shown(LayNodeToTemplate(read, nullptr, &toFile), '\0');
    LayNodeToTemplate(read, shown.data(), &toFile);
    // Index 1 became font 2 and index 2 became font 3. Index 9 is beyond the three entries and
    // takes the first one, Times New Roman.
    EXPECT_EQ(shown, "<H<SP2<T2xab>><SP3<T1xc>><SP2<T1xd>>>");
    LayNodeFree(read);
}

// A build either succeeds in full or reports lack of memory and leaves no table at all. The 40
// sizes differ, so no two styles share an entry and the tables have to hold all of them.
TEST_F(FontRecordsTest, BuildingUnderAllocationFailuresFreesTheTables)
{
    Objects objects;
    for (int i = 0; i < 40; ++i)
        objects.Add(kClassText, Style(static_cast<int16_t>(1 + i % 3), static_cast<int16_t>(8 + i)));
    RunWithAllocFailures(
        [&] {
            const StatusCode status = FontTableBuildForSave(objects.list.front());
            if (status) {
                EXPECT_EQ(status, kStatusNoMemory);
                // Both checks look for remains of the table: no font has an index, and font
                // numbers pass through unchanged as they do outside a stream.
                EXPECT_EQ(FontIndexOf(kFontArial), -1);
                EXPECT_EQ(FontToFileIndex(kFontTimes, nullptr), kFontTimes);  // no table left
                return;
            }
            EXPECT_EQ(StyleIndices(objects.list)[39], 39);
            FontTableFree();
        },
        [](bool) {});
}

// Builds 40 equal font records and 40 styles, where style i names font i. The object names style
// 39, which names font 39, so a good read reaches the last entry of both tables.
TEST_F(FontRecordsTest, ReadingUnderAllocationFailures)
{
    Bytes image;
    for (int i = 0; i < 40; ++i)
        image = Concat({image, RecordBytes(kRecordFont, FontBody(2, "Symbol"))});
    for (int i = 0; i < 40; ++i)
        image = Concat({image, RecordBytes(kRecordStyle, StyleBody({static_cast<int16_t>(i), 12}))});
    image = Concat({image, RecordBytes(kRecordStyleIndex, U16Body({39}))});
    RunWithAllocFailures(
        [&] {
            std::vector<TextStyle> styles;
            const StatusCode status = ReadStream(image, 4, &styles);
            if (status == kStatusOk) {
                ASSERT_EQ(styles.size(), 1u);
                EXPECT_EQ(styles[0].font, kFontSymbol);
            } else {
                // Lack of memory is the one failure allowed; it must not be reported as a damaged
                // or short record.
                EXPECT_EQ(status, kStatusNoMemory);
            }
            // Needed after both outcomes, because ReadStream leaves the tables to its caller even
            // when it fails.
            FontTableFree();
        },
        [](bool) {});
}

}  // namespace
