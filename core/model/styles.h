// Text styles: the formatting of a run of formatted text as eleven signed
// 16-bit fields, keyed in markup by the letters "P#WSUOTRGL+" in field order.
// A zero field is inherited from the enclosing text. In weight, slant,
// underline, over-mark and width the value 1 is an explicit "off" that beats an
// inherited "on". The three colour fields go together: all 0 (inherit) or all
// set, each holding its component plus one. The level adds up through nesting:
// every level makes the text one step smaller.
//
// None of these operations allocates; they work on records the caller owns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TextStyle {
    int16_t font;       // P: 1-based index into the installed-font table
    int16_t size;       // #: character height in pixels before level and print scale
    int16_t weight;     // W: 2 bold, 1 normal
    int16_t slant;      // S: 2 italic, 1 upright
    int16_t underline;  // U: 2 underlined, 1 not
    int16_t overMark;   // O: 2 bar, 3 arrow, 4 double arrow, 5 arc, 1 none
    int16_t width;      // T: 2 narrow, 1 normal, other non-zero wide
    int16_t red;        // R: component + 1
    int16_t green;      // G
    int16_t blue;       // L
    int16_t level;      // +: steps smaller than the size
};

inline constexpr int32_t kTextStyleFieldCount = 11;
inline constexpr char kTextStyleKeys[] = "P#WSUOTRGL+";
static_assert(sizeof kTextStyleKeys - 1 == kTextStyleFieldCount);

enum : int32_t {
    kStyleFont = 0,
    kStyleSize = 1,
    kStyleWeight = 2,
    kStyleSlant = 3,
    kStyleUnderline = 4,
    kStyleOverMark = 5,
    kStyleWidth = 6,
    kStyleRed = 7,
    kStyleGreen = 8,
    kStyleBlue = 9,
    kStyleLevel = 10,
};

enum : int16_t {
    kOverMarkNone = 1,
    kOverMarkBar = 2,
    kOverMarkArrow = 3,
    kOverMarkDoubleArrow = 4,
    kOverMarkArc = 5,
};

// The fields in key order, so that code can walk them by index.
inline constexpr std::array<int16_t TextStyle::*, kTextStyleFieldCount> kTextStyleFields = {
    &TextStyle::font,  &TextStyle::size,  &TextStyle::weight, &TextStyle::slant,
    &TextStyle::underline, &TextStyle::overMark, &TextStyle::width, &TextStyle::red,
    &TextStyle::green, &TextStyle::blue, &TextStyle::level,
};

// Compile-time check of the size tables that code steps through.
template <typename T, size_t N>
constexpr bool TableAscends(const T (&table)[N])
{
    for (size_t i = 1; i < N; ++i)
        if (table[i - 1] >= table[i])
            return false;
    return true;
}

// No colour set: what StyleColorToRGB answers for a style that inherits its colour.
inline constexpr int32_t kStyleNoColor = 0x10000;

// Text categories with a default style each: labels, captions, values, buttons, tables.
inline constexpr int32_t kTextCategoryCount = 5;

void TextStyleInit(TextStyle* style, int16_t value);
// 0..10 for a key letter, 11 for any other character.
int32_t TextStyleKeyIndex(char letter);
char TextStyleKeyLetter(int32_t index);
bool TextStyleEqual(const TextStyle& a, const TextStyle& b);
bool TextStyleIsEmpty(const TextStyle& style);
// out = style with its zero fields (level aside) taken from base, and the two
// levels added. out may be style or base.
void TextStyleMerge(TextStyle* out, const TextStyle& style, const TextStyle& base);
// Copies the non-zero fields of src, level aside, into dst.
void TextStyleOverride(TextStyle* dst, const TextStyle& src);
// With copyAll, acc = other. Otherwise acc keeps only the fields (level aside)
// it shares with other; the colour goes as one unit.
void TextStyleIntersect(TextStyle* acc, const TextStyle& other, bool copyAll);
// Clears what delta repeats of base; true when delta then changes nothing.
bool TextStyleDiff(TextStyle* delta, const TextStyle& base);
// Asking again for what base already has stores the explicit "off" (1).
void TextStyleToggleField(const TextStyle& base, TextStyle* delta, int32_t index, int16_t value);

// The packed colour 0x00BBGGRR to and from the three colour fields.
void StyleColorFromRGB(int32_t rgb, TextStyle* style);
int32_t StyleColorToRGB(const TextStyle& style);

// Pixel size of a fully merged style: the size at print scale, stepped down by
// its level on the ladder, or by 0.8 per level off the ladder.
int32_t LayScaledSize(const TextStyle& style);

// The small style of older stored forms: bold, italic and underline flags and
// a size; the font number travels beside it.
struct LegacyTextStyle {
    uint16_t flags;  // kLegacyBold | kLegacyItalic | kLegacyUnderline
    uint16_t size;
    uint16_t font;
};

enum : uint16_t {
    kLegacyBold = 1,
    kLegacyItalic = 2,
    kLegacyUnderline = 4,
};

// Keeps the style's font; every other field becomes an explicit plain value
// (black, upright, normal width), then the legacy size, level 0 and the flags.
void TextStyleFromLegacy(const LegacyTextStyle& legacy, TextStyle* style);
// Flags and size of the style; the font is left to the caller.
void TextStyleToLegacy(const TextStyle& style, LegacyTextStyle* legacy);
