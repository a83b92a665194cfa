// The text services on the installed test fonts: font nesting on a recording
// context, fitting, symbols and captions, and layout trees parsed from markup,
// laid out and drawn on an image whose ink must lie in the boxes the layout
// measured (each image is written as a PNG into the build folder).
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

#include "core/model/object.h"
#include "core/model/ui_metrics.h"
#include "core/text/font_lookup.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "platform/qt/code_page.h"
#include "platform/qt/draw_style.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/symbol_font.h"
#include "platform/qt/text_draw.h"
#include "image_ink.h"
#include "loose_detail.h"

namespace {

// Drives the text functions and the layout engine through a LayDrawContext, which carries a port,
// a style and an origin whose y is the baseline. The fixture builds the font table and a white
// image for each test; tests that check exact calls put a recording context in the port instead
// and read its log. Tree tests parse markup, lay it out, place the baseline from the measured
// ascent, draw, and then scan the image for ink. Expected sizes hold only with the named fonts
// installed.
struct TreeFree {
    // The parser hands back a raw tree. With this deleter a unique_ptr frees it even when a failed
    // ASSERT leaves the loop early.
    void operator()(LayoutNode* node) const { LayNodeFree(node); }
};

class TextDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table comes first, because choosing the startup fonts and finding a font by name
        // both depend on it.
        ASSERT_TRUE(BuildFontTable());
        ChooseStartupFonts();
        dc_ = WhiteImage(kWidth, kHeight);
        ASSERT_NE(dc_, nullptr);
        port_.dc = dc_;
        port_.highlightColor = 0x0000FF;
        port_.contrastColor = kColorBlack;
    }
    void TearDown() override
    {
        QtDcFree(dc_);
        FontTableTerm();
    }

    // Gives a context with a zeroed style apart from font and size. It points at the fixture's
    // port, so it must not outlive the test.
    LayDrawContext Context(const char* face, int16_t size, int16_t x, int16_t y)
    {
        LayDrawContext ctx{.port = &port_, .style = {}, .x = x, .y = y};
        ctx.style.font = static_cast<int16_t>(FindFontByName(face));
        ctx.style.size = size;
        // Reports a missing test font here, with its name, rather than leaving only puzzling
        // measurements further on.
        EXPECT_GT(ctx.style.font, 1) << face;
        return ctx;
    }

    void Save(const char* name) { QtDcSavePng(dc_, (std::string("text_") + name + ".png").c_str()); }

    static constexpr int32_t kWidth = 420;
    static constexpr int32_t kHeight = 400;
    Dc* dc_ = nullptr;
    GraphicsPort port_{};
};

TEST_F(TextDrawTest, NestedFontUseSelectsEachStyleOnceAndRestoresTheFirstFont)
{
    std::vector<std::string> log;
    Dc recording = DcRecordingMake(&log);
    const DcFont before = recording.state.font;
    GraphicsPort port{};
    port.dc = &recording;
    LayDrawContext ctx{.port = &port, .style = {}, .x = 0, .y = 0};
    ctx.style.font = 1;
    ctx.style.size = 12;
    // The first selection sets the size 12 font, the repeat inside the inner level sets nothing,
    // and the change to weight 2 sets a bold one. Ending the inner level leaves the bold font in
    // place; only GdiEndText brings back the first font and the pen.
    GdiBeginText(&ctx);
    GdiSelectStyle(&ctx);
    GdiBeginContextFont(&ctx);
    GdiSelectStyle(&ctx);  // the same style: no new font
    GdiSelectPen(&ctx, 3, 2);
    ctx.style.weight = 2;
    GdiSelectStyle(&ctx);
    GdiEndContextFont(&ctx);
    EXPECT_EQ(recording.state.font.weight, 700);  // still inside the outer level
    GdiEndText(&ctx);
    EXPECT_EQ(recording.state.font, before);
    EXPECT_EQ(recording.state.pen, DcDefaultState().pen);
    // A match of rfind at position 0 means the entry starts with SelectFont, so pen calls in the
    // log are not counted.
    const auto fonts = std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("SelectFont", 0) == 0; });
    EXPECT_EQ(fonts, 3);  // two styles and the restore
    // Size 12 is logged as height -12, and the zeroed weight as 400.
    EXPECT_EQ(log.front(), "SelectFont -12 400 0");
}

TEST_F(TextDrawTest, FittingCountsCharactersMoreThanHalfVisible)
{
    // A fixed-pitch font gives each character the same advance, so the positions below can be
    // written as multiples of it.
    LayDrawContext ctx = Context("Liberation Mono", 20, 0, 0);
    GdiSelectStyle(&ctx);
    int32_t advance = 0;
    GdiTextWidth(&ctx, "a", 1, &advance);
    ASSERT_GT(advance, 4);
    const std::string text(300, 'm');
    struct Case {
        int32_t x;
        int32_t count;
        bool cut;
    };
    // With an advance of 12, x = 6 shows just half of the first character, which is not counted,
    // and x = 7 counts it. The flag is set when the next character is left out at x. Past the end
    // of the text all 300 count and nothing is cut.
    const Case cases[] = {
        {0, 0, true},
        {advance / 2, 0, true},           // half of the first: cut
        {advance / 2 + 1, 1, false},      // more than half
        {3 * advance, 3, true},           // exactly three, the fourth not begun
        {250 * advance + advance - 1, 251, false},
        {400 * advance, 300, false},
    };
    for (const Case& c : cases) {
        bool cut = false;
        EXPECT_EQ(GdiFitText(text.data(), static_cast<int32_t>(text.size()), &ctx, c.x, &cut), c.count) << c.x;
        EXPECT_EQ(cut, c.cut) << c.x;
    }
    // The whole run must measure exactly 300 advances; rounding that built up along it would shift
    // the counts tested above.
    int32_t width = 0;
    GdiTextWidth(&ctx, text.data(), 300, &width);
    EXPECT_EQ(width, 300 * advance);
}

TEST_F(TextDrawTest, MetricsOfTheTestFontsAreTheirOwn)
{
    LayDrawContext ctx = Context("Liberation Sans", 20, 0, 0);
    GdiSelectStyle(&ctx);
    int32_t ascent = 0, descent = 0, leading = 0;
    GdiTextMetrics(&ctx, &ascent, &descent, &leading);
    // At size 20 the ascent is 0.905 * 20 = 18.1 and the descent 0.212 * 20 = 4.24. The tolerance
    // of 1 leaves room for rounding to whole pixels.
    EXPECT_NEAR(ascent, 18.1, 1.0);  // 0.905 em
    EXPECT_NEAR(descent, 4.24, 1.0);  // 0.212 em
    // The leading is what the font's height exceeds its size by: 18 + 4 - 20 would give 2.
    EXPECT_EQ(leading, ascent + descent - 20);
}

TEST_F(TextDrawTest, SymbolWidths)
{
    LayDrawContext ctx = Context("DejaVu Sans", 16, 0, 0);
    GdiSelectStyle(&ctx);
    int32_t question = 0;
    GdiTextWidth(&ctx, "?", 1, &question);
    EXPECT_EQ(GdiSymbolWidth(&ctx, kSymbolParallel, 16), 14);
    EXPECT_EQ(GdiSymbolWidth(&ctx, kSymbolCircle, 16), 16);
    EXPECT_EQ(GdiSymbolWidth(&ctx, kSymbolTriangle, 16), 16);
    // Codes without a character, whether beyond one byte like 300 or unassigned like 255, take the
    // width of a question mark.
    EXPECT_EQ(GdiSymbolWidth(&ctx, 300, 16), question);
    EXPECT_EQ(GdiSymbolWidth(&ctx, 255, 16), question);
    EXPECT_GT(GdiSymbolWidth(&ctx, 0x70, 16), 0);  // pi
}

TEST_F(TextDrawTest, SymbolCodesAreUnicodeCharacters)
{
    struct Case {
        int32_t code;
        char16_t c;
    };
    // A result of 0 means that the code has no character.
    const Case cases[] = {{0x70, 0x03C0}, {0x71, 0x03B8}, {0xB0, 0x00B0}, {0xD7, 0x22C5}, {0xA5, 0x221E},
                          {0x28, '('},    {0xE6, 0x239B}, {0xFE, 0x23AD}, {0x41, 0x0391}, {0x7F, 0},
                          {0x90, 0},      {0xFF, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SymbolUnicode(c.code), c.c) << c.code;
}

TEST_F(TextDrawTest, CodePageRoundTrip)
{
    std::string all;
    // Starts at 1 to leave out the zero byte, so code c stands at index c - 1 in the converted
    // text.
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    const QString text = CodePageToQString(all);
    EXPECT_EQ(text.at(0x80 - 1), QChar(0x20AC));
    EXPECT_EQ(text.at(0x99 - 1), QChar(0x2122));
    EXPECT_EQ(text.at(0xE9 - 1), QChar(0x00E9));
    // All 255 codes must survive the trip, including those to which the code page assigns no
    // printable character.
    EXPECT_EQ(CodePageFromQString(text), all);
    // A character outside the code page, here pi, becomes a question mark.
    EXPECT_EQ(CodePageFromQString(QString(QChar(0x03C0))), "?");
}

TEST_F(TextDrawTest, CaretLeansForItalicText)
{
    struct Case {
        int16_t slant;
        IntPoint top, bottom, wantTop, wantBottom;
    };
    // With slant 2 the 20-pixel caret leans 4 pixels in all: its top moves from 10 to 12 and its
    // bottom to 8. With slant 1 it stays upright, one pixel further left.
    const Case cases[] = {
        {2, {10, 0}, {10, 20}, {12, 0}, {8, 20}},
        {1, {10, 0}, {10, 20}, {9, 0}, {9, 20}},
    };
    for (const Case& c : cases) {
        TextStyle style{};
        style.slant = c.slant;
        IntPoint top = c.top, bottom = c.bottom;
        GdiCaretSlant(&top, &bottom, style);
        EXPECT_EQ(top.x, c.wantTop.x);
        EXPECT_EQ(bottom.x, c.wantBottom.x);
    }
}

// Layout trees on the test fonts: the ink of each lies within the extent the
// layout engine measured with these same services, and reaches near its ends.
TEST_F(TextDrawTest, LaidOutTreesDrawWithinTheirMeasuredBoxes)
{
    struct Case {
        const char* markup;
        const char* face;
        int16_t size;
        int32_t spill;  // ink allowed left and right of the box
    };
    const Case cases[] = {
        {"<TDxHello, world!>", "Liberation Sans", 24, 0},
        {"<H<T4xArea><SW2<T3x = >><SS2<T4x12.5>>>", "Liberation Serif", 22, 0},
        {"<VL<T6xLine 1><T9xLonger HH>>", "Liberation Mono", 18, 0},
        {"<SS2<T6xItalic>>", "DejaVu Sans", 24, 0},
        {"<SO2<T3xABC>>", "DejaVu Sans", 24, 1},  // the bar's round ends: half its 2-pixel pen
    };
    // Trees are stacked down the image. The 12-pixel gap is wider than the 4-pixel margin of the
    // scan below, so a tree's scan does not pick up the ink of the one above.
    int32_t lineTop = 10;
    for (const Case& c : cases) {
        LayoutNode* parsed = nullptr;
        ASSERT_LE(LayParseTemplate(&parsed, c.markup, nullptr), 1) << c.markup;
        std::unique_ptr<LayoutNode, TreeFree> tree(parsed);
        LayDrawContext ctx = Context(c.face, c.size, 20, 0);
        // Layout must run before y is known, because it supplies the ascent. With lineTop 10 and
        // an ascent of 20 the baseline goes to 30, which puts the top of the box at lineTop.
        LayNodeLayout(tree.get(), &ctx);
        ctx.y = static_cast<int16_t>(lineTop + tree->ascent);
        LayNodeDraw(tree.get(), &ctx);
        const int32_t left = ctx.x, top = ctx.y - tree->ascent;
        // The overhang belongs to the box, since slanted ink may reach past the advance width.
        const int32_t right = ctx.x + tree->width + tree->overhang, bottom = ctx.y + tree->descent;
        // One scan covers the box, the other the full image width with a margin above and below.
        // Equal bounds in both mean that no ink fell outside the box.
        const Ink inside = InkIn(dc_, left - c.spill, top, right + c.spill, bottom);
        const Ink around = InkIn(dc_, 0, top - 4, kWidth, bottom + 4);
        ASSERT_FALSE(inside.Empty()) << c.markup;
        EXPECT_EQ(around.left, inside.left) << c.markup;
        EXPECT_EQ(around.right, inside.right) << c.markup;
        EXPECT_EQ(around.top, inside.top) << c.markup;
        EXPECT_EQ(around.bottom, inside.bottom) << c.markup;
        // The box must also not be much too large: the ink starts within 3 pixels of its left side
        // and ends within 4 of its right.
        EXPECT_LE(inside.left + c.spill - left, 3) << c.markup;
        EXPECT_LE(right - inside.right, 4) << c.markup;
        lineTop = bottom + 12;
    }
    Save("layout");
}

// The math classes drawn with the real text layer: each tree's ink lies in the
// box the layout measured (brackets, bars and the radical sign may reach one
// pixel past the sides with their pens).
TEST_F(TextDrawTest, MathTreesDrawWithinTheirMeasuredBoxes)
{
    const char* const cases[] = {
        "</<T1x1><T1x2>>",
        "<R<T3xa+b>>",
        "<+<T1xx><T1x2>>",
        "<-<T1xx><T1x1>>",
        "<(</<T1xa><T1xb>>>",
        "<|<T1xx>>",
        "<H<T3xy =><R</<+<T1xx><T1x2>><T1x3>>>>",
    };
    // Must be set before layout, which measures with these values.
    gUIMetrics = kScreenUIMetrics;  // the fraction bar's thickness and gaps
    int32_t lineTop = 8;
    for (const char* markup : cases) {
        LayoutNode* parsed = nullptr;
        ASSERT_LE(LayParseTemplate(&parsed, markup, nullptr), 1) << markup;
        std::unique_ptr<LayoutNode, TreeFree> tree(parsed);
        LayDrawContext ctx = Context("Liberation Serif", 20, 20, 0);
        LayNodeLayout(tree.get(), &ctx);
        ctx.y = static_cast<int16_t>(lineTop + tree->ascent);
        LayNodeDraw(tree.get(), &ctx);
        const int32_t left = ctx.x, top = ctx.y - tree->ascent;
        const int32_t right = ctx.x + tree->width + tree->overhang, bottom = ctx.y + tree->descent;
        const Ink inside = InkIn(dc_, left - 1, top - 1, right + 1, bottom + 1);
        const Ink around = InkIn(dc_, 0, top - 6, kWidth, bottom + 6);
        ASSERT_FALSE(inside.Empty()) << markup;
        EXPECT_EQ(around.left, inside.left) << markup;
        EXPECT_EQ(around.right, inside.right) << markup;
        EXPECT_EQ(around.top, inside.top) << markup;
        EXPECT_EQ(around.bottom, inside.bottom) << markup;
        // Compares pointers, not text, which works because the loop variable is copied from this
        // same array. The scan takes the single row at the baseline, where only the bar has ink.
        if (markup == cases[0]) {  // the bar on the baseline, inset by entry 1 at both ends
            const Ink bar = InkIn(dc_, left, ctx.y, right, ctx.y + 1);
            EXPECT_EQ(bar.left, left + gUIMetrics.fractionSideMargin);
            EXPECT_EQ(bar.right, right - gUIMetrics.fractionSideMargin);
        }
        lineTop = bottom + 8;
    }
    Save("math");
}

TEST_F(TextDrawTest, DrawnSymbolsStayInTheirSquare)
{
    const int32_t codes[] = {kSymbolCircle, kSymbolParallel, kSymbolTriangle, 0x70, 0xA5, 300};
    int16_t x = 20;
    for (int32_t code : codes) {
        LayDrawContext ctx = Context("DejaVu Sans", 32, x, 80);
        GdiBeginText(&ctx);
        GdiSelectStyle(&ctx);
        const int32_t width = GdiSymbolWidth(&ctx, code, 32);
        GdiDrawSymbol(&ctx, code, 32);
        GdiEndText(&ctx);
        // The scan ends 4 pixels past the symbol and the next one starts 20 past it, so neighbours
        // stay out of each other's scans.
        const Ink ink = InkIn(dc_, x - 2, 30, x + width + 4, 100);
        ASSERT_FALSE(ink.Empty()) << code;
        EXPECT_GE(ink.left, x) << code;
        EXPECT_LE(ink.right, x + width + 1) << code;
        // Size 32 above the baseline at 80 gives the rows 48 to 80. Characters such as pi are not
        // held to this, as they follow their font's ascent and descent.
        if (code >= kSymbolCircle && code <= kSymbolTriangle) {
            EXPECT_GE(ink.top, 80 - 32) << code;
            EXPECT_LE(ink.bottom, 80) << code;
        }
        x = static_cast<int16_t>(x + width + 20);
    }
    EXPECT_EQ(dc_->state.pen, DcDefaultState().pen);
    Save("symbols");
}

TEST_F(TextDrawTest, StyleColourDimsWithTheDimmedObject)
{
    TextStyle style{};
    EXPECT_EQ(GdiStyleColor(style), kColorBlack);
    StyleColorFromRGB(0x000000, &style);
    SketchObject object = LooseObject();
    // GdiStyleColor receives only the style, so the dimmed object reaches it through this global.
    // The pointer is to a local and is cleared before the checks; the blend weight is put back
    // too.
    gDimObject = &object;
    const int32_t weight = gBlendWeight;
    gBlendWeight = 10;
    const ColorRef dimmed = GdiStyleColor(style);
    gDimObject = nullptr;
    gBlendWeight = weight;
    EXPECT_NE(dimmed, kColorBlack);
    // Black faded towards a neutral background stays grey, with equal channels.
    EXPECT_EQ(ColorRed(dimmed), ColorGreen(dimmed));
}

}  // namespace

namespace {

// The arc over text, as the recording context logs it.
TEST_F(TextDrawTest, TheArcOverTextRunsBetweenItsEnds)
{
    std::vector<std::string> log;
    Dc recording = DcRecordingMake(&log);
    GraphicsPort port{};
    port.dc = &recording;
    LayDrawContext ctx{.port = &port, .style = {}, .x = 0, .y = 0};
    const IntRect square = {0, 0, 40, 40};
    GdiDrawArcSymbol(&ctx, square);
    // The first four numbers are the circle's box, the last four the start (35, 5) and the end (5,
    // 5), each 5 pixels in from the sides. Comparing the whole log also shows that no other call
    // is recorded.
    const std::vector<std::string> expected = {
        "Arc 0 0 40 40 35 5 5 5",  // its top
    };
    EXPECT_EQ(log, expected);
}

TEST_F(TextDrawTest, SymbolPairsInTheMathSymbolFont)
{
    LayDrawContext ctx = Context("Liberation Sans", 20, 40, 60);
    int32_t first = 0, second = 0, ascent = 0, descent = 0;
    GdiSymbolFontMetrics(&ctx, 0xE6, 0xE8, 30, &first, &second, &ascent, &descent);  // upper and lower hook
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_GT(ascent, 15);
    EXPECT_GT(descent, 0);
    // Measures again for pi and theta, since the checks on the drawing need their widths and
    // descent, not those of the hooks.
    GdiSymbolFontMetrics(&ctx, 0x70, 0x71, 30, &first, &second, &ascent, &descent);
    // The last argument is the second symbol's distance from x, so first + 6 leaves a gap of 6
    // pixels between the two.
    GdiDrawSymbolPair(&ctx, 0x70, 0x71, 30, first + 6);  // pi, theta on the baseline at y 60
    const Ink ink = InkIn(dc_, 0, 0, kWidth, kHeight);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 40);
    EXPECT_LE(ink.right, 40 + first + 6 + second + 1);
    EXPECT_LT(ink.top, 60);
    EXPECT_LE(ink.bottom, 60 + descent);
    // Scans 4 of the gap's 6 columns, leaving one on each side for soft edges.
    EXPECT_TRUE(InkIn(dc_, 40 + first + 1, 0, 40 + first + 5, kHeight).Empty());  // the gap
    EXPECT_EQ(dc_->state.bkMode, DcDefaultState().bkMode);
    Save("symbol_pair");
}

// Printing maps logical units to more device pixels: the text grows with them.
TEST_F(TextDrawTest, TextFollowsTheMappingScale)
{
    LayDrawContext ctx = Context("Liberation Sans", 16, 10, 30);
    GdiBeginText(&ctx);
    GdiSelectStyle(&ctx);
    GdiDrawTextAt(&ctx, "Hx", 2, 12, 0);
    const Ink plain = InkIn(dc_, 0, 0, 100, kHeight);
    // The scale changes after the font was selected and without selecting it again, so drawing
    // itself must take up the new mapping. One logical unit now covers three device pixels each
    // way.
    DcSetMapMode(dc_, kMapAnisotropic);
    DcSetWindowExt(dc_, {1, 1});
    DcSetViewportExt(dc_, {3, 3});
    // Moves the second text clear of the first: the plain scan stops at column 100 and the scaled
    // one begins at 150.
    ctx.x = 70;  // device x 210
    GdiDrawTextAt(&ctx, "Hx", 2, 12, 0);
    GdiEndText(&ctx);
    const Ink scaled = InkIn(dc_, 150, 0, kWidth, kHeight);
    Save("scaled");
    ASSERT_FALSE(plain.Empty());
    ASSERT_FALSE(scaled.Empty());
    // The tolerance covers the rounding of glyph edges, which does not grow exactly threefold.
    EXPECT_NEAR(scaled.bottom - scaled.top, 3.0 * (plain.bottom - plain.top), 4.0);
    EXPECT_NEAR(scaled.left, 210, 4);
}

}  // namespace
