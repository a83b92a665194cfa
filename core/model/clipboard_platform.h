// The clipboard and colour-chooser services the clipboard commands call. The
// platform layer and the shell define them; core tests link a recording fake.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/base/status.h"

struct PictureImage;
struct SketchObject;

// Empties the clipboard and puts what is given (null parts are left out): the
// picture of rect (with makePicture; the rectangle may be widened to the
// screen's aspect) or of the lone picture object, text, the sketch fragment and
// the script block {u32 headerBytes, header, body}. Takes text, fragment and
// scriptBody and frees them in every case. Failures are shown by the platform.
void PutClipboard(bool makePicture, IntRect* rect, SketchObject* picture, char* text, uint32_t textBytes,
                  uint8_t* fragment, uint32_t fragmentBytes, uint8_t* scriptBody, uint32_t scriptBytes,
                  const uint8_t* scriptHeader, uint32_t headerBytes);
// The body of the clipboard's script block (MemAlloc, the caller frees it) with
// its header copied out, when the block's header is headerBytes long; else null
// and *bodyBytes 0, the header untouched.
uint8_t* GetClipboardScript(uint32_t* bodyBytes, uint8_t* header, uint32_t headerBytes);
// The clipboard's picture: true, with *image holding new MemAlloc blocks that
// the caller owns, when it holds one; false with *image empty otherwise.
bool PastePicture(PictureImage* image);
void HostBeep();

// What ClipGetBlock reads.
enum : int32_t {
    kClipBlockScript = 0,
    kClipBlockText = 1,
    kClipBlockSketch = 2,  // the text editor's own format (markup)
    kClipBlockPicture = 3,
};
// Empties the clipboard and puts the text editor's block and the plain-text
// block, each optional; takes both and frees them in every case; the paste
// formats are brought up to date. False when nothing could be put.
bool ClipPutSketchBlock(char* sketchData, int32_t sketchBytes, char* text, int32_t textBytes);
// One clipboard block in a new MemAlloc block (the caller frees it) whose last
// byte is 0; *bytes counts the bytes before it. 0, 100 without memory, 101 when
// there is nothing of that kind to read (*block null).
StatusCode ClipGetBlock(int32_t kind, char** block, int32_t* bytes);
// Runs the colour chooser on *color (0x00BBGGRR); true, with *color the
// choice, when the user confirmed.
bool RunColorPicker(int32_t* color);
