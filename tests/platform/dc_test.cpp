// The Qt device context against GDI's rules, pixel by pixel, and the recording
// context against the calls the Qt one receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "platform/dc.h"
#include "platform/qt/qt_dc.h"

namespace {

// A white image of the size; writes itself as a PNG into the build folder.
class DcImage {
public:
    // Leaves a white image with the black brush selected and the context's initial pen untouched,
    // so a test that selects neither draws black lines, one pixel wide, and fills shapes black.
    DcImage(const char* name, int32_t w, int32_t h) : name_(name), dc_(QtDcCreate(w, h))
    {
        // DcPatBlt with kRopPatCopy paints with the selected brush, so white has to be selected
        // before the fill and black only after it.
        DcSelectBrush(dc_, DcSolidBrush(kColorWhite));
        DcPatBlt(dc_, 0, 0, w, h, kRopPatCopy);
        DcSelectBrush(dc_, DcSolidBrush(kColorBlack));
    }
    // The image is saved before the context is freed, and also when an expectation has failed.
    // Images that share a name, such as the eight called "octant", overwrite each other's file, so
    // the last one remains.
    ~DcImage()
    {
        QtDcSavePng(dc_, (std::string("dc_") + name_ + ".png").c_str());
        QtDcFree(dc_);
    }
    // The destructor frees dc_, so a copy would free the same context twice.
    DcImage(const DcImage&) = delete;
    DcImage& operator=(const DcImage&) = delete;
    Dc* operator->() const { return dc_; }
    Dc* get() const { return dc_; }
    // The coordinates are device pixels, whatever mapping the context has: at scale 3 the logical
    // point (2, 1) is read at (6, 3).
    ColorRef At(int32_t x, int32_t y) const { return QtDcPixel(dc_, x, y); }
    // The row (or column) as '#' for black, '.' for white and '?' for anything else.
    std::string Row(int32_t y, int32_t from, int32_t to) const { return Line(y, from, to, false); }
    std::string Column(int32_t x, int32_t from, int32_t to) const { return Line(x, from, to, true); }

private:
    // Reads the half-open range from..to, with fixed as y for a row and as x for a column. A
    // string makes a failed comparison show the pixels themselves.
    std::string Line(int32_t fixed, int32_t from, int32_t to, bool vertical) const
    {
        std::string s;
        for (int32_t i = from; i < to; ++i) {
            const ColorRef c = vertical ? At(fixed, i) : At(i, fixed);
            s += c == kColorBlack ? '#' : c == kColorWhite ? '.' : '?';
        }
        return s;
    }

    // Only the pointer is kept and the destructor still reads it, so the caller's string must
    // outlive the image.
    const char* name_;
    Dc* dc_;
};

struct LineCase {
    const char* name;
    DcPoint from, to;
    int32_t row;  // the row (or column, when vertical) that is checked
    bool vertical;
    const char* expected;  // pixels 0..7
};

TEST(QtDc, LinesLeaveOutTheirLastPixel)
{
    // The diagonal from (6, 6) to (0, 0) paints (6, 6) up to (1, 1), so row 3 holds just the pixel
    // at x = 3. The case without length paints nothing, because its first pixel is also the last.
    const LineCase cases[] = {
        {"right", {0, 1}, {5, 1}, 1, false, "#####..."},
        {"left", {5, 1}, {0, 1}, 1, false, ".#####.."},  // from 5 down to 1; 0 left out
        {"down", {2, 0}, {2, 4}, 2, true, "####...."},
        {"up", {2, 4}, {2, 0}, 2, true, ".####..."},
        {"diagonal back", {6, 6}, {0, 0}, 3, false, "...#...."},
        {"one pixel", {3, 3}, {4, 3}, 3, false, "...#...."},
        {"no length", {3, 3}, {3, 3}, 3, false, "........"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        DcImage image(c.name, 8, 8);
        DcMoveTo(image.get(), c.from.x, c.from.y);
        DcLineTo(image.get(), c.to.x, c.to.y);
        EXPECT_EQ(c.vertical ? image.Column(c.row, 0, 8) : image.Row(c.row, 0, 8), c.expected);
        // The position moves to the end point although that pixel stays unpainted. A following
        // DcLineTo starts there and paints it, so joined lines paint their shared corner once.
        EXPECT_EQ(image->state.position, c.to);
        EXPECT_EQ(image.At(c.to.x, c.to.y), kColorWhite);
        // With no length the start is the left-out end pixel, which the check above already
        // expects to be white.
        if (!(c.from == c.to)) {
            EXPECT_EQ(image.At(c.from.x, c.from.y), kColorBlack);
        }
    }
}

TEST(QtDc, LinesInEveryOctantHaveOnePixelPerMajorStep)
{
    // Seen from the centre (7, 7) the offsets are (7, 2), (5, 7), (-3, 7), (-7, 4), (-7, -2), (-4,
    // -7), (4, -7) and (7, -1): one for each octant, each with 7 steps along its longer axis.
    const DcPoint ends[] = {{14, 9}, {12, 14}, {4, 14}, {0, 11}, {0, 5}, {3, 0}, {11, 0}, {14, 6}};
    for (DcPoint end : ends) {
        SCOPED_TRACE(std::to_string(end.x) + "," + std::to_string(end.y));
        DcImage image("octant", 15, 15);
        DcMoveTo(image.get(), 7, 7);
        DcLineTo(image.get(), end.x, end.y);
        int32_t black = 0;
        for (int32_t y = 0; y < 15; ++y)
            for (int32_t x = 0; x < 15; ++x)
                black += image.At(x, y) == kColorBlack;
        // For the end (12, 14) this is max(5, 7) = 7 pixels, the start counted and the end not. A
        // doubled pixel at a step in the minor axis would raise the count, a gap would lower it.
        EXPECT_EQ(black, std::max(std::abs(end.x - 7), std::abs(end.y - 7)));
        EXPECT_EQ(image.At(7, 7), kColorBlack);
        EXPECT_EQ(image.At(end.x, end.y), kColorWhite);
        // Drawn again with XOR the line is gone.
        DcSetRop2(image.get(), kR2XorPen);
        // XOR with white inverts a pixel, so black turns white again. If the second pass took a
        // different path, a missed pixel would stay black and an extra one would turn black, and
        // the row check would find either.
        DcSelectPen(image.get(), DcSolidPen(kColorWhite));
        DcMoveTo(image.get(), 7, 7);
        DcLineTo(image.get(), end.x, end.y);
        for (int32_t y = 0; y < 15; ++y)
            EXPECT_EQ(image.Row(y, 0, 15), std::string(15, '.')) << y;
    }
}

TEST(QtDc, RectanglesAndEllipsesLeaveOutRightAndBottom)
{
    DcImage image("rectangle", 12, 12);
    // The initial pen and the brush are both black here, so frame and interior show as one solid
    // block over pixels 0 to 3.
    DcRectangle(image.get(), 0, 0, 4, 4);
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(image.Row(y, 0, 6), "####..") << y;
    EXPECT_EQ(image.Row(4, 0, 6), "......");

    // A white interior inside a black frame of width 0.
    DcSelectBrush(image.get(), DcSolidBrush(kColorWhite));
    DcRectangle(image.get(), 6, 6, 11, 11);
    // The strings start at x = 5, one pixel left of the frame, so the first and last characters
    // show that nothing spills over. The frame covers 6 to 10, and 11 stays white.
    EXPECT_EQ(image.Row(6, 5, 12), ".#####.");
    EXPECT_EQ(image.Row(8, 5, 12), ".#...#.");
    EXPECT_EQ(image.Row(10, 5, 12), ".#####.");
    EXPECT_EQ(image.Row(11, 5, 12), ".......");

    DcImage ellipse("ellipse", 12, 12);
    // The box 1 to 10 without its right and bottom edge is 9 pixels wide and centred on pixel 5,
    // so row 5 and column 5 are where the ellipse reaches its full extent.
    DcEllipse(ellipse.get(), 1, 1, 10, 10);
    EXPECT_EQ(ellipse.Row(5, 0, 12), ".#########..");  // widest row: 1..9
    EXPECT_EQ(ellipse.Column(5, 0, 12), ".#########..");
}

TEST(QtDc, XorTwiceRestoresTheImage)
{
    DcImage image("xor", 10, 6);
    DcSelectPen(image.get(), DcSolidPen(ColorRgb(0, 0, 255)));
    DcMoveTo(image.get(), 1, 1);
    DcLineTo(image.get(), 8, 4);
    // Kept from before the XOR passes. They run along row 2 only, so this pixel in row 1 must
    // still have the same colour at the end.
    const ColorRef drawn = image.At(1, 1);
    DcSetRop2(image.get(), kR2XorPen);
    DcMoveTo(image.get(), 0, 2);
    DcLineTo(image.get(), 9, 2);
    EXPECT_EQ(image.At(0, 2), ColorRgb(255, 255, 0));  // white ^ blue
    // The first pass left the position at (9, 2), so it has to be set back for the second to cover
    // the same pixels.
    DcMoveTo(image.get(), 0, 2);
    DcLineTo(image.get(), 9, 2);
    for (int32_t x = 0; x < 9; ++x) {
        const ColorRef expected = (x >= 3 && x <= 5) ? image.At(x, 2) : kColorWhite;
        EXPECT_EQ(image.At(x, 2), expected) << x;
    }
    EXPECT_EQ(image.At(1, 1), drawn);
    EXPECT_EQ(image.Row(2, 0, 3), "...");
}

TEST(QtDc, PenOfWidthZeroIsOnePixelAtAnyScale)
{
    for (int32_t scale : {1, 3}) {
        SCOPED_TRACE(scale);
        DcImage image(scale == 1 ? "pen0" : "pen0_scaled", 16, 16);
        DcSetMapMode(image.get(), kMapAnisotropic);
        DcSetWindowExt(image.get(), {1, 1});
        // With a window extent of 1, one logical unit becomes scale device pixels: at scale 3 the
        // line from (1, 1) to (4, 1) runs from device (3, 3) to (12, 3).
        DcSetViewportExt(image.get(), {scale, scale});
        DcMoveTo(image.get(), 1, 1);
        DcLineTo(image.get(), 4, 1);
        // This column crosses the line, so two black pixels in a row would mean that the pen had
        // grown with the scale. It is read before the wide line is drawn, which would cross the
        // same column.
        EXPECT_EQ(image.Column(scale * 2, 0, 8).find("##"), std::string::npos);
        // Without this check an image with no line at all would pass the one above.
        EXPECT_EQ(image.At(scale * 2, scale), kColorBlack);
        DcSelectPen(image.get(), DcSolidPen(kColorBlack, 3));
        DcMoveTo(image.get(), 1, 4);
        DcLineTo(image.get(), 4, 4);
        // A pen width other than 0 is in logical units and does scale: 3 pixels at scale 1, 9 at
        // scale 3.
        EXPECT_EQ(DcDevicePenWidth(image.get()), 3 * scale);
    }
}

TEST(QtDc, ArcsRunCounterClockwiseBetweenRadialPoints)
{
    // From the radial point to the right (3 o'clock) to the one above (12
    // o'clock): counter-clockwise on the screen is the upper right quarter.
    DcImage image("arc", 24, 24);
    const DcRect box = {2, 2, 22, 22};
    // The box is centred on (12, 12). The radial points lie outside it and only give directions
    // from that centre, here straight right and straight up.
    DcArc(image.get(), box, {30, 12}, {12, -5});
    auto blackIn = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += image.At(x, y) == kColorBlack;
        return n;
    };
    // The counted areas leave out columns 11 and 12 and, below, row 12, so that the arc's end
    // pixels beside the axes count for neither side.
    EXPECT_GT(blackIn(13, 0, 24, 11), 8);  // upper right
    EXPECT_EQ(blackIn(0, 0, 11, 11), 0);   // upper left
    EXPECT_EQ(blackIn(0, 13, 24, 24), 0);  // lower half

    // Swapping the points draws the other three quarters.
    DcImage other("arc_other", 24, 24);
    DcArc(other.get(), box, {12, -5}, {30, 12});
    // Left and bottom are the extremes of the remaining three quarters. Either of two neighbouring
    // pixels will do, so the test does not fix the exact rounding of the curve.
    EXPECT_GT(other.At(2, 12) == kColorBlack || other.At(3, 12) == kColorBlack, 0);
    EXPECT_GT(other.At(12, 21) == kColorBlack || other.At(12, 20) == kColorBlack, 0);
}

TEST(QtDc, PieAndChordFillTheirSide)
{
    DcImage pie("pie", 24, 24);
    DcPie(pie.get(), {2, 2, 22, 22}, {30, 12}, {12, -5});
    // This point is 4 right of and 4 above the centre, about 5.7 away and so well within the
    // radius of 10. The next one is its mirror image through the centre.
    EXPECT_EQ(pie.At(16, 8), kColorBlack);  // inside the upper right quarter
    EXPECT_EQ(pie.At(8, 16), kColorWhite);

    DcImage chord("chord", 24, 24);
    DcChord(chord.get(), {2, 2, 22, 22}, {30, 12}, {12, -5});
    // The chord joins the arc's ends near (22, 12) and (12, 2), roughly the line x - y = 10. Here
    // x - y is 12, on the arc's side.
    EXPECT_EQ(chord.At(18, 6), kColorBlack);  // beyond the chord's line
    // Here x - y is only 2. A pie between the same radial points would cover this pixel, so it
    // tells the two shapes apart.
    EXPECT_EQ(chord.At(13, 11), kColorWhite);  // on the centre's side
}

TEST(QtDc, PolygonFillsLeaveOutRightAndBottom)
{
    DcImage image("polygon", 8, 8);
    // Without a pen only the fill is drawn. An outline would also paint column 5 and row 5, which
    // the fill leaves out.
    DcSelectPen(image.get(), {.style = kPenNull, .width = 0, .color = 0});
    const DcPoint square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    DcPolygon(image.get(), square);
    EXPECT_EQ(image.Row(1, 0, 7), ".####..");
    EXPECT_EQ(image.Row(4, 0, 7), ".####..");
    EXPECT_EQ(image.Row(5, 0, 7), ".......");
}

// Polygons under a raster operation against the painter's own drawing of them
// with the same pen, brush and composition mode, pixel for pixel, over a
// background of many colours.
TEST(QtDc, RasterOperationPolygonsMatchThePainter)
{
    // The fields rop2 and mode name the same operation for the context and for QPainter, so they
    // must be changed as a pair.
    struct Case {
        const char* name;
        int32_t rop2;
        QPainter::CompositionMode mode;
        int32_t penStyle;
        int32_t penWidth;
        bool brush;
        int32_t fillMode;
        bool clipped;
    };
    const Case cases[] = {
        {"mask", kR2MaskPen, QPainter::RasterOp_SourceAndDestination, kPenSolid, 0, true, kFillAlternate, false},
        {"merge", kR2MergePen, QPainter::RasterOp_SourceOrDestination, kPenSolid, 0, true, kFillAlternate, false},
        {"mask not pen", kR2MaskNotPen, QPainter::RasterOp_NotSourceAndDestination, kPenSolid, 0, true,
         kFillAlternate, false},
        {"xor, outline over fill", kR2XorPen, QPainter::RasterOp_SourceXorDestination, kPenSolid, 0, true,
         kFillAlternate, false},
        {"not xor, winding", kR2NotXorPen, QPainter::RasterOp_NotSourceXorDestination, kPenSolid, 0, true,
         kFillWinding, false},
        {"invert, no pen", kR2Not, QPainter::RasterOp_NotDestination, kPenNull, 0, true, kFillAlternate, false},
        {"mask, outline only", kR2MaskPen, QPainter::RasterOp_SourceAndDestination, kPenSolid, 0, false,
         kFillAlternate, false},
        {"mask, wide pen", kR2MaskPen, QPainter::RasterOp_SourceAndDestination, kPenSolid, 3, true, kFillAlternate,
         false},
        {"mask, clipped", kR2MaskPen, QPainter::RasterOp_SourceAndDestination, kPenSolid, 0, true, kFillAlternate,
         true},
    };
    const DcPoint star[] = {{30, 2}, {40, 55}, {3, 20}, {57, 20}, {18, 55}, {70, 40}};  // crosses itself, leaves the image
    const DcRect clip = {10, 5, 45, 50};
    for (const Case& c : cases) {
        Dc* dc = QtDcCreate(64, 60);
        ASSERT_NE(dc, nullptr);
        for (int32_t band = 0; band < 16; ++band) {
            // The 16 bands of 4 pixels fill the width of 64. Green falls from 255 to 60 without
            // going below zero, and the mask keeps blue within a byte: band 15 gives 1455 & 0xFF =
            // 175.
            const ColorRef colour = ColorRgb(band * 16, 255 - band * 13, (band * 97) & 0xFF);
            DcFillRect(dc, {band * 4, 0, band * 4 + 4, 60}, DcSolidBrush(colour));
        }
        // Taken after the bands and before the polygon, so both drawings start from the same
        // pixels. The deep copy keeps the context's drawing out of the expected image.
        QImage expected = QtDcImage(dc)->copy();
        const ColorRef penColour = ColorRgb(200, 40, 90), brushColour = ColorRgb(30, 160, 220);
        {
            // The block ends the painter before the expected image is read.
            QPainter painter(&expected);
            // Blended edge pixels would differ from the context's hard edges.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setCompositionMode(c.mode);
            if (c.penStyle == kPenNull) {
                painter.setPen(Qt::NoPen);
            } else {
                QPen pen(QColor(200, 40, 90));
                pen.setWidth(c.penWidth);
                // Width 0 is Qt's cosmetic pen, one pixel wide, and takes flat caps and mitred
                // corners here. Width 3 takes round ones. The context must agree with both
                // choices, as caps and joins change pixels at the star's points.
                pen.setCapStyle(c.penWidth <= 1 ? Qt::FlatCap : Qt::RoundCap);
                pen.setJoinStyle(c.penWidth <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
                painter.setPen(pen);
            }
            painter.setBrush(c.brush ? QBrush(QColor(30, 160, 220)) : QBrush(Qt::NoBrush));
            if (c.clipped)
                painter.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
            QPolygon polygon;
            for (DcPoint p : star)
                polygon << QPoint(p.x, p.y);
            painter.drawPolygon(polygon, c.fillMode == kFillWinding ? Qt::WindingFill : Qt::OddEvenFill);
        }
        // These are the same colours, width and style as the painter had above, where the colour
        // numbers are written out again. Change both places together.
        DcSelectPen(dc, {.style = c.penStyle, .width = c.penWidth, .color = penColour});
        DcSelectBrush(dc, c.brush ? DcSolidBrush(brushColour) : DcNullBrush());
        DcSetRop2(dc, c.rop2);
        DcSetPolyFillMode(dc, c.fillMode);
        if (c.clipped)
            DcSetClipRect(dc, &clip);
        DcPolygon(dc, star);
        // Differences are summed over the image, so a failing case reports one number instead of
        // up to 3840 messages.
        int32_t differing = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 64; ++x)
                differing += QtDcImage(dc)->pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.name;
        QtDcFree(dc);
    }
}

struct BlitCase {
    const char* name;
    uint32_t rop;
    ColorRef destination, source, expected;
};

TEST(QtDc, BlockTransfersCombineByRasterOperation)
{
    // The values are ColorRefs with red in the lowest byte. The AND case gives 0x00FF0F & 0x0000FF
    // = 0x00000F. Inverting 0x0000FF gives 0xFFFF00, with the byte above the three colours still
    // zero.
    const BlitCase cases[] = {
        {"copy", kRopSrcCopy, 0x00FF00, 0x123456, 0x123456},
        {"paint (or)", kRopSrcPaint, 0x00FF00, 0x0000F0, 0x00FFF0},
        {"and", kRopSrcAnd, 0x00FF0F, 0x0000FF, 0x00000F},
        {"invert (xor)", kRopSrcInvert, 0xFFFFFF, 0x0000FF, 0xFFFF00},
        {"not source", kRopNotSrcCopy, 0x000000, 0x0000FF, 0xFFFF00},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dc* source = QtDcCreate(4, 4);
        Dc* target = QtDcCreate(4, 4);
        DcFillRect(source, {0, 0, 4, 4}, DcSolidBrush(c.source));
        DcFillRect(target, {0, 0, 4, 4}, DcSolidBrush(c.destination));
        // The 2 by 2 block at (1, 1) ends at (2, 2). The pixel at (3, 3) lies just outside and
        // must keep the destination's colour.
        EXPECT_TRUE(DcBitBlt(target, 1, 1, 2, 2, source, 0, 0, c.rop));
        EXPECT_EQ(QtDcPixel(target, 1, 1), c.expected);
        EXPECT_EQ(QtDcPixel(target, 2, 2), c.expected);
        EXPECT_EQ(QtDcPixel(target, 3, 3), c.destination);
        QtDcFree(source);
        QtDcFree(target);
    }
}

TEST(QtDc, MonochromePatternsTakeTextAndBackgroundColours)
{
    DcImage image("pattern", 8, 8);
    std::array<uint8_t, 8> bits;
    bits.fill(0xAA);  // 1010...: pixel 0 is a 1 bit
    // The brush is selected before the text and background colours are set, and it is not selected
    // again when they change further down. The pattern must therefore take the colours the context
    // has at the moment of the transfer.
    DcSelectBrush(image.get(), DcPatternBrush(bits));
    DcSetTextColor(image.get(), ColorRgb(255, 0, 0));
    DcSetBkColor(image.get(), ColorRgb(0, 0, 255));
    EXPECT_TRUE(DcPatBlt(image.get(), 0, 0, 8, 8, kRopPatCopy));
    // A 1 bit takes the background colour and a 0 bit the text colour, so even columns are blue
    // and odd ones red.
    EXPECT_EQ(image.At(0, 0), ColorRgb(0, 0, 255));
    EXPECT_EQ(image.At(1, 0), ColorRgb(255, 0, 0));
    // Destination AND pattern with black text and white background clears the 0 bits.
    DcFillRect(image.get(), {0, 0, 8, 8}, DcSolidBrush(ColorRgb(10, 20, 30)));
    DcSetTextColor(image.get(), kColorBlack);
    DcSetBkColor(image.get(), kColorWhite);
    EXPECT_TRUE(DcPatBlt(image.get(), 0, 0, 8, 8, kRopPatAndDst));
    // AND with the white of a 1 bit keeps the pixel, and AND with the black of a 0 bit clears it.
    EXPECT_EQ(image.At(0, 3), ColorRgb(10, 20, 30));
    EXPECT_EQ(image.At(1, 3), kColorBlack);
    EXPECT_FALSE(DcPatBlt(image.get(), 0, 0, 8, 8, 0x123456));  // an operation we do not have
}

TEST(QtDc, ClipAndScopeRestoreTheState)
{
    DcImage image("clip", 8, 8);
    const DcState before = image->state;
    {
        // Puts the whole state back at the end of the block, including the clip, pen and raster
        // mode changed inside it.
        DcScope scope(image.get());
        const DcRect clip = {2, 0, 4, 8};
        DcSetClipRect(image.get(), &clip);
        DcSelectPen(image.get(), DcSolidPen(ColorRgb(1, 2, 3), 2));
        DcSetRop2(image.get(), kR2XorPen);
        // The XOR mode set just before does not apply to DcFillRect: black XORed onto white would
        // leave white, yet columns 2 and 3 are expected to be black.
        DcFillRect(image.get(), {0, 0, 8, 8}, DcSolidBrush(kColorBlack));
    }
    EXPECT_EQ(image.Row(0, 0, 6), "..##..");
    EXPECT_EQ(image->state, before);
    DcFillRect(image.get(), {0, 6, 8, 8}, DcSolidBrush(kColorBlack));
    EXPECT_EQ(image.Row(7, 0, 8), "########");  // the clip is gone
}

// Polylines and polygons under a mapping land where their points' device
// images do, as lines and ellipses do: a scrolled view sets the viewport
// origin under the text mapping.
TEST(QtDc, PolylinesAndPolygonsFollowTheMapping)
{
    struct Mapping {
        const char* name;
        int32_t mode;
        DcPoint windowOrg, viewportOrg, windowExt, viewportExt;
    };
    // A device point is (logical - window origin) * viewport extent / window extent + viewport
    // origin. The line's first point (4, 5) becomes (1, 3) when scrolled and (8, 13) when scaled.
    // The polygon's lowest point (8, 17) reaches (16, 37) when scaled, which still fits the 32 by
    // 40 image.
    const Mapping mappings[] = {
        {"identity", kMapText, {0, 0}, {0, 0}, {1, 1}, {1, 1}},
        {"scrolled", kMapText, {0, 0}, {-3, -2}, {1, 1}, {1, 1}},
        {"window_origin", kMapText, {2, 1}, {0, 0}, {1, 1}, {1, 1}},
        {"scaled", kMapAnisotropic, {1, 0}, {2, 3}, {1, 1}, {2, 2}},
    };
    const DcPoint line[] = {{4, 5}, {12, 5}, {12, 10}};
    const DcPoint polygon[] = {{5, 12}, {11, 12}, {8, 17}};
    for (const Mapping& m : mappings) {
        SCOPED_TRACE(m.name);
        // Declared before the image so that it is destroyed after it, since the image's destructor
        // still reads the characters.
        const std::string name = std::string("mapped_") + m.name;
        DcImage mapped(name.c_str(), 32, 40);
        DcSetMapMode(mapped.get(), m.mode);
        DcSetWindowOrg(mapped.get(), m.windowOrg);
        DcSetViewportOrg(mapped.get(), m.viewportOrg);
        DcSetWindowExt(mapped.get(), m.windowExt);
        DcSetViewportExt(mapped.get(), m.viewportExt);
        DcPolyline(mapped.get(), line);
        DcPolygon(mapped.get(), polygon);

        // This context keeps its initial mapping, so points already converted to device units are
        // drawn where they are.
        DcImage device("mapped_device", 32, 40);
        // Converts with the mapped context, so its mapping must still be the one its shapes were
        // drawn with.
        const auto toDevice = [&](std::span<const DcPoint> points) {
            std::vector<DcPoint> out;
            for (DcPoint p : points)
                out.push_back(DcLPtoDP(mapped.get(), p));
            return out;
        };
        DcPolyline(device.get(), toDevice(line));
        DcPolygon(device.get(), toDevice(polygon));
        for (int32_t y = 0; y < 40; ++y)
            EXPECT_EQ(mapped.Row(y, 0, 32), device.Row(y, 0, 32)) << "row " << y;
    }
}

// A plain brush selected without the whole record must leave the context as
// the ordinary selection does, logged alike, and give back every kind of brush
// it replaced, also after other brushes were selected in between.
TEST(RecordingDc, PlainBrushSelectionMatchesTheOrdinaryOne)
{
    std::array<ColorRef, 64> colours{};
    // One entry differs from the rest, so the colour pattern is not uniform.
    colours[9] = ColorRgb(1, 2, 3);
    struct Case {
        const char* name;
        DcBrush before;
        std::optional<DcBrush> between;
    };
    const Case cases[] = {
        {"solid", DcSolidBrush(ColorRgb(10, 20, 30)), std::nullopt},
        {"null", DcNullBrush(), std::nullopt},
        {"hatched", DcHatchBrush(kHatchCross, ColorRgb(5, 6, 7)), std::nullopt},
        {"pattern", DcPatternBrush({0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}), std::nullopt},
        {"colour pattern", DcColorPatternBrush(colours), std::nullopt},
        {"solid, a pattern between", DcSolidBrush(kColorBlack), DcPatternBrush({1, 2, 3, 4, 5, 6, 7, 8})},
        {"hatched, a solid between", DcHatchBrush(kHatchVertical, kColorWhite), DcSolidBrush(ColorRgb(9, 9, 9))},
        {"null, a null between", DcNullBrush(), DcNullBrush()},
    };
    // These are the two styles that a style and a colour describe completely, which is all that
    // DcSelectPlainBrush is given.
    const DcBrush selections[] = {DcSolidBrush(ColorRgb(200, 100, 50)), DcNullBrush()};
    for (const Case& c : cases) {
        for (const DcBrush& selected : selections) {
            SCOPED_TRACE(std::string(c.name) + (selected.style == kBrushNull ? ", null selected" : ", solid selected"));
            std::vector<std::string> ordinaryLog, plainLog;
            Dc ordinary = DcRecordingMake(&ordinaryLog);
            Dc plain = DcRecordingMake(&plainLog);
            DcSelectBrush(&ordinary, c.before);
            DcSelectBrush(&plain, c.before);
            const DcBrush replaced = DcSelectBrush(&ordinary, selected);
            const DcReplacedBrush replacedPlain = DcSelectPlainBrush(&plain, selected.style, selected.color);
            // State and log are compared before the brush in between is selected, because that one
            // goes to the plain context only.
            EXPECT_EQ(plain.state, ordinary.state);
            EXPECT_EQ(plainLog, ordinaryLog);
            if (c.between)
                DcSelectBrush(&plain, *c.between);
            // The replaced brush must come from replacedPlain alone. In the cases with a brush in
            // between, another selection, in one case a second pattern over a solid brush, has
            // changed the context since.
            DcPutBackBrush(&plain, replacedPlain);
            EXPECT_EQ(plain.state.brush, replaced);
            EXPECT_EQ(plain.state.brush, c.before);
        }
    }
}

// Draws a point in the manner of the object drawing: a framed disc and a cross.
void DrawOneObject(Dc* dc)
{
    // The scope restores pen and brush on return, while the log is still attached. The expected
    // list ends with the polyline, so restoring must add no entry.
    DcScope scope(dc);
    DcSelectPen(dc, DcSolidPen(ColorRgb(255, 0, 0)));
    DcSelectBrush(dc, DcSolidBrush(ColorRgb(0, 0, 255)));
    DcEllipse(dc, 4, 4, 11, 11);
    DcMoveTo(dc, 2, 7);
    DcLineTo(dc, 13, 7);
    const DcPoint tick[] = {{7, 2}, {7, 13}};
    DcPolyline(dc, tick);
}

TEST(RecordingDc, LogsTheCallsTheQtDcReceives)
{
    std::vector<std::string> recorded;
    Dc recording = DcRecordingMake(&recorded);
    DrawOneObject(&recording);

    DcImage image("recorded_object", 16, 16);
    std::vector<std::string> received;
    // Attached only now, so the brush selections and the white fill of the image's constructor
    // stay out of the comparison.
    image->log = &received;
    DrawOneObject(image.get());
    // The vector is declared after the image and so is destroyed before it. Detaching keeps the
    // context from holding a pointer to a dead log.
    image->log = nullptr;

    EXPECT_EQ(recorded, received);
    // Colours are logged as decimal ColorRefs with red in the low byte: red is 255 and blue is 255
    // * 65536 = 16711680.
    const std::vector<std::string> expected = {
        "SelectPen 0 0 255", "SelectBrush 0 16711680 0", "Ellipse 4 4 11 11", "MoveTo 2 7",
        "LineTo 13 7",       "Polyline 7,2 7,13",
    };
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(image.At(7, 7), ColorRgb(255, 0, 0));  // the cross over the disc
    // Inside the disc but off the cross, which covers only row 7 and column 7, so the fill shows.
    EXPECT_EQ(image.At(5, 6), ColorRgb(0, 0, 255));
    EXPECT_EQ(image.At(13, 7), kColorWhite);  // the line's last pixel is left out
}

}  // namespace
