/*
 * Fades pixels toward a background colour and makes the dot patterns of a dissolve. The step
 * arithmetic runs once per possible channel value while the tables are built; the pixel loop only
 * looks values up, so the tables must be filled first. The dissolve half uses none of this, only
 * the random generator.
 */
#include "platform/fade.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/random.h"

// Moves by a share of the remaining distance, but at least m, so truncation cannot stall the fade.
// With target 255, rate 32 and 256 levels, 200 gives d = 32 * 55 / 256 = 6 and returns 206; 250
// gives d = 0 and returns 254, then 255.
int32_t PortFadeChannelStep(int32_t value, int32_t target, int32_t rate, int32_t levels)
{
    const int32_t k = 256 / levels;
    const int32_t t = target / k;
    const int32_t m = levels <= 32 ? 1 : 4;
    if (value == t)
        return t;
    const int32_t d = (rate / k) * (t - value) / levels;
    if (std::abs(d) >= m)
        return value + d;
    return t > value ? std::min(value + m, t) : std::max(value - m, t);
}

void PortBuildFadeTables(ColorRef background, int32_t rate, FadeTables* tables)
{
    const int32_t r = ColorRed(background);
    const int32_t g = ColorGreen(background);
    const int32_t b = ColorBlue(background);
    for (int32_t v = 0; v < 256; ++v) {
        const auto i = static_cast<size_t>(v);
        tables->red[i] = static_cast<uint8_t>(PortFadeChannelStep(v, r, rate, 256));
        tables->green[i] = static_cast<uint8_t>(PortFadeChannelStep(v, g, rate, 256));
        tables->blue[i] = static_cast<uint8_t>(PortFadeChannelStep(v, b, rate, 256));
    }
    for (int32_t v = 0; v < 32; ++v) {
        const auto i = static_cast<size_t>(v);
        tables->red5[i] = static_cast<uint8_t>(PortFadeChannelStep(v, r, rate, 32));
        tables->green5[i] = static_cast<uint8_t>(PortFadeChannelStep(v, g, rate, 32));
        tables->blue5[i] = static_cast<uint8_t>(PortFadeChannelStep(v, b, rate, 32));
    }
}

int32_t PortFadeRowStride(int32_t w, int32_t bitsPerPixel)
{
    return ((w * bitsPerPixel + 31) / 32) * 4;
}

void PortFadePixels(std::span<uint8_t> bits, int32_t bitsPerPixel, int32_t w, int32_t h, const FadeTables& t)
{
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return;
    const int32_t stride = PortFadeRowStride(w, bitsPerPixel);
    const int32_t bytes = bitsPerPixel / 8;
    // The signs are tested before the casts, which would turn a negative size into a huge one.
    if (w <= 0 || h <= 0 || static_cast<size_t>(stride) * static_cast<size_t>(h) > bits.size())
        return;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = bits.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < w; ++x, p += bytes) {
            if (bitsPerPixel == 16) {
                // Blue sits in the low five bits, then green, then red; bit 15 comes out 0.
                const int32_t v = p[0] | (p[1] << 8);
                const int32_t out = t.blue5[static_cast<size_t>(v & 31)] |
                                    (t.green5[static_cast<size_t>((v >> 5) & 31)] << 5) |
                                    (t.red5[static_cast<size_t>((v >> 10) & 31)] << 10);
                p[0] = static_cast<uint8_t>(out & 0xFF);
                p[1] = static_cast<uint8_t>(out >> 8);
                continue;
            }
            // Bytes run blue, green, red; a 32-bit pixel's fourth byte stays unchanged.
            p[0] = t.blue[p[0]];
            p[1] = t.green[p[1]];
            p[2] = t.red[p[2]];
        }
    }
}

void PortMakeDissolvePatterns(DissolvePatterns* patterns)
{
    patterns->fill(0xFF);
    for (int32_t i = 0; i < 128; ++i)
        RandNext();
    std::array<int32_t, 32> open{};
    std::array<int32_t, 32> picks{};
    for (int32_t p = 0; p < 32; ++p)
        open[static_cast<size_t>(p)] = p;
    int32_t length = 32;
    for (int32_t j = 0; j < 64; ++j) {
        // Two picks for each of 32 patterns make exactly 64, so length is still at least 1 at
        // every draw.
        const int32_t i = RandNext() % length;
        const int32_t p = open[static_cast<size_t>(i)];
        // Pixel j is row j / 8, bit j % 8: p = 5 and j = 19 give byte 32 + 4 + 1 = 37, bit 3.
        const size_t at = static_cast<size_t>(16 * (p / 2) + 2 * (j / 8) + (p % 2));
        (*patterns)[at] = static_cast<uint8_t>((*patterns)[at] & ~(1 << (j % 8)));
        if (++picks[static_cast<size_t>(p)] == 2) {
            std::copy(open.begin() + i + 1, open.begin() + length, open.begin() + i);
            --length;
        }
    }
}

std::array<uint8_t, 8> PortDissolvePattern(const DissolvePatterns& patterns, int32_t p)
{
    std::array<uint8_t, 8> rows{};
    for (int32_t r = 0; r < 8; ++r)
        rows[static_cast<size_t>(r)] = patterns[static_cast<size_t>(16 * (p / 2) + 2 * r + (p % 2))];
    return rows;
}
