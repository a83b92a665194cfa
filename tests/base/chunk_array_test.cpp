/*
 * Exercises a growable array whose elements live in equal chunks reached through a directory of
 * chunk pointers. The tests create one with ChunkArrayNew, touch indices through ChunkArrayAt,
 * which allocates on demand, inspect the fields directly and end with ChunkArrayFree. An index
 * splits into a chunk number (index >> chunkShift) and a place in that chunk (index & chunkMask).
 * The heap scope counts requests and can make them fail, which shows that refused or failed calls
 * leave the array as it was.
 */
#include "core/base/chunk_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/memory.h"
#include "fail_heap.h"

namespace {

// Reads the raw directory, because asking ChunkArrayAt would allocate the very chunks being looked
// for. It relies on unused slots being null and returns chunk numbers in ascending order.
std::vector<uint32_t> AllocatedChunks(const ChunkArray* array)
{
    std::vector<uint32_t> chunks;
    for (uint32_t i = 0; i < array->directoryCapacity; ++i) {
        if (array->directory[i])
            chunks.push_back(i);
    }
    return chunks;
}

// Zero-filled on first touch; the test heap fills new blocks with garbage.
bool IsZero(const void* element, uint32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(element);
    for (uint32_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

class ChunkArrayTest : public testing::Test {
protected:
    // Built anew for each test, so Requests() starts from zero; OversizedChunksAreRefused depends
    // on that.
    FailHeapScope heap;
};

TEST_F(ChunkArrayTest, StreamTableGeometry)
{
    ChunkArray* array = ChunkArrayNew(48, 24, 8, 1);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->elementSize, 48u);
    EXPECT_EQ(array->chunkMask, 7u);
    EXPECT_EQ(array->chunkShift, 3u);
    EXPECT_EQ(array->directoryCapacity, 6u);
    EXPECT_EQ(array->flags, 1);
    EXPECT_EQ(ChunkArrayLastIndex(array), -1);
    EXPECT_TRUE(AllocatedChunks(array).empty());

    // 47 is 5 * 8 + 7, so only chunk 5 is allocated and the element lies 7 * 48 = 336 bytes into
    // it.
    void* last = ChunkArrayAt(array, 47);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(AllocatedChunks(array), std::vector<uint32_t>{5});
    EXPECT_EQ(static_cast<uint8_t*>(last), array->directory[5] + 7 * 48);
    EXPECT_EQ(array->directoryCapacity, 6u);

    // 48 is the first index of chunk 6, one past the six slots, so the directory has to grow.
    ASSERT_NE(ChunkArrayAt(array, 48), nullptr);
    EXPECT_EQ(array->directoryCapacity, 7u);
    EXPECT_EQ(ChunkArrayLastIndex(array), 48);
    EXPECT_EQ(ChunkArrayFree(array), nullptr);
}

TEST_F(ChunkArrayTest, SizesAreRounded)
{
    struct Case {
        uint32_t elementSize;
        uint32_t expected;
        uint32_t chunkElements;
        uint32_t elementSizeAfter;
        // The requested chunk length rounded up to a power of two, which mask and shift need: 9
        // gives 16, and 0 gives 8.
        uint32_t perChunk;
        // Twice the expected count divided by perChunk, rounded down but at least 1: 2 * 100 / 32
        // gives 6. An expected count of 0 comes out like 100: 200 / 8 = 25.
        uint32_t slots;
    };
    const Case cases[] = {
        {5, 24, 5, 6, 8, 6},
        {6, 24, 9, 6, 16, 3},
        {4, 0, 8, 4, 8, 25},
        {4, 1, 0, 4, 8, 1},
        {4, 100, 17, 4, 32, 6},
        {3, 1000, 64, 4, 64, 31},
    };
    for (const Case& c : cases) {
        ChunkArray* array = ChunkArrayNew(c.elementSize, c.expected, c.chunkElements, 0);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->elementSize, c.elementSizeAfter) << c.elementSize;
        EXPECT_EQ(array->chunkMask + 1, c.perChunk) << c.chunkElements;
        EXPECT_EQ(1u << array->chunkShift, c.perChunk) << c.chunkElements;
        EXPECT_EQ(array->directoryCapacity, c.slots) << c.expected;
        ChunkArrayFree(array);
    }
}

TEST_F(ChunkArrayTest, FarTouchAllocatesOnlyItsChunk)
{
    ChunkArray* array = ChunkArrayNew(6, 0, 8, 0);
    ASSERT_NE(array, nullptr);
    // 1000 >> 3 is chunk 125, so the directory grows to exactly 126 slots.
    void* element = ChunkArrayAt(array, 1000);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(IsZero(element, 6));
    EXPECT_EQ(AllocatedChunks(array), std::vector<uint32_t>{125});
    EXPECT_EQ(array->directoryCapacity, 126u);
    EXPECT_EQ(ChunkArrayLastIndex(array), 1000);

    // Filling in a lower index must not pull the last index back.
    ASSERT_NE(ChunkArrayAt(array, 3), nullptr);
    EXPECT_EQ(AllocatedChunks(array), (std::vector<uint32_t>{0, 125}));
    EXPECT_EQ(ChunkArrayLastIndex(array), 1000);
    ChunkArrayFree(array);
}

TEST_F(ChunkArrayTest, NegativeIndexChangesNothing)
{
    ChunkArray* array = ChunkArrayNew(8, 16, 8, 0);
    ASSERT_NE(array, nullptr);
    int requests = heap.Requests();
    uint8_t* chunk = nullptr;
    size_t offset = 0;
    EXPECT_EQ(ChunkArrayAt(array, -1), nullptr);
    EXPECT_FALSE(ChunkArrayLocate(array, -5, &chunk, &offset));
    EXPECT_EQ(ChunkArrayLastIndex(array), -1);
    EXPECT_TRUE(AllocatedChunks(array).empty());
    EXPECT_EQ(heap.Requests(), requests);
    ChunkArrayFree(array);
}

TEST_F(ChunkArrayTest, AddressesSurviveGrowth)
{
    ChunkArray* array = ChunkArrayNew(4, 8, 8, 0);
    ASSERT_NE(array, nullptr);
    std::vector<uint32_t*> addresses;
    // 2000 elements need 250 chunks. Growth may move the pointer table but not the chunks, so
    // pointers already handed out stay valid.
    for (int32_t i = 0; i < 2000; ++i) {
        auto* element = static_cast<uint32_t*>(ChunkArrayAt(array, i));
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(*element, 0u) << i;
        *element = static_cast<uint32_t>(i) * 3 + 1;
        addresses.push_back(element);
    }
    EXPECT_GT(array->directoryCapacity, 200u);
    for (int32_t i = 0; i < 2000; ++i) {
        EXPECT_EQ(ChunkArrayAt(array, i), addresses[i]);
        EXPECT_EQ(*addresses[i], static_cast<uint32_t>(i) * 3 + 1);
    }
    ChunkArrayFree(array);
}

TEST_F(ChunkArrayTest, FreeOfNullIsAllowed)
{
    EXPECT_EQ(ChunkArrayFree(nullptr), nullptr);
}

TEST_F(ChunkArrayTest, OversizedChunksAreRefused)
{
    // The count rounds up to 2^31, which times 4 bytes exceeds 32 bits; UINT32_MAX cannot be
    // rounded up to an even size either. Both are refused before the heap is asked.
    EXPECT_EQ(ChunkArrayNew(4, 10, (1u << 30) + 1, 0), nullptr);
    EXPECT_EQ(ChunkArrayNew(UINT32_MAX, 10, 8, 0), nullptr);
    EXPECT_EQ(heap.Requests(), 0);
}

TEST_F(ChunkArrayTest, FailedDirectoryGrowthChangesNothing)
{
    ChunkArray* array = ChunkArrayNew(4, 16, 8, 0);
    ASSERT_NE(array, nullptr);
    *static_cast<uint32_t*>(ChunkArrayAt(array, 3)) = 77;
    uint8_t** directory = array->directory;
    // Armed only once chunk 0 exists, so the failure hits the directory growth: index 500 needs
    // slot 62 of 4.
    heap.Arm(1, true);
    EXPECT_EQ(ChunkArrayAt(array, 500), nullptr);
    EXPECT_FALSE(ChunkArrayGrowDirectory(array, 80));
    heap.Disarm();
    EXPECT_EQ(array->directory, directory);
    EXPECT_EQ(array->directoryCapacity, 4u);
    EXPECT_EQ(ChunkArrayLastIndex(array), 3);
    EXPECT_EQ(*static_cast<uint32_t*>(ChunkArrayAt(array, 3)), 77u);
    ChunkArrayFree(array);
}

TEST(ChunkArrayAllocFailures, SequenceEndsInSuccessOrCleanFailure)
{
    ChunkArray* array = nullptr;
    bool completed = false;
    std::vector<int32_t> written;
    auto op = [&] {
        completed = false;
        written.clear();
        array = ChunkArrayNew(6, 8, 8, 0);
        if (!array)
            return;
        for (int32_t index : {0, 5, 9, 100, 40, 1000, 7}) {
            void* element = ChunkArrayAt(array, index);
            if (!element)
                return;
            // Elements are 6 bytes, so index 5 starts at byte 30, misaligned for int32_t; memcpy
            // copes with that.
            std::memcpy(element, &index, sizeof index);
            written.push_back(index);
        }
        completed = true;
    };
    auto check = [&](bool fired) {
        EXPECT_EQ(completed, !fired);
        if (!array)
            return;
        // An array with no successful touch reports -1, and a failed touch must not raise the last
        // index.
        int32_t highest = -1;
        for (int32_t index : written) {
            int32_t stored;
            std::memcpy(&stored, ChunkArrayAt(array, index), sizeof stored);
            EXPECT_EQ(stored, index);
            highest = std::max(highest, index);
        }
        EXPECT_EQ(ChunkArrayLastIndex(array), highest);
        array = ChunkArrayFree(array);
    };
    RunWithAllocFailures(op, check);
}

}  // namespace
