// The clipboard as other programs see it: Copy's script block under the private
// MIME type, the copied objects' picture as PNG and SVG (of shapes), text and
// fragments; and what comes back, which may come from any program: a block
// with the wrong header length or one shorter than its header is ignored
// without a byte read past it, and a pasted image becomes a picture's bitmap.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cstring>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/geometry/picture.h"
#include "core/model/classes.h"
#include "core/model/clipboard_platform.h"
#include "core/model/object.h"
#include "core/model/preferences.h"
#include "fail_heap.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/dib_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes into a MemAlloc block for PutClipboard, and the tests do not free it
// afterwards. The extra byte keeps the request above zero for an empty vector.
uint8_t* Owned(const Bytes& bytes)
{
    auto* block = static_cast<uint8_t*>(MemAlloc(bytes.size() + 1, 0));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Builds a block as the length word followed by the rest. The declared length is independent of
// the real one, so tests can make the two disagree; Block(8, kHeader) is a well-formed 12 bytes
// with no body.
Bytes Block(uint32_t declared, const Bytes& rest)
{
    Bytes block(4);
    StreamPutU32(block.data(), declared);
    block.insert(block.end(), rest.begin(), rest.end());
    return block;
}

Bytes MimeBytes(const char* type)
{
    const QByteArray data = QGuiApplication::clipboard()->mimeData()->data(type);
    return Bytes(data.begin(), data.end());
}

// Plays the part of another program's copy. setMimeData takes ownership of the QMimeData, so it
// must not be deleted here.
void SetClipboardBlock(const char* type, const Bytes& bytes)
{
    auto* data = new QMimeData;
    data->setData(type, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

const Bytes kHeader = {1, 0, 2, 0, 3, 0, 4, 0};

class ClipboardTest : public PointFixture {
protected:
    void SetUp() override
    {
        PointFixture::SetUp();
        // The clipboard outlives a single test, so formats left by an earlier one could otherwise
        // satisfy the hasFormat checks.
        QGuiApplication::clipboard()->clear();
        savedScale = gPreferences.clipboardScale;
        // At scale 1 a picture has one pixel per unit of the copied rectangle, which the size
        // checks rely on: 70 - 10 by 45 - 5 gives 60 by 40.
        gPreferences.clipboardScale = 1;
    }
    void TearDown() override
    {
        gPreferences.clipboardScale = savedScale;
        PointFixture::TearDown();
    }
    int32_t savedScale = 1;
};

TEST_F(ClipboardTest, CopyPutsTheScriptBlockAndThePictureAsPngAndSvg)
{
    SketchObject* point = Free(30, 20);
    Free(150, 150);  // not selected: left out of the picture
    Select({point});
    sketch->window = {0, 0, 400, 400};
    IntRect rect = {10, 5, 70, 45};
    const Bytes body = {'b', 'o', 'd', 'y'};
    PutClipboard(true, &rect, nullptr, nullptr, 0, nullptr, 0, Owned(body), 4, kHeader.data(), 8);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(kMimeScript));
    // The stored block is the 4-byte length word 8, the 8 header bytes, then the 4 body bytes, 16
    // in all.
    Bytes expected = Block(8, kHeader);
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(MimeBytes(kMimeScript), expected);
    EXPECT_FALSE(data->hasFormat(kMimeSketch));
    EXPECT_FALSE(data->hasText());

    ASSERT_TRUE(data->hasFormat(kMimePng));
    const QImage png = QImage::fromData(data->data(kMimePng), "PNG");
    ASSERT_EQ(png.size(), QSize(60, 40));
    png.save("clipboard_picture.png");
    const QRgb background = png.pixel(0, 0);
    EXPECT_EQ(png.pixel(59, 39), background);
    // The point at (30, 20) lands at (20, 15) of the picture.
    EXPECT_NE(png.pixel(20, 15), background);
    // Counts the pixels that differ from the background and requires each to lie within 6 pixels
    // of (20, 15), so ink from anything else in the picture fails; more than 4 are needed for the
    // point to count as drawn.
    int ink = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if (png.pixel(x, y) != background) {
                ++ink;
                EXPECT_LE(std::abs(x - 20), 6) << x << "," << y;
                EXPECT_LE(std::abs(y - 15), 6) << x << "," << y;
            }
    EXPECT_GT(ink, 4);

    ASSERT_TRUE(data->hasFormat(kMimeSvg));
    const QByteArray svg = data->data(kMimeSvg);
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("width=\"") && svg.contains("viewBox=\"0 0 60 40\""));
    // The point is drawn in it as shapes, not as the PNG's pixels.
    EXPECT_TRUE(QSvgRenderer(svg).isValid());
    QXmlStreamReader xml(svg);
    int shapes = 0, images = 0;
    // The reader also reports atEnd after a parse error, so hasError is checked once the loop is
    // over; otherwise a broken document could pass with the shapes counted so far.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        shapes += xml.name() == u"path" || xml.name() == u"ellipse" || xml.name() == u"circle";
        images += xml.name() == u"image";
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_GE(shapes, 1) << svg.toStdString();
    EXPECT_EQ(images, 0);
}

// A picture object copied alone goes as its own bitmap, PNG alone; when a
// picture of the copied objects is wanted, the drawing takes its place.
TEST_F(ClipboardTest, ALonePictureGoesAsItsOwnBitmapAlone)
{
    uint16_t status = 0;
    int16_t sizes[4] = {8, 6, 8, 6};
    const CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassPicture,
                                .lineStyle = 1, .kind = 61, .color = 0};
    SketchObject* picture = CreateObjectFromRecord(record, sizes, 0, 0, nullptr, true, false, &status, false);
    ASSERT_NE(picture, nullptr);
    picture->bounds = {20, 20, 28, 26};
    picture->defined = 1;
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    // Gives the picture a red bitmap of its own, 8 by 6, unlike the 30 by 30 rectangle, so the
    // PNG's size tells which of the two was copied.
    ASSERT_TRUE(ClipImageToDib(red, &PictureData(picture)->image));
    IntRect rect = {10, 10, 40, 40};
    PutClipboard(false, &rect, picture, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QImage png = QImage::fromData(data->data(kMimePng), "PNG");
    ASSERT_EQ(png.size(), QSize(8, 6));
    // pixel returns an opaque alpha byte on top, so it is masked off before the colour is
    // compared.
    EXPECT_EQ(png.pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_FALSE(data->hasFormat(kMimeSvg));

    Select({picture});
    sketch->window = {0, 0, 400, 400};
    // With makePicture true the picture object is still passed, yet the drawing of the rectangle
    // wins: 40 - 10 gives 30 by 30.
    PutClipboard(true, &rect, picture, nullptr, 0, nullptr, 0, Owned({1}), 1, kHeader.data(), 8);
    // The second PutClipboard replaces the clipboard's data, so the QMimeData pointer must be
    // fetched again.
    data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(QImage::fromData(data->data(kMimePng), "PNG").size(), QSize(30, 30));
    EXPECT_TRUE(data->hasFormat(kMimeSvg));
}

TEST_F(ClipboardTest, TheClipboardScaleEnlargesThePicture)
{
    Select({Free(30, 20)});
    sketch->window = {0, 0, 400, 400};
    gPreferences.clipboardScale = 2;
    IntRect rect = {10, 5, 70, 45};
    PutClipboard(true, &rect, nullptr, nullptr, 0, nullptr, 0, Owned({1}), 1, kHeader.data(), 8);
    const QImage png = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(kMimePng), "PNG");
    EXPECT_EQ(png.size(), QSize(120, 80));
    // The point sits at (30 - 10, 20 - 5) = (20, 15) and doubles to (40, 30), so the drawing must
    // grow with the image, not only the canvas.
    EXPECT_NE(png.pixel(40, 30), png.pixel(0, 0));
}

TEST_F(ClipboardTest, TextAndFragmentGoUnderTheirOwnTypes)
{
    const char text[] = "caf\xE9 = 2";
    auto* ownedText = static_cast<char*>(MemAlloc(sizeof text, 0));
    std::memcpy(ownedText, text, sizeof text);
    const Bytes fragment = {9, 8, 7, 6, 5};
    IntRect rect = {0, 0, 0, 0};
    // sizeof text counts the terminator: 9 bytes are copied into the block, and 8 are passed as
    // the length.
    PutClipboard(false, &rect, nullptr, ownedText, sizeof text - 1, Owned(fragment), 5, nullptr, 0, nullptr, 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QString::fromUtf8("caf\u00e9 = 2"));
    EXPECT_EQ(MimeBytes(kMimeSketch), fragment);
    EXPECT_FALSE(data->hasFormat(kMimeScript));
    EXPECT_FALSE(data->hasFormat(kMimePng)) << "no picture without makePicture";
}

TEST_F(ClipboardTest, TheScriptBlockReadsBackWithItsHeader)
{
    Bytes stored = Block(8, kHeader);
    // 4 + 8 + 20 = 32 bytes are stored, of which 32 - 8 - 4 = 20 are body.
    stored.resize(stored.size() + 20, 'z');
    SetClipboardBlock(kMimeScript, stored);
    uint8_t header[8] = {};
    uint32_t bytes = 0;
    uint8_t* body = GetClipboardScript(&bytes, header, 8);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(bytes, 20u) << "the block's size less the header less 4";
    EXPECT_EQ(Bytes(header, header + 8), kHeader);
    EXPECT_EQ(Bytes(body, body + bytes), Bytes(20, 'z'));
    MemFree(body);
}

TEST_F(ClipboardTest, ADamagedBlockIsIgnoredAndLeavesTheHeaderAlone)
{
    // The header length must equal the one the caller expects and the bytes must really be there:
    // 8 declared with 3 present fails, as does a block of 2 bytes, too short for the 4-byte length
    // word.
    const struct {
        const char* what;
        Bytes block;
    } cases[] = {
        {"header length 7 where 8 is expected", Block(7, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"shorter than its header", Block(8, {1, 2, 3})},
        {"a huge header length", Block(0xFFFFFFF0u, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"not even the length word", {8, 0}},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SetClipboardBlock(kMimeScript, c.block);
        // The outputs start at values that show what was touched: the count must drop from 99 to
        // 0, while the header must still hold 0xAA, so a header copied out before the block is
        // rejected would be noticed.
        uint8_t header[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        uint32_t bytes = 99;
        EXPECT_EQ(GetClipboardScript(&bytes, header, 8), nullptr) << c.what;
        EXPECT_EQ(bytes, 0u) << c.what;
        EXPECT_EQ(Bytes(header, header + 8), Bytes(8, 0xAA)) << c.what;
    }
    QGuiApplication::clipboard()->clear();
    uint32_t bytes = 5;
    uint8_t header[8] = {};
    EXPECT_EQ(GetClipboardScript(&bytes, header, 8), nullptr) << "no block at all";
    EXPECT_EQ(bytes, 0u);
}

TEST_F(ClipboardTest, AHeaderWithNoBodyGivesAnEmptyBody)
{
    SetClipboardBlock(kMimeScript, Block(8, kHeader));
    uint8_t header[8] = {};
    uint32_t bytes = 7;
    uint8_t* body = GetClipboardScript(&bytes, header, 8);
    // A body of zero bytes still comes back as a non-null block that must be freed; null is kept
    // for a block that is absent or rejected.
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(bytes, 0u);
    MemFree(body);
}

TEST_F(ClipboardTest, APastedImageBecomesABitmapWithItsPixels)
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    // One odd pixel in the top right corner shows a flip, which would move it to (4, 2) or (0, 0),
    // and its unequal channels show a swap of red and blue.
    image.setPixel(4, 0, qRgb(200, 100, 50));
    QGuiApplication::clipboard()->setImage(image);
    PictureImage picture{};
    ASSERT_TRUE(PastePicture(&picture));
    EXPECT_EQ(picture.metafile, nullptr);
    const QImage back = DibToImage({picture.bitmap, picture.bitmapBytes});
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixel(4, 0) & 0xFFFFFF, qRgb(200, 100, 50) & 0xFFFFFF);
    EXPECT_EQ(back.pixel(0, 2) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
    FreePicture(&picture);

    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(PastePicture(&picture));
    EXPECT_EQ(picture.bitmap, nullptr);
}

// Out of memory, a block reads as no block and an image as no picture; nothing
// is half made or leaked.
TEST_F(ClipboardTest, ReadingBackUnderFailingAllocations)
{
    Bytes stored = Block(8, kHeader);
    stored.resize(stored.size() + 50, 'q');
    RunWithAllocFailures(
        [&] {
            uint8_t header[8] = {};
            uint32_t bytes = 0;
            uint8_t* body = ClipReadScriptBlock(stored, &bytes, header, 8);
            // The count and the block must agree on every run: 4 + 8 + 50 = 62 stored bytes give
            // 50 with a body, and a failed read gives 0 with null.
            EXPECT_EQ(bytes, body ? 50u : 0u);
            MemFree(body);
        },
        [](bool) {});
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    RunWithAllocFailures(
        [&] {
            PictureImage picture{};
            const bool made = ClipImageToDib(image, &picture);
            EXPECT_EQ(made, picture.bitmap != nullptr);
            FreePicture(&picture);
        },
        [](bool) {});
}

}  // namespace
