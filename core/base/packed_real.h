// The 32-bit packed real of the stored formats (button motion records and
// other file fields): bit 31 the sign, bits 24..30 a 7-bit exponent e, bits
// 0..23 a 24-bit mantissa m; the value is m x 2^(e - 87). Encoded values are
// normalised where the exponent allows; 0x7FFFFFFF (with the sign) stands for
// every magnitude too large to encode.
#pragma once

#include <cstdint>

double DecodePackedReal(uint32_t packed);
uint32_t EncodePackedReal(double value);
