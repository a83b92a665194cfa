// The stored record of calculations: the measurement part and the expression
// with its animation settings, written from an object and read into the
// record the creation hook takes; damaged records; whole documents holding
// calculations, functions of every form, a derivative and a parameter.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calc_fixture.h"
#include "core_fixture.h"
#include "../files/every_row_sketch.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/files/sketch_stream.h"
#include "core/model/document.h"
#include "core/text/layout.h"
#include "core/text/value_interface.h"
#include "core/values/expr_record.h"
#include "doc_builder.h"
#include "fail_heap.h"

namespace {

// Writes calculation objects to stored bytes with CalcRecordIO, reads the bytes back into a
// CalcRecord and rebuilds objects from that record, comparing tokens, animation settings and
// values on the way. Stored runs the transfer first for the size and then for the move; ReadBack
// does the same towards a cleared record; Recreate passes the record to object creation and then
// releases it with CalcApplyRecord. The damage tests patch good bytes at offsets counted from the
// start of the expression's chunk. The document tests carry such objects through page streams and
// documents, with the sketch that was read put in a SketchScope while its objects are examined.
constexpr int32_t kCurrentLevel = 4;
constexpr int32_t kOlderLevel = 1;
// The numbers differ from zero and from one another, so a setting that is dropped or swapped shows
// up. They are also exact in binary, which lets the tests compare them with plain equality.
constexpr ParamAnimation kAnimation = {.flags = 0x13, .low = -1.5, .high = 8, .step = 0.5, .secondsPerStep = 0.25,
                                       .keyIncrement = 0.75};

TransferSide StoredAt(std::vector<uint8_t>& bytes, int32_t level)
{
    // The level reaches CalcRecordIO through the version of the stored side and nowhere else, so a
    // side without it would not select the layout under test.
    TransferSide side = StoredSide(bytes);
    side.version = level;
    return side;
}

// What the reader reads into: the creation record.
TransferSide RecordSide(CalcRecord* record)
{
    // The side is made without an object and then pointed at the record. A null record is allowed
    // for a size query, as ReadBack does.
    TransferSide side = ObjectSide(nullptr);
    side.base = reinterpret_cast<uint8_t*>(record);
    return side;
}

// Keeps a record as a seed of the record fuzzer: a byte for the level, then
// the record.
void KeepSeed(const std::string& name, int32_t level, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "calc_record_seeds";
    std::filesystem::create_directories(folder);
    // The level is kept less one: levels 1 and 4 become the bytes 0 and 3. Whoever reads a seed
    // has to add the one again.
    const char head = static_cast<char>(level - 1);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(&head, 1);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The object's extension record at the format level, as the writer makes it.
std::vector<uint8_t> Stored(SketchObject* object, int32_t level, StatusCode* status = nullptr)
{
    TransferContext context{};
    // The same context serves both passes. After the size query the destination's length is the
    // room the record needs; after the move it is the room left over, which is why it has to end
    // at zero.
    context.operation = kTransferSize;
    context.advance = true;
    context.source = ObjectSide(object);
    std::vector<uint8_t> bytes;
    context.destination = StoredAt(bytes, level);
    StatusCode result = CalcRecordIO(&context);
    bytes.resize(context.destination.length);
    context.operation = kTransferMove;
    // The side is made afresh because the resize may have moved the buffer and because the query
    // left its answer in the old side's length.
    context.destination = StoredAt(bytes, level);
    // A failed query skips the move, so the caller gets the status of the query.
    if (!StatusIsFailure(result))
        result = CalcRecordIO(&context);
    EXPECT_EQ(context.destination.length, 0u) << "the size query answers what is written";
    if (status)
        *status = result;
    return bytes;
}

// Reads a record into a zeroed creation record, as the reader does.
StatusCode ReadBack(std::vector<uint8_t> bytes, int32_t level, CalcRecord* record)
{
    // The query has to succeed for damaged bytes too: it answers the size of the creation record,
    // and damage is reported by the move below. The bytes come in by value, so the caller's good
    // copy stays as it was.
    TransferContext query{};
    query.operation = kTransferSize;
    query.source = StoredAt(bytes, level);
    query.destination = RecordSide(nullptr);
    EXPECT_EQ(CalcRecordIO(&query), kStatusOk);
    EXPECT_EQ(query.destination.length, sizeof(CalcRecord));
    // Cleared before the move because callers pass the record to CalcApplyRecord even after a
    // failed read, and stray pointers in it would then be released. Settings that the reader
    // leaves alone also show as zero this way.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    TransferContext context{};
    context.operation = kTransferMove;
    context.advance = true;
    context.source = StoredAt(bytes, level);
    context.destination = RecordSide(record);
    return CalcRecordIO(&context);
}

std::vector<ExprToken> RecordTokens(const CalcRecord& record)
{
    // The tokens are copied out, so the result stays valid after the record has been released.
    return {record.expr.tokens, record.expr.tokens + record.expr.tokenCount};
}

std::vector<ExprToken> ObjectTokens(const SketchObject* o)
{
    return {CalcData(o)->infix, CalcData(o)->infix + CalcData(o)->infixCount};
}

std::vector<double> AnimationFacts(const ParamAnimation& a)
{
    // Flattens the settings into numbers, so that one comparison covers them and a failed one
    // prints them. A field added to ParamAnimation goes untested until it is added here.
    return {static_cast<double>(a.flags), a.low, a.high, a.step, a.secondsPerStep, a.keyIncrement};
}

// The helpers are public and static because the document tests further down call MakeAnimated
// without deriving from this class.
class CalcRecordTest : public CalcFixture {
public:
    // A calculation of form 4 with the animation settings, or a function.
    static SketchObject* MakeAnimated(int32_t form, const std::string& words, const std::vector<SketchObject*>& candidates = {})
    {
        // The settings go straight into the class data, with no recompute. A null from Make is
        // passed on for the caller to assert on.
        SketchObject* o = Make(form, words, candidates);
        if (o)
            CalcData(o)->animation = kAnimation;
        return o;
    }

    // A new object of the original's construction made from the record.
    static SketchObject* Recreate(const SketchObject* original, CalcRecord* record)
    {
        // Builds a second list with the original's parents in the same order. The order matters
        // because the tokens refer to parents by position: with parents f and c, f0 is the first
        // and v1 the second.
        ListHandle parents = 0;
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(original->parents, &count);
        for (uint16_t i = 0; i < count; ++i)
            EXPECT_TRUE(ListAppend(&parents, entries[i]));
        // Row and kind come from the original, since the record holds neither; the remaining
        // display settings are zero.
        const CreationRecord made{.row = original->row, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                                  .lineStyle = 0, .kind = original->kind, .color = 0};
        uint16_t status = 0;
        SketchObject* o = CreateObjectFromRecord(made, record, parents, 0, nullptr, true, false, &status, false);
        // Runs whether or not an object was made, so a record handed to Recreate is released here
        // and its callers must not release it again.
        CalcApplyRecord(nullptr, record);
        // Recomputed so that the copy has a value and a valid flag to compare with those of the
        // original.
        if (o)
            RecomputeObject(o, nullptr, true);
        return o;
    }
};

TEST_F(CalcRecordTest, DefinitionsReadBackAndWriteAgainByteForByte)
{
    SketchObject* a = Make(kExprCalculation, "3 cm");
    SketchObject* b = Make(kExprCalculation, "2 cm");
    ASSERT_TRUE(a && b);
    // Serves as f0 in the case of the form x = f(y), so that a function call is stored as well as
    // plain values.
    SketchObject* f = Make(kExprFormYofX, "2 * x + 1");
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* name;
        int32_t form;
        const char* words;
        std::vector<SketchObject*> candidates;
    };
    const Case cases[] = {
        {"calculation", kExprCalculation, "v0 * v1 + v0", {a, b}},
        {"parameter", kExprCalculation, "2.5 cm", {}},
        {"y = f(x)", kExprFormYofX, "x ^ 2 - v0", {a}},
        {"x = f(y)", kExprFormXofY, "sin( x ) + f0( 3 )", {f}},
        {"r = f(theta)", kExprFormRofTheta, "1 + x", {}},
        {"theta = f(r)", kExprFormThetaOfR, "x / 2", {}},
    };
    for (const Case& c : cases) {
        SketchObject* o = MakeAnimated(c.form, c.words, c.candidates);
        ASSERT_NE(o, nullptr) << c.name;
        for (const int32_t level : {kCurrentLevel, kOlderLevel}) {
            const std::vector<uint8_t> bytes = Stored(o, level);
            // The pointer difference is the index of the case, so the first case at level 4 is
            // kept as definition0_4. Six cases at two levels make twelve seeds.
            KeepSeed("definition" + std::to_string(&c - cases) + "_" + std::to_string(level), level, bytes);
            CalcRecord record;
            ASSERT_EQ(ReadBack(bytes, level, &record), kStatusOk) << c.name << " level " << level;
            EXPECT_EQ(record.expr.kind, c.form) << c.name;
            EXPECT_EQ(RecordTokens(record), ObjectTokens(o)) << c.name;
            const bool older = level == kOlderLevel;
            EXPECT_EQ(AnimationFacts(record.animation), AnimationFacts(older ? ParamAnimation{} : kAnimation))
                << c.name << ": the older layout has no animation settings";
            EXPECT_EQ(record.meas.precision, CalcData(o)->meas.precision) << c.name;
            SketchObject* copy = Recreate(o, &record);
            ASSERT_NE(copy, nullptr) << c.name;
            EXPECT_EQ(copy->kind, o->kind) << c.name;
            // Compared with the original and not with a fixed answer, so a definition without a
            // valid value would have to come back just as invalid.
            EXPECT_EQ(CalcData(copy)->meas.valid, CalcData(o)->meas.valid) << c.name;
            EXPECT_EQ(Value(copy), Value(o)) << c.name;
            if (!older) {
                EXPECT_EQ(Stored(copy, level), bytes) << c.name;
            }
            // Removed before the next level, so that copies do not pile up as children of the
            // shared parents.
            DeleteObject(copy, true, true);
        }
    }
}

// The expression's sub-record of a stored record: where it starts.
size_t ExprChunkAt(const std::vector<uint8_t>& bytes, uint32_t tokenCount)
{
    // Counts back from the end, because the expression is the last thing in the record and the
    // measurement part before it need not be measured. This holds for undamaged bytes and for the
    // token count they were written with; the callers use it at the current level.
    return bytes.size() - ExprStoredSize(tokenCount, false);
}

TEST_F(CalcRecordTest, DamagedExpressionIsRefusedWithItsStatus)
{
    SketchObject* o = MakeAnimated(kExprFormYofX, "x * 3 + 1");
    ASSERT_NE(o, nullptr);
    const std::vector<uint8_t> good = Stored(o, kCurrentLevel);
    // The offsets below follow the chunk's layout: id at 0, length of the whole chunk at 4, length
    // of the first part at 8, then the first part with the token count at 12 and the kind at 14,
    // two bytes each. The first part is 48 bytes long, so the tokens start at 12 + 48 = 60.
    const uint32_t n = CalcData(o)->infixCount;
    const size_t at = ExprChunkAt(good, n);
    ASSERT_EQ(StreamGetU32(good.data() + at), kExprRecordId);
    struct Case {
        const char* name;
        size_t offset;  // from the chunk
        uint32_t value;
        int width;  // 2 or 4; 0 cuts the record at offset, 3 appends four bytes
        StatusCode status;
    };
    // The two statuses separate lengths that do not fit from a chunk that is well formed but has
    // an unknown kind. A count that is too small is accepted, since the tokens it names are all
    // there, while a count one too large would read past the chunk. Cutting at 12 + 48 + 2 leaves
    // a single token of the body, and cutting at 0 removes the chunk altogether.
    const Case cases[] = {
        {"first part of 2 bytes", 8, 2, 4, kStatusMalformed},
        {"first part beyond the chunk", 8, 0x1000, 4, kStatusMalformed},
        {"chunk longer than the record", 4, 0x1000, 4, kStatusMalformed},
        {"wrong chunk id", 0, 2300, 4, kStatusMalformed},
        {"kind 7", 14, 7, 2, kStatusNotRecognised},
        {"count beyond the body", 12, 0xFFFF, 2, kStatusMalformed},
        {"one token more than there are", 12, n + 1, 2, kStatusMalformed},
        {"record cut inside the tokens", 12 + 48 + 2, 0, 0, kStatusMalformed},
        {"record cut inside the header", 6, 0, 0, kStatusMalformed},
        {"record ends before the expression", 0, 0, 0, kStatusMalformed},
        {"one token fewer: read as far as the count goes", 12, n - 1, 2, kStatusOk},
        {"bytes after the expression", 0, 0, 3, kStatusLong},
    };
    for (const Case& c : cases) {
        // Starts from the good bytes again, so that a case holds one kind of damage.
        std::vector<uint8_t> bytes = good;
        if (c.width == 4)
            StreamPutU32(bytes.data() + at + c.offset, c.value);
        else if (c.width == 2)
            StreamPutU16(bytes.data() + at + c.offset, static_cast<uint16_t>(c.value));
        else if (c.width == 3)
            bytes.insert(bytes.end(), 4, 0);
        else
            bytes.resize(at + c.offset);
        CalcRecord record;
        EXPECT_EQ(ReadBack(bytes, kCurrentLevel, &record), c.status) << c.name;
        CalcApplyRecord(nullptr, &record);  // as the reader releases what it read
    }
}

TEST_F(CalcRecordTest, ShortAndLongFirstParts)
{
    SketchObject* o = MakeAnimated(kExprCalculation, "4 + 5");
    ASSERT_NE(o, nullptr);
    const std::vector<uint8_t> good = Stored(o, kCurrentLevel);
    const size_t at = ExprChunkAt(good, CalcData(o)->infixCount);
    // The tokens are cut out behind the 48 bytes of the first part, to be put back behind first
    // parts of other lengths.
    const std::vector<uint8_t> tokens(good.begin() + static_cast<std::ptrdiff_t>(at + 12 + 48), good.end());
    struct Case {
        uint32_t firstLength;
        StatusCode status;
        bool animated;
    };
    // The settings are taken whole or not at all: at 47 bytes they read as absent even though most
    // of them are in the record.
    const Case cases[] = {
        {4, kStatusOk, false},   // count and kind only
        {47, kStatusOk, false},  // a byte short of the settings
        {48, kStatusOk, true},
        {56, kStatusShort, true},  // a longer first part is cut to 48 bytes
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at));
        std::vector<uint8_t> first(good.begin() + static_cast<std::ptrdiff_t>(at + 12),
                                   good.begin() + static_cast<std::ptrdiff_t>(at + 12 + 48));
        // Cuts the first part for 4 and 47 bytes and pads it with eight zeros for 56.
        first.resize(c.firstLength, 0);
        uint8_t head[12];
        StreamPutU32(head, kExprRecordId);
        // The chunk's length is worked out anew, 12 for the head plus both parts, so that the
        // length of the first part is the one unusual thing and no case fails as malformed.
        StreamPutU32(head + 4, static_cast<uint32_t>(12 + first.size() + tokens.size()));
        StreamPutU32(head + 8, c.firstLength);
        bytes.insert(bytes.end(), head, head + 12);
        bytes.insert(bytes.end(), first.begin(), first.end());
        bytes.insert(bytes.end(), tokens.begin(), tokens.end());
        CalcRecord record;
        ASSERT_EQ(ReadBack(bytes, kCurrentLevel, &record), c.status) << c.firstLength;
        // Equal tokens show that the reader finds them by the stored length of the first part and
        // not at a fixed offset of 60.
        EXPECT_EQ(RecordTokens(record), ObjectTokens(o)) << c.firstLength;
        EXPECT_EQ(AnimationFacts(record.animation), AnimationFacts(c.animated ? kAnimation : ParamAnimation{}))
            << c.firstLength;
        CalcApplyRecord(nullptr, &record);
    }
}

TEST_F(CalcRecordTest, TokenBeyondTheParentsIsRefusedByTheCreationHook)
{
    SketchObject* a = Make(kExprCalculation, "3 cm");
    ASSERT_NE(a, nullptr);
    // One parent, so v0 is the sole reference that can be resolved when Recreate passes this
    // object's parents on.
    SketchObject* o = Make(kExprCalculation, "v0 * 2", {a});
    ASSERT_NE(o, nullptr);
    // Three ways to miss: v1 is one past the single parent, f0 calls a parent that is a
    // calculation and not a function, and v4000 is far out of range. FillRecord builds the records
    // directly, so no stored bytes are read and the refusal comes from creation.
    for (const char* words : {"v0 * v1", "f0( 2 )", "v4000"}) {
        CalcRecord record;
        ASSERT_TRUE(FillRecord(&record, kExprCalculation, words));
        EXPECT_EQ(Recreate(o, &record), nullptr) << words;
    }
}

TEST_F(CalcRecordTest, WriterRefusesAnUndersizedRecord)
{
    SketchObject* o = Make(kExprCalculation, "1 + 2");
    ASSERT_NE(o, nullptr);
    const std::vector<uint8_t> full = Stored(o, kCurrentLevel);
    // One byte too few is enough: the writer has to report it and not cut the record to fit.
    std::vector<uint8_t> bytes(full.size() - 1);
    TransferContext context{};
    context.operation = kTransferMove;
    context.source = ObjectSide(o);
    context.destination = StoredAt(bytes, kCurrentLevel);
    EXPECT_EQ(CalcRecordIO(&context), kStatusInternal);
    // The operation is changed on the same context, so the exchange is refused with the same
    // status as the short move.
    context.operation = kTransferExchange;
    EXPECT_EQ(CalcRecordIO(&context), kStatusInternal);
}

TEST_F(CalcRecordTest, ReadingSurvivesEveryAllocationFailure)
{
    SketchObject* a = Make(kExprCalculation, "3 cm");
    ASSERT_NE(a, nullptr);
    SketchObject* o = MakeAnimated(kExprCalculation, "v0 * v0 + 1", {a});
    ASSERT_NE(o, nullptr);
    // A custom name gives the record a name layout as well, which adds its allocations to those
    // that can fail while reading.
    MeasSetNameMode(o, kMeasNameCustom, LayNodeNew(kLayEmpty, nullptr, 0));
    const std::vector<uint8_t> bytes = Stored(o, kCurrentLevel);
    SketchObject* copy = nullptr;
    StatusCode status = kStatusOk;
    // The first function does the work and the second checks the outcome, with fired telling
    // whether an allocation failed during the run. Both share status and copy by reference.
    RunWithAllocFailures(
        [&] {
            CalcRecord record;
            status = ReadBack(bytes, kCurrentLevel, &record);
            if (StatusIsFailure(status)) {
                // A record that failed to read is released here, because Recreate, which otherwise
                // does it, is not reached.
                CalcApplyRecord(nullptr, &record);
                return;
            }
            copy = Recreate(o, &record);
        },
        [&](bool fired) {
            // With no failure injected the whole path has to succeed. The assertion leaves just
            // this function, not the test.
            if (!fired) {
                EXPECT_EQ(status, kStatusOk);
                ASSERT_NE(copy, nullptr);
            }
            // A good read without a copy is acceptable when an allocation failed during creation,
            // and at no other time.
            if (!StatusIsFailure(status) && !copy) {
                EXPECT_TRUE(fired);
            }
            if (StatusIsFailure(status)) {
                EXPECT_EQ(status, kStatusNoMemory);
            }
            // A copy may exist even though an allocation failed. It then has to be complete: a
            // lost token, setting or name mode would be a failure passed over in silence.
            if (copy) {
                EXPECT_EQ(ObjectTokens(copy), ObjectTokens(o));
                EXPECT_EQ(AnimationFacts(CalcData(copy)->animation), AnimationFacts(kAnimation));
                EXPECT_EQ(CalcData(copy)->meas.nameMode, kMeasNameCustom);
                DeleteObject(copy, true, true);
            }
            // Reset for the next run, which may end before it assigns a copy.
            copy = nullptr;
            uint16_t count = 0;
            // A creation that gave up halfway must not leave its link among the children of a.
            ListCount(a->children, &count);
            EXPECT_EQ(count, 1);  // o alone
        });
}

TEST_F(CalcRecordTest, FunctionQuotesItsDefinitionAndLabel)
{
    SketchObject* f = Make(kExprFormYofX, "2 * x + 1");
    SketchObject* c = Make(kExprCalculation, "1 + 2");
    ASSERT_TRUE(f && c);
    // The label is set before the recompute so that the text shown is built with it.
    LabelSetUserText(f, "g", false);
    RecomputeObject(f, nullptr, true);
    const ValueInterface* ops = ClassRow(kCalcClass).valueOps;
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->partCount(f), 3);
    EXPECT_EQ(ops->partCount(c), kMeasValueInterface.partCount(c));  // a calculation answers as a measurement
    EXPECT_EQ(ops->hasValue(f), 1);
    // What the layout call answers for a part, besides the node: whether font and size are
    // dropped, whether the node is wrapped in the style, and whether it was made for the caller.
    struct Case {
        int32_t part;
        int32_t dropFontAndSize;
        int32_t wrapInStyle;
        int32_t fresh;
    };
    const Case cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 1, 0, 1}};
    for (const Case& k : cases) {
        // The outputs start at -1, which is no expected answer, so one that the call leaves unset
        // is noticed.
        int32_t changes = -1, showsNames = -1;
        ops->partFlags(f, k.part, &changes, &showsNames);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(showsNames, 1);
        int32_t drop = -1, rows = -1, wrap = -1, fresh = -1;
        TextStyle style{};
        LayoutNode* node = ops->partLayout(f, k.part, &drop, &rows, &wrap, &style, &fresh);
        ASSERT_NE(node, nullptr) << k.part;
        EXPECT_EQ(drop, k.dropFontAndSize) << k.part;
        EXPECT_EQ(rows, 0) << k.part;
        EXPECT_EQ(wrap, k.wrapInStyle) << k.part;
        EXPECT_EQ(fresh, k.fresh) << k.part;
        EXPECT_EQ(std::memcmp(&style, &f->detail->style, sizeof style), 0) << k.part;
        // A fresh node belongs to the caller and has to be freed. Parts 0 and 1 hand out the
        // object's own layout root, which freeing would destroy under the object.
        if (fresh)
            LayNodeFree(node);
        else
            EXPECT_EQ(node, TextData(f)->root) << k.part;
    }
}

// ---- Whole documents

// The bytes of the current sketch as a page stream.
std::vector<uint8_t> PageBytes()
{
    // Depends on gCurrentSketch, so the objects to be written have to be made while that sketch is
    // current.
    StatusCode status = kStatusOk;
    std::vector<uint8_t> bytes = BuilderWriteSketch(gCurrentSketch, true, false, &status);
    EXPECT_EQ(status, kStatusOk);
    return bytes;
}

StatusCode ReadPage(const std::vector<uint8_t>& bytes, Sketch** back)
{
    constexpr SaveOptions kPage = {.context = kContextPage, .sectionLevel = 4, .formatLevel = 4};
    // Starts at zero because the free below runs even when the stream could not be opened. A
    // sketch may come back along with a failure status, so callers free it whatever the status is.
    StreamHandle in = 0;
    StatusCode status = StreamOpenMemoryCopy(bytes.data(), bytes.size(), &in);
    if (status == kStatusOk)
        status = SkFileRead(in, back, nullptr, nullptr, false, kPage, nullptr);
    StreamFreeMemory(in);
    return status;
}

class CalcDocumentTest : public CalcFixture {
protected:
    void TearDown() override
    {
        // The documents go before the base fixture is torn down and while core still exists. Tests
        // that work on a sketch alone leave both pointers null.
        FreeDocument(document);
        FreeDocument(read);
        CalcFixture::TearDown();
    }

    // A calculation, a parameter that animates, a function of each form, a
    // function of another function and a derivative.
    static void Fill(Sketch*)
    {
        // The sketch parameter is unused; it gives Fill the signature that BuilderPage calls. The
        // objects are made in an order where parents come before the objects that refer to them.
        // An assertion that fails here returns from Fill and not from the test.
        SketchObject* p = Make(kExprCalculation, "1.5");
        ASSERT_NE(p, nullptr);
        ParamUpdateKind(p, true, false);
        CalcData(p)->animation = kAnimation;
        SketchObject* c = Make(kExprCalculation, "v0 * 2 cm", {p});
        ASSERT_NE(c, nullptr);
        SketchObject* f = Make(kExprFormYofX, "x ^ 2 + v0", {p});
        ASSERT_NE(f, nullptr);
        LabelSetUserText(f, "f", false);
        ASSERT_NE(Make(kExprFormXofY, "f0( x ) - 1", {f}), nullptr);
        ASSERT_NE(Make(kExprFormRofTheta, "2 + sin( x )"), nullptr);
        ASSERT_NE(Make(kExprFormThetaOfR, "x / v0", {c}), nullptr);
        SketchObject* d = Derive(f);
        ASSERT_NE(d, nullptr);
        RecomputeObject(d, nullptr, true);  // names its function as the reader's recompute does
        ASSERT_NE(Make(kExprCalculation, "f0( 3 ) + v1", {f, c}), nullptr);
    }

    static std::vector<std::vector<double>> Definitions(Sketch* sketch)
    {
        std::vector<std::vector<double>> all;
        // Follows the sketch's object list and skips other classes, so the result depends on the
        // order of the objects as well as on their contents. The numbers are compared exactly; a
        // NaN among them would make two equal sketches differ.
        for (const SketchObject* o = sketch->firstObject; o; o = o->next) {
            if (o->objClass != kCalcClass)
                continue;
            std::vector<double> facts = {static_cast<double>(o->row), static_cast<double>(o->kind),
                                         static_cast<double>(CalcData(o)->kind)};
            for (ExprToken t : ObjectTokens(o))
                facts.push_back(t);
            const std::vector<double> a = AnimationFacts(CalcData(o)->animation);
            facts.insert(facts.end(), a.begin(), a.end());
            facts.push_back(CalcData(o)->meas.valid);
            facts.push_back(CalcData(o)->meas.value);
            all.push_back(facts);
        }
        return all;
    }

    std::vector<uint8_t> Write(Document* from)
    {
        StatusCode status = kStatusOk;
        std::vector<uint8_t> bytes = BuilderWrite(from, false, &status);
        EXPECT_EQ(status, kStatusOk);
        return bytes;
    }

    // A member, so it is built before SetUp and destroyed after TearDown, and covers the freeing
    // of the documents there.
    CoreScope core;  // streams and documents, as the program starts them
    Document* document = nullptr;
    Document* read = nullptr;
};

TEST_F(CalcDocumentTest, DefinitionsAndValuesReadBackAndWriteAgain)
{
    ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    Sketch* page = BuilderPage(document, Fill);
    ASSERT_NE(page, nullptr);
    const std::vector<uint8_t> first = Write(document);
    ASSERT_EQ(BuilderRead(first, &read), kStatusOk);
    ASSERT_EQ(DocPageCount(read), 1);
    const std::vector<std::vector<double>> before = Definitions(page);
    // Fill makes eight calculations, counting the derivative. Without this check two empty lists
    // would compare as equal.
    EXPECT_EQ(before.size(), 8u);
    {
        SketchScope scope(GetPage(read, 0));
        EXPECT_EQ(Definitions(GetPage(read, 0)), before);
    }
    // After the swap document is the copy that was read, so the second write starts from what was
    // read and not from the original. TearDown frees both in either order.
    std::swap(document, read);
    EXPECT_EQ(FirstDifference(Write(document), first, 4), "");  // after the magic
}

TEST_F(CalcDocumentTest, SketchStreamReadsBackUnderEveryAllocationFailure)
{
    Sketch* page = gCurrentSketch;
    Fill(page);
    const std::vector<uint8_t> bytes = PageBytes();
    const std::vector<std::vector<double>> before = Definitions(page);
    Sketch* back = nullptr;
    StatusCode status = kStatusOk;
    RunWithAllocFailures(
        [&] { status = ReadPage(bytes, &back); },
        [&](bool fired) {
            if (!fired) {
                EXPECT_EQ(status, kStatusOk);
            }
            // The bytes are good, so running out of memory is the one failure allowed; a report of
            // damage would be wrong here.
            if (StatusIsFailure(status)) {
                EXPECT_EQ(status, kStatusNoMemory);
            }
            // Checked even when an allocation failed: a read that reports success must not have
            // dropped a definition.
            if (back && !StatusIsFailure(status)) {
                SketchScope scope(back);
                EXPECT_EQ(Definitions(back), before);
            }
            SkFree(back);
            back = nullptr;
        });
}

TEST_F(CalcDocumentTest, DamagedExpressionInAStreamIsRefused)
{
    SketchObject* o = CalcRecordTest::MakeAnimated(kExprCalculation, "2 + 3");
    ASSERT_NE(o, nullptr);
    const std::vector<uint8_t> good = PageBytes();
    // The object's extension record ends with the expression's chunk.
    size_t chunk = 0;
    // Walks the stream record by record: the body's length at 0, the id at 4, the body from 8. The
    // chunk's start is counted back from the end of the body. A record at 100 with a body of 200
    // bytes ends at 308, and with 66 bytes for the expression its chunk starts at 242.
    for (size_t at = 0; at + 8 <= good.size(); at += 8 + StreamGetU32(good.data() + at))
        if (StreamGetU32(good.data() + at + 4) == kExprRecordId)
            chunk = at + 8 + StreamGetU32(good.data() + at) - ExprStoredSize(CalcData(o)->infixCount, false);
    // Zero means that no record matched, since a chunk inside a record cannot start the stream.
    ASSERT_NE(chunk, 0u);
    ASSERT_EQ(StreamGetU32(good.data() + chunk), kExprRecordId);
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        int width;
        StatusCode status;
    };
    // The last case replaces the first token by a reference to v3 in an object that has no
    // parents. The chunk itself is well formed, so the damage shows when the object is created.
    const Case cases[] = {
        {"kind 7", 14, 7, 2, kStatusNotRecognised},
        {"first part of 2 bytes", 8, 2, 4, kStatusMalformed},
        {"count beyond the body", 12, 40, 2, kStatusMalformed},
        // The creation hook refuses it: damage, not a lack of memory.
        {"value beyond the parents", 12 + 48, kExprValue + 3, 2, kStatusMalformed},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.width == 4)
            StreamPutU32(bytes.data() + chunk + c.offset, c.value);
        else
            StreamPutU16(bytes.data() + chunk + c.offset, static_cast<uint16_t>(c.value));
        Sketch* back = nullptr;
        EXPECT_EQ(ReadPage(bytes, &back), c.status) << c.name;
        if (back) {
            // The scope ends with this block, before the sketch it refers to is freed. A sketch
            // returned despite the failure must not hold a calculation built from the damaged
            // record.
            SketchScope scope(back);
            for (const SketchObject* r = back->firstObject; r; r = r->next)
                EXPECT_NE(r->objClass, kCalcClass) << c.name;
        }
        SkFree(back);
    }
}

}  // namespace
