// A caption edited in place in a document window: the view's drawing pass
// draws the open editor over the hidden caption, and the editor's colour goes
// to the platform's colour menus.
#include <gtest/gtest.h>

#include <string_view>

#include "core/model/classes.h"
#include "core/model/selection.h"
#include "core/text/layout_editor.h"
#include "core/text/markup.h"
#include "core/text/text_edit.h"
#include "core/text/text_objects.h"
#include "platform/colors.h"
#include "caption_fixture.h"
#include "shell_fixture.h"

namespace {

constexpr ColorRef kRed = 0x0000FF;

class CaptionEdit : public ShellTest {
public:
    void TearDown() override
    {
        if (doc && doc->CurrentPage() && doc->CurrentPage()->textEditor) {
            SketchScope scope(doc->CurrentPage());
            LayEditFree(doc->CurrentPage()->textEditor, 1);
        }
        ShellTest::TearDown();
    }

    // A caption with the text, on the current page of doc.
    SketchObject* MakeCaption(std::string_view markup) { return ShellMakeCaption(doc, markup); }

    // How many pixels of the rectangle differ from the view's background.
    static int InkIn(const QImage& image, QRect area)
    {
        const QRgb background = Pixel(image, 5, 150);
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += Pixel(image, x, y) != background;
        return ink;
    }

    // Opens the document with a caption "Hello" on its page; null on failure.
    SketchObject* OpenWithCaption()
    {
        doc = Open(path);
        return doc ? MakeCaption("<T5xHello>") : nullptr;
    }

    CVellumoxDoc* doc = nullptr;
};

TEST_F(CaptionEdit, TheDrawingPassDrawsTheOpenEditorOverTheHiddenCaption)
{
    SketchObject* caption = OpenWithCaption();
    ASSERT_NE(caption, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    }
    EXPECT_EQ(caption->visibility, kVisHiddenByProgram);  // only the editor shows the text
    const IntRect box = doc->CurrentPage()->textEditor->box;
    const QRect inside(box.left, box.top, box.right - box.left, box.bottom - box.top);
    const QPoint frameLeft(box.left - 5, (box.top + box.bottom) / 2);
    QImage editing = *View(doc)->OnDraw();
    editing.save("shell_caption_editing.png");
    const QRgb background = Pixel(editing, 5, 150);
    EXPECT_GT(InkIn(editing, inside), 0);  // the edited text
    EXPECT_NE(Pixel(editing, frameLeft.x(), frameLeft.y()), background);  // its frame

    {
        SketchScope scope(doc->CurrentPage());
        LayEditFree(doc->CurrentPage()->textEditor, 1);
        SelClear();  // ending the edit selects the caption
    }
    const QImage after = *View(doc)->OnDraw();
    EXPECT_EQ(Pixel(after, frameLeft.x(), frameLeft.y()), background);  // the frame is gone
}

TEST_F(CaptionEdit, TheEditedTextsColourReachesTheColourMenus)
{
    SketchObject* caption = OpenWithCaption();
    ASSERT_NE(caption, nullptr);
    SketchScope scope(doc->CurrentPage());
    ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
    gColorMenuChoice = {.chosen = false, .color = 0};
    LayEditSelectAll(gTextEditor);
    TextEditSetColor(static_cast<int32_t>(kRed), 0);
    LayEditNotifyStyle(gTextEditor);
    EXPECT_TRUE(gColorMenuChoice.chosen);
    EXPECT_EQ(gColorMenuChoice.color, kRed);

    // Text without a colour of its own clears the choice.
    LayEditFree(gTextEditor, 1);
    SketchObject* plain = MakeCaption("<T5xplain>");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(TextEditBegin(plain, false), kStatusOk);
    LayEditSelectAll(gTextEditor);
    LayEditNotifyStyle(gTextEditor);
    EXPECT_FALSE(gColorMenuChoice.chosen);
}

}  // namespace
