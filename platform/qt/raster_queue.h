// The direct row writes of a context (thin lines, single pixels, ellipses,
// solid fills, stamps of the painter's shapes), kept in order instead of made
// at once, then made when the image is wanted: on the calling thread, or, when
// there are enough of them to share, in horizontal bands on the work pool's
// threads. Each band makes every command in order, clipped to its rows, so
// every pixel meets the same writes in the same order as when the commands
// are made one after another, and comes out the same.
//
// A frame queues tens of thousands of commands and every band looks at all of
// them, so they are small and their rows lie apart from them. Bands are cut so
// that each holds about as many of the pixels the commands write. The band
// threads' caches hold copies of what they read, which makes the next frame's
// commands slow to write over it; the queue asks for its lines ahead of the
// writes.
//
// A queue that holds enough work is shared with the threads while it is still
// queued: they make the commands published so far while the caller queues the
// rest, and making the image ends the run. A frame like the last one, which
// was shared, is shared from near its start, in the last one's bands.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/dc.h"
#include "platform/qt/raster_ellipse.h"

enum class RasterShape : uint8_t { kLine, kPixel, kEllipse, kFill, kStamp };

enum : uint8_t {
    kRasterOutline = 0x01,  // an ellipse's
    kRasterFill = 0x02,
};

// Spans [from, to) of a row, from a stamp's left edge.
struct RasterSpan {
    int16_t from;
    int16_t to;
};

// A shape's pixels as the painter sets them, its interior's and its outline's,
// kept to be written again wherever the same shape falls on the same place
// within an image pixel. Row y's spans of a part are spans[rows[y]] up to
// spans[rows[y + 1]].
struct RasterStampPart {
    std::vector<uint32_t> rows;
    std::vector<RasterSpan> spans;
};
struct RasterStamp {
    int32_t width = 0;
    int32_t height = 0;
    DcPoint offset = {};  // of its top left from where the shape's box falls
    RasterStampPart fill;
    RasterStampPart outline;
    int64_t pixels = 0;  // in both parts
};

struct RasterCommand {
    DcPoint a;  // a line's ends; a pixel at a; a box's top left and bottom right; a stamp's top left
    union {
        DcPoint b;
        const RasterStamp* stamp;  // which lives until the command is made
    };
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

inline constexpr int32_t kRasterMaxBands = 64;

// How far a band of a run has come: the commands made into its rows, by the
// one thread that holds it at a time.
struct alignas(64) RasterBandProgress {
    std::atomic<bool> held{false};
    std::atomic<uint32_t> made{0};
};

// The commands a run makes, with its bands: band i holds rows [tops[i], tops[i + 1]).
// While a queue is shared the band threads make each command once it is
// published; the batch's arrays do not move until the run ends.
struct RasterRun {
    const RasterCommand* commands = nullptr;
    const RasterRows* rows = nullptr;
    const DcRect* clips = nullptr;
    RasterImage image = {};
    std::array<int32_t, kRasterMaxBands + 1> tops = {};
    int32_t bands = 0;
    // The threads that make the bands; each starts with the bands of its
    // number, modulo this, then helps with any other.
    int32_t makers = 0;
    std::array<RasterBandProgress, kRasterMaxBands> progress;
    // How many commands may be made, with kRasterRunClosed once no more come.
    std::atomic<uint32_t> published{0};
};
inline constexpr uint32_t kRasterRunClosed = 0x80000000u;

// Whether the queue's commands are made by the band threads as they come.
enum class RasterShare : uint8_t {
    kNone,      // too few yet
    kWanted,    // enough to share: RasterQueueShare starts the threads
    kShared,    // the threads make them
    kDeclined,  // made when the image is wanted
};

struct RasterQueue {
    RasterBatch batch;
    int64_t work = 0;            // about how many pixels the commands write
    RasterRows extent = {0, 0};  // of all commands, while there are any
    std::vector<int64_t> spread;  // room for counting them by rows
    size_t peak = 0;              // the most commands a run has made
    int64_t lastWork = 0;         // of the last run
    RasterShare share = RasterShare::kNone;
    RasterRun run;
};

// Queue the shapes of raster_line.h and raster_ellipse.h, single pixels and
// fills of a rectangle in a colour, within the clip (which lies within the
// image), under a binary raster mode. False, with nothing queued, when there
// is no memory for it; a shape that can write no pixel counts as queued.
bool RasterQueueLine(RasterQueue* queue, const DcRect& clip, DcPoint a, DcPoint b, int32_t rop2, uint32_t pen);
bool RasterQueuePixel(RasterQueue* queue, const DcRect& clip, DcPoint at, int32_t rop2, uint32_t pen);
bool RasterQueueEllipse(RasterQueue* queue, const DcRect& clip, const DcRect& box, const RasterEllipseStyle& style);
bool RasterQueueFill(RasterQueue* queue, const DcRect& clip, const DcRect& rect, uint32_t rgb);
// The stamp's parts the style has, with its top left at `at`: the interior
// in the brush's colour, then the outline in the pen's, each under the mode.
bool RasterQueueStamp(RasterQueue* queue, const DcRect& clip, DcPoint at, const RasterStamp* stamp,
                      const RasterEllipseStyle& style);

// How many commands are queued and not made.
size_t RasterQueueSize(const RasterQueue& queue);
// Makes room for `count` more commands, so that queueing them cannot fail;
// false when there is no memory for them, or when the queue is shared and
// has no room left.
bool RasterQueueReserve(RasterQueue* queue, size_t count);

// Once the queue holds enough work to share (RasterShare::kWanted), starts
// the work pool's threads making its commands into the image while more are
// queued; while they do, the queue does not grow, and a shape that finds no
// room is not queued. Nothing but the run may touch the image until it ends.
void RasterQueueShare(RasterQueue* queue, const RasterImage& image);
// Makes the queued commands into the image and empties the queue: on the
// work pool's threads when they are enough work to share.
void RasterQueueRun(RasterQueue* queue, const RasterImage& image);
// The same for a queue that is not shared, in `bands` bands of rows (at most
// 64), shared among the work pool's threads or made one after another on the
// calling thread.
void RasterQueueRunInBands(RasterQueue* queue, const RasterImage& image, int32_t bands, bool shared);
