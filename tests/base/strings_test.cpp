#include "core/base/strings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StringsTest, DirectoryHasEveryListWithItsCount)
{
    const uint32_t counts[] = {222, 196, 20, 48, 112, 11, 30, 20, 28, 130, 19, 106,
                               16,  127, 58, 11, 41,  84, 23, 5,  16, 48, 18,  4};
    for (uint32_t i = 0; i < kStringListCount; ++i) {
        EXPECT_EQ(gStringLists[i].number, i);
        EXPECT_EQ(gStringLists[i].count, counts[i]) << "list " << i;
    }
}

TEST(StringsTest, EntriesPastTheCountReadEmpty)
{
    EXPECT_EQ(ListString(kListAlerts, 6), "Error");
    EXPECT_EQ(ListString(kListAlerts, 129), "This sketch contains no printable objects.");
    EXPECT_EQ(ListString(kListAlerts, 130), "");
    EXPECT_EQ(ListString(kListHelpFolder, 0xFFFF), "");
    EXPECT_EQ(ListString(24, 0), "");
    char buffer[256];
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

TEST(StringsTest, GetListStringCutsAndTerminates)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    GetListString(kListAlerts, 8, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Motion");
    GetListString(kListAlerts, 7, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "That op");
    GetListString(kListAlerts, 7, buffer, 1);
    EXPECT_STREQ(buffer, "");
}

TEST(StringsTest, EntriesFitCoreBuffers)
{
    for (const StringList& list : gStringLists)
        for (uint32_t i = 0; i < list.count; ++i)
            EXPECT_LT(std::strlen(list.entries[i]), 256u) << list.number << ":" << i;
}

}  // namespace
