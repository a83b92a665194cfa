#include <gtest/gtest.h>

#include <vector>

#include "core/base/random.h"
#include "platform/fade.h"

namespace {

struct StepCase {
    int32_t value, target, levels, expected;
};

TEST(Fade, ChannelStepsTowardTheTarget)
{
    const StepCase cases[] = {
        {0, 255, 256, 15},     // a sixteenth of the way
        {255, 0, 256, 240},
        {250, 255, 256, 254},  // at least 4 ...
        {254, 255, 256, 255},  // ... without passing the target
        {10, 0, 256, 6},
        {3, 0, 256, 0},
        {100, 100, 256, 100},
        {0, 255, 32, 1},  // 5-bit channels move by exactly 1
        {31, 0, 32, 30},
        {15, 128, 32, 16},  // target 128 is 16 in 5 bits
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(PortFadeChannelStep(c.value, c.target, 16, c.levels), c.expected)
            << c.value << " -> " << c.target << " in " << c.levels;
}

TEST(Fade, SixteenBitPixelsMoveByOneAndKeepBit15Clear)
{
    FadeTables tables;
    PortBuildFadeTables(ColorRgb(255, 0, 128), 16, &tables);  // 5-bit targets 31, 0, 16
    // Two pixels of 5-5-5 (bit 15 set on the second) and the row's padding.
    std::vector<uint8_t> row = {0x00, 0x00, 0xFF, 0xFF, 0xAA, 0xAA};
    PortFadePixels(row, 16, 2, 1, tables);
    const auto pixel = [&](int i) { return row[static_cast<size_t>(2 * i)] | (row[static_cast<size_t>(2 * i + 1)] << 8); };
    EXPECT_EQ(pixel(0), (1 << 10) | (0 << 5) | 1);     // red 0 -> 1, green stays 0, blue 0 -> 1
    EXPECT_EQ(pixel(1), (31 << 10) | (30 << 5) | 30);  // bit 15 written as 0
    EXPECT_EQ(row[4], 0xAA);                           // padding untouched
}

TEST(Fade, ThirtyTwoBitPixelsKeepTheirFourthByte)
{
    FadeTables tables;
    PortBuildFadeTables(kColorWhite, 16, &tables);
    std::vector<uint8_t> pixels = {0, 0, 0, 0x77, 255, 255, 255, 0x11};
    PortFadePixels(pixels, 32, 2, 1, tables);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{15, 15, 15, 0x77, 255, 255, 255, 0x11}));
    std::vector<uint8_t> other = {1, 2, 3};
    PortFadePixels(other, 8, 3, 1, tables);  // other depths are left alone
    EXPECT_EQ(other, (std::vector<uint8_t>{1, 2, 3}));
    PortFadePixels(other, 32, 2, 2, tables);  // a buffer too short for the rows
    EXPECT_EQ(other, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Fade, DissolvePatternsClearEveryPixelExactlyOnce)
{
    RandSetSeed(1);
    DissolvePatterns patterns;
    PortMakeDissolvePatterns(&patterns);
    int32_t clearedBy[64] = {};
    for (int32_t p = 0; p < 32; ++p) {
        const std::array<uint8_t, 8> rows = PortDissolvePattern(patterns, p);
        int32_t cleared = 0;
        for (int32_t j = 0; j < 64; ++j) {
            if ((rows[static_cast<size_t>(j / 8)] & (1 << (j % 8))) == 0) {
                ++cleared;
                ++clearedBy[j];
            }
        }
        EXPECT_EQ(cleared, 2) << "pattern " << p;
    }
    for (int32_t j = 0; j < 64; ++j)
        EXPECT_EQ(clearedBy[j], 1) << "pixel " << j;
}

}  // namespace
