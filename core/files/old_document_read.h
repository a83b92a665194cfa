// What the previous-generation reader and its per-class block readers share:
// the reading state, the converted object record and what a block gives back.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/list.h"
#include "core/base/geom.h"
#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/model/object.h"
#include "core/model/styles.h"
#include "core/values/expr.h"

struct Document;
struct Sketch;
struct LabelBlock;

inline constexpr size_t kOldRecordSize = 116;     // object record, PC layout
inline constexpr size_t kOldMacRecordSize = 136;  // object record as the Mac form stores it
inline constexpr int32_t kOldObjectMax = 16384;   // object counts must stay below

// Offsets in the (converted) 116-byte object record.
enum : uint32_t {
    kOldRecKind = 0,          // u16 old kind code
    kOldRecExtraLength = 2,   // u32 extra length for the generic skip
    kOldRecX = 8,             // i16 position of text-bearing objects
    kOldRecY = 10,            // i16
    kOldRecParentCount = 16,  // u16
    kOldRecRealA = 18,        // f32
    kOldRecStyle = 22,        // 6 bytes: u16 flags, u16 font, u16 size
    kOldRecClass = 28,        // byte; 255 ends the list
    kOldRecColor = 29,        // byte, index into the old palette
    kOldRecRow = 30,          // byte, old construction code
    kOldRecLabelShown = 31,   // byte
    kOldRecTraced = 32,       // byte
    kOldRecHidden = 33,       // byte
    kOldRecLineStyle = 34,    // byte
    kOldRecRealB = 36,        // f32
    kOldRecLabelByte = 40,    // byte carried into the label data
    kOldRecLabelText = 41,    // 33 bytes
    kOldRecSecondText = 74,   // 39 bytes
    kOldRecNoCaptionLabel = 115,
};

// The reading of one previous-generation document.
struct OldDocReader {
    StreamHandle stream;
    Sketch* page;
    bool macForm;           // big-endian, own layouts, Mac character set, 72 dpi
    uint16_t version;       // 10 to 12
    int32_t angleUnit;      // the page's units after conversion
    int32_t distanceUnit;
    bool snapPoints;        // the header's snap-points flag
    std::span<SketchObject*> objects;  // object table, entry i for object number i (0 unused)
    int32_t objectsRead;               // numbers 1..objectsRead are in the table
    SketchObject* coordSystem;         // the last coordinate system read, and its axes
    SketchObject* horizontalAxis;
    SketchObject* verticalAxis;
};

// One object record after its header fields went through the conversion tables.
struct OldDocObject {
    uint8_t record[kOldRecordSize];  // PC layout, PC byte order
    CreationRecord header;           // class, kind, row, traced, visibility, line style, colour
    int32_t parentOrder;             // parent order rule 0..6
    uint16_t parentCount;
};

// What a block reader gives back; each part optional. Owned by the caller
// until the object is created; OldDocFreeBlock frees what is left.
struct OldDocBlock {
    void* extra;                // the class's creation extra
    bool hasPosition;           // a point's stored position
    RealPoint position;
    LabelBlock* label;          // label data
    int32_t parentOrder;        // -1: the record's own
    ListHandle parents;         // a parent list the block made (calculations, loci)
    ListHandle params;          // a parameter block the block made
    SketchObject* object;       // a finished object: only styled afterwards
    int32_t colorIndex;         // the record's colour index after the class adjustment
    int32_t extraClass;         // the class whose creation hook releases extra
};

// ---- The reader's side

inline constexpr size_t kOldHeaderSize = 322;     // header after the magic, PC layout
inline constexpr size_t kOldMacHeaderSize = 356;  // header as the Mac form stores it, from the file's start

// The header in the PC layout, with the Mac form's window origin beside it.
struct OldDocHeader {
    uint8_t bytes[kOldHeaderSize];
    uint8_t macOrigin[4];  // i16 x, i16 y once swapped
};

// A layout list entry: length >= 0 copies that many bytes (a negative
// destination -(k + 1) sends them to side offset k); length -(n + 1) copies a
// length-prefixed string of at most n characters and ends it with a NUL.
// Lists end with a length of 0 and a source of -1.
struct OldLayoutEntry {
    int16_t source;
    int16_t destination;
    int16_t length;
};

// Reads sourceSize bytes and moves them through the list into destination
// (which is zeroed first) and side; entries that do not fit are left out.
StatusCode OldDocReadLayout(StreamHandle stream, size_t sourceSize, std::span<uint8_t> destination,
                            const OldLayoutEntry* layout, std::span<uint8_t> side);

// Reads the header of either form into *header (PC layout) and applies it to
// the reader's page and, when given, the document's stored window size. 34 for
// a refused header (check value, object count, version).
StatusCode OldDocReadHeader(OldDocReader* reader, Document* document, OldDocHeader* header);
// Reads object index (1-based) and enters it in the object table. *end is set
// when the object list ends here: a record of class 255, or an object that is
// not recognised (9).
StatusCode OldDocReadObject(OldDocReader* reader, int32_t index, bool* end);
// Reads count u16 object numbers into a parent list in the given parent order
// rule; with rewind the stream returns to where they begin. 35 for a number
// beyond the objects read, 9 for one naming an object not created. 0xFFFF
// names no object and is left out.
StatusCode OldDocReadParents(OldDocReader* reader, uint16_t count, int32_t order, bool rewind,
                             ListHandle* parents);
// The PC form's trailer: the old font table maps every object's font (1
// without one); every text is laid out again.
StatusCode OldDocReadTrailer(OldDocReader* reader);
// The colour of an old palette index (0x00BBGGRR); black above 28;
// kOldNoColor for a shade whose value is not known.
uint32_t OldDocPaletteColor(int32_t index);

// ---- The blocks' side
//
// Block forms, little-endian in the PC form; the Mac form stores the fields
// big-endian with adjacent i16 pairs exchanged. Text block head: PC 6 bytes,
// the u16 text length at offset 4; Mac 14 bytes, the u32 count of the bytes
// after the head at offset 0 and the u16 style-run count at offset 12, then
// one u16 per run and the u16 text length.

// Reads a block's bytes and, in the Mac form, swaps them with the run list
// (none: taken as stored); data that ends early is damage (35).
StatusCode OldDocReadBlock(OldDocReader* reader, std::span<uint8_t> bytes, const uint8_t* runs);
// Skips count bytes; a negative count or one beyond the data is damage (35).
StatusCode OldDocSkip(OldDocReader* reader, int64_t count);

// Label data from the record: custom text (state 7) of the label text at
// record offset 41, shown as offset 31 says; anchor unset, offsets 0. 0 or 100.
StatusCode OldDocLabelFromText(const OldDocReader& reader, const OldDocObject& object, LabelBlock** label);

// Reads the block that follows the record and dispatches on its class; the
// header may change (class, kind, row) as the block decides. On any status
// but 0 and 4 the block holds nothing. A calculation or locus gives its own
// parent list in block->parents: the reader still reads the record's parent
// numbers and then uses that list.
StatusCode OldDocReadClassData(OldDocReader* reader, OldDocObject* object, OldDocBlock* out);
// After a creation that took the extra record and the label over: frees the
// blocks that held them.
void OldDocBlockCreated(OldDocBlock* block);
void OldDocFreeBlock(OldDocBlock* block);

// Old calculation tokens into calculator keys (kind 4). Coordinate tokens may
// append objects to *parents, which is then cleaned of repeated entries. 9 for
// a token not known, 35 for damage, 100; on failure keys holds nothing.
StatusCode OldDocConvertCalcTokens(OldDocReader* reader, std::span<const uint16_t> tokens, ListHandle* parents,
                                   ExprRecord* keys);

// The old 6-byte style {u16 flags, u16 font, u16 size} as a TextStyle.
void OldDocTextStyle(const OldDocReader& reader, const uint8_t* oldStyle, TextStyle* style);

// Parameter converters, once the parents are known; each makes *params.
// A point on the path takes the parameter nearest to near, or a random one
// without it; 9 when the object is no path.
StatusCode OldDocPathParamBlock(SketchObject* path, const RealPoint* near, ListHandle* params);
StatusCode OldDocPathPointParams(OldDocReader* reader, const OldDocObject& object, ListHandle parents,
                                 const OldDocBlock& block, ListHandle* params);
StatusCode OldDocUnitPointParams(OldDocReader* reader, ListHandle* params);
StatusCode OldDocTwoRealParams(const OldDocObject& object, ListHandle* params);
StatusCode OldDocConvertTransformParams(OldDocReader* reader, const OldDocObject& object, ListHandle* params);

// ---- Old action buttons
//
// Button block: u32 length of what follows, then 10 bytes: the old type at 0,
// an animate button's u16 target count at 2, a move button's speed byte at 3;
// an animate button's 16-byte target blocks {u32 target number, u32 path
// number, 6 bytes, speed code, direction code}; the rest of the length is
// skipped. Old types 0 move, 1 show, 2 hide, 3 animate, 4 presentation.

// One target of an old animate button and its motion.
struct OldMotion {
    SketchObject* target;
    SketchObject* path;
    int32_t mode;  // direction mode of the motion record
    bool once;
    double speed;
};

// The button block: a button's creation record, or for an animate button
// whose targets are not all points on their paths the presentation that
// stands for it (a finished object). 9 for old types without a counterpart, a
// target or path not in the object table and codes out of range; 35 for a
// length shorter than the blocks.
StatusCode OldDocReadButtonBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out);
// Builds the presentation of the motions, at the record's position with the
// label data (taken over, *label then null): an animate button of its own for
// a target on its path, the follow-path construction for any other. 9 when a
// path is no path or a target is no point; 100, with nothing made, when
// memory runs out.
StatusCode OldDocButtonPresentation(const OldDocReader& reader, std::span<const OldMotion> motions, IntPoint at,
                                    LabelBlock** label, SketchObject** button);
// The eight hidden objects through which a point follows a path while it is
// animated, in creation order; the last, a sequential presentation, or null
// (nothing made) when memory runs out.
SketchObject* OldDocButtonFollowPath(const OldDocReader& reader, const OldMotion& motion);

// Styles and labels of created objects.
void OldDocApplyObjectStyle(const OldDocReader& reader, const uint8_t* oldStyle, SketchObject* object);
void OldDocCentreLabel(SketchObject* object);
bool OldDocOnVerticalAxis(const OldDocReader& reader, const SketchObject* object);
