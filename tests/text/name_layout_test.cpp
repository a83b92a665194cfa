/*
 * Checks the builders that turn labels, unit powers, lists and placeholders into layout trees. A
 * test reaches them directly, through ParseTree with LayObjectPlaceholder as the callback and the
 * object in the context's user field, or through LayParseScriptTemplate. The tree is then compared
 * as markup with Write, which shows structure and style, or as visible text with Plain. In the
 * markup a T run carries its length in hex, so "<TAx/2 radians>" holds ten characters. A null tree
 * stands for failure and is turned into "null" by the helpers.
 */
#include "core/text/name_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/base/units.h"
#include "core/model/sketch.h"
#include "fail_heap.h"
#include "name_fixture.h"
#include "text_fixture.h"

namespace {

// Thirteen decimals, about 7e-15 above the true value and so not the nearest double. The tests
// compare the text made from it, not its bits.
constexpr double kPi = 3.1415926535898;

class NameLayoutTest : public NameFixture {
public:
    void SetUp() override
    {
        // The base step comes first because it prepares the sketch and loads the strings that
        // names are built from. The fake text state is then reset, so that no calls from an
        // earlier test remain.
        NameFixture::SetUp();
        FakeTextReset();
    }

    // An object template parsed with the object placeholders; "null" when the parse fails.
    static std::string ObjectTemplate(const std::string& markup, SketchObject* object, int32_t* status = nullptr)
    {
        // The callback receives no object of its own: user is its only link to the one described.
        // The context sits on the stack, which is enough because the tree is written out before
        // the function returns.
        LayoutContext context = {.fontMap = nullptr, .placeholder = LayObjectPlaceholder, .user = object};
        Tree tree = ParseTree(markup, status, &context);
        return tree ? Write(tree.get()) : "null";
    }

    // Takes the step number as well as the object, because a script template can print it. A
    // refused template gives "null", as in ObjectTemplate.
    static std::string Script(int32_t step, SketchObject* object, const char* markup)
    {
        Tree tree(LayParseScriptTemplate(step, object, markup));
        // The nesting count must be back at zero after a refused template too, since tests also
        // use this helper for markup that fails.
        EXPECT_EQ(gLayoutNesting, 0);
        return tree ? Write(tree.get()) : "null";
    }

    // Declaring Name here would hide the base overload that types names, so the using line below
    // brings it back. Both are then told apart by their arguments.
    static std::string Name(SketchObject* object, int32_t withKindName = 0)
    {
        Tree tree(LayBuildObjectLabel(object, nullptr, withKindName, 0));
        return tree ? Plain(tree.get()) : "null";
    }
    using NameFixture::Name;
};

// The position goes in and out. With -1 the builder searches for the bracket and reports its
// index, or leaves -1 when there is no subscript; any other value is taken as the stored index.
TEST_F(NameLayoutTest, LabelTextSubscripts)
{
    struct Case {
        const char* text;
        int32_t position;
        const char* markup;
        int32_t found;
    };
    // In "AB[12]" the bracket is at index 2, so "AB" becomes the base and "12" the subscript, and
    // neither bracket is kept. In the last three rows the stored position is unusable: the text
    // stays one run and the position comes back unchanged.
    const Case cases[] = {
        {"A[1]", -1, "<-<T1xA><T1x1>>", 1},
        {"AB[12]", -1, "<-<T2xAB><T2x12>>", 2},
        {"A[b[2]]", -1, "<-<T1xA><T4xb[2]>>", 1},  // nested brackets counted
        {"A[]", -1, "<T3xA[]>", -1},                // empty pair: no subscript
        {"[1]", -1, "<T3x[1]>", -1},
        {"[10]", -1, "<T4x[10]>", -1},              // the "[" opens the text
        {"[]x", -1, "<T3x[]x>", -1},
        {"AB", -1, "<T2xAB>", -1},
        {"A[1]", 1, "<-<T1xA><T1x1>>", 1},
        // A stored position that leaves no room for a closing bracket.
        {"A[1]", 3, "<T4xA[1]>", 3},
        {"A[1]", 4, "<T4xA[1]>", 4},
        {"A[1]", 40, "<T4xA[1]>", 40},
    };
    for (const Case& c : cases) {
        // The cases are const and the builder writes to the position, so each one works on a copy.
        int32_t position = c.position;
        Tree tree(LayBuildLabelText(c.text, static_cast<int32_t>(std::strlen(c.text)), &position));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(Write(tree.get()), c.markup) << c.text;
        EXPECT_EQ(position, c.found) << c.text;
    }
}

TEST_F(NameLayoutTest, SubscriptedLabelMeasuresThroughTheFixedMetrics)
{
    int32_t position = -1;
    Tree plain(LayBuildLabelText("AB", 2, &position));
    // The first call may have written to the position. Setting it to -1 again makes the second
    // call search for itself.
    position = -1;
    Tree subscripted(LayBuildLabelText("A[1]", 4, &position));
    LayDrawContext ctx = Context();
    LayNodeLayout(plain.get(), &ctx);
    LayNodeLayout(subscripted.get(), &ctx);
    // The fixed metrics give 7 units to a character, so two characters measure 14, with 10 above
    // the baseline and 3 below.
    EXPECT_EQ(plain->width, 14);
    EXPECT_EQ(plain->ascent, 10);
    EXPECT_EQ(plain->descent, 3);
    // A and the lowered 1: the same width, and deeper below the baseline.
    EXPECT_EQ(subscripted->width, 14);
    // Lowering the "1" may only add depth. The ascent is still that of the "A".
    EXPECT_EQ(subscripted->ascent, 10);
    EXPECT_GT(subscripted->descent, 3);
}

TEST_F(NameLayoutTest, UnitSuffixes)
{
    // The angle and distance fields are powers of the units, not amounts. The pi field asks for
    // the pi symbol before the unit, and the table shows it taking effect for radians but not for
    // directed degrees.
    struct Case {
        int32_t angle, distance, angleUnit, pi;
        const char* markup;
    };
    // Powers of opposite sign give a fraction with the positive one on top: angle 1 and distance
    // -1 make deg over cm. A first power of degrees alone uses the degree sign, while a square
    // needs the word "deg" to carry its exponent. The leading space belongs to the suffix, so a
    // number can stand directly before it.
    const Case cases[] = {
        {0, 0, kUnitRadians, 0, "<0>"},
        {1, 0, kUnitDegrees, 0, "<!B0>"},
        {1, 0, kUnitDirectedDegrees, 1, "<!B0>"},
        {1, 0, kUnitRadians, 1, "<H<!70><T8x radians>>"},
        {1, 0, kUnitRadians, 0, "<T8x radians>"},
        {2, 0, kUnitDegrees, 0, "<H<T1x ><+<T3xdeg><T1x2>>>"},
        {0, 1, kUnitRadians, 0, "<T3x cm>"},
        {0, 2, kUnitRadians, 0, "<H<T1x ><+<T2xcm><T1x2>>>"},
        {1, 1, kUnitRadians, 0, "<H<T3x cm><!D7><T3xrad>>"},
        {-2, -1, kUnitRadians, 0, "<H<T3x cm><!D7><+<T3xrad><T1x2>>>"},
        // cm squared per radian: a smaller fraction of cm^2 over rad.
        {-1, 2, kUnitRadians, 0, "<H<T1x ><S+2</<+<T2xcm><T1x2>><T3xrad>>>>"},
        {1, -1, kUnitDegrees, 0, "<H<T1x ><S+2</<T3xdeg><T2xcm>>>>"},
    };
    // The builder takes only powers, so the units themselves are set in the sketch's preferences.
    // Distance stays at centimetres while the angle unit changes with the case.
    sketch->prefs.distanceUnit = kUnitCentimetres;
    for (const Case& c : cases) {
        sketch->prefs.angleUnit = c.angleUnit;
        Tree tree(LayBuildUnitSuffix(c.angle, c.distance, nullptr, c.pi));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(Write(tree.get()), c.markup) << c.angle << " " << c.distance;
    }
}

// List items "n0", "n1", ...; the item at failAt fails.
struct Items {
    // Indexes start at zero, so -1 matches no item and the list succeeds.
    int32_t failAt = -1;
};

// Item callback for LayJoinList. The run is created with the row as its parent, and a null return
// reports failure, whether asked for through failAt or caused by a failed allocation.
LayoutNode* NumberedItem(int32_t i, void* user, LayoutNode* row)
{
    if (i == static_cast<Items*>(user)->failAt)
        return nullptr;
    std::string text = "n" + std::to_string(i);
    LayoutNode* run = LayNodeNew(kLayText, row, 0);
    return run && LayTextSetString(run, text.c_str()) ? run : nullptr;
}

TEST_F(NameLayoutTest, JoinedLists)
{
    struct Case {
        int32_t count, maxShown, useAnd;
        const char* plain;
    };
    // No items give an empty row, not null. The limit is inclusive: six of six are shown in full
    // with "and". Once the count passes the limit, "and" is dropped even when asked for, so five
    // items with a limit of four end in ", ...".
    const Case cases[] = {
        {0, 6, 1, ""},
        {1, 6, 1, "n0"},
        {2, 6, 1, "n0 and n1"},
        {3, 6, 1, "n0, n1 and n2"},
        {3, 6, 0, "n0, n1, n2"},
        {6, 6, 1, "n0, n1, n2, n3, n4 and n5"},
        // Eight items: six shown, then ", " and the ellipsis.
        {8, 6, 1, "n0, n1, n2, n3, n4, n5, ..."},
        {5, 4, 1, "n0, n1, n2, n3, ..."},
    };
    Items items;
    for (const Case& c : cases) {
        Tree row(LayJoinList(c.count, c.maxShown, c.useAnd, NumberedItem, &items));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Plain(row.get()), c.plain) << c.count;
    }
    // Items 0 and 1 are built before item 2 fails. The whole result must then be null, not a list
    // of two. The callback sees the change because it is handed a pointer to this same struct.
    items.failAt = 2;
    EXPECT_EQ(LayJoinList(4, 6, 1, NumberedItem, &items), nullptr);
}

TEST_F(NameLayoutTest, ObjectPlaceholdersRefuseWhatTheyDoNotKnow)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(9, 0);
    SketchObject* j = Segment(a, b);
    // A refusal must fail the whole parse instead of printing nothing. Some entries are well
    // formed but do not fit the object: '3' asks for a third parent, and the segment has two.
    // '@12' is refused although '12' without the "@" is accepted.
    const char* const refused[] = {
        "<%''>", "<%'Q1'>", "<%'3'>", "<%'1x'>", "<%'@'>", "<%'@9'>", "<%'@12'>", "<%'T'>", "<%'TB'>",
        "<%'X1'>", "<%'Y0'>", "<%'d0'>", "<%'r1'>", "<%'+0'>", "<%'L'>",
    };
    for (const char* markup : refused) {
        int32_t status = 0;
        EXPECT_EQ(ObjectTemplate(markup, j, &status), "null") << markup;
        EXPECT_EQ(status, kLayParseSyntax) << markup;
    }
}

TEST_F(NameLayoutTest, NestedTemplateInAPlaceholder)
{
    // The text between the square brackets is parsed as a template of its own. Its two
    // neighbouring runs come back joined as "ab". The second markup never closes its H row, so the
    // inner error must fail the outer parse as well.
    SketchObject* a = Free(0, 0);
    int32_t status = -1;
    EXPECT_EQ(ObjectTemplate("<%[R<H<T'a'><T'b'>>]>", a, &status), "<T2xab>");
    EXPECT_EQ(status, kLayParseOk);
    EXPECT_EQ(ObjectTemplate("<%[R<H<T'a'>]>", a, &status), "null");
    EXPECT_EQ(status, kLayParseSyntax);
}

TEST_F(NameLayoutTest, StoredAngleWithItsUnit)
{
    struct Case {
        double angle;
        int32_t unit;
        size_t bytes;
        const char* markup;
    };
    // The angle is a double at byte 16 and the unit a word at byte 24. Simple fractions of pi are
    // written with the symbol, so 2 * kPi / 3 gives "2", pi and "/3", while 0.5 is written as a
    // decimal. With 28 bytes the unit word itself still fits, yet the block is refused as too
    // short.
    const Case cases[] = {
        {kPi / 2, 1, 32, "<H<!70><T3x/2\xB0>>"},
        {kPi / 2, 0, 32, "<H<!70><TAx/2 radians>>"},
        {2 * kPi / 3, 0, 32, "<H<T1x2><!70><TAx/3 radians>>"},
        {0.5, 0, 32, "<TBx0.5 radians>"},
        // The block must hold eight words, and the unit must name a unit word.
        {0.5, 0, 28, "null"},
        {0.5, 9, 32, "null"},
        {0.5, -1, 32, "null"},
        {0.5, INT32_MAX, 32, "null"},
    };
    SketchObject* o = Free(0, 0);
    for (const Case& c : cases) {
        // SetParams frees the old block before adding the new words, so one object can serve all
        // cases. A size of 28 becomes seven words.
        SetParams(o, Block(c.bytes, {{16, c.angle}}, {{24, c.unit}}));
        EXPECT_EQ(ObjectTemplate("<%'TA'>", o), c.markup) << c.angle << " unit " << c.unit;
    }
}

// Some codes have nothing to say, such as a step number of zero or the hidden mark on a shown
// object. They give an empty node, "<0>", which is a success and differs from "null".
TEST_F(NameLayoutTest, ScriptCodes)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(9, 0);
    SketchObject* j = Segment(a, b);
    EXPECT_EQ(Script(3, j, "<%#>"), "<T3x3. >");
    EXPECT_EQ(Script(0, j, "<%#>"), "<0>");
    EXPECT_EQ(Script(1, j, "<%*>"), "<0>");
    EXPECT_EQ(Script(1, j, "<%=>"), "<T3x = >");
    EXPECT_EQ(Script(1, j, "<%'^x'>"), "<T1x2>");
    EXPECT_EQ(Script(1, j, "<%'^Y'>"), "<T6xPoints>");
    // The visibility is put back after the check, because the lines below go on using the same
    // segment.
    j->visibility = kVisHiddenByUser;
    EXPECT_EQ(Script(1, j, "<%*>"), "<T9x (hidden)>");
    j->visibility = kVisShown;
    // One character for the codes other than "&" and "^".
    EXPECT_EQ(Script(1, j, "<%'##'>"), "null");
    EXPECT_EQ(Script(1, j, "<%'^xy'>"), "null");
    EXPECT_EQ(Script(1, j, "<%$>"), "null");  // no pending name
}

TEST_F(NameLayoutTest, ScriptStepOfAMidpoint)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(9, 0);
    SketchObject* j = Segment(a, b);
    SketchObject* m = Make(1, {j});
    // Every name is typed so that the expected sentence is fixed. The segment is called "j" there,
    // and the template adds the kind name before it.
    ASSERT_TRUE(Name({{a, "A"}, {b, "B"}, {j, "j"}, {m, "M"}}));
    Tree step(LayBuildScriptStep(2, m));
    ASSERT_NE(step, nullptr);
    // The typed name is bold and in double quotes.
    EXPECT_EQ(Plain(step.get()), "2. \"M\" is the midpoint of Segment j.");
    // Plain drops styles, so the bold weight can be seen only in the markup. The run length of 1
    // also shows that the quotes lie outside the bold part.
    EXPECT_NE(Write(step.get()).find("<SW2<T1xM>>"), std::string::npos);
}

TEST_F(NameLayoutTest, NamesOfParentsAndLists)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(9, 0);
    SketchObject* c = Free(9, 9);
    SketchObject* j = Segment(a, b);
    SketchObject* k = Segment(b, c);
    ASSERT_TRUE(Name({{a, "A"}, {b, "B[2]"}, {c, "C"}, {k, "k"}}));
    // '1' and '2' name the parents in the order given to Segment, and '0' names the object itself.
    // A typed "B[2]" comes back as a base with a subscript.
    EXPECT_EQ(ObjectTemplate("<%'1'>", j), "<T1xA>");
    EXPECT_EQ(ObjectTemplate("<%'2'>", j), "<-<T1xB><T1x2>>");
    EXPECT_EQ(ObjectTemplate("<%'12'>", j), ObjectTemplate("<%'2'>", j));  // the last digit decides
    EXPECT_EQ(ObjectTemplate("<%'0'>", k), "<T1xk>");
    // A straight's name is marked by its kind, so it takes no kind name.
    EXPECT_EQ(ObjectTemplate("<%'L0'>", k), "<T1xk>");
    EXPECT_EQ(Name(k, 1), "k");
    EXPECT_EQ(ObjectTemplate("<%'L1'>", k), "<H<T6xPoint ><-<T1xB><T1x2>>>");
    std::vector<SketchObject*> points = {a, b, c, Free(1, 1), Free(2, 2), Free(3, 3), Free(4, 4), Free(5, 5)};
    const char* const more[] = {"D", "E", "F", "G", "H"};
    // The first three points already have names, so D to H go to indexes 3 to 7.
    for (size_t i = 0; i < 5; ++i)
        ASSERT_TRUE(Name({{points[i + 3], more[i]}}));
    SketchObject* polygon = CreateFromRow(8, HandleList(points));
    SketchObject* triangle = CreateFromRow(8, HandleList({a, b, c}));
    int32_t status = -1;
    // The same context serves the three list parses below; only user is changed to choose the
    // object described.
    LayoutContext context = {.fontMap = nullptr, .placeholder = LayObjectPlaceholder, .user = polygon};
    Tree list = ParseTree("<%'@1'>", &status, &context);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Plain(list.get()), "A, B[2], C, D, E, F, ...");
    context.user = triangle;
    list = ParseTree("<%'@1'>", &status, &context);
    EXPECT_EQ(Plain(list.get()), "A, B[2] and C");
    context.user = polygon;
    // '@2' takes the vertices in pairs. Eight vertices make four pairs, which is within the limit
    // of six, so this list ends with "and" where '@1' was cut short.
    list = ParseTree("<%'@2'>", &status, &context);
    // Plain text shows the arrow symbol as "?".
    EXPECT_EQ(Plain(list.get()), "A ? B[2], C ? D, E ? F and G ? H");
    EXPECT_NE(Write(list.get()).find("<!DE>"), std::string::npos);
}

// None of these four objects has a typed name, so each label is joined from the parents' names,
// "A" and "B".
TEST_F(NameLayoutTest, DerivedNamesCarryTheirKindsMark)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(9, 0);
    ASSERT_TRUE(Name({{a, "A"}, {b, "B"}}));
    SketchObject* segment = Segment(a, b);
    SketchObject* line = Make(kRowLine, {a, b});
    SketchObject* ray = Make(kRowRay, {a, b});
    SketchObject* circle = Make(kRowCircleCentrePoint, {a, b});
    struct Case {
        SketchObject* object;
        const char* markup;
    };
    // The three straights differ only in the mark over the letters, and the circle gets a symbol
    // in front instead. Kind names are asked for, yet the mark already tells the kind, so no word
    // is added.
    const Case cases[] = {
        {segment, "<SO2<T2xAB>>"},
        {line, "<SO4<T2xAB>>"},
        {ray, "<SO3<T2xAB>>"},
        {circle, "<H<!100><T2xAB>>"},
    };
    for (const Case& c : cases) {
        Tree name(LayBuildObjectLabel(c.object, nullptr, 1, 0));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(Write(name.get()), c.markup) << c.object->kind;
    }
}

TEST_F(NameLayoutTest, BuildersFailCleanlyWithoutMemory)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(9, 0);
    SketchObject* j = Segment(a, b);
    // Without this block the 'TA' code in the first template would be refused and there would be
    // no reference to compare with.
    SetParams(j, Block(32, {{16, kPi / 2}}, {{24, 1}}));
    const char* const templates[] = {"<H<%'TA'><%'@1'><%'L1'><%[R<H<T'a'>>]>>",
                                     "<H<%#><%&><T' connects '><%'^B'><%*>>"};
    std::string whole;
    for (const char* markup : templates) {
        // Built before any allocation is made to fail, so it gives the complete text that later
        // attempts are measured against.
        Tree reference(LayParseScriptTemplate(1, j, markup));
        ASSERT_NE(reference, nullptr) << markup;
        whole = Write(reference.get());
        std::string got;
        RunWithAllocFailures(
            [&] {
                Tree tree(LayParseScriptTemplate(1, j, markup));
                got = tree ? Write(tree.get()) : "null";
            },
            [&](bool fired) {
                // A failed allocation may end in null or in the complete text, but not in a tree
                // that has silently lost a part. When nothing failed, only the complete text will
                // do.
                if (!fired)
                    EXPECT_EQ(got, whole);
                else
                    EXPECT_TRUE(got == "null" || got == whole) << got;
                EXPECT_EQ(gLayoutNesting, 0);
            });
    }
    // Powers -1 and 2 choose the fraction form, which nests a fraction, an exponent and a style
    // and so has several allocations to fail. The tree is only built and freed; its content is not
    // compared here.
    RunWithAllocFailures(
        [&] { LayNodeFree(LayBuildUnitSuffix(-1, 2, nullptr, 0)); }, [](bool) {});
}

}  // namespace
