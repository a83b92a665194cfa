// Font and text-style records of a sketch record stream. Font numbers are
// positions in this machine's installed-font table, so a stream carries its
// own font table (one 1201 record per font, by face name) and style table
// (one 1203 record per distinct style), and each text-bearing object names its
// style by index (2008) or, below section level 3, carries a legacy style
// (2006). Both tables exist only while one stream is written or read; they
// are globals shared by the record functions and freed by FontTableFree.
//
// Records:
//   1201  u16 font flags, the face name, a NUL, zero filler to an even length
//         of face length + 5 (or + 6)
//   1203  the first ten style fields as i16, P holding the file font index
//   2006  u16 legacy flags, u16 size, u16 file font index + 1
//   2008  u16 style index
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/model/styles.h"

struct SketchObject;
struct LayWriteOptions;
struct LayoutContext;

enum : uint32_t {
    kRecordFont = 1201,
    kRecordStyle = 1203,
    kRecordLegacyStyle = 2006,
    kRecordStyleIndex = 2008,
};

inline constexpr uint32_t kStyleRecordSize = 20;
inline constexpr uint32_t kLegacyStyleRecordSize = 6;

// An entry of the style table: the style with its font's file font index.
struct FileStyleEntry {
    TextStyle style;
    uint16_t fontIndex;
};
static_assert(sizeof(FileStyleEntry) == 24);

// ---- Writing

// Makes both tables anew, empty; 100 when they cannot be made.
StatusCode FontTableBeginWrite();
// Enters the style of an object whose class has text category 0 to 4 (an
// equal style already there is shared) and every font its text names, and
// gives the object's style index.
StatusCode FontTableAddObject(const SketchObject* object, uint16_t* styleIndex);
// Both tables for the objects from first along the object list, in file
// order; FontTableAddObject then gives each object's style index without
// adding anything. On failure both tables are freed.
StatusCode FontTableBuildForSave(const SketchObject* first);
// One 1201 per table font, stopping silently at a font this machine does not
// have; unless handheld, one 1203 per style.
StatusCode FontStyleTablesWrite(StreamHandle stream, bool handheld);
StatusCode ObjWriteStyleIndex(StreamHandle stream, uint16_t styleIndex);
// The legacy flags and size of the entry's style with its font index + 1;
// 101 for an index the table does not have.
StatusCode ObjWriteLegacyStyle(StreamHandle stream, uint16_t styleIndex);

// The file font index of a system font number, -1 when it is not in the table.
int32_t FontIndexOf(int32_t font);
// Appends the font when it is not in the table yet.
StatusCode FontIndexForSave(int32_t font, uint16_t* index);
// The style an object's text is drawn with.
TextStyle ObjGetTextStyle(const SketchObject* object);

// ---- Reading

// Makes both tables anew; for sections written at levels up to 2 the font
// table starts with font 1, where the legacy font field 1 + index points past it.
StatusCode FontTableBeginRead(int32_t sectionLevel);
// A run of 1201 records: each face is matched to an installed font (by name,
// else by flags, else font 1). 35 for a record whose face has no NUL inside it.
StatusCode FontTableRead(StreamHandle stream);
// A run of 1203 records; a font index outside the font table is taken as 0.
StatusCode StyleTableRead(StreamHandle stream);
// Each reads its record when it is next and answers 0 without reading when
// another one is. A shorter record is accepted, a longer one gives notice 4.
// A style index beyond the table gives a style that inherits everything.
StatusCode ObjReadStyleIndex(StreamHandle stream, TextStyle* style);
StatusCode ObjReadLegacyStyle(StreamHandle stream, TextStyle* style);
void FontTableFree();

// ---- Font callbacks of the markup writer and parser

// While a table exists, a font number becomes its file font index (0 for a
// font the table lacks) and back (index 0 for one outside the table);
// otherwise both answer their argument.
int32_t FontToFileIndex(int32_t font, const LayWriteOptions* options);
int32_t FontFromFileIndex(int32_t index, LayoutContext* context);
// Enters the font in the table being built and answers its file font index,
// keeping the first failure for FontCollectStatus.
int32_t FontCollectForSave(int32_t font, const LayWriteOptions* options);
// The first failure since it was last asked, which clears it.
StatusCode FontCollectStatus();
