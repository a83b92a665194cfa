// Pictures: made from the clipboard image free, at a point or between two
// points by what is selected; the two compute functions; the handles and the
// resize drag with its undo step; the extension record; the scaled drawing;
// and copying an image from one picture into another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/files/sketch_stream.h"
#include "core/geometry/picture.h"
#include "core/model/clipboard_platform.h"
#include "core/model/handles.h"
#include "core/model/print_layout.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "fake_clipboard.h"
#include "fake_draw.h"
#include "point_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A bottom-up 24-bit DIB of the size, all black.
Bytes Dib(int32_t width, int32_t height)
{
    // Rows of a DIB are padded to whole groups of four bytes: a width of 3 needs 9 bytes and takes
    // 12, a width of 5 needs 15 and takes 16, and a width of 40 fills its 120 exactly.
    const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
    // The zero fill does more than make the pixels black. It also sets the header fields not
    // written below, among them the compression field, where zero means plain uncompressed rows.
    Bytes dib(40 + static_cast<size_t>(rowBytes * height), 0);
    const auto put32 = [&](size_t at, int32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    put32(0, 40);
    put32(4, width);
    put32(8, height);
    // The plane count and the bits per pixel are 16-bit little-endian fields, so one byte each is
    // enough while the high bytes stay zero.
    dib[12] = 1;
    dib[14] = 24;
    return dib;
}

// The header record of an enhanced metafile whose frame is w x h hundredths of a millimetre.
Bytes Metafile(int32_t w, int32_t h)
{
    Bytes bytes(108, 0);
    const auto put32 = [&](size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    put32(0, 1);
    put32(4, 108);
    // The frame rectangle starts at byte 24, after the record type, the record size and the bounds
    // rectangle. With left and top zero, right and bottom are the frame's width and height.
    put32(24, 0);
    put32(28, 0);
    put32(32, w);
    put32(36, h);
    return bytes;
}

// Fixture for the picture tests. It adds a running core and an empty list of recorded drawing
// calls to the points and lines of its base, and builds pictures directly from a creation record
// so that a test can choose row, parents and bounds without going through the clipboard.
class PictureTest : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
        // The scaled drawing test expects exactly one recorded call, so calls recorded earlier
        // must not be counted.
        FakeDrawReset();
    }

    void TearDown() override
    {
        // A test may finish with a resize still begun, as the one that makes its picture undefined
        // does. The resize is ended before the base class takes the sketch down, so it cannot
        // carry over into the next test.
        PictureResizeEnd();
        PointFixture::TearDown();
    }

    // A picture of the row on the parents with the bounds, its natural size the bounds' size.
    SketchObject* Picture(int32_t row, std::initializer_list<const SketchObject*> parents, IntRect bounds)
    {
        uint16_t status = 0;
        CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = kClassPicture,
                              .lineStyle = 1, .kind = 61, .color = 0};
        const int16_t w = static_cast<int16_t>(bounds.right - bounds.left);
        const int16_t h = static_cast<int16_t>(bounds.bottom - bounds.top);
        // The order is width, height, natural width, natural height, the same order the extension
        // record keeps. The values are 16-bit, so the bounds given may not span more than 32767
        // either way.
        int16_t sizes[4] = {w, h, w, h};
        SketchObject* picture =
            CreateObjectFromRecord(record, sizes, Handles(parents), 0, nullptr, true, false, &status, false);
        EXPECT_NE(picture, nullptr);
        // Bounds and the defined flag are set by hand, so the picture has exactly the asked place
        // even when its row would compute another one from the parents. RecomputeObject replaces
        // both.
        picture->bounds = bounds;
        picture->defined = 1;
        return picture;
    }

    // Copies the bytes out, and turns a missing block into an empty vector, so that a picture
    // without a bitmap can be compared with an empty expectation.
    static Bytes BitmapOf(SketchObject* picture)
    {
        const PictureImage& image = PictureData(picture)->image;
        return image.bitmap ? Bytes(image.bitmap, image.bitmap + image.bitmapBytes) : Bytes();
    }

    static Bytes MetafileOf(SketchObject* picture)
    {
        const PictureImage& image = PictureData(picture)->image;
        return image.metafile ? Bytes(image.metafile, image.metafile + image.metafileBytes) : Bytes();
    }

    CoreScope core;
};

// Only a selection of exactly one point or exactly two points anchors the picture. A segment
// beside the point, or a third point, falls back to the free row 0, as does an empty selection.
TEST_F(PictureTest, PasteAnchorsThePictureByTheSelection)
{
    SketchObject* a = Free(20.4, 30.6);
    SketchObject* b = Free(120, 90);
    SketchObject* third = Free(5, 5);
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {10, 0});
    struct Case {
        const char* what;
        std::vector<SketchObject*> selection;  // oldest first
        int32_t row;
    };
    const Case cases[] = {
        {"nothing selected", {}, 0},
        {"one point", {a}, 86},
        {"two points", {b, a}, 87},
        {"a point and a segment", {segment, a}, 0},
        {"three points", {third, b, a}, 0},
    };
    // Set once for all the cases: a paste leaves the clipboard image in place, and each case
    // compares the picture's bitmap with it.
    gFakeClipboard.pictureBitmap = Dib(40, 25);
    for (const Case& c : cases) {
        // Needed for every case because a paste leaves its new picture selected, which would
        // otherwise count as part of the next selection.
        SelClear();
        for (SketchObject* o : c.selection)
            SelAdd(o);
        const int32_t objects = ObjectCount();
        PictureCreateFromClipboard();
        ASSERT_EQ(ObjectCount(), objects + 1) << c.what;
        // A new object is appended to the sketch, so the picture just made is the last one.
        SketchObject* picture = gCurrentSketch->lastObject;
        EXPECT_EQ(picture->row, c.row) << c.what;
        EXPECT_EQ(picture->kind, 61);
        EXPECT_EQ(picture->color, gCurrentSketch->prefs.colors[7]) << c.what;
        EXPECT_TRUE(SelIsSelected(picture)) << c.what;
        EXPECT_EQ(BitmapOf(picture), *gFakeClipboard.pictureBitmap) << c.what;
        const PictureClassData* data = PictureData(picture);
        // The natural size comes from the image and not from the bounds: between two points the
        // picture spans 100 by 59 but still records 40 by 25.
        EXPECT_EQ(data->naturalWidth, 40) << c.what;
        EXPECT_EQ(data->naturalHeight, 25) << c.what;
        const IntRect& r = picture->bounds;
        // One point is the top-left corner after rounding: (20.4, 30.6) becomes (20, 31), and
        // adding 40 by 25 gives (60, 56). Two points are opposite corners, sorted so that left and
        // top are the smaller values although the lower right point was selected first. For a free
        // picture only the width is checked, since the selection does not fix its place.
        if (c.row == 86)
            EXPECT_TRUE(SameRect(r, {20, 31, 60, 56})) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
        else if (c.row == 87)
            EXPECT_TRUE(SameRect(r, {20, 31, 120, 90})) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
        else
            EXPECT_EQ(r.right - r.left, 40) << c.what;
        char text[256];
        UndoMenuText(text, kUndoMenuUndo);
        EXPECT_NE(std::string(text).find("Construct Picture"), std::string::npos) << text;
    }
}

// The paste does ask the clipboard once, but with no image there it returns 0, adds no object and
// opens no undo step, so the newest step is still the same record.
TEST_F(PictureTest, EmptyClipboardMakesNothing)
{
    const int32_t objects = ObjectCount();
    UndoRecord* newest = gCurrentSketch->undoNewest;
    EXPECT_EQ(PictureCreateFromClipboard(), 0);
    EXPECT_EQ(gFakeClipboard.pastes, 1);
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(gCurrentSketch->undoNewest, newest);
}

TEST_F(PictureTest, MetafileFrameSizesThePicture)
{
    // 2540 hundredths of a millimetre are one inch: 96 pixels at 96 dots per inch.
    gFakeClipboard.pictureMetafile = Metafile(2540, 1270);
    PictureCreateFromClipboard();
    SketchObject* picture = gCurrentSketch->lastObject;
    ASSERT_EQ(picture->objClass, kClassPicture);
    EXPECT_EQ(picture->bounds.right - picture->bounds.left, 96);
    EXPECT_EQ(picture->bounds.bottom - picture->bounds.top, 48);
    EXPECT_EQ(MetafileOf(picture), *gFakeClipboard.pictureMetafile);
}

TEST_F(PictureTest, AnchoredPicturesFollowTheirPoints)
{
    SketchObject* a = Free(10, 10);
    SketchObject* b = Free(60, 40);
    SketchObject* at = Picture(86, {a}, {0, 0, 30, 20});
    // Made one by one pixel so that its natural size differs from every span computed below. The
    // check at the end of the loop then shows that stretching between points leaves the natural
    // size alone.
    SketchObject* between = Picture(87, {a, b}, {0, 0, 1, 1});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        RealPoint a;
        IntRect at, between;
        bool atDefined, betweenDefined;
    };
    // Positions are rounded, then held within 30000 either way: (70.5, 49.49) gives (71, 49), and
    // 40000 gives 30000. The right edge is held too, so at x 30000 the 30 pixel wide picture has
    // no width left yet stays defined, while between two points a shared x makes the picture
    // undefined though its bounds are still written. The last case follows the two that are no
    // number on purpose: it shows that both pictures become defined again.
    const Case cases[] = {
        {{10, 10}, {10, 10, 40, 30}, {10, 10, 60, 40}, true, true},
        {{70.5, 49.49}, {71, 49, 101, 69}, {60, 40, 71, 49}, true, true},
        {{60, 12}, {60, 12, 90, 32}, {60, 12, 60, 40}, true, false},  // a shared x: nothing to fill
        {{40000, -40000}, {30000, -30000, 30000, -29980}, {60, -30000, 30000, 40}, true, true},
        // A position that is no number places neither.
        {{nan, 10}, {}, {}, false, false},
        {{20, nan}, {}, {}, false, false},
        {{20, 30}, {20, 30, 50, 50}, {20, 30, 60, 40}, true, true},
    };
    for (const Case& c : cases) {
        Move(a, c.a);
        RecomputeObject(at, nullptr, true);
        RecomputeObject(between, nullptr, true);
        EXPECT_EQ(at->defined != 0, c.atDefined) << c.a.x << " " << c.a.y;
        EXPECT_EQ(between->defined != 0, c.betweenDefined) << c.a.x << " " << c.a.y;
        // With a position that is no number only the defined flags are checked; the bounds of an
        // undefined picture carry no promise here.
        if (!std::isnan(c.a.x) && !std::isnan(c.a.y)) {
            EXPECT_TRUE(SameRect(at->bounds, c.at)) << c.a.x << " " << at->bounds.left << " " << at->bounds.top;
            EXPECT_TRUE(SameRect(between->bounds, c.between)) << c.a.x;
        }
        EXPECT_EQ(PictureData(between)->naturalWidth, 1);  // the natural size is kept
    }
}

// A corner held by a point has no handle: a free picture has both, one at a point only the
// bottom-right, one between two points none.
TEST_F(PictureTest, HandlesByRowAndSize)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(50, 50);
    struct Case {
        const char* what;
        SketchObject* picture;
        bool topLeft;
        IntRect tl;
        bool bottomRight;
        IntRect br;
    };
    // A handle is three pixels square and lies one pixel inside the bounds, so a right edge of 100
    // gives 96 to 99. In the 3 by 2 picture the top-left handle would reach (14, 14) and is cut to
    // (13, 12), and the bottom-right one would start at (9, 8) and is cut to (10, 10). At one
    // pixel the bottom-right handle is reported as present although its rectangle is empty.
    const Case cases[] = {
        {"free", Picture(0, {}, {0, 0, 100, 50}), true, {1, 1, 4, 4}, true, {96, 46, 99, 49}},
        {"at a point", Picture(86, {a}, {0, 0, 100, 50}), false, {}, true, {96, 46, 99, 49}},
        {"between points", Picture(87, {a, b}, {0, 0, 50, 50}), false, {}, false, {}},
        // Smaller than its handles: the handles narrow to fit.
        {"small", Picture(0, {}, {10, 10, 13, 12}), true, {11, 11, 13, 12}, true, {10, 10, 12, 11}},
        {"one pixel", Picture(0, {}, {10, 10, 11, 11}), true, {10, 10, 11, 11}, true, {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        IntRect r{};
        EXPECT_EQ(PictureHandleTopLeft(c.picture, &r), c.topLeft) << c.what;
        if (c.topLeft) {
            EXPECT_TRUE(SameRect(r, c.tl)) << c.what << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom;
        }
        EXPECT_EQ(PictureHandleBottomRight(c.picture, &r), c.bottomRight) << c.what;
        if (c.bottomRight) {
            EXPECT_TRUE(SameRect(r, c.br)) << c.what << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom;
        }
    }
}

// The same press is refused before the picture is selected and accepted after, both for the hit
// test and for starting a resize.
TEST_F(PictureTest, OnlySelectedPicturesHaveHandlesToHit)
{
    SketchObject* picture = Picture(0, {}, {0, 0, 100, 50});
    int32_t handle = -1;
    EXPECT_FALSE(PictureHitHandleAt(picture, {98, 48}, &handle));
    EXPECT_FALSE(PictureResizeBegin(picture, {98, 48}));
    Select({picture});
    EXPECT_TRUE(PictureHitHandleAt(picture, {98, 48}, &handle));
    EXPECT_EQ(handle, kPictureHandleBottomRight);
    // The top-left handle ends at x 4, so a press right on that edge still counts as a hit.
    EXPECT_TRUE(PictureHitHandleAt(picture, {4, 1}, &handle));
    EXPECT_EQ(handle, kPictureHandleTopLeft);
    EXPECT_FALSE(PictureHitHandleAt(picture, {50, 25}, &handle));
}

// Each case presses a handle, drags once, then undoes and redoes the resize. The bounds and the
// stored width and height have to agree after the drag.
TEST_F(PictureTest, ResizeDragMovesTheHeldCornerAndUndoes)
{
    struct Case {
        const char* what;
        IntPoint press, to;
        bool keepAspect;
        IntRect expected;
    };
    // The distance between press and corner is kept through the drag: pressing (98, 48) holds the
    // corner (100, 50) two pixels off, so dragging to (95, 40) puts it at (97, 42). A corner
    // dragged past the opposite edge stops 12 pixels short of it, which gives 100 - 12 = 88 and 50
    // - 12 = 38 at the top left. With the aspect kept, x 198 gives width 200 and so height 100,
    // and a drag that ends near the natural size lands on it exactly.
    const Case cases[] = {
        {"bottom-right", {98, 48}, {95, 40}, false, {0, 0, 97, 42}},
        {"bottom-right, aspect kept snaps back", {98, 48}, {95, 40}, true, {0, 0, 100, 50}},
        {"bottom-right, aspect kept", {98, 48}, {198, 0}, true, {0, 0, 200, 100}},
        {"past the opposite edge", {98, 48}, {-50, -80}, false, {0, 0, 12, 12}},
        {"top-left", {2, 2}, {-19, 9}, false, {-21, 7, 100, 50}},
        {"top-left past the opposite edge", {2, 2}, {300, 300}, false, {88, 38, 100, 50}},
    };
    for (const Case& c : cases) {
        SketchObject* picture = Picture(0, {}, {0, 0, 100, 50});
        Select({picture});
        ASSERT_TRUE(PictureResizeBegin(picture, c.press)) << c.what;
        PictureResizeMove(c.to, c.keepAspect);
        PictureResizeEnd();
        const IntRect& r = picture->bounds;
        EXPECT_TRUE(SameRect(r, c.expected)) << c.what << ": " << r.left << " " << r.top << " " << r.right << " "
                                             << r.bottom;
        EXPECT_EQ(PictureData(picture)->width, c.expected.right - c.expected.left) << c.what;
        EXPECT_EQ(PictureData(picture)->height, c.expected.bottom - c.expected.top) << c.what;
        char text[256];
        UndoMenuText(text, kUndoMenuUndo);
        EXPECT_NE(std::string(text).find("Resize Picture"), std::string::npos) << text;
        // True undoes and false redoes. The undo has to bring back the stored width as well as the
        // bounds.
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_TRUE(SameRect(picture->bounds, {0, 0, 100, 50})) << c.what;
        EXPECT_EQ(PictureData(picture)->width, 100);
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        EXPECT_TRUE(SameRect(picture->bounds, c.expected)) << c.what;
    }
}

// With a zero natural width or height there is no ratio to keep, so asking for the aspect gives
// the same result as a free drag, 97 by 42.
TEST_F(PictureTest, ImageWithoutANaturalSizeResizesFreely)
{
    // The rectangles only carry a pair of sizes: right is the natural width and bottom the natural
    // height.
    for (IntRect natural : {IntRect{0, 0, 0, 50}, IntRect{0, 0, 100, 0}}) {
        SketchObject* picture = Picture(0, {}, {0, 0, 100, 50});
        PictureData(picture)->naturalWidth = static_cast<int16_t>(natural.right);
        PictureData(picture)->naturalHeight = static_cast<int16_t>(natural.bottom);
        Select({picture});
        ASSERT_TRUE(PictureResizeBegin(picture, {98, 48}));
        PictureResizeMove({95, 40}, true);
        PictureResizeEnd();
        EXPECT_TRUE(SameRect(picture->bounds, {0, 0, 97, 42}));
    }
}

TEST_F(PictureTest, MovesWithoutAResizeOrOfAnUndefinedPictureDoNothing)
{
    SketchObject* picture = Picture(0, {}, {0, 0, 100, 50});
    PictureResizeMove({10, 10}, false);
    EXPECT_TRUE(SameRect(picture->bounds, {0, 0, 100, 50}));
    Select({picture});
    ASSERT_TRUE(PictureResizeBegin(picture, {98, 48}));
    // The resize has already begun, so only the defined flag can stop the move. Otherwise the
    // corner would follow the pointer to (12, 12).
    picture->defined = 0;
    PictureResizeMove({10, 10}, false);
    EXPECT_TRUE(SameRect(picture->bounds, {0, 0, 100, 50}));
}

TEST_F(PictureTest, ExtensionRecordIsRangeChecked)
{
    struct Case {
        size_t bytes;
        StatusCode status;
    };
    // Sixteen bytes are the exact record. Four more give status 4 but the sizes are still read,
    // while a shorter or empty record gives 35.
    const Case cases[] = {{16, 0}, {20, 4}, {12, 35}, {0, 35}};
    for (const Case& c : cases) {
        Bytes stored(c.bytes, 0);
        const int32_t values[] = {100, -50, 0x10064, 7};  // the third keeps its low 16 bits
        // Stores only the values that fit: three for 12 bytes and none for 0. For 20 bytes all
        // four are stored and the last four bytes stay zero.
        for (size_t i = 0; i < 4 && 4 * i + 4 <= c.bytes; ++i)
            std::memcpy(stored.data() + 4 * i, &values[i], 4);
        // Filled with a value other than zero, so that a size the transfer did not write cannot
        // pass for a result.
        Bytes image(8, 0xEE);
        TransferContext context{};
        context.operation = kTransferMove;
        context.source = StoredSide(stored);
        context.destination = BytesSide(kTransferImage, image);
        EXPECT_EQ(PictureExtTransfer(&context), c.status) << c.bytes;
        // Status 4 goes on to the size checks, because the record was read in spite of it. After
        // 35 there are no sizes to look at.
        if (c.status > 16)
            continue;
        int16_t sizes[4];
        std::memcpy(sizes, image.data(), sizeof sizes);
        EXPECT_EQ(sizes[0], 100);
        EXPECT_EQ(sizes[1], -50);
        EXPECT_EQ(sizes[2], 100);
        EXPECT_EQ(sizes[3], 7);
    }
}

TEST_F(PictureTest, ExtensionRecordWritesSignExtendedSizes)
{
    SketchObject* picture = Picture(0, {}, {0, 0, 30, 20});
    // The sizes are 16-bit in the object and 32-bit in the record. A negative one shows that the
    // sign is carried over: widened without it, -3 would read back as 65533.
    PictureData(picture)->naturalHeight = -3;
    Bytes stored(16, 0);
    TransferContext context{};
    context.operation = kTransferMove;
    context.source = ObjectSide(picture);
    context.destination = StoredSide(stored);
    ASSERT_EQ(PictureExtTransfer(&context), kStatusOk);
    int32_t values[4];
    std::memcpy(values, stored.data(), sizeof values);
    EXPECT_EQ(values[0], 30);
    EXPECT_EQ(values[1], 20);
    EXPECT_EQ(values[2], 30);
    EXPECT_EQ(values[3], -3);
    // Copied into the stored form of an older format it is told as left out.
    for (int32_t option : {2, 3}) {
        Bytes copy(16, 0);
        TransferContext again{};
        again.operation = kTransferMove;
        again.source = StoredSide(stored);
        again.destination = StoredSide(copy);
        // The option of the destination decides the status: 2 reports the record as left out and 3
        // reports success. The bytes are copied in both cases.
        again.destination.option = option;
        EXPECT_EQ(PictureExtTransfer(&again), option < 3 ? kStatusLeftOut : kStatusOk);
        EXPECT_EQ(copy, stored);
    }
}

TEST_F(PictureTest, ScaledDrawingUsesThePrintScaleAndRestoresTheBounds)
{
    SketchObject* picture = Picture(0, {}, {0, 0, 50, 20});
    const double savedScale = gPrintScale;
    const IntPoint savedOffset = gPrintOffset;
    // The offset is added before scaling: left is (0 + 10) * 2 = 20 and right is (50 + 10) * 2 =
    // 120. Scaling first would give 10 and 110.
    gPrintScale = 2;
    gPrintOffset = {10, 0};
    kClassTable[kClassPicture].drawScaled(nullptr, picture);
    // Scale and offset are globals that outlive the test, so they are put back before anything is
    // checked.
    gPrintScale = savedScale;
    gPrintOffset = savedOffset;
    const std::vector<FakeDrawCall> calls = FakeDrawCallsOf("RenderPicture");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(SameRect(calls[0].bounds, {20, 0, 120, 40}));
    EXPECT_TRUE(SameRect(picture->bounds, {0, 0, 50, 20}));
}

TEST_F(PictureTest, CopyImageGivesTheWholeImageOrNone)
{
    struct Case {
        const char* what;
        Bytes bitmap, metafile;
        Bytes expectBitmap, expectMetafile;
    };
    const Bytes dib = Dib(3, 2);
    const Bytes emf = Metafile(100, 100);
    const Bytes bad = {1, 2, 3, 4};  // not a DIB: the record is refused, nothing is kept
    const Case cases[] = {
        {"bitmap", dib, {}, dib, {}},
        {"metafile and bitmap", dib, emf, dib, emf},
        {"no image", {}, {}, {}, {}},
        {"damaged bitmap", bad, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SketchObject* source = Picture(0, {}, {0, 0, 3, 2});
        SketchObject* destination = Picture(0, {}, {0, 0, 3, 2});
        PictureImage& image = PictureData(source)->image;
        // Gives the picture a block of its own from MemAlloc, as its image holds raw pointers and
        // sizes. Empty input leaves both untouched, which is how a picture without that form of
        // the image looks.
        const auto give = [](const Bytes& bytes, uint8_t** block, uint32_t* size) {
            if (bytes.empty())
                return;
            *block = static_cast<uint8_t*>(MemAlloc(bytes.size(), 0));
            std::memcpy(*block, bytes.data(), bytes.size());
            *size = static_cast<uint32_t>(bytes.size());
        };
        give(c.bitmap, &image.bitmap, &image.bitmapBytes);
        give(c.metafile, &image.metafile, &image.metafileBytes);
        PictureCopyImage(destination, source);
        EXPECT_EQ(BitmapOf(destination), c.expectBitmap) << c.what;
        EXPECT_EQ(MetafileOf(destination), c.expectMetafile) << c.what;
    }
}

TEST_F(PictureTest, DocumentsKeepThePictureAndItsImage)
{
    const Bytes dib = Dib(5, 3);
    const Bytes emf = Metafile(254, 254);
    SketchObject* picture = Picture(0, {}, {10, 20, 70, 50});
    // Four different sizes, 60 by 30 for the bounds and 5 by 3 for the image, so that a field read
    // back in the wrong place shows.
    PictureData(picture)->naturalWidth = 5;
    PictureData(picture)->naturalHeight = 3;
    PictureImage& image = PictureData(picture)->image;
    for (const auto& [bytes, block, size] :
         {std::tuple{&dib, &image.bitmap, &image.bitmapBytes}, std::tuple{&emf, &image.metafile, &image.metafileBytes}}) {
        *block = static_cast<uint8_t*>(MemAlloc(bytes->size(), 0));
        std::memcpy(*block, bytes->data(), bytes->size());
        *size = static_cast<uint32_t>(bytes->size());
    }
    StreamHandle stream = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &stream), kStatusOk);
    ASSERT_EQ(SkFileWriteStream(stream, gCurrentSketch, true, false, false, nullptr), kStatusOk);
    // Writing leaves the position at the end, so the stream is rewound before it is read.
    ASSERT_EQ(StreamSeek(stream, 0, 0), kStatusOk);
    Sketch* read = nullptr;
    const SaveOptions values = {.context = kContextPage, .sectionLevel = 4, .formatLevel = 4};
    EXPECT_EQ(SkFileRead(stream, &read, nullptr, nullptr, false, values, nullptr), kStatusOk);
    StreamClose(stream, nullptr);
    StreamFreeMemory(stream);
    ASSERT_NE(read, nullptr);
    // The sketch read back is a separate one, so its first object is the stored picture and not
    // the one made above. This test frees that sketch itself.
    SketchObject* copy = read->firstObject;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->objClass, kClassPicture);
    EXPECT_TRUE(SameRect(copy->bounds, {10, 20, 70, 50}));
    const PictureClassData* data = PictureData(copy);
    EXPECT_EQ(data->width, 60);
    EXPECT_EQ(data->height, 30);
    EXPECT_EQ(data->naturalWidth, 5);
    EXPECT_EQ(data->naturalHeight, 3);
    EXPECT_EQ(BitmapOf(copy), dib);
    EXPECT_EQ(MetafileOf(copy), emf);
    SkFree(read);
}

// Repeats the paste with allocations failing. Each run must leave either one finished picture or
// no new object at all.
TEST_F(PictureTest, PasteSurvivesAllocationFailures)
{
    gFakeClipboard.pictureBitmap = Dib(8, 8);
    SketchObject* a = Free(10, 10);
    const int32_t objects = ObjectCount();
    int32_t fired = 0;
    RunWithAllocFailures(
        [&] {
            // Selected anew in each run, because a paste that succeeds changes the selection.
            Select({a});
            PictureCreateFromClipboard();
        },
        [&](bool failed) {
            fired += failed;
            const int32_t count = ObjectCount();
            EXPECT_TRUE(count == objects || count == objects + 1) << count;
            // Decided by the object count and not by the failed flag, so a paste that completes in
            // spite of a failed allocation is accepted. It is then undone and its redo step
            // dropped, so that the next run starts from the same number of objects.
            if (count == objects + 1) {
                EXPECT_EQ(PictureData(gCurrentSketch->lastObject)->naturalWidth, 8);
                EXPECT_EQ(UndoReplay(true), kStatusOk);
                UndoDiscardRedo(gCurrentSketch, nullptr);
            }
            EXPECT_EQ(ObjectCount(), objects);
        });
    // Guards against a run in which no allocation failed, where the checks above would prove
    // nothing.
    EXPECT_GT(fired, 0);
}

}  // namespace
