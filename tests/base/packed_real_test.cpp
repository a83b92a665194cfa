// The 32-bit packed real of the stored formats.
#include "core/base/packed_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(PackedRealTest, EncodesAndDecodesTheStoredWords)
{
    // The top bit is the sign, the next seven an exponent biased by 64, and the low 24 a mantissa
    // with its leading bit kept: 3.0 is 1.5 times 2, so 0x41 and 0xC00000. Magnitudes of 2^64 and
    // more saturate, and negative zero loses its sign.
    const struct {
        double value;
        uint32_t packed;
    } cases[] = {
        {1.0, 0x40800000},
        {-0.5, 0xBF800000},
        {0.0, 0},
        {-0.0, 0},
        {2.0, 0x41800000},
        {3.0, 0x41C00000},
        {0x1p64, 0x7FFFFFFF},
        {-0x1p70, 0xFFFFFFFF},
        {std::numeric_limits<double>::infinity(), 0x7FFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodePackedReal(c.value), c.packed) << c.value;
    EXPECT_EQ(DecodePackedReal(0x40800000), 1.0);
    EXPECT_EQ(DecodePackedReal(0xBF800000), -0.5);
    EXPECT_EQ(DecodePackedReal(0), 0.0);
}

TEST(PackedRealTest, RoundTripsWithinTheMantissasPrecision)
{
    for (double v : {0.1, 1.0 / 3, 12345.678, -987.25, 1e-9, 6.02e18, 0.75}) {
        const double back = DecodePackedReal(EncodePackedReal(v));
        // Rounding to 24 bits errs by at most 2^-24 of the value, half of this bound.
        EXPECT_NEAR(back, v, std::fabs(v) * 0x1p-23) << v;
    }
    // Rounding up out of the mantissa carries into the exponent.
    const double justBelowTwo = 2.0 - 0x1p-30;
    EXPECT_EQ(EncodePackedReal(justBelowTwo), 0x41800000u);
}

}  // namespace
