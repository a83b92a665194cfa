/*
 * Converts between double and the 32-bit packed real by arithmetic alone. Encoding scales the
 * magnitude into the range 1 to 2 while counting the exponent from 64, peels off 24 mantissa bits
 * and rounds, so 1.0 becomes 0x40800000.
 */
#include "core/base/packed_real.h"

#include <cmath>

namespace {

constexpr uint32_t kSign = 0x80000000u;
constexpr uint32_t kLargest = 0x7FFFFFFFu;
constexpr uint32_t kMantissa = 0x00FFFFFFu;
constexpr uint32_t kTopBit = 0x00800000u;
constexpr int32_t kExponentStart = 64;
constexpr int32_t kExponentMax = 127;
constexpr int32_t kBias = 87;

}  // namespace

double DecodePackedReal(uint32_t packed)
{
    const double m = static_cast<double>(packed & kMantissa);
    const int32_t e = static_cast<int32_t>((packed >> 24) & 0x7F);
    const double value = std::ldexp(m, e - kBias);
    return (packed & kSign) ? -value : value;
}

uint32_t EncodePackedReal(double value)
{
    const uint32_t sign = value < 0 ? kSign : 0;
    double d = std::fabs(value);
    if (!(d == d))
        return kLargest;
    int32_t e = kExponentStart;
    while (d >= 2) {
        if (e == kExponentMax)
            return sign | kLargest;
        d /= 2;
        ++e;
    }
    // At exponent 0 the scaling stops, so smaller values lose leading mantissa bits and finally
    // become 0.
    while (d < 1 && e > 0) {
        d *= 2;
        --e;
    }
    uint32_t word = static_cast<uint32_t>(e) << 24;
    for (uint32_t bit = kTopBit; bit; bit >>= 1) {
        if (d >= 1) {
            word |= bit;
            d -= 1;
        }
        d *= 2;
    }
    if (d >= 1 && word != kLargest) {
        ++word;
        // A carry out of the mantissa has already raised the exponent: 0x40FFFFFF becomes
        // 0x41000000, then 0x41800000, which is 2.0.
        if ((word & kMantissa) == 0)
            word |= kTopBit;
    }
    return sign | word;
}
