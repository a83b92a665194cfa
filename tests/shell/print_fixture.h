// What the printing and preview tests share: a document whose sketch is two
// pages wide at 100%, PDF printers and what they printed, where the layout
// puts a sketch point on a page, and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QWidget>

#include <cmath>

#include "core/model/preferences.h"
#include "core/model/print_layout.h"
#include "doc_builder.h"
#include "shell_environment.h"

// The resolution the tests' PDF printers print at.
constexpr int kPdfResolution = 144;

inline void PdfPrinter(QPrinter* printer, const QString& file, const QPageSize& size)
{
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setResolution(kPdfResolution);
    printer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

// Part of page 1 at a resolution (all of it for a null area), kept as
// screens/<name>.png.
inline QImage PdfArea(const QString& pdf, int resolution, QRect area, const QString& name)
{
    QDir().mkpath("screens");
    QStringList arguments = {"-r", QString::number(resolution), "-png", "-singlefile", "-f", "1", "-l", "1"};
    if (!area.isNull())
        arguments << "-x" << QString::number(area.x()) << "-y" << QString::number(area.y()) << "-W"
                  << QString::number(area.width()) << "-H" << QString::number(area.height());
    if (QProcess::execute("pdftoppm", arguments << pdf << "screens/" + name) != 0)
        return {};
    return QImage("screens/" + name + ".png").convertToFormat(QImage::Format_RGB32);
}

// The images a program reading the PDF finds in it.
inline int PdfImageCount(const QString& pdf)
{
    QProcess process;
    process.start("pdfimages", {"-list", pdf});
    if (!process.waitForFinished())
        return -1;
    // Two lines of headings, then one line per image.
    return static_cast<int>(process.readAllStandardOutput().trimmed().count('\n')) - 1;
}

// Where a sketch point lands on page `page` of the layout, in device pixels.
inline QPoint OnPage(Sketch* sketch, const PrintSettings& settings, int32_t page, RealPoint point)
{
    SketchScope scope(sketch);
    PrintSketchExtent(settings.largePlotsOff != 0);
    IntRect area;
    PrintPageRect(sketch, settings, &area);
    IntRect rect{};
    EXPECT_TRUE(PrintLayoutPage(area, settings, page, &rect));
    const double scale = settings.resolution * settings.scale / (100.0 * gPreferences.screenResolution);
    return {static_cast<int>(std::lround((point.x - rect.left) * scale)),
            static_cast<int>(std::lround((point.y - rect.top) * scale))};
}

// A point at each end of a segment 1160 pixels long.
constexpr RealPoint kWideLeftEnd = {40, 60};
constexpr RealPoint kWideRightEnd = {1200, 60};

inline bool WriteWideDocument(const QString& path)
{
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return false;
    BuilderPage(document, [](Sketch*) {
        SketchObject* a = BuilderPoint(kWideLeftEnd.x, kWideLeftEnd.y);
        SketchObject* b = BuilderPoint(kWideRightEnd.x, kWideRightEnd.y);
        BuilderMake(kBuilderRowSegment, {a, b});
    });
    const StatusCode status = DocFileSave(QFile::encodeName(path).constData(), document, false);
    FreeDocument(document);
    return status == kStatusOk;
}

inline void SaveScreen(QWidget* widget, const QString& name)
{
    QDir().mkpath("screens");
    widget->grab().save("screens/" + name + ".png");
}
