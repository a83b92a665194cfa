// Printing a sketch of 10 000 objects into a PDF file at 300 dpi through the
// program's own print path: the layout on an A4 page, each page drawn through
// the Dc onto the printer as shapes and text (with the page's image beside it
// for raster modes), the file written. The figures are wall-clock seconds and
// the file's bytes per printed page. Beside it, one such page rendered into an
// image of its own, as the preview renders its pages (the new image's memory
// included), without the PDF file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include "doc_builder.h"
#include "shell/app.h"
#include "shell/printing.h"

namespace {

constexpr int32_t kAcross = 100;
constexpr int32_t kDown = 50;
constexpr double kSpacing = 20;

QApplication& Qt()
{
    static int argc = 1;
    static char name[] = "planimond_print_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QMessageBox::StandardButton AnswerNo(const ShellMessage&)
{
    return QMessageBox::No;
}

// 5000 points on a grid 2000 by 1000 pixels, each joined to the next by a
// segment: 10 000 objects on several pages at 100%.
void FillGrid(Sketch*)
{
    SketchObject* previous = nullptr;
    for (int32_t i = 0; i < kAcross * kDown; ++i) {
        SketchObject* point = BuilderPoint(20 + kSpacing * (i % kAcross), 20 + kSpacing * (i / kAcross));
        BuilderMake(kBuilderRowSegment, {previous ? previous : point, point});
        previous = point;
    }
}

// The program started and the grid document made, for one benchmark run.
struct GridRun {
    GridRun()
    {
        Qt();
        TheApp().SetMessageBoxHook(AnswerNo);
        if (TheApp().InitInstance({"planimond", "-pref", folder.filePath("prefs.dat")}) &&
            NewDocument(&document, nullptr) == kStatusOk)
            sketch = BuilderPage(document, FillGrid);
    }
    ~GridRun()
    {
        if (document)
            FreeDocument(document);
        TheApp().ExitInstance();
    }
    GridRun(const GridRun&) = delete;
    GridRun& operator=(const GridRun&) = delete;

    void SetUpPrinter(QPrinter* printer) const
    {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(folder.filePath("grid.pdf"));
        printer->setResolution(300);
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
    }

    QTemporaryDir folder;
    Document* document = nullptr;
    Sketch* sketch = nullptr;
};

void BM_PrintTenThousandObjectsToPdf(benchmark::State& state)
{
    GridRun run;
    Sketch* sketch = run.sketch;
    int32_t pages = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        run.SetUpPrinter(&printer);
        PrintSettings settings{};
        if (!sketch || !PrintSketch(sketch, &printer, &settings)) {
            state.SkipWithError("nothing was printed");
            break;
        }
        pages = PrintPageCount(sketch, settings);
    }
    state.counters["pages"] = pages;
    const double bytes = static_cast<double>(QFileInfo(run.folder.filePath("grid.pdf")).size());
    state.counters["pdf_bytes_per_page"] = pages > 0 ? bytes / pages : 0;
    state.counters["seconds_per_page"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrintTenThousandObjectsToPdf)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_DrawOnePrintPage(benchmark::State& state)
{
    GridRun run;
    QPrinter printer(QPrinter::HighResolution);
    run.SetUpPrinter(&printer);
    const int32_t resolution = PrintDeviceResolution(printer);
    PrintSettings settings{};
    if (!run.sketch ||
        PrintLayoutForDevice(run.sketch, resolution, PrintPrintableSize(printer, resolution), &settings) < 1) {
        state.SkipWithError("nothing to print");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PrintRenderPage(run.sketch, settings, 1));
}
BENCHMARK(BM_DrawOnePrintPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
