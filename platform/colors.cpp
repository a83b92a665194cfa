/*
 * Keeps the shared colour state (custom colours, chooser colours, menu choice, window colour) and
 * does the colour arithmetic on packed values. The brightness tests use the plain sum of the three
 * channels, which runs from 0 to 765. Highlight choice instead converts both input colours to hue,
 * saturation and lightness and gives each candidate a penalty for being close in hue. The
 * installed custom colour table is a heap block owned by its global pointer, and installing
 * another one frees it.
 */
#include "platform/colors.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/memory.h"
#include "core/model/styles.h"

namespace {

constexpr std::array<ColorRef, kCustomColorCount> kDefaultCustomColors = {
    0x000000, 0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
    0xD9668A, 0x800080, 0x008000, 0x800000, 0x000080, 0x4A85C0, 0xC0C0C0, 0x808080,
};

struct HighlightCandidate {
    int32_t hue;
    ColorRef color;
    // Starting penalty. The lowest total wins, so red is chosen when neither input colour has a
    // hue that counts.
    int32_t baseScore;
};

constexpr HighlightCandidate kHighlightCandidates[] = {
    {0, 0x0000FF, 0},     // red
    {200, 0xFF00FF, 5},   // magenta
    {120, 0xFFFF00, 10},  // cyan
};

int32_t ChannelSum(ColorRef c)
{
    return ColorRed(c) + ColorGreen(c) + ColorBlue(c);
}

struct Hsl {
    int32_t hue, sat, light;
};

Hsl HslOf(ColorRef c)
{
    Hsl hsl{};
    ColorToHueSatLight(ColorRed(c), ColorGreen(c), ColorBlue(c), &hsl.hue, &hsl.sat, &hsl.light);
    return hsl;
}

// Saturated enough, and neither too dark nor too light, for its hue to count.
bool HueCounts(const Hsl& c)
{
    return c.sat >= 40 && c.light >= 40 && c.light <= 200;
}

int32_t HueDistance(int32_t a, int32_t b)
{
    // Hues lie on a circle of 240, so 10 and 230 are 20 apart, not 220.
    int32_t d = std::abs(a - b);
    if (d > 120)
        d = 240 - d;
    // The result is used as a divisor, so equal hues count as 1 and draw the largest penalty.
    return d == 0 ? 1 : d;
}

}  // namespace

CustomColorTable* gCustomColors = nullptr;
std::array<ColorRef, kCustomColorCount> gChooserColors = kDefaultCustomColors;
ColorMenuChoice gColorMenuChoice = {.chosen = false, .color = 0};
ColorRef gSystemWindowColor = kColorWhite;

void CopyColors16(const ColorRef* source, ColorRef* destination, int32_t count)
{
    // A negative count copies nothing, and a large one stops at the table size.
    std::copy_n(source, std::clamp(count, 0, kCustomColorCount), destination);
}

void SetCustomColors(CustomColorTable* table)
{
    // Installing the same table again must not free it, because its colours are read just below.
    if (gCustomColors && gCustomColors != table)
        MemFree(gCustomColors);
    gCustomColors = table;
    // Passing null drops the table but leaves the chooser's colours as they were.
    if (table)
        CopyColors16(table->colors, gChooserColors.data(), table->count);
}

CustomColorTable* DefaultCustomColors()
{
    auto* table = static_cast<CustomColorTable*>(MemAlloc(sizeof(CustomColorTable), 0));
    if (!table)
        return nullptr;
    table->count = kCustomColorCount;
    CopyColors16(kDefaultCustomColors.data(), table->colors, kCustomColorCount);
    return table;
}

CustomColorTable* GetCustomColors()
{
    return gCustomColors;
}

void ColorSetMenuChoice(const ColorRef* color)
{
    // Null clears the flag and keeps the last colour.
    gColorMenuChoice.chosen = color != nullptr;
    if (color)
        gColorMenuChoice.color = *color;
}

void ColorToHueSatLight(int32_t r, int32_t g, int32_t b, int32_t* hue, int32_t* sat, int32_t* light)
{
    const int32_t max = std::max({r, g, b});
    const int32_t min = std::min({r, g, b});
    int32_t h = 0;
    int32_t s = 0;
    // Black skips this block, which avoids dividing by zero and leaves hue and saturation 0.
    if (max != 0) {
        s = (max - min) * 240 / max;
        if (max != min) {
            const double range = max - min;
            // Red, green and blue sit at 0, 2 and 4 on a circle of 6. Magenta gives -1, which
            // becomes 5 and then hue 200.
            double f = r == max ? (g - b) / range : g == max ? (b - r) / range + 2 : (r - g) / range + 4;
            if (f < 0)
                f += 6;
            h = static_cast<int32_t>(f * 40);
        }
    }
    if (hue)
        *hue = h;
    if (sat)
        *sat = s;
    if (light)
        *light = (min + max) * 120 / 255;
}

HighlightChoice ColorChooseHighlight(ColorRef background, ColorRef selection)
{
    const Hsl back = HslOf(background);
    const Hsl sel = HslOf(selection);
    HighlightChoice choice = {.contrast = ChannelSum(background) < 288 ? kColorWhite : kColorBlack, .highlight = 0};
    int32_t best = 0;
    bool first = true;
    for (const HighlightCandidate& c : kHighlightCandidates) {
        // For a pure blue background (hue 160) and a grey selection, red scores 2400 / 80 = 30,
        // magenta 5 + 60 = 65 and cyan 10 + 60 = 70, so red wins.
        int32_t score = c.baseScore;
        if (HueCounts(back))
            score += 2400 / HueDistance(c.hue, back.hue);
        if (HueCounts(sel))
            score += 1200 / HueDistance(c.hue, sel.hue);
        if (first || score < best) {
            best = score;
            choice.highlight = c.color;
            first = false;
        }
    }
    return choice;
}

void ColorFromBytes(ColorRef* color, const uint8_t bytes[3])
{
    *color = ColorRgb(bytes[0], bytes[1], bytes[2]);
}

void BytesFromColor(uint8_t bytes[3], const ColorRef* color)
{
    bytes[0] = static_cast<uint8_t>(ColorRed(*color));
    bytes[1] = static_cast<uint8_t>(ColorGreen(*color));
    bytes[2] = static_cast<uint8_t>(ColorBlue(*color));
}

bool ColorEqual24(const ColorRef* a, const ColorRef* b)
{
    // The top byte is masked off, so it cannot make two colours differ.
    return ((*a ^ *b) & 0xFFFFFF) == 0;
}

void ColorDefaultObjectColors(std::span<int32_t, 12> table)
{
    // The last three entries are black on a light window colour and white on a dark one.
    const int32_t tail = ChannelSum(gSystemWindowColor) >= 288 ? 0 : 0xFFFFFF;
    const int32_t colors[12] = {
        0x0000FF, 0x800000, 0x008000, 0x00FFFF, 0x800080, 0x000080,
        0xFF00FF, static_cast<int32_t>(gSystemWindowColor & 0xFFFFFF), 0xC0C0C0, tail, tail, tail,
    };
    std::copy(std::begin(colors), std::end(colors), table.begin());
}

bool ColorIsDark(ColorRef background)
{
    return ChannelSum(background) <= 256;
}

bool ColorIsColored(ColorRef background)
{
    const int32_t s = ChannelSum(background);
    return s != 0 && s != 765;
}
