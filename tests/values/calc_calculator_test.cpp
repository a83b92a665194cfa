// The Calculator's editing model: typing, keys, caret and selection on
// tables of key sequences, the key groups, closing parentheses, clicks on the
// laid-out buffer and allocation failures while typing.
#include <string>
#include <vector>

#include "calc_fixture.h"
#include "core/text/markup.h"
#include "core/text/text_platform.h"
#include "core/values/calculator.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "fake_editor_platform.h"
#include "fake_menu.h"
#include "fake_text.h"

namespace {

class CalculatorTest : public CalcFixture {
public:
    void SetUp() override
    {
        CalcFixture::SetUp();
        FakeTextReset();
        FakeEditorReset();
    }

    void TearDown() override
    {
        CalcEditEnd(nullptr);
        ListFree(&candidates);
        CalcFixture::TearDown();
    }

    void Begin(int32_t kind, const std::string& words = "")
    {
        std::vector<ExprToken> tokens = Tokens(words);
        const ExprRecord record = {.kind = kind, .tokenCount = static_cast<uint32_t>(tokens.size()),
                                   .tokens = tokens.data()};
        ASSERT_TRUE(CalcEditBegin(&record, &candidates, "f", nullptr));
    }

    // Plays keys: "\L" "\R" left and right, "\l" "\r" the same with Shift,
    // "\U" "\D" up and down, "\B" delete backwards, "\X" delete forwards, "\H"
    // start, "\E" end, "\A" select all; any other character is typed.
    static void Play(const std::string& keys, LayDrawContext* ctx = nullptr)
    {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != '\\' || i + 1 == keys.size()) {
                bool handled = false;
                CalcEditTypeChar(keys[i], ctx, &handled);
                continue;
            }
            const char k = keys[++i];
            const bool shift = k == 'l' || k == 'r';
            const int32_t command = k == 'L' || k == 'l' ? kCalcLeft
                                    : k == 'R' || k == 'r' ? kCalcRight
                                    : k == 'U' ? kCalcUp
                                    : k == 'D' ? kCalcDown
                                    : k == 'B' ? kCalcDeleteBack
                                    : k == 'X' ? kCalcDeleteForward
                                    : k == 'H' ? kCalcStart
                                    : k == 'E' ? kCalcEnd
                                    : kCalcSelectAll;
            CalcEditNavigate(command, shift, ctx);
        }
    }

    static std::string TokenWord(ExprToken t)
    {
        if (t == kExprDistanceUnit + 1)
            return "cm";
        if (t == kExprAngleUnit + 1)
            return "deg";
        if (t == kExprAngleUnit)
            return "rad";
        return InfixText(&t, 1);
    }

    // The buffer with "|" at the caret or the selection in brackets.
    static std::string Shown()
    {
        uint32_t start = 0, end = 0;
        CalcEditGetSelection(&start, &end);
        std::string text;
        for (uint32_t i = 0; i <= CalcEditTokenCount(); ++i) {
            if (i == start)
                text += start == end ? "|" : "[";
            if (i == end && start != end)
                text += "]";
            if (i < CalcEditTokenCount())
                text += TokenWord(CalcEditTokenAt(i));
        }
        return text;
    }

    static std::vector<bool> Keys()
    {
        bool keys[kCalcKeyCount] = {};
        bool menus = false;
        CalcEditGetKeyStates(keys, &menus);
        return std::vector<bool>(keys, keys + kCalcKeyCount);
    }

    ListHandle candidates = 0;
};

TEST_F(CalculatorTest, KeySequences)
{
    struct Case {
        int32_t kind;
        const char* start;  // words of the buffer at the start, caret at the end
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {4, "", "2+3", "2+3|"},
        {4, "", "12.5*4", "12.5*4|"},
        {4, "", "s", "|"},                // sin, sqrt and sgn all start with s
        {4, "", "si", "sin(|)"},
        {4, "", "sin2)", "sin(2)|"},      // the closing parenthesis steps over
        {4, "", "sq9", "sqrt(9|)"},
        {4, "", "si\\B", "|"},           // the opening token takes its closing one along
        {4, "", "(2+3)\\H\\X", "|2+3)"},  // a closing parenthesis that does not follow stays
        {4, "", "((2", "((2|))"},
        {4, "", "abs-3", "abs(-3|)"},
        {4, "", "+", "|"},               // no operator at the start
        {4, "", "-", "-|"},              // but a sign
        {4, "", "2++", "2+|"},
        {4, "", "3cm", "3cm|"},           // c: cos or cm; m decides
        {4, "", "30d", "30deg|"},
        {4, "", "p*e", "pi*e|"},
        {4, "", "pe", "pi|"},             // no implicit product after pi
        {4, "", "12\\l", "1[2]"},
        {4, "", "12\\l5", "15|"},         // the selection is replaced
        {4, "", "123\\l\\l\\r", "12[3]"},
        {4, "", "123\\l\\l\\R", "123|"},  // right collapses to the end
        {4, "", "123\\l\\l\\L", "1|23"},  // left to the start
        {4, "", "123\\A\\B", "|"},
        {4, "", "2\\L\\L\\R\\R", "2|"},
        {4, "", "12\\H\\r\\r\\r", "[12]"},
        {4, "1 + 2", "\\H\\X", "|+2"},
        {4, "1 + 2", "\\B\\B", "1|"},
        {0, "", "x", "x|"},
        {2, "", "x", "|"},               // r = f(theta) takes t for its variable
        {2, "", "t", "x|"},
        {3, "", "r", "x|"},
        {0, "", "2x", "2x|"},
        {0, "", "co", "cos(|)"},
    };
    for (const Case& c : cases) {
        Begin(c.kind, c.start);
        Play(c.keys);
        EXPECT_EQ(Shown(), c.shown) << "kind " << c.kind << " keys " << c.keys;
        CalcEditEnd(nullptr);
    }
}

TEST_F(CalculatorTest, KeyGroupsFollowTheCaret)
{
    struct Case {
        const char* keys;
        std::vector<bool> groups;  // digits point operators minus close open units delete ok
    };
    const Case cases[] = {
        {"", {1, 1, 0, 1, 0, 1, 0, 0, 0}},
        {"2", {1, 1, 1, 1, 0, 1, 1, 1, 1}},
        {"2+", {1, 1, 0, 1, 0, 1, 0, 1, 0}},
        {"(2", {1, 1, 1, 1, 1, 1, 1, 1, 1}},  // an unclosed parenthesis is still OK
        {"2\\H", {1, 1, 0, 1, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Begin(4);
        Play(c.keys);
        std::vector<bool> keys = Keys();
        EXPECT_EQ(keys, c.groups) << c.keys;
        CalcEditEnd(nullptr);
    }
}

TEST_F(CalculatorTest, StatusAndErrorPosition)
{
    Begin(4);
    int32_t status = 0;
    CalcEditGetStatus(&status);
    EXPECT_EQ(status, kExprEmpty);
    Play("(2+3)\\H\\X");
    CalcEditGetStatus(&status);
    EXPECT_EQ(status, kExprUnopened);
    EXPECT_EQ(CalcEditErrorPosition(), 3u);  // the stray closing parenthesis is drawn in red
    Play("\\H(");
    CalcEditGetStatus(&status);
    EXPECT_EQ(status, kExprOk);
    EXPECT_EQ(CalcEditErrorPosition(), CalcEditTokenCount());
}

TEST_F(CalculatorTest, EndWritesTheBufferBackWithParenthesesClosed)
{
    Begin(0);
    Play("sin(x");
    EXPECT_EQ(Shown(), "sin((x|))");
    Play("\\X\\X");
    ExprRecord record = {.kind = 4, .tokenCount = 0, .tokens = nullptr};
    CalcEditEnd(&record);
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(InfixText(record.tokens, record.tokenCount), "sin((x))");
    MemFree(record.tokens);
}

TEST_F(CalculatorTest, UndoSnapshotAfterEdits)
{
    Begin(4, "1");
    bool undo = true;
    CalcEditCanUndo(false, &undo);
    EXPECT_FALSE(undo);  // nothing edited yet
    Play("2");
    CalcEditCanUndo(false, &undo);
    EXPECT_TRUE(undo);
    bool redo = true;
    CalcEditCanUndo(true, &redo);
    EXPECT_FALSE(redo);
}

TEST_F(CalculatorTest, TypingUnderAllocationFailures)
{
    RunWithAllocFailures(
        [&] {
            std::vector<ExprToken> tokens = Tokens("1 + 2");
            const ExprRecord record = {.kind = 4, .tokenCount = 3, .tokens = tokens.data()};
            if (!CalcEditBegin(&record, &candidates, nullptr, nullptr))
                return;
            Play("*sin(3\\B\\B)45678901234567890123456");
            ExprRecord out = {.kind = 4, .tokenCount = 0, .tokens = nullptr};
            CalcEditEnd(&out);
            MemFree(out.tokens);
        },
        [&](bool fired) {
            if (!fired) {
                EXPECT_EQ(CalcEditTokenCount(), 0u);
            }
        });
}

TEST_F(CalculatorTest, ClicksAndVerticalMovesOnTheLaidOutBuffer)
{
    FakeClockScope clock;
    Begin(4);
    LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 0, .y = 0};
    // Seven pixels per character; operators carry a space on each side.
    const IntRect rect = {0, 0, 80, 60};
    CalcEditDraw(&ctx, &rect);
    Play("3-25.5", &ctx);
    // 3 at x 2..9, " - " 9..30, then 2 5 . 5 from 30 on.
    CalcEditClick({40, 5}, false, &ctx);
    uint32_t start = 0, end = 0;
    CalcEditGetSelection(&start, &end);
    EXPECT_EQ(start, 4u);  // the right half of 2, before 5
    EXPECT_EQ(end, 4u);
    FakeClockScope::Advance(100);
    CalcEditClick({41, 6}, false, &ctx);  // a double click selects the number with its sign
    EXPECT_EQ(Shown(), "3[-25.5]");
    CalcEditClick({200, 5}, false, &ctx);  // far right: the end
    EXPECT_EQ(Shown(), "3-25.5|");
    CalcEditClick({3, 5}, true, &ctx);     // extend to the left half of 3
    EXPECT_EQ(Shown(), "[3-25.5]");

    // Wrap: a cell that would reach right - 2 starts a new line, so the
    // times sign (58..79) opens line 1 and the eighth 1 (72..79) line 2.
    Play("\\E*11111111", &ctx);
    CalcEditNavigate(kCalcUp, false, &ctx);
    CalcEditGetSelection(&start, &end);
    EXPECT_GE(start, 6u);
    EXPECT_LE(start, 14u);
    CalcEditNavigate(kCalcUp, false, &ctx);
    CalcEditGetSelection(&start, &end);
    EXPECT_LT(start, 6u);
    CalcEditNavigate(kCalcUp, false, &ctx);
    EXPECT_EQ(Shown().front(), '|');  // above the first line: the start
    CalcEditNavigate(kCalcEnd, false, &ctx);
    CalcEditNavigate(kCalcDown, false, &ctx);
    EXPECT_EQ(Shown().back(), '|');  // below the last line: the end
}

TEST_F(CalculatorTest, DoubleClickSignRules)
{
    struct Case {
        const char* keys;
        int16_t x;  // inside the second number
        const char* shown;
    };
    const Case cases[] = {
        {"3-25.5", 40, "3[-25.5]"},  // a minus after a digit is the number's sign
        {"x-25.5", 40, "x-[25.5]"},
        {"3*-25.5", 60, "3*[-25.5]"},
    };
    for (const Case& c : cases) {
        FakeClockScope clock;
        Begin(c.keys[0] == 'x' ? 0 : 4);
        LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 0, .y = 0};
        const IntRect rect = {0, 0, 300, 40};
        CalcEditDraw(&ctx, &rect);
        Play(c.keys, &ctx);
        CalcEditClick({c.x, 5}, false, &ctx);
        FakeClockScope::Advance(50);
        CalcEditClick({c.x, 5}, false, &ctx);
        EXPECT_EQ(Shown(), c.shown) << c.keys;
        CalcEditEnd(nullptr);
    }
}

}  // namespace

namespace {

std::string PlainOf(const LayoutNode* node)
{
    if (!node)
        return "<none>";
    const LayWriteOptions options = {.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
    std::string text(LayNodeToTemplate(node, nullptr, &options) + 1, '\0');
    text.resize(LayNodeToTemplate(node, text.data(), &options));
    return text;
}

class CalcPreviewTest : public CalculatorTest {};

TEST_F(CalcPreviewTest, PreviewOfTheBuffer)
{
    struct Case {
        int32_t kind;
        const char* start;
        const char* keys;
        bool value;       // shows " = "
        bool unfinished;  // shows " ...?"
        bool shown;
    };
    const Case cases[] = {
        {4, "", "2+3", true, false, true},
        {4, "( ( ( 2", "", false, false, true},  // closed for the preview, but no value
        {4, "", "(2+3)\\H\\X", false, true, true},
        {4, "2 +", "", false, true, true},
        {4, "", "", false, false, false},
        {0, "", "", true, false, true},  // a function shows its head
        {0, "", "x+1", true, false, true},
    };
    for (const Case& c : cases) {
        Begin(c.kind, c.start);
        Play(c.keys);
        LayoutNode* preview = CalcEditBuildResult();
        const std::string text = PlainOf(preview);
        EXPECT_EQ(preview != nullptr, c.shown) << c.keys;
        EXPECT_EQ(text.find(" = ") != std::string::npos, c.value) << c.keys << ": " << text;
        EXPECT_EQ(text.find("...?") != std::string::npos, c.unfinished) << c.keys << ": " << text;
        LayNodeFree(preview);
        CalcEditEnd(nullptr);
    }
    Begin(4);
    Play("2+3");
    LayoutNode* preview = CalcEditBuildResult();
    EXPECT_NE(PlainOf(preview).find("= 5"), std::string::npos) << PlainOf(preview);
    LayNodeFree(preview);
}

TEST_F(CalcPreviewTest, PreviewFollowsReferencedValues)
{
    FakeClockScope clock;
    SketchObject* a = Make(kExprCalculation, "3");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(ListAppend(&candidates, a->handle));
    Begin(4);
    CalcEditInsertToken(kExprValue, nullptr);
    Play("*2");
    int32_t status = 0;
    EXPECT_TRUE(CalcEditGetStatus(&status));
    LayoutNode* preview = CalcEditBuildResult();
    LayNodeFree(preview);
    EXPECT_FALSE(CalcEditIdle(nullptr));
    ++a->recomputeCount;
    EXPECT_FALSE(CalcEditIdle(nullptr));  // watched every half second only
    FakeClockScope::Advance(500);
    EXPECT_TRUE(CalcEditIdle(nullptr));
}

}  // namespace

namespace {

class CalcMenuTest : public CalculatorTest {
public:
    void SetUp() override
    {
        CalculatorTest::SetUp();
        gFakeMenuItems.clear();
    }

    void TearDown() override
    {
        CalcEditFreeMenu();
        CalculatorTest::TearDown();
    }

    // The codes of the menu's items in order, 0 for a separator.
    static std::vector<int32_t> Codes(int32_t type, int32_t* firstId = nullptr)
    {
        gFakeMenuItems.clear();
        int32_t next = 100;
        EXPECT_TRUE(CalcEditBuildMenu(nullptr, type, &next));
        if (firstId)
            *firstId = 100;
        std::vector<int32_t> codes;
        for (const FakeMenuItem& item : gFakeMenuItems)
            codes.push_back(item.flags == kMenuItemSeparator ? 0 : item.id);
        return codes;
    }
};

TEST_F(CalcMenuTest, ValuesMenuOfAPolarFunctionStartsWithTheta)
{
    SketchObject* a = Make(kExprCalculation, "3");
    SketchObject* g = Make(kExprFormYofX, "x");
    ASSERT_TRUE(a && g);
    ASSERT_TRUE(ListAppend(&candidates, a->handle));
    ASSERT_TRUE(ListAppend(&candidates, g->handle));
    Begin(kExprFormRofTheta);
    const std::vector<int32_t> ids = Codes(kCalcMenuValues);
    // theta, separator, the value, separator, New Parameter, separator, pi, e
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[3], 0);
    EXPECT_EQ(ids[5], 0);
    EXPECT_EQ(CalcEditMenuObject(ids[2]), a);
    EXPECT_EQ(CalcEditMenuObject(ids[0]), nullptr);
    ASSERT_TRUE(CalcEditMenuCommand(ids[0], nullptr));
    EXPECT_EQ(Shown(), "x|");  // the variable token
    ASSERT_TRUE(CalcEditMenuCommand(ids[7], nullptr));
    EXPECT_EQ(Shown(), "xe|");  // a menu inserts whatever it offers
}

TEST_F(CalcMenuTest, FunctionsAndUnitsMenus)
{
    SketchObject* g = Make(kExprFormYofX, "x");
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(ListAppend(&candidates, g->handle));
    Begin(kExprCalculation);
    const std::vector<int32_t> functions = Codes(kCalcMenuFunctions);
    ASSERT_EQ(functions.size(), 15u);  // g, 13 built-ins, a separator after arctan
    EXPECT_EQ(functions[7], 0);
    EXPECT_EQ(CalcEditMenuObject(functions[0]), g);
    ASSERT_TRUE(CalcEditMenuCommand(functions[0], nullptr));
    EXPECT_EQ(Shown(), "f0(|)");
    const std::vector<int32_t> units = Codes(kCalcMenuUnits);
    EXPECT_EQ(units.size(), 6u);
    EXPECT_EQ(units[3], 0);
}

TEST_F(CalcMenuTest, EquationMenuChangesTheForm)
{
    Begin(kExprFormYofX);
    Play("x+1");
    const std::vector<int32_t> ids = Codes(kCalcMenuEquation);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(gFakeMenuItems[0].flags, kMenuItemChecked);  // the current form
    EXPECT_EQ(ids[2], 0);
    EXPECT_FALSE(CalcEditMenuCommand(ids[0], nullptr));  // already y = f(x)
    ASSERT_TRUE(CalcEditMenuCommand(ids[1], nullptr));
    EXPECT_EQ(CalcEditGetKind(), kExprFormXofY);
    int32_t status = 0;
    EXPECT_TRUE(CalcEditGetStatus(&status));  // the preview shows the new variable
    EXPECT_EQ(status, kExprOk);
}

TEST_F(CalcMenuTest, MenusUnderAllocationFailures)
{
    SketchObject* a = Make(kExprCalculation, "3");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(ListAppend(&candidates, a->handle));
    Begin(kExprFormYofX);
    for (int32_t type = kCalcMenuValues; type <= kCalcMenuEquation; ++type) {
        bool built = false;
        RunWithAllocFailures(
            [&] {
                int32_t next = 1;
                built = CalcEditBuildMenu(nullptr, type, &next);
            },
            [&](bool fired) {
                if (!fired) {
                    EXPECT_TRUE(built);
                }
                if (!built) {
                    EXPECT_EQ(CalcEditMenuItemLayout(1), nullptr);
                }
                CalcEditFreeMenu();
            });
    }
}

}  // namespace
