// The Text Style dialog as the core asks for it: kind 6 with its help topic,
// the style and the title in the record, and the style handed back only on
// OK (the dialog writes into its copy while it is up).
#include <gtest/gtest.h>


#include "core/model/styles.h"
#include "core/model/sketch.h"
#include "core/text/text_style_dialog.h"
#include "fake_dialogs.h"

namespace {

TextStyle Bold()
{
    TextStyle style{};
    style.size = 14;
    style.weight = 2;
    return style;
}

TEST(TextStyleDialogRun, OnlyOkHandsTheEditedStyleBack)
{
    for (const bool ok : {false, true}) {
        FakeDialogScope dialogs(kTextStyleRecordFields);
        dialogs.answer = [ok](ControlField* record) {
            auto* style = static_cast<TextStyle*>(record[kTextStyleRecordStyle].value.pointer);
            style->weight = 1;  // as the sample's painting does while the dialog is up
            style->size = 20;
            return ok;
        };
        TextStyle style = Bold();
        EXPECT_EQ(TextStyleDialogRun(&style, "Label Style"), ok);
        EXPECT_EQ(style.weight, ok ? 1 : 2) << ok;
        EXPECT_EQ(style.size, ok ? 20 : 14) << ok;
        ASSERT_EQ(dialogs.runs.size(), 1u);
        EXPECT_EQ(dialogs.runs[0].kind, kDialogTextStyle);
        EXPECT_EQ(dialogs.runs[0].helpTopic, kHelpTextStyle);
        EXPECT_EQ(dialogs.runs[0].fields[kTextStyleRecordStyle].type, kFieldStyle);
        EXPECT_STREQ(dialogs.runs[0].fields[kTextStyleRecordTitle].value.text, "Label Style");
    }
}

TEST(TextStyleCommand, WithoutAStyleNoDialogRuns)
{
    FakeDialogScope dialogs(kTextStyleRecordFields);
    Sketch* front = gFrontSketch;
    gFrontSketch = nullptr;
    EXPECT_EQ(TextStyleCommand(0), kStatusOk);
    gFrontSketch = front;
    EXPECT_TRUE(dialogs.runs.empty());
}

}  // namespace
