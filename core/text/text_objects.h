// Text objects: sketch objects whose appearance is a layout tree (captions,
// merged text, captions showing a value, analytic measures). The class part
// below follows the common object record; measurements and calculations are
// meant to extend the same part.
//
// Stored form: the text chunk 2300, a sub-record of the object's record:
//   u32 id 2300, u32 total length (header and padding included, a multiple of
//   4), u32 first part length 4, i16 left, i16 top, u16 n, n bytes of text
//   (markup from format option 3 on, plain text before), a zero byte, padding
//   of the text block to even and of the chunk to a multiple of 4.
// The raw form (a native image with option 1) has no 12-byte header.
//
// Invariants: the class part owns its tree; a tree is never shared between
// two objects or an object and an undo step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/list.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/model/classes.h"
#include "core/model/styles.h"

struct GraphicsPort;
struct SketchObject;
struct LayoutNode;
struct LayWriteOptions;
struct TransferContext;
struct TransferSide;
struct ValueInterface;

struct TextClassData {
    ListHandle valueSlots;
    int32_t rebuilding;  // set while the text is rebuilt; the text operations skip the object
    LayoutNode* root;
    TextStyle style;     // the object's own TextStyle mirrors it
};

// What the creation hook takes and the record reader produces.
struct TextInitRecord {
    LayoutNode* root;
    TextStyle style;
    int32_t x, y;  // left and top of the bounds
};

inline constexpr uint32_t kTextChunkId = 2300;
inline constexpr uint32_t kTextChunkFirstPart = 4;
inline constexpr int32_t kConstructionMergedText = 77;
inline constexpr int32_t kConstructionCaptionOfObject = 90;

extern const TextOps kTextObjectOps;
extern const ValueInterface kTextValueInterface;

TextClassData* TextData(SketchObject* object);
const TextClassData* TextData(const SketchObject* object);

// Class methods.
// With a null object only frees the init record's tree. 0 when memory runs out.
int32_t TextObjectCreate(SketchObject* object, void* init);
void TextObjectDestroy(SketchObject* object);
void TextObjectScaledDraw(GraphicsPort* port, SketchObject* object);
void TextObjectRescale(SketchObject* object);
int32_t TextObjectTransferText(TransferContext* context);

// Draws the object's text at its bounds on the view's drawing port.
void LayDrawObjectText(GraphicsPort* port, SketchObject* object);
// Where the text starts inside the object's bounds: captions take one pair of
// metric offsets, measurements and calculations another.
IntPoint TextObjectMargins(const SketchObject* object);
// Lays the tree out and fits the bounds' right and bottom around it; answers 0.
int32_t TextObjectFitBox(SketchObject* object);
// A new empty node as root; 0 when it cannot be made.
int32_t TextInitRecordMake(TextInitRecord* record, const TextStyle& style, int32_t x, int32_t y);
int32_t TextObjectInitValueSlots(SketchObject* object);

// The text operations of classes 0, 7 and 11.
TextStyle* TextStyleOf(SketchObject* object);
size_t TextCollectFonts(SketchObject* object, const LayWriteOptions* options);
void TextSetStyle(SketchObject* object, const TextStyle& style);
int32_t TextShowsNames(SketchObject* object, int32_t use);
void TextRefreshNames(SketchObject* object);
// Forgets the object's value references, so that the text builder fetches them again.
void CaptionResetValueRefs(SketchObject* object);

StatusCode TextChunkSize(std::span<const uint8_t> chunk, bool raw, uint32_t* size);
// Cuts the chunk's text (headed form) at length, dropping the spaces and '='
// that precede the cut; 0 unless length is below the text's length.
int32_t TextChunkCutText(std::span<uint8_t> chunk, uint32_t* length);
// Reads a chunk into an init record (tree, position, the default caption
// style). 35 malformed, 9 markup that does not parse, 100 no memory.
StatusCode TextChunkRead(std::span<const uint8_t> chunk, bool raw, bool markup, TextInitRecord* record,
                         uint32_t* used);
