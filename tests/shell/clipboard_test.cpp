// Copy's clipboard in the running program: the selected segment of an open
// document goes to the clipboard as the script block and as a picture drawn
// in the document's own colours, which another program reads back as PNG,
// and as SVG of the drawing's own paths and text; text goes only from an
// edited caption.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cstring>

#include "core/base/memory.h"
#include "core/model/clipboard_platform.h"
#include "caption_fixture.h"
#include "core/model/selection.h"
#include "core/model/walk.h"
#include "core/text/layout_editor.h"
#include "core/text/text_edit.h"
#include "platform/qt/clipboard.h"
#include "shell_fixture.h"

namespace {

class ShellClipboard : public ShellTest {};

TEST_F(ShellClipboard, TheSelectedSegmentIsPicturedInItsColour)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    SketchScope scope(doc->CurrentPage());
    SketchObject* segment = Object(doc, 2);
    SelClear();
    SelAdd(segment);
    IntRect rect = {30, 40, 170, 60};
    const uint8_t header[8] = {30, 0, 40, 0, 170, 0, 60, 0};
    auto* body = static_cast<uint8_t*>(MemAlloc(3, 0));
    std::memcpy(body, "abc", 3);
    PutClipboard(true, &rect, nullptr, nullptr, 0, nullptr, 0, body, 3, header, 8);

    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(kMimeScript));
    EXPECT_EQ(data->data(kMimeScript).size(), 4 + 8 + 3);
    ASSERT_TRUE(data->hasFormat(kMimeSvg));
    const QImage png = QImage::fromData(data->data(kMimePng), "PNG");
    ASSERT_EQ(png.size(), QSize(140, 20));
    QDir().mkpath("screens");
    png.save("screens/clipboard_segment.png");
    // The segment from (40, 50) to (160, 50) (dotted, as the document has it)
    // runs along row 10 of the picture; its ends are points, which are left
    // out, as they are not selected.
    int onRow = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb pixel = Pixel(png, x, y);
            if (pixel == 0xFFFFFFu)
                continue;
            EXPECT_EQ(pixel, kSegment) << x << "," << y;
            EXPECT_EQ(y, 10) << x;
            EXPECT_TRUE(x >= 10 && x < 130) << x;
            ++onRow;
        }
    EXPECT_GT(onRow, 50);
}

// Edit > Copy of a caption and the segment: the SVG beside the PNG parses, its
// segment is a path and its caption is text with the caption's words, it
// embeds no image, and drawn it looks as the PNG does.
TEST_F(ShellClipboard, CopyPutsTheDrawingAsSvgPathsAndText)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    SketchObject* caption = ShellMakeCaption(doc, "<T'Copied as words'>");
    ASSERT_NE(caption, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        ObjRecomputeAndRedraw(caption);
        SelClear();
        SelAdd(caption);
        SelAdd(Object(doc, 2));
    }
    frame->UpdateCommandStates();
    QAction* copy = CommandItem(CMD_COPY);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();

    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(kMimeSvg));
    const QByteArray svg = data->data(kMimeSvg);
    QXmlStreamReader xml(svg);
    int paths = 0, images = 0;
    QString words;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        paths += xml.name() == u"path" || xml.name() == u"polyline";
        images += xml.name() == u"image";
        if (xml.name() == u"text")
            words += xml.readElementText() + " ";
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GE(paths, 1);
    EXPECT_EQ(images, 0);
    EXPECT_TRUE(words.contains("Copied as words")) << words.toStdString();

    const QImage png = QImage::fromData(data->data(kMimePng), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(png.isNull());
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    QImage drawn(png.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        renderer.render(&painter);
    }
    QDir().mkpath("screens");
    png.save("screens/clipboard_copy.png");
    drawn.save("screens/clipboard_copy_svg.png");
    // Where the PNG has ink the SVG drawn has ink of about its colour nearby.
    int inked = 0, unmatched = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb c = png.pixel(x, y);
            if ((c & 0xFFFFFF) == 0xFFFFFF)
                continue;
            ++inked;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    const QRgb d = drawn.rect().contains(p) ? drawn.pixel(p) : 0xFFFFFFFF;
                    found = std::abs(qRed(c) - qRed(d)) < 80 && std::abs(qGreen(c) - qGreen(d)) < 80 &&
                            std::abs(qBlue(c) - qBlue(d)) < 80;
                }
            unmatched += !found;
        }
    EXPECT_GT(inked, 100);
    EXPECT_LT(unmatched, inked / 10);
}

// What a copy offers as text: nothing for objects (their picture and the
// private block go), the selected text while a caption is edited, beside the
// editor's own block.
TEST_F(ShellClipboard, CopyOffersTextForTheEditedCaptionsSelectionAlone)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    SketchObject* caption = ShellMakeCaption(doc, "<T'Words to copy'>");
    ASSERT_NE(caption, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        ObjRecomputeAndRedraw(caption);
        SelClear();
        SelAdd(caption);
    }
    frame->UpdateCommandStates();
    QAction* copy = CommandItem(CMD_COPY);
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kMimePng));
    EXPECT_TRUE(data->hasFormat(kMimeScript));
    EXPECT_FALSE(data->hasText());

    {
        SketchScope scope(doc->CurrentPage());
        ASSERT_EQ(TextEditBegin(caption, false), kStatusOk);
        LayEditSelectAll(gTextEditor);
    }
    frame->UpdateCommandStates();
    copy->trigger();
    data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "Words to copy");
    EXPECT_TRUE(data->hasFormat(kMimeMarkup));
    EXPECT_FALSE(data->hasFormat(kMimePng));
    SketchScope scope(doc->CurrentPage());
    LayEditFree(doc->CurrentPage()->textEditor, 1);
}

}  // namespace
