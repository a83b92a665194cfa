// Printing into PDF files: a sketch wider than a page comes out on the pages
// the print layout cuts, each object where the layout puts it, and a custom
// tool's script comes out on as many pages as its rows need, every row once.
// The PDF pages are turned into pictures with pdftoppm for the checks and for
// a person to look at (screens/<test>-<page>.png).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <vector>

#include "core/interaction/script_view.h"
#include "core/interaction/tool_replay.h"
#include "core/model/preferences.h"
#include "core/model/print_layout.h"
#include "core/model/walk.h"
#include "caption_fixture.h"
#include "print_fixture.h"
#include "shell/printing.h"
#include "shell/main_frame.h"
#include "shell/script_print.h"
#include "shell/script_view_bar.h"
#include "shell_fixture.h"

namespace {

constexpr int kResolution = kPdfResolution;

// The PDF's pages as pictures at the printer's resolution, also kept as
// screens/<name>-<n>.png.
std::vector<QImage> PdfPages(const QString& pdf, const QString& name)
{
    QDir().mkpath("screens");
    for (const QFileInfo& old : QDir("screens").entryInfoList({name + "-*.png"}))
        QFile::remove(old.filePath());
    const QString prefix = "screens/" + name;
    if (QProcess::execute("pdftoppm", {"-r", QString::number(kResolution), "-png", pdf, prefix}) != 0)
        return {};
    std::vector<QImage> pages;
    const QFileInfoList files = QDir("screens").entryInfoList({name + "-*.png"}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        pages.emplace_back(file.filePath());
    return pages;
}

// The PDF file the print dialog proposes, as its file field shows it.
QString PdfFileField(QDialog* dialog)
{
    auto* field = dialog->findChild<QLineEdit*>("filename");
    return field ? field->text() : QString();
}

// Something is drawn within two pixels of (x, y).
bool InkNear(const QImage& image, int x, int y)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (image.rect().contains(p) && qGray(image.pixel(p)) < 200)
                return true;
        }
    return false;
}

// Something is drawn on row y (within a pixel) between x0 and x1: a dashed
// line shows there whatever its phase.
bool InkAlong(const QImage& image, int x0, int x1, int y)
{
    for (int x = x0; x <= x1; x += 4)
        if (InkNear(image, x, y))
            return true;
    return false;
}

// The first and one past the last row of the first band of ink from y down,
// between the margins; {-1, -1} when there is none.
std::pair<int, int> InkBand(const QImage& image, int y)
{
    const auto inked = [&image](int row) {
        for (int x = kResolution; x < image.width() - kResolution; ++x)
            if (qGray(image.pixel(x, row)) < 128)
                return true;
        return false;
    };
    for (; y < image.height() && !inked(y); ++y) {
    }
    if (y >= image.height())
        return {-1, -1};
    int end = y;
    while (end < image.height() && inked(end))
        ++end;
    return {y, end};
}

class PrintingTest : public ShellTest {
protected:
    CVellumoxDoc* OpenWide()
    {
        const QString file = ShellTempPath("wide.vrk");
        return WriteWideDocument(file) ? Open(file) : nullptr;
    }
};

// What a program reading the PDF gets: its text.
QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start("pdftotext", {pdf, "-"});
    return process.waitForFinished() ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

bool Yellow(QRgb c)
{
    return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) < 40;
}

QRect YellowBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Yellow(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 64 && std::abs(qGreen(a) - qGreen(b)) < 64 &&
           std::abs(qBlue(a) - qBlue(b)) < 64;
}

// The inked pixels of a (not white) with no pixel of about their colour in b
// within a pixel; b is shifted by offset.
int Unmatched(const QImage& a, const QImage& b, QPoint offset, int* inked)
{
    int unmatched = 0;
    *inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb c = a.pixel(x, y);
            if ((c & 0xFFFFFF) == 0xFFFFFF)
                continue;
            ++*inked;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const QPoint p = QPoint(x + dx, y + dy) + offset;
                    found = b.rect().contains(p) && Near(b.pixel(p), c);
                }
            unmatched += !found;
        }
    return unmatched;
}

TEST_F(PrintingTest, AWideSketchPrintsOnTwoPagesWithEachEndWhereTheLayoutPutsIt)
{
    CVellumoxDoc* doc = OpenWide();
    ASSERT_NE(doc, nullptr);
    Sketch* sketch = doc->CurrentPage();
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = ShellTempPath("wide.pdf");
    PdfPrinter(&printer, pdf, QPageSize(QPageSize::A4));
    PrintSettings settings{};
    ASSERT_TRUE(PrintSketch(sketch, &printer, &settings));
    EXPECT_EQ(PrintPageCount(sketch, settings), 2);

    const std::vector<QImage> pages = PdfPages(pdf, "print_wide");
    ASSERT_EQ(pages.size(), 2u);
    const QPoint left = OnPage(sketch, settings, 1, kWideLeftEnd);
    const QPoint right = OnPage(sketch, settings, 2, kWideRightEnd);
    // Page 2 starts a page less one margin to the right of page 1.
    EXPECT_EQ(OnPage(sketch, settings, 1, kWideRightEnd).x() - right.x(),
              std::lround((settings.pageWidth - settings.margin) * kResolution / 96.0));
    EXPECT_TRUE(InkNear(pages[0], left.x(), left.y()));
    EXPECT_TRUE(InkNear(pages[1], right.x(), right.y()));
    // The segment crosses both pages at its height; above it the paper is blank.
    EXPECT_TRUE(InkAlong(pages[0], pages[0].width() / 2, pages[0].width() / 2 + 40, left.y()));
    EXPECT_TRUE(InkAlong(pages[1], right.x() / 2, right.x() / 2 + 40, right.y()));
    EXPECT_FALSE(InkNear(pages[0], left.x(), left.y() + 60));
    EXPECT_FALSE(InkNear(pages[1], right.x(), right.y() + 60));
    // Beyond the right end page 2 is blank.
    EXPECT_FALSE(InkNear(pages[1], right.x() + 40, right.y()));
}

// A page with measurements, a caption and a circle's interior, printed with
// File > Print at 300 dpi, goes onto the PDF as text and shapes: a program
// reads the caption's words from it, the page holds no image, its edges stay
// a device pixel sharp at 150 and at 600 dpi, the file is a small part of the
// same page put on as one image (as pages were printed before), and at 300
// dpi it looks as the preview shows the page.
TEST_F(PrintingTest, APageGoesOntoThePaperAsTextAndShapes)
{
    const QString file = ShellTempPath("measured-circle.vrk");
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(QDir(PLANIMOND_EXAMPLES_SOURCE).filePath("measured-circle.vrk"), file));
    CVellumoxDoc* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    SketchObject* caption = ShellMakeCaption(doc, "<T'Printed as words'>");
    ASSERT_NE(caption, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        ObjRecomputeAndRedraw(caption);
    }
    QPrinter& printer = PrintPrinter();
    PdfPrinter(&printer, ShellTempPath("earlier.pdf"), QPageSize(QPageSize::A4));
    printer.setResolution(300);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    QAction* print = CommandItem(CMD_PRINT);
    ASSERT_NE(print, nullptr);
    print->trigger();
    const QString pdf = ShellTempPath("measured-circle.pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));

    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Printed as words")) << text.toStdString();
    EXPECT_TRUE(text.contains("Circumference")) << text.toStdString();
    EXPECT_EQ(PdfImageCount(pdf), 0);

    // The page as one image in a PDF of its own.
    const PrintSettings& settings = View(doc)->m_printSettings;
    const QImage preview = PrintRenderPage(doc->CurrentPage(), settings, 1);
    ASSERT_FALSE(preview.isNull());
    preview.save("screens/print_shapes_preview.png");
    const QPoint corner = printer.pageLayout().paintRectPixels(300).topLeft();
    QPrinter asImage(QPrinter::HighResolution);
    asImage.setOutputFormat(QPrinter::PdfFormat);
    asImage.setOutputFileName(ShellTempPath("as_image.pdf"));
    asImage.setResolution(300);
    asImage.setPageLayout(printer.pageLayout());
    {
        QPainter painter(&asImage);
        painter.drawImage(0, 0, preview);
    }
    const qint64 size = QFileInfo(pdf).size();
    const qint64 imageSize = QFileInfo(ShellTempPath("as_image.pdf")).size();
    RecordProperty("pdf_bytes", static_cast<int>(size));
    RecordProperty("as_image_pdf_bytes", static_cast<int>(imageSize));
    EXPECT_LT(size * 8, imageSize) << size << " bytes against " << imageSize;

    // At 300 dpi it is the preview's page, edges within a pixel.
    const QImage page = PdfArea(pdf, 300, {}, "print_shapes-300");
    int inked = 0;
    const int unmatched = Unmatched(preview, page, corner, &inked);
    EXPECT_GT(inked, 20000);
    EXPECT_LT(unmatched, inked / 100);

    // The interior's box scales with the resolution, and at both its edge
    // goes from paper through its thin outline to its colour within a few
    // device pixels (the page's 300 dpi pixels enlarged take more at 600).
    const QImage coarse = PdfArea(pdf, 150, {}, "print_shapes-150");
    const QRect low = YellowBox(coarse);
    ASSERT_GT(low.width(), 100);
    const QRect area(low.topLeft() * 4 - QPoint(40, 40), low.size() * 4 + QSize(80, 80));
    const QImage fine = PdfArea(pdf, 600, area, "print_shapes-600");
    const QRect high = YellowBox(fine).translated(area.topLeft());
    EXPECT_NEAR(high.left(), low.left() * 4, 6);
    EXPECT_NEAR(high.width(), low.width() * 4, 8);
    for (const auto& [image, reach] : {std::pair{fine, 4}, std::pair{coarse, 2}}) {
        const QRect box = YellowBox(image);
        const int y = box.center().y();
        int x = 0;
        while (qGray(image.pixel(x, y)) > 250)
            ++x;
        int inside = x;
        while (!Yellow(image.pixel(inside, y)))
            ++inside;
        EXPECT_LE(inside - x, reach) << "the edge at " << image.width() << " pixels wide";
    }
    PdfPrinter(&printer, ShellTempPath("setup.pdf"), QPageSize(QPageSize::A4));
}

TEST_F(PrintingTest, ThePageRangeAndTheSketchsScaleDecideWhatIsPrinted)
{
    CVellumoxDoc* doc = OpenWide();
    ASSERT_NE(doc, nullptr);
    Sketch* sketch = doc->CurrentPage();
    const struct {
        double scale;
        int32_t fit;
        int from, to;
        size_t pages;
    } cases[] = {
        {100, 0, 0, 0, 2},
        {100, 0, 2, 2, 1},   // the second page alone
        {100, 0, 2, 9, 1},   // a range past the end stops at the last page
        {50, 0, 0, 0, 1},    // half size fits one page
        {400, 1, 0, 0, 1},   // fitted to the page whatever the scale
        {300, 0, 0, 0, 5},   // five across, one down
    };
    for (const auto& c : cases) {
        sketch->printSettings.scale = c.scale;
        sketch->printSettings.fitToPage = c.fit;
        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = ShellTempPath("range.pdf");
        PdfPrinter(&printer, pdf, QPageSize(QPageSize::A4));
        if (c.from) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(c.from, c.to);
        }
        PrintSettings settings{};
        ASSERT_TRUE(PrintSketch(sketch, &printer, &settings));
        EXPECT_EQ(PdfPages(pdf, "print_range").size(), c.pages) << "scale " << c.scale << " from " << c.from;
    }
    PrintSettingsInit(&sketch->printSettings);
}

// File > Print asks the print dialog, which proposes the document's name with
// ".pdf" in the document's folder (not the file of an earlier job), and
// prints there.
TEST_F(PrintingTest, ThePrintCommandAsksThePrintDialogThenPrints)
{
    CVellumoxDoc* doc = OpenWide();
    ASSERT_NE(doc, nullptr);
    PdfPrinter(&PrintPrinter(), ShellTempPath("earlier.pdf"), QPageSize(QPageSize::A4));
    QString proposed;
    QTimer::singleShot(0, [&proposed] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        proposed = PdfFileField(dialog);
        SaveScreen(dialog, "print_dialog");
        dialog->accept();
    });
    QAction* print = CommandItem(CMD_PRINT);
    ASSERT_NE(print, nullptr);
    print->trigger();
    EXPECT_EQ(proposed, ShellTempPath("wide.pdf"));
    EXPECT_EQ(PdfPages(ShellTempPath("wide.pdf"), "print_command").size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(ShellTempPath("earlier.pdf")));
    EXPECT_TRUE(ShellBoxes().empty());
}

// An untitled document proposes its title in the home folder.
TEST_F(PrintingTest, AnUntitledDocumentProposesItsTitleInTheHomeFolder)
{
    CVellumoxDoc* doc = frame->OnFileNew();
    ASSERT_NE(doc, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        BuilderPoint(100, 100);
    }
    QString proposed;
    QTimer::singleShot(0, [&proposed] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        proposed = PdfFileField(dialog);
        dialog->reject();
    });
    QAction* print = CommandItem(CMD_PRINT);
    ASSERT_NE(print, nullptr);
    print->trigger();
    EXPECT_EQ(proposed, QDir::home().filePath(doc->GetTitle() + ".pdf"));
    EXPECT_TRUE(doc->GetTitle().startsWith("Untitled")) << doc->GetTitle().toStdString();
}

TEST_F(PrintingTest, PageSetupChoosesThePaperOfTheNextJob)
{
    CVellumoxDoc* doc = OpenWide();
    ASSERT_NE(doc, nullptr);
    PdfPrinter(&PrintPrinter(), ShellTempPath("setup.pdf"), QPageSize(QPageSize::A4));
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        asked = true;
        SaveScreen(dialog, "page_setup_dialog");
        // What the dialog sets, as a user's choice of A3 landscape would.
        PrintPrinter().setPageSize(QPageSize(QPageSize::A3));
        PrintPrinter().setPageOrientation(QPageLayout::Landscape);
        dialog->reject();
    });
    ASSERT_TRUE(MenuRunCommand(CMD_PAGE_SETUP));
    EXPECT_TRUE(asked);
    // Landscape A3 holds the whole width on one page.
    PrintSettings settings{};
    ASSERT_TRUE(PrintSketch(doc->CurrentPage(), &PrintPrinter(), &settings));
    EXPECT_EQ(PrintPageCount(doc->CurrentPage(), settings), 1);
    PdfPrinter(&PrintPrinter(), ShellTempPath("setup.pdf"), QPageSize(QPageSize::A4));
}

TEST_F(PrintingTest, NothingToPrintIsSaidAndPrintsNothing)
{
    CVellumoxDoc* doc = frame->OnFileNew();
    ASSERT_NE(doc, nullptr);
    CVRKView* view = View(doc);
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(&printer, ShellTempPath("empty.pdf"), QPageSize(QPageSize::A4));
    EXPECT_FALSE(PrintSketch(doc->CurrentPage(), &printer, &view->m_printSettings));
    EXPECT_FALSE(QFileInfo::exists(ShellTempPath("empty.pdf")));
    frame->OnFilePrint();
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].text, "This sketch contains no printable objects.");
    ShellBoxesClear();
    frame->OnFilePrintPreview();
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Printing Problem");
}

// A tool of two points and a chain of 30 segments and their midpoints: 60
// steps, shown in the script view.
class ScriptPrintTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
        Sketch* page = doc->CurrentPage();
        SketchScope scope(page);
        SketchObject* a = BuilderPoint(10, 10);
        SketchObject* b = BuilderPoint(300, 200);
        std::vector<ToolObjectRow> rows = {{a, a->kind, kToolRoleGiven, 0, 0}, {b, b->kind, kToolRoleGiven, 0, 0}};
        for (int i = 0; i < kSteps / 2; ++i) {
            SketchObject* s = BuilderMake(kBuilderRowSegment, {a, b});
            b = BuilderMake(kBuilderRowMidpoint, {s});
            rows.push_back({s, s->kind, kToolRoleResult, 0, 0});
            rows.push_back({b, b->kind, kToolRoleResult, 0, 0});
        }
        ASSERT_EQ(ToolMakeFromObjects(rows.data(), false, 2, static_cast<int32_t>(rows.size()), "Chain", &tool),
                  kStatusOk);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            DeleteObject(it->object, true, true);
        ScriptSetTool(tool, nullptr);
    }
    void TearDown() override
    {
        ScriptSetTool(nullptr, nullptr);
        SkFree(tool);
        ShellTest::TearDown();
    }
    // Every row from 1 to the last printed once, in order, on the pages given.
    static void ExpectEveryRowOnce(const std::vector<ScriptPageRows>& pages, int32_t lastRow)
    {
        int32_t next = 1;
        for (const ScriptPageRows& page : pages) {
            EXPECT_EQ(page.first, next);
            EXPECT_GT(page.end, page.first) << "a page without rows";
            next = page.end;
        }
        EXPECT_EQ(next, lastRow + 1);
    }

    static constexpr int kSteps = 60;
    CVellumoxDoc* doc = nullptr;
    Sketch* tool = nullptr;
};

TEST_F(ScriptPrintTest, SixtyStepsFillThePagesTheirRowsNeedEachRowOnce)
{
    ScriptPrintJob job = ScriptPrintJobOfShownTool();
    // The givens' header, two givens, a blank row, the steps' header and the steps.
    ASSERT_EQ(job.lastRow, 2 + 3 + kSteps);
    EXPECT_EQ(job.title, "Chain Tool");
    job.comment = "Halves the segment again and again, toward the first point.";
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = ShellTempPath("script.pdf");
    PdfPrinter(&printer, pdf, QPageSize(QPageSize::A4));
    std::vector<ScriptPageRows> pages;
    ASSERT_TRUE(ScriptPrint(job, &printer, &pages));
    EXPECT_GT(pages.size(), 1u);
    ExpectEveryRowOnce(pages, job.lastRow);
    const std::vector<QImage> pictures = PdfPages(pdf, "script_print");
    ASSERT_EQ(pictures.size(), pages.size());
    // Ink between the margins only: one inch is blank at every edge.
    for (const QImage& picture : pictures) {
        EXPECT_FALSE(InkNear(picture, kResolution / 2, picture.height() / 2));
        EXPECT_FALSE(InkNear(picture, picture.width() / 2, picture.height() - kResolution / 2));
    }
    EXPECT_TRUE(InkNear(pictures[0], kResolution + 4, kResolution + 8) || InkNear(pictures[0], kResolution + 12, kResolution + 8))
        << "no title at the top margin";
    // The title, the comment and the rows go as text.
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Chain Tool")) << text.toStdString();
    EXPECT_TRUE(text.contains("toward the first point")) << text.toStdString();
    EXPECT_EQ(PdfImageCount(pdf), 0);
}

TEST_F(ScriptPrintTest, LaterPagesHaveASmallerTitleAndNoComment)
{
    ScriptPrintJob job = ScriptPrintJobOfShownTool();
    job.comment = "Halves the segment.";
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = ShellTempPath("script_pages.pdf");
    PdfPrinter(&printer, pdf, QPageSize(QPageSize::A4));
    ASSERT_TRUE(ScriptPrint(job, &printer, nullptr));
    const std::vector<QImage> pages = PdfPages(pdf, "script_print_pages");
    ASSERT_GE(pages.size(), 2u);
    const auto title1 = InkBand(pages[0], kResolution);
    const auto title2 = InkBand(pages[1], kResolution);
    ASSERT_GE(title1.first, kResolution);
    ASSERT_GE(title2.first, kResolution);
    EXPECT_LT(title2.second - title2.first, title1.second - title1.first) << "10 points after 14";
    // On page 1 the comment follows the title 10 points down; on page 2 the
    // rows follow it 12 points down.
    const auto comment = InkBand(pages[0], title1.second);
    const auto rows2 = InkBand(pages[1], title2.second);
    EXPECT_GE(comment.first - title1.second, kResolution * 10 / 72);
    EXPECT_GE(rows2.first - title2.second, kResolution * 12 / 72);

    // Without a title the comment starts 10 points below the top margin (its
    // ink a little lower, below the line's ascent gap).
    job.title.clear();
    ASSERT_TRUE(ScriptPrint(job, &printer, nullptr));
    const auto untitled = InkBand(PdfPages(pdf, "script_print_untitled")[0], kResolution);
    EXPECT_GE(untitled.first, kResolution + kResolution * 10 / 72);
    EXPECT_LE(untitled.first, kResolution + kResolution * 10 / 72 + 10);
}

TEST_F(ScriptPrintTest, ARowTallerThanThePageBodyGetsAPageOfItsOwnAndTheJobEnds)
{
    ScriptPrintJob job = ScriptPrintJobOfShownTool();
    job.title.clear();
    // Two inches of margins leave a tenth of an inch of body: no row fits.
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = ShellTempPath("script_small.pdf");
    PdfPrinter(&printer, pdf, QPageSize(QSizeF(3, 2.1), QPageSize::Inch, "tiny"));
    std::vector<ScriptPageRows> pages;
    ASSERT_TRUE(ScriptPrint(job, &printer, &pages));
    ExpectEveryRowOnce(pages, job.lastRow);
    EXPECT_EQ(pages.size(), static_cast<size_t>(job.lastRow));
    EXPECT_EQ(PdfPages(pdf, "script_print_small").size(), pages.size());
}

// The Script View bar's context menu on a step: its Print asks the print
// dialog, then prints the shown tool's script as the job of that tool would.
TEST_F(ScriptPrintTest, TheScriptViewsPrintItemPrintsTheShownToolsScript)
{
    CScriptViewBar* bar = frame->m_scriptViewBar;
    ASSERT_NE(bar, nullptr);
    const QString pdf = ShellTempPath("script_menu.pdf");
    PdfPrinter(&PrintPrinter(), pdf, QPageSize(QPageSize::A4));
    QString dialogTitle;
    QString proposed;
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions())
            if (item->text() == "&Print...")
                menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The dialog comes up once the menu has gone.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll, &dialogTitle, &proposed] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        dialogTitle = dialog->windowTitle();
        proposed = PdfFileField(dialog);
        dialog->accept();
    });
    poll.start(10);
    bar->RunRowMenu(6, bar->m_list->mapToGlobal(QPoint(10, 10)));  // a step
    EXPECT_FALSE(dialogTitle.isEmpty()) << "no print dialog";
    // The file is named after the tool, in the front document's folder.
    EXPECT_EQ(proposed, ShellTempPath("Chain Tool.pdf"));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    const std::vector<QImage> printed = PdfPages(proposed, "script_menu_print");

    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(&printer, ShellTempPath("script_direct.pdf"), QPageSize(QPageSize::A4));
    std::vector<ScriptPageRows> pages;
    ASSERT_TRUE(ScriptPrint(ScriptPrintJobOfShownTool(), &printer, &pages));
    ExpectEveryRowOnce(pages, 2 + 3 + kSteps);
    ASSERT_EQ(printed.size(), pages.size());
    EXPECT_GT(printed.size(), 1u);
    const auto title = InkBand(printed[0], kResolution);
    EXPECT_GE(title.first, kResolution) << "the title at the top margin";
    EXPECT_LT(title.first, kResolution + kResolution / 4);
    PdfPrinter(&PrintPrinter(), ShellTempPath("script_menu.pdf"), QPageSize(QPageSize::A4));
}

// Its Page Setup opens the page set-up of the printer every job uses.
TEST_F(ScriptPrintTest, TheScriptViewsPageSetupItemOpensThePageSetUp)
{
    CScriptViewBar* bar = frame->m_scriptViewBar;
    ASSERT_NE(bar, nullptr);
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions())
            if (item->text() == "Page &Setup...")
                menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll, &asked] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        asked = !qobject_cast<QPrintDialog*>(dialog);
        dialog->reject();
    });
    poll.start(10);
    bar->RunRowMenu(2, bar->m_list->mapToGlobal(QPoint(10, 10)));  // a given
    EXPECT_TRUE(asked) << "no page set-up";
}

}  // namespace
