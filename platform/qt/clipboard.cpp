// PutClipboard builds one QMimeData and hands it to the clipboard in one go, so
// other programs never see a half-set clipboard. Every part that cannot be made
// is reported in its own box and left out; the rest still goes.
#include "platform/qt/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QColorDialog>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/base/host.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/geometry/dib.h"
#include "core/geometry/picture.h"
#include "core/interaction/clipboard_commands.h"
#include "core/model/clipboard_platform.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "core/model/preferences.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "platform/qt/code_page.h"
#include "platform/qt/dib_image.h"
#include "platform/qt/plat_bitmap.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/platform_init.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/vector_dc.h"

namespace {

// Stands in when the preferences give no positive screen resolution.
constexpr int32_t kScreenDpi = 96;
constexpr int32_t kScaleLimit = 8;
// The limit also lets both sides fit the 16-bit page sizes that DrawPicture fills in.
constexpr int32_t kPictureLimit = 16384;  // pixels along either side

void ClipAlert(const char* message)
{
    ShowAlert("", message, kStatusOk, 0, 1, kAlertNote);
}

// Returns null, after telling the user, when there is no application object or no clipboard. The
// clipboard belongs to Qt, so callers never delete it.
QClipboard* OpenClipboard()
{
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        ClipAlert("Cannot open the Clipboard");
    return clipboard;
}

// A picture object's own bitmap; stored metafiles have no reader here.
QImage PictureObjectImage(const SketchObject* picture)
{
    const PictureImage& image = PictureData(picture)->image;
    if (!image.bitmap)
        return {};
    return DibToImage({image.bitmap, image.bitmapBytes});
}

// An empty array stands for failure, whether the buffer would not open or the PNG writer refused
// the image.
QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// Lays out the block that ClipReadScriptBlock takes apart: the header's length, the header, then
// the body, which runs to the end and has no length of its own. A 16-byte header and a 100-byte
// body make 120 bytes, with the body at offset 20.
QByteArray ScriptBlock(const uint8_t* header, uint32_t headerBytes, const uint8_t* body, uint32_t bodyBytes)
{
    QByteArray block(static_cast<qsizetype>(4 + headerBytes + bodyBytes), '\0');
    auto* out = reinterpret_cast<uint8_t*>(block.data());
    StreamPutU32(out, headerBytes);
    // PutClipboard passes length 0 with a null header, and this test keeps that null pointer out
    // of memcpy.
    if (headerBytes)
        std::memcpy(out + 4, header, headerBytes);
    if (bodyBytes)
        std::memcpy(out + 4 + headerBytes, body, bodyBytes);
    return block;
}

// The image goes in Qt's own form too, which a paste in this program reads.
void PutPicture(QMimeData* data, const QImage& image)
{
    data->setImageData(image);
    const QByteArray png = PngBytes(image);
    if (png.isEmpty())
        ClipAlert("Unable to set Clipboard picture dib data");
    else
        data->setData(kMimePng, png);
}

// The picture's size: the rectangle at the clipboard scale, drawn for that
// many times the screen's resolution; its size on paper is the rectangle's on
// the screen times the scale.
struct PictureSize {
    int32_t screenDpi;
    int32_t resolution;
    int32_t width;
    int32_t height;
};

// Works out the pixel size and tells whether it can be drawn: false for an empty or inverted
// rectangle and for a side over the limit. A 200 by 100 rectangle at scale 3 on a 96 dpi screen
// gives 600 by 300 pixels at resolution 288.
bool PictureSizeOf(const IntRect& rect, PictureSize* size)
{
    // A stored scale outside 1 to 8 is pulled to the nearer end, so a zero or negative one cannot
    // empty the picture.
    const int32_t scale = std::clamp(gPreferences.clipboardScale, 1, kScaleLimit);
    const int32_t dpi = gPreferences.screenResolution > 0 ? gPreferences.screenResolution : kScreenDpi;
    *size = {.screenDpi = dpi, .resolution = scale * dpi, .width = (rect.right - rect.left) * scale,
             .height = (rect.bottom - rect.top) * scale};
    return size->width > 0 && size->height > 0 && size->width <= kPictureLimit && size->height <= kPictureLimit;
}

// The sketch's selected objects within rect drawn into dc, of the picture's
// size, over the export background.
void DrawPicture(Sketch* sketch, const IntRect& rect, const PictureSize& size, Dc* dc)
{
    // The view's port lends its colours and modes; the drawing goes to dc.
    GraphicsPort port = PortForImage(sketch, dc);
    PrintSettings settings{};
    PrintSettingsInit(&settings);
    settings.resolution = size.resolution;
    // Both casts keep their value because callers come here only after PictureSizeOf has accepted
    // the size.
    settings.printableWidth = static_cast<int16_t>(size.width);
    settings.printableHeight = static_cast<int16_t>(size.height);
    settings.noMargin = 1;
    // The result is kept because the fonts may be put back only if they were really switched.
    const bool fonts = UseTemporaryFonts(size.resolution);
    PrintSketchExtent(false);
    PrintBegin(sketch, 1, &settings);
    // Moves the rectangle's top left corner to the page's origin. The offset is in sketch pixels,
    // before scaling: a rectangle that starts at 40, 30 gives -40, -30.
    gPrintOffset = {static_cast<int16_t>(-rect.left), static_cast<int16_t>(-rect.top)};
    PortPaintExportBackground(&port, sketch, true);
    SkPrintDraw(&port);
    PrintEnd(sketch);
    if (fonts)
        RestoreFonts();
}

// Draws the selection twice, once as pixels and once as SVG. The PNG goes in first, and the SVG is
// tried only when the pixel picture could be made; a failed SVG leaves the PNG in place.
void PutDrawnPicture(QMimeData* data, const IntRect& rect)
{
    const QImage image = ClipRenderPicture(rect);
    if (image.isNull())
        return;
    PutPicture(data, image);
    const QByteArray svg = ClipPictureSvg(rect);
    if (svg.isEmpty())
        ClipAlert("Unable to set Clipboard picture metafile data");
    else
        data->setData(kMimeSvg, svg);
}

}  // namespace

// Draws into a bitmap dc of its own and returns a picture that no longer depends on it. A missing
// sketch, a refused size and a failed dc all give a null image.
QImage ClipRenderPicture(const IntRect& rect)
{
    Sketch* sketch = gCurrentSketch;
    PictureSize size;
    if (!sketch || !PictureSizeOf(rect, &size))
        return {};
    Dc* dc = QtDcCreate(size.width, size.height);
    if (!dc)
        return {};
    // A new image is black: the picture is drawn on white paper.
    DcFillRect(dc, {0, 0, size.width, size.height}, DcSolidBrush(kColorWhite));
    DrawPicture(sketch, rect, size, dc);
    // The deep copy must come before the free, since the image behind the pointer belongs to dc.
    QImage picture = QtDcImage(dc)->copy();
    QtDcFree(dc);
    return picture;
}

// The shapes go as SVG paths and the text as SVG text, at the picture's size
// in pixels; a white background is left out, as the export background is.
QByteArray ClipPictureSvg(const IntRect& rect)
{
    Sketch* sketch = gCurrentSketch;
    PictureSize size;
    if (!sketch || !PictureSizeOf(rect, &size))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize({size.width, size.height});
    svg.setViewBox(QRect(0, 0, size.width, size.height));
    // This is the screen's resolution, not the scaled one that DrawPicture uses, so the scale
    // enlarges the picture on paper: 600 pixels at 96 dpi come out 6.25 inches wide.
    svg.setResolution(size.screenDpi);
    svg.setTitle("Planimond");
    svg.setDescription("Clip");
    QPainter painter;
    Dc* dc = VectorDcCreate(&painter, size.width, size.height);
    // The dc is made around a painter that is not active yet; painting starts only here, once the
    // dc is known to exist.
    if (!dc || !painter.begin(&svg)) {
        VectorDcFree(dc);
        return {};
    }
    DrawPicture(sketch, rect, size, dc);
    // The dc goes first because it draws through the painter. The generator completes its output
    // when the painter ends, so bytes must not be returned before that.
    VectorDcFree(dc);
    painter.end();
    return bytes;
}

// Takes over text, fragment and scriptBody: they are freed here whatever happens, so the caller
// must not use them again. The rectangle, the picture object and scriptHeader stay the caller's.
// Null parts are skipped.
void PutClipboard(bool makePicture, IntRect* rect, SketchObject* picture, char* text, uint32_t textBytes,
                  uint8_t* fragment, uint32_t fragmentBytes, uint8_t* scriptBody, uint32_t scriptBytes,
                  const uint8_t* scriptHeader, uint32_t headerBytes)
{
    auto* data = new QMimeData;
    // The drawn picture takes the place of the picture object's own bitmap.
    if (makePicture && rect)
        PutDrawnPicture(data, *rect);
    else if (const QImage image = picture ? PictureObjectImage(picture) : QImage(); !image.isNull())
        PutPicture(data, image);
    if (scriptBody)
        data->setData(kMimeScript, ScriptBlock(scriptHeader, scriptHeader ? headerBytes : 0, scriptBody, scriptBytes));
    // The text ends at its first zero byte or after textBytes, whichever comes first, so it needs
    // no terminator.
    if (text)
        data->setText(CodePageToQString({text, strnlen(text, textBytes)}));
    // This QByteArray constructor copies the bytes, which is why the fragment can be freed below
    // while data lives on.
    if (fragment)
        data->setData(kMimeSketch, QByteArray(reinterpret_cast<const char*>(fragment), fragmentBytes));
    MemFree(text);
    MemFree(fragment);
    MemFree(scriptBody);
    QClipboard* clipboard = OpenClipboard();
    if (!clipboard) {
        // Only setMimeData hands data over to the clipboard; on this path it is still ours to
        // delete.
        delete data;
        return;
    }
    clipboard->setMimeData(data);
}

// Returns the body in a MemAlloc block that the caller must free, or null with *bodyBytes 0 when
// there is no script block or it fails the checks of ClipReadScriptBlock.
uint8_t* GetClipboardScript(uint32_t* bodyBytes, uint8_t* header, uint32_t headerBytes)
{
    *bodyBytes = 0;
    QClipboard* clipboard = OpenClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasFormat(kMimeScript))
        return nullptr;
    const QByteArray block = data->data(kMimeScript);
    // The span only points into block, which therefore has to live until the reader has made its
    // copy.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(block.constData()),
                                         static_cast<size_t>(block.size()));
    return ClipReadScriptBlock(bytes, bodyBytes, header, headerBytes);
}

uint8_t* ClipReadScriptBlock(std::span<const uint8_t> block, uint32_t* bodyBytes, uint8_t* header,
                             uint32_t headerBytes)
{
    *bodyBytes = 0;
    // The order matters: the size is proved to be at least 4 before the length is read, and that
    // also keeps the subtraction from wrapping. With headerBytes 16, a block of 19 bytes is
    // refused and one of 20 has an empty body.
    if (block.size() < 4 || StreamGetU32(block.data()) != headerBytes || block.size() - 4 < headerBytes)
        return nullptr;
    const size_t body = block.size() - 4 - headerBytes;
    if (body > UINT32_MAX)
        return nullptr;
    // At least one byte is asked for, so that an empty body still returns a block and null keeps
    // meaning failure.
    auto* copy = static_cast<uint8_t*>(MemAlloc(std::max<size_t>(body, 1), 0));
    if (!copy)
        return nullptr;
    // The header is written only after the last step that can fail, so a refused block leaves the
    // caller's header as it was.
    if (headerBytes)
        std::memcpy(header, block.data() + 4, headerBytes);
    if (body)
        std::memcpy(copy, block.data() + 4 + headerBytes, body);
    *bodyBytes = static_cast<uint32_t>(body);
    return copy;
}

bool ClipImageToDib(const QImage& image, PictureImage* out)
{
    *out = {};
    // Multiplied in 64 bits, since width times height of a large image can overflow 32.
    const int64_t pixels = int64_t{image.width()} * image.height();
    if (image.isNull() || pixels > kDibMaxPixels)
        return false;
    const PlatBitmap bitmap{image.convertToFormat(QImage::Format_RGB32)};
    OwnedBlock dib;
    uint32_t bitsOffset = 0;
    // The size must also fit the 32-bit bitmapBytes. A failure can leave a block behind, so it is
    // freed on this path.
    if (bitmap.image.isNull() || PlatDibFromBitmap(&dib, &bitmap, &bitsOffset) || dib.size > UINT32_MAX) {
        OwnedBlockFree(&dib);
        return false;
    }
    // The block's ownership moves to out here, so dib is not freed on success.
    out->bitmap = dib.bytes;
    out->bitmapBytes = static_cast<uint32_t>(dib.size);
    return true;
}

bool PastePicture(PictureImage* image)
{
    *image = {};
    QClipboard* clipboard = OpenClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasImage())
        return false;
    return ClipImageToDib(qvariant_cast<QImage>(data->imageData()), image);
}

// Frees both blocks in every case and returns true only when something was put on the clipboard.
// The markup goes in whole, zero bytes included, while the text stops at its first zero.
bool ClipPutSketchBlock(char* sketchData, int32_t sketchBytes, char* text, int32_t textBytes)
{
    auto* data = new QMimeData;
    if (sketchData && sketchBytes > 0)
        data->setData(kMimeMarkup, QByteArray(sketchData, sketchBytes));
    if (text && textBytes > 0)
        data->setText(CodePageToQString({text, strnlen(text, static_cast<size_t>(textBytes))}));
    MemFree(sketchData);
    MemFree(text);
    // With nothing to put, the clipboard is not even opened: its present contents stay and no
    // alert appears.
    QClipboard* clipboard = data->formats().isEmpty() ? nullptr : OpenClipboard();
    if (!clipboard) {
        delete data;
        return false;
    }
    clipboard->setMimeData(data);
    return true;
}

// Copies one kind of block into MemAlloc memory that the caller frees. A zero byte follows the
// data but is not counted in *bytes. An absent or unknown kind gives kStatusInternal, with *block
// null and *bytes 0.
StatusCode ClipGetBlock(int32_t kind, char** block, int32_t* bytes)
{
    *block = nullptr;
    *bytes = 0;
    QClipboard* clipboard = OpenClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    QByteArray raw;
    if (data && kind == kClipBlockText && data->hasText())
        raw = QByteArray::fromStdString(CodePageFromQString(data->text()));
    else if (data && kind == kClipBlockSketch && data->hasFormat(kMimeMarkup))
        raw = data->data(kMimeMarkup);
    else if (data && kind == kClipBlockScript && data->hasFormat(kMimeScript))
        raw = data->data(kMimeScript);
    else
        return kStatusInternal;
    // INT32_MAX itself is refused too, so that the size with its closing zero still fits an
    // int32_t.
    if (raw.size() >= INT32_MAX)
        return kStatusNoMemory;
    auto* copy = static_cast<char*>(MemAlloc(static_cast<size_t>(raw.size()) + 1, 0));
    if (!copy)
        return kStatusNoMemory;
    std::memcpy(copy, raw.constData(), static_cast<size_t>(raw.size()));
    copy[raw.size()] = 0;
    *block = copy;
    *bytes = static_cast<int32_t>(raw.size());
    return kStatusOk;
}

// The colour is packed with red in the low byte: 0xFF8000 is red 0, green 128, blue 255. When the
// dialog is cancelled the chosen colour is invalid, and *color stays as it was.
bool RunColorPicker(int32_t* color)
{
    const auto bgr = static_cast<uint32_t>(*color);
    const QColor initial(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                         static_cast<int>((bgr >> 16) & 0xFF));
    QWidget* owner = gHostShell.mainWindow ? gHostShell.mainWindow() : nullptr;
    const QColor chosen = QColorDialog::getColor(initial, owner);
    if (!chosen.isValid())
        return false;
    *color = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
    return true;
}

// Asks Qt directly instead of through OpenClipboard, whose alert would pop up on a mere change of
// state. Without data every paste format is switched off.
void ClipUpdatePasteState()
{
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data) {
        CoreSetPasteFormats(0, 0, 0, 0);
        return;
    }
    CoreSetPasteFormats(data->hasFormat(kMimeScript), data->hasText(), data->hasFormat(kMimeMarkup),
                        data->hasImage());
}
