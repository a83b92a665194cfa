/*
 * Pages a custom tool's script and draws it through a Dc for a printer. A job, taken once from the
 * shown tool, carries the texts and the last row; the print loop starts each page at the row where
 * the page before stopped, until the last row is passed. Layout and drawing are one pass, in
 * device pixels scaled from points, with print mode on for that page alone. Resolution and
 * printable size are read from the printer before painting begins, so its settings must be final
 * by then.
 */
#include "shell/script_print.h"

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "core/interaction/script_view.h"
#include "core/model/preferences.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/text/font_lookup.h"
#include "core/text/layout.h"
#include "core/text/text_platform.h"
#include "platform/qt/code_page.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/vector_dc.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/printing.h"

namespace {

constexpr int16_t kRowTextSize = 14;
constexpr int32_t kTextCategoryCaption = 1;

// The lengths of a page on a device of resolution r: points, margins, width.
struct PageMetrics {
    int32_t resolution;
    int32_t width;
    int32_t height;

    // Rounds to the nearest device pixel: at resolution 300, 12 points make 50 and 3 points,
    // exactly 12.5, make 13.
    int32_t Points(double points) const { return static_cast<int32_t>(std::lround(points * resolution / 72.0)); }
    int32_t Margin() const { return resolution; }
    int32_t BodyBottom() const { return height - resolution; }
};

QFont PointFont(const QString& family, QFont::StyleHint hint, double points, QFont::Weight weight,
                const PageMetrics& page)
{
    QFont font(family);
    font.setStyleHint(hint);
    // Pixels, not points, so the size follows the page's resolution whatever the paint device
    // reports; at least 1, since Qt refuses a pixel size of zero.
    font.setPixelSize(std::max(1, page.Points(points)));
    font.setWeight(weight);
    return font;
}

// The face the device gives for a default proportional serif font.
QString BodyFace()
{
    QFont font;
    font.setStyleHint(QFont::Serif);
    font.setFamily(QString());
    return QFontInfo(font).family();
}

// Draws text in the band from y between the margins (word-wrapped when asked)
// and answers the height it takes.
int32_t DrawBand(Dc* dc, const QFont& font, const std::string& text, bool wrap, int32_t y, const PageMetrics& page)
{
    const QRect band(page.Margin(), y, page.width - 2 * page.Margin(), page.resolution);
    const int flags = Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    const QString shown = CodePageToQString(text);
    // The band is one inch high, but wrapped text may need more; its measured height is added to
    // the rectangle before drawing so that a long comment is not cut off at the band.
    const QRect used = QFontMetrics(font).boundingRect(band, flags, shown);
    for (QPainter* painter : DcTextPainters(dc)) {
        if (!painter)
            continue;
        painter->setFont(font);
        painter->setPen(Qt::black);
        painter->drawText(band.adjusted(0, 0, 0, used.height()), flags, shown);
    }
    return used.height();
}

GraphicsPort RowPort(Dc* dc)
{
    GraphicsPort port{};
    port.dc = dc;
    port.windowDc = dc;
    port.drawBounds = {0, 0, dc->width, dc->height};
    port.clientRect = port.drawBounds;
    port.pageRect = port.drawBounds;
    port.interiorRop = kR2MaskPen;
    port.contrastColor = kColorBlack;
    return port;
}

TextStyle RowStyle()
{
    TextStyle style = DefaultTextStyle(kTextCategoryCaption);
    const std::string face = CodePageFromQString(BodyFace());
    if (const int32_t number = FindFontByName(face.c_str()))
        style.font = static_cast<int16_t>(number);
    style.size = kRowTextSize;
    style.level = 0;
    return style;
}

// Places the rows from firstRow on at y; the first row not placed.
int32_t PlaceRows(const ScriptPrintJob& job, int32_t firstRow, int32_t y, const PageMetrics& page, Dc* dc)
{
    GraphicsPort port = RowPort(dc);
    const TextStyle style = RowStyle();
    y += page.Points(12);
    int32_t row = firstRow;
    for (; row <= job.lastRow; ++row) {
        LayoutNode* layout = ScriptRowLayout(row);
        // A row without a layout is a plain gap of 6 points, with no test against the page's
        // bottom; the next row with a layout makes that test.
        if (!layout) {
            y += page.Points(6);
            continue;
        }
        LayDrawContext ctx = {.port = &port, .style = style, .x = static_cast<int16_t>(page.Margin()), .y = 0};
        LayNodeLayout(layout, &ctx);
        const int32_t top = y;
        // The 3 point gap below a row counts towards the fit. At resolution 300, with the body
        // ending at 3000, a row 40 high at 2950 comes to 3003 and moves to the next page.
        y += layout->ascent + layout->descent + page.Points(3);
        const bool fits = y <= page.BodyBottom();
        // A row taller than the whole body goes alone on its page, cut at its end.
        const bool alone = !fits && row == firstRow;
        if (fits || alone) {
            const DcRect body = {0, 0, page.width, page.BodyBottom()};
            const DcClip clip = DcSetClipRect(dc, &body);
            // The layout's y is the baseline and 16 bits wide, so the sum is limited before it is
            // narrowed.
            ctx.y = static_cast<int16_t>(std::clamp(top + layout->ascent, -30000, 30000));
            LayNodeDraw(layout, &ctx);
            DcRestoreClip(dc, clip);
        }
        LayNodeFree(layout);
        // Both exits come after the layout is freed. A cut row counts as placed, so the next page
        // starts after it and the job cannot loop on it.
        if (alone)
            return row + 1;
        if (!fits)
            break;
    }
    return row;
}

// Print mode at the device's resolution for the life of the scope, with the
// screen's metrics back afterwards.
class PageSetupScope {
public:
    PageSetupScope(int32_t resolution, int32_t width, int32_t height)
    {
        PrintSettings settings{};
        PrintSettingsInit(&settings);
        settings.resolution = resolution;
        // The settings hold 16-bit sizes; without the limit a width of 40000 would turn into
        // -25536.
        settings.printableWidth = static_cast<int16_t>(std::clamp(width, 0, 30000));
        settings.printableHeight = static_cast<int16_t>(std::clamp(height, 0, 30000));
        settings.scale = 100.0;
        settings.fitToPage = 0;
        PrintFromPageSetup(&settings);
    }
    ~PageSetupScope() { PrintFromPageSetup(nullptr); }
    PageSetupScope(const PageSetupScope&) = delete;
    PageSetupScope& operator=(const PageSetupScope&) = delete;
};

}  // namespace

ScriptPrintJob ScriptPrintJobOfShownTool()
{
    void* owner = nullptr;
    const Sketch* tool = ScriptCurrentTool(&owner);
    ScriptPrintJob job{.lastRow = ScriptRowCount(), .title = {}, .comment = {}};
    // The strings are copied, so the job holds no pointers into the tool. Without a named tool the
    // title stays empty, which drops the title line and changes the proposed PDF file.
    if (tool && tool->name)
        job.title = std::string(tool->name) + " Tool";
    if (const char* comment = ScriptComment())
        job.comment = comment;
    return job;
}

int32_t ScriptPrintPage(const ScriptPrintJob& job, int32_t page, int32_t firstRow, int32_t resolution, Dc* dc)
{
    const PageMetrics metrics = {.resolution = resolution, .width = dc->width, .height = dc->height};
    // Must outlive the PlaceRows call below, because the row layouts are measured in print mode.
    PageSetupScope printing(resolution, dc->width, dc->height);
    int32_t y = metrics.Margin();
    if (!job.title.empty()) {
        const QFont title = PointFont("Arial", QFont::SansSerif, page == 1 ? 14 : 10, QFont::Bold, metrics);
        y += DrawBand(dc, title, job.title, false, y, metrics);
    }
    if (page == 1 && !job.comment.empty()) {
        y += metrics.Points(10);
        const QFont body = PointFont(BodyFace(), QFont::Serif, 10, QFont::Normal, metrics);
        y += DrawBand(dc, body, job.comment, true, y, metrics);
    }
    return PlaceRows(job, firstRow, y, metrics, dc);
}

bool ScriptPrint(const ScriptPrintJob& job, QPrinter* printer, std::vector<ScriptPageRows>* pages)
{
    const int32_t resolution = PrintDeviceResolution(*printer);
    const QSize printable = PrintPrintableSize(*printer, resolution);
    QPainter painter;
    // An empty printable area leaves dc null, and the job fails before the painter is started.
    const PrintDc dc = printable.isEmpty() ? nullptr : PrintDeviceDc(&painter, printable);
    if (!dc || !PrintBeginPainter(&painter, printer, resolution))
        return false;
    bool printed = true;
    int32_t row = 1;
    // Page 1 is made even when there are no rows, so a title or comment alone still prints.
    for (int32_t page = 1; printed && (page == 1 || row <= job.lastRow); ++page) {
        printed = page == 1 || printer->newPage();
        if (!printed)
            break;
        VectorDcNewPage(dc.get());
        const int32_t next = ScriptPrintPage(job, page, row, resolution, dc.get());
        if (pages)
            pages->push_back({.first = row, .end = next});
        row = next;
    }
    // end() stands first so that the painter is closed even after a failed newPage.
    return painter.end() && printed;
}

QString ScriptPdfFile(const ScriptPrintJob& job)
{
    const CMainFrame* frame = TheApp().m_pMainWnd;
    const CVellumoxDoc* front = frame ? frame->ActiveDocument() : nullptr;
    const QString frontFile = front ? PrintPdfFile(front) : QDir::home().filePath("print.pdf");
    if (job.title.empty())
        return frontFile;
    // A slash would be read as a folder: a tool named A/B proposes "A_B Tool.pdf".
    const QString name = CodePageToQString(job.title).replace('/', '_');
    return QFileInfo(frontFile).absoluteDir().filePath(name + ".pdf");
}

bool ScriptPrintWithDialog(const ScriptPrintJob& job, QWidget* parent)
{
    QPrinter& printer = PrintPrinter();
    if (!PrintAsk(&printer, ScriptPdfFile(job), 0, parent))
        return false;
    return ScriptPrint(job, &printer, nullptr);
}
