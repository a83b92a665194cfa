/*
 * Builds undo steps on a real sketch, replays them in both directions and compares the sketch with
 * copies taken before. A step is begun, filled through a word cursor and committed; the sketch
 * then holds it on the undo side until a replay moves it to the redo side. The first tests use two
 * fake item types, whose global log shows what was replayed, rolled back or released. The later
 * ones use the object items for creation, deletion, hiding and selection. Several run with a heap
 * made to fail, where a replay that runs out of memory must leave the object list as it was.
 */
#include "core/model/undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/geometry/marks.h"
#include "core/geometry/path.h"
#include "core/interaction/commands.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "fake_motion_platform.h"
#include "fake_platform.h"

namespace {


// What undo and redo must restore.
struct Snapshot {
    // Objects are kept by address, so an object that was destroyed and made again elsewhere would
    // not compare equal even if it looked the same.
    std::vector<SketchObject*> list;
    std::vector<std::vector<SketchObject*>> rings;
    std::vector<SketchObject*> selection;
    // One entry per object of the list above, in the same order, each holding the handles of that
    // object's children.
    std::vector<std::vector<uint32_t>> children;
    int32_t hiddenCount;

    // The vectors compare element by element, so a different order in the list, the selection or
    // any children list counts as a difference.
    bool operator==(const Snapshot&) const = default;
};

// Copies what can be reached from the sketch, so an object that has been taken out is simply
// absent. The snapshot stays valid as data after later changes, but its pointers must not be
// followed once their objects may have been destroyed.
Snapshot Take(const Sketch* sketch)
{
    Snapshot s{};
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        s.list.push_back(o);
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(o->children, &count);
        s.children.emplace_back(entries, entries + count);
    }
    for (SketchObject* head : sketch->rings) {
        std::vector<SketchObject*> ring;
        // A ring closes on itself, so the walk ends on meeting the head again; a null link ends it
        // too. A null head gives an empty ring, which is still stored so that the positions of the
        // rings keep matching.
        for (SketchObject* o = head; o; o = o->detail->ringNext == head ? nullptr : o->detail->ringNext)
            ring.push_back(o);
        s.rings.push_back(ring);
    }
    for (SketchObject* o = sketch->selection; o; o = o->detail->nextSelected)
        s.selection.push_back(o);
    s.hiddenCount = sketch->hiddenCount;
    return s;
}

// A fake item type that counts its replays and releases and fails on demand.
struct FakeItemLog {
    // The two replay counts grow on successful replays alone, since a failing item returns before
    // it reaches the log. A roll back counts as a replay in the other direction.
    int undone = 0;
    int redone = 0;
    int releasedUndoSide = 0;
    int releasedRedoSide = 0;
    std::vector<uint32_t> order;  // data word of each replay, in order
};

// Global because the item ops are plain functions with no context argument. SetUp clears the log
// and both switches before each fixture test.
FakeItemLog gLog;
bool gFailUndo = false;
bool gFailRedo = false;

constexpr uint32_t kFakeType = 11;
constexpr uint32_t kFailingType = 12;

// Reads the first data word without looking at the length, so an item of a fake type must carry at
// least one word.
StatusCode FakeReplay(const UndoItem& item, const uint32_t*, bool undo)
{
    (undo ? gLog.undone : gLog.redone)++;
    gLog.order.push_back(item.data[0]);
    return kStatusOk;
}

// Fails in one direction at a time, so a test can let a step be undone and refuse its redo, or the
// reverse. With both switches off it behaves like the plain fake.
StatusCode FailingReplay(const UndoItem& item, const uint32_t* following, bool undo)
{
    if (undo ? gFailUndo : gFailRedo)
        return kStatusNoMemory;
    return FakeReplay(item, following, undo);
}

// The flag tells whether the step was waiting to be redone when it was released, which lets tests
// see which end of the history was dropped.
void FakeRelease(const UndoItem&, bool redoSide)
{
    (redoSide ? gLog.releasedRedoSide : gLog.releasedUndoSide)++;
}

// Gives each test a fresh current sketch with an empty history, and helpers that add objects with
// or without a step.
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Memory and the object item ops must be ready before the sketch exists, because creating
        // objects and recording steps rely on both.
        MemInit(nullptr);
        UndoInstallObjectItems();
        // The fakes take the place of whatever another test left installed.
        UndoInstallItem(kFakeType, {});
        UndoInstallItem(kFailingType, {});
        UndoInstallItem(kFakeType, {.replay = FakeReplay, .release = FakeRelease});
        UndoInstallItem(kFailingType, {.replay = FailingReplay, .release = FakeRelease});
        // Clears what an earlier test counted, or the exact counts expected below would be off.
        gLog = {};
        gFailUndo = gFailRedo = false;
        sketch = SkCreate(0, nullptr);
        ASSERT_NE(sketch, nullptr);
        // The sketch that was current is kept in previous so that TearDown can put it back.
        SetCurrentSketch(sketch, &previous);
        ActivateSketch();
    }

    void TearDown() override
    {
        // The sketch goes while the item ops are still installed, since its history may still hold
        // steps whose items have to be released. Clearing the fake types first would leave those
        // items without a release function.
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
        UndoInstallItem(kFakeType, {});
        UndoInstallItem(kFailingType, {});
        MemFreeReserves();
    }

    // Makes a free point without recording a step, so it changes neither the undo side nor the
    // redo side. The first point of a test lies at (20, 10), the second at (40, 20), and so on.
    SketchObject* Point()
    {
        uint16_t status = 0;
        const CreationRecord record = {.row = 0, .traced = 0, .visibility = 0, .objClass = 1, .lineStyle = 1,
                                       .kind = 4, .color = 0};
        SketchObject* o = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
        EXPECT_NE(o, nullptr);
        // Apart from every other point, so that what is built on points is defined.
        ++pointCount;
        *ObjClassPart<PointClassData>(o) = {.x = 20.0 * pointCount, .y = 10.0 * pointCount};
        // The coordinates are written behind the object's back, so it has to be recomputed before
        // anything is built on it.
        RecomputeObject(o, nullptr, false);
        return o;
    }

    // Starts at zero for each test, as the fixture is built anew, and does not go down when a
    // point is deleted, so places are not reused within a test.
    int32_t pointCount = 0;

    // Makes a parentless object of any class and kind, also without a step. Unlike Point it sets
    // no coordinates and does not recompute, so it suits tests that look at links alone.
    SketchObject* Free(int32_t objClass, int32_t kind)
    {
        uint16_t status = 0;
        const CreationRecord record = {.row = 0, .traced = 0, .visibility = 0, .objClass = objClass, .lineStyle = 1,
                                       .kind = kind, .color = 0};
        SketchObject* o = CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
        EXPECT_NE(o, nullptr);
        return o;
    }

    // Each level is a segment from the last midpoint to the end point and its
    // midpoint, so the chain is 2 * levels deep below the root.
    std::vector<SketchObject*> DeepChain(SketchObject* root, SketchObject* end, int levels)
    {
        // The result holds the root and then each segment and midpoint, parents before children: 2
        // * levels + 1 objects, or 100001 for 50000 levels. The end point is a parent of each
        // segment but is not in the result.
        std::vector<SketchObject*> chain = {root};
        for (int i = 0; i < levels; ++i) {
            chain.push_back(Make(kRowSegment, {chain.back(), end}, false));
            chain.push_back(Make(kRowMidpoint, {chain.back()}, false));
        }
        return chain;
    }

    // Builds an object by construction row from parents in the given order; the order matters, as
    // ObjParent(s, 1) later means the second one. With recordUndo set the creation becomes a step
    // of its own, which also discards whatever could still be redone.
    SketchObject* Make(int32_t row, std::vector<SketchObject*> parents, bool recordUndo)
    {
        ListHandle list = 0;
        EXPECT_TRUE(ListNew(static_cast<uint32_t>(parents.size()), static_cast<uint32_t>(parents.size()), &list));
        for (size_t i = 0; i < parents.size(); ++i)
            ListEntries(list)[i] = parents[i]->handle;
        uint16_t status = 0;
        // The parent list is passed along with the call and is not freed here afterwards.
        SketchObject* o = CreateObject(row, nullptr, list, 0, true, recordUndo, &status);
        EXPECT_NE(o, nullptr);
        if (o)
            RecomputeObject(o, nullptr, false);
        return o;
    }

    // A step of fake items whose data words are the given values.
    UndoRecord* FakeStep(std::vector<std::pair<uint32_t, uint32_t>> items, const char* text = nullptr)
    {
        // The returned step is not yet part of the history: the caller must either commit it or
        // free it.
        uint32_t* cursor = nullptr;
        UndoDescriptor d = {.verb = 27, .name = kUndoNameNone, .hidden = 0, .text = text};
        // The size is given as a number of items and the bytes of their data, without the header
        // words. Two fake items need 2 and 8, since each has one data word of 4 bytes.
        UndoRecord* r = UndoBegin(d, static_cast<int32_t>(items.size()), 4 * static_cast<uint32_t>(items.size()),
                                  &cursor);
        EXPECT_NE(r, nullptr);
        // Each item is a header word with its type and byte length, followed by its data. The
        // cursor must end exactly where the announced size ends.
        for (auto [type, word] : items) {
            UndoPushWord(&cursor, type, 4);
            *cursor++ = word;
        }
        return r;
    }

    // Links the objects through their chain field in the given order and ends the last link with
    // null, overwriting any older links. An empty vector gives null.
    SketchObject* Chain(std::vector<SketchObject*> objects)
    {
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->chain = i + 1 < objects.size() ? objects[i + 1] : nullptr;
        return objects.empty() ? nullptr : objects[0];
    }

    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
};

TEST_F(UndoTest, StepLayoutHasHeaderNameItemsAndEndWord)
{
    UndoRecord* r = FakeStep({{kFakeType, 7}, {kFakeType, 8}}, "Move Points");
    EXPECT_EQ(r->tag >> 24, kUndoTagHeader);
    // The descriptor asked for verb 27, but a step with its own text stores verb 0 and carries the
    // text as its first item.
    EXPECT_EQ(r->verb, 0);
    const uint32_t* cursor = UndoItems(r);
    UndoItem item;
    ASSERT_TRUE(UndoNextItem(&cursor, &item));
    EXPECT_EQ(item.type, kUndoTagName);
    // "Move Points" has 11 characters, and the terminating zero makes 12 bytes, already a whole
    // number of words.
    EXPECT_EQ(item.length, 12u);
    EXPECT_STREQ(reinterpret_cast<const char*>(item.data), "Move Points");
    for (uint32_t word : {7u, 8u}) {
        ASSERT_TRUE(UndoNextItem(&cursor, &item));
        EXPECT_EQ(item.type, kFakeType);
        EXPECT_EQ(item.length, 4u);
        EXPECT_EQ(item.data[0], word);
    }
    EXPECT_FALSE(UndoNextItem(&cursor, &item));
    // Reaching the end does not move the cursor past it, so the end word can still be read there.
    EXPECT_EQ(*cursor, kUndoEndWord);
    EXPECT_EQ(UndoCommit(r, false), kStatusOk);
}

TEST_F(UndoTest, OwnNameIsCutAt255Characters)
{
    const std::string longName(300, 'x');
    UndoRecord* r = FakeStep({}, longName.c_str());
    const uint32_t* cursor = UndoItems(r);
    UndoItem item;
    ASSERT_TRUE(UndoNextItem(&cursor, &item));
    // The 300 characters are cut to 255, and the terminator brings the item to 256 bytes.
    EXPECT_EQ(item.length, 256u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(item.data)), 255u);
    EXPECT_FALSE(UndoNextItem(&cursor, &item));
    UndoCommit(r, false);
}

TEST_F(UndoTest, NameFromSelectionIsTheCommonKind)
{
    // Two points and two segments allow a selection of one kind, of one object, and of mixed
    // kinds.
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b}, false);
    SketchObject* t = Make(kRowSegment, {b, Point()}, false);
    ASSERT_NE(s, t);
    const UndoDescriptor d = {.verb = 27, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    // Name numbers come from the kind: 3 * kind - 3 for one object and 3 * kind - 2 for several.
    // Kind 14, a segment, gives 39 and 40. A mixed selection uses the kind common to both in the
    // plural form, and an empty one gives 0.
    const struct {
        std::vector<SketchObject*> selected;
        int16_t name;
    } cases[] = {
        {{}, 0},
        {{s}, 3 * 14 - 3},
        {{s, t}, 3 * 14 - 2},
        {{s, a}, static_cast<int16_t>(3 * CommonKind(14, 4) - 2)},
    };
    for (const auto& c : cases) {
        SelClear();
        for (SketchObject* o : c.selected)
            SelAdd(o);
        uint32_t* cursor = nullptr;
        UndoRecord* r = UndoBegin(d, 0, 0, &cursor);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->name, c.name) << c.selected.size();
        // The step was never committed, so the history does not own it and it is freed directly.
        MemFree(r);
    }
}

TEST_F(UndoTest, UndoRedoWalkTheChainAndANewStepDiscardsTheUndone)
{
    UndoRecord* a = FakeStep({{kFakeType, 1}});
    UndoCommit(a, false);
    UndoRecord* b = FakeStep({{kFakeType, 2}});
    UndoCommit(b, false);
    EXPECT_EQ(sketch->undoNewest, b);
    EXPECT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(sketch->undoNewest, a);
    // An undone step is not freed. It becomes the redo point, and undoNewest moves back to the
    // step before it.
    EXPECT_EQ(sketch->redoPoint, b);
    EXPECT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(sketch->undoNewest, nullptr);
    // With nothing left in the asked direction the replay reports kStatusInternal and changes
    // nothing, which other tests use as the end of the history.
    EXPECT_EQ(UndoReplay(true), kStatusInternal);
    EXPECT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(sketch->undoNewest, a);
    EXPECT_EQ(sketch->redoPoint, b);
    // Undoing b logs 2, undoing a logs 1, and redoing a logs 1 again.
    EXPECT_EQ(gLog.order, (std::vector<uint32_t>{2, 1, 1}));
    UndoCommit(FakeStep({{kFakeType, 3}}), false);  // b is discarded
    // Step b had been undone, so its one item is released on the redo side.
    EXPECT_EQ(gLog.releasedRedoSide, 1);
    EXPECT_EQ(sketch->redoPoint, nullptr);
    EXPECT_EQ(UndoReplay(false), kStatusInternal);
    // The new step takes the place b had, and the links between it and a must agree in both
    // directions.
    EXPECT_EQ(sketch->undoNewest->previous, a);
    EXPECT_EQ(a->next, sketch->undoNewest);
    // Zero bytes means the whole history. Step a and the new one are both on the undo side, which
    // gives two releases.
    UndoDropHistory(sketch, 0);
    EXPECT_EQ(gLog.releasedUndoSide, 2);
    EXPECT_EQ(sketch->undoNewest, nullptr);
}

TEST_F(UndoTest, DoNowAppliesAtOnce)
{
    // Cleared first, so that the bit tested at the end must come from this commit.
    gCmdDirtyMask = 0;
    EXPECT_EQ(UndoCommit(FakeStep({{kFakeType, 5}}), true), kStatusOk);
    // Committing with the second argument set runs the step as a redo, so the redo count moves and
    // the step ends up on the undo side.
    EXPECT_EQ(gLog.redone, 1);
    EXPECT_NE(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->redoPoint, nullptr);
    EXPECT_TRUE(gCmdDirtyMask & (1u << 6));
}

TEST_F(UndoTest, DoNowThatFailsLeavesNothingRecorded)
{
    UndoRecord* a = FakeStep({{kFakeType, 1}});
    UndoCommit(a, false);
    gFailRedo = true;
    // The first item is redone, the second refuses, and the first is then undone again. The
    // refusal reaches the caller as the status of the commit.
    EXPECT_EQ(UndoCommit(FakeStep({{kFakeType, 2}, {kFailingType, 3}}), true), kStatusNoMemory);
    EXPECT_EQ(gLog.redone, 1);
    EXPECT_EQ(gLog.undone, 1);  // the first item rolled back
    EXPECT_EQ(sketch->undoNewest, a);
    EXPECT_EQ(sketch->redoPoint, nullptr);
    // The failed step must leave no link behind it, or a later walk from a would reach a step that
    // is gone.
    EXPECT_EQ(a->next, nullptr);
}

TEST_F(UndoTest, FailedReplayRollsBackAndKeepsTheChain)
{
    UndoRecord* a = FakeStep({{kFakeType, 1}, {kFakeType, 2}, {kFailingType, 3}});
    UndoCommit(a, false);
    gFailUndo = true;
    EXPECT_EQ(UndoReplay(true), kStatusNoMemory);
    // Items 1 and 2 are undone in stored order, item 3 fails, and the two are redone in reverse
    // order, 2 before 1, so each finds the state it left.
    EXPECT_EQ(gLog.order, (std::vector<uint32_t>{1, 2, 2, 1}));
    EXPECT_EQ(gLog.undone, 2);
    EXPECT_EQ(gLog.redone, 2);
    EXPECT_EQ(sketch->undoNewest, a);
    EXPECT_EQ(sketch->redoPoint, nullptr);
    gFailUndo = false;
    // A failed replay can be tried again: the step kept its place, so once the cause is gone the
    // same call succeeds.
    EXPECT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(sketch->redoPoint, a);
}

TEST_F(UndoTest, AnItemTypeTakesOneSetOfOps)
{
    const UndoItemOps fake = {.replay = FakeReplay, .release = FakeRelease};
    EXPECT_TRUE(UndoInstallItem(kFakeType, fake));  // the same again
    // A type that already has ops refuses different ones, which is why SetUp first installs an
    // empty set.
    EXPECT_FALSE(UndoInstallItem(kFakeType, {.replay = FailingReplay, .release = FakeRelease}));
    // Type 0 and types above kUndoItemTypeCount lie outside the range and are refused.
    EXPECT_FALSE(UndoInstallItem(0, fake));
    EXPECT_FALSE(UndoInstallItem(kUndoItemTypeCount + 1, fake));
    // The refused installation left the first ops in place.
    UndoCommit(FakeStep({{kFakeType, 4}}), false);
    // This switch would make FailingReplay return out of memory. The replay succeeds, which shows
    // that FakeReplay is still the one in use.
    gFailUndo = true;
    EXPECT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(gLog.undone, 1);
    // Installing an empty set frees the type, after which a different set is accepted.
    EXPECT_TRUE(UndoInstallItem(kFakeType, {}));
    EXPECT_TRUE(UndoInstallItem(kFakeType, {.replay = FailingReplay, .release = FakeRelease}));
}

TEST_F(UndoTest, FailedRollBackDropsTheHistory)
{
    // This earlier step takes no part in the replay, but it must go as well, since after a failed
    // roll back the sketch no longer matches any recorded state.
    UndoCommit(FakeStep({{kFakeType, 0}}), false);
    UndoCommit(FakeStep({{kFailingType, 1}, {kFailingType, 2}}), false);
    // Undoing the first item works, the second fails, and so does redoing the
    // first to roll it back.
    static int undoCalls;
    // The counter is static because a lambda that becomes a plain function pointer cannot capture.
    // It is therefore reset here in case the test runs more than once.
    undoCalls = 0;
    UndoInstallItem(kFailingType, {});
    UndoInstallItem(kFailingType,
                    {.replay = [](const UndoItem&, const uint32_t*, bool undo) -> StatusCode {
                         // On a redo the left side is false, so the call is not counted and fails.
                         // On an undo the first call succeeds and later ones fail.
                         return undo && ++undoCalls == 1 ? kStatusOk : kStatusNoMemory;
                     },
                     .release = FakeRelease});
    EXPECT_EQ(UndoReplay(true), kStatusNoMemory);
    EXPECT_EQ(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->redoPoint, nullptr);
    // With the history gone there is no step left that could lead back to the saved state, so the
    // sketch must count as modified.
    EXPECT_TRUE(UndoIsModified(sketch));
}

TEST_F(UndoTest, ModifiedStateFollowsTheSavedStep)
{
    UndoRecord* a = FakeStep({{kFakeType, 1}});
    UndoCommit(a, false);
    // Stands in for saving: the sketch counts as unmodified whenever the newest undo step is the
    // one noted here.
    sketch->undoAtSave = a;
    EXPECT_FALSE(UndoIsModified(sketch));
    UndoCommit(FakeStep({{kFakeType, 2}}), false);
    EXPECT_TRUE(UndoIsModified(sketch));
    // The mask is cleared before each replay, so the bit seen afterwards belongs to that replay.
    // Both replays cross the saved step, one from modified to unmodified and the other back.
    gCmdDirtyMask = 0;
    UndoReplay(true);
    EXPECT_FALSE(UndoIsModified(sketch));
    EXPECT_TRUE(gCmdDirtyMask & (1u << 4));
    gCmdDirtyMask = 0;
    UndoReplay(false);
    EXPECT_TRUE(UndoIsModified(sketch));
    EXPECT_TRUE(gCmdDirtyMask & (1u << 4));
}

TEST_F(UndoTest, FreedSavedStepNeverReadsAsUnmodified)
{
    UndoRecord* a = FakeStep({{kFakeType, 1}});
    UndoCommit(a, false);
    sketch->undoAtSave = a;
    // This moves a to the redo side, so the next commit frees the very step that undoAtSave points
    // to.
    UndoReplay(true);
    // The new step may well be allocated where a was.
    UndoCommit(FakeStep({{kFakeType, 2}}), false);
    EXPECT_TRUE(UndoIsModified(sketch));
    // Null would mean saved with an empty history. Undoing the new step empties the undo side, and
    // the sketch would then wrongly read as unmodified.
    EXPECT_NE(sketch->undoAtSave, nullptr);
    UndoReplay(true);
    EXPECT_TRUE(UndoIsModified(sketch));
}

TEST_F(UndoTest, DroppingTheHistoryKeepsAModifiedSketchModified)
{
    EXPECT_FALSE(UndoIsModified(sketch));  // saved with an empty history
    UndoCommit(FakeStep({{kFakeType, 1}}), false);
    UndoCommit(FakeStep({{kFakeType, 2}}), false);
    UndoDropHistory(sketch, 0);
    // An empty undo side is also how a freshly saved sketch looks, so dropping the history has to
    // change the saved mark too, not just the list of steps.
    EXPECT_EQ(sketch->undoNewest, nullptr);
    EXPECT_TRUE(UndoIsModified(sketch));
}

TEST_F(UndoTest, DroppingByBytesFreesOldestThenUndone)
{
    std::vector<UndoRecord*> steps;
    for (uint32_t i = 0; i < 4; ++i) {
        steps.push_back(FakeStep({{kFakeType, i}}));
        UndoCommit(steps.back(), false);
    }
    UndoReplay(true);  // steps[3] undone
    // Whole steps are freed until the requested bytes are reached, so asking for a single byte
    // frees one step, the oldest.
    UndoDropHistory(sketch, 1);
    EXPECT_EQ(gLog.releasedUndoSide, 1);  // steps[0]
    EXPECT_EQ(steps[1]->previous, nullptr);
    // The request exceeds what is left: steps[1] and steps[2] go from the undo side, which makes
    // three there, and then the undone steps[3] goes from the redo side.
    UndoDropHistory(sketch, 1000);
    EXPECT_EQ(gLog.releasedUndoSide, 3);
    EXPECT_EQ(gLog.releasedRedoSide, 1);
    EXPECT_EQ(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->redoPoint, nullptr);
}

TEST_F(UndoTest, RunAllStepsPacedAndStoppedByEscape)
{
    // Time comes from the fake clock, so the pacing between steps can be measured without
    // depending on real time.
    FakeClockScope clock;
    FakePlatformReset();
    FakeMotionPlatformReset();
    for (uint32_t i = 0; i < 4; ++i)
        UndoCommit(FakeStep({{kFakeType, i}}), false);
    EXPECT_EQ(UndoRun(0), kStatusOk);  // one step
    EXPECT_EQ(gLog.undone, 1);
    EXPECT_EQ(gFakeMotionPlatform.flushes, 0);

    // Three steps remain. They have two gaps between them, which gives two flushes and at least
    // 100 ticks in all.
    const Tick start = FakeClockScope::Now();
    EXPECT_EQ(UndoRun(kUndoRunAll), kStatusOk);
    EXPECT_EQ(gLog.undone, 4);
    EXPECT_EQ(sketch->undoNewest, nullptr);
    EXPECT_EQ(gFakeMotionPlatform.flushes, 2);  // shown between steps, not after the last
    EXPECT_GE(FakeClockScope::Now() - start, 100);

    // The cancel is set for the second poll from now, by which time two steps have been redone.
    // They stay redone, and the next run goes on with the other two.
    gFakePlatform.cancelAtPoll = gFakePlatform.cancelPolls + 2;
    EXPECT_EQ(UndoRun(kUndoRunAll | kUndoRunRedo), kStatusCancelled);
    EXPECT_EQ(gLog.redone, 2);
    EXPECT_EQ(UndoRun(kUndoRunAll | kUndoRunRedo), kStatusOk);
    EXPECT_EQ(gLog.redone, 4);
    EXPECT_EQ(UndoRun(kUndoRunRedo), kStatusInternal);
}

TEST_F(UndoTest, MenuTexts)
{
    const struct {
        int32_t verb;
        int32_t name;
        int32_t hidden;
        const char* text;
        const char* menu;
    } cases[] = {
        {1, 3 * 14 - 3, 1, nullptr, "&Undo Construct Hidden Segment"},
        {1, 3 * 14 - 2, 0, nullptr, "&Undo Construct Segments"},
        {9, kUndoNameNone, 0, nullptr, "&Undo Hide "},
        {0, kUndoNameNone, 0, "Move Points", "&Undo Move Points "},
    };
    // Each round leaves its step undone, and the next commit discards it, so the menu text always
    // comes from the step just made.
    for (const auto& c : cases) {
        uint32_t* cursor = nullptr;
        const UndoDescriptor d = {.verb = c.verb, .name = c.name, .hidden = c.hidden, .text = c.text};
        UndoRecord* r = UndoBegin(d, 0, 0, &cursor);
        UndoCommit(r, false);
        char buffer[256];
        UndoMenuText(buffer, kUndoMenuUndo);
        EXPECT_STREQ(buffer, c.menu);
        // A step without items can be replayed too; here it just moves to the redo side so that
        // the redo text can be read.
        UndoReplay(true);
        UndoMenuText(buffer, kUndoMenuRedo);
        // Both prefixes have five characters, so cutting "&Undo" leaves the part that the redo
        // text must share, beginning with its space.
        EXPECT_EQ(std::string(buffer), "&Redo" + std::string(c.menu).substr(5));
    }
}

TEST_F(UndoTest, UndoingAMidpointSelectsItsSegmentAndRedoAppendsIt)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b}, false);
    SelAdd(s);
    // Taken with the segment selected, since undoing the midpoint is expected to select its
    // parent.
    const Snapshot before = Take(sketch);
    SketchObject* m = Make(kRowMidpoint, {s}, true);
    SelClear();
    SelAdd(m);
    // Taken with the midpoint selected, since redoing a creation is expected to select the created
    // object.
    const Snapshot after = Take(sketch);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Take(sketch), before);
    // An undone creation is not destroyed. It is out of the list, and its prev link holds a
    // special mark instead of a neighbour.
    EXPECT_EQ(m->prev, ObjUnlinked());
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(Take(sketch), after);
    EXPECT_EQ(sketch->lastObject, m);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Take(sketch), before);
}

// An undone creation goes back after the object it followed; when that one
// went meanwhile, outside the history (as a tool's provisional object does),
// it goes back at the end, and never reads the object that went.
TEST_F(UndoTest, RedoingACreationWhosePredecessorWentPutsItAtTheEnd)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    // Made just before the segment, so it is the object the segment follows in the list.
    SketchObject* gone = Point();
    SketchObject* s = Make(kRowSegment, {a, b}, true);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    // Deleted without a step, so the undone segment can still be redone but its predecessor no
    // longer exists.
    DeleteObject(gone, true, true);
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(Take(sketch).list, (std::vector<SketchObject*>{a, b, s}));
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    SketchObject* c = Point();
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    // The second undo noted b as the predecessor, and b is still there. The segment therefore
    // returns right after it, ahead of the point made in between.
    EXPECT_EQ(Take(sketch).list, (std::vector<SketchObject*>{a, b, s, c}));
}

TEST_F(UndoTest, DeletingTheRootOfAHundredThousandDeepChainUsesNoDeepCalls)
{
    SketchObject* end = Point();
    // Gives 100001 objects, each a child of the one before, so code that called itself once per
    // level would need that many nested calls.
    const std::vector<SketchObject*> chain = DeepChain(Point(), end, 50000);
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    ObjDeleteCascade(chain.front(), &head, &tail);
    size_t count = 0;
    for (SketchObject* o = head; o; o = o->chain)
        ++count;
    EXPECT_EQ(count, chain.size());
    EXPECT_EQ(head, chain.back()) << "the deepest goes first";
    EXPECT_EQ(tail, chain.front());
    // The end point is a parent of the segments, not a descendant of the root, so it stays in the
    // sketch.
    EXPECT_EQ(Take(sketch).list, std::vector<SketchObject*>{end});
    const UndoDescriptor d = {.verb = kUndoVerbDelete, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    ASSERT_EQ(UndoRecordObjects(d, head, false), kStatusOk);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    // The chain returns, and the end point that never left makes one more.
    EXPECT_EQ(Take(sketch).list.size(), chain.size() + 1);
}

TEST_F(UndoTest, TakingOutTheRootOfADeepChainTakesOutEveryDescendant)
{
    SketchObject* end = Point();
    const std::vector<SketchObject*> chain = DeepChain(Point(), end, 50000);
    ObjTakeOut(chain.front(), kMarkEventTakenOut);
    EXPECT_EQ(Take(sketch).list, std::vector<SketchObject*>{end});
    uint16_t children = 0;
    ListCount(end->children, &children);
    EXPECT_EQ(children, 0) << "the segments were unlinked from their end";
    // No step holds the root in this case, so the test deletes it itself.
    DeleteObject(chain.front(), false, true);
}

TEST_F(UndoTest, NewStepDestroysAnUndoneCreation)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b}, true);
    // The handle is kept because the object is about to be destroyed and its pointer can then no
    // longer be used.
    const uint32_t handle = s->handle;
    UndoReplay(true);
    // Any newly recorded step discards the redo side. The undone segment belongs to no other step,
    // so it is destroyed with it.
    Make(kRowCircleCentrePoint, {a, b}, true);
    EXPECT_EQ(ObjFromHandle(handle), nullptr);
    EXPECT_EQ(UndoReplay(false), kStatusInternal);
}

TEST_F(UndoTest, DeletingAPointTakesOutItsDependentsInOneStep)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* p = Point();
    SketchObject* s1 = Make(kRowSegment, {p, a}, false);
    SketchObject* m = Make(kRowMidpoint, {s1}, false);
    SketchObject* s2 = Make(kRowSegment, {p, b}, false);
    // Hidden without a step, so that the deletion has to lower the hidden count and the undo has
    // to raise it again.
    SetObjectHidden(m, kVisHiddenByUser, false);
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    ObjDeleteCascade(p, &head, &tail);
    std::vector<SketchObject*> chain;
    for (SketchObject* o = head; o; o = o->chain)
        chain.push_back(o);
    // Each object comes after its own children: the midpoint before its segment, both segments
    // before the point. The segments keep the order in which the point lists them.
    EXPECT_EQ(chain, (std::vector<SketchObject*>{m, s1, s2, p}));
    EXPECT_EQ(sketch->hiddenCount, 0);
    const UndoDescriptor d = {.verb = kUndoVerbDelete, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    ASSERT_EQ(UndoRecordObjects(d, head, false), kStatusOk);
    EXPECT_EQ(sketch->undoNewest->name, 3 * CommonKind(14, 4) - 2);  // points and segments
    const Snapshot deleted = Take(sketch);
    EXPECT_EQ(deleted.list, (std::vector<SketchObject*>{a, b}));

    ASSERT_EQ(UndoReplay(true), kStatusOk);
    const Snapshot restored = Take(sketch);
    EXPECT_EQ(restored.list, (std::vector<SketchObject*>{a, b, p, s1, m, s2}));  // where they stood
    EXPECT_EQ(restored.selection, (std::vector<SketchObject*>{s1, s2, p}));      // not the hidden midpoint
    EXPECT_EQ(restored.hiddenCount, 1);
    // A second round shows that redo and undo leave behind what the next replay needs, such as the
    // places to return to.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        EXPECT_EQ(Take(sketch).list, deleted.list);
        EXPECT_EQ(Take(sketch).hiddenCount, 0);
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_EQ(Take(sketch), restored);
    }
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    // Freeing the sketch destroys the objects the step holds (the leak check sees any left).
}

// The objects of a chain in order.
std::vector<SketchObject*> ChainOrder(SketchObject* head)
{
    std::vector<SketchObject*> order;
    for (SketchObject* o = head; o; o = o->chain)
        order.push_back(o);
    return order;
}

// Copies the handles, so the result can be compared after the list itself has changed.
std::vector<uint32_t> ChildrenOf(const SketchObject* object)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(object->children, &count);
    return {entries, entries + count};
}

// The children lists that putting a deletion's chain back gives: the objects
// return from the last to the first, each joining its parents' lists at the end.
std::vector<uint32_t> ChildrenAfterPutBack(const std::vector<SketchObject*>& chain, const SketchObject* parent)
{
    // For a chain m, s1, s2, p the objects return as p, s2, s1, m, so p ends up listing s2 before
    // s1. Parents come back before their children because the chain has children first.
    std::vector<uint32_t> children;
    for (auto o = chain.rbegin(); o != chain.rend(); ++o) {
        uint16_t count = 0;
        const uint32_t* parents = ListEntriesAndCount((*o)->parents, &count);
        // An object that named the same parent twice would be listed there twice, so its handle is
        // added once for each mention.
        children.insert(children.end(), std::count(parents, parents + count, parent->handle), (*o)->handle);
    }
    return children;
}

// A point shared by many segments, some with a midpoint and some with a
// perpendicular through the point (a child of both): the deletion's chain,
// which the step keeps, takes the children in the point's order, each after
// its own children; undo gives every children list back as putting the chain
// back in reverse makes it, redo takes them out again, and a second deletion
// follows the order the first undo left.
TEST_F(UndoTest, DeletingAWidelySharedPointKeepsTheOrderOfItsChildren)
{
    // 40 segments, 14 midpoints and 8 perpendiculars, together with the centre, make a chain of 63
    // objects.
    constexpr int kSegments = 40;
    SketchObject* centre = Point();
    std::vector<std::vector<SketchObject*>> blocks;  // each segment's children, then the segment
    std::vector<SketchObject*> segments;
    for (int i = 0; i < kSegments; ++i) {
        SketchObject* s = Make(kRowSegment, {centre, Point()}, false);
        segments.push_back(s);
        blocks.push_back({});
        if (i % 3 == 0)
            blocks.back().push_back(Make(kRowMidpoint, {s}, false));
        // The perpendicular is a child of both the centre and the segment. It is expected in the
        // segment's block because the cascade reaches the segment first and takes its children
        // before going on through the centre's list.
        if (i % 5 == 0)
            blocks.back().push_back(Make(kRowPerpendicular, {centre, s}, false));
        blocks.back().push_back(s);
    }
    std::vector<SketchObject*> expected;
    for (const std::vector<SketchObject*>& block : blocks)
        expected.insert(expected.end(), block.begin(), block.end());
    expected.push_back(centre);

    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    ObjDeleteCascade(centre, &head, &tail);
    const std::vector<SketchObject*> chain = ChainOrder(head);
    EXPECT_EQ(chain, expected);
    const UndoDescriptor d = {.verb = kUndoVerbDelete, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    ASSERT_EQ(UndoRecordObjects(d, head, false), kStatusOk);
    const uint32_t* items = UndoItems(sketch->undoNewest);
    // The item header has the type in the top byte and the data length in bytes below it: 63
    // handles of 4 bytes make 252.
    ASSERT_EQ(items[0], kUndoItemDeleted << 24 | 4 * static_cast<uint32_t>(chain.size()));
    for (size_t k = 0; k < chain.size(); ++k)
        EXPECT_EQ(items[1 + k], chain[k]->handle) << k;

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        for (SketchObject* o : chain)
            EXPECT_EQ(ChildrenOf(o), ChildrenAfterPutBack(chain, o)) << round;
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        // Parent 1 is the outer end point of the segment. It is not deleted, so its children list
        // must lose the segment again.
        for (SketchObject* s : segments)
            EXPECT_TRUE(ChildrenOf(ObjParent(s, 1)).empty()) << round;
    }
    ASSERT_EQ(UndoReplay(true), kStatusOk);

    // The point lists its segments newest first now, each segment its own
    // children newest first.
    expected.clear();
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        // The segment stands last in its block, so the reverse walk skips it and takes its
        // children backwards. A block m, p, s becomes p, m, s.
        expected.insert(expected.end(), block->rbegin() + 1, block->rend());
        expected.push_back(block->back());
    }
    expected.push_back(centre);
    head = tail = nullptr;
    ObjDeleteCascade(centre, &head, &tail);
    EXPECT_EQ(ChainOrder(head), expected);
    // Recording the second deletion gives its objects to a step, so they are freed with the
    // history.
    ASSERT_EQ(UndoRecordObjects(d, head, false), kStatusOk);
}

TEST_F(UndoTest, CascadeRulesTakeOutParents)
{
    // Describes one object to delete, by its row and parents, and which of those parents must go
    // with it.
    struct Case {
        int32_t row;
        int32_t parentKind;  // 4 points, 33 axes
        uint16_t parentCount;
        bool firstHasOtherChild;
        bool firstOut, secondOut;
    };
    const Case cases[] = {
        {kRowCoordSystem, 33, 2, true, true, true},  // 1: every parent
        {kRowHorizontalUnitPoint, 4, 1, false, true, false},   // 2: the first when childless
        {kRowHorizontalUnitPoint, 4, 1, true, false, false},
        {18, 4, 2, false, false, true},              // 3: the second when childless
        {62, 4, 2, true, false, true},               // 4: the first when childless, the second always
        {62, 4, 2, false, true, true},
        {kRowSegment, 4, 2, false, false, false},
    };
    // Each case makes its own parents, so objects left from earlier cases do not count as their
    // children.
    for (const Case& c : cases) {
        const bool axes = c.parentKind == 33;
        SketchObject* p1 = axes ? Free(kClassAxis, 33) : Point();
        SketchObject* p2 = axes ? Free(kClassAxis, 33) : Point();
        // Gives the first parent a second child besides the object to be deleted, which decides
        // the rules that depend on a parent being left childless.
        SketchObject* other =
            c.firstHasOtherChild ? Make(axes ? kRowSquareUnitFromAxis : kRowHorizontalUnitPoint, {p1}, false) : nullptr;
        ListHandle parents = 0;
        ASSERT_TRUE(ListNew(c.parentCount, c.parentCount, &parents));
        ListEntries(parents)[0] = p1->handle;
        if (c.parentCount > 1)
            ListEntries(parents)[1] = p2->handle;
        uint16_t status = 0;
        // The object is put together directly, with its class taken from the row's table entry, as
        // the rule under test depends on the row and the links.
        const CreationRecord record = {.row = c.row, .traced = 0, .visibility = 0,
                                       .objClass = kConstructionTable[c.row].resultClass, .lineStyle = 1,
                                       .kind = 4, .color = 0};
        SketchObject* x = CreateObjectWithStyle(record, nullptr, parents, 0, nullptr, &status, false);
        ASSERT_NE(x, nullptr) << c.row;
        SketchObject* head = nullptr;
        SketchObject* tail = nullptr;
        ObjDeleteCascade(x, &head, &tail);
        EXPECT_EQ(p1->prev == ObjUnlinked(), c.firstOut) << c.row;
        // In the cases with one parent p2 is not linked at all, and it must then stay in the list.
        EXPECT_EQ(p2->prev == ObjUnlinked(), c.secondOut) << c.row;
        if (other) {
            // The other child depends on the first parent, so it goes exactly when that parent
            // goes.
            EXPECT_EQ(other->prev == ObjUnlinked(), c.firstOut) << c.row;
        }
        ASSERT_EQ(UndoRecordObjects({.verb = kUndoVerbDelete, .name = -1, .hidden = 0, .text = nullptr}, head, false),
                  kStatusOk);
        // Parents taken out by a rule are part of the same step, so one undo brings them back with
        // the object.
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_NE(x->prev, ObjUnlinked());
        EXPECT_NE(p1->prev, ObjUnlinked());
    }
}

// The fields of a label block, its text as a string.
struct LabelFields {
    std::string text;
    int32_t state, shown;
    double anchor;
    int32_t subscript, baseWidth, assumed, offsetX, offsetY, left, top, width, height;

    bool operator==(const LabelFields&) const = default;
};

// Copies the text by its length, so the result does not depend on the label's storage. The object
// must have a detail block.
LabelFields FieldsOf(const SketchObject* object)
{
    const LabelBlock& b = object->detail->label;
    int32_t length = 0;
    const char* text = LabelText(b, &length);
    // The values are matched to the fields by position, so they must stay in the order in which
    // LabelFields declares them.
    return {std::string(text, static_cast<size_t>(length)), b.state, b.shown, b.anchor, b.subscript,
            b.baseWidth, b.assumed, b.offsetX, b.offsetY, b.left, b.top, b.width, b.height};
}

// Flattens the counters to three numbers each, so that two states compare as plain vectors.
std::vector<int32_t> CountersOf(const Sketch* sketch)
{
    std::vector<int32_t> words;
    for (const LabelCounter& k : sketch->labelCounters)
        words.insert(words.end(), {k.position, k.subscript, k.number});
    return words;
}

// GoogleTest finds this by its name and argument type and uses it to print a failed comparison. It
// has to stay in the same namespace as LabelFields.
void PrintTo(const LabelFields& f, std::ostream* out)
{
    *out << "\"" << f.text << "\" state " << f.state << " shown " << f.shown << " at " << f.offsetX << ","
         << f.offsetY << " box " << f.left << "," << f.top << " " << f.width << "x" << f.height;
}

// Deleting a point and undoing gives the objects that went with it their label
// blocks back field for field and moves no label counter. Only a name derived
// from the parents is made again, from the names they have now.
TEST_F(UndoTest, UndoneDeletionRestoresEveryLabelField)
{
    const struct {
        const char* name;
        int32_t state;
        bool derivedAgain;  // the name follows the renamed end
    } cases[] = {
        {"derived from its ends", kLabelDerived, true},
        {"kept at the image level it cannot derive", kLabelDerivedImage, false},
        {"automatic", kLabelAutomatic, false},
        {"typed", kLabelTyped, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SketchObject* a = Point();
        SketchObject* b = Point();
        SketchObject* s = Make(kRowSegment, {a, b}, false);
        GetObjectLabel(s, kLabelDerived, nullptr);
        ObjSetLabelShown(s, true);
        // The offset and anchor are set by hand, so the comparison would notice if the undo placed
        // the label afresh instead of restoring it.
        s->detail->label.offsetX = -6;
        s->detail->label.anchor = 0.25;
        LabelSetState(s, c.state);
        LabelUpdatePosition(s);
        const LabelFields before = FieldsOf(s);
        SketchObject* head = nullptr;
        SketchObject* tail = nullptr;
        ObjDeleteCascade(a, &head, &tail);
        ASSERT_EQ(UndoRecordObjects({.verb = kUndoVerbDelete, .name = -1, .hidden = 0, .text = nullptr}, head, false),
                  kStatusOk);
        // Renames the surviving end while the segment is out. A derived name must then follow the
        // new text, whereas the other states keep the old one.
        ASSERT_EQ(LabelSetUserText(b, "Q", false), kStatusOk);
        // Taken after the renaming, so a difference later on can come only from the replays.
        const std::vector<int32_t> counters = CountersOf(sketch);
        RunWithAllocFailures([&] { UndoReplay(true); },
                             [&](bool) {
                                 // When an allocation failed, the undo may have left the segment
                                 // out, and then there is no label to compare.
                                 if (!ObjIsListed(s))
                                     return;
                                 LabelFields expected = before;
                                 if (c.derivedAgain)
                                     expected.text = FieldsOf(a).text + "Q";
                                 EXPECT_EQ(FieldsOf(s), expected);
                                 EXPECT_EQ(CountersOf(sketch), counters);
                                 // Takes the objects out again, so that the next attempt with a
                                 // later failure starts from the same state.
                                 ASSERT_EQ(UndoReplay(false), kStatusOk);
                             });
        UndoDropHistory(sketch, 0);
    }
}

TEST_F(UndoTest, ManyCreatedObjectsGoOutDependentsFirst)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b}, false);
    SketchObject* m = Make(kRowMidpoint, {s}, false);
    const Snapshot made = Take(sketch);
    // One step that created all four, parents first.
    uint32_t* cursor = nullptr;
    // One item with four handles of 4 bytes, hence 1 and 16.
    UndoRecord* r = UndoBegin({.verb = kUndoVerbConstruct, .name = -1, .hidden = 0, .text = nullptr}, 1, 16, &cursor);
    ASSERT_NE(r, nullptr);
    // The chain lists parents first, as they were created. Undoing must still take the dependents
    // out before the objects they are built on.
    UndoPushObjects(&cursor, 4, Chain({a, b, s, m}), kUndoItemCreated);
    UndoCommit(r, false);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_EQ(sketch->firstObject, nullptr);
        EXPECT_EQ(ObjFromHandle(m->handle), m);  // nothing destroyed
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        Snapshot again = Take(sketch);
        // The snapshots are compared field by field, leaving out the selection, which the replay
        // sets itself.
        EXPECT_EQ(again.list, made.list);
        EXPECT_EQ(again.children, made.children);
        EXPECT_EQ(again.hiddenCount, made.hiddenCount);
    }
    UndoReplay(true);
    // Discarding the undone creation destroys all four.
    const uint32_t handles[] = {a->handle, b->handle, s->handle, m->handle};
    UndoCommit(FakeStep({{kFakeType, 0}}), false);
    for (uint32_t handle : handles)
        EXPECT_EQ(ObjFromHandle(handle), nullptr);
}

TEST_F(UndoTest, TakingOutDestroysDependentsNoStepHolds)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b}, true);
    SketchObject* m = Make(kRowMidpoint, {s}, false);  // recorded by no step
    const uint32_t midpoint = m->handle;
    // The undo takes out the segment and with it the midpoint. The step holds the segment alone,
    // so the midpoint is destroyed and cannot return.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(ObjFromHandle(midpoint), nullptr);
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(Take(sketch).list, (std::vector<SketchObject*>{a, b, s}));
    // Starts at a value that is not expected, so the zero below must have been written by the
    // call.
    uint16_t children = 9;
    ListCount(s->children, &children);
    EXPECT_EQ(children, 0);
}

TEST_F(UndoTest, TakenOutObjectReturnsToItsPlace)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* c = Point();
    SelAdd(b);
    const Snapshot before = Take(sketch);
    ObjTakeOut(b, kMarkEventTakenOut);
    // While it is out, the object still knows the neighbour it followed, and restoring uses that
    // to find its place.
    EXPECT_EQ(ObjReturnPlace(b), a);
    EXPECT_EQ(Take(sketch).list, (std::vector<SketchObject*>{a, c}));
    EXPECT_EQ(sketch->selection, nullptr);
    ASSERT_EQ(UndoRestoreObject(b), kStatusOk);
    SelAdd(b);
    EXPECT_EQ(Take(sketch).list, before.list);
    EXPECT_EQ(b->stamp, 0u);
}

TEST_F(UndoTest, SingleObjectStepIgnoresAStaleChain)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    // Leaves a link from earlier use, which a function that walked the chain would follow and so
    // record b as well.
    a->chain = b;
    const UndoDescriptor d = {.verb = kUndoVerbHide, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    ASSERT_EQ(UndoRecordSingle(d, a, false), kStatusOk);
    EXPECT_EQ(a->chain, b);
    const uint32_t* cursor = UndoItems(sketch->undoNewest);
    UndoItem item;
    ASSERT_TRUE(UndoNextItem(&cursor, &item));
    EXPECT_EQ(item.type, kUndoItemHidden);
    // Two words: the handle and the visibility the object had when the step was recorded.
    EXPECT_EQ(item.length, 8u);
    EXPECT_EQ(item.data[0], a->handle);
    EXPECT_EQ(item.data[1], static_cast<uint32_t>(kVisShown));
    EXPECT_EQ(sketch->undoNewest->name, 3 * 4 - 3);
}

// Hiding or showing an object, whatever state it was in, undoes to exactly
// that state with the hidden count, and redoes to the state it was given; a
// failing allocation leaves the change made without a step.
TEST_F(UndoTest, HideAndShowUndoToTheStateBefore)
{
    const struct {
        int32_t from, to;
    } cases[] = {
        {kVisHiddenByProgram, kVisShown},
        {kVisHiddenByProgram, kVisHiddenByUser},
        {kVisHiddenByUser, kVisShown},
        {kVisShown, kVisHiddenByUser},
        {kVisShown, kVisHiddenByProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // A second hidden object keeps the count from being just 0 or 1, and shows that the
        // replays leave other objects alone.
        SketchObject* other = Point();
        SetObjectHidden(other, kVisHiddenByUser, false);
        SketchObject* a = Point();
        SetObjectHidden(a, c.from, false);
        // Empties the history, so that undoNewest tells below whether this change managed to
        // record a step.
        UndoDropHistory(sketch, 0);
        const int32_t hiddenBefore = sketch->hiddenCount;
        RunWithAllocFailures([&] { SetObjectHidden(a, c.to, true); },
                             [&](bool) {
                                 EXPECT_EQ(a->visibility, c.to);
                                 // Without a step the change itself must still have been made,
                                 // which the line before has checked, and there is nothing to
                                 // replay.
                                 if (sketch->undoNewest) {
                                     const int32_t hiddenAfter = sketch->hiddenCount;
                                     for (int round = 0; round < 2; ++round) {
                                         ASSERT_EQ(UndoReplay(true), kStatusOk);
                                         EXPECT_EQ(a->visibility, c.from);
                                         EXPECT_EQ(sketch->hiddenCount, hiddenBefore);
                                         ASSERT_EQ(UndoReplay(false), kStatusOk);
                                         EXPECT_EQ(a->visibility, c.to);
                                         EXPECT_EQ(sketch->hiddenCount, hiddenAfter);
                                     }
                                     UndoDropHistory(sketch, 0);
                                 }
                                 // Puts the object back without a step, ready for the next
                                 // attempt.
                                 SetObjectHidden(a, c.from, false);
                             });
        EXPECT_EQ(other->visibility, kVisHiddenByUser);
    }
}

TEST_F(UndoTest, HideAndShowSteps)
{
    SketchObject* a = Point();
    SetObjectHidden(a, kVisHiddenByUser, true);
    EXPECT_EQ(sketch->hiddenCount, 1);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbHide);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(sketch->hiddenCount, 0);
    EXPECT_EQ(a->visibility, kVisShown);
    EXPECT_EQ(sketch->selection, a);
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(sketch->hiddenCount, 1);
    // Undoing the hide selected the point, so redoing it has to drop the point from the selection
    // again.
    EXPECT_EQ(sketch->selection, nullptr);
    UndoReplay(true);
    // Hidden without a step, so that the following show is the only change recorded.
    SetObjectHidden(a, kVisHiddenByUser, false);
    SetObjectHidden(a, kVisShown, true);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbShow);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(sketch->hiddenCount, 1);
}

TEST_F(UndoTest, SelectionItemsRestoreTheSelection)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* c = Point();
    SetObjectHidden(c, kVisHiddenByUser, false);
    uint32_t* cursor = nullptr;
    // Two items with three handles between them: one handle for the first and two for the second,
    // 12 bytes of data.
    UndoRecord* r = UndoBegin({.verb = 27, .name = kUndoNameNone, .hidden = 0, .text = nullptr}, 2, 12, &cursor);
    // This item gives the selection for a redo, the next one the selection that an undo brings
    // back.
    UndoPushObjects(&cursor, 1, Chain({b}), kUndoItemSelect);
    UndoPushObjects(&cursor, 2, Chain({a, c}), kUndoItemSelection);
    UndoCommit(r, false);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Take(sketch).selection, (std::vector<SketchObject*>{a}));  // the previous selection, shown only
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(Take(sketch).selection, (std::vector<SketchObject*>{b}));
}

// Uses up the list pool so that a list that must grow needs new memory.
void FillPool()
{
    // The failing heap is limited to this function, so allocations work again as soon as it
    // returns.
    FailHeapScope heap;
    heap.Arm(1, true);
    ListHandle h = 0;
    // With the heap refusing, new lists can use only what the pool already holds. The handles are
    // dropped on purpose: the lists must stay in use for the pool to remain full.
    while (ListNew(2, 0, &h)) {
    }
}

TEST_F(UndoTest, FailedPutBackLeavesTheSketchAndChainAsTheyWere)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* c = Point();
    SketchObject* q = Point();
    Make(kRowSegment, {q, a}, false);
    Make(kRowSegment, {q, b}, false);
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    ObjDeleteCascade(q, &head, &tail);
    ASSERT_EQ(UndoRecordObjects({.verb = kUndoVerbDelete, .name = -1, .hidden = 0, .text = nullptr}, head, false),
              kStatusOk);
    UndoRecord* step = sketch->undoNewest;
    // b's children fill up without undo, so putting the second segment back must grow them.
    Make(kRowSegment, {b, c}, false);
    Make(kRowSegment, {b, Point()}, false);
    const Snapshot deleted = Take(sketch);
    // Has to come after the segments above, whose own lists need memory, and right before the
    // replay that is meant to fail.
    FillPool();
    {
        FailHeapScope heap;
        heap.Arm(1, true);
        // The objects return from the end of the chain, so q is already back when the second
        // segment fails. It must be taken out again.
        EXPECT_EQ(UndoReplay(true), kStatusNoMemory);
        // Confirms that the replay really met the refused allocation and did not fail for another
        // reason.
        EXPECT_TRUE(heap.Fired());
    }
    Snapshot now = Take(sketch);
    now.selection.clear();  // the replay clears the selection first
    Snapshot expected = deleted;
    expected.selection.clear();
    EXPECT_EQ(now, expected);
    EXPECT_EQ(sketch->undoNewest, step);
    EXPECT_EQ(sketch->redoPoint, nullptr);
    // The heap works again outside the scope, and the same step can be replayed although its first
    // attempt was rolled back.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(c->next, q);  // back where it stood, before what was made after its deletion
    EXPECT_EQ(sketch->redoPoint, step);
}

TEST_F(UndoTest, FailedRedoOfACreationLeavesItOut)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b}, true);
    UndoReplay(true);
    // These two segments are made without a step, so the undone one can still be redone. They fill
    // the children list of a, which must then grow to take it back.
    Make(kRowSegment, {a, Point()}, false);
    Make(kRowSegment, {a, Point()}, false);
    const Snapshot out = Take(sketch);
    FillPool();
    {
        FailHeapScope heap;
        heap.Arm(1, true);
        EXPECT_EQ(UndoReplay(false), kStatusNoMemory);
    }
    EXPECT_EQ(Take(sketch).list, out.list);
    EXPECT_EQ(Take(sketch).children, out.children);
    // The object must still carry the mark of one that is out, or the next redo would treat it as
    // listed.
    EXPECT_EQ(s->prev, ObjUnlinked());
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(b->next, s);  // where it stood when its creation was undone
    EXPECT_EQ(sketch->selection, s);
}

}  // namespace

namespace {

// Builds a small construction step by step under a failing heap, then undoes
// and redoes everything; every result must be success or out of memory, a
// failed replay must leave the sketch as it was, and nothing may leak.
TEST(UndoAllocFailures, EveryFailureLeavesASoundSketch)
{
    // Set up here because this test does not use the fixture.
    MemInit(nullptr);
    UndoInstallObjectItems();
    int runs = 0;
    RunWithAllocFailures(
        [&runs] {
            ++runs;
            Sketch* sketch = SkCreate(4, nullptr);
            // Creating the sketch may itself be what failed, and then nothing has been made that
            // would need freeing.
            if (!sketch)
                return;
            Sketch* previous = nullptr;
            SetCurrentSketch(sketch, &previous);
            std::vector<SketchObject*> points;
            for (int i = 0; i < 3; ++i) {
                uint16_t status = 0;
                ListHandle none = 0;
                SketchObject* o = CreateObject(0, nullptr, none, 0, true, true, &status);
                // A failed creation is skipped, so between none and three points go on to the next
                // part.
                if (o)
                    points.push_back(o);
            }
            // Written with i + 1 because the size is unsigned: with no points, size() - 1 would
            // wrap round to a huge number.
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                ListHandle parents = 0;
                if (!ListNew(2, 2, &parents))
                    continue;
                ListEntries(parents)[0] = points[i]->handle;
                ListEntries(parents)[1] = points[i + 1]->handle;
                uint16_t status = 0;
                // The result is not looked at. A segment that could not be made just leaves a
                // shorter history to replay.
                CreateObject(2, nullptr, parents, 0, true, true, &status);
            }
            // Undoes everything, redoes everything and then repeats both, so the replays also run
            // on objects that have already been out once.
            for (bool undo : {true, false, true, false}) {
                for (;;) {
                    const Snapshot before = Take(sketch);
                    UndoRecord* newest = sketch->undoNewest;
                    const StatusCode status = UndoReplay(undo);
                    // The end of the history in this direction, which is how the inner loop
                    // normally stops.
                    if (status == kStatusInternal)
                        break;
                    ASSERT_TRUE(status == kStatusOk || status == kStatusNoMemory) << status;
                    if (status == kStatusNoMemory) {
                        // The selection is left out of the comparison, since a replay clears it
                        // before it can fail.
                        EXPECT_EQ(Take(sketch).list, before.list);
                        EXPECT_EQ(sketch->undoNewest, newest);
                        break;
                    }
                }
            }
            SetCurrentSketch(previous, nullptr);
            SkFree(sketch);
        },
        [](bool) {}, true);
    // Shows that the body was repeated with failures and did not simply pass once.
    EXPECT_GT(runs, 5);
    MemFreeReserves();
}

}  // namespace
