// Pictures: objects of class 16 that show an image pasted from the clipboard.
// A free picture (row 0) is placed like a text object and resized by two
// handles; one anchored at a point (row 86) keeps its top-left corner there and
// is resized by its bottom-right handle; one between two points (row 87) fills
// the rectangle they span and has no handles. The picture's rectangle is its
// object bounds; the class part keeps the current and the image's own size and
// owns the image blocks.
//
// On this platform an image is plain data: the bytes of an enhanced metafile
// (kept and stored, never drawn) and a packed DIB, both MemAlloc blocks. So
// the image operations the platform layer would do elsewhere (releasing,
// sizing, writing and reading the picture records) live here; only the
// clipboard (PastePicture) and the drawing belong to the platform.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/rect.h"
#include "core/base/record_transfer.h"
#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/model/constructions.h"
#include "core/model/undo.h"

struct GraphicsPort;
struct SketchObject;
struct UndoItem;

struct PictureImage {
    uint8_t* metafile;  // null for none
    uint32_t metafileBytes;
    uint8_t* bitmap;    // a packed DIB; null for none
    uint32_t bitmapBytes;
};

struct PictureClassData {
    int16_t width;  // right - left
    int16_t height;
    int16_t naturalWidth;  // the image's own size, kept through resizing
    int16_t naturalHeight;
    PictureImage image;
};

// The class part behind the common record.
PictureClassData* PictureData(SketchObject* picture);
const PictureClassData* PictureData(const SketchObject* picture);

inline constexpr uint32_t kRecordPictureMetafile = 8000;
inline constexpr uint32_t kPictureExtStoredSize = 16;  // four i32 sizes
inline constexpr int32_t kPictureMinimumSize = 12;

enum PictureHandle : int32_t {
    kPictureHandleBottomRight = 0,
    kPictureHandleTopLeft = 1,
};

struct PictureResizeState {
    SketchObject* picture;  // null when none is being resized
    int32_t handle;         // PictureHandle
    int16_t grabX;          // the handle's corner minus the pointer at the press
    int16_t grabY;
};
extern PictureResizeState gPictureResize;

// The picture part of Paste; 0 when the clipboard holds no picture, else the
// result of the new picture's recompute.
int32_t PictureCreateFromClipboard();

// Class slots. extra, when given, holds the four sizes (width, height, natural
// width, natural height) as i16.
int32_t PictureOnCreate(SketchObject* picture, void* extra);
void PictureOnDestroy(SketchObject* picture);
// The extension record: four i32 sizes stored, four i16 in memory. A stored
// record shorter than 16 bytes is 35, a longer one notice 4.
int32_t PictureExtTransfer(TransferContext* context);
StatusCode PictureSizeConvert(void* destination, const void* source, bool fromStored, const TransferSide* stored);
void PictureDrawScaled(GraphicsPort* port, SketchObject* picture);

// Compute functions of rows 86 and 87.
int32_t PictureAtPointCompute(SketchObject* picture, std::span<const uint32_t> parents);
int32_t PictureBetweenPointsCompute(SketchObject* picture, std::span<const uint32_t> parents);

// Handle rectangles, edges included; false when the picture has no such handle.
bool PictureHandleTopLeft(const SketchObject* picture, IntRect* rect);
bool PictureHandleBottomRight(const SketchObject* picture, IntRect* rect);
// Only a selected picture has handles; the top-left one is tried first.
bool PictureHitHandleAt(const SketchObject* picture, IntPoint point, int32_t* handle);

// The resize drag. Begin answers whether the press was on a handle; it records
// the undo step of the resize at once.
bool PictureResizeBegin(SketchObject* picture, IntPoint point);
void PictureResizeMove(IntPoint point, bool keepAspect);
void PictureResizeEnd();
// Installs the replay of undo item 19, which swaps the bounds with the item's.
void PictureInstallUndoItems();

// Gives the destination a copy of the source's image, whole or not at all.
void PictureCopyImage(SketchObject* destination, SketchObject* source);

// Image operations.
void FreePicture(PictureImage* image);
// The image's size in pixels at the screen's resolution: a metafile's frame,
// else a bitmap's width and absolute height; false when it has neither.
bool PictureImageSize(const PictureImage& image, int32_t* width, int32_t* height);
// Moves the image into the picture, which takes its size from it.
void GetPictureBounds(SketchObject* picture, PictureImage* image);
// The picture's records: its metafile as record 8000, its bitmap as 8002;
// nothing for a picture without an image.
StatusCode RenderWritePicture(StreamHandle stream, SketchObject* picture);
// Reads one record: 8000 gives the picture its metafile and 8002 its bitmap,
// each only while it has none of that form (the bitmap is the form this
// platform draws, so a document's bitmap beside a metafile is kept); another
// id is skipped with notice 4; 22 at the end of the data.
StatusCode RenderReadPicture(StreamHandle stream, SketchObject* picture);
