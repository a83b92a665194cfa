/*
 * Exercises an editing session on a document's pages and tools. DocOptBegin opens the session, and
 * DocOptCommit or DocOptRestore ends it. The two halves behave differently: page edits change the
 * document at once and have to be taken back on cancel, while edits to existing tools are held in
 * the session and reach the document's list only on commit. The fixture builds the same three
 * pages and three tools for each test, and its helpers read the state back as pointers, names or
 * written bytes.
 */
#include "core/interaction/doc_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/tool_list.h"
#include "fail_heap.h"
#include "fake_host.h"
#include "panes_fixture.h"

namespace {

// Starts each test with pages "1", "Second" and "3", tools T0 to T2, and a cleared modified mark.
// Several tests count on these exact names and positions.
class DocOptionsTest : public PanesTest {
protected:
    void SetUp() override
    {
        PanesTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on with a document that may not exist.
        if (HasFatalFailure())
            return;
        // Three pages, the second named, each with a few points; three tools.
        BuilderPoints(2);
        ASSERT_NE(BuilderPage(document, [](Sketch* p) {
                      SkSetName(p, "Second");
                      BuilderPoints(3);
                  }),
                  nullptr);
        ASSERT_NE(BuilderPage(document, [](Sketch*) { BuilderMidpointChain(2); }), nullptr);
        for (const char* name : {"T0", "T1", "T2"})
            ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, name)));
        // Comes last, after the pages and tools are added, so that a mark found later stems from
        // the test itself.
        SetDocumentModified(document, 0);
    }

    void TearDown() override
    {
        // Some tests leave their session open. It has to end while the document still exists, so
        // before the base class tears down. The call also runs after sessions that are already
        // over.
        DocOptRestore();
        PanesTest::TearDown();
    }

    // The document as it would be written, for comparing the whole state at once. A failed write
    // is reported as a test failure here.
    std::vector<uint8_t> DocumentBytes()
    {
        StatusCode status = kStatusOk;
        std::vector<uint8_t> bytes = BuilderWrite(document, false, &status);
        EXPECT_EQ(status, kStatusOk);
        return bytes;
    }

    // Pages by identity: comparing these lists shows that the same page objects are back in place,
    // and not copies with equal contents.
    std::vector<Sketch*> Pages() const
    {
        std::vector<Sketch*> pages;
        for (int32_t i = 0; i < DocPageCount(document); ++i)
            pages.push_back(GetPage(document, i));
        return pages;
    }

    // The names as the dialog gives them: a page without a name of its own yields its number,
    // counted from 1.
    std::vector<std::string> PageNames() const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < DocPageCount(document); ++i) {
            char buffer[kDocOptNameMax + 1];
            DocOptGetPageName(document, i, buffer);
            names.emplace_back(buffer);
        }
        return names;
    }

    // Reads the document's own list and not the session's, so a pending rename, move or deletion
    // does not show here until it is committed.
    std::vector<std::string> ToolNames() const
    {
        std::vector<std::string> names;
        ToolList* list = static_cast<ToolList*>(document->slots[kDocSlotTools].items);
        for (int32_t i = 0; i < ToolListCount(list); ++i) {
            char buffer[kDocOptNameMax + 1] = "";
            ToolListGetName(list, i, buffer, sizeof buffer);
            names.emplace_back(buffer);
        }
        return names;
    }

    FakeHostScope host;
};

TEST_F(DocOptionsTest, RenamingAPage)
{
    struct Case {
        int32_t index;
        const char* name;
        std::vector<std::string> names;
        bool modified;
    };
    // The rows build on each other, so their order matters: the last one takes away the "Intro"
    // that the row before it set. A row counts as a change only if the stored name really changes.
    const Case cases[] = {
        // Its own number as a name leaves the page unnamed.
        {2, "3", {"1", "Second", "3"}, false},
        {0, "", {"1", "Second", "3"}, false},
        {1, "Second", {"1", "Second", "3"}, false},
        {1, "2", {"1", "2", "3"}, true},
        {0, "Intro", {"Intro", "2", "3"}, true},
        {0, "", {"1", "2", "3"}, true},
    };
    for (const Case& c : cases) {
        SetDocumentModified(document, 0);
        EXPECT_EQ(DocOptRenamePage(document, c.index, c.name), kStatusOk);
        EXPECT_EQ(PageNames(), c.names) << c.index << " " << c.name;
        EXPECT_EQ(document->modified != 0, c.modified) << c.index << " " << c.name;
    }
    // Renaming the second page to "2", its own number, removed the stored name; the number shown
    // is made up when the name is asked for.
    EXPECT_EQ(GetPage(document, 1)->name, nullptr);
    // A name that is too long is cut to kDocOptNameMax characters and still reported as a success.
    const std::string longName(120, 'n');
    EXPECT_EQ(DocOptRenamePage(document, 0, longName.c_str()), kStatusOk);
    EXPECT_EQ(PageNames()[0], longName.substr(0, kDocOptNameMax));
}

TEST_F(DocOptionsTest, ARenameThatCannotBeStoredKeepsTheOldName)
{
    RunWithAllocFailures([&] { DocOptRenamePage(document, 1, "Renamed"); },
                         [&](bool) {
                             // Either the whole new name or the whole old one. A cut name, or a
                             // bare "2" from a lost name, would fail. The old name is then put
                             // back for the next run.
                             const std::string name = PageNames()[1];
                             EXPECT_TRUE(name == "Renamed" || name == "Second") << name;
                             SkSetName(GetPage(document, 1), "Second");
                         });
}

TEST_F(DocOptionsTest, RemovingTheCurrentLastPageMakesThePreviousCurrentFirst)
{
    // With the last page current there is no next page, so the one before it takes over. Later the
    // first page is current and the next one takes over, which is the same page again.
    ASSERT_EQ(GoToPage(document, 2), kStatusOk);
    Sketch* second = GetPage(document, 1);
    ASSERT_EQ(DocOptBegin(document), kStatusOk);
    DocOptDeletePage(document, 2);
    EXPECT_EQ(document->currentPage, second);
    EXPECT_EQ(DocPageCount(document), 2);
    ASSERT_EQ(GoToPage(document, 0), kStatusOk);
    DocOptDeletePage(document, 0);
    EXPECT_EQ(document->currentPage, second) << "otherwise the next page";
}

// A duplicate is shown in the document's views, as its other pages are.
TEST_F(DocOptionsTest, ADuplicateTakesTheDocumentsViewOwner)
{
    // Only the address matters: it serves as a mark that the duplicate must carry too.
    int owner = 0;
    for (Sketch* each : Pages())
        each->viewOwner = &owner;
    ASSERT_EQ(DocOptDuplicatePage(document, Pages()[1]), kStatusOk);
    EXPECT_EQ(Pages().back()->viewOwner, &owner);
}

TEST_F(DocOptionsTest, CancelPutsPagesBackInPlaceWithTheirNames)
{
    const std::vector<Sketch*> pages = Pages();
    const std::vector<uint8_t> bytes = DocumentBytes();
    Sketch* current = document->currentPage;
    ASSERT_EQ(DocOptBegin(document), kStatusOk);
    ASSERT_EQ(DocOptDuplicatePage(document, pages[1]), kStatusOk);
    EXPECT_EQ(DocPageCount(document), 4);
    // With D for the duplicate, the pages go from 1, Second, 3, D to D, 1, Second, 3. The rename
    // hits Second, the two deletions take 1 and then D, and the last move leaves 3, Second. Cancel
    // thus has to undo an added page, a removed page, a new name and a new order together.
    DocOptMovePage(document, 3, 0);
    DocOptRenamePage(document, 2, "Renamed");
    DocOptDeletePage(document, 1);
    DocOptDeletePage(document, 0);  // the duplicate: freed at once
    DocOptMovePage(document, 0, 1);
    EXPECT_EQ(DocPageCount(document), 2);
    DocOptRestore();
    EXPECT_EQ(Pages(), pages);
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"1", "Second", "3"}));
    EXPECT_EQ(document->currentPage, current);
    EXPECT_EQ(document->modified, 0);
    EXPECT_EQ(FirstDifference(DocumentBytes(), bytes), "");
}

TEST_F(DocOptionsTest, OkWithoutChangesLeavesTheDocumentAsItWas)
{
    const std::vector<uint8_t> bytes = DocumentBytes();
    ASSERT_EQ(DocOptBegin(document), kStatusOk);
    EXPECT_TRUE(DocOptCommit());
    EXPECT_EQ(FirstDifference(DocumentBytes(), bytes), "");
    EXPECT_EQ(document->modified, 0);
    EXPECT_TRUE(host.Calls().empty()) << "nothing to ask";
}

TEST_F(DocOptionsTest, RemovedPagesAreConfirmedOrBroughtBack)
{
    // Declining comes first because it leaves all three pages for the second pass. The tool move
    // is committed both times: T1, T2, T0 after the first pass and T2, T0, T1 after the second,
    // hence the different last names.
    for (bool confirm : {false, true}) {
        host.SetAnswer(confirm);
        ASSERT_EQ(DocOptBegin(document), kStatusOk);
        DocOptDeletePage(document, 1);
        DocOptMoveTool(0, 2);
        const bool result = DocOptCommit();
        EXPECT_TRUE(result);
        ASSERT_FALSE(host.Calls().empty());
        EXPECT_EQ(host.Calls().back().code, 405);
        EXPECT_EQ(DocPageCount(document), confirm ? 2 : 3);
        // Declining brings the pages back but still commits the tools.
        EXPECT_EQ(ToolNames()[2], confirm ? "T1" : "T0");
    }
}

TEST_F(DocOptionsTest, ToolChangesAreCarriedOutOnOkInOrder)
{
    ASSERT_EQ(DocOptBegin(document), kStatusOk);
    EXPECT_EQ(DocOptToolCount(), 3);
    // The indices that follow refer to the session's current order, now T1, T2, T0, so the rename
    // below reaches T1.
    DocOptMoveTool(0, 2);
    EXPECT_EQ(DocOptRenameTool(0, "First"), kStatusOk);  // T1 now
    // Room for three letters and the terminator. The result is the size needed for the whole name,
    // 5 + 1 = 6 for "First", so a caller can tell that it was cut; a null buffer of size 0 just
    // asks for that size.
    char name[4];
    EXPECT_EQ(DocOptGetToolName(0, name, sizeof name), 6);
    EXPECT_STREQ(name, "Fir");
    EXPECT_EQ(DocOptGetToolName(2, nullptr, 0), 3);
    EXPECT_EQ(ToolNames(), (std::vector<std::string>{"T0", "T1", "T2"})) << "nothing before OK";
    EXPECT_TRUE(DocOptCommit());
    EXPECT_EQ(ToolNames(), (std::vector<std::string>{"First", "T2", "T0"}));
    EXPECT_EQ(document->modified, 1);

    ASSERT_EQ(DocOptBegin(document), kStatusOk);
    // From First, T2, T0 the deletion leaves First, T0, and the move then brings T0 to the front.
    DocOptDeleteTool(1);
    DocOptMoveTool(1, 0);
    EXPECT_TRUE(DocOptCommit());
    EXPECT_EQ(ToolNames(), (std::vector<std::string>{"T0", "First"}));
}

TEST_F(DocOptionsTest, CancelLeavesTheToolsAndDropsAddedOnes)
{
    const std::vector<uint8_t> bytes = DocumentBytes();
    ASSERT_EQ(DocOptBegin(document), kStatusOk);
    DocOptMoveTool(2, 0);
    DocOptRenameTool(1, "Renamed");
    DocOptDeleteTool(0);
    // The tool goes into the document's list first, and DocOptAddLastTool then takes it into the
    // session. Two tools were left after the deletion, so the count is 3 again, and cancel has to
    // remove the added tool from the document.
    ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, "Added")));
    EXPECT_TRUE(DocOptAddLastTool());
    EXPECT_EQ(DocOptToolCount(), 3);
    DocOptRestore();
    EXPECT_EQ(ToolNames(), (std::vector<std::string>{"T0", "T1", "T2"}));
    ToolList* list = static_cast<ToolList*>(document->slots[kDocSlotTools].items);
    // The session's marks for renamed and deleted tools must not outlive it, or a later commit
    // could act on them.
    for (int32_t i = 0; i < ToolListCount(list); ++i)
        EXPECT_FALSE(ToolListTestFlags(list, i, kToolRenamedInDialog | kToolMarkedForDeletion)) << i;
    EXPECT_EQ(FirstDifference(DocumentBytes(), bytes), "");
}

TEST_F(DocOptionsTest, ARunOpensOnTheViewAskedAndCommitsOnOk)
{
    // The callback plays the user in the dialog: it makes an edit and returns true for OK or false
    // for Cancel.
    sheets.options = [this](int32_t*) {
        DocOptRenamePage(document, 0, "Run");
        return true;
    };
    EXPECT_TRUE(DocOptRun(document, false));
    ASSERT_EQ(sheets.runs.size(), 1u);
    EXPECT_EQ(sheets.runs[0].kind, kDialogDocumentOptions);
    EXPECT_EQ(sheets.runs[0].helpTopic, 40);
    EXPECT_EQ(sheets.runs[0].record, (std::vector<int32_t>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(PageNames()[0], "Run");
    sheets.options = [this](int32_t*) {
        DocOptRenamePage(document, 0, "Gone");
        return false;
    };
    // Cancelling still counts as a completed run, so the result is true; the rename to "Gone" is
    // taken back all the same. The view asked for shows in the third entry of the record, 1 for
    // false and 0 for true.
    EXPECT_TRUE(DocOptRun(document, true));
    EXPECT_EQ(sheets.runs[1].record[2], 0);
    EXPECT_EQ(PageNames()[0], "Run");
}

TEST_F(DocOptionsTest, DuplicatingUnderFailingAllocationsAddsAWholePageOrNothing)
{
    Sketch* source = GetPage(document, 1);
    RunWithAllocFailures(
        [&] {
            if (DocOptBegin(document) == kStatusOk)
                DocOptDuplicatePage(document, source);
        },
        [&](bool) {
            // Either no page was added or a complete one was: with four pages, the last must have
            // all three points of the source and its name.
            const int32_t count = DocPageCount(document);
            EXPECT_TRUE(count == 3 || count == 4) << count;
            if (count == 4) {
                int32_t objects = 0;
                for (const SketchObject* o = GetPage(document, 3)->firstObject; o; o = o->next)
                    ++objects;
                EXPECT_EQ(objects, 3);
                EXPECT_STREQ(GetPage(document, 3)->name, "Second");
            }
            // Removes the duplicate and ends the session, so the next run begins with three pages
            // again.
            DocOptRestore();
            EXPECT_EQ(DocPageCount(document), 3);
        });
}

}  // namespace
