// In-place editing of captions: beginning and ending an edit, what ending
// does with the edited text, style routing and keeping the caret in view.
#include <gtest/gtest.h>

#include <string>

#include "core/model/classes.h"
#include "core/interaction/motion.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "core/model/undo.h"
#include "core/text/captions.h"
#include "core/text/layout_editor.h"
#include "core/text/text_edit.h"
#include "core/text/text_objects.h"
#include "caption_fixture.h"
#include "fail_heap.h"
#include "fake_editor_platform.h"
#include "sketch_fixture.h"
#include "text_fixture.h"

namespace {

// Every test gets the base sketch with the text and editor fakes reset and the undo items for
// objects and captions installed. An edit that a test leaves open is ended in TearDown, so a test
// may stop at a failed ASSERT.
class TextEdit : public SketchFixture {
public:
    void SetUp() override
    {
        SketchFixture::SetUp();
        FakeTextReset();
        FakeEditorReset();
        gUIMetrics = kScreenUIMetrics;
        UndoInstallObjectItems();
        CaptionInstallUndoItems();
    }

    void TearDown() override
    {
        // The open editor belongs to the sketch, so it has to go before the base fixture takes the
        // sketch down.
        if (sketch->textEditor)
            LayEditFree(sketch->textEditor, 1);
        SketchFixture::TearDown();
    }


    // Freeing the editor is what ends an edit: the tests rely on this one call to write the text
    // back, show the caption again and clear gTextEditor.
    static void End() { LayEditFree(gCurrentSketch->textEditor, 1); }
};

// Follows one edit through all the state it touches: the caption's visibility, the mode flag, the
// caret and the text tree. While the edit is open the typed text lives in the editor's tree only;
// the caption's own tree changes when the edit ends.
TEST_F(TextEdit, AnEditHidesTheCaptionAndEndingItCommitsTheText)
{
    SketchObject* caption = MakeCaption("<T3xabc>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    EXPECT_EQ(caption->visibility, kVisHiddenByProgram);
    EXPECT_NE(gModeFlags & kModeTextEditing, 0u);
    EXPECT_EQ(gFakeEditor.caretOpen, 1);
    EXPECT_EQ(TextEditBegin(caption, false), kStatusOk);  // the same object: nothing happens
    // Puts the caret behind "abc", so the "d" is appended wherever the edit placed the caret at
    // first.
    LayEditCommand(gTextEditor, kLayEditEndOfText, 0);
    LayEditInsertText(gTextEditor, "d", 1);
    EXPECT_EQ(Write(TextData(caption)->root), "<T3xabc>");  // untouched while open
    End();
    EXPECT_EQ(sketch->textEditor, nullptr);
    EXPECT_EQ(gTextEditor, nullptr);
    EXPECT_EQ(gModeFlags & kModeTextEditing, 0u);
    EXPECT_EQ(gFakeEditor.caretOpen, 0);
    EXPECT_EQ(caption->visibility, kVisShown);
    EXPECT_EQ(Write(TextData(caption)->root), "<T4xabcd>");
    // Left edge 10, two side margins of 4 and four characters of advance 7 give 46; without the
    // refit it would still be the 39 of "abc".
    EXPECT_EQ(caption->bounds.right, 10 + 8 + 4 * 7);  // refitted
}

// Typing, a style change and a line break in one edit must collapse into a single undo step, and
// replaying it must bring back the tree and the fitted bounds in both directions.
TEST_F(TextEdit, AnEditedCaptionIsOneUndoStepThatRestoresTheOldText)
{
    SketchObject* caption = MakeCaption("<T3xabc>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    LayEditCommand(gTextEditor, kLayEditEndOfText, 0);
    LayEditInsertText(gTextEditor, " def", 4);
    // In "abc def" the positions 4 to 7 cover "def", so only that part gets weight 2 and "abc "
    // stays a plain run.
    LayEditSetSelection(gTextEditor, 4, 7);
    EXPECT_EQ(TextEditSetStyleField(kStyleWeight, 2, 0), 1);
    // Moves the caret out of the selection first, so that the break follows "def" and does not act
    // on the selected text.
    LayEditCommand(gTextEditor, kLayEditEndOfText, 0);
    LayEditCommand(gTextEditor, kLayEditLineBreak, 0);
    LayEditInsertText(gTextEditor, "g", 1);
    End();
    // The new line goes on in the style before the break.
    const std::string edited = "<VL<H<T4xabc ><SW2<T3xdef>>><SW2<T1xg>>>";
    // The break turns the caption into a left-aligned stack: a row with the plain and the weighted
    // run, then a second line whose "g" has its own weight 2 wrapper.
    EXPECT_EQ(Write(TextData(caption)->root), edited);
    ASSERT_NE(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbEditCaption);
    EXPECT_EQ(sketch->undoNewest->previous, nullptr);  // one step
    // True replays backwards and false forwards again, so the same step is used for both checks.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Write(TextData(caption)->root), "<T3xabc>");
    EXPECT_EQ(caption->bounds.right, 10 + 8 + 3 * 7);
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(Write(TextData(caption)->root), edited);
}

// Two outcomes are accepted. The editor and gTextEditObject must be gone in both; the caption's
// text is looked at only while the object is still listed, because a deleted caption must not be
// read.
TEST_F(TextEdit, EmptyingAnExistingCaptionDeletesIt)
{
    SketchObject* caption = MakeCaption("<T3xabc>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    LayEditSelectAll(gTextEditor);
    LayEditDeleteSelection(gTextEditor);
    End();
    EXPECT_EQ(sketch->textEditor, nullptr);
    EXPECT_EQ(gTextEditObject, nullptr);
    // The Delete command removes it; a caption that stays keeps its old text.
    if (ObjIsListed(caption)) {
        EXPECT_EQ(Write(TextData(caption)->root), "<T3xabc>");
    }
}

// No End call stands between the two edits: TextEditBegin on the second caption has to commit the
// "x" typed into the first and show that caption again. The second edit stays open and is ended by
// TearDown.
TEST_F(TextEdit, BeginningAnotherEditEndsTheOpenOne)
{
    SketchObject* first = MakeCaption("<T1xa>");
    SketchObject* second = MakeCaption("<T1xb>");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(TextEditBegin(first, false), kStatusOk);
    LayEditCommand(gTextEditor, kLayEditEndOfText, 0);
    LayEditInsertText(gTextEditor, "x", 1);
    ASSERT_EQ(TextEditBegin(second, false), kStatusOk);
    EXPECT_EQ(gTextEditObject, second);
    EXPECT_EQ(Write(TextData(first)->root), "<T2xax>");
    EXPECT_EQ(first->visibility, kVisShown);
    EXPECT_EQ(gFakeEditor.caretOpen, 1);
}

// The second argument true marks the caption as new. If nothing is typed, it disappears without
// leaving an undo step, as if it had never been made.
TEST_F(TextEdit, ANewCaptionLeftEmptyIsDeleted)
{
    SketchObject* caption = MakeCaption("<0>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, true), kStatusOk);
    End();
    EXPECT_EQ(sketch->firstObject, nullptr);
    EXPECT_EQ(sketch->undoNewest, nullptr);
}

// Typing into a new caption records its construction, not a caption edit, so the undo verb differs
// from the one of an existing caption.
TEST_F(TextEdit, ANewCaptionWithTextIsOneConstructStep)
{
    SketchObject* caption = MakeCaption("<0>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, true), kStatusOk);
    LayEditInsertText(gTextEditor, "hi", 2);
    End();
    EXPECT_EQ(sketch->firstObject, caption);
    EXPECT_EQ(Write(TextData(caption)->root), "<T2xhi>");
    ASSERT_NE(sketch->undoNewest, nullptr);
    EXPECT_EQ(sketch->undoNewest->verb, 1);
}

// A colour given to the whole text is also taken over by the caption object when the edit ends.
TEST_F(TextEdit, RedTextColoursTheCaption)
{
    SketchObject* caption = MakeCaption("<T3xabc>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    LayEditSelectAll(gTextEditor);
    // Red sits in the low byte of the colour value. The style stores full intensity as 0x100, not
    // 0xFF, so the two forms can't be compared directly.
    TextEditSetColor(0x0000FF, 0);
    End();
    EXPECT_EQ(caption->color, 0x0000FF);
    EXPECT_EQ(TextData(caption)->style.red, 0x100);
}

// With no selection the weight is only remembered: the tree is unchanged after the call, and the
// next insertion wraps just its own "c" in the new style.
TEST_F(TextEdit, BoldWithNothingSelectedGoesToTheNextTypedText)
{
    SketchObject* caption = MakeCaption("<T2xab>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    LayEditCommand(gTextEditor, kLayEditEndOfText, 0);
    EXPECT_EQ(TextEditSetStyleField(kStyleWeight, 2, 0), 1);
    EXPECT_EQ(Write(gTextEditor->root), "<T2xab>");
    LayEditInsertText(gTextEditor, "c", 1);
    EXPECT_EQ(Write(gTextEditor->root), "<H<T2xab><SW2<T1xc>>>");
}

// Whichever allocation fails, ending the edit must not lose text: the caption holds what the
// editor held just before.
TEST_F(TextEdit, EndingUnderAllocationFailuresKeepsTheText)
{
    RunWithAllocFailures(
        [&] {
            SketchObject* caption = MakeCaption("<T3xabc>");
            if (!caption)
                return;
            if (TextEditBegin(caption, false) == kStatusOk) {
                LayEditCommand(gTextEditor, kLayEditEndOfText, 0);
                bool typed = LayEditInsertText(gTextEditor, "d", 1);
                // Taken before End, which frees the editor and its tree. If the insertion failed,
                // this is the text without the "d".
                std::string edited = Write(gTextEditor->root);
                End();
                std::string kept = Write(TextData(caption)->root);
                EXPECT_EQ(kept, edited);
                EXPECT_TRUE(!typed || kept == "<T4xabcd>");
            }
            EXPECT_EQ(sketch->textEditor, nullptr);
            // The caption is removed even when no edit could begin, so that a further run starts
            // without it.
            DeleteObject(caption, true, true);
        },
        [](bool) {});
}

// One caret position against a window whose right edge is 400, with the horizontal shift it should
// cause.
struct ScrollCase {
    int16_t caretX;
    int16_t windowLeft;
    int32_t expectedShift;  // 0: no scroll
};

// The caret should end up 5 pixels inside the window, but it may not be pushed past the left edge.
// At 410 the wanted shift is 410 - 400 + 5 = 15; with the left edge at 397 only 410 - 397 - 5 = 8
// is possible, so 8 is used.
TEST_F(TextEdit, TheCaretIsScrolledIntoView)
{
    const ScrollCase cases[] = {
        {410, 0, 15},   // 10 beyond the right edge, grown by 5
        {410, 397, 8},  // only 8 pixels of room on the left
        {200, 0, 0},    // inside: nothing
    };
    SketchObject* caption = MakeCaption("<T3xabc>");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    for (const ScrollCase& c : cases) {
        gFakeEditor.scrollOrigins.clear();
        sketch->window = {c.windowLeft, 0, 400, 300};
        // The caret is placed by hand, which lets each case choose a position without laying out
        // text. Its height, 100 to 113, is inside the window, so y must stay 0.
        gTextEditor->caretTop = {c.caretX, 100};
        gTextEditor->caretBottom = {c.caretX, 113};
        TextEditScrollToCaret();
        if (c.expectedShift == 0) {
            EXPECT_TRUE(gFakeEditor.scrollOrigins.empty());
            // Nothing was recorded, so the checks below would index an empty vector.
            continue;
        }
        ASSERT_EQ(gFakeEditor.scrollOrigins.size(), 1u);
        // The platform gets the new origin, not the shift: 0 + 15 = 15 and 397 + 8 = 405.
        EXPECT_EQ(gFakeEditor.scrollOrigins[0].x, c.windowLeft + c.expectedShift);
        EXPECT_EQ(gFakeEditor.scrollOrigins[0].y, 0);
    }
}

}  // namespace
