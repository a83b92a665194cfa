// The program as a user starts it, on the offscreen platform: the application
// object from start-up to the first painted empty document window, and
// opening documents of 100 000 free points and of a 10 000-deep midpoint
// chain to their first painted view. Each start runs the whole start-up and
// shut-down; the figures are wall-clock times per start or open.
#include <benchmark/benchmark.h>

#include <memory>

#include "doc_builder.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/view.h"
#include "shell_bench.h"

namespace {

// Paints the active document's view as the window shows it.
bool PaintActiveView()
{
    CChildFrame* child = TheApp().m_pMainWnd ? TheApp().m_pMainWnd->ActiveChild() : nullptr;
    if (!child)
        return false;
    QCoreApplication::processEvents();
    return !child->m_pView->grab().isNull();
}

void BM_StartToFirstPaintedWindow(benchmark::State& state)
{
    for (auto _ : state) {
        const bool shown = BenchStart() && PaintActiveView();
        state.PauseTiming();
        TheApp().ExitInstance();
        if (!shown)
            state.SkipWithError("the program did not start");
        state.ResumeTiming();
    }
}
// One start per repetition, so the median of ten starts is reported.
BENCHMARK(BM_StartToFirstPaintedWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// A document of the given shape, written once.
QString WriteDocument(const char* name, void (*build)(int32_t), int32_t count)
{
    const QString path = BenchFolder().filePath(name);
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return {};
    BuilderPage(document, [&](Sketch*) { build(count); });
    const StatusCode status = DocFileSave(QFile::encodeName(path).constData(), document, false);
    FreeDocument(document);
    return status == kStatusOk ? path : QString();
}

void OpenToFirstPaint(benchmark::State& state, const char* name, void (*build)(int32_t), int32_t count)
{
    if (!BenchStart()) {
        state.SkipWithError("the program did not start");
        return;
    }
    const QString path = WriteDocument(name, build, count);
    for (auto _ : state) {
        CVellumoxDoc* doc = TheApp().OpenDocumentFile(path);
        const bool painted = doc && PaintActiveView();
        state.PauseTiming();
        if (!painted)
            state.SkipWithError("the document did not open");
        for (CChildFrame* child : TheApp().m_pMainWnd->Children())
            delete child->parentWidget();
        state.ResumeTiming();
    }
    TheApp().ExitInstance();
}

void BM_OpenFreePoints(benchmark::State& state)
{
    OpenToFirstPaint(state, "points.vrk", BuilderPoints, 100000);
}
BENCHMARK(BM_OpenFreePoints)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_OpenMidpointChain(benchmark::State& state)
{
    OpenToFirstPaint(state, "chain.vrk", BuilderMidpointChain, 10000);
}
BENCHMARK(BM_OpenMidpointChain)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
