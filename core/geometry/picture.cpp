// A picture's object bounds are its rectangle; width and height follow them
// after every change (compute, resize, undo). Rounding to pixels is
// floor(v + 0.5) held within +-30000. The resize step is recorded at the press
// as a swap item, so undo and redo both exchange the bounds with the item's.
#include "core/geometry/picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/geometry/data_sink.h"
#include "core/geometry/picture_records.h"
#include "core/model/preferences.h"
#include "core/geometry/point.h"
#include "core/model/batch.h"
#include "core/model/clipboard_platform.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/object_query.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/model/kind_table.h"

// Carries a picture object from the clipboard through storage, placement and resizing to undo. A
// pasted image is moved into a new object, which then owns its blocks, and the object's rectangle
// is either measured from the image or rebuilt from its parent points. The stream functions write
// the image as records and read them back one at a time, and copying between pictures runs through
// the same pair. A resize is one begin, any number of moves and an end, sharing gPictureResize;
// begin must come first, since a move without a picture there does nothing.
PictureResizeState gPictureResize = {};

static constexpr int16_t kUndoNamePicture = 180;
static constexpr int32_t kUndoVerbResizePicture = 19;
static constexpr int32_t kBackgroundColor = 7;
static constexpr int32_t kAspectSnap = 6;
static constexpr int32_t kHandleInset = 1;
static constexpr int32_t kHandleOuter = 4;
static constexpr double kPixelLimit = 30000;
// A metafile header's frame: four i32 in 0.01 mm from byte 24, after the record type 1.
static constexpr uint32_t kMetafileHeaderType = 1;
static constexpr uint32_t kMetafileFrameOffset = 24;
static constexpr uint32_t kMetafileHeaderMinimum = kMetafileFrameOffset + 16;
static constexpr double kHundredthsOfMmPerInch = 2540;
static constexpr int32_t kOlderFormatOption = 3;

PictureClassData* PictureData(SketchObject* picture)
{
    return ObjClassPart<PictureClassData>(picture);
}

const PictureClassData* PictureData(const SketchObject* picture)
{
    return ObjClassPart<PictureClassData>(picture);
}

// The limits are tested before the cast because a double outside the int16_t range has no defined
// conversion. Halves go upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2. NaN passes
// both tests, which is why ParentPosition filters it out first.
static int16_t RoundPixel(double v)
{
    if (v >= kPixelLimit)
        return static_cast<int16_t>(kPixelLimit);
    if (v <= -kPixelLimit)
        return static_cast<int16_t>(-kPixelLimit);
    return static_cast<int16_t>(std::floor(v + 0.5));
}

// Takes the edge as int32_t so that a sum of two 16-bit values arrives whole: 29000 + 5000 is held
// at 30000 instead of wrapping to a negative coordinate.
static int16_t ClampEdge(int32_t v)
{
    return static_cast<int16_t>(std::clamp<int32_t>(v, static_cast<int32_t>(-kPixelLimit),
                                                    static_cast<int32_t>(kPixelLimit)));
}

static void SizeFromBounds(SketchObject* picture)
{
    PictureClassData* data = PictureData(picture);
    const IntRect& b = picture->bounds;
    data->width = static_cast<int16_t>(b.right - b.left);
    data->height = static_cast<int16_t>(b.bottom - b.top);
}

// ---- Image operations

void FreePicture(PictureImage* image)
{
    // Both blocks belong to the image. Emptying the struct afterwards matters because other
    // functions here take a non-null pointer to mean that the form is present.
    MemFree(image->metafile);
    MemFree(image->bitmap);
    *image = {};
}

static bool MetafileSize(std::span<const uint8_t> bytes, int32_t* width, int32_t* height)
{
    // The 40-byte minimum covers the type and all four frame values, so the reads below stay
    // inside the block.
    if (bytes.size() < kMetafileHeaderMinimum || StreamGetU32(bytes.data()) != kMetafileHeaderType)
        return false;
    const uint8_t* frame = bytes.data() + kMetafileFrameOffset;
    // The edges are signed, and subtracting them as doubles avoids integer overflow. At a
    // resolution of 96, a frame from 0 to 5080 is 5080 * 96 / 2540 = 192 pixels; a reversed frame
    // is clamped to 0.
    const auto edge = [frame](int32_t i) { return static_cast<double>(static_cast<int32_t>(StreamGetU32(frame + 4 * i))); };
    const double perHundredth = gPreferences.screenResolution / kHundredthsOfMmPerInch;
    *width = static_cast<int32_t>(std::lround(std::clamp((edge(2) - edge(0)) * perHundredth, 0.0, kPixelLimit)));
    *height = static_cast<int32_t>(std::lround(std::clamp((edge(3) - edge(1)) * perHundredth, 0.0, kPixelLimit)));
    return true;
}

bool PictureImageSize(const PictureImage& image, int32_t* width, int32_t* height)
{
    *width = *height = 0;
    // A metafile takes precedence, but one whose header cannot be used falls through to the
    // bitmap.
    if (image.metafile && MetafileSize({image.metafile, image.metafileBytes}, width, height))
        return true;
    DibInfo info;
    // The height of a top-down DIB is negative, so its magnitude is used. It is widened to 64 bits
    // first because the magnitude of the smallest int32_t does not fit in 32 bits; that one case
    // is capped at INT32_MAX.
    if (!image.bitmap || DibAsBitmapInfo({image.bitmap, image.bitmapBytes}, &info) != kStatusOk)
        return false;
    *width = info.biWidth;
    *height = static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(info.biHeight)), INT32_MAX));
    return true;
}

// The top-left corner must already be set, as only the right and bottom edges are derived here.
// The image passed in must not be the picture's own, because that one is released before the new
// one is taken over. Afterwards the caller's struct is empty and the picture owns the blocks.
void GetPictureBounds(SketchObject* picture, PictureImage* image)
{
    PictureClassData* data = PictureData(picture);
    int32_t width = 0;
    int32_t height = 0;
    // The result can be ignored: an image that cannot be measured leaves 0 by 0, and the bounds
    // collapse to the top-left corner.
    PictureImageSize(*image, &width, &height);
    FreePicture(&data->image);
    data->image = *image;
    *image = {};
    IntRect& b = picture->bounds;
    b.right = ClampEdge(b.left + width);
    b.bottom = ClampEdge(b.top + height);
    RingObjectChanged(picture);
    SizeFromBounds(picture);
    data->naturalWidth = data->width;
    data->naturalHeight = data->height;
}

StatusCode RenderWritePicture(StreamHandle stream, SketchObject* picture)
{
    const PictureImage& image = PictureData(picture)->image;
    StatusCode status = kStatusOk;
    // The two forms are independent records, so a picture may write both, one or none. The reader
    // goes by record id and does not depend on the metafile coming first.
    if (image.metafile &&
        StatusKeepWorse(&status, StreamWriteRecord(stream, image.metafileBytes, kRecordPictureMetafile, image.metafile)))
        return status;
    if (image.bitmap)
        StatusKeepWorse(&status, DibWritePicture(stream, {image.bitmap, image.bitmapBytes}));
    return status;
}

static StatusCode ReadMetafile(StreamHandle stream, uint32_t length, PictureImage* image)
{
    uint8_t* block = nullptr;
    // An empty record allocates nothing and succeeds, leaving the image without a metafile.
    const StatusCode status = length ? StreamReadAlloc(stream, &block, length, 0) : kStatusOk;
    if (status == kStatusOk && block) {
        image->metafile = block;
        image->metafileBytes = length;
    }
    return status;
}

static StatusCode ReadBitmap(StreamHandle stream, uint32_t length, PictureImage* image)
{
    OwnedBlock dib;
    const StatusCode status = DibReadPicture(stream, length, &dib);
    // Success can come with no bytes, when the record holds no usable bitmap; the image then keeps
    // its null pointer, and a later bitmap record can still fill it.
    if (status == kStatusOk && dib.bytes) {
        image->bitmap = dib.bytes;
        image->bitmapBytes = static_cast<uint32_t>(dib.size);
    }
    return status;
}

StatusCode RenderReadPicture(StreamHandle stream, SketchObject* picture)
{
    uint32_t id = 0;
    uint32_t length = 0;
    if (StatusCode status = StreamReadRecordHeader(stream, &id, &length, nullptr); status != kStatusOk)
        return status;
    PictureImage& image = PictureData(picture)->image;
    const bool known = id == kRecordPictureMetafile || id == kRecordPictureDib;
    const bool held = id == kRecordPictureDib ? image.bitmap != nullptr : image.metafile != nullptr;
    // The body has to be passed over even when it is not wanted, or the next call would read image
    // bytes as a record header. A second 8002 is skipped with kStatusOk, an id such as 8001 with
    // kStatusLong, and a failed seek overrides both.
    if (!known || held) {
        const StatusCode skipped = StreamSeek(stream, length, 1);
        return skipped != kStatusOk ? skipped : known ? kStatusOk : kStatusLong;
    }
    return id == kRecordPictureDib ? ReadBitmap(stream, length, &image) : ReadMetafile(stream, length, &image);
}

// Writes the source's records to a memory stream, rewinds and reads them into the destination. The
// destination should hold no image beforehand, since RenderReadPicture skips any form already
// held.
void PictureCopyImage(SketchObject* destination, SketchObject* source)
{
    StreamHandle stream = 0;
    if (StreamOpenMemoryWrite(0, &stream) != kStatusOk)
        return;
    StatusCode status = RenderWritePicture(stream, source);
    if (status == kStatusOk) {
        status = StreamSeek(stream, 0, 0);
        // The loop can only end on a status other than kStatusOk. Reaching the end of the data is
        // therefore the success case, also for a source without an image, where the first read
        // finds it.
        while (status == kStatusOk)
            status = RenderReadPicture(stream, destination);
    }
    // Every other status means a write, seek or read stopped early, so whatever the destination
    // holds is released rather than left as half a copy.
    if (status != kStatusEndOfData)
        FreePicture(&PictureData(destination)->image);
    StreamClose(stream, nullptr);
    StreamFreeMemory(stream);
}

// ---- Class slots

int32_t PictureOnCreate(SketchObject* picture, void* extra)
{
    if (!picture)
        return 1;
    PictureClassData* data = PictureData(picture);
    // The image pointers must be null before anything else uses the object, because
    // PictureOnDestroy and GetPictureBounds hand them to FreePicture. Without extra the four sizes
    // are left as they were.
    data->image = {};
    if (extra) {
        int16_t sizes[4];
        std::memcpy(sizes, extra, sizeof sizes);
        data->width = sizes[0];
        data->height = sizes[1];
        data->naturalWidth = sizes[2];
        data->naturalHeight = sizes[3];
    }
    return 1;
}

void PictureOnDestroy(SketchObject* picture)
{
    FreePicture(&PictureData(picture)->image);
}

// Handles the four sizes by position, in steps of 4 bytes stored and 2 bytes in memory. Writing
// extends the sign, so -2 is stored as 0xFFFFFFFE; reading keeps the low 16 bits, which gives -2
// back.
StatusCode PictureSizeConvert(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < 4; ++i) {
        if (fromStored) {
            const auto v = static_cast<int16_t>(static_cast<uint16_t>(StreamGetU32(in + 4 * i)));
            std::memcpy(out + 2 * i, &v, sizeof v);
        } else {
            int16_t v;
            std::memcpy(&v, in + 2 * i, sizeof v);
            StreamPutU32(out + 4 * i, static_cast<uint32_t>(static_cast<int32_t>(v)));
        }
    }
    return kStatusOk;
}

// Stored to stored: the record is copied; a format that predates pictures is told.
static StatusCode CopyStored(const TransferContext* context)
{
    const TransferSide& to = context->destination;
    if (!to.cursor || to.length < kPictureExtStoredSize)
        return kStatusInternal;
    std::memcpy(to.cursor, context->source.cursor, kPictureExtStoredSize);
    return to.option < kOlderFormatOption ? kStatusLeftOut : kStatusOk;
}

int32_t PictureExtTransfer(TransferContext* context)
{
    StatusCode status = kStatusOk;
    const bool move = context->operation == kTransferMove;
    if (move && TransferCheckLength(context, &status, kPictureExtStoredSize, kPictureExtStoredSize))
        return status;
    // Both sides have the stored layout here, so the bytes are copied without going through
    // PictureSizeConvert.
    if (move && context->source.mode == kTransferStored && context->destination.mode == kTransferStored) {
        StatusKeepWorse(&status, CopyStored(context));
        return status;
    }
    // The exchange starts at width and covers four int16_t in a row. Those fields of
    // PictureClassData must therefore stay adjacent and in this order, or other members would be
    // read and overwritten as sizes.
    StatusKeepWorse(&status, ObjIoExchange(context, sizeof(SketchObject) + offsetof(PictureClassData, width),
                                           kPictureExtStoredSize, 4 * sizeof(int16_t), PictureSizeConvert));
    return status;
}

void PictureDrawScaled(GraphicsPort* port, SketchObject* picture)
{
    // The drawing slot reads the object, not a rectangle argument, so the bounds are swapped for
    // scaled ones during the call and put back after it. The offset is added before scaling: an
    // edge at 100 with offset 20 and scale 2 lands at 240.
    const IntRect saved = picture->bounds;
    const auto scaled = [](int16_t v, int16_t offset) { return RoundPixel((v + offset) * gPrintScale); };
    IntRect& b = picture->bounds;
    b = {scaled(saved.left, gPrintOffset.x), scaled(saved.top, gPrintOffset.y), scaled(saved.right, gPrintOffset.x),
         scaled(saved.bottom, gPrintOffset.y)};
    kClassTable[kClassPicture].draw(port, picture);
    picture->bounds = saved;
}

// ---- Compute functions

// False when the parent is no point; a position that is no number places
// nothing either, which *placeless tells.
static bool ParentPosition(std::span<const uint32_t> parents, size_t index, IntPoint* at, bool* placeless)
{
    const SketchObject* point = ObjParentAt(parents, index);
    if (!point || point->objClass != kClassPoint)
        return false;
    const RealPoint p = PointPosition(point);
    if (std::isnan(p.x) || std::isnan(p.y)) {
        *placeless = true;
        return false;
    }
    *at = {.x = RoundPixel(p.x), .y = RoundPixel(p.y)};
    return true;
}

int32_t PictureAtPointCompute(SketchObject* picture, std::span<const uint32_t> parents)
{
    IntPoint at;
    bool placeless = false;
    // A parent that is no point leaves the rectangle and the defined flag alone; only a position
    // that is NaN clears the flag. Success does not set it either, but returns it as it stood.
    if (!ParentPosition(parents, 0, &at, &placeless)) {
        if (placeless)
            picture->defined = 0;
        return picture->defined;
    }
    const PictureClassData* data = PictureData(picture);
    // The size comes from the class part, so a resized picture keeps its size as its point moves.
    // With width 100 and the point at 29950 the right edge stops at 30000, but the stored width
    // stays 100.
    picture->bounds = {at.x, at.y, ClampEdge(at.x + data->width), ClampEdge(at.y + data->height)};
    return picture->defined;
}

int32_t PictureBetweenPointsCompute(SketchObject* picture, std::span<const uint32_t> parents)
{
    IntPoint p;
    IntPoint q;
    bool placeless = false;
    if (!ParentPosition(parents, 0, &p, &placeless) || !ParentPosition(parents, 1, &q, &placeless)) {
        picture->defined = 0;
        return 0;
    }
    picture->bounds = RectOfPoints(p, q);
    SizeFromBounds(picture);
    const PictureClassData* data = PictureData(picture);
    // Points level with each other span no area: (10, 20) and (110, 20) give height 0, so the
    // picture is undefined until they separate.
    picture->defined = data->width != 0 && data->height != 0;
    return picture->defined;
}

// ---- Handles

// Keeps the handle's [low, high] inside the picture's; a picture narrower than
// its handle gets a narrowed one.
static void ClampSpan(int16_t* low, int16_t* high, int16_t pictureLow, int16_t pictureHigh)
{
    *high = std::min(std::max(*high, pictureLow), pictureHigh);
    *low = std::min(std::max(*low, pictureLow), pictureHigh);
    // A span squeezed to nothing is reopened toward the low side. For a picture from 10 to 11, the
    // handle 11 to 14 is clamped to 11 to 11, and low becomes 21 / 2 = 10.
    if (*low >= *high)
        *low = static_cast<int16_t>((pictureLow + *high) / 2);
}

static IntRect PictureClampHandle(const IntRect& picture, IntRect handle)
{
    ClampSpan(&handle.left, &handle.right, picture.left, picture.right);
    ClampSpan(&handle.top, &handle.bottom, picture.top, picture.bottom);
    return handle;
}

// The rectangle sits just inside the corner: with left at 100 it runs from 101 to 104. The
// bottom-right handle mirrors this, from 196 to 199 for a right edge at 200.
bool PictureHandleTopLeft(const SketchObject* picture, IntRect* rect)
{
    if (picture->row != 0)
        return false;
    const IntRect& b = picture->bounds;
    *rect = PictureClampHandle(b, {ClampEdge(b.left + kHandleInset), ClampEdge(b.top + kHandleInset),
                                   ClampEdge(b.left + kHandleOuter), ClampEdge(b.top + kHandleOuter)});
    return true;
}

bool PictureHandleBottomRight(const SketchObject* picture, IntRect* rect)
{
    if (picture->row == kRowPictureBetweenPoints)
        return false;
    const IntRect& b = picture->bounds;
    *rect = PictureClampHandle(b, {ClampEdge(b.right - kHandleOuter), ClampEdge(b.bottom - kHandleOuter),
                                   ClampEdge(b.right - kHandleInset), ClampEdge(b.bottom - kHandleInset)});
    return true;
}

bool PictureHitHandleAt(const SketchObject* picture, IntPoint point, int32_t* handle)
{
    // ObjUnlinked marks an object outside the selection list. It differs from null, which ends the
    // list, so the last selected picture still passes this test.
    if (picture->detail->nextSelected == ObjUnlinked())
        return false;
    IntRect rect;
    if (PictureHandleTopLeft(picture, &rect) && RectContainsPoint(point, rect)) {
        *handle = kPictureHandleTopLeft;
        return true;
    }
    if (PictureHandleBottomRight(picture, &rect) && RectContainsPoint(point, rect)) {
        *handle = kPictureHandleBottomRight;
        return true;
    }
    return false;
}

// ---- Resizing

static uint32_t CornerWord(int16_t x, int16_t y)
{
    // Going through uint16_t keeps a negative x from spilling into the upper half: (-1, 2) gives
    // 0x0002FFFF. PictureResizeSwap copies these words straight over the bounds, so the packing
    // must match the layout of IntRect in memory.
    return static_cast<uint32_t>(static_cast<uint16_t>(x)) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16;
}

bool PictureResizeBegin(SketchObject* picture, IntPoint point)
{
    int32_t handle = 0;
    if (!PictureHitHandleAt(picture, point, &handle))
        return false;
    const UndoDescriptor descriptor = {.verb = kUndoVerbResizePicture, .name = kUndoNameNone, .hidden = 0,
                                       .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* step = UndoBegin(descriptor, 1, 12, &cursor);
    if (!step)
        return true;  // handled, but no resize follows
    const IntRect& b = picture->bounds;
    const bool topLeft = handle == kPictureHandleTopLeft;
    // The grab offset keeps the corner from jumping to the pointer. With the right edge at 200 and
    // a press at 198 it is 2, so a pointer at 250 puts the edge at 252.
    gPictureResize = {.picture = picture, .handle = handle,
                      .grabX = ClampEdge((topLeft ? b.left : b.right) - point.x),
                      .grabY = ClampEdge((topLeft ? b.top : b.bottom) - point.y)};
    // The 12 bytes are the handle and two corner words, the size also given to UndoBegin. They
    // hold the bounds from before the drag, so the step can be committed now and needs no update
    // at the end.
    UndoPushWord(&cursor, kUndoItemPictureResize, 12);
    *cursor++ = picture->handle;
    *cursor++ = CornerWord(b.left, b.top);
    *cursor++ = CornerWord(b.right, b.bottom);
    UndoCommit(step, false);
    return true;
}

// Width and height in the image's proportions, snapping to its own size.
static void KeepAspect(IntRect* b, const PictureClassData& data, bool topLeft)
{
    int32_t w = b->right - b->left;
    if (std::abs(w - data.naturalWidth) < kAspectSnap)
        w = data.naturalWidth;
    // The width leads and the height follows. For a natural size of 200 by 100, a width of 203
    // snaps to 200 and gives 100, while 300 gives 150. The caller must rule out a natural width of
    // 0. The product fits in 32 bits, since a width is at most 65535 and a natural height at most
    // 32767.
    const int32_t h = w * data.naturalHeight / data.naturalWidth;
    if (topLeft) {
        b->left = ClampEdge(b->right - w);
        b->top = ClampEdge(b->bottom - h);
    } else {
        b->right = ClampEdge(b->left + w);
        b->bottom = ClampEdge(b->top + h);
    }
}

void PictureResizeMove(IntPoint point, bool keepAspect)
{
    SketchObject* picture = gPictureResize.picture;
    if (!picture || !picture->defined)
        return;
    // Invalidated here for the old rectangle and again at the end for the new one, so that both
    // areas are redrawn.
    SkInvalidateObject(picture);
    IntRect& b = picture->bounds;
    const int32_t x = point.x + gPictureResize.grabX;
    const int32_t y = point.y + gPictureResize.grabY;
    const bool topLeft = gPictureResize.handle == kPictureHandleTopLeft;
    if (topLeft) {
        // The opposite corner stays fixed and the dragged one stops 12 pixels short of it, so the
        // rectangle cannot turn inside out: with right at 200, dragging left to 195 yields 188.
        b.left = ClampEdge(std::min(b.right - kPictureMinimumSize, x));
        b.top = ClampEdge(std::min(b.bottom - kPictureMinimumSize, y));
    } else {
        b.right = ClampEdge(std::max(b.left + kPictureMinimumSize, x));
        b.bottom = ClampEdge(std::max(b.top + kPictureMinimumSize, y));
    }
    const PictureClassData& data = *PictureData(picture);
    // An image without a size of its own has no proportions to keep.
    if (keepAspect && data.naturalWidth != 0 && data.naturalHeight != 0)
        KeepAspect(&b, data, topLeft);
    // Needed for more than display, because PictureAtPointCompute rebuilds an anchored picture's
    // rectangle from these sizes.
    SizeFromBounds(picture);
    SkInvalidateObject(picture);
}

void PictureResizeEnd()
{
    gPictureResize = {};
}

static StatusCode PictureResizeSwap(const UndoItem& item, const uint32_t*, bool)
{
    // A short item, or a handle that no longer leads to an object, is passed over without failing
    // the replay.
    SketchObject* picture = item.length >= 12 ? ObjFromHandle(item.data[0]) : nullptr;
    if (!picture)
        return kStatusOk;
    SkInvalidateObject(picture);
    // After a drag of the right edge from 100 to 150, undo puts 100 in the picture and 150 in the
    // item, and redo exchanges them again. The two words cover the four 16-bit edges exactly.
    uint32_t corners[2];
    std::memcpy(corners, &picture->bounds, sizeof corners);
    std::memcpy(&picture->bounds, item.data + 1, sizeof corners);
    std::memcpy(item.data + 1, corners, sizeof corners);
    SizeFromBounds(picture);
    const PictureClassData* data = PictureData(picture);
    picture->defined = data->width != 0 && data->height != 0;
    SkInvalidateObject(picture);
    return kStatusOk;
}

void PictureInstallUndoItems()
{
    // The item holds a handle and coordinates but no memory of its own, so there is nothing to
    // release.
    UndoInstallItem(kUndoItemPictureResize, {.replay = PictureResizeSwap, .release = nullptr});
}

// ---- Creation from the clipboard

struct PictureAnchors {
    int32_t row;
    int32_t count;
    SketchObject* points[2];  // newest first
};

static bool IsPoint(const SketchObject* o)
{
    return o && o != ObjUnlinked() && o->objClass == kClassPoint;
}

static PictureAnchors AnchorsFromSelection()
{
    SketchObject* newest = gCurrentSketch->selection;
    SketchObject* second = newest ? newest->detail->nextSelected : nullptr;
    SketchObject* third = second ? second->detail->nextSelected : nullptr;
    // Looking one link further proves that nothing else is selected. One point alone anchors the
    // picture, exactly two points span it, and any other selection gives a free picture.
    if (IsPoint(newest) && !second)
        return {.row = kRowPictureAtPoint, .count = 1, .points = {newest, nullptr}};
    if (IsPoint(newest) && IsPoint(second) && !third)
        return {.row = kRowPictureBetweenPoints, .count = 2, .points = {newest, second}};
    return {.row = 0, .count = 0, .points = {}};
}

static SketchObject* PictureGenerator(int32_t, void* user, uint16_t* status)
{
    const auto* anchors = static_cast<const PictureAnchors*>(user);
    ListHandle parents = 0;
    // The parents keep the order of points, which is the order ParentPosition indexes them in. A
    // failed append frees the partly built list before giving up.
    for (int32_t i = 0; i < anchors->count; ++i) {
        if (!ListAppend(&parents, anchors->points[i]->handle)) {
            ListFree(&parents);
            *status = kStatusNoMemory;
            return nullptr;
        }
    }
    const CreationRecord record = {.row = anchors->row, .traced = 0, .visibility = 0, .objClass = kClassPicture,
                                   .lineStyle = 1, .kind = kKindPicture, .color = 0};
    return CreateObjectWithStyle(record, nullptr, parents, 0, nullptr, status, false);
}

int32_t PictureCreateFromClipboard()
{
    PictureAnchors anchors = AnchorsFromSelection();
    PictureImage image{};
    // Pasting comes before the object is created, so a clipboard without a picture leaves the
    // sketch unchanged. The local image owns the blocks until GetPictureBounds takes them, hence
    // the release when creation fails.
    if (!PastePicture(&image))
        return 0;
    SketchObject* picture = CreateObjectBatch(true, false, 1, PictureGenerator, BatchRollback, &anchors,
                                              kUndoNamePicture);
    if (!picture) {
        FreePicture(&image);
        return kStatusNoMemory;
    }
    IntPoint at{};
    PlaceNewTextObject(&at, kClassPicture);
    // GetPictureBounds measures from this corner, so it has to be set first. The final recompute
    // then moves an anchored picture to its point, or stretches one between its two points.
    picture->bounds.left = at.x;
    picture->bounds.top = at.y;
    RingObjectChanged(picture);
    picture->color = gCurrentSketch->prefs.colors[kBackgroundColor];
    GetPictureBounds(picture, &image);
    return ObjRecomputeAndRedraw(picture);
}
