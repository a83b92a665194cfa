/*
 * Tests the tool list through its calls: growth, removal, names, use counts, flags and swapping,
 * and what happens when allocations fail. Each test keeps its list in the shared member, adds
 * tools made by Tool or null entries, and checks entries directly or through Name. ToolListAdd
 * gets the address of that pointer, so list must be read afresh after an add.
 */
#include "core/model/tool_list.h"

#include <gtest/gtest.h>

#include <string>

#include "core/model/sketch.h"
#include "core_fixture.h"
#include "fail_heap.h"

namespace {

class ToolListTest : public CoreFixture {
protected:
    void TearDown() override { ToolListFree(list); }

    Sketch* Tool(const char* name)
    {
        Sketch* tool = SkCreate(0, nullptr);
        SkSetName(tool, name);
        return tool;
    }

    std::string Name(int32_t i)
    {
        char buffer[32];
        ToolListGetName(list, i, buffer, sizeof buffer);
        return buffer;
    }

    ToolList* list = nullptr;
};

TEST_F(ToolListTest, SixthToolGrowsTheListToTen)
{
    list = ToolListCreate(0, this);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 5);
    for (int32_t i = 0; i < 6; ++i) {
        // The entry says tag 0 while 100 + i is passed beside it, and the argument wins: entry 5
        // ends with tag 105. Its flags do come from the entry.
        ToolEntry entry{.tool = Tool(std::to_string(i).c_str()), .tag = 0, .useCount = 0, .flags = i};
        ASSERT_TRUE(ToolListAdd(&list, &entry, 100 + i));
    }
    EXPECT_EQ(list->capacity, 10);
    EXPECT_EQ(ToolListCount(list), 6);
    EXPECT_EQ(ToolListOwner(list), this);
    EXPECT_EQ(list->entries[5].tag, 105);
    EXPECT_EQ(list->entries[5].flags, 5);
    EXPECT_EQ(Name(5), "5");
}

TEST_F(ToolListTest, RemovingKeepsTheOrderOfTheRest)
{
    list = ToolListCreate(3, nullptr);
    for (const char* name : {"a", "b", "c"}) {
        ToolEntry entry{.tool = Tool(name), .tag = 0, .useCount = 0, .flags = 0};
        ASSERT_TRUE(ToolListAdd(&list, &entry, 0));
    }
    // The return value is the number of tools left. Removing index 0 afterwards moves "b" down,
    // and index 5 is out of range and changes nothing.
    EXPECT_EQ(ToolListRemove(list, 2, true), 2);
    EXPECT_EQ(Name(0), "a");
    EXPECT_EQ(Name(1), "b");
    EXPECT_EQ(ToolListRemove(list, 0, true), 1);
    EXPECT_EQ(Name(0), "b");
    EXPECT_EQ(ToolListRemove(list, 5, true), 1);
}

TEST_F(ToolListTest, NamesUseAndFlags)
{
    list = ToolListCreate(0, nullptr);
    ToolEntry unnamed{.tool = Tool(nullptr), .tag = 0, .useCount = 0, .flags = 0};
    ASSERT_TRUE(ToolListAdd(&list, &unnamed, 0));
    ASSERT_TRUE(ToolListAdd(&list, nullptr, 0));
    EXPECT_EQ(Name(0), "Construction");
    EXPECT_EQ(Name(1), "(Unavailable)");
    // There is room for three characters and the NUL, so the name is cut to "Con" and the call
    // still returns true.
    char small[4];
    EXPECT_TRUE(ToolListGetName(list, 0, small, sizeof small));
    EXPECT_STREQ(small, "Con");
    EXPECT_TRUE(ToolListSetName(list, 0, "Renamed"));
    EXPECT_EQ(Name(0), "Renamed");
    EXPECT_FALSE(ToolListSetName(list, 1, "x"));

    Sketch* tool = nullptr;
    EXPECT_EQ(ToolListGetTool(list, 0, &tool), kStatusOk);
    EXPECT_EQ(list->entries[0].useCount, 1);
    ToolListRelease(list, 0);
    EXPECT_EQ(list->entries[0].useCount, 0);
    EXPECT_EQ(ToolListGetTool(list, 1, &tool), kStatusToolUnavailable);

    ToolListSetFlags(list, 0, kToolAddedSinceSave | kToolRenamedInDialog);
    // One matching flag is enough, as only the second of these two was set.
    EXPECT_TRUE(ToolListTestFlags(list, 0, kToolChangedSinceSave | kToolAddedSinceSave));
    ToolListClearFlags(list, 0, kToolAddedSinceSave);
    EXPECT_FALSE(ToolListTestFlags(list, 0, kToolAddedSinceSave));
    EXPECT_TRUE(ToolListTestFlags(list, 0, kToolRenamedInDialog));
    ToolListSwap(list, 0, 1);
    EXPECT_EQ(Name(1), "Renamed");
    EXPECT_EQ(list->entries[1].flags, kToolRenamedInDialog);
}

TEST_F(ToolListTest, GrowingSurvivesAllocationFailures)
{
    RunWithAllocFailures(
        [&] {
            list = ToolListCreate(1, nullptr);
            if (!list)
                return;
            for (int32_t i = 0; i < 3; ++i) {
                if (!ToolListAdd(&list, nullptr, i))
                    return;
            }
        },
        [&](bool fired) {
            if (!fired) {
                EXPECT_EQ(ToolListCount(list), 3);
            }
            ToolListFree(list);
            // TearDown frees list as well, so it must be null once it has been freed here.
            list = nullptr;
        });
}

}  // namespace
