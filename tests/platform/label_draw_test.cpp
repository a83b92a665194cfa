// A point's subscripted label measured and drawn through the real text
// services on an image: the base letter's ink lies in the label's rectangle
// left of the base width, the smaller subscript's ink right of it and lower.
// The image is written as a PNG into the build folder.
#include <gtest/gtest.h>

#include "core/model/walk.h"
#include "core/text/font_lookup.h"
#include "core/text/labels.h"
#include "image_ink.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "sketch_fixture.h"

namespace {

class LabelDrawTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        ASSERT_TRUE(BuildFontTable());
        ChooseStartupFonts();
        dc_ = WhiteImage(160, 100);
        ASSERT_NE(dc_, nullptr);
        port_.dc = dc_;
    }
    void TearDown() override
    {
        QtDcFree(dc_);
        FontTableTerm();
        SketchFixture::TearDown();
    }

    Dc* dc_ = nullptr;
    GraphicsPort port_{};
};

TEST_F(LabelDrawTest, SubscriptDrawsSmallerRightOfAndBelowTheBase)
{
    uint16_t status = 0;
    const CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassPoint, .lineStyle = 1,
                                .kind = 4, .color = 0};
    SketchObject* p = CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
    ASSERT_NE(p, nullptr);
    Move(p, 40, 30);
    RecomputeObject(p, nullptr, true);
    LabelSetUserText(p, "A[7]", false);
    LabelSetVisible(p, true, nullptr, false);
    p->detail->style.font = static_cast<int16_t>(FindFontByName("DejaVu Sans"));
    p->detail->style.size = 24;
    ASSERT_GT(p->detail->style.font, 1);
    LabelMeasure(p);
    IntRect rect{};
    ASSERT_TRUE(LabelGetRect(p, &rect));
    LabelDraw(&port_, p);
    QtDcSavePng(dc_, "label_subscript.png");

    const int32_t split = rect.left + p->detail->label.baseWidth;
    const Ink base = InkIn(dc_, rect.left, rect.top, split, rect.bottom);
    const Ink subscript = InkIn(dc_, split, rect.top, rect.right + 4, rect.bottom + 4);
    ASSERT_FALSE(base.Empty());
    ASSERT_FALSE(subscript.Empty());
    EXPECT_GT(subscript.top, base.top + 4);           // lower
    EXPECT_GT(subscript.bottom, base.bottom);
    EXPECT_LT(subscript.bottom - subscript.top, base.bottom - base.top);  // smaller
    EXPECT_TRUE(InkIn(dc_, 0, 0, 160, rect.top).Empty());                 // nothing above the label
    EXPECT_TRUE(InkIn(dc_, 0, 0, rect.left, 100).Empty());                // nor left of it
}

}  // namespace
