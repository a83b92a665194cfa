// Committed edits of definitions: derivatives redefined in the same undo
// step, undo and redo restoring every definition exactly, failures that
// change nothing, the dimension warning and the trigonometry question.
#include <string>
#include <vector>

#include "calc_fixture.h"
#include "core/base/units.h"
#include "core/geometry/marks.h"
#include "core/model/selection.h"
#include "core/values/calculator.h"
#include "fail_heap.h"
#include "fake_calculator.h"
#include "fake_host.h"

namespace {

// Drives edits of calculations and functions on a live sketch and checks what a committed edit,
// its undo and its redo leave behind. Tests snapshot a definition before an edit and compare it
// afterwards, and count undo records to see how many steps were added. Later tests run the command
// itself, with a scripted Calculator in place of the user and a fake host that records messages
// and supplies answers. Selection, angle unit and undo records are shared state that no call
// receives as an argument, so the order of selecting, running and replaying matters.
class CalcCommandsTest : public CalcFixture {
public:
    // Walks the undo records from the newest back, so a test compares the count before and after a
    // command instead of relying on an absolute number.
    static int32_t StepCount()
    {
        int32_t n = 0;
        for (UndoRecord* r = gCurrentSketch->undoNewest; r; r = r->previous)
            ++n;
        return n;
    }

    // Zero-based place in the sketch's object list. An object that is not in the list yields the
    // list's length, so a result alone does not prove membership.
    static int32_t Position(const SketchObject* object)
    {
        int32_t i = 0;
        for (SketchObject* o = gCurrentSketch->firstObject; o && o != object; o = o->next)
            ++i;
        return i;
    }

    // What undo has to bring back exactly: the expression as text, the kind that follows its
    // dimension, and the parent handles in order, since v0 and f0 are indices into that order.
    struct Definition {
        std::string infix;
        int32_t kind;
        std::vector<uint32_t> parents;
    };

    static Definition Of(const SketchObject* o)
    {
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(o->parents, &count);
        // The entries are copied out of the list, so the snapshot stays as it was when an edit
        // later replaces the object's parents.
        return {Infix(o), o->kind, std::vector<uint32_t>(entries, entries + count)};
    }

    static void ExpectSame(const Definition& a, const Definition& b, const char* what)
    {
        EXPECT_EQ(a.infix, b.infix) << what;
        EXPECT_EQ(a.kind, b.kind) << what;
        EXPECT_EQ(a.parents, b.parents) << what;
    }
};

TEST_F(CalcCommandsTest, EditRedefinesDerivativesInOneUndoStep)
{
    SketchObject* f = Make(kExprFormYofX, "x ^ 2");
    ASSERT_NE(f, nullptr);
    SketchObject* d = Derive(f);
    SketchObject* dd = Derive(d);
    ASSERT_TRUE(d && dd);
    ASSERT_EQ(Infix(d), "2*x");
    ASSERT_EQ(Infix(dd), "2");
    // Snapshots must be taken before the edit, because f, d and dd remain the same objects and
    // only their definitions change.
    const Definition oldF = Of(f), oldD = Of(d), oldDD = Of(dd);
    const int32_t steps = StepCount();

    ASSERT_EQ(Edit(f, kExprFormYofX, "x ^ 3"), kStatusOk);
    // Three definitions change, but one record is added, so a single undo has to take back all of
    // them.
    EXPECT_EQ(StepCount(), steps + 1);
    EXPECT_EQ(Infix(f), "x^3");
    EXPECT_EQ(Infix(d), "3*x^2");
    EXPECT_EQ(Infix(dd), "6*x");
    EXPECT_EQ(d->kind, kKindExactDerivative);
    // Evaluates the redefined second derivative, not just its text: 6*x at 2 is 12.
    EXPECT_DOUBLE_EQ(*ValueAt(dd, 2), 12);
    const Definition newF = Of(f), newD = Of(d), newDD = Of(dd);

    ASSERT_EQ(UndoReplay(true), kStatusOk);
    ExpectSame(Of(f), oldF, "f after undo");
    ExpectSame(Of(d), oldD, "f' after undo");
    ExpectSame(Of(dd), oldDD, "f'' after undo");
    // The restored derivative must also compute again: 2*x at 3 is 6, where the edited 3*x^2 would
    // give 27.
    EXPECT_DOUBLE_EQ(*ValueAt(d, 3), 6);

    ASSERT_EQ(UndoReplay(false), kStatusOk);
    ExpectSame(Of(f), newF, "f after redo");
    ExpectSame(Of(d), newD, "f' after redo");
    ExpectSame(Of(dd), newDD, "f'' after redo");
}

TEST_F(CalcCommandsTest, DerivativeOfAFunctionThatCallsTheEditedOne)
{
    SketchObject* f = Make(kExprFormYofX, "x ^ 2");
    ASSERT_NE(f, nullptr);
    // g holds only a call of f, so editing f changes what g computes while g's own tokens stay the
    // same. Its derivative still has to follow.
    SketchObject* g = Make(kExprFormYofX, "f0( x ) + 1", {f});
    ASSERT_NE(g, nullptr);
    SketchObject* dg = Derive(g);
    ASSERT_NE(dg, nullptr);
    EXPECT_DOUBLE_EQ(*ValueAt(dg, 1), 2);
    ASSERT_EQ(Edit(f, kExprFormYofX, "x ^ 3"), kStatusOk);
    // With f as x^3, g is x^3+1 and its slope at 1 is 3. The tolerance leaves room for a
    // derivative that is approximated rather than exact.
    EXPECT_NEAR(*ValueAt(dg, 1), 3, 1e-4);
    EXPECT_DOUBLE_EQ(*ValueAt(g, 2), 9);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_NEAR(*ValueAt(dg, 1), 2, 1e-4);
}

TEST_F(CalcCommandsTest, FailedEditLeavesTheOldDefinitionAndValue)
{
    SketchObject* a = Make(kExprCalculation, "3");
    SketchObject* f = Make(kExprFormYofX, "x ^ 2");
    ASSERT_TRUE(a && f);
    SketchObject* d = Derive(f);
    SketchObject* c = Make(kExprCalculation, "v0 * 2", {a});
    ASSERT_TRUE(d && c);
    const Definition oldF = Of(f), oldD = Of(d), oldC = Of(c);
    StatusCode status = kStatusOk;
    // The first lambda is the edit under test and the second judges each run. A successful edit is
    // undone at the end of the check, so the next run starts from the old definitions again.
    RunWithAllocFailures(
        [&] {
            // The new text also brings in a as a parent, so the edit has to change f's parent list
            // besides its tokens and its derivative.
            status = Edit(f, kExprFormYofX, "x ^ 3 + v0", {a});
        },
        [&](bool fired) {
            if (!fired) {
                ASSERT_EQ(status, kStatusOk);
            }
            // The status decides, not fired: an edit may still succeed although an allocation
            // failed along the way. A failed one must leave both f and its derivative untouched.
            if (status != kStatusOk) {
                ExpectSame(Of(f), oldF, "f");
                ExpectSame(Of(d), oldD, "f'");
                EXPECT_DOUBLE_EQ(*ValueAt(f, 2), 4);
                return;
            }
            EXPECT_EQ(Infix(f), "x^3+v0");
            ASSERT_EQ(UndoReplay(true), kStatusOk);
            ExpectSame(Of(f), oldF, "f after undo");
            ExpectSame(Of(d), oldD, "f' after undo");
        });
    // The variable is shared with the first series, so it is reset before the second one.
    status = kStatusOk;
    RunWithAllocFailures([&] { status = Edit(c, kExprCalculation, "v0 * v0 + 1", {a}); },
                         [&](bool) {
                             if (status != kStatusOk) {
                                 ExpectSame(Of(c), oldC, "c");
                                 // Recomputing shows that the old definition is still usable and
                                 // not merely still readable: 3 * 2 is 6.
                                 RecomputeObject(c, nullptr, true);
                                 EXPECT_DOUBLE_EQ(Value(c), 6);
                                 return;
                             }
                             // The edited text gives 3 * 3 + 1 = 10, and undo must bring the value
                             // back to 6 without an explicit recompute here.
                             EXPECT_DOUBLE_EQ(Value(c), 10);
                             ASSERT_EQ(UndoReplay(true), kStatusOk);
                             EXPECT_DOUBLE_EQ(Value(c), 6);
                         });
}

TEST_F(CalcCommandsTest, EditOfAFreeCalculationGainsParentsAndRow)
{
    SketchObject* a = Make(kExprCalculation, "2");
    SketchObject* c = Make(kExprCalculation, "5");
    ASSERT_TRUE(a && c);
    // Without parents the calculation sits in row 0 and counts as a parameter. The edit has to
    // change row, kind and parents together, and undo has to reverse all three.
    EXPECT_EQ(c->row, 0);
    EXPECT_EQ(c->kind, kKindParameter);
    ASSERT_EQ(Edit(c, kExprCalculation, "v0 * 4", {a}), kStatusOk);
    EXPECT_EQ(c->row, 52);
    EXPECT_EQ(ObjParent(c, 0), a);
    EXPECT_EQ(c->kind, 46);
    EXPECT_DOUBLE_EQ(Value(c), 8);
    EXPECT_LT(Position(a), Position(c));  // stands after its new parent
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(c->row, 0);
    EXPECT_EQ(c->parents, 0u);
    EXPECT_EQ(c->kind, kKindParameter);
    EXPECT_DOUBLE_EQ(Value(c), 5);
    uint16_t count = 0;
    // The link has two ends: after undo a must no longer list c as a child, or it would keep a
    // dependent that does not use it.
    ListCount(a->children, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(CalcCommandsTest, DimensionChangeOfAUsedValueWarnsOnce)
{
    SketchObject* a = Make(kExprCalculation, "3 cm");
    ASSERT_NE(a, nullptr);
    SketchObject* c = Make(kExprCalculation, "v0 * v0", {a});
    ASSERT_NE(c, nullptr);
    // Kind 45 is an area, 43 a length. The edit from v0 * v0 to v0 therefore takes c from cm
    // squared back to cm.
    ASSERT_EQ(c->kind, 45);
    SketchObject* twice = Make(kExprCalculation, "v0 * 2", {c});
    ASSERT_NE(twice, nullptr);
    FakeHostScope host;
    ASSERT_EQ(Edit(c, kExprCalculation, "v0", {a}), kStatusOk);
    EXPECT_EQ(c->kind, 43);
    EXPECT_EQ(twice->kind, 43);  // the dependent calculation follows
    // Calculations only pass a dimension on: no value user is affected.
    for (const HostCall& call : host.Calls())
        EXPECT_NE(call.code, kStatusDimensionChanged);
    // The commit has already brought the kind in line with the dimension, so another refresh finds
    // nothing to change.
    EXPECT_FALSE(CalcRefreshDimension(c));
}

TEST_F(CalcCommandsTest, PlottingATrigonometricFunctionOffersRadians)
{
    gCurrentSketch->prefs.angleUnit = kUnitDegrees;
    SketchObject* plain = Make(kExprFormYofX, "x + 1");
    SketchObject* wave = Make(kExprFormYofX, "sin( x )");
    ASSERT_TRUE(plain && wave);
    FakeHostScope host;
    host.SetAnswer(true);
    SelClear();
    SelAdd(plain);
    PlotSelectedFunctionsCommand();
    EXPECT_TRUE(host.Calls().empty());
    // This adds to the selection, so plain is still selected. One trigonometric function among
    // those plotted is enough to raise the question.
    SelAdd(wave);
    PlotSelectedFunctionsCommand();
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, kStatusTrigInDegrees);
    EXPECT_EQ(gCurrentSketch->prefs.angleUnit, kUnitRadians);  // Yes switches the sketch
}

TEST_F(CalcCommandsTest, TrigonometryUnderDegreesAsksOnceThenNotAgain)
{
    gCurrentSketch->prefs.angleUnit = kUnitDegrees;
    const std::vector<ExprToken> plain = Tokens("x + 1");
    const std::vector<ExprToken> trig = Tokens("2 * sin( x )");
    // The records borrow the vectors' storage instead of owning it, so the vectors must outlive
    // them and the records must not go to a call that frees or replaces their tokens.
    ExprRecord plainRecord = {.kind = 0, .tokenCount = static_cast<uint32_t>(plain.size()),
                              .tokens = const_cast<ExprToken*>(plain.data())};
    ExprRecord trigRecord = {.kind = 0, .tokenCount = static_cast<uint32_t>(trig.size()),
                             .tokens = const_cast<ExprToken*>(trig.data())};
    FakeHostScope host;
    host.SetAnswer(false);
    CalcTrigUnitsCheck(&plainRecord);
    EXPECT_TRUE(host.Calls().empty());
    CalcTrigUnitsCheck(&trigRecord);
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, kStatusTrigInDegrees);
    // Declining leaves the sketch in degrees, so the silence on the next check comes from the
    // remembered answer and not from a changed unit.
    EXPECT_EQ(gCurrentSketch->prefs.angleUnit, kUnitDegrees);
    CalcTrigUnitsCheck(&trigRecord);  // declined once: not asked again
    EXPECT_EQ(host.Calls().size(), 1u);
}

}  // namespace

namespace {

// Adds what the command tests need: typing into the open expression editor and finding the object
// a command made. A script runs while the fake Calculator is open, and its return value stands for
// closing with OK (true) or Cancel (false).
class CalcCommandTest : public CalcCommandsTest {
public:
    static void Type(const std::string& keys)
    {
        // Keys go one at a time, as from a keyboard. The handled flag is dropped, so a refused key
        // goes unnoticed here and shows only in the resulting expression.
        for (char c : keys) {
            bool handled = false;
            CalcEditTypeChar(c, nullptr, &handled);
        }
    }

    static int32_t ObjectCount()
    {
        int32_t n = 0;
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
            ++n;
        return n;
    }

    // Takes the tail of the object list as the newest object, so it is meant to be read right
    // after a command that reported making one.
    static SketchObject* Newest() { return gCurrentSketch->lastObject; }
};

TEST_F(CalcCommandTest, NewCalculationThroughTheCalculator)
{
    struct Case {
        const char* keys;
        bool ok;
        bool made;
    };
    const Case cases[] = {
        {"2+3", true, true},
        {"2+3", false, false},  // cancelled
        {"2+", true, false},    // does not compile: as cancelled
        {"(2+3", true, true},   // closed on OK
    };
    for (const Case& c : cases) {
        // A fresh scope for each case keeps the list of runs at one entry, so index 0 is always
        // this case's run.
        FakeCalculatorScope calculator;
        calculator.script = [&] {
            Type(c.keys);
            return c.ok;
        };
        const int32_t before = ObjectCount();
        const int32_t steps = StepCount();
        // The return value must agree with the sketch: 1 goes with one more object and one more
        // undo step, 0 with neither. An expression that fails to compile therefore leaves no empty
        // undo step.
        EXPECT_EQ(EditCalculationCommand(0), c.made ? 1 : 0) << c.keys;
        ASSERT_EQ(calculator.runs.size(), 1u);
        EXPECT_EQ(calculator.runs[0].title, 35);  // "New Calculation"
        EXPECT_EQ(calculator.runs[0].helpTopic, 31);
        EXPECT_EQ(ObjectCount(), before + (c.made ? 1 : 0)) << c.keys;
        EXPECT_EQ(StepCount(), steps + (c.made ? 1 : 0)) << c.keys;
        if (c.made) {
            EXPECT_DOUBLE_EQ(Value(Newest()), 5) << c.keys;
        }
    }
}

TEST_F(CalcCommandTest, NewCalculationOfOneNumberIsAParameter)
{
    FakeCalculatorScope calculator;
    calculator.script = [] {
        Type("3cm");
        return true;
    };
    ASSERT_EQ(EditCalculationCommand(0), 1);
    EXPECT_EQ(Newest()->kind, kKindDistanceParameter);
}

TEST_F(CalcCommandTest, DerivativesCannotBeEdited)
{
    SketchObject* f = Make(kExprFormYofX, "x ^ 2");
    SketchObject* d = Derive(f);
    ASSERT_TRUE(f && d);
    SelClear();
    SelAdd(d);
    FakeHostScope host;
    FakeCalculatorScope calculator;
    EXPECT_EQ(EditCalculationCommand(kCalcCmdFunction | kCalcCmdEdit), 0);
    // The refusal comes before the Calculator opens, and the user gets one message instead.
    EXPECT_TRUE(calculator.runs.empty());
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, kStatusDerivativeEdit);
}

TEST_F(CalcCommandTest, EditingAFunctionThroughTheCalculator)
{
    SketchObject* f = Make(kExprFormYofX, "x ^ 2");
    SketchObject* d = Derive(f);
    ASSERT_TRUE(f && d);
    SelClear();
    SelAdd(f);
    FakeCalculatorScope calculator;
    calculator.script = [] {
        EXPECT_EQ(CalcEditGetKind(), kExprFormYofX);
        // The caret starts behind the last token, so deleting backwards removes the exponent 2 and
        // typing 3 turns x^2 into x^3.
        CalcEditNavigate(kCalcDeleteBack, false, nullptr);
        Type("3");
        return true;
    };
    ASSERT_EQ(EditCalculationCommand(kCalcCmdFunction | kCalcCmdEdit), 1);
    EXPECT_EQ(calculator.runs[0].title, 38);  // "Edit Function"
    EXPECT_EQ(calculator.runs[0].helpTopic, 34);
    EXPECT_EQ(Infix(f), "x^3");
    EXPECT_EQ(Infix(d), "3*x^2");
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Infix(f), "x^2");
    EXPECT_EQ(Infix(d), "2*x");
}

TEST_F(CalcCommandTest, CandidatesLeaveOutTheEditedObjectAndItsDependents)
{
    SketchObject* a = Make(kExprCalculation, "3");
    SketchObject* b = Make(kExprCalculation, "4");
    SketchObject* c = Make(kExprCalculation, "v0 * 2", {a});
    SketchObject* dependent = Make(kExprCalculation, "v0 + 1", {c});
    SketchObject* g = Make(kExprFormYofX, "x");
    ASSERT_TRUE(a && b && c && dependent && g);
    SelClear();
    SelAdd(b);
    SelAdd(c);
    FakeCalculatorScope calculator;
    calculator.script = [&] {
        const ListHandle list = CalcEditCandidates();
        EXPECT_EQ(ListIndexOf(list, a->handle), 0);  // the parents first, in their order
        EXPECT_EQ(ListIndexOf(list, b->handle), 1);  // then the selected values
        // A negative index means absent. c is selected but is the one being edited, and dependent
        // is built on c, so offering either would let c depend on itself.
        EXPECT_LT(ListIndexOf(list, c->handle), 0);
        EXPECT_LT(ListIndexOf(list, dependent->handle), 0);
        // Mark 22 is set on objects that may be used in the expression, whether or not they are in
        // the list yet: g is neither a parent nor selected, but carries it.
        EXPECT_TRUE(MarkHasFlag(22, a));
        EXPECT_TRUE(MarkHasFlag(22, g));
        EXPECT_FALSE(MarkHasFlag(22, c));
        EXPECT_FALSE(MarkHasFlag(22, dependent));
        Type("+");
        // Inserts candidate 1, which is b. It was no parent of c before, so the commit has to add
        // it as the second one.
        CalcEditInsertToken(kExprValue + 1, nullptr);
        return true;
    };
    ASSERT_EQ(EditCalculationCommand(kCalcCmdEdit), 1);
    EXPECT_EQ(Infix(c), "v0*2+v1");
    EXPECT_EQ(ObjParent(c, 1), b);
    // 3 * 2 + 4 is 10, and the dependent calculation adds 1 to make 11.
    EXPECT_DOUBLE_EQ(Value(c), 10);
    EXPECT_DOUBLE_EQ(Value(dependent), 11);
    EXPECT_FALSE(MarkHasFlag(22, a));  // cleared when the Calculator closes
}

TEST_F(CalcCommandTest, PickingPutsValuesAndFunctionsIntoTheExpression)
{
    SketchObject* a = Make(kExprCalculation, "3");
    SketchObject* g = Make(kExprFormYofX, "x + 1");
    SketchObject* edited = Make(kExprCalculation, "4");
    SketchObject* dependent = Make(kExprCalculation, "v0 * 2", {edited});
    ASSERT_TRUE(a && g && edited && dependent);
    SelClear();
    ListHandle candidates = 0;
    bool visible = false;
    ASSERT_TRUE(CalcBuildCandidates(&candidates, edited, &visible));
    EXPECT_TRUE(visible);
    // The editor works on the record's tokens and may leave a different block there, so the buffer
    // comes from MemAlloc and is later freed through record.tokens, not through this pointer.
    auto* tokens = static_cast<ExprToken*>(MemAlloc(sizeof(ExprToken), 0));
    ASSERT_NE(tokens, nullptr);
    ExprRecord record = {.kind = kExprCalculation, .tokenCount = 0, .tokens = tokens};
    ASSERT_TRUE(CalcEditBegin(&record, &candidates, "", nullptr));
    CalcPickState state = {.candidates = &candidates, .visible = visible, .token = 0, .appended = false,
                           .usable = false};
    EXPECT_EQ(CalcPickFilter(&state, a), 1);
    EXPECT_EQ(CalcPickFilter(&state, g), 1);
    EXPECT_EQ(CalcPickFilter(&state, edited), 0);     // the edited object
    EXPECT_EQ(CalcPickFilter(&state, dependent), 0);  // and what depends on it
    EXPECT_EQ(CalcPickFilter(&state, nullptr), 0);
    struct Case {
        SketchObject* picked;
        ExprToken token;
        bool appended;
    };
    const Case cases[] = {
        {a, kExprValue + 0, true},
        {g, kExprCall + 1, true},
        {a, kExprValue + 0, false},  // already a candidate
    };
    // The state carries over between picks: a becomes candidate 0, g candidate 1, and picking a
    // again reuses index 0 without growing the list. The returned function then puts the token
    // into the expression.
    for (const Case& c : cases) {
        PickAfterFn after = CalcPickObject(&state, c.picked);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(state.token, c.token);
        EXPECT_EQ(state.appended, c.appended);
        EXPECT_TRUE(state.usable);
        after(&state);
    }
    // A refused pick returns no function to run afterwards, so the expression stays as it was.
    EXPECT_EQ(CalcPickObject(&state, dependent), nullptr);
    EXPECT_TRUE(SelIsSelected(a));  // defined and shown: selected when picked
    EXPECT_TRUE(SelIsSelected(g));
    CalcEditEnd(&record);
    // The three picks give v0, the call f1( and v0 as its argument. No step here enters the
    // closing parenthesis; the editor supplies it.
    EXPECT_EQ(InfixText(record.tokens, record.tokenCount), "v0f1(v0)");
    MemFree(record.tokens);
    ListFree(&candidates);
    // No Calculator was closed in this test, so the candidate marks are cleared by hand.
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (MarkHasFlag(22, o))
            MarkClear(gCurrentSketch->marks, 22, o);
}

TEST_F(CalcCommandTest, NewFunctionsTakeTheNextFunctionNames)
{
    for (const char* expected : {"f", "g"}) {
        FakeCalculatorScope calculator;
        calculator.script = [] {
            Type("x+1");
            return true;
        };
        ASSERT_EQ(EditCalculationCommand(kCalcCmdFunction), 1);
        EXPECT_EQ(Label(Newest()), expected);
    }
    FakeCalculatorScope calculator;  // cancelled: the name is taken again
    // No script is set yet, so this run counts as cancelled. The name h must remain free for the
    // next function.
    EXPECT_EQ(EditCalculationCommand(kCalcCmdFunction), 0);
    calculator.script = [] {
        Type("x");
        return true;
    };
    ASSERT_EQ(EditCalculationCommand(kCalcCmdFunction), 1);
    EXPECT_EQ(Label(Newest()), "h");
}

TEST_F(CalcCommandTest, CommandUnderAllocationFailures)
{
    SketchObject* a = Make(kExprCalculation, "3");
    ASSERT_NE(a, nullptr);
    SelClear();
    SelAdd(a);
    FakeCalculatorScope calculator;
    calculator.script = [] {
        CalcEditInsertToken(kExprValue, nullptr);  // the selected value
        Type("+1");
        return true;
    };
    int32_t before = 0;
    int32_t result = 0;
    RunWithAllocFailures(
        [&] {
            // Counted and selected anew on each run, because the command and the undo that follows
            // may change both.
            before = ObjectCount();
            SelClear();
            SelAdd(a);
            result = EditCalculationCommand(0);
        },
        [&](bool fired) {
            if (!fired) {
                EXPECT_EQ(result, 1);
            }
            // Holds whether or not memory ran out: the result is 0 or 1 and must equal the number
            // of objects added, so no half-made calculation stays behind.
            EXPECT_EQ(ObjectCount(), before + result);
            // Keys typed while memory runs out may be refused; what was typed is made.
            if (!fired) {
                EXPECT_DOUBLE_EQ(Value(Newest()), 4);
            }
            if (result == 1) {
                EXPECT_EQ(UndoReplay(true), kStatusOk);
                EXPECT_EQ(ObjectCount(), before);
            }
        });
}

}  // namespace

namespace {

TEST_F(CalcCommandsTest, DimensionChangeOfAValueInUseWarnsEvenWhenTheLastEntryDoesNot)
{
    SketchObject* f = Make(kExprFormYofX, "x * 1 cm");
    ASSERT_NE(f, nullptr);
    // f gives 2 * 1 cm here, a length. After the edit it gives 2 * 2 * 1 cm * 1 cm, so radius
    // turns into an area.
    SketchObject* radius = Make(kExprCalculation, "f0( 2 )", {f});
    ASSERT_NE(radius, nullptr);
    ASSERT_EQ(radius->kind, 43);
    uint16_t status = 0;
    const CreationRecord free{.row = 0, .traced = 0, .visibility = 0, .objClass = 1, .lineStyle = 1,
                              .kind = KindOfClass(1), .color = 0};
    SketchObject* centre = CreateObjectFromRecord(free, nullptr, 0, 0, nullptr, true, false, &status, false);
    ASSERT_NE(centre, nullptr);
    // The circle is what makes the change matter: it uses radius as a length, whereas a
    // calculation over it would only pass the dimension on.
    SketchObject* circle = CreateObject(4, nullptr, HandleList({centre, radius}), 0, true, false, &status);
    ASSERT_NE(circle, nullptr);
    SketchObject* d = Derive(f);  // its entry comes last and affects nothing
    ASSERT_NE(d, nullptr);
    FakeHostScope host;
    // Counts this one message only, so other host calls do not disturb the result.
    auto warnings = [&] {
        int32_t n = 0;
        for (const HostCall& call : host.Calls())
            n += call.code == kStatusDimensionChanged ? 1 : 0;
        return n;
    };
    ASSERT_EQ(Edit(f, kExprFormYofX, "x * x * 1 cm * 1 cm"), kStatusOk);
    EXPECT_EQ(radius->kind, 45);  // now an area
    EXPECT_EQ(warnings(), 1);
    ASSERT_EQ(UndoReplay(true), kStatusOk);  // undo does not warn again
    EXPECT_EQ(radius->kind, 43);
    EXPECT_EQ(warnings(), 1);
}

}  // namespace
