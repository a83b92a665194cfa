// Drawing the text-bearing objects (captions, measurements, calculations),
// action buttons, pictures and tables: the frames, dimming and marks around
// the text the core lays out. The class table's draw and drawSelection slots
// (RenderTextObject, RenderButton, RenderPicture, RenderTable and their
// selection forms) are declared in core/model/draw.h; their parts are here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/rect.h"
#include "platform/dc.h"

struct GraphicsPort;
struct SketchObject;

void RenderTextBody(GraphicsPort* port, SketchObject* object);

// What the button logic tells of a button: its label and run state.
struct ButtonLook {
    std::string_view text;
    int32_t runState;  // above 0 while it runs
};
void RenderButtonBody(GraphicsPort* port, SketchObject* object, const ButtonLook& look);
// Flag bit 1 of a button inverts its pressed look.
inline constexpr uint8_t kButtonInvertPressed = 0x02;

// A picture's data as the object holds it: the packed DIB of its bitmap form
// and the bytes of an enhanced metafile, which this platform keeps but cannot
// draw. Either may be empty.
struct PictureBytes {
    std::span<const uint8_t> dib;
    std::span<const uint8_t> metafile;
};
// The bitmap form stretched into the rectangle; without one, the rectangle
// filled with the background colour, framed and crossed in highlightColor.
// False when a bitmap was there but could not be drawn.
bool RenderPictureContent(GraphicsPort* port, Dc* dc, const DcRect& rect, const PictureBytes& data);
void RenderPictureBody(GraphicsPort* port, SketchObject* object, const PictureBytes& data);
void RenderPictureFrame(GraphicsPort* port, SketchObject* object, bool always);
void RenderPictureHandles(GraphicsPort* port, SketchObject* object);
// The picture's data as its class part holds it.
PictureBytes RenderPictureDataOf(const SketchObject* object);
// Combines source (at its origin) into the destination rectangle so that about
// level/20 of the pixels keep the destination: 0 is a plain AND, 20 or more
// leaves the destination alone.
void RenderDimBlit(Dc* destination, const DcRect& rect, Dc* source, int32_t level);
// The 8x8 pattern of a dim level; set bits keep the destination.
std::array<uint8_t, 8> RenderDimPattern(int32_t level);
