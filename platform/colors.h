// Colour services: the 16 custom colours shared with the colour chooser, the
// highlight colour that clashes least with a sketch's background and selection
// colours, the byte and text-style packings, the default object colours and
// the remembered colour menu choice. Colours are 0x00BBGGRR; 0x10000 in a style
// colour means no colour of its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/files/preferences.h"
#include "platform/dc.h"

struct TextStyle;

inline constexpr int32_t kCustomColorCount = 16;
inline constexpr int32_t kStyleNoColor = 0x10000;

// CustomColorTable is the preferences' record.

extern CustomColorTable* gCustomColors;
// The colour chooser's own custom colours.
extern std::array<ColorRef, kCustomColorCount> gChooserColors;

void CopyColors16(const ColorRef* source, ColorRef* destination, int32_t count);
// Frees the current table and installs this one (or none); the chooser takes
// min(count, 16) of its colours.
void SetCustomColors(CustomColorTable* table);
// A new table of the built-in colours (MemAlloc); null when memory runs out.
CustomColorTable* DefaultCustomColors();
CustomColorTable* GetCustomColors();

struct ColorMenuChoice {
    bool chosen;
    ColorRef color;
};
extern ColorMenuChoice gColorMenuChoice;
void ColorSetMenuChoice(const ColorRef* color);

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
void ColorDefaultObjectColors(std::span<int32_t, 12> table);

// The style's R, G and L hold red + 1, green + 1 and blue + 1; R of 0 or less is
// no colour (0x10000).
void StyleColorFromRGB(const ColorRef* color, TextStyle* style);
void StyleColorToRGB(const TextStyle* style, int32_t* color);

// s = red + green + blue: dark up to 256, coloured unless black or white.
bool ColorIsDark(ColorRef background);
bool ColorIsColored(ColorRef background);
