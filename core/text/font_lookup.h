// The installed-font table as the core sees it. Fonts are numbered from 1;
// number 1 is the default font. The platform layer builds the table and
// defines these calls; documents name fonts by face and flags only.
#pragma once

#include <cstdint>

// FontFlags bits of a stored font record.
enum : uint16_t {
    kFontRoman = 0x01,
    kFontScript = 0x02,
    kFontFixedPitch = 0x04,
    kFontSymbol = 0x08,
    kFontLight = 0x10,
    kFontBold = 0x20,
    kFontItalic = 0x40,
};

// Copies {u16 flags, face name with its NUL} of font number (1 when 0 or
// less) into out when out is given; returns the face length + 5, or 0 when
// the number is beyond the table.
int32_t GetFontEntry(uint8_t* out, int32_t number);

// wanted is {u16 flags, face name}: the first font of that face (letter case
// ignored), else of exactly those flags, else of the closest flags; 1 when
// wanted is null or the table is empty.
void FindFontByNameOrFlags(int16_t* number, const uint8_t* wanted);

// The font of that face (letter case ignored), 0 when none.
int32_t FindFontByName(const char* name);
