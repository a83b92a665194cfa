// The direct row writes of a context (thin lines, single pixels, ellipses,
// solid fills), kept in order instead of made at once, then made when the
// image is wanted: on the calling thread, or, when there are enough of them to
// share, in horizontal bands on the band pool's threads. Each band makes every
// command in order, clipped to its rows, so every pixel meets the same writes
// in the same order as when the commands are made one after another, and
// comes out the same.
//
// A frame queues tens of thousands of commands and every band looks at all of
// them, so they are small and their rows lie apart from them. Bands are cut so
// that each holds about as many of the pixels the commands write. The band
// threads' caches hold copies of what they read, which makes the next frame's
// commands slow to write over it; the queue asks for its lines ahead of the
// writes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dc.h"
#include "platform/qt/raster_ellipse.h"

enum class RasterShape : uint8_t { kLine, kPixel, kEllipse, kFill };

enum : uint8_t {
    kRasterOutline = 0x01,  // an ellipse's
    kRasterFill = 0x02,
};

struct RasterCommand {
    DcPoint a;  // a line's ends; a pixel at a; a box's top left and bottom right
    DcPoint b;
    uint32_t pen;    // 0x00RRGGBB of a line, a pixel or an outline
    uint32_t brush;  // of an interior or a fill
    uint16_t clip;   // the batch's clip it keeps within
    RasterShape shape;
    uint8_t rop2;  // a fill copies
    uint8_t flags;
};
static_assert(sizeof(RasterCommand) <= 32);

// Rows [top, bottom) that hold every pixel a command writes.
struct RasterRows {
    int32_t top;
    int32_t bottom;
};

struct RasterBatch {
    std::vector<RasterCommand> commands;
    std::vector<RasterRows> rows;  // one per command
    std::vector<int32_t> weights;  // one per command: about the pixels it writes in a row
    std::vector<DcRect> clips;     // within the image
};

// A 32-bit image's rows, as the commands are made into them.
struct RasterImage {
    uint8_t* bits;
    int64_t stride;
    int32_t width;
    int32_t height;
};

struct RasterQueue {
    RasterBatch batch;
    int64_t work = 0;            // about how many pixels the commands write
    RasterRows extent = {0, 0};  // of all commands, while there are any
    std::vector<int64_t> spread;  // room for counting them by rows
};

// Queue the shapes of raster_line.h and raster_ellipse.h, single pixels and
// fills of a rectangle in a colour, within the clip (which lies within the
// image), under a binary raster mode. False, with nothing queued, when there
// is no memory for it; a shape that can write no pixel counts as queued.
bool RasterQueueLine(RasterQueue* queue, const DcRect& clip, DcPoint a, DcPoint b, int32_t rop2, uint32_t pen);
bool RasterQueuePixel(RasterQueue* queue, const DcRect& clip, DcPoint at, int32_t rop2, uint32_t pen);
bool RasterQueueEllipse(RasterQueue* queue, const DcRect& clip, const DcRect& box, const RasterEllipseStyle& style);
bool RasterQueueFill(RasterQueue* queue, const DcRect& clip, const DcRect& rect, uint32_t rgb);

// How many commands are queued and not made.
size_t RasterQueueSize(const RasterQueue& queue);
// Makes room for `count` more commands, so that queueing them cannot fail;
// false when there is no memory for them.
bool RasterQueueReserve(RasterQueue* queue, size_t count);

// Makes the queued commands into the image and empties the queue: on the
// band pool's threads when they are enough work to share.
void RasterQueueRun(RasterQueue* queue, const RasterImage& image);
// The same in `bands` bands of rows (at most 64), shared among the band
// pool's threads or made one after another on the calling thread.
void RasterQueueRunInBands(RasterQueue* queue, const RasterImage& image, int32_t bands, bool shared);
