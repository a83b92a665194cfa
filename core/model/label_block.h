// The label block every object carries and the sketch's counters of
// automatic names, as records; core/text/labels.h names and lays them out.
#pragma once

#include <cstdint>

struct LabelBlock {
    union {
        char inlineText[8];  // up to 7 characters and the NUL
        char* heapText;
    } text;
    uint16_t heapLength;  // 0 while the text is inline
    uint16_t subscript;   // index of the "[" of a trailing subscript, 0 none
    int16_t baseWidth;    // pixels before the subscript
    uint16_t assumed;     // a custom tool's given that the tool assumes
    int32_t state;
    int32_t shown;
    double anchor;     // path parameter; kLabelAnchorUnset
    int16_t offsetX;   // top-left corner relative to the anchor point
    int16_t offsetY;
    int16_t left;  // rectangle relative to the object's bounds
    int16_t top;
    int16_t width;  // negative: not measured
    int16_t height;
};

struct LabelCounter {
    int32_t position;
    int32_t subscript;
    int32_t number;
};

inline constexpr int32_t kLabelCounterCount = 19;

// Releases the text a block holds and clears its shown flag; the block itself
// belongs to the caller.
void LabelTextFree(LabelBlock* block);
// Every category starts at its first letter; one-letter alphabets count with subscripts.
void LabelCountersReset(LabelCounter* counters);
