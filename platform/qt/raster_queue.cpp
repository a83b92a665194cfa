#include "platform/qt/raster_queue.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <new>

#include "core/base/work_pool.h"
#include "platform/qt/raster_line.h"

namespace {

// Below this many pixels a queue is made on the calling thread: waking the
// pool, and reading back from other processors' caches what they drew, would
// cost more than it saves. Pixels of fills, written a row at a time, count
// for a fraction.
constexpr int64_t kSharedWork = int64_t{3} << 19;  // 1.5 million
constexpr int64_t kFillShare = 8;
// Rows per step of the count that bands are cut by.
constexpr int32_t kSpreadRows = 8;
// How far ahead of the end of each of the batch's arrays its lines are asked
// for, before they are written.
constexpr uintptr_t kPrefetchAhead = 1024;
// A shared queue publishes its commands to the band threads this many at a
// time: each publication takes the line the threads watch from them.
constexpr size_t kPublishEvery = 256;
// The most commands a queue holds, so that a count of them leaves room for
// kRasterRunClosed.
constexpr size_t kMostCommands = kRasterRunClosed - 1;
// A queue whose last run was shared is shared from this much work on, so that
// the threads make a frame like the last one from near its start.
constexpr int64_t kEarlyWork = int64_t{1} << 16;
// Commands a thread makes into a band before it looks for the band that needs
// it most: its own, then any other no thread holds.
constexpr uint32_t kChunk = 512;
// How long a band thread that has made every published command waits for more
// awake, before it sleeps until they come: about what drawing a large frame's
// other shapes takes.
constexpr std::chrono::milliseconds kAwaitMore{4};

// Asks for the cache line at p to be held for writing: a line that other
// processors have read (the band threads read every command) costs a round of
// theirs when it is written, and the stores wait in line for it otherwise.
// A hint: it never faults, and is a no-op where the processor lacks it.
void PrefetchForWrite(uintptr_t p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(p)));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(p), 1);
#endif
}

// Room for count more entries, at least doubling up to kMostCommands; throws
// without memory.
template <typename T>
void Grow(std::vector<T>* v, size_t count)
{
    if (v->capacity() - v->size() < count)
        v->reserve(std::min(std::max<size_t>({256, v->capacity() * 2, v->size() + count}), kMostCommands));
}

// How many more entries every one of the batch's arrays holds without growing.
size_t Room(const RasterBatch& batch)
{
    return std::min({batch.commands.capacity() - batch.commands.size(), batch.rows.capacity() - batch.rows.size(),
                     batch.weights.capacity() - batch.weights.size(), batch.clips.capacity() - batch.clips.size()});
}

// ---- Making commands

void MakePixel(const RasterCommand& c, const RasterImage& image, const DcRect& clip)
{
    if (c.a.x < clip.left || c.a.x >= clip.right || c.a.y < clip.top || c.a.y >= clip.bottom)
        return;
    uint32_t& p = reinterpret_cast<uint32_t*>(image.bits + c.a.y * image.stride)[c.a.x];
    p = RasterRopApply(RasterRopMake(c.rop2, c.pen), p);
}

void MakeFill(const RasterCommand& c, const RasterImage& image, const DcRect& clip)
{
    const int32_t left = std::max(c.a.x, clip.left), right = std::min(c.b.x, clip.right);
    const int32_t top = std::max(c.a.y, clip.top), bottom = std::min(c.b.y, clip.bottom);
    const uint32_t rgb = c.brush | 0xFF000000u;
    for (int32_t y = top; y < bottom && left < right; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.bits + y * image.stride);
        std::fill(row + left, row + right, rgb);
    }
}

// A stamp's part at its top left: each of its spans in the rows and columns
// of the clip under the mode, a copy filled at once.
void MakeStampPart(const RasterStampPart& part, DcPoint at, int32_t height, const RasterImage& image,
                   const DcRect& clip, int32_t rop2, uint32_t rgb)
{
    const int32_t top = std::max(at.y, clip.top), bottom = std::min(at.y + height, clip.bottom);
    const RasterRop rop = RasterRopMake(rop2, rgb);
    const uint32_t copy = rgb | 0xFF000000u;
    for (int32_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.bits + y * image.stride);
        const auto r = static_cast<size_t>(y - at.y);
        for (uint32_t i = part.rows[r]; i < part.rows[r + 1]; ++i) {
            const int32_t left = std::max(at.x + part.spans[i].from, clip.left);
            const int32_t right = std::min(at.x + part.spans[i].to, clip.right);
            if (rop2 == kR2CopyPen) {
                std::fill(row + left, row + std::max(left, right), copy);
                continue;
            }
            for (int32_t x = left; x < right; ++x)
                row[x] = RasterRopApply(rop, row[x]);
        }
    }
}

void MakeStamp(const RasterCommand& c, const RasterImage& image, const DcRect& clip)
{
    const RasterStamp& s = *c.stamp;
    if (c.flags & kRasterFill)
        MakeStampPart(s.fill, c.a, s.height, image, clip, c.rop2, c.brush);
    if (c.flags & kRasterOutline)
        MakeStampPart(s.outline, c.a, s.height, image, clip, c.rop2, c.pen);
}

void Make(const RasterCommand& c, const RasterImage& image, const DcRect& clip)
{
    const RasterTarget target = {image.bits, image.stride, clip};
    switch (c.shape) {
    case RasterShape::kLine:
        RasterThinLine(target, image.width, image.height, c.a, c.b, RasterRopMake(c.rop2, c.pen));
        return;
    case RasterShape::kPixel:
        MakePixel(c, image, clip);
        return;
    case RasterShape::kEllipse:
        RasterEllipse(target, {c.a.x, c.a.y, c.b.x, c.b.y},
                      {.outline = (c.flags & kRasterOutline) != 0, .penRgb = c.pen,
                       .fill = (c.flags & kRasterFill) != 0, .brushRgb = c.brush, .rop2 = c.rop2});
        return;
    case RasterShape::kFill:
        MakeFill(c, image, clip);
        return;
    case RasterShape::kStamp:
        MakeStamp(c, image, clip);
        return;
    }
}

// The published commands after `seen` was, when more come or no more will.
uint32_t AwaitPublished(const std::atomic<uint32_t>& published, uint32_t seen)
{
    const auto until = std::chrono::steady_clock::now() + kAwaitMore;
    for (uint32_t turn = 1;; ++turn) {
        const uint32_t now = published.load(std::memory_order_acquire);
        if (now != seen)
            return now;
        // The clock is read now and then: reading it costs more than a pause.
        if (turn % 64 == 0 && std::chrono::steady_clock::now() > until)
            break;
        WorkPoolRelax();
    }
    published.wait(seen, std::memory_order_acquire);
    return published.load(std::memory_order_acquire);
}

// Commands [from, to) into one band's rows.
void MakeRows(const RasterRun& run, int32_t band, uint32_t from, uint32_t to)
{
    const int32_t top = run.tops[static_cast<size_t>(band)], bottom = run.tops[static_cast<size_t>(band) + 1];
    // Copied out: the pixels written could alias the run, which would be read again at every command.
    const RasterRows* const rows = run.rows;
    const RasterCommand* const commands = run.commands;
    const DcRect* const clips = run.clips;
    const RasterImage image = run.image;
    for (uint32_t i = from; i < to; ++i) {
        if (rows[i].bottom <= top || rows[i].top >= bottom)
            continue;
        const RasterCommand& c = commands[i];
        const DcRect& clip = clips[c.clip];
        Make(c, image, {clip.left, std::max(clip.top, top), clip.right, std::min(clip.bottom, bottom)});
    }
}

// Makes the band's next commands of the first `count`, unless another thread
// holds it; false when it made none. The pixels of a band are written by one
// thread at a time, in the order of the commands.
bool TakeChunk(RasterRun& run, int32_t band, uint32_t count)
{
    RasterBandProgress& p = run.progress[static_cast<size_t>(band)];
    // Looked at before it is asked for, so that threads that wait do not take
    // the line from the one that holds the band.
    if (p.made.load(std::memory_order_acquire) >= count || p.held.load(std::memory_order_relaxed) ||
        p.held.exchange(true, std::memory_order_acquire))
        return false;
    // Another thread may have made the rest since it was looked at.
    const uint32_t from = p.made.load(std::memory_order_relaxed);
    const bool any = from < count;
    if (any) {
        const uint32_t to = std::min(count, from + kChunk);
        MakeRows(run, band, from, to);
        p.made.store(to, std::memory_order_release);
    }
    p.held.store(false, std::memory_order_release);
    return any;
}

bool AllMade(const RasterRun& run, uint32_t count)
{
    for (int32_t band = 0; band < run.bands; ++band) {
        if (run.progress[static_cast<size_t>(band)].made.load(std::memory_order_acquire) < count)
            return false;
    }
    return true;
}

// One maker's share of a run, as its commands are published: a chunk of its
// own bands while they have any, else of any band no thread holds; until no
// more come and every band has made them all. A maker past run.makers owns none.
void MakeBands(void* context, int32_t maker)
{
    RasterRun& run = *static_cast<RasterRun*>(context);
    for (uint32_t seen = run.published.load(std::memory_order_acquire);;) {
        const uint32_t count = seen & ~kRasterRunClosed;
        bool made = false;
        for (int32_t band = maker; band < run.bands && !made; band += run.makers)
            made = TakeChunk(run, band, count);
        for (int32_t band = 0; band < run.bands && !made; ++band)
            made = TakeChunk(run, band, count);
        if (made) {
            seen = run.published.load(std::memory_order_acquire);
        } else if (!AllMade(run, count)) {
            // The bands left are held by other threads.
            WorkPoolRelax();
            seen = run.published.load(std::memory_order_acquire);
        } else if (seen & kRasterRunClosed) {
            return;
        } else {
            seen = AwaitPublished(run.published, seen);
        }
    }
}

// ---- Bands

// Cuts rows [extent.top, extent.bottom) into at most `wanted` bands that each
// hold about as many of the commands' pixels, a command counting its weight in
// each row it spans: tops[0 .. bands]. Without memory for the count the bands
// are of equal height.
int32_t CutBands(const RasterBatch& batch, RasterRows extent, int32_t wanted, std::vector<int64_t>* spread,
                 std::array<int32_t, kRasterMaxBands + 1>* tops)
{
    const int64_t rows = int64_t{extent.bottom} - extent.top;
    const auto step = [&](int32_t row) {
        return static_cast<size_t>((std::clamp(row, extent.top, extent.bottom) - extent.top) / kSpreadRows);
    };
    try {
        spread->assign(step(extent.bottom) + 2, 0);
    } catch (const std::bad_alloc&) {
        spread->clear();
    }
    int64_t total = spread->empty() ? rows : 0;
    for (size_t i = 0; i < batch.rows.size() && !spread->empty(); ++i) {
        const RasterRows& r = batch.rows[i];
        const int32_t weight = batch.weights[i];
        (*spread)[step(r.top)] += weight;
        (*spread)[step(r.bottom)] -= weight;
        total += int64_t{weight} * (r.bottom - r.top);
    }
    int32_t bands = 0;
    (*tops)[0] = extent.top;
    int64_t crossing = 0, sum = 0;
    for (size_t k = 0; bands + 1 < wanted && static_cast<int64_t>(k) * kSpreadRows < rows; ++k) {
        crossing += spread->empty() ? 1 : (*spread)[k];
        sum += crossing * kSpreadRows;
        const int32_t end = extent.top + static_cast<int32_t>(k + 1) * kSpreadRows;
        if (sum * wanted >= total * (bands + 1) && end < extent.bottom)
            (*tops)[static_cast<size_t>(++bands)] = end;
    }
    (*tops)[static_cast<size_t>(++bands)] = extent.bottom;
    return bands;
}

void Clear(RasterQueue* queue)
{
    RasterBatch& batch = queue->batch;
    queue->peak = std::max(queue->peak, batch.commands.size());
    queue->lastWork = queue->work;
    queue->share = RasterShare::kNone;
    batch.commands.clear();
    batch.rows.clear();
    batch.weights.clear();
    batch.clips.clear();
    queue->work = 0;
}

// ---- Queueing

// Lets the band threads make every command queued; `closed` once no more come.
void Publish(RasterQueue* queue, uint32_t closed)
{
    queue->run.published.store(static_cast<uint32_t>(queue->batch.commands.size()) | closed, std::memory_order_release);
    queue->run.published.notify_all();
}

template <typename T>
void PrefetchAhead(const std::vector<T>& v)
{
    PrefetchForWrite(reinterpret_cast<uintptr_t>(v.data() + v.size()) + kPrefetchAhead);
}

// The index of the clip in the batch, added when it is not the last one; -1
// when there is no room. Given back rather than written into the command,
// whose copy into the batch would wait for that narrow store.
int32_t ClipIndex(RasterBatch* batch, const DcRect& clip)
{
    const auto same = [&](const DcRect& r) {
        return r.left == clip.left && r.top == clip.top && r.right == clip.right && r.bottom == clip.bottom;
    };
    if (batch->clips.empty() || !same(batch->clips.back())) {
        if (batch->clips.size() > std::numeric_limits<uint16_t>::max())
            return -1;
        batch->clips.push_back(clip);
    }
    return static_cast<int32_t>(batch->clips.size() - 1);
}

// Rows [top, bottom) of the shape, which may lie beyond the clip's. Inline,
// so that the command's fields go straight into the batch: a copy built on
// the stack field by field and read back whole waits for its stores to land.
[[gnu::always_inline]] inline bool Add(RasterQueue* queue, const DcRect& clip, const RasterCommand& command,
                                       int64_t top, int64_t bottom, int64_t work)
{
    const RasterRows rows = {static_cast<int32_t>(std::max<int64_t>(top, clip.top)),
                             static_cast<int32_t>(std::min<int64_t>(bottom, clip.bottom))};
    if (rows.top >= rows.bottom || clip.left >= clip.right)
        return true;
    RasterBatch& batch = queue->batch;
    if (Room(batch) == 0 && !RasterQueueReserve(queue, 1))
        return false;
    const int32_t clipIndex = ClipIndex(&batch, clip);
    if (clipIndex < 0)
        return false;
    const int64_t pixels = std::max<int64_t>(work, 1);
    PrefetchAhead(batch.commands);
    PrefetchAhead(batch.rows);
    PrefetchAhead(batch.weights);
    batch.commands.push_back(command);
    batch.commands.back().clip = static_cast<uint16_t>(clipIndex);
    batch.rows.push_back(rows);
    batch.weights.push_back(static_cast<int32_t>(std::max<int64_t>(pixels / (rows.bottom - rows.top), 1)));
    const bool first = batch.commands.size() == 1;
    queue->extent = {first ? rows.top : std::min(queue->extent.top, rows.top),
                     first ? rows.bottom : std::max(queue->extent.bottom, rows.bottom)};
    queue->work += pixels;
    if (queue->share == RasterShare::kShared && batch.commands.size() % kPublishEvery == 0)
        Publish(queue, 0);
    else if (queue->share == RasterShare::kNone &&
             queue->work >= (queue->lastWork >= kSharedWork ? kEarlyWork : kSharedWork))
        queue->share = RasterShare::kWanted;
    return true;
}

RasterCommand Command(RasterShape shape, DcPoint a, DcPoint b, uint32_t pen, int32_t rop2)
{
    return {.a = a, .b = b, .pen = pen, .brush = 0, .clip = 0, .shape = shape, .rop2 = static_cast<uint8_t>(rop2),
            .flags = 0};
}

int64_t Span(int32_t from, int32_t to, int32_t clipFrom, int32_t clipTo)
{
    return std::max<int64_t>(0, int64_t{std::min(to, clipTo)} - std::max(from, clipFrom));
}

}  // namespace

bool RasterQueueLine(RasterQueue* queue, const DcRect& clip, DcPoint a, DcPoint b, int32_t rop2, uint32_t pen)
{
    // Clipping and fixed point keep the pixels within a row of the ends.
    const int64_t top = int64_t{std::min(a.y, b.y)} - 1, bottom = int64_t{std::max(a.y, b.y)} + 2;
    const int64_t across = std::min(std::abs(int64_t{b.x} - a.x), int64_t{clip.right} - clip.left);
    const int64_t rows = std::min<int64_t>(bottom, clip.bottom) - std::max<int64_t>(top, clip.top);
    return Add(queue, clip, Command(RasterShape::kLine, a, b, pen, rop2), top, bottom, std::max(across, rows));
}

bool RasterQueuePixel(RasterQueue* queue, const DcRect& clip, DcPoint at, int32_t rop2, uint32_t pen)
{
    return Add(queue, clip, Command(RasterShape::kPixel, at, at, pen, rop2), at.y, int64_t{at.y} + 1, 1);
}

bool RasterQueueEllipse(RasterQueue* queue, const DcRect& clip, const DcRect& box, const RasterEllipseStyle& style)
{
    RasterCommand c = Command(RasterShape::kEllipse, {box.left, box.top}, {box.right, box.bottom}, style.penRgb,
                              style.rop2);
    c.brush = style.brushRgb;
    c.flags = static_cast<uint8_t>((style.outline ? kRasterOutline : 0) | (style.fill ? kRasterFill : 0));
    const int64_t pixels = Span(box.top, box.bottom, clip.top, clip.bottom) * Span(box.left, box.right, clip.left, clip.right);
    return Add(queue, clip, c, box.top, box.bottom, pixels);
}

bool RasterQueueFill(RasterQueue* queue, const DcRect& clip, const DcRect& rect, uint32_t rgb)
{
    const int64_t columns = Span(rect.left, rect.right, clip.left, clip.right);
    if (columns == 0)
        return true;
    RasterCommand c = Command(RasterShape::kFill, {rect.left, rect.top}, {rect.right, rect.bottom}, 0, kR2CopyPen);
    c.brush = rgb;
    const int64_t pixels = Span(rect.top, rect.bottom, clip.top, clip.bottom) * columns;
    return Add(queue, clip, c, rect.top, rect.bottom, pixels / kFillShare);
}

bool RasterQueueStamp(RasterQueue* queue, const DcRect& clip, DcPoint at, const RasterStamp* stamp,
                      const RasterEllipseStyle& style)
{
    RasterCommand c = Command(RasterShape::kStamp, at, {}, style.penRgb, style.rop2);
    c.stamp = stamp;
    c.brush = style.brushRgb;
    c.flags = static_cast<uint8_t>((style.outline ? kRasterOutline : 0) | (style.fill ? kRasterFill : 0));
    return Add(queue, clip, c, at.y, int64_t{at.y} + stamp->height, stamp->pixels);
}

size_t RasterQueueSize(const RasterQueue& queue)
{
    return queue.batch.commands.size();
}

bool RasterQueueReserve(RasterQueue* queue, size_t count)
{
    RasterBatch& batch = queue->batch;
    if (count > kMostCommands - batch.commands.size())
        return false;
    if (queue->share == RasterShare::kShared)
        return Room(batch) >= count;
    try {
        Grow(&batch.commands, count);
        Grow(&batch.rows, count);
        Grow(&batch.weights, count);
        Grow(&batch.clips, count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Points the run at the batch's arrays, which do not move while it runs.
void Aim(RasterQueue* queue, const RasterImage& image)
{
    const RasterBatch& batch = queue->batch;
    RasterRun& run = queue->run;
    run.commands = batch.commands.data();
    run.rows = batch.rows.data();
    run.clips = batch.clips.data();
    run.image = image;
}

// Sets the run's bands and makers and starts every band afresh.
void SetBands(RasterRun* run, int32_t bands, int32_t makers)
{
    run->bands = bands;
    run->makers = makers;
    for (int32_t band = 0; band < bands; ++band) {
        run->progress[static_cast<size_t>(band)].held.store(false, std::memory_order_relaxed);
        run->progress[static_cast<size_t>(band)].made.store(0, std::memory_order_relaxed);
    }
}

void RasterQueueShare(RasterQueue* queue, const RasterImage& image)
{
    if (queue->share != RasterShare::kWanted)
        return;
    queue->share = RasterShare::kDeclined;
    // Room for as many more as the largest run made, so that a frame like the
    // last is shared to its end. The caller goes on queueing; two bands a
    // thread, so that it helps once the last command is queued.
    const int32_t makers = std::min(WorkPoolThreads() - 1, kRasterMaxBands / 2);
    const int32_t bands = 2 * makers;
    if (makers < 1 || !RasterQueueReserve(queue, std::max(queue->peak, RasterQueueSize(*queue))))
        return;
    RasterRun& run = queue->run;
    Aim(queue, image);
    // The bands of the last run when it was shared like this one; they were cut
    // by a whole frame's commands.
    const bool likeLast = queue->lastWork >= kSharedWork && run.bands == bands && run.tops[0] == 0 &&
                          run.tops[static_cast<size_t>(bands)] == image.height;
    SetBands(&run, likeLast ? bands : CutBands(queue->batch, {0, image.height}, bands, &queue->spread, &run.tops),
             makers);
    Publish(queue, 0);
    if (WorkPoolStart(makers, MakeBands, &run))
        queue->share = RasterShare::kShared;
}

void RasterQueueRun(RasterQueue* queue, const RasterImage& image)
{
    if (queue->share == RasterShare::kShared) {
        Publish(queue, kRasterRunClosed);
        MakeBands(&queue->run, queue->run.bands);
        WorkPoolFinish();
        Clear(queue);
        return;
    }
    if (queue->work < kSharedWork || WorkPoolThreads() == 1) {
        RasterQueueRunInBands(queue, image, 1, false);
        return;
    }
    // One band per thread: a line that crosses a band's edge is set up again
    // in the next band, which costs more than unequal bands lose.
    RasterQueueRunInBands(queue, image, WorkPoolThreads(), true);
}

void RasterQueueRunInBands(RasterQueue* queue, const RasterImage& image, int32_t bands, bool shared)
{
    if (queue->batch.commands.empty())
        return;
    RasterRun& run = queue->run;
    Aim(queue, image);
    bands = CutBands(queue->batch, queue->extent, std::clamp(bands, 1, kRasterMaxBands), &queue->spread, &run.tops);
    SetBands(&run, bands, shared ? bands : 1);
    Publish(queue, kRasterRunClosed);
    WorkPoolRun(run.makers, MakeBands, &run);
    Clear(queue);
}
