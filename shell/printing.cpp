/*
 * Lays a sketch out on the printer's page set-up and draws its pages, either straight onto the
 * printer for a job or into an image for a caller that wants a single page. PrintWithDialog runs a
 * whole job: it checks for content, lays out to get a page count, asks the user and hands over to
 * PrintSketch, which lays out again and draws the range. Both drawing paths go through DrawJobPage
 * inside a PrintJobScope. The PrintSettings record carries resolution, printable size and scale
 * from the layout to the drawing.
 */
#include "shell/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

#include "core/base/alert.h"
#include "core/model/draw.h"
#include "core/model/sketch.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/platform_init.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/vector_dc.h"
#include "shell/document.h"

namespace {

constexpr StatusCode kAlertNothingToPrint = 414;

// Clamped before the cast, as an int16_t ends at 32767: a width of 40000 becomes 30000, where the
// bare cast would wrap it to a negative number.
int16_t DeviceLength(int value)
{
    return static_cast<int16_t>(std::clamp(value, 0, 30000));
}

// Print mode with the fonts of the device's resolution, for one job or one
// rendered page.
class PrintJobScope {
public:
    PrintJobScope(Sketch* sketch, PrintSettings* settings)
        : sketch_(sketch), fonts_(UseTemporaryFonts(settings->resolution))
    {
        PrintBegin(sketch, 1, settings);
    }
    ~PrintJobScope()
    {
        // The reverse of the constructor's order: print mode ends first, then the fonts go back,
        // and only if UseTemporaryFonts returned true.
        PrintEnd(sketch_);
        if (fonts_)
            RestoreFonts();
    }
    PrintJobScope(const PrintJobScope&) = delete;
    PrintJobScope& operator=(const PrintJobScope&) = delete;

private:
    Sketch* sketch_;
    bool fonts_;
};

// One page inside a job into dc, which has the printable size and blank paper.
void DrawJobPage(Sketch* sketch, const PrintSettings& settings, int32_t page, Dc* dc)
{
    GraphicsPort port = PortForImage(sketch, dc);
    // A copy takes the page number, so the job's own record stays the same from page to page.
    PrintSettings pageSettings = settings;
    pageSettings.pageNumber = page;
    PrintDrawPageGuides(sketch, &port, pageSettings);
}

QSize PrintableOf(const PrintSettings& settings)
{
    return {std::max<int>(settings.printableWidth, 1), std::max<int>(settings.printableHeight, 1)};
}

}  // namespace

void PrintDcFree::operator()(Dc* dc) const
{
    // One pointer type holds both kinds of context, so the kind is asked here and each goes to its
    // own free function.
    if (IsVectorDc(dc))
        VectorDcFree(dc);
    else
        QtDcFree(dc);
}

PrintDc PrintPageDc(QSize size)
{
    return PrintDc(QtDcCreate(std::max(size.width(), 1), std::max(size.height(), 1)));
}

void PrintClearPage(Dc* dc)
{
    // The clip goes first, or the fill would stop at the edges of a clip left by earlier drawing.
    DcSetClipRect(dc, nullptr);
    DcFillRect(dc, {0, 0, dc->width, dc->height}, DcSolidBrush(kColorWhite));
}

PrintDc PrintDeviceDc(QPainter* painter, QSize size)
{
    return PrintDc(VectorDcCreate(painter, std::max(size.width(), 1), std::max(size.height(), 1)));
}

bool PrintBeginPainter(QPainter* painter, QPrinter* printer, int32_t resolution)
{
    if (!painter->begin(printer))
        return false;
    // On a 1200 dpi printer with pages laid out for 300 the factor is 4. The cast keeps fractions:
    // 1000 over 300 gives 3.33, not 3.
    const double factor = static_cast<double>(printer->resolution()) / resolution;
    painter->scale(factor, factor);
    return true;
}

QPrinter& PrintPrinter()
{
    // Kept for the life of the program, so the page set-up stays between jobs.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void PrintPageSetup(QWidget* parent)
{
    QPageSetupDialog dialog(&PrintPrinter(), parent);
    dialog.exec();
}

bool PrintCanPrint(Sketch* sketch)
{
    if (!sketch)
        return false;
    SketchScope scope(sketch);
    return PrintSketchExtent(false);
}

int32_t PrintLayoutForDevice(Sketch* sketch, int32_t resolution, QSize printable, PrintSettings* settings)
{
    PrintSettingsInit(settings);
    settings->resolution = resolution;
    settings->printableWidth = DeviceLength(printable.width());
    settings->printableHeight = DeviceLength(printable.height());
    const PrintSettings& own = sketch->printSettings;
    // A scale of zero or less in the sketch counts as unset and becomes 100 percent.
    settings->scale = own.scale > 0 ? own.scale : 100.0;
    settings->fitToPage = own.fitToPage;
    settings->largePlotsOff = own.largePlotsOff;
    SketchScope scope(sketch);
    if (!PrintSketchExtent(settings->largePlotsOff != 0))
        return 0;
    PrintComputeScale(sketch, settings);
    // Outside a job the screen keeps its own metrics.
    if (!gPrintMode)
        PrintFromPageSetup(nullptr);
    return PrintPageCount(sketch, *settings);
}

int32_t PrintDeviceResolution(const QPrinter& printer)
{
    // The lower bound of 1 keeps the division in PrintBeginPainter away from zero.
    return std::clamp(printer.resolution(), 1, kPrintMaxResolution);
}

QSize PrintPrintableSize(const QPrinter& printer, int32_t resolution)
{
    return printer.pageLayout().paintRectPixels(resolution).size();
}

QImage PrintRenderPage(Sketch* sketch, const PrintSettings& settings, int32_t page)
{
    SketchScope scope(sketch);
    if (page < 1 || page > PrintPageCount(sketch, settings))
        return {};
    const PrintDc dc = PrintPageDc(PrintableOf(settings));
    if (!dc)
        return {};
    PrintClearPage(dc.get());
    // PrintBegin takes a record it may write to, so the caller's const settings are copied for the
    // job.
    PrintSettings job = settings;
    PrintJobScope printing(sketch, &job);
    DrawJobPage(sketch, job, page, dc.get());
    // A deep copy, because the context and its image are freed on return.
    return QtDcImage(dc.get())->copy();
}

bool PrintSketch(Sketch* sketch, QPrinter* printer, PrintSettings* settings)
{
    const int32_t resolution = PrintDeviceResolution(*printer);
    const int32_t count = PrintLayoutForDevice(sketch, resolution, PrintPrintableSize(*printer, resolution), settings);
    if (count <= 0)
        return false;
    // A from-page of 0 means that no range was set. With 5 pages, a range of 2 to 9 prints 2 to 5,
    // and one of 8 to 9 prints page 5 alone.
    const bool range = printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0;
    const int32_t first = range ? std::min(printer->fromPage(), count) : 1;
    const int32_t last = range ? std::clamp(printer->toPage(), first, count) : count;
    // Declared before the context that draws on it, so that it is destroyed after it.
    QPainter painter;
    const PrintDc dc = PrintDeviceDc(&painter, PrintableOf(*settings));
    if (!dc || !PrintBeginPainter(&painter, printer, resolution))
        return false;
    SketchScope scope(sketch);
    PrintJobScope printing(sketch, settings);
    bool printed = true;
    for (int32_t page = first; page <= last && printed; ++page) {
        // Beginning the painter has already opened the first sheet; newPage is called from the
        // second page on, and its failure ends the job.
        printed = page == first || printer->newPage();
        if (!printed)
            break;
        VectorDcNewPage(dc.get());
        DrawJobPage(sketch, *settings, page, dc.get());
    }
    // end() stands first in the condition, so the painter is closed even when a page failed.
    return painter.end() && printed;
}

QString PrintPdfFile(const CVellumoxDoc* document)
{
    const QString& path = document->GetPathName();
    if (path.isEmpty())
        return QDir::home().filePath(document->GetTitle() + ".pdf");
    const QFileInfo file(path);
    // completeBaseName drops the last suffix alone: "plan.v2.abc" proposes "plan.v2.pdf" in the
    // same folder.
    return file.absoluteDir().filePath(file.completeBaseName() + ".pdf");
}

bool PrintAsk(QPrinter* printer, const QString& pdfFile, int32_t pages, QWidget* parent)
{
    printer->setDocName(QFileInfo(pdfFile).completeBaseName());
    QPrintDialog dialog(printer, parent);
    if (pages > 0)
        dialog.setMinMax(1, pages);
    // Qt's dialog has no call for the file it proposes; its field is found by
    // name, and without it the dialog proposes the job's name in a folder of
    // its own.
    if (auto* field = dialog.findChild<QLineEdit*>("filename"))
        field->setText(pdfFile);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintWithDialog(Sketch* sketch, PrintSettings* settings, const QString& pdfFile, QWidget* parent)
{
    if (!PrintCanPrint(sketch)) {
        ReportAlert(kAlertNothingToPrint, 1);
        return false;
    }
    QPrinter& printer = PrintPrinter();
    const int32_t resolution = PrintDeviceResolution(printer);
    // This layout serves the dialog's page count. The user may change printer or paper there, so
    // PrintSketch computes it again from the printer as the dialog left it.
    const int32_t count = PrintLayoutForDevice(sketch, resolution, PrintPrintableSize(printer, resolution), settings);
    if (!PrintAsk(&printer, pdfFile, std::max(count, 1), parent))
        return false;
    return PrintSketch(sketch, &printer, settings);
}
