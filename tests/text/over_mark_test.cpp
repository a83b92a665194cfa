/*
 * Checks the marks placed above a run, such as a bar, arrows or an arc: the height they add and
 * the strokes they draw. Markup is parsed and drawn at (100, 50) through the fake text layer, and
 * the recorded calls are compared with positions worked out from the fixed metrics. Those give 7
 * units of width to a character and an ascent of 10, and the mark's own sizes grow with k, the
 * text size divided by 13.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_fixture.h"

namespace {

using OverMarks = TextTest;

// Puts the mark straight into the style, so the height can be asked for without parsing or drawing
// a tree.
LayDrawContext MarkContext(int16_t mark, int16_t size = 26, int16_t slant = 0)
{
    LayDrawContext ctx = Context(100, 50);
    ctx.style.size = size;
    ctx.style.overMark = mark;
    ctx.style.slant = slant;
    return ctx;
}

TEST_F(OverMarks, HeightByMark)
{
    // Marks 0 and 1 add no height. Only the arc's formula uses the width: 40 * 0.2071 is 8.28, cut
    // to 8, which makes 11 in all.
    struct Case {
        int16_t mark;
        int32_t width, height;
    } cases[] = {
        {0, 40, 0}, {1, 40, 0}, {2, 40, 4},                     // k = 26 / 13 = 2
        {3, 40, 17}, {4, 40, 17}, {6, 40, 17},                  // 5k + 7
        {5, 40, 2 + 1 + 8},                                     // k + 1 + trunc(40 * 0.2071...)
    };
    for (const Case& c : cases) {
        LayDrawContext ctx = MarkContext(c.mark);
        EXPECT_EQ(LayOverMarkHeight(c.width, &ctx), c.height) << c.mark;
    }
}

// Keeps the calls in drawing order. A stroke is a move followed by a line, so it fills two
// entries.
std::vector<FakeTextCall> Strokes()
{
    std::vector<FakeTextCall> strokes;
    for (const FakeTextCall& call : gFakeText.calls)
        if (call.entry == "GdiMoveTo" || call.entry == "GdiLineTo")
            strokes.push_back(call);
    return strokes;
}

TEST_F(OverMarks, BarAndArrowsAreDrawnAboveTheRun)
{
    // "abcd" at size 26: ascent 10 + bar height 4; the bar at top + 1 = 50 - 14 + 1.
    Tree tree = ParseTree("<SO2#1A<T4xabcd>>");
    LayDrawContext ctx = Context(100, 50);
    LayNodeDraw(tree.get(), &ctx);
    EXPECT_EQ(tree->ascent, 14);
    std::vector<FakeTextCall> strokes = Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].x, 100);
    EXPECT_EQ(strokes[0].y, 37);
    EXPECT_EQ(strokes[1].x, 128);  // right = 100 + 28 - 1, its end pixel drawn too
    // The thick pen is selected for the mark, and then a pen of width 1 is selected after it.
    std::vector<FakeTextCall> pens = FakeTextCallsOf("GdiSelectPen");
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[0].a, 3);  // t = k + 1
    EXPECT_EQ(pens[1].a, 1);

    // Clears the bar's calls, so the counts below belong to the arrow alone.
    FakeTextReset();
    Tree arrow = ParseTree("<SO4#1A<T4xabcd>>");
    LayNodeDraw(arrow.get(), &ctx);
    strokes = Strokes();
    ASSERT_EQ(strokes.size(), 10u);  // the line and two strokes at each end
    // The top is 50 - 27 = 23 and the line lies at 23 + 1 + 9 - 1 = 32. The right head therefore
    // starts at (121, 26) and runs to x = 127, the end of the line.
    int32_t top = 50 - (10 + 17);
    int32_t y = top + 1 + 9 - 1;     // 3t - t / 2 with t = 3
    EXPECT_EQ(strokes[0].y, y);
    EXPECT_EQ(strokes[2].x, 127 - 6);  // the right head starts 2t back
    EXPECT_EQ(strokes[2].y, y - 6);
    EXPECT_EQ(strokes[3].x, 127);
    EXPECT_EQ(strokes[6].x, 100 + 6);  // the left head
    EXPECT_EQ(strokes[7].x, 100);
}

TEST_F(OverMarks, ArcIsCentredOverTheRun)
{
    Tree tree = ParseTree("<SO5#1A<T4xabcd>>");
    LayDrawContext ctx = Context(100, 50);
    LayNodeDraw(tree.get(), &ctx);
    std::vector<FakeTextCall> arcs = FakeTextCallsOf("GdiDrawArcSymbol");
    ASSERT_EQ(arcs.size(), 1u);
    // A quarter arc over a chord w belongs to a circle of diameter w times the square root of 2.
    // For 28 that is 39.6, cut to 39. The box is centred on the run, so its left edge is 100 + 14
    // - 19 = 95.
    int32_t e = 39;  // trunc(28 * 1.4142...)
    EXPECT_EQ(arcs[0].rect.left, 100 + 14 - e / 2);
    EXPECT_EQ(arcs[0].rect.right - arcs[0].rect.left, e);
    EXPECT_EQ(arcs[0].rect.top, 50 - tree->ascent);
}

TEST_F(OverMarks, NoMarkDrawsLikeNoneAtAll)
{
    for (const char* markup : {"<SO1<T2xab>>", "<SO0<T2xab>>"}) {
        // Each markup starts with no recorded calls, so strokes from one cannot be counted for the
        // other.
        FakeTextReset();
        Tree marked = ParseTree(markup);
        LayDrawContext ctx = Context(100, 50);
        LayNodeDraw(marked.get(), &ctx);
        // The ascent is that of the bare text, so an absent mark reserves no space either.
        EXPECT_EQ(marked->ascent, 10);
        EXPECT_TRUE(Strokes().empty());
        EXPECT_TRUE(FakeTextCallsOf("GdiSelectPen").empty());
    }
}

TEST_F(OverMarks, ItalicMovesTheMarkRight)
{
    Tree tree = ParseTree("<SO2S2#1A<T4xabcd>>");
    LayDrawContext ctx = Context(100, 50);
    LayNodeDraw(tree.get(), &ctx);
    std::vector<FakeTextCall> strokes = Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    // The shift is a whole-number division of the ascent including the mark, 14 / 9 = 1, so the
    // bar starts at 101 and not at 100.
    EXPECT_EQ(strokes[0].x, 101);  // ascent 14 / 9
}

}  // namespace
