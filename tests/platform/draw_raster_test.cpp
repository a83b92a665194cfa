// Ellipses written into the image rows directly against the painter's own
// drawing of the same ellipse: rows of the rasteriser pinned exactly, and a
// table of boxes, pens, brushes, raster modes and clips compared pixel by pixel
// with what QPainter draws (written as draw_raster_ellipses.png).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dc.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/raster_ellipse.h"

namespace {

constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kGreen = 0x00FF00;
constexpr ColorRef kBlue = 0xFF0000;
constexpr int32_t kWidth = 80;
constexpr int32_t kHeight = 60;

// The w x h ellipse drawn at (1, 1) on an image two pixels larger, one text
// per row: '#' the pen, 'o' the brush, '.' untouched.
std::vector<std::string> Rows(int32_t w, int32_t h, bool outline, bool fill)
{
    const int32_t iw = w + 2, ih = h + 2;
    std::vector<uint32_t> pixels(static_cast<size_t>(iw * ih), 0);
    const RasterTarget target = {reinterpret_cast<uint8_t*>(pixels.data()), iw * 4, {0, 0, iw, ih}};
    const RasterEllipseStyle style = {.outline = outline, .penRgb = 1, .fill = fill, .brushRgb = 2, .rop2 = kR2CopyPen};
    EXPECT_TRUE(RasterEllipse(target, {1, 1, w + 1, h + 1}, style));
    std::vector<std::string> rows;
    for (int32_t y = 0; y < ih; ++y) {
        std::string row;
        for (int32_t x = 0; x < iw; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y * iw + x)];
            row += p == 0 ? '.' : (p & 0xFFFFFF) == 1 ? '#' : 'o';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(RasterEllipse, SmallEllipsesHaveTheirPixelsInPlace)
{
    struct Case {
        int32_t w, h;
        bool outline, fill;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {1, 1, true, true, {"...", ".#.", "..."}},
        {3, 3, true, true, {".....", "..#..", ".#o#.", "..#..", "....."}},
        // A point: its corners cut, the fill inside.
        {5, 5, true, true, {".......", "..###..", ".#ooo#.", ".#ooo#.", ".#ooo#.", "..###..", "......."}},
        {5, 5, true, false, {".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."}},
        // Without a pen the same pixels, all in the brush.
        {5, 5, false, true, {".......", "..ooo..", ".ooooo.", ".ooooo.", ".ooooo.", "..ooo..", "......."}},
        {4, 4, true, true, {"......", "..##..", ".#oo#.", ".#oo#.", "..##..", "......"}},
        {7, 3, true, false, {".........", "..#####..", ".#.....#.", "..#####..", "........."}},
        {1, 4, true, false, {"...", ".#.", ".#.", ".#.", ".#.", "..."}},
        {6, 1, true, true, {"........", ".######.", "........"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.w, c.h, c.outline, c.fill), c.rows) << c.w << "x" << c.h;
}

// The runs of a side once traced serve every later ellipse of that side: a
// thread of its own, tracing afresh in the other order, draws the same pixels.
TEST(RasterEllipse, EverySideDrawsAlikeWhenDrawnAgain)
{
    constexpr int32_t kSides = 70;
    std::vector<std::vector<std::string>> warm;
    for (int32_t side = 1; side <= kSides; ++side)
        warm.push_back(Rows(side, side, true, side % 2 == 0));
    for (int32_t side = 1; side <= kSides; ++side)
        EXPECT_EQ(Rows(side, side, true, side % 2 == 0), warm[static_cast<size_t>(side - 1)]) << side;
    std::vector<std::vector<std::string>> fresh(kSides);
    std::thread([&] {
        for (int32_t side = kSides; side >= 1; --side)
            fresh[static_cast<size_t>(side - 1)] = Rows(side, side, true, side % 2 == 0);
    }).join();
    EXPECT_EQ(fresh, warm);
}

TEST(RasterEllipse, LargeEllipsesAreSymmetricAndTouchTheirSides)
{
    for (const auto& [w, h] : {std::pair{200, 101}, std::pair{401, 401}, std::pair{31, 2001}}) {
        const std::vector<std::string> rows = Rows(w, h, true, false);
        for (size_t j = 1; j + 1 < rows.size(); ++j) {
            const std::string& row = rows[j];
            ASSERT_EQ(row, std::string(row.rbegin(), row.rend())) << w << "x" << h << " row " << j;
            ASSERT_EQ(row, rows[rows.size() - 1 - j]) << w << "x" << h << " row " << j;
            ASSERT_NE(row.find('#'), std::string::npos) << w << "x" << h << " row " << j;
        }
        EXPECT_EQ(rows[static_cast<size_t>(h + 1) / 2][1], '#') << w << "x" << h;
        EXPECT_EQ(rows[1][static_cast<size_t>(w + 1) / 2], '#') << w << "x" << h;
    }
}

TEST(RasterEllipse, BoxesBeyondTheLimitAreLeftToThePainter)
{
    std::vector<uint32_t> pixels(4, 0);
    const RasterTarget target = {reinterpret_cast<uint8_t*>(pixels.data()), 8, {0, 0, 2, 2}};
    const RasterEllipseStyle style = {.outline = true, .penRgb = 0, .fill = true, .brushRgb = 0, .rop2 = kR2CopyPen};
    EXPECT_FALSE(RasterEllipse(target, {0, 0, kRasterEllipseMaxSide + 1, 10}, style));
    EXPECT_FALSE(RasterEllipse(target, {INT32_MIN, 0, INT32_MAX, 10}, style));
    EXPECT_TRUE(RasterEllipse(target, {INT32_MAX, 0, INT32_MIN, 10}, style));
    EXPECT_TRUE(RasterEllipse(target, {-5, -5, 5, 5}, style));
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u}));
}

TEST(RasterEllipse, RasterModesCombinePenAndDestination)
{
    struct Case {
        int32_t rop2;
        uint32_t pen, dest, result;
    };
    const Case cases[] = {
        {kR2CopyPen, 0x123456, 0xABCDEF, 0x123456}, {kR2MaskPen, 0x00FFFF, 0xFF00FF, 0x0000FF},
        {kR2MergePen, 0x00FF00, 0xFF0000, 0xFFFF00}, {kR2XorPen, 0xFFFFFF, 0x0F0F0F, 0xF0F0F0},
        {kR2NotXorPen, 0xFFFFFF, 0x0F0F0F, 0x0F0F0F}, {kR2Black, 0x123456, 0xABCDEF, 0x000000},
        {kR2White, 0x123456, 0xABCDEF, 0xFFFFFF}, {kR2Not, 0x123456, 0x0000FF, 0xFFFF00},
        {kR2Nop, 0x123456, 0xABCDEF, 0xABCDEF}, {kR2MaskNotPen, 0x00FF00, 0xFFFFFF, 0xFF00FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RasterRopApply(RasterRopMake(c.rop2, c.pen), c.dest), c.result | 0xFF000000u) << c.rop2;
}

// One ellipse drawn both ways on white.
struct EllipseCase {
    const char* name;
    DcRect box;
    bool outline;
    bool fill;
    int32_t rop2;
    bool clipped;
    DcRect clip;
    ColorRef pen;
    ColorRef brush;
};

Dc* DrawThroughDc(const EllipseCase& c)
{
    Dc* dc = QtDcCreate(kWidth, kHeight);
    DcFillRect(dc, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
    DcFillRect(dc, {0, 28, kWidth, 32}, DcSolidBrush(0x808080));  // something for the modes to combine with
    DcSelectPen(dc, c.outline ? DcSolidPen(c.pen) : DcPen{.style = kPenNull, .width = 0, .color = 0});
    DcSelectBrush(dc, c.fill ? DcSolidBrush(c.brush) : DcNullBrush());
    DcSetRop2(dc, c.rop2);
    if (c.clipped)
        DcSetClipRect(dc, &c.clip);
    DcEllipse(dc, c.box.left, c.box.top, c.box.right, c.box.bottom);
    return dc;
}

QColor ToColor(ColorRef c)
{
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// What the painter draws for the same call: its outline of QRect(x, y, w, h)
// covers w + 1 pixels, so an outlined box loses one.
QImage DrawWithPainter(const EllipseCase& c, QPainter::CompositionMode mode)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 28, kWidth, 4, QColor(0x80, 0x80, 0x80));
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ToColor(c.pen));
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(c.outline ? pen : QPen(Qt::NoPen));
    painter.setBrush(c.fill ? QBrush(ToColor(c.brush)) : QBrush(Qt::NoBrush));
    painter.setCompositionMode(mode);
    if (c.clipped)
        painter.setClipRect(c.clip.left, c.clip.top, c.clip.right - c.clip.left, c.clip.bottom - c.clip.top);
    const int32_t less = c.outline ? 1 : 0;
    painter.drawEllipse(c.box.left, c.box.top, c.box.right - c.box.left - less, c.box.bottom - c.box.top - less);
    return image;
}

// Whether the colour is within one pixel of p, in any of eight directions.
bool Near(const QImage& image, int32_t x, int32_t y, QRgb rgb)
{
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (image.valid(x + dx, y + dy) && image.pixel(x + dx, y + dy) == rgb)
                return true;
        }
    }
    return false;
}

struct Difference {
    int32_t pixels = 0;  // that differ
    int32_t far = 0;     // that differ and have their colour nowhere near in the other image
};

Difference Compare(const QImage& ours, const QImage& theirs)
{
    Difference d;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
            if (a == b)
                continue;
            ++d.pixels;
            if (!Near(theirs, x, y, a) || !Near(ours, x, y, b))
                ++d.far;
        }
    }
    return d;
}

constexpr QPainter::CompositionMode ModeOf(int32_t rop2)
{
    switch (rop2) {
    case kR2MaskPen:
        return QPainter::RasterOp_SourceAndDestination;
    case kR2MergePen:
        return QPainter::RasterOp_SourceOrDestination;
    default:
        return QPainter::CompositionMode_Source;
    }
}

// Outlined boxes of odd sides (every point and every circle of a whole radius)
// come out exactly as the painter draws them. Of even sides, the painter puts
// the curve a pixel off to one side here and there, our ellipse being
// symmetric: each differing pixel has its colour within one pixel in the other
// image, on at most half the box's perimeter. Without an outline the painter
// fills half a pixel down and to the right of the box: within one pixel, on at
// most a third of the perimeter.
TEST(RasterEllipse, MatchesThePaintersDrawing)
{
    constexpr DcRect kNoClip = {};
    const EllipseCase cases[] = {
        {"point", {18, 18, 23, 23}, true, true, kR2CopyPen, false, kNoClip, kColorBlack, kRed},
        {"selected point", {30, 16, 39, 25}, true, true, kR2CopyPen, false, kNoClip, kBlue, kGreen},
        {"point fill alone", {45, 18, 50, 23}, false, true, kR2CopyPen, false, kNoClip, 0, kRed},
        {"circle r3", {10, 30, 17, 37}, true, false, kR2CopyPen, false, kNoClip, kColorBlack, 0},
        {"circle r10", {20, 20, 41, 41}, true, false, kR2CopyPen, false, kNoClip, kColorBlack, 0},
        {"circle r25", {15, 5, 66, 56}, true, false, kR2CopyPen, false, kNoClip, kBlue, 0},
        {"even circle", {40, 20, 60, 40}, true, false, kR2CopyPen, false, kNoClip, kColorBlack, 0},
        {"wide ellipse", {5, 20, 76, 41}, true, false, kR2CopyPen, false, kNoClip, kColorBlack, 0},
        {"tall ellipse", {30, 2, 45, 59}, true, true, kR2CopyPen, false, kNoClip, kColorBlack, kGreen},
        {"disc r20", {10, 10, 51, 51}, false, true, kR2CopyPen, false, kNoClip, 0, kGreen},
        {"even disc", {50, 20, 72, 44}, false, true, kR2CopyPen, false, kNoClip, 0, kBlue},
        // Cut by the image's edges, from negative coordinates.
        {"off the top left", {-15, -12, 16, 19}, true, true, kR2CopyPen, false, kNoClip, kColorBlack, kGreen},
        {"off the bottom right", {60, 40, 101, 81}, true, false, kR2CopyPen, false, kNoClip, kColorBlack, 0},
        {"disc off the left", {-30, 10, 11, 51}, false, true, kR2CopyPen, false, kNoClip, 0, kRed},
        {"around the image", {-10, -10, 90, 70}, true, false, kR2CopyPen, false, kNoClip, kColorBlack, 0},
        {"odd around the image", {-11, -11, 90, 70}, true, true, kR2CopyPen, false, kNoClip, kColorBlack, kGreen},
        {"wholly outside", {-40, -40, -10, -10}, true, true, kR2CopyPen, false, kNoClip, kColorBlack, kRed},
        // Cut by the clip.
        {"clipped", {10, 10, 51, 51}, true, true, kR2CopyPen, true, {20, 15, 45, 40}, kColorBlack, kGreen},
        {"clipped away", {10, 10, 31, 31}, true, true, kR2CopyPen, true, {50, 40, 70, 55}, kColorBlack, kGreen},
        // Interiors under their raster modes; the outline in the brush's colour.
        {"masked disc", {5, 0, 46, 41}, true, true, kR2MaskPen, false, kNoClip, 0x00FFFF, 0x00FFFF},
        {"merged disc", {30, 0, 71, 41}, false, true, kR2MergePen, false, kNoClip, 0, 0xFF0000},
    };
    QImage sheet(kWidth * 6, kHeight * 4, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter sheetPainter(&sheet);
    int32_t index = 0;
    for (const EllipseCase& c : cases) {
        Dc* dc = DrawThroughDc(c);
        const QImage ours = *QtDcImage(dc);
        const QImage theirs = DrawWithPainter(c, ModeOf(c.rop2));
        const int32_t w = c.box.right - c.box.left, h = c.box.bottom - c.box.top;
        const Difference d = Compare(ours, theirs);
        EXPECT_EQ(d.far, 0) << c.name;
        if (c.outline && w % 2 == 1 && h % 2 == 1)
            EXPECT_EQ(d.pixels, 0) << c.name;
        else
            EXPECT_LE(d.pixels * (c.outline ? 2 : 3), 2 * (w + h)) << c.name;
        sheetPainter.drawImage((index % 6) * kWidth, (index / 6) * kHeight, ours);
        ++index;
        QtDcFree(dc);
    }
    sheetPainter.end();
    sheet.save("draw_raster_ellipses.png", "PNG");
}

// A polygon whose outline has the brush's colour is marked in one mask: under
// the idempotent modes the painter's fill and outline over it come out the same.
TEST(RasterEllipse, InteriorPolygonsInOneColourMatchThePainter)
{
    const std::vector<DcPoint> star = {{40, 2}, {52, 55}, {5, 20}, {75, 20}, {28, 55}};
    QPolygon polygon;
    for (DcPoint p : star)
        polygon << QPoint(p.x, p.y);
    for (const int32_t rop2 : {kR2MaskPen, kR2MergePen}) {
        Dc* dc = QtDcCreate(kWidth, kHeight);
        DcFillRect(dc, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
        DcFillRect(dc, {0, 28, kWidth, 32}, DcSolidBrush(0x808080));
        DcSelectPen(dc, DcSolidPen(0x00C0C0));
        DcSelectBrush(dc, DcSolidBrush(0x00C0C0));
        DcSetRop2(dc, rop2);
        DcSetPolyFillMode(dc, kFillWinding);
        DcPolygon(dc, star);

        QImage expected(kWidth, kHeight, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.fillRect(0, 28, kWidth, 4, QColor(0x80, 0x80, 0x80));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(ModeOf(rop2));
        QPen pen(QColor(0xC0, 0xC0, 0));
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(QColor(0xC0, 0xC0, 0));
        painter.drawPolygon(polygon, Qt::WindingFill);
        painter.end();
        EXPECT_EQ(Compare(*QtDcImage(dc), expected).pixels, 0) << rop2;
        QtDcFree(dc);
    }
}

}  // namespace
