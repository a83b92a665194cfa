/*
 * Checks the core as a whole: start-up and shut-down, memory reserves, quit requests, the custom
 * colour table and the clipboard commands. Host, platform, clipboard and heap are replaced by
 * fakes that record calls or fail on demand. Much of the tested state is global, such as the
 * reserves, paste formats, front sketch and undo item types, so tests set it explicitly first and
 * often restore it afterwards. The clipboard tests follow one path: select objects, run a command,
 * then read what the fake clipboard received.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/text.h"
#include "core/model/classes.h"
#include "core/interaction/commands.h"
#include "core/interaction/clipboard_commands.h"
#include "core/model/document.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/data/startup.h"
#include "core/files/preferences.h"
#include "core/model/undo.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "fake_clipboard.h"
#include "fake_host.h"
#include "fake_motion_platform.h"
#include "fake_platform.h"
#include "fake_prefs_platform.h"

namespace {

// Counts the blocks that are live in the heap beneath it.
struct LiveCount {
    // Static because the heap callbacks are plain functions without a context argument, so only
    // one counter can be in use at a time.
    static inline MemHeap below;
    static inline long live = 0;

    static void* Alloc(size_t size)
    {
        void* block = below.alloc(size);
        // A failed allocation returns null and adds nothing.
        live += block != nullptr;
        return block;
    }
    static void* Realloc(void* block, size_t size)
    {
        void* moved = below.realloc(block, size);
        // Only growing from null creates a block. Moving an existing block leaves the count as it
        // is, and so does a failed call.
        live += block == nullptr && moved != nullptr;
        return moved;
    }
    static void Free(void* block)
    {
        // Freeing null is allowed and must not lower the count.
        live -= block != nullptr;
        below.free(block);
    }

    // Keeps the heap that was installed and forwards to it, so injected failures beneath still
    // work. Counting starts at 0: blocks taken earlier are not included and should not be freed
    // while the counter is installed.
    LiveCount() { below = MemSetHeap({.alloc = Alloc, .realloc = Realloc, .free = Free}), live = 0; }
    ~LiveCount() { MemSetHeap(below); }
};

// Makes an object of row 0, one without parents, in the current sketch; it releases nothing. The
// fixed colour is the one that the colour picker test expects to find.
SketchObject* FreeObject(int32_t objClass, int32_t kind)
{
    uint16_t status = 0;
    const CreationRecord record = {.row = 0, .traced = 0, .visibility = 0, .objClass = objClass, .lineStyle = 1,
                                   .kind = kind, .color = 0x123456};
    return CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
}

// Whether undoing the creation of a point takes it out again: it needs the
// creation item type that start-up installs.
bool CreationUndoes()
{
    Sketch* sketch = SkCreate(0, nullptr);
    SketchScope scope(sketch);
    // Both creating and recording can fail, so the result is tested for null before the replay.
    SketchObject* point = ObjRecordCreateUndo(FreeObject(kClassPoint, 4), true, 0);
    // The replay must report success and also leave the sketch empty; a status alone would not
    // show that the point is gone.
    const bool undone = point && UndoReplay(true) == kStatusOk && sketch->firstObject == nullptr;
    SkFree(sketch);
    return undone;
}

}  // namespace

TEST(CoreStartupTest, StartAndShutDownLeaveNothingAllocatedWhenAnyStepFails)
{
    FakePrefsPlatformReset();
    int failedStarts = 0;
    long live = 0;
    bool started = false;
    RunWithAllocFailures(
        [&] {
            // Installed inside the run, on top of the failing heap, so that only blocks actually
            // handed out are counted.
            LiveCount count;
            started = CoreStartup(nullptr, nullptr);
            // Shut-down follows only a successful start. A failed start has to release by itself
            // whatever it had already taken.
            if (started)
                CoreShutdown();
            live = LiveCount::live;
        },
        [&](bool fired) {
            // Holds on both paths: after a start with shut-down and after a start that gave up
            // halfway.
            EXPECT_EQ(live, 0);
            // A start may fail only if an allocation failed. The reverse is not required, since
            // some failures do not stop the start.
            EXPECT_TRUE(started || fired);
            failedStarts += !started;
            // The pointers themselves must be null as well, or the next start would find stale
            // reserves.
            EXPECT_EQ(gMemSmallReserve, nullptr);
            EXPECT_EQ(gMemLargeReserve, nullptr);
            EXPECT_EQ(GetCustomColors(), nullptr);
        },
        true);
    // The small reserve, the large one, the stream table and the custom colours.
    EXPECT_GE(failedStarts, 4);
}

TEST(CoreStartupTest, StartUpInstallsWhatTheModulesNeed)
{
    FakeHostScope host;
    CoreScope core;
    ASSERT_TRUE(core.started);
    EXPECT_EQ(gFakeClipboard.folderScans, 1);
    EXPECT_NE(GetCustomColors(), nullptr);
    EXPECT_NE(gMemSmallReserve, nullptr);
    EXPECT_NE(gMemLargeReserve, nullptr);
    EXPECT_EQ(gDotsText, "...");
    EXPECT_TRUE(CreationUndoes());
}

// A module that start-up forgets makes the check fail: here the creation item.
TEST(CoreStartupTest, AForgottenUndoItemTypeFailsTheCheck)
{
    FakeHostScope host;
    CoreScope core;
    ASSERT_TRUE(core.started);
    // Replaces the installed item by an empty one, as if its module had never registered it.
    UndoInstallItem(kUndoItemCreated, {});
    EXPECT_FALSE(CreationUndoes());
    // Installs the real items again, which also keeps the empty one from leaking into later tests.
    UndoInstallObjectItems();
    EXPECT_TRUE(CreationUndoes());
}

TEST(CoreStartupTest, PreferencesAreSavedOnlyWhenTheQuitAsksForIt)
{
    const struct {
        bool request;
        int32_t saveOnExit;
        // Only the last row writes the file: a plain shut-down does not save, and neither does a
        // quit request with saveOnExit 0.
        bool saved;
    } cases[] = {{false, 0, false}, {true, 0, false}, {true, 1, true}};
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "planimond_startup_test";
    for (const auto& c : cases) {
        // Each row starts with an empty folder, so that a file from an earlier row or run cannot
        // pass for a saved one.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(CoreStartup(nullptr, folder.c_str()));
        if (c.request)
            CoreRequestQuit(c.saveOnExit, 1);
        // The file is looked for only after this call, because saving belongs to shut-down and not
        // to the request.
        CoreShutdown();
        EXPECT_EQ(std::filesystem::exists(folder / "Planimond Preferences.dat"), c.saved) << c.saveOnExit;
    }
    std::filesystem::remove_all(folder);
    // The path was chosen for a folder that has just been removed, so it is chosen anew without
    // one.
    PrefChoosePath(nullptr, nullptr);
}

TEST(CoreStartupTest, QuitRequest)
{
    CoreScope core;
    ASSERT_TRUE(core.started);
    // Distinct start values show that the outputs stay untouched while no quit is requested.
    int32_t a = -5, b = -6;
    EXPECT_EQ(CoreQuitRequested(&a, &b), 0);
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, -6);
    EXPECT_EQ(CoreRequestQuit(1, 7), 1);
    EXPECT_NE(CoreQuitRequested(&a, &b), 0);
    // The outputs receive the two arguments of the request in the same order, 1 and 7.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 7);
    CoreClearQuitRequest();
    a = b = -1;
    EXPECT_EQ(CoreQuitRequested(&a, &b), 0);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(gQuitRequest.saveOnExit, 1);  // kept for shut-down
}

TEST(CoreStartupTest, ReservesAreTakenBackBeforeTheProcessWouldEnd)
{
    const struct {
        bool dropSmall;
        int failAt;  // 0: the heap gives
        bool alert;
    } cases[] = {
        {false, 0, false},  // reserves not spent: nothing to do
        {true, 0, false},   // spent, and the heap has room again
        {true, 1, true},    // first retaking fails: alert 100, then the second succeeds
    };
    for (const auto& c : cases) {
        FakeHostScope host;
        // Takes both reserves while the heap still works; the failing heap is installed only
        // afterwards.
        MemInit(OutOfMemoryExit);
        FailHeapScope heap;
        // Frees both reserves, so that the call below has something to take back.
        if (c.dropSmall)
            MemFreeReserves();
        // For 0 nothing is made to fail; for 1 the next allocation fails once.
        heap.Arm(c.failAt);
        // Returns only if both reserves could be retaken; otherwise it would end the test process
        // here.
        OutOfMemoryExit();
        EXPECT_NE(gMemSmallReserve, nullptr);
        EXPECT_NE(gMemLargeReserve, nullptr);
        ASSERT_EQ(host.Calls().size(), c.alert ? 1u : 0u) << c.failAt;
        if (c.alert) {
            EXPECT_EQ(host.Calls()[0].code, kStatusNoMemory);
        }
        MemFreeReserves();
    }
}

TEST(CoreStartupDeathTest, OutOfMemoryExitEndsTheProcessOnlyWhenNothingCanBeRetaken)
{
    // In this style the test program is started again for the child instead of only being forked,
    // which suits a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so its heap and host changes never reach the other
    // tests. Every allocation there fails from the first on, which leaves the exit with code 1 as
    // the only way out.
    EXPECT_EXIT(
        {
            FakeHostScope host;
            FailHeapScope heap;
            heap.Arm(1, true);
            OutOfMemoryExit();
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(CoreStartupTest, RefuseIfLowMemory)
{
    FakeHostScope host;
    // Without a handler a failing allocation can return here instead of ending the process.
    MemInit(nullptr);
    // With both reserves in place there is nothing to refuse and no alert.
    EXPECT_FALSE(RefuseIfLowMemory());
    EXPECT_TRUE(host.Calls().empty());
    {
        FailHeapScope heap;
        // The first try fails, the large reserve is given up to make room, and the retry succeeds.
        // The block is valid but the reserve is now missing.
        heap.Arm(1);
        void* block = MemAlloc(16, 0);  // fails once; the large reserve goes
        EXPECT_EQ(gMemLargeReserve, nullptr);
        // Now every allocation fails, so the reserve cannot be retaken and the command is refused.
        heap.Arm(1, true);
        EXPECT_TRUE(RefuseIfLowMemory());
        // Once the heap has room again the query succeeds; asking is itself the attempt to get the
        // reserve back.
        heap.Disarm();
        EXPECT_FALSE(RefuseIfLowMemory());
        MemFree(block);
    }
    // Only the refusal raised an alert, not the two calls that returned false.
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, kStatusNoMemory);
    MemFreeReserves();
}

TEST(PasteFormatsTest, SameFormatsTwiceMarkTheBucketOnce)
{
    const struct {
        int32_t formats[4];
        bool marks;
    } steps[] = {
        {{1, 0, 0, 0}, true},
        {{1, 0, 0, 0}, false},
        {{1, 0, 0, 1}, true},
        {{0, 0, 0, 0}, true},
        {{0, 0, 0, 0}, false},
    };
    // The formats are global, so a known state is set first; otherwise the first row might match
    // what an earlier test left and mark nothing.
    CoreSetPasteFormats(0, 0, 0, 0);
    for (const auto& s : steps) {
        gCmdDirtyMask = 0;
        CoreSetPasteFormats(s.formats[0], s.formats[1], s.formats[2], s.formats[3]);
        EXPECT_EQ((gCmdDirtyMask & (1u << 5)) != 0, s.marks);
        // No bucket other than 5 may be touched, whether or not the formats changed.
        EXPECT_EQ(gCmdDirtyMask & ~(1u << 5), 0);
    }
}

TEST(CountedArrayTest, ReadCutsTheCountAndChecksItAgainstTheBytes)
{
    // Builds a stored table: a 32-bit count, low byte first, then four bytes per colour. Count and
    // colours are separate arguments so that they can contradict each other.
    const auto stored = [](uint32_t count, size_t colors) {
        std::vector<uint8_t> bytes(4 + 4 * colors);
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(count >> (8 * i));
        for (size_t i = 0; i < colors; ++i) {
            bytes[4 + 4 * i] = static_cast<uint8_t>(i + 1);  // red
            bytes[5 + 4 * i] = 0x20;                         // green
            bytes[6 + 4 * i] = 0x30;                         // blue
            bytes[7 + 4 * i] = 0xEE;                         // pad, not part of the colour
        }
        return bytes;
    };
    // At most 16 colours are kept, and the bytes are checked against that reduced count. A count
    // of 0xFFFFFFFF is cut to 16 and needs 64 bytes of colours; with only 4 present it is
    // malformed.
    const struct {
        uint32_t count;
        size_t colors;
        StatusCode status;
        uint32_t kept;  // 0: no list
    } cases[] = {
        {20, 20, kStatusOk, 16},
        {20, 16, kStatusOk, 16},  // only the kept colours need bytes
        {0, 0, kStatusOk, 0},
        {3, 3, kStatusOk, 3},
        {3, 2, kStatusMalformed, 0},
        {0xFFFFFFFF, 1, kStatusMalformed, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = stored(c.count, c.colors);
        // A nonnull start value proves that the reader sets the pointer to null itself when it
        // fails or finds no colours.
        CustomColorTable* list = reinterpret_cast<CustomColorTable*>(1);
        EXPECT_EQ(CountedArrayRead(bytes, &list), c.status) << c.count;
        if (c.kept == 0) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, static_cast<int32_t>(c.kept));
        // Red is the lowest byte: 1, 0x20 and 0x30 give 0x302001, and the pad byte 0xEE is
        // dropped.
        EXPECT_EQ(list->colors[0], 0x302001u);
        // Red counts up from 1, so the last kept colour carries the count itself, for example
        // 0x302010 for 16.
        EXPECT_EQ(list->colors[c.kept - 1], 0x302000u | c.kept);
        std::vector<uint8_t> written(4 + 4 * c.kept);
        EXPECT_EQ(CountedArrayWrite(list, written), written.size());
        EXPECT_EQ(written[0], c.kept);
        EXPECT_EQ(written[4], 1);
        // The pad byte is written as 0, not as the 0xEE that was read.
        EXPECT_EQ(written[7], 0);
        CustomColorTable* copy = CountedArrayDup(list);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->count, list->count);
        EXPECT_TRUE(std::equal(copy->colors, copy->colors + c.kept, list->colors));
        // Copy and original are separate blocks, each freed on its own.
        MemFree(copy);
        MemFree(list);
    }
    // Three bytes cannot even hold the count.
    std::vector<uint8_t> three(3);
    CustomColorTable* list = nullptr;
    EXPECT_EQ(CountedArrayRead(three, &list), kStatusMalformed);
    // A null list is written as an empty one, which is just the 4-byte count. The empty buffer
    // receives nothing; the return value tells the size needed.
    EXPECT_EQ(CountedArrayWrite(nullptr, {}), 4u);
    EXPECT_EQ(CountedArrayDup(nullptr), nullptr);
}

TEST(CountedArrayTest, ReadWithoutMemoryGivesNoList)
{
    const std::vector<uint8_t> bytes = {2, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6, 0};
    CustomColorTable* list = nullptr;
    StatusCode status = 0;
    RunWithAllocFailures([&] { status = CountedArrayRead(bytes, &list); },
                         [&](bool fired) {
                             EXPECT_EQ(status, fired ? kStatusNoMemory : kStatusOk);
                             EXPECT_EQ(list == nullptr, fired);
                             // Runs after every attempt, and is passed null after the failed ones.
                             MemFree(list);
                         });
}

// Gives each test a started core and one empty sketch that is both current and front, with a
// window of 400 by 300 and no paste formats. The platform fakes are reset before the sketch is
// created.
class ClipboardTest : public CoreFixture {
public:
    void SetUp() override
    {
        CoreFixture::SetUp();
        FakePlatformReset();
        FakeMotionPlatformReset();
        sketch = SkCreate(0, nullptr);
        ASSERT_NE(sketch, nullptr);
        SetCurrentSketch(sketch, &previous);
        ActivateSketch();
        sketch->window = {.left = 0, .top = 0, .right = 400, .bottom = 300};
        CoreSetPasteFormats(0, 0, 0, 0);
    }

    void TearDown() override
    {
        // The pointer may hold the address of an int, so it is cleared before the sketch is freed
        // and could treat it as an editor.
        sketch->textEditor = nullptr;
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }

    SketchObject* Selected(int32_t objClass, int32_t kind, IntRect bounds)
    {
        SketchObject* object = FreeObject(objClass, kind);
        // Not an ASSERT, because that macro returns without a value and so only fits functions
        // returning void.
        EXPECT_NE(object, nullptr);
        object->bounds = bounds;
        // Set by hand because the object is never recomputed here.
        object->defined = 1;
        SelAdd(object);
        return object;
    }

    FakeHostScope host;
    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
    int editorStandIn = 0;
};

TEST_F(ClipboardTest, PasteStateFollowsTheFormatsAndTheEditor)
{
    // The formats are, in order, fragment, two kinds of text, and picture. Without an editor a
    // fragment or picture can be pasted; with one only text counts, and a fragment or picture
    // leaves the command disabled. The wording 169 is also used while disabled.
    const struct {
        bool editor;
        int32_t formats[4];
        bool enabled;
        int32_t text;
    } cases[] = {
        {false, {0, 0, 0, 0}, false, 169},
        {false, {1, 0, 0, 0}, true, 169},
        {false, {1, 1, 0, 1}, true, 169},  // a fragment wins over a picture
        {false, {0, 1, 1, 1}, true, 187},
        {false, {0, 1, 1, 0}, false, 169},  // text needs an editor
        {true, {1, 0, 0, 1}, false, 169},
        {true, {0, 1, 0, 0}, true, 188},
        {true, {0, 0, 1, 0}, true, 188},
    };
    for (const auto& c : cases) {
        // Only whether the pointer is null matters to these cases; no editor stands behind the
        // address.
        sketch->textEditor = c.editor ? reinterpret_cast<LayoutEditor*>(&editorStandIn) : nullptr;
        CoreSetPasteFormats(c.formats[0], c.formats[1], c.formats[2], c.formats[3]);
        int32_t text = 0, state = -1, execute = 0, argument = -1;
        EXPECT_EQ(PasteUpdate(nullptr, 0, &text, &state, &execute, &argument), c.enabled);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(state, 0);
        EXPECT_EQ(execute, 54);
    }
    sketch->textEditor = nullptr;
    Sketch* front = gFrontSketch;
    // Without a front sketch there is nowhere to paste, so even a fragment leaves the command
    // disabled.
    gFrontSketch = nullptr;
    CoreSetPasteFormats(1, 0, 0, 0);
    int32_t text = 0, state = 0, execute = 0, argument = 0;
    EXPECT_FALSE(PasteUpdate(nullptr, 0, &text, &state, &execute, &argument));
    gFrontSketch = front;
}

TEST_F(ClipboardTest, CopyPutsTheSelectionsRectangleBehindTheHeader)
{
    CopyCommand();
    EXPECT_TRUE(gFakeClipboard.puts.empty());  // nothing selected

    // The two boxes join to 100, 5, 390, 60. Grown by 10 that is 90, -5, 400, 70, and the window
    // then cuts the top to 0.
    Selected(kClassPoint, 4, {.left = 100, .top = 50, .right = 120, .bottom = 60});
    Selected(kClassPoint, 4, {.left = 380, .top = 5, .right = 390, .bottom = 20});
    CopyCommand();
    ASSERT_EQ(gFakeClipboard.puts.size(), 1u);
    const FakeClipPut& put = gFakeClipboard.puts[0];
    // Grown by 10 and clipped to the window.
    EXPECT_EQ(put.rect.left, 90);
    EXPECT_EQ(put.rect.top, 0);
    EXPECT_EQ(put.rect.right, 400);
    EXPECT_EQ(put.rect.bottom, 70);
    // The same rectangle as four 16-bit values, low byte first; the right edge 400 is 0x0190 and
    // so 0x90, 1.
    EXPECT_EQ(put.header, (std::vector<uint8_t>{90, 0, 0, 0, 0x90, 1, 70, 0}));
    EXPECT_EQ(put.picture, nullptr);
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(ClipboardTest, CopyingALonePictureWritesNoDocument)
{
    SketchObject* picture = Selected(kClassPicture, 61, {.left = 10, .top = 10, .right = 50, .bottom = 40});
    CopyCommand();
    ASSERT_EQ(gFakeClipboard.puts.size(), 1u);
    // The picture object itself is handed over, so neither a script nor a drawn picture is needed.
    EXPECT_EQ(gFakeClipboard.puts[0].picture, picture);
    EXPECT_TRUE(gFakeClipboard.puts[0].script.empty());
    EXPECT_FALSE(gFakeClipboard.puts[0].makePicture);
}

TEST_F(ClipboardTest, PasteBeepsWhenTheClipboardCannotBeRead)
{
    const struct {
        int32_t fragment;
        bool block;
        int32_t beeps;
    } cases[] = {
        {0, false, 0},  // nothing to paste
        {1, false, 1},
        {1, true, 0},
    };
    for (const auto& c : cases) {
        // Clears the beep count and any block from the row before.
        FakeClipboardReset();
        // The second row announces a fragment without providing a block, which is what makes the
        // paste beep. The third provides one that can be read but holds no valid fragment.
        if (c.block) {
            gFakeClipboard.scriptHeader = std::vector<uint8_t>(8, 0);
            gFakeClipboard.scriptBody = {1, 2, 3};
        }
        CoreSetPasteFormats(c.fragment, 0, 0, 0);
        PasteCommand();
        EXPECT_EQ(gFakeClipboard.beeps, c.beeps);
    }
    // The block that could be read is no fragment: its reading status is reported.
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].kind, HostCallKind::kShowAlert);
}

// With an editor open the commands act on the edited text (tests/text).
TEST_F(ClipboardTest, ColorOtherStartsOnTheNewestSelectedColourAndAppliesTheChoice)
{
    SketchObject* point = Selected(kClassPoint, 4, {.left = 10, .top = 10, .right = 20, .bottom = 20});
    ColorOtherCommand(0);  // cancelled
    EXPECT_EQ(gFakeClipboard.pickerCalls, 1);
    EXPECT_EQ(gFakeClipboard.pickerStart, 0x123456);
    EXPECT_EQ(point->color, 0x123456);
    // From here on the fake picker answers with a colour instead of cancelling, and the selected
    // point takes it.
    gFakeClipboard.pickerAnswer = 0xFF;
    ColorOtherCommand(0);
    EXPECT_EQ(gFakeClipboard.pickerCalls, 2);
    EXPECT_EQ(point->color, 0xFF);
}

TEST(ClipboardPagesTest, CopyMarksEveryOpenPageForThePaste)
{
    FakeHostScope host;
    CoreScope core;
    ASSERT_TRUE(core.started);
    FakePlatformReset();
    FakeMotionPlatformReset();
    Document* documents[2] = {};
    Sketch* pages[3] = {};
    ASSERT_EQ(NewDocument(&documents[0], nullptr), kStatusOk);
    ASSERT_EQ(NewDocument(&documents[1], nullptr), kStatusOk);
    ASSERT_EQ(AddDocumentItem(documents[0], &pages[0], 1, nullptr), kStatusOk);
    ASSERT_EQ(AddDocumentItem(documents[0], &pages[1], 1, nullptr), kStatusOk);
    ASSERT_EQ(AddDocumentItem(documents[1], &pages[2], 1, nullptr), kStatusOk);
    // The corners differ so that the pages get different position keys; one has a negative left
    // edge.
    const IntRect windows[] = {{0, 0, 400, 300}, {350, 250, 750, 550}, {-400, 1000, 0, 1300}};
    for (int i = 0; i < 3; ++i) {
        pages[i]->window = windows[i];
        // A value that the copy does not write, so a page it failed to mark would stand out.
        pages[i]->isCurrentMark = 7;
    }
    // Lists one shown page per document. The page copied from, pages[1], is not among them, yet
    // the checks below expect its key and mark to be set too.
    gFakeMotionPlatform.openPages = {{documents[0], pages[0]}, {documents[1], pages[2]}};
    {
        // Makes pages[1] current, so it is the source of the copy and gets the mark -1 while the
        // other pages get 0.
        SketchScope scope(pages[1]);
        SketchObject* point = FreeObject(kClassPoint, 4);
        ASSERT_NE(point, nullptr);
        point->bounds = {.left = 400, .top = 300, .right = 410, .bottom = 310};
        point->defined = 1;
        SelAdd(point);
        CopyCommand();
    }
    ASSERT_EQ(gFakeClipboard.puts.size(), 1u);
    const int32_t marks[] = {0, -1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i]->isCurrentMark, marks[i]) << i;
        EXPECT_EQ(pages[i]->viewKey, SkViewPositionKey(pages[i])) << i;
    }
    // Guards the loop above: with equal keys, a copy that gave every page the same key could pass
    // unnoticed.
    EXPECT_NE(pages[0]->viewKey, pages[1]->viewKey);
    FreeDocument(documents[0]);
    FreeDocument(documents[1]);
}
