// The program end to end on the offscreen platform: opening a document, its
// drawing in the view, dragging a point with the mouse, undo and redo, saving
// and reopening, page tabs, damaged files and the command line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>

#include <cstring>

#include "core/geometry/point.h"
#include "core/model/document.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "fail_heap.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "core/base/memory.h"
#include "core/interaction/arrow_tool.h"
#include "shell/view.h"
#include "shell_environment.h"
#include "shell_fixture.h"

namespace {

TEST_F(ShellTest, OpenShowsTheSegmentBetweenItsPoints)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(ShellBoxes().empty());
    EXPECT_EQ(frame->Children().size(), openBefore + 1);
    EXPECT_EQ(frame->ActiveDocument(), doc);
    EXPECT_EQ(doc->GetTitle(), "two_points.vrk");
    EXPECT_FALSE(doc->IsModified());

    const QImage* image = View(doc)->OnDraw();
    ASSERT_NE(image, nullptr);
    image->save("shell_view.png");
    ASSERT_EQ(image->width(), kViewWidth);
    const QRgb background = Pixel(*image, 5, 150);
    EXPECT_NE(background, kSegment);
    EXPECT_EQ(Pixel(*image, 100, 50), kSegment);  // the middle of the segment
    EXPECT_EQ(Pixel(*image, 70, 50), kSegment);
    EXPECT_EQ(Pixel(*image, 100, 60), background);  // below it
    EXPECT_EQ(Pixel(*image, 200, 50), background);  // beyond its end
    EXPECT_NE(Pixel(*image, 40, 50), background);   // the points
    EXPECT_NE(Pixel(*image, 160, 50), background);
}

TEST_F(ShellTest, DragMovesThePointAndTheSegmentFollowsUndoRedo)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CVRKView* view = View(doc);
    // A press two pixels off the point still takes it.
    Drag(view, QPoint(42, 51), QPoint(62, 121));
    const RealPoint moved = PositionOf(doc, 0);
    EXPECT_DOUBLE_EQ(moved.x, 60);
    EXPECT_DOUBLE_EQ(moved.y, 120);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 1).x, 160);  // the other point stays
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(frame->ActiveChild()->isWindowModified());  // "[*]" in its title

    QImage image = *view->OnDraw();
    image.save("shell_view_dragged.png");
    const QRgb background = Pixel(image, 5, 150);
    EXPECT_EQ(Pixel(image, 110, 85), kSegment);     // the middle of the moved segment
    EXPECT_EQ(Pixel(image, 100, 50), background);   // where the old one ran

    EXPECT_EQ(ItemText(EditAction(0)), "&Undo Translate Point");
    EXPECT_TRUE(EditAction(0)->isEnabled());
    EXPECT_FALSE(EditAction(1)->isEnabled());

    frame->OnEditUndo();
    EXPECT_EQ(ItemText(EditAction(1)), "&Redo Translate Point");
    EXPECT_FALSE(EditAction(0)->isEnabled());
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, 40);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).y, 50);
    EXPECT_FALSE(doc->IsModified());
    image = *view->OnDraw();
    EXPECT_EQ(Pixel(image, 100, 50), kSegment);
    EXPECT_EQ(Pixel(image, 110, 85), background);

    frame->OnEditRedo();
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, 60);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).y, 120);
    EXPECT_EQ(Pixel(*view->OnDraw(), 110, 85), kSegment);
    EXPECT_TRUE(ShellBoxes().empty());
}

// Undo or redo pressed while a point is being dragged ends the drag first:
// the drag is a step of its own, so undo takes back the drag and the step
// before it stays, and the release that follows adds nothing.
TEST_F(ShellTest, UndoOrRedoDuringADragEndsTheDragFirst)
{
    const struct {
        const char* name;
        bool redo;
        RealPoint second;  // where the dragged point stands afterwards
        const char* undoText;
        bool redoEnabled;
    } cases[] = {
        {"undo", false, {160, 50}, "&Undo Translate Point", true},
        {"redo", true, {150, 20}, "&Undo Translate Point", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVellumoxDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        CVRKView* view = View(doc);
        Drag(view, QPoint(40, 50), QPoint(60, 120));
        if (c.redo) {
            frame->OnEditUndo();
            ASSERT_TRUE(EditAction(1)->isEnabled());
        }
        Mouse(view, QEvent::MouseButtonPress, QPoint(160, 50), Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, QPoint(150, 20), Qt::LeftButton);
        if (c.redo)
            frame->OnEditRedo();
        else
            frame->OnEditUndo();
        Mouse(view, QEvent::MouseMove, QPoint(100, 100), Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::NoButton);
        EXPECT_DOUBLE_EQ(PositionOf(doc, 1).x, c.second.x);
        EXPECT_DOUBLE_EQ(PositionOf(doc, 1).y, c.second.y);
        EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, c.redo ? 40 : 60);  // the step before is untouched
        EXPECT_EQ(ItemText(EditAction(0)), c.undoText);
        EXPECT_EQ(EditAction(1)->isEnabled(), c.redoEnabled);
        EXPECT_TRUE(ShellBoxes().empty());
        // The drag's own step, redone or undone.
        if (c.redo)
            frame->OnEditUndo();
        else
            frame->OnEditRedo();
        EXPECT_DOUBLE_EQ(PositionOf(doc, 1).y, c.redo ? 50 : 20);
        delete frame->ActiveChild()->parentWidget();
    }
}

TEST_F(ShellTest, APressOnTheSegmentDragsItAndAPressOffEverythingMovesNothing)
{
    const struct {
        QPoint press;
        double moved;  // how far both points go in x
    } cases[] = {
        {{100, 50}, 30},  // on the segment, not on a point: the segment goes with its points
        {{5, 5}, 0},      // a marquee
        {{100, 200}, 0},
    };
    for (const auto& c : cases) {
        CVellumoxDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        Drag(View(doc), c.press, c.press + QPoint(30, 30));
        EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, 40 + c.moved) << c.press.x();
        EXPECT_DOUBLE_EQ(PositionOf(doc, 1).x, 160 + c.moved) << c.press.x();
        EXPECT_EQ(doc->IsModified(), c.moved != 0);
        SketchScope scope(doc->CurrentPage());
        EXPECT_EQ(doc->CurrentPage()->undoNewest != nullptr, c.moved != 0);
        delete frame->ActiveChild()->parentWidget();
    }
}

// Counts a widget's paint events and keeps the last one's area.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override { m_widget->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            area = static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }

    int paints = 0;
    QRect area;

private:
    QWidget* m_widget;
};

// A move of the drag after the mouse has rested is drawn, and copied to the
// window, before its event returns, and only around what it moved.
TEST_F(ShellTest, AMoveAfterTheMouseRestedIsOnScreenWhenItsEventReturns)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CVRKView* view = View(doc);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    Mouse(view, QEvent::MouseButtonPress, QPoint(40, 50), Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, QPoint(60, 60), Qt::LeftButton);
    QTest::qWait(50);
    PaintCounter counter(view);
    Mouse(view, QEvent::MouseMove, QPoint(70, 100), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, 70);
    ASSERT_EQ(counter.paints, 1);
    EXPECT_TRUE(counter.area.contains(QRect(70, 50, 91, 51)));  // the segment's new place
    EXPECT_LT(counter.area.width(), view->width());
    // The middle of the moved segment, in the window's pixels as the screen has them.
    const QImage window = view->screen()->grabWindow(view->window()->winId()).toImage();
    window.save("shell_view_move_on_screen.png");
    const QPoint middle = view->mapTo(view->window(), QPoint(115, 75));
    EXPECT_EQ(Pixel(window, middle.x(), middle.y()), kSegment);
    Mouse(view, QEvent::MouseButtonRelease, QPoint(70, 100), Qt::NoButton);
}

// A drag that takes the page's objects beyond the view brings the scroll
// bars along with its own frame, not half a second after it.
TEST_F(ShellTest, TheScrollBarsFollowADragBeyondTheViewInItsFrame)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CVRKView* view = View(doc);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QScrollBar* bar = SplitterOfView(view)->HorzBar(0);
    ASSERT_NE(bar, nullptr);
    const int before = bar->maximum();
    Mouse(view, QEvent::MouseButtonPress, QPoint(160, 50), Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, QPoint(200, 60), Qt::LeftButton);
    QTest::qWait(50);
    Mouse(view, QEvent::MouseMove, QPoint(400, 60), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 1).x, 400);
    // The point's right edge and 5 pixels beyond it can be scrolled to.
    EXPECT_GE(bar->maximum() + view->width(), 405);
    EXPECT_GT(bar->maximum(), before);
    Mouse(view, QEvent::MouseButtonRelease, QPoint(400, 60), Qt::NoButton);
}

TEST_F(ShellTest, SaveThenReopenKeepsThePositions)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(160, 50), QPoint(150, 20));
    const QString saved = ShellTempPath("saved.vrk");
    ASSERT_TRUE(frame->SaveDocument(doc, saved));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "saved.vrk");

    CVellumoxDoc* again = Open(saved);
    ASSERT_NE(again, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(PositionOf(again, i).x, PositionOf(doc, i).x) << i;
        EXPECT_DOUBLE_EQ(PositionOf(again, i).y, PositionOf(doc, i).y) << i;
    }
    EXPECT_DOUBLE_EQ(PositionOf(again, 1).y, 20);
    EXPECT_EQ(Pixel(*View(again)->OnDraw(), 95, 35), kSegment);  // on the segment to (150, 20)
}

TEST_F(ShellTest, ASaveThatFailsShowsTheAlertAndKeepsTheDocumentModified)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Drag(View(doc), QPoint(40, 50), QPoint(50, 60));
    EXPECT_FALSE(frame->SaveDocument(doc, ShellTempPath("no such folder/x.vrk")));
    EXPECT_EQ(ShellBoxes().size(), 1u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "two_points.vrk");
}

TEST_F(ShellTest, DamagedFilesShowTheAlertAndOpenNothing)
{
    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    QByteArray flipped = bytes;
    for (qsizetype i = 32; i < flipped.size(); i += 7)
        flipped[i] = static_cast<char>(~flipped[i]);
    const struct {
        const char* name;
        QByteArray content;
        bool opens;  // the reader keeps what it could read, as a copy
    } cases[] = {
        {"empty.vrk", QByteArray(), false},
        {"magic_only.vrk", QByteArray("VRK4"), false},
        {"flipped.vrk", flipped, false},
        {"text.vrk", QByteArray("this is not a sketch\n"), false},
        {"missing", QByteArray(), false},
        {"half.vrk", bytes.left(bytes.size() / 2), true},
    };
    for (const auto& c : cases) {
        const QString damaged = ShellTempPath(c.name);
        if (std::strcmp(c.name, "missing") != 0) {
            QFile file(damaged);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        ShellBoxesClear();
        CVellumoxDoc* doc = TheApp().OpenDocumentFile(damaged);
        EXPECT_EQ(doc != nullptr, c.opens) << c.name;
        EXPECT_EQ(ShellBoxes().size(), 1u) << c.name;
        EXPECT_EQ(frame->Children().size(), openBefore + (c.opens ? 1 : 0)) << c.name;
        if (!doc)
            continue;
        // A copy: modified, named after the file, saved only under a new name.
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetTitle(), "half copy");
        EXPECT_TRUE(doc->GetPathName().isEmpty());
        delete frame->ActiveChild()->parentWidget();
    }
}

TEST_F(ShellTest, PageTabsShowForTwoPagesAndSwitchThePage)
{
    const QString two = ShellTempPath("two_pages.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(two, 2));
    CVellumoxDoc* doc = Open(two);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = frame->ActiveChild();
    ASSERT_EQ(child->m_pDocument, doc);
    EXPECT_FALSE(child->m_pTabs->isHidden());
    ASSERT_EQ(child->m_pTabs->count(), 2);
    EXPECT_EQ(child->m_pTabs->tabText(0), "1");
    Sketch* first = doc->CurrentPage();
    child->m_pTabs->setCurrentIndex(1);
    EXPECT_EQ(CurrentPageIndex(doc->m_document), 1);
    EXPECT_NE(doc->CurrentPage(), first);
    EXPECT_EQ(child->m_pTabs->currentIndex(), 1);

    CVellumoxDoc* one = Open(path);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(frame->ActiveChild()->m_pTabs->isHidden());
}

TEST(PageTabText, NamesAndNumbers)
{
    const struct {
        const char* name;
        int index;
        const char* text;
    } cases[] = {
        {nullptr, 0, "1"},
        {"", 4, "5"},
        {"Proof", 0, "Proof"},
        {"A&B", 1, "A&&B"},  // shows its ampersand
        {"Caf\xE9", 0, "Caf\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageTabText(c.name, c.index).toStdString(), c.text) << c.text;
}

TEST(CommandLine, OptionsAndFiles)
{
    const struct {
        QStringList arguments;
        std::vector<std::string> files;
        const char* option;
        const char* value;  // null: the option is absent
    } cases[] = {
        {{"planimond", "a.vrk"}, {"a.vrk"}, "t", nullptr},
        {{"planimond", "/t", "Tools", "a.vrk"}, {"a.vrk"}, "t", "Tools"},
        {{"planimond", "-t"}, {}, "t", "TRUE"},  // the last argument has no value
        {{"planimond", "-pref", "p.dat"}, {}, "pref", "p.dat"},
        {{"planimond", "-md", "b.vrk"}, {"b.vrk"}, "md", "b.vrk"},  // not consumed
        {{"planimond", "-ma", "-md"}, {}, "ma", "TRUE"},
        {{"planimond", "/tmp"}, {"/tmp"}, "tmp", nullptr},  // an existing folder is a path
        // A missing absolute path is a path too, to be reported when opened.
        {{"planimond", "/home/u/missing.vrk"}, {"/home/u/missing.vrk"}, "home/u/missing.vrk", nullptr},
        {{"planimond", "/nonexistent"}, {"/nonexistent"}, "nonexistent", nullptr},
        {{"planimond", "/ma", "x.vrk"}, {"x.vrk"}, "ma", "x.vrk"},  // a slash option by name
        {{"planimond", "/MA"}, {"/MA"}, "ma", nullptr},             // names compare with case
        {{"planimond", "/pref", "p.dat", "/md"}, {}, "md", "TRUE"},
    };
    for (const auto& c : cases) {
        const CAppCommandLineInfo info = ParseCommandLine(c.arguments);
        EXPECT_EQ(info.files, c.files) << c.arguments.join(' ').toStdString();
        std::string value;
        EXPECT_EQ(info.GetOption(c.option, &value), c.value != nullptr) << c.arguments.join(' ').toStdString();
        if (c.value) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(ShellTest, OpeningUnderAllocationFailuresKeepsNothingOrAll)
{
    StatusCode status = kStatusOk;
    RunWithAllocFailures(
        [&] {
            CVellumoxDoc doc;
            status = doc.OnOpenDocument(path);
            if (status == kStatusOk) {
                ASSERT_NE(doc.m_document, nullptr);
                EXPECT_EQ(DocPageCount(doc.m_document), 1);
            } else {
                EXPECT_EQ(doc.m_document, nullptr);
            }
        },
        [&](bool fired) {
            // A failure may have spent the memory reserve; the next test needs it back.
            MemRestoreReserve();
            if (!fired)
                EXPECT_EQ(status, kStatusOk);
            else
                EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory) << status;
        });
}

// A drag through the view under failing allocations either moves the point
// with its undo step, or is refused and moves nothing; either way undo leaves
// the point where it was.
TEST_F(ShellTest, ADragUnderAllocationFailuresIsAllOrNothing)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CVRKView* view = View(doc);
    RunWithAllocFailures(
        [&] { Drag(view, QPoint(40, 50), QPoint(70, 80)); },
        [&](bool) {
            const RealPoint at = PositionOf(doc, 0);
            SketchScope scope(doc->CurrentPage());
            if (at.x != 40) {
                EXPECT_DOUBLE_EQ(at.x, 70);
                EXPECT_DOUBLE_EQ(at.y, 80);
                ASSERT_EQ(UndoRun(0), kStatusOk);
            }
            EXPECT_DOUBLE_EQ(PointPosition(Object(doc, 0)).x, 40);
            EXPECT_DOUBLE_EQ(PointPosition(Object(doc, 0)).y, 50);
            bool pressed = true;
            EXPECT_EQ(ArrowGetState(&pressed), 0);
            EXPECT_FALSE(pressed);
            MemRestoreReserve();
        });
}

}  // namespace
