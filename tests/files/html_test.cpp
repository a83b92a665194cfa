/*
 * Exports small sketches as an HTML page with an embedded applet and compares the page text, the
 * returned status and the selection left behind. The fixture's builders add objects to one sketch,
 * and the export numbers the objects it writes in creation order, so the order of calls in a test
 * fixes the {n} labels it expects. Pages pass through a memory stream into a string, from which
 * the construction lines are cut. Other cases write into fixed buffers that are too small, or
 * while allocations fail.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "../text/caption_fixture.h"
#include "core/files/html_export.h"
#include "core/geometry/point.h"
#include "core/geometry/transform.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/text_objects.h"
#include "fail_heap.h"
#include "sketch_fixture.h"

namespace {

class HtmlTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        ASSERT_TRUE(StreamInit());
        // The window's corner is subtracted from exported coordinates and its size becomes the
        // applet's: 410 - 10 = 400 wide, 320 - 20 = 300 high. A point at (100, 50) is written as
        // (90,30).
        sketch->window = {10, 20, 410, 320};
    }
    void TearDown() override
    {
        StreamShutdown();
        SketchFixture::TearDown();
    }

    SketchObject* Free(double x, double y)
    {
        SketchObject* p = CreateFromRow(0, 0);
        EXPECT_NE(p, nullptr);
        PointSetPosition(p, x, y, 1, nullptr, false);
        return p;
    }
    // Made as the tools make it: with the default style and colour.
    SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents, ListHandle params = 0)
    {
        uint16_t status = 0;
        // The order of the parents shows in the page: a segment made from {a, b} is written as
        // Segment(2,1), while a circle made from the same list is Circle(1,2).
        SketchObject* o = CreateObject(row, nullptr, HandleList(parents), params, true, false, &status);
        EXPECT_NE(o, nullptr) << row;
        return o;
    }

    // The page and the status of an export.
    std::string Export(StatusCode* status, const char* fileName = nullptr)
    {
        StreamHandle stream = 0;
        EXPECT_EQ(StreamOpenMemoryWrite(0, &stream), 0);
        *status = HtmlExportSketch(stream, 0, fileName);
        size_t length = 0;
        // The detached buffer has to be freed here, so the page is copied out first, by its length
        // and without relying on a closing NUL.
        uint8_t* bytes = StreamDetachBuffer(stream, &length);
        std::string page(reinterpret_cast<char*>(bytes), length);
        MemFree(bytes);
        return page;
    }

    // The construction lines, each with its CR LF.
    static std::vector<std::string> Lines(const std::string& page)
    {
        std::vector<std::string> lines;
        const std::string open = "<PARAM NAME=Construction VALUE=\"\r\n";
        size_t at = page.find(open);
        if (at == std::string::npos)
            return lines;
        at += open.size();
        // Stops at the first line that does not start with '{', which is the closing quote after
        // the last object. The extra 2 takes in the CR LF.
        for (size_t end; (end = page.find("\r\n", at)) != std::string::npos && page[at] == '{'; at = end + 2)
            lines.push_back(page.substr(at, end + 2 - at));
        return lines;
    }
};

TEST_F(HtmlTest, TwoPointsAndASegment)
{
    SketchObject* a = Free(100, 50);
    SketchObject* b = Free(300.5, 250.25);
    Make(2, {a, b});
    StatusCode status = -1;
    const std::string page = Export(&status);
    EXPECT_EQ(status, kStatusHtmlComplete);
    const std::vector<std::string> want = {
        "{1} Point(90,30);\r\n",
        "{2} Point(290.5,230.25);\r\n",
        "{3} Segment(2,1)[color(0,0,128)];\r\n",
    };
    EXPECT_EQ(Lines(page), want);

    const std::string head = "<HTML>\r\n<TITLE>Java Sketch</TITLE></HEAD><BODY>\r\n<P><HR SIZE=4>";
    // The first line is left out of this comparison; the check at the end of the test asks no more
    // of it than that it opens an HTML comment.
    EXPECT_EQ(page.substr(page.find("\r\n") + 2, head.size()), head);
    const std::string tail =
        "<HR SIZE=4></P>\r\n"
        "<H4 ALIGN=CENTER><APPLET CODE=\"VRK.class\"  ARCHIVE=\"cvn4.jar\" CODEBASE=\"cvn\" WIDTH=400 HEIGHT=300 "
        "ALIGN=CENTER><PARAM NAME=MeasureInDegrees VALUE=1><PARAM NAME=DirectedAngles VALUE=0>\r\n"
        "<PARAM NAME=BackRed VALUE=255>\r\n"
        "<PARAM NAME=BackGreen VALUE=255>\r\n"
        "<PARAM NAME=BackBlue VALUE=255>\r\n"
        "<PARAM NAME=Construction VALUE=\"\r\n"
        "{1} Point(90,30);\r\n"
        "{2} Point(290.5,230.25);\r\n"
        "{3} Segment(2,1)[color(0,0,128)];\r\n"
        "\">\r\n"
        "Sorry, this page requires a Java-compatible web browser.</APPLET>\r\n"
        "<P ALIGN=CENTER>Java Sketch</P></H4>\r\n"
        "</BODY>\r\n"
        "</HTML>\r\n";
    // Keeps the next subtraction from wrapping: with a page shorter than the tail, the unsigned
    // difference would be huge and substr would throw.
    ASSERT_GE(page.size(), tail.size());
    EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
    EXPECT_EQ(page.substr(0, 4), "<!--");
}

// Clearing selectable turns a Point into a FixedPoint. Points are written without a colour, and
// the brackets give colour, hidden, traced and thick in that order.
TEST_F(HtmlTest, AttributesAndPointKinds)
{
    SketchObject* a = Free(10, 20);
    a->selectable = 0;
    SketchObject* b = Free(20, 20);
    b->visibility = kVisHiddenByUser;
    b->traced = 1;
    SketchObject* line = Make(67, {a, b});
    line->lineStyle = 2;
    line->traced = 1;
    line->visibility = kVisHiddenByUser;
    // Red is the low byte, so 0x030201 is written as color(1,2,3).
    line->color = 0x030201;
    SketchObject* circle = Make(3, {a, b});
    circle->lineStyle = 2;
    StatusCode status = -1;
    const std::vector<std::string> want = {
        "{1} FixedPoint(0,0);\r\n",
        "{2} Point(10,0)[hidden,traced];\r\n",
        "{3} Line(2,1)[color(1,2,3),hidden,traced,thick];\r\n",
        "{4} Circle(1,2)[color(0,128,0),thick];\r\n",
    };
    EXPECT_EQ(Lines(Export(&status)), want);
    EXPECT_EQ(status, kStatusHtmlComplete);
}

// An arc has no applet kind, and the point on it depends on an object that is not written, so both
// are left out. The export then replaces the selection: what was left out is selected, and the
// point selected beforehand no longer is.
TEST_F(HtmlTest, ArcAndItsChildrenAreLeftOutAndSelected)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(10, 10);
    SketchObject* c = Free(20, 0);
    SketchObject* arc = Make(83, {a, b, c});
    SketchObject* on = CreateFromRow(15, HandleList({arc}));
    ASSERT_NE(on, nullptr);
    // Both parents of this segment are written, so it stays. Numbers have no gaps: it is the sixth
    // object made but gets number 4.
    SketchObject* after = Make(2, {a, c});
    SelAdd(a);
    StatusCode status = -1;
    const std::vector<std::string> lines = Lines(Export(&status));
    EXPECT_EQ(status, kStatusHtmlPartial);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "{4} Segment(3,1)[color(0,0,128)];\r\n");
    EXPECT_TRUE(SelIsSelected(arc));
    EXPECT_TRUE(SelIsSelected(on));
    EXPECT_FALSE(SelIsSelected(a));
    EXPECT_FALSE(SelIsSelected(after));
    EXPECT_GT(sketch->visitCounter, 6u);
}

TEST_F(HtmlTest, AngleUnitParameters)
{
    struct Case {
        int32_t unit;
        const char* params;
    };
    // Unit 0 writes neither angle parameter, 1 writes both, 2 writes the degrees alone. Each text
    // runs on into BackRed, so a surplus parameter breaks the match too.
    const Case cases[] = {
        {0, "ALIGN=CENTER><PARAM NAME=BackRed"},
        {1, "ALIGN=CENTER><PARAM NAME=MeasureInDegrees VALUE=1><PARAM NAME=DirectedAngles VALUE=0>\r\n<PARAM "
            "NAME=BackRed"},
        {2, "ALIGN=CENTER><PARAM NAME=MeasureInDegrees VALUE=1>\r\n<PARAM NAME=BackRed"},
    };
    // Again with red in the low byte: 0x30 = 48, 0x20 = 32, 0x10 = 16.
    sketch->prefs.colors[7] = 0x102030;
    for (const Case& c : cases) {
        sketch->prefs.angleUnit = c.unit;
        StatusCode status = -1;
        const std::string page = Export(&status);
        EXPECT_NE(page.find(c.params), std::string::npos) << c.unit;
        EXPECT_NE(page.find("BackRed VALUE=48>\r\n<PARAM NAME=BackGreen VALUE=32>\r\n<PARAM NAME=BackBlue VALUE=16>"),
                  std::string::npos);
        EXPECT_EQ(status, kStatusHtmlComplete);
    }
}

TEST_F(HtmlTest, Titles)
{
    struct Case {
        const char* name;
        const char* fileName;
        const char* title;
    };
    // The sketch's name comes before the file name, and empty strings count as none. The
    // characters & < > and the double quote are dropped, so the spaces around & leave two in a
    // row. The dot in my.pages goes with its folder and does not end the name.
    const Case cases[] = {
        {"Tom & Jerry <\"best\">", "x.htm", "Tom  Jerry best"},
        {nullptr, "/home/u/my.pages/circle.htm", "circle"},
        {nullptr, "plain", "plain"},
        {nullptr, nullptr, "Java Sketch"},
        {"", "", "Java Sketch"},
    };
    for (const Case& c : cases) {
        SkSetName(sketch, c.name);
        StatusCode status = -1;
        const std::string page = Export(&status, c.fileName);
        const std::string title = std::string("<TITLE>") + c.title + "</TITLE>";
        EXPECT_NE(page.find(title), std::string::npos) << c.title;
        EXPECT_NE(page.find(std::string("<P ALIGN=CENTER>") + c.title + "</P>"), std::string::npos);
    }
}

// A double quote would end the parameter's value in the page, so it becomes two apostrophes, and
// each of these is doubled like any other: one quote gives four. Two apostrophes as input give
// six, counting the outer pair.
TEST_F(HtmlTest, QuotingDoublesApostrophes)
{
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"", "''"},
        {"A", "'A'"},
        {"Tom's", "'Tom''s'"},
        {"say \"hi\"", "'say ''''hi'''''"},
        {"''", "''''''"},
    };
    for (const Case& c : cases) {
        StreamHandle stream = 0;
        ASSERT_EQ(StreamOpenMemoryWrite(0, &stream), 0);
        EXPECT_EQ(HtmlWriteQuoted(stream, c.text), 0);
        size_t length = 0;
        uint8_t* bytes = StreamDetachBuffer(stream, &length);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), c.written);
        MemFree(bytes);
    }
}

// A caption's line carries its template in apostrophes, quoted, at its
// position moved down by the text's ascent.
TEST_F(HtmlTest, CaptionWritesItsTemplateQuoted)
{
    SketchObject* caption = MakeCaption("<T5xTom's>", 60, 70);
    ASSERT_NE(caption, nullptr);
    StatusCode status = -1;
    const std::vector<std::string> lines = Lines(Export(&status));
    EXPECT_EQ(status, 13);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("'<T5xTom''s>'"), std::string::npos) << lines[0];
    // Less the window's corner: 60 - 10 = 50 across, and 70 - 20 = 50 down before the ascent is
    // added.
    const std::string position = "(50," + std::to_string(50 + TextObjectAscent(caption)) + ",";
    EXPECT_NE(lines[0].find(position), std::string::npos) << lines[0];
}

// A measurement's value is drawn at the text margins inside its bounds: its
// position moves by them as well as by the ascent.
TEST_F(HtmlTest, MeasurementPositionTakesTheTextMargins)
{
    // A braced list is evaluated from left to right, so the points get numbers 1 and 2 and the
    // measurement has the third line.
    SketchObject* m = Make(41, {Free(100, 100), Free(130, 140)});
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->objClass, kClassMeasurement);
    StatusCode status = -1;
    const std::vector<std::string> lines = Lines(Export(&status));
    ASSERT_EQ(lines.size(), 3u);
    const IntPoint margin = TextObjectMargins(m);
    const std::string position = "," + std::to_string(m->bounds.left + margin.x - 10) + "," +
                                 std::to_string(m->bounds.top + margin.y + TextObjectAscent(m) - 20) + ",'";
    EXPECT_NE(lines[2].find(position), std::string::npos) << lines[2];
    // With a margin of zero, the check above would pass even if the export left the margins out.
    EXPECT_GT(margin.x, 0);
}

TEST_F(HtmlTest, TransformationsWriteTheirParameters)
{
    SketchObject* p = Free(110, 70);
    p->color = 0x0000FF;
    SketchObject* centre = Free(10, 20);
    const FixedDistanceItem dx = {.pixels = 30, .value = 30, .unit = 0, .padding = 0};
    // Pixels and value differ in sign here; the page must show -15.5, so the signed pixel distance
    // is the one written.
    const FixedDistanceItem dy = {.pixels = -15.5, .value = 15.5, .unit = 0, .padding = 0};
    const FixedAngleItem angle = {.sine = -1, .cosine = 0, .angle = 90, .unit = 1, .padding = 0};
    // Lists hold 32-bit words, so a struct goes in word by word. Its size must be a multiple of 4,
    // or the remainder is dropped.
    const auto block = [](const void* data, size_t bytes) {
        ListHandle list = 0;
        const auto* words = static_cast<const uint32_t*>(data);
        for (size_t i = 0; i < bytes / 4; ++i)
            EXPECT_TRUE(ListAppend(&list, words[i]));
        return list;
    };
    FixedDistanceItem both[2] = {dx, dy};
    Make(21, {p}, block(both, sizeof both));
    Make(31, {p, centre}, block(&angle, sizeof angle));
    Make(34, {p, centre}, RealsList({2.5}));
    StatusCode status = -1;
    const std::vector<std::string> lines = Lines(Export(&status));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "{3} Translation(1,30,-15.5)[color(255,0,0)];\r\n");
    EXPECT_EQ(lines[3], "{4} Rotation(1,2,1.5708)[color(255,0,0)];\r\n");
    EXPECT_EQ(lines[4], "{5} Dilation(1,2,2.5)[color(255,0,0)];\r\n");
}

TEST_F(HtmlTest, NumbersIgnoreTheProcessLocale)
{
    // 10.5 - 10 = 0.5 needs a decimal point. The comma of a German or French locale would read as
    // a separator between arguments.
    Free(10.5, 1.0e7 + 20);
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!locale)
        locale = std::setlocale(LC_ALL, "fr_FR.UTF-8");
    StatusCode status = -1;
    const std::vector<std::string> lines = Lines(Export(&status));
    // Set back before the first ASSERT, which can leave the function and would hand the foreign
    // locale to later tests.
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "{1} Point(0.5,1e+07);\r\n");
}

TEST_F(HtmlTest, StreamFailureEndsTheExport)
{
    Make(2, {Free(1, 2), Free(3, 4)});
    SketchObject* arc = Make(83, {Free(0, 0), Free(10, 10), Free(20, 0)});
    StatusCode status = -1;
    const size_t size = Export(&status).size();
    SelClear();
    // The buffer runs out near the start, in the middle, and on the very last byte. The arc must
    // stay unselected each time: an export that fails leaves no selection of omitted objects
    // behind.
    for (size_t capacity : {size_t{10}, size / 2, size - 1}) {
        std::vector<uint8_t> buffer(capacity);
        StreamHandle stream = 0;
        ASSERT_EQ(StreamOpenFixed(buffer.data(), buffer.size(), &stream), 0);
        EXPECT_EQ(HtmlExportSketch(stream, 0, nullptr), kStatusBufferFull) << capacity;
        StreamFreeMemory(stream);
        EXPECT_FALSE(SelIsSelected(arc));
    }
}

TEST_F(HtmlTest, KindTableRules)
{
    SketchObject* o = Free(0, 0);
    SketchObject* u = Free(50, 0);
    SketchObject* horizontal = CreateFromRow(62, HandleList({o, u}), reinterpret_cast<void*>(intptr_t{1}));
    SketchObject* vertical = CreateFromRow(62, HandleList({o, u}), nullptr);
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(HtmlFindAppletKind(horizontal)->name, "HorizontalAxis");
    EXPECT_EQ(HtmlFindAppletKind(vertical)->name, "VerticalAxis");
    EXPECT_EQ(HtmlFindAppletKind(o)->name, "Point");
    // The same object changes kind with this flag, so the lookup depends on current state and not
    // on the row alone.
    o->selectable = 0;
    EXPECT_EQ(HtmlFindAppletKind(o)->name, "FixedPoint");
    SketchObject* arc = CreateFromRow(83, HandleList({o, u, Free(1, 1)}));
    EXPECT_EQ(HtmlFindAppletKind(arc), nullptr);
    for (int32_t i = 0; i < kAppletKindCount; ++i)
        EXPECT_EQ(kAppletKinds[i].attributes, i < 2 ? 0x11 : 0x1B) << i;
}

TEST_F(HtmlTest, ExportUnderAllocationFailures)
{
    SketchObject* a = Free(1, 2);
    Make(2, {a, Free(3, 4)});
    SketchObject* arc = Make(83, {a, Free(10, 10), Free(20, 0)});
    std::vector<uint8_t> buffer(4096);
    StatusCode status = 0;
    RunWithAllocFailures(
        [&] {
            StreamHandle stream = 0;
            // An earlier run may have left the arc selected, which would spoil the check after a
            // failed one.
            SelClear();
            status = StreamOpenFixed(buffer.data(), buffer.size(), &stream);
            if (status)
                return;
            status = HtmlExportSketch(stream, 0, nullptr);
            StreamFreeMemory(stream);
        },
        [&](bool fired) {
            // Running out of memory is accepted only when a failure was injected. The selection
            // must follow the status: the arc is selected exactly when a partial page was
            // finished.
            EXPECT_TRUE(status == kStatusHtmlPartial || (fired && status == kStatusNoMemory)) << status;
            EXPECT_EQ(SelIsSelected(arc), status == kStatusHtmlPartial);
        });
}

// Measurements and calculations keep what follows the last mark, without the leading space. An
// equals sign is a mark, and in row 53 so is a colon: "a = (1: 2)" leaves "2)". A mark at the end
// leaves an empty string.
TEST(HtmlValueText, CutsAfterTheLastMark)
{
    struct Case {
        const char* text;
        int32_t objClass;
        int32_t row;
        const char* shown;
    };
    const Case cases[] = {
        {"m AB = 3.2 cm", kClassMeasurement, 40, "3.2 cm"},
        {"a = b = 4", kClassCalculation, 52, "4"},
        {"x=5", kClassMeasurement, 40, "5"},
        {"A: (1.0, 2.0)", kClassMeasurement, 53, "(1.0, 2.0)"},
        {"a = (1: 2)", kClassMeasurement, 53, "2)"},
        {"x = 5", kClassText, 0, "x = 5"},          // a text keeps everything
        {"3.2 cm", kClassMeasurement, 40, "3.2 cm"},  // no mark: the whole text
        {"A = ", kClassMeasurement, 40, ""},
        {"", kClassMeasurement, 40, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlValueText(c.text, c.objClass, c.row), c.shown) << c.text;
}

TEST_F(HtmlTest, NumbersTakeTheShortestGeneralForm)
{
    // These values cross both switches of %g to exponent form: 0.0001 stays but 0.00001 becomes
    // 1e-05, and 123456 stays but 1234567 becomes 1.23457e+06.
    const double values[] = {2.5, 1.0, 0.0001, 0.00001, 123456.0, 1234567.0, -0.5, 1.0 / 3.0, 1e100, 2e-300};
    SketchObject* p = Free(0, 0);
    SketchObject* centre = Free(1, 1);
    // The two points are numbers 1 and 2, so the value at index i belongs to object i + 3, on line
    // i + 2 counted from zero.
    for (double v : values)
        Make(34, {p, centre}, RealsList({v}));
    StatusCode status = -1;
    const std::vector<std::string> lines = Lines(Export(&status));
    ASSERT_EQ(lines.size(), std::size(values) + 2);
    for (size_t i = 0; i < std::size(values); ++i) {
        char want[64];
        std::snprintf(want, sizeof want, "{%zu} Dilation(1,2,%g)[color(0,0,0)];\r\n", i + 3, values[i]);
        EXPECT_EQ(lines[i + 2], want);
    }
}

}  // namespace
