// Value formatting: the C library's number forms from our own formatter, the
// four styles, the exponent form above one million and infinities, and
// rewriting a value in place.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/base/text.h"
#include "core/text/layout_symbol.h"
#include "core/text/value_format.h"
#include "fail_heap.h"
#include "sketch_fixture.h"
#include "text_fixture.h"

namespace {

// Formats into a local buffer and returns a string, so each case can be compared as text.
std::string Number(double v, char conversion, int32_t precision, bool alternate)
{
    char buffer[64];
    ValueFormatNumber(buffer, sizeof buffer, v, conversion, precision, alternate);
    return buffer;
}

// A precision of -1 means the C default of six digits. The g form turns to an exponent when that
// reaches the precision: 123456 has exponent 5 and stays fixed, while 1234567.8 has 6 and becomes
// 1.23457e+006. Exponents have at least three digits.
TEST(ValueFormatNumber, CLibraryForms)
{
    struct Case {
        double v;
        char conversion;
        int32_t precision;
        bool alternate;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {3.14159, 'f', 2, true, "3.14"},
        {-0.005, 'f', 2, true, "-0.01"},  // the double lies just below -0.005
        {0.125, 'f', 2, true, "0.12"},    // an exact tie goes to even, as the binary value is exact
        {2.5, 'f', 0, false, "2"},
        {2.0, 'f', 0, true, "2."},
        {1234567.8, 'g', 4, true, "1.235e+006"},
        {1200000.0, 'g', 4, true, "1.200e+006"},  // '#' keeps trailing zeros
        {1234567.8, 'g', 1, false, "1e+006"},
        {1234567.8, 'g', -1, false, "1.23457e+006"},
        {0.0000001, 'g', -1, false, "1e-007"},
        {123456.0, 'g', -1, false, "123456"},
        {0.0001, 'g', -1, false, "0.0001"},
        {0.5, 'g', -1, false, "0.5"},
        {100.0, 'g', -1, false, "100"},
        {1e300, 'g', -1, false, "1e+300"},
        {-2.5e-10, 'e', 2, false, "-2.50e-010"},
        {inf, 'g', -1, false, "inf"},
        {-inf, 'f', 2, false, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(c.v, c.conversion, c.precision, c.alternate), c.text) << c.v;
    char small[4];
    // The result counts the characters stored, not the five the full number needs: a buffer of 4
    // holds three and the zero.
    EXPECT_EQ(ValueFormatNumber(small, sizeof small, 12345.0, 'f', 0, false), 3u);  // cut, terminated
    EXPECT_STREQ(small, "123");
}

TEST(ValueFormatNumber, UsesTheDecimalSeparator)
{
    char saved = gDecimalSeparator;
    // The separator is global. It is restored below, and EXPECT rather than ASSERT makes sure that
    // line is reached.
    gDecimalSeparator = ',';
    EXPECT_EQ(Number(3.5, 'f', 1, true), "3,5");
    gDecimalSeparator = saved;
}

// A value laid out in a row: slot 0 the mantissa under the row.
class ValueText : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        row = Tree(LayNodeNew(kLayRow, nullptr, 0));
        // Only the mantissa node is made here; the other two slots stay null until a value needs
        // an exponent.
        ASSERT_TRUE(ValueTextSlot(slots, 0, row.get(), nullptr));
    }
    std::string Mantissa() const { return Text(slots[0]); }
    // A dash stands for an exponent that was never made, to tell it from one whose text is empty.
    std::string ExponentText() const { return slots[2] ? Text(slots[2]) : "-"; }
    // Gives -1 as long as there is no choice node; otherwise 0 for nothing shown, 1 for the power
    // of ten and 2 for infinity.
    int32_t Shown() const
    {
        int32_t shown = -1;
        if (slots[1])
            LayChoiceGetShown(slots[1], &shown);
        return shown;
    }

    // The row owns the nodes, while the slots only point into it and must not be freed on their
    // own.
    Tree row;
    std::array<LayoutNode*, 3> slots{};
};

// Style 0 is the plain number, 1 adds a plus and leaves zero empty, 2 gives only a minus and 3
// gives only the sign. A precision of -1 asks for the shortest form.
TEST_F(ValueText, FixedAndShortestForms)
{
    struct Case {
        double v;
        int32_t precision, style;
        const char* mantissa;
    };
    const Case cases[] = {
        {3.14159, 2, 0, "3.14"},
        {-0.004, 2, 0, "0.00"},   // rounds to zero: never "-0.00"
        {-0.005, 2, 0, "-0.01"},  // not above -0.005
        {-0.4, 0, 0, "0"},
        {-0.0, -1, 0, "0"},
        {1000000.0, 2, 0, "1000000.00"},  // exactly a million stays fixed
        {0.0000001, -1, 0, "1e-007"},    // the exponent form is only for large values
        {2.5, 3, 0, "2.500"},
        {-1.0, 2, 2, "-"},
        {1.0, 2, 2, ""},
        {1.0, 2, 3, "+"},
        {0.0, 2, 1, ""},
        {2.0, 0, 1, "+2"},
        {-2.0, 0, 1, "-2"},
        {-0.004, 2, 1, "-0.00"},  // only the plain style hides a negative zero
    };
    for (const Case& c : cases) {
        ValueTextFormat(slots, 0, c.v, c.precision, c.style);
        EXPECT_EQ(Mantissa(), c.mantissa) << c.v << " p" << c.precision << " s" << c.style;
        // No value here is above one million, so the exponent nodes must not have been made.
        EXPECT_EQ(slots[1], nullptr);
    }
}

// 1234567.8 is split into the mantissa 1.235 and the exponent 6. Slot 1 is the choice that shows
// or hides the power, and slot 2 holds its digits.
TEST_F(ValueText, ExponentForm)
{
    ValueTextFormat(slots, 0, 1234567.8, 3, 0);
    ASSERT_NE(slots[1], nullptr);
    EXPECT_EQ(Mantissa(), "1.235");
    EXPECT_EQ(ExponentText(), "6");
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(Plain(row.get()), "1.235(?10^6)");

    struct Case {
        double v;
        int32_t precision, style;
        const char* mantissa;
        const char* exponent;
        int32_t shown;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The cases run in order on the same slots. Once -2.5e12 has set the exponent to "12", the
    // fixed and infinite values leave that text alone and only switch what is shown.
    const Case cases[] = {
        {3e7, 0, 1, "+3", "7", 1},
        {-2.5e12, -1, 0, "-2.5", "12", 1},
        {1.5e-3, 2, 0, "0.00", "12", 0},  // small again: fixed, the choice shows nothing
        {inf, 2, 0, "", "12", 2},
        {-inf, 2, 0, "-", "12", 2},
        {inf, 2, 1, "+", "12", 2},
    };
    for (const Case& c : cases) {
        LayoutNode* choice = slots[1];
        LayoutNode* digits = slots[2];
        ValueTextFormat(slots, 0, c.v, c.precision, c.style);
        EXPECT_EQ(slots[1], choice);  // the exponent nodes are kept
        EXPECT_EQ(slots[2], digits);
        EXPECT_EQ(Mantissa(), c.mantissa) << c.v;
        EXPECT_EQ(ExponentText(), c.exponent) << c.v;
        EXPECT_EQ(Shown(), c.shown) << c.v;
    }
    // The tree after the last case: the mantissa is down to the plus sign, the choice shows its
    // second alternative, and the unused "12" is still in place.
    EXPECT_EQ(Write(row.get()), "<H<H<T1x+><?2<+<H<!D7><T2x10>><T2x12>><!A5>>>>");
}

TEST_F(ValueText, NanShowsUndefined)
{
    // A large value comes first, so that the exponent nodes exist and the NaN has to hide them.
    ValueTextFormat(slots, 0, 2e9, 1, 0);
    ValueTextFormat(slots, 0, std::nan(""), 2, 0);
    EXPECT_EQ(Mantissa(), "undefined");
    EXPECT_EQ(Shown(), 0);
}

// A new value must mark the row for layout, or the old width would stay. Going back to 5 leaves
// only "5.0", three characters of advance 7: the hidden choice takes no room.
TEST_F(ValueText, RelayoutAfterANewValue)
{
    LayDrawContext ctx = Context();
    ValueTextFormat(slots, 0, 5e6, 1, 0);
    LayNodeLayout(row.get(), &ctx);
    int32_t width = row->width;
    ValueTextFormat(slots, 0, 5e16, 1, 0);
    LayNodeLayout(row.get(), &ctx);
    EXPECT_EQ(row->width, width + 7);  // one more exponent digit
    ValueTextFormat(slots, 0, 5, 1, 0);
    LayNodeLayout(row.get(), &ctx);
    EXPECT_EQ(row->width, 3 * 7);
}

// The exponent nodes are made together or not at all. If the choice is missing, the row must not
// contain one either, which the search for its question mark checks.
TEST_F(ValueText, MakingTheExponentUnderFailingAllocations)
{
    RunWithAllocFailures(
        [] {
            Tree r(LayNodeNew(kLayRow, nullptr, 0));
            std::array<LayoutNode*, 3> s{};
            if (!r || !ValueTextSlot(s, 0, r.get(), nullptr))
                return;
            ValueTextFormat(s, 0, 7.25e8, 2, 0);
            if (s[1]) {  // a text that could not be set keeps the old, empty one
                EXPECT_TRUE(Text(s[0]) == "7.25" || Text(s[0]).empty());
                EXPECT_TRUE(Text(s[2]) == "8" || Text(s[2]).empty());
            } else {
                EXPECT_EQ(Write(r.get()).find('?'), std::string::npos);  // nothing half made
            }
        },
        [](bool) {});
}

using ValueTextSketch = SketchFixture;

// ValueTextSlots returns a row the caller owns. The large value gets an inner row for mantissa and
// choice; 0.5 needs neither, so its text sits directly in the outer row.
TEST_F(ValueTextSketch, StandaloneRow)
{
    Tree value(ValueTextSlots(sketch, 1234567.8, 3));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Write(value.get()), "<H<H<T5x1.235><?1<+<H<!D7><T2x10>><T1x6>><!A5>>>>");
    Tree small(ValueTextSlots(sketch, 0.5, -1));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Write(small.get()), "<H<T3x0.5>>");
}

}  // namespace
