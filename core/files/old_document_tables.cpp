#include "core/files/old_document_tables.h"

#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/kind_table.h"

constexpr int32_t kOldClassTable[kOldClassCount] = {
    kClassText,          // 0
    kClassPoint,         // 1
    kClassStraight,      // 2
    kClassCircle,        // 3
    kClassDataTable,     // 4
    kClassPolygon,       // 5 polygon interior
    kOldNoClass,         // 6
    kClassButton,        // 7
    kOldNoClass,         // 8
    kOldNoClass,         // 9
    kClassArc,           // 10
    kClassArcInterior,   // 11
    kClassCoordSystem,   // 12
    kClassAxis,          // 13
    kClassCurve,         // 14 locus
    kClassCurve,         // 15 locus
};

// Only the codes whose kind is known: a point, a midpoint, a table, a button,
// a measurement and a locus.
constexpr int32_t kOldKindTable[kOldKindCount] = {
    kOldNoKind, kOldNoKind, kOldNoKind, 4,          kOldNoKind, kOldNoKind, kOldNoKind, 11,         // 0..7
    kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, // 8..15
    kOldNoKind, kOldNoKind, 66,         20,         kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, // 16..23
    kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, 18,         kOldNoKind, kOldNoKind, // 24..31
    kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, kOldNoKind, // 32..39
    38,                                                                                             // 40
};

inline constexpr OldConstruction kNoRow = {kOldNoRow, 0};

// Coordinate systems (50, 51, 55, 56) are rebuilt by their block; axes and
// measurements take their row from their blocks too.
constexpr OldConstruction kOldConstructionTable[kOldConstructionCount] = {
    {0, 0},   // 0 free
    {1, 0},   // 1 midpoint
    {2, 1},   // 2 segment, parents reversed
    {38, 0},  // 3 reflection
    {9, 0},   // 4 intersection of two straight objects
    kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow,  // 5..15
    kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow,  // 16..26
    kNoRow,   // 27
    {66, 1},  // 28 action button, parents reversed
    kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow,  // 29..39
    kNoRow, kNoRow,  // 40, 41
    {29, 3},  // 42 translation by measured distance at a marked angle
    kNoRow, kNoRow, kNoRow,  // 43..45
    {24, 2},  // 46 translation by measured horizontal and vertical amounts
    kNoRow, kNoRow, kNoRow,  // 47..49
    {65, 0},  // 50 coordinate system
    {65, 0},  // 51 coordinate system
    kNoRow, kNoRow, kNoRow,  // 52..54
    {65, 0},  // 55 coordinate system
    {65, 0},  // 56 coordinate system
    kNoRow, kNoRow,  // 57, 58
    {73, 6},  // 59 plotted point from two values, rectangular
    {74, 6},  // 60 plotted point from two values, polar
    kNoRow, kNoRow,  // 61, 62
    {39, 5},  // 63 locus
    kNoRow, kNoRow,  // 64, 65
    {71, 0},  // 66 plotted point at stored rectangular coordinates
    {72, 0},  // 67 plotted point at stored polar coordinates
};

constexpr int32_t kOldTracedTable[kOldTracedCount] = {0, 1, 0, 1};
constexpr int32_t kOldLineStyleTable[kOldLineStyleCount] = {1, 2, 0};

// Black, three greys, six groups of four shades (red, magenta, blue, cyan,
// green, yellow) and white; only black and white have a known value.
constexpr uint32_t kOldPalette[kOldPaletteCount] = {
    0x000000,    kOldNoColor, kOldNoColor, kOldNoColor,  // 0..3 black and greys
    kOldNoColor, kOldNoColor, kOldNoColor, kOldNoColor,  // 4..7
    kOldNoColor, kOldNoColor, kOldNoColor, kOldNoColor,  // 8..11
    kOldNoColor, kOldNoColor, kOldNoColor, kOldNoColor,  // 12..15
    kOldNoColor, kOldNoColor, kOldNoColor, kOldNoColor,  // 16..19
    kOldNoColor, kOldNoColor, kOldNoColor, kOldNoColor,  // 20..23
    kOldNoColor, kOldNoColor, kOldNoColor, kOldNoColor,  // 24..27
    0xFFFFFF,                                            // 28 white
};

// The last rows of each table stand where their codes say.
static_assert(kOldClassTable[15] == kClassCurve && kOldKindTable[40] == 38);
static_assert(kOldConstructionTable[63].row == 39 && kOldConstructionTable[67].row == 72);
static_assert(kOldPalette[kOldPaletteCount - 1] == 0xFFFFFF);
static_assert(kOldNoRow == kConstructionCount && kOldResultKind == kKindCount);

static constexpr bool OldTablesFit()
{
    for (int32_t c : kOldClassTable)
        if (c != kOldNoClass && (c < 0 || c >= kClassCount))
            return false;
    for (int32_t k : kOldKindTable)
        if (k != kOldNoKind && k != kOldResultKind && (k < 0 || k >= kKindCount))
            return false;
    for (const OldConstruction& c : kOldConstructionTable)
        if (c.row < 0 || c.row > kOldNoRow || c.parentOrder < 0 || c.parentOrder > 6)
            return false;
    return true;
}
static_assert(OldTablesFit());
