// Printing a sketch on paper or into a PDF file through QPrinter. The core's
// print layout cuts the sketch into pages on the printer's page set-up; each
// page is drawn through the Dc straight onto the printer at the device's
// resolution, as shapes and text (vector_dc.h), and only what a raster mode
// makes of the pixels beneath goes as an image. The preview draws its pages
// into images, for the screen.
//
// A job or a preview works on a PrintSettings record of its own, filled from
// the device and from the sketch's own settings (scale, fit to page, large
// plots); what the user changes in the preview goes back into the sketch's.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

#include "core/model/print_layout.h"

class CVellumoxDoc;
class QPainter;
class QPrinter;
class QWidget;
struct Dc;
struct Sketch;

// Pages are drawn for this resolution at most (the page's image beside the
// shapes too): on a finer printer they are scaled, the shapes and text as
// sharp as the printer makes them.
inline constexpr int32_t kPrintMaxResolution = 300;
// The preview's scale limits, in percent.
inline constexpr int32_t kPrintScaleMin = 1;
inline constexpr int32_t kPrintScaleMax = 5000;

// The printer whose page set-up every job and the preview use.
QPrinter& PrintPrinter();
// Page Setup: the page set-up dialog on that printer.
void PrintPageSetup(QWidget* parent);

// The sketch has something to print (its extent as printing measures it is
// not empty).
bool PrintCanPrint(Sketch* sketch);
// Fills settings for a device of that resolution and printable size in device
// units: the defaults, then the sketch's scale, fit-to-page and large-plots
// flags, the extent measured and the layout computed. The page count; 0 when
// there is nothing to print.
int32_t PrintLayoutForDevice(Sketch* sketch, int32_t resolution, QSize printable, PrintSettings* settings);
// The device's resolution and printable size in device units for the printer,
// the resolution kept to kPrintMaxResolution.
int32_t PrintDeviceResolution(const QPrinter& printer);
QSize PrintPrintableSize(const QPrinter& printer, int32_t resolution);

// The context a page is drawn through: an image of the page (for the
// preview), or the printer's painter (for a job, page after page). Made once
// per job, since fresh memory of a page's size costs more than drawing it.
struct PrintDcFree {
    void operator()(Dc* dc) const;
};
using PrintDc = std::unique_ptr<Dc, PrintDcFree>;
// Null when the image cannot be made.
PrintDc PrintPageDc(QSize size);
// White paper again, without clipping.
void PrintClearPage(Dc* dc);
// A context of the printable size on the painter, which is begun later
// (PrintBeginPainter) and outlives it; null without memory.
PrintDc PrintDeviceDc(QPainter* painter, QSize size);
// Begins the painter on the printer, mapping device units of the resolution
// onto the printer's own; false when the printer cannot start.
bool PrintBeginPainter(QPainter* painter, QPrinter* printer, int32_t resolution);

// Page `page` (from 1) of the layout drawn through the Dc on white paper, in an
// image of the printable size; a null image when the page does not exist or
// the image cannot be made. Leaves print mode as it found it.
QImage PrintRenderPage(Sketch* sketch, const PrintSettings& settings, int32_t page);

// Prints the printer's page range (every page when it has none) of the sketch
// with the settings, laid out for the printer first. False, with nothing
// printed, when the sketch has nothing to print or the printer cannot start.
bool PrintSketch(Sketch* sketch, QPrinter* printer, PrintSettings* settings);
// The PDF file a job of the document proposes: the document's name with
// ".pdf", in its folder; an untitled document's title in the home folder.
QString PrintPdfFile(const CVellumoxDoc* document);
// The print dialog on the printer for a job of that many pages, named after
// the PDF file it proposes; true when the user accepted it.
bool PrintAsk(QPrinter* printer, const QString& pdfFile, int32_t pages, QWidget* parent);
// The Print command: alert 414 when there is nothing to print, else the print
// dialog, proposing pdfFile for a PDF file, and the job. False when nothing
// was printed.
bool PrintWithDialog(Sketch* sketch, PrintSettings* settings, const QString& pdfFile, QWidget* parent);
