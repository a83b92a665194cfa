/*
 * Tests the list pool, where lists and free blocks share one memory block and a handle is the byte
 * offset of a list's block. Helpers read the raw words to report free blocks and to check that the
 * blocks fill the pool without gaps, and the fixture repeats that check after a test that leaves a
 * pool installed. The tests work out exact offsets and capacities for splitting, merging, trimming
 * and growing, then cover the list operations. The last ones make allocations fail and check that
 * the lists keep their contents. One pool is installed at a time, and it must be freed or swapped
 * out before the next Install.
 */
#include "core/base/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/memory.h"
#include "fail_heap.h"

namespace {

// A free block as the tests see it: its byte offset in the pool, and its size in words without the
// one word that a list would use as its header.
struct FreeBlock {
    uint32_t offset;
    uint32_t size;
    bool operator==(const FreeBlock&) const = default;
};

const uint32_t* PoolWords()
{
    // Fetched anew on each call, because growing the pool may move it and leave an older pointer
    // stale.
    return reinterpret_cast<const uint32_t*>(gListPool);
}

std::vector<FreeBlock> FreeBlocks()
{
    std::vector<FreeBlock> blocks;
    // A free block holds the offset of the next one in its first word and its size in the second.
    // Offset 0 is the pool's own header, so it can mark the end of the chain.
    for (uint32_t at = gListPool->firstFree; at != 0; at = PoolWords()[at / 4])
        blocks.push_back({at, PoolWords()[at / 4 + 1]});
    return blocks;
}

std::vector<uint32_t> Entries(ListHandle handle)
{
    uint16_t count;
    const uint32_t* entries = ListEntriesAndCount(handle, &count);
    // Copies the entries, so the result can be compared after the pool has moved. Handle 0 gives a
    // null pointer and so an empty vector.
    return entries ? std::vector<uint32_t>(entries, entries + count) : std::vector<uint32_t>{};
}

uint16_t Capacity(ListHandle handle)
{
    uint16_t count;
    // ListCount returns the capacity and hands the count back through the pointer.
    return ListCount(handle, &count);
}

// Blocks tile the pool exactly, the free chain ascends, no two free blocks
// touch, and every list block has a sane capacity and count.
testing::AssertionResult PoolIsSound()
{
    // Walks the blocks by size from start to end while stepping through the free chain beside it.
    // A chain that is out of order or points between blocks falls out of step and is caught by the
    // checks below or at the end.
    const uint32_t* words = PoolWords();
    std::vector<FreeBlock> free = FreeBlocks();
    size_t nextFree = 0;
    // The first block follows the two header words of the pool.
    uint32_t at = 8;
    bool lastWasFree = false;
    while (at < gListPool->size) {
        bool isFree = nextFree < free.size() && free[nextFree].offset == at;
        uint32_t size;
        if (isFree) {
            if (lastWasFree)
                return testing::AssertionFailure() << "adjacent free blocks at " << at;
            size = free[nextFree++].size;
        } else {
            // A list's header word has the capacity in its low half and the count in its high
            // half: 0x00030004 is a list of 3 entries with room for 4.
            size = words[at / 4] & 0xFFFF;
            uint32_t count = words[at / 4] >> 16;
            if (size < 2 || count > size)
                return testing::AssertionFailure() << "bad list at " << at << ": " << count << "/" << size;
        }
        lastWasFree = isFree;
        // The size leaves out the header word, so a block of size 2 covers 12 bytes.
        at += (size + 1) * 4;
    }
    if (at != gListPool->size)
        return testing::AssertionFailure() << "blocks end at " << at << " of " << gListPool->size;
    // Free blocks the walk did not meet remain counted here, for example when a link leads
    // backwards.
    if (nextFree != free.size())
        return testing::AssertionFailure() << "free chain out of order or outside the pool";
    return testing::AssertionSuccess();
}

class ListTest : public testing::Test {
protected:
    void Install(uint32_t words)
    {
        ListPool* pool;
        ASSERT_TRUE(ListPoolNew(&pool, words));
        // Expects no pool to be installed yet, so a test that installs several in a loop has to
        // call ListPoolFree between them.
        EXPECT_EQ(ListSwapPool(pool), nullptr);
    }
    void TearDown() override
    {
        // Some tests free their pool themselves, or never install one, and there is nothing to
        // check then.
        if (gListPool) {
            EXPECT_TRUE(PoolIsSound());
        }
        ListPoolFree();
    }
    ListHandle Make(std::initializer_list<uint32_t> entries)
    {
        ListHandle handle = 0;
        // Starts from handle 0; the first append creates the list and writes its handle.
        for (uint32_t entry : entries)
            EXPECT_TRUE(ListAppend(&handle, entry));
        return handle;
    }
};

constexpr uint32_t A = 0xA, B = 0xB, C = 0xC;

TEST_F(ListTest, NewPoolHoldsOneFreeBlockThatOneListCanTake)
{
    Install(100);
    EXPECT_EQ(gListPool->size, 102u * 4);
    // 100 words were asked for and two more hold the pool header. The free block starts behind
    // that header at byte 8 and has size 99, as one of its words is set aside for a list header.
    EXPECT_EQ(FreeBlocks(), (std::vector<FreeBlock>{{8, 99}}));
    ListHandle list;
    ASSERT_TRUE(ListNew(99, 0, &list));
    EXPECT_EQ(list, 8u);
    EXPECT_EQ(Capacity(list), 99);
    EXPECT_EQ(gListPool->firstFree, 0u);
    EXPECT_EQ(gListPool->size, 102u * 4);
}

TEST_F(ListTest, SmallWordCountMeansDefault)
{
    Install(3);
    EXPECT_EQ(gListPool->size, (kListPoolDefaultWords + 2) * 4);
}

TEST_F(ListTest, SplitsOnlyWithThreeSpareWords)
{
    // The capacity asked for, the capacity given, and the free blocks that remain in a pool of 20
    // words.
    struct Case {
        uint32_t asked;
        uint16_t capacity;
        std::vector<FreeBlock> left;
    };
    // A block needs at least three words, a header and two entries. Asking for 16 takes 17 of the
    // 20 words and leaves 3, a block at 8 + 68 = 76. Asking for 17 would leave 2, so the list gets
    // the whole block with capacity 19.
    const Case cases[] = {
        {0, 2, {{20, 16}}},
        {1, 2, {{20, 16}}},
        {16, 16, {{76, 2}}},
        {17, 19, {}},
        {18, 19, {}},
        {19, 19, {}},
    };
    for (const Case& c : cases) {
        Install(20);
        ListHandle list;
        ASSERT_TRUE(ListNew(c.asked, 0, &list)) << c.asked;
        EXPECT_EQ(Capacity(list), c.capacity) << c.asked;
        EXPECT_EQ(FreeBlocks(), c.left) << c.asked;
        EXPECT_EQ(gListPool->size, 22u * 4) << c.asked;
        ListPoolFree();
    }
}

TEST_F(ListTest, NewSetsCountAndRaisesCapacityToIt)
{
    Install(0);
    ListHandle list;
    // A count above the capacity asked for raises the capacity, so 7 entries fit although only 2
    // were requested.
    ASSERT_TRUE(ListNew(2, 7, &list));
    uint16_t count;
    EXPECT_GE(ListCount(list, &count), 7);
    EXPECT_EQ(count, 7);
}

TEST_F(ListTest, AppendGrowsByDoublingThenBy32)
{
    Install(0);
    ListHandle list = 0;
    std::vector<uint32_t> expected;
    std::vector<uint16_t> capacities;
    for (uint32_t i = 1; i <= 64; ++i) {
        ASSERT_TRUE(ListAppend(&list, i * 7));
        expected.push_back(i * 7);
        ASSERT_EQ(Entries(list), expected);
        // Notes a capacity only when it changes, which leaves the sequence of growth steps.
        if (capacities.empty() || capacities.back() != Capacity(list))
            capacities.push_back(Capacity(list));
    }
    EXPECT_EQ(capacities, (std::vector<uint16_t>{2, 4, 8, 16, 32, 64}));

    ListHandle big;
    ASSERT_TRUE(ListNew(62, 62, &big));
    ASSERT_EQ(Capacity(big), 62);
    ASSERT_TRUE(ListAppend(&big, 1));
    // At 62 the step is 32 entries, not a doubling to 124.
    EXPECT_EQ(Capacity(big), 94);
    EXPECT_EQ(ListGet(big, 62), 1u);
}

// Past 64 a full list grows by half its capacity, up to the largest capacity.
TEST_F(ListTest, AppendGrowsByHalfFrom64)
{
    struct Case {
        uint32_t capacity;
        uint16_t grown;
    };
    // 30 doubles to 60, while 31 gains 32 and reaches 63. From 64 on, half the capacity is at
    // least 32, so 96 becomes 144. 43690 plus 21845 lands exactly on 65535, and 50000 would pass
    // it and is held there.
    const Case cases[] = {{30, 60}, {31, 63}, {63, 95}, {64, 96}, {65, 97}, {96, 144}, {144, 216},
                          {1000, 1500}, {43690, 65535}, {50000, 65535}};
    for (const Case& c : cases) {
        Install(0);
        ListHandle list;
        ASSERT_TRUE(ListNew(c.capacity, c.capacity, &list));
        ASSERT_EQ(Capacity(list), c.capacity);
        // Marks the last old entry, to show that the whole list came along when it grew.
        ListEntries(list)[c.capacity - 1] = 5;
        ASSERT_TRUE(ListAppend(&list, 6)) << c.capacity;
        EXPECT_EQ(Capacity(list), c.grown) << c.capacity;
        EXPECT_EQ(ListGet(list, static_cast<uint16_t>(c.capacity - 1)), 5u);
        EXPECT_EQ(ListGet(list, static_cast<uint16_t>(c.capacity)), 6u);
        EXPECT_TRUE(PoolIsSound());
        ListPoolFree();
    }
}

// A list appended to 65535 times is moved a few dozen times, not two thousand.
TEST_F(ListTest, LongListIsMovedLogarithmicallyOften)
{
    Install(0);
    ListHandle list = 0;
    int moves = 0;
    for (uint32_t i = 0; i < kListMaxCapacity; ++i) {
        const ListHandle before = list;
        ASSERT_TRUE(ListAppend(&list, i));
        // A handle is an offset, so a changed handle means a moved list. The first append counts
        // as well, since it turns 0 into an offset.
        moves += list != before;
    }
    EXPECT_LT(moves, 40);
    uint16_t count;
    ListCount(list, &count);
    EXPECT_EQ(count, kListMaxCapacity);
    EXPECT_EQ(ListGet(list, 40000), 40000u);
    // The list is at the largest capacity and full, so one more entry is refused.
    EXPECT_FALSE(ListAppend(&list, 1));
    EXPECT_TRUE(PoolIsSound());
}

TEST_F(ListTest, FreeingThreeNeighboursInAnyOrderLeavesOneBlock)
{
    // Starts sorted, because next_permutation stops after the last order and would otherwise miss
    // some of the six.
    std::array<int, 3> order = {0, 1, 2};
    do {
        Install(20);
        std::array<ListHandle, 3> lists;
        for (ListHandle& list : lists)
            ASSERT_TRUE(ListNew(2, 0, &list));
        ListHandle rest;
        // Three lists of 3 words and this one of 11 use up all 20 words, so the only free blocks
        // later are those the test makes.
        ASSERT_TRUE(ListNew(10, 0, &rest));
        ASSERT_EQ(gListPool->firstFree, 0u);
        for (int i : order) {
            ListFree(&lists[i]);
            EXPECT_EQ(lists[i], 0u);
            EXPECT_TRUE(PoolIsSound());
        }
        // The three lists covered 9 words from byte 8 on, which makes one free block of size 8.
        // Freeing the rest joins its 11 words and gives 19 again.
        EXPECT_EQ(FreeBlocks(), (std::vector<FreeBlock>{{8, 8}}));
        ListFree(&rest);
        EXPECT_EQ(FreeBlocks(), (std::vector<FreeBlock>{{8, 19}}));
        ListPoolFree();
    } while (std::next_permutation(order.begin(), order.end()));
}

// A list freed twice would link its block into the free chain again, onto
// itself, and the next free would walk the chain for ever: a debug build stops
// at the second free, whether the block still stands alone in the chain or has
// been merged into the free block before it.
TEST_F(ListTest, FreeingAListTwiceStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is a debug build's";
#endif
    // The threadsafe style runs the death test in a freshly started process instead of only
    // forking this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged into its free neighbour" : "alone in the chain");
        Install(20);
        ListHandle first = 0;
        ListHandle second = 0;
        ListHandle rest = 0;
        ASSERT_TRUE(ListNew(2, 0, &first));
        ASSERT_TRUE(ListNew(2, 0, &second));
        ASSERT_TRUE(ListNew(10, 0, &rest));
        // ListFree sets the handle it is given to 0, so a second free needs a copy taken
        // beforehand.
        ListHandle twice = merged ? second : first;
        ListFree(&first);
        if (merged)
            ListFree(&second);
        // The statement runs in a child process. The pool here stays as it was and can still be
        // checked and freed.
        EXPECT_DEATH(ListFree(&twice), "list freed twice");
        EXPECT_TRUE(PoolIsSound());
        ListPoolFree();
    }
}

TEST_F(ListTest, FreeOfHandleZeroDoesNothing)
{
    Install(20);
    ListHandle none = 0;
    // Handle 0 stands for no list, and the free chain is left alone.
    ListFree(&none);
    EXPECT_EQ(FreeBlocks(), (std::vector<FreeBlock>{{8, 19}}));
}

TEST_F(ListTest, TrimShrinksListsWithThreeWordsOfSlackOrMore)
{
    struct Case {
        uint32_t capacity;
        uint32_t count;
        uint16_t trimmed;
    };
    // Trimming with 4 keeps four entries of room beyond the count, and cuts only if three words or
    // more come free. With 1 entry, capacity 8 drops to 5 and frees 3 words; capacity 7 would free
    // only 2 and stays.
    const Case cases[] = {
        {10, 1, 5}, {8, 1, 5}, {7, 1, 7}, {7, 0, 4}, {6, 0, 6}, {2, 0, 2}, {12, 12, 12},
    };
    Install(200);
    std::vector<ListHandle> lists;
    for (const Case& c : cases) {
        ListHandle list;
        ASSERT_TRUE(ListNew(c.capacity, c.count, &list));
        ASSERT_EQ(Capacity(list), c.capacity);
        // Gives the entries known values, so the check after the trim can tell that the cut came
        // off the unused end.
        for (uint32_t i = 0; i < c.count; ++i)
            ListEntries(list)[i] = i + 100;
        lists.push_back(list);
    }
    ListPoolTrim(4);
    for (size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(Capacity(lists[i]), cases[i].trimmed) << i;
        std::vector<uint32_t> expected;
        for (uint32_t k = 0; k < cases[i].count; ++k)
            expected.push_back(k + 100);
        EXPECT_EQ(Entries(lists[i]), expected) << i;
    }
    EXPECT_TRUE(PoolIsSound());
}

TEST_F(ListTest, FullPoolTrimsBeforeGrowing)
{
    Install(20);
    ListHandle slack;
    ListHandle full;
    // 11 words here and 9 for the next list fill the pool, so the next ListNew finds no free
    // block.
    ASSERT_TRUE(ListNew(10, 1, &slack));
    ListEntries(slack)[0] = 42;
    ASSERT_TRUE(ListNew(8, 8, &full));
    ASSERT_EQ(gListPool->firstFree, 0u);

    ListHandle fromTrim;
    ASSERT_TRUE(ListNew(2, 0, &fromTrim));
    EXPECT_EQ(gListPool->size, 22u * 4);
    // One entry plus four of room gives 5. The list now ends at byte 8 + 24 = 32, where the new
    // list starts. The 5 words freed would leave only 2 after a list of 3, so the new list takes
    // them all and has capacity 4.
    EXPECT_EQ(Capacity(slack), 5);
    EXPECT_EQ(fromTrim, 32u);
    EXPECT_EQ(Capacity(fromTrim), 4);

    ListHandle fromGrowth;
    ASSERT_TRUE(ListNew(2, 0, &fromGrowth));
    EXPECT_EQ(gListPool->size, 22u * 4 + kListPoolGrowBytes);
    EXPECT_EQ(fromGrowth, 22u * 4);
    // The pool grew by 2048 words. The list took 3 of them, and one of the remaining 2045 is kept
    // for a header, which gives 2044.
    EXPECT_EQ(FreeBlocks(), (std::vector<FreeBlock>{{22 * 4 + 12, 2044}}));
    EXPECT_EQ(Entries(slack), std::vector<uint32_t>{42});
}

TEST_F(ListTest, LargePoolGrowsByHalfItsSize)
{
    Install(8192);
    ListHandle full;
    // Fills the pool with a list that has no slack, so a trim gains nothing and the pool has to
    // grow.
    ASSERT_TRUE(ListNew(8191, 8191, &full));
    ListHandle list;
    ASSERT_TRUE(ListNew(2, 0, &list));
    constexpr uint32_t kOldSize = 8194 * 4;
    EXPECT_EQ(gListPool->size, kOldSize + kOldSize / 2);
    EXPECT_EQ(list, kOldSize);
    // Half of 32776 bytes is 4097 words. The list takes 3 and the free block's header word 1,
    // which leaves 4093.
    EXPECT_EQ(FreeBlocks(), (std::vector<FreeBlock>{{kOldSize + 12, kOldSize / 8 - 4}}));
}

// A miss right after a trim grows without walking the pool again; once words
// of the pool's size have been taken and given back, a miss trims again.
TEST_F(ListTest, MissTrimsOnlyAfterEnoughChurnSinceTheLastTrim)
{
    Install(100);
    ListHandle first;
    ListHandle second;
    // 61 and 39 words fill the pool. Only this list has slack, so the trim on the next miss must
    // take its room from here.
    ASSERT_TRUE(ListNew(60, 1, &first));
    ASSERT_TRUE(ListNew(38, 38, &second));
    ListHandle fromTrim;
    ASSERT_TRUE(ListNew(2, 0, &fromTrim));
    EXPECT_EQ(Capacity(first), 5);
    EXPECT_EQ(gListPool->size, 102u * 4);

    ListHandle slack;
    // The first trim left 52 words after the new list. Asking for 50 would leave a single word
    // over, so the list gets them all and uses up the pool again.
    ASSERT_TRUE(ListNew(50, 1, &slack));
    ASSERT_EQ(gListPool->firstFree, 0u);
    ListHandle afterGrowth;
    ASSERT_TRUE(ListNew(2, 0, &afterGrowth));
    EXPECT_EQ(gListPool->size, 102u * 4 + kListPoolGrowBytes);
    // The slack of this list would have been enough, but so soon after a trim the pool grows
    // instead and leaves it untouched.
    EXPECT_EQ(Capacity(slack), 51);  // the whole free block

    // The pool now has 2150 words; two lists of 2000 taken and given back exceed that together.
    for (int i = 0; i < 2; ++i) {
        ListHandle churn;
        ASSERT_TRUE(ListNew(2000, 0, &churn));
        ListFree(&churn);
    }
    uint32_t rest = PoolWords()[gListPool->firstFree / 4 + 1];
    ListHandle filler;
    // Made full on purpose: the coming trim cannot take room from it and has to find it in slack.
    ASSERT_TRUE(ListNew(rest, rest, &filler));
    ASSERT_EQ(gListPool->firstFree, 0u);
    ListHandle fromSecondTrim;
    ASSERT_TRUE(ListNew(2, 0, &fromSecondTrim));
    EXPECT_EQ(Capacity(slack), 5);
    EXPECT_EQ(gListPool->size, 102u * 4 + kListPoolGrowBytes);
}

// A heap whose reallocation always moves the block and spoils the old one.
struct MovingHeap {
    static void* Alloc(size_t size)
    {
        // Puts 16 bytes in front of the block to remember its size, which Realloc needs in order
        // to know how much to copy.
        auto* block = static_cast<size_t*>(std::malloc(size + 16));
        block[0] = size;
        return block + 2;
    }
    static void Free(void* block)
    {
        if (block)
            std::free(static_cast<size_t*>(block) - 2);
    }
    static void* Realloc(void* block, size_t size)
    {
        void* moved = Alloc(size);
        size_t old = static_cast<size_t*>(block)[-2];
        std::memcpy(moved, block, std::min(old, size));
        // Overwrites the old block before releasing it, so code that kept a pointer from before
        // the move is more likely to read wrong values than to go unnoticed.
        std::memset(block, 0x5A, old);
        Free(block);
        return moved;
    }
};

TEST_F(ListTest, PoolThatMovesWhileGrowingKeepsEveryList)
{
    // Installed before the pool is made and put back only after the pool is freed, so that the
    // same heap allocates, moves and releases it.
    MemHeap previous = MemSetHeap({.alloc = MovingHeap::Alloc, .realloc = MovingHeap::Realloc, .free = MovingHeap::Free});
    Install(16);
    std::array<ListHandle, 5> lists{};
    std::array<std::vector<uint32_t>, 5> expected;
    int moves = 0;
    for (uint32_t i = 0; i < 12000; ++i) {
        // Appends to the five lists in turn, so there are entries from all of them in the pool
        // whenever it moves.
        size_t k = i % lists.size();
        const ListPool* before = gListPool;
        ASSERT_TRUE(ListAppend(&lists[k], i));
        moves += gListPool != before;
        expected[k].push_back(i);
    }
    // Makes sure the pool really moved several times; without that the comparison below would
    // prove little.
    EXPECT_GT(moves, 2);
    for (size_t k = 0; k < lists.size(); ++k)
        EXPECT_EQ(Entries(lists[k]), expected[k]) << k;
    EXPECT_TRUE(PoolIsSound());
    ListPoolFree();
    MemSetHeap(previous);
}

TEST_F(ListTest, CapacityStopsAt65535)
{
    Install(0);
    // Starts with a value that is no handle, to show that a refused ListNew sets it to 0.
    ListHandle list = 1234;
    EXPECT_FALSE(ListNew(kListMaxCapacity + 1, 0, &list));
    EXPECT_EQ(list, 0u);
    EXPECT_FALSE(ListNew(2, kListMaxCapacity + 1, &list));
    EXPECT_EQ(list, 0u);

    // Full at 65515, so the next append grows it by half, far beyond the limit, and the capacity
    // is held at 65535.
    ASSERT_TRUE(ListNew(kListMaxCapacity - 20, kListMaxCapacity - 20, &list));
    ASSERT_TRUE(ListAppend(&list, 1));
    EXPECT_EQ(Capacity(list), kListMaxCapacity);
    // Declares the list full without appending the remaining entries one by one.
    ListSetCount(list, static_cast<uint16_t>(kListMaxCapacity));
    ListEntries(list)[kListMaxCapacity - 1] = 99;
    ListHandle before = list;
    EXPECT_FALSE(ListAppend(&list, 2));
    EXPECT_EQ(list, before);
    uint16_t count;
    ListCount(list, &count);
    EXPECT_EQ(count, kListMaxCapacity);
    EXPECT_EQ(ListGet(list, static_cast<uint16_t>(kListMaxCapacity - 1)), 99u);
}

TEST_F(ListTest, WholeBlockTooLargeForACapacityIsSplitAfterGrowth)
{
    // The capacity field has 16 bits and cannot hold 65536. Taking 65535 would leave one word, too
    // little for a block of its own, so this free block serves only once growth has made it
    // larger.
    Install(kListMaxCapacity + 2);  // one free block of 65536 words
    ListHandle list;
    ASSERT_TRUE(ListNew(kListMaxCapacity, 0, &list));
    EXPECT_EQ(Capacity(list), kListMaxCapacity);
}

TEST_F(ListTest, SetCountIsHeldAtCapacity)
{
    Install(0);
    ListHandle list;
    ASSERT_TRUE(ListNew(4, 0, &list));
    ListSetCount(list, 9);
    uint16_t count;
    // A count of 9 does not enlarge the list; it is cut down to the capacity of 4.
    EXPECT_EQ(ListCount(list, &count), 4);
    EXPECT_EQ(count, 4);
}

TEST_F(ListTest, ReadersOfHandleZeroAndPastTheEnd)
{
    Install(0);
    // Set to a wrong value first, so a 0 afterwards must have been written by the call.
    uint16_t count = 7;
    EXPECT_EQ(ListCount(0, &count), 0);
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_EQ(ListEntriesAndCount(0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ListGet(0, 0), 0u);
    EXPECT_EQ(ListIndexOf(0, A), -1);
    EXPECT_EQ(ListCountRuns(0), 0);

    ListHandle list = Make({A, B});
    EXPECT_EQ(ListGet(list, 1), B);
    EXPECT_EQ(ListGet(list, 2), 0u);
    EXPECT_EQ(ListIndexOf(list, B), 1);
    EXPECT_EQ(ListIndexOf(list, C), -1);
    // Readers go by the count: the entries may still be in memory, but a list with count 0 finds
    // and returns none of them.
    ListSetCount(list, 0);
    EXPECT_EQ(ListIndexOf(list, A), -1);
    EXPECT_EQ(ListGet(list, 0), 0u);
}

TEST_F(ListTest, Remove)
{
    struct Case {
        std::vector<uint32_t> list;
        uint32_t entry;
        bool keepOrder;
        std::vector<uint32_t> after;
    };
    // Only the first match goes. With order kept, the entries behind it move down; without it, the
    // last entry takes the free place, so {A, B, C, A} without its first A becomes {A, B, C}.
    const Case cases[] = {
        {{A, B, C, A}, A, true, {B, C, A}},
        {{A, B, C, A}, A, false, {A, B, C}},
        {{A, B, C, B}, B, true, {A, C, B}},
        {{A, B, C}, C, false, {A, B}},
        {{A, B, C}, C, true, {A, B}},
        {{A, B}, C, true, {A, B}},
        {{A}, A, false, {}},
    };
    Install(0);
    for (const Case& c : cases) {
        ListHandle list = 0;
        for (uint32_t entry : c.list)
            ASSERT_TRUE(ListAppend(&list, entry));
        uint16_t capacity = Capacity(list);
        ListRemove(list, c.entry, c.keepOrder);
        EXPECT_EQ(Entries(list), c.after);
        // Removing lowers the count and leaves the block at its size.
        EXPECT_EQ(Capacity(list), capacity);
        ListFree(&list);
    }
}

TEST_F(ListTest, CountRuns)
{
    struct Case {
        std::vector<uint32_t> list;
        int runs;
    };
    // The list counts as a ring, so a run at the end joins an equal one at the start: {A, A, B, A}
    // has 2 runs, not 3.
    const Case cases[] = {
        {{A, A, B, A}, 2}, {{A, B, C}, 3}, {{A, A}, 1}, {{A}, 1}, {{}, 0}, {{A, B, A, B}, 4},
    };
    Install(0);
    for (const Case& c : cases) {
        ListHandle list;
        ASSERT_TRUE(ListNew(2, 0, &list));
        for (uint32_t entry : c.list)
            ASSERT_TRUE(ListAppend(&list, entry));
        EXPECT_EQ(ListCountRuns(list), c.runs) << c.list.size();
        ListFree(&list);
    }
}

TEST_F(ListTest, Dedupe)
{
    struct Case {
        std::vector<uint32_t> list;
        bool cyclic;
        std::vector<uint32_t> result;
    };
    // Without cyclic, any repeat is dropped and the first occurrences keep their order. With
    // cyclic, only neighbours are compared, the last entry with the first included: {A, A, B, B,
    // A} becomes {A, B}, while {A, B, A, C, B} has no equal neighbours and stays whole.
    const Case cases[] = {
        {{A, B, A, C, B}, false, {A, B, C}},
        {{A, A, B, B, A}, true, {A, B}},
        {{A, A}, true, {A}},
        {{A, A}, false, {A}},
        {{A, B, A, C, B}, true, {A, B, A, C, B}},
        {{A, B, C, A, A}, true, {A, B, C}},
        {{A}, true, {A}},
    };
    Install(0);
    for (const Case& c : cases) {
        ListHandle source = 0;
        for (uint32_t entry : c.list)
            ASSERT_TRUE(ListAppend(&source, entry));
        uint16_t count = 0;
        ListHandle result = ListDedupe(source, c.cyclic, &count);
        EXPECT_EQ(Entries(result), c.result);
        EXPECT_EQ(count, c.result.size());
        // The result is a list of its own, so the source must come out unchanged and both have to
        // be freed.
        EXPECT_EQ(Entries(source), c.list);
        ListFree(&result);
        ListFree(&source);
    }
    uint16_t count = 5;
    EXPECT_EQ(ListDedupe(0, true, &count), 0u);
    EXPECT_EQ(count, 0);
}

TEST_F(ListTest, DedupeOutOfMemoryGivesNothingAndKeepsSource)
{
    Install(16);
    ListHandle source = 0;
    for (uint32_t i = 0; i < 12; ++i)
        ASSERT_TRUE(ListAppend(&source, i % 5));
    // Fill every free block with a full list so nothing is left to trim.
    while (gListPool->firstFree != 0) {
        uint32_t size = PoolWords()[gListPool->firstFree / 4 + 1];
        ListHandle filler;
        ASSERT_TRUE(ListNew(size, size, &filler));
    }
    std::vector<uint32_t> before = Entries(source);
    FailHeapScope heap;
    // Armed only after the pool is full, so the first allocation the heap sees is the growth that
    // the dedupe needs.
    heap.Arm(1, true);
    uint16_t count = 9;
    EXPECT_EQ(ListDedupe(source, false, &count), 0u);
    EXPECT_TRUE(heap.Fired());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Entries(source), before);
}

TEST_F(ListTest, Equal)
{
    struct Case {
        std::vector<uint32_t> a;
        std::vector<uint32_t> b;
        bool allowReverse;
        bool equal;
        bool reversed;
    };
    // A list that reads the same both ways, like {A, B, A}, is reported as not reversed. A
    // rotation such as {B, C, A} is no match in either direction.
    const Case cases[] = {
        {{A, B, C}, {A, B, C}, true, true, false},
        {{A, B, C}, {C, B, A}, false, false, false},
        {{A, B, C}, {C, B, A}, true, true, true},
        {{A, B, A}, {A, B, A}, true, true, false},
        {{A, B, C}, {A, B}, true, false, false},
        {{A, B, C}, {B, C, A}, true, false, false},
        {{}, {}, true, true, false},
    };
    Install(0);
    for (const Case& c : cases) {
        ListHandle a = 0;
        ListHandle b = 0;
        for (uint32_t entry : c.a)
            ASSERT_TRUE(ListAppend(&a, entry));
        for (uint32_t entry : c.b)
            ASSERT_TRUE(ListAppend(&b, entry));
        // Starts as the opposite of what is expected, so the check fails if ListEqual does not
        // write it.
        bool reversed = !c.reversed;
        EXPECT_EQ(ListEqual(a, b, c.allowReverse, &reversed), c.equal);
        EXPECT_EQ(reversed, c.reversed);
        ListFree(&a);
        ListFree(&b);
    }
    ListHandle empty;
    ASSERT_TRUE(ListNew(2, 0, &empty));
    // A list without entries equals handle 0, and the reversed result may be left out with a null
    // pointer.
    EXPECT_TRUE(ListEqual(empty, 0, false, nullptr));
}

TEST_F(ListTest, UsedWordsCountsEveryListAtItsNeed)
{
    Install(200);
    EXPECT_EQ(ListPoolUsedWords(), 3);
    ListHandle a;
    ListHandle b;
    ListHandle c;
    ASSERT_TRUE(ListNew(40, 0, &a));
    ASSERT_TRUE(ListNew(40, 10, &b));
    ASSERT_TRUE(ListNew(2, 2, &c));
    ListFree(&a);
    // The empty pool already counts 3 words. The freed list adds nothing, the second needs 10
    // entries and a header whatever its capacity of 40, and the third needs 2 and a header.
    EXPECT_EQ(ListPoolUsedWords(), 3 + 11 + 3);
}

TEST_F(ListTest, SwapPoolInstallsAndReturnsThePrevious)
{
    Install(0);
    ListHandle first = Make({A, B});
    ListPool* firstPool = ListSwapPool(nullptr);
    Install(0);
    ListHandle second = Make({C});
    // Both lists are the first in their pools and so have the same offset. A handle means
    // something only together with the pool installed at the time.
    EXPECT_EQ(first, second);
    ListPool* secondPool = ListSwapPool(firstPool);
    EXPECT_EQ(Entries(first), (std::vector<uint32_t>{A, B}));
    EXPECT_EQ(ListSwapPool(secondPool), firstPool);
    EXPECT_EQ(Entries(second), (std::vector<uint32_t>{C}));
    ListPoolFree();
    // The second pool has just been freed; the first goes back in so that TearDown checks and
    // frees it.
    ListSwapPool(firstPool);
}

TEST_F(ListTest, NoPoolInstalledFailsCleanly)
{
    ListHandle list = 5;
    EXPECT_FALSE(ListNew(2, 0, &list));
    EXPECT_EQ(list, 0u);
    // The handle is 0 after the failed ListNew, so this append would have to create a list, which
    // also needs a pool.
    EXPECT_FALSE(ListAppend(&list, A));
    EXPECT_EQ(ListPoolUsedWords(), 0);
}

TEST_F(ListTest, FailedAppendLeavesEveryListAsItWas)
{
    Install(20);
    ListHandle other = Make({A, B, C});
    ListHandle full;
    ASSERT_TRUE(ListNew(8, 8, &full));
    for (uint32_t i = 0; i < 8; ++i)
        ListEntries(full)[i] = i;
    ListHandle filler;
    // Asking for 0 still takes a block of the smallest size, with room for two entries.
    ASSERT_TRUE(ListNew(0, 0, &filler));
    std::vector<uint32_t> fullBefore = Entries(full);
    ListHandle fullHandle = full;
    uint32_t sizeBefore = gListPool->size;

    FailHeapScope heap;
    heap.Arm(1, true);
    // The list needs a larger block, and the pool cannot find one without growing. The refused
    // growth must leave the handle, the entries and the pool size alone.
    EXPECT_FALSE(ListAppend(&full, 99));
    EXPECT_TRUE(heap.Fired());
    EXPECT_EQ(full, fullHandle);
    EXPECT_EQ(Entries(full), fullBefore);
    EXPECT_EQ(Entries(other), (std::vector<uint32_t>{A, B, C}));
    EXPECT_EQ(gListPool->size, sizeBefore);

    ListHandle none = 0;
    // The heap still refuses here, after it has already fired once; only Disarm lets the append
    // below succeed.
    EXPECT_FALSE(ListNew(200, 0, &none));
    EXPECT_EQ(none, 0u);
    heap.Disarm();
    EXPECT_TRUE(ListAppend(&full, 99));
    EXPECT_EQ(ListGet(full, 8), 99u);
}

TEST_F(ListTest, GrowthMayUseTheReserves)
{
    FailHeapScope heap;
    MemInit(nullptr);
    Install(16);
    ListHandle list;
    // Armed after the pool exists, so the failure hits the growth that a list of 100 forces on a
    // pool of 16 words.
    heap.Arm(1);
    EXPECT_TRUE(ListNew(100, 0, &list));
    EXPECT_TRUE(heap.Fired());
    // The growth succeeded in spite of the refusal because the large reserve was given up for it.
    EXPECT_EQ(gMemLargeReserve, nullptr);
    // Freed here and not left to TearDown, which runs only after the body's local heap scope has
    // ended.
    ListPoolFree();
    MemFreeReserves();
}

TEST(ListAllocFailures, SequenceEndsInSuccessOrCleanFailure)
{
    constexpr int kLists = 4;
    bool made = false;
    bool completed = false;
    std::array<ListHandle, kLists> lists{};
    std::array<std::vector<uint32_t>, kLists> model;
    ListHandle unique = 0;

    // Runs once per attempt, so it first resets what the previous attempt left in the captured
    // variables. The model is updated only after an append has succeeded, and so matches the lists
    // wherever the sequence stops.
    auto op = [&] {
        made = completed = false;
        lists = {};
        model = {};
        unique = 0;
        ListPool* pool;
        if (!ListPoolNew(&pool, 16))
            return;
        made = true;
        ListSwapPool(pool);
        for (uint32_t i = 0; i < 1500; ++i) {
            // Multiplying by 7 visits the lists in the order 0, 3, 2, 1, so their blocks grow in
            // between one another.
            size_t k = (i * 7) % kLists;
            if (!ListAppend(&lists[k], i % 300))
                return;
            model[k].push_back(i % 300);
            if (i == 700) {
                // Sets the handle to 0, so later appends to this list start a new one, as its
                // cleared model expects.
                ListFree(&lists[1]);
                model[1].clear();
            }
        }
        uint16_t count;
        unique = ListDedupe(lists[0], false, &count);
        if (unique == 0)
            return;
        completed = true;
    };
    auto check = [&](bool fired) {
        // A refused allocation must stop the sequence, and without one it has to reach the end.
        EXPECT_EQ(completed, !fired);
        if (!made)
            return;
        EXPECT_TRUE(PoolIsSound());
        for (int k = 0; k < kLists; ++k)
            EXPECT_EQ(Entries(lists[k]), model[k]) << k;
        if (completed) {
            std::vector<uint32_t> expected = model[0];
            // Both sides are sorted, so this compares which values remain and not their order.
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            std::vector<uint32_t> got = Entries(unique);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
        }
        // Leaves no pool behind for the next attempt, which installs its own without looking at
        // the one it replaces.
        ListPoolFree();
    };
    RunWithAllocFailures(op, check);
    RunWithAllocFailures(op, check, true);
}

}  // namespace
