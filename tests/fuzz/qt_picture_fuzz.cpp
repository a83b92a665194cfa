// Draws fuzzed bytes as the bitmap form of a picture: the packed DIB is turned
// into an image and stretched into a small context, the way a picture object
// from a document or the clipboard is drawn. The first byte picks the target
// size, so that shrinking and growing are both reached.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/qt/dib_image.h"
#include "platform/qt/draw_text.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t side = 1 + data[0] % 48;
    const std::span<const uint8_t> dib(data + 1, size - 1);
    (void)DibToImage(dib);
    Dc* dc = QtDcCreate(side, side);
    if (!dc)
        return 0;
    GraphicsPort port{};
    port.dc = dc;
    RenderPictureContent(&port, dc, {0, 0, side, side}, {.dib = dib, .metafile = {}});
    QtDcFree(dc);
    return 0;
}
