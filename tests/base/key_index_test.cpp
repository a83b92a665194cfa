#include "core/base/key_index.h"

#include <gtest/gtest.h>

#include <map>

#include "fail_heap.h"

namespace {

class KeyIndexTest : public testing::Test {
protected:
    FailHeapScope heap;
    KeyIndex index;

    void TearDown() override { KeyIndexFree(&index); }
};

// Keys added in any order, some changed, give back their last value, and
// keys never added give the default, through many doublings of the table.
TEST_F(KeyIndexTest, GivesBackTheLastValueOfEveryKey)
{
    std::map<uint32_t, int32_t> expected;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Both consecutive handles and scattered values, with repeats.
        const uint32_t key = (i % 2) ? static_cast<uint32_t>(i / 2 + 1) : (seed >> 8) % 15000 + 1;
        ASSERT_TRUE(KeyIndexPut(&index, key, i));
        expected[key] = i;
    }
    EXPECT_EQ(index.count, expected.size());
    for (const auto& [key, value] : expected)
        ASSERT_EQ(KeyIndexGet(&index, key, -1), value) << key;
    for (uint32_t key = 20001; key < 21000; ++key)
        ASSERT_EQ(KeyIndexGet(&index, key, -1), -1);
    EXPECT_EQ(KeyIndexGet(&index, 0, -7), -7);
    EXPECT_FALSE(KeyIndexPut(&index, 0, 3));
}

// An index that cannot grow refuses the key and keeps every key it held.
TEST_F(KeyIndexTest, KeepsItsKeysWhenItCannotGrow)
{
    EXPECT_EQ(KeyIndexGet(&index, 5, -1), -1);
    heap.Arm(1);
    EXPECT_FALSE(KeyIndexPut(&index, 5, 1));
    EXPECT_EQ(index.count, 0u);
    heap.Disarm();
    uint32_t key = 1;
    while (index.count == 0 || (index.count + 1) * 2 <= index.capacity) {
        ASSERT_TRUE(KeyIndexPut(&index, key, static_cast<int32_t>(key) * 3));
        ++key;
    }
    heap.Arm(2);
    EXPECT_FALSE(KeyIndexPut(&index, key, 0));
    EXPECT_TRUE(heap.Fired());
    heap.Disarm();
    EXPECT_EQ(KeyIndexGet(&index, key, -1), -1);
    for (uint32_t k = 1; k < key; ++k)
        ASSERT_EQ(KeyIndexGet(&index, k, -1), static_cast<int32_t>(k) * 3);
    EXPECT_TRUE(KeyIndexPut(&index, key, 0));
    EXPECT_EQ(KeyIndexGet(&index, key, -1), 0);
}

}  // namespace
