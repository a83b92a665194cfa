/*
 * Checks the arithmetic on TextStyle records, from merging and comparing them to turning a size
 * and level into pixels. Records are built by position with Style, passed through one operation
 * and compared field by field or with TextStyleEqual. A zero field means "not set, inherit", which
 * is why switched off needs a stored value of its own. The level follows rules of its own: merging
 * adds it, while overriding and intersecting leave the target's alone.
 */
#include <gtest/gtest.h>

#include "core/model/print_layout.h"
#include "core/model/styles.h"

namespace {

TextStyle Style(int16_t p, int16_t size, int16_t w, int16_t s, int16_t u, int16_t o, int16_t t, int16_t r, int16_t g,
                int16_t l, int16_t level)
{
    return {p, size, w, s, u, o, t, r, g, l, level};
}

TEST(TextStyles, KeyLettersNameTheFieldsInOrder)
{
    // The index of a letter is also its argument position in Style. There are eleven fields, so 11
    // doubles as the "no such key" result; the zero byte is tried because a strchr search would
    // match the terminator.
    const char* keys = "P#WSUOTRGL+";
    for (int32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(TextStyleKeyIndex(keys[i]), i);
        EXPECT_EQ(TextStyleKeyLetter(i), keys[i]);
    }
    for (char outside : {'p', 'A', 'x', '0', '<', '\0'})
        EXPECT_EQ(TextStyleKeyIndex(outside), 11) << outside;
}

TEST(TextStyles, MergeFillsZeroFieldsAndAddsLevels)
{
    TextStyle delta = Style(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1);
    TextStyle base = Style(3, 12, 1, 2, 1, 0, 0, 10, 20, 30, 2);
    TextStyle out;
    // Weight 2 is set in the delta and wins over 1, the zero fields come from the base, and the
    // levels add up to 1 + 2 = 3.
    TextStyleMerge(&out, delta, base);
    EXPECT_TRUE(TextStyleEqual(out, Style(3, 12, 2, 2, 1, 0, 0, 10, 20, 30, 3)));
    // In place, into either argument.
    TextStyleMerge(&delta, delta, base);
    EXPECT_TRUE(TextStyleEqual(delta, out));
    TextStyle into = base;
    TextStyleMerge(&into, Style(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1), into);
    EXPECT_TRUE(TextStyleEqual(into, out));
}

TEST(TextStyles, OverrideCopiesSetFieldsButNotTheLevel)
{
    TextStyle dst = Style(1, 12, 1, 1, 1, 1, 1, 1, 1, 1, 4);
    TextStyleOverride(&dst, Style(0, 24, 2, 0, 0, 0, 0, 256, 1, 1, 2));
    EXPECT_TRUE(TextStyleEqual(dst, Style(1, 24, 2, 1, 1, 1, 1, 256, 1, 1, 4)));
}

TEST(TextStyles, IntersectKeepsSharedFieldsAndColourAsOneUnit)
{
    TextStyle acc{};
    TextStyle a = Style(1, 12, 2, 1, 1, 1, 1, 10, 20, 30, 1);
    TextStyle b = Style(1, 14, 2, 1, 1, 1, 1, 10, 21, 30, 5);
    TextStyleIntersect(&acc, a, true);
    EXPECT_TRUE(TextStyleEqual(acc, a));
    // With true the accumulator starts as a copy; with false it is narrowed. Sizes 12 and 14
    // differ, so size becomes 0, and green 20 against 21 clears red and blue too.
    TextStyleIntersect(&acc, b, false);
    // Size and all three colour fields go; the level stays the accumulator's.
    EXPECT_TRUE(TextStyleEqual(acc, Style(1, 0, 2, 1, 1, 1, 1, 0, 0, 0, 1)));
}

TEST(TextStyles, DiffReducesToWhatChanges)
{
    struct Case {
        TextStyle delta, base, reduced;
        bool empty;
    } cases[] = {
        {Style(1, 12, 2, 0, 0, 0, 0, 0, 0, 0, 0), Style(1, 12, 1, 0, 0, 0, 0, 0, 0, 0, 0),
         Style(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0), false},
        {Style(1, 12, 0, 0, 0, 0, 0, 5, 6, 7, 0), Style(1, 12, 0, 0, 0, 0, 0, 5, 6, 7, 0), TextStyle{}, true},
        // A colour differing in one field stays whole.
        {Style(0, 0, 0, 0, 0, 0, 0, 5, 6, 8, 0), Style(0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 0),
         Style(0, 0, 0, 0, 0, 0, 0, 5, 6, 8, 0), false},
        // The level is never compared with the base's.
        {Style(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), Style(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1),
         Style(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), false},
    };
    // The delta is reduced in place and the result says whether nothing is left. In the first case
    // font and size match the base and drop out, leaving weight 2.
    for (Case& c : cases) {
        EXPECT_EQ(TextStyleDiff(&c.delta, c.base), c.empty);
        EXPECT_TRUE(TextStyleEqual(c.delta, c.reduced));
    }
}

TEST(TextStyles, ToggleStoresOffWhenAskedForWhatIsThere)
{
    struct Case {
        int16_t base, value, stored;
    } cases[] = {{2, 2, 1}, {0, 2, 2}, {1, 2, 2}, {2, 1, 1}};
    for (const Case& c : cases) {
        TextStyle base{};
        base.weight = c.base;
        TextStyle delta{};
        // Field 2 is the weight, by the key order. Asking for 2 over a base of 2 stores 1, an
        // explicit off, because 0 would inherit the 2 again.
        TextStyleToggleField(base, &delta, 2, c.value);
        EXPECT_EQ(delta.weight, c.stored) << c.base << " " << c.value;
    }
}

TEST(TextStyles, ColourFieldsHoldComponentsPlusOne)
{
    TextStyle style{};
    EXPECT_EQ(StyleColorToRGB(style), kStyleNoColor);
    // Red is the low byte: 00, 80 and FF become 1, 129 and 256, which keeps 0 free for "no
    // colour".
    StyleColorFromRGB(0x00FF8000, &style);
    EXPECT_EQ(style.red, 1);
    EXPECT_EQ(style.green, 129);
    EXPECT_EQ(style.blue, 256);
    EXPECT_EQ(StyleColorToRGB(style), 0x00FF8000);
    StyleColorFromRGB(0x00102030, &style);
    EXPECT_EQ(style.red, 0x31);
    EXPECT_EQ(style.green, 0x21);
    EXPECT_EQ(style.blue, 0x11);
    StyleColorFromRGB(0, &style);
    EXPECT_EQ(StyleColorToRGB(style), 0);  // black is a colour of its own, not inherit
}

TEST(TextStyles, ScaledSizeStepsDownTheLadder)
{
    // Neighbouring sizes pin the edges of the steps: 35 gives 14 but 36 gives 24, and 95 gives 48
    // but 96 gives 76.
    struct Case {
        int16_t size, level;
        int32_t pixels;
    } cases[] = {
        {12, 0, 12}, {12, 1, 10}, {24, 1, 14}, {12, 2, 9}, {95, 1, 48}, {96, 1, 76}, {100, 1, 80},
        {5, 1, 6},  // the ladder can make a very small size larger
        {12, 6, 6}, {12, 10, 1}, {8, 1, 6}, {9, 1, 8}, {11, 1, 9}, {35, 1, 14}, {36, 1, 24}, {72, 1, 48},
        {100, 6, 26},  // off the ladder above level 5: 0.8^6, rounded
    };
    for (const Case& c : cases) {
        TextStyle style{};
        style.size = c.size;
        style.level = c.level;
        EXPECT_EQ(LayScaledSize(style), c.pixels) << c.size << " at level " << c.level;
    }
}

TEST(TextStyles, ScaledSizeWhilePrintingUsesThePrintScale)
{
    TextStyle style{};
    style.size = 12;
    style.level = 1;
    double savedScale = gPrintScale;
    gPrintScale = 2.0;
    {
        PrintModeScope printing;
        // The size is scaled first, 12 * 2 = 24, and then reduced by 0.8 to 19.2. Doubling the
        // screen's 10 would give 20.
        EXPECT_EQ(LayScaledSize(style), 19);
        style.level = 0;
        EXPECT_EQ(LayScaledSize(style), 24);
    }
    // The scale is global, so it is put back for later tests, after the inner block has ended
    // print mode.
    gPrintScale = savedScale;
}

}  // namespace
