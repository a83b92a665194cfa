// Colours as the core keeps them in records and hands them to the platform:
// 0x00BBGGRR. The platform layer defines the colour services declared here.
#pragma once

#include <cstdint>
#include <span>

using ColorRef = uint32_t;

inline constexpr int32_t kCustomColorCount = 16;

// The colour menu's custom colours, a MemAlloc'd record.
struct CustomColorTable {
    int32_t count;
    ColorRef colors[kCustomColorCount];
};

// Frees the current table and installs this one (or none); the colour chooser
// takes min(count, 16) of its colours.
void SetCustomColors(CustomColorTable* table);
CustomColorTable* GetCustomColors();
// A new table of the built-in custom colours (MemAlloc); null without memory.
CustomColorTable* DefaultCustomColors();
// The twelve default object colours, entry 7 the system window colour.
void ColorDefaultObjectColors(std::span<int32_t, 12> table);
// Packs red, green and blue bytes as red + green * 256 + blue * 65536.
void ColorFromBytes(ColorRef* color, const uint8_t bytes[3]);
// Unpacks a colour into its red, green and blue bytes.
void BytesFromColor(uint8_t bytes[3], const ColorRef* color);
// The colour the colour menus show as current; null clears it.
void ColorSetMenuChoice(const ColorRef* color);
// After a colour preference change (kind 6, or 7 which first redraws kept
// traces): the current sketch's highlight colour is chosen again.
void ApplyHighlightColor(int32_t kind);
