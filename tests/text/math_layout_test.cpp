// Brackets, bars, radicals, fractions, scripts, symbols and choices: their
// measures against the fake's fixed metrics (advance 7, ascent 10, descent 3,
// symbol glyphs 8 wide), drawing calls, positions, plain text and editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/ui_metrics.h"
#include "core/text/layout_delim.h"
#include "core/text/layout_script.h"
#include "core/text/layout_symbol.h"
#include "fail_heap.h"
#include "text_fixture.h"

namespace {

using MathLayout = TextTest;

// Counts children from 0 by following the sibling links. An index past the last child gives null,
// because the pointer is tested before the index.
LayoutNode* Child(LayoutNode* node, int index)
{
    LayoutNode* c = node->firstChild;
    while (c && index-- > 0)
        c = c->nextSibling;
    return c;
}

// Parses and lays out in one step, so that a test can read finished widths and positions. The tree
// that is returned owns its nodes.
Tree Laid(const std::string& markup, int16_t size = 0)
{
    Tree tree = ParseTree(markup);
    // An EXPECT is used because the fatal ASSERT forms need a function returning void.
    EXPECT_NE(tree, nullptr) << markup;
    LayDrawContext ctx = Context();
    ctx.style.size = size;
    LayNodeLayout(tree.get(), &ctx);
    return tree;
}

// A node of the class over parts whose extents are set by hand, measured once.
struct Built {
    // Owns the whole node; the pointers in parts only borrow its children and are valid as long as
    // this handle lives.
    Tree node;
    std::vector<LayoutNode*> parts;
};

// Tests the arithmetic of one class apart from fonts and text: the parts are empty nodes with
// chosen extents, added in the order in which the class expects its children.
Built Measured(int32_t classId, std::vector<std::pair<int32_t, int32_t>> extents, int32_t width = 20)
{
    Built b{Tree(LayNodeNew(classId, nullptr, 0)), {}};
    for (auto [ascent, descent] : extents) {
        LayoutNode* part = LayNodeNew(kLayEmpty, b.node.get(), 0);
        part->width = width;
        part->ascent = part->textHeight = ascent;
        part->descent = descent;
        b.parts.push_back(part);
    }
    LayDrawContext ctx = Context();
    // Calls the class's own measure step directly rather than a full layout, so that the sizes set
    // by hand are what it works from.
    LayClassOf(b.node.get()).measure(b.node.get(), &ctx);
    return b;
}

TEST_F(MathLayout, DrawnThicknessFollowsTheContentHeight)
{
    // A content of 13 pixels would give 53 / 80 = 0 and is raised to 1, so a thin rule never
    // disappears. At 200 pixels the result is 240 / 80 = 3.
    struct Case {
        int32_t ascent, descent, t;
    };
    // (h + 40) / 80, at least 1: 79 and 80 pixels still give 1, 120 gives 2.
    const Case cases[] = {{10, 3, 1}, {70, 9, 1}, {70, 10, 1}, {100, 20, 2}, {150, 50, 3}};
    for (const Case& c : cases) {
        Built b = Measured(kLayBars, {{c.ascent, c.descent}});
        EXPECT_EQ(LayPart<LayDelimPart>(b.node.get())->depth, c.t) << c.ascent + c.descent;
    }
}

TEST_F(MathLayout, BarsAndRadicalMeasure)
{
    Built bars = Measured(kLayBars, {{10, 3}});
    const LayDelimPart& bp = *LayPart<LayDelimPart>(bars.node.get());
    // With t = 1 the bars are 13 + 2 = 15 high. Each side takes a gap of 2, a bar of 1 and another
    // gap of 2, which puts the content at 5 and adds 10 to the width. Ascent and descent grow by
    // 2, one pixel more than the bars reach.
    EXPECT_EQ(bp.height, 15);
    EXPECT_EQ(bp.barWidth, 1);
    EXPECT_EQ(bars.node->width, 20 + 10);
    EXPECT_EQ(bars.node->ascent, 12);
    EXPECT_EQ(bars.node->descent, 5);
    EXPECT_EQ(bars.parts[0]->x, 5);

    Built root = Measured(kLayRadical, {{10, 3}});
    const LayDelimPart& rp = *LayPart<LayDelimPart>(root.node.get());
    EXPECT_EQ(rp.rule, 1);
    EXPECT_EQ(rp.glyphWidth, 7);
    EXPECT_EQ(rp.height, 15);
    // The sign takes 7 pixels and the content begins 2 further on, at 9; another 2 follow on its
    // right. Only the ascent grows, by 3, to make room for the rule above.
    EXPECT_EQ(root.node->width, 20 + 9 + 2);
    EXPECT_EQ(root.parts[0]->x, 9);
    EXPECT_EQ(root.node->ascent, 13);
    EXPECT_EQ(root.node->descent, 3);
    // The empty content has no characters, so what remains are the two stops of the node itself,
    // one before and one after its content.
    EXPECT_EQ(root.node->charCount, 2);
}

TEST_F(MathLayout, BracketGlyphsPlainOrStretched)
{
    Tree plain = Laid("<(<T'a+b'>>");
    const LayDelimPart& pp = *LayPart<LayDelimPart>(plain.get());
    // One line of text is low enough for ordinary glyphs of 8 pixels, so the content starts at 8
    // and the width is 21 + 16. The count of 5 is three characters and two stops.
    EXPECT_EQ(pp.mode, kDelimPlain);
    EXPECT_EQ(plain->width, 21 + 16);
    EXPECT_EQ(plain->ascent, 10);
    EXPECT_EQ(plain->descent, 3);
    EXPECT_EQ(plain->firstChild->x, 8);
    EXPECT_EQ(plain->charCount, 5);

    // Around a fraction of two one-letter runs: content 14 + 4 above, 13 + 3
    // below... the fake's stretched font of size h has ascent h - h / 4 + 2 and
    // descent h / 4, 2 pixels more than the content: ascent +1, descent +1.
    Tree frac = Laid("<[</<T1x1><T1x2>>>");
    LayoutNode* f = frac->firstChild;
    const LayDelimPart& fp = *LayPart<LayDelimPart>(frac.get());
    // Taken from the laid-out fraction, so the expectations below follow its height instead of
    // repeating its numbers.
    int32_t h = f->ascent + f->descent;
    EXPECT_EQ(fp.mode, kDelimStretched);
    EXPECT_EQ(fp.glyphWidth, h / 2);
    EXPECT_EQ(frac->ascent, f->ascent + 1);
    EXPECT_EQ(frac->descent, f->descent + 1);
    // The halving is done per glyph, so for an odd height both glyphs together are one pixel
    // narrower than h.
    EXPECT_EQ(frac->width, f->width + 2 * (h / 2));
}

TEST_F(MathLayout, FractionMetrics)
{
    // 12 pixels: bar 1, margin 2, width = widest part + 8.
    Tree small = Laid("</<T3xabc><T1xd>>", 12);
    const LayFractionPart& sp = *LayPart<LayFractionPart>(small.get());
    EXPECT_EQ(sp.barThickness, 1);
    EXPECT_EQ(sp.sideMargin, 2);
    // Three characters of 7 pixels make the numerator the widest part, giving 29 in all.
    EXPECT_EQ(small->width, 21 + 8);
    EXPECT_EQ(small->ascent, 3 + 0 + 10 + 3);
    EXPECT_EQ(small->descent, 3 + 1 + 10 + 3);
    // Four characters and three stops: before the numerator, between the parts and after the
    // denominator.
    EXPECT_EQ(small->charCount, 4 + 3);
    // The narrower part is centred, here at 22 / 2 = 11.
    EXPECT_EQ(Child(small.get(), 1)->x, (29 - 7) / 2);

    // 36 pixels: bar 3; the numerator's bottom 4 above the baseline, the
    // denominator's top 5 below it.
    Tree large = Laid("</<T1x1><T1x2>>", 36);
    LayoutNode* num = Child(large.get(), 0);
    LayoutNode* den = Child(large.get(), 1);
    EXPECT_EQ(LayPart<LayFractionPart>(large.get())->barThickness, 3);
    // Offsets grow downwards from the node's baseline, so a part's bottom is y + descent and its
    // top y - ascent. With a descent of 3 the numerator's own baseline lies at -7.
    EXPECT_EQ(num->y + num->descent, -4);
    EXPECT_EQ(den->y - den->ascent, 5);
}

TEST_F(MathLayout, ScriptRaise)
{
    // The superscript reaches 16 + 7 = 23, above the base's 20, and its bottom stays within the
    // base's 5. The lowered subscript reaches 4 + 5 = 9 below the line, while the base still sets
    // the ascent of 20.
    struct Case {
        int32_t classId, raise, ascent, descent;
    };
    // Base 20 / 5, script 16 / 4: the superscript's r goes 4 then 7; the
    // subscript's 4, -1, then 15 * 3 / 4 - 16 = -5.
    const Case cases[] = {{kLaySuperscript, 7, 23, 5}, {kLaySubscript, -5, 20, 9}};
    for (const Case& c : cases) {
        Built b = Measured(c.classId, {{20, 5}, {16, 4}});
        // The sign flips because a raise counts upwards and y counts downwards.
        EXPECT_EQ(b.parts[1]->y, -c.raise) << c.classId;
        EXPECT_EQ(b.parts[1]->x, 20);
        EXPECT_EQ(b.node->ascent, c.ascent);
        EXPECT_EQ(b.node->descent, c.descent);
        EXPECT_EQ(b.node->width, 40);
        EXPECT_EQ(b.node->charCount, 2);
    }
}

TEST_F(MathLayout, ScriptIsDrawnOneLevelSmaller)
{
    Tree tree = Laid("<+<T1xx><T1x2>>");
    // Layout has already left calls in the record; clearing it here keeps only those made by
    // drawing.
    gFakeText.calls.clear();
    LayDrawContext ctx = Context(5, 40);
    LayNodeDraw(tree.get(), &ctx);
    auto runs = FakeTextCallsOf("GdiDrawTextAt");
    ASSERT_EQ(runs.size(), 2u);
    // The base keeps level 0 and the script gets 1. The smaller level must be set for the script's
    // run alone, and the script starts right after the one character of the base, 7 pixels on.
    EXPECT_EQ(runs[0].style.level, 0);
    EXPECT_EQ(runs[1].style.level, 1);
    EXPECT_EQ(runs[1].x, 5 + 7);
    EXPECT_EQ(runs[1].y, 40 + Child(tree.get(), 1)->y);
}

TEST_F(MathLayout, DrawingCalls)
{
    LayDrawContext ctx = Context(10, 50);
    Tree parens = Laid("<(<T1xa>>");
    gFakeText.calls.clear();
    LayNodeDraw(parens.get(), &ctx);
    auto symbols = FakeTextCallsOf("GdiDrawSymbol");
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0].a, '(');
    EXPECT_EQ(symbols[0].x, 10);
    EXPECT_EQ(symbols[1].a, ')');
    // The closing glyph follows the opening one of 8 pixels and the text of 7, so it starts at 25.
    EXPECT_EQ(symbols[1].x, 10 + 8 + 7);
    EXPECT_EQ(symbols[1].b, 10);

    Tree bars = Laid("<|<T1xa>>");
    gFakeText.calls.clear();
    LayNodeDraw(bars.get(), &ctx);
    auto rects = FakeTextCallsOf("GdiFillStyleRect");
    ASSERT_EQ(rects.size(), 2u);
    // t = 1, w = 1, H = 15, from t above the content (50 - 12 + 1).
    EXPECT_EQ(rects[0].rect.left, 12);
    EXPECT_EQ(rects[0].rect.right, 13);
    EXPECT_EQ(rects[0].rect.top, 39);
    EXPECT_EQ(rects[0].rect.bottom, 54);
    // The node is 7 + 10 = 17 wide, so the second bar ends at 25, the same 2 pixels from the edge
    // as the first one.
    EXPECT_EQ(rects[1].rect.right, 10 + bars->width - 2);

    Tree root = Laid("<R<T1xa>>");
    gFakeText.calls.clear();
    LayNodeDraw(root.get(), &ctx);
    auto lines = FakeTextCallsOf("GdiLineTo");
    auto move = FakeTextCallsOf("GdiMoveTo");
    // One move and four lines mean that the sign and its top rule are a single connected path.
    ASSERT_EQ(move.size(), 1u);
    ASSERT_EQ(lines.size(), 4u);
    // x0 = 11, top = 50 - 13 + 1 = 38, S = 15, bottom = 53, W = 7.
    EXPECT_EQ(move[0].x, 11);
    EXPECT_EQ(move[0].y, 48);
    EXPECT_EQ(lines[1].x, 14);
    EXPECT_EQ(lines[1].y, 53);
    EXPECT_EQ(lines[2].x, 18);
    EXPECT_EQ(lines[2].y, 38);
    // The platform leaves out the end pixel of a line, so the last inked pixel lies one to the
    // left of this position.
    EXPECT_EQ(lines[3].x, 10 + root->width - 1);

    Tree frac = Laid("</<T1x1><T1x2>>", 12);
    gFakeText.calls.clear();
    LayNodeDraw(frac.get(), &ctx);
    auto bar = FakeTextCallsOf("GdiFillStyleRect");
    ASSERT_EQ(bar.size(), 1u);
    // The bar keeps the side margin of 2 at both ends and hangs from the baseline at 50, one pixel
    // thick.
    EXPECT_EQ(bar[0].rect.left, 12);
    EXPECT_EQ(bar[0].rect.right, 10 + frac->width - 2);
    EXPECT_EQ(bar[0].rect.top, 50);
    EXPECT_EQ(bar[0].rect.bottom, 51);
}

TEST_F(MathLayout, PlainText)
{
    // Plain text has to stay readable as a formula, so structure turns into brackets and
    // operators: a fraction gets its own parentheses and a subscript becomes an index in square
    // brackets. A choice contributes only what it shows, which may be nothing.
    struct Case {
        const char* markup;
        const char* plain;
    };
    const Case cases[] = {
        {"<(<T'a+b'>>", "(a+b)"},
        {"<R<T'a+b'>>", "sqrt(a+b)"},
        {"<|<T1xx>>", "|x|"},
        {"<[<T1xx>>", "[x]"},
        {"<{<T1xx>>", "{x}"},
        {"</<T1x1><T1x2>>", "(1/2)"},
        {"<+<T1xx><T1x2>>", "(x^2)"},
        {"<-<T1xx><T1x1>>", "x[1]"},
        {"<!70>", "pi"},
        {"<!b0>", "deg"},
        {"<!102>", "Triangle "},
        {"<!d7>", "?"},  // the dot and infinity have no name
        {"<!a5>", "?"},
        {"<VL<T2xab><T2xcd>>", "ab\r\ncd"},
        {"<?2<T'a'><T'b'>>", "b"},
        {"<?0<T'a'>>", ""},
    };
    for (const Case& c : cases) {
        Tree tree = ParseTree(c.markup);
        ASSERT_NE(tree, nullptr) << c.markup;
        EXPECT_EQ(Plain(tree.get()), c.plain) << c.markup;
    }
}

TEST_F(MathLayout, NeedsGrouping)
{
    // Nodes that bring their own brackets need no more around them. A superscript depends on its
    // base, so "a b" gives 1 where "x" gives 0, and a choice answers for the alternative it shows,
    // with 0 when there is none.
    struct Case {
        const char* markup;
        int32_t grouped;
    };
    const Case cases[] = {
        {"<!70>", 1},  {"<!b0>", 0}, {"<!d0>", 0},  {"<(<T'a+b'>>", 0}, {"</<T1x1><T1x2>>", 0},
        {"<+<T1xx><T1x2>>", 0}, {"<+<T'a b'><T1x2>>", 1}, {"<?1<T'a+b'>>", 1}, {"<?0<T'a+b'>>", 0},
    };
    for (const Case& c : cases) {
        Tree tree = ParseTree(c.markup);
        ASSERT_NE(tree, nullptr) << c.markup;
        EXPECT_EQ(LayIsCompound(tree.get()), c.grouped) << c.markup;
    }
}

TEST_F(MathLayout, ChoiceShowsOneAlternative)
{
    Tree tree = Laid("<?2<T'a'><T'b'>>");
    // The choice adds no stops of its own: count and width are exactly those of the shown "b".
    EXPECT_EQ(tree->charCount, 1);
    EXPECT_EQ(tree->width, 7);
    // The normal written form keeps the hidden alternatives too; only the flag below reduces it to
    // the shown one.
    EXPECT_EQ(Write(tree.get()), "<?2<T1xa><T1xb>>");
    LayWriteOptions shown{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWriteShownChoice};
    EXPECT_EQ(Write(tree.get(), &shown), "<T1xb>");

    int32_t status = 0;
    EXPECT_EQ(ParseTree("<?3<T'a'><T'b'>>", &status), nullptr);
    EXPECT_EQ(status, kLayParseSyntax);

    Tree none = Laid("<?0<T'a'>>");
    EXPECT_EQ(none->width, 0);
    EXPECT_EQ(none->charCount, 0);
    EXPECT_EQ(Write(none.get()), "<?<T1xa>>");

    // Rewriting the shown alternative reaches the layout through a refresh.
    LayoutNode* b = LayChoiceGetShown(tree.get(), nullptr);
    ASSERT_TRUE(LayTextSetString(b, "bcd"));
    // Alternative 1 is hidden, so refreshing it must not mark the layout as out of date. Only the
    // refresh of 2 does, after which the width is three characters of 7 pixels.
    LayChoiceRefresh(tree.get(), 1);
    EXPECT_EQ(tree->dirty, 0);
    LayChoiceRefresh(tree.get(), 2);
    LayDrawContext ctx = Context();
    LayNodeLayout(tree.get(), &ctx);
    EXPECT_EQ(tree->width, 21);
}

TEST_F(MathLayout, ChoiceGrowsAndRemoves)
{
    Tree tree = ParseTree("<?1<T1xa><T1xb><T1xc><T1xd><T1xe>>");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(LayPart<LayChoicePart>(tree.get())->capacity, 5);
    // Made without a parent, so it belongs to no tree until it is appended. The append returns 6,
    // its number in the choice, and is the step that takes the array past its first capacity of 5.
    LayoutNode* sixth = LayNodeNew(kLayEmpty, nullptr, 0);
    EXPECT_EQ(LayChoiceAppend(tree.get(), sixth), 6);
    EXPECT_EQ(LayPart<LayChoicePart>(tree.get())->capacity, 10);
    // Alternative 3 is shown and 2 is removed. The selection is dropped all the same, as the 0
    // below shows, and the later alternatives move up by one.
    LayChoiceSelect(tree.get(), 3);
    LayChoiceRemove(tree.get(), 2);
    // Starts at a value which cannot be a valid number, so the 0 checked below must have been
    // written by the call.
    int32_t shown = -1;
    EXPECT_EQ(LayChoiceGetShown(tree.get(), &shown), nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(LayChoiceCount(tree.get()), 5);
    EXPECT_EQ(Write(tree.get()), "<?<T1xa><T1xc><T1xd><T1xe><0>>");
}

TEST_F(MathLayout, ScriptWithEmptyScriptDissolves)
{
    Tree tree = ParseTree("<H<T1xa><+<T1xx><0>>>");
    ASSERT_NE(tree, nullptr);
    // Normalizing may replace the root, so the tree gives up its pointer first and a new owner
    // takes the result. The script node leaves its base behind, "a" and "x" merge into one run,
    // and the row with a single child gives way to that run.
    Tree root(LayNodeNormalize(tree.release(), nullptr));
    EXPECT_EQ(Write(root.get()), "<T2xax>");
}

TEST_F(MathLayout, PositionsOfStopsAndParts)
{
    // a, fraction (stop 1, "1" 2, stop 3, "2" 4, stop 5), b at 6.
    Tree tree = Laid("<H<T1xa></<T1x1><T1x2>><T1xb>>");
    LayoutNode* frac = Child(tree.get(), 1);
    // One for a, five for the fraction and one for b.
    EXPECT_EQ(tree->charCount, 7);
    EXPECT_EQ(LayNodeStart(Child(frac, 0)), 2);
    EXPECT_EQ(LayNodeStart(Child(frac, 1)), 4);
    EXPECT_EQ(LayNodeStart(Child(tree.get(), 2)), 6);

    // A script node has no stop before its base: "xy" begins at 1, directly after a. The stop
    // after the base is 3 and the script follows at 4.
    Tree sup = Laid("<H<T1xa><+<T2xxy><T1x2>>>");
    LayoutNode* s = Child(sup.get(), 1);
    EXPECT_EQ(LayNodeStart(Child(s, 0)), 1);
    EXPECT_EQ(LayNodeStart(Child(s, 1)), 4);

    // A bracket does have an opening stop, here at 1, which moves its content to 2.
    Tree parens = Laid("<H<T1xa><(<T1xb>>>");
    EXPECT_EQ(LayNodeStart(Child(Child(parens.get(), 1), 0)), 2);
}

TEST_F(MathLayout, CaretAtStops)
{
    Tree tree = Laid("<H<T1xa><|<T1xb>>>");
    LayoutNode* bars = Child(tree.get(), 1);
    LayDrawContext ctx = Context(0, 30);
    IntPoint top{}, bottom{};
    struct Case {
        // Position 2 is before b and belongs to the text, so only the node's own two stops are
        // listed. With bars 17 wide the second one lies at 7 + 17 - 1 - 4 = 19.
        int32_t pos, x;
    };
    // Bars: at the opening stop the node's left edge; at the closing stop
    // width - w - both gaps from its left.
    const Case cases[] = {{1, 7}, {3, 7 + bars->width - 1 - 4}};
    for (const Case& c : cases) {
        LayCaretLine(tree.get(), &ctx, c.pos, &top, &bottom);
        EXPECT_EQ(top.x, c.x) << c.pos;
        // The caret keeps the height of a text line, 10 above and 3 below, although the bars
        // around it are taller.
        EXPECT_EQ(top.y, 30 - 10) << c.pos;
        EXPECT_EQ(bottom.y, 30 + 3) << c.pos;
    }
    // In a fraction, the stop after the numerator is at its right edge.
    Tree frac = Laid("</<T1x1><T2x23>>", 12);
    // Stop 0 opens the fraction, "1" is at 1, and 2 is the stop behind it. The denominator is
    // wider, so the numerator is centred and its right edge is not that of the node.
    LayCaretLine(frac.get(), &ctx, 2, &top, &bottom);
    LayoutNode* num = frac->firstChild;
    EXPECT_EQ(top.x, num->x + num->width);
    EXPECT_EQ(top.y, 30 + num->y - num->ascent);
}

TEST_F(MathLayout, HitTests)
{
    Tree tree = Laid("<H<T1xa></<T1x1><T1x2>><T1xb>>", 12);
    LayoutNode* frac = Child(tree.get(), 1);
    LayDrawContext ctx = Context(0, 40);
    int32_t pos = -1, trailing = 0;
    // The fraction is 15 wide with one-character parts at 4 to 11. An offset of 9 is past their
    // middle and 6 is before it, so the first gives the position after "1" and the second the one
    // before "2".
    struct Case {
        int32_t x, y, pos;
    };
    int32_t fx = frac->x, fy = 40 + frac->y;
    const Case cases[] = {
        {fx + 2, fy - 1, 3},   // on the bar, above the baseline: end of the numerator
        {fx + 2, fy + 1, 4},   // below it: start of the denominator
        {fx + 9, fy + Child(frac, 0)->y - 5, 3},  // right half of the numerator's run
        {fx + 6, fy + Child(frac, 1)->y - 5, 4},  // left half of the denominator's
    };
    for (const Case& c : cases) {
        LayHitTest(tree.get(), &ctx, {static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)}, &pos, &trailing);
        EXPECT_EQ(pos, c.pos) << c.x << "," << c.y;
    }
    // A symbol: past its middle the position after it.
    Tree sym = Laid("<H<T1xa><!70>>");
    LayHitTest(sym.get(), &ctx, {12, 38}, &pos, &trailing);
    EXPECT_EQ(pos, 2);
    LayHitTest(sym.get(), &ctx, {9, 38}, &pos, &trailing);
    EXPECT_EQ(pos, 1);
}

TEST_F(MathLayout, HighlightOfStops)
{
    Tree tree = Laid("<H<T1xa><(<T2xbc>>>");
    LayDrawContext ctx = Context(0, 20);
    gFakeText.calls.clear();
    // The end position is left out, so c at 3 stays unmarked. The opening stop is shown by
    // inverting the bracket glyph, which is why the second box is 8 wide and not 7.
    LayDrawSelection(tree.get(), &ctx, 0, 3);  // a, the opening stop and b
    auto rects = FakeTextCallsOf("GdiInvertRect");
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1].rect.left, 7);
    EXPECT_EQ(rects[1].rect.right, 7 + 8);
    EXPECT_EQ(rects[2].rect.left, 15);
    EXPECT_EQ(rects[2].rect.right, 22);
    // Drawing it twice gives the picture back: the same boxes again.
    LayDrawSelection(tree.get(), &ctx, 0, 3);
    EXPECT_EQ(FakeTextCallsOf("GdiInvertRect").size(), 6u);
}

TEST_F(MathLayout, WordOnAStopSelectsTheNode)
{
    Tree tree = Laid("<H<T2xab></<T1x1><T1x2>>>");
    LayDrawContext ctx = Context();
    int32_t ws = 0, we = 0;
    // The fraction runs from its opening stop at 2 up to 7, with 4 the stop between its parts.
    // Such a stop is in no word, so the bounds take in the whole node.
    LayWordBounds(tree.get(), &ctx, 4, &ws, &we, 0);
    EXPECT_EQ(ws, 2);
    EXPECT_EQ(we, 7);
}

TEST_F(MathLayout, CreateForEditor)
{
    // New nodes come with a "?" in each part to be typed over. The two caret outputs differ only
    // for classes with two parts, where the wrapping caret goes to the second one.
    struct Case {
        int32_t classId;
        const char* markup;
        int32_t caret, wrapCaret, selection;  // part index of each output
    };
    const Case cases[] = {
        {kLayParens, "<(<T1x?>>", 0, 0, 0},  {kLayBrackets, "<[<T1x?>>", 0, 0, 0},
        {kLayBraces, "<{<T1x?>>", 0, 0, 0},  {kLayBars, "<|<T1x?>>", 0, 0, 0},
        {kLayRadical, "<R<T1x?>>", 0, 0, 0}, {kLayFraction, "</<T1x?><T1x?>>", 0, 1, 0},
        {kLaySuperscript, "<+<T1x?><T1x?>>", 0, 1, 0}, {kLaySubscript, "<-<T1x?><T1x?>>", 0, 1, 0},
    };
    for (const Case& c : cases) {
        LayoutNode *caret = nullptr, *wrap = nullptr, *selection = nullptr;
        // The three outputs point into the node that is returned, so they may be used only while
        // this tree is alive.
        Tree node(gLayoutClasses[c.classId].createForEditor(&caret, &wrap, &selection));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Write(node.get()), c.markup);
        EXPECT_EQ(caret, Child(node.get(), c.caret));
        EXPECT_EQ(wrap, Child(node.get(), c.wrapCaret));
        EXPECT_EQ(selection, Child(node.get(), c.selection));
    }
}

TEST_F(MathLayout, CreateForEditorUnderFailingAllocations)
{
    // Covers a bracket, the radical and two classes with two parts, where a failure can also come
    // after the first part is finished.
    for (int32_t classId : {kLayParens, kLayRadical, kLayFraction, kLaySubscript}) {
        RunWithAllocFailures(
            [classId] {
                LayoutNode *caret = nullptr, *wrap = nullptr, *selection = nullptr;
                Tree node(gLayoutClasses[classId].createForEditor(&caret, &wrap, &selection));
                // Null is the accepted answer when memory runs out. A node that does come back has
                // to be complete enough to lay out, and its "?" must give it a width.
                if (!node)
                    return;
                LayDrawContext ctx = Context();
                LayNodeLayout(node.get(), &ctx);
                EXPECT_GT(node->width, 0);
            },
            [](bool) {});
    }
}

TEST_F(MathLayout, EveryMathClassRoundTripsAndLaysOut)
{
    // Already in normal form, so the written tree can be compared with the template itself.
    // Together they nest brackets, fraction, scripts, radical, symbols, bars, stack and choice.
    const char* templates[] = {
        "<H<T1xa><(</<T1x1><+<T1xx><T1x2>>>><R<-<T1xx><T1x1>>><!70><|<T1xb>>>",
        "<VC<[<T1xa>><{<T1xb>><?1<!A5><T1xc>>>",
    };
    for (const char* markup : templates) {
        RunWithAllocFailures(
            [markup] {
                Tree tree = ParseTree(markup);
                if (!tree)
                    return;
                LayDrawContext ctx = Context(0, 30);
                // Drawn without a separate layout call first, so measuring also happens under
                // failing allocations. Whatever fails there may spoil the picture but not the
                // tree, which must still write back as its template.
                LayNodeDraw(tree.get(), &ctx);
                EXPECT_EQ(Write(tree.get()), markup);
            },
            [](bool) {});
    }
}

}  // namespace
