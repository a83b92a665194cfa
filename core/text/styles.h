// Text styles: eleven signed 16-bit fields keyed by the letters "P#WSUOTRGL+".
// The style module owns their meaning; 0 in a field means inherit.
#pragma once

#include <cstdint>

struct TextStyle {
    int16_t font;       // P: 1-based index into the installed-font table
    int16_t size;       // #
    int16_t weight;     // W
    int16_t slant;      // S
    int16_t underline;  // U
    int16_t outline;    // O
    int16_t width;      // T
    int16_t red;        // R
    int16_t green;      // G
    int16_t blue;       // L
    int16_t extra;      // +
};
