// Tree edits by character position on runs, rows, stacks and style nodes,
// checked through the markup of the tree they leave.
#include <gtest/gtest.h>

#include <string>

#include "core/text/layout_edit.h"
#include "core/text/layout_row.h"
#include "fail_heap.h"
#include "text_fixture.h"

namespace {

class LayoutEdit : public TextTest {};

// Parses, lays out and normalizes, as an edited tree always is.
LayoutNode* Edited(const std::string& markup)
{
    // The tree leaves its smart pointer here because normalizing may hand back a different root;
    // the caller owns whatever pointer comes back.
    LayoutNode* root = ParseTree(markup).release();
    LayDrawContext ctx = Context();
    LayNodeLayout(root, &ctx);
    return LayNodeNormalize(root, nullptr);
}

// Gives a run that belongs to no tree yet, so the caller owns it until an edit puts it in one. If
// the text can't be stored, the half-built node is freed and null returned.
LayoutNode* NewRun(const char* text)
{
    LayoutNode* run = LayNodeNew(kLayText, nullptr, 0);
    if (run && !LayTextSetString(run, text)) {
        LayNodeFree(run);
        return nullptr;
    }
    return run;
}

// Locating is itself an edit: finding position 2 in "abcde" cuts the run into "ab" and "cde" under
// a new row, so the root pointer changes.
TEST_F(LayoutEdit, LocateSplitsARunAtTheBoundary)
{
    LayoutNode* root = Edited("<T5xabcde>");
    Tree hold(root);
    LayDrawContext ctx = Context();
    LayoutNode* found = nullptr;
    int32_t atStart = -1;
    EXPECT_EQ(LayLocate(&root, 2, &ctx, &found, &atStart), 2);
    // Ownership is dropped before the new root is taken over; a plain reset would free the old
    // root, which may be part of the new tree.
    hold.release();
    hold.reset(root);
    EXPECT_EQ(Text(found), "ab");
    // Position 2 is both the end of "ab" and the start of "cde"; the leaf that ends there is the
    // one reported, hence 0.
    EXPECT_EQ(atStart, 0);
    EXPECT_EQ(Write(root), "<H<T2xab><T3xcde>>");
    // At the end: the last leaf, at its end.
    EXPECT_EQ(LayLocate(&root, 5, &ctx, &found, &atStart), 5);
    EXPECT_EQ(Text(found), "cde");
    EXPECT_EQ(atStart, 0);
}

// In the markup a run is T, its length in hexadecimal, x and the text.
struct InsertCase {
    const char* markup;
    int32_t pos;
    const char* expected;
};

// A stack counts one extra position after each line, so in the last case "ab" covers 0 to 2, "cd"
// starts at 3, and an insertion at 3 lands in front of "cd" rather than behind "ab".
TEST_F(LayoutEdit, InsertPutsTheNodeAtThePosition)
{
    const InsertCase cases[] = {
        {"<T3xabc>", 0, "<T4xXabc>"},  // before the first run's text: joins it
        {"<T3xabc>", 1, "<T4xaXbc>"},  // inside a run
        {"<T3xabc>", 3, "<T4xabcX>"},  // at the end of the root
        {"<VL<T2xab><T2xcd>>", 3, "<VL<T2xab><T3xXcd>>"},        // second line of a stack
    };
    for (const InsertCase& c : cases) {
        LayoutNode* root = Edited(c.markup);
        LayDrawContext ctx = Context();
        EXPECT_EQ(LayInsertNodeAt(&root, c.pos, &ctx, NewRun("X")), 1) << c.markup;
        // Ownership is taken only after the edit, which may have replaced the root.
        Tree hold(root);
        EXPECT_EQ(Write(root), c.expected) << c.markup << " at " << c.pos;
        // True only when the root starts at position 0.
        EXPECT_EQ(root->charCount, LayNodeStart(root) + root->charCount);
    }
}

// The range is half open. Both ends come back collapsed to the position in at, and cut is null
// when nothing should be removed.
struct ReplaceCase {
    const char* markup;
    int32_t start, end;
    const char* node;  // text of a run put in the range, or null
    const char* expected;
    const char* cut;
    int32_t at;
};

// The last case removes [1, 5) from "ab", bold "cd" and "e": only "a" stays, while "b", the styled
// run and "e" come out as one row with the style intact.
TEST_F(LayoutEdit, ReplaceRangeCutsAndPutsTheNodeInPlace)
{
    const ReplaceCase cases[] = {
        {"<T5xabcde>", 1, 4, nullptr, "<T2xae>", "<T3xbcd>", 1},
        {"<T5xabcde>", 0, 5, nullptr, "<0>", "<T5xabcde>", 0},     // the whole text: one empty node
        {"<T5xabcde>", 0, 5, "X", "<T1xX>", "<T5xabcde>", 0},       // the node becomes the content
        {"<T5xabcde>", 2, 2, "X", "<T6xabXcde>", nullptr, 2},       // empty range: an insertion
        {"<T5xabcde>", 2, 2, nullptr, "<T5xabcde>", nullptr, 2},    // nothing to do, success
        {"<H<T2xab><SW2<T2xcd>><T1xe>>", 2, 4, nullptr, "<T3xabe>", "<SW2<T2xcd>>", 2},  // a style node whole
        {"<H<T2xab><SW2<T2xcd>><T1xe>>", 1, 5, nullptr, "<T1xa>", "<H<T1xb><SW2<T2xcd>><T1xe>>", 1},
    };
    for (const ReplaceCase& c : cases) {
        LayoutNode* root = Edited(c.markup);
        LayDrawContext ctx = Context();
        // Copies, because the call writes the collapsed range back through these pointers.
        int32_t start = c.start, end = c.end;
        LayoutNode* cut = nullptr;
        EXPECT_EQ(LayReplaceRange(&root, &start, &end, &ctx, c.node ? NewRun(c.node) : nullptr, &cut), 1);
        // The removed piece belongs to the caller. Holding it at once frees it even when the
        // assertion below leaves the test.
        Tree hold(root), held(cut);
        EXPECT_EQ(Write(root), c.expected) << c.markup << " [" << c.start << ", " << c.end << ")";
        EXPECT_EQ(start, c.at);
        EXPECT_EQ(end, c.at);
        if (c.cut) {
            ASSERT_NE(cut, nullptr);
            // Only the normal form of the cut is compared; normalizing can change its root, so
            // ownership passes through the call.
            Tree normalized(LayNodeNormalize(held.release(), nullptr));
            EXPECT_EQ(Write(normalized.get()), c.cut) << c.markup;
        } else {
            EXPECT_EQ(cut, nullptr);
        }
    }
}

TEST_F(LayoutEdit, InsertedBeforeALeafJoinsTheTextEndingThere)
{
    LayoutNode* root = Edited("<H<T2xab><SW2<T2xcd>>>");
    Tree hold(root);
    LayoutNode* styled = LayLastLeaf(root);
    LayoutNode* run = NewRun("X");
    EXPECT_EQ(LayInsertBesideLeaf(run, styled, 1), 1);
    // Tested before normalizing, which merges the run into "ab" and may free the node.
    EXPECT_EQ(run->nextSibling, nullptr);  // after "ab", not before "cd"
    root = LayNodeNormalize(root, nullptr);
    hold.release();
    hold.reset(root);
    EXPECT_EQ(Write(root), "<H<T3xabX><SW2<T2xcd>>>");
}

// Each call can replace the root, so the smart pointer takes it only after the last one. Repeating
// the same style must not nest a second style node around "bcd".
TEST_F(LayoutEdit, BoldOnTheMiddleOfARunMakesThreePiecesOnce)
{
    LayoutNode* root = Edited("<T5xabcde>");
    LayDrawContext ctx = Context();
    TextStyle bold{};
    bold.weight = 2;
    LayApplyStyleRange(&root, &ctx, 1, 4, bold);
    EXPECT_EQ(Write(root), "<H<T1xa><SW2<T3xbcd>><T1xe>>");
    LayApplyStyleRange(&root, &ctx, 1, 4, bold);  // the difference is empty now
    EXPECT_EQ(Write(root), "<H<T1xa><SW2<T3xbcd>><T1xe>>");
    LayApplyStyleRange(&root, &ctx, 0, 5, bold);  // styled neighbours merge and the style is hoisted
    Tree hold(root);
    EXPECT_EQ(Write(root), "<SW2<T5xabcde>>");
}

// Range [1, 3) takes "b" from the first colour and "c" from the second, while [0, 2) stays inside
// the first. A field that differs within the range comes back as 0.
TEST_F(LayoutEdit, CommonStyleOfARange)
{
    LayoutNode* root = Edited("<H<SR100G1L1<T2xab>><SR1G1L100<T2xcd>>>");
    Tree hold(root);
    LayDrawContext ctx = Context();
    // The markup sets no size, so the 12 reported below can only come from the context.
    ctx.style.size = 12;
    TextStyle across{};
    LayRangeStyle(&root, &ctx, 1, 3, &across);
    EXPECT_EQ(across.red, 0);  // red and blue share no colour
    EXPECT_EQ(across.blue, 0);
    EXPECT_EQ(across.size, 12);
    TextStyle inside{};
    LayRangeStyle(&root, &ctx, 0, 2, &inside);
    EXPECT_EQ(inside.red, 0x100);
    EXPECT_EQ(inside.size, 12);
}

TEST_F(LayoutEdit, LineBreakAtTheEndAddsAnEmptyLine)
{
    LayoutNode* root = Edited("<T3xabc>");
    LayDrawContext ctx = Context();
    EXPECT_EQ(LayInsertLineBreak(&root, 3, &ctx, 0), 1);
    Tree hold(root);
    EXPECT_EQ(Write(root), "<VL<T3xabc><0>>");
    // 3 characters + 1 stop + an empty line + 1 stop = 5.
    EXPECT_EQ(root->charCount, 5);  // a stop after each line
}

// "b" covers 0 to 1 and "c" starts at 2, so [2, 3) touches only the second line, yet the alignment
// belongs to the stack and changes for both lines.
TEST_F(LayoutEdit, AlignmentChangesTheStackOfTheRange)
{
    Tree line(Edited("<T2xab>"));
    LayDrawContext ctx = Context();
    EXPECT_EQ(LayAlignRange(line.get(), &ctx, 0, 1, kAlignRight), 0);  // no stack: nothing found
    Tree stack(Edited("<VL<T1xb><T1xc>>"));
    EXPECT_EQ(LayAlignRange(stack.get(), &ctx, 2, 3, kAlignRight), 1);
    EXPECT_EQ(Write(stack.get()), "<VR<T1xb><T1xc>>");
}

// Any step may fail, so the text left at the end isn't fixed. What must hold is that root stays a
// usable tree after each failed edit, since the next step and the final free rely on it.
TEST_F(LayoutEdit, EditsSurviveAllocationFailures)
{
    RunWithAllocFailures(
        [] {
            LayoutNode* root = Edited("<H<T5xabcde><SW2<T2xfg>>>");
            if (!root)
                return;
            LayDrawContext ctx = Context();
            TextStyle bold{};
            bold.weight = 2;
            LayApplyStyleRange(&root, &ctx, 1, 3, bold);
            // Valid whether or not the bold was applied: style nodes add no positions, so the text
            // still counts 7.
            int32_t start = 2, end = 6;
            LayoutNode* cut = nullptr;
            if (LayoutNode* x = NewRun("X"))
                LayReplaceRange(&root, &start, &end, &ctx, x, &cut);
            LayNodeFree(cut);
            if (LayoutNode* y = NewRun("Y"))
                LayInsertNodeAt(&root, 1, &ctx, y);
            LayInsertLineBreak(&root, root->charCount, &ctx, 0);
            std::string written = Write(root);
            EXPECT_EQ(written.front(), '<');
            LayNodeFree(root);
        },
        [](bool) {});
}

}  // namespace
