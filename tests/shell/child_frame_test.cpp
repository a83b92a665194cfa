// The document window's splitter, scroll bars and page tabs, driven with
// synthetic mouse and wheel events: a second view of the same page, a drag
// in one pane seen in the other, closing a pane, the tab boundary, the frame
// sized to the document's stored window size, and scrolling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "doc_builder.h"
#include "core/base/memory.h"
#include "core/interaction/command_host.h"
#include "core/interaction/keyboard.h"
#include "core/interaction/palette.h"
#include "core/model/draw.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/qt_dc.h"
#include "shell_fixture.h"

namespace {

// The document window at a size the tests know.
constexpr QSize kFrameSize(520, 320);

class ChildFrameTest : public ShellTest {
public:
    CChildFrame* OpenFrame(const QString& file)
    {
        CVellumoxDoc* doc = TheApp().OpenDocumentFile(file);
        CChildFrame* child = doc ? frame->ActiveChild() : nullptr;
        if (!child)
            return nullptr;
        QWidget* window = child->parentWidget();
        window->resize(window->size() + kFrameSize - child->size());
        return child;
    }
    static void Screenshot(QWidget* widget, const char* name)
    {
        QDir().mkpath("screens");
        widget->grab().save(QString("screens/%1.png").arg(name));
    }
    // The bottom row of the splitter, where the tabs and the bars are.
    static int BottomRow(const CVrkSplitter* splitter)
    {
        return splitter->height() - splitter->ScrollBarExtent() / 2;
    }
    // Presses at from, moves to to and lets go there, all on the widget.
    static void DragOn(QWidget* w, QPoint from, QPoint to)
    {
        Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    // Splits the window by dragging its split box to x.
    static CVRKView* SplitAt(CVrkSplitter* splitter, int x)
    {
        QWidget* box = splitter->SplitBox();
        const QPoint at = box->mapFrom(splitter, QPoint(x, BottomRow(splitter)));
        DragOn(box, QPoint(3, 3), at);
        return splitter->Pane(1);
    }
    // A document of two points and their segment reaching far beyond the
    // window, at (40, 50) and (1500, 900).
    static QString WriteWideDocument(const char* name, uint16_t windowWidth = 0, uint16_t windowHeight = 0)
    {
        const QString file = ShellTempPath(name);
        Document* document = nullptr;
        if (NewDocument(&document, nullptr) != kStatusOk)
            return {};
        BuilderPage(document, [](Sketch*) {
            SketchObject* a = BuilderPoint(40, 50);
            SketchObject* b = BuilderPoint(1500, 900);
            BuilderMake(kBuilderRowSegment, {a, b});
        });
        document->windowWidth = windowWidth;
        document->windowHeight = windowHeight;
        const StatusCode status = DocFileSave(QFile::encodeName(file).constData(), document, false);
        FreeDocument(document);
        return status == kStatusOk ? file : QString();
    }
};

TEST_F(ChildFrameTest, TheSplitBoxShowsASecondViewOfTheSameSketch)
{
    CChildFrame* child = OpenFrame(path);
    ASSERT_NE(child, nullptr);
    CVrkSplitter* splitter = child->m_splitter;
    ASSERT_EQ(splitter->PaneCount(), 1);
    EXPECT_FALSE(splitter->SplitBox()->isHidden());

    // Let go on the box itself: no split.
    DragOn(splitter->SplitBox(), QPoint(3, 3), QPoint(2, 3));
    EXPECT_EQ(splitter->PaneCount(), 1);

    CVRKView* second = SplitAt(splitter, 250);
    ASSERT_NE(second, nullptr);
    CVellumoxDoc* doc = child->m_pDocument;
    ASSERT_EQ(doc->m_views.size(), 2u);
    EXPECT_EQ(child->m_pView, splitter->Pane(0));
    EXPECT_EQ(splitter->Pane(0)->width(), 250);
    EXPECT_NE(&second->m_port, &child->m_pView->m_port);
    EXPECT_TRUE(splitter->SplitBox()->isHidden());
    // Each pane has its bar beneath it.
    EXPECT_FALSE(splitter->HorzBar(1)->isHidden());
    EXPECT_EQ(splitter->HorzBar(1)->x(), second->x());
    EXPECT_EQ(splitter->HorzBar(0)->geometry().right(), child->m_pView->geometry().right());
    Screenshot(child, "child_frame_split");

    for (CVRKView* view : {child->m_pView, second}) {
        const QImage* image = view->OnDraw();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Pixel(*image, 100, 50), kSegment);
        EXPECT_NE(Pixel(*image, 100, 60), kSegment);
    }
    // A second split of a split window does nothing.
    EXPECT_EQ(splitter->SplitColumn(100), nullptr);
    EXPECT_EQ(splitter->PaneCount(), 2);
}

TEST_F(ChildFrameTest, ADragInOnePaneShowsInTheOtherAndMakesItActive)
{
    CChildFrame* child = OpenFrame(path);
    ASSERT_NE(child, nullptr);
    CVellumoxDoc* doc = child->m_pDocument;
    CVRKView* first = child->m_pView;
    CVRKView* second = SplitAt(child->m_splitter, 250);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(doc->GetActiveView(), first);

    Drag(second, QPoint(42, 51), QPoint(62, 121));
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, 60);
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).y, 120);
    EXPECT_EQ(doc->GetActiveView(), second);
    EXPECT_EQ(gHostShell.activePort(doc), &second->m_port);
    EXPECT_EQ(gHostShell.activeView(doc), second);

    QApplication::processEvents();
    Screenshot(child, "child_frame_drag_in_second_pane");
    for (CVRKView* view : {first, second}) {
        const QImage image = *view->OnDraw();
        const QRgb background = Pixel(image, 5, 150);
        EXPECT_EQ(Pixel(image, 110, 85), kSegment);    // the moved segment
        EXPECT_NE(Pixel(image, 60, 120), background);  // the moved point
        EXPECT_EQ(Pixel(image, 100, 50), background);  // where the segment ran
    }
}

// Dragging the splitter's handle to either end closes that pane; the other
// stays and shows the page.
TEST_F(ChildFrameTest, DraggingTheHandleToAnEndClosesThatPane)
{
    const struct {
        bool toRight;
        int kept;  // the column whose view stays
        const char* screenshot;
    } kCases[] = {{true, 0, "child_frame_closed_right"}, {false, 1, "child_frame_closed_left"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.screenshot);
        CChildFrame* child = OpenFrame(path);
        ASSERT_NE(child, nullptr);
        CVrkSplitter* splitter = child->m_splitter;
        ASSERT_NE(SplitAt(splitter, 250), nullptr);
        CVRKView* kept = splitter->Pane(c.kept);
        QWidget* handle = splitter->Panes()->handle(1);
        const QPoint grip(handle->width() / 2, 20);
        const QPoint end = handle->mapFrom(splitter, QPoint(c.toRight ? splitter->width() : 0, 20));
        DragOn(handle, grip, end);
        QApplication::processEvents();
        ASSERT_EQ(splitter->PaneCount(), 1);
        EXPECT_EQ(splitter->Pane(0), kept);
        EXPECT_EQ(child->m_pView, kept);
        ASSERT_EQ(child->m_pDocument->m_views.size(), 1u);
        EXPECT_EQ(child->m_pDocument->GetActiveView(), kept);
        EXPECT_TRUE(splitter->HorzBar(1)->isHidden());
        EXPECT_FALSE(splitter->SplitBox()->isHidden());
        Screenshot(child, c.screenshot);
        const QImage* image = kept->OnDraw();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Pixel(*image, 100, 50), kSegment);
        delete child->parentWidget();
    }
}

TEST_F(ChildFrameTest, DraggingTheTabBoundaryResizesTheTabsAndHidesThemAtTheLeft)
{
    const QString two = ShellTempPath("two_pages_tabs.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(two, 2));
    CChildFrame* child = OpenFrame(two);
    ASSERT_NE(child, nullptr);
    CVrkSplitter* splitter = child->m_splitter;
    const Document* document = child->m_pDocument->m_document;
    ASSERT_FALSE(child->m_pTabs->isHidden());
    const int natural = splitter->NaturalTabWidth();
    EXPECT_GT(natural, child->m_pTabs->tabRect(1).right());
    EXPECT_EQ(splitter->m_tabWidth, natural);
    EXPECT_EQ(splitter->HorzBar(0)->x(), natural);
    Screenshot(child, "child_frame_tabs");

    const int row = BottomRow(splitter);
    DragOn(splitter, QPoint(natural - 4, row), QPoint(natural + 100, row));
    EXPECT_EQ(splitter->m_tabWidth, natural + 102);
    EXPECT_EQ(child->m_pTabs->width(), natural + 102 - kTabBoundaryWidth);
    EXPECT_EQ(splitter->HorzBar(0)->x(), natural + 102);
    EXPECT_FALSE(splitter->m_bDraggingTabs);
    Screenshot(child, "child_frame_tabs_wider");

    // The drag stops short of the first column's end.
    const int column = splitter->FirstColumnWidth();
    DragOn(splitter, QPoint(natural + 98, row), QPoint(column + 40, row));
    EXPECT_LE(splitter->m_tabWidth, column - 20 + 2);
    EXPECT_GE(splitter->HorzBar(0)->width(), 0);

    // To the far left: the tabs hide and the option is off.
    DragOn(splitter, QPoint(splitter->m_tabWidth - 4, row), QPoint(2, row));
    EXPECT_TRUE(child->m_pTabs->isHidden());
    EXPECT_EQ(document->showPageTabs, 0);
    EXPECT_EQ(splitter->m_tabWidth, kTabBoundaryWidth);
    EXPECT_EQ(splitter->HorzBar(0)->x(), kTabBoundaryWidth);
    Screenshot(child, "child_frame_tabs_hidden");
    // A later refresh of the tabs keeps them hidden.
    child->UpdatePageTabs();
    EXPECT_TRUE(child->m_pTabs->isHidden());

    // And back out: shown, the option on.
    DragOn(splitter, QPoint(3, row), QPoint(150, row));
    EXPECT_FALSE(child->m_pTabs->isHidden());
    EXPECT_EQ(document->showPageTabs, 1);
    EXPECT_EQ(splitter->m_tabWidth, 152);
}

TEST_F(ChildFrameTest, OnePageShowsNoTabsAndNoBoundary)
{
    CChildFrame* child = OpenFrame(path);
    ASSERT_NE(child, nullptr);
    CVrkSplitter* splitter = child->m_splitter;
    EXPECT_TRUE(child->m_pTabs->isHidden());
    EXPECT_EQ(splitter->m_tabWidth, 0);
    EXPECT_EQ(splitter->HorzBar(0)->x(), 0);
    const int row = BottomRow(splitter);
    DragOn(splitter, QPoint(3, row), QPoint(150, row));
    EXPECT_EQ(splitter->m_tabWidth, 0);
    Screenshot(child, "child_frame_one_page");
}

TEST_F(ChildFrameTest, TheFrameFitsTheStoredWindowSizeAndStoresItsNewSize)
{
    const QString file = WriteWideDocument("stored_size.vrk", 300, 200);
    ASSERT_FALSE(file.isEmpty());
    CVellumoxDoc* doc = TheApp().OpenDocumentFile(file);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = frame->ActiveChild();
    ASSERT_EQ(child->m_pDocument, doc);
    EXPECT_TRUE(child->m_bFitted);
    EXPECT_EQ(child->m_splitter->Panes()->size(), QSize(300, 200));
    EXPECT_EQ(child->m_pView->size(), QSize(300, 200));
    Screenshot(child->parentWidget(), "child_frame_fitted");

    QWidget* window = child->parentWidget();
    window->resize(window->size() + QSize(40, 30));
    EXPECT_EQ(doc->m_document->windowWidth, 340);
    EXPECT_EQ(doc->m_document->windowHeight, 230);
    // Fitted once only.
    child->FitToSketch();
    EXPECT_EQ(child->m_pView->size(), QSize(340, 230));
    // The window keeps room for a view of 200 x 150 pixels.
    window->resize(50, 40);
    EXPECT_GE(child->m_pView->width(), 200);
    EXPECT_GE(child->m_pView->height(), 150);
}

TEST_F(ChildFrameTest, ANewDocumentKeepsItsWindowAndStoresIts)
{
    CVellumoxDoc* doc = frame->OnFileNew();
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = frame->ActiveChild();
    const int bar = child->m_splitter->ScrollBarExtent();
    EXPECT_EQ(doc->m_document->windowWidth, child->width() - bar);
    EXPECT_EQ(doc->m_document->windowHeight, child->height() - bar);
    EXPECT_GT(doc->m_document->windowWidth, 300);
}

TEST_F(ChildFrameTest, TheBarsFollowTheExtentAndScrollTheViews)
{
    const QString file = WriteWideDocument("wide.vrk");
    ASSERT_FALSE(file.isEmpty());
    CChildFrame* child = OpenFrame(file);
    ASSERT_NE(child, nullptr);
    CVellumoxDoc* doc = child->m_pDocument;
    CVrkSplitter* splitter = child->m_splitter;
    CVRKView* view = child->m_pView;
    doc->RecalcViewExtents();
    const IntRect page = doc->CurrentPage()->pageRect;
    ASSERT_LE(page.left, page.right);
    EXPECT_EQ(doc->m_extent.right, page.right + 5);
    QScrollBar* across = splitter->HorzBar(0);
    QScrollBar* down = splitter->VertBar();
    EXPECT_EQ(across->minimum(), 0);
    EXPECT_EQ(across->maximum(), page.right + 5 - view->width());
    EXPECT_EQ(across->pageStep(), view->width());
    EXPECT_EQ(down->maximum(), page.bottom + 5 - view->height());

    const int sx = across->maximum();
    const int sy = down->maximum();
    across->setValue(sx);
    down->setValue(sy);
    EXPECT_EQ(view->m_port.scrollX, sx);
    EXPECT_EQ(view->m_port.scrollY, sy);
    const QPoint farClient(1500 - sx, 900 - sy);
    const IntPoint far = view->SketchPixel(farClient);
    EXPECT_EQ(far.x, 1500);
    EXPECT_EQ(far.y, 900);
    EXPECT_EQ(doc->CurrentPage()->window.left, sx);  // the active view's visible area
    EXPECT_EQ(doc->CurrentPage()->window.top, sy);
    const QImage* image = view->OnDraw();
    ASSERT_NE(image, nullptr);
    const QRgb background = Pixel(*image, 5, 5);
    EXPECT_NE(Pixel(*image, farClient.x(), farClient.y()), background);  // the far point
    Screenshot(child, "child_frame_scrolled");
    // Past the end the bar stops.
    across->setValue(sx + 1000);
    EXPECT_EQ(view->m_port.scrollX, across->maximum());
    across->setValue(sx);

    // Without the toolbox the wheel scrolls the row: three lines a notch.
    // (A wheel event reaches the parents only as the window system sends it.)
    HostShowToolbox(1);
    QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(view, &wheel);
    EXPECT_EQ(view->m_port.scrollY, sy - 24);
    HostShowToolbox(0);

    // Both panes share the vertical bar; each has its own across.
    CVRKView* second = SplitAt(splitter, 250);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_port.scrollX, view->m_port.scrollX);
    down->setValue(100);
    splitter->HorzBar(1)->setValue(splitter->HorzBar(1)->minimum());
    EXPECT_EQ(view->m_port.scrollY, 100);
    EXPECT_EQ(second->m_port.scrollY, 100);
    EXPECT_EQ(second->m_port.scrollX, splitter->HorzBar(1)->minimum());
    EXPECT_EQ(view->m_port.scrollX, sx);
}

// Making the window larger makes the view's buffers anew at its new size,
// erased in the sketch's background, before the view paints.
TEST_F(ChildFrameTest, ResizingTheWindowMakesTheViewsBuffersAtTheNewSize)
{
    CChildFrame* child = OpenFrame(path);
    ASSERT_NE(child, nullptr);
    CVRKView* view = child->m_pView;
    ASSERT_NE(view->OnDraw(), nullptr);
    const QSize before = view->size();
    QWidget* window = child->parentWidget();
    window->resize(window->size() + QSize(60, 40));
    ASSERT_EQ(view->size(), before + QSize(60, 40));
    const QImage* back = QtDcImage(view->m_port.backDc);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->size(), view->size() * QtDcRatio(view->m_port.backDc));
    EXPECT_EQ(Pixel(*back, back->width() - 1, back->height() - 1), 0xFFFFFFu);  // the background
    EXPECT_EQ(view->m_port.clientRect.right, view->width());
}

// A traced mark stays where it was on the page when the view scrolls.
TEST_F(ChildFrameTest, TracesKeepTheirPlaceOnThePageWhenTheViewScrolls)
{
    const QString file = WriteWideDocument("wide_traces.vrk");
    ASSERT_FALSE(file.isEmpty());
    CChildFrame* child = OpenFrame(file);
    ASSERT_NE(child, nullptr);
    CVellumoxDoc* doc = child->m_pDocument;
    CVRKView* view = child->m_pView;
    ASSERT_NE(view->OnDraw(), nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        SkTraceObject(&view->m_port, Object(doc, 2));  // the segment
    }
    const QImage* traces = QtDcImage(view->m_port.traceDc);
    ASSERT_NE(traces, nullptr);
    const QRgb background = Pixel(*traces, 5, 300);
    // A pixel of the segment's dashed trace below row 100.
    QPoint at(-1, -1);
    for (int y = 100; y < traces->height() && at.x() < 0; ++y)
        for (int x = 0; x < traces->width() && at.x() < 0; ++x)
            if (Pixel(*traces, x, y) != background)
                at = QPoint(x, y);
    ASSERT_GE(at.x(), 0);
    const QRgb mark = Pixel(*traces, at.x(), at.y());
    child->m_splitter->VertBar()->setValue(60);
    EXPECT_EQ(Pixel(*traces, at.x(), at.y() - 60), mark);
    EXPECT_EQ(Pixel(*traces, at.x(), at.y()), background);
    for (int x = 0; x < traces->width(); ++x)
        EXPECT_EQ(Pixel(*traces, x, traces->height() - 30), background) << x;  // scrolled in
    QImage(*traces).save("screens/child_frame_traces_scrolled.png");
}

// Each page keeps its own scroll origin: switching pages scrolls the view
// there and the bars follow.
TEST_F(ChildFrameTest, SwitchingPagesScrollsToThePagesOrigin)
{
    const QString file = ShellTempPath("scrolled_pages.vrk");
    Document* document = nullptr;
    ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    for (const int16_t left : {int16_t{0}, int16_t{100}}) {
        Sketch* page = BuilderPage(document, [](Sketch*) { BuilderPoint(40, 50); });
        ASSERT_NE(page, nullptr);
        page->window = {left, static_cast<int16_t>(left / 2), static_cast<int16_t>(left + 300),
                        static_cast<int16_t>(left / 2 + 200)};
    }
    ASSERT_EQ(DocFileSave(QFile::encodeName(file).constData(), document, false), kStatusOk);
    FreeDocument(document);
    CChildFrame* child = OpenFrame(file);
    ASSERT_NE(child, nullptr);
    CVRKView* view = child->m_pView;
    EXPECT_EQ(view->m_port.scrollX, 0);
    child->m_pTabs->setCurrentIndex(1);
    ASSERT_EQ(CurrentPageIndex(child->m_pDocument->m_document), 1);
    EXPECT_EQ(view->m_port.scrollX, 100);
    EXPECT_EQ(view->m_port.scrollY, 50);
    EXPECT_EQ(child->m_splitter->HorzBar(0)->value(), 100);
    EXPECT_EQ(child->m_splitter->VertBar()->value(), 50);
    const QImage* image = view->OnDraw();
    ASSERT_NE(image, nullptr);
    Screenshot(child, "child_frame_second_page_scrolled");
    child->m_pTabs->setCurrentIndex(0);
    EXPECT_EQ(view->m_port.scrollX, 0);
    EXPECT_EQ(child->m_splitter->HorzBar(0)->value(), 0);
}

TEST_F(ChildFrameTest, SketchCoordinatesStayWithinThirtyThousand)
{
    CChildFrame* child = OpenFrame(path);
    ASSERT_NE(child, nullptr);
    const CVRKView* view = child->m_pView;
    const struct {
        QPointF client;
        int16_t x, y;
    } kCases[] = {{{40000.4, -40000.6}, 30000, -30000},
                  {{29999.6, -29999.4}, 30000, -29999},
                  {{10.5, -0.5}, 11, 0}};  // halves go up on both sides of 0
    for (const auto& c : kCases) {
        const IntPoint p = view->SketchPixel(c.client);
        EXPECT_EQ(p.x, c.x) << c.client.x();
        EXPECT_EQ(p.y, c.y) << c.client.y();
    }
}

QWidget* gToolbox = nullptr;

// With the toolbox shown the wheel steps its selection, a part of a notch
// counting as one, and the view does not scroll; the middle button steps
// within the selected group.
TEST_F(ChildFrameTest, WithTheToolboxShownTheWheelStepsTheTool)
{
    CChildFrame* child = OpenFrame(path);
    ASSERT_NE(child, nullptr);
    const HostShellServices saved = gHostShell;
    QWidget toolbox(frame, Qt::Tool);
    toolbox.show();
    gToolbox = &toolbox;
    gHostShell.bar = [](HostBar which) { return which == kBarToolbox ? gToolbox : nullptr; };
    ASSERT_TRUE(HostIsToolboxVisible());
    PaletteItem* old = nullptr;
    ASSERT_EQ(PaletteSetLayout(PaletteCopyDefaultLayout(), kPaletteDefaultItems, &old), kStatusOk);
    PaletteSelect(0, 2);
    CVRKView* view = child->m_pView;
    const auto selection = [] {
        std::pair<int32_t, int32_t> s;
        PaletteGetSelection(&s.first, &s.second);
        return s;
    };
    const auto wheel = [view](int delta) {
        QWheelEvent event(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(view, &event);
    };
    const struct {
        int delta;
        int steps;  // back to where it was
        int32_t backType;
    } kCases[] = {{240, 2, kKeyDown}, {60, 1, kKeyDown}, {-120, 1, kKeyUp}, {-300, 3, kKeyUp}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.delta);
        const auto before = selection();
        wheel(c.delta);
        EXPECT_NE(selection(), before);
        for (int i = 0; i < c.steps; ++i)
            KeyNavigate(c.backType, kKeyCycleModifier);
        EXPECT_EQ(selection(), before);
    }
    EXPECT_EQ(view->m_port.scrollY, 0);
    // The middle button steps within the group: the next arrow.
    PaletteSelect(1, 1);
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), Qt::MiddleButton,
                       Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(view, &middle);
    EXPECT_EQ(selection(), std::make_pair(1, 2));
    {
        // Leaving a construction tool ends its use on the page; the frame's
        // own layout goes back.
        SketchScope scope(child->m_pDocument->CurrentPage());
        PaletteItem* mine = nullptr;
        PaletteSetLayout(old, kPaletteDefaultItems, &mine);
        MemFree(mine);
    }
    gHostShell = saved;
    Screenshot(child, "child_frame_wheel_toolbox");
}

// Ctrl+Tab steps to the other window, except while the mouse is held in a
// view of the active one.
TEST_F(ChildFrameTest, CtrlTabIsIgnoredDuringADragInAView)
{
    CChildFrame* first = OpenFrame(path);
    const QString other = ShellTempPath("second_window.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(other));
    CChildFrame* second = OpenFrame(other);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(frame->ActiveChild(), second);
    const auto ctrlTab = [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(w, Qt::Key_Control);
        QApplication::processEvents();
    };
    CVRKView* view = second->m_pView;
    Mouse(view, QEvent::MouseButtonPress, QPoint(40, 50), Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, QPoint(60, 90), Qt::LeftButton);
    ctrlTab(view);
    EXPECT_EQ(frame->ActiveChild(), second);
    Mouse(view, QEvent::MouseButtonRelease, QPoint(60, 90), Qt::NoButton);
    EXPECT_DOUBLE_EQ(PositionOf(second->m_pDocument, 0).y, 90);  // the drag ended where it was let go
    ctrlTab(view);
    EXPECT_EQ(frame->ActiveChild(), first);
    Screenshot(frame, "child_frame_ctrl_tab");
}

}  // namespace
