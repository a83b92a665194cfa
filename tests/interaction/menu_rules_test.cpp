/*
 * Checks the byte program that decides how menu commands appear: where the clauses of a command
 * begin, and which text, form, enabled flag and argument come out for a given selection and Shift
 * mode. The table test empties the sketch, builds and selects named objects in order, sets Shift
 * mode and compares what StateOf returns. Other tests change one surrounding condition at a time,
 * such as the running motion counter or the current sketch, or hand CmdRuleRun small programs of
 * their own. Shift mode and the counter are set from outside the fixture, so tests that turn them
 * on put them back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "core/interaction/menu_rule_program.h"
#include "core/interaction/menu_rules.h"
#include "core/interaction/motion.h"
#include "free_calc.h"

namespace {

// Fixture helpers that make geometry in the test's own sketch. A Builder takes the fixture as an
// argument, so the entries of a table can be lambdas without captures that still create objects in
// the running test.
class Rules : public CommandTest {
public:
    using Builder = std::function<std::vector<SketchObject*>(Rules*)>;

    // Returns the points in the order given. Callers select them in that order, and some rules
    // depend on it, so the list must not be sorted or regrouped.
    std::vector<SketchObject*> Points(std::initializer_list<RealPoint> at)
    {
        std::vector<SketchObject*> points;
        for (RealPoint p : at)
            points.push_back(PointAt(p.x, p.y));
        return points;
    }

    // The radius is the distance between the two positions: (0, 0) and (40, 0) give 40. The two
    // defining points stay in the sketch, but only the circle is returned, so a caller that
    // selects the result does not select them.
    SketchObject* CircleThrough(RealPoint centre, RealPoint on)
    {
        return Made(3, {PointAt(centre.x, centre.y), PointAt(on.x, on.y)});
    }

    // As with the circle, the two defining points are made in the sketch but not returned, so
    // selecting the result selects one object.
    SketchObject* LineThrough(RealPoint a, RealPoint b)
    {
        return Made(67, {PointAt(a.x, a.y), PointAt(b.x, b.y)});
    }
};

// One row of the state table: a selection and Shift mode going in, and the command state expected
// to come out.
struct RuleCase {
    // Looked up by exact spelling among the named builders, so it must match one of their names.
    const char* selection;
    bool shift;
    int32_t code;
    int32_t text;
    // Compared exactly like the text. Rows that expect no special form hold 0 or kFormPlain.
    int32_t form;
    bool enabled;
    // Compared as a whole, with any menu mark or Shift bit included. Disabled rows expect 0,
    // except for CMD_LINE_THIN with nothing selected, which still carries 1.
    uint32_t arg;
};

// Has the Builder signature so that the empty selection can sit in the same table as the others;
// the fixture is not needed.
std::vector<SketchObject*> None(Rules*)
{
    return {};
}

// Pins the layout of the program. Inserting or removing bytes in one clause shifts the start of
// what follows it, so such an edit has to be carried into the command table and into the numbers
// here.
TEST_F(Rules, OffsetsAndSizeOfTheProgram)
{
    struct Offset {
        int32_t code, offset;
    };
    // The three line style commands share offset 2414, so a run has to be told the command code as
    // well as the offset to give them different results.
    const Offset offsets[] = {
        {CMD_POINT_ON_OBJECT, 492},
        {CMD_MIDPOINT, 120},
        {CMD_INTERSECTION, 424},
        {CMD_SEGMENT, 290},
        {CMD_PARALLEL_LINE, 60},
        {CMD_PERPENDICULAR_LINE, 0},
        {CMD_ANGLE_BISECTOR, 266},
        {CMD_CIRCLE_CENTER_POINT, 158},
        {CMD_CIRCLE_CENTER_RADIUS, 176},
        {CMD_INTERIOR, 324},
        {CMD_TRANSLATE, 530},
        {CMD_ROTATE, 548},
        {CMD_DILATE, 566},
        {CMD_REFLECT, 584},
        {CMD_MARK, 602},
        {CMD_LOCUS, 734},
        {CMD_HIDE, 780},
        {CMD_ANIMATE, 800},
        {CMD_TRACE, 844},
        {CMD_SPEED_UP, 2514},
        {CMD_SLOW_DOWN, 2550},
        {CMD_DELETE, 928},
        {CMD_MEASURE_LENGTH, 948},
        {CMD_MEASURE_DISTANCE, 972},
        {CMD_MEASURE_PERIMETER, 1010},
        {CMD_MEASURE_CIRCUMFERENCE, 1035},
        {CMD_MEASURE_ANGLE, 1060},
        {CMD_MEASURE_AREA, 1082},
        {CMD_MEASURE_ARC_ANGLE, 1108},
        {CMD_MEASURE_ARC_LENGTH, 1168},
        {CMD_MEASURE_GEOMETRIC_SLOPE, 1228},
        {CMD_MEASURE_RADIUS, 1252},
        {CMD_MEASURE_RATIO, 1278},
        {CMD_CALCULATE, 1316},
        {CMD_MEASURE_COORDINATES, 1324},
        {CMD_MEASURE_EQUATION, 1366},
        {CMD_SELECT_PARENTS, 1408},
        {CMD_SELECT_CHILDREN, 1426},
        {CMD_BUTTON_HIDE_SHOW, 1444},
        {CMD_BUTTON_ANIMATION, 1464},
        {CMD_BUTTON_MOVEMENT, 1506},
        {CMD_BUTTON_SCROLL, 1532},
        {CMD_DEFINE_COORD_SYSTEM, 1556},
        {CMD_MARK_COORD_SYSTEM, 1684},
        {CMD_PLOT_POINTS, 1713},
        {CMD_PLOT_FUNCTION, 1755},
        {CMD_LINE, 1805},
        {CMD_RAY, 1839},
        {CMD_STOP_ANIMATION, 2586},
        {CMD_SHOW_LABELS, 1873},
        {CMD_MARK_CENTER, 1933},
        {CMD_MARK_MIRROR, 1953},
        {CMD_MARK_ANGLE, 1973},
        {CMD_MARK_RATIO, 2007},
        {CMD_MARK_DISTANCE, 2057},
        {CMD_MARK_VECTOR, 2079},
        {CMD_PROPERTIES, 2147},
        {CMD_MEASURE_ABSCISSA, 2099},
        {CMD_MEASURE_ORDINATE, 2123},
        {CMD_MEASURE_LENGTH_DISTANCE, 2207},
        {CMD_MEASURE_PERIMETER_CIRCUMFERENCE, 2315},
        {CMD_LINE_DASHED, 2414},
        {CMD_LINE_THIN, 2414},
        {CMD_LINE_THICK, 2414},
        {CMD_TEXT_STYLE, 2167},
        {CMD_MEASURE_ANGLE_ANY, 2356},
        {CMD_BUTTON_PRESENTATION, 1482},
        {CMD_COLOR_PARAMETRIC, 2422},
        {CMD_COLOR_OTHER, 2462},
        {CMD_SHOW_MOTION_CONTROLLER, 2634},
        {CMD_NEW_FUNCTION, 2506},
        {CMD_CUT, 2684},
        {CMD_COPY, 2714},
        {CMD_CLEAR, 2654},
        {CMD_ARC_ON_CIRCLE, 2782},
        {CMD_ARC_THREE_POINTS, 2824},
        {CMD_DERIVATIVE, 2744},
        {CMD_ITERATE, 2992},
        {CMD_EDIT_DEFINITION, 2848},
        {CMD_MEASURE_COORD_DISTANCE, 2946},
        {CMD_MEASURE_SLOPE, 2968},
        {CMD_TABULATE, 3072},
        {CMD_ADD_TABLE_DATA, 3098},
        {CMD_REMOVE_TABLE_DATA, 3120},
    };
    // The comparison adds 1 or 0, so this counts the commands whose state comes from the rule
    // program.
    int32_t ruleRows = 0;
    for (const CommandDef& def : kCommandDefs)
        ruleRows += def.update == kUpdateRules;
    // Ties the two tables together: a command newly switched to rules raises the count and fails
    // here until it gets a row above.
    EXPECT_EQ(ruleRows, static_cast<int32_t>(std::size(offsets)));
    for (const Offset& o : offsets) {
        // The command code is used directly as the index into kCommandDefs, so the table has to
        // stay in code order.
        EXPECT_EQ(kCommandDefs[o.code].update, kUpdateRules) << o.code;
        EXPECT_EQ(kCommandDefs[o.code].parameter, o.offset) << o.code;
    }
    EXPECT_EQ(sizeof kMenuRuleProgram, 3144u);
    // The clauses chain from the start to the very end.
    size_t at = 0;
    // The first byte of a clause is its length, counting itself, so adding it reaches the next
    // clause. A wrong length sends the walk off the clause boundaries, and it then has to land
    // exactly on 3144 to go unnoticed. A length of zero would stop the walk from advancing.
    while (at < sizeof kMenuRuleProgram)
        at += kMenuRuleProgram[at];
    EXPECT_EQ(at, sizeof kMenuRuleProgram);
}

// Runs one row at a time through the same steps, so a new case needs only a row, plus a builder if
// its selection is new.
TEST_F(Rules, StatesOverATableOfSelections)
{
    // Several entries differ by one property to pin a boundary. From the centre (0, 0), points at
    // distances 30 and 30 enable CMD_ARC_ON_CIRCLE with argument 119, while 30 and 31 disable it.
    const std::vector<std::pair<std::string, Builder>> selections = {
        {"nothing", None},
        {"two coincident points", [](Rules* t) { return t->Points({{5, 5}, {5, 5}}); }},
        {"two points", [](Rules* t) { return t->Points({{5, 5}, {50, 5}}); }},
        // Selected in this order: the earliest lies on the far side of the middle one.
        {"three collinear points", [](Rules* t) { return t->Points({{0, 0}, {10, 0}, {20, 0}}); }},
        {"three points", [](Rules* t) { return t->Points({{0, 0}, {10, 0}, {0, 10}}); }},
        // The earliest-selected point is the centre.
        {"centre and two points on its circle", [](Rules* t) { return t->Points({{0, 0}, {30, 0}, {0, 30}}); }},
        {"centre and two points off a circle", [](Rules* t) { return t->Points({{0, 0}, {30, 0}, {0, 31}}); }},
        {"circle and two points on it",
         [](Rules* t) {
             // Radius 40 about the origin, so (0, 40) and (-40, 0) lie on it exactly.
             SketchObject* c = t->CircleThrough({0, 0}, {40, 0});
             std::vector<SketchObject*> s = t->Points({{0, 40}, {-40, 0}});
             // Put in front so that the circle is selected before its points.
             s.insert(s.begin(), c);
             return s;
         }},
        {"circle and three points on it",
         [](Rules* t) {
             SketchObject* c = t->CircleThrough({0, 0}, {40, 0});
             // A third point on the circle leaves the two arc measurements at the same arguments
             // as with two points, 65 and 72.
             std::vector<SketchObject*> s = t->Points({{0, 40}, {-40, 0}, {0, -40}});
             s.insert(s.begin(), c);
             return s;
         }},
        {"seven points",
         [](Rules* t) { return t->Points({{0, 0}, {9, 0}, {9, 9}, {0, 9}, {4, 13}, {2, 20}, {30, 3}}); }},
        {"one function", [](Rules*) { return std::vector<SketchObject*>{NewFreeCalc(54)}; }},
        {"point then value",
         [](Rules* t) {
             // The point goes first and the value second. With this pair CMD_ITERATE is enabled
             // only under Shift, where its argument is 0x100.
             std::vector<SketchObject*> s = t->Points({{3, 3}});
             s.push_back(NewFreeCalc(46, 2.0));
             return s;
         }},
        {"two crossing lines",
         [](Rules* t) {
             // The lines y = x and y = 10 - x meet in one point, (5, 5), and the intersection
             // command then expects text 19 and argument 39.
             return std::vector<SketchObject*>{t->LineThrough({0, 0}, {10, 10}), t->LineThrough({0, 10}, {10, 0})};
         }},
        {"line across a circle",
         [](Rules* t) {
             // The horizontal line cuts the circle of radius 20 at (-20, 0) and (20, 0). Two
             // crossings expect text 20 and argument 0 where a single crossing expects 19 and 39.
             return std::vector<SketchObject*>{t->LineThrough({-100, 0}, {100, 0}), t->CircleThrough({0, 0}, {20, 0})};
         }},
        {"point and three lines",
         [](Rules* t) {
             std::vector<SketchObject*> s = t->Points({{1, 50}});
             // Each line rises 3 over 10 and starts 10 above the one before, so the three are
             // parallel and distinct.
             for (int i = 0; i < 3; ++i)
                 s.push_back(t->LineThrough({0, 10.0 * i}, {10, 10.0 * i + 3}));
             return s;
         }},
        {"dotted and thick lines",
         [](Rules* t) {
             SketchObject* a = t->LineThrough({0, 0}, {10, 10});
             SketchObject* b = t->LineThrough({0, 10}, {10, 0});
             // Styles 0 and 2 leave style 1 unused. The commands for 0 and 2 then expect
             // kFormMixed, since only some of the lines have the style, and the one for 1 expects
             // kFormPlain.
             a->lineStyle = 0;
             b->lineStyle = 2;
             return std::vector<SketchObject*>{a, b};
         }},
        {"thin lines",
         [](Rules* t) {
             SketchObject* a = t->LineThrough({0, 0}, {10, 10});
             SketchObject* b = t->LineThrough({0, 10}, {10, 0});
             // With both lines in style 1, the command for that style expects kFormChecked and the
             // one for style 0 kFormPlain.
             a->lineStyle = b->lineStyle = 1;
             return std::vector<SketchObject*>{a, b};
         }},
    };
    // The marks are combined with the argument by OR. CMD_PLOT_FUNCTION with nothing selected
    // expects 5 together with the sketch mark, and with one function selected the object mark
    // alone.
    constexpr uint32_t kObjectMark = kExecArgObjectMenu;
    constexpr uint32_t kSketchMark = kExecArgSketchMenu;
    // Disabled rows still state a text, since a command shows one either way. Shift can change the
    // text, as for CMD_ITERATE, or only add to the argument: CMD_LINE_THIN goes from 1 to 1 | 128.
    const RuleCase cases[] = {
        {"nothing", false, CMD_DELETE, 67, 0, false, 0},
        {"nothing", false, CMD_PLOT_FUNCTION, 108, 0, true, 5 | kSketchMark},
        {"nothing", false, CMD_SHOW_MOTION_CONTROLLER, 153, 0, true, 1},
        {"nothing", false, CMD_CALCULATE, 81, 0, true, kSketchMark},
        // F5 is clear: the singular texts, disabled.
        {"two coincident points", false, CMD_SEGMENT, 11, 0, false, 0},
        {"two coincident points", false, CMD_LINE, 116, 0, false, 0},
        {"two coincident points", false, CMD_RAY, 118, 0, false, 0},
        {"two coincident points", false, CMD_CIRCLE_CENTER_POINT, 6, 0, false, 0},
        {"two points", false, CMD_SEGMENT, 11, 0, true, 2},
        {"two points", false, CMD_CIRCLE_CENTER_POINT, 6, 0, true, 13},
        {"two points", false, CMD_MARK, 34, 0, true, 3},
        {"two points", false, CMD_MEASURE_DISTANCE, 71, 0, true, 95},
        {"two points", false, CMD_HIDE, 46, kFormKindName, true, 0},
        {"two points", false, CMD_INTERIOR, 13, 0, false, 0},
        {"three collinear points", false, CMD_ANGLE_BISECTOR, 10, 0, false, 0},
        {"three collinear points", false, CMD_MARK_RATIO, 31, 0, true, 15},
        {"three collinear points", false, CMD_MEASURE_RATIO, 80, 0, true, 82},
        {"three collinear points", false, CMD_ARC_THREE_POINTS, 171, 0, false, 0},
        {"three points", false, CMD_ANGLE_BISECTOR, 10, 0, true, 35},
        {"three points", false, CMD_MARK_RATIO, 35, 0, false, 0},
        {"three points", false, CMD_ARC_THREE_POINTS, 171, 0, true, 121},
        {"three points", false, CMD_SEGMENT, 12, 0, true, 2},
        {"three points", false, CMD_INTERIOR, 124, kFormPolygonName, true, 37},
        {"three points", false, CMD_MEASURE_ANGLE, 74, 0, true, 57},
        {"centre and two points on its circle", false, CMD_ARC_ON_CIRCLE, 170, 0, true, 119},
        {"centre and two points off a circle", false, CMD_ARC_ON_CIRCLE, 170, 0, false, 0},
        {"circle and two points on it", false, CMD_ARC_ON_CIRCLE, 170, 0, true, 115},
        {"circle and two points on it", false, CMD_MEASURE_ARC_ANGLE, 76, 0, true, 65},
        {"circle and two points on it", false, CMD_MEASURE_ARC_LENGTH, 77, 0, true, 72},
        {"circle and three points on it", false, CMD_MEASURE_ARC_ANGLE, 76, 0, true, 65},
        {"circle and three points on it", false, CMD_MEASURE_ARC_LENGTH, 77, 0, true, 72},
        {"circle and three points on it", false, CMD_MEASURE_ANGLE_ANY, 76, 0, true, 65},
        {"seven points", false, CMD_INTERIOR, 14, 0, true, 37},
        {"seven points", false, CMD_ITERATE, 174, 0, true, 0},
        {"seven points", true, CMD_ITERATE, 174, 0, true, 0},  // free points iterate without Shift forms
        {"two crossing lines", true, CMD_ITERATE, 175, 0, false, 0},
        {"one function", false, CMD_PLOT_FUNCTION, 157, 0, true, kObjectMark},
        {"one function", false, CMD_DERIVATIVE, 172, 0, true, 0x4000},
        {"one function", false, CMD_EDIT_DEFINITION, 143, 0, true, 0x4003},
        {"point then value", true, CMD_ITERATE, 175, 0, true, 0x100},
        {"point then value", false, CMD_ITERATE, 174, 0, false, 0},
        {"two crossing lines", false, CMD_INTERSECTION, 19, 0, true, 39},
        {"two crossing lines", false, CMD_MARK, 29, 0, true, 1},
        {"line across a circle", false, CMD_INTERSECTION, 20, 0, true, 0},
        {"point and three lines", false, CMD_PERPENDICULAR_LINE, 1, 0, true, 0},
        {"point and three lines", false, CMD_PARALLEL_LINE, 3, 0, true, 25},
        {"dotted and thick lines", false, CMD_LINE_DASHED, 138, kFormMixed, true, 0},
        {"dotted and thick lines", false, CMD_LINE_THIN, 139, kFormPlain, true, 1},
        {"dotted and thick lines", false, CMD_LINE_THICK, 140, kFormMixed, true, 2},
        {"thin lines", false, CMD_LINE_THIN, 139, kFormChecked, true, 1},
        {"thin lines", true, CMD_LINE_THIN, 139, kFormChecked, true, 1 | 128},
        {"thin lines", false, CMD_LINE_DASHED, 138, kFormPlain, true, 0},
        {"nothing", false, CMD_LINE_THIN, 139, kFormPlain, false, 1},
    };
    for (const RuleCase& c : cases) {
        // The same four checks serve all rows, so the trace is what tells which row failed.
        SCOPED_TRACE(std::string(c.selection) + ", code " + std::to_string(c.code) + (c.shift ? ", Shift" : ""));
        // Selection and sketch are both emptied, so a row is judged on what its own builder makes
        // and not on leftovers from the row before.
        SelClear();
        for (SketchObject* o = sketch->firstObject; o;) {
            // The link is read before the deletion, because o must not be read afterwards.
            SketchObject* next = o->next;
            DeleteObject(o, true, true);
            o = next;
        }
        const auto found = std::find_if(selections.begin(), selections.end(),
                                        [&](const auto& s) { return s.first == c.selection; });
        // A misspelled selection name ends the test here instead of dereferencing the end iterator
        // below.
        ASSERT_NE(found, selections.end());
        // Adding one at a time in builder order is what makes the first object of the list the
        // earliest selected.
        for (SketchObject* o : found->second(this))
            SelAdd(o);
        // Shift mode has to be in place before StateOf, as the state is worked out for the mode in
        // force at that moment.
        CmdSetShiftMode(c.shift);
        const CommandState s = StateOf(c.code);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.form, c.form);
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.arg, c.arg);
    }
    // The mode outlasts a row, so it is turned off whatever the last row used.
    CmdSetShiftMode(false);
}

TEST_F(Rules, ShiftAndRunningMotionsStopEverySketch)
{
    // The counter is set by hand and no motion is started, so the result can come only from the
    // counter and Shift mode.
    gRunningMotions = 1;
    CmdSetShiftMode(true);
    const CommandState stop = StateOf(CMD_STOP_ANIMATION);
    EXPECT_EQ(stop.text, 149);
    EXPECT_TRUE(stop.enabled);
    // Shift stays on and only the counter drops. That alone takes the text from 149 to 121 and
    // disables the command.
    gRunningMotions = 0;
    const CommandState idle = StateOf(CMD_STOP_ANIMATION);
    EXPECT_EQ(idle.text, 121);
    EXPECT_FALSE(idle.enabled);
    CmdSetShiftMode(false);
}

TEST_F(Rules, WithoutAFrontSketchEveryRuleIsDisabledButTheController)
{
    // Something is selected first, so the disabled CMD_HIDE below is due to the missing sketch and
    // not to an empty selection.
    Select({PointAt(1, 1)});
    {
        // The inner braces bound the stretch without a sketch: the scope object ends there, before
        // the second ActivateSketch call.
        SketchScope none(nullptr);
        ActivateSketch();
        const CommandState hide = StateOf(CMD_HIDE);
        EXPECT_EQ(hide.text, 45) << "the unconditional clause still gives the text";
        EXPECT_FALSE(hide.enabled);
        EXPECT_FALSE(StateOf(CMD_LINE_THIN).enabled);
        // This command is enabled for an empty selection when there is a sketch, so the case
        // separates having no sketch from having nothing selected.
        EXPECT_FALSE(StateOf(CMD_CALCULATE).enabled);
        // Text 153 and the enabled state are the same as in the table row with a sketch and
        // nothing selected.
        const CommandState controller = StateOf(CMD_SHOW_MOTION_CONTROLLER);
        EXPECT_EQ(controller.text, 153);
        EXPECT_TRUE(controller.enabled);
    }
    ActivateSketch();
}

// Feeds hand-written programs to CmdRuleRun, first two well-formed ones as a control and then ones
// it must turn down by returning false.
TEST_F(Rules, MalformedProgramsAreRefusedWithTheOutputsUntouched)
{
    // An expected text of -1 is the value preset before the run, so it means that no text was
    // written.
    struct Case {
        const char* what;
        std::vector<uint8_t> program;
        int32_t offset;
        bool enabled;
        int32_t text;
    };
    // In the first row 8 is the clause length with the length byte included, kRuleResult the
    // operation and 5 the text that comes out. The second row puts one more byte, 12, before the
    // operation, raises the length to 9 and still expects 5. Claiming 9 for the first row's 8
    // bytes is refused, as are offsets 8 and -1 into it.
    const Case cases[] = {
        {"a plain result", {8, kRuleResult, 5, 0, 1, 0, 0, 7}, 0, true, 5},
        {"a no-op before the result", {9, 12, kRuleResult, 5, 0, 1, 0, 0, 7}, 0, true, 5},
        {"empty", {}, 0, false, -1},
        {"offset past the end", {8, kRuleResult, 5, 0, 1, 0, 0, 7}, 8, false, -1},
        {"negative offset", {8, kRuleResult, 5, 0, 1, 0, 0, 7}, -1, false, -1},
        {"length past the end", {9, kRuleResult, 5, 0, 1, 0, 0, 7}, 0, false, -1},
        {"length too short", {2, kRuleResult}, 0, false, -1},
        {"length zero", {0, 0, 0}, 0, false, -1},
        {"result cut short", {6, kRuleResult, 5, 0, 1, 0}, 0, false, -1},
        {"kind outside the counts", {6, kRuleCounts, 1, 68, 0, 9}, 0, false, -1},
        {"count pairs past the clause", {5, kRuleCounts, 4, 1, 0}, 0, false, -1},
        {"flag outside the table", {11, kRuleFlag, 25, kRuleResult, 5, 0, 1, 0, 0, 7}, 0, false, -1},
        {"predicate outside the table", {11, kRulePredicate, 16, kRuleResult, 5, 0, 1, 0, 0, 7}, 0, false, -1},
        {"conditions without a result", {3, kRuleNotFlag, 0}, 0, false, -1},
        {"line style for another command", {3, kRuleLineStyle, 1}, 0, false, -1},
        {"no clause holds", {11, kRuleFlag, 0, kRuleResult, 5, 0, 1, 0, 0, 7}, 0, false, -1},
    };
    // CmdRuleRun is called directly here and not through StateOf, so Shift mode and the selection
    // analysis are settled beforehand, once for all rows.
    CmdSetShiftMode(false);
    CmdAnalyzeSelection();
    for (const Case& c : cases) {
        // Fresh presets for each row, so a text written by an earlier row cannot pass for the
        // result of this one.
        int32_t text = -1, state = -1, execIndex = -1, execArg = -1;
        const bool enabled =
            CmdRuleRun(c.program, c.offset, CMD_HIDE, 0, &text, &state, &execIndex, &execArg);
        EXPECT_EQ(enabled, c.enabled) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}

// Covers lines and circles in pairs with known answers of 0, 1 and 2 crossings, using objects that
// share no selection or menu state.
TEST_F(Rules, IntersectionCounts)
{
    SketchObject* line = LineThrough({-100, 0}, {100, 0});
    SketchObject* crossing = LineThrough({0, -100}, {0, 100});
    SketchObject* parallel = LineThrough({-100, 50}, {100, 50});
    SketchObject* circle = CircleThrough({0, 0}, {20, 0});
    // Radius 10 about (500, 500): it stays 490 clear of the horizontal line, and its centre is
    // about 707 from the origin, well beyond the two radii of 20 and 10 together.
    SketchObject* far = CircleThrough({500, 500}, {510, 500});
    EXPECT_EQ(CmdIntersectionCount(line, crossing), 1);
    EXPECT_EQ(CmdIntersectionCount(line, parallel), 0);
    EXPECT_EQ(CmdIntersectionCount(line, circle), 2);
    // The same pair with the arguments swapped, since the count must not depend on which object
    // comes first.
    EXPECT_EQ(CmdIntersectionCount(circle, line), 2);
    EXPECT_EQ(CmdIntersectionCount(circle, far), 0);
    EXPECT_EQ(CmdIntersectionCount(line, far), 0);
}

}  // namespace
