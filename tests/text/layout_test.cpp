/*
 * Checks the layout tree itself: how nodes are marked, measured, placed, simplified, searched,
 * drawn and changed by a walk. The usual path is to parse markup, lay the tree out, run one
 * operation and compare the node fields or the markup written back. Layout has to come first
 * wherever sizes, positions or counts are read, because measuring fills them in. Drawing is
 * checked through the calls that the fake text layer records. Expected numbers follow from its
 * metrics: 7 pixels a character, 10 above the baseline and 3 below, so 13 a line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/layout_row.h"
#include "fail_heap.h"
#include "text_fixture.h"

namespace {

using Layout = TextTest;

// Null when the node has fewer children than index + 1.
LayoutNode* Child(LayoutNode* node, int index)
{
    LayoutNode* c = node->firstChild;
    while (c && index-- > 0)
        c = c->nextSibling;
    return c;
}

// Returns a measured tree whose dirty marks are cleared, which the tests on marking depend on.
Tree Laid(const std::string& markup)
{
    Tree tree = ParseTree(markup);
    EXPECT_NE(tree, nullptr) << markup;
    LayDrawContext ctx = Context();
    LayNodeLayout(tree.get(), &ctx);
    return tree;
}

// Inherited is the style already in force above the root; style fields that repeat it are dropped.
std::string Normalized(const std::string& markup, const TextStyle* inherited = nullptr)
{
    Tree tree = ParseTree(markup);
    EXPECT_NE(tree, nullptr) << markup;
    LayoutNode* root = LayNodeNormalize(tree.release(), inherited);
    Tree result(root);
    // A child that was raised to be the root must not keep a link to its former parent.
    EXPECT_EQ(root->parent, nullptr);
    return Write(root);
}

// 1 marks a node that has to be measured itself, 2 one that only has such a node below it. The
// climb ends at the first ancestor already marked, which works only while every ancestor of a
// marked node is marked too.
TEST_F(Layout, MarkDirtyStopsAtMarkedAncestors)
{
    Tree tree = Laid("<H<H<T1xa><T1xb>><T1xc>>");
    LayoutNode* inner = Child(tree.get(), 0);
    LayoutNode* a = Child(inner, 0);
    LayoutNode* b = Child(inner, 1);
    ASSERT_EQ(tree->dirty, 0);
    LayMarkDirty(a);
    EXPECT_EQ(a->dirty, 1);
    EXPECT_EQ(inner->dirty, 2);
    EXPECT_EQ(tree->dirty, 2);
    tree->dirty = 0;  // an ancestor above a marked one is not reached again
    LayMarkDirty(b);
    EXPECT_EQ(b->dirty, 1);
    EXPECT_EQ(tree->dirty, 0);
    // Breaks that rule on purpose: a is still 1, so the call returns at once and inner stays 0.
    inner->dirty = 0;
    LayMarkDirty(a);  // already 1: nothing changes
    EXPECT_EQ(inner->dirty, 0);
}

TEST_F(Layout, FreeingAChildMarksTheRow)
{
    Tree tree = Laid("<H<T2xab><T3xcde>>");
    EXPECT_EQ(tree->width, 35);
    // Cleared by hand so that the 1 below can only come from the free.
    tree->needsNormalize = 0;
    LayNodeFree(Child(tree.get(), 0));
    EXPECT_EQ(tree->needsNormalize, 1);
    // The row itself is marked 1, not 2: its list of children changed, so its own width is out of
    // date, 35 before and 3 * 7 = 21 after.
    EXPECT_EQ(tree->dirty, 1);
    LayDrawContext ctx = Context();
    LayNodeLayout(tree.get(), &ctx);
    EXPECT_EQ(tree->width, 21);
    EXPECT_EQ(tree->charCount, 3);
}

TEST_F(Layout, UnchangedExtentStopsThePropagation)
{
    Tree tree = Laid("<H<H<T2xab><T1xc>><T1xd>>");
    LayoutNode* inner = Child(tree.get(), 0);
    // A sentinel that only a measure of the node would overwrite.
    tree->width = -1;
    inner->width = -1;
    // The new text is as wide as the old one, 14 pixels, so neither row needs measuring; the
    // sentinels survive, yet the dirty marks are cleared.
    LayTextSetChars(Child(inner, 0), "xy", 2);
    LayDrawContext ctx = Context();
    LayNodeLayout(tree.get(), &ctx);
    EXPECT_EQ(inner->width, -1);
    EXPECT_EQ(tree->width, -1);
    EXPECT_EQ(tree->dirty, 0);
    // A longer text reaches the root.
    LayTextSetChars(Child(inner, 0), "xyz", 3);
    LayNodeLayout(tree.get(), &ctx);
    // 3 + 1 characters make 28 here, and the "d" beside it brings the root to 35.
    EXPECT_EQ(inner->width, 28);
    EXPECT_EQ(tree->width, 35);
}

TEST_F(Layout, RowAlignsNonTextOnTheTextAxis)
{
    // The stack sits half the text height above the baseline; the text after it returns.
    Tree tree = Laid("<H<T2xab><VC<T1xc><T1xd>><T1xe>>");
    LayoutNode* stack = Child(tree.get(), 1);
    LayoutNode* after = Child(tree.get(), 2);
    EXPECT_EQ(stack->x, 14);
    // Half of the text's ascent of 10.
    EXPECT_EQ(stack->y, -5);
    EXPECT_EQ(after->x, 21);
    EXPECT_EQ(after->y, 0);
    EXPECT_EQ(tree->width, 28);
    // Two lines reach 10 above and 16 below the stack's origin. Raised by 5 that becomes 15 and
    // 11, both beyond the text's own 10 and 3.
    EXPECT_EQ(tree->ascent, 15);
    EXPECT_EQ(tree->descent, 11);
    EXPECT_EQ(tree->charCount, 7);  // 2 + (1 + 1) + (1 + 1) + 1
    // First in the row, it is not raised.
    Tree first = Laid("<H<VC<T1xc><T1xd>><T1xe>>");
    EXPECT_EQ(Child(first.get(), 0)->y, 0);
    // The text after it moves down by 5 instead, which keeps the same offset between the two.
    EXPECT_EQ(Child(first.get(), 1)->y, 5);
}

// Each line adds its characters and one stop, and the widest line sets the width. The ascent is
// that of the first line; the descent is 13 for each further line plus 3, so three lines give 29.
// Right alignment puts "a" at 21 - 7 = 14, and centring puts it at (21 - 7) / 2 = 7.
TEST_F(Layout, StackLinesAndPositions)
{
    struct Case {
        const char* markup;
        int32_t chars, width, descent;
        std::vector<int> xs, ys;
        const char* plain;
    } cases[] = {
        {"<VL<T2xab><T2xcd>>", 6, 14, 16, {0, 0}, {0, 13}, "ab\r\ncd"},
        {"<VC<T1xa><T1xb><T1xc>>", 6, 7, 29, {0, 0, 0}, {0, 13, 26}, "a\r\nb\r\nc"},
        {"<VR<T1xa><T3xbcd><T2xef>>", 9, 21, 29, {14, 0, 7}, {0, 13, 26}, "a\r\nbcd\r\nef"},
        {"<VC<T1xa><T3xbcd>>", 6, 21, 16, {7, 0}, {0, 13}, "a\r\nbcd"},
    };
    for (const Case& c : cases) {
        Tree tree = Laid(c.markup);
        EXPECT_EQ(tree->charCount, c.chars) << c.markup;
        EXPECT_EQ(tree->width, c.width);
        EXPECT_EQ(tree->ascent, 10);
        EXPECT_EQ(tree->descent, c.descent);
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_EQ(Child(tree.get(), static_cast<int>(i))->x, c.xs[i]) << c.markup << " line " << i;
            EXPECT_EQ(Child(tree.get(), static_cast<int>(i))->y, c.ys[i]) << c.markup << " line " << i;
        }
        EXPECT_EQ(Plain(tree.get()), c.plain);
        EXPECT_EQ(Plain(tree.get()).size(), std::string(c.plain).size());
    }
}

// An empty node has no width but keeps the height of its font, so a line without text still takes
// up room.
TEST_F(Layout, EmptyNodesKeepTheFontHeight)
{
    Tree tree = Laid("<0>");
    EXPECT_EQ(tree->width, 0);
    EXPECT_EQ(tree->ascent, 10);
    EXPECT_EQ(tree->descent, 3);
    EXPECT_EQ(tree->charCount, 0);
    Tree text = Laid("<SS2<T2xab>>");  // italic: ink over the right edge
    EXPECT_EQ(text->width, 14);
    // Kept beside the width and not added to it: two characters still measure 14.
    EXPECT_EQ(text->overhang, 2);
}

// Text next to a stack in a row joins its nearest line: "x" goes before the first line's "a" and
// "y" after the last line's "b". Nested styles fold into one and their relative sizes add, +1 and
// +1 giving +2. A stack dissolves into an outer stack only if both have the same alignment.
TEST_F(Layout, NormalizeSimplifies)
{
    struct Case {
        const char* markup;
        const char* normal;
    } cases[] = {
        {"<H<T1xa><0><T1xb>>", "<T2xab>"},  // the empty node goes, then the runs merge
        {"<H<T1xa><T1xb><T1xc><0><T1xd>>", "<T4xabcd>"},
        {"<H<0><0>>", "<0>"},
        {"<H<VL<T1xa><T1xb>>>", "<VL<T1xa><T1xb>>"},
        {"<H<T1xx><VL<T1xa><T1xb>><T1xy>>", "<VL<T2xxa><T2xby>>"},
        {"<H<T1xa><H<T1xb><T1xc>>>", "<T3xabc>"},
        {"<H<SW2<T1xa>><SW2<T1xb>>>", "<SW2<T2xab>>"},  // a common style is hoisted
        {"<H<SW2<T1xa>><T1xc><SW2<T1xb>>>", "<H<SW2<T1xa>><T1xc><SW2<T1xb>>>"},
        {"<H<T1xc><SW2<T1xa>><SW2<T1xb>>>", "<H<T1xc><SW2<T2xab>>>"},
        {"<SW2<S#C+1<T1xa>>>", "<S#CW2+1<T1xa>>"},
        {"<S+1<S+1<T1xa>>>", "<S+2<T1xa>>"},
        {"<SW2<0>>", "<0>"},
        {"<VL<VL<T1xa><T1xb>><T1xc>>", "<VL<T1xa><T1xb><T1xc>>"},
        {"<VL<VR<T1xa><T1xb>><T1xc>>", "<VL<VR<T1xa><T1xb>><T1xc>>"},
        {"<VC<SW2<T1xa>><SW2<T1xb>>>", "<SW2<VC<T1xa><T1xb>>>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Normalized(c.markup), c.normal) << c.markup;

    // With weight 2 already in force, a style node that sets only that weight disappears; one that
    // also sets U2 stays with U2 alone.
    TextStyle inherited{};
    inherited.weight = 2;
    EXPECT_EQ(Normalized("<SW2<T1xa>>", &inherited), "<T1xa>");
    EXPECT_EQ(Normalized("<SW2U2<T1xa>>", &inherited), "<SU2<T1xa>>");
}

// Normalizing takes the tree over and must return a root that can be written even when memory runs
// out. How far it got is left open, so only a non-empty result is asked for.
TEST_F(Layout, NormalizeUnderFailingAllocations)
{
    RunWithAllocFailures(
        [] {
            Tree tree = ParseTree("<H<T1xx><VL<T1xa><T1xb>><T1xy><SW2<T1xc>><SW2<T1xd>>>");
            if (!tree)
                return;
            LayoutNode* root = LayNodeNormalize(tree.release(), nullptr);
            Tree result(root);
            std::string written = Write(root);
            EXPECT_FALSE(written.empty());
        },
        [](bool) {});
}

// The origin is x = 100 with the baseline at y = 50. "abc" is 21 wide, so the stack starts at 121
// with baselines at 45 and 58. For the last point, x = 130 is 9 pixels in, one character and 2
// more; "ef" starts at position 3 + 1 + 1 = 5, which gives 6.
TEST_F(Layout, HitTestFindsPositions)
{
    Tree tree = Laid("<H<T3xabc><VL<T1xd><T2xef>>>");
    LayDrawContext ctx = Context(100, 50);
    struct Case {
        IntPoint point;
        int32_t pos;
    } cases[] = {
        {{90, 50}, 0},   // left of the text: clamped in, position 0
        {{110, 48}, 1},  // 10 px in: 1 character and less than half of the next
        {{111, 48}, 2},  // 11 px in: more than half of the second
        {{100, -200}, 0},
        {{124, 46}, 3},  // the stack's first line "d", raised by 5
        {{130, 60}, 6},  // 2 px into the second character of the line "ef"
    };
    for (const Case& c : cases) {
        int32_t pos = -1, trailing = 0;
        LayoutNode* node = LayHitTest(tree.get(), &ctx, c.point, &pos, &trailing);
        EXPECT_NE(node, nullptr);
        EXPECT_EQ(pos, c.pos) << c.point.x << "," << c.point.y;
    }
}

// The caret runs from 10 above to 3 below the baseline of its line: 45 gives 35 to 48, and 58
// gives 48 to 61. At the end of the text no pixel is taken off: 114 + 14 = 128.
TEST_F(Layout, CaretLines)
{
    Tree tree = Laid("<H<T2xab><VC<T1xc><T2xde>>>");
    LayDrawContext ctx = Context(100, 50);
    struct Case {
        int32_t pos;
        IntPoint top, bottom;
    } cases[] = {
        {0, {99, 40}, {99, 53}},    // one pixel left of the run's start
        {1, {106, 40}, {106, 53}},
        {3, {124, 35}, {124, 48}},  // end of the stack's first line (centred, raised by 5)
        {4, {113, 48}, {113, 61}},
        {6, {128, 48}, {128, 61}},  // the end of the text: right end of the last leaf
    };
    for (const Case& c : cases) {
        IntPoint top{}, bottom{};
        LayCaretLine(tree.get(), &ctx, c.pos, &top, &bottom);
        EXPECT_EQ(top.x, c.top.x) << c.pos;
        EXPECT_EQ(top.y, c.top.y) << c.pos;
        EXPECT_EQ(bottom.x, c.bottom.x) << c.pos;
        EXPECT_EQ(bottom.y, c.bottom.y) << c.pos;
    }
    // Whatever the calls above opened in the fake text layer must be closed again.
    EXPECT_EQ(gFakeText.textDepth, 0);
    EXPECT_EQ(gFakeText.fontDepth, 0);
}

// Positions: "ab cd" covers 0 to 5, "ef g" 5 to 9 and "hi" 9 to 11. A style node doesn't end a
// word, so "cd" and "ef" form 3 to 7, but the empty node does, which keeps "g" apart from "hi".
TEST_F(Layout, WordBounds)
{
    Tree tree = Laid("<H<T5xab cd><SW2<T4xef g>><0><T2xhi>>");
    LayDrawContext ctx = Context();
    struct Case {
        int32_t pos, afterSpace, start, end;
    } cases[] = {
        {0, 0, 0, 2},
        {1, 0, 0, 2},
        {3, 0, 3, 7},   // the word runs on through the style node into "ef"
        {6, 0, 3, 7},
        {2, 0, 0, 2},   // on a space: the word before it
        {3, 1, 3, 7},   // after a space: from pos - 1, the word after it
        {0, 1, 0, 2},   // at 0 the flag is dropped
        {8, 0, 8, 9},   // the empty node ends the word
    };
    for (const Case& c : cases) {
        int32_t start = -1, end = -1;
        LayWordBounds(tree.get(), &ctx, c.pos, &start, &end, c.afterSpace);
        EXPECT_EQ(start, c.start) << c.pos;
        EXPECT_EQ(end, c.end) << c.pos;
    }
}

// The range [1, 5) leaves out "a" and "f". The first run spans 10 to 38, so its part starts at 10
// + 7 = 17; the second begins at 38 and gives one character, up to 45.
TEST_F(Layout, SelectionHighlightInvertsTheRange)
{
    Tree tree = Laid("<H<T4xabcd><T2xef>>");
    LayDrawContext ctx = Context(10, 20);
    LayDrawSelection(tree.get(), &ctx, 1, 5);
    std::vector<FakeTextCall> calls = FakeTextCallsOf("GdiInvertRect");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rect.left, 17);
    EXPECT_EQ(calls[0].rect.right, 38);
    EXPECT_EQ(calls[0].rect.top, 10);
    EXPECT_EQ(calls[0].rect.bottom, 23);
    EXPECT_EQ(calls[1].rect.left, 38);
    EXPECT_EQ(calls[1].rect.right, 45);
    // A node wholly in the range is inverted as one box.
    FakeTextReset();
    LayDrawSelection(tree.get(), &ctx, 0, 6);
    calls = FakeTextCallsOf("GdiInvertRect");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rect.left, 10);
    EXPECT_EQ(calls[0].rect.right, 52);
}

// Origins follow the row: "c" starts 14 after "ab", and the stack at 121 is raised by 5, so its
// lines lie at 45 and 58. The weight has to return to 0 after "c", since the style node covers
// that run only.
TEST_F(Layout, DrawPlacesRunsAtTheirOrigins)
{
    Tree tree = ParseTree("<H<T2xab><SW2<T1xc>><VL<T1xd><T1xe>>>");
    LayDrawContext ctx = Context(100, 50);
    LayNodeDraw(tree.get(), &ctx);  // lays out first: the tree is dirty
    std::vector<FakeTextCall> calls = FakeTextCallsOf("GdiDrawTextAt");
    ASSERT_EQ(calls.size(), 4u);
    struct Expected {
        const char* text;
        int32_t x, y;
        int16_t weight;
    } expected[] = {{"ab", 100, 50, 0}, {"c", 114, 50, 2}, {"d", 121, 45, 0}, {"e", 121, 58, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].text, expected[i].text);
        EXPECT_EQ(calls[i].x, expected[i].x) << i;
        EXPECT_EQ(calls[i].y, expected[i].y) << i;
        EXPECT_EQ(calls[i].a, 10);
        EXPECT_EQ(calls[i].style.weight, expected[i].weight);
    }
    EXPECT_EQ(gFakeText.textDepth, 0);
}

// Expected results are the raw trees the walk leaves, with nested rows that normalizing would
// dissolve. A stack must keep its number of lines and a style node its single child, so a new row
// is put inside them.
TEST_F(Layout, WalkInsertsAndSplits)
{
    struct Case {
        const char* markup;
        int32_t pos;
        const char* result;
    } cases[] = {
        {"<H<T3xabc><T1xd>>", 0, "<H<H<T1x!><T3xabc>><T1xd>>"},  // a new row, dissolved when normalized
        {"<H<T3xabc><T1xd>>", 1, "<H<H<T1xa><T1x!><T2xbc>><T1xd>>"},
        {"<H<T3xabc><T1xd>>", 3, "<H<H<T3xabc><T1x!>><T1xd>>"},  // after the text it ends
        {"<T2xab>", 1, "<H<T1xa><T1x!><T1xb>>"},
        {"<VL<T1xa><T1xb>>", 1, "<VL<H<T1xa><T1x!>><T1xb>>"},  // at the stop after a line
        {"<VL<T1xa><T1xb>>", 2, "<VL<T1xa><H<T1x!><T1xb>>>"},  // a line's start stays in the line
        {"<VL<SW2<T1xa>><T1xb>>", 1, "<VL<SW2<H<T1xa><T1x!>>><T1xb>>"},  // a style node keeps one child
    };
    for (const Case& c : cases) {
        // The walk finds positions by the counts that layout fills in.
        Tree tree = Laid(c.markup);
        LayDrawContext ctx = Context();
        LayWalk walk;
        LayWalkInit(tree.get(), &ctx, c.pos, c.pos, &walk, nullptr);
        // Mode and node are set between the init and the visit of the root, which starts the walk.
        walk.mode = kWalkInsert;
        LayoutNode* inserted = LayNodeNew(kLayText, nullptr, 0);
        LayTextSetString(inserted, "!");
        walk.insertNode = inserted;
        walk.visit(tree.get(), &walk);
        EXPECT_EQ(walk.found, inserted) << c.markup;
        // Set when the root itself had to be replaced, as when the lone run "ab" becomes a row.
        // The old pointer is then given up without freeing, because it may be part of the new
        // tree.
        if (walk.newRoot) {
            (void)tree.release();
            tree.reset(walk.newRoot);
        }
        EXPECT_EQ(Write(tree.get()), c.result) << c.markup << " at " << c.pos;
        // A parent shows that the tree holds the node and will free it.
        ASSERT_NE(inserted->parent, nullptr);
    }
}

// "de" starts at 3, so position 4 cuts it into "d" and "e"; the leaf that ends there is found, not
// the one that starts there. The two halves stay in a row of their own until the tree is
// normalized.
TEST_F(Layout, WalkLocatesLeaves)
{
    Tree tree = Laid("<H<T3xabc><T2xde>>");
    LayDrawContext ctx = Context();
    LayWalk walk;
    LayWalkInit(tree.get(), &ctx, 4, 4, &walk, nullptr);
    walk.mode = kWalkLocate;
    walk.visit(tree.get(), &walk);
    ASSERT_NE(walk.found, nullptr);
    EXPECT_EQ(Text(walk.found), "d");
    EXPECT_EQ(walk.atStart, 0);
    EXPECT_EQ(Write(tree.get()), "<H<T3xabc><H<T1xd><T1xe>>>");
}

TEST_F(Layout, CopiesAndQueries)
{
    Tree tree = Laid("<H<T2xab><SW2<VL<T1xc><T2xde>>>>");
    LayoutNode* style = Child(tree.get(), 1);
    // The copy has no children but does keep the data of its kind, here the style, and is owned
    // separately from the tree.
    Tree copy(LayNodeCopyShallow(style));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->firstChild, nullptr);
    EXPECT_EQ(LayPart<TextStyle>(copy.get())->weight, 2);
    // 2 for "ab", 1 for "c" and 1 for the stop after that line; the style node adds nothing.
    EXPECT_EQ(LayNodeStart(Child(Child(style, 0), 1)), 4);
    EXPECT_EQ(Text(LayLastLeaf(tree.get())), "de");
    EXPECT_EQ(LayIsCompound(tree.get()), 1);  // the stack needs grouping
}

// The style node takes the place of b in the row and b becomes its child; unwrapping puts b back.
// As b is the last child, the row's lastChild has to follow both changes, or later appends would
// go to the wrong node.
TEST_F(Layout, WrapAndUnwrap)
{
    Tree tree = Laid("<H<T1xa><T1xb>>");
    LayoutNode* b = Child(tree.get(), 1);
    LayoutNode* style = LayNodeNew(kLayStyle, nullptr, 0);
    LayWrapNode(b, style);
    EXPECT_EQ(Write(tree.get()), "<H<T1xa><S<T1xb>>>");
    EXPECT_EQ(tree->dirty, 1);
    LayUnwrapNode(style);
    EXPECT_EQ(Write(tree.get()), "<H<T1xa><T1xb>>");
    EXPECT_EQ(tree->lastChild, b);
}

}  // namespace
