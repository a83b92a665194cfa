// Parameter blocks of record 2003: the fixed transformations part by part at
// both stored levels, the other constructions through their rows' functions,
// and damaged stored blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/file_util.h"
#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/base/units.h"
#include "core/model/constructions.h"
#include "core/model/kind_table.h"
#include "core/files/object_records.h"
#include "core/files/param_stream.h"
#include "core/files/preferences.h"
#include "core/geometry/point.h"
#include "core/geometry/transform.h"
#include "core/model/kinds.h"
#include "core/model/walk.h"
#include "fail_heap.h"
#include "param_samples.h"
#include "sketch_fixture.h"

namespace {

// Passed as the version of a stored side, level 1 picks the compact form: an angle keeps just its
// sine and cosine, 16 bytes instead of 32, and a distance keeps one real, 8 bytes instead of 24.
constexpr int32_t kLevelHandheld = 1;
constexpr int32_t kLevelFull = 4;

// The in-memory side of a transfer. With row 0 and no list it serves as an empty destination,
// which the transfer fills with the row and the block it read.
TransferSide ObjectBlock(int32_t row, ListHandle params, int32_t kind = 0)
{
    TransferSide side{};
    side.mode = kTransferObject;
    side.row = row;
    side.kind = kind;
    side.params = params;
    return side;
}

// The byte side, stored or image. The cursor points into the vector's own storage, so the vector
// must outlive the transfer and must not be resized before it. The length is the whole vector,
// which is the capacity when writing and the record's length when reading.
TransferSide Bytes(TransferMode mode, std::vector<uint8_t>& bytes, int32_t level)
{
    TransferSide side{};
    side.mode = mode;
    side.cursor = bytes.data();
    side.length = static_cast<uint32_t>(bytes.size());
    side.version = level;
    return side;
}

TransferContext Move(TransferSide source, TransferSide destination)
{
    return {.operation = kTransferMove, .advance = false, .source = source, .destination = destination,
            .codes = &kObjFileCodes};
}

// Runs the same transfer with the operation switched to a size query; the answer comes back in
// destination.length, in place of the capacity that Bytes put there. The caller's own sides keep
// their values.
uint32_t SizeQuery(int32_t row, TransferSide source, TransferSide destination)
{
    TransferContext size = Move(source, destination);
    size.operation = kTransferSize;
    EXPECT_EQ(ParamStreamTransfer(&size, row), kStatusOk);
    return size.destination.length;
}

// Builds a word list from raw bytes; the caller frees it. The size must be a multiple of 4,
// because the list gets size / 4 words while the copy takes all size bytes: a 32-byte angle item
// gives 8 words.
ListHandle BlockOf(const void* bytes, size_t size)
{
    const uint32_t words = static_cast<uint32_t>(size / 4);
    ListHandle list = 0;
    EXPECT_TRUE(ListNew(words, words, &list));
    std::memcpy(ListEntries(list), bytes, size);
    return list;
}

// The list counts 32-bit words, hence 4 * count bytes. A list without an entries pointer gives an
// empty vector, so a missing block compares unequal to a real one instead of crashing the test.
std::vector<uint8_t> BlockBytes(ListHandle list)
{
    uint16_t count = 0;
    const uint32_t* words = ListEntriesAndCount(list, &count);
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    return words ? std::vector<uint8_t>(bytes, bytes + 4 * count) : std::vector<uint8_t>{};
}

// Writes the object's block in the stored form of the level; fails the test
// unless the size query and the write agree.
std::vector<uint8_t> WriteStored(int32_t row, ListHandle params, int32_t level, StatusCode expected = kStatusOk)
{
    // The 0xAA fill makes bytes that the writer skips stand out; in a zeroed buffer an unwritten
    // unit or padding word would look correct.
    std::vector<uint8_t> stored(4096, 0xAA);
    const uint32_t size = SizeQuery(row, ObjectBlock(row, params), Bytes(kTransferStored, stored, level));
    TransferContext out = Move(ObjectBlock(row, params), Bytes(kTransferStored, stored, level));
    EXPECT_EQ(ParamStreamTransfer(&out, row), expected);
    // The result is cut to the queried size, not to what was written, so a query that is too large
    // leaves 0xAA bytes at the end for the caller's comparisons to catch.
    stored.resize(size);
    return stored;
}

// Reads a stored block into a new object block, which the caller frees.
StatusCode ReadStored(int32_t row, std::vector<uint8_t>& stored, int32_t level, ListHandle* params,
                      int32_t* readRow = nullptr)
{
    // The destination starts with no block and row 0, so a non-zero row or handle afterwards must
    // come from the reader. The row argument selects the stream function separately from the code
    // in the record.
    TransferContext in = Move(Bytes(kTransferStored, stored, level), ObjectBlock(0, 0));
    const StatusCode status = ParamStreamTransfer(&in, row);
    *params = in.destination.params;
    if (readRow)
        *readRow = in.destination.row;
    return status;
}

// Offsets count from the start of the record, header included, so the first real of a block is at
// 4 and the second at 12.
double RealAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    double value = 0;
    GetReals(&value, bytes.data() + offset, 1);
    return value;
}

// Tests here change the resolution in the global preferences. The fixture keeps a copy and puts it
// back, so that one test's resolution can't alter the pixel lengths that the next one expects.
class ParamStreamTest : public SketchFixture {
public:
    void SetUp() override
    {
        // The base set-up runs first, so the saved copy includes whatever it does to the
        // preferences; TearDown undoes the two steps in reverse order.
        SketchFixture::SetUp();
        savedPreferences = gPreferences;
    }

    void TearDown() override
    {
        gPreferences = savedPreferences;
        SketchFixture::TearDown();
    }

    // Sets the screen resolution for the conversions that follow. PrefDerive has to come after the
    // assignment, because the unit factors that the tests compare against depend on the new value.
    static void SetResolution(int32_t dotsPerInch)
    {
        gPreferences.screenResolution = dotsPerInch;
        PrefDerive(&gPreferences);
    }

    Preferences savedPreferences{};
};

// Sizes are in 4-byte words without the 4-byte record header. Row 25, for example, holds an angle
// and a distance: 8 + 6 = 14 native words, and 4 + 2 = 6 in the handheld form.
struct FixedRow {
    int32_t row;
    int32_t transformation;
    uint32_t nativeWords;
    uint32_t handheldWords;
};

// The rows whose blocks hold fixed amounts, with their sizes.
constexpr FixedRow kFixedRows[] = {
    {21, 1, 12, 4}, {22, 2, 6, 2}, {23, 3, 6, 2}, {25, 5, 14, 6}, {26, 6, 6, 2},
    {27, 7, 6, 2},  {28, 8, 8, 4}, {31, 11, 8, 4}, {34, 14, 2, 2},
};

// Goes from row to code and back for the whole table, which works only while no two rows share a
// file code: a duplicate would bring one of them back as the other.
TEST_F(ParamStreamTest, CodeMapsFollowTheTablesFileCodes)
{
    for (int32_t row = 0; row < kConstructionCount; ++row) {
        const int32_t code = kObjFileCodes.constructionFileCode(row);
        EXPECT_EQ(code, kConstructionTable[row].fileCode);
        EXPECT_EQ(kObjFileCodes.fileConstructionCode(code), row) << "row " << row;
    }
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        const int32_t back = kObjFileCodes.fileKindCode(kObjFileCodes.kindFileCode(kind));
        // Kinds 65 to 67 are the exception to the round trip: their codes read back as unknown, so
        // a file can't restore them.
        EXPECT_EQ(back, kind >= 65 && kind <= 67 ? kKindUnknown : kind) << "kind " << kind;
    }
    // Out-of-range rows and kinds have no code; codes outside the tables name nothing.
    EXPECT_EQ(kObjFileCodes.constructionFileCode(-1), -1);
    // The count is the first index past the table, so this catches a bound that is off by one.
    EXPECT_EQ(kObjFileCodes.constructionFileCode(kConstructionCount), -1);
    EXPECT_EQ(kObjFileCodes.kindFileCode(kKindCount), -1);
    // 0xFFFF is the largest value the two-byte code field can hold. 0x10000 is one more and would
    // turn into code 0 if the map cut its argument to 16 bits.
    for (int32_t code : {-1, 93, 0xFFFF, 0x10000})
        EXPECT_EQ(kObjFileCodes.fileConstructionCode(code), kConstructionUnknown) << code;
    for (int32_t code : {-1, 20, 85, 1000})
        EXPECT_EQ(kObjFileCodes.fileKindCode(code), kKindUnknown) << code;
}

// Reading gives the size of the object's block alone, while writing adds the 4-byte header. For
// row 31 that is 32 bytes in, 36 out in full form and 20 in handheld form.
TEST_F(ParamStreamTest, SizeQueriesGiveEachFormsSize)
{
    for (const FixedRow& f : kFixedRows) {
        SCOPED_TRACE(f.row);
        std::vector<uint8_t> buffer(128);
        // The object has no block and the buffer is all zeros, so the sizes have to follow from
        // the row and the level, not from the contents.
        const TransferSide object = ObjectBlock(f.row, 0);
        EXPECT_EQ(SizeQuery(f.row, Bytes(kTransferStored, buffer, kLevelFull), object), 4 * f.nativeWords);
        EXPECT_EQ(SizeQuery(f.row, object, Bytes(kTransferImage, buffer, kLevelFull)), 4 + 4 * f.nativeWords);
        EXPECT_EQ(SizeQuery(f.row, object, Bytes(kTransferStored, buffer, kLevelFull)), 4 + 4 * f.nativeWords);
        EXPECT_EQ(SizeQuery(f.row, object, Bytes(kTransferStored, buffer, kLevelHandheld)),
                  4 + 4 * f.handheldWords);
    }
}

// Above level 1 every part keeps its values and units; what is read back
// writes the same bytes again.
TEST_F(ParamStreamTest, FullFormRoundTripsEveryFixedRowByteExact)
{
    for (const FixedRow& f : kFixedRows) {
        SCOPED_TRACE(f.row);
        const std::vector<uint8_t> block = SampleBlock(f.row);
        // Ties the sample's parts, chosen by the transform table's source flags, to the sizes
        // listed above. Row 21 has two distances, so 2 * 24 = 48 bytes, or 12 words.
        ASSERT_EQ(block.size(), 4 * f.nativeWords);
        ListHandle params = BlockOf(block.data(), block.size());
        std::vector<uint8_t> stored = WriteStored(f.row, params, kLevelFull);
        ASSERT_EQ(stored.size(), 4 + block.size());
        EXPECT_EQ(StreamGetU16(stored.data()), kConstructionTable[f.row].fileCode);
        EXPECT_EQ(StreamGetU16(stored.data() + 2), 0);

        // None of the fixed rows is row 0, so a matching row below shows that the reader took it
        // from the file code.
        ListHandle back = 0;
        int32_t row = 0;
        ASSERT_EQ(ReadStored(f.row, stored, kLevelFull, &back, &row), kStatusOk);
        EXPECT_EQ(row, f.row);
        // Reading works out pixel lengths again from value and unit. The bytes can still match
        // exactly because the resolution has not changed since the sample was made.
        EXPECT_EQ(BlockBytes(back), block);
        EXPECT_EQ(WriteStored(f.row, back, kLevelFull), stored);
        ListFree(&params);
        ListFree(&back);
    }
}

// An angle in a degree sketch travels as the screen sine and cosine, the
// angle in degrees and the unit, each little-endian.
TEST_F(ParamStreamTest, DegreeAngleIsStoredWithItsUnit)
{
    sketch->prefs.angleUnit = kUnitDegrees;
    // The sine is the negative of sin 30° because y grows downwards on screen; AngleItem negates
    // it in the same way.
    const FixedAngleItem item = {.sine = -0.5, .cosine = std::sqrt(0.75), .angle = 30, .unit = 1, .padding = 0};
    ListHandle params = BlockOf(&item, sizeof item);
    const std::vector<uint8_t> stored = WriteStored(31, params, kLevelFull);
    ASSERT_EQ(stored.size(), 4u + 32);
    EXPECT_EQ(RealAt(stored, 4), -0.5);
    EXPECT_EQ(RealAt(stored, 12), std::sqrt(0.75));
    EXPECT_EQ(RealAt(stored, 20), 30.0);
    // The last 8 bytes are the 4-byte unit followed by the 4-byte padding, which has to be written
    // as zeros.
    const std::vector<uint8_t> tail(stored.begin() + 28, stored.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    const uint8_t thirty[8] = {0, 0, 0, 0, 0, 0, 0x3E, 0x40};
    // Comparing raw bytes fixes the byte order itself. RealAt could not show a wrong order if
    // writer and reader shared the same mistake.
    EXPECT_EQ(std::memcmp(stored.data() + 20, thirty, 8), 0);
    ListFree(&params);
}

// A polar translation stores 4 + 56 bytes; its pixel length comes back from
// its unit length at this machine's resolution, not from the stored pixels.
TEST_F(ParamStreamTest, PolarTranslationRecomputesItsPixelLength)
{
    struct {
        FixedAngleItem angle;
        FixedDistanceItem distance;
    } block = {AngleItem(0.5, kUnitRadians), {.pixels = 999, .value = 2, .unit = kUnitCentimetres, .padding = 0}};
    // The 999 pixels deliberately disagree with 2 centimetres, so the checks can tell a copied
    // pixel length from a recomputed one.
    ListHandle params = BlockOf(&block, sizeof block);
    std::vector<uint8_t> stored = WriteStored(25, params, kLevelFull);
    ASSERT_EQ(stored.size(), 60u);
    // The distance starts at 4 + 32 = 36, after the header and the angle item. The writer passes
    // the odd pixel value through; only reading replaces it.
    EXPECT_EQ(RealAt(stored, 36), 999.0);

    // The resolution changes between writing and reading, so neither the stored pixels nor a
    // factor from the time of writing can give the expected length.
    SetResolution(120);
    ListHandle back = 0;
    ASSERT_EQ(ReadStored(25, stored, kLevelFull, &back), kStatusOk);
    FixedDistanceItem distance;
    // The list pointer steps in words, so + 8 skips the 32-byte angle item that comes before the
    // distance.
    std::memcpy(&distance, ListEntries(back) + 8, sizeof distance);
    EXPECT_DOUBLE_EQ(distance.pixels, 2 * gPreferences.unitFactors[kUnitCentimetres]);
    EXPECT_EQ(distance.value, 2);
    EXPECT_EQ(distance.unit, kUnitCentimetres);
    ListFree(&params);
    ListFree(&back);
}

// A ratio has no unit and no derived value, so both forms keep the same 8 bytes and the record is
// 4 + 8 = 12 bytes at levels 1, 2 and 4.
TEST_F(ParamStreamTest, FixedRatioIsTheSameAtEveryLevel)
{
    const double ratio = -2.75;
    ListHandle params = BlockOf(&ratio, sizeof ratio);
    for (int32_t level : {kLevelHandheld, 2, kLevelFull}) {
        SCOPED_TRACE(level);
        std::vector<uint8_t> stored = WriteStored(34, params, level);
        ASSERT_EQ(stored.size(), 12u);
        EXPECT_EQ(RealAt(stored, 4), ratio);
        ListHandle back = 0;
        ASSERT_EQ(ReadStored(34, stored, level, &back), kStatusOk);
        EXPECT_EQ(BlockBytes(back), BlockBytes(params));
        ListFree(&back);
    }
    ListFree(&params);
}

// The handheld form of a fixed rotation keeps the sine and cosine; the angle
// comes back as -atan2 of them in the current sketch's unit.
TEST_F(ParamStreamTest, HandheldRotationRecomputesItsAngle)
{
    struct Case {
        int32_t sketchUnit;
        double expected;
    };
    // 2.0 lies within atan2's range of -pi to pi, so the same angle comes back; an angle beyond it
    // would return reduced by whole turns.
    const double radians = 2.0;
    const Case cases[] = {
        {kUnitRadians, radians},
        {kUnitDegrees, radians * 57.295779513082195},
        {kUnitDirectedDegrees, radians * 57.295779513082195},
    };
    const FixedAngleItem item = AngleItem(radians, kUnitRadians);
    ListHandle params = BlockOf(&item, sizeof item);
    std::vector<uint8_t> stored = WriteStored(31, params, kLevelHandheld);
    ASSERT_EQ(stored.size(), 4u + 16);
    EXPECT_EQ(stored[0], kConstructionTable[31].fileCode);
    // In the handheld header the code takes one byte and the next holds the length of the data,
    // here two reals or 16 bytes. The full form uses both bytes for the code.
    EXPECT_EQ(stored[1], 16);
    EXPECT_EQ(StreamGetU16(stored.data() + 2), 0);
    EXPECT_EQ(RealAt(stored, 4), item.sine);
    EXPECT_EQ(RealAt(stored, 12), item.cosine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sketchUnit);
        // This form stores no unit, so the reader takes the sketch's. It must be set before the
        // read, and the same bytes then give a different angle and unit in each case.
        sketch->prefs.angleUnit = c.sketchUnit;
        ListHandle back = 0;
        ASSERT_EQ(ReadStored(31, stored, kLevelHandheld, &back), kStatusOk);
        FixedAngleItem read;
        std::memcpy(&read, ListEntries(back), sizeof read);
        // Sine and cosine are carried over and must match exactly, while the angle goes through
        // atan2 and a conversion, so it is compared within rounding.
        EXPECT_EQ(read.sine, item.sine);
        EXPECT_EQ(read.cosine, item.cosine);
        EXPECT_DOUBLE_EQ(read.angle, c.expected);
        EXPECT_EQ(read.unit, c.sketchUnit);
        ListFree(&back);
    }
    ListFree(&params);
}

// Handheld distances are in 96-per-inch units; the second kind of index 1
// is stored negated, and reading undoes both.
TEST_F(ParamStreamTest, HandheldTranslationStoresInchUnitsAndRecomputes)
{
    SetResolution(120);
    const FixedDistanceItem block[2] = {DistanceItem(2, kUnitInches), DistanceItem(0.5, kUnitInches)};
    ListHandle params = BlockOf(block, sizeof block);
    std::vector<uint8_t> stored = WriteStored(21, params, kLevelHandheld);
    ASSERT_EQ(stored.size(), 4u + 16);
    EXPECT_EQ(stored[1], 16);
    // At 120 per inch, 2 inches are 240 pixels, stored as 240 * 96 / 120 = 192. The half inch is
    // 60 pixels, which becomes 48 and then -48 for the second part.
    EXPECT_DOUBLE_EQ(RealAt(stored, 4), 192);
    EXPECT_DOUBLE_EQ(RealAt(stored, 12), -48);

    // The block was made in inches, but the handheld form drops the unit, so the values must come
    // back in the sketch's centimetres.
    sketch->prefs.distanceUnit = kUnitCentimetres;
    ListHandle back = 0;
    ASSERT_EQ(ReadStored(21, stored, kLevelHandheld, &back), kStatusOk);
    FixedDistanceItem read[2];
    std::memcpy(read, ListEntries(back), sizeof read);
    EXPECT_DOUBLE_EQ(read[0].pixels, 240);
    EXPECT_DOUBLE_EQ(read[1].pixels, 60);
    for (const FixedDistanceItem& d : read) {
        EXPECT_EQ(d.unit, kUnitCentimetres);
        // The value is derived from the pixels, not stored: the pixel length divided by the pixels
        // per unit.
        EXPECT_DOUBLE_EQ(d.value, d.pixels / gPreferences.unitFactors[kUnitCentimetres]);
    }
    ListFree(&params);
    ListFree(&back);
}

// A level-1 distance of 96 units is one inch at the current resolution; only
// the second kind of indices 1 and 3 is negated.
TEST_F(ParamStreamTest, HandheldDistanceOf96UnitsIsOneInch)
{
    struct Case {
        int32_t row;
        size_t offset;  // of the distance within the handheld parts
        double stored;
        double pixels;
    };
    // At 144 per inch, 96 stored units are 96 * 144 / 96 = 144 pixels. Row 27 starts from -96 and
    // gives -144, so a stored sign survives where nothing is negated. In row 25 the distance sits
    // at 16, behind the sine and cosine.
    const Case cases[] = {
        {21, 0, 96, 144}, {21, 8, 96, -144}, {22, 0, 96, 144},  {23, 0, 96, -144},
        {26, 0, 96, 144}, {27, 0, -96, -144}, {25, 16, 96, 144},
    };
    SetResolution(144);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " at " << c.offset);
        const uint32_t words = kTransformTable[kConstructionTable[c.row].transformIndex].olderWords;
        // Everything but the code and the distance under test stays zero, including the header's
        // length byte, and the read must still succeed.
        std::vector<uint8_t> stored(4 + 4 * words, 0);
        stored[0] = static_cast<uint8_t>(kConstructionTable[c.row].fileCode);
        PutReals(stored.data() + 4 + c.offset, &c.stored, 1);
        ListHandle back = 0;
        ASSERT_EQ(ReadStored(c.row, stored, kLevelHandheld, &back), kStatusOk);
        // Maps the handheld offset to the one in the native block: 16 skips a sine and cosine,
        // natively a 32-byte angle item; 8 skips one real, natively a 24-byte distance item.
        const size_t nativeOffset = c.offset == 16 ? 32 : c.offset == 8 ? 24 : 0;
        FixedDistanceItem read;
        std::memcpy(&read, reinterpret_cast<uint8_t*>(ListEntries(back)) + nativeOffset, sizeof read);
        EXPECT_DOUBLE_EQ(read.pixels, c.pixels);
        ListFree(&back);
    }
}

// What the handheld form keeps is enough to place the images again.
TEST_F(ParamStreamTest, HandheldImagesComputeFromTheRecomputedBlocks)
{
    sketch->prefs.angleUnit = kUnitDegrees;
    const FixedAngleItem turn = AngleItem(kPi / 2, kUnitDegrees);
    const FixedDistanceItem shift[2] = {DistanceItem(30, kUnitPixels), DistanceItem(20, kUnitPixels)};
    struct Case {
        int32_t row;
        const void* block;
        size_t size;
        RealPoint expected;
    };
    // The pre-image is at (15, 6). The turn carries it from 10 right of the centre to 10 above it,
    // y = 6 - 10 = -4. The shift gives 15 + 30 = 45 and 6 - 20 = -14, as up means a smaller y.
    const Case cases[] = {
        {31, &turn, sizeof turn, {5, -4}},      // a quarter turn about (5, 6), counter-clockwise on screen
        {21, shift, sizeof shift, {45, -14}},  // 30 right and 20 up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ListHandle params = BlockOf(c.block, c.size);
        std::vector<uint8_t> stored = WriteStored(c.row, params, kLevelHandheld);
        ListFree(&params);
        ListHandle back = 0;
        ASSERT_EQ(ReadStored(c.row, stored, kLevelHandheld, &back), kStatusOk);

        SketchObject* preImage = CreateFromRow(0, 0);
        SketchObject* centre = CreateFromRow(0, 0);
        ASSERT_TRUE(preImage && centre);
        PointSetPosition(preImage, 15, 6, 1, nullptr, false);
        PointSetPosition(centre, 5, 6, 1, nullptr, false);
        // The rotation needs its centre as the second parent, after the pre-image; the translation
        // takes the pre-image alone.
        ListHandle parents = c.row == 31 ? HandleList({preImage, centre}) : HandleList({preImage});
        SketchObject* image = CreateFromRow(c.row, parents, nullptr, back);
        ASSERT_NE(image, nullptr);
        // The image has to be recomputed before its position is read. The tolerance below allows
        // for rounding in the sine, cosine and unit conversions.
        RecomputeObject(image, nullptr, true);
        ASSERT_TRUE(image->defined);
        EXPECT_NEAR(PointData(image)->x, c.expected.x, 1e-9);
        EXPECT_NEAR(PointData(image)->y, c.expected.y, 1e-9);
    }
}

// Damaged or foreign stored blocks: the reader never reads past the record
// and gives the destination a block only when it succeeds or warns.
TEST_F(ParamStreamTest, DamagedStoredBlocksGiveTheirStatuses)
{
    struct Case {
        const char* what;
        int32_t row;
        int32_t level;
        std::vector<uint8_t> bytes;
        StatusCode expected;
    };
    const uint8_t rotation = static_cast<uint8_t>(kConstructionTable[31].fileCode);
    const uint8_t vertical = static_cast<uint8_t>(kConstructionTable[22].fileCode);
    // A header, the 8 bytes of the ratio and 6 bytes too many, so the ratio is complete and only
    // the record's length is wrong.
    std::vector<uint8_t> longDilation(4 + 8 + 6, 0);
    longDilation[0] = static_cast<uint8_t>(kConstructionTable[34].fileCode);
    // The level decides how the header is read: at full level 0xFF 0xFF is one 16-bit code, 65535,
    // while at handheld level 0xF0 is a single signed byte, -16. The row for vertical exists but
    // belongs to another transformation, so it is refused as well.
    const Case cases[] = {
        {"no header", 31, kLevelFull, {rotation, 0, 0}, kStatusMalformed},
        {"empty", 31, kLevelHandheld, {}, kStatusMalformed},
        {"unknown construction", 31, kLevelFull, {200, 0, 0, 0}, kStatusNotRecognised},
        {"the largest code", 31, kLevelFull, {0xFF, 0xFF, 0, 0}, kStatusNotRecognised},
        {"negative handheld code", 31, kLevelHandheld, {0xF0, 16, 0, 0}, kStatusNotRecognised},
        {"another transformation's row", 31, kLevelFull, {vertical, 0, 0, 0}, kStatusNotRecognised},
        {"header only", 31, kLevelFull, {rotation, 0, 0, 0}, kStatusShort},
        {"cut in the angle", 31, kLevelHandheld, {rotation, 16, 0, 0, 1, 2, 3}, kStatusShort},
        {"longer than its parts", 34, kLevelFull, longDilation, kStatusLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A block of exactly the record's length, so ASan sees any over-read.
        const size_t size = c.bytes.size();
        std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(size, 1)]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        TransferSide source{};
        source.mode = kTransferStored;
        source.cursor = exact.get();
        source.length = static_cast<uint32_t>(size);
        source.version = c.level;
        TransferContext in = Move(source, ObjectBlock(0, 0));
        EXPECT_EQ(ParamStreamTransfer(&in, c.row), c.expected);
        ListHandle back = in.destination.params;
        // With these two statuses the destination must stay without a block, so there is nothing
        // to free. Short and long records do give a block, which the test has to free.
        if (c.expected == kStatusMalformed || c.expected == kStatusNotRecognised) {
            EXPECT_EQ(back, 0u);
            continue;
        }
        uint16_t count = 0;
        ASSERT_NE(ListEntriesAndCount(back, &count), nullptr);
        // The block has its full native size however little was stored: a header alone still gives
        // row 31 all 8 words.
        EXPECT_EQ(count, kTransformTable[kConstructionTable[c.row].transformIndex].blockWords);
        ListFree(&back);
    }
}

// A cut block reads as if the missing bytes were zero.
TEST_F(ParamStreamTest, ShortBlockReadsMissingBytesAsZero)
{
    std::vector<uint8_t> stored = {static_cast<uint8_t>(kConstructionTable[31].fileCode), 0, 0, 0};
    const double sine = 0.25;
    // 12 bytes are the header and the sine, so the record ends exactly where the cosine should
    // start.
    stored.resize(12);
    PutReals(stored.data() + 4, &sine, 1);
    ListHandle back = 0;
    ASSERT_EQ(ReadStored(31, stored, kLevelFull, &back), kStatusShort);
    FixedAngleItem read;
    std::memcpy(&read, ListEntries(back), sizeof read);
    EXPECT_EQ(read.sine, 0.25);
    EXPECT_EQ(read.cosine, 0);
    // In full form the angle is taken as read and not derived from the sine and cosine; otherwise
    // a sine of 0.25 would give a non-zero angle here.
    EXPECT_EQ(read.angle, 0);
    EXPECT_EQ(read.unit, 0);
    ListFree(&back);
}

// Undo snapshots and copies take the block through the native image, words unchanged.
TEST_F(ParamStreamTest, NativeImageCopiesTheWords)
{
    const std::vector<uint8_t> block = SampleBlock(25);
    ListHandle params = BlockOf(block.data(), block.size());
    // Exactly 4 + 56 = 60 bytes, so a destination with no room to spare must be accepted.
    std::vector<uint8_t> image(4 + block.size());
    TransferContext out = Move(ObjectBlock(25, params), Bytes(kTransferImage, image, kLevelFull));
    out.codes = nullptr;
    ASSERT_EQ(ParamStreamTransfer(&out, 25), kStatusOk);
    // Without a code map the header holds the row number itself, not its file code.
    EXPECT_EQ(StreamGetU16(image.data()), 25);
    EXPECT_EQ(std::memcmp(image.data() + 4, block.data(), block.size()), 0);

    TransferContext in = Move(Bytes(kTransferImage, image, kLevelFull), ObjectBlock(0, 0));
    in.codes = nullptr;
    ASSERT_EQ(ParamStreamTransfer(&in, 25), kStatusOk);
    EXPECT_EQ(in.destination.row, 25);
    EXPECT_EQ(BlockBytes(in.destination.params), block);

    // A destination too small is the caller's fault and is left untouched.
    std::vector<uint8_t> small(8, 0x5A);
    TransferContext tooSmall = Move(ObjectBlock(25, params), Bytes(kTransferStored, small, kLevelFull));
    EXPECT_EQ(ParamStreamTransfer(&tooSmall, 25), kStatusInternal);
    // The record needs 60 bytes and has 8. The header alone would fit, so the unchanged pattern
    // shows that the room is checked before anything is written.
    EXPECT_EQ(small, std::vector<uint8_t>(8, 0x5A));
    ListFree(&params);
    ListFree(&in.destination.params);
}

// Each run reads into a pool too small for the block, so the pool must grow.
TEST_F(ParamStreamTest, ReadingUnderAllocationFailuresLeavesNoBlockBehind)
{
    const std::vector<uint8_t> block = SampleBlock(21);
    ListHandle params = BlockOf(block.data(), block.size());
    std::vector<uint8_t> stored = WriteStored(21, params, kLevelFull);
    // Freed before the runs, so the only block at stake in them is the one being read; the stored
    // bytes live in a vector outside the list pools.
    ListFree(&params);
    RunWithAllocFailures(
        [&] {
            ListPool* pool = nullptr;
            // If the pool itself can't be made, the run ends before the swap and the sketch's pool
            // stays current.
            if (!ListPoolNew(&pool, 4))
                return;
            ListPool* sketchPool = ListSwapPool(pool);
            ListHandle back = 0;
            const StatusCode status = ReadStored(21, stored, kLevelFull, &back);
            if (status == kStatusOk)
                EXPECT_EQ(BlockBytes(back), block);
            else
                EXPECT_EQ(status, kStatusNoMemory);
            // A handle must come back exactly when the read succeeds: a failure with a handle
            // would leave a half-read block, and a success without one would lose it.
            EXPECT_EQ(status == kStatusOk, back != 0);
            // ListPoolFree takes no argument and works on the current pool, so it must run before
            // the swap back; the other way round it would free the sketch's pool. The block read
            // goes with its pool and needs no ListFree.
            ListPoolFree();
            ListSwapPool(sketchPool);
        },
        [](bool) {});
}

// The other rows with a block stream it through their own functions.
TEST_F(ParamStreamTest, OtherRowsRoundTripThroughTheirFunctions)
{
    struct Case {
        int32_t row;
        int32_t kind;  // the object side's kind: for points on paths, the path's
        std::vector<double> reals;
    };
    // Row 15 appears twice because the path's kind decides the block: one real on a segment, two
    // on a circle. 0.6 and -0.8 form a unit vector, as 0.36 + 0.64 = 1.
    const Case cases[] = {
        {15, kKindSegment, {0.25}},
        {15, kKindCircle, {0.6, -0.8}},
        {56, 0, {40}},
        {57, 0, {-40}},
        {58, 0, {1.5}},
        {59, 0, {2.5}},
        {60, 0, {3.5}},
        {61, 0, {4.5}},
        {71, 0, {1, -2}},
        {72, 0, {3, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ListHandle params = RealsList({});
        for (double v : c.reals) {
            // List entries are 32-bit words, so each double goes in as two of them in memory
            // order, the layout that the block functions read.
            uint32_t words[2];
            std::memcpy(words, &v, sizeof v);
            ASSERT_TRUE(ListAppend(&params, words[0]));
            ASSERT_TRUE(ListAppend(&params, words[1]));
        }
        std::vector<uint8_t> stored(64);
        const uint32_t size = SizeQuery(c.row, ObjectBlock(c.row, params, c.kind),
                                        Bytes(kTransferStored, stored, kLevelFull));
        ASSERT_EQ(size, 4 + 8 * c.reals.size());
        TransferContext out = Move(ObjectBlock(c.row, params, c.kind), Bytes(kTransferStored, stored, kLevelFull));
        ASSERT_EQ(ParamStreamTransfer(&out, c.row), kStatusOk);
        // Bytes takes its length from the vector, so without this cut the reader would see a
        // 64-byte record instead of one of 12 or 20 bytes.
        stored.resize(size);
        EXPECT_EQ(StreamGetU16(stored.data()), kConstructionTable[c.row].fileCode);

        // The destination is given no kind, so the one-real and two-real blocks of row 15 must
        // both be restored without it.
        TransferContext in = Move(Bytes(kTransferStored, stored, kLevelFull), ObjectBlock(0, 0));
        ASSERT_EQ(ParamStreamTransfer(&in, c.row), kStatusOk);
        EXPECT_EQ(BlockBytes(in.destination.params), BlockBytes(params));
        ListFree(&params);
        ListFree(&in.destination.params);
    }
}

// A row without a stream function: the reader skips the object (9), the
// writer leaves it out (10), never the other way round.
TEST_F(ParamStreamTest, RowsWithoutAStreamFunctionGiveTheSidesStatus)
{
    std::vector<uint8_t> stored = {static_cast<uint8_t>(kConstructionTable[67].fileCode), 0, 0, 0, 1, 2, 3, 4};
    ListHandle params = RealsList({1.0});
    // Row 67 is in the table but has no stream function; -1 and the count lie just outside it. All
    // three must give the same statuses, so the row has to be checked before it is used as an
    // index.
    for (int32_t row : {67, -1, kConstructionCount}) {
        SCOPED_TRACE(row);
        ListHandle back = 0;
        EXPECT_EQ(ReadStored(row, stored, kLevelFull, &back), kStatusNotRecognised);
        EXPECT_EQ(back, 0u);
        std::vector<uint8_t> out(16, 0x5A);
        TransferContext write = Move(ObjectBlock(row, params), Bytes(kTransferStored, out, kLevelFull));
        EXPECT_EQ(ParamStreamTransfer(&write, row), kStatusLeftOut);
        // The pattern must survive whole: an object that is left out may not leave even a header
        // behind.
        EXPECT_EQ(out, std::vector<uint8_t>(16, 0x5A));
        std::vector<uint8_t> image(16);
        TransferContext copy = Move(ObjectBlock(row, params), Bytes(kTransferImage, image, kLevelFull));
        // Leaving an object out applies to stored files only. A native image has to hold
        // everything, so the same rows give an internal error there.
        EXPECT_EQ(ParamStreamTransfer(&copy, row), kStatusInternal);
    }
    ListFree(&params);
}

}  // namespace
