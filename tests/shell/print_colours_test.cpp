// What a print, its preview and a copied picture show of a sketch on a
// coloured page: the interiors in the colour the view shows them (not mixed
// with the page's colour), and the marks a traced point left behind as it was
// dragged. Each picture is kept in screens/ for a person to look at.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/model/selection.h"
#include "platform/colors.h"
#include "platform/qt/clipboard.h"
#include "print_fixture.h"
#include "shell/print_preview.h"
#include "shell/printing.h"
#include "shell_fixture.h"

namespace {

QRgb ToRgb(ColorRef c)
{
    return qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

bool Close(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
           std::abs(qBlue(a) - qBlue(b)) <= 24;
}

int CountClose(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += Close(image.pixel(x, y), colour);
    return count;
}

// Much of the picture has the interior's colour and almost none of it the
// colour the interior would take mixed with the page.
void ExpectInteriorColour(const QImage& image, QRgb interior, QRgb mixed, int least, const char* what)
{
    const int shown = CountClose(image, interior);
    EXPECT_GT(shown, least) << what;
    EXPECT_LT(CountClose(image, mixed), shown / 100 + 1) << what;
}

// Something other than the page's colour within reach of (x, y).
bool MarkNear(const QImage& image, QPoint at, QRgb page, int reach)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && !Close(image.pixel(p), page))
                return true;
        }
    return false;
}

class PrintedColours : public ShellTest {
protected:
    void TearDown() override
    {
        delete Preview();
        PdfPrinter(&PrintPrinter(), ShellTempPath("setup.pdf"), QPageSize(QPageSize::A4));
        ShellTest::TearDown();
    }
    // The example of a measured circle, its yellow interior on a page of the
    // colour, in a view that shows all of it.
    CVellumoxDoc* OpenCircle(ColorRef background, const char* name)
    {
        const QString file = ShellTempPath((std::string("circle-") + name + ".vrk").c_str());
        QFile::remove(file);
        if (!QFile::copy(QDir(PLANIMOND_EXAMPLES_SOURCE).filePath("measured-circle.vrk"), file))
            return nullptr;
        CVellumoxDoc* doc = Open(file);
        if (!doc)
            return nullptr;
        doc->CurrentPage()->prefs.colors[7] = static_cast<int32_t>(background);
        View(doc)->resize(900, 700);
        return doc;
    }
    static std::vector<SketchObject*> OfClass(CVellumoxDoc* doc, int32_t objClass)
    {
        std::vector<SketchObject*> found;
        for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            if (o->objClass == objClass)
                found.push_back(o);
        return found;
    }
    // Display > Trace for the object alone.
    bool TraceWithTheMenu(CVellumoxDoc* doc, SketchObject* object)
    {
        {
            SketchScope scope(doc->CurrentPage());
            SelClear();
            SelAdd(object);
        }
        frame->UpdateCommandStates();
        QAction* trace = CommandItem(CMD_TRACE);
        if (!trace)
            return false;
        trace->trigger();
        return object->traced != 0;
    }
    // The view's client pixel of a sketch point.
    static QPoint ClientPixel(const CVRKView* view, RealPoint p)
    {
        return {static_cast<int>(p.x) - view->m_port.scrollX, static_cast<int>(p.y) - view->m_port.scrollY};
    }
    // A drag in the view in steps, each left a few frames to be drawn in.
    static void DragWithFrames(CVRKView* view, RealPoint from, RealPoint to, int steps)
    {
        const QPoint start = ClientPixel(view, from);
        const QPoint end = ClientPixel(view, to);
        Mouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int step = 1; step <= steps; ++step) {
            Mouse(view, QEvent::MouseMove, start + (end - start) * step / steps, Qt::LeftButton);
            QTest::qWait(50);
        }
        Mouse(view, QEvent::MouseButtonRelease, end, Qt::NoButton);
    }
    static QImage Screen(CVellumoxDoc* doc, const std::string& name)
    {
        QApplication::processEvents();
        const QImage image = View(doc)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath("screens");
        image.save(QString::fromStdString("screens/" + name + ".png"));
        return image;
    }
    // File > Print into the PDF the dialog proposes, page 1 as a picture.
    QImage PrintWithTheMenu(CVellumoxDoc* doc, const std::string& name)
    {
        PdfPrinter(&PrintPrinter(), ShellTempPath("earlier.pdf"), QPageSize(QPageSize::A4));
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        QAction* print = CommandItem(CMD_PRINT);
        if (!print)
            return {};
        print->trigger();
        const QFileInfo document(doc->GetPathName());
        pdf = document.absoluteDir().filePath(document.completeBaseName() + ".pdf");
        return PdfArea(pdf, kPdfResolution, {}, QString::fromStdString(name));
    }
    // Edit > Copy of the objects, the picture as another program reads it.
    QImage CopyWithTheMenu(CVellumoxDoc* doc, std::initializer_list<SketchObject*> objects, const std::string& name)
    {
        {
            SketchScope scope(doc->CurrentPage());
            SelClear();
            for (SketchObject* o : objects)
                SelAdd(o);
        }
        frame->UpdateCommandStates();
        QAction* copy = CommandItem(CMD_COPY);
        if (!copy || !copy->isEnabled())
            return {};
        copy->trigger();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        const QImage png = QImage::fromData(data->data(kMimePng), "PNG").convertToFormat(QImage::Format_RGB32);
        png.save(QString::fromStdString("screens/" + name + ".png"));
        return png;
    }
    static CVrkPreview* Preview()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* preview = dynamic_cast<CVrkPreview*>(widget); preview && preview->isVisible())
                return preview;
        return nullptr;
    }
    QImage PreviewWithTheMenu(const std::string& name)
    {
        QAction* item = CommandItem(CMD_PRINT_PREVIEW);
        if (!item)
            return {};
        item->trigger();
        CVrkPreview* preview = Preview();
        if (!preview || !QTest::qWaitForWindowExposed(preview))
            return {};
        const QImage image = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QString::fromStdString("screens/" + name + ".png"));
        delete preview;
        return image;
    }

    QString pdf;
};

// A yellow interior on a light and on a dark page: the view shows it yellow,
// and so do the printed page (where it goes as a shape, not an image), the
// preview and the copied picture, each on the page's colour; copying only
// the centre point within it leaves no footprint of the interior behind; and
// traces beneath the interior leave it as it is, on paper as in the view.
TEST_F(PrintedColours, InteriorsKeepTheViewsColourOnAColouredPage)
{
    const struct {
        ColorRef page;
        const char* name;
    } cases[] = {{ColorRgb(170, 210, 250), "light"}, {ColorRgb(20, 30, 100), "dark"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVellumoxDoc* doc = OpenCircle(c.page, c.name);
        ASSERT_NE(doc, nullptr);
        const std::vector<SketchObject*> interiors = OfClass(doc, kClassCircleInterior);
        const std::vector<SketchObject*> points = OfClass(doc, kClassPoint);
        ASSERT_EQ(interiors.size(), 1u);
        ASSERT_EQ(points.size(), 2u);  // the centre, then the point on the circle
        SketchObject* interior = interiors[0];
        const ColorRef colour = static_cast<ColorRef>(interior->color) & 0xFFFFFF;
        const bool dark = ColorIsDark(c.page);
        const QRgb yellow = ToRgb(colour);
        const QRgb mixed = dark ? (yellow | ToRgb(c.page)) : (yellow & ToRgb(c.page));
        ASSERT_FALSE(Close(yellow, mixed));
        const std::string name = std::string("print_colours_") + c.name;

        // Below the centre, clear of the centre point and its label.
        const IntRect box = interior->bounds;
        const RealPoint inside = {(box.left + box.right) / 2.0, box.top + (box.bottom - box.top) * 0.75};
        const QImage screen = Screen(doc, name + "_screen");
        ASSERT_EQ(screen.pixel(ClientPixel(View(doc), inside)) & 0xFFFFFF, yellow & 0xFFFFFF);
        const int area = (box.right - box.left) * (box.bottom - box.top) / 2;

        const QImage page = PrintWithTheMenu(doc, name + "_pdf");
        ASSERT_FALSE(page.isNull());
        const QPoint at = OnPage(doc->CurrentPage(), View(doc)->m_printSettings, 1, inside);
        EXPECT_TRUE(Close(page.pixel(at), yellow)) << std::hex << page.pixel(at);
        EXPECT_TRUE(Close(page.pixel(4, 4), ToRgb(c.page))) << std::hex << page.pixel(4, 4);
        ExpectInteriorColour(page, yellow, mixed, area * 2, "printed");
        EXPECT_EQ(PdfImageCount(pdf), 0);

        ExpectInteriorColour(PreviewWithTheMenu(name + "_preview"), yellow, mixed, area / 8, "preview");

        const QImage picture = CopyWithTheMenu(doc, {interior}, name + "_copy");
        ASSERT_FALSE(picture.isNull());
        ExpectInteriorColour(picture, yellow, mixed, area, "copied");
        EXPECT_TRUE(Close(picture.pixel(0, 0), ToRgb(c.page))) << std::hex << picture.pixel(0, 0);

        // The centre point's picture lies within the interior, which is not in it.
        const QImage point = CopyWithTheMenu(doc, {points[0]}, name + "_copy_point");
        ASSERT_FALSE(point.isNull());
        for (const QPoint corner : {QPoint(0, 0), QPoint(point.width() - 1, point.height() - 1)})
            EXPECT_TRUE(Close(point.pixel(corner), ToRgb(c.page))) << std::hex << point.pixel(corner);

        // The point on the circle, traced and dragged out, leaves marks in the
        // view; printed, they lie beneath the larger interior, which keeps its
        // colour over them as it does in the view.
        ASSERT_TRUE(TraceWithTheMenu(doc, points[1]));
        RealPoint rim{};
        {
            SketchScope scope(doc->CurrentPage());
            rim = PointPosition(points[1]);
        }
        DragWithFrames(View(doc), rim, {rim.x + 40, rim.y}, 4);
        ASSERT_FALSE(RectIsEmpty(doc->CurrentPage()->traceRect));
        const QImage traced = Screen(doc, name + "_traced_screen");
        ASSERT_EQ(traced.pixel(ClientPixel(View(doc), inside)) & 0xFFFFFF, yellow & 0xFFFFFF);
        const QImage tracedPage = PrintWithTheMenu(doc, name + "_traced_pdf");
        ASSERT_FALSE(tracedPage.isNull());
        const QPoint still = OnPage(doc->CurrentPage(), View(doc)->m_printSettings, 1, inside);
        EXPECT_TRUE(Close(tracedPage.pixel(still), yellow)) << std::hex << tracedPage.pixel(still);
        ExpectInteriorColour(tracedPage, yellow, mixed, area * 2, "printed over traces");
    }
}

// A traced point dragged in the view leaves its marks behind; printed, and
// copied with the segment it ends, they are on the paper and in the picture
// where the view shows them.
TEST_F(PrintedColours, ATracedPointsMarksArePrintedAndCopied)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    SketchObject* segment = Object(doc, 2);
    ASSERT_TRUE(TraceWithTheMenu(doc, Object(doc, 0)));
    // From (40, 50) down through (40, 90) to (40, 130).
    DragWithFrames(View(doc), {40, 50}, {40, 130}, 4);
    ASSERT_EQ(PositionOf(doc, 0).y, 130);
    const RealPoint passed = {40, 90};
    const QImage screen = Screen(doc, "print_traces_screen");
    const QRgb white = qRgb(255, 255, 255);
    ASSERT_TRUE(MarkNear(screen, ClientPixel(View(doc), passed), white, 2));

    const QImage page = PrintWithTheMenu(doc, "print_traces_pdf");
    ASSERT_FALSE(page.isNull());
    const QPoint at = OnPage(doc->CurrentPage(), View(doc)->m_printSettings, 1, passed);
    EXPECT_TRUE(MarkNear(page, at, white, 3));
    EXPECT_FALSE(MarkNear(page, at + QPoint(60, 0), white, 3));

    // The picture reaches 10 pixels beyond the segment's box to the right and
    // below, and to the left over the traces.
    const QImage picture = CopyWithTheMenu(doc, {segment}, "print_traces_copy");
    ASSERT_FALSE(picture.isNull());
    const IntRect box = segment->bounds;
    const QPoint corner(box.right + 10 - picture.width(), box.bottom + 10 - picture.height());
    EXPECT_TRUE(MarkNear(picture, QPoint(40, 90) - corner, white, 2));
    EXPECT_FALSE(MarkNear(picture, QPoint(60, 90) - corner, white, 2));  // beside the marks
}

}  // namespace
