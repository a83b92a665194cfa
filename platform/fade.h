// The arithmetic of trace fading: per-channel lookup tables that move every
// channel a step toward the background, their application to device-independent
// pixel rows of 16, 24 or 32 bits, and the 32 dissolve patterns of the palette
// method, whose 0 bits together cover each of the 64 pixels exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/dc.h"

struct FadeTables {
    std::array<uint8_t, 256> red, green, blue;      // 8-bit channels
    std::array<uint8_t, 32> red5, green5, blue5;    // 5-bit channels
};

// One step of a channel value toward the target (0..255) in a table of levels
// entries (256 or 32), at the rate.
int32_t PortFadeChannelStep(int32_t value, int32_t target, int32_t rate, int32_t levels);
void PortBuildFadeTables(ColorRef background, int32_t rate, FadeTables* tables);
// Rows of w pixels with a stride of ((w * bits + 31) / 32) * 4 bytes; other
// depths than 16, 24 and 32 are left alone.
void PortFadePixels(std::span<uint8_t> bits, int32_t bitsPerPixel, int32_t w, int32_t h, const FadeTables& tables);
int32_t PortFadeRowStride(int32_t w, int32_t bitsPerPixel);

// 32 patterns of 8 rows, two to a 16-byte block: pattern p's row r is byte
// 16 * (p / 2) + 2 * r + (p % 2), bit b (value 1 << b) one pixel. Drawn from the
// core's random generator.
using DissolvePatterns = std::array<uint8_t, 256>;
void PortMakeDissolvePatterns(DissolvePatterns* patterns);
// Pattern p's 8 rows.
std::array<uint8_t, 8> PortDissolvePattern(const DissolvePatterns& patterns, int32_t p);
