// The installed-font table: every font family of the machine once, built at
// start-up and never rebuilt. Entry 0 is the default font and the others are
// sorted by face name in byte order; font number n is entry n - 1. Documents
// name fonts by face and flags only (core/text/font_lookup.h), never by file:
// a face that is not installed falls back to the closest flags.
//
// Families come from Qt's font database (fontconfig). Face names are the
// families' own, cut to 31 bytes; the pitch-and-family byte follows the
// Windows values (low nibble 1 fixed, 2 variable; high nibble 0x10 roman,
// 0x20 swiss, 0x30 modern, 0x40 script), the family guessed from the name
// where the font database does not tell it.
#pragma once

#include <QFont>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/styles.h"

inline constexpr size_t kFaceSize = 32;
inline constexpr int32_t kFontTypeTrueType = 4;
inline constexpr int32_t kFontTypeRaster = 1;
inline constexpr uint8_t kCharSetAnsi = 0;
inline constexpr uint8_t kCharSetSymbol = 2;
// Text menu items: ids from 32900, below 33900.
inline constexpr int32_t kFontMenuFirstId = 32900;
inline constexpr int32_t kFontMenuEndId = 33900;

struct FontEntry {
    char faceName[kFaceSize];
    uint8_t charSet;
    uint8_t pitchAndFamily;
    uint16_t flags;
    int32_t fontType;
};
static_assert(sizeof(FontEntry) == 40);

// What the enumeration reports of one family.
struct FontFamilyInfo {
    std::string_view face;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    int32_t weight;  // 100..900, 400 regular
    bool italic;
    int32_t fontType;
};

// A font as the drawing asks for it (the fields of a LOGFONT that matter).
struct LogFont {
    int32_t height;  // negative: character height in pixels
    int32_t width;   // 0: the font's own
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    char faceName[kFaceSize];
};

extern std::vector<FontEntry> gFontTable;
extern int32_t gSymbolFontNumber;  // entry index of the math symbol font, 0 none
extern char gSymbolFontName[kFaceSize];
extern int32_t gDefaultFontIndex;
extern int32_t gFontScreenDpi;

// The program's own math symbol face: symbol codes are drawn as Unicode
// characters, so a font with wide coverage serves.
inline constexpr const char* kSymbolFaceName = "DejaVu Sans";
// Whether the family can be the math symbol font: one of the symbol character
// set, or, since symbols are drawn as Unicode characters, one that writes Greek.
bool FontDrawsSymbols(const FontEntry& entry);

uint16_t FontFlagsOf(uint8_t pitchAndFamily, uint8_t charSet, int32_t weight, bool italic);
// The Windows pitch-and-family byte of a family.
uint8_t FontPitchAndFamily(std::string_view face, bool fixedPitch);

// Empties the table to a zeroed entry 0 of the character set. preferred is the
// face that becomes entry 0 whenever it is enumerated, fallback the one that
// does unless entry 0 holds the preferred one; until then the first family.
void FontTableReset(uint8_t charSet, std::string_view preferred, std::string_view fallback);
// One enumerated family: inserted at its place by byte order, or replacing an
// entry of the same face only when it is TrueType and the old one is not.
void FontTableAddFamily(const FontFamilyInfo& family);

// Builds the table from the installed families; false when memory ran out.
bool BuildFontTable();
// The default font (entry 0's face found again among the sorted entries) and
// the math symbol font: the preferences' face when installed, else the
// program's, else none. A preferences' face that cannot draw the symbols asks
// whether to choose another (Yes takes the program's and opens the
// Preferences); with no symbol font at all the Preferences open with an alert
// once a sketch is in front. Always true.
bool ChooseStartupFonts();
void FontTableTerm();

// True when candidate matches wanted better than best.
bool FontFlagsCloser(uint16_t candidate, uint16_t best, uint16_t wanted);

// Width of a font of width mode (T field) for an average character width.
int32_t FontWidthForMode(int32_t mode, int32_t averageWidth);
void FontLogFont(const TextStyle& style, LogFont* logFont);
QFont FontFromLogFont(const LogFont& logFont);
QFont CreateTextStyleFont(const TextStyle& style, LogFont* logFont = nullptr);
QFont CreateSymbolStyleFont(const TextStyle& style, LogFont* logFont = nullptr);

// The Text menu: the faces of entries 1 on, one item each with its id; ids stop
// below kFontMenuEndId.
struct FontMenuItem {
    int32_t id;
    std::string text;
};
std::vector<FontMenuItem> FontAppendMenuItems();
