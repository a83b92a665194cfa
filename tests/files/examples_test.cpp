// The documents of examples/ are made afresh, open through the document reader
// with what they show, and the committed copies are the ones made now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/geometry/curves.h"
#include "core/interaction/buttons.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/kinds.h"
#include "core/model/tool_list.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "example_documents.h"
#include "fake_document_host.h"
#include "fake_platform.h"
#include "fake_shell.h"

namespace {

// What a reader finds: objects by construction row, buttons by kind, tools.
struct Contents {
    // A row that no object uses has no key here, so comparing two maps also catches objects of a
    // row that was not expected.
    std::map<int32_t, int32_t> rows;
    std::map<uint32_t, int32_t> buttons;
    int32_t tools = 0;
    bool operator==(const Contents&) const = default;
};

struct Expected {
    const char* fileName;
    Contents contents;
};

// The order is free because the test looks examples up by file name. Where .tools is left out it
// stays 0, and the test then requires a document without tools.
const Expected kExpected[] = {
    {"triangle-medians.vrk",
     {.rows = {{kRowFree, 3}, {kRowSegment, 6}, {kRowMidpoint, 3}, {kRowIntersectStraights, 1}}, .buttons = {}}},
    {"measured-circle.vrk",
     {.rows = {{kRowFree, 2}, {kRowCircleCentrePoint, 1}, {kRowCircleInterior, 1}, {kRowRadius, 1},
               {kRowCircumference, 1}, {kRowArea, 1}}, .buttons = {}}},
    {"function-derivative.vrk",
     // The free objects are the origin and the function.
     {.rows = {{kRowFree, 2}, {kRowHorizontalUnitPoint, 1}, {kRowQuarterTurnUnit, 1}, {kRowAxisFromUnitPoint, 2},
               {kRowCoordSystem, 1}, {kRowDerivative, 1}, {kRowFunctionPlot, 2}},
      .buttons = {}}},
    {"perpendicular-bisector-tool.vrk",
     {.rows = {{kRowFree, 2}, {kRowSegment, 1}, {kRowMidpoint, 1}, {kRowPerpendicular, 1}}, .buttons = {}, .tools = 1}},
    {"animated-presentation.vrk",
     {.rows = {{kRowFree, 2}, {kRowCircleCentrePoint, 1}, {kRowPointOnPath, 1}, {kRowSegment, 1},
               {kRowButton, 3}},
      .buttons = {{kButtonHide, 1}, {kButtonAnimate, 1}, {kButtonPresent, 1}}}},
};

// Counts the objects of page 0 by walking the page's linked list. The tools are counted from a
// slot of the document, because they do not belong to a page.
Contents ContentsOf(const Document* document)
{
    Contents c;
    Sketch* page = GetPage(document, 0);
    SketchScope scope(page);
    for (SketchObject* o = page->firstObject; o; o = o->next) {
        ++c.rows[o->row];
        // ButtonData is read for objects of the button class alone; other objects count by row
        // only.
        if (o->objClass == kClassButton)
            ++c.buttons[ButtonData(o)->kind];
    }
    c.tools = ToolListCount(static_cast<const ToolList*>(document->slots[kDocSlotTools].items));
    return c;
}

// The maps are ordered by key, so equal contents give equal text. Three objects of row 2 and one
// tool give "row 2 x3; 1 tools".
std::string Describe(const Contents& c)
{
    std::string s;
    for (const auto& [row, count] : c.rows)
        s += "row " + std::to_string(row) + " x" + std::to_string(count) + "; ";
    for (const auto& [kind, count] : c.buttons)
        s += "button " + std::to_string(kind) + " x" + std::to_string(count) + "; ";
    return s + std::to_string(c.tools) + " tools";
}

// Googletest finds this overload through the namespace of Contents, so a failed comparison prints
// counts instead of the raw bytes of the struct.
void PrintTo(const Contents& c, std::ostream* out)
{
    *out << Describe(c);
}

// A path that cannot be opened gives an empty vector, so a missing committed copy shows up as a
// difference. Binary mode keeps line ends from being translated.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExamplesTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        FakePlatformReset();
        FakeDocumentHostReset();
        FakeShellReset();
    }

    void TearDown() override { FreeDocument(read); }

    // The document read last. The fixture owns it, so TearDown frees it even when an ASSERT leaves
    // the test early.
    Document* read = nullptr;
};

TEST_F(ExamplesTest, EachExampleOpensWithItsObjectsAndTheCommittedCopyIsCurrent)
{
    const std::filesystem::path built = PLANIMOND_EXAMPLES_BUILD;
    std::filesystem::create_directories(built);
    // The loop below looks up each expected name. The equal counts add the other direction: an
    // example added without an entry in kExpected fails here.
    ASSERT_EQ(ExampleDocuments().size(), std::size(kExpected));
    for (const Expected& expected : kExpected) {
        SCOPED_TRACE(expected.fileName);
        const ExampleDocument* example = nullptr;
        for (const ExampleDocument& e : ExampleDocuments())
            if (std::string(e.fileName) == expected.fileName)
                example = &e;
        ASSERT_NE(example, nullptr);
        StatusCode status = kStatusOk;
        const std::vector<uint8_t> bytes = ExampleDocumentBytes(*example, &status);
        ASSERT_EQ(status, kStatusOk);
        // The temporary stream closes at the end of this statement, so the whole document is on
        // disk before the checks. A failed comparison below therefore leaves a fresh copy to take
        // over.
        std::ofstream(built / expected.fileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

        // Frees the document of the previous pass before BuilderRead overwrites the pointer.
        FreeDocument(read);
        ASSERT_EQ(BuilderRead(bytes, &read), kStatusOk);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(DocPageCount(read), 1);
        const Contents found = ContentsOf(read);
        EXPECT_EQ(found, expected.contents);

        const std::filesystem::path committed = std::filesystem::path(PLANIMOND_EXAMPLES_SOURCE) / expected.fileName;
        // EXPECT rather than ASSERT lets the loop go on, so one run reports each outdated copy.
        // Comparing inside EXPECT_TRUE keeps the bytes out of the message.
        EXPECT_TRUE(FileBytes(committed) == bytes)
            << committed << " differs from the document made now: copy " << (built / expected.fileName)
            << " over it (or run make_examples " << PLANIMOND_EXAMPLES_SOURCE << ")";
    }
}

TEST_F(ExamplesTest, TheToolOfTheToolDocumentTakesTwoPoints)
{
    const ExampleDocument* example = nullptr;
    for (const ExampleDocument& e : ExampleDocuments())
        if (std::string(e.fileName) == "perpendicular-bisector-tool.vrk")
            example = &e;
    ASSERT_NE(example, nullptr);
    StatusCode status = kStatusOk;
    ASSERT_EQ(BuilderRead(ExampleDocumentBytes(*example, &status), &read, true), kStatusOk);
    ASSERT_EQ(status, kStatusOk);
    const auto* tools = static_cast<const ToolList*>(read->slots[kDocSlotTools].items);
    // Exactly one tool is required, which also makes entries[0] valid below.
    ASSERT_EQ(ToolListCount(tools), 1);
    const Sketch* tool = tools->entries[0].tool;
    EXPECT_STREQ(tool->name, "Perpendicular Bisector");
    // ASSERT, because the next two lines index both givens.
    ASSERT_EQ(tool->givenCount, 2);
    EXPECT_EQ(tool->givens[0].kind, kKindPoint);
    EXPECT_EQ(tool->givens[1].kind, kKindPoint);
}

}  // namespace

namespace {

TEST_F(ExamplesTest, TheFunctionAndItsDerivativeAreDefinedAndPlotted)
{
    const ExampleDocument* example = nullptr;
    for (const ExampleDocument& e : ExampleDocuments())
        if (std::string(e.fileName) == "function-derivative.vrk")
            example = &e;
    ASSERT_NE(example, nullptr);
    StatusCode status = kStatusOk;
    ASSERT_EQ(BuilderRead(ExampleDocumentBytes(*example, &status), &read), kStatusOk);
    Sketch* page = GetPage(read, 0);
    SketchScope scope(page);
    // The refresh comes before the walk, so the defined flags and curve samples checked are those
    // it leaves.
    SkRefreshAllObjects(false);
    int32_t plots = 0;
    for (SketchObject* o = page->firstObject; o; o = o->next) {
        if (o->objClass == kClassCalculation || o->row == kRowFunctionPlot) {
            EXPECT_TRUE(o->defined) << "row " << o->row;
        }
        if (o->row == kRowFunctionPlot) {
            ++plots;
            EXPECT_GT(CurveSampleCount(o), 10);
        }
    }
    // Without this count a page with no plots would pass, since the checks in the loop would not
    // run.
    EXPECT_EQ(plots, 2);
}

}  // namespace
