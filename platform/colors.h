// Colour services: the 16 custom colours shared with the colour chooser, the
// highlight colour that clashes least with a sketch's background and selection
// colours, the byte packings, the default object colours and the remembered
// colour menu choice. Colours are 0x00BBGGRR; the text-style packings are the
// core's (core/model/styles.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/dc.h"


extern CustomColorTable* gCustomColors;
// The colour chooser's own custom colours.
extern std::array<ColorRef, kCustomColorCount> gChooserColors;

void CopyColors16(const ColorRef* source, ColorRef* destination, int32_t count);

struct ColorMenuChoice {
    bool chosen;
    ColorRef color;
};
extern ColorMenuChoice gColorMenuChoice;

// Hue, saturation and lightness on the colour chooser's 0..240 scale; each
// output may be null.
void ColorToHueSatLight(int32_t r, int32_t g, int32_t b, int32_t* hue, int32_t* sat, int32_t* light);

struct HighlightChoice {
    ColorRef contrast;   // white on dark backgrounds (r + g + b below 288), else black
    ColorRef highlight;  // of the candidates red, magenta, cyan, the farthest in hue
};
HighlightChoice ColorChooseHighlight(ColorRef background, ColorRef selection);

// bytes are red, green, blue.
void ColorFromBytes(ColorRef* color, const uint8_t bytes[3]);
void BytesFromColor(uint8_t bytes[3], const ColorRef* color);
bool ColorEqual24(const ColorRef* a, const ColorRef* b);

// The system window colour the default object colours follow (white until the
// shell reads the real one).
extern ColorRef gSystemWindowColor;

// s = red + green + blue: dark up to 256, coloured unless black or white.
bool ColorIsDark(ColorRef background);
bool ColorIsColored(ColorRef background);
