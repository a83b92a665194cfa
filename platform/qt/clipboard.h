// The clipboard on QClipboard. The private formats are MIME types: the script
// block {u32 headerBytes, header, body} that Copy puts and Paste reads, and the
// sketch fragment; the copied objects' picture goes as PNG and SVG (a lone
// picture object's own bitmap as PNG alone), text as plain text. Blocks read
// back come from any program: their lengths are checked before a byte is
// copied.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <span>

#include "core/base/rect.h"

struct PictureImage;

inline constexpr char kMimeSketch[] = "application/x-planimond-sketch";
inline constexpr char kMimeScript[] = "application/x-planimond-script";
// The text editor's own block: its markup of the copied text.
inline constexpr char kMimeMarkup[] = "application/x-planimond-markup";
inline constexpr char kMimePng[] = "image/png";
inline constexpr char kMimeSvg[] = "image/svg+xml";

// The current sketch's selected objects within rect (sketch pixels) drawn at
// the screen's resolution times the clipboard scale of the preferences; a null
// image without a current sketch or when the image cannot be made.
QImage ClipRenderPicture(const IntRect& rect);
// The same drawing as an SVG document of the picture's size: shapes as paths,
// text as text, and as an image only what raster modes make of the pixels
// beneath (vector_dc.h). Empty when it failed.
QByteArray ClipPictureSvg(const IntRect& rect);

// The checked reader of a script block: when the block's first u32 is
// headerBytes and the block holds that header, the header is copied out and a
// MemAlloc copy of the body (possibly empty) is returned with its size. Null,
// size 0 and the header untouched otherwise, or without memory.
uint8_t* ClipReadScriptBlock(std::span<const uint8_t> block, uint32_t* bodyBytes, uint8_t* header,
                             uint32_t headerBytes);
// The image as a packed DIB (40-byte header, 32 bits per pixel, rows bottom
// first) in image->bitmap; false, with *image empty, for a null or too large
// image or without memory.
bool ClipImageToDib(const QImage& image, PictureImage* out);

// Tells the core which paste formats the clipboard holds now (the private
// script block, text, the editor's block, a picture); the main frame calls it
// whenever the clipboard changes.
void ClipUpdatePasteState();
