/*
 * Checks how a document holds its pages, tools and menu streams, switches pages, applies menus,
 * reports reading progress and makes file names. Most tests run on a fixture that makes an empty
 * document and frees it afterwards, so a test adds the pages it needs and releases only what it
 * detached. Calls to the platform and the document host end in fakes, whose counters, queued
 * results and taken names the tests set and read. The current sketch, front sketch, menu state and
 * untitled counter are globals that carry over between calls, so tests reset them before relying
 * on them.
 */
#include "core/model/document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "core/base/stream.h"
#include "core/interaction/commands.h"
#include "core/model/tool_list.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "fail_heap.h"
#include "fake_document_host.h"
#include "fake_platform.h"

namespace {

// A document with its pages, freed afterwards; no sketch is current or front
// before or after.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Globals outlive a test, so the fakes and the menu state are put back before the document
        // is made.
        FakePlatformReset();
        FakeDocumentHostReset();
        gMenusFromCore = false;
        gAltMenuStream = {};
        // 0x5D is just a recognisable owner value to compare later; it points at no object and
        // must not be dereferenced.
        ASSERT_EQ(NewDocument(&document, reinterpret_cast<void*>(0x5D)), kStatusOk);
    }

    // Some tests end with one of the document's pages still in front. Freeing the document has to
    // clear both globals then, or they would point at a freed page; checking here covers each
    // fixture test.
    void TearDown() override
    {
        FreeDocument(document);
        EXPECT_EQ(gCurrentSketch, nullptr);
        EXPECT_EQ(gFrontSketch, nullptr);
    }

    Sketch* AddPage()
    {
        Sketch* page = nullptr;
        // The page pointer starts null and is filled by the call, so a failed addition is recorded
        // here and the caller gets null.
        EXPECT_EQ(AddDocumentItem(document, &page, kDocSlotPages, nullptr), kStatusOk);
        return page;
    }

    // Makes the document's current page the current and front sketch.
    void MakeFront()
    {
        // ActivateSketch takes no argument and brings the current sketch to the front, so the page
        // must be made current first. With no current sketch the same call leaves no front sketch.
        SetCurrentSketch(document->currentPage, nullptr);
        ActivateSketch();
    }

    Document* document = nullptr;
};

TEST_F(DocumentTest, NewDocumentStartsEmpty)
{
    EXPECT_EQ(document->owner, reinterpret_cast<void*>(0x5D));
    EXPECT_EQ(document->currentPage, nullptr);
    EXPECT_EQ(document->modified, 0);
    EXPECT_EQ(document->readWords[0], 1);
    EXPECT_EQ(document->readWords[1], 1);
    EXPECT_EQ(DocPageCount(document), 0);
    // Without a current page the index is -1, the same answer as for a null document.
    EXPECT_EQ(CurrentPageIndex(document), -1);
    EXPECT_EQ(CurrentPageIndex(nullptr), -1);
}

TEST_F(DocumentTest, PagesGetDistinctIdsWithBitFifteen)
{
    Sketch* first = AddPage();
    EXPECT_EQ(document->currentPage, first);
    EXPECT_EQ(first->parent, document);
    for (int i = 0; i < 3; ++i)
        AddPage();
    // Four pages give six pairs; each id is compared with the ids of the pages before it.
    for (int i = 0; i < 4; ++i) {
        const uint16_t id = GetPage(document, i)->pageId;
        EXPECT_NE(id & kPageIdBit, 0);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(GetPage(document, j)->pageId, id) << i << " and " << j;
    }
    // The first page added became current; the three later ones must not take its place.
    EXPECT_EQ(document->currentPage, first);
}

// A fourth id differs from the three the pages hold even when the random
// sequence would draw one of them next.
TEST_F(DocumentTest, FourthIdDiffersWhenTheDrawRepeats)
{
    // Finds out which id comes first after seed 7, so that a page can hold it before NewPageId
    // draws it again.
    RandSetSeed(7);
    const auto drawn = static_cast<uint16_t>(RandNext() | kPageIdBit);
    for (uint16_t id : {drawn, uint16_t(0x8001), uint16_t(0x8002)}) {
        Sketch* page = SkCreate(0, nullptr);
        page->pageId = id;
        ASSERT_EQ(DocAttachItem(document, page, kDocSlotPages, nullptr), kStatusOk);
    }
    // The seed is set again after the pages are attached, so draws made while attaching cannot
    // shift the sequence.
    RandSetSeed(7);
    const uint16_t fourth = NewPageId(document);
    EXPECT_NE(fourth & kPageIdBit, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(GetPage(document, i)->pageId, fourth);
}

TEST_F(DocumentTest, ReadPagesKeepUniqueIdsAndGetFreshOnes)
{
    // Pages that arrive with a stored id keep it if it is nonzero and not taken by an earlier
    // page. The third row repeats 0x9234, so that page gets a new id while the first keeps its
    // own.
    const struct {
        uint16_t stored;
        bool keeps;
    } cases[] = {
        {0x9234, true},
        {0, false},       // no id
        {0x9234, false},  // the first page's id
        {0xA001, true},
    };
    for (const auto& c : cases) {
        Sketch* page = SkCreate(0, nullptr);
        page->pageId = c.stored;
        ASSERT_EQ(DocAttachItem(document, page, kDocSlotPages, reinterpret_cast<void*>(0x77)), kStatusOk);
        EXPECT_EQ(page->viewOwner, reinterpret_cast<void*>(0x77));
        EXPECT_EQ(page->pageId == c.stored, c.keeps) << std::hex << c.stored;
        EXPECT_NE(page->pageId & kPageIdBit, 0);
        // The page is already attached here, so the check must leave out the page itself and look
        // for its id among the others.
        EXPECT_FALSE(PageIdInUse(page, document));
    }
    EXPECT_EQ(document->currentPage, GetPage(document, 0));
    // The index starts at 7, a value neither search may leave: a hit writes the position, a miss
    // writes -1 along with the null result.
    int32_t index = 7;
    EXPECT_EQ(FindPageById(document, 0xA001, &index), GetPage(document, 3));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(FindPageById(document, 0x1234, &index), nullptr);
    EXPECT_EQ(index, -1);
}

// Page ids have 15 free bits: the search for a free one always ends, even when
// the random draws keep missing, and a full id space gives no id.
TEST_F(DocumentTest, PageIdSearchEndsOnAlmostFullIdSpace)
{
    // This document is put together by hand and must not go to FreeDocument: the two vectors own
    // the pages and the pointer array, and the slot merely borrows them.
    Document full{};
    std::vector<Sketch> pages(kDocMaxPages);
    std::vector<Sketch*> pointers(kDocMaxPages);
    for (int32_t i = 0; i < kDocMaxPages; ++i) {
        pages[static_cast<size_t>(i)].pageId = static_cast<uint16_t>(i | kPageIdBit);
        pointers[static_cast<size_t>(i)] = &pages[static_cast<size_t>(i)];
    }
    full.slots[kDocSlotPages] = {.items = pointers.data(), .count = kDocMaxPages, .capacity = kDocMaxPages};
    // Each id with bit fifteen set is taken, so the search has to stop and answer 0, which stands
    // for no id.
    EXPECT_EQ(NewPageId(&full), 0);
    full.slots[kDocSlotPages].count = kDocMaxPages - 1;  // 0xFFFF is free
    // Lowering the count hides the last page, whose id was 32767 | 0x8000 = 0xFFFF. That is now
    // the single free id, so the search has to reach it however the draws fall.
    EXPECT_EQ(NewPageId(&full), 0xFFFF);
}

// The page array starts with room for one and grows by at least 3; slot 4
// grows by exactly what is missing.
TEST_F(DocumentTest, SlotsGrowByTheirSteps)
{
    // Capacity follows from the steps: 1 is full at the second page and grows by 3 to 4, which
    // lasts until the fifth page makes it 7.
    const struct {
        int32_t pages;
        int32_t capacity;
    } steps[] = {{1, 1}, {2, 4}, {4, 4}, {5, 7}};
    for (const auto& step : steps) {
        while (DocPageCount(document) < step.pages)
            AddPage();
        EXPECT_EQ(document->slots[kDocSlotPages].capacity, step.capacity) << step.pages;
    }
    ASSERT_EQ(DocSlotReserve(document, kDocSlotPages, 9), kStatusOk);  // 5 + 9 - 7 = 7 more
    EXPECT_EQ(document->slots[kDocSlotPages].capacity, 14);
    // This slot is still empty, so reserving 2 and then 3 gives exactly those capacities, with no
    // spare room.
    ASSERT_EQ(DocSlotReserve(document, kDocSlotReserved, 2), kStatusOk);
    EXPECT_EQ(document->slots[kDocSlotReserved].capacity, 2);
    ASSERT_EQ(DocSlotReserve(document, kDocSlotReserved, 3), kStatusOk);
    EXPECT_EQ(document->slots[kDocSlotReserved].capacity, 3);
    ASSERT_EQ(DocSlotReserve(document, kDocSlotTools, 1), kStatusOk);
    EXPECT_NE(document->slots[kDocSlotTools].items, nullptr);
}

TEST_F(DocumentTest, GetPageRefusesIndicesOutside)
{
    AddPage();
    AddPage();
    // With two pages the valid indices are 0 and 1, so 2 is the first one past the end.
    for (int32_t index : {-1, -32768, 2, 3})
        EXPECT_EQ(GetPage(document, index), nullptr) << index;
    EXPECT_EQ(GetPage(nullptr, 0), nullptr);
    EXPECT_NE(GetPage(document, 1), nullptr);
}

TEST_F(DocumentTest, GoToPageSwitchesAndTellsTheShell)
{
    AddPage();
    Sketch* second = AddPage();
    MakeFront();
    // The first page stays in front while no sketch is current, which lets the test see that
    // GoToPage restores the caller's current sketch instead of leaving the new page there.
    SetCurrentSketch(nullptr, nullptr);
    EXPECT_EQ(GoToPage(document, 1), kStatusOk);
    EXPECT_EQ(document->currentPage, second);
    EXPECT_EQ(gFrontSketch, second);
    EXPECT_EQ(gCurrentSketch, nullptr);  // the caller's current sketch is back
    EXPECT_EQ(gFakePlatform.refreshViewCalls, 1);
    EXPECT_EQ(gFakeDocumentHost.showPageCalls, 1);
    EXPECT_EQ(gFakeDocumentHost.shownOld, 0);
    EXPECT_EQ(gFakeDocumentHost.shownNew, 1);
    EXPECT_EQ(GoToPage(document, 1), kStatusOk);  // already there: nothing more
    EXPECT_EQ(gFakeDocumentHost.showPageCalls, 1);
    // A nonzero answer from the host stops the switch: it comes back as the status and the current
    // page stays.
    gFakeDocumentHost.pageVeto = 3;
    EXPECT_EQ(GoToPage(document, 0), 3);
    EXPECT_EQ(document->currentPage, second);
}

TEST_F(DocumentTest, LinkToMissingPageChangesNothing)
{
    AddPage();
    AddPage();
    MakeFront();
    // Index 2 is one past the last of two pages. The target is checked before anything switches,
    // so the host is not told of a page change.
    for (int32_t index : {2, -1}) {
        EXPECT_EQ(GoToPageForLink(index, 0), kStatusPageMissing) << index;
        EXPECT_EQ(document->currentPage, GetPage(document, 0));
        EXPECT_EQ(gFakeDocumentHost.showPageCalls, 0);
    }
    // A link finds its document through the current sketch, so even index 0 is missing when there
    // is none.
    SetCurrentSketch(nullptr, nullptr);
    EXPECT_EQ(GoToPageForLink(0, 0), kStatusPageMissing);  // no current document
    SetCurrentSketch(nullptr, nullptr);
    ActivateSketch();
}

TEST_F(DocumentTest, LinkToMissingButtonStillChangesPage)
{
    AddPage();
    Sketch* second = AddPage();
    MakeFront();
    // The page exists but holds no button 17. The switch happens before the button is looked up
    // and is not undone when that fails.
    EXPECT_EQ(GoToPageForLink(1, 17), kStatusButtonMissing);
    EXPECT_EQ(document->currentPage, second);
    EXPECT_EQ(gFrontSketch, second);
    // Button 0 asks for no button, so reaching the page is enough.
    EXPECT_EQ(GoToPageForLink(0, 0), kStatusOk);
    EXPECT_EQ(document->currentPage, GetPage(document, 0));
    SetCurrentSketch(nullptr, nullptr);
    ActivateSketch();
}

TEST_F(DocumentTest, RemovingTheFrontPageLeavesNoFrontAndNoCurrent)
{
    AddPage();
    Sketch* second = AddPage();
    MakeFront();
    ASSERT_EQ(gFrontSketch, GetPage(document, 0));
    gCmdDirtyMask = 0;
    // The last argument tells whether the page is freed as well. The remaining page does not move
    // up to become current, so the document is left with a page but no current one.
    EXPECT_TRUE(RemoveDocumentItem(document, 0, kDocSlotPages, true));
    EXPECT_EQ(gFrontSketch, nullptr);
    EXPECT_EQ(gFrontDocument, nullptr);
    EXPECT_EQ(gCurrentSketch, nullptr);
    EXPECT_EQ(document->currentPage, nullptr);
    EXPECT_EQ(DocPageCount(document), 1);
    EXPECT_EQ(GetPage(document, 0), second);
    EXPECT_EQ(document->modified, 0);  // an empty page, never changed
}

TEST_F(DocumentTest, RemovingAPageWithObjectsMarksTheDocumentModified)
{
    AddPage();
    Sketch* page = AddPage();
    {
        // CreateObject works on the current sketch. The scope makes the page current for this
        // block and ends before the page is removed.
        SketchScope scope(page);
        uint16_t status = 0;
        CreateObject(0, nullptr, 0, 0, true, false, &status);
    }
    // With false the page is detached but stays alive, so its parent can still be read and the
    // test has to free it.
    EXPECT_TRUE(RemoveDocumentItem(document, 1, kDocSlotPages, false));
    EXPECT_EQ(document->modified, 1);
    EXPECT_EQ(page->parent, document);  // not freed: still the caller's
    EXPECT_EQ(DocPageCount(document), 1);
    SkFree(page);
}

TEST_F(DocumentTest, GrowthFailureLeavesTheDocumentAsItWas)
{
    AddPage();
    RunWithAllocFailures(
        [&] {
            Sketch* page = nullptr;
            // Pages added by an earlier run stay in the document, so the count is taken afresh
            // inside the run.
            const int32_t before = DocPageCount(document);
            const StatusCode status = AddDocumentItem(document, &page, kDocSlotPages, nullptr);
            EXPECT_EQ(DocPageCount(document), before + (status == kStatusOk ? 1 : 0));
            // The out pointer and the status must agree: a failed addition leaves the pointer
            // null.
            EXPECT_EQ(page != nullptr, status == kStatusOk);
            if (status == kStatusOk) {
                EXPECT_EQ(GetPage(document, before), page);
            }
            const uint8_t bytes[] = {1, 2, 3};
            // The same rule holds for the menu slot: its count rises only if the stream was
            // stored.
            const int32_t menus = document->slots[kDocSlotMenus].count;
            const StatusCode added = DocAddMenuStream(document, bytes);
            EXPECT_EQ(document->slots[kDocSlotMenus].count, menus + (added == kStatusOk ? 1 : 0));
        },
        [&](bool) { EXPECT_EQ(document->currentPage, GetPage(document, 0)); });
}

TEST_F(DocumentTest, ToolsAndMenuStreamsAreOwnedAndFreed)
{
    // The test does not free the tool; once attached, it is left to the document.
    Sketch* tool = SkCreate(0, nullptr);
    ToolEntry entry{.tool = tool, .tag = 1, .useCount = 0, .flags = 0};
    ASSERT_EQ(DocAttachItem(document, &entry, kDocSlotTools, nullptr), kStatusOk);
    const uint8_t bytes[] = {9, 8, 7, 6, 5};
    ASSERT_EQ(DocAddMenuStream(document, bytes), kStatusOk);
    const auto* menus = static_cast<const DocMenuStream*>(document->slots[kDocSlotMenus].items);
    EXPECT_EQ(menus[0].length, 5u);
    EXPECT_EQ(std::memcmp(menus[0].block, bytes, 5), 0);
    // Removing a menu stream frees it but keeps its place in the count, so the count is not the
    // number of live streams. Removing a tool is refused.
    EXPECT_TRUE(RemoveDocumentItem(document, 0, kDocSlotMenus, true));
    EXPECT_EQ(document->slots[kDocSlotMenus].count, 1);  // freed, still counted
    EXPECT_FALSE(RemoveDocumentItem(document, 0, kDocSlotTools, true));
}

TEST_F(DocumentTest, MenusComeFromTheFirstStreamThatBuilds)
{
    const std::vector<uint8_t> own = {1, 1};
    const std::vector<uint8_t> alternate = {2, 2};
    // Streams are tried in the order own, alternate, built-in. In the second row the own stream
    // answers 4, so the alternate is tried; its 2 ends the search and is returned, without setting
    // the core flag. In the third row the built-in menu is the last resort, so its 4 is the
    // result.
    const struct {
        bool hasOwn;
        bool hasAlternate;
        bool fromCoreBefore;
        bool force;
        std::vector<int32_t> results;
        int32_t expected;
        std::vector<std::vector<uint8_t>> built;
        bool fromCoreAfter;
    } cases[] = {
        {true, true, true, false, {0}, 0, {own}, false},
        {true, true, false, false, {4, 2}, 2, {own, alternate}, false},       // own stream bad
        {true, false, false, false, {3, 4}, 4, {own, kFakeBuiltInMenu}, false}, // every build fails
        {false, true, false, false, {0}, 0, {alternate}, true},
        {false, false, true, false, {}, 1, {}, true},                        // core menus already in
        {false, false, true, true, {}, 0, {kFakeBuiltInMenu}, true},
    };
    for (const auto& c : cases) {
        FakeDocumentHostReset();
        Document* d = nullptr;
        ASSERT_EQ(NewDocument(&d, nullptr), kStatusOk);
        if (c.hasOwn) {
            ASSERT_EQ(DocAddMenuStream(d, own), kStatusOk);
        }
        // The span views a local vector, and the last row sets it empty again, so no view is left
        // when the test ends.
        gAltMenuStream = c.hasAlternate ? std::span<const uint8_t>(alternate) : std::span<const uint8_t>();
        gMenusFromCore = c.fromCoreBefore;
        gFakeDocumentHost.buildResults = c.results;
        EXPECT_EQ(DocApplyMenus(d, c.force), c.expected);
        EXPECT_EQ(gFakeDocumentHost.built, c.built);
        EXPECT_EQ(gMenusFromCore, c.fromCoreAfter);
        FreeDocument(d);
    }
}

TEST_F(DocumentTest, ReadProgressReportsSixteenthsOfThePosition)
{
    ASSERT_TRUE(StreamInit());
    StreamHandle stream = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &stream), kStatusOk);
    const std::vector<uint8_t> bytes(100, 0);
    ASSERT_EQ(StreamWrite(stream, bytes.data(), bytes.size()), kStatusOk);
    // Not a real object: the value works only as long as nothing on this path reads through it.
    auto* progress = reinterpret_cast<LongOperation*>(0x10);
    // Without an operation to report to, the host is not polled, which is why just one position is
    // recorded below.
    EXPECT_EQ(DocReadProgress(stream, nullptr), kStatusOk);
    EXPECT_EQ(DocReadProgress(stream, progress), kStatusOk);
    // The stream stands at byte 100 after the write, and 100 / 16 gives 6 in whole numbers.
    EXPECT_EQ(gFakeDocumentHost.polledPositions, std::vector<int32_t>{6});
    // A poll answer of 0 means the user stopped the reading, which turns into the cancelled
    // status.
    gFakeDocumentHost.pollAnswer = 0;
    EXPECT_EQ(DocReadProgress(stream, progress), kStatusCancelled);
    StreamClose(stream, nullptr);
    StreamShutdown();
}

TEST(DocumentNames, UntitledNamesSkipTakenOnes)
{
    FakeDocumentHostReset();
    gUntitledCounter = 0;
    char name[32];
    MakeUntitledName(name, sizeof name);
    EXPECT_STREQ(name, "Untitled 1");
    // The counter goes on from 1 after the first name, so 2 and 3 are tried and found taken before
    // 4 is free.
    gFakeDocumentHost.takenNames = {"Untitled 2", "Untitled 3"};
    MakeUntitledName(name, sizeof name);
    EXPECT_STREQ(name, "Untitled 4");
}

TEST(DocumentNames, CopyNames)
{
    // For capacity 16 the stem is cut to 16 - 10 = 6 characters: "Geomet", " copy" and ".vk4" make
    // 15, plus the terminator. A one-digit number takes two more, which leaves 4 for "Geom".
    const struct {
        const char* name;
        int32_t capacity;
        std::vector<std::string> taken;
        const char* expected;
    } cases[] = {
        {"Plan.txt", 32, {}, "Plan copy.txt"},
        {"Plan.txt", 32, {"Plan copy.txt"}, "Plan copy 2.txt"},
        {"Plan.txt", 32, {"Plan copy.txt", "Plan copy 2.txt"}, "Plan copy 3.txt"},
        {"Plan", 32, {}, "Plan copy"},                   // four characters: no extension
        {".txt", 32, {}, ".txt copy"},
        {"Geometry.vk4", 16, {}, "Geomet copy.vk4"},      // cut to capacity - 10
        {"Geometry.vk4", 16, {"Geomet copy.vk4"}, "Geom copy 2.vk4"},   // capacity - 12 with a number
    };
    for (const auto& c : cases) {
        FakeDocumentHostReset();
        gFakeDocumentHost.takenNames.insert(c.taken.begin(), c.taken.end());
        char name[64];
        std::strcpy(name, c.name);
        MakeCopyName(name, c.capacity);
        EXPECT_STREQ(name, c.expected) << c.name << " in " << c.capacity;
    }
}

// The name is cut to fit, never the buffer: for every capacity the result and
// its terminator stay inside it, also while numbered names are tried.
TEST(DocumentNames, CopyNameStaysInsideEveryCapacity)
{
    const std::string long_name = std::string(40, 'n') + ".txt";
    for (const std::string& source : {std::string("Plan.txt"), std::string("P"), long_name}) {
        for (int32_t capacity = 1; capacity <= 48; ++capacity) {
            // Runs with no taken name and with eleven. Given enough room, the eleven are " copy"
            // and " copy 2" to " copy 11", so the last call needs a two-digit number.
            for (int taken = 0; taken < 12; taken += 11) {
                FakeDocumentHostReset();
                // Eight marker characters follow the allowed capacity; a write past it changes one
                // of them.
                std::vector<char> buffer(static_cast<size_t>(capacity) + 8, '#');
                std::snprintf(buffer.data(), static_cast<size_t>(capacity), "%s", source.c_str());
                // Each probe starts from the same source name and its result is marked as taken,
                // which pushes the next probe on to another name.
                for (int n = 0; n < taken; ++n) {
                    char probe[256];
                    std::strcpy(probe, buffer.data());
                    MakeCopyName(probe, capacity);
                    gFakeDocumentHost.takenNames.insert(probe);
                }
                MakeCopyName(buffer.data(), capacity);
                EXPECT_LT(std::strlen(buffer.data()), static_cast<size_t>(capacity)) << source << " " << capacity;
                for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i)
                    EXPECT_EQ(buffer[i], '#') << source << " " << capacity;
                // At 13 the stem still has 13 - 10 = 3 characters, so "Pla copy.txt" and its
                // terminator fill the buffer exactly. Smaller capacities are checked for their
                // bounds alone.
                if (capacity >= 13 && source == "Plan.txt" && taken == 0) {
                    EXPECT_STREQ(buffer.data() + std::strlen(buffer.data()) - 4, ".txt");
                }
            }
        }
    }
}

}  // namespace
