// Thin segments the Qt context writes into the image rows itself against the
// same segments drawn through the painter, pixel for pixel: random segments in
// every direction, inside the image, beyond its edges and far outside it, under
// clips and raster modes, drawn with LineTo and as polylines of one segment. (Ellipses written directly are compared with the
// painter's in draw_raster_test.) The first comparison is written as
// draw_direct_segments.png.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/qt/qt_dc.h"
#include "image_ink.h"

namespace {

constexpr int32_t kWidth = 97;
constexpr int32_t kHeight = 61;

struct Segment {
    DcPoint from;
    DcPoint to;
};

// One drawing of a case: the pen, mode and clip, then the shapes.
struct Scene {
    bool polyline;
    int32_t rop2;
    bool clipped;
    DcRect clip;
    std::vector<Segment> segments;
};

// A background of many colours, so that the raster modes show.
void Paint(Dc* dc)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    DcWritePixels(dc, {0, 0, kWidth, kHeight}, pixels);
}

Dc* Draw(const Scene& scene, bool direct)
{
    Dc* dc = QtDcCreate(kWidth, kHeight);
    QtDcSetDirect(dc, direct);
    Paint(dc);
    DcSetRop2(dc, scene.rop2);
    if (scene.clipped)
        DcSetClipRect(dc, &scene.clip);
    DcSelectPen(dc, DcSolidPen(ColorRgb(20, 200, 90)));
    for (const Segment& s : scene.segments) {
        if (scene.polyline) {
            const DcPoint points[2] = {s.from, s.to};
            DcPolyline(dc, points);
            continue;
        }
        DcMoveTo(dc, s.from.x, s.from.y);
        DcLineTo(dc, s.to.x, s.to.y);
    }
    return dc;
}

// Ends spread over the given range around the image.
std::vector<Segment> Segments(std::mt19937& random, int32_t count, int32_t reach)
{
    std::uniform_int_distribution<int32_t> x(-reach, kWidth + reach), y(-reach, kHeight + reach);
    std::vector<Segment> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back({{x(random), y(random)}, {x(random), y(random)}});
    return out;
}

// Horizontal, vertical and diagonal segments both ways, and single steps.
std::vector<Segment> AxisSegments()
{
    std::vector<Segment> out;
    for (const DcPoint d : {DcPoint{30, 0}, DcPoint{0, 30}, DcPoint{25, 25}, DcPoint{25, -25}, DcPoint{1, 0},
                            DcPoint{0, 1}, DcPoint{1, 1}, DcPoint{2, 1}, DcPoint{1, 2}}) {
        out.push_back({{40, 30}, {40 + d.x, 30 + d.y}});
        out.push_back({{40, 30}, {40 - d.x, 30 - d.y}});
    }
    return out;
}

DcRect RandomClip(std::mt19937& random)
{
    std::uniform_int_distribution<int32_t> x(-10, kWidth + 10), y(-10, kHeight + 10);
    const int32_t a = x(random), b = x(random), c = y(random), d = y(random);
    return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

TEST(DirectDrawing, SegmentsMatchThePainter)
{
    std::mt19937 random(53);
    struct Case {
        const char* name;
        int32_t rop2;
        bool clipped;
        int32_t reach;  // how far beyond the image the ends go; -1 for AxisSegments
    };
    const Case cases[] = {
        {"inside", kR2CopyPen, false, 0},
        {"axes and diagonals", kR2CopyPen, false, -1},
        {"axes and diagonals xor", kR2XorPen, false, -1},
        {"beyond the edges", kR2CopyPen, false, 60},
        {"far outside", kR2CopyPen, false, 30000},
        {"clipped", kR2CopyPen, true, 20},
        {"clipped far outside", kR2CopyPen, true, 5000},
        {"xor", kR2XorPen, false, 20},
        {"xor clipped", kR2XorPen, true, 20},
        {"mask", kR2MaskPen, true, 20},
        {"not", kR2Not, false, 20},
        {"merge not pen", kR2MergeNotPen, true, 60},
    };
    bool saved = false;
    for (const Case& c : cases) {
        for (int32_t round = 0; round < 25; ++round) {
            Scene scene{.polyline = round % 2 == 1,
                        .rop2 = c.rop2, .clipped = c.clipped, .clip = RandomClip(random), .segments = {}};
            scene.segments = c.reach < 0 ? AxisSegments() : Segments(random, 30, c.reach);
            Dc* direct = Draw(scene, true);
            Dc* general = Draw(scene, false);
            EXPECT_EQ(FirstDifference(*QtDcImage(direct), *QtDcImage(general)), "") << c.name << " round " << round;
            if (!saved)
                saved = QtDcSavePng(direct, "draw_direct_segments.png");
            QtDcFree(direct);
            QtDcFree(general);
        }
    }
}

// Frames large enough for the work pool's threads: an erase, then segments
// across the view, points and circles written directly, with a dotted segment
// that only the painter draws between them (so what is queued must be made
// first), under changing clips and raster modes. The same pixels as when each
// call's pixels are made at once (a pixel read after each call makes them);
// written as draw_direct_frame.png.
TEST(DirectDrawing, AFrameSharedAmongThreadsMatchesOneMadeCallByCall)
{
    constexpr int32_t kFrameWidth = 1000, kFrameHeight = 700;
    const auto draw = [&](bool callByCall) {
        std::mt19937 random(11);
        std::uniform_int_distribution<int32_t> x(-600, kFrameWidth + 600), y(-600, kFrameHeight + 600), side(1, 15);
        Dc* dc = QtDcCreate(kFrameWidth, kFrameHeight);
        DcSelectBrush(dc, DcSolidBrush(kColorWhite));
        DcPatBlt(dc, 0, 0, kFrameWidth, kFrameHeight, kRopPatCopy);
        for (int32_t i = 0; i < 18000; ++i) {
            if (i % 9000 == 0) {
                const DcRect clip = {x(random) / 20, y(random) / 20, kFrameWidth - x(random) / 30, kFrameHeight};
                DcSetClipRect(dc, &clip);
                DcSetRop2(dc, i == 0 ? kR2CopyPen : kR2XorPen);
            }
            const DcPoint a = {x(random), y(random)};
            DcSelectPen(dc, {.style = i == 9000 ? kPenDot : kPenSolid, .width = 0,
                             .color = ColorRgb(i % 256, (i * 7) % 256, 90)});
            if (i % 3 == 0) {
                DcSelectBrush(dc, i % 6 == 0 ? DcSolidBrush(ColorRgb(200, i % 256, 40)) : DcNullBrush());
                const int32_t d = i % 6 == 0 ? 5 : 2 * side(random) + 1;
                const DcPoint at = {a.x % kFrameWidth, a.y % kFrameHeight};
                DcEllipse(dc, at.x, at.y, at.x + d, at.y + d);
            } else {
                const DcPoint points[2] = {a, {x(random), y(random)}};
                DcPolyline(dc, points);
            }
            if (callByCall)
                QtDcPixel(dc, 0, 0);
        }
        return dc;
    };
    Dc* shared = draw(false);
    Dc* callByCall = draw(true);
    EXPECT_EQ(FirstDifference(*QtDcImage(shared), *QtDcImage(callByCall)), "");
    QtDcSavePng(shared, "draw_direct_frame.png");
    QtDcFree(shared);
    QtDcFree(callByCall);
}

// A segment whose end lies on the clip's edge, drawn both ways: the start pixel
// is in, the end pixel out, as LineTo leaves it.
TEST(DirectDrawing, SegmentsLeaveOutTheirEndBothWays)
{
    for (const bool direct : {true, false}) {
        Dc* dc = QtDcCreate(20, 5);
        QtDcSetDirect(dc, direct);
        DcSelectPen(dc, DcSolidPen(kColorWhite));
        DcMoveTo(dc, 2, 1);
        DcLineTo(dc, 8, 1);
        DcMoveTo(dc, 8, 3);
        DcLineTo(dc, 2, 3);
        std::string top, bottom;
        for (int32_t x = 0; x < 10; ++x) {
            top += QtDcPixel(dc, x, 1) == kColorWhite ? '#' : '.';
            bottom += QtDcPixel(dc, x, 3) == kColorWhite ? '#' : '.';
        }
        EXPECT_EQ(top, "..######..") << direct;
        EXPECT_EQ(bottom, "...######.") << direct;
        QtDcFree(dc);
    }
}

}  // namespace
