/*
 * Tests expression token strings apart from compiling and evaluating them: how a record and its
 * parameter animation are stored and read back in two layouts, how one token is shown as text, and
 * how operand lengths, literals and implied products are found. The storage tests make their bytes
 * with Stored, then damage or reshape copies of them and pass these to ExprStoredRead. Token
 * arrays that a successful read hands out belong to the test, which frees them with MemFree.
 * FailHeapScope and RunWithAllocFailures make allocations fail, to check that an error leaves no
 * half-made result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/base/text.h"
#include "core/base/units.h"
#include "core/files/preferences.h"
#include "expr_fixture.h"
#include "fail_heap.h"

// Sizes the buffer with ExprStoredSize and lets the writer fill it, so each test that uses these
// bytes also checks that the two functions agree on the length.
static std::vector<uint8_t> Stored(const std::vector<ExprToken>& tokens, int32_t kind, const ParamAnimation& a,
                                   bool older)
{
    std::vector<uint8_t> bytes(ExprStoredSize(static_cast<uint32_t>(tokens.size()), older));
    // ExprRecord holds a writable token pointer, hence the cast. The tokens stay the property of
    // the caller's vector and must not be freed through this record.
    ExprRecord record = {.kind = kind, .tokenCount = static_cast<uint32_t>(tokens.size()),
                         .tokens = const_cast<ExprToken*>(tokens.data())};
    uint32_t written = 0;
    EXPECT_EQ(ExprStoredWrite(bytes, &record, &a, older, &written), kStatusOk);
    EXPECT_EQ(written, bytes.size());
    return bytes;
}

// The fields all differ, so a read or write that swaps two of them can be noticed. Each value is
// exact in binary, which lets the tests compare with EXPECT_EQ.
static const ParamAnimation kAnimation = {.flags = 6, .low = -1, .high = 9, .step = 0.5, .secondsPerStep = 2,
                                          .keyIncrement = 0.25};

TEST(ExprStored, CurrentLayoutBytes)
{
    // The header takes 12 bytes, the first part 48 and each token 2, so three tokens make 12 + 48
    // + 6 = 66.
    const std::vector<uint8_t> bytes = Stored({2, kExprPlus, kExprValue + 1}, 4, kAnimation, false);
    ASSERT_EQ(bytes.size(), 66u);
    // Little-endian: the id 0x0907, the total 66 and the first part's length 48 at offsets 0, 4
    // and 8; then the count 3 and the kind 4 in two bytes each, and the animation's flags.
    const uint8_t header[] = {0x07, 0x09, 0, 0, 66, 0, 0, 0, 48, 0, 0, 0, 3, 0, 4, 0, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof header), 0);
    // The five doubles fill bytes 20 to 59. They are copied out because offset 20 is no multiple
    // of 8, so a double pointer into the bytes could be misaligned.
    double reals[5];
    std::memcpy(reals, bytes.data() + 20, sizeof reals);
    EXPECT_EQ(reals[0], 0.25);  // key increment first
    EXPECT_EQ(reals[1], -1);
    EXPECT_EQ(reals[4], 2);
    const uint8_t tokens[] = {2, 0, 0x00, 0x10, 0x01, 0x60};
    EXPECT_EQ(std::memcmp(bytes.data() + 60, tokens, sizeof tokens), 0);
    EXPECT_EQ(ExprStoredSize(3, false), 66u);
    // The older layout puts just 4 bytes, the kind and the count, before the tokens: 4 + 6 = 10.
    EXPECT_EQ(ExprStoredSize(3, true), 10u);
}

// Reads back what Stored wrote in each layout. The older one has no room for the animation, so its
// fields come back as 0 and not as those of kAnimation.
TEST(ExprStored, BothLayoutsReadBack)
{
    const std::vector<ExprToken> tokens = Tokens("f0( x ) + 2 cm");
    for (bool older : {false, true}) {
        const std::vector<uint8_t> bytes = Stored(tokens, kExprFormRofTheta, kAnimation, older);
        ExprRecord record = {};
        ParamAnimation a = {};
        uint32_t used = 0;
        ASSERT_EQ(ExprStoredRead(bytes, older, &record, &a, &used), kStatusOk);
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(record.kind, kExprFormRofTheta);
        EXPECT_EQ(std::vector<ExprToken>(record.tokens, record.tokens + record.tokenCount), tokens);
        EXPECT_EQ(a.keyIncrement, older ? 0 : 0.25);
        EXPECT_EQ(a.high, older ? 0 : 9);
        EXPECT_EQ(a.flags, older ? 0 : 6);
        MemFree(record.tokens);
    }
}

// Rewrites the first part's length and the chunk's total to firstLength,
// keeping the tokens after it.
static std::vector<uint8_t> WithFirstPart(const std::vector<uint8_t>& bytes, uint32_t firstLength)
{
    // Bytes 12 to 59 are the first part. A smaller length cuts off its tail, a larger one adds
    // zeros: with 4, a chunk of three tokens shrinks to 12 + 4 + 6 = 22 bytes.
    std::vector<uint8_t> first(bytes.begin() + 12, bytes.begin() + 60);
    first.resize(firstLength);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + 12);
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), bytes.begin() + 60, bytes.end());
    // Both stored lengths are brought into line with the new size, so that the reader meets a
    // consistent chunk and judges only the length of the first part.
    StreamPutU32(out.data() + 4, static_cast<uint32_t>(out.size()));
    StreamPutU32(out.data() + 8, firstLength);
    return out;
}

TEST(ExprStored, DamageIsRefusedBeforeAnythingIsCopied)
{
    // Three tokens make 66 bytes in the current layout and 10 in the older one. Each case changes
    // one thing in a copy, so the status it gets comes from that damage alone.
    const std::vector<uint8_t> good = Stored({1, kExprTimes, 2}, 4, kAnimation, false);
    const std::vector<uint8_t> goodOlder = Stored({1, kExprTimes, 2}, 4, kAnimation, true);
    std::vector<uint8_t> kind7 = good;
    kind7[14] = 7;
    std::vector<uint8_t> kind7Older = goodOlder;
    // The older layout has the kind in bytes 0 and 1 and the count in bytes 2 and 3; the current
    // one has the count at 12 and the kind at 14.
    kind7Older[0] = 7;
    std::vector<uint8_t> tooMany = good;
    tooMany[12] = 4;  // four tokens in the room of three
    std::vector<uint8_t> tooManyOlder = goodOlder;
    // 65535 tokens would take 131070 bytes where 6 are left, so the count has to be compared with
    // the bytes before it decides the size of an allocation.
    tooManyOlder[2] = 0xFF;
    tooManyOlder[3] = 0xFF;
    std::vector<uint8_t> wrongId = good;
    wrongId[0] = 8;
    std::vector<uint8_t> totalPastEnd = good;
    totalPastEnd[4] = 67;
    std::vector<uint8_t> firstPastTotal = good;
    // A first part of 60 bytes would end at 12 + 60 = 72, past the total of 66.
    firstPastTotal[8] = 60;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool older;
        StatusCode status;
    } cases[] = {
        {"first part of 2 bytes", WithFirstPart(good, 2), false, kStatusMalformed},
        {"kind 7", kind7, false, kStatusNotRecognised},
        {"older kind 7", kind7Older, true, kStatusNotRecognised},
        {"count past the record", tooMany, false, kStatusMalformed},
        {"older count past the record", tooManyOlder, true, kStatusMalformed},
        {"wrong id", wrongId, false, kStatusMalformed},
        {"total past the bytes", totalPastEnd, false, kStatusMalformed},
        {"first part past the total", firstPastTotal, false, kStatusMalformed},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 11), false, kStatusMalformed},
        {"older short header", std::vector<uint8_t>(goodOlder.begin(), goodOlder.begin() + 3), true,
         kStatusMalformed},
        {"older cut token", std::vector<uint8_t>(goodOlder.begin(), goodOlder.end() - 1), true, kStatusMalformed},
        {"empty", {}, false, kStatusMalformed},
    };
    for (const auto& c : cases) {
        // Marker values: if the reader filled in any of the fields checked below before refusing,
        // they would no longer be -1 and 5.
        ExprRecord record = {.kind = -1, .tokenCount = 99, .tokens = nullptr};
        ParamAnimation a = {.flags = 1, .low = 0, .high = 0, .step = 0, .secondsPerStep = 0, .keyIncrement = 5};
        uint32_t used = 0;
        // Counts the heap requests from here on. A refusal must come before the first one, so the
        // count has to be 0.
        FailHeapScope heap;
        EXPECT_EQ(ExprStoredRead(c.bytes, c.older, &record, &a, &used), c.status) << c.name;
        EXPECT_EQ(heap.Requests(), 0) << c.name;
        EXPECT_EQ(record.kind, -1) << c.name;
        EXPECT_EQ(a.keyIncrement, 5) << c.name;
    }
}

// A first part below 48 bytes still gives the count, kind and tokens, but its animation is dropped
// whole: at 47 bytes the key increment is present in full, in bytes 8 to 15 of the part, and yet
// reads as 0.
TEST(ExprStored, FirstPartLengths)
{
    const std::vector<uint8_t> good = Stored({1, kExprTimes, 2}, 4, kAnimation, false);
    const struct {
        uint32_t firstLength;
        StatusCode status;
        double keyIncrement;
    } cases[] = {
        {4, kStatusOk, 0},      // count and kind only
        {47, kStatusOk, 0},
        {48, kStatusOk, 0.25},
        {56, kStatusShort, 0.25},  // cut to 48 bytes
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = WithFirstPart(good, c.firstLength);
        ExprRecord record = {};
        ParamAnimation a = {};
        uint32_t used = 0;
        // With 56 bytes the status is kStatusShort but the record is usable. The tokens must be
        // sought after the stated 56 bytes, not after the 48 that are kept, or zeros from the
        // padding would be read as tokens.
        EXPECT_EQ(ExprStoredRead(bytes, false, &record, &a, &used), c.status) << c.firstLength;
        EXPECT_EQ(record.tokenCount, 3u) << c.firstLength;
        EXPECT_EQ(record.tokens[2], 2) << c.firstLength;
        EXPECT_EQ(a.keyIncrement, c.keyIncrement) << c.firstLength;
        EXPECT_EQ(used, bytes.size());
        MemFree(record.tokens);
    }
}

TEST(ExprStored, ReadUnderAllocationFailures)
{
    const std::vector<uint8_t> bytes = Stored({1, kExprTimes, 2}, 4, kAnimation, false);
    StatusCode status = 0;
    ExprRecord record = {};
    RunWithAllocFailures(
        [&] {
            ParamAnimation a = {};
            uint32_t used = 0;
            // Each run starts from an empty record, so that a pointer left by an earlier run,
            // already freed, cannot pass for a result of this one.
            record = {};
            status = ExprStoredRead(bytes, false, &record, &a, &used);
        },
        [&](bool fired) {
            EXPECT_EQ(status, fired ? kStatusNoMemory : kStatusOk);
            EXPECT_EQ(record.tokens == nullptr, fired);
            MemFree(record.tokens);
        });
}

TEST(ExprStored, WriteRefusesSmallDestinations)
{
    const std::vector<ExprToken> tokens = {1, 2};
    ExprRecord record = {.kind = 4, .tokenCount = 2, .tokens = const_cast<ExprToken*>(tokens.data())};
    // Two tokens need 12 + 48 + 4 = 64 bytes, so 63 is one too few. The filling 0xAA and the 7 in
    // written show that a refused write leaves both alone.
    std::vector<uint8_t> bytes(63, 0xAA);
    uint32_t written = 7;
    EXPECT_EQ(ExprStoredWrite(bytes, &record, &kAnimation, false, &written), kStatusInternal);
    EXPECT_EQ(written, 7u);
    EXPECT_EQ(bytes[0], 0xAA);
    // The older layout needs 4 + 4 = 8 bytes for two tokens; 7 is again one too few.
    EXPECT_EQ(ExprStoredWrite(std::span(bytes).first(7), &record, &kAnimation, true, &written), kStatusInternal);
}

// A digit's token is the digit itself, so a new record with the single token 0 reads as the
// expression "0".
TEST(CalcRecord, CreateHoldsTheDigitZero)
{
    CalcRecord record;
    ASSERT_TRUE(CalcCreateRecord(&record, kExprFormXofY));
    EXPECT_EQ(record.expr.kind, kExprFormXofY);
    ASSERT_EQ(record.expr.tokenCount, 1u);
    EXPECT_EQ(record.expr.tokens[0], 0);
    EXPECT_EQ(record.animation.keyIncrement, 0);
    MemFree(record.expr.tokens);
    FailHeapScope heap;
    heap.Arm(1);
    EXPECT_FALSE(CalcCreateRecord(&record, kExprCalculation));
}

// A text can depend on more than the token: the variable is named by the kind (theta, y, or
// nothing in a calculation), the point by gDecimalSeparator, and the parenthesis flag adds "(" to
// a function's name.
TEST(ExprTokenText, TextsOfSingleTokens)
{
    // The separator is a global, so its value is kept here and put back at the end; otherwise the
    // comma would stay in force for later tests.
    const char separator = gDecimalSeparator;
    gDecimalSeparator = ',';
    const struct {
        ExprToken token;
        int32_t kind;
        bool parenthesis;
        const char* text;
    } cases[] = {
        {7, 4, false, "7"},
        {kExprPoint, 4, false, ","},
        {kExprOpen, 4, false, "("},
        {kExprClose, 4, false, ")"},
        {kExprPi, 4, false, "Pi"},
        {kExprE, 4, false, "e"},
        {kExprVariable, kExprFormRofTheta, false, "theta"},
        {kExprVariable, kExprFormXofY, false, "y"},
        {kExprVariable, kExprCalculation, false, ""},
        {kExprAngleUnit, 4, false, " radians"},
        {kExprAngleUnit + 2, 4, false, "\xB0"},
        {kExprDistanceUnit + 1, 4, false, " cm"},
        {kExprDistanceUnit + 2, 4, false, " in."},
        {kExprDistanceUnit + 3, 4, false, ""},
        {kExprPower, 4, false, "^"},
        {kExprNegate, 4, false, "-"},
        {kExprEnd, 4, false, ""},
        {kExprFunction + kExprSqrt, 4, true, "sqrt("},
        {kExprFunction + kExprArcsin, 4, false, "Arcsin"},
        {kExprDerivative, 4, true, ""},
        {kExprConstant, 4, false, ""},
        {kExprValue + 1, 4, false, ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand, because a token without a text must give an empty string and not
        // leave the old contents standing.
        char buffer[256] = "garbage";
        ExprTokenText(c.token, c.kind, buffer, c.parenthesis);
        EXPECT_STREQ(buffer, c.text) << std::hex << c.token;
    }
    gDecimalSeparator = separator;
}

TEST(ExprOperandLength, SubExpressionsOfReversePolishStrings)
{
    // 2 3 + sin 4 neg *   is   sin(2 + 3) * -4
    const std::vector<ExprToken> rpn = {kExprConstant, kExprConstant + 1, kExprPlus, kExprFunction + kExprSin,
                                        kExprConstant + 2, kExprNegate, kExprTimes};
    // The length counts back from last over all its operands. For 6 that is 1 for the product, 2
    // for "4 neg" and 4 for "2 3 + sin", so 7. Index 7 lies past the seven tokens and gives 0.
    const struct {
        uint32_t last, length;
    } cases[] = {{6, 7}, {5, 2}, {4, 1}, {3, 4}, {2, 3}, {0, 1}, {7, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ExprOperandLength(rpn, c.last), c.length) << c.last;
    // The sum lacks one operand. Counting must stop at the start of the string, with 2, and not go
    // on below index 0.
    const std::vector<ExprToken> incomplete = {kExprConstant, kExprPlus};
    EXPECT_EQ(ExprOperandLength(incomplete, 1), 2u);
}

TEST(ExprParseLiteral, NumbersSignsAndUnits)
{
    const double cm = gPreferences.unitFactors[1];
    // length counts tokens, with sign and unit: "90 ddeg" is 9, 0 and the unit, so 3. A second
    // point ends the number, so "1.2.3" gives 1.2 and length 3. The binary and the unary minus
    // both serve as a sign, and the unit decides tokenClass.
    const struct {
        const char* text;
        uint32_t at;
        bool found, piOrE;
        uint32_t length;
        double value;
        ExprToken tokenClass;
    } cases[] = {
        {"12.25", 0, true, false, 5, 12.25, kExprConstant},
        {"1.2.3", 0, true, false, 3, 1.2, kExprConstant},
        {"- 3", 0, true, false, 2, -3, kExprConstant},
        {"~ 3 cm", 0, true, false, 3, -3 * cm, kExprDistanceConstant},
        {"~ 0", 0, true, false, 2, 0, kExprConstant},
        {"pi", 0, true, true, 1, 3.1415926535898, kExprConstant},
        {"~ e", 0, true, true, 2, -2.7182818284591, kExprConstant},
        {"2 pi", 0, true, false, 1, 2, kExprConstant},
        {"90 ddeg", 0, true, false, 3, 90 * kRadiansPerDegree, kExprAngleConstant},
        {"x + 4", 2, true, false, 1, 4, kExprConstant},
        {".", 0, false, false, 0, 0, kExprConstant},
        {"- x", 0, false, false, 0, 0, kExprConstant},
        {"cm", 0, false, false, 0, 0, kExprConstant},
        {"3", 1, false, false, 0, 0, kExprConstant},
    };
    for (const auto& c : cases) {
        const std::vector<ExprToken> tokens = Tokens(c.text);
        const ExprLiteral literal = ExprParseLiteral(tokens, c.at);
        EXPECT_EQ(literal.found, c.found) << c.text;
        EXPECT_EQ(literal.piOrE, c.piOrE) << c.text;
        EXPECT_EQ(literal.length, c.length) << c.text;
        EXPECT_DOUBLE_EQ(literal.value, c.value) << c.text;
        // EXPECT_DOUBLE_EQ takes -0 and 0 as equal, so the sign needs a check of its own.
        if (c.value == 0) {
            EXPECT_FALSE(std::signbit(literal.value)) << c.text;  // zero keeps no sign
        }
        EXPECT_EQ(literal.tokenClass, c.tokenClass) << c.text;
    }
}

// A product sign goes between a number, with its unit if it has one, and the operand after it.
// None is added after a variable, a value, pi or a closing parenthesis, so "x 2 + pi x" stays as
// it is.
TEST(ExprInsertTimes, WritesImplicitProductsOut)
{
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"2 x + 1", "2 * x + 1"},
        {"2 pi e", "2 * pi e"},
        {"3 cm ( 2 )", "3 cm * ( 2 )"},
        {"2 sin( x ) 4 v0 5 f1( x )", "2 * sin( x ) 4 * v0 5 * f1( x )"},
        {"~ 2 x - 3 x", "~ 2 * x - 3 * x"},
        {"x 2 + pi x", "x 2 + pi x"},
        {"2.5", "2.5"},
    };
    for (const auto& c : cases) {
        const std::vector<ExprToken> tokens = Tokens(c.text);
        ExprRecord record = {.kind = 0, .tokenCount = static_cast<uint32_t>(tokens.size()), .tokens = nullptr};
        // Allocated with MemAlloc because an insertion may put a longer array in place of this
        // one; whichever array the record holds at the end goes to MemFree.
        record.tokens = static_cast<ExprToken*>(MemAlloc(tokens.size() * sizeof(ExprToken) + 1, 0));
        std::memcpy(record.tokens, tokens.data(), tokens.size() * sizeof(ExprToken));
        ASSERT_TRUE(ExprInsertTimes(&record));
        EXPECT_EQ(std::vector<ExprToken>(record.tokens, record.tokens + record.tokenCount), Tokens(c.result))
            << c.text;
        {
            FailHeapScope heap;  // a string that needs no insertion needs no memory
            heap.Arm(1, true);
            EXPECT_TRUE(ExprInsertTimes(&record));
        }
        MemFree(record.tokens);
    }
}

// One sign has to be inserted here, which needs memory. When that fails, the record must still
// point at the vector's tokens with the old count.
TEST(ExprInsertTimes, NothingChangesWithoutMemory)
{
    std::vector<ExprToken> tokens = Tokens("2 x");
    ExprRecord record = {.kind = 0, .tokenCount = 2, .tokens = tokens.data()};
    FailHeapScope heap;
    heap.Arm(1);
    EXPECT_FALSE(ExprInsertTimes(&record));
    EXPECT_EQ(record.tokens, tokens.data());
    EXPECT_EQ(record.tokenCount, 2u);
}
