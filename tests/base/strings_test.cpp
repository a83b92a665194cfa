/*
 * Checks the built-in string tables: how many entries each numbered list holds, what text sits at
 * the positions other code asks for, and how lookups behave outside the tables. Two routes reach
 * the text. ListString returns a view, while GetListString and GetListString256 copy into a
 * caller's buffer. Some tests also walk gStringLists directly, because a lookup that turns bad
 * positions into empty text would hide a null entry or a wrong count.
 */
#include "core/base/strings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StringsTest, DirectoryHasEveryListWithItsCount)
{
    // Ordered by list number, 0 to 23. The loop below also demands that each list's number equals
    // its index, so a list inserted in the middle shifts all later counts here.
    const uint32_t counts[] = {222, 196, 20, 48, 112, 11, 30, 20, 28, 136, 19, 106,
                               16,  127, 58, 11, 41,  84, 23, 5,  16, 48, 18,  4};
    for (uint32_t i = 0; i < kStringListCount; ++i) {
        EXPECT_EQ(gStringLists[i].number, i);
        EXPECT_EQ(gStringLists[i].count, counts[i]) << "list " << i;
    }
}

TEST(StringsTest, EntriesPastTheCountReadEmpty)
{
    // Positions beyond a list's end, and list 24, one past the last list number 23, must give
    // empty text instead of reading outside the tables.
    EXPECT_EQ(ListString(kListAlerts, 6), "Error");
    EXPECT_EQ(ListString(kListAlerts, 129), "This sketch contains no printable objects.");
    EXPECT_EQ(ListString(kListAlerts, 131).substr(0, 19), "This link opens a f");
    EXPECT_EQ(ListString(kListAlerts, 132), "Open Link");
    EXPECT_EQ(ListString(kListAlerts, 134), "The link address is too long.");
    EXPECT_EQ(ListString(kListAlerts, 136), "");
    EXPECT_EQ(ListString(kListHelpFolder, 0xFFFF), "");
    EXPECT_EQ(ListString(24, 0), "");
    char buffer[256];
    // The fill proves that the call itself writes the terminator; a buffer left alone would not
    // read as empty.
    std::memset(buffer, 'x', sizeof buffer);
    GetListString256(kListAlerts, 500, buffer);
    EXPECT_STREQ(buffer, "");
}

TEST(StringsTest, EntriesWithoutTextAreEmptyNotNull)
{
    for (const StringList& list : gStringLists)
        for (uint32_t i = 0; i < list.count; ++i)
            ASSERT_NE(list.entries[i], nullptr) << list.number << ":" << i;
    EXPECT_EQ(ListString(kListHelpTopics, 0), "");
}

TEST(StringsTest, EntriesSitWhereTheirReadersLook)
{
    struct Case {
        uint16_t list;
        uint16_t entry;
        const char* text;
    };
    // Readers find these texts by number, so moving an entry breaks them without a compile error.
    // The first two positions are written 3 * n - 3, three entries for each n counted from 1: 14
    // gives entry 39 and 47 gives 138.
    const Case cases[] = {
        {kListKindNames, 3 * 14 - 3, "Segment"},
        {kListKindNames, 3 * 47 - 3, "Triangle"},
        {kListKindNames, 150, "Iteration Rule"},
        {kListKindNames, 183, "Parameter"},
        {kListKindNames, 184, "Parameters"},
        {kListKindNames, 221, "a Perimetered Interior"},
        {kListMenuTexts, 50, "&Undo ^A^B ^C"},
        {kListMenuTexts, 169, "&Paste"},
        {kListMenuTexts, 195, "R&emove Table Data..."},
        {kListInterfaceWords, 7, "Untitled %d"},
        {kListInterfaceWords, 33, "&Add New Map\tCtrl+A"},
        {kListInterfaceWords, 47, "Fi&nal Iteration Only"},
        {kListMeasureTemplates, 29, "<%2x+0>"},
        {kListUnitWords, 12, "\xB0"},
        {kListUndoVerbs, 27, "Change"},
        {kListAlerts, 124, "Step-By-Step Warning"},
        {kListLabelAlphabets, 18, "#%d"},
        {kListAbsenceReasons, 5, " It does not currently exist because its parents do not intersect."},
        {kListScriptTemplates, 118, "^A Script"},
        {kListCalculator, 26, "0123456789.()pe"},
        {kListCalculator, 29, "+-*/^-"},
        {kListCalculator, 57, "e"},
        {kListToolPrompts, 10, "...on %s."},
        {kListPointerHints, 40, "Drag to rescale coordinate system"},
        {kListMotionWords, 83, "Automatically Match Marked Coordinate System"},
        {kListButtonNames, 20, "SHOW"},
        {kListProgressCaptions, 4, "Preparing Custom Tools..."},
        {kListSymbolNames, 15, "?"},
        {kListHelpTopics, 47, "help://hUnsupportedObjs.htm"},
        {kListHelpFolder, 3, "Planimond Help/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListString(c.list, c.entry), c.text) << c.list << ":" << c.entry;
}

TEST(StringsTest, KeyboardEquivalentsByCommandCode)
{
    std::string_view keys = ListString(kListInterfaceWords, 0);
    // Each character's index is a command code, so 121 characters cover codes 0 to 120. The size
    // is asserted first because the indexing below would be undefined on a shorter view.
    ASSERT_EQ(keys.size(), 121u);
    EXPECT_EQ(keys[1], 'M');
    EXPECT_EQ(keys[0], ' ');
    EXPECT_EQ(keys[26], '`');
    EXPECT_EQ(keys[100], '8');
    EXPECT_EQ(keys[108], 'p');
    EXPECT_EQ(keys[120], '-');
}

TEST(StringsTest, GetListStringCutsAndTerminates)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The capacity includes the terminator: "Motion" needs 7 of the 8 bytes, the longer entry 7 is
    // cut to seven characters, and a capacity of 1 leaves room for the terminator alone.
    GetListString(kListAlerts, 8, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Motion");
    GetListString(kListAlerts, 7, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "That op");
    GetListString(kListAlerts, 7, buffer, 1);
    EXPECT_STREQ(buffer, "");
}

TEST(StringsTest, EntriesFitCoreBuffers)
{
    // Strictly below 256, so that the text and its terminator fit a 256-byte buffer.
    for (const StringList& list : gStringLists)
        for (uint32_t i = 0; i < list.count; ++i)
            EXPECT_LT(std::strlen(list.entries[i]), 256u) << list.number << ":" << i;
}

}  // namespace
