// The codes of the math symbol alphabet. Codes 0..254 are the characters of the
// classic symbol font's encoding, drawn here as their Unicode characters in an
// ordinary font; 256 (circle with a centre dot), 257 (parallel) and 258
// (triangle) are drawn as shapes; any other code draws "?".
#pragma once

#include <cstdint>

enum : int32_t {
    kSymbolCircle = 256,
    kSymbolParallel = 257,
    kSymbolTriangle = 258,
    kSymbolLastGlyph = 254,
};

// The Unicode character of a glyph code; 0 for codes without one.
char16_t SymbolUnicode(int32_t code);
