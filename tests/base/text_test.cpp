/*
 * Exercises the text helpers: bounded appending, expansion of caret codes such as ^A, parsing and
 * formatting of numbers, and conversion of legacy text. Most tests are tables of input and
 * expected output run through one call, with outputs preset to a marker so that an untouched
 * result can be told from a written one. The fixture reloads the shared string globals before each
 * test and restores the decimal separator after it, since several cases change that global.
 * Allocation failures are also forced, to check that callers get either a full result or their old
 * data. The last test covers the hint tip, whose text is loaded through a stored callback.
 */
#include "core/base/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/model/status_hints.h"
#include "core/values/expr.h"
#include "fail_heap.h"

namespace {

// Expected values must use this rounded constant. It lies about 15 units in the last place from
// the closest double to pi, more than the 4 that EXPECT_DOUBLE_EQ allows.
constexpr double kPi = 3.1415926535898;

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C locale fixes '.' as the C library's decimal point, so gDecimalSeparator is the
        // only separator that varies between cases.
        std::setlocale(LC_ALL, "C");
        TextLoadStringGlobals();
    }
    void TearDown() override { gDecimalSeparator = '.'; }
};

TEST_F(TextTest, StringGlobalsComeFromInterfaceWords)
{
    EXPECT_EQ(gDotsText, "...");
    EXPECT_EQ(gEllipsisText, "...");
    EXPECT_EQ(gPiSymbolText, "p");
}

TEST_F(TextTest, AppendStaysWithinCapacity)
{
    char buffer[8] = "abc";
    // The last argument caps how many characters are taken, with 0 meaning no cap, and the result
    // is the number appended. After "abcde" a capacity of 8 leaves two places, so "xyz" adds only
    // "xy".
    EXPECT_EQ(TextAppend(buffer, sizeof buffer, "defgh", 2), 2u);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(TextAppend(buffer, sizeof buffer, "xyz", 0), 2u);
    EXPECT_STREQ(buffer, "abcdexy");
    EXPECT_EQ(TextAppend(buffer, sizeof buffer, "z", 0), 0u);
    EXPECT_STREQ(buffer, "abcdexy");
    // With no terminator inside the capacity there is no end to append at, so nothing is written
    // and the result is 0.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(TextAppend(unterminated, sizeof unterminated, "e", 0), 0u);
    EXPECT_EQ(unterminated[3], 'd');
}

TEST_F(TextTest, FindInListString)
{
    uint16_t position = 99;
    EXPECT_TRUE(TextFindInListString('-', kListCalculator, 29, &position));
    EXPECT_EQ(position, 1);
    EXPECT_TRUE(TextFindInListString('e', kListCalculator, 26, &position));
    EXPECT_EQ(position, 14);
    EXPECT_FALSE(TextFindInListString('z', kListCalculator, 26, &position));
    EXPECT_FALSE(TextFindInListString('\0', kListCalculator, 26, &position));
    EXPECT_FALSE(TextFindInListString('a', kListCalculator, 999, &position));
    EXPECT_EQ(position, 14);
}

TEST_F(TextTest, FindCaretArg)
{
    struct Case {
        const char* text;
        uint16_t from;
        uint16_t to;
        uint16_t position;
    };
    // The result is the index of the code letter, one past its caret: in "ab^Ccd" the caret is at
    // 2 and the answer is 3. That leaves 0 free to mean none. A caret before a digit or a byte
    // such as 0xC0 is passed over, and the scan ends at a terminator even inside the given range.
    const Case cases[] = {
        {"ab^Ccd", 0, 6, 3},
        {"^A", 0, 2, 1},
        {"a^", 0, 2, 0},
        {"^1^z", 0, 4, 3},
        {"^\xC0^B", 0, 4, 3},
        {"^A^B", 1, 4, 3},
        {"^A^B", 0, 0, 0},
        {"x\0^A", 0, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFindCaretArg(c.text, c.from, c.to), c.position) << c.text;
}

struct ExpandCase {
    const char* text;
    std::vector<const char*> arguments;
    // Counts the terminator, so 7 admits at most six characters.
    uint16_t capacity;
    const char* result;
};

TEST_F(TextTest, ExpandArgs)
{
    const std::string ten(10, 'x');
    const std::string other(10, 'y');
    // An argument that does not fit beside the rest of the template is dropped whole. With
    // capacity 16, ten x's in "^A and ^B" would make 17 characters, so ^A becomes empty; the ten
    // y's then make exactly 15. A code without an argument also vanishes, including "^[", whose
    // character lies between 'Z' and 'a'. Without recursion an inserted "^B" stays as plain text.
    const ExpandCase cases[] = {
        {"&Undo ^A^B ^C", {"Construct", "", "Segment"}, 256, "&Undo Construct Segment"},
        {"^A and ^B", {ten.c_str(), other.c_str()}, 16, " and yyyyyyyyyy"},
        {"no arguments", {}, 256, "no arguments"},
        {"^B^A", {"1", "2"}, 256, "21"},
        {"Show ^A", {}, 256, "Show "},
        {"^A, ^B and ^C.", {"one"}, 256, "one,  and ."},
        {"^A^A^A", {"ab"}, 7, "ababab"},
        {"^A^A^A", {"abc"}, 7, "abcabc"},
        {"tail ^Z", {"a"}, 256, "tail "},
        {"^a^[", {"a"}, 256, ""},
        {"^A", {"^B"}, 256, "^B"},
    };
    for (const ExpandCase& c : cases) {
        // The expansion happens in place. The array stays at 256 bytes even when a case passes a
        // smaller capacity, so the limit under test is the argument and not the array.
        char buffer[256] = {};
        std::strcpy(buffer, c.text);
        TextExpandArgs(buffer, c.arguments.data(), c.arguments.size(), c.capacity, false);
        EXPECT_STREQ(buffer, c.result) << c.text;
    }
}

TEST_F(TextTest, ExpandArgsRecursive)
{
    // Inserted text is scanned again here: "^A" becomes "^B^B", each ^B becomes "^C", and each ^C
    // becomes "c", giving "cc".
    const ExpandCase cases[] = {
        {"<^A>", {"[^B]", "b"}, 256, "<[b]>"},
        {"^A", {"^B^B", "^C", "c"}, 256, "cc"},
    };
    for (const ExpandCase& c : cases) {
        char buffer[256] = {};
        std::strcpy(buffer, c.text);
        TextExpandArgs(buffer, c.arguments.data(), c.arguments.size(), c.capacity, true);
        EXPECT_STREQ(buffer, c.result) << c.text;
    }
}

TEST_F(TextTest, RecursiveExpansionStopsAt512Insertions)
{
    // This argument contains its own code, so expansion would never end by itself. Each insertion
    // adds one x and leaves a new ^A; after 512 of them the remaining code is removed, leaving 512
    // x's.
    const char* arguments[] = {"x^A"};
    std::vector<char> large(2000, 0);
    std::strcpy(large.data(), "^A");
    TextExpandArgs(large.data(), arguments, 1, 2000, true);
    EXPECT_EQ(std::string(large.data()), std::string(512, 'x'));

    // Here the room runs out long before 512 insertions. The text after the code must survive, so
    // the '!' is still last and the length stays within 63.
    char small[64] = "^A!";
    TextExpandArgs(small, arguments, 1, sizeof small, true);
    EXPECT_LE(std::strlen(small), 63u);
    EXPECT_EQ(small[std::strlen(small) - 1], '!');
}

// Expands every code to its own letter repeated 12 times.
size_t TwelveOf(char code, void*, size_t n, char* output)
{
    // A null output only asks for the length. The returned 12 is the full length whatever n is,
    // while n is how many characters to write, which can be fewer when the expansion is cut.
    if (output)
        std::memset(output, code, n);
    return 12;
}

std::string Fill(const char* text, bool cut, size_t limit)
{
    char output[64] = {};
    // The string is built from the returned count, so the test does not depend on a terminator.
    // Limits passed here must stay within the 64 bytes of output.
    size_t n = TextExpandCaret(text, std::strlen(text), cut, limit, output, TwelveOf, nullptr);
    return std::string(output, n);
}

TEST_F(TextTest, ExpandCaret)
{
    // Measuring only: four fixed characters plus twelve make 16, and terminators counted in the
    // given length add nothing.
    EXPECT_EQ(TextExpandCaret("x ^A y", 6, false, 0, nullptr, TwelveOf, nullptr), 16u);
    EXPECT_EQ(TextExpandCaret("x ^A y\0\0", 8, false, 0, nullptr, TwelveOf, nullptr), 16u);
    EXPECT_EQ(Fill("abcdefgh", false, 5), "ab...");
    EXPECT_EQ(Fill("abcdefgh", false, 8), "abcdefgh");
    // Four fixed characters leave 6 places for an expansion of 12. Without cutting, the expansion
    // is replaced whole by dots; with cutting, as much as possible is kept and the dots end the
    // text at exactly 10. A limit of 2 cannot hold even the dots, so "^A" gives nothing.
    EXPECT_EQ(Fill("x ^A y", false, 10), "x ... y");
    EXPECT_EQ(Fill("x ^A y", true, 10), "x AAAAA...");
    EXPECT_EQ(Fill("x ^A y", false, 30), "x AAAAAAAAAAAA y");
    EXPECT_EQ(Fill("^A", false, 2), "");
    EXPECT_EQ(Fill("a^", false, 10), "a^");
}

TEST_F(TextTest, ParseNumber)
{
    struct Case {
        const char* text;
        char separator;
        bool valid;
        double value;
    };
    // Power binds tighter than the leading minus, so -2 ^ 2 is -4, and it groups from the right,
    // so 2^3^2 is 2^9 = 512, while division groups from the left. A number directly before "(" or
    // "p" multiplies, but "Pi 2" is refused. A point is accepted even when the separator is a
    // comma, but not the reverse. Division by zero counts as invalid.
    const Case cases[] = {
        {"2*Pi/3", '.', true, 2 * kPi / 3},
        {"1.5", '.', true, 1.5},
        {"1,5", ',', true, 1.5},
        {"1.5", ',', true, 1.5},
        {"1,5", '.', false, 0},
        {" -2 ^ 2 ", '.', true, -4},
        {"2(3+1)", '.', true, 8},
        {"2p", '.', true, 2 * kPi},
        {"PI", '.', true, kPi},
        {"e", '.', true, 2.7182818284591},
        {".25", '.', true, 0.25},
        {"2^3^2", '.', true, 512},
        {"8/2/2", '.', true, 2},
        {"pi", '.', false, 0},
        {"", '.', false, 0},
        {"   ", '.', false, 0},
        {"abc", '.', false, 0},
        {"1/0", '.', false, 0},
        {"0/0", '.', false, 0},
        {"(2", '.', false, 0},
        {"2)", '.', false, 0},
        {"2+", '.', false, 0},
        {"Pi 2", '.', false, 0},
    };
    for (const Case& c : cases) {
        gDecimalSeparator = c.separator;
        // Invalid text must leave the caller's value alone, so the preset -99 has to survive.
        double value = -99;
        EXPECT_EQ(TextParseNumber(c.text, &value), c.valid) << c.text;
        EXPECT_DOUBLE_EQ(value, c.valid ? c.value : -99) << c.text;
    }
}

TEST_F(TextTest, ParseNumberNestingLimit)
{
    double value = 0;
    // 23 nested brackets are the deepest accepted; one more is refused instead of going deeper.
    std::string nested = std::string(23, '(') + "7" + std::string(23, ')');
    EXPECT_TRUE(TextParseNumber(nested.c_str(), &value));
    EXPECT_EQ(value, 7);
    std::string tooDeep = std::string(24, '(') + "7" + std::string(24, ')');
    EXPECT_FALSE(TextParseNumber(tooDeep.c_str(), &value));
}

TEST_F(TextTest, ParseNumberOutOfMemoryIsInvalid)
{
    MemInit(nullptr);
    RunWithAllocFailures(
        [] {
            double value = -1;
            bool valid = TextParseNumber("2*(3+4)", &value);
            // Whichever allocation fails, the outcome is one of two: a valid 14, or invalid with
            // value still -1. A partial result such as 7 must not leak out.
            EXPECT_TRUE(!valid || value == 14);
            EXPECT_TRUE(valid || value == -1);
        },
        [](bool) {}, true);
    MemFreeReserves();
}

TEST_F(TextTest, ParseNumberRejectsOverlongText)
{
    // 300 ones are about 1.1e299, still a finite double, so the refusal comes from the length of
    // the text and not from overflow.
    std::string text(300, '1');
    double value = 0;
    EXPECT_FALSE(TextParseNumber(text.c_str(), &value));
}

TEST_F(TextTest, FormatRadians)
{
    struct Case {
        double value;
        bool symbol;
        size_t capacity;
        char separator;
        const char* text;
    };
    // Values close to a simple fraction of Pi are written as one, even when off by 0.0001; others
    // become decimals with at least one digit after the separator. The capacity includes the
    // terminator, so 2Pi/3 in 4 bytes is cut to "2Pi", which reads as a different value: callers
    // need enough room.
    const Case cases[] = {
        {kPi / 2, false, 32, '.', "Pi/2"},
        {-kPi, false, 32, '.', "-Pi"},
        {2 * kPi / 3, false, 32, '.', "2Pi/3"},
        {5 * kPi / 12, false, 32, '.', "5Pi/12"},
        {2 * kPi, false, 32, '.', "2Pi"},
        {-3 * kPi / 4, true, 32, '.', "-3p/4"},
        {kPi / 2 + 0.0001, false, 32, '.', "Pi/2"},
        {1.0, false, 32, '.', "1.0"},
        {0.5, false, 32, '.', "0.5"},
        {0.005, false, 32, '.', "0.005"},
        {0.0, false, 32, '.', "0.0"},
        {-0.5, false, 32, '.', "-0.5"},
        {1.2346, false, 32, '.', "1.235"},
        {0.00012345, false, 32, '.', "0.00012"},
        {1.0, false, 32, ',', "1,0"},
        {0.25, false, 32, ',', "0,25"},
        {123.456, false, 6, '.', "123"},
        {1.5e11, false, 16, '.', "1.5e+11"},
        {1e20, false, 16, '.', "1.0e+20"},
        {2 * kPi / 3, false, 4, '.', "2Pi"},
        {1.0, false, 3, '.', "1."},
    };
    for (const Case& c : cases) {
        gDecimalSeparator = c.separator;
        char buffer[64];
        // The filler makes a missing terminator show up as trailing z's.
        std::memset(buffer, 'z', sizeof buffer);
        TextFormatRadians(buffer, c.capacity, c.value, c.symbol);
        EXPECT_STREQ(buffer, c.text) << c.value;
    }
}

struct LegacyCase {
    std::string in;
    std::string out;
};

TEST_F(TextTest, ConvertLegacy)
{
    // A lone carriage return gains a line feed, but an existing pair is not doubled. Bytes change
    // from Mac Roman to the Windows code page, 0x8E to 0xE9 for example, and 0xB9 turns into the
    // two letters "pi", so the text can grow.
    const LegacyCase cases[] = {
        {"a\rb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\r", "a\r\n"},
        {"\xB9r", "pir"},
        {"\x8E", "\xE9"},
        {"\xDB", "\xA4"},
        {"\xB0", "\xB0"},
        {"\xF8\xFB", "\xF8\xB0"},
        {"\xA5\xD2\xD3", "\x95\x93\x94"},
        {"plain", "plain"},
    };
    for (const LegacyCase& c : cases) {
        uint32_t length = static_cast<uint32_t>(c.in.size());
        // size includes the terminator and length does not. Conversion may replace the block, so
        // it has to come from MemAlloc, and it is the updated pointer that is freed afterwards.
        uint32_t size = length + 1;
        auto* block = static_cast<char*>(MemAlloc(size, 0));
        std::memcpy(block, c.in.c_str(), size);
        EXPECT_EQ(TextConvertLegacy(&block, &size, &length, false, true), 0);
        EXPECT_EQ(std::string(block, length), c.out);
        EXPECT_EQ(size, c.out.size() + 1);
        MemFree(block);
    }
}

TEST_F(TextTest, ConvertLegacyLeavesNativeText)
{
    char text[] = "\x8E\r";
    // Either flag alone must stop the conversion. The block is a local array, not a MemAlloc
    // block, so the call has to return without replacing or resizing it.
    char* block = text;
    uint32_t size = 3;
    uint32_t length = 2;
    EXPECT_EQ(TextConvertLegacy(&block, &size, &length, true, true), 0);
    EXPECT_EQ(TextConvertLegacy(&block, &size, &length, false, false), 0);
    EXPECT_EQ(block, text);
    EXPECT_STREQ(text, "\x8E\r");
}

TEST_F(TextTest, ConvertLegacyOutOfMemoryKeepsText)
{
    MemInit(nullptr);
    RunWithAllocFailures(
        [] {
            uint32_t length = 3;
            uint32_t size = 4;
            // This allocation can be the one that fails in a given run, in which case there is
            // nothing to convert and the run ends early.
            auto* block = static_cast<char*>(MemAlloc(size, kMemNoReserve));
            if (!block)
                return;
            std::memcpy(block, "\x8E\r\xB9", 4);
            // Three bytes become five, so the conversion needs more memory. On failure the block,
            // length and size must all still describe the old text, and the block remains the
            // caller's to free.
            StatusCode status = TextConvertLegacy(&block, &size, &length, false, true);
            if (status == kStatusNoMemory) {
                EXPECT_EQ(std::string(block, length), "\x8E\r\xB9");
                EXPECT_EQ(size, 4u);
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(std::string(block, length), "\xE9\r\npi");
            }
            MemFree(block);
        },
        [](bool) {});
    MemFreeReserves();
}

}  // namespace

namespace {

TEST(HintTest, ShowHintKeysTheProviderAndLoadsItsText)
{
    MemInit(nullptr);
    TipShowHint(16, 17);
    ASSERT_EQ(gHintTip.callback, TipLoadHintText);
    char* text = nullptr;
    // The provider is called through the tip with the tip itself as its context, so it finds the
    // hint's numbers there. The text it hands back is allocated, and the caller frees it.
    gHintTip.callback(&text, &gHintTip);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Click to stop editing text");
    MemFree(text);

    FailHeapScope heap;
    heap.Arm(1, true);
    // A non-null marker, so the null seen below must have been stored by the call.
    text = reinterpret_cast<char*>(1);
    // Without this a reserve could satisfy the request and the failure would not reach the loader.
    MemFreeReserves();
    TipLoadHintText(&text, &gHintTip);
    EXPECT_EQ(text, nullptr);
}

}  // namespace
