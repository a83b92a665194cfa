// A recording fake of the platform's text services with fixed metrics: every
// character has the same advance and every font the same ascent and descent,
// whatever the style, so widths and positions in tests are exact. Drawing and
// style calls are logged in order with the context's pen and style.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/rect.h"
#include "core/model/styles.h"

struct FakeTextCall {
    std::string entry;  // "GdiDrawTextAt"
    std::string text;
    int32_t x = 0;      // pen, or the point of a stroke
    int32_t y = 0;
    int32_t a = 0;      // entry arguments
    int32_t b = 0;
    IntRect rect = {};
    TextStyle style = {};
};

struct FakeText {
    int32_t advance = 7;
    int32_t ascent = 10;
    int32_t descent = 3;
    int32_t symbolAdvance = 8;  // every symbol glyph but the drawn shapes
    // The stretched symbol font of pixel size s: glyphs s / 2 wide, ascent
    // s - s / 4 + stretchExtra, descent s / 4.
    int32_t stretchExtra = 2;
    int32_t fontDepth = 0;    // open GdiBeginContextFont levels
    int32_t textDepth = 0;    // open GdiBeginText levels
    int32_t measureCalls = 0; // GdiTextMetrics and GdiTextWidth
    bool recordSelect = false;
    std::vector<FakeTextCall> calls;
};

extern FakeText gFakeText;

void FakeTextReset();
std::vector<FakeTextCall> FakeTextCallsOf(const std::string& entry);
