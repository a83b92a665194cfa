// Conversion tables of previous-generation documents: old class, kind and
// construction codes to the current ones, the traced and line-style maps and
// the old colour palette. An entry the old format's known rows do not settle
// has no counterpart: an object that needs it is not recognised.
#pragma once

#include <cstdint>

inline constexpr int32_t kOldClassCount = 16;
inline constexpr int32_t kOldKindCount = 41;
inline constexpr int32_t kOldConstructionCount = 68;
inline constexpr int32_t kOldPaletteCount = 29;
inline constexpr int32_t kOldTracedCount = 4;
inline constexpr int32_t kOldLineStyleCount = 3;

inline constexpr int32_t kOldNoClass = -1;
inline constexpr int32_t kOldNoKind = -1;
inline constexpr int32_t kOldResultKind = 75;   // the construction's result kind applies
inline constexpr int32_t kOldNoRow = 93;        // no construction row of ours
inline constexpr uint32_t kOldNoColor = 0xFFFFFFFF;

// A construction code's row and the rule that puts its parents in our order.
struct OldConstruction {
    int32_t row;
    int32_t parentOrder;  // 0..6
};

extern const int32_t kOldClassTable[kOldClassCount];
extern const int32_t kOldKindTable[kOldKindCount];
extern const OldConstruction kOldConstructionTable[kOldConstructionCount];
extern const int32_t kOldTracedTable[kOldTracedCount];
extern const int32_t kOldLineStyleTable[kOldLineStyleCount];
// 0x00BBGGRR; kOldNoColor for a shade of unknown value.
extern const uint32_t kOldPalette[kOldPaletteCount];
