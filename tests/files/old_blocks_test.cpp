/*
 * Reads the class-specific blocks of an old document format, one object at a time, and checks the
 * decoded block, the status and how far the stream moved. Writer builds the bytes in PC or Mac
 * form, Record prepares the fixed part of an object, and Read runs the reader over both and leaves
 * the result in the fixture's block. Calculation tokens, text styles and transform parameters are
 * also converted directly. Objects are named by number through the fixture's table, so a test must
 * fill it and set the count of objects read before a block refers to them.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/files/old_document_read.h"
#include "core/files/preferences.h"
#include "core/geometry/curves.h"
#include "core/geometry/transform.h"
#include "core/interaction/buttons.h"
#include "core/interaction/motion_params.h"
#include "core/model/handles.h"
#include "core/text/labels.h"
#include "core/text/text_objects.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"
#include "fail_heap.h"
#include "core/model/constructions.h"

namespace {


// Block bytes in either form: the Mac form big-endian, with i16 pairs exchanged.
struct Writer {
    // Decides the byte order, the order within a pair and the padding of strings, so it has to be
    // set before the first write.
    bool mac = false;
    std::vector<uint8_t> bytes;

    Writer& U8(uint32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Takes the bytes from the low end for the PC and from the high end for the Mac: 0x1234 in two
    // bytes becomes 34 12 or 12 34.
    Writer& Word(uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            U8(static_cast<uint8_t>(v >> 8 * (mac ? size - 1 - i : i)));
        return *this;
    }
    Writer& U16(uint32_t v) { return Word(v, 2); }
    Writer& U32(uint32_t v) { return Word(v, 4); }
    // Pair(-4, 9) puts 9 first in the Mac form. The casts keep the bit patterns of negative
    // values.
    Writer& Pair(int16_t x, int16_t y)
    {
        return mac ? U16(static_cast<uint16_t>(y)).U16(static_cast<uint16_t>(x))
                   : U16(static_cast<uint16_t>(x)).U16(static_cast<uint16_t>(y));
    }
    // The bits are copied into an integer so that the float goes through the same byte ordering as
    // whole numbers.
    Writer& F32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Writer& F64(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return Word(bits, 8);
    }
    Writer& Zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    Writer& Text(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // A length-prefixed string; in the Mac form a fixed field of 1 + field bytes.
    Writer& Counted(const std::string& s, size_t field)
    {
        // The text must not be longer than the field, or the unsigned difference below wraps. The
        // PC form has no padding, so there the text's length moves everything that follows.
        U8(static_cast<uint32_t>(s.size())).Text(s);
        return mac ? Zeros(field - s.size()) : *this;
    }
};

// Holds one reader, one object and one block, which each Read reuses; a test looks at the block
// before it reads again.
class OldBlocksTest : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(StreamInit());
        // Three different precisions let a test tell which one was taken: 2 for distances, 1 for
        // angles, 3 for other values.
        gCurrentSketch->prefs.precisions[0] = 2;
        gCurrentSketch->prefs.precisions[1] = 1;
        gCurrentSketch->prefs.precisions[2] = 3;
        gCurrentSketch->prefs.distanceUnit = kUnitInches;
        gCurrentSketch->prefs.angleUnit = kUnitDegrees;
        reader = {};
        reader.page = gCurrentSketch;
        reader.version = 12;
        reader.distanceUnit = kUnitInches;
        reader.angleUnit = kUnitDegrees;
        // The reader looks up object numbers in this array. Tests fill it from index 1, and number
        // 0 counts as no object.
        reader.objects = table;
        object = {};
    }

    void TearDown() override
    {
        // The block and the stream are released before the base fixture takes its own state down.
        OldDocFreeBlock(&block);
        CloseStream();
        PointFixture::TearDown();
    }

    void CloseStream()
    {
        if (reader.stream > 0)
            StreamFreeMemory(reader.stream);
        // Clearing the handle makes a second call do nothing, so Open, ReadOrFail and TearDown can
        // each call this freely.
        reader.stream = 0;
    }

    void Open(const Writer& w)
    {
        CloseStream();
        // Reader and bytes must agree on the form. The stream works on a copy, so the writer may
        // be a temporary.
        reader.macForm = w.mac;
        ASSERT_EQ(StreamOpenMemoryCopy(w.bytes.data(), w.bytes.size(), &reader.stream), kStatusOk);
    }

    // A record of the class and construction row, old construction code,
    // parent count, label text and style size.
    void Record(int32_t objClass, int32_t row, uint8_t oldCode = 0, uint16_t parents = 0)
    {
        object = {};
        object.header = {.row = row, .traced = 0, .visibility = 0, .objClass = objClass, .lineStyle = 1,
                         .kind = 0, .color = 0};
        object.parentCount = parents;
        // The parent count is kept twice, in the object and in its raw record, and the two have to
        // match.
        StreamPutU16(object.record + kOldRecParentCount, parents);
        object.record[kOldRecRow] = oldCode;
        // The position (40, 50) and the style size 12 come back in the text, measurement and
        // button tests: a size of 12 reads as 16 in the PC form and stays 12 in the Mac form.
        StreamPutU16(object.record + kOldRecX, 40);
        StreamPutU16(object.record + kOldRecY, 50);
        StreamPutU16(object.record + kOldRecStyle + 4, 12);
        // Two bytes, the letter and its NUL. This is the label a test sees when the block supplies
        // no other.
        std::memcpy(object.record + kOldRecLabelText, "A", 2);
    }

    struct SegmentAndPoint {
        SketchObject* segment;
        SketchObject* point;
    };
    // A segment from (0, 0) to (300, 0) and a free point after it: the
    // objects read so far.
    SegmentAndPoint SegmentThenFree(double x, double y)
    {
        // The segment becomes number 1 and the point number 2. With two objects read, number 3 is
        // already out of range.
        SegmentAndPoint made{Straight(kRowSegment, {0, 0}, {300, 0}), nullptr};
        made.point = Free(x, y);
        table[1] = made.segment;
        table[2] = made.point;
        reader.objectsRead = 2;
        return made;
    }

    StatusCode Read(const Writer& w)
    {
        Open(w);
        // Frees what an earlier Read left, so one test can read several blocks in a row.
        OldDocFreeBlock(&block);
        return OldDocReadClassData(&reader, &object, &block);
    }

    // Read without asserting that the stream opens, for the allocation-failure loop.
    StatusCode ReadOrFail(const Writer& w)
    {
        CloseStream();
        reader.macForm = w.mac;
        OldDocFreeBlock(&block);
        if (StreamOpenMemoryCopy(w.bytes.data(), w.bytes.size(), &reader.stream) != kStatusOk) {
            // A handle that did not open must not reach CloseStream. The failure is reported as
            // lack of memory, the status the loops accept after an injected failure.
            reader.stream = 0;
            return kStatusNoMemory;
        }
        return OldDocReadClassData(&reader, &object, &block);
    }

    // The number of bytes consumed. The next object starts where a block ends, so a reader that
    // stops early or late would spoil the rest of the document.
    int64_t Position()
    {
        int64_t at = 0;
        StreamTell(reader.stream, &at);
        return at;
    }

    std::string LabelString() const { return LabelString(*block.label); }
    static std::string LabelString(const SketchObject& o) { return LabelString(o.detail->label); }
    static std::string LabelString(const LabelBlock& label)
    {
        int32_t length = 0;
        const char* text = LabelText(label, &length);
        // Built from pointer and length, as LabelText hands the length over separately.
        return {text, static_cast<size_t>(length)};
    }

    Writer Form(bool mac) const { return Writer{.mac = mac, .bytes = {}}; }

    SketchObject* table[8] = {};
    OldDocReader reader{};
    OldDocObject object{};
    OldDocBlock block{};
};

// ---- Calculation tokens

struct TokenCase {
    // One conversion: the words as stored in the file, in the given form and unit, and the keys
    // they must become. The key list is empty for a failure.
    const char* name;
    bool mac;
    int32_t distanceUnit;
    std::vector<uint16_t> tokens;
    StatusCode status;
    std::vector<uint16_t> keys;
};

// Splits the float into two 16-bit halves in the order of the form. 96 is 0x42C00000, so the
// halves are 0x42C0 and 0, high half first for the Mac and low half first for the PC.
std::vector<uint16_t> Constant(uint16_t kind, float value, bool mac)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const auto high = static_cast<uint16_t>(bits >> 16);
    const auto low = static_cast<uint16_t>(bits);
    return mac ? std::vector<uint16_t>{kind, high, low} : std::vector<uint16_t>{kind, low, high};
}

std::vector<uint16_t> Join(std::vector<uint16_t> a, const std::vector<uint16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(OldBlocksTest, CalculationTokensBecomeKeys)
{
    // Small tokens are whole numbers and give one key per digit. Stored pixels are converted to
    // the document's unit: 96 on the PC and 72 on the Mac are one inch, and 96 PC pixels are 2.54
    // cm, with key 10 as the decimal point. References count down from 0xFF9C: that is the first
    // parent, 0xFF9B the second, and 0xFF9A would need a third, which these cases do not have.
    const TokenCase cases[] = {
        {"zero", false, kUnitInches, {0}, kStatusOk, {0}},
        {"digits", false, kUnitInches, {12345}, kStatusOk, {1, 2, 3, 4, 5}},
        {"96 px in inches", false, kUnitInches, Constant(0xFFE6, 96, false), kStatusOk, {1, 514}},
        {"72 px in inches, Mac", true, kUnitInches, Constant(0xFFE6, 72, true), kStatusOk, {1, 514}},
        {"96 px in cm", false, kUnitCentimetres, Constant(0xFFE6, 96, false), kStatusOk, {2, 10, 5, 4, 513}},
        {"pixels stay", false, kUnitPixels, Constant(0xFFE6, 3, false), kStatusOk, {3, 512}},
        {"radians to degrees", false, kUnitInches, Constant(0xFFE7, 0.5f * 3.14159265f, false), kStatusOk,
         {9, 0, 257}},
        {"negative plain", false, kUnitInches, Constant(0xFFE8, -2.5f, false), kStatusOk, {4101, 2, 10, 5}},
        // An exponent is bracketed, without "+" or leading zeros.
        {"exponent", false, kUnitInches, Constant(0xFFE8, 1e10f, false), kStatusOk,
         {11, 1, 4098, 1, 0, 4100, 1, 0, 12}},
        {"small exponent", false, kUnitInches, Constant(0xFFE8, 2e-5f, false), kStatusOk,
         {11, 2, 4098, 1, 0, 4100, 4101, 5, 12}},
        {"operators", false, kUnitInches, {1, 0xFFFF, 2, 0xFFFD, 0xFFF7, 3, 0xFFF9, 0xFFFA, 0xFFFB, 4},
         kStatusOk, {1, 4096, 2, 4098, 11, 3, 12, 4100, 4101, 4}},
        {"functions", false, kUnitInches, {0xFF38, 0xFF36, 0xFF33, 0xFF2C, 0xFFE5, 0xFFF8}, kStatusOk,
         {8192, 8198, 8203, 8202, 14, 13}},
        {"pi inches", false, kUnitInches, {0xFFE4, 0xFFF8, 0}, kStatusOk, {13, 514}},
        {"e radians", false, kUnitInches, {0xFFE4, 0xFFF5, 130}, kStatusOk, {14, 256}},
        {"bad function word", false, kUnitInches, {0xFFE4, 0xFFF7, 0}, kStatusNotRecognised, {}},
        {"bad unit word", false, kUnitInches, {0xFFE4, 0xFFF8, 3}, kStatusNotRecognised, {}},
        {"unknown token", false, kUnitInches, {0xFFE0}, kStatusNotRecognised, {}},
        {"constant cut short", false, kUnitInches, {0xFFE8, 0}, kStatusMalformed, {}},
        {"reference", false, kUnitInches, {0xFF9C, 0xFFFF, 0xFF9B}, kStatusOk, {0x6000, 4096, 0x6001}},
        {"reference beyond the parents", false, kUnitInches, {0xFF9A}, kStatusMalformed, {}},
    };
    SketchObject* p = Free(1, 2);
    SketchObject* q = Free(3, 4);
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        reader.macForm = c.mac;
        reader.distanceUnit = c.distanceUnit;
        // A new list for each case, because the conversion receives its address and may add
        // objects to it.
        ListHandle parents = Handles({p, q});
        ExprRecord keys{};
        ASSERT_EQ(OldDocConvertCalcTokens(&reader, c.tokens, &parents, &keys), c.status);
        EXPECT_EQ(std::vector<uint16_t>(keys.tokens, keys.tokens + keys.tokenCount), c.keys);
        // On failure there is no array at all, not an empty one, so there is nothing for the
        // caller to free. On success the caller owns the keys.
        EXPECT_EQ(keys.tokens == nullptr, c.status != kStatusOk);
        MemFree(keys.tokens);
        ListFree(&parents);
    }
}

TEST_F(OldBlocksTest, ConstantsIgnoreTheProcessLocale)
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string, since a later setlocale call may overwrite the text the pointer refers
    // to.
    const std::string saved = current ? current : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    ExprRecord keys{};
    ListHandle parents = 0;
    EXPECT_EQ(OldDocConvertCalcTokens(&reader, Constant(0xFFE8, 1.25f, false), &parents, &keys), kStatusOk);
    // Put back before the checks, so they and the later tests run in the locale found at the
    // start.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(std::vector<uint16_t>(keys.tokens, keys.tokens + keys.tokenCount),
              (std::vector<uint16_t>{1, 10, 2, 5}));
    MemFree(keys.tokens);
}

TEST_F(OldBlocksTest, CoordinateTokensNeedASystemAndTwoParents)
{
    SketchObject* a = Free(1, 2);
    SketchObject* system = CoordSystem({100, 100}, 30, 30);
    SketchObject* coordinates = Make(kRowCoordinates, {a, system});
    ExprRecord keys{};
    ListHandle parents = Handles({coordinates});
    // Fails because the reader has no coordinate system yet, although the parent is a proper
    // coordinates object.
    EXPECT_EQ(OldDocConvertCalcTokens(&reader, {{0xFED2, 0xFF9C}}, &parents, &keys), kStatusMalformed);
    reader.coordSystem = system;
    ListFree(&parents);
    parents = Handles({a});
    // Now the system is there, but the parent is a free point, which has no point and system of
    // its own to take. A parent number beyond the list, tried next, gives a different status from
    // that of a plain reference beyond the parents.
    EXPECT_EQ(OldDocConvertCalcTokens(&reader, {{0xFED3, 0xFF9C}}, &parents, &keys), kStatusMalformed);
    EXPECT_EQ(OldDocConvertCalcTokens(&reader, {{0xFED3, 0xFF9B}}, &parents, &keys), kStatusNotRecognised);
    ListFree(&parents);
}

TEST_F(OldBlocksTest, CoordinateObjectsAreSharedAndTheParentsCleaned)
{
    reader.coordSystem = CoordSystem({100, 100}, 30, 30);
    SketchObject* a = Free(1, 2);
    SketchObject* coordinates = Make(kRowCoordinates, {a, reader.coordSystem});
    SketchObject* other = Free(7, 7);
    ListHandle parents = Handles({coordinates, other});
    ExprRecord keys{};
    // y(a) + y(a) + other
    const std::vector<uint16_t> tokens = {0xFED2, 0xFF9C, 0xFFFF, 0xFED2, 0xFF9C, 0xFFFF, 0xFF9B};
    ASSERT_EQ(OldDocConvertCalcTokens(&reader, tokens, &parents, &keys), kStatusOk);
    uint16_t count = 0;
    ListCount(parents, &count);
    // Two parents became three, not four: both uses of y(a) share one new object at the end of the
    // list, which is why key 0x6002 appears twice.
    ASSERT_EQ(count, 3);
    SketchObject* x = ObjFromHandle(ListGet(parents, 2));
    ASSERT_NE(x, nullptr);
    // The new object takes its parents from the coordinates object it stands for, the point first
    // and then the system, and is hidden by the program because the user did not make it.
    EXPECT_EQ(x->row, 70);
    EXPECT_EQ(x->visibility, kVisHiddenByProgram);
    EXPECT_EQ(ObjParent(x, 0), a);
    EXPECT_EQ(ObjParent(x, 1), reader.coordSystem);
    EXPECT_EQ(std::vector<uint16_t>(keys.tokens, keys.tokens + keys.tokenCount),
              (std::vector<uint16_t>{0x6002, 4096, 0x6002, 4096, 0x6001}));
    MemFree(keys.tokens);
    ListFree(&parents);
}

// ---- Measurements and calculations

Writer MeasurementBlock(bool mac, uint8_t code, const std::string& caption, uint8_t runs = 0, uint8_t held = 0)
{
    // Lays out a measurement block with a first string that must not reach the label and the
    // caption that may. A held byte of 1 makes the reader keep the record's own label. Fixed
    // fields make the Mac block the same size for every caption, while the PC block grows with it.
    Writer w{.mac = mac, .bytes = {}};
    w.Zeros(4).U8(code).U8(0).U8(held);
    if (mac)
        w.U8(0);
    w.Counted("dropped", 255).Counted(caption, 251);
    w.U8(runs).Zeros(runs);
    if (mac)
        w.Zeros(251 - runs);
    return w;
}

Writer CalcBlock(bool mac, const std::vector<uint16_t>& tokens, const std::string& caption = "")
{
    // A calculation is a measurement block with code 12, followed by a gap of 5 bytes, or 6 on the
    // Mac, then the count of tokens and the tokens.
    Writer w = MeasurementBlock(mac, 12, caption);
    w.Zeros(mac ? 6 : 5).U16(static_cast<uint32_t>(tokens.size()));
    for (uint16_t t : tokens)
        w.U16(t);
    return w;
}

TEST_F(OldBlocksTest, MeasurementCaptionBecomesTheLabel)
{
    // The record says row 5 and the block's code 1 turns it into row 41. The trailing "= " is cut
    // from the caption, so "Length = " leaves "Length" as a label that is stored but not shown.
    for (bool mac : {false, true}) {
        SCOPED_TRACE(mac ? "Mac" : "PC");
        Record(kClassMeasurement, 5, 0, 2);
        ASSERT_EQ(Read(MeasurementBlock(mac, 1, "Length = ")), kStatusOk);
        EXPECT_EQ(object.header.row, 41);
        EXPECT_EQ(block.parentOrder, 1);
        EXPECT_EQ(block.colorIndex, 0);
        EXPECT_EQ(LabelString(), "Length");
        EXPECT_EQ(block.label->shown, 0);
        EXPECT_EQ(block.label->state, 7);
        auto* meas = static_cast<MeasInitRecord*>(block.extra);
        ASSERT_NE(meas, nullptr);
        EXPECT_EQ(meas->nameMode, kMeasNameLabel);
        EXPECT_EQ(meas->precision, 2);  // a distance
        EXPECT_EQ(meas->text.x, 40);
        EXPECT_EQ(meas->text.y, 50);
        EXPECT_NE(meas->text.root, nullptr);
        // Both forms must be read to their last byte, which includes the Mac padding after the
        // strings and runs.
        EXPECT_EQ(Position(), static_cast<int64_t>(MeasurementBlock(mac, 1, "Length = ").bytes.size()));
    }
}

TEST_F(OldBlocksTest, MeasurementCodesRowsAndPrecisions)
{
    struct Case {
        uint8_t code;
        int32_t row;
        int32_t order;
        int32_t precision;
    };
    // The code alone gives the row, the order of the parents and the kind of value. The precision
    // reveals that kind through the settings of SetUp: code 6 takes the angle's 1 and code 16 the
    // 3 of other values. An empty caption leaves the name automatic.
    const Case cases[] = {{0, 40, 0, 2}, {6, 47, 4, 1}, {10, 42, 1, 2}, {16, 53, 0, 3}, {20, 48, 0, 2}, {4, 45, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Record(kClassMeasurement, 5, 0, 2);
        ASSERT_EQ(Read(MeasurementBlock(false, c.code, "", 0)), kStatusOk);
        EXPECT_EQ(object.header.row, c.row);
        EXPECT_EQ(block.parentOrder, c.order);
        EXPECT_EQ(static_cast<MeasInitRecord*>(block.extra)->precision, c.precision);
        EXPECT_EQ(static_cast<MeasInitRecord*>(block.extra)->nameMode, kMeasNameAuto);
    }
}

TEST_F(OldBlocksTest, MeasurementFailuresAndNotices)
{
    Record(kClassMeasurement, 0);
    // Refused for an object of row 0, although code 3 is accepted below with row 5. Neither a
    // record nor a label is left in the block.
    EXPECT_EQ(Read(MeasurementBlock(false, 3, "x")), kStatusNotRecognised);
    EXPECT_EQ(block.extra, nullptr);
    EXPECT_EQ(block.label, nullptr);
    Record(kClassMeasurement, 5, 0, 1);
    EXPECT_EQ(Read(MeasurementBlock(false, 21, "x")), kStatusNotRecognised);
    Record(kClassMeasurement, 5, 0, 1);
    // This status is a notice and not a failure: a caption with two runs is still read and becomes
    // the label.
    EXPECT_EQ(Read(MeasurementBlock(false, 3, "Area", 2)), kStatusLong);
    EXPECT_EQ(LabelString(), "Area");
    Record(kClassMeasurement, 5, 0, 1);
    // With the held byte set, the caption is passed over and the label "A" from the record stays.
    EXPECT_EQ(Read(MeasurementBlock(false, 3, "Area", 0, 1)), kStatusOk);
    EXPECT_EQ(LabelString(), "A");
    // The code, not the class given, decides between measurement and calculation.
    Record(kClassCalculation, 5, 0, 1);
    EXPECT_EQ(Read(MeasurementBlock(false, 3, "")), kStatusOk);
    EXPECT_EQ(object.header.objClass, kClassMeasurement);
    EXPECT_EQ(block.extraClass, kClassMeasurement);
    Record(kClassMeasurement, 5, 0, 1);
    Writer cut = MeasurementBlock(false, 3, "Area");
    // Cuts the block inside the first string, whose text takes up bytes 8 to 14.
    cut.bytes.resize(12);
    EXPECT_EQ(Read(cut), kStatusMalformed);
}

TEST_F(OldBlocksTest, CalculationTokenCounts)
{
    for (bool mac : {false, true}) {
        SCOPED_TRACE(mac ? "Mac" : "PC");
        Record(kClassMeasurement, 0);
        // Forty tokens are the limit. The token 7 is a single digit, so in the accepted case the
        // number of keys equals the number of tokens.
        EXPECT_EQ(Read(CalcBlock(mac, std::vector<uint16_t>(41, 7))), kStatusMalformed);
        EXPECT_EQ(block.extra, nullptr);
        Record(kClassMeasurement, 0);
        ASSERT_EQ(Read(CalcBlock(mac, std::vector<uint16_t>(40, 7), "Sum=")), kStatusOk);
        EXPECT_EQ(object.header.objClass, kClassCalculation);
        auto* calc = static_cast<CalcRecord*>(block.extra);
        ASSERT_NE(calc, nullptr);
        EXPECT_EQ(calc->expr.kind, kExprCalculation);
        EXPECT_EQ(calc->expr.tokenCount, 40u);
        EXPECT_EQ(calc->expr.tokens[39], 7);
        EXPECT_EQ(calc->meas.precision, 3);
        EXPECT_EQ(LabelString(), "Sum");
    }
}

TEST_F(OldBlocksTest, CalculationReadsItsParentsAhead)
{
    table[1] = Free(1, 1);
    table[2] = Free(2, 2);
    reader.objectsRead = 2;
    Record(kClassMeasurement, 5, 0, 2);
    // With this flag the caption "Diff" is ignored and the label comes from the record.
    object.record[kOldRecNoCaptionLabel] = 1;
    Writer w = CalcBlock(false, {0xFF9B, 0xFFFE, 0xFF9C}, "Diff");
    const size_t blockSize = w.bytes.size();
    // The parents' numbers lie behind the block, but the tokens refer to them, so the reader looks
    // ahead. It must then return: the position checked below is the end of the block, before these
    // two words.
    w.U16(2).U16(1);
    ASSERT_EQ(Read(w), kStatusOk);
    EXPECT_EQ(object.header.row, 52);
    EXPECT_EQ(Position(), static_cast<int64_t>(blockSize));
    uint16_t count = 0;
    ListCount(block.parents, &count);
    EXPECT_EQ(count, 2);
    const auto* calc = static_cast<CalcRecord*>(block.extra);
    EXPECT_EQ(std::vector<uint16_t>(calc->expr.tokens, calc->expr.tokens + calc->expr.tokenCount),
              (std::vector<uint16_t>{0x6001, 4097, 0x6000}));
    EXPECT_EQ(LabelString(), "A");
}

TEST_F(OldBlocksTest, MeasurementAndCalculationUnderAllocationFailures)
{
    // Between them the two blocks take the measurement path in PC form and the calculation path in
    // Mac form, the latter with a constant long enough to need an exponent.
    const Writer blocks[] = {MeasurementBlock(false, 1, "Distance from A to B ="),
                             CalcBlock(true, Join({12345, 0xFFFF}, Constant(0xFFE8, 1e10f, true)), "Value")};
    for (const Writer& w : blocks) {
        StatusCode status = 0;
        RunWithAllocFailures(
            [&] {
                // Prepared again for each run, because reading rewrites the row and class in the
                // object's header.
                Record(kClassMeasurement, w.mac ? 0 : 5, 0, w.mac ? 0 : 2);
                status = ReadOrFail(w);
            },
            [&](bool fired) {
                // After a failure the block must hold neither record nor label. A run that met a
                // failure may still succeed, and is then held to the full result.
                if (fired && status == kStatusNoMemory) {
                    EXPECT_EQ(block.extra, nullptr);
                    EXPECT_EQ(block.label, nullptr);
                    return;
                }
                ASSERT_EQ(status, kStatusOk);
                ASSERT_NE(block.extra, nullptr);
                OldDocFreeBlock(&block);
            });
    }
}

// ---- Styles

TEST_F(OldBlocksTest, OldStyleSizesAndFlags)
{
    struct Case {
        bool mac;
        uint16_t flags;
        uint16_t font;
        uint16_t size;
        TextStyle expected;
    };
    // In weight, slant and underline, 1 stands for off and 2 for on, so a plain style is not all
    // zeros.
    const TextStyle plain = {.font = 1, .size = 12, .weight = 1, .slant = 1, .underline = 1, .overMark = 1,
                             .width = 1, .red = 1, .green = 1, .blue = 1, .level = 0};
    auto with = [&](int16_t font, int16_t size, int16_t weight, int16_t slant, int16_t underline) {
        TextStyle s = plain;
        s.font = font;
        s.size = size;
        s.weight = weight;
        s.slant = slant;
        s.underline = underline;
        return s;
    };
    // PC sizes grow by 96/72: 6 becomes 8 and 12 becomes 16. Results outside 8 to 127 fall back to
    // 12, as 5 does at about 7 and 96 at 128. Mac sizes are kept but have the same lower limit.
    // Flag 1 is bold, 2 slanted and 4 underlined, so 6 sets the last two.
    const Case cases[] = {
        {false, 0, 3, 6, with(3, 8, 1, 1, 1)},
        {false, 0, 3, 5, with(3, 12, 1, 1, 1)},  // 7 is below 8
        {false, 1, 2, 12, with(2, 16, 2, 1, 1)},
        {false, 6, 2, 96, with(2, 12, 1, 2, 2)},  // 128 is above 127
        {true, 7, 9, 24, with(1, 24, 2, 2, 2)},   // the Mac form has no font number
        {true, 0, 9, 7, with(1, 12, 1, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        reader.macForm = c.mac;
        uint8_t style[6];
        StreamPutU16(style, c.flags);
        StreamPutU16(style + 2, c.font);
        StreamPutU16(style + 4, c.size);
        TextStyle out{};
        OldDocTextStyle(reader, style, &out);
        // A comparison of the whole struct, so a field the converter should have left plain is
        // caught as well.
        EXPECT_EQ(std::memcmp(&out, &c.expected, sizeof out), 0);
    }
}

// ---- Geometric blocks

TEST_F(OldBlocksTest, PointBlockGivesPositionAndOffsets)
{
    for (bool mac : {false, true}) {
        SCOPED_TRACE(mac ? "Mac" : "PC");
        Record(kClassPoint, 0);
        object.record[kOldRecLabelShown] = 1;
        object.record[kOldRecColor] = 7;
        // The block holds x and y in 32 bits each and then the label's offset as a pair, in all 12
        // bytes. Negative values go through the unsigned cast and must come back with their sign.
        ASSERT_EQ(Read(Form(mac).U32(static_cast<uint32_t>(-30)).U32(70).Pair(-4, 9)), kStatusOk);
        EXPECT_TRUE(block.hasPosition);
        EXPECT_EQ(block.position.x, -30);
        EXPECT_EQ(block.position.y, 70);
        EXPECT_EQ(block.label->offsetX, -4);
        EXPECT_EQ(block.label->offsetY, 9);
        EXPECT_EQ(block.label->shown, 1);
        // The two low bits of the colour are dropped for a point: 7 & 0x1C = 4.
        EXPECT_EQ(block.colorIndex, 4);
        EXPECT_EQ(LabelString(), "A");
    }
    // In row 1 the point takes its place from its parents, so the stored position and label offset
    // are ignored although the bytes are there.
    Record(kClassPoint, 1);
    ASSERT_EQ(Read(Form(false).U32(1).U32(2).Pair(3, 4)), kStatusOk);
    EXPECT_FALSE(block.hasPosition);
    EXPECT_EQ(block.label->offsetX, 0);
}

TEST_F(OldBlocksTest, StraightFormChoosesTheRow)
{
    // The last byte of the block picks the row: 0 gives 67, 1 gives 68, and 2 and 3 both give a
    // segment, row 2.
    const int32_t rows[] = {67, 68, 2, 2};
    for (bool mac : {false, true}) {
        for (uint8_t form = 0; form < 4; ++form) {
            Record(kClassStraight, 2);
            ASSERT_EQ(Read(Form(mac).F64(1).F64(2).F64(0.25).Pair(5, -6).U8(0).U8(form)), kStatusOk);
            EXPECT_EQ(object.header.row, rows[form]);
            EXPECT_EQ(block.label->anchor, 0.25);
            EXPECT_EQ(block.label->offsetX, 5);
            EXPECT_EQ(block.label->offsetY, -6);
        }
    }
}

TEST_F(OldBlocksTest, CircleLabelAnchors)
{
    struct Case {
        float a, b;
        double anchor;
        int16_t x, y;
    };
    // The two floats point from the centre towards the label, with b growing downwards: (1, 1)
    // lies an eighth of a turn below the axis and gives 2 pi - pi/4. The offset is 16 times a and
    // 10 times b, limited to 16 bits. Without a usable direction the anchor stays unset and the
    // offset is zero.
    const Case cases[] = {
        {-1, 0, 3.1415926535898, -16, 0},
        {1, 1, 6.2831853071796 - std::atan(1.0), 16, 10},
        {1, -1, std::atan(1.0), 16, -10},
        {0, 0, kLabelAnchorUnset, 0, 0},  // no direction
        {std::nanf(""), 1, kLabelAnchorUnset, 0, 0},
        {1e9f, 0, 0, 32767, 0},  // offsets held to 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        Record(kClassCircle, 3);
        ASSERT_EQ(Read(Form(true).Zeros(12).F32(c.a).F32(c.b)), kStatusOk);
        EXPECT_NEAR(block.label->anchor, c.anchor, 1e-9);
        EXPECT_EQ(block.label->offsetX, c.x);
        EXPECT_EQ(block.label->offsetY, c.y);
    }
}

TEST_F(OldBlocksTest, PolygonBlocksByVersion)
{
    reader.version = 10;
    Record(kClassPolygon, 4);
    // Up to version 10 the vertices follow the count directly: 2 + 3 * 8 = 26 bytes, and the odd
    // byte after them must stay unread.
    ASSERT_EQ(Read(Form(false).U16(3).Zeros(24).U8(0xAB)), kStatusOk);
    EXPECT_EQ(Position(), 26);
    // From version 11 two floats for the label stand between the count and the vertices.
    reader.version = 11;
    Record(kClassPolygon, 4);
    object.record[kOldRecColor] = 7;
    ASSERT_EQ(Read(Form(true).U16(4).F32(2).F32(0).Zeros(32)), kStatusOk);
    EXPECT_EQ(block.label->anchor, 0.5);
    EXPECT_EQ(block.colorIndex, 7);
    Record(kClassPolygon, 4);
    // Kind 16 marks the inside of a circle stored as a polygon. Its anchor is then an angle: the
    // direction (-1, 0) gives pi. The kind is set after Record, which clears the header.
    object.header.kind = 16;
    ASSERT_EQ(Read(Form(false).U16(0).F32(-1).F32(0)), kStatusOk);
    EXPECT_EQ(object.header.objClass, kClassCircleInterior);
    EXPECT_NEAR(block.label->anchor, 3.1415926535898, 1e-12);
    Record(kClassPolygon, 4);
    // Five vertices need 40 bytes and 39 are there, so the count is checked against the data.
    EXPECT_EQ(Read(Form(false).U16(5).F32(0).F32(0).Zeros(39)), kStatusMalformed);
}

// ---- Texts

Writer MacText(const std::string& text, int64_t extraCount, uint16_t runs = 1)
{
    Writer w{.mac = true, .bytes = {}};
    // The length counts the run words, the text's own length word and the text, plus extraCount.
    // With "Hello" and one run that is 2 + 2 + 5 = 9; an extraCount of -1 claims 8, too few for
    // the text.
    w.U32(static_cast<uint32_t>(2 * runs + 2 + static_cast<int64_t>(text.size()) + extraCount)).Zeros(8).U16(runs);
    for (uint16_t i = 0; i < runs; ++i)
        w.U16(i);
    w.U16(static_cast<uint32_t>(text.size())).Text(text);
    return w;
}

TEST_F(OldBlocksTest, TextBlocks)
{
    Record(kClassText, 0);
    object.record[kOldRecColor] = 9;
    // The PC text has no runs, just a length and the characters. The colour index 9 is dropped to
    // 0, as texts do not use the record's colour.
    ASSERT_EQ(Read(Form(false).Zeros(4).U16(5).Text("Hello")), kStatusOk);
    auto* init = static_cast<TextInitRecord*>(block.extra);
    ASSERT_NE(init, nullptr);
    EXPECT_NE(init->root, nullptr);
    EXPECT_EQ(init->x, 40);
    EXPECT_EQ(init->style.size, 16);
    EXPECT_EQ(block.colorIndex, 0);

    Record(kClassText, 0);
    // Claims three bytes beyond the text. They must be skipped, and the byte after them left for
    // the next object.
    Writer longer = MacText("Caf\x8E", 3);
    longer.Zeros(3).U8(0xCD);
    ASSERT_EQ(Read(longer), kStatusOk);
    EXPECT_EQ(Position(), static_cast<int64_t>(longer.bytes.size()) - 1);
    EXPECT_EQ(static_cast<TextInitRecord*>(block.extra)->style.size, 12);

    Record(kClassText, 0);
    EXPECT_EQ(Read(MacText("Hello", -1)), kStatusMalformed);
    EXPECT_EQ(block.extra, nullptr);
    Record(kClassText, 0);
    // Nine characters are announced and five follow.
    EXPECT_EQ(Read(Form(false).Zeros(4).U16(9).Text("Hello")), kStatusMalformed);
}

TEST_F(OldBlocksTest, MacLabelTextIsConverted)
{
    Record(kClassPoint, 1);
    // In the Mac character set 0x8E is an e with an acute accent, which becomes 0xE9. 0xB9 is the
    // Greek letter pi, which has no single character in the result and is spelled out.
    std::memcpy(object.record + kOldRecLabelText, "\x8E\xB9", 3);
    ASSERT_EQ(Read(Form(true).Zeros(12)), kStatusOk);
    EXPECT_EQ(LabelString(), "\xE9pi");
    // 32 characters without a NUL stop at the field.
    Record(kClassPoint, 1);
    // Overwrites the label's NUL and fills the next text field with another letter, so a reader
    // that runs on would pick up a 'y'.
    std::memset(object.record + kOldRecLabelText, 'x', 33);
    std::memset(object.record + kOldRecSecondText, 'y', 39);
    ASSERT_EQ(Read(Form(false).Zeros(12)), kStatusOk);
    EXPECT_EQ(LabelString(), std::string(32, 'x'));
}

// ---- The generic skip and buttons

TEST_F(OldBlocksTest, GenericExtraLengths)
{
    struct Case {
        const char* name;
        uint32_t length;
        Writer data;
        StatusCode status;
        int64_t position;
    };
    // The length in the record includes 116 bytes of the record itself: 130 leaves 14 to skip. For
    // two parents, 4 bytes must remain, so 118 with its 2 is refused. A length of 0 means that the
    // data starts with its own length, here 4 + 6 bytes and then 4 for the parents, again 14.
    const Case cases[] = {
        {"long form", 0, Form(false).U16(6).U16(0).Zeros(6 + 4).U8(1), kStatusNotRecognised, 14},
        {"long form, Mac", 0, Form(true).U16(6).U16(0).Zeros(6 + 4).U8(1), kStatusNotRecognised, 14},
        {"second word set", 0, Form(false).U16(6).U16(1).Zeros(10), kStatusMalformed, -1},
        {"length 1", 1, Form(false).Zeros(200), kStatusMalformed, -1},
        {"length 116", 116, Form(false).Zeros(200), kStatusMalformed, -1},
        {"skipped", 130, Form(false).Zeros(14 + 1), kStatusNotRecognised, 14},
        {"shorter than its parents", 118, Form(false).Zeros(200), kStatusMalformed, -1},
        {"beyond the data", 0xFFFFFFFF, Form(false).Zeros(200), kStatusMalformed, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record(kClassIterationRule, 9, 0, 2);
        StreamPutU32(object.record + kOldRecExtraLength, c.length);
        // An unknown object is reported as not recognised even when the skip worked. The position
        // shows whether reading can go on with the next object; a malformed length gives no such
        // place.
        EXPECT_EQ(Read(c.data), c.status);
        if (c.position >= 0) {
            EXPECT_EQ(Position(), c.position);
        }
        EXPECT_EQ(block.label, nullptr);
    }
}

// The button block: the head gives the kind, options and time of the
// button's record; what the length counts beyond the blocks is skipped.
TEST_F(OldBlocksTest, ButtonBlocksGiveTheRecordOfTheirKind)
{
    struct Case {
        const char* name;
        Writer data;
        StatusCode status;
        int32_t kind;
        int32_t options;
        int32_t time;
    };
    const auto head = [this](bool mac, uint32_t length, uint8_t type, uint8_t speed) {
        // After the length come 10 bytes: the type, a gap, the speed in the fourth byte and 6
        // unused. A length of 10 is therefore the least, and 13 means three more bytes to skip.
        return Form(mac).U32(length).U8(type).U8(0).U8(0).U8(speed).Zeros(6);
    };
    const Case cases[] = {
        {"move at its speed byte", head(false, 10, 0, 2), kStatusOk, kButtonMove, 2, 1},
        {"move, Mac", head(true, 10, 0, 3), kStatusOk, kButtonMove, 3, 1},
        {"show selects what it shows", head(false, 10, 1, 0), kStatusOk, kButtonShow, 1, 0},
        {"hide", head(true, 10, 2, 0), kStatusOk, kButtonHide, 0, 0},
        {"presentation in sequence", head(false, 10, 4, 0), kStatusOk, kButtonPresent, 1, 0},
        {"extra bytes skipped", head(false, 13, 2, 0).Zeros(3), kStatusOk, kButtonHide, 0, 0},
        {"type 5", head(false, 10, 5, 0), kStatusNotRecognised, -1, 0, 0},
        {"type 6", head(true, 10, 6, 0), kStatusNotRecognised, -1, 0, 0},
        {"move speed beyond instant", head(false, 10, 0, 4), kStatusNotRecognised, -1, 0, 0},
        {"length below the head", head(false, 9, 2, 0), kStatusMalformed, -1, 0, 0},
        {"length beyond the data", head(false, 11, 2, 0), kStatusMalformed, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record(kClassButton, 66, 28, 1);
        EXPECT_EQ(Read(c.data), c.status);
        // A negative kind marks the cases that must fail. These leave no record behind, so nothing
        // else is compared.
        if (c.kind < 0) {
            EXPECT_EQ(block.extra, nullptr);
            continue;
        }
        EXPECT_EQ(Position(), static_cast<int64_t>(c.data.bytes.size()));
        ASSERT_NE(block.extra, nullptr);
        EXPECT_EQ(block.extraClass, kClassButton);
        const auto* t = static_cast<const ButtonTemplate*>(block.extra);
        EXPECT_EQ(t->kind, c.kind);
        EXPECT_EQ(t->options, c.options);
        EXPECT_EQ(t->time, c.time);
        EXPECT_EQ(t->x, 40);
        EXPECT_EQ(t->y, 50);
    }
}

// An animate button over points on the paths it names keeps them as its
// parents, with one motion record each from the codes.
TEST_F(OldBlocksTest, AnimateButtonOverPointsOnTheirPaths)
{
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {300, 0});
    table[1] = segment;
    // The point already lies on the path that the block names for it, so the button can drive it
    // directly and no helper objects are needed.
    table[2] = Make(kRowPointOnPath, {segment}, Reals({0.5}));
    table[3] = Free(5, 5);
    reader.objectsRead = 3;
    for (bool mac : {false, true}) {
        SCOPED_TRACE(mac);
        // Each target adds 16 bytes: its own number, the number of its path, 6 unused bytes, a
        // speed code and a direction code. The number of targets sits where a move button has its
        // speed.
        Writer w = Form(mac).U32(10 + 2 * 16).U8(3).U8(0).U16(2).Zeros(6);
        w.U32(2).U32(1).Zeros(6).U8(2).U8(1);  // fast, both ways
        w.U32(2).U32(1).Zeros(6).U8(0).U8(2);  // slow, forward once
        Record(kClassButton, 66, 28, 0);
        ASSERT_EQ(Read(w), kStatusOk);
        EXPECT_EQ(Position(), static_cast<int64_t>(w.bytes.size()));
        EXPECT_EQ(block.object, nullptr);
        ASSERT_NE(block.extra, nullptr);
        EXPECT_EQ(static_cast<const ButtonTemplate*>(block.extra)->kind, kButtonAnimate);
        uint16_t count = 0;
        ListCount(block.parents, &count);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(ObjFromHandle(ListGet(block.parents, 0)), table[2]);
        ListCount(block.params, &count);
        // One motion record for each target, stored one after the other in words and in the order
        // of the parents.
        ASSERT_EQ(count, 2 * kMotionParamsWords);
        MotionParams r[2];
        std::memcpy(r, ListEntries(block.params), sizeof r);
        // Speed code 2 becomes 5 and code 0 becomes 1. Direction code 1 runs both ways, which is
        // mode 2; code 2 runs forward, mode 0, with the flag for a single run.
        EXPECT_EQ(MotionParamsSpeed(r[0]), 5.0);
        EXPECT_EQ(MotionParamsMode(r[0]), 2);
        EXPECT_EQ(r[0].flags & kParamsOnce, 0u);
        EXPECT_EQ(MotionParamsSpeed(r[1]), 1.0);
        EXPECT_EQ(MotionParamsMode(r[1]), 0);
        EXPECT_NE(r[1].flags & kParamsOnce, 0u);
        EXPECT_EQ(r[1].duration, 0u);
    }
}

TEST_F(OldBlocksTest, AnimateTargetsThatAreMissingOrOutOfRange)
{
    SegmentThenFree(5, 5);
    struct Case {
        const char* name;
        uint32_t targets;
        uint32_t target;
        uint32_t path;
        uint8_t speed;
        uint8_t direction;
        StatusCode status;
    };
    // Number 1 is the segment and number 2 the free point, so naming 2 as the path fails because a
    // point is no path. In the last case two targets are announced, but the length has room for
    // one.
    const Case cases[] = {
        {"target beyond the objects read", 1, 3, 1, 0, 0, kStatusNotRecognised},
        {"object number 0", 1, 0, 1, 0, 0, kStatusNotRecognised},
        {"path missing", 1, 2, 4, 0, 0, kStatusNotRecognised},
        {"path that is no path", 1, 2, 2, 0, 0, kStatusNotRecognised},
        {"speed code 3", 1, 2, 1, 3, 0, kStatusNotRecognised},
        {"direction code 3", 1, 2, 1, 0, 3, kStatusNotRecognised},
        {"more targets than the length counts", 2, 2, 1, 0, 0, kStatusMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w = Form(false).U32(10 + 16).U8(3).U8(0).U16(c.targets).Zeros(6);
        // The zeros at the end supply bytes for a second target, so that case fails on the length
        // and not on the end of the data.
        w.U32(c.target).U32(c.path).Zeros(6).U8(c.speed).U8(c.direction).Zeros(16);
        Record(kClassButton, 66, 28, 0);
        EXPECT_EQ(Read(w), c.status);
        EXPECT_EQ(block.extra, nullptr);
        EXPECT_EQ(block.object, nullptr);
        // The codes and numbers have to be checked before any helper object is created; otherwise
        // a refused button would leave objects in the sketch.
        EXPECT_EQ(gCurrentSketch->lastObject, table[2]) << "nothing is made";
    }
}

// A free target follows its path through eight hidden objects; the
// presentation over them stands for the old button.
TEST_F(OldBlocksTest, AnimateButtonOverAFreePointBecomesAPresentation)
{
    const auto [segment, target] = SegmentThenFree(100, 80);
    Writer w = Form(false).U32(10 + 16).U8(3).U8(0).U16(1).Zeros(6);
    w.U32(2).U32(1).Zeros(6).U8(1).U8(0);
    Record(kClassButton, 66, 28, 0);
    std::memcpy(object.record + kOldRecLabelText, "Go", 3);
    ASSERT_EQ(Read(w), kStatusOk);
    SketchObject* present = block.object;
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(block.label, nullptr) << "the presentation took the label data";
    EXPECT_EQ(LabelString(*present), "Go");
    EXPECT_EQ(ButtonData(present)->kind, kButtonPresent);
    EXPECT_EQ(ButtonData(present)->options, 0);
    EXPECT_EQ(present->visibility, kVisShown);
    EXPECT_EQ(ButtonData(present)->storedX, 40);
    // The outer presentation has one sequence for each target, so here a single parent. With two
    // targets it has two.
    ASSERT_EQ(ObjParentEntries(present).size(), 1u);
    SketchObject* sequence = ObjParent(present, 0);
    EXPECT_EQ(ButtonData(sequence)->kind, kButtonPresent);
    EXPECT_EQ(ButtonData(sequence)->options, 1);
    EXPECT_EQ(ButtonData(sequence)->time, 0);
    ASSERT_EQ(ObjParentEntries(sequence).size(), 3u);
    // The objects in creation order, after the target.
    std::vector<SketchObject*> made;
    // Follows the sketch's own object list from the target up to the outer presentation, which is
    // made last because its parents have to exist first.
    for (SketchObject* o = target->next; o && o != present; o = o->next)
        made.push_back(o);
    ASSERT_EQ(made.size(), 8u);
    for (SketchObject* o : made)
        EXPECT_EQ(o->visibility, kVisHiddenByProgram);
    SketchObject* p = made[0];
    SketchObject* q = made[1];
    EXPECT_EQ(p->row, kRowPointOnPath);
    EXPECT_EQ(ObjParent(p, 0), segment);
    EXPECT_EQ(q->row, kRowTranslateFixed);
    EXPECT_EQ(ObjParent(q, 0), p);
    // The expected buttons in creation order, which start at made[2] after the two points. So
    // made[4] is the animation and made[5] the move that follows it; made[6] runs these two
    // together, and the last entry puts the two first moves and made[6] in sequence.
    const struct {
        uint32_t kind;
        uint16_t options;
        std::vector<SketchObject*> parents;
    } buttons[] = {
        {kButtonMove, 3, {p, target}}, {kButtonMove, 3, {target, q}}, {kButtonAnimate, 0, {p}},
        {kButtonMove, 2, {target, p}}, {kButtonPresent, 0, {made[4], made[5]}},
        {kButtonPresent, 1, {made[2], made[3], made[6]}},
    };
    for (size_t i = 0; i < std::size(buttons); ++i) {
        SCOPED_TRACE(i);
        SketchObject* b = made[i + 2];
        EXPECT_EQ(ButtonData(b)->kind, buttons[i].kind);
        EXPECT_EQ(ButtonData(b)->options, buttons[i].options);
        ASSERT_EQ(ObjParentEntries(b).size(), buttons[i].parents.size());
        for (size_t k = 0; k < buttons[i].parents.size(); ++k)
            EXPECT_EQ(ObjParent(b, static_cast<uint16_t>(k)), buttons[i].parents[k]);
    }
    // A segment has ends: its point runs both ways at the record's speed.
    MotionParams r{};
    // Speed code 1 gives 3. Direction code 0 would run round a closed path; on a segment it
    // becomes mode 2.
    ASSERT_TRUE(MotionParamsGet(made[4], 0, &r));
    EXPECT_EQ(MotionParamsMode(r), 2);
    EXPECT_EQ(MotionParamsSpeed(r), 3.0);
}

TEST_F(OldBlocksTest, PresentationUnderAllocationFailuresLeavesNothingBehind)
{
    const auto [segment, target] = SegmentThenFree(100, 80);
    Writer w = Form(false).U32(10 + 32).U8(3).U8(0).U16(2).Zeros(6);
    // Both entries name the same target and path but different codes, so the second builds its own
    // set of helpers and failures can strike after the first set is complete.
    w.U32(2).U32(1).Zeros(6).U8(1).U8(0);
    w.U32(2).U32(1).Zeros(6).U8(2).U8(2);
    Record(kClassButton, 66, 28, 0);
    StatusCode status = 0;
    RunWithAllocFailures([&] { status = ReadOrFail(w); },
                         [&](bool fired) {
                             if (!fired) {
                                 ASSERT_EQ(status, kStatusOk);
                                 ASSERT_NE(block.object, nullptr);
                                 EXPECT_EQ(ObjParentEntries(block.object).size(), 2u);
                             } else if (status != kStatusOk) {
                                 EXPECT_EQ(status, kStatusNoMemory);
                                 EXPECT_EQ(block.object, nullptr);
                                 // The free target is the last object again: helpers made before
                                 // the failure were deleted.
                                 EXPECT_EQ(gCurrentSketch->lastObject, target);
                             }
                             OldDocFreeBlock(&block);
                             // A successful run leaves its objects in the sketch. They are deleted
                             // newest first, dependants before their parents, so each run starts
                             // from the same state.
                             while (gCurrentSketch->lastObject != target)
                                 DeleteObject(gCurrentSketch->lastObject, true, true);
                         });
}

TEST_F(OldBlocksTest, ColourAdjustmentByClass)
{
    struct Case {
        int32_t objClass;
        Writer data;
        int32_t color;
    };
    // With the colour index 0x1B, points, straight objects, circles and arcs lose the two low
    // bits: 0x1B & 0x1C = 0x18. Polygons keep the value, and texts and measurements drop to 0.
    const Case cases[] = {
        {kClassText, Form(false).Zeros(4).U16(0), 0},
        {kClassPoint, Form(false).Zeros(12), 0x1C & 0x1B},
        {kClassStraight, Form(false).Zeros(30), 0x18},
        {kClassCircle, Form(false).Zeros(20), 0x18},
        {kClassPolygon, Form(false).Zeros(10), 0x1B},
        {kClassMeasurement, MeasurementBlock(false, 0, ""), 0},
        {kClassArc, Form(false).Zeros(41), 0x18},
        {kClassArcInterior, Form(true).Zeros(58), 0x18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objClass);
        Record(c.objClass, c.objClass == kClassMeasurement ? 5 : 1);
        object.record[kOldRecColor] = 0x1B;
        ASSERT_EQ(Read(c.data), kStatusOk);
        EXPECT_EQ(block.colorIndex, c.color);
        // Each block is just as long as its class needs, so this also checks the block sizes, for
        // example 12 bytes for a point and 30 for a straight object.
        EXPECT_EQ(Position(), static_cast<int64_t>(c.data.bytes.size()));
    }
}

// ---- Parameter converters

TEST_F(OldBlocksTest, TwoRealAndUnitPointParams)
{
    Record(kClassPoint, 71);
    const float a = 1.5f;
    const float b = -2;
    // The two numbers are stored as floats in the record and come out as doubles; 1.5 and -2 are
    // exact in both, so they can be compared for equality.
    std::memcpy(object.record + kOldRecRealA, &a, 4);
    std::memcpy(object.record + kOldRecRealB, &b, 4);
    ListHandle params = 0;
    ASSERT_EQ(OldDocTwoRealParams(object, &params), kStatusOk);
    double values[2];
    std::memcpy(values, ListEntries(params), sizeof values);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2);
    ListFree(&params);

    const double saved = gPreferences.unitFactors[kUnitInches];
    // A factor of 96 is taken as it is and 2.5 becomes 25, while zero and a value that is no
    // number fall back to 10. The factor is a global preference, so it is put back after the loop.
    for (double factor : {96.0, 2.5, 0.0, std::nan("")}) {
        gPreferences.unitFactors[kUnitInches] = factor;
        ASSERT_EQ(OldDocUnitPointParams(&reader, &params), kStatusOk);
        std::memcpy(values, ListEntries(params), sizeof(double));
        EXPECT_EQ(values[0], factor == 96 ? 96 : factor == 2.5 ? 25 : 10);
        ListFree(&params);
    }
    gPreferences.unitFactors[kUnitInches] = saved;
}

TEST_F(OldBlocksTest, TransformParamsFromTheOldReals)
{
    const double ppi = gPreferences.unitFactors[kUnitInches];
    // Has to follow Record, which clears the whole object and with it these two numbers.
    auto setReals = [&](float a, float b) {
        std::memcpy(object.record + kOldRecRealA, &a, 4);
        std::memcpy(object.record + kOldRecRealB, &b, 4);
    };
    ListHandle params = 0;
    // Translation by a fixed vector: both distances, the vertical one kept.
    for (bool mac : {false, true}) {
        reader.macForm = mac;
        Record(kClassPoint, 21);
        setReals(48, -24);
        ASSERT_EQ(OldDocConvertTransformParams(&reader, object, &params), kStatusOk);
        FixedDistanceItem items[2];
        std::memcpy(items, ListEntries(params), sizeof items);
        // Old lengths are in the pixels of their system, 72 to the inch on the Mac and 96 on the
        // PC, and are scaled to the current pixels per inch. The sign of -24 is kept.
        const double dpi = mac ? 72 : 96;
        EXPECT_NEAR(items[0].pixels, ppi / dpi * 48, 1e-9);
        EXPECT_NEAR(items[1].pixels, ppi / dpi * -24, 1e-9);
        EXPECT_EQ(items[0].unit, kUnitInches);
        ListFree(&params);
    }
    reader.macForm = false;
    // Rotation by a fixed angle a in radians.
    Record(kClassPoint, 28);
    setReals(0.5f, 0);
    ASSERT_EQ(OldDocConvertTransformParams(&reader, object, &params), kStatusOk);
    FixedAngleItem angle{};
    std::memcpy(&angle, ListEntries(params), sizeof angle);
    // The sine changes sign, as y grows downwards on the screen, while the angle in degrees stays
    // positive: 0.5 radians is about 28.65.
    EXPECT_NEAR(angle.sine, -std::sin(0.5), 1e-7);
    EXPECT_NEAR(angle.cosine, std::cos(0.5), 1e-7);
    EXPECT_NEAR(angle.angle, 0.5 * 57.295779513082195, 1e-5);
    ListFree(&params);
    // The polar translation takes its angle and length from the vector (a, b).
    Record(kClassPoint, 25);
    setReals(3, 4);
    ASSERT_EQ(OldDocConvertTransformParams(&reader, object, &params), kStatusOk);
    // Matches the parameter block, in which the angle item comes first and the distance item
    // directly after it. The vector (3, 4) has length 5, so the cosine is 0.6 and the negated sine
    // -0.8.
    struct {
        FixedAngleItem angle;
        FixedDistanceItem distance;
    } polar{};
    std::memcpy(&polar, ListEntries(params), sizeof polar);
    EXPECT_NEAR(polar.angle.sine, -0.8, 1e-12);
    EXPECT_NEAR(polar.angle.cosine, 0.6, 1e-12);
    EXPECT_NEAR(polar.distance.pixels, ppi / 96 * 5, 1e-9);
    ListFree(&params);
    // Dilation by a ratio; a row without a transformation has no block.
    Record(kClassPoint, 34);
    // A dilation uses the first number alone; the 9 must have no effect.
    setReals(2.5f, 9);
    ASSERT_EQ(OldDocConvertTransformParams(&reader, object, &params), kStatusOk);
    double ratio = 0;
    std::memcpy(&ratio, ListEntries(params), sizeof ratio);
    EXPECT_EQ(ratio, 2.5);
    ListFree(&params);
    Record(kClassPoint, 1);
    // A row without a transformation is a success with an empty handle, so callers cannot take a
    // handle of 0 for a failure.
    ASSERT_EQ(OldDocConvertTransformParams(&reader, object, &params), kStatusOk);
    EXPECT_EQ(params, 0u);
    Record(kClassPoint, 22);
    // A value that is no number would spread into the positions of later objects, so it is
    // refused.
    setReals(std::nanf(""), 0);
    EXPECT_EQ(OldDocConvertTransformParams(&reader, object, &params), kStatusMalformed);
}

TEST_F(OldBlocksTest, VerticalAxisFollowsTheLineSources)
{
    SketchObject* system = CoordSystem({100, 100}, 30, 30);
    reader.coordSystem = system;
    reader.horizontalAxis = ObjParent(system, 0);
    reader.verticalAxis = ObjParent(system, 1);
    reader.objectsRead = 100;
    SketchObject* p = Free(5, 5);
    // Made parallel to the vertical axis. It counts as vertical through the line it was made from,
    // while the point, its other parent, does not count.
    SketchObject* parallel = Make(6, {p, reader.verticalAxis});
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(OldDocOnVerticalAxis(reader, reader.verticalAxis), true);
    EXPECT_EQ(OldDocOnVerticalAxis(reader, reader.horizontalAxis), false);
    EXPECT_EQ(OldDocOnVerticalAxis(reader, p), false);
    EXPECT_EQ(OldDocOnVerticalAxis(reader, parallel),
              true);
}

TEST_F(OldBlocksTest, AxisBlockNeedsTheSystem)
{
    Record(kClassAxis, 62, 52);
    // An axis belongs to a system that has to be there already, so without one the block is
    // malformed even though its bytes are complete.
    EXPECT_EQ(Read(Form(false).Zeros(16).F64(0.75).Zeros(6)), kStatusMalformed);
    SketchObject* system = CoordSystem({100, 100}, 30, 30);
    reader.coordSystem = system;
    reader.horizontalAxis = ObjParent(system, 0);
    reader.verticalAxis = ObjParent(system, 1);
    Record(kClassAxis, 62, 52);
    ASSERT_EQ(Read(Form(false).Zeros(16).F64(0.75).Zeros(6)), kStatusOk);
    // No object is made: the block refers to the axis that the system already has. Old code 52 is
    // the horizontal one and 53 the vertical one.
    EXPECT_EQ(block.object, reader.horizontalAxis);
    // The stored anchor of 0.75 is replaced by 1 for the horizontal axis and by 0 for the vertical
    // one.
    EXPECT_EQ(block.label->anchor, 1.0);
    EXPECT_EQ(block.colorIndex, 2);
    Record(kClassAxis, 62, 53);
    object.header.visibility = kVisHiddenByUser;
    ASSERT_EQ(Read(Form(true).Zeros(16).F64(0.75).Zeros(6)), kStatusOk);
    EXPECT_EQ(block.object, reader.verticalAxis);
    EXPECT_EQ(block.label->anchor, 0.0);
    // The visibility from the record goes over to the existing axis.
    EXPECT_EQ(reader.verticalAxis->visibility, kVisHiddenByUser);
}

TEST_F(OldBlocksTest, CoordinateSystemBlockBuildsTheSystem)
{
    table[1] = Free(100, 200);
    table[2] = Free(130, 200);
    reader.objectsRead = 2;
    Record(kClassCoordSystem, 65, 50, 2);
    object.record[kOldRecHidden] = 1;
    // The 16 bytes are the block and the two words after it the numbers of the parents. The system
    // is built at once, so the reader looks ahead at them and goes back to byte 16.
    Writer w = Form(false).Zeros(16).U16(1).U16(2);
    ASSERT_EQ(Read(w), kStatusOk);
    EXPECT_EQ(Position(), 16);
    ASSERT_NE(block.object, nullptr);
    EXPECT_EQ(block.object->objClass, kClassCoordSystem);
    // The reader keeps the system and its two axes, since the axis blocks and coordinate tokens
    // later in the document depend on them.
    EXPECT_EQ(block.object, reader.coordSystem);
    EXPECT_EQ(block.object->visibility, kVisHiddenByUser);
    EXPECT_EQ(block.object->lineStyle, 0);
    EXPECT_EQ(reader.horizontalAxis, ObjParent(block.object, 0));
    EXPECT_EQ(reader.verticalAxis, ObjParent(block.object, 1));
    EXPECT_EQ(block.colorIndex, 2);
    // Building the system must not leave anything selected in the sketch.
    EXPECT_EQ(gCurrentSketch->selection, nullptr);
    Record(kClassCoordSystem, 65, 52, 2);
    EXPECT_EQ(Read(w), kStatusNotRecognised);
}

TEST_F(OldBlocksTest, LocusNeedsThreeParents)
{
    table[1] = Free(1, 1);
    table[2] = Free(2, 2);
    reader.objectsRead = 2;
    Record(kClassCurve, 39, 63, 2);
    // The record announces two parents, and a locus needs three. With three the count is right,
    // but the objects still have to depend on one another, which gives the other status.
    EXPECT_EQ(Read(Form(false).U16(0).U16(100).U16(0).U16(1).U16(2)), kStatusMalformed);
    EXPECT_EQ(block.extra, nullptr);
    // Free points do not drive one another: no chain.
    table[3] = Free(3, 3);
    reader.objectsRead = 3;
    Record(kClassCurve, 39, 63, 3);
    EXPECT_EQ(Read(Form(false).U16(0).U16(100).U16(0).U16(1).U16(2).U16(3)), kStatusNotRecognised);
}

TEST_F(OldBlocksTest, PointOnPathTakesTheNearestParameter)
{
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {100, 0});
    Record(kClassPoint, 15);
    OldDocBlock stored{};
    stored.position = {25, 5};
    ListHandle parents = Handles({segment});
    ListHandle params = 0;
    ASSERT_EQ(OldDocPathPointParams(&reader, object, parents, stored, &params), kStatusOk);
    double t = 0;
    std::memcpy(&t, ListEntries(params), sizeof t);
    // The stored position (25, 5) lies off the segment. The nearest point on it is (25, 0), a
    // quarter of the way along its 100 units.
    EXPECT_NEAR(t, 0.25, 1e-12);
    ListFree(&params);
    ListFree(&parents);
    parents = Handles({Free(1, 1)});
    // A free point as parent is no path, so there is no parameter to find.
    EXPECT_EQ(OldDocPathPointParams(&reader, object, parents, stored, &params), kStatusNotRecognised);
    ListFree(&parents);
}

}  // namespace
