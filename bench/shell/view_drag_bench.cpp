// A drag in the program's own view, on the offscreen platform, as the window
// does it: a 1000 x 700 view of a document whose shape hangs on one point
// (bench_sketch.h: a chain of midpoints, a star of midpoints, lines through it
// across the whole view cutting circles), the point pressed, and each step a
// synthetic mouse move through QTest: the view's handler, the core's motion
// tick, the repaint through the view's own paint event into its back buffer,
// and the copy to the window. A step ends when the view has painted it.
//
// BM_DragFrame times one frame: each move comes once the last frame's time is
// up, so that it is drawn at once. Its counters split it into the part before
// the paint event (the handler and the tick) and the paint, in ms.
//
// BM_DragLatency moves the mouse as a hand does, every 25 ms whatever the
// frames do, with the program's event loop running between the moves; the
// figure is the time from a move to its pixels in the window. Its counters
// give how many paints a move brings and when the last of them began. Shape 4
// is that many free points; with select:1 every object of the page is
// selected first, through the Select All command, and the drag moves them all.
//
// The view has the screen's pixel ratio, which QT_SCALE_FACTOR sets for the
// offscreen screen (1.25, 1.5, 2 as HiDPI screens have): its buffers have that
// many pixels per view pixel. The pixel_ratio counter gives it.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cmath>

#include "../bench_sketch.h"
#include "core/base/clock.h"
#include "core/files/document_file.h"
#include "core/interaction/commands.h"
#include "core/interaction/hit.h"
#include "core/model/document.h"
#include "core/model/selection.h"
#include "doc_builder.h"
#include "platform/qt/menus.h"
#include "platform/qt/qt_dc.h"
#include "shell/child_frame.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/view.h"
#include "shell_bench.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// The shapes of bench_sketch.h, and free points alone.
constexpr int64_t kFreePoints = 4;

// The shape with `dependents` dependents (free points: that many points)
// written as a document whose stored window is the benchmarks' view.
QString WriteShape(int64_t kind, int64_t dependents)
{
    const QString path = BenchFolder().filePath(QString("drag_%1_%2.vrk").arg(kind).arg(dependents));
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return {};
    bool built = false;
    BuilderPage(document, [&](Sketch*) {
        if (kind != kFreePoints) {
            const auto shape = static_cast<BenchShapeKind>(kind);
            built = BenchBuildShape(shape, dependents / kBenchShapeDependents[shape]).built;
            return;
        }
        built = true;
        for (int64_t i = 0; i < dependents && built; ++i)
            built = BenchCreateFree(BenchSpread(i).x + 0.5, BenchSpread(i).y + 0.5) != nullptr;
    });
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

// Finds a client pixel near the point where a press takes it: the selected
// object under the mouse, also below others (lines through it, points close
// by); (-1, -1) when there is none. The point is selected alone first unless
// the selection is kept, when any selected object takes the drag of them all.
QPoint PressPointOf(CVRKView* view, SketchObject* point, bool keepSelection)
{
    SketchScope scope(view->m_pDocument->CurrentPage());
    const RealPoint at = PointPosition(point);
    if (!keepSelection) {
        SelClear();
        SelAdd(point);
    }
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const IntPoint sketch = {static_cast<int16_t>(std::lround(at.x) + dx),
                                     static_cast<int16_t>(std::lround(at.y) + dy)};
            SketchObject* selected = nullptr;
            uint8_t flags = 0;
            HitFindObject(sketch, &selected, false, &flags);
            if (selected == point || (keepSelection && selected && SelIsSelected(selected)))
                return {sketch.x - view->m_port.scrollX, sketch.y - view->m_port.scrollY};
        }
    }
    return {-1, -1};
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

// Counts the view's paint events and keeps when the last one began.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* view) : m_view(view) { view->installEventFilter(this); }
    ~PaintWatch() override { m_view->removeEventFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    int64_t paints = 0;
    Clock::time_point lastBegan;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            lastBegan = Clock::now();
        }
        return false;
    }

private:
    QWidget* m_view;
};

// Runs the event loop until the view paints after `before` paints; false when
// it has not within a second.
bool AwaitPaint(const PaintWatch& watch, int64_t before)
{
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&late] { late = true; });
    limit.start(std::chrono::seconds(1));
    while (watch.paints == before && !late)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return watch.paints != before;
}

// Runs the event loop for the time, as the program's own loop does.
void RunLoopFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program with the document of the shape open in its view, for one run.
struct DragRun {
    DragRun(int64_t kind, int64_t dependents)
    {
        if (!BenchStart()) {
            error = "the program did not start";
            return;
        }
        const QString path = WriteShape(kind, dependents);
        // Room for the whole view in the main window.
        TheApp().m_pMainWnd->resize(kBenchViewWidth + 200, kBenchViewHeight + 200);
        CVellumoxDoc* doc = path.isEmpty() ? nullptr : TheApp().OpenDocumentFile(path);
        CChildFrame* child = doc ? TheApp().m_pMainWnd->ActiveChild() : nullptr;
        view = child ? child->m_pView : nullptr;
        if (!view) {
            error = "the document did not open";
            return;
        }
        // The window at the area's corner shows all of its view.
        child->parentWidget()->move(0, 0);
        // Painting reaches the window only once it is exposed.
        if (!QTest::qWaitForWindowExposed(view->window()))
            error = "the window was not shown";
        page = view->m_pDocument->CurrentPage();
        moving = page->firstObject;
    }
    ~DragRun()
    {
        if (!TheApp().m_pMainWnd)
            return;
        for (CChildFrame* child : TheApp().m_pMainWnd->Children())
            delete child->parentWidget();
        TheApp().ExitInstance();
    }
    DragRun(const DragRun&) = delete;
    DragRun& operator=(const DragRun&) = delete;

    // Selects every object through the command's menu item.
    void SelectAll()
    {
        uint16_t record = 0;
        QAction* item = CmdFindRecord(CMD_SELECT_ALL, &record) ? MenuItemOfRecord(record) : nullptr;
        if (!item) {
            error = "there is no Select All";
            return;
        }
        item->trigger();
        SketchScope scope(page);
        if (!SelIsSelected(moving))
            error = "Select All did not select the point";
    }

    // Presses the moving point and lets the press's repaint pass.
    void Press(bool keepSelection)
    {
        if (error)
            return;
        start = PositionOf(view, moving);
        press = PressPointOf(view, moving, keepSelection);
        if (press.x() < 0) {
            error = "no pixel near the point takes it";
            return;
        }
        view->repaint();
        const RealPoint target = {start.x + StepOffset(0).x(), start.y + StepOffset(0).y()};
        before = BufferAround(view, target);
        QTest::mousePress(view, Qt::LeftButton, {}, press);
        RunLoopFor(std::chrono::milliseconds(50));
    }

    void Move(int64_t step) { QTest::mouseMove(view, press + StepOffset(step)); }

    // Releases the mouse where the last step took it; an error when the drag
    // did not move the point there and show it.
    void Release(int64_t steps)
    {
        if (error)
            return;
        const RealPoint end = PositionOf(view, moving);
        const QPoint last = StepOffset(steps - 1);
        const bool followed = end.x == start.x + last.x() && end.y == start.y + last.y();
        const bool shown = !before.isNull() && BufferAround(view, end) != before;
        QTest::mouseRelease(view, Qt::LeftButton, {}, press + last);
        if (!followed || !shown)
            error = "the drag did not move and show the point";
    }

    CVRKView* view = nullptr;
    Sketch* page = nullptr;
    SketchObject* moving = nullptr;
    RealPoint start = {};
    QPoint press;
    QImage before;
    const char* error = nullptr;
};

void ReportRun(benchmark::State& state, const DragRun& run, int64_t dependents)
{
    state.counters["dependents"] = static_cast<double>(dependents);
    if (run.view) {
        state.counters["view_width"] = run.view->width();
        state.counters["view_height"] = run.view->height();
        state.counters["pixel_ratio"] = run.view->devicePixelRatioF();
    }
    state.SetLabel(state.range(0) == kFreePoints ? "free points" : kBenchShapeNames[state.range(0)]);
    if (run.error)
        state.SkipWithError(run.error);
}

void BM_DragFrame(benchmark::State& state)
{
    const int64_t dependents = state.range(1);
    DragRun run(state.range(0), dependents);
    run.Press(false);
    Ms beforePaint{}, painting{};
    int64_t step = 0;
    if (!run.error) {
        PaintWatch watch(run.view);
        for (auto _ : state) {
            state.PauseTiming();
            WaitForDeadline(run.page->motion.frameDeadline);
            const int64_t paints = watch.paints;
            state.ResumeTiming();
            const auto t0 = Clock::now();
            run.Move(step++);
            if (!AwaitPaint(watch, paints)) {
                run.error = "the view did not paint the step";
                break;
            }
            const auto t1 = Clock::now();
            beforePaint += watch.lastBegan - t0;
            painting += t1 - watch.lastBegan;
        }
        run.Release(step);
    }
    const auto steps = static_cast<double>(std::max<int64_t>(step, 1));
    state.counters["before_paint_ms"] = beforePaint.count() / steps;
    state.counters["paint_ms"] = painting.count() / steps;
    ReportRun(state, run, dependents);
}

// 1 000, 10 000 and 65 000 dependents of the chain, the star and the lines.
void FrameSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "dependents"});
    for (int64_t kind : {kBenchChain, kBenchStar, kBenchIntersections})
        for (int64_t n : {1000, 10000, 65000})
            b->Args({kind, n});
    b->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();
}
BENCHMARK(BM_DragFrame)->Apply(FrameSizes);

void BM_DragLatency(benchmark::State& state)
{
    constexpr std::chrono::milliseconds kBetweenMoves{25};
    const int64_t dependents = state.range(1);
    DragRun run(state.range(0), dependents);
    if (state.range(2) != 0 && !run.error)
        run.SelectAll();
    run.Press(state.range(2) != 0);
    int64_t step = 0;
    int64_t paints = 0;
    Ms lastPaint{};
    if (!run.error) {
        PaintWatch watch(run.view);
        for (auto _ : state) {
            const int64_t before = watch.paints;
            const auto t0 = Clock::now();
            run.Move(step++);
            if (!AwaitPaint(watch, before)) {
                run.error = "the view did not paint the step";
                break;
            }
            // The paint is on screen once the loop has come back from it.
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
            // The rest of the time between moves belongs to the loop.
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
            RunLoopFor(std::max(kBetweenMoves - elapsed, std::chrono::milliseconds(1)));
            paints += watch.paints - before;
            lastPaint += watch.lastBegan - t0;
        }
        run.Release(step);
    }
    const auto steps = static_cast<double>(std::max<int64_t>(step, 1));
    state.counters["paints_per_move"] = static_cast<double>(paints) / steps;
    state.counters["last_paint_ms"] = lastPaint.count() / steps;
    ReportRun(state, run, dependents);
}
BENCHMARK(BM_DragLatency)
    ->ArgNames({"shape", "dependents", "select"})
    ->Args({kBenchChain, 2, 0})
    ->Args({kBenchChain, 1000, 0})
    ->Args({kBenchStar, 1000, 0})
    ->Args({kFreePoints, 10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseManualTime();

}  // namespace
