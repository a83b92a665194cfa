// The queued row writes against the same shapes written at once: random lines
// (some reaching far outside the image), single pixels, ellipses and fills,
// many overlapping, under random clips and every binary raster mode (so that a
// pixel written twice, or in another order, shows), made in one band and in up
// to 64, on the calling thread and on the work pool's threads, and shared
// with the threads while they are queued.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/base/work_pool.h"
#include "platform/qt/raster_line.h"
#include "platform/qt/raster_queue.h"

namespace {

// With 61 rows, the 64-band runs below have more bands than rows, and 97 columns by 61 rows don't
// divide evenly into 2, 3 or 7.
constexpr int32_t kWidth = 97;
constexpr int32_t kHeight = 61;

struct Pixels {
    std::vector<uint32_t> words;
    int32_t width;
    int32_t height;

    // The factor is odd, so the low 24 bits differ for every index below 2^24. No two pixels start
    // alike, and a write that lands on the wrong pixel or reads the wrong one shows. The top byte
    // is set to 0xFF throughout.
    Pixels(int32_t w, int32_t h) : words(static_cast<size_t>(w) * static_cast<size_t>(h)), width(w), height(h)
    {
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu) | 0xFF000000u;
    }
    // A view of words, not a copy: it holds only while this object lives and words isn't resized.
    // The stride is in bytes, 97 * 4 = 388 for the small image.
    RasterImage Image()
    {
        return {reinterpret_cast<uint8_t*>(words.data()), int64_t{width} * 4, width, height};
    }
};

enum class Kind { kLine, kPixel, kEllipse, kFill };

// The kind decides which fields count. b is a line's end, but the exclusive right and bottom
// corner of an ellipse's or fill's box, and a pixel ignores it. Only ellipses read outline and
// fill; a fill uses brush alone, without rop2.
struct Shape {
    Kind kind;
    DcRect clip;
    DcPoint a, b;
    int32_t rop2;
    uint32_t pen, brush;
    bool outline, fill;
};

// DrawAtOnce indexes words with no bound but the clip, so the clip must stay within the image. A
// rectangle wholly outside comes back inverted, such as left 0 and right -19, and then no pixel
// passes the clip tests.
DcRect Within(DcRect r, int32_t w, int32_t h)
{
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w), std::min(r.bottom, h)};
}

// Of the ten kind values, 0 gives a line with a far end, 1 to 5 ordinary lines, 6 a pixel, 7 and 8
// ellipses and 9 a fill. The same seed and sizes give the same scene.
std::vector<Shape> Scene(std::mt19937& random, int32_t count, int32_t w, int32_t h)
{
    std::uniform_int_distribution<int32_t> kind(0, 9), rop(kR2Black, kR2White), colour(0, 0xFFFFFF);
    std::uniform_int_distribution<int32_t> x(-20, w + 20), y(-20, h + 20), far(-40000, 40000), side(1, 40);
    std::bernoulli_distribution half(0.5);
    DcRect clip = {0, 0, w, h};
    std::vector<Shape> shapes;
    for (int32_t i = 0; i < count; ++i) {
        // True at i = 0 as well, so the full-image clip is replaced before the first shape. Each
        // clip then serves a run of 37 shapes; the + 1 keeps it from being empty before it is cut
        // to the image.
        if (i % 37 == 0) {
            const int32_t l = x(random), r = x(random), t = y(random), b = y(random);
            clip = Within({std::min(l, r), std::min(t, b), std::max(l, r) + 1, std::max(t, b) + 1}, w, h);
        }
        Shape s{.kind = Kind::kLine, .clip = clip, .a = {x(random), y(random)}, .b = {x(random), y(random)},
                .rop2 = rop(random), .pen = static_cast<uint32_t>(colour(random)),
                .brush = static_cast<uint32_t>(colour(random)), .outline = half(random), .fill = half(random)};
        const int32_t k = kind(random);
        if (k == 0)
            s.b = {far(random), far(random)};
        if (k == 6)
            s.kind = Kind::kPixel;
        if (k == 7 || k == 8) {
            s.kind = Kind::kEllipse;
            // A side is at least 1, so the box itself is never empty, though it may lie partly or
            // wholly outside the clip.
            s.b = {s.a.x + side(random), s.a.y + side(random)};
        }
        if (k == 9) {
            s.kind = Kind::kFill;
            s.b = {s.a.x + side(random), s.a.y + side(random)};
        }
        shapes.push_back(s);
    }
    return shapes;
}

RasterEllipseStyle StyleOf(const Shape& s)
{
    return {.outline = s.outline, .penRgb = s.pen, .fill = s.fill, .brushRgb = s.brush, .rop2 = s.rop2};
}

// Makes the reference image, shape by shape in list order. Lines and ellipses go straight to the
// raster functions without a queue, while pixels and fills are worked out here.
void DrawAtOnce(const std::vector<Shape>& shapes, Pixels* pixels)
{
    const RasterImage image = pixels->Image();
    for (const Shape& s : shapes) {
        const RasterTarget target = {image.bits, image.stride, s.clip};
        switch (s.kind) {
        case Kind::kLine:
            RasterThinLine(target, image.width, image.height, s.a, s.b, RasterRopMake(s.rop2, s.pen));
            break;
        case Kind::kPixel:
            if (s.a.x >= s.clip.left && s.a.x < s.clip.right && s.a.y >= s.clip.top && s.a.y < s.clip.bottom) {
                // Row times width plus column: (3, 2) in the 97-wide image is word 2 * 97 + 3 =
                // 197. The raster mode may read the old value, so it is passed in before being
                // overwritten.
                uint32_t& p = pixels->words[static_cast<size_t>(s.a.y * image.width + s.a.x)];
                p = RasterRopApply(RasterRopMake(s.rop2, s.pen), p);
            }
            break;
        case Kind::kEllipse:
            RasterEllipse(target, {s.a.x, s.a.y, s.b.x, s.b.y}, StyleOf(s));
            break;
        case Kind::kFill:
            // Starts at the later of the two edges and stops before the earlier, so a box that
            // misses the clip runs no iteration.
            for (int32_t y = std::max(s.a.y, s.clip.top); y < std::min(s.b.y, s.clip.bottom); ++y)
                for (int32_t x = std::max(s.a.x, s.clip.left); x < std::min(s.b.x, s.clip.right); ++x)
                    pixels->words[static_cast<size_t>(y * image.width + x)] = s.brush | 0xFF000000u;
            break;
        }
    }
}

// False means that the queue didn't take the shape, and the caller must run the queue before
// trying it again.
bool QueueShape(const Shape& s, RasterQueue* queue)
{
    switch (s.kind) {
    case Kind::kLine:
        return RasterQueueLine(queue, s.clip, s.a, s.b, s.rop2, s.pen);
    case Kind::kPixel:
        return RasterQueuePixel(queue, s.clip, s.a, s.rop2, s.pen);
    case Kind::kEllipse:
        return RasterQueueEllipse(queue, s.clip, {s.a.x, s.a.y, s.b.x, s.b.y}, StyleOf(s));
    case Kind::kFill:
        return RasterQueueFill(queue, s.clip, {s.a.x, s.a.y, s.b.x, s.b.y}, s.brush);
    }
    return false;
}

// ASSERT_TRUE returns from the enclosing function on failure, which therefore has to be void.
void Enqueue(const std::vector<Shape>& shapes, RasterQueue* queue)
{
    for (const Shape& s : shapes)
        ASSERT_TRUE(QueueShape(s, queue));
}

// Both images must have the same size. Index 200 at width 97 gives "6,2", from 200 % 97 and 200 /
// 97; "" means equal.
std::string FirstDifference(const Pixels& a, const Pixels& b)
{
    for (size_t i = 0; i < a.words.size(); ++i) {
        if (a.words[i] != b.words[i])
            return std::to_string(i % static_cast<size_t>(a.width)) + "," + std::to_string(i / static_cast<size_t>(a.width));
    }
    return "";
}

TEST(RasterQueue, BandsMakeWhatTheShapesMakeAtOnce)
{
    std::mt19937 random(31);
    // One queue serves all the runs, so each must leave it empty and ready for the next scene.
    RasterQueue queue;
    for (int32_t round = 0; round < 40; ++round) {
        const std::vector<Shape> shapes = Scene(random, 300, kWidth, kHeight);
        Pixels expected(kWidth, kHeight);
        DrawAtOnce(shapes, &expected);
        for (const int32_t bands : {1, 2, 3, 7, 64}) {
            for (const bool shared : {false, true}) {
                // Starts from the same background as expected, since the raster modes can read
                // what was there before.
                Pixels made(kWidth, kHeight);
                Enqueue(shapes, &queue);
                RasterQueueRunInBands(&queue, made.Image(), bands, shared);
                EXPECT_EQ(RasterQueueSize(queue), 0u);
                EXPECT_EQ(FirstDifference(made, expected), "")
                    << "round " << round << ", " << bands << " bands" << (shared ? ", shared" : "");
            }
        }
    }
}

// Frames made one after another, each over what the last left.
TEST(RasterQueue, FramesFollowOneAnother)
{
    std::mt19937 random(7);
    constexpr int32_t kFrameWidth = 400, kFrameHeight = 300;
    Pixels expected(kFrameWidth, kFrameHeight), made(kFrameWidth, kFrameHeight);
    RasterQueue queue;
    for (int32_t frame = 0; frame < 5; ++frame) {
        std::vector<Shape> shapes = Scene(random, 4000, kFrameWidth, kFrameHeight);
        // Goes before the 4000 random shapes and covers the whole frame, so they are drawn over
        // white in both images.
        shapes.insert(shapes.begin(), Shape{.kind = Kind::kFill, .clip = {0, 0, kFrameWidth, kFrameHeight},
                                            .a = {0, 0}, .b = {kFrameWidth, kFrameHeight}, .rop2 = kR2CopyPen,
                                            .pen = 0, .brush = 0xFFFFFF, .outline = false, .fill = false});
        DrawAtOnce(shapes, &expected);
        Enqueue(shapes, &queue);
        RasterQueueRun(&queue, made.Image());
        EXPECT_EQ(FirstDifference(made, expected), "") << "frame " << frame;
    }
}

// Frames whose queue is shared with the band threads from a different
// command on in each, as a context shares one once it holds enough: a shape
// that finds no room in a shared queue is queued after the run, as the
// context does.
TEST(RasterQueue, ASharedQueueMakesWhatTheShapesMakeAtOnce)
{
    std::mt19937 random(11);
    constexpr int32_t kFrameWidth = 400, kFrameHeight = 300;
    // No fill clears these between frames, so later shapes are drawn over the earlier frames'
    // pixels.
    Pixels expected(kFrameWidth, kFrameHeight), made(kFrameWidth, kFrameHeight);
    RasterQueue queue;
    bool shared = false;
    int32_t refused = 0;
    for (size_t frame = 0; frame < 6; ++frame) {
        const std::vector<Shape> shapes = Scene(random, 4000, kFrameWidth, kFrameHeight);
        DrawAtOnce(shapes, &expected);
        for (size_t i = 0; i < shapes.size(); ++i) {
            if (!QueueShape(shapes[i], &queue)) {
                ++refused;
                // Running first puts the earlier shapes into the image before the refused one is
                // queued again, which keeps the drawing order.
                RasterQueueRun(&queue, made.Image());
                ASSERT_TRUE(QueueShape(shapes[i], &queue));
            }
            // Shares after shape 0 in frame 0, after shape 500 in frame 1 and so on to 2500 in
            // frame 5, within the 4000 shapes of each.
            if (i == frame * 500) {
                queue.share = RasterShare::kWanted;
                RasterQueueShare(&queue, made.Image());
                // The request may not be granted, so the state is read back; one shared frame is
                // enough to set the flag.
                shared |= queue.share == RasterShare::kShared;
            }
        }
        // Must come before the comparison, as shapes may still be queued and the threads may still
        // be writing to made.
        RasterQueueRun(&queue, made.Image());
        EXPECT_EQ(RasterQueueSize(queue), 0u);
        EXPECT_EQ(FirstDifference(made, expected), "") << "frame " << frame;
    }
    EXPECT_EQ(shared, WorkPoolThreads() > 1);
    // The first frame's queue was shared with no room beyond what it held.
    EXPECT_EQ(refused > 0, shared);
}

// The calls return true though nothing is stored: a dropped shape counts as handled, unlike one
// refused for lack of room.
TEST(RasterQueue, ShapesThatCanWriteNothingAreDropped)
{
    RasterQueue queue;
    const DcRect clip = {10, 10, 20, 20};
    EXPECT_TRUE(RasterQueueLine(&queue, clip, {0, 0}, {5, 5}, kR2CopyPen, 0));
    EXPECT_TRUE(RasterQueueEllipse(&queue, clip, {30, 30, 40, 40}, {}));
    // The box's right edge, 10, is exclusive and the clip starts at 10, so they touch without
    // sharing a column.
    EXPECT_TRUE(RasterQueueFill(&queue, clip, {0, 12, 10, 18}, 0));
    // The point is on the clip's left edge, but left and right are both 10, so the clip holds no
    // pixel.
    EXPECT_TRUE(RasterQueuePixel(&queue, {10, 10, 10, 20}, {10, 12}, kR2CopyPen, 0));
    EXPECT_EQ(RasterQueueSize(queue), 0u);
    // Reserved room doesn't count towards the size: after this, one pixel inside the clip makes it
    // 1.
    EXPECT_TRUE(RasterQueueReserve(&queue, 1000));
    EXPECT_TRUE(RasterQueuePixel(&queue, clip, {12, 12}, kR2CopyPen, 0));
    EXPECT_EQ(RasterQueueSize(queue), 1u);
}

}  // namespace
