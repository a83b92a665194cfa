/*
 * Tests the sentences that describe sketch objects and the one-character escapes that fill them
 * in. An object's row, parents and parameter block choose the sentence; the escapes then supply
 * names, counts, values and, for an undefined object, the reason it is missing. Several tests set
 * rows, parents or defined flags by hand, without recomputing, so that each choice can be checked
 * alone.
 */
#include "core/text/descriptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/base/strings.h"
#include "core/model/handles.h"
#include "core/model/sketch.h"
#include "fail_heap.h"
#include "name_fixture.h"

namespace {

// The value cases expect this to print as "Pi" and its half as "Pi/2", not as decimals.
constexpr double kPi = 3.1415926535898;

class DescriptionTest : public NameFixture {
public:
    // The escape as TextExpandCaret takes it: measured, then filled.
    static std::string Escape(SketchObject* object, char code, int32_t pi = 0)
    {
        // A capacity of 0 with no buffer only asks for the length. The second call must report the
        // same length, or the two passes disagree about the text.
        DescContext context = {.object = object, .piSymbol = pi};
        size_t length = DescExpandEscape(code, &context, 0, nullptr);
        std::string text(length, '\0');
        EXPECT_EQ(DescExpandEscape(code, &context, length, text.data()), length);
        return text;
    }

    static std::string Sentence(SketchObject* object)
    {
        // The sentence is a heap string that the caller frees. A null one fails the test but still
        // gives an empty string, so the comparison that follows can run.
        char* sentence = DescObjectSentence(object, 0);
        EXPECT_NE(sentence, nullptr);
        std::string text = sentence ? sentence : "";
        MemFree(sentence);
        return text;
    }

    static std::string Reason(uint16_t entry) { return std::string(ListString(kListAbsenceReasons, entry)); }

    // Two circles of radius 10 whose centres are far apart, and their intersection.
    SketchObject* ApartIntersection(SketchObject** c1, SketchObject** c2)
    {
        *c1 = Circle({0, 0}, 10);
        *c2 = Circle({100, 0}, 10);
        // The centres are 100 apart and the radii add up to 20, so the intersection is made but
        // stays undefined while both its parents are defined.
        return Make(13, {*c1, *c2});
    }
};

TEST_F(DescriptionTest, MidpointOfASegmentReadsAsItsSentence)
{
    SketchObject* a = Free(10, 10);
    SketchObject* b = Free(50, 10);
    SketchObject* j = Segment(a, b);
    // Row 1 is the midpoint construction, with the segment as its one parent.
    SketchObject* m = Make(1, {j});
    ASSERT_TRUE(m->defined);
    ASSERT_TRUE(Name({{a, "A"}, {b, "B"}, {j, "j"}, {m, "M"}}));
    EXPECT_EQ(Sentence(m), "Midpoint M is the midpoint of Segment j.");
    EXPECT_EQ(Sentence(j), "Segment j connects Point A and Point B.");
    // An undefined segment: the clause names the one parent that is missing.
    j->defined = 0;
    // The midpoint's own flag must be cleared too, since a defined object gets no absence clause
    // whatever its parents are.
    m->defined = 0;
    EXPECT_EQ(Sentence(m), "Midpoint M is the midpoint of Segment j. It does not currently exist because "
                           "Segment j does not exist.");
}

TEST_F(DescriptionTest, UndefinedIntersectionGivesItsConstructionsReason)
{
    SketchObject *c1 = nullptr, *c2 = nullptr;
    SketchObject* x = ApartIntersection(&c1, &c2);
    ASSERT_FALSE(x->defined);
    ASSERT_TRUE(Name({{c1, "c[1]"}, {c2, "c[2]"}, {x, "C"}}));
    EXPECT_EQ(Sentence(x), "Intersection C is the intersection of Circle c[1] and Circle c[2]. It does not "
                           "currently exist because its parents do not intersect.");
}

TEST_F(DescriptionTest, AbsenceClauseFollowsTheUndefinedParents)
{
    SketchObject *c1 = nullptr, *c2 = nullptr;
    SketchObject* x = ApartIntersection(&c1, &c2);
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(5, 5);
    SketchObject* s = Segment(a, b);
    EXPECT_EQ(Escape(s, '#'), "");  // defined
    // Both circles are defined, so no parent can be blamed and the reason comes from the
    // construction itself.
    EXPECT_EQ(Escape(x, '#'), Reason(5));
    a->defined = b->defined = s->defined = 0;
    EXPECT_EQ(Escape(s, '#'), Reason(3));  // two missing parents: the general clause
    sketch->toolObjectCount = 1;           // a custom tool's sketch never explains
    EXPECT_EQ(Escape(x, '#'), "");
    sketch->toolObjectCount = 0;
}

TEST_F(DescriptionTest, ParameterValuesAreReadOnlyWithinTheBlock)
{
    struct Case {
        char code;
        std::vector<uint32_t> block;
        int32_t pi;
        const char* text;
    };
    // Block sizes and offsets are in bytes. For '1' the real fills bytes 8 to 15 and the unit
    // bytes 16 to 19, so 20 bytes are just enough; with 16 the real fits but the unit does not,
    // and the whole value reads as undefined. For '2' the real starts at 40 and needs 48 bytes, so
    // 44 are too few. '8' prints its real as a percentage: 0.5 gives "50.0".
    const Case cases[] = {
        {'1', Block(20, {{8, kPi}}, {{16, 1}}), 0, "Pi cm"},
        {'1', Block(20, {{8, 2.0}}, {{16, 1}}), 0, "2.0 cm"},
        {'1', Block(20, {{8, 2.5}}, {{16, 2}}), 0, "2.5 in."},
        {'1', Block(20, {{8, 2.5}}, {{16, 7}}), 0, "2.5"},  // no such unit: no word
        {'8', Block(8, {{0, 0.5}}), 0, "50.0"},
        {'5', Block(16, {{8, kPi / 2}}), 0, "Pi/2 radians"},
        {'4', Block(28, {{16, kPi}}, {{24, 1}}), 0, "Pi\xB0"},
        {'6', Block(16, {{0, -1.5}}), 0, "-1.5"},
        {'9', Block(12, {{4, 3.0}}), 0, "3.0"},
        {'2', Block(52, {{40, 7.0}}, {{48, 0}}), 0, "7.0 pixels"},
        // Blocks too short for the value or for its unit read as undefined.
        {'2', Block(44, {}), 0, "undefined"},
        {'1', Block(16, {{8, 2.0}}), 0, "undefined"},
        {'0', {}, 0, "undefined"},
        {'0', Block(16, {}), 0, "undefined"},  // the real would end at byte 20
    };
    // One point serves all the cases, because only its parameter block matters to these escapes.
    SketchObject* p = Free(0, 0);
    for (const Case& c : cases) {
        SetParams(p, c.block);
        EXPECT_EQ(Escape(p, c.code, c.pi), c.text) << c.code << " over " << c.block.size() << " words";
    }
}

TEST_F(DescriptionTest, CountsAndCommonKinds)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(5, 5);
    SketchObject* s = Segment(a, b);
    SketchObject* m = Make(1, {s});
    struct Case {
        SketchObject* object;
        char code;
        const char* text;
    };
    // 'x' and 'X' give the number of parents, and 'Y' the noun for them: plural for the segment's
    // two points, singular for the midpoint's one segment, empty for a free point. An escape with
    // nothing to tell gives an empty text, not an error.
    const Case cases[] = {
        {s, 'x', "2"}, {s, 'X', "2"}, {s, 'Y', "Points"}, {m, 'Y', "Segment"}, {a, 'x', "0"},
        {a, 'Y', ""},  {m, 'w', ""},  // one parent: no second name to list
        {m, 'I', ""},  {s, 'z', ""},  {s, ':', ""},  {m, 'C', ""},  // not there: nothing
        {s, '?', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Escape(c.object, c.code), c.text) << c.code;
}

TEST_F(DescriptionTest, NameListsStopAfterSixNames)
{
    std::vector<SketchObject*> points;
    for (int i = 0; i < 13; ++i)
        points.push_back(Free(10.0 * i, 3.0 * (i % 2)));
    // Made but not recomputed: the name lists need only the parents and their order.
    SketchObject* polygon = CreateFromRow(8, HandleList(points));
    ASSERT_NE(polygon, nullptr);
    static const char* const kNames[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"};
    for (int i = 0; i < 13; ++i)
        ASSERT_TRUE(Name({{points[static_cast<size_t>(i)], kNames[i]}}));
    // 13 parents: parents 0, 2, .. 12 are seven names, the seventh left out.
    EXPECT_EQ(Escape(polygon, 'W'), "Points A, C, E, G, I, K...");
    // Parents 1, 3, .. 11 are exactly six.
    EXPECT_EQ(Escape(polygon, 'w'), "Points B, D, F, H, J, L");
    // The count is not cut at six as the lists are.
    EXPECT_EQ(Escape(polygon, 'X'), "13");
}

TEST_F(DescriptionTest, SentenceChoiceByParentsAndClass)
{
    // The row, the number of parents, the first parameter word and the script argument go in;
    // entry is the index of the sentence expected.
    struct Case {
        int32_t row;
        int32_t parents;
        uint32_t firstWord;
        int32_t script;
        int32_t entry;
    };
    // Cases that share a row differ in one input, so each shows what decides. Row 79 with four
    // parents gives 85 or 86 by the first word alone, and row 76 with two parents gives 114 or 69
    // by the script argument alone.
    const Case cases[] = {
        {51, 3, 0, 0, 53}, {51, 2, 0, 0, 52},  // ratio of three points or two segments
        {48, 4, 0, 0, 49}, {48, 3, 0, 0, 48}, {48, 1, 0, 0, 94},
        {47, 4, 0, 0, 47}, {47, 3, 0, 0, 46}, {47, 1, 0, 0, 93},
        {79, 2, 0, 0, 84}, {79, 4, 0x30, 0, 85}, {79, 4, 0x20, 0, 86},  // colour by RGB or HSV
        {52, 1, 0, 1, 54},   // no value part: not an automatic name
        {76, 2, 0, 1, 114}, {76, 2, 0, 0, 69},
        {1, 1, 0, 0, 1}, {13, 2, 0, 0, 11}, {0, 0, 0, 0, 0},
    };
    SketchObject* host = Free(0, 0);
    std::vector<SketchObject*> points = {Free(1, 1), Free(2, 2), Free(3, 3), Free(4, 4)};
    for (const Case& c : cases) {
        // The host only poses as an object of the row: its fields are overwritten and nothing is
        // constructed.
        host->row = static_cast<int16_t>(c.row);
        host->parents = HandleList(std::vector<SketchObject*>(points.begin(), points.begin() + c.parents));
        SetParams(host, {c.firstWord});
        EXPECT_EQ(DescSentenceIndex(host, c.script), c.entry) << "row " << c.row << " parents " << c.parents;
        // Freed before the next case puts another list in its place, which would otherwise leak
        // this one.
        ListFree(&host->parents);
    }
    // Row 0 without parents makes the host a free point again before the sketch is freed.
    host->row = 0;
}

TEST_F(DescriptionTest, SentenceOfAnArcLengthOnAnArc)
{
    SketchObject* arc = Arc({0, 0}, 10, 0, 1, 1);
    SketchObject* host = Free(0, 0);
    host->row = 48;
    host->parents = HandleList({arc});
    // The parent's class decides here: the same row with a single point as its parent gives 94 in
    // the table above.
    EXPECT_EQ(DescSentenceIndex(host, 0), 92);
    ListFree(&host->parents);
    host->row = 0;
}

TEST_F(DescriptionTest, SentenceIsNullWhenMemoryRunsOut)
{
    SketchObject *c1 = nullptr, *c2 = nullptr;
    SketchObject* x = ApartIntersection(&c1, &c2);
    // Taken before any allocation is made to fail, as the text that an undisturbed run must match.
    std::string whole = Sentence(x);
    std::string got;
    RunWithAllocFailures(
        [&] {
            char* sentence = DescObjectSentence(x, 0);
            got = sentence ? sentence : "(null)";
            MemFree(sentence);
        },
        [&](bool fired) { EXPECT_EQ(got, fired ? "(null)" : whole); });
    // Shows that the sentence includes the absence clause, so the failures above also cover
    // building that part.
    EXPECT_NE(whole.find(Reason(5)), std::string::npos);
}

TEST_F(DescriptionTest, EscapesThatDoNotFitAreCut)
{
    SketchObject* p = Free(0, 0);
    SetParams(p, Block(20, {{8, 2.5}}, {{16, 1}}));
    DescContext context = {.object = p, .piSymbol = 0};
    char text[4] = {'#', '#', '#', '#'};
    // The result is the full length, 6, though only 3 bytes are written, which lets a caller see
    // that the text was cut.
    EXPECT_EQ(DescExpandEscape('1', &context, 3, text), 6u);  // "2.5 cm"
    // The fourth byte keeps its '#', so nothing is written past the capacity, not even a
    // terminating zero.
    EXPECT_EQ(std::string(text, 4), "2.5#");
}

}  // namespace
