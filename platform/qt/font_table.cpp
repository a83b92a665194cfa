// The installed-font table on Qt's font database. The table holds entry 0
// (the default font) and the sorted families; the counter of sorted entries is
// the table's size less one. Qt enumerates each family once with its regular
// style, in place of the four enumerations by character set.
#include "platform/qt/font_table.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/base/alert.h"
#include "core/files/preferences.h"
#include "core/interaction/preference_panes.h"
#include "core/text/font_lookup.h"
#include "platform/qt/code_page.h"
#include "platform/qt/platform_init.h"

// Collects the installed font families into gFontTable and turns text styles into Qt fonts through
// it. BuildFontTable resets the table, inserts the families in order and lets ChooseEntryZero
// settle entry 0; ChooseStartupFonts, run afterwards, finds that default among the sorted entries
// and picks the symbol font. Lookups mix zero-based entry indexes with one-based font numbers, so
// check which of the two a value is. For drawing, FontLogFont turns a TextStyle into a LogFont and
// FontFromLogFont makes the QFont.
std::vector<FontEntry> gFontTable;
int32_t gSymbolFontNumber = 0;
char gSymbolFontName[kFaceSize] = "DejaVu Sans";
int32_t gDefaultFontIndex = 0;
int32_t gFontScreenDpi = 96;

namespace {

// The faces that become entry 0 while the table is built.
struct DefaultChoice {
    std::string preferred;
    std::string fallback;
};
DefaultChoice gDefaultChoice;

// The Windows default, matched through the platform's substitutes (a metric
// alias such as Liberation Sans for Arial where one is installed).
constexpr const char* kPreferredFace = "Arial";

constexpr uint16_t kCloserBits[] = {kFontSymbol, kFontFixedPitch, kFontScript, kFontRoman, kFontItalic};
constexpr uint16_t kWeightBits = kFontLight | kFontBold;

void CopyFace(char* out, std::string_view face)
{
    const size_t n = std::min(face.size(), kFaceSize - 1);
    std::memcpy(out, face.data(), n);
    out[n] = '\0';
}

// Font number n is entry n - 1; a number outside 1..size gives entry 0, so a style with a stale
// number draws in the default font. The table must not be empty, which FontLogFont checks first.
const FontEntry& EntryOfNumber(int32_t number)
{
    const bool inTable = number >= 1 && number <= static_cast<int32_t>(gFontTable.size());
    return gFontTable[inTable ? static_cast<size_t>(number - 1) : 0];
}

// With preferred "Arial" and fallback "Noto Sans", adding Abel, Noto Sans, Arial and Zilla makes
// entry 0 Abel, then Noto Sans, then Arial, which stays because the second test returns.
void ChooseEntryZero(const FontEntry& entry)
{
    FontEntry& zero = gFontTable[0];
    const std::string_view face = entry.faceName;
    if (face == gDefaultChoice.preferred) {
        zero = entry;
        return;
    }
    if (zero.faceName == gDefaultChoice.preferred)
        return;
    if (face == gDefaultChoice.fallback || zero.faceName[0] == '\0')
        zero = entry;
}

// The regular style of a family: the one of weight 400 and upright, else the first.
QString RegularStyle(const QString& family)
{
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles) {
        if (QFontDatabase::weight(family, style) == QFont::Normal && !QFontDatabase::italic(family, style))
            return style;
    }
    return styles.isEmpty() ? QString() : styles.front();
}

// The installed family Qt gives for a face name; empty without one.
std::string ResolvedFamily(const char* face)
{
    QFont font(QString::fromLatin1(face));
    return CodePageFromQString(QFontInfo(font).family());
}

void AddInstalledFamilies()
{
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        const std::string face = CodePageFromQString(family);
        // An empty face would look like the unfilled entry 0, which ChooseEntryZero recognises by
        // its empty name.
        if (face.empty() || QFontDatabase::isPrivateFamily(family))
            continue;
        const QString style = RegularStyle(family);
        const bool symbol = QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol);
        FontTableAddFamily({.face = face,
                            .charSet = symbol ? kCharSetSymbol : kCharSetAnsi,
                            .pitchAndFamily = FontPitchAndFamily(face, QFontDatabase::isFixedPitch(family, style)),
                            .weight = QFontDatabase::weight(family, style),
                            .italic = QFontDatabase::italic(family, style),
                            .fontType = QFontDatabase::isSmoothlyScalable(family, style) ? kFontTypeTrueType
                                                                                          : kFontTypeRaster});
    }
}

bool Contains(std::string_view face, std::string_view word)
{
    return face.find(word) != std::string_view::npos;
}

}  // namespace

// The family tests exclude one another in this order: 0x12 gives kFontRoman, 0x42 kFontScript,
// 0x31 kFontFixedPitch and 0x22 none of them. Weights 400 and 0 set neither weight bit.
uint16_t FontFlagsOf(uint8_t pitchAndFamily, uint8_t charSet, int32_t weight, bool italic)
{
    uint16_t flags = 0;
    if (pitchAndFamily >= 16 && pitchAndFamily <= 31)
        flags |= kFontRoman;
    else if ((pitchAndFamily >> 4) == 4)
        flags |= kFontScript;
    else if ((pitchAndFamily & 0x0F) == 1)
        flags |= kFontFixedPitch;
    if (charSet == kCharSetSymbol)
        flags |= kFontSymbol;
    if (weight > 0 && weight < 400)
        flags |= kFontLight;
    if (weight > 400)
        flags |= kFontBold;
    if (italic)
        flags |= kFontItalic;
    return flags;
}

// Fixed pitch comes first because Qt reports it, while the rest is guessed from case-sensitive
// words in the name. "DejaVu Serif" gives 0x12, but "MS Sans Serif" also contains Sans and falls
// through to 0x22.
uint8_t FontPitchAndFamily(std::string_view face, bool fixedPitch)
{
    if (fixedPitch)
        return 0x31;
    if (Contains(face, "Script") || Contains(face, "Brush") || Contains(face, "Hand"))
        return 0x42;
    const bool serif = Contains(face, "Serif") && !Contains(face, "Sans");
    if (serif || Contains(face, "Times") || Contains(face, "Roman") || Contains(face, "Georgia"))
        return 0x12;
    return 0x22;
}

// Must run before the first FontTableAddFamily, whose sorted range starts one past entry 0 and so
// needs that entry to exist.
void FontTableReset(uint8_t charSet, std::string_view preferred, std::string_view fallback)
{
    gFontTable.assign(1, FontEntry{});
    gFontTable[0].charSet = charSet;
    gDefaultChoice = {.preferred = std::string(preferred), .fallback = std::string(fallback)};
    gDefaultFontIndex = 0;
    gSymbolFontNumber = 0;
}

void FontTableAddFamily(const FontFamilyInfo& family)
{
    FontEntry entry{};
    CopyFace(entry.faceName, family.face);
    entry.charSet = family.charSet;
    entry.pitchAndFamily = family.pitchAndFamily;
    entry.flags = FontFlagsOf(family.pitchAndFamily, family.charSet, family.weight, family.italic);
    entry.fontType = family.fontType;
    const auto sorted = gFontTable.begin() + 1;
    // Finds the first entry not below the new face, which is either its duplicate or the place to
    // insert. With Arial and Courier at 1 and 2, Bitstream goes in at 2 and Courier moves to 3, so
    // indexes hold only once the last family is in.
    const auto at = std::lower_bound(sorted, gFontTable.end(), entry, [](const FontEntry& a, const FontEntry& b) {
        return std::strcmp(a.faceName, b.faceName) < 0;
    });
    if (at != gFontTable.end() && std::strcmp(at->faceName, entry.faceName) == 0) {
        if (entry.fontType == kFontTypeTrueType && at->fontType != kFontTypeTrueType)
            *at = entry;
    } else {
        gFontTable.insert(at, entry);
    }
    ChooseEntryZero(entry);
}

bool BuildFontTable()
{
    // Qt's font database needs a QGuiApplication; a missing or non-GUI application object makes
    // the cast null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    try {
        FontTableReset(kCharSetAnsi, ResolvedFamily(kPreferredFace),
                       CodePageFromQString(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));
        AddInstalledFamilies();
    } catch (const std::bad_alloc&) {
        return false;
    }
    gFontScreenDpi = PlatformScreenDpi();
    gDefaultFontIndex = 1;
    return true;
}

// Asked when the preferences name a font that cannot draw the symbols.
constexpr StatusCode kAlertSymbolFontInvalid = 140;

bool FontDrawsSymbols(const FontEntry& entry)
{
    return entry.charSet == kCharSetSymbol ||
           QFontDatabase::writingSystems(CodePageToQString(entry.faceName)).contains(QFontDatabase::Greek);
}

bool ChooseStartupFonts()
{
    if (gFontTable.empty())
        return true;
    // Copied, because the loop overwrites entry 0 while still comparing with its name.
    const std::string defaultFace = gFontTable[0].faceName;
    // Zero can mean "not found" for both, since the search starts at entry 1. The preferences'
    // face matches in any case of letters, the program's own only exactly.
    int32_t named = 0;
    int32_t fallback = 0;
    for (size_t i = 1; i < gFontTable.size(); ++i) {
        const FontEntry& entry = gFontTable[i];
        if (gPreferences.symbolFont[0] && strcasecmp(entry.faceName, gPreferences.symbolFont) == 0)
            named = static_cast<int32_t>(i);
        if (std::strcmp(entry.faceName, kSymbolFaceName) == 0 && FontDrawsSymbols(entry))
            fallback = static_cast<int32_t>(i);
        if (entry.faceName == defaultFace) {
            gFontTable[0] = entry;
            gDefaultFontIndex = static_cast<int32_t>(i);
        }
    }
    // An installed preferences' face is taken even if it cannot draw symbols; it is given up only
    // when the question below is accepted and the program's face is there to replace it.
    gSymbolFontNumber = named ? named : fallback;
    if (named && !FontDrawsSymbols(gFontTable[static_cast<size_t>(named)])) {
        if (AskAlert(kAlertSymbolFontInvalid, false, 0)) {
            gSymbolFontNumber = fallback ? fallback : named;
            PrefScheduleRefresh(false);
        }
    } else if (!named && !fallback) {
        PrefScheduleRefresh(true);
    }
    if (gSymbolFontNumber)
        CopyFace(gSymbolFontName, gFontTable[static_cast<size_t>(gSymbolFontNumber)].faceName);
    return true;
}

void FontTableTerm()
{
    // Swapping with an empty vector returns the memory, which clear() would keep as capacity.
    std::vector<FontEntry>().swap(gFontTable);
    gSymbolFontNumber = 0;
    gDefaultFontIndex = 0;
}

// Writes the record that FindFontByNameOrFlags reads: two flag bytes, low byte first, then the
// zero-terminated face. A number of 0 or less reads as 1, and one past the table returns 0 with
// nothing written. A null out asks for the size alone, 10 for "Arial".
int32_t GetFontEntry(uint8_t* out, int32_t number)
{
    if (number <= 0)
        number = 1;
    if (number > static_cast<int32_t>(gFontTable.size()))
        return 0;
    const FontEntry& entry = gFontTable[static_cast<size_t>(number - 1)];
    const size_t length = std::strlen(entry.faceName);
    if (out) {
        out[0] = static_cast<uint8_t>(entry.flags);
        out[1] = static_cast<uint8_t>(entry.flags >> 8);
        std::memcpy(out + 2, entry.faceName, length + 1);
    }
    return static_cast<int32_t>(length) + 5;
}

// The first bit in kCloserBits on which just one of the two agrees with wanted decides. If wanted
// is roman and bold, a plain roman candidate beats a bold best that is not roman, since weight is
// compared last. A tie returns false, so the earlier entry stays.
bool FontFlagsCloser(uint16_t candidate, uint16_t best, uint16_t wanted)
{
    for (uint16_t bit : kCloserBits) {
        const bool candidateAgrees = ((candidate ^ wanted) & bit) == 0;
        const bool bestAgrees = ((best ^ wanted) & bit) == 0;
        if (candidateAgrees != bestAgrees)
            return candidateAgrees;
    }
    return ((best ^ wanted) & kWeightBits) != 0 && ((candidate ^ wanted) & kWeightBits) == 0;
}

// Tries the face, then identical flags, then the closest flags. A null record or an empty table
// leaves font number 1.
void FindFontByNameOrFlags(int16_t* number, const uint8_t* wanted)
{
    *number = 1;
    if (!wanted || gFontTable.empty())
        return;
    const uint16_t flags = static_cast<uint16_t>(wanted[0] | wanted[1] << 8);
    const char* face = reinterpret_cast<const char*>(wanted + 2);
    const size_t count = gFontTable.size();
    // Entry 0 is searched too, so the default face gives number 1 and not that of its sorted copy.
    for (size_t i = 0; i < count; ++i) {
        if (strcasecmp(gFontTable[i].faceName, face) == 0) {
            *number = static_cast<int16_t>(i + 1);
            return;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (gFontTable[i].flags == flags) {
            *number = static_cast<int16_t>(i + 1);
            return;
        }
    }
    size_t best = 0;
    for (size_t i = 1; i < count; ++i) {
        if (FontFlagsCloser(gFontTable[i].flags, gFontTable[best].flags, flags))
            best = i;
    }
    *number = static_cast<int16_t>(best + 1);
}

// Skips entry 0, so a hit is at least 2 and 0 means not installed.
int32_t FindFontByName(const char* name)
{
    for (size_t i = 1; i < gFontTable.size(); ++i) {
        if (strcasecmp(gFontTable[i].faceName, name) == 0)
            return static_cast<int32_t>(i + 1);
    }
    return 0;
}

// Modes 0 and 1 keep the font's own width, returned as 0. Mode 2 takes four fifths and the others
// five quarters, rounded: an average of 10 gives 85 / 10 = 8 or 52 / 4 = 13.
int32_t FontWidthForMode(int32_t mode, int32_t averageWidth)
{
    if (mode == 0 || mode == 1)
        return 0;
    return mode == 2 ? (8 * averageWidth + 5) / 10 : (5 * averageWidth + 2) / 4;
}

void FontLogFont(const TextStyle& style, LogFont* logFont)
{
    *logFont = {};
    const int32_t size = LayScaledSize(style);
    logFont->height = size <= 1 ? -1 : -size;
    logFont->weight = style.weight == 2 ? 700 : 400;
    logFont->italic = style.slant == 2;
    logFont->underline = style.underline == 2;
    if (style.width != 0 && style.width != 1) {
        const QFontMetrics metrics(FontFromLogFont(*logFont));
        logFont->width = FontWidthForMode(style.width, metrics.averageCharWidth());
    }
    // The face then stays empty, and FontFromLogFont keeps Qt's default family.
    if (gFontTable.empty())
        return;
    const FontEntry& entry = EntryOfNumber(style.font);
    std::memcpy(logFont->faceName, entry.faceName, kFaceSize);
    logFont->charSet = entry.charSet;
    logFont->pitchAndFamily = entry.pitchAndFamily;
}

QFont FontFromLogFont(const LogFont& logFont)
{
    QFont font;
    if (logFont.faceName[0])
        font.setFamily(CodePageToQString(logFont.faceName));
    const int family = logFont.pitchAndFamily >> 4;
    font.setStyleHint(family == 3 ? QFont::TypeWriter : family == 1 ? QFont::Serif : QFont::SansSerif);
    font.setPixelSize(std::max(1, std::abs(logFont.height)));
    font.setWeight(logFont.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(logFont.italic != 0);
    font.setUnderline(logFont.underline != 0);
    // Extents add up character by character, as GDI's do without kerning.
    font.setKerning(false);
    if (logFont.width > 0) {
        // Measured before a stretch is set, so the percentage refers to the natural width: 13
        // wanted over 10 natural gives 130. The clamp keeps to the range Qt accepts.
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0)
            font.setStretch(std::clamp(100 * logFont.width / natural, 1, 4000));
    }
    return font;
}

QFont CreateTextStyleFont(const TextStyle& style, LogFont* logFont)
{
    LogFont made;
    FontLogFont(style, &made);
    if (logFont)
        *logFont = made;
    return FontFromLogFont(made);
}

QFont CreateSymbolStyleFont(const TextStyle& style, LogFont* logFont)
{
    TextStyle symbol = style;
    // gSymbolFontNumber is an entry index, hence the plus one; with no symbol font the sum is 1,
    // the default font.
    symbol.font = static_cast<int16_t>(gSymbolFontNumber + 1);
    return CreateTextStyleFont(symbol, logFont);
}

std::vector<FontMenuItem> FontAppendMenuItems()
{
    std::vector<FontMenuItem> items;
    for (size_t i = 1; i < gFontTable.size(); ++i) {
        // Entry 1 gets id 32900 and is font number 2, so an item's font number is its id less
        // 32898. The ids run out after 1000 entries.
        const int32_t id = kFontMenuFirstId + static_cast<int32_t>(i) - 1;
        if (id >= kFontMenuEndId)
            break;
        items.push_back({.id = id, .text = gFontTable[i].faceName});
    }
    return items;
}
