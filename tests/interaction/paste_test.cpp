// Copying the selection as a fragment and pasting it back, and a tool that
// goes through a document file and is replayed on new givens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/geometry/point.h"
#include "core/interaction/buttons.h"
#include "core/interaction/paste.h"
#include "core/interaction/tool_create.h"
#include "core/interaction/tool_replay.h"
#include "core/model/document.h"
#include "core/model/selection.h"
#include "core/model/tool_list.h"
#include "core/model/undo.h"
#include "core/text/labels.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "fail_heap.h"
#include "sketch_fixture.h"

namespace {

// Reads the class part as point data, so the object must be of the point class. Callers that walk
// mixed objects test objClass first.
RealPoint PointOf(const SketchObject* p)
{
    const auto* data = ObjClassPart<PointClassData>(p);
    return {data->x, data->y};
}

int32_t CountObjects(const Sketch* s)
{
    int32_t n = 0;
    for (const SketchObject* o = s->firstObject; o; o = o->next)
        ++n;
    return n;
}

// A snapshot in list order. Pasted objects are appended, so after one paste onto three objects the
// copies are at 3, 4 and 5. The pointers are bare and go stale when an object is deleted.
std::vector<SketchObject*> Objects(const Sketch* s)
{
    std::vector<SketchObject*> all;
    for (SketchObject* o = s->firstObject; o; o = o->next)
        all.push_back(o);
    return all;
}

class PasteTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        // A window of known size fixes its centre at (300, 200), which the centring test relies
        // on.
        sketch->window = {0, 0, 600, 400};
    }

    // Two points and their segment, copied from this sketch.
    std::vector<uint8_t> CopySegment()
    {
        a = PointAt(100, 100);
        b = PointAt(200, 150);
        segment = Made(kRowSegment, {a, b});
        SelAdd(a);
        SelAdd(b);
        SelAdd(segment);
        uint8_t* data = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(ToolCopySelectionAsDocument(false, &data, &length, nullptr), kStatusOk);
        // The copied block belongs to the caller. Keeping the bytes in a vector lets a test paste
        // them several times or damage them first.
        std::vector<uint8_t> bytes(data, data + length);
        MemFree(data);
        // The mark tells where the next paste lands: -1 means the fragment came from this sketch
        // and has not been pasted yet, and each paste takes it one lower.
        sketch->isCurrentMark = -1;
        // The key records the view at the time of the copy. A paste that finds another view starts
        // again from the centred place.
        sketch->viewKey = SkViewPositionKey(sketch);
        return bytes;
    }

    // Pastes a fresh copy of the bytes. The block is handed over to PasteFragment and not freed
    // here, so one block cannot serve two pastes.
    StatusCode Paste(const std::vector<uint8_t>& bytes)
    {
        // The extra byte keeps the request above zero when the fragment is empty, as in the first
        // cut of the damaged-fragment test.
        auto* block = static_cast<uint8_t*>(MemAlloc(bytes.size() + 1, 0));
        // The allocation-failure test can make this very request fail, and it then has to look
        // like any other paste that ran out of memory.
        if (!block)
            return kStatusNoMemory;
        if (!bytes.empty())
            std::memcpy(block, bytes.data(), bytes.size());
        // The rectangle is the source area: the points (100, 100) and (200, 150) with a margin of
        // 10 on each side, so its centre is (150, 125).
        return PasteFragment(block, static_cast<uint32_t>(bytes.size()), {90, 90, 210, 160});
    }

    CoreScope core;
    SketchObject* a = nullptr;
    SketchObject* b = nullptr;
    SketchObject* segment = nullptr;
};

TEST_F(PasteTest, ThreePastesLand20And40And60PixelsAway)
{
    const std::vector<uint8_t> bytes = CopySegment();
    ASSERT_FALSE(bytes.empty());
    for (int32_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(Paste(bytes), kStatusOk);
        const std::vector<SketchObject*> all = Objects(sketch);
        ASSERT_EQ(all.size(), static_cast<size_t>(3 + 3 * n));
        // Each paste appends two points and their segment, so the third object from the end is the
        // new copy of a.
        SketchObject* p = all[all.size() - 3];
        SketchObject* s = all.back();
        // The offset is counted from the original and not from the last copy: 120, 140 and 160 in
        // both directions.
        EXPECT_DOUBLE_EQ(PointOf(p).x, 100 + 20 * n);
        EXPECT_DOUBLE_EQ(PointOf(p).y, 100 + 20 * n);
        EXPECT_EQ(s->row, kRowSegment);
        // The copied segment must hang on the copied point. A link to the original would make it
        // move with the wrong object.
        EXPECT_EQ(ObjParent(s, 0), p);
        // The pasted objects are selected.
        EXPECT_TRUE(SelIsSelected(s));
        EXPECT_FALSE(SelIsSelected(segment));
    }
    // Three pastes take the mark from -1 to -4.
    EXPECT_EQ(sketch->isCurrentMark, -4);
}

TEST_F(PasteTest, AnotherSketchCentresTheFirstPaste)
{
    const std::vector<uint8_t> bytes = CopySegment();
    // A mark of 0 stands for a fragment copied from another sketch, so there is no earlier place
    // to step away from.
    sketch->isCurrentMark = 0;
    ASSERT_EQ(Paste(bytes), kStatusOk);
    SketchObject* p = Objects(sketch)[3];
    // Window centre (300, 200), source centre (150, 125).
    EXPECT_DOUBLE_EQ(PointOf(p).x, 100 + 150);
    EXPECT_DOUBLE_EQ(PointOf(p).y, 100 + 75);
    ASSERT_EQ(Paste(bytes), kStatusOk);
    // Object 6 is the first point of the second paste. It steps 20 on from the centred place: 250
    // becomes 270.
    EXPECT_DOUBLE_EQ(PointOf(Objects(sketch)[6]).x, 100 + 150 + 20);
    // Scrolling restarts at the centred place.
    sketch->window = {0, 300, 600, 700};
    // The window centre is now (300, 500), so the shift down is 500 - 125 = 375 and the point
    // lands at 475. No step of 20 is added, because the count starts over.
    ASSERT_EQ(Paste(bytes), kStatusOk);
    EXPECT_DOUBLE_EQ(PointOf(Objects(sketch)[9]).y, 100 + 75 + 300);
}

TEST_F(PasteTest, ALongTypedLabelIsCopied)
{
    a = PointAt(100, 100);
    LabelSetUserText(a, "A rather long name", false);
    // The second endpoint stays unselected, yet three objects are expected after the paste, since
    // the segment needs both its parents.
    SelAdd(a);
    b = PointAt(200, 150);
    segment = Made(kRowSegment, {a, b});
    SelAdd(segment);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(ToolCopySelectionAsDocument(true, &data, &length, nullptr), kStatusOk);
    sketch->isCurrentMark = -1;
    sketch->viewKey = SkViewPositionKey(sketch);
    // The copied block goes straight to PasteFragment, so it is not freed here, unlike in the
    // tests that keep the bytes.
    ASSERT_EQ(PasteFragment(data, length, {90, 90, 210, 160}), kStatusOk);
    const std::vector<SketchObject*> all = Objects(sketch);
    ASSERT_EQ(all.size(), 6u);
    int32_t n = 0;
    EXPECT_STREQ(GetObjectLabel(all[3], kLabelTyped, &n), "A rather long name");
}

// A pasted button that page links could name takes a number of its own, so a
// link to the first one still starts the first one.
TEST_F(PasteTest, APastedButtonDoesNotTakeTheNumberOfItsOriginal)
{
    a = PointAt(100, 100);
    // A zero handle is an empty list, and the first append creates it.
    ListHandle parents = 0;
    ListAppend(&parents, a->handle);
    SketchObject* hide = ButtonCreate(kButtonHide, parents, 1, false, false);
    ASSERT_NE(hide, nullptr);
    // The original has to hold number 1 before the copy is taken, otherwise there would be no
    // number for the paste to repeat.
    ASSERT_EQ(ButtonNumberLinkable(hide, sketch), 1);
    SelAdd(a);
    SelAdd(hide);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(ToolCopySelectionAsDocument(false, &data, &length, nullptr), kStatusOk);
    const std::vector<uint8_t> bytes(data, data + length);
    MemFree(data);
    for (int32_t n = 1; n <= 2; ++n) {
        ASSERT_EQ(Paste(bytes), kStatusOk);
        SketchObject* copy = Objects(sketch).back();
        ASSERT_EQ(copy->objClass, hide->objClass);
        // Checked before the copy is numbered below, because that call would hide a number carried
        // over by the paste.
        EXPECT_NE(ButtonGetId(copy), 1);
        EXPECT_EQ(ButtonLinkablePosition(sketch, 1), 1);
        // The first copy gets 2 and the second 3, so the copies differ from each other as well as
        // from the original.
        EXPECT_EQ(ButtonNumberLinkable(copy, sketch), n + 1);
    }
}

TEST_F(PasteTest, PasteIsOneUndoStep)
{
    const std::vector<uint8_t> bytes = CopySegment();
    ASSERT_EQ(Paste(bytes), kStatusOk);
    EXPECT_EQ(CountObjects(sketch), 6);
    // One replay takes the two points and the segment away together.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(CountObjects(sketch), 3);
}

TEST_F(PasteTest, ADamagedFragmentPastesNothing)
{
    const std::vector<uint8_t> bytes = CopySegment();
    // The cuts leave an empty fragment, a few bytes, one half, and all but the last four bytes, so
    // reading stops at different depths.
    for (size_t cut : {size_t{0}, size_t{3}, bytes.size() / 2, bytes.size() - 4}) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_NE(Paste(damaged), kStatusOk) << cut;
        // The count shows that objects made before the damage was met do not stay behind.
        EXPECT_EQ(CountObjects(sketch), 3) << cut;
    }
    // A parent number beyond the fragment's objects.
    std::vector<uint8_t> wrong = bytes;
    for (size_t i = 0; i + 8 < wrong.size(); ++i) {
        uint32_t id = 0;
        // The record can start at any byte offset, so the number is copied out instead of read
        // through a possibly misaligned pointer.
        std::memcpy(&id, wrong.data() + i, 4);
        if (id == 2002) {  // the parents record
            wrong[i + 12] = 0x77;
            break;
        }
    }
    EXPECT_NE(Paste(wrong), kStatusOk);
    // The fragment holds three objects, so parent 119 (0x77) cannot exist, and the paste must
    // leave only the originals.
    EXPECT_EQ(CountObjects(sketch), 3);
}

TEST_F(PasteTest, CopyOfASegmentAloneMakesAFreeSegment)
{
    a = PointAt(100, 100);
    b = PointAt(200, 150);
    segment = Made(kRowSegment, {a, b});
    SelAdd(segment);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(ToolCopySelectionAsDocument(false, &data, &length, nullptr), kStatusOk);
    sketch->isCurrentMark = -1;
    sketch->viewKey = SkViewPositionKey(sketch);
    ASSERT_EQ(PasteFragment(data, length, {90, 90, 210, 160}), kStatusOk);
    SketchObject* pasted = sketch->lastObject;
    // One object arrives and no endpoints, because the points were not selected.
    EXPECT_EQ(CountObjects(sketch), 4);
    // Without its parents the copy cannot keep the segment row. It becomes a free object but still
    // belongs to the straight class.
    EXPECT_EQ(pasted->row, kRowFree);
    EXPECT_EQ(pasted->objClass, kClassStraight);
}

TEST_F(PasteTest, PasteUnderAllocationFailures)
{
    // Copied before the failures start, so only the paste runs short of memory.
    const std::vector<uint8_t> bytes = CopySegment();
    StatusCode status = kStatusOk;
    RunWithAllocFailures(
        [&] {
            // Each round begins with the same mark, or the pastes that succeeded would shift the
            // later ones.
            sketch->isCurrentMark = -1;
            status = Paste(bytes);
        },
        [&](bool fired) {
            // A round in which no allocation failed has no excuse for an error.
            if (!fired) {
                EXPECT_EQ(status, kStatusOk);
            }
            const int32_t count = CountObjects(sketch);
            // All or nothing: the three originals alone, or with a complete set of three copies.
            EXPECT_TRUE(count == 3 || count == 6) << count;
            if (status != kStatusOk) {
                EXPECT_EQ(count, 3);
            }
            // Puts the sketch back to three objects for the next round. Deleting from the end
            // removes a segment before the points it depends on.
            while (CountObjects(sketch) > 3)
                DeleteObject(sketch->lastObject, true, true);
        });
}

// ---- A tool through a document file

// Twenty objects: three points, then segments, midpoints, a circle and
// intersections built on them.
std::vector<SketchObject*> TwentyObjects(SketchObject* p, SketchObject* q, SketchObject* r)
{
    // The givens come first, at 0 to 2, and each later object follows its parents. The round-trip
    // test compares by index and depends on this order.
    std::vector<SketchObject*> made = {p, q, r};
    auto add = [&](int32_t row, std::initializer_list<const SketchObject*> parents) {
        // Objects are made in the current sketch, so the caller has to set that before calling.
        made.push_back(SketchFixture::Made(row, parents));
        return made.back();
    };
    SketchObject* pq = add(kRowSegment, {p, q});
    SketchObject* qr = add(kRowSegment, {q, r});
    SketchObject* rp = add(kRowSegment, {r, p});
    SketchObject* m1 = add(kRowMidpoint, {pq});
    SketchObject* m2 = add(kRowMidpoint, {qr});
    SketchObject* m3 = add(kRowMidpoint, {rp});
    SketchObject* s1 = add(kRowSegment, {m1, m2});
    SketchObject* s2 = add(kRowSegment, {m2, m3});
    SketchObject* s3 = add(kRowSegment, {m3, m1});
    add(kRowMidpoint, {s1});
    add(kRowMidpoint, {s2});
    add(kRowMidpoint, {s3});
    add(kRowCircleCentrePoint, {m1, m2});
    SketchObject* l1 = add(kRowLine, {p, m2});
    SketchObject* l2 = add(kRowLine, {q, m3});
    add(kRowIntersectStraights, {l1, l2});
    add(kRowRay, {r, m1});
    return made;
}

// Makes a tool from a construction, writes and reopens its document, replays the tool on three
// other points and compares the result with the same construction built by hand.
TEST(ToolRoundTrip, ASavedToolRebuildsItsConstructionOnNewGivens)
{
    CoreScope core;
    ASSERT_TRUE(core.started);
    FakePlatformReset();
    Document* document = nullptr;
    ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    Sketch* page = nullptr;
    ASSERT_EQ(AddDocumentItem(document, &page, kDocSlotPages, nullptr), kStatusOk);
    Sketch* previous = nullptr;
    SetCurrentSketch(page, &previous);
    std::vector<SketchObject*> source =
        TwentyObjects(SketchFixture::PointAt(0, 0), SketchFixture::PointAt(300, 20), SketchFixture::PointAt(120, 260));
    ASSERT_EQ(source.size(), 20u);
    for (SketchObject* o : source)
        SelAdd(o);
    Sketch* tool = nullptr;
    ASSERT_EQ(ToolCreateFromSelection(&tool), kStatusOk);
    // The three free points become the givens, and the other 17 objects are built from them.
    ASSERT_EQ(tool->givenCount, 3);
    ASSERT_EQ(tool->toolObjectCount, 20);
    ASSERT_TRUE(BuilderAddTool(document, tool));
    SetCurrentSketch(previous, nullptr);

    StatusCode status = kStatusOk;
    const std::vector<uint8_t> bytes = BuilderWrite(document, false, &status);
    ASSERT_EQ(status, kStatusOk);
    // Freeing the first document before reading means the reopened tool can only come from the
    // bytes.
    FreeDocument(document);

    Document* reopened = nullptr;
    ASSERT_EQ(BuilderRead(bytes, &reopened), kStatusOk);
    auto* tools = static_cast<ToolList*>(reopened->slots[kDocSlotTools].items);
    ASSERT_EQ(ToolListCount(tools), 1);
    Sketch* read = tools->entries[0].tool;
    ASSERT_EQ(read->givenCount, 3);
    ASSERT_EQ(read->toolObjectCount, 20);

    // The same construction built directly on the new givens, for comparison.
    Sketch* target = SkCreate(0, nullptr);
    SetCurrentSketch(target, &previous);
    SketchObject* p = SketchFixture::PointAt(40, 40);
    SketchObject* q = SketchFixture::PointAt(400, 10);
    SketchObject* r = SketchFixture::PointAt(200, 300);
    ToolCtx ctx{};
    ASSERT_TRUE(ToolCtxInit(&ctx, read, false, true));
    SketchObject* givens[] = {p, q, r};
    for (int32_t i = 0; i < 3; ++i)
        ctx.entries[read->givens[i].object->givenIndex] = {givens[i], kToolEntryExisted, 0};
    target->activity = kToolModeUse;
    // Entries 0 to 2 are the givens. The others are made in tool order, so the parents of each
    // object already have their entries.
    for (int32_t i = 3; i < ctx.objectCount; ++i) {
        SketchObject* made = nullptr;
        ASSERT_EQ(ToolReplicateObject(&ctx, i, &made), kStatusOk) << i;
        // Recomputed at once, so that the next objects are built on parents with up-to-date
        // positions.
        RecomputeObject(made, nullptr, true);
    }
    target->activity = kToolModeNormal;
    // The comparison set gets a sketch of its own, so that it does not mix with the replayed
    // objects.
    Sketch* reference = SkCreate(0, nullptr);
    SetCurrentSketch(reference, nullptr);
    const std::vector<SketchObject*> expected =
        TwentyObjects(SketchFixture::PointAt(40, 40), SketchFixture::PointAt(400, 10), SketchFixture::PointAt(200, 300));
    SetCurrentSketch(target, nullptr);
    for (int32_t i = 3; i < 20; ++i) {
        const SketchObject* got = ctx.entries[i].object;
        const SketchObject* want = expected[static_cast<size_t>(i)];
        EXPECT_EQ(got->row, want->row) << i;
        EXPECT_EQ(got->kind, want->kind) << i;
        EXPECT_EQ(got->defined, want->defined) << i;
        if (got->objClass == kClassPoint) {
            // The positions went through a file and a second calculation path, so they are
            // compared with a small tolerance.
            EXPECT_NEAR(PointOf(got).x, PointOf(want).x, 1e-9) << i;
            EXPECT_NEAR(PointOf(got).y, PointOf(want).y, 1e-9) << i;
        }
        // For segments, lines, the circle and the ray, the bounds are the check on where they
        // ended up.
        EXPECT_TRUE(SameRect(got->bounds, want->bounds)) << i;
    }
    ToolCtxFree(&ctx, false);
    // The current sketch is switched back before the sketches made here are freed, so it does not
    // point at freed memory.
    SetCurrentSketch(previous, nullptr);
    SkFree(reference);
    SkFree(target);
    FreeDocument(reopened);
}

}  // namespace

namespace {

// Seeds of the paste fuzz target: the header and fragment of a copy, written
// into the working folder when PLANIMOND_WRITE_SEEDS is set.
TEST_F(PasteTest, FragmentsMakeFuzzSeeds)
{
    if (!std::getenv("PLANIMOND_WRITE_SEEDS"))
        GTEST_SKIP();
    const std::vector<uint8_t> bytes = CopySegment();
    SketchObject* m = Made(kRowMidpoint, {segment});
    SketchObject* c = Made(kRowCircleCentrePoint, {a, m});
    // Adds the midpoint and the circle to what CopySegment selected, so the second seed has more
    // kinds of objects than the first.
    SelAdd(m);
    SelAdd(c);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(ToolCopySelectionAsDocument(true, &data, &length, nullptr), kStatusOk);
    const std::vector<uint8_t> more(data, data + length);
    MemFree(data);
    // The same source rectangle that Paste passes, as four 16-bit numbers with the low byte first:
    // 90, 90, 210, 160.
    const uint8_t header[8] = {90, 0, 90, 0, 210, 0, 160, 0};
    int n = 0;
    for (const std::vector<uint8_t>& fragment : {bytes, more}) {
        // The counter gives the names paste_seed_0 and paste_seed_1, and an earlier run's files
        // are overwritten.
        std::FILE* f = std::fopen(("paste_seed_" + std::to_string(n++)).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(header, 1, sizeof header, f);
        std::fwrite(fragment.data(), 1, fragment.size(), f);
        std::fclose(f);
    }
}

}  // namespace
