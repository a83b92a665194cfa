// One step of a drag in the program's own view on the offscreen platform: a
// point with 10 000 dependents (a chain of midpoints, or lines through it
// cutting circles) is pressed in a 1000 x 700 view, and each step is a
// synthetic mouse move through QTest followed by the view's repaint into its
// back buffer and the window. The figure is the wall-clock time per step; its
// counters split it into the move (the event and the motion tick) and the
// repaint, in ms per step.
#include <benchmark/benchmark.h>

#include <QTest>

#include <chrono>
#include <cmath>

#include "../bench_sketch.h"
#include "core/base/clock.h"
#include "core/files/document_file.h"
#include "core/interaction/hit.h"
#include "core/model/selection.h"
#include "core/model/document.h"
#include "doc_builder.h"
#include "platform/qt/qt_dc.h"
#include "shell/child_frame.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/view.h"
#include "shell_bench.h"

namespace {

// The shape written as a document whose stored window is the benchmarks' view.
QString WriteShape(BenchShapeKind kind, int64_t units)
{
    const QString path = BenchFolder().filePath(QString("drag_%1.vrk").arg(kBenchShapeNames[kind]));
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return {};
    bool built = false;
    BuilderPage(document, [&](Sketch*) { built = BenchBuildShape(kind, units).built; });
    document->windowWidth = kBenchViewWidth;
    document->windowHeight = kBenchViewHeight;
    const StatusCode status = DocFileSave(QFile::encodeName(path).constData(), document, false);
    FreeDocument(document);
    return built && status == kStatusOk ? path : QString();
}

// Where the mouse is at a step, relative to the press: never the same place
// twice in a row, always past the drag threshold.
QPoint StepOffset(int64_t step)
{
    return {static_cast<int>(20 + step % 40), static_cast<int>(10 + step % 7)};
}

// Selects the point alone and finds a client pixel near it where a press takes
// it: the selected object under the mouse, also below others (lines through
// it, points close by); (-1, -1) when there is none.
QPoint PressPointOf(CVRKView* view, SketchObject* point, RealPoint at)
{
    SketchScope scope(view->m_pDocument->CurrentPage());
    SelClear();
    SelAdd(point);
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const IntPoint sketch = {static_cast<int16_t>(std::lround(at.x) + dx),
                                     static_cast<int16_t>(std::lround(at.y) + dy)};
            SketchObject* selected = nullptr;
            uint8_t flags = 0;
            HitFindObject(sketch, &selected, false, &flags);
            if (selected == point)
                return {sketch.x - view->m_port.scrollX, sketch.y - view->m_port.scrollY};
        }
    }
    return {-1, -1};
}

void CloseAll()
{
    for (CChildFrame* child : TheApp().m_pMainWnd->Children())
        delete child->parentWidget();
}

RealPoint PositionOf(CVRKView* view, SketchObject* point)
{
    SketchScope scope(view->m_pDocument->CurrentPage());
    return PointPosition(point);
}

// The back buffer around where the view shows the sketch point.
QImage BufferAround(const CVRKView* view, RealPoint at)
{
    const QImage* buffer = QtDcImage(view->m_port.backDc);
    const QPoint pixel(static_cast<int>(std::lround(at.x)) - view->m_port.scrollX,
                       static_cast<int>(std::lround(at.y)) - view->m_port.scrollY);
    return buffer ? buffer->copy(QRect(pixel - QPoint(4, 4), QSize(9, 9))) : QImage();
}

// The steps of a drag of the view's page's first object (the moving point of
// the shape); an error text when the drag could not run or did not move and
// show the point.
const char* DragSteps(benchmark::State& state, CVRKView* view)
{
    // Painting reaches the window only once it is exposed.
    if (!QTest::qWaitForWindowExposed(view->window()))
        return "the window was not shown";
    SketchObject* moving = view->m_pDocument->CurrentPage()->firstObject;
    const RealPoint start = PositionOf(view, moving);
    const QPoint press = PressPointOf(view, moving, start);
    if (press.x() < 0)
        return "no pixel near the point takes it";
    view->repaint();
    const RealPoint target = {start.x + StepOffset(state.max_iterations - 1).x(),
                              start.y + StepOffset(state.max_iterations - 1).y()};
    const QImage before = BufferAround(view, target);
    QTest::mousePress(view, Qt::LeftButton, {}, press);
    const Sketch* page = view->m_pDocument->CurrentPage();
    int64_t step = 0;
    std::chrono::duration<double, std::milli> moveSpent{}, paintSpent{};
    for (auto _ : state) {
        // A step is one motion frame: the drag applies the latest mouse point
        // once a frame.
        state.PauseTiming();
        WaitForDeadline(page->motion.frameDeadline);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        QTest::mouseMove(view, press + StepOffset(step++));
        const auto t1 = std::chrono::steady_clock::now();
        view->repaint();
        const auto t2 = std::chrono::steady_clock::now();
        moveSpent += t1 - t0;
        paintSpent += t2 - t1;
    }
    const auto steps = static_cast<double>(step);
    state.counters["move_ms"] = moveSpent.count() / steps;
    state.counters["paint_ms"] = paintSpent.count() / steps;
    const RealPoint end = PositionOf(view, moving);
    const QPoint last = StepOffset(step - 1);
    const bool followed = end.x == start.x + last.x() && end.y == start.y + last.y();
    const bool shown = !before.isNull() && BufferAround(view, end) != before;
    QTest::mouseRelease(view, Qt::LeftButton, {}, press + last);
    return followed && shown ? nullptr : "the drag did not move and show the point";
}

void BM_ViewDragStep(benchmark::State& state)
{
    const auto kind = static_cast<BenchShapeKind>(state.range(0));
    if (!BenchStart()) {
        state.SkipWithError("the program did not start");
        return;
    }
    const QString path = WriteShape(kind, state.range(1));
    // Room for the whole view in the main window.
    TheApp().m_pMainWnd->resize(kBenchViewWidth + 200, kBenchViewHeight + 200);
    CVellumoxDoc* doc = path.isEmpty() ? nullptr : TheApp().OpenDocumentFile(path);
    CChildFrame* child = doc ? TheApp().m_pMainWnd->ActiveChild() : nullptr;
    CVRKView* view = child ? child->m_pView : nullptr;
    // The window at the area's corner shows all of its view.
    if (child)
        child->parentWidget()->move(0, 0);
    const char* error = view ? DragSteps(state, view) : "the document did not open";
    if (view) {
        state.counters["view_width"] = view->width();
        state.counters["view_height"] = view->height();
    }
    state.counters["dependents"] = static_cast<double>(state.range(1) * kBenchShapeDependents[kind]);
    if (error)
        state.SkipWithError(error);
    CloseAll();
    TheApp().ExitInstance();
}
BENCHMARK(BM_ViewDragStep)
    ->ArgNames({"shape", "units"})
    ->Args({kBenchChain, 5000})
    ->Args({kBenchIntersections, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

}  // namespace
