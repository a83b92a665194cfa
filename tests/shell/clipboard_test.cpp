// Copy's clipboard in the running program: the selected segment of an open
// document goes to the clipboard as the script block and as a picture drawn
// in the document's own colours, which another program reads back as PNG.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QMimeData>

#include <cstring>

#include "core/base/memory.h"
#include "core/model/clipboard_platform.h"
#include "core/model/selection.h"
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

}  // namespace
