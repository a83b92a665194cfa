// An open in-place editor and the rest of the core: the drawing pass redraws
// it through the sketch listeners, its colour goes to the colour menus, and
// Cut, Copy, Paste, Clear and the colour chooser act on the edited text.
#include <gtest/gtest.h>

#include <string>

#include "core/geometry/sketch_listeners.h"
#include "core/interaction/clipboard_commands.h"
#include "core/model/clipboard_platform.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "core/model/undo.h"
#include "core/text/captions.h"
#include "core/text/layout_editor.h"
#include "core/text/text_edit.h"
#include "core/text/text_objects.h"
#include "caption_fixture.h"
#include "fake_clipboard.h"
#include "fake_editor_platform.h"
#include "platform/colors.h"
#include "sketch_fixture.h"
#include "text_fixture.h"

namespace {

// Each test starts with an editor open on a caption reading "Hello" in a fresh sketch. The editor
// is reached both as gTextEditor and through the sketch's textEditor.
class EditCommands : public SketchFixture {
public:
    void SetUp() override
    {
        // Comes first because the caption is created in the current sketch, which the base class
        // makes.
        SketchFixture::SetUp();
        FakeTextReset();
        FakeEditorReset();
        FakeClipboardReset();
        gUIMetrics = kScreenUIMetrics;
        UndoInstallObjectItems();
        CaptionInstallUndoItems();
        ActivateSketch();
        // Starts with no paste format on offer; the paste test announces its own for each case.
        CoreSetPasteFormats(0, 0, 0, 0);
        caption = MakeCaption("<T5xHello>");
        // A fatal failure here ends the set-up, so no edit is begun on a null caption.
        ASSERT_NE(caption, nullptr);
        ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    }

    void TearDown() override
    {
        // Some tests end the edit themselves, which leaves this null. An editor still open has to
        // go before the base class frees its sketch.
        if (sketch->textEditor)
            LayEditFree(sketch->textEditor, 1);
        SketchFixture::TearDown();
    }

    SketchObject* caption = nullptr;
};

TEST_F(EditCommands, TheDrawingPassRedrawsTheOpenEditor)
{
    const IntRect box = gTextEditor->box;
    // Beginning the edit may already have drawn a frame; only the one from the pass below should
    // count.
    gFakeEditor.framed.clear();
    EXPECT_EQ(SkNotifyListeners({0, 0, 400, 300}, nullptr), 1);
    ASSERT_EQ(gFakeEditor.framed.size(), 1u);
    const IntRect framed = gFakeEditor.framed[0];
    // The frame lies 5 pixels outside the box at the sides and 3 above and below: a box from x 100
    // to 140 is framed from 95 to 145.
    EXPECT_EQ(framed.left, box.left - 5);
    EXPECT_EQ(framed.top, box.top - 3);
    EXPECT_EQ(framed.right, box.right + 5);
    EXPECT_EQ(framed.bottom, box.bottom + 3);
    EXPECT_FALSE(gFakeEditor.erased.empty());  // under the frame

    // Only while its sketch is the one drawn.
    Sketch* other = SkCreate(0, nullptr);
    ASSERT_NE(other, nullptr);
    {
        // The inner block ends the scope before the other sketch is freed, so a freed sketch is
        // never the current one.
        SketchScope scope(other);
        SkNotifyListeners({0, 0, 400, 300}, nullptr);
    }
    SkFree(other);
    // Still the one frame from the first pass, as the list was not cleared in between.
    EXPECT_EQ(gFakeEditor.framed.size(), 1u);

    LayEditFree(sketch->textEditor, 1);  // the edit ends: the listener goes
    EXPECT_EQ(SkNotifyListeners({0, 0, 400, 300}, nullptr), 0);
    EXPECT_EQ(gFakeEditor.framed.size(), 1u);
}

TEST_F(EditCommands, TheEditedTextsColourIsTheColourMenusChoice)
{
    // Starts as chosen, with a colour the text does not have, so the notification has to clear the
    // flag for the check to pass.
    gColorMenuChoice = {.chosen = true, .color = 0x123456};
    LayEditSelectAll(gTextEditor);
    LayEditNotifyStyle(gTextEditor);
    EXPECT_FALSE(gColorMenuChoice.chosen);  // no colour of its own
    TextEditSetColor(0x0000FF, 0);
    LayEditNotifyStyle(gTextEditor);
    EXPECT_TRUE(gColorMenuChoice.chosen);
    EXPECT_EQ(gColorMenuChoice.color, 0x0000FFu);
}

TEST_F(EditCommands, CutCopyAndClearActOnTheEditedSelection)
{
    // Selections run from start up to but not including end: 1 to 3 in "Hello" is "el", and
    // cutting it leaves "Hlo". An equal start and end is a caret, for which the commands neither
    // change the text nor put anything on the clipboard.
    const struct {
        const char* what;
        void (*command)();
        int32_t start, end;
        const char* left;     // the edited text afterwards
        const char* clipped;  // the plain text put on the clipboard; null: nothing put
    } cases[] = {
        {"copy", CopyCommand, 1, 3, "Hello", "el"},
        {"cut", CutCommand, 1, 3, "Hlo", "el"},
        {"clear", ClearCommand, 1, 3, "Hlo", nullptr},
        {"copy of a caret", CopyCommand, 2, 2, "Hello", nullptr},
        {"cut of a caret", CutCommand, 2, 2, "Hello", nullptr},
    };
    for (const auto& c : cases) {
        FakeClipboardReset();
        // Typing over the whole selection brings the text back to "Hello" after a case that
        // deleted part of it.
        LayEditSelectAll(gTextEditor);
        LayEditInsertText(gTextEditor, "Hello", 5);
        LayEditSetSelection(gTextEditor, c.start, c.end);
        c.command();
        EXPECT_EQ(Plain(gTextEditor->root), c.left) << c.what;
        EXPECT_TRUE(gFakeClipboard.puts.empty()) << c.what;  // no sketch objects
        // Copied text also goes out once as markup, in the clipboard's sketch slot, beside the
        // plain text.
        EXPECT_EQ(gFakeClipboard.sketchPuts, c.clipped ? 1 : 0) << c.what;
        if (!c.clipped)
            continue;
        ASSERT_TRUE(gFakeClipboard.putText) << c.what;
        EXPECT_EQ(*gFakeClipboard.putText, c.clipped) << c.what;
        ASSERT_TRUE(gFakeClipboard.putSketch) << c.what;
        EXPECT_NE(gFakeClipboard.putSketch->find("el"), std::string::npos) << *gFakeClipboard.putSketch;
    }
    // The commands must not have fallen through to the sketch's own objects.
    EXPECT_EQ(sketch->selection, nullptr);
    EXPECT_TRUE(ObjIsListed(caption));  // Cut and Clear deleted text, not the caption
}

TEST_F(EditCommands, PasteGoesIntoTheEditor)
{
    // What the clipboard announces and what it can deliver are set apart. With both formats
    // announced the markup wins, so "AB" goes in at 2 and gives "HeABllo". If the markup then
    // cannot be read, there is no second try with the plain text, although it is there: the text
    // stays as it was and one beep sounds.
    const struct {
        const char* what;
        int32_t text, editorFormat;  // the formats the clipboard announces
        const char* textBlock;       // null: the clipboard cannot give it
        const char* markupBlock;
        const char* after;
        int32_t beeps;
    } cases[] = {
        {"text", 1, 0, "xyz", nullptr, "Hexyzllo", 0},
        {"the editor's format first", 1, 1, "plain", "<T2xAB>", "HeABllo", 0},
        {"text that cannot be read", 1, 0, nullptr, nullptr, "Hello", 1},
        {"markup that cannot be read", 1, 1, "plain", nullptr, "Hello", 1},
    };
    for (const auto& c : cases) {
        FakeClipboardReset();
        if (c.textBlock)
            gFakeClipboard.blocks[kClipBlockText] = c.textBlock;
        if (c.markupBlock)
            gFakeClipboard.blocks[kClipBlockSketch] = c.markupBlock;
        CoreSetPasteFormats(0, c.text, c.editorFormat, 0);
        LayEditSelectAll(gTextEditor);
        LayEditInsertText(gTextEditor, "Hello", 5);
        // A caret after "He", so that pasted text goes in without replacing anything.
        LayEditSetSelection(gTextEditor, 2, 2);
        PasteCommand();
        EXPECT_EQ(Plain(gTextEditor->root), c.after) << c.what;
        EXPECT_EQ(gFakeClipboard.beeps, c.beeps) << c.what;
        if (c.beeps) {
            // The format that failed is no longer offered.
            EXPECT_EQ(gPasteFormats[c.editorFormat ? kPasteEditor : kPasteText], 0) << c.what;
        }
    }
}

TEST_F(EditCommands, TheColourChooserStartsOnTheEditedTextsColourAndColoursIt)
{
    LayEditSelectAll(gTextEditor);
    TextEditSetColor(0x0000FF, 0);
    // Set before the command, because the fake chooser answers within the call.
    gFakeClipboard.pickerAnswer = 0x00FF00;
    ColorOtherCommand(0);
    EXPECT_EQ(gFakeClipboard.pickerCalls, 1);
    EXPECT_EQ(gFakeClipboard.pickerStart, 0x0000FF);
    // The caption's colour is read only after the edit has ended, when the edited text has gone
    // back to the object.
    LayEditFree(sketch->textEditor, 1);
    EXPECT_EQ(caption->color, 0x00FF00);
}

}  // namespace
