/*
 * Checks the layer that moves record fields between three forms: an object in memory, a native
 * image of it and stored little-endian bytes. A test builds a TransferSide for each end and joins
 * them in a TransferContext; TransferField or a parameter block call then moves the data, with a
 * converter for the stored form. One routine such as TransferSample thus both writes and reads,
 * the sides choosing the direction. Chunk headers and padded strings are tested directly on bytes,
 * while parameter blocks also need a list pool and code maps.
 */
#include "core/base/record_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/file_util.h"
#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "fail_heap.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small record of our own: a 16-bit field, a 32-bit field stored in 16 bits
// and a real.
struct Sample {
    int16_t a;
    int32_t b;
    double c;
};

// fromStored tells which pointer holds the stored bytes: the source when reading, the destination
// when writing. The native value goes through memcpy because a void pointer promises no alignment.
StatusCode ConvertI16(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    if (fromStored) {
        auto value = static_cast<int16_t>(StreamGetU16(static_cast<const uint8_t*>(source)));
        std::memcpy(destination, &value, 2);
    } else {
        int16_t value;
        std::memcpy(&value, source, 2);
        StreamPutU16(static_cast<uint8_t*>(destination), static_cast<uint16_t>(value));
    }
    return kStatusOk;
}

// Reading goes through int16_t to extend the sign, so stored FE FF becomes -2 and not 65534.
// Writing keeps the low 16 bits, so only -32768 to 32767 survive: -100000 would be stored as
// 0x7960 and come back as 31072.
StatusCode ConvertI32As16(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    if (fromStored) {
        int32_t value = static_cast<int16_t>(StreamGetU16(static_cast<const uint8_t*>(source)));
        std::memcpy(destination, &value, 4);
    } else {
        int32_t value;
        std::memcpy(&value, source, 4);
        StreamPutU16(static_cast<uint8_t*>(destination), static_cast<uint16_t>(value));
    }
    return kStatusOk;
}

StatusCode ConvertReal(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    // Both functions take the destination first, so the direction only picks the function.
    fromStored ? GetReals(destination, source, 1) : PutReals(destination, source, 1);
    return kStatusOk;
}

// The one description of Sample; stored form: a (2), b (2), c (8).
StatusCode TransferSample(TransferContext* c)
{
    // Shared by all three fields, so it has to hold the widest of them, the 8-byte real.
    uint8_t temp[8];
    StatusCode status = kStatusOk;
    // The calls must follow the stored order, since a cursor side has no offsets and each field
    // starts where the last one ended. StatusKeepWorse folds each result into status, so a notice
    // from an early field isn't lost to a later success.
    if (StatusKeepWorse(&status, TransferField(c, temp, offsetof(Sample, a), 2, 2, ConvertI16)))
        return status;
    if (StatusKeepWorse(&status, TransferField(c, temp, offsetof(Sample, b), 4, 2, ConvertI32As16)))
        return status;
    // Inside offsetof, c is the member of Sample and not the context pointer. The result needs no
    // test here, as the kept status is returned either way.
    StatusKeepWorse(&status, TransferField(c, temp, offsetof(Sample, c), 8, 8, ConvertReal));
    return status;
}

TransferSide Side(TransferMode mode)
{
    // The empty braces clear what a test doesn't set, such as params, where 0 means that there is
    // no list.
    TransferSide side{};
    side.mode = mode;
    return side;
}

// Fields are found at base plus the offset given to TransferField, so the record must outlive the
// transfer.
TransferSide ObjectSide(void* record)
{
    TransferSide side = Side(kTransferObject);
    side.addressing = kTransferObjectRecord;
    side.base = static_cast<uint8_t*>(record);
    return side;
}

// length counts the bytes available from cursor on. The version matters to parameter blocks, whose
// stored header differs between 1 and 2.
TransferSide CursorSide(TransferMode mode, uint8_t* bytes, size_t length, int32_t version = 2)
{
    TransferSide side = Side(mode);
    side.length = static_cast<uint32_t>(length);
    side.cursor = bytes;
    side.version = version;
    return side;
}

// With advance on, successive calls walk along a cursor side; with it off, each call starts at the
// same byte. The sides are copied into the context, so a changed cursor, length or params must be
// read from there and not from the side passed in.
TransferContext Move(TransferSide source, TransferSide destination, bool advance = true)
{
    TransferContext context{};
    context.operation = kTransferMove;
    context.advance = advance;
    context.source = source;
    context.destination = destination;
    return context;
}

TEST(RecordTransferTest, SampleRoundTripsThroughStoredForm)
{
    Sample sample{.a = -2, .b = 0x1234, .c = 1.0};
    Bytes stored(12);
    TransferContext write = Move(ObjectSide(&sample), CursorSide(kTransferStored, stored.data(), stored.size()));
    ASSERT_EQ(TransferSample(&write), 0);
    // -2 gives FE FF, 0x1234 gives 34 12, and 1.0 is the double 0x3FF0000000000000 with its low
    // byte first: 2 + 2 + 8 = 12 bytes.
    EXPECT_EQ(stored, (Bytes{0xFE, 0xFF, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(write.destination.cursor, stored.data() + 12);
    EXPECT_EQ(write.destination.length, 0u);

    Sample back{};
    TransferContext read = Move(CursorSide(kTransferStored, stored.data(), stored.size()), ObjectSide(&back));
    // Only failures are ruled out, because a source with more bytes than one field needs may give
    // a notice such as kStatusLong.
    EXPECT_FALSE(StatusIsFailure(TransferSample(&read)));
    EXPECT_EQ(back.a, -2);
    EXPECT_EQ(back.b, 0x1234);
    EXPECT_EQ(back.c, 1.0);
}

TEST(RecordTransferTest, SampleRoundTripsThroughNativeImage)
{
    Sample sample{.a = 7, .b = -100000, .c = -2.5};
    // An image uses the memory sizes without the padding of the struct, 2 + 4 + 8 = 14 bytes. b
    // therefore keeps all 32 bits, and -100000 survives.
    Bytes image(14);
    TransferContext save = Move(ObjectSide(&sample), CursorSide(kTransferImage, image.data(), image.size()));
    ASSERT_EQ(TransferSample(&save), 0);
    Sample back{};
    TransferContext restore = Move(CursorSide(kTransferImage, image.data(), image.size()), ObjectSide(&back));
    ASSERT_EQ(TransferSample(&restore), 0);
    EXPECT_EQ(back.a, 7);
    EXPECT_EQ(back.b, -100000);
    EXPECT_EQ(back.c, -2.5);
}

TEST(RecordTransferTest, SizeQueryMovesNothing)
{
    uint8_t bytes[16] = {};
    for (TransferMode mode : {kTransferStored, kTransferImage}) {
        TransferContext c = Move(ObjectSide(bytes), CursorSide(mode, bytes, 0));
        c.operation = kTransferSize;
        // The query leaves the field's size in the destination's form in length, 12 stored or 8
        // native. No data is converted, so the temporary and the converter may be null.
        ASSERT_EQ(TransferField(&c, nullptr, 0, 8, 12, nullptr), 0);
        EXPECT_EQ(c.destination.length, mode == kTransferStored ? 12u : 8u);
        EXPECT_EQ(c.destination.cursor, bytes);
    }
}

TEST(RecordTransferTest, ExchangeTwiceRestoresBoth)
{
    double field = 3.0;
    double other = -1.0;
    uint8_t image[8];
    std::memcpy(image, &other, 8);
    // advance is off so that both exchanges work on the same 8 bytes; the first leaves 3.0 in the
    // image and the second brings -1.0 back.
    TransferContext c = Move(CursorSide(kTransferImage, image, 8), ObjectSide(&field), false);
    c.operation = kTransferExchange;
    uint8_t temp[8];
    ASSERT_EQ(TransferField(&c, temp, 0, 8, 8, nullptr), 0);
    EXPECT_EQ(field, -1.0);
    ASSERT_EQ(TransferField(&c, temp, 0, 8, 8, nullptr), 0);
    EXPECT_EQ(field, 3.0);
    EXPECT_EQ(std::memcmp(image, &other, 8), 0);
}

// A 16-byte stored field read from records of several lengths; each record is
// an exactly sized heap block, so a read past it would be caught.
TEST(RecordTransferTest, StoredFieldOfAnotherLength)
{
    struct Case {
        uint32_t recordLength;
        uint32_t storedSize;
        StatusCode status;
    };
    // The record length is compared with the stored size, not with the 16 bytes in memory: 20
    // against 16 is long, but 20 against 24 is short even though all 16 field bytes are present.
    const Case cases[] = {
        {20, 16, kStatusLong}, {20, 24, kStatusShort}, {16, 16, 0}, {5, 16, kStatusShort}, {0, 16, kStatusShort},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record(c.recordLength);
        for (size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<uint8_t>(i + 1);
        uint8_t field[16];
        // The fill differs from zero and from 1 to 16, so a tail that the transfer failed to clear
        // would show.
        std::memset(field, 0xEE, sizeof field);
        TransferContext t = Move(CursorSide(kTransferStored, record.data(), record.size()), ObjectSide(field));
        EXPECT_EQ(TransferField(&t, nullptr, 0, 16, c.storedSize,
                                [](void* destination, const void* source, bool, const TransferSide*) {
                                    // Copies 16 bytes however short the record is, so the source
                                    // it receives must be padded: for the 5-byte record it has to
                                    // supply 1 to 5 and then eleven zeros.
                                    std::memcpy(destination, source, 16);
                                    return kStatusOk;
                                }),
                  c.status)
            << c.recordLength;
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(field[i], i < c.recordLength ? i + 1 : 0) << i;
    }
}

TEST(RecordTransferTest, MismatchedSidesAndSmallDestinationsAreRefused)
{
    Sample sample{};
    uint8_t bytes[4] = {};
    // Two object sides are refused, as is a 1-byte destination for a 2-byte field. A native image
    // that is too short is refused as well, whereas a short stored record only gives a notice.
    TransferContext both = Move(ObjectSide(&sample), ObjectSide(&sample));
    EXPECT_EQ(TransferField(&both, nullptr, 0, 2, 2, ConvertI16), kStatusInternal);
    TransferContext small = Move(ObjectSide(&sample), CursorSide(kTransferStored, bytes, 1));
    EXPECT_EQ(TransferField(&small, nullptr, 0, 2, 2, ConvertI16), kStatusInternal);
    TransferContext shortImage = Move(CursorSide(kTransferImage, bytes, 3), ObjectSide(&sample));
    EXPECT_EQ(TransferField(&shortImage, nullptr, 0, 4, 4, nullptr), kStatusInternal);
}

TEST(RecordTransferTest, FieldAddressByAddressingKind)
{
    uint8_t record[16];
    TransferSide side = ObjectSide(record);
    struct Case {
        int32_t addressing;
        uintptr_t argument;
        uint8_t* address;
    };
    // The two record kinds add the argument to base. Kinds 2, 5 and 7 ignore it and give base
    // itself, and kind 3 takes the argument as the complete address.
    const Case cases[] = {
        {kTransferObjectRecord, 6, record + 6},
        {kTransferSketchRecord, 3, record + 3},
        {2, 6, record},
        {5, 6, record},
        {7, 6, record},
        {3, reinterpret_cast<uintptr_t>(record + 9), record + 9},
    };
    for (const Case& c : cases) {
        side.addressing = c.addressing;
        EXPECT_EQ(TransferFieldAddress(&side, c.argument), c.address) << c.addressing;
    }
}

TEST(RecordTransferTest, CheckLength)
{
    struct Case {
        uint32_t length;
        uint32_t minimum;
        uint32_t maximum;
        bool stop;
        StatusCode status;
    };
    // A maximum of 0 means no upper limit, so length 100 passes. Falling below the minimum stops
    // the transfer, while exceeding the maximum only leaves a notice.
    const Case cases[] = {
        {10, 12, 0, true, kStatusMalformed}, {12, 12, 0, false, 0}, {100, 12, 0, false, 0},
        {20, 12, 16, false, kStatusLong},    {16, 12, 16, false, 0},
    };
    uint8_t bytes[1];
    for (const Case& c : cases) {
        TransferContext t = Move(CursorSide(kTransferStored, bytes, c.length), ObjectSide(bytes));
        // Starting from a notice shows that the check keeps the worse status: a good length must
        // not reset kStatusShort to 0.
        StatusCode status = kStatusShort;
        EXPECT_EQ(TransferCheckLength(&t, &status, c.minimum, c.maximum), c.stop);
        EXPECT_EQ(status, std::max(c.status, kStatusShort));
    }
    // The limits apply to stored sources only, so an image of length 0 passes a minimum of 12.
    TransferContext image = Move(CursorSide(kTransferImage, bytes, 0), ObjectSide(bytes));
    StatusCode status = 0;
    EXPECT_FALSE(TransferCheckLength(&image, &status, 12, 0));
    EXPECT_EQ(status, 0);
}

TEST(RecordTransferTest, Chunks)
{
    Bytes chunk(20);
    uint8_t* cursor = chunk.data();
    // The header is three 32-bit words: the id 2300, which is 0x08FC, the total of 12 + 8 + 0 = 20
    // bytes including the header, and the length of the first part. The cursor ends up just after
    // it.
    TransferBeginChunk(&cursor, 2300, 8, 0);
    EXPECT_EQ(cursor, chunk.data() + 12);
    EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 12), (Bytes{0xFC, 0x08, 0, 0, 20, 0, 0, 0, 8, 0, 0, 0}));

    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    uint32_t firstLength = 0;
    uint32_t secondLength = 1;
    ASSERT_EQ(TransferFindChunk(chunk, 2300, &first, &firstLength, &second, &secondLength), 0);
    EXPECT_EQ(first, chunk.data() + 12);
    EXPECT_EQ(firstLength, 8u);
    EXPECT_EQ(second, chunk.data() + 20);
    // The second length isn't stored but follows from the others: 20 - 12 - 8 = 0. Its preset of 1
    // shows that the zero was written.
    EXPECT_EQ(secondLength, 0u);
    uint32_t total = 0;
    ASSERT_EQ(TransferChunkLength(chunk, 2300, &total), 0);
    EXPECT_EQ(total, 20u);

    // The output pointers may be null when only the check is wanted.
    EXPECT_EQ(TransferFindChunk(chunk, 2301, nullptr, nullptr, nullptr, nullptr), kStatusMalformed);
    EXPECT_EQ(TransferChunkLength(chunk, 2301, &total), kStatusMalformed);
    // A failed call clears the total, so the 20 from before doesn't linger.
    EXPECT_EQ(total, 0u);
    // A first part of 9 bytes doesn't fit in the 8 that follow the header.
    StreamPutU32(chunk.data() + 8, 9);
    EXPECT_EQ(TransferFindChunk(chunk, 2300, nullptr, nullptr, nullptr, nullptr), kStatusMalformed);
    // The first length is made valid again so that the total of 21, one more than the buffer
    // holds, is the only error.
    StreamPutU32(chunk.data() + 8, 0);
    StreamPutU32(chunk.data() + 4, 21);
    EXPECT_EQ(TransferFindChunk(chunk, 2300, nullptr, nullptr, nullptr, nullptr), kStatusMalformed);
    // A total of 11 is less than the 12-byte header it has to include.
    StreamPutU32(chunk.data() + 4, 11);
    EXPECT_EQ(TransferChunkLength(chunk, 2300, &total), kStatusMalformed);
    EXPECT_EQ(TransferFindChunk(std::span(chunk.data(), 11), 2300, nullptr, nullptr, nullptr, nullptr),
              kStatusMalformed);
}

TEST(RecordTransferTest, PaddedStrings)
{
    Bytes record(14);
    uint8_t* at = record.data();
    // An entry is a 16-bit length, the text, a zero byte and padding to an even size: "ab" takes 2
    // + 2 + 1 = 5, so 6 bytes, and the empty string 4. A last argument of 1 cuts "cd" to one
    // character, while 0 sets no limit.
    at += PutPString(at, "ab", 0);
    at += PutPString(at, "", 0);
    at += PutPString(at, "cd", 1);
    EXPECT_EQ(at, record.data() + 14);
    EXPECT_EQ(record, (Bytes{2, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 1, 0, 'c', 0}));
    // With a null destination nothing is written and the size is still returned: 2 + 3 + 1 = 6.
    EXPECT_EQ(PutPString(nullptr, "abc", 0), 6u);

    const uint8_t* end = record.data() + record.size();
    const uint8_t* second = TransferNextPaddedString(record.data(), end);
    EXPECT_EQ(second, record.data() + 6);
    const uint8_t* third = TransferNextPaddedString(second, end);
    EXPECT_EQ(third, record.data() + 10);
    // Null also follows the last good entry, since no other begins before the end. A caller can't
    // tell that from a damaged entry by the result alone.
    EXPECT_EQ(TransferNextPaddedString(third, end), nullptr);

    // A length of 3 needs 6 bytes with its zero byte, but only 5 are there, and then only the
    // length word itself.
    const uint8_t unterminated[] = {3, 0, 'x', 'y', 'z'};
    EXPECT_EQ(TransferNextPaddedString(unterminated, unterminated + 5), nullptr);
    EXPECT_EQ(TransferNextPaddedString(unterminated, unterminated + 2), nullptr);
}

TEST(RecordTransferTest, RealsAreLittleEndianDoublesAtAnyAlignment)
{
    double values[2] = {1.0, -0.5};
    // The odd offsets 1 and 3 make sure that neither function relies on aligned addresses; the
    // extra bytes leave room for them.
    uint8_t stored[17];
    EXPECT_EQ(PutReals(stored + 1, values, 2), 16u);
    EXPECT_EQ(Bytes(stored + 1, stored + 9), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(Bytes(stored + 9, stored + 17), (Bytes{0, 0, 0, 0, 0, 0, 0xE0, 0xBF}));
    uint8_t back[19];
    EXPECT_EQ(GetReals(back + 3, stored + 1, 2), 16u);
    EXPECT_EQ(std::memcmp(back + 3, values, 16), 0);
}

// Each pair is its own inverse. Adding 1 to rows and 50 to kinds makes a code differ from the
// value it stands for, so a skipped or swapped conversion shows in the bytes.
int32_t RowToCode(int32_t row) { return row + 1; }
int32_t CodeToRow(int32_t code) { return code - 1; }
int32_t KindToCode(int32_t kind) { return kind + 50; }
int32_t CodeToKind(int32_t code) { return code - 50; }

constexpr TransferCodeMaps kCodes = {
    .constructionFileCode = RowToCode,
    .fileConstructionCode = CodeToRow,
    .kindFileCode = KindToCode,
    .fileKindCode = CodeToKind,
};

class ParamBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // List handles are looked up in the current pool, so one must be installed before a test
        // makes a list. TearDown frees it together with the lists left in it.
        ListPool* pool = nullptr;
        ASSERT_TRUE(ListPoolNew(&pool, 0));
        ListSwapPool(pool);
    }
    void TearDown() override { ListPoolFree(); }

    // Puts the words into a new list, 4 bytes each, and returns an object side that refers to it
    // by handle.
    static TransferSide Object(std::vector<uint32_t> words, int32_t row = 5, int32_t kind = 7)
    {
        ListHandle list = 0;
        EXPECT_TRUE(ListNew(static_cast<uint32_t>(words.size()), static_cast<uint32_t>(words.size()), &list));
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!words.empty())
            std::memcpy(ListEntries(list), words.data(), 4 * words.size());
        TransferSide side = Side(kTransferObject);
        side.row = row;
        side.kind = kind;
        side.params = list;
        return side;
    }

    static std::vector<uint32_t> Words(ListHandle list)
    {
        uint16_t count = 0;
        const uint32_t* words = ListEntriesAndCount(list, &count);
        return std::vector<uint32_t>(words, words + count);
    }

    // advance is off, so the cursor still points to the header after a transfer. The code maps are
    // needed whenever a row or kind enters or leaves the stored form.
    static TransferContext Between(TransferSide source, TransferSide destination)
    {
        TransferContext c = Move(source, destination, false);
        c.codes = &kCodes;
        return c;
    }
};

TEST_F(ParamBlockTest, StoredHeaderByVersion)
{
    Bytes stored(16);
    TransferContext v2 = Between(Object({1, 2, 3}), CursorSide(kTransferStored, stored.data(), 16));
    ASSERT_EQ(TransferParamBlock(&v2, 12, 12, true, TransferCopyBytes), 0);
    // The 4-byte header holds the codes of row 5 and kind 7, which are 6 and 57, and the three
    // words follow.
    EXPECT_EQ(stored, (Bytes{6, 0, 57, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(v2.destination.cursor, stored.data());

    TransferContext v1 = Between(Object({1, 2, 3}), CursorSide(kTransferStored, stored.data(), 16, 1));
    ASSERT_EQ(TransferParamBlock(&v1, 12, 12, true, TransferCopyBytes), 0);
    // Version 1 puts the parameter size, 12 bytes, in the second header byte.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4), (Bytes{6, 12, 57, 0}));

    Bytes large(4 + 280);
    TransferContext many =
        Between(Object(std::vector<uint32_t>(70, 9)), CursorSide(kTransferStored, large.data(), large.size(), 1));
    ASSERT_EQ(TransferParamBlock(&many, 280, 280, false, TransferCopyBytes), 0);
    // 70 words are 280 bytes, too many for one byte, so the size is written as 255. Without the
    // kind its two bytes stay zero.
    EXPECT_EQ(Bytes(large.begin(), large.begin() + 4), (Bytes{6, 255, 0, 0}));
}

TEST_F(ParamBlockTest, RoundTripThroughStoredForm)
{
    for (int32_t version : {1, 2}) {
        Bytes stored(16);
        TransferContext out = Between(Object({10, 20, 30}), CursorSide(kTransferStored, stored.data(), 16, version));
        ASSERT_EQ(TransferParamBytes(&out), 0);
        // An empty side serves as an object destination; the transfer makes the list and leaves
        // its handle in params, inside the context.
        TransferContext in = Between(CursorSide(kTransferStored, stored.data(), 16, version), {});
        ASSERT_EQ(TransferParamBytes(&in), 0);
        EXPECT_EQ(Words(in.destination.params), (std::vector<uint32_t>{10, 20, 30}));
        EXPECT_EQ(in.destination.row, 5);
    }
}

TEST_F(ParamBlockTest, DoublesRoundTripWithKind)
{
    double values[2] = {0.25, -8.0};
    // Two doubles fill four list words, so the stored block is 4 + 16 = 20 bytes.
    std::vector<uint32_t> words(4);
    std::memcpy(words.data(), values, 16);
    Bytes stored(20);
    TransferContext out = Between(Object(words, 3, 11), CursorSide(kTransferStored, stored.data(), 20));
    ASSERT_EQ(TransferParamDoubles(&out), 0);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4), (Bytes{4, 0, 61, 0}));
    EXPECT_EQ(Bytes(stored.begin() + 4, stored.begin() + 12), (Bytes{0, 0, 0, 0, 0, 0, 0xD0, 0x3F}));

    TransferContext in = Between(CursorSide(kTransferStored, stored.data(), 20), {});
    ASSERT_EQ(TransferParamDoubles(&in), 0);
    EXPECT_EQ(Words(in.destination.params), words);
    EXPECT_EQ(in.destination.row, 3);
    EXPECT_EQ(in.destination.kind, 11);
}

TEST_F(ParamBlockTest, NativeImageKeepsRowAndKind)
{
    Bytes image(12);
    TransferContext save = Between(Object({4, 5}, 40, 9), CursorSide(kTransferImage, image.data(), 12));
    ASSERT_EQ(TransferParamBlock(&save, 8, 8, true, TransferCopyBytes), 0);
    // A native image holds row and kind as they are, 40 and 9, without the code maps.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{40, 0, 9, 0}));
    TransferContext restore = Between(CursorSide(kTransferImage, image.data(), 12), {});
    ASSERT_EQ(TransferParamBlock(&restore, 8, 8, true, TransferCopyBytes), 0);
    EXPECT_EQ(Words(restore.destination.params), (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(restore.destination.row, 40);
    EXPECT_EQ(restore.destination.kind, 9);

    Bytes stored(12);
    // Going straight from image to stored form still applies the maps: 40 becomes 41 and 9 becomes
    // 59.
    TransferContext file = Between(CursorSide(kTransferImage, image.data(), 12),
                                   CursorSide(kTransferStored, stored.data(), 12));
    ASSERT_EQ(TransferParamBlock(&file, 8, 8, true, TransferCopyBytes), 0);
    EXPECT_EQ(stored, (Bytes{41, 0, 59, 0, 4, 0, 0, 0, 5, 0, 0, 0}));
}

TEST_F(ParamBlockTest, StoredBlockOfAnotherLength)
{
    // 5 bytes where 8 are expected: zero-filled, notice 3.
    std::vector<uint8_t> cut = {6, 0, 0, 0, 1, 2, 3, 4, 5};
    TransferContext shortRead = Between(CursorSide(kTransferStored, cut.data(), cut.size()), {});
    EXPECT_EQ(TransferParamBlock(&shortRead, 8, 8, false, TransferCopyBytes), kStatusShort);
    // The fifth byte is the low byte of the second word, and the three missing ones are read as
    // zero.
    EXPECT_EQ(Words(shortRead.destination.params), (std::vector<uint32_t>{0x04030201, 0x05}));

    // 12 stored bytes into an 8-byte block: only 8 move, notice 4.
    std::vector<uint8_t> longer = {6, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    TransferContext longRead = Between(CursorSide(kTransferStored, longer.data(), longer.size()), {});
    EXPECT_EQ(TransferParamBlock(&longRead, 8, 12, false, TransferCopyBytes), kStatusLong);
    EXPECT_EQ(Words(longRead.destination.params), (std::vector<uint32_t>{1, 2}));
}

TEST_F(ParamBlockTest, ParamSizeRefusesBlocksWithoutHeader)
{
    struct Case {
        uint32_t length;
        StatusCode status;
        uint16_t bytes;
    };
    // The size is the length less the 4-byte header and must fit in 16 bits: 65539 gives 65535,
    // the largest possible, and 65540 is refused. size starts at 1 to show that a refusal sets it
    // to 0.
    const Case cases[] = {
        {0, kStatusMalformed, 0}, {3, kStatusMalformed, 0}, {4, 0, 0},
        {20, 0, 16},              {65539, 0, 65535},        {65540, kStatusMalformed, 0},
    };
    // Just 4 bytes back the lengths claimed here, so the size has to come from the length alone.
    uint8_t bytes[4] = {};
    for (const Case& c : cases) {
        TransferContext t = Between(CursorSide(kTransferStored, bytes, c.length), {});
        uint16_t size = 1;
        EXPECT_EQ(TransferParamSize(&t, &size), c.status) << c.length;
        EXPECT_EQ(size, c.bytes);
    }
    uint8_t empty[3] = {};
    TransferContext t = Between(CursorSide(kTransferStored, empty, 3), {});
    EXPECT_EQ(TransferParamBytes(&t), kStatusMalformed);
    // The refusal comes without a list being left behind.
    EXPECT_EQ(t.destination.params, 0u);

    TransferContext object = Between(Object({1, 2}), {});
    uint16_t size = 0;
    ASSERT_EQ(TransferParamSize(&object, &size), 0);
    // An object has no header, so two words give the full 8 bytes.
    EXPECT_EQ(size, 8);
}

TEST_F(ParamBlockTest, SizeQueryAndRefusals)
{
    struct Case {
        TransferMode mode;
        uint32_t length;
    };
    // Image and stored form add the 4-byte header to their own parameter size, 4 + 8 and 4 + 12;
    // an object counts only its 8 bytes.
    for (const Case& c : {Case{kTransferImage, 12}, Case{kTransferStored, 16}, Case{kTransferObject, 8}}) {
        TransferContext t = Between(Object({1, 2}), Side(c.mode));
        t.operation = kTransferSize;
        ASSERT_EQ(TransferParamBlock(&t, 8, 12, true, TransferCopyBytes), 0);
        EXPECT_EQ(t.destination.length, c.length);
    }
    Bytes stored(16);
    // Three refusals follow: a source without a list, a destination of 11 bytes where 4 + 8 are
    // needed, and a stored destination without code maps.
    TransferContext none = Between(Side(kTransferObject), CursorSide(kTransferStored, stored.data(), 16));
    EXPECT_EQ(TransferParamBlock(&none, 8, 8, true, TransferCopyBytes), kStatusInternal);
    TransferContext small = Between(Object({1, 2}), CursorSide(kTransferStored, stored.data(), 11));
    EXPECT_EQ(TransferParamBlock(&small, 8, 8, true, TransferCopyBytes), kStatusInternal);
    TransferContext noCodes = Between(Object({1, 2}), CursorSide(kTransferStored, stored.data(), 16));
    noCodes.codes = nullptr;
    EXPECT_EQ(TransferParamBlock(&noCodes, 8, 8, true, TransferCopyBytes), kStatusInternal);
}

TEST_F(ParamBlockTest, ListThatCannotBeMadeGivesNoMemory)
{
    Bytes stored(4 + 16000);
    RunWithAllocFailures(
        [&] {
            // The context is built afresh and the list freed at the end, so the body can be run
            // repeatedly without carrying anything over.
            TransferContext t = Between(CursorSide(kTransferStored, stored.data(), stored.size()), {});
            StatusCode status = TransferParamBytes(&t);
            EXPECT_TRUE(status == 0 || status == kStatusNoMemory) << status;
            // A list handle must be present exactly when the call succeeded, so a failure can't
            // leave a half-made list with the caller.
            EXPECT_EQ(status == 0, t.destination.params != 0);
            ListFree(&t.destination.params);
        },
        [](bool) {});
}

TEST_F(ParamBlockTest, RandomStoredRecordsNeverReadPastTheirEnd)
{
    // The fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> record(random() % 40);
        for (uint8_t& b : record)
            b = static_cast<uint8_t>(random());
        int32_t version = 1 + static_cast<int32_t>(random() % 2);

        TransferContext block = Between(CursorSide(kTransferStored, record.data(), record.size(), version), {});
        // Ranges from 0 to 47 around the 16 bytes in memory, so short, equal and long blocks all
        // occur.
        auto stored = static_cast<uint32_t>(random() % 48);
        StatusCode status = TransferParamBlock(&block, 16, stored, random() % 2 == 1, TransferConvertDoubles);
        // A record of under 4 bytes has no room for the header and is malformed; other lengths may
        // give notices only.
        EXPECT_TRUE(status <= kStatusLong || status == kStatusMalformed) << status;
        ListFree(&block.destination.params);

        Sample sample{};
        TransferContext fields = Move(CursorSide(kTransferStored, record.data(), record.size()), ObjectSide(&sample));
        // Even an empty record isn't a failure here, since missing stored bytes are read as zero.
        EXPECT_FALSE(StatusIsFailure(TransferSample(&fields)));

        uint32_t total = 0;
        // Taking the id from the record itself gets past the id check, so that the random lengths
        // behind it are tested too.
        uint32_t id = record.size() >= 4 ? StreamGetU32(record.data()) : 0;
        TransferChunkLength(record, id, &total);
        EXPECT_LE(total, record.size());
        // Stops when the next entry would not begin inside the record; an empty record may start
        // with null and skip the loop.
        for (const uint8_t* entry = record.data(); entry;)
            entry = TransferNextPaddedString(entry, record.data() + record.size());
    }
}

}  // namespace
