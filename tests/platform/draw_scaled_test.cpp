// Drawing on an image of a HiDPI screen's ratio, where thin solid lines and
// small ellipses are written in the image's own pixels: ellipses against the
// same ellipses through the scaled painter, pixel for pixel, at every place
// within an image pixel, beyond the image's edges, under clips and raster
// modes; thin lines, written directly, against the same lines through the
// painter in image pixels; and what a thin line is there: as thick as the
// ratio rounds to, within what the painter fills under the same clip. The
// comparisons at the ratio 2 are written as draw_scaled_ellipses.png and
// draw_scaled_segments.png.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/qt/qt_dc.h"
#include "image_ink.h"

namespace {

constexpr int32_t kWidth = 83;
constexpr int32_t kHeight = 59;
constexpr double kRatios[] = {1.25, 1.5, 1.75, 2, 2.5, 3};

struct Shape {
    DcPoint from;
    DcPoint to;  // an ellipse's box's bottom right
};

// One drawing of a case: the mode, clip, pen and brush, then the shapes.
struct Scene {
    double ratio;
    int32_t rop2;
    bool clipped;
    DcRect clip;
    bool outline;
    bool fill;
    bool ellipses;  // else segments
    bool polyline;  // segments as polylines of one segment, else LineTo
    std::vector<Shape> shapes;
    int32_t bkMode = kBkOpaque;  // the painter fills another way under a transparent one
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
    Dc* dc = QtDcCreateScaled(kWidth, kHeight, scene.ratio);
    QtDcSetDirect(dc, direct);
    Paint(dc);
    DcSetRop2(dc, scene.rop2);
    DcSetBkMode(dc, scene.bkMode);
    if (scene.clipped)
        DcSetClipRect(dc, &scene.clip);
    DcSelectPen(dc, scene.outline ? DcSolidPen(ColorRgb(20, 200, 90)) : DcPen{.style = kPenNull, .width = 0, .color = 0});
    DcSelectBrush(dc, scene.fill ? DcSolidBrush(ColorRgb(230, 40, 160)) : DcNullBrush());
    for (const Shape& s : scene.shapes) {
        if (scene.ellipses) {
            DcEllipse(dc, s.from.x, s.from.y, s.to.x, s.to.y);
        } else if (scene.polyline) {
            const DcPoint points[2] = {s.from, s.to};
            DcPolyline(dc, points);
        } else {
            DcMoveTo(dc, s.from.x, s.from.y);
            DcLineTo(dc, s.to.x, s.to.y);
        }
    }
    return dc;
}

DcRect RandomClip(std::mt19937& random)
{
    std::uniform_int_distribution<int32_t> x(-10, kWidth + 10), y(-10, kHeight + 10);
    const int32_t a = x(random), b = x(random), c = y(random), d = y(random);
    return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

// Boxes of every small size, reaching beyond the image's edges.
std::vector<Shape> Boxes(std::mt19937& random, int32_t count, int32_t largest)
{
    std::uniform_int_distribution<int32_t> x(-20, kWidth + 5), y(-20, kHeight + 5), side(1, largest);
    std::vector<Shape> out;
    for (int32_t i = 0; i < count; ++i) {
        const DcPoint at = {x(random), y(random)};
        out.push_back({at, {at.x + side(random), at.y + side(random)}});
    }
    return out;
}

std::vector<Shape> Segments(std::mt19937& random, int32_t count, int32_t reach)
{
    std::uniform_int_distribution<int32_t> x(-reach, kWidth + reach), y(-reach, kHeight + reach);
    std::vector<Shape> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back({{x(random), y(random)}, {x(random), y(random)}});
    // Along the axes and diagonals both ways, and single steps.
    for (const DcPoint d : {DcPoint{30, 0}, DcPoint{0, 30}, DcPoint{25, 25}, DcPoint{25, -25}, DcPoint{1, 0},
                            DcPoint{0, 1}, DcPoint{1, 1}, DcPoint{2, 1}, DcPoint{1, 2}}) {
        out.push_back({{40, 30}, {40 + d.x, 30 + d.y}});
        out.push_back({{40, 30}, {40 - d.x, 30 - d.y}});
    }
    return out;
}

constexpr int32_t kEllipseRounds = 60;

constexpr int32_t kModes[] = {kR2CopyPen, kR2XorPen, kR2NotXorPen, kR2MergePen, kR2Not, kR2MaskNotPen, kR2Black,
                              kR2MaskPenNot, kR2MergePen};

TEST(ScaledDrawing, SmallEllipsesMatchThePainter)
{
    std::mt19937 random(71);
    std::bernoulli_distribution coin(0.5);
    bool saved = false;
    for (const double ratio : kRatios) {
        for (int32_t round = 0; round < kEllipseRounds; ++round) {
            const int32_t kind = round % 3;  // outline, interior, both
            Scene scene{.ratio = ratio, .rop2 = kModes[round % std::size(kModes)], .clipped = coin(random),
                        .clip = RandomClip(random), .outline = kind != 1, .fill = kind != 0, .ellipses = true,
                        .polyline = false, .shapes = Boxes(random, 40, round % 2 == 0 ? 12 : 60),
                        .bkMode = coin(random) ? kBkOpaque : kBkTransparent};
            Dc* direct = Draw(scene, true);
            Dc* general = Draw(scene, false);
            EXPECT_EQ(FirstDifference(*QtDcImage(direct), *QtDcImage(general)), "")
                << "ratio " << ratio << " round " << round;
            if (!saved && ratio == 2)
                saved = QtDcSavePng(direct, "draw_scaled_ellipses.png");
            QtDcFree(direct);
            QtDcFree(general);
        }
    }
}

// The same place within an image pixel again and again, drawn from the
// stamps kept, and far more places than are kept at once.
TEST(ScaledDrawing, ManyEllipsesOfManySizesMatchThePainter)
{
    std::mt19937 random(5);
    Scene scene{.ratio = 1.25, .rop2 = kR2XorPen, .clipped = false, .clip = {}, .outline = true, .fill = true,
                .ellipses = true, .polyline = false, .shapes = Boxes(random, 3000, 96)};
    Dc* direct = Draw(scene, true);
    Dc* general = Draw(scene, false);
    EXPECT_EQ(FirstDifference(*QtDcImage(direct), *QtDcImage(general)), "");
    QtDcFree(direct);
    QtDcFree(general);
}

TEST(ScaledDrawing, ThinLinesWrittenDirectlyMatchThePainter)
{
    std::mt19937 random(29);
    std::bernoulli_distribution coin(0.5);
    bool saved = false;
    for (const double ratio : kRatios) {
        for (int32_t round = 0; round < 28; ++round) {
            Scene scene{.ratio = ratio, .rop2 = kModes[round % std::size(kModes)], .clipped = coin(random),
                        .clip = RandomClip(random), .outline = true, .fill = false, .ellipses = false,
                        .polyline = round % 2 == 1, .shapes = Segments(random, 30, round % 4 < 2 ? 20 : 3000)};
            Dc* direct = Draw(scene, true);
            Dc* general = Draw(scene, false);
            EXPECT_EQ(FirstDifference(*QtDcImage(direct), *QtDcImage(general)), "")
                << "ratio " << ratio << " round " << round;
            if (!saved && ratio == 2)
                saved = QtDcSavePng(direct, "draw_scaled_segments.png");
            QtDcFree(direct);
            QtDcFree(general);
        }
    }
}

// Rows of the image column x that hold the pen's colour.
std::vector<int> InkedRows(const QImage& image, int x, QRgb pen)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == pen)
            rows.push_back(y);
    }
    return rows;
}

// A horizontal segment from (5, 20) to (35, 20) runs from the image pixel its
// start falls in up to the one its end falls in, and is as many rows thick as
// the ratio rounds to, about the row its points fall in.
TEST(ScaledDrawing, AThinLineIsAsThickAsTheRatioRoundsTo)
{
    for (const bool direct : {true, false}) {
        for (const double ratio : kRatios) {
            Dc* dc = QtDcCreateScaled(kWidth, kHeight, ratio);
            QtDcSetDirect(dc, direct);
            DcSelectPen(dc, DcSolidPen(kColorWhite));
            const DcPoint points[2] = {{5, 20}, {35, 20}};
            DcPolyline(dc, points);
            const QImage& image = *QtDcImage(dc);
            const int thick = static_cast<int>(std::lround(ratio));
            const int row = static_cast<int>(std::floor(20 * ratio));
            std::vector<int> expected;
            for (int k = 0; k < thick; ++k)
                expected.push_back(row - thick / 2 + k);
            const int left = static_cast<int>(std::floor(5 * ratio));
            const int right = static_cast<int>(std::floor(35 * ratio));
            for (int x = left; x < right; ++x)
                EXPECT_EQ(InkedRows(image, x, 0xFFFFFFFFu), expected) << ratio << " at " << x;
            EXPECT_TRUE(InkedRows(image, left - 1, 0xFFFFFFFFu).empty()) << ratio;
            EXPECT_TRUE(InkedRows(image, right, 0xFFFFFFFFu).empty()) << ratio;
            QtDcFree(dc);
        }
    }
}

// Under a clip, the lines and ellipses written directly stay within what the
// painter fills under the same clip, as a frame erases its area before it
// draws there: nothing of them is left outside when the area is drawn again.
TEST(ScaledDrawing, ShapesStayWithinWhatThePainterFillsUnderTheClip)
{
    std::mt19937 random(3);
    for (const double ratio : kRatios) {
        for (int32_t round = 0; round < 20; ++round) {
            Dc* dc = QtDcCreateScaled(kWidth, kHeight, ratio);
            const DcRect clip = RandomClip(random);
            DcSetClipRect(dc, &clip);
            DcSelectBrush(dc, DcSolidBrush(kColorWhite));
            DcSelectPen(dc, DcPen{.style = kPenNull, .width = 0, .color = 0});
            DcRectangle(dc, -5, -5, kWidth + 5, kHeight + 5);
            const QImage erased = QtDcImage(dc)->copy();
            DcSelectPen(dc, DcSolidPen(ColorRgb(255, 0, 0)));
            DcSelectBrush(dc, DcSolidBrush(ColorRgb(0, 0, 255)));
            for (const Shape& s : Segments(random, 20, 30)) {
                const DcPoint points[2] = {s.from, s.to};
                DcPolyline(dc, points);
            }
            for (const Shape& s : Boxes(random, 20, 20))
                DcEllipse(dc, s.from.x, s.from.y, s.to.x, s.to.y);
            const QImage& drawn = *QtDcImage(dc);
            int outside = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x)
                    outside += erased.pixel(x, y) != 0xFFFFFFFFu && drawn.pixel(x, y) != erased.pixel(x, y);
            }
            EXPECT_EQ(outside, 0) << "ratio " << ratio << " round " << round;
            QtDcFree(dc);
        }
    }
}

}  // namespace
