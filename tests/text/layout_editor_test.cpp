// The layout text editor on trees of runs, rows, stacks and style nodes, with
// the fake text metrics (advance 7, ascent 10, descent 3), the fake clock and
// a scripted mouse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/text/layout_editor.h"
#include "fail_heap.h"
#include "fake_clipboard.h"
#include "fake_clock.h"
#include "fake_editor_platform.h"
#include "text_fixture.h"

namespace {

// Counts change callbacks; cleared in SetUp so that tests don't see each other's calls.
int gChanges = 0;

void CountChange(LayoutEditor*, void*)
{
    ++gChanges;
}

// Holds one editor at a time. Open has to come before Type or Markup, which use the pointer
// unchecked, and a second Open needs the first editor freed by the test.
class Editor : public TextTest {
public:
    void SetUp() override
    {
        TextTest::SetUp();
        FakeEditorReset();
        gFakeClipboard.beeps = 0;
        gChanges = 0;
    }

    void TearDown() override
    {
        if (editor) {
            // Freeing the editor with 0 leaves the tree alone, so the root is saved first and
            // freed separately. It is read from the editor because edits may have replaced the one
            // passed in.
            LayoutNode* root = editor->root;
            LayEditFree(editor, 0);
            LayNodeFree(root);
        }
    }

    // The text starts at x = 10, which is why mouse tests click at 10 + 7 * n for position n. With
    // kind 1 the caret starts at the end of the text, as the tests that type or delete right after
    // opening show.
    void Open(const std::string& markup, int32_t kind = 0)
    {
        LayDrawContext ctx = Context();
        ctx.style.size = 12;
        editor = LayEditNew(ParseTree(markup).release(), &ctx, IntRect{10, 20, 200, 60}, kind,
                            {.tick = nullptr, .change = CountChange, .user = nullptr, .styleReport = nullptr,
                             .close = nullptr});
        ASSERT_NE(editor, nullptr);
    }

    void Type(const char* text) { LayEditInsertText(editor, text, static_cast<int32_t>(std::strlen(text))); }
    std::string Markup() const { return Write(editor->root); }

    FakeClockScope clock;
    LayoutEditor* editor = nullptr;
};

TEST_F(Editor, TypedStyledAndBrokenTextWritesItsMarkup)
{
    Open("<0>");
    Type("hello world");
    LayEditSetSelection(editor, 6, 11);
    TextStyle bold{};
    bold.weight = 2;
    LayEditApplyStyle(editor, bold);
    EXPECT_EQ(Markup(), "<H<T6xhello ><SW2<T5xworld>>>");
    LayEditCommand(editor, kLayEditEndOfText, 0);
    LayEditCommand(editor, kLayEditLineBreak, 0);
    // 11 characters plus the stop that ends the first line put the caret at 12, the start of the
    // empty line.
    EXPECT_EQ(editor->selEnd, 12);
    EXPECT_EQ(Markup(), "<VL<H<T6xhello ><SW2<T5xworld>>><0>>");
    EXPECT_GT(gChanges, 0);
}

// Structures come from the math classes with "?" placeholders in their parts:
// the first one is selected, so typing replaces it; a move right passes to
// the next part's placeholder. The radical wraps the selection.
TEST_F(Editor, FractionAndRadicalTypedIntoACaption)
{
    Open("<0>");
    Type("y = ");
    LayEditCommand(editor, kLayEditFirstStructure, 0);  // fraction
    Type("1");
    LayEditCommand(editor, kLayEditRight, 0);
    // Removes the second placeholder, so that no "?" is left beside the typed "2".
    LayEditCommand(editor, kLayEditDeleteForward, 0);
    Type("2");
    LayEditCommand(editor, kLayEditEndOfText, 0);
    Type(" + ab");
    // Counted back from the caret, so the test needn't know how many positions the fraction takes.
    LayEditSetSelection(editor, editor->selEnd - 2, editor->selEnd);
    LayEditCommand(editor, kLayEditFirstStructure + 5, 0);  // radical around the selection
    EXPECT_EQ(Markup(), "<H<T4xy = ></<T1x1><T1x2>><T3x + ><R<T2xab>>>");
    EXPECT_EQ(Plain(editor->root), "y = (1/2) + sqrt(ab)");
}

// In plain text the break is two characters, but in positions it is one: "ab" ends at 2 and "cd"
// starts at 3.
TEST_F(Editor, LineBreakInTheMiddleSplitsTheRun)
{
    Open("<T4xabcd>");
    LayEditSetSelection(editor, 2, 2);
    LayEditCommand(editor, kLayEditLineBreak, 0);
    EXPECT_EQ(Plain(editor->root), "ab\r\ncd");
    EXPECT_EQ(editor->selEnd, 3);
}

// "abc" is one step; moving left to 2 closes it, and "de" forms the next. Undo drops both letters
// at once and puts the caret back at 2, where that step began; redo returns it to 4.
TEST_F(Editor, OnlyTheLastStepIsUndoneAndRedone)
{
    Open("<0>");
    Type("a");
    Type("b");
    Type("c");
    LayEditCommand(editor, kLayEditLeft, 0);  // a selection change closes the step
    Type("d");
    Type("e");
    EXPECT_EQ(Plain(editor->root), "abdec");
    // The flags run opposite ways: here 0 asks about undo and 1 about redo, while LayEditUndo
    // takes true for undo and false for redo.
    EXPECT_EQ(LayEditCanUndo(editor, 0), 1);
    EXPECT_EQ(LayEditCanUndo(editor, 1), 0);
    LayEditUndo(editor, true);
    EXPECT_EQ(Plain(editor->root), "abc");
    EXPECT_EQ(editor->selEnd, 2);
    EXPECT_EQ(LayEditCanUndo(editor, 1), 1);
    LayEditUndo(editor, false);
    EXPECT_EQ(Plain(editor->root), "abdec");
    EXPECT_EQ(editor->selEnd, 4);
}

// Offset of the second click from the first, and the selection expected after it.
struct ClickCase {
    int16_t dx, dy;
    int32_t start, end;
};

// The first click at x = 24 gives position 2. In the second case x = 29 is 19 pixels into the
// text: two letters (14) and 5 of the next 7, which rounds to 3.
TEST_F(Editor, SecondClickNearTheFirstSelectsTheWord)
{
    const ClickCase cases[] = {
        {4, 4, 0, 5},  // a difference of 4 still counts
        {5, 0, 3, 3},  // 5 pixels away: a caret, past the middle of the third letter
    };
    for (const ClickCase& c : cases) {
        Open("<TBxhello world>");
        IntPoint first = {static_cast<int16_t>(10 + 2 * 7), 25};
        LayEditClick(editor, first, 0);
        EXPECT_EQ(editor->selStart, 2);
        // The same short delay in both cases, so distance alone decides between a word and a
        // caret.
        FakeClockScope::Advance(100);
        LayEditClick(editor, {static_cast<int16_t>(first.x + c.dx), static_cast<int16_t>(first.y + c.dy)}, 0);
        EXPECT_EQ(editor->selStart, c.start) << c.dx;
        EXPECT_EQ(editor->selEnd, c.end) << c.dx;
        LayoutNode* root = editor->root;
        LayEditFree(editor, 0);
        LayNodeFree(root);
        // Cleared because the next Open makes a new editor and TearDown would otherwise free this
        // one again.
        editor = nullptr;
    }
}

// A drag selects from the press; a press right after it is no double click.
TEST_F(Editor, ADragFromThePressSelectsUpToThePointer)
{
    Open("<TBxhello world>");
    LayEditClick(editor, {10 + 7, 25}, 0);
    LayEditDrag(editor, {10 + 5 * 7, 25});
    // The second move must still extend from the press at 1, not from position 5 reached by the
    // first.
    LayEditDrag(editor, {10 + 8 * 7, 25});
    EXPECT_EQ(editor->selStart, 1);
    EXPECT_EQ(editor->selEnd, 8);
    FakeClockScope::Advance(100);
    // Same point and soon after the drag, yet the result has to be a caret at 8, not the word
    // "world".
    LayEditClick(editor, {10 + 8 * 7, 25}, 0);
    EXPECT_EQ(editor->selStart, 8);
    EXPECT_EQ(editor->selEnd, 8);
}

TEST_F(Editor, VerticalMovesStopAtTheEnds)
{
    Open("<VL<T3xabc><T3xdef>>");
    LayEditSetSelection(editor, 1, 1);
    LayEditCommand(editor, kLayEditDown, 0);
    EXPECT_EQ(editor->selEnd, 5);  // the same column on the second line
    LayEditCommand(editor, kLayEditDown, 0);
    // 8 is the full count of the stack, 3 + 1 + 3 + 1, one more than the end of "def" at 7.
    EXPECT_EQ(editor->selEnd, 8);  // the last line: the end
    LayEditCommand(editor, kLayEditStartOfText, 0);
    // Puts the caret at 1 so that the move up to 0 on the first line can be seen.
    LayEditCommand(editor, kLayEditRight, 0);
    LayEditCommand(editor, kLayEditUp, 0);
    EXPECT_EQ(editor->selEnd, 0);
}

// Without a selection the style can't change any text, so it is kept for the next typed
// characters. The second half sets it again and moves left to position 2, between "ab" and the
// bold "c"; the "d" must then be plain.
TEST_F(Editor, BoldAtTheCaretStylesTheNextTypedText)
{
    Open("<T2xab>", 1);
    TextStyle bold{};
    bold.weight = 2;
    LayEditApplyStyle(editor, bold);
    Type("c");
    EXPECT_EQ(Markup(), "<H<T2xab><SW2<T1xc>>>");
    LayEditApplyStyle(editor, bold);
    LayEditCommand(editor, kLayEditLeft, 0);  // moving clears the pending style
    Type("d");  // at the edge of the bold run the text joins the text before it
    EXPECT_EQ(Markup(), "<H<T3xabd><SW2<T1xc>>>");
}

// The last argument chooses the format: 0 for plain text, 1 for the editor's own markup.
TEST_F(Editor, PastedPlainTextBreaksLinesAndRefusesLongWords)
{
    Open("<0>");
    LayEditPaste(editor, "ab\r\ncd", 6, 0);
    EXPECT_EQ(Markup(), "<VL<T2xab><T2xcd>>");
    std::string word(500, 'x');
    LayEditPaste(editor, word.data(), 500, 0);
    EXPECT_EQ(gFakeClipboard.beeps, 1);
    EXPECT_EQ(Markup(), "<VL<T2xab><T2xcd>>");
    // The space leaves words of 450 and 49 characters, which are accepted without a second beep.
    word[450] = ' ';
    LayEditPaste(editor, word.data(), 500, 0);
    EXPECT_EQ(gFakeClipboard.beeps, 1);
    // The two lines count 2 + 1 + 2 + 1 = 6 before the long text is added.
    EXPECT_EQ(editor->root->charCount, 6 + 500);
}

// Cut and copy hand out two buffers, which the caller frees with MemFree. With only a caret the
// pointer is null and the length is set to 0, replacing the -1 given here.
TEST_F(Editor, CutAndPasteOfTheOwnFormatKeepStyles)
{
    Open("<H<T2xab><SW2<T2xcd>><T1xe>>");
    char *markup = nullptr, *text = nullptr;
    int32_t markupLength = -1, textLength = -1;
    LayEditCut(editor, &markup, &markupLength, &text, &textLength);  // a caret: nothing
    EXPECT_EQ(markup, nullptr);
    EXPECT_EQ(markupLength, 0);
    LayEditSetSelection(editor, 2, 4);
    LayEditCut(editor, &markup, &markupLength, &text, &textLength);
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(std::string(markup), "<SW2<T2xcd>>");
    EXPECT_EQ(std::string(text), "cd");
    // The length leaves out the terminating zero, although the buffer has one.
    EXPECT_EQ(markupLength, 12);
    EXPECT_EQ(Markup(), "<T3xabe>");
    LayEditCommand(editor, kLayEditEndOfText, 0);
    LayEditPaste(editor, markup, markupLength, 1);
    EXPECT_EQ(Markup(), "<H<T3xabe><SW2<T2xcd>>>");
    MemFree(markup);
    MemFree(text);
    LayEditSetSelection(editor, 0, 5);
    LayEditCopy(editor, &markup, &markupLength, &text, &textLength);
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(std::string(markup), "<H<T3xabe><SW2<T2xcd>>>");
    EXPECT_EQ(Markup(), "<H<T3xabe><SW2<T2xcd>>>");  // a copy leaves the text
    MemFree(markup);
    MemFree(text);
}

// The caret starts at 3, behind "c". Deleting at either end of the text must leave it unchanged.
TEST_F(Editor, DeletingAroundTheCaret)
{
    Open("<T3xabc>", 1);
    LayEditCommand(editor, kLayEditDeleteBackward, 0);
    EXPECT_EQ(Markup(), "<T2xab>");
    LayEditCommand(editor, kLayEditDeleteForward, 0);  // at the end: nothing
    EXPECT_EQ(Markup(), "<T2xab>");
    LayEditCommand(editor, kLayEditStartOfText, 0);
    LayEditCommand(editor, kLayEditDeleteForward, 0);
    EXPECT_EQ(Markup(), "<T1xb>");
    LayEditCommand(editor, kLayEditDeleteBackward, 0);  // at 0: nothing
    EXPECT_EQ(Markup(), "<T1xb>");
}

// The blink call only toggles the caret once 500 ms have passed on the fake clock, so calling it
// early is harmless to the state.
TEST_F(Editor, CaretBlinksEveryHalfSecond)
{
    Open("<T3xabc>");
    EXPECT_EQ(FakeEditorVisibleCarets().size(), 1u);
    LayEditBlinkCaret(editor);  // not yet due
    EXPECT_EQ(FakeEditorVisibleCarets().size(), 1u);
    FakeClockScope::Advance(500);
    LayEditBlinkCaret(editor);
    EXPECT_EQ(FakeEditorVisibleCarets().size(), 0u);
    FakeClockScope::Advance(500);
    LayEditBlinkCaret(editor);
    EXPECT_EQ(FakeEditorVisibleCarets().size(), 1u);
    LayEditSetSelection(editor, 0, 2);  // a selection has no caret
    EXPECT_EQ(FakeEditorVisibleCarets().size(), 0u);
}

TEST_F(Editor, EditingSurvivesAllocationFailures)
{
    RunWithAllocFailures(
        [&] {
            LayDrawContext ctx = Context();
            LayoutNode* root = ParseTree("<T3xabc>").release();
            if (!root)
                return;
            LayoutEditor* e = LayEditNew(root, &ctx, IntRect{0, 0, 100, 20}, 1, {});
            if (!e) {
                // When the editor can't be created the tree still belongs to the caller.
                LayNodeFree(root);
                return;
            }
            // No callbacks are set, so these edits also run with every callback null.
            LayEditInsertText(e, "de\r\nf", 5);
            LayEditSetSelection(e, 1, 3);
            TextStyle bold{};
            bold.weight = 2;
            LayEditApplyStyle(e, bold);
            LayEditCommand(e, kLayEditDeleteBackward, 0);
            LayEditUndo(e, true);
            std::string written = Write(e->root);
            EXPECT_EQ(written.front(), '<');
            // Read back from the editor, since the edits may have replaced the root passed in.
            root = e->root;
            LayEditFree(e, 0);
            LayNodeFree(root);
        },
        [](bool) {});
}

}  // namespace
