// The device context on a vector device, drawn onto a plain image at one
// device pixel per context pixel, so that what the device gets can be set
// beside what the image context draws: each kind of call comes out where the
// image context puts it, and the page's own image equals the image context's
// pixel for pixel. Raster modes that mix with the page put on the device only
// the pixels where the mix is not one colour over the paper, as an image; the
// rest goes as shapes. On an SVG generator the shapes are path elements and
// the text is text. Each device picture goes into screens/ as a PNG.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "image_ink.h"
#include "platform/qt/text_draw.h"
#include "platform/qt/vector_dc.h"

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

using Scene = std::function<void(Dc*)>;

QRgb Rgb(ColorRef c)
{
    return qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// What a vector context gave its device, and what it kept as the page.
struct Drawn {
    QImage device;
    QImage page;
    VectorDcImages images;
};

Drawn DrawOnDevice(const Scene& scene, int scale = 1)
{
    Drawn drawn{QImage(kWidth * scale, kHeight * scale, QImage::Format_RGB32), {}, {}};
    drawn.device.fill(Qt::white);
    QPainter painter(&drawn.device);
    painter.scale(scale, scale);
    Dc* dc = VectorDcCreate(&painter, kWidth, kHeight);
    EXPECT_NE(dc, nullptr);
    if (!dc)
        return drawn;
    scene(dc);
    drawn.page = VectorDcImage(dc)->copy();
    drawn.images = VectorDcImageCount(dc);
    VectorDcFree(dc);
    return drawn;
}

QImage DrawOnImage(const Scene& scene)
{
    Dc* dc = WhiteImage(kWidth, kHeight);
    scene(dc);
    QImage image = QtDcImage(dc)->copy();
    QtDcFree(dc);
    return image;
}

void Save(const QImage& image, const std::string& name)
{
    QDir().mkpath("screens");
    image.save(QString::fromStdString("screens/vector_dc_" + name + ".png"));
}

// Pixels of a that are not within one pixel of a pixel of the same colour in b.
int Unmatched(const QImage& a, const QImage& b)
{
    int unmatched = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = b.rect().contains(x + dx, y + dy) && b.pixel(x + dx, y + dy) == a.pixel(x, y);
            unmatched += !found;
        }
    return unmatched;
}

int Inked(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return inked;
}

void WithPen(Dc* dc, DcPen pen, DcBrush brush, const std::function<void()>& draw)
{
    DcScope scope(dc);
    DcSelectPen(dc, pen);
    DcSelectBrush(dc, brush);
    draw();
}

void Lines(Dc* dc)
{
    WithPen(dc, DcSolidPen(0x000000), DcNullBrush(), [dc] {
        DcMoveTo(dc, 10, 10);
        DcLineTo(dc, 150, 10);
        DcMoveTo(dc, 150, 20);
        DcLineTo(dc, 10, 60);  // backward
        DcMoveTo(dc, 20, 110);
        DcLineTo(dc, 20, 30);
    });
    WithPen(dc, DcSolidPen(0x0000C0, 5), DcNullBrush(), [dc] {
        DcMoveTo(dc, 40, 100);
        DcLineTo(dc, 140, 70);
    });
    WithPen(dc, {.style = kPenDot, .width = 0, .color = 0x008000}, DcNullBrush(), [dc] {
        const DcPoint points[] = {{30, 80}, {90, 40}, {150, 110}};
        DcPolyline(dc, points);
    });
}

void Shapes(Dc* dc)
{
    WithPen(dc, DcSolidPen(0x000080), DcSolidBrush(0x80C0FF), [dc] {
        DcRectangle(dc, 5, 5, 60, 40);
        DcEllipse(dc, 70, 5, 150, 55);
        DcPie(dc, {5, 60, 65, 115}, {65, 60}, {5, 88});
        DcChord(dc, {75, 60, 125, 110}, {125, 85}, {75, 85});
        DcArc(dc, {120, 60, 158, 115}, {158, 60}, {120, 115});
    });
    WithPen(dc, {.style = kPenNull, .width = 0, .color = 0}, DcSolidBrush(0x00A000), [dc] {
        const DcPoint points[] = {{20, 50}, {50, 52}, {35, 70}};
        DcPolygon(dc, points);
        DcRectangle(dc, 130, 5, 150, 25);
    });
    DcFillRect(dc, {60, 45, 100, 50}, DcSolidBrush(0xC00000));
}

void Text(Dc* dc)
{
    QFont font("Liberation Sans");
    font.setPixelSize(18);
    DcSetTextColor(dc, 0x202080);
    DcSetBkMode(dc, kBkTransparent);
    TextDrawLine(dc, font, 8, 10, "Area ABC = 3.14");
    DcSetBkMode(dc, kBkOpaque);
    DcSetBkColor(dc, 0xC0FFFF);
    TextDrawLine(dc, font, 8, 60, "Label");
}

// Two interiors whose colours mix where they overlap (AND on white paper),
// as light-background interiors do.
constexpr ColorRef kCyanish = 0xFFFF80;
constexpr ColorRef kYellowish = 0x80FFFF;
constexpr DcRect kFirstInterior = {10, 10, 90, 90};
constexpr DcRect kSecondInterior = {60, 30, 150, 110};

void Interiors(Dc* dc, int32_t rop2)
{
    DcScope scope(dc);
    DcSetRop2(dc, rop2);
    for (const auto& [box, colour] : {std::pair{kFirstInterior, kCyanish}, std::pair{kSecondInterior, kYellowish}}) {
        DcSelectPen(dc, DcSolidPen(colour));
        DcSelectBrush(dc, DcSolidBrush(colour));
        DcEllipse(dc, box.left, box.top, box.right, box.bottom);
    }
}

TEST(VectorDc, EveryCallComesOutWhereTheImageContextPutsIt)
{
    const struct {
        const char* name;
        Scene scene;
    } cases[] = {
        {"lines", Lines},
        {"shapes", Shapes},
        {"text", Text},
        {"interiors", [](Dc* dc) { Interiors(dc, kR2MaskPen); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = DrawOnImage(c.scene);
        const Drawn drawn = DrawOnDevice(c.scene);
        Save(image, std::string(c.name) + "_image");
        Save(drawn.device, c.name);
        EXPECT_EQ(drawn.page, image) << "the page's image is the image context's";
        // Edges may fall a pixel apart; colours and places are the same.
        const int inked = Inked(image);
        ASSERT_GT(inked, 100);
        EXPECT_LT(Unmatched(drawn.device, image), inked / 20);
        EXPECT_LT(Unmatched(image, drawn.device), inked / 20);
    }
}

// Where the two interiors overlap the device gets one image of just the
// overlap's pixels, in the mix the image context gives them; each interior's
// own part is a shape of its colour.
TEST(VectorDc, OverlappingInteriorsPutOnlyTheOverlapAsAnImage)
{
    const Scene scene = [](Dc* dc) { Interiors(dc, kR2MaskPen); };
    const Drawn drawn = DrawOnDevice(scene);
    EXPECT_EQ(drawn.images.count, 1);
    // The overlap's box is 30 by 60 pixels at most; each ellipse's is 80 by
    // 80 and 90 by 80.
    EXPECT_LE(drawn.images.pixels, 31 * 61);
    EXPECT_GT(drawn.images.pixels, 10 * 20);
    const QRgb mixed = Rgb(kCyanish & kYellowish);
    EXPECT_EQ(drawn.device.pixel(75, 55), mixed);
    EXPECT_EQ(drawn.device.pixel(30, 50), Rgb(kCyanish));
    EXPECT_EQ(drawn.device.pixel(120, 80), Rgb(kYellowish));

    // Apart, each is a shape alone.
    const Drawn apart = DrawOnDevice([](Dc* dc) {
        DcSetRop2(dc, kR2MaskPen);
        DcSelectBrush(dc, DcSolidBrush(kCyanish));
        DcEllipse(dc, 10, 10, 60, 60);
        DcSelectBrush(dc, DcSolidBrush(kYellowish));
        DcEllipse(dc, 90, 40, 150, 110);
    });
    EXPECT_EQ(apart.images.count, 0);
    EXPECT_EQ(apart.device.pixel(35, 35), Rgb(kCyanish));
}

// On black paper interiors mix by OR; the overlap is again the only image.
TEST(VectorDc, OnADarkPageTheMixIsTheMergeOfTheColours)
{
    const Scene scene = [](Dc* dc) {
        DcFillRect(dc, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorBlack));
        Interiors(dc, kR2MergePen);
    };
    const QImage image = DrawOnImage(scene);
    const Drawn drawn = DrawOnDevice(scene);
    Save(drawn.device, "dark_interiors");
    EXPECT_EQ(drawn.page, image);
    EXPECT_EQ(drawn.images.count, 1);
    EXPECT_EQ(drawn.device.pixel(75, 55), Rgb(kCyanish | kYellowish));
    EXPECT_EQ(drawn.device.pixel(5, 5), Rgb(kColorBlack));
    EXPECT_LT(Unmatched(drawn.device, image), Inked(image) / 50);
}

// Block transfers and patterned brushes are images of the pixels they changed.
TEST(VectorDc, TransfersAndPatternsGoAsImagesOfWhatTheyChanged)
{
    Dc* source = WhiteImage(40, 20);
    DcFillRect(source, {10, 5, 30, 15}, DcSolidBrush(0x0000FF));
    const Scene scene = [source](Dc* dc) {
        DcBitBlt(dc, 20, 20, 40, 20, source, 0, 0, kRopSrcAnd);
        DcSelectBrush(dc, DcHatchBrush(kHatchCross, 0x008000));
        DcSetBkMode(dc, kBkTransparent);
        DcSelectPen(dc, {.style = kPenNull, .width = 0, .color = 0});
        DcRectangle(dc, 80, 60, 120, 100);
    };
    const QImage image = DrawOnImage(scene);
    const Drawn drawn = DrawOnDevice(scene);
    QtDcFree(source);
    Save(drawn.device, "transfers");
    EXPECT_EQ(drawn.device, image);
    EXPECT_EQ(drawn.images.count, 2);
    // The red block of the transfer (20 by 10) and the hatch's lines within
    // its 40 by 40 box.
    EXPECT_LE(drawn.images.pixels, 20 * 10 + 40 * 40);
}

// Drawn four times larger, the device's edges are the shapes' own, a device
// pixel sharp, not an image's pixels enlarged.
TEST(VectorDc, EnlargedTheEdgesStaySharp)
{
    const Drawn drawn = DrawOnDevice(
        [](Dc* dc) {
            DcSelectPen(dc, {.style = kPenNull, .width = 0, .color = 0});
            DcSelectBrush(dc, DcSolidBrush(kColorBlack));
            DcEllipse(dc, 20, 20, 120, 100);
        },
        4);
    Save(drawn.device, "enlarged");
    // Along row 240 (the middle) the edge steps from paper to ink in one
    // device pixel; an image enlarged four times would step in four.
    int x = 0;
    while (x < drawn.device.width() && drawn.device.pixel(x, 240) == qRgb(255, 255, 255))
        ++x;
    EXPECT_NEAR(x, 80, 2);
    EXPECT_EQ(drawn.device.pixel(x, 240), qRgb(0, 0, 0));
    // The curve's rows differ by single device pixels near the top.
    std::vector<int> starts;
    for (int y = 82; y < 100; ++y) {
        int s = 0;
        while (s < drawn.device.width() && drawn.device.pixel(s, y) == qRgb(255, 255, 255))
            ++s;
        starts.push_back(s);
    }
    int oddSteps = 0;
    for (size_t i = 1; i < starts.size(); ++i)
        oddSteps += (starts[i - 1] - starts[i]) % 4 != 0;
    EXPECT_GT(oddSteps, 3) << "the outline steps by whole image pixels";
}

// On an SVG generator the shapes are path (or rect) elements, the text a text
// element with its words, and no image is embedded.
TEST(VectorDc, OnAnSvgGeneratorShapesArePathsAndTextIsText)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize({kWidth, kHeight});
    svg.setViewBox(QRect(0, 0, kWidth, kHeight));
    {
        QPainter painter;
        Dc* dc = VectorDcCreate(&painter, kWidth, kHeight);
        ASSERT_NE(dc, nullptr);
        ASSERT_TRUE(painter.begin(&svg));
        Shapes(dc);
        Text(dc);
        VectorDcFree(dc);
    }
    EXPECT_TRUE(QSvgRenderer(bytes).isValid());
    QXmlStreamReader xml(bytes);
    int paths = 0, texts = 0, images = 0;
    QString words;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        paths += xml.name() == u"path" || xml.name() == u"rect" || xml.name() == u"polygon" ||
                 xml.name() == u"polyline";
        images += xml.name() == u"image";
        if (xml.name() == u"text") {
            ++texts;
            words += xml.readElementText() + " ";
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GE(paths, 8);
    EXPECT_EQ(texts, 2);
    EXPECT_TRUE(words.contains("Area ABC = 3.14")) << words.toStdString();
    EXPECT_EQ(images, 0);
}

}  // namespace
