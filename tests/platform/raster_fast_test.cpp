// The direct writes' clipping against the pixels they give unclipped: random
// segments, circles and points (seeded) drawn under a clip must leave exactly
// the unclipped drawing inside the clip and the background outside it, under
// copy and under raster modes that read the destination (a pixel written twice
// shows under xor). The first case is written as screens/raster_fast_clipped.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/qt/qt_dc.h"

namespace {

constexpr int32_t kWidth = 181;
constexpr int32_t kHeight = 127;

enum class Shape { kSegment, kLine, kCircle, kDisc };

struct Figure {
    Shape shape;
    DcRect box;  // a segment's ends are its corners
};

void PaintBackground(Dc* dc)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * 2246822519u) & 0xFFFFFFu;
    DcWritePixels(dc, {0, 0, kWidth, kHeight}, pixels);
}

void DrawFigure(Dc* dc, const Figure& f)
{
    const DcRect& b = f.box;
    switch (f.shape) {
    case Shape::kSegment: {
        const DcPoint points[2] = {{b.left, b.top}, {b.right, b.bottom}};
        DcPolyline(dc, points);
        return;
    }
    case Shape::kLine:
        DcMoveTo(dc, b.left, b.top);
        DcLineTo(dc, b.right, b.bottom);
        return;
    case Shape::kCircle:
        DcSelectBrush(dc, DcNullBrush());
        DcEllipse(dc, b.left, b.top, b.right, b.bottom);
        return;
    case Shape::kDisc:
        DcSelectBrush(dc, DcSolidBrush(ColorRgb(200, 30, 160)));
        DcEllipse(dc, b.left, b.top, b.right, b.bottom);
        return;
    }
}

Dc* Draw(const std::vector<Figure>& figures, int32_t rop2, const DcRect* clip)
{
    Dc* dc = QtDcCreate(kWidth, kHeight);
    PaintBackground(dc);
    DcSetRop2(dc, rop2);
    DcSelectPen(dc, DcSolidPen(ColorRgb(30, 220, 70)));
    if (clip)
        DcSetClipRect(dc, clip);
    for (const Figure& f : figures)
        DrawFigure(dc, f);
    return dc;
}

bool Inside(const DcRect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The first pixel where the clipped drawing differs from the unclipped one
// inside the clip or from the background outside it; "" when none does.
std::string FirstDifference(const QImage& clipped, const QImage& whole, const QImage& background, const DcRect& clip)
{
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QImage& expected = Inside(clip, x, y) ? whole : background;
            if (clipped.pixel(x, y) != expected.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}

std::vector<Figure> RandomFigures(std::mt19937& random, Shape shape, int32_t count, int32_t reach)
{
    std::uniform_int_distribution<int32_t> x(-reach, kWidth + reach), y(-reach, kHeight + reach);
    std::uniform_int_distribution<int32_t> side(1, shape == Shape::kDisc ? 9 : 90);
    std::vector<Figure> out;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t left = x(random), top = y(random);
        if (shape == Shape::kSegment || shape == Shape::kLine) {
            out.push_back({shape, {left, top, x(random), y(random)}});
            continue;
        }
        const int32_t w = side(random);
        const int32_t h = random() % 3 == 0 ? side(random) : w;  // mostly circles, some ellipses
        out.push_back({shape, {left, top, left + w, top + h}});
    }
    return out;
}

DcRect RandomClip(std::mt19937& random)
{
    std::uniform_int_distribution<int32_t> x(-5, kWidth + 5), y(-5, kHeight + 5);
    const int32_t a = x(random), b = x(random), c = y(random), d = y(random);
    return {std::min(a, b), std::min(c, d), std::max(a, b) + 1, std::max(c, d) + 1};
}

TEST(FastRaster, ClippedDrawingIsTheUnclippedDrawingWithinTheClip)
{
    std::mt19937 random(20261216);
    struct Case {
        const char* name;
        Shape shape;
        int32_t rop2;
        int32_t reach;  // how far beyond the image the figures go
    };
    const Case cases[] = {
        {"segments", Shape::kSegment, kR2CopyPen, 40},
        {"segments far outside", Shape::kSegment, kR2CopyPen, 20000},
        {"segments xor", Shape::kSegment, kR2XorPen, 40},
        {"lines backward", Shape::kLine, kR2CopyPen, 40},
        {"lines mask", Shape::kLine, kR2MaskPen, 40},
        {"circles", Shape::kCircle, kR2CopyPen, 60},
        {"circles xor", Shape::kCircle, kR2XorPen, 60},
        {"circles not", Shape::kCircle, kR2Not, 60},
        {"points", Shape::kDisc, kR2CopyPen, 8},
        {"points merge", Shape::kDisc, kR2MergePen, 8},
    };
    bool saved = false;
    for (const Case& c : cases) {
        for (int32_t round = 0; round < 20; ++round) {
            const std::vector<Figure> figures = RandomFigures(random, c.shape, 40, c.reach);
            const DcRect clip = RandomClip(random);
            Dc* clipped = Draw(figures, c.rop2, &clip);
            Dc* whole = Draw(figures, c.rop2, nullptr);
            Dc* background = Draw({}, c.rop2, nullptr);
            EXPECT_EQ(FirstDifference(*QtDcImage(clipped), *QtDcImage(whole), *QtDcImage(background), clip), "")
                << c.name << " round " << round;
            if (!saved && QDir().mkpath("screens"))
                saved = QtDcSavePng(clipped, "screens/raster_fast_clipped.png");
            QtDcFree(clipped);
            QtDcFree(whole);
            QtDcFree(background);
        }
    }
}

// Lines along a clip edge and through a one-pixel clip: the first and last
// pixel in the clip are the ones the unclipped line has there.
TEST(FastRaster, ClipsOfOnePixelKeepTheLinesPixel)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> x(0, kWidth - 1), y(0, kHeight - 1);
    for (int32_t round = 0; round < 200; ++round) {
        const std::vector<Figure> figures = {{Shape::kSegment, {x(random), y(random), x(random), y(random)}}};
        Dc* whole = Draw(figures, kR2CopyPen, nullptr);
        Dc* background = Draw({}, kR2CopyPen, nullptr);
        const int32_t px = x(random), py = y(random);
        for (const DcRect clip : {DcRect{px, py, px + 1, py + 1}, DcRect{px, 0, px + 1, kHeight},
                                  DcRect{0, py, kWidth, py + 1}}) {
            Dc* clipped = Draw(figures, kR2CopyPen, &clip);
            EXPECT_EQ(FirstDifference(*QtDcImage(clipped), *QtDcImage(whole), *QtDcImage(background), clip), "")
                << "round " << round;
            QtDcFree(clipped);
        }
        QtDcFree(whole);
        QtDcFree(background);
    }
}

}  // namespace
