/*
 * Checks how a text style change travels from a command to the selected objects, the defaults in
 * gPreferences and the style the text is drawn in. A zero field in a TextStyle means "leave as it
 * is", and a separate step moves the size along a table. SkApplyTextStyle works on the selection
 * and may update the defaults, while ObjApplyTextStyle changes one object. Both rely on global
 * state, so the fixture saves the preferences, clears the dirty mask and restores the preferences
 * afterwards.
 */
#include <gtest/gtest.h>

#include "core/model/classes.h"
#include "core/files/preferences.h"
#include "core/interaction/commands.h"
#include "core/model/selection.h"
#include "core/text/text_style.h"
#include "core/text/text_objects.h"
#include "caption_fixture.h"
#include "fail_heap.h"
#include "fake_text.h"
#include "sketch_fixture.h"

namespace {

// A step goes to the next table entry in its direction, even from a size between entries: 11 goes
// up to 12 or down to 10. The ends hold at 8 and 128. A size already outside is not pulled back by
// a step further out, so 130 up stays 130, but 200 down lands on 128.
TEST(ObjectTextStyles, SizeStepsFollowTheTable)
{
    struct Case {
        int16_t size;
        int32_t step;
        int16_t result;
    } cases[] = {
        {11, 1, 12},   {11, -1, 10}, {128, 1, 128}, {200, -1, 128}, {6, 1, 8},   {8, -1, 8},
        {12, 1, 14},   {12, -1, 10}, {64, 1, 72},   {72, -1, 64},   {130, 1, 130}, {5, -1, 5},
        {12, 0, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextStyleStepSize(c.size, c.step), c.result) << c.size << " by " << c.step;
}

class ObjectStyles : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        savedPreferences = gPreferences;
        // Cleared here so that a bit found set later was raised by the test itself.
        gCmdDirtyMask = 0;
    }
    void TearDown() override
    {
        // The commands under test write to the global defaults, which would otherwise carry over
        // into the next test.
        gPreferences = savedPreferences;
        SketchFixture::TearDown();
    }
    static SketchObject* Make(int32_t objClass, int32_t kind)
    {
        CreationRecord record = {0, 0, 0, objClass, 1, kind, 0};
        uint16_t status = 0;
        return CreateObjectWithStyle(record, nullptr, 0, 0, nullptr, &status, false);
    }
    Preferences savedPreferences{};
};

TEST_F(ObjectStyles, BoldGoesOnlyToObjectsShowingText)
{
    SketchObject* caption = Make(kClassText, 19);
    SketchObject* point = Make(kClassPoint, 10);  // its label is hidden
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(point, nullptr);
    // Both weights start at 1, so the object that was skipped can be told from the one that
    // changed.
    caption->detail->style.weight = 1;
    point->detail->style.weight = 1;
    SelAdd(caption);
    SelAdd(point);
    TextStyle bold{};
    bold.weight = 2;
    SkApplyTextStyle(bold, 0, false);
    EXPECT_EQ(caption->detail->style.weight, 2);
    EXPECT_EQ(point->detail->style.weight, 1);
    // The caption's new weight also becomes the default at index 1, although the point in the same
    // selection was passed over.
    EXPECT_EQ(gPreferences.textStyles[1].weight, 2);
    EXPECT_NE(gCmdDirtyMask & (1u << 14), 0u);
}

TEST_F(ObjectStyles, SteppedSizesBecomeTheDefaultWhenAllAgree)
{
    SketchObject* first = Make(kClassText, 19);
    SketchObject* second = Make(kClassText, 19);
    // Different starting sizes keep the two apart: 11 steps to 12, and 12 steps to 14.
    first->detail->style.size = 11;
    second->detail->style.size = 12;
    SelAdd(first);
    SelAdd(second);
    TextStyle none{};
    SkApplyTextStyle(none, 1, false);
    EXPECT_EQ(first->detail->style.size, 12);
    EXPECT_EQ(second->detail->style.size, 14);
    int16_t before = gPreferences.textStyles[1].size;
    EXPECT_EQ(before, savedPreferences.textStyles[1].size);  // they disagree: the default stays
    // Two steps down take the first from 12 through 10 to 9, and the second from 14 through 12 to
    // 10. They differ after each step, so the default is not touched.
    SkApplyTextStyle(none, -1, false);
    SkApplyTextStyle(none, -1, false);
    EXPECT_EQ(first->detail->style.size, 9);
    EXPECT_EQ(second->detail->style.size, 10);
    // Now both stand at 10 and step to 12 together. With one common size, the default follows.
    first->detail->style.size = 10;
    SkApplyTextStyle(none, 1, false);
    EXPECT_EQ(gPreferences.textStyles[1].size, 12);
    SkApplyTextStyle(none, 1, true);  // objects only: the defaults stay
    EXPECT_EQ(gPreferences.textStyles[1].size, 12);
}

TEST_F(ObjectStyles, ColourOfACaptionGoesIntoItsStyle)
{
    SketchObject* caption = Make(kClassText, 19);
    SelAdd(caption);
    // With this preference on, the chosen colour is also expected in the sketch's own colour
    // table, at index 9.
    sketch->prefs.autoUpdateColors = 1;
    SelSetColor(0x00123456, false);
    EXPECT_EQ(caption->color, 0x00123456);
    // The colour is kept twice, in the object and in its style's colour fields. The two must agree
    // after a change.
    EXPECT_EQ(StyleColorToRGB(caption->detail->style), 0x00123456);
    EXPECT_EQ(sketch->prefs.colors[9], 0x00123456);
    EXPECT_NE(gCmdDirtyMask & (1u << 1), 0u);
}

TEST_F(ObjectStyles, ApplyMergesOnlySetFields)
{
    SketchObject* caption = Make(kClassText, 19);
    // The filled fields make any unwanted overwrite visible. After the call the second field, the
    // size, has stepped from 12 to 14 and the fourth, the slant, is 2; the rest keep their values.
    caption->detail->style = {1, 12, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    TextStyle change{};
    change.slant = 2;
    change.level = 3;  // the level is not taken over
    ObjApplyTextStyle(caption, change, 1);
    TextStyle expected = {1, 14, 1, 2, 1, 1, 1, 1, 1, 1, 0};
    EXPECT_TRUE(TextStyleEqual(caption->detail->style, expected));
    EXPECT_EQ(caption->color, 0);  // colour fields 1, 1, 1: black
}

// The text part's base style is what the layout uses: a change and a size
// step reach it, and a caption's text is drawn in the new style.
TEST_F(ObjectStyles, ChangesReachTheStyleTheTextIsLaidOutIn)
{
    FakeTextReset();
    SketchObject* caption = MakeCaption("<T3xabc>");
    ASSERT_NE(caption, nullptr);
    TextStyle change{};
    change.font = 3;
    change.size = 20;
    ObjApplyTextStyle(caption, change, 0);
    // The style is held in the object's detail and again in the text part. Both copies are
    // checked, because a change to the first alone would not show in the drawing.
    EXPECT_EQ(TextData(caption)->style.font, 3);
    EXPECT_EQ(TextData(caption)->style.size, 20);
    EXPECT_EQ(caption->detail->style.font, 3);
    // An empty change with a step of 1 moves only the size, from 20 to the next entry, 24.
    ObjApplyTextStyle(caption, TextStyle{}, 1);
    EXPECT_EQ(caption->detail->style.size, 24);
    EXPECT_EQ(TextData(caption)->style.size, 24);
    // Leaves only the calls of the draw below to be examined.
    gFakeText.calls.clear();
    LayDrawObjectText(nullptr, caption);
    ASSERT_FALSE(gFakeText.calls.empty());
    // Without this flag the loop would pass even if no text had been drawn.
    bool drawn = false;
    for (const FakeTextCall& call : gFakeText.calls)
        if (call.entry == "GdiDrawTextAt") {
            EXPECT_EQ(call.style.font, 3);
            EXPECT_EQ(call.style.size, 24);
            drawn = true;
        }
    EXPECT_TRUE(drawn);
}

// Styling part of a caption's text wraps runs in style nodes, which may fail:
// the text stays whole and nothing leaks.
TEST_F(ObjectStyles, StylingACaptionSurvivesFailingAllocations)
{
    FakeTextReset();
    // One run is direct and the other already sits in a style node, so the change has to deal with
    // both.
    SketchObject* caption = MakeCaption("<H<T3xabc><SS2<T3xdef>>>");
    ASSERT_NE(caption, nullptr);
    TextStyle bold{};
    bold.weight = 2;
    RunWithAllocFailures([&] { ObjApplyTextStyle(caption, bold, 0); },
                         [&](bool) {
                             // The caption is not rebuilt between attempts, so each starts from
                             // what the last one left. After every attempt the text must be
                             // complete and the base weight must be 2, whether or not an
                             // allocation failed.
                             ASSERT_NE(TextData(caption)->root, nullptr);
                             EXPECT_EQ(Plain(TextData(caption)->root), "abcdef");
                             EXPECT_EQ(TextData(caption)->style.weight, 2);
                         });
}

}  // namespace
