// Text objects, buttons, pictures and tables drawn on an image: frames, blocks,
// bevels and labels at known pixels, the bitmap form of a picture stretched,
// the empty picture's crossed box, and dimming by pattern. Each image is
// written as a PNG into the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/geometry/picture.h"
#include "core/model/draw.h"
#include "core/model/print_layout.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/tables.h"
#include "core/text/text_objects.h"
#include "core/model/ui_metrics.h"
#include "platform/qt/draw_style.h"
#include "platform/qt/draw_text.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "image_ink.h"
#include "sketch_fixture.h"
#include "loose_detail.h"

namespace {

// Runs the drawing routines against a 320 by 200 image in memory and checks single pixels, pixel
// counts and, in one button test, a log of drawing calls. The fixture builds the font table and a
// white image and points a port at it; a test then makes loose objects, passes their address with
// the port to a Render function and reads the image back. Highlight and contrast colours come from
// the port, while selection and background colours come from the sketch's colour slots, so
// distinct colours show which source was used. Blend weight and print scale are global, and a test
// that changes them puts them back.
constexpr ColorRef kRed = 0x0000FF;
// Red sits in the low byte of a ColorRef and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr ColorRef kGreen = 0x00FF00;
constexpr ColorRef kBlue = 0xFF0000;

// A bottom-up 24-bit DIB whose columns have the colours, rows alike.
std::vector<uint8_t> ColumnDib(const std::vector<ColorRef>& columns, int32_t rows)
{
    const auto width = static_cast<int32_t>(columns.size());
    // A DIB row is padded to a multiple of 4 bytes: two columns take 6 bytes and give (6 + 3) / 4
    // * 4 = 8, while four columns take exactly 12.
    const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
    // The zero fill matters: header fields that are not set below, among them the compression,
    // must read as 0, and so must the row padding. At 24 bits there is no colour table, so the
    // pixels follow the 40-byte header directly.
    std::vector<uint8_t> dib(40 + static_cast<size_t>(rowBytes * rows), 0);
    // Copies in the machine's byte order, which matches the header's only on a little-endian
    // machine.
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(rows));
    // Planes and bit count are 16-bit fields; writing the low byte is enough because the high byte
    // is already 0.
    dib[12] = 1;
    dib[14] = 24;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = dib.data() + 40 + static_cast<size_t>(y * rowBytes + 3 * x);
            const ColorRef c = columns[static_cast<size_t>(x)];
            // A DIB pixel is stored blue, green, red, the reverse of the byte order in a ColorRef.
            p[0] = static_cast<uint8_t>(ColorBlue(c));
            p[1] = static_cast<uint8_t>(ColorGreen(c));
            p[2] = static_cast<uint8_t>(ColorRed(c));
        }
    }
    return dib;
}

// Owns the image and the font table for one test, with the port only borrowing the image.
class DrawTextTest : public SketchFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below write into the sketch it provides.
        SketchFixture::SetUp();
        // Slot 6 is where the selection drawing finds its colour and slot 7 is the background. The
        // tests expect blue and white from them, so these two values are part of the expectations.
        sketch->prefs.colors[6] = static_cast<int32_t>(kBlue);
        sketch->prefs.colors[7] = static_cast<int32_t>(kColorWhite);
        ASSERT_TRUE(BuildFontTable());
        gUIMetrics = kScreenUIMetrics;
        dc_ = WhiteImage(kWidth, kHeight);
        ASSERT_NE(dc_, nullptr);
        port_.dc = dc_;
        // Red for the highlight keeps it apart from the blue selection colour of slot 6.
        port_.highlightColor = kRed;
        port_.contrastColor = kColorBlack;
        // The weight is global; starting from 0 keeps dimming set by an earlier test out of this
        // one.
        RenderSetBlendWeight(0);
    }
    void TearDown() override
    {
        QtDcFree(dc_);
        FontTableTerm();
        SketchFixture::TearDown();
    }

    // Starts from a loose object that belongs to no sketch list and replaces just bounds, colour
    // and flags. Right and bottom are exclusive, as the pixel checks below rely on.
    static SketchObject Object(int16_t l, int16_t t, int16_t r, int16_t b, ColorRef color, uint8_t flags = 0)
    {
        SketchObject o = LooseObject();
        o.bounds = {l, t, r, b};
        o.color = static_cast<int32_t>(color);
        o.objFlags = flags;
        return o;
    }

    ColorRef At(int32_t x, int32_t y) const { return QtDcPixel(dc_, x, y); }
    // Counts over half-open ranges, so a 40 by 40 square yields at most 1600; the comparison adds
    // 1 for a match.
    int32_t CountOf(ColorRef color, int32_t l, int32_t t, int32_t r, int32_t b) const
    {
        int32_t n = 0;
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x)
                n += At(x, y) == color;
        return n;
    }
    // Pixels of text ink: every channel dark.
    int32_t DarkIn(int32_t l, int32_t t, int32_t r, int32_t b) const
    {
        int32_t n = 0;
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) {
                const ColorRef c = At(x, y);
                // The limit of 0x60 lets softened glyph edges count as ink, while the button faces
                // 0x80 and 0xC0 and pure red, green or blue stay out. Black borders and bevels do
                // count, so callers must choose ranges that leave them out.
                n += ColorRed(c) < 0x60 && ColorGreen(c) < 0x60 && ColorBlue(c) < 0x60;
            }
        return n;
    }
    void Save(const char* name) { QtDcSavePng(dc_, (std::string("objects_") + name + ".png").c_str()); }

    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 200;
    Dc* dc_ = nullptr;
    // Its dc is normally the same pointer as dc_. A test that redirects it has to point it back,
    // and must not free it.
    GraphicsPort port_{};
};

// Pictures carry their class part behind the record.
struct PictureRecord {
    // The object has to stay first with its class part right behind it: the picture functions
    // receive only the object's address and reach the image through that.
    SketchObject object;
    PictureClassData data{};
};

TEST_F(DrawTextTest, TextObjectsHighlightedAndSelected)
{
    // Text objects carry their class part (here without a tree) behind the record.
    struct TextRecord {
        SketchObject object;
        TextClassData text{};
    };
    TextRecord plain = {Object(20, 20, 100, 50, kColorBlack, kDrawHighlight)};
    RenderTextObject(&port_, &plain.object);
    // Without the highlight flag the selection is drawn by a separate call, 80 pixels lower so the
    // two results cannot overlap.
    TextRecord selected = {Object(20, 100, 100, 130, kColorBlack)};
    RenderTextObjectSelection(&port_, &selected.object);
    Save("text");
    // The highlight: 3 pixels wide around the bounds grown by 2.
    EXPECT_EQ(At(18, 35), kRed);
    // Five pixels inside the left edge is still white, so the highlight is a hollow frame and not
    // a filled box.
    EXPECT_EQ(At(25, 35), kColorWhite);
    // The selection: a contrast frame one pixel out, a block of the selection colour.
    EXPECT_EQ(At(19, 115), kColorBlack);
    EXPECT_EQ(At(20, 115), kColorWhite);  // the block's outline in the background colour
    EXPECT_EQ(At(40, 115), kBlue);
    // Right 100 and bottom 130 are exclusive: (99, 129) is the last pixel of the bounds and
    // belongs to the outline, and (98, 128) is the last one of the block.
    EXPECT_EQ(At(99, 129), kColorWhite);
    EXPECT_EQ(At(98, 128), kBlue);
    // Drawing must put pen, brush and modes back, or the next object drawn on the same context
    // would inherit them.
    EXPECT_EQ(dc_->state, DcDefaultState());
}

TEST_F(DrawTextTest, ButtonsShowTheirFaceBevelAndLabel)
{
    struct Case {
        int32_t runState;
        uint8_t flags;
        ColorRef face;
        // White on the upper and left edge makes the button look raised, black makes it look
        // pressed.
        ColorRef upperBevel;
    };
    const Case cases[] = {
        {0, 0, 0xC0C0C0, kColorWhite},
        {1, 0, 0x808080, kColorBlack},
        {0, kButtonInvertPressed, 0x808080, kColorBlack},  // the flag inverts the run state
        {1, kButtonInvertPressed, 0xC0C0C0, kColorWhite},
    };
    int16_t top = 10;
    for (const Case& c : cases) {
        // The tops run 10, 50, 90, 130, leaving 10 pixels between buttons; the last one ends at
        // 160, inside the 200 rows.
        SketchObject button = Object(20, top, 160, static_cast<int16_t>(top + 30), kGreen, c.flags);
        RenderButtonBody(&port_, &button, {.text = "Animate", .runState = c.runState});
        // First column of the face right of the colour box, where the left bevel lies.
        const int32_t x = 20 + gUIMetrics.buttonBoxWidth + 2;
        // Near the lower right corner, away from the label, the bevel and the border, so only the
        // face colour can be here.
        EXPECT_EQ(At(155, top + 25), c.face);
        EXPECT_EQ(At(22, top + 10), kGreen);        // the colour box
        EXPECT_EQ(At(159, top + 15), kColorBlack);  // the border
        EXPECT_EQ(At(x, top + 10), c.upperBevel);
        EXPECT_EQ(At(x + 40, top + 1), c.upperBevel);
        // The label's ink starts at its place, one pixel further when pressed.
        const int32_t labelLeft = 20 + gUIMetrics.buttonBoxWidth + gUIMetrics.buttonPadX + 1 + (c.face == 0x808080 ? 1 : 0);
        // The rows from top + 3 to top + 25 leave out the border and the upper bevel, which would
        // count as ink when black.
        EXPECT_GT(DarkIn(labelLeft, top + 3, 150, top + 26), 20);
        // The strip between bevel and label must be free of ink. It starts at x + 1 because column
        // x is itself black on a pressed button, and it ends one pixel later there, which is what
        // proves the label moved.
        EXPECT_EQ(DarkIn(x + 1, top + 3, labelLeft, top + 26), 0);
        top = static_cast<int16_t>(top + 40);
    }
    Save("buttons");
}

// The frames as rectangles with their pens, on a recording context.
TEST_F(DrawTextTest, SelectedButtonFrameReachesOnePixelFurtherRightAndDown)
{
    std::vector<std::string> log;
    // The context writes one line per drawing call into log, so log has to outlive it.
    Dc recording = DcRecordingMake(&log);
    port_.dc = &recording;
    struct Case {
        uint8_t flags;
        std::vector<std::string> last;
    };
    // Bounds (30, 30, 130, 60) grown by 2 give 28 28 132 62 for the highlight; the selection mark
    // ends one further, at 133 63. The last pen number is the colour: 255 is kRed from the port,
    // 16711680 is 0xFF0000, kBlue from slot 6.
    const Case cases[] = {
        {kDrawHighlight, {"SelectPen 0 3 255", "Rectangle 28 28 132 62"}},
        {kDrawSelectionMark, {"SelectPen 0 2 16711680", "Rectangle 28 28 133 63"}},
    };
    for (const Case& c : cases) {
        log.clear();
        SketchObject button = Object(30, 30, 130, 60, kGreen, c.flags);
        RenderButtonBody(&port_, &button, {.text = "Go", .runState = 0});
        const auto pen = std::find(log.begin(), log.end(), c.last[0]);
        ASSERT_NE(pen, log.end()) << c.last[0];
        // Searching from the pen onward proves that the rectangle comes after its pen was
        // selected; other calls may lie between them.
        const auto rect = std::find(pen, log.end(), c.last[1]);
        EXPECT_NE(rect, log.end()) << c.last[1];
        const int32_t labelX = 30 + gUIMetrics.buttonBoxWidth + gUIMetrics.buttonPadX + 1;
        const int32_t labelY = 30 + gUIMetrics.buttonFaceTop + gUIMetrics.buttonPadY - 1;
        const std::string text = "TextOut " + std::to_string(labelX) + " " + std::to_string(labelY) + " Go";
        EXPECT_NE(std::find(log.begin(), log.end(), text), log.end());
    }
    // The recording context dies with this function, so the port goes back to the fixture's image.
    port_.dc = dc_;
}

TEST_F(DrawTextTest, PicturesStretchTheirBitmapForm)
{
    // Four columns and two rows stretched over 80 by 40 pixels make each source pixel 20 by 20.
    const std::vector<uint8_t> dib = ColumnDib({kRed, kGreen, kBlue, kColorBlack}, 2);
    SketchObject picture = Object(40, 40, 120, 80, kColorBlack);
    RenderPictureBody(&port_, &picture, {.dib = dib, .metafile = {}});
    Save("picture");
    const ColorRef columns[] = {kRed, kGreen, kBlue, kColorBlack};
    for (int32_t i = 0; i < 4; ++i) {
        // Column i covers 40 + 20 * i up to 59 + 20 * i, so for i = 1 the probes at 61 and 78 sit
        // just inside both edges.
        EXPECT_EQ(At(40 + 20 * i + 1, 41), columns[i]) << i;
        EXPECT_EQ(At(40 + 20 * i + 18, 78), columns[i]) << i;
    }
    EXPECT_EQ(At(39, 60), kColorWhite);
    EXPECT_EQ(At(120, 60), kColorWhite);
    // Taking the image over sizes the picture from the bitmap.
    PictureRecord taken = {Object(40, 40, 120, 80, kColorBlack)};
    // Allocated with MemAlloc because the picture takes this block over and FreePicture releases
    // it at the end; the vector's own storage could not be handed on.
    auto* bitmap = static_cast<uint8_t*>(MemAlloc(dib.size(), 0));
    ASSERT_NE(bitmap, nullptr);
    std::memcpy(bitmap, dib.data(), dib.size());
    PictureImage image = {.metafile = nullptr, .metafileBytes = 0, .bitmap = bitmap,
                          .bitmapBytes = static_cast<uint32_t>(dib.size())};
    GetPictureBounds(&taken.object, &image);
    // A null pointer here shows that ownership has moved to the object, so the caller must not
    // free the block.
    EXPECT_EQ(image.bitmap, nullptr);
    // The left top corner stays and the size becomes the bitmap's: 40 + 4 = 44 and 40 + 2 = 42,
    // whatever the bounds were before.
    EXPECT_EQ(taken.object.bounds.right, 44);
    EXPECT_EQ(taken.object.bounds.bottom, 42);
    EXPECT_EQ(taken.data.naturalWidth, 4);
    EXPECT_EQ(taken.data.naturalHeight, 2);
    FreePicture(&taken.data.image);
}

TEST_F(DrawTextTest, PicturesWithoutABitmapShowACrossedBox)
{
    const uint8_t metafile[] = {1, 0, 0, 0};  // kept, never drawn here
    SketchObject picture = Object(40, 40, 100, 100, kColorBlack);
    RenderPictureBody(&port_, &picture, {.dib = {}, .metafile = metafile});
    PictureRecord selected = {Object(160, 40, 220, 100, kColorBlack)};
    RenderPictureSelection(&port_, &selected.object);
    Save("picture_empty");
    EXPECT_EQ(At(40, 60), kRed);   // the frame
    EXPECT_EQ(At(99, 60), kRed);
    // In the box 40 to 99 the falling diagonal meets column 60 at row 60 and the rising one at 99
    // - 20 = 79. Row 70 lies between them and stays white.
    EXPECT_EQ(At(60, 60), kRed);   // the diagonals
    EXPECT_EQ(At(60, 79), kRed);
    EXPECT_EQ(At(60, 70), kColorWhite);
    // The selection's frame: 5 pixels of the selection colour inside the bounds.
    EXPECT_EQ(At(160, 70), kBlue);
    // Columns 160 to 164 are the five of the frame; 165 inside and 159 outside must stay
    // untouched.
    EXPECT_EQ(At(164, 70), kBlue);
    EXPECT_EQ(At(165, 70), kColorWhite);
    EXPECT_EQ(At(159, 70), kColorWhite);
}

TEST_F(DrawTextTest, PictureObjectsDrawTheirImageWithHandlesAndScaled)
{
    const std::vector<uint8_t> dib = ColumnDib({kRed, kGreen}, 2);
    PictureRecord picture = {Object(10, 10, 50, 30, kColorBlack)};
    auto* bitmap = static_cast<uint8_t*>(MemAlloc(dib.size(), 0));
    ASSERT_NE(bitmap, nullptr);
    std::memcpy(bitmap, dib.data(), dib.size());
    // From here the object owns the block, until FreePicture below.
    picture.data.image = {.metafile = nullptr, .metafileBytes = 0, .bitmap = bitmap,
                          .bitmapBytes = static_cast<uint32_t>(dib.size())};
    RenderPictureSelection(&port_, &picture.object);
    // The image inside the selection frame, the handles over the frame's corners.
    EXPECT_EQ(At(20, 20), kRed);
    EXPECT_EQ(At(40, 20), kGreen);
    EXPECT_EQ(At(12, 20), kBlue);
    EXPECT_EQ(At(12, 12), kColorWhite);
    EXPECT_EQ(At(47, 27), kColorWhite);
    // Column 45 is still frame and column 47 already handle, which pins the handle's left edge at
    // this corner to within a pixel.
    EXPECT_EQ(At(45, 27), kBlue);
    // Printing at scale 2 with the page offset (40, 20): drawn at (100, 60, 180, 100).
    const double scale = gPrintScale;
    const IntPoint offset = gPrintOffset;
    // The offset is added before scaling: (10 + 40) * 2 = 100 and (10 + 20) * 2 = 60 for the top
    // left corner, (50 + 40) * 2 = 180 and (30 + 20) * 2 = 100 for the other.
    gPrintScale = 2;
    gPrintOffset = {40, 20};
    PictureDrawScaled(&port_, &picture.object);
    gPrintScale = scale;
    gPrintOffset = offset;
    Save("picture_object");
    EXPECT_EQ(At(101, 61), kRed);
    EXPECT_EQ(At(139, 99), kRed);
    // The image is now 80 pixels wide, so its two columns meet at 100 + 40 = 140.
    EXPECT_EQ(At(140, 61), kGreen);
    EXPECT_EQ(At(179, 99), kGreen);
    EXPECT_EQ(At(180, 80), kColorWhite);
    EXPECT_EQ(At(120, 100), kColorWhite);
    // Scaling applies to the drawing alone; bounds left scaled would move the object in the
    // document.
    EXPECT_TRUE(SameRect(picture.object.bounds, {10, 10, 50, 30}));
    FreePicture(&picture.data.image);
}

TEST_F(DrawTextTest, DimmedPicturesKeepPartOfTheBackground)
{
    // A single black pixel stretched over 40 by 40 makes an undimmed picture exactly 1600 black
    // pixels, so the count measures the dimming.
    const std::vector<uint8_t> dib = ColumnDib({kColorBlack}, 1);
    struct Case {
        uint8_t flags;
        int32_t weight;
        int32_t minBlack, maxBlack;  // of 1600 pixels
    };
    // The strong flag dims even at weight 0, whereas the plain flag takes its level from the
    // weight: 20 removes everything, and 5 gives a range centred on 1200, three quarters of 1600.
    const Case cases[] = {
        {0, 0, 1600, 1600},
        {kDrawDimStrong, 0, 600, 1000},  // level 10: about half
        {kDrawDimmed, 20, 0, 0},         // fully faded
        {kDrawDimmed, 5, 1000, 1400},
    };
    int16_t left = 10;
    for (const Case& c : cases) {
        RenderSetBlendWeight(c.weight);
        SketchObject picture = Object(left, 10, static_cast<int16_t>(left + 40), 50, kColorBlack, c.flags);
        RenderPictureBody(&port_, &picture, {.dib = dib, .metafile = {}});
        const int32_t black = CountOf(kColorBlack, left, 10, left + 40, 50);
        EXPECT_GE(black, c.minBlack) << int(c.flags) << " " << c.weight;
        EXPECT_LE(black, c.maxBlack) << int(c.flags) << " " << c.weight;
        left = static_cast<int16_t>(left + 60);
    }
    RenderSetBlendWeight(0);
    Save("picture_dim");
}

TEST_F(DrawTextTest, DimPatternsGrowWithTheLevel)
{
    const auto bits = [](int32_t level) {
        int32_t n = 0;
        for (uint8_t row : RenderDimPattern(level))
            n += std::popcount(row);
        // The number of set bits stands for how much of the picture the pattern takes away.
        return n;
    };
    EXPECT_EQ(bits(0), 0);
    int32_t last = 0;
    for (int32_t level = 1; level <= 20; ++level) {
        // Strictly greater, so two neighbouring levels may not share a pattern.
        EXPECT_GT(bits(level), last) << level;
        last = bits(level);
    }
    EXPECT_GE(last, 60);
    // Levels above 20 are held at 20.
    EXPECT_EQ(RenderDimPattern(25), RenderDimPattern(20));
}

TEST_F(DrawTextTest, TablesSelectedGetTwoFrames)
{
    // Tables carry their class part (here without cells) behind the record.
    struct TableRecord {
        SketchObject object;
        TableObject cells{};
    };
    TableRecord record = {Object(50, 50, 150, 120, kColorBlack)};
    SketchObject& table = record.object;
    RenderTableSelection(&port_, &table);
    Save("table");
    // With bounds 50 to 150, one frame lies 2 pixels outside (48 and 152) and the other inside (52
    // and 147); column 50 between them stays white.
    EXPECT_EQ(At(48, 80), kBlue);
    EXPECT_EQ(At(152, 80), kBlue);
    EXPECT_EQ(At(52, 80), kBlue);
    EXPECT_EQ(At(147, 80), kBlue);
    EXPECT_EQ(At(50, 80), kColorWhite);
    EXPECT_EQ(At(100, 80), kColorWhite);
    // The drawing may use another colour for the frames but has to leave the object's own as it
    // was.
    EXPECT_EQ(table.color, static_cast<int32_t>(kColorBlack));
}

}  // namespace
