/*
 * Checks what CmdAnalyzeSelection works out about the current selection: counts by kind, numbered
 * flags, a shared text style and colour, and the values behind menus and tips. A test selects
 * objects, runs the analysis and then reads the results through separate query functions. Those
 * results are stored, so a changed object or selection shows up only after another analysis, and
 * the tip queries give nothing once the selection has moved on. The two helpers turn the summary
 * name and the tip into strings for comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "command_fixture.h"
#include "core/base/memory.h"
#include "core/interaction/menu_rules.h"
#include "core/interaction/status_tips.h"
#include "core/model/object.h"
#include "platform/colors.h"
#include "free_calc.h"

namespace {

using Analysis = CommandTest;

std::string SummaryName()
{
    char name[kSelectionNameSize];
    // The kind and count outputs are optional, so null is passed for both.
    CmdGetSelectionSummary(nullptr, nullptr, name);
    return name;
}

std::string TipText()
{
    char* text = nullptr;
    CmdSelectionTipText(&text, nullptr);
    std::string result = text ? text : "<none>";
    MemFree(text);
    return result;
}

TEST_F(Analysis, CountsClimbTheKindTree)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(30, 0);
    SketchObject* segment = Made(2, {a, b});
    Select({a, b, segment});
    CmdAnalyzeSelection();
    // An object counts for its own kind and for the kinds above it, so two points and a segment
    // give 3 here, 2 for points and 1 for segments.
    EXPECT_EQ(CmdKindCount(1), 3);
    EXPECT_EQ(CmdKindCount(4), 2);
    EXPECT_EQ(CmdKindCount(14), 1);
    EXPECT_EQ(CmdKindCount(7), 1) << "a segment is a straight object";
    EXPECT_EQ(CmdKindCount(2), 3) << "points and segments are geometric";
    EXPECT_EQ(CmdKindCount(68), 0);
    // A kind out of range counts as zero.
    EXPECT_EQ(CmdKindCount(-1), 0);
    int32_t kind = 0, count = 0;
    CmdGetSelectionSummary(&kind, &count, nullptr);
    EXPECT_EQ(count, 3);
    // Kinds 1 and 2 both cover all three objects, and the summary takes the narrower one.
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(CmdAnalysisFlag(9)) << "the segment has parents";
    EXPECT_TRUE(CmdAnalysisFlag(10)) << "the points have a child";
    EXPECT_TRUE(CmdAnalysisFlag(14));
    EXPECT_FALSE(CmdAnalysisFlag(25));
}

TEST_F(Analysis, KindNameIsSingularForOnePluralForMore)
{
    SketchObject* a = PointAt(0, 0);
    Select({a});
    CmdAnalyzeSelection();
    EXPECT_EQ(SummaryName(), "Point");
    Select({a, PointAt(5, 5)});
    CmdAnalyzeSelection();
    EXPECT_EQ(SummaryName(), "Points");
    SelClear();
    CmdAnalyzeSelection();
    EXPECT_EQ(SummaryName(), "");
    EXPECT_FALSE(CmdAnalysisFlag(21)) << "nothing selected is not all free";
}

TEST_F(Analysis, TraceFlags)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(9, 9);
    SketchObject* value = NewFreeCalc(46, 1.0);
    struct Case {
        uint16_t tracedA, tracedB;
        bool withValue;
        bool all, some, untraceable;
    };
    const Case cases[] = {
        {0, 0, false, false, false, false},
        {1, 0, false, false, true, false},
        {1, 1, false, true, true, false},
        {1, 1, true, true, true, true},  // a value cannot be traced and leaves F1 as it is
    };
    for (const Case& c : cases) {
        // The objects are changed in place, so each case depends on the new analysis below to pick
        // up its values.
        a->traced = c.tracedA;
        b->traced = c.tracedB;
        if (c.withValue)
            Select({a, b, value});
        else
            Select({a, b});
        CmdAnalyzeSelection();
        EXPECT_EQ(CmdAnalysisFlag(1), c.all);
        EXPECT_EQ(CmdAnalysisFlag(2), c.some);
        EXPECT_EQ(CmdAnalysisFlag(23), c.untraceable);
        EXPECT_TRUE(CmdAnalysisFlag(22));
    }
}

// Either infinity clears flag 8, and so does an undefined value, even when its number is finite,
// as in the last case.
TEST_F(Analysis, InfiniteOrUndefinedValuesClearTheFiniteFlag)
{
    struct Case {
        double value;
        bool valid;
        bool finite;
    };
    const Case cases[] = {
        {2.0, true, true},
        {std::numeric_limits<double>::infinity(), true, false},
        {-std::numeric_limits<double>::infinity(), true, false},
        {std::numeric_limits<double>::quiet_NaN(), true, true},  // a NaN does not clear it
        {1.0, false, false},
    };
    for (const Case& c : cases) {
        SketchObject* value = NewFreeCalc(46, c.value, c.valid);
        value->defined = c.valid;
        Select({value});
        CmdAnalyzeSelection();
        EXPECT_EQ(CmdAnalysisFlag(8), c.finite) << c.value;
    }
}

TEST_F(Analysis, CommonStyleKeepsOnlyEqualFields)
{
    SketchObject* first = NewFreeCalc(46, 1.0);
    SketchObject* second = NewFreeCalc(46, 2.0);
    TextStyle style{};
    Select({PointAt(1, 1)});
    CmdAnalyzeSelection();
    EXPECT_EQ(CmdGetSelectionStyle(&style), 0) << "a point with its label hidden gives no style";
    first->detail->style.size = 12;
    first->detail->style.font = 3;
    second->detail->style.size = 14;
    second->detail->style.font = 3;
    Select({first, second});
    CmdAnalyzeSelection();
    ASSERT_EQ(CmdGetSelectionStyle(&style), 1);
    EXPECT_EQ(style.font, 3);
    // The fonts are both 3 and are kept, while 12 against 14 leaves the size at 0.
    EXPECT_EQ(style.size, 0) << "sizes differ, so the common style inherits";
    EXPECT_TRUE(CmdAnalysisFlag(12));
    EXPECT_TRUE(CmdAnalysisFlag(13));
}

TEST_F(Analysis, ColourMenuShowsTheSharedColour)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(9, 9);
    a->color = 0x0102FF;
    b->color = 0x7F0102FF;  // the same colour in the low 24 bits
    // The choice is a global that the analysis fills in, so it is emptied first to show that the
    // analysis set it.
    gColorMenuChoice = {};
    Select({a, b});
    CmdAnalyzeSelection();
    ASSERT_TRUE(gColorMenuChoice.chosen);
    EXPECT_EQ(gColorMenuChoice.color & 0xFFFFFF, 0x0102FFu);
    b->color = 0x00FF00;
    // The selection is the same, but the colours are read again and no longer agree, so the
    // earlier choice is withdrawn.
    CmdAnalyzeSelection();
    EXPECT_FALSE(gColorMenuChoice.chosen);
}

TEST_F(Analysis, TipNamesTheSelectionWhileItIsCurrent)
{
    EXPECT_EQ(TipText(), "<none>");
    SketchObject* a = PointAt(0, 0);
    Select({a, PointAt(5, 5)});
    CmdAnalyzeSelection();
    EXPECT_EQ(TipText(), "Selected: 2 Points");
    int32_t kind = 0;
    bool plural = false;
    ASSERT_TRUE(CmdSelectionKindIfCurrent(&kind, &plural));
    EXPECT_EQ(kind, 4);
    EXPECT_TRUE(plural);
    // No analysis follows the removal, so the stored results no longer match the selection and
    // both queries must refuse to answer.
    SelRemove(a);
    EXPECT_EQ(TipText(), "<none>") << "the selection moved since the analysis";
    EXPECT_FALSE(CmdSelectionKindIfCurrent(&kind, &plural));
}

TEST_F(Analysis, TipKeyChangesWithTheSelection)
{
    Select({PointAt(0, 0)});
    const uint32_t one = CmdAnalyzeSelection();
    Select({PointAt(0, 0), PointAt(1, 1)});
    const uint32_t two = CmdAnalyzeSelection();
    EXPECT_NE(one, two);
    // Analysing an unchanged selection again gives the same key, so a differing key points to a
    // change.
    EXPECT_EQ(two, CmdAnalyzeSelection());
}

TEST_F(Analysis, NoSketchDisablesEverything)
{
    {
        // The scope leaves no current sketch inside the block and restores the fixture's at its
        // end, so the second analysis can enable the commands again.
        SketchScope none(nullptr);
        CmdAnalyzeSelection();
        EXPECT_TRUE(CmdAllDisabled());
    }
    CmdAnalyzeSelection();
    EXPECT_FALSE(CmdAllDisabled());
}

TEST_F(Analysis, MotionControllerItemsWithNothingRunning)
{
    gFakeCommandHost.motionItems.clear();
    Select({PointAt(0, 0)});
    CmdAnalyzeSelection();
    EXPECT_EQ(CmdPredicate(8, 0), 1);
    // Starting from -1 shows that the call really writes a state.
    int32_t state = -1;
    const char* text = nullptr;
    ASSERT_TRUE(CmdMotionItem(0, &state, &text));
    EXPECT_EQ(state, 0) << "a movable selection can be animated";
    ASSERT_TRUE(CmdMotionItem(2, &state, &text));
    EXPECT_EQ(state, 0);
    ASSERT_TRUE(CmdMotionItem(5, &state, &text));
    EXPECT_EQ(state, 2);
    // Item 8 is past those available here, so the call returns false.
    EXPECT_FALSE(CmdMotionItem(8, &state, &text));
}

}  // namespace
