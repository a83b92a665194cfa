/*
 * Checks the colour helpers: choosing a highlight, converting to hue, saturation and lightness,
 * packing bytes, and filling the default tables. Colours are packed with red in the lowest byte,
 * so 0x0000FF is red and 0xFFFF00 is cyan. The window colour, the chooser's table and the menu
 * choice are globals, and the tests that change the first two end by setting white and no table.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/model/styles.h"
#include "fail_heap.h"
#include "platform/colors.h"

namespace {

struct HighlightCase {
    const char* name;
    ColorRef background, selection;
    ColorRef contrast, highlight;
};

TEST(Colors, HighlightClashesLeastWithBackgroundAndSelection)
{
    const HighlightCase cases[] = {
        // Neither colour saturated: the base scores 0, 5, 10 decide.
        {"white on black selection", 0xFFFFFF, 0x000000, 0x000000, 0x0000FF},
        // Red scores 2400, magenta 65, cyan 30.
        {"pure red background", 0x0000FF, 0x000000, 0xFFFFFF, 0xFFFF00},
        // A red selection on white: red 1200, magenta 5 + 30, cyan 10 + 10.
        {"red selection", 0xFFFFFF, 0x0000FF, 0x000000, 0xFFFF00},
        // Sum 287 is dark enough for a white contrast; 288 is not.
        {"contrast edge below", ColorRgb(95, 96, 96), 0, 0xFFFFFF, 0x0000FF},
        {"contrast edge at", ColorRgb(96, 96, 96), 0, 0x000000, 0x0000FF},
    };
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HighlightChoice choice = ColorChooseHighlight(c.background, c.selection);
        EXPECT_EQ(choice.contrast, c.contrast);
        EXPECT_EQ(choice.highlight, c.highlight);
    }
}

struct HslCase {
    int32_t r, g, b;
    int32_t hue, sat, light;
};

TEST(Colors, HueSaturationLightnessOnTheChooserScale)
{
    // Each sixth of the hue circle is 40 units. For (255, 0, 128) the hue is (0 - 128) / 255 =
    // -0.502, which wraps to 5.498 and gives 219.9, cut to 219. Grey 128 has lightness 240 * 128 /
    // 255 = 120.5, cut to 120.
    const HslCase cases[] = {
        {255, 255, 0, 40, 240, 120},  // yellow
        {255, 0, 0, 0, 240, 120},
        {0, 0, 255, 160, 240, 120},
        {255, 0, 128, 219, 240, 120},  // h below 0 wraps by 6
        {0, 0, 0, 0, 0, 0},
        {128, 128, 128, 0, 0, 120},  // grey: no hue
    };
    for (const HslCase& c : cases) {
        // Zero is a valid result for all three, so they start at -1 to expose an output left
        // unwritten.
        int32_t hue = -1, sat = -1, light = -1;
        ColorToHueSatLight(c.r, c.g, c.b, &hue, &sat, &light);
        EXPECT_EQ(hue, c.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(sat, c.sat) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(light, c.light) << c.r << "," << c.g << "," << c.b;
    }
    ColorToHueSatLight(1, 2, 3, nullptr, nullptr, nullptr);  // every output optional
}

TEST(Colors, BytePackingIsRedGreenBlue)
{
    const uint8_t bytes[3] = {0x12, 0x34, 0x56};
    ColorRef color = 0;
    ColorFromBytes(&color, bytes);
    EXPECT_EQ(color, 0x563412u);
    uint8_t out[3] = {};
    // The top byte 0xAB is not part of the colour: it is dropped when unpacking and ignored in the
    // comparison.
    const ColorRef withHigh = 0xAB563412;
    BytesFromColor(out, &withHigh);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[2], 0x56);
    EXPECT_TRUE(ColorEqual24(&color, &withHigh));
    const ColorRef other = 0x563413;
    EXPECT_FALSE(ColorEqual24(&color, &other));
}

TEST(Colors, DefaultObjectColoursFollowTheWindowColour)
{
    // 96 + 96 + 95 = 287 counts as dark, as in the highlight test, and turns the checked tail
    // entries white; the two light windows leave them 0.
    struct Case {
        ColorRef window;
        int32_t tail;
    } cases[] = {{0xC0C0C0, 0}, {0xFFFFFF, 0}, {ColorRgb(96, 96, 95), 0xFFFFFF}};
    for (const Case& c : cases) {
        gSystemWindowColor = c.window;
        std::array<int32_t, 12> table{};
        ColorDefaultObjectColors(table);
        EXPECT_EQ(table[0], 0x0000FF);
        EXPECT_EQ(table[6], 0xFF00FF);
        EXPECT_EQ(table[7], static_cast<int32_t>(c.window));
        EXPECT_EQ(table[8], 0xC0C0C0);
        EXPECT_EQ(table[9], c.tail);
        EXPECT_EQ(table[11], c.tail);
    }
    gSystemWindowColor = kColorWhite;
}

TEST(Colors, CustomColorTablesAreInstalledAndFreed)
{
    CustomColorTable* table = DefaultCustomColors();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 16);
    EXPECT_EQ(table->colors[8], 0xD9668Au);
    table->colors[0] = 0x123456;
    table->count = 20;  // more than the chooser holds: 16 are taken
    SetCustomColors(table);
    // The table itself is installed, not a copy, so after SetCustomColors it belongs to the setter
    // and must not be freed by the caller or used once another replaces it.
    EXPECT_EQ(GetCustomColors(), table);
    EXPECT_EQ(gChooserColors[0], 0x123456u);
    SetCustomColors(DefaultCustomColors());  // frees the first (the leak check sees it)
    EXPECT_EQ(gChooserColors[0], 0u);
    SetCustomColors(nullptr);
    EXPECT_EQ(GetCustomColors(), nullptr);

    FailHeapScope heap;
    heap.Arm(1);
    EXPECT_EQ(DefaultCustomColors(), nullptr);
}

TEST(Colors, MenuChoiceRemembersTheLastColour)
{
    const ColorRef blue = 0xFF0000;
    ColorSetMenuChoice(&blue);
    EXPECT_TRUE(gColorMenuChoice.chosen);
    EXPECT_EQ(gColorMenuChoice.color, blue);
    // Null clears only the chosen flag and keeps the last colour.
    ColorSetMenuChoice(nullptr);
    EXPECT_FALSE(gColorMenuChoice.chosen);
    EXPECT_EQ(gColorMenuChoice.color, blue);
}

}  // namespace
