// Reads fuzzed bytes as the clipboard's blocks from another program: the first
// byte picks the block, the second the header length the reader expects. Kind
// 0 is the script block Paste reads; kind 1 an image that a paste turns into a
// picture's bitmap, which is then drawn back into an image as documents are.
#include <QImage>
#include <QImageReader>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/base/memory.h"
#include "core/geometry/picture.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    QImageReader::setAllocationLimit(16);  // megabytes
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // decoders' complaints
    const std::span<const uint8_t> block(data + 2, size - 2);
    if (data[0] % 2 == 0) {
        uint8_t header[16] = {};
        uint32_t bodyBytes = 0;
        uint8_t* body = ClipReadScriptBlock(block, &bodyBytes, header, data[1] % sizeof header);
        if (!body && bodyBytes != 0)
            std::abort();
        MemFree(body);
        return 0;
    }
    const QImage image = QImage::fromData(block.data(), static_cast<int>(block.size()));
    PictureImage picture{};
    if (!ClipImageToDib(image, &picture))
        return 0;
    const QImage back = DibToImage({picture.bitmap, picture.bitmapBytes});
    if (back.size() != image.size())
        std::abort();
    MemFree(picture.bitmap);
    return 0;
}
