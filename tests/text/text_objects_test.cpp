// Text objects: creation and destruction, fitting and drawing, the stored
// text chunk (byte layout, round trips, damage) and the text operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/ui_metrics.h"
#include "core/text/text_objects.h"
#include "core/text/value_interface.h"
#include "caption_fixture.h"
#include "fail_heap.h"
#include "fake_draw.h"
#include "fake_text.h"
#include "sketch_fixture.h"
#include "text_fixture.h"

namespace {

// Adds a writer and a reader for the stored text chunk, both going through TextObjectTransferText.
// In the stored form, option 2 holds plain text and option 3 markup.
class TextObjects : public SketchFixture {
public:
    void SetUp() override
    {
        SketchFixture::SetUp();
        FakeTextReset();
        gUIMetrics = kScreenUIMetrics;
    }


    // Works in two passes: the first asks for the size, the second moves the text into a buffer of
    // exactly that size. Mode and option must be the same in both, or the size would not match
    // what is written.
    static std::vector<uint8_t> WriteChunk(SketchObject* object, int32_t option, TransferMode mode = kTransferStored)
    {
        TransferContext size{.operation = kTransferSize, .advance = false, .source = ObjectSide(object),
                             .destination = {}, .codes = nullptr};
        size.destination.mode = mode;
        size.destination.option = option;
        EXPECT_EQ(TextObjectTransferText(&size), kStatusOk);
        // Filled with 0xEE, so that a byte the move leaves out can't pass for a zero or for
        // padding.
        std::vector<uint8_t> bytes(size.destination.length, 0xEE);
        TransferContext move{.operation = kTransferMove, .advance = true, .source = ObjectSide(object),
                             .destination = BytesSide(mode, bytes), .codes = nullptr};
        move.destination.option = option;
        EXPECT_EQ(TextObjectTransferText(&move), kStatusOk);
        EXPECT_EQ(move.destination.length, 0u);  // advanced over the whole chunk
        return bytes;
    }

    // Reads a chunk into an init record instead of a live object. On success the caller owns
    // init->root and has to free it, which the tests do by wrapping it in a Tree.
    static StatusCode ReadChunk(std::vector<uint8_t>& bytes, int32_t option, TextInitRecord* init,
                                TransferMode mode = kTransferStored)
    {
        TransferContext move{.operation = kTransferMove, .advance = false, .source = BytesSide(mode, bytes),
                             .destination = {}, .codes = nullptr};
        move.source.option = option;
        move.destination.mode = kTransferObject;
        move.destination.base = reinterpret_cast<uint8_t*>(init);
        return TextObjectTransferText(&move);
    }
};

// The caption takes the parsed tree and the given position, and its style has size 12 although the
// markup names none.
TEST_F(TextObjects, CreationTakesTheTreeStyleAndPosition)
{
    SketchObject* caption = MakeCaption("<T3xabc>", 30, 40);
    ASSERT_NE(caption, nullptr);
    const TextClassData* data = TextData(caption);
    ASSERT_NE(data->root, nullptr);
    EXPECT_EQ(Text(data->root), "abc");
    EXPECT_EQ(data->style.size, 12);
    EXPECT_EQ(data->rebuilding, 0);
    EXPECT_EQ(caption->bounds.left, 30);
    EXPECT_EQ(caption->bounds.top, 40);
    // Compares addresses: the class operation must return the object's own style, not a copy of
    // it.
    EXPECT_EQ(kClassTable[kClassText].textOps->textStyle(caption), &TextData(caption)->style);
}

// The box keeps its left and top and gets its right and bottom from the text: 10 + 8 + 21 = 39 and
// 20 + 4 + 13 = 37.
TEST_F(TextObjects, FitBoxAddsTheCaptionMargins)
{
    SketchObject* caption = MakeCaption("<T3xabc>", 10, 20);
    ASSERT_NE(caption, nullptr);
    TextObjectFitBox(caption);
    // 3 characters of advance 7, ascent 10 and descent 3, margins 4 and 2.
    EXPECT_EQ(caption->bounds.right, 10 + 2 * 4 + 21);
    EXPECT_EQ(caption->bounds.bottom, 20 + 2 * 2 + 13);
}

// The text is drawn from its baseline: x is the left edge plus the margin of 4, and y is the top
// plus the margin of 2 plus the ascent of 10, so 32.
TEST_F(TextObjects, DrawingPutsThePenInsideTheMargins)
{
    SketchObject* caption = MakeCaption("<T2xab>", 10, 20);
    ASSERT_NE(caption, nullptr);
    LayDrawObjectText(nullptr, caption);
    std::vector<FakeTextCall> drawn = FakeTextCallsOf("GdiDrawTextAt");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "ab");
    EXPECT_EQ(drawn[0].x, 14);
    EXPECT_EQ(drawn[0].y, 20 + 2 + 10);
}

// Drawing at a print scale changes the object's bounds for the time of the call only. The scaled
// bounds are seen by the fake, and the caption must have its old ones afterwards.
TEST_F(TextObjects, ScaledDrawingScalesAndRestoresTheBounds)
{
    SketchObject* caption = MakeCaption("<T2xab>", 10, 20);
    ASSERT_NE(caption, nullptr);
    // The right edge is chosen so that doubling it passes the limit of 30000, while the other
    // three edges scale normally.
    caption->bounds = {10, 20, 20000, 40};
    FakeDrawReset();
    double savedScale = gPrintScale;
    gPrintScale = 2.0;
    TextObjectScaledDraw(nullptr, caption);
    // Put back before the first ASSERT, so a failure here can't leave later tests with a scale of
    // 2.
    gPrintScale = savedScale;
    ASSERT_EQ(gFakeDrawCalls.size(), 1u);
    const IntRect& drawn = gFakeDrawCalls[0].bounds;
    EXPECT_EQ(drawn.left, 20);
    EXPECT_EQ(drawn.top, 40);
    EXPECT_EQ(drawn.right, 30000);  // 40000 is held at the limit
    EXPECT_EQ(drawn.bottom, 80);
    EXPECT_TRUE(SameRect(caption->bounds, IntRect{10, 20, 20000, 40}));
}

// Fixes the byte layout: id at 0, total size at 4, size of the first part at 8, x and y at 12 and
// 14, character count at 16, text from 18 and a zero after it. For five characters that is 18 + 5
// + 1 = 24, already a multiple of 4.
TEST_F(TextObjects, ChunkOfFiveCharactersHasItsLayout)
{
    SketchObject* caption = MakeCaption("<T5xabcde>", -3, 7);
    ASSERT_NE(caption, nullptr);
    std::vector<uint8_t> bytes = WriteChunk(caption, 2);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(StreamGetU32(bytes.data()), 2300u);
    EXPECT_EQ(StreamGetU32(bytes.data() + 4), 24u);
    EXPECT_EQ(StreamGetU32(bytes.data() + 8), 4u);
    // Coordinates are stored in 16 bits, so -3 comes back as 65533 until it is cast to a signed
    // type.
    EXPECT_EQ(static_cast<int16_t>(StreamGetU16(bytes.data() + 12)), -3);
    EXPECT_EQ(StreamGetU16(bytes.data() + 14), 7);
    EXPECT_EQ(StreamGetU16(bytes.data() + 16), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 18), 5), "abcde");
    EXPECT_EQ(bytes[23], 0);
    // The raw form of an image with option 1: no header, padded to 4.
    std::vector<uint8_t> raw = WriteChunk(caption, 1, kTransferImage);
    // 12 is what remains of the 24 bytes above without the three 4-byte fields ahead of the
    // position.
    EXPECT_EQ(raw.size(), 12u);
}

// Writing, reading and writing again must give the same bytes. The second caption is made at the
// position read back, because the position is part of the chunk.
TEST_F(TextObjects, MarkupChunkRoundTripsByteExact)
{
    SketchObject* caption = MakeCaption("<H<T2xab><SW2<T2xcd>>>");
    ASSERT_NE(caption, nullptr);
    std::vector<uint8_t> bytes = WriteChunk(caption, 3);
    TextInitRecord init{};
    ASSERT_EQ(ReadChunk(bytes, 3, &init), kStatusOk);
    Tree read(init.root);
    EXPECT_EQ(Write(read.get()), "<H<T2xab><SW2<T2xcd>>>");
    EXPECT_EQ(init.x, caption->bounds.left);
    SketchObject* again = MakeCaption(Write(read.get()), init.x, init.y);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WriteChunk(again, 3), bytes);
}

// The plain form keeps the lines but not their alignment: the centred stack is stored as "ab", a
// line break and "cd", six characters in all, and comes back left aligned.
TEST_F(TextObjects, PlainChunkReadsBackAsALeftAlignedStack)
{
    SketchObject* caption = MakeCaption("<VC<T2xab><T2xcd>>");
    ASSERT_NE(caption, nullptr);
    std::vector<uint8_t> bytes = WriteChunk(caption, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 18), StreamGetU16(bytes.data() + 16)),
              "ab\r\ncd");
    TextInitRecord init{};
    ASSERT_EQ(ReadChunk(bytes, 2, &init), kStatusOk);
    Tree read(init.root);
    EXPECT_EQ(Write(read.get()), "<VL<T2xab><T2xcd>>");
}

// One way to spoil a good chunk, and the status the reader must give for it.
struct DamageCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>& bytes);
    StatusCode status;
};

// The good chunk has 24 bytes with 5 characters at offset 18. A count of 7 would reach 25 and so
// pass the end; a total of 22 lies within the buffer but is not a multiple of 4.
TEST_F(TextObjects, DamagedChunksGive35AndLeakNothing)
{
    const DamageCase cases[] = {
        {"short", [](std::vector<uint8_t>& b) { b.resize(14); }, kStatusMalformed},
        {"total past the end", [](std::vector<uint8_t>& b) { StreamPutU32(b.data() + 4, 400); }, kStatusMalformed},
        {"total not a multiple of 4", [](std::vector<uint8_t>& b) { StreamPutU32(b.data() + 4, 22); },
         kStatusMalformed},
        {"count past the block", [](std::vector<uint8_t>& b) { StreamPutU16(b.data() + 16, 7); }, kStatusMalformed},
        {"count 0xFFFF", [](std::vector<uint8_t>& b) { StreamPutU16(b.data() + 16, 0xFFFF); }, kStatusMalformed},
        {"no zero after the text", [](std::vector<uint8_t>& b) { b[23] = 'x'; }, kStatusMalformed},
        {"wrong id", [](std::vector<uint8_t>& b) { StreamPutU32(b.data(), 2301); }, kStatusMalformed},
        {"first part too short", [](std::vector<uint8_t>& b) { StreamPutU32(b.data() + 8, 2); }, kStatusMalformed},
    };
    SketchObject* caption = MakeCaption("<T5xabcde>");
    ASSERT_NE(caption, nullptr);
    std::vector<uint8_t> good = WriteChunk(caption, 2);
    for (const DamageCase& c : cases) {
        // Each case spoils a fresh copy, so the damage does not add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        TextInitRecord init{};
        // Read as markup although written plain. Text that is no markup is accepted at this level,
        // so the malformed status can only come from the damage.
        EXPECT_EQ(ReadChunk(bytes, 3, &init), c.status) << c.name;
        EXPECT_EQ(init.root, nullptr) << c.name;
    }
}

// Earlier builds stored texts plain at every level: a text that is no markup
// reads as the plain text it is, as at the plain levels.
TEST_F(TextObjects, TextThatIsNoMarkupReadsAsPlainText)
{
    SketchObject* markup = MakeCaption("<T1xa>");
    ASSERT_NE(markup, nullptr);
    std::vector<uint8_t> bytes = WriteChunk(markup, 3);
    // Offset 18 is the first character of the text, the opening bracket of the markup. Without it
    // "xT1xa>" no longer parses.
    bytes[18] = 'x';
    TextInitRecord asMarkup{};
    ASSERT_EQ(ReadChunk(bytes, 3, &asMarkup), kStatusOk);
    Tree read(asMarkup.root);
    TextInitRecord asPlain{};
    ASSERT_EQ(ReadChunk(bytes, 2, &asPlain), kStatusOk);
    Tree plain(asPlain.root);
    EXPECT_EQ(Write(read.get()), Write(plain.get()));
    // The run's count is 6 and the first x ends that count; the six characters "xT1xa>" follow it.
    EXPECT_EQ(Write(read.get()), "<T6xxT1xa>>");
}

// The nested rows, style and stack make the reader build many nodes, so a failure can hit a partly
// built tree. The only failure allowed is kStatusNoMemory, and it must leave no root in the
// record.
TEST_F(TextObjects, ChunkReadSurvivesAllocationFailures)
{
    SketchObject* caption = MakeCaption("<H<T2xab><SW2<T2xcd>><VL<T1xe><T1xf>>>");
    ASSERT_NE(caption, nullptr);
    std::vector<uint8_t> bytes = WriteChunk(caption, 3);
    RunWithAllocFailures(
        [&] {
            TextInitRecord init{};
            StatusCode status = ReadChunk(bytes, 3, &init);
            EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory);
            EXPECT_EQ(status == kStatusOk, init.root != nullptr);
            LayNodeFree(init.root);
        },
        [](bool) {});
}

// Cutting "a = 5" at 3 leaves "a =", and the equals sign goes with the space before it, so the
// length is handed back as 1. The chunk is changed in place and must still be readable.
TEST_F(TextObjects, CutTextDropsTheEqualsSignBeforeTheCut)
{
    SketchObject* caption = MakeCaption("<T5xa = 5>");
    ASSERT_NE(caption, nullptr);
    std::vector<uint8_t> bytes = WriteChunk(caption, 2);
    uint32_t length = 3;
    EXPECT_EQ(TextChunkCutText(bytes, &length), 1);
    EXPECT_EQ(length, 1u);
    TextInitRecord init{};
    ASSERT_EQ(ReadChunk(bytes, 2, &init), kStatusOk);
    Tree read(init.root);
    EXPECT_EQ(Plain(read.get()), "a");
    length = 5;  // not below the text's length
    EXPECT_EQ(TextChunkCutText(bytes, &length), 0);
}

// A caption offers its layout in two parts. Part 0 hands out the caption's own tree, and part 1
// reports the opposite values for a and wrap.
TEST_F(TextObjects, ValueInterfaceAndNameOperations)
{
    SketchObject* caption = MakeCaption("<T3xabc>");
    ASSERT_NE(caption, nullptr);
    const ValueInterface* ops = kClassTable[kClassText].valueOps;
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->hasValue(caption), 1);
    EXPECT_EQ(ops->partCount(caption), 2);
    // fresh starts at 1, so the 0 checked below must have been written by the call.
    int32_t a = 0, b = 0, wrap = 0, fresh = 1;
    EXPECT_EQ(ops->partLayout(caption, 0, &a, &b, &wrap, nullptr, &fresh), TextData(caption)->root);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(wrap, 0);
    EXPECT_EQ(fresh, 0);
    ops->partLayout(caption, 1, &a, &b, &wrap, nullptr, &fresh);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(wrap, 1);
    EXPECT_EQ(TextShowsNames(caption, 0), 1);
    caption->givenIndex = 0;  // a tool given is never rebuilt
    EXPECT_EQ(TextShowsNames(caption, 0), 0);
}

// Creation may fail and return null, but a caption that was made must be complete enough to be
// deleted.
TEST_F(TextObjects, CreationSurvivesAllocationFailures)
{
    RunWithAllocFailures(
        [&] {
            SketchObject* caption = MakeCaption("<H<T2xab><SW2<T2xcd>>>");
            if (caption)
                DeleteObject(caption, true, true);
        },
        [](bool) {});
}

}  // namespace
