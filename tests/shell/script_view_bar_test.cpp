// The Script View bar over a custom tool of two point givens and three steps
// (their segment, its midpoint, the circle about the midpoint through the
// first point): stepping and building it on a selection, reordering its
// givens by dragging, the splitter, the comment, and the help text without a
// tool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "core/interaction/command_host.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_replay.h"
#include "core/model/constructions.h"
#include "core/model/document.h"
#include "core/model/selection.h"
#include "doc_builder.h"
#include "platform/qt/window_services.h"
#include "shell/script_view_bar.h"
#include "shell_fixture.h"

namespace {

// Every test starts with an empty page in a new document that already holds the tool, and then
// calls the Script functions, which are global, to show that tool in the bar.
class ScriptViewBar : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        bar = frame->m_scriptViewBar;
        ASSERT_NE(bar, nullptr);
        doc = frame->OnFileNew();
        ASSERT_NE(doc, nullptr);
        MakeTool();
        ASSERT_NE(tool, nullptr);
    }
    void TearDown() override
    {
        // The shown tool and the visibility are global state that outlives a test, so both are
        // reset here. This comes before ShellTest::TearDown deletes the document's window, because
        // the document frees the tool that the bar would otherwise still show.
        ScriptSetTool(nullptr, nullptr);
        ShowScriptView(0);
        frame->UpdateCommandStates();
        ShellTest::TearDown();
    }

    // The tool goes into the document, which frees it when it closes.
    void MakeTool()
    {
        // The builder calls take no page argument; the scope says which page they work on.
        SketchScope scope(doc->CurrentPage());
        SketchObject* a = BuilderPoint(0, 0);
        SketchObject* b = BuilderPoint(100, 0);
        SketchObject* segment = BuilderMake(kRowSegment, {a, b});
        SketchObject* middle = BuilderMake(kRowMidpoint, {segment});
        SketchObject* circle = BuilderMake(kRowCircleCentrePoint, {middle, a});
        ASSERT_NE(circle, nullptr);
        // The order matters: givens come first and each object stands after those it is made from.
        // The index thus decides the role below: 0 and 1 (a, b) are givens, 2 to 4 are results, in
        // agreement with the 2 and 5 passed on.
        const std::vector<SketchObject*> made = {a, b, segment, middle, circle};
        std::vector<ToolObjectRow> rows;
        for (size_t i = 0; i < made.size(); ++i)
            rows.push_back({made[i], made[i]->kind, i < 2 ? kToolRoleGiven : kToolRoleResult, 0, 0});
        ASSERT_EQ(ToolMakeFromObjects(rows.data(), false, 2, 5, "Mids", &tool), kStatusOk);
        // Deletes from the last to the first, so that the circle goes before the midpoint and the
        // segment it depends on. The page is empty again afterwards, and Objects() counts just
        // what a test adds.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DeleteObject(*it, true, true);
        ASSERT_TRUE(BuilderAddTool(doc->m_document, tool));
    }

    // Two points selected in the document, the tool shown in the bar.
    void ShowToolOnSelection()
    {
        {
            SketchScope scope(doc->CurrentPage());
            SelAdd(BuilderPoint(60, 80));
            SelAdd(BuilderPoint(200, 120));
        }
        ScriptSetTool(tool, doc->m_document);
        ShowScriptView(1);
        // A fixed size gives the row, splitter and resizing tests the same starting layout,
        // whatever size an earlier test left behind.
        bar->resize(300, 420);
        frame->UpdateCommandStates();
    }

    // Walks the page's object list. After ShowToolOnSelection it gives 2 for the selected points,
    // and each built step adds one.
    int Objects() const
    {
        int n = 0;
        for (const SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            ++n;
        return n;
    }
    // The stepping tests rely on a newly built object going to the end of the page's list.
    const SketchObject* LastObject() const { return doc->CurrentPage()->lastObject; }

    void Screenshot(const char* name) const
    {
        // The folder is made under the working directory. The pictures are for looking at; no test
        // compares them.
        QDir().mkpath("screens");
        bar->grab().save(QString("screens/%1.png").arg(name));
    }

    // Presses on one row of the list and releases on another.
    void DragRow(int from, int to) const
    {
        QWidget* viewport = bar->m_list->viewport();
        // Rows are counted from 1, as in ScriptRowDescribe, while the list widget counts from 0,
        // hence the minus one. A target row beyond the last one becomes the bottom edge of the
        // viewport.
        const QPoint start = bar->m_list->visualItemRect(bar->m_list->item(from - 1)).center();
        const QPoint end = to <= bar->m_list->count()
                               ? bar->m_list->visualItemRect(bar->m_list->item(to - 1)).center()
                               : QPoint(start.x(), viewport->height() - 1);
        Mouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
        Mouse(viewport, QEvent::MouseMove, (start + end) / 2, Qt::LeftButton);
        Mouse(viewport, QEvent::MouseMove, end, Qt::LeftButton);
        // Qt's buttons argument tells what is still held after the event, so the release passes
        // none.
        Mouse(viewport, QEvent::MouseButtonRelease, end, Qt::NoButton);
    }

    // None of these pointers is owned here: the bar is taken from the main frame, which stays for
    // the next test, and the document goes with its window in ShellTest::TearDown.
    CScriptViewBar* bar = nullptr;
    CVellumoxDoc* doc = nullptr;
    Sketch* tool = nullptr;
};

TEST_F(ScriptViewBar, ShowsTheToolsRowsTitleAndButtons)
{
    ShowToolOnSelection();
    EXPECT_TRUE(IsScriptViewVisible());
    EXPECT_EQ(bar->windowTitle(), "Mids Script");
    // "Given:", two givens, a blank, "Steps:", three steps.
    EXPECT_EQ(bar->m_list->count(), 8);
    EXPECT_FALSE(bar->m_help->isVisibleTo(bar));
    EXPECT_TRUE(bar->m_next->isVisibleTo(bar));  // every given matched: the buttons, no instruction
    EXPECT_FALSE(bar->m_prompt->isVisibleTo(bar));
    // Row 4 is the blank between the givens and "Steps:" and may be as low as 4 pixels; the
    // headings and the object rows need 22.
    for (int row = 1; row <= 8; ++row)
        EXPECT_GE(bar->m_list->visualItemRect(bar->m_list->item(row - 1)).height(), row == 4 ? 4 : 22) << row;
    Screenshot("script_view_bar");
}

TEST_F(ScriptViewBar, NextStepBuildsOneStepAtATime)
{
    ShowToolOnSelection();
    ASSERT_EQ(Objects(), 2);
    const int32_t rows[] = {kRowSegment, kRowMidpoint, kRowCircleCentrePoint};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        QTest::mouseClick(bar->m_next, Qt::LeftButton);
        // The two selected points plus one object for each click: 3, 4, then 5. The third click
        // builds the circle and also ends the stepping.
        EXPECT_EQ(Objects(), 3 + step);
        EXPECT_EQ(LastObject()->row, rows[step]);
        EXPECT_TRUE(LastObject()->defined);
        if (step == 1)
            Screenshot("script_view_stepping");
        // While stepping there is no instruction line; when done, stepping ends.
        EXPECT_EQ(ScriptIsStepping(), step < 2);
    }
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ScriptViewBar, AllStepsBuildsTheWholeToolAndSelectsTheResults)
{
    ShowToolOnSelection();
    QTest::mouseClick(bar->m_all, Qt::LeftButton);
    EXPECT_FALSE(ScriptIsStepping());
    // The two selected points and the three results.
    ASSERT_EQ(Objects(), 5);
    EXPECT_EQ(LastObject()->row, kRowCircleCentrePoint);
    SketchScope scope(doc->CurrentPage());
    EXPECT_TRUE(SelIsSelected(const_cast<SketchObject*>(LastObject())));
}

TEST_F(ScriptViewBar, WithoutAMatchingSelectionTheBarShowsTheInstructionAndBuildsNothing)
{
    // ShowToolOnSelection is left out on purpose, since it would select the two points that match
    // the givens.
    ScriptSetTool(tool, doc->m_document);
    ShowScriptView(1);
    frame->UpdateCommandStates();
    EXPECT_TRUE(bar->m_prompt->isVisibleTo(bar));
    EXPECT_TRUE(bar->m_prompt->text().startsWith("To apply to selections, first select a Point")) << bar->m_prompt->text().toStdString();
    EXPECT_FALSE(bar->m_next->isVisibleTo(bar));
    // The buttons are hidden, so the handler is called directly: it must refuse by itself and not
    // rely on the hidden buttons.
    bar->OnStep(true);
    EXPECT_EQ(Objects(), 0);
}

TEST_F(ScriptViewBar, DraggingAGivenReordersTheGivensAndStopsAtTheLast)
{
    ShowToolOnSelection();
    SketchObject* first = tool->givens[0].object;
    SketchObject* second = tool->givens[1].object;
    // Adding the two points may already have marked the document, so the mark is cleared to let
    // the check below speak for the drag alone.
    SetDocumentModified(doc->m_document, 0);
    DragRow(3, 2);  // the second given above the first
    EXPECT_EQ(tool->givens[0].object, second);
    EXPECT_EQ(tool->givens[1].object, first);
    EXPECT_TRUE(doc->IsModified());
    // Row 8 is the last step. The given from row 2 ends in row 3, the last given's place, which
    // restores the order the test began with.
    DragRow(2, 8);  // below "Steps:": it stops at the last given
    EXPECT_EQ(tool->givens[0].object, first);
    EXPECT_EQ(tool->givens[1].object, second);
    EXPECT_EQ(bar->m_list->count(), 8);
}

TEST_F(ScriptViewBar, TheSplitterKeepsTheCommentAndTheListAtTheirMinimumHeights)
{
    ShowToolOnSelection();
    QWidget* pane = bar->widget();
    const int x = bar->m_comment->geometry().center().x();
    for (const int to : {-500, 5000}) {
        SCOPED_TRACE(to);
        // The gap between the two controls belongs to the pane, so the press is sent there. With
        // the comment's bottom at 99 and the list's top at 102, this gives 201 / 2 + 1 = 101,
        // inside the gap of rows 100 and 101. It is worked out anew in each pass because the first
        // drag moves the splitter.
        const int from = (bar->m_comment->geometry().bottom() + bar->m_list->geometry().top()) / 2 + 1;
        Mouse(pane, QEvent::MouseButtonPress, QPoint(x, from), Qt::LeftButton);
        Mouse(pane, QEvent::MouseMove, QPoint(x, to), Qt::LeftButton);
        Mouse(pane, QEvent::MouseButtonRelease, QPoint(x, to), Qt::NoButton);
        if (to < 0)
            EXPECT_EQ(bar->m_comment->height(), 18);
        else
            EXPECT_EQ(bar->m_list->height(), 36);
        // QRect's bottom() is the last row inside the rectangle, so a difference of 3 leaves two
        // free pixels.
        EXPECT_EQ(bar->m_list->geometry().top(), bar->m_comment->geometry().bottom() + 3);
    }
}

TEST_F(ScriptViewBar, ResizingMovesTheButtonsAndStretchesTheList)
{
    ShowToolOnSelection();
    const QRect list = bar->m_list->geometry();
    const QRect next = bar->m_next->geometry();
    const QRect comment = bar->m_comment->geometry();
    // Resizes the pane itself and not the bar, so that the differences are exactly 40 and 50. The
    // extra height all goes to the list; the comment just gets wider, and the button keeps its
    // size and moves down.
    bar->widget()->resize(bar->widget()->width() + 40, bar->widget()->height() + 50);
    EXPECT_EQ(bar->m_next->geometry(), next.translated(0, 50));
    EXPECT_EQ(bar->m_list->geometry(), list.adjusted(0, 0, 40, 50));
    EXPECT_EQ(bar->m_comment->geometry(), comment.adjusted(0, 0, 40, 0));
}

TEST_F(ScriptViewBar, TypingACommentKeepsItWithTheToolAndMarksTheDocument)
{
    ShowToolOnSelection();
    SetDocumentModified(doc->m_document, 0);
    // With everything selected, the typed text replaces the present comment instead of being added
    // to it.
    bar->m_comment->selectAll();
    QTest::keyClicks(bar->m_comment, "Halves");
    // The typed text is first held by the script view; the tool's own comment is checked after the
    // tool has been let go.
    EXPECT_STREQ(ScriptComment(), "Halves");
    EXPECT_TRUE(doc->IsModified());
    ScriptSetTool(nullptr, nullptr);  // the comment goes into the tool
    ASSERT_NE(tool->comment, nullptr);
    EXPECT_STREQ(tool->comment, "Halves");
}

TEST_F(ScriptViewBar, WithoutAToolTheBarShowsItsHelpText)
{
    // Starts with the tool shown, so the test proves that the list and the buttons go away again
    // and not merely that they were never shown.
    ShowToolOnSelection();
    ScriptSetTool(nullptr, nullptr);
    frame->UpdateCommandStates();
    EXPECT_TRUE(bar->m_help->isVisibleTo(bar));
    EXPECT_TRUE(bar->m_help->text().startsWith("Choose a custom tool to display its Script View."));
    for (QWidget* control : std::initializer_list<QWidget*>{bar->m_list, bar->m_comment, bar->m_next, bar->m_all,
                                                            bar->m_prompt})
        EXPECT_FALSE(control->isVisibleTo(bar));
    EXPECT_EQ(bar->windowTitle(), "Script View");
    Screenshot("script_view_help");
}

// The popup menu that comes up next: its top-level item texts, with the item
// of the text chosen (none: it is closed).
QStringList gMenuItems;
// Must be called before the menu opens: the timer fires in the event loop that runs while the menu
// is up. The choice is captured by value because this function has returned by then. If no popup
// is up at that moment, the list of texts stays empty.
void AnswerNextMenu(const QString& choice)
{
    gMenuItems.clear();
    QTimer::singleShot(0, [choice] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* item : menu->actions()) {
            // A separator has an empty text, which is the "" in the expected list.
            gMenuItems << item->text();
            if (item->text() == choice)
                chosen = item;
        }
        if (chosen) {
            // Picks the item as a keyboard user would: Return triggers the active action and
            // closes the menu.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
}

TEST_F(ScriptViewBar, AStepsContextMenuOffersWhatItsClassAllowsAndAGivensOnlyPrinting)
{
    ShowToolOnSelection();
    // The menu position is in screen coordinates, hence the mapping from the list.
    const QPoint at = bar->m_list->mapToGlobal(QPoint(10, 10));
    AnswerNextMenu("T&race");
    // Row 6 is the first step, after "Given:", two givens, the blank and "Steps:". The call
    // returns once the menu has been answered, so the recorded texts can be read straight away.
    bar->RunRowMenu(6, at);  // the segment
    EXPECT_EQ(gMenuItems,
              QStringList({"Line &Width", "&Color", "T&race", "Pr&operties...", "", "Page &Setup...", "&Print..."}))
        << gMenuItems.join('|').toStdString();
    ScriptRow row;
    ASSERT_TRUE(ScriptRowDescribe(6, &row));
    EXPECT_NE(row.object->traced, 0);  // in the tool
    EXPECT_TRUE(doc->IsModified());

    AnswerNextMenu({});
    bar->RunRowMenu(2, at);  // a given: only the printing items
    EXPECT_EQ(gMenuItems, QStringList({"Page &Setup...", "&Print..."})) << gMenuItems.join('|').toStdString();
}

TEST_F(ScriptViewBar, HidingTheBarStopsStepping)
{
    ShowToolOnSelection();
    QTest::mouseClick(bar->m_next, Qt::LeftButton);
    // One of three steps is built, so stepping has to be under way here; otherwise the check after
    // hiding would prove nothing.
    ASSERT_TRUE(ScriptIsStepping());
    ShowScriptView(0);
    EXPECT_FALSE(ScriptIsStepping());
    EXPECT_EQ(Objects(), 3);  // what was built stays
}

}  // namespace
