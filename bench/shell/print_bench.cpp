// Printing a sketch of 10 000 objects into a PDF file at 300 dpi through the
// program's own print path: the layout on an A4 page, each page drawn through
// the Dc into an image at the device's resolution and put on the page, the
// file written. The figure is wall-clock seconds per printed page.
#include <benchmark/benchmark.h>

#include <QApplication>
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

void BM_PrintTenThousandObjectsToPdf(benchmark::State& state)
{
    Qt();
    const QTemporaryDir folder;
    TheApp().SetMessageBoxHook(AnswerNo);
    if (!TheApp().InitInstance({"planimond", "-pref", folder.filePath("prefs.dat")})) {
        state.SkipWithError("the program did not start");
        return;
    }
    Document* document = nullptr;
    Sketch* sketch = NewDocument(&document, nullptr) == kStatusOk ? BuilderPage(document, FillGrid) : nullptr;
    int32_t pages = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath("grid.pdf"));
        printer.setResolution(300);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
        PrintSettings settings{};
        if (!sketch || !PrintSketch(sketch, &printer, &settings)) {
            state.SkipWithError("nothing was printed");
            break;
        }
        pages = PrintPageCount(sketch, settings);
    }
    state.counters["pages"] = pages;
    state.counters["seconds_per_page"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    FreeDocument(document);
    TheApp().ExitInstance();
}
BENCHMARK(BM_PrintTenThousandObjectsToPdf)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace
