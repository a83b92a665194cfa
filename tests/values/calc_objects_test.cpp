// Calculation and function objects: creation from a record, the kind that
// follows the dimension, repeated parents, failed definitions, plain texts and
// the form helpers.
#include <cstring>
#include <string>
#include <vector>

#include "calc_fixture.h"
#include "core/geometry/marks.h"
#include "core/text/layout.h"
#include "core/text/text_objects.h"
#include "fail_heap.h"

namespace {

class CalcObjectsTest : public CalcFixture {};

TEST_F(CalcObjectsTest, KindFollowsTheDimension)
{
    SketchObject* a = Make(kExprCalculation, "3 cm");
    SketchObject* b = Make(kExprCalculation, "2 cm");
    SketchObject* t = Make(kExprCalculation, "1 rad");
    ASSERT_TRUE(a && b && t);
    struct Case {
        const char* words;
        int32_t kind;
    };
    const Case cases[] = {
        {"v0 * v1", 45},  // length times length: an area
        {"v0 / v1", 46},  // a ratio has no unit
        {"v0 + v2", 46},  // a length plus an angle is mixed
        {"v0 + v1", 43},
        {"v2 * 2", 44},
    };
    for (const Case& c : cases) {
        SketchObject* o = Make(kExprCalculation, c.words, {a, b, t});
        ASSERT_NE(o, nullptr) << c.words;
        EXPECT_EQ(o->kind, c.kind) << c.words;
        EXPECT_EQ(o->row, 52) << c.words;
    }
    EXPECT_EQ(a->kind, kKindDistanceParameter);  // a single number with a unit
    EXPECT_EQ(t->kind, kKindAngleParameter);
}

TEST_F(CalcObjectsTest, RepeatedParentIsFoldedIntoOne)
{
    SketchObject* a = Make(kExprCalculation, "3");
    SketchObject* b = Make(kExprCalculation, "4");
    ASSERT_TRUE(a && b);
    // Candidates a, a, b: the second a is dropped and b moves down to index 1.
    SketchObject* o = Make(kExprCalculation, "v0 + v1 * v2", {a, a, b});
    ASSERT_NE(o, nullptr);
    uint16_t count = 0;
    ListCount(o->parents, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ObjParent(o, 0), a);
    EXPECT_EQ(ObjParent(o, 1), b);
    EXPECT_EQ(Infix(o), "v0+v0*v1");
    EXPECT_DOUBLE_EQ(Value(o), 15);
}

TEST_F(CalcObjectsTest, DefinitionThatDoesNotCompileIsRefused)
{
    for (const char* words : {"2 +", "( 2", ")", "sin( sin("}) {
        EXPECT_EQ(Make(kExprCalculation, words), nullptr) << words;
        EXPECT_EQ(Make(kExprFormYofX, words), nullptr) << words;
    }
}

TEST_F(CalcObjectsTest, FailedApplyKeepsTheOldDefinitionAndValue)
{
    SketchObject* a = Make(kExprCalculation, "3");
    SketchObject* o = Make(kExprCalculation, "v0 * 2", {a});
    ASSERT_NE(o, nullptr);
    ASSERT_DOUBLE_EQ(Value(o), 6);
    for (const char* words : {"v0 +", "( ( v0"}) {
        CalcRecord record;
        ASSERT_TRUE(FillRecord(&record, kExprCalculation, words));
        EXPECT_EQ(CalcApplyRecord(o, &record), 0) << words;
        EXPECT_EQ(record.expr.tokens, nullptr);  // taken over and freed
        EXPECT_EQ(Infix(o), "v0*2") << words;
        EXPECT_EQ(ObjParent(o, 0), a);
        RecomputeObject(o, nullptr, true);
        EXPECT_DOUBLE_EQ(Value(o), 6) << words;
    }
}

TEST_F(CalcObjectsTest, CreationSurvivesEveryAllocationFailure)
{
    SketchObject* a = Make(kExprCalculation, "3 cm");
    SketchObject* b = Make(kExprCalculation, "2 cm");
    ASSERT_TRUE(a && b);
    SketchObject* made = nullptr;
    RunWithAllocFailures([&] { made = Make(kExprCalculation, "v0 * v1 + v0 * v0", {a, b, a}); },
                         [&](bool fired) {
                             if (!fired) {
                                 ASSERT_NE(made, nullptr);
                             }
                             if (made) {
                                 EXPECT_EQ(made->kind, 45);
                                 EXPECT_EQ(Infix(made), "v0*v1+v0*v0");
                                 DeleteObject(made, true, true);
                             }
                             made = nullptr;
                             uint16_t count = 0;
                             ListCount(a->children, &count);
                             EXPECT_EQ(count, 0);  // nothing left linked
                         });
}

TEST_F(CalcObjectsTest, PlainTextOfDefinitions)
{
    SketchObject* f = Make(kExprFormYofX, "2 x + 1");
    ASSERT_NE(f, nullptr);
    // The implicit product is written out once the times sign is inserted.
    CalcRecord record;
    ASSERT_TRUE(FillRecord(&record, kExprFormYofX, "2 x + 1"));
    ASSERT_TRUE(ExprInsertTimes(&record.expr));
    ASSERT_EQ(CalcApplyRecord(f, &record), 1);
    EXPECT_EQ(PlainText(f), Label(f) + "(x)=2*x+1");
    ASSERT_EQ(LabelSetUserText(f, "f", false), kStatusOk);
    EXPECT_EQ(PlainText(f), "f(x)=2*x+1");
    EXPECT_EQ(PlainText(f, true), "2*x+1");
    EXPECT_EQ(ExprWriteText(f, 0, nullptr, false), std::strlen("f(x)=2*x+1") + 1);  // with the terminator

    SketchObject* g = Make(kExprFormYofX, "f0( x ) * 3", {f});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(PlainText(g), Label(g) + "(x)=f(x)*3");

    SketchObject* d = Derive(g);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(DerivRedefine(d, false, nullptr), kStatusOk);
    EXPECT_EQ(PlainText(d), Label(d) + "(x)= d/dx " + Label(g) + "(x)");

    SketchObject* r = Make(kExprFormRofTheta, "x * 2");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(PlainText(r), Label(r) + "(theta)=theta*2");

    SketchObject* c = Make(kExprCalculation, "1 + 2");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PlainText(c), "1+2");  // a calculation has no head
}

TEST_F(CalcObjectsTest, PlainTextIsCutToTheBuffer)
{
    SketchObject* c = Make(kExprCalculation, "123 + 456");
    ASSERT_NE(c, nullptr);
    char small[4] = "xyz";
    EXPECT_EQ(ExprWriteText(c, sizeof small, small, false), 8u);
    EXPECT_STREQ(small, "123");
    EXPECT_EQ(ExprWriteText(c, 0, nullptr, false), 8u);
}

TEST(CalcHelpers, LabelsThatNeedParentheses)
{
    struct Case {
        const char* text;
        bool parens;
    };
    const Case cases[] = {{"AB", false}, {"m AB", true}, {"a+b", true}, {"a-b", true}, {"a^2", true},
                          {"a*b", true}, {"a/b", true},  {"", false},    {"x_1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ExprLabelNeedsParens(c.text, std::string(c.text).size()), c.parens) << c.text;
    EXPECT_FALSE(ExprLabelNeedsParens("ab cd", 2));  // only the given length counts
}

TEST(CalcHelpers, FormsAndGrids)
{
    const int32_t rectangular[] = {1, 1, 0, 0, 1, 1};
    for (int32_t form = 0; form < 6; ++form)
        EXPECT_EQ(FuncFormIsRectangular(form), rectangular[form]) << form;
    EXPECT_EQ(FuncDefaultForm(0), kExprFormRofTheta);
    EXPECT_EQ(FuncDefaultForm(1), kExprFormYofX);
}

TEST_F(CalcObjectsTest, CopyValuesTakesTheDefinedFlagAndValue)
{
    SketchObject* a = Make(kExprCalculation, "3");
    SketchObject* b = Make(kExprCalculation, "5");
    ASSERT_TRUE(a && b);
    b->defined = 0;
    CalcData(b)->meas.value = 9;
    CalcCopyValues(b, a);
    EXPECT_EQ(b->defined, 1);
    EXPECT_DOUBLE_EQ(Value(b), 3);
    a->defined = 0;
    CalcCopyValues(b, a);
    EXPECT_EQ(b->defined, 0);
    EXPECT_DOUBLE_EQ(Value(b), 3);  // an undefined source leaves the value
}

// The text a function shows is its laid-out definition, and its box is as
// wide as that text, so that a click anywhere on the text meets the object.
TEST_F(CalcObjectsTest, FunctionShowsItsDefinitionInABoxAsWideAsTheText)
{
    SketchObject* f = Make(kExprFormYofX, "x ^ 2");
    ASSERT_NE(f, nullptr);
    const LayoutNode* shown = TextData(f)->root;
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->nodeClass, kLayEmpty);
    EXPECT_EQ(CalcData(f)->definitionCurrent, 1);
    const int32_t margins = 2 * TextObjectMargins(f).x;
    EXPECT_GT(shown->width, 0);
    EXPECT_EQ(f->bounds.right - f->bounds.left, margins + shown->width + shown->overhang);
    const int32_t squareWidth = shown->width;

    CalcRecord record;
    ASSERT_TRUE(FillRecord(&record, kExprFormYofX, "x ^ 3 + x ^ 2 + x"));
    ASSERT_EQ(CalcApplyRecord(f, &record), 1);
    EXPECT_EQ(CalcData(f)->definitionCurrent, 0);  // laid out again on the next recompute
    RecomputeObject(f, nullptr, true);
    EXPECT_EQ(CalcData(f)->definitionCurrent, 1);
    shown = TextData(f)->root;
    EXPECT_GT(shown->width, squareWidth);
    EXPECT_EQ(f->bounds.right - f->bounds.left, margins + shown->width + shown->overhang);
}

// Renaming a function rebuilds the texts that show its name, and those that
// show theirs, parents first: every text of a web of functions over it is
// rebuilt once and reads the new name.
TEST_F(CalcObjectsTest, RenamingRebuildsEveryTextShowingTheNameOnceParentsFirst)
{
    constexpr int kFunctions = 60;
    SketchObject* f = Make(kExprFormYofX, "2 x + 1");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(LabelSetUserText(f, "f", false), kStatusOk);
    std::vector<SketchObject*> times, products;
    for (int i = 0; i < kFunctions; ++i) {
        times.push_back(Make(kExprFormYofX, "f0( x ) * 3", {f}));
        ASSERT_NE(times.back(), nullptr);
        ASSERT_EQ(LabelSetUserText(times.back(), ("g_" + std::to_string(i)).c_str(), false), kStatusOk);
        if (i > 0) {  // over the newest two, the older one last
            products.push_back(Make(kExprFormYofX, "f0( x ) * f1( x )", {times[i], times[i - 1]}));
            ASSERT_NE(products.back(), nullptr);
        }
    }
    std::vector<int32_t> before;
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        before.push_back(o->recomputeCount);
    ASSERT_EQ(LabelSetUserText(f, "p", false), kStatusOk);
    size_t k = 0;
    for (SketchObject* o = sketch->firstObject; o; o = o->next, ++k)
        EXPECT_EQ(o->recomputeCount, before[k] + 1) << PlainText(o);
    EXPECT_EQ(PlainText(times[7]), "g_7(x)=p(x)*3");
    EXPECT_EQ(PlainText(products[6]), Label(products[6]) + "(x)=g_7(x)*g_6(x)");
    EXPECT_EQ(MarkSlotUsed(23), 0);
}

}  // namespace
#include "core/text/labels.h"
