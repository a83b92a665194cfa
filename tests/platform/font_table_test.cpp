// The installed-font table: its rules on families given one by one (sorting,
// duplicates, the default entry, flags, the lookups a document's font records
// go through), and the table built from the test fonts installed here
// (Liberation and DejaVu), where a document naming a face that is not installed
// gets the closest one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/preferences.h"
#include "core/text/font_lookup.h"
#include "platform/qt/font_table.h"

namespace {

// Checks the global font table, first with made-up families and then with the fonts found on the
// machine. Fill empties the table and adds families in list order, after which entry 0 holds the
// default face and the sorted families start at entry 1. Lookups deal in font numbers, which are
// one above the entry's index, and the helpers turn a wanted face and flags into a record, then a
// number, then a face name. The table is shared by all tests here, so the fixture clears it after
// each one, and the installed-font tests build it anew beforehand.
struct Family {
    const char* face;
    uint8_t pitchAndFamily;
    int32_t weight;
    bool italic;
    int32_t fontType;
    uint8_t charSet;
};

// Order in the list matters, because entry 0 depends on which family arrives first. The reset
// drops the entries of an earlier call, so a test may call this in a loop.
void Fill(const std::vector<Family>& families, const char* preferred = "Arial", const char* fallback = "System")
{
    FontTableReset(kCharSetAnsi, preferred, fallback);
    for (const Family& f : families)
        FontTableAddFamily({.face = f.face, .charSet = f.charSet, .pitchAndFamily = f.pitchAndFamily,
                            .weight = f.weight, .italic = f.italic, .fontType = f.fontType});
}

// Includes entry 0, so the default face appears here twice: once in front and once in its sorted
// place.
std::vector<std::string> Faces()
{
    std::vector<std::string> faces;
    for (const FontEntry& e : gFontTable)
        faces.emplace_back(e.faceName);
    return faces;
}

// Builds a font record as a document holds it: the flags in two bytes, low byte first, then the
// face with its terminating zero. Flags 0 and "Sans" make 2 + 5 = 7 bytes.
std::vector<uint8_t> Wanted(uint16_t flags, const char* face)
{
    std::vector<uint8_t> record = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8)};
    record.insert(record.end(), face, face + std::strlen(face) + 1);
    return record;
}

int16_t Lookup(uint16_t flags, const char* face)
{
    const std::vector<uint8_t> wanted = Wanted(flags, face);
    // No lookup returns -7, so a call that forgot to write its result would show up.
    int16_t number = -7;
    FindFontByNameOrFlags(&number, wanted.data());
    return number;
}

std::string FaceOfNumber(int32_t number)
{
    uint8_t record[64] = {};
    // A size of 0 means there is no such number; the empty string then cannot be mistaken for a
    // face.
    if (GetFontEntry(record, number) == 0)
        return {};
    return reinterpret_cast<const char*>(record + 2);
}

class FontTableTest : public ::testing::Test {
protected:
    // Frees the global table so that a later test cannot find this one's families.
    void TearDown() override { FontTableTerm(); }
};

TEST_F(FontTableTest, FamiliesAreSortedByByteOrderAndKeptOnce)
{
    Fill({{"alpha", 0x22, 400, false, 4, 0},
          {"Zeta", 0x22, 400, false, 4, 0},
          {"Beta", 0x22, 400, false, 1, 0},
          {"Beta", 0x12, 400, false, 4, 0},   // TrueType replaces the raster one
          {"alpha", 0x12, 400, false, 1, 0},  // a raster one never replaces
          {"Mid", 0x22, 400, false, 4, 0}});
    std::vector<std::string> faces = Faces();
    // Six families with two repeated names leave four, plus entry 0. In byte order capitals come
    // before small letters, which puts "Zeta" ahead of "alpha".
    ASSERT_EQ(faces.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(faces.begin() + 1, faces.end()),
              (std::vector<std::string>{"Beta", "Mid", "Zeta", "alpha"}));
    // The pitch value tells which of the two families named "Beta" was kept: 0x12 came with the
    // TrueType one, although it arrived second.
    EXPECT_EQ(gFontTable[1].pitchAndFamily, 0x12);
    EXPECT_EQ(gFontTable[1].fontType, kFontTypeTrueType);
    EXPECT_EQ(gFontTable[4].pitchAndFamily, 0x22);
    EXPECT_EQ(faces[0], "alpha");  // the first family until a preferred one comes
}

TEST_F(FontTableTest, EntryZeroTakesThePreferredFaceElseTheFallbackElseTheFirst)
{
    struct Case {
        std::vector<Family> families;
        const char* entryZero;
    };
    // Entry 0 follows arrival, not sorting: "Gamma" wins the first case although "Delta" sorts
    // before it. A fallback replaces the first family, and the preferred face replaces either.
    const Case cases[] = {
        {{{"Gamma", 0x22, 400, false, 4, 0}, {"Delta", 0x22, 400, false, 4, 0}}, "Gamma"},
        {{{"Gamma", 0x22, 400, false, 4, 0}, {"System", 0x22, 400, false, 4, 0}}, "System"},
        {{{"Arial", 0x22, 400, false, 4, 0}, {"System", 0x22, 400, false, 4, 0}}, "Arial"},  // kept over System
        {{{"System", 0x22, 400, false, 4, 0}, {"Arial", 0x22, 400, false, 4, 0}, {"Omega", 0x22, 400, false, 4, 0}},
         "Arial"},
    };
    for (const Case& c : cases) {
        Fill(c.families);
        EXPECT_STREQ(gFontTable[0].faceName, c.entryZero);
    }
}

TEST_F(FontTableTest, FlagsFollowPitchFamilyCharSetWeightAndSlant)
{
    struct Case {
        uint8_t pitchAndFamily;
        uint8_t charSet;
        int32_t weight;
        bool italic;
        uint16_t flags;
    };
    // The low bits of the first value are the pitch (1 fixed, 2 variable) and the high four bits
    // the family, as in Windows: 0x11 is roman and fixed, yet yields the roman flag alone.
    // Character set 2 is the symbol set.
    const Case cases[] = {
        {0x22, 0, 400, false, 0},
        {0x12, 0, 400, false, kFontRoman},
        {0x11, 0, 400, false, kFontRoman},  // roman is tested before fixed pitch
        {0x42, 0, 400, false, kFontScript},
        {0x31, 0, 400, false, kFontFixedPitch},
        {0x22, 2, 400, false, kFontSymbol},
        {0x22, 0, 300, false, kFontLight},
        {0x22, 0, 0, false, 0},  // weight unknown: neither light nor bold
        {0x22, 0, 700, true, kFontBold | kFontItalic},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontFlagsOf(c.pitchAndFamily, c.charSet, c.weight, c.italic), c.flags) << int(c.pitchAndFamily);
}

TEST_F(FontTableTest, FontEntryRecordsAndTheirBounds)
{
    // "Arial" is preferred, so the entries are Arial, Arial, Serifa, and number 3 means entry 2.
    Fill({{"Serifa", 0x12, 400, false, 4, 0}, {"Arial", 0x22, 700, false, 4, 0}});
    uint8_t record[40] = {};
    // The size returned is the face's length plus 5, so 10 for "Arial" and 11 for "Serifa".
    EXPECT_EQ(GetFontEntry(record, 0), 5 + 5);  // number 0 is number 1: entry 0, "Arial"
    EXPECT_EQ(record[0], kFontBold);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 2), "Arial");
    // A null buffer asks for the size only.
    EXPECT_EQ(GetFontEntry(nullptr, 3), 6 + 5);
    EXPECT_EQ(FaceOfNumber(3), "Serifa");
    // Three entries give numbers up to 3, so 4 is the first one out of range.
    EXPECT_EQ(GetFontEntry(record, 4), 0);
}

TEST_F(FontTableTest, LookupsByNameThenExactFlagsThenClosestFlags)
{
    Fill({{"Mono", 0x31, 400, false, 4, 0},
          {"Roman", 0x12, 400, false, 4, 0},
          {"RomanItalic", 0x12, 400, true, 4, 0},
          {"Sans", 0x22, 400, false, 4, 0},
          {"Signs", 0x22, 400, false, 4, 2},
          {"SignsMono", 0x31, 400, false, 4, 2}});
    // Entries: 0 Mono (first), 1 Mono, 2 Roman, 3 RomanItalic, 4 Sans, 5 Signs, 6 SignsMono.
    struct Case {
        uint16_t flags;
        const char* face;
        const char* found;
    };
    // The name is tried before the flags: "roman" with flags 0 finds Roman, although Sans is the
    // one whose flags are 0.
    const Case cases[] = {
        {0, "roman", "Roman"},                          // the name, any letter case
        {kFontSymbol, "Symbol", "Signs"},               // exact flags
        {kFontRoman | kFontItalic, "Times", "RomanItalic"},
        {kFontSymbol | kFontItalic, "Symbol", "Signs"},  // the symbol bit first, then the next bits
        {kFontSymbol | kFontRoman, "Symbol", "Signs"},   // fixed pitch decides before roman
        {kFontRoman | kFontBold, "Bodoni", "Roman"},
        {kFontScript, "Brush", "Sans"},  // no script face: the first to agree on the later bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaceOfNumber(Lookup(c.flags, c.face)), c.found) << c.face << " " << c.flags;
    int16_t number = -1;
    FindFontByNameOrFlags(&number, nullptr);
    // Without a record the answer is number 1, the default entry.
    EXPECT_EQ(number, 1);
    // Sans is entry 4, hence number 5. This search reports a miss as 0, unlike the lookup above,
    // which always settles on some number.
    EXPECT_EQ(FindFontByName("SANS"), 5);
    EXPECT_EQ(FindFontByName("Nothing"), 0);
}

TEST_F(FontTableTest, LookupsOnAnEmptyTableGiveTheDefaultNumber)
{
    // TearDown calls this again, so it has to work on a table that is already empty.
    FontTableTerm();
    // Number 1 comes back even though no entry stands behind it; a caller still has to check the
    // size from GetFontEntry.
    EXPECT_EQ(Lookup(kFontRoman, "Times"), 1);
    EXPECT_EQ(GetFontEntry(nullptr, 1), 0);
    EXPECT_EQ(FindFontByName("Times"), 0);
}

TEST_F(FontTableTest, CloserFlagsTakeTheBitsInOrderThenTheWeight)
{
    struct Case {
        uint16_t candidate, best, wanted;
        bool closer;
    };
    // A candidate must be strictly better. The last case is a tie, with neither font italic, and
    // counts as not closer, so the earlier font stays.
    const Case cases[] = {
        {kFontSymbol, 0, kFontSymbol, true},
        {kFontItalic, kFontSymbol, kFontSymbol | kFontItalic, false},  // the symbol bit weighs more
        {kFontRoman, kFontFixedPitch, kFontRoman, true},
        {kFontBold, 0, kFontBold, true},
        {kFontLight, 0, kFontBold, false},
        {0, 0, kFontItalic, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontFlagsCloser(c.candidate, c.best, c.wanted), c.closer) << c.candidate << " " << c.best;
}

TEST_F(FontTableTest, LogFontsFromStyles)
{
    Fill({{"Arial", 0x22, 400, false, 4, 0}, {"Serifa", 0x12, 400, false, 4, 0}});
    struct Case {
        int16_t font, size, weight, slant, underline;
        int32_t height, lfWeight;
        uint8_t italic, underlined;
        const char* face;
    };
    // Only the value 2 switches bold, italic or underline on; 0 and 1 both leave them off. Size 0
    // still gives a height of -1, since height 0 would mean a default size to Windows-style font
    // code. The negative sign asks for character height, not cell height.
    const Case cases[] = {
        {3, 12, 0, 0, 0, -12, 400, 0, 0, "Serifa"},
        {1, 1, 2, 2, 2, -1, 700, 1, 1, "Arial"},
        {0, 0, 1, 1, 1, -1, 400, 0, 0, "Arial"},  // number 0 uses entry 0
        {4, 20, 0, 0, 0, -20, 400, 0, 0, "Arial"},  // beyond the table too
    };
    for (const Case& c : cases) {
        TextStyle style{};
        style.font = c.font;
        style.size = c.size;
        style.weight = c.weight;
        style.slant = c.slant;
        style.underline = c.underline;
        LogFont logFont;
        FontLogFont(style, &logFont);
        EXPECT_EQ(logFont.height, c.height);
        EXPECT_EQ(logFont.weight, c.lfWeight);
        EXPECT_EQ(logFont.italic, c.italic);
        EXPECT_EQ(logFont.underline, c.underlined);
        EXPECT_STREQ(logFont.faceName, c.face);
        // Width 0 leaves the face its natural width.
        EXPECT_EQ(logFont.width, 0);
    }
}

TEST_F(FontTableTest, WidthModes)
{
    EXPECT_EQ(FontWidthForMode(0, 7), 0);
    EXPECT_EQ(FontWidthForMode(1, 7), 0);
    // Starting from 7, mode 2 narrows to 6 and mode 3 widens to 9; modes 0 and 1 return 0, which
    // asks for no particular width.
    EXPECT_EQ(FontWidthForMode(2, 7), 6);
    EXPECT_EQ(FontWidthForMode(3, 7), 9);
}

TEST_F(FontTableTest, MenuItemsStopBelowTheLastId)
{
    FontTableReset(kCharSetAnsi, "Arial", "System");
    for (int i = 0; i < 1500; ++i) {
        char face[16];
        // Four digits with leading zeros make byte order equal to number order, so the sorted
        // table runs Face0000, Face0001 and so on.
        std::snprintf(face, sizeof face, "Face%04d", i);
        FontTableAddFamily({.face = face, .charSet = 0, .pitchAndFamily = 0x22, .weight = 400, .italic = false,
                            .fontType = 4});
    }
    ASSERT_EQ(gFontTable.size(), 1501u);
    const std::vector<FontMenuItem> items = FontAppendMenuItems();
    // The table holds more families than there are menu ids, so the list stops after 1000 items,
    // with 33899 as the last id used.
    ASSERT_EQ(items.size(), 1000u);
    EXPECT_EQ(items.front().id, kFontMenuFirstId);
    EXPECT_EQ(items.front().text, "Face0000");
    EXPECT_EQ(items.back().id, 33899);
}

TEST_F(FontTableTest, LongFaceNamesAreCut)
{
    Fill({{"An Extremely Long Family Name That Goes On", 0x22, 400, false, 4, 0}});
    // One place of the fixed-size name is kept for the terminating zero.
    EXPECT_EQ(std::strlen(gFontTable[1].faceName), kFaceSize - 1);
}

// The table of this machine's fonts: the tests install Liberation and DejaVu.
class InstalledFontTest : public FontTableTest {
protected:
    // When the table cannot be built the test body is skipped, so the lookups never run on an
    // empty table.
    void SetUp() override { ASSERT_TRUE(BuildFontTable()); }
};

TEST_F(InstalledFontTest, TheTestFontsAreListedWithTheirFlags)
{
    struct Case {
        const char* face;
        uint16_t flags;
    };
    const Case cases[] = {
        {"Liberation Sans", 0},
        {"Liberation Serif", kFontRoman},
        {"Liberation Mono", kFontFixedPitch},
        {"DejaVu Sans", 0},
    };
    for (const Case& c : cases) {
        const int32_t number = FindFontByName(c.face);
        // Liberation Sans is in entry 0 as well, so a number above 1 shows that the search reports
        // the sorted entry and not the default one.
        ASSERT_GT(number, 1) << c.face;
        EXPECT_EQ(gFontTable[static_cast<size_t>(number - 1)].flags, c.flags) << c.face;
        EXPECT_EQ(gFontTable[static_cast<size_t>(number - 1)].fontType, kFontTypeTrueType);
    }
    // Starts at 2 because entry 0 is outside the sorted part; the strict comparison also rules out
    // a face listed twice.
    for (size_t i = 2; i < gFontTable.size(); ++i)
        EXPECT_LT(std::strcmp(gFontTable[i - 1].faceName, gFontTable[i].faceName), 0);
}

TEST_F(InstalledFontTest, ADocumentNamingArialGetsLiberationSans)
{
    EXPECT_STREQ(gFontTable[0].faceName, "Liberation Sans");
    ASSERT_TRUE(ChooseStartupFonts());
    EXPECT_STREQ(gFontTable[0].faceName, "Liberation Sans");
    // This variable is an index, so it is one below the number the search returns.
    EXPECT_EQ(gDefaultFontIndex, FindFontByName("Liberation Sans") - 1);
    // A Windows document's record: Arial, variable pitch, Swiss, regular.
    const int16_t number = Lookup(0, "Arial");
    // DejaVu Sans has the same flags and sorts earlier, so sorted order alone would not give this
    // answer.
    EXPECT_EQ(FaceOfNumber(number), "Liberation Sans");
    const int16_t roman = Lookup(kFontRoman, "Times New Roman");
    EXPECT_EQ(gFontTable[static_cast<size_t>(roman - 1)].flags, kFontRoman);
    EXPECT_EQ(FaceOfNumber(Lookup(0, "liberation serif")), "Liberation Serif");
}

TEST_F(InstalledFontTest, TheMathSymbolFontIsThePreferencesFaceElseTheProgramsOwn)
{
    struct Case {
        const char* preference;
        const char* chosen;
    };
    const Case cases[] = {
        {"Symbol", "DejaVu Sans"},  // not installed here
        {"liberation serif", "Liberation Serif"},
        {"", "DejaVu Sans"},
    };
    // The loop overwrites a global setting, which is copied here and put back after the last case.
    const Preferences saved = gPreferences;
    for (const Case& c : cases) {
        std::snprintf(gPreferences.symbolFont, sizeof gPreferences.symbolFont, "%s", c.preference);
        ChooseStartupFonts();
        ASSERT_GT(gSymbolFontNumber, 0) << c.preference;
        // Used as an index directly, without subtracting 1 as for the font numbers elsewhere.
        EXPECT_STREQ(gFontTable[static_cast<size_t>(gSymbolFontNumber)].faceName, c.chosen);
        // The name stored is the table's spelling: "liberation serif" in the preferences ends up
        // as "Liberation Serif".
        EXPECT_STREQ(gSymbolFontName, c.chosen);
        TextStyle style{};
        style.size = 14;
        LogFont logFont;
        const QFont font = CreateSymbolStyleFont(style, &logFont);
        EXPECT_STREQ(logFont.faceName, c.chosen);
        EXPECT_EQ(font.pixelSize(), 14);
    }
    gPreferences = saved;
}

TEST_F(InstalledFontTest, StyleFontsAreTheTableFaces)
{
    TextStyle style{};
    style.font = static_cast<int16_t>(FindFontByName("Liberation Mono"));
    style.size = 16;
    style.weight = 2;
    style.width = 2;
    LogFont logFont;
    const QFont font = CreateTextStyleFont(style, &logFont);
    EXPECT_EQ(font.family(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_TRUE(font.bold());
    EXPECT_GT(logFont.width, 0);
    // Qt's 100 means unstretched, so width mode 2 has to arrive in the QFont as well as in the
    // LogFont.
    EXPECT_LT(font.stretch(), 100);  // narrow
}

}  // namespace
