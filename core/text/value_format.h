// Numbers in formatted text. A value is written into text nodes that its
// owner keeps in a slot list, so that a new value only rewrites strings and
// switches a choice: slot n holds the mantissa run, n + 1 the exponent choice
// (alternative 1 "times ten to the exponent", 2 the infinity symbol) and n + 2
// the exponent's digits; the exponent nodes are made the first time a value
// needs them and kept.
//
// Digits come from our own formatter in the C library's forms ("%g", "%.2f",
// "%#.4g"; exponents of at least three digits, "1e-007"), the same on every
// platform, with gDecimalSeparator as the point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/text/layout.h"

struct Sketch;

// Slot lists hold node pointers; the owner keeps the storage.
using ValueSlots = std::span<LayoutNode*>;

enum : int32_t {
    kValueStylePlain = 0,      // values
    kValueStyleTerm = 1,       // zero shows nothing, explicit plus
    kValueStyleCoefficient = 2,  // 1 and -1 show their sign only
    kValueStyleSignedCoefficient = 3,
};

// The C library's conversions: 'f', 'e' or 'g', with precision (-1 the
// default 6) and the '#' flag. Writes at most capacity - 1 characters and a
// terminator; answers the length.
size_t ValueFormatNumber(char* buffer, size_t capacity, double value, char conversion, int32_t precision,
                         bool alternate);
// The exponent of a formatted number, from the text after its 'e': the sign
// when negative and the digits without leading zeros ("-007" gives "-7").
void ValueExponentDigits(const char* exponent, char* out);

// Precision -1 shortest form, 0 no decimals, 1..8 exactly that many. A NaN
// shows the undefined text. Nothing happens when slot n is empty.
void ValueTextFormat(ValueSlots slots, size_t n, double value, int32_t precision, int32_t style);
// A new text run under parent in slot n (and *node); 0 when it cannot be made.
int32_t ValueTextSlot(ValueSlots slots, size_t n, LayoutNode* parent, LayoutNode** node);
// Sets slot n's text and shows nothing of an exponent choice.
void ValueTextSetPlain(ValueSlots slots, size_t n, const char* text);
// A standalone row showing the value, laid out for the sketch; null on failure.
LayoutNode* ValueTextSlots(Sketch* sketch, double value, int32_t precision);
// Makes the exponent choice and digits and wraps them with the mantissa in a
// row in its place; 0, with nothing changed, when memory runs out.
int32_t ValueTextMakeExponent(ValueSlots slots, size_t n);
