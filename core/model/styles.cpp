// Text style operations and the pixel size of a style.
#include "core/model/styles.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/model/print_layout.h"

// The sizes a level steps a size down by, on screen.
static constexpr int16_t kLevelLadder[] = {6, 8, 9, 10, 12, 14, 24, 36, 48, 72, 96};
static constexpr int32_t kLadderCount = static_cast<int32_t>(std::size(kLevelLadder));

// LayScaledSize stops at the first rung above the size, which finds the right one only in an
// ascending table.
static_assert(kLadderCount == 11 && TableAscends(kLevelLadder));

// Writes 1 to 11 through the pointer table and reads them back by name, so an entry out of order
// fails the build.
static constexpr bool FieldsInKeyOrder()
{
    TextStyle probe{};
    for (int32_t i = 0; i < kTextStyleFieldCount; ++i)
        probe.*kTextStyleFields[i] = static_cast<int16_t>(i + 1);
    return probe.font == 1 && probe.size == 2 && probe.weight == 3 && probe.slant == 4 && probe.underline == 5 &&
           probe.overMark == 6 && probe.width == 7 && probe.red == 8 && probe.green == 9 && probe.blue == 10 &&
           probe.level == 11;
}
static_assert(FieldsInKeyOrder());

// Relies on red, green and blue having consecutive indices.
static bool IsColorField(int32_t index)
{
    return index >= kStyleRed && index <= kStyleBlue;
}

void TextStyleInit(TextStyle* style, int16_t value)
{
    for (auto field : kTextStyleFields)
        style->*field = value;
}

int32_t TextStyleKeyIndex(char letter)
{
    // The loop ends before the terminating zero of the key string, so '\0' counts as no key.
    for (int32_t i = 0; i < kTextStyleFieldCount; ++i)
        if (kTextStyleKeys[i] == letter)
            return i;
    return kTextStyleFieldCount;
}

char TextStyleKeyLetter(int32_t index)
{
    return index >= 0 && index < kTextStyleFieldCount ? kTextStyleKeys[index] : '\0';
}

bool TextStyleEqual(const TextStyle& a, const TextStyle& b)
{
    for (auto field : kTextStyleFields)
        if (a.*field != b.*field)
            return false;
    return true;
}

bool TextStyleIsEmpty(const TextStyle& style)
{
    for (auto field : kTextStyleFields)
        if (style.*field != 0)
            return false;
    return true;
}

void TextStyleMerge(TextStyle* out, const TextStyle& style, const TextStyle& base)
{
    // Built in a local because out may be base, whose fields are still being read.
    TextStyle merged = style;
    for (int32_t i = 0; i < kStyleLevel; ++i)
        if (merged.*kTextStyleFields[i] == 0)
            merged.*kTextStyleFields[i] = base.*kTextStyleFields[i];
    // Levels add instead of inheriting: level 1 inside level 2 gives 3.
    merged.level = static_cast<int16_t>(style.level + base.level);
    *out = merged;
}

void TextStyleOverride(TextStyle* dst, const TextStyle& src)
{
    for (int32_t i = 0; i < kStyleLevel; ++i)
        if (src.*kTextStyleFields[i] != 0)
            dst->*kTextStyleFields[i] = src.*kTextStyleFields[i];
}

void TextStyleIntersect(TextStyle* acc, const TextStyle& other, bool copyAll)
{
    // Seeds acc with a first style, level included; later calls then narrow it down.
    if (copyAll) {
        *acc = other;
        return;
    }
    bool colorDiffers = false;
    for (int32_t i = 0; i < kStyleLevel; ++i) {
        if (acc->*kTextStyleFields[i] == other.*kTextStyleFields[i])
            continue;
        acc->*kTextStyleFields[i] = 0;
        colorDiffers = colorDiffers || IsColorField(i);
    }
    // If only green differed, red would stay set beside a green of 0, which StyleColorToRGB would
    // read as 255, since (0 - 1) & 0xFF is 255.
    if (colorDiffers)
        acc->red = acc->green = acc->blue = 0;
}

// The level is not compared, because it adds to the base's instead of replacing it; a delta with a
// non-zero level therefore never counts as empty.
bool TextStyleDiff(TextStyle* delta, const TextStyle& base)
{
    for (int32_t i = 0; i < kStyleRed; ++i)
        if (delta->*kTextStyleFields[i] == base.*kTextStyleFields[i])
            delta->*kTextStyleFields[i] = 0;
    // The colour is cleared only as a whole: a red that matches base must stay when the blue
    // differs.
    if (delta->red == base.red && delta->green == base.green && delta->blue == base.blue)
        delta->red = delta->green = delta->blue = 0;
    return TextStyleIsEmpty(*delta);
}

void TextStyleToggleField(const TextStyle& base, TextStyle* delta, int32_t index, int16_t value)
{
    if (index < 0 || index >= kTextStyleFieldCount)
        return;
    // With a base weight of 2, asking for 2 stores 1 (normal); with a base weight of 1 it stores
    // 2.
    delta->*kTextStyleFields[index] = base.*kTextStyleFields[index] == value ? int16_t{1} : value;
}

void StyleColorFromRGB(int32_t rgb, TextStyle* style)
{
    // The added one keeps black apart from "inherit": 0x000000 is stored as 1, 1, 1, and a
    // component of 255 as 256.
    style->red = static_cast<int16_t>((rgb & 0xFF) + 1);
    style->green = static_cast<int16_t>(((rgb >> 8) & 0xFF) + 1);
    style->blue = static_cast<int16_t>(((rgb >> 16) & 0xFF) + 1);
}

int32_t StyleColorToRGB(const TextStyle& style)
{
    // Red alone decides, since the three colour fields are either all set or all 0.
    if (style.red <= 0)
        return kStyleNoColor;
    auto component = [](int16_t field) { return static_cast<int32_t>((field - 1) & 0xFF); };
    return component(style.red) | component(style.green) << 8 | component(style.blue) << 16;
}

// Off the ladder: 0.8 per level, in integers up to five levels.
static int32_t ScaledByLevel(int64_t size, int32_t level)
{
    // Beyond five levels the result is rounded to nearest, whereas the integer path below
    // truncates.
    if (level > 5)
        return static_cast<int32_t>(static_cast<double>(size) * std::pow(0.8, level) + 0.5);
    int64_t num = size, den = 1;
    for (int32_t i = 0; i < level; ++i) {
        num *= 4;
        den *= 5;
    }
    // A single division at the end truncates once: size 12 at level 3 gives 768 / 125 = 6, where
    // truncating at each level would give 9, 7, 5.
    return static_cast<int32_t>(num / den);
}

int32_t LayScaledSize(const TextStyle& style)
{
    int64_t size = style.size;
    // The clamp keeps the scaled size within the int32_t range of the result.
    if (gPrintMode)
        size = static_cast<int64_t>(std::clamp(static_cast<double>(size) * gPrintScale, -1e9, 1e9));
    int32_t level = style.level;
    if (level <= 0)
        return static_cast<int32_t>(size);
    // Printing skips the ladder, and so do levels of 10 and more, which have no rung to start
    // from.
    if (!gPrintMode && level < kLadderCount - 1) {
        // Finds the rung the size stands on and goes down level rungs. Size 12 at level 2 stops at
        // c = 4, since 12 < 14, and returns rung 2, which is 9. Starting at c = level keeps the
        // index from going below 0, so small sizes end at 6. Sizes of 96 and more find no higher
        // rung and fall through to the 0.8 scaling.
        for (int32_t c = level; c < kLadderCount - 1; ++c)
            if (size < kLevelLadder[c + 1])
                return kLevelLadder[c - level];
    }
    return ScaledByLevel(size, level);
}

void TextStyleFromLegacy(const LegacyTextStyle& legacy, TextStyle* style)
{
    // Saved because TextStyleInit overwrites every field.
    const int16_t font = style->font;
    TextStyleInit(style, 1);
    style->font = font;
    style->size = static_cast<int16_t>(legacy.size);
    // The 1 from TextStyleInit would mean one step smaller here, not "off".
    style->level = 0;
    if (legacy.flags & kLegacyBold)
        style->weight = 2;
    if (legacy.flags & kLegacyItalic)
        style->slant = 2;
    if (legacy.flags & kLegacyUnderline)
        style->underline = 2;
}

void TextStyleToLegacy(const TextStyle& style, LegacyTextStyle* legacy)
{
    // Only an explicit 2 sets a flag; an inherited 0 is stored like an "off", so inherited
    // formatting survives only if the style was merged first.
    uint16_t flags = 0;
    if (style.weight == 2)
        flags |= kLegacyBold;
    if (style.slant == 2)
        flags |= kLegacyItalic;
    if (style.underline == 2)
        flags |= kLegacyUnderline;
    legacy->flags = flags;
    legacy->size = static_cast<uint16_t>(style.size);
}
