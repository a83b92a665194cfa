// The font table is a ChunkArray of u16 system font numbers by file font
// index; the style table a ChunkArray of FileStyleEntry by style index. Both
// only ever grow at their end, so every index up to the last has its chunk
// and looking an entry up never allocates. Readers look entries up only
// within the table: an index from a file never grows one. While the tables
// are built, an open-addressed hash of the styles finds an equal style in
// constant time, so a sketch of many differently coloured texts is no slower
// per object than one of a few styles.
#include "core/text/font_records.h"

#include <algorithm>
#include <cstring>

#include "core/base/chunk_array.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/text/font_lookup.h"
#include "core/text/markup.h"
#include "core/text/text_objects.h"

// Translates installed font numbers and text styles into positions within a record stream, and
// back again. When saving, FontTableAddObject enters styles and fonts after FontTableBeginWrite,
// and FontStyleTablesWrite then puts them out in table order, so an index handed out equals the
// position of its record. When loading, FontTableBeginRead, FontTableRead and StyleTableRead must
// run in that order, because a style's font index is resolved against the font table while the
// style is read. The object records and markup callbacks then look up the finished tables.
// Everything here works on shared globals, so two streams cannot be handled at once.
static ChunkArray* gFileFontTable;
static ChunkArray* gFileStyleTable;
// Holds a failure met inside FontCollectForSave, whose return value is taken up by the index.
static StatusCode gFontCollectStatus;

// Style index + 1 by hash, 0 for an empty slot; at most half full.
struct StyleLookup {
    int32_t* slots;
    // The power of two lets StyleSlot wrap its probe with capacity - 1 as a bit mask.
    uint32_t capacity;  // a power of two, or 0
};
static StyleLookup gStyleLookup;

static constexpr int32_t kLastTextCategory = 4;
static constexpr uint32_t kTableChunk = 16;
static constexpr uint32_t kFirstLookupCapacity = 64;

// A table that was not made counts as empty, so lookups find nothing and need no check of their
// own.
static int32_t CountOf(const ChunkArray* table)
{
    return table ? ChunkArrayLastIndex(table) + 1 : 0;
}

// The range check must come before ChunkArrayAt, because Append relies on that same call to add
// the entry when the index is one past the end.
static void* EntryAt(ChunkArray* table, int32_t index)
{
    return index >= 0 && index < CountOf(table) ? ChunkArrayAt(table, index) : nullptr;
}

// Asking for the index just past the last one extends the table by one entry. The callers take a
// null answer as out of memory.
static void* Append(ChunkArray* table)
{
    return table ? ChunkArrayAt(table, CountOf(table)) : nullptr;
}

// An index outside the table gives 0, which is no font number since fonts count from 1.
static int32_t FontAt(int32_t index)
{
    const void* entry = EntryAt(gFileFontTable, index);
    uint16_t font = 0;
    if (entry)
        std::memcpy(&font, entry, sizeof font);
    return font;
}

// Adds without looking for an equal font. FontIndexForSave searches first, while the reader wants
// repeats kept so that positions match the file.
static StatusCode AppendFont(int32_t font)
{
    void* entry = Append(gFileFontTable);
    if (!entry)
        return kStatusNoMemory;
    const uint16_t number = static_cast<uint16_t>(font);
    std::memcpy(entry, &number, sizeof number);
    return kStatusOk;
}

static const FileStyleEntry* StyleAt(int32_t index)
{
    return static_cast<const FileStyleEntry*>(EntryAt(gFileStyleTable, index));
}

static StatusCode AppendStyle(const FileStyleEntry& style)
{
    void* entry = Append(gFileStyleTable);
    if (!entry)
        return kStatusNoMemory;
    std::memcpy(entry, &style, sizeof style);
    return kStatusOk;
}

static void FreeStyleLookup()
{
    MemFree(gStyleLookup.slots);
    gStyleLookup = {.slots = nullptr, .capacity = 0};
}

// Styles that TextStyleEqual calls equal must hash alike, or StyleSlot would miss the stored one
// and a second copy would be entered. Going through uint16_t keeps a negative field from spreading
// its sign over the upper half of the hash.
static uint32_t StyleHash(const TextStyle& style)
{
    uint32_t hash = 2166136261u;
    for (int16_t TextStyle::* field : kTextStyleFields)
        hash = (hash ^ static_cast<uint16_t>(style.*field)) * 16777619u;
    return hash;
}

// The slot that holds an equal style, or the empty one where it belongs.
static int32_t* StyleSlot(const StyleLookup& lookup, const TextStyle& style)
{
    const uint32_t mask = lookup.capacity - 1;
    // Probes one slot at a time and wraps at the end: with capacity 64, slot 63 is followed by
    // slot 0. The loop has no other exit, so it ends only because ReserveStyleLookup keeps at
    // least half of the slots empty.
    for (uint32_t i = StyleHash(style) & mask;; i = (i + 1) & mask) {
        int32_t* slot = &lookup.slots[i];
        if (*slot == 0 || TextStyleEqual(StyleAt(*slot - 1)->style, style))
            return slot;
    }
}

// Room for the styles there are and one more, rehashing when it grows.
static StatusCode ReserveStyleLookup(int32_t styles)
{
    // Twice the number of styles after one more is added. With 31 styles this is 64 and the first
    // table still serves; with 32 it is 66 and the capacity goes to 128.
    const uint32_t needed = 2 * static_cast<uint32_t>(styles + 1);
    if (needed <= gStyleLookup.capacity)
        return kStatusOk;
    uint32_t capacity = std::max(kFirstLookupCapacity, 2 * gStyleLookup.capacity);
    while (capacity < needed)
        capacity *= 2;
    // The new slots are obtained before the old ones are freed, so a failure leaves the present
    // lookup usable. Zeroed memory makes each slot start out empty.
    auto* slots = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * capacity, kMemZero));
    if (!slots)
        return kStatusNoMemory;
    FreeStyleLookup();
    gStyleLookup = {.slots = slots, .capacity = capacity};
    // Refilled from the style table and not from the old slots, since a style's slot depends on
    // the mask and the old positions no longer hold.
    for (int32_t i = 0; i < styles; ++i)
        *StyleSlot(gStyleLookup, StyleAt(i)->style) = i + 1;
    return kStatusOk;
}

static StatusCode NewTables()
{
    // Drops whatever an earlier stream left behind, including the hash, whose slots hold indexes
    // into the old style table.
    FontTableFree();
    gFileFontTable = ChunkArrayNew(sizeof(uint16_t), 0, kTableChunk, 0);
    gFileStyleTable = ChunkArrayNew(sizeof(FileStyleEntry), 0, kTableChunk, 0);
    if (gFileFontTable && gFileStyleTable)
        return kStatusOk;
    // One of the two may have been made, so both go and the callers find either a full pair or
    // none.
    FontTableFree();
    return kStatusNoMemory;
}

// The hash has to go together with the style table, as StyleSlot follows its slots into that
// table.
void FontTableFree()
{
    gFileFontTable = ChunkArrayFree(gFileFontTable);
    gFileStyleTable = ChunkArrayFree(gFileStyleTable);
    FreeStyleLookup();
}

// ---- Writing

// The text operations take a writable object; these two only read it.
static const TextOps* TextOpsOf(const SketchObject* object)
{
    return kClassTable[object->objClass].textOps;
}

TextStyle ObjGetTextStyle(const SketchObject* object)
{
    // A class with a textStyle operation decides its style itself; other objects use the style
    // stored in their detail block.
    const TextOps* ops = TextOpsOf(object);
    return ops && ops->textStyle ? *ops->textStyle(const_cast<SketchObject*>(object)) : object->detail->style;
}

// Every font the object's text names, entered through FontCollectForSave.
static StatusCode CollectTextFonts(const SketchObject* object)
{
    const TextOps* ops = TextOpsOf(object);
    if (!ops || !ops->collectFonts)
        return kStatusOk;
    LayWriteOptions options{};
    options.fontMap = FontCollectForSave;
    // Asked here just to clear a failure left from before, so that the answer below concerns this
    // object's text alone.
    FontCollectStatus();
    ops->collectFonts(const_cast<SketchObject*>(object), &options);
    return FontCollectStatus();
}

// A linear search in which the first match wins. After reading, one system font can stand at
// several indexes, because different faces in a file may fall back to the same installed font.
int32_t FontIndexOf(int32_t font)
{
    const int32_t count = CountOf(gFileFontTable);
    for (int32_t i = 0; i < count; ++i)
        if (FontAt(i) == font)
            return i;
    return -1;
}

StatusCode FontIndexForSave(int32_t font, uint16_t* index)
{
    // The index is written only on success; a failed append leaves the caller's value as it was.
    int32_t found = FontIndexOf(font);
    if (found < 0) {
        found = CountOf(gFileFontTable);
        if (StatusCode status = AppendFont(font))
            return status;
    }
    *index = static_cast<uint16_t>(found);
    return kStatusOk;
}

StatusCode FontTableBeginWrite()
{
    return NewTables();
}

StatusCode FontTableAddObject(const SketchObject* object, uint16_t* styleIndex)
{
    // For a class outside the text categories the call succeeds and leaves styleIndex untouched,
    // so the caller must not take its value as a result.
    const int32_t category = ClassRow(object->objClass).textCategory;
    if (category < 0 || category > kLastTextCategory)
        return kStatusOk;
    const TextStyle style = ObjGetTextStyle(object);
    // The count before appending is also the index a new style will get.
    const int32_t styles = CountOf(gFileStyleTable);
    if (StatusCode status = ReserveStyleLookup(styles))
        return status;
    // The slot must be looked up after the reservation, which may replace the whole slot array.
    int32_t* slot = StyleSlot(gStyleLookup, style);
    if (*slot == 0) {
        // The entry keeps the system font number in its style, which hashing and comparison work
        // on, and the file index beside it for the records.
        FileStyleEntry entry = {.style = style, .fontIndex = 0};
        StatusCode status = FontIndexForSave(style.font, &entry.fontIndex);
        // The slot is filled after the append has succeeded. Filled earlier, a failure would leave
        // it pointing at a style that is not in the table.
        if (status || (status = AppendStyle(entry)))
            return status;
        *slot = styles + 1;
    }
    *styleIndex = static_cast<uint16_t>(*slot - 1);
    // Runs for a shared style too, since two texts of equal style can name different fonts inside
    // their markup.
    return CollectTextFonts(object);
}

StatusCode FontTableBuildForSave(const SketchObject* first)
{
    StatusCode status = FontTableBeginWrite();
    uint16_t index = 0;
    // A notice does not end the walk, a failure does. The index is dropped here because this pass
    // serves to fill the tables.
    for (const SketchObject* o = first; o && !StatusIsFailure(status); o = o->next)
        StatusKeepWorse(&status, FontTableAddObject(o, &index));
    if (StatusIsFailure(status))
        FontTableFree();
    return status;
}

// *stop when this machine has no such font: the records end there.
static StatusCode WriteFontRecord(StreamHandle stream, int32_t font, bool* stop)
{
    const int32_t entry = GetFontEntry(nullptr, font);
    *stop = entry <= 0;
    if (*stop)
        return kStatusOk;
    // Rounds up to an even length. A face of 5 letters gives 10 and stays 10; one of 6 gives 11
    // and becomes 12. Flags, face and NUL take 3 bytes more than the face, and the zeroed memory
    // supplies the filler.
    const uint32_t length = static_cast<uint32_t>(entry + 1) & ~1u;
    auto* body = static_cast<uint8_t*>(MemAlloc(length, kMemZero));
    if (!body)
        return kStatusNoMemory;
    GetFontEntry(body, font);
    const StatusCode status = StreamWriteRecord(stream, length, kRecordFont, body);
    MemFree(body);
    return status;
}

static StatusCode WriteStyleRecord(StreamHandle stream, const FileStyleEntry& entry)
{
    uint8_t body[kStyleRecordSize];
    for (int32_t i = 0; i < 10; ++i)
        StreamPutU16(body + 2 * i, static_cast<uint16_t>(entry.style.*kTextStyleFields[i]));
    // Overwrites the first field written by the loop, the system font number, with the file index.
    // ReadStyleRecord finds it again in style.font, so the font must stay first in
    // kTextStyleFields.
    StreamPutU16(body, entry.fontIndex);
    return StreamWriteRecord(stream, sizeof body, kRecordStyle, body);
}

StatusCode FontStyleTablesWrite(StreamHandle stream, bool handheld)
{
    StatusCode status = kStatusOk;
    bool stop = false;
    // Fonts go out before styles because the reader resolves a style's font as soon as it reads
    // the record.
    const int32_t fonts = CountOf(gFileFontTable);
    for (int32_t i = 0; i < fonts && !stop && !status; ++i)
        status = WriteFontRecord(stream, FontAt(i), &stop);
    const int32_t styles = handheld ? 0 : CountOf(gFileStyleTable);
    for (int32_t i = 0; i < styles && !status; ++i)
        status = WriteStyleRecord(stream, *StyleAt(i));
    return status;
}

StatusCode ObjWriteStyleIndex(StreamHandle stream, uint16_t styleIndex)
{
    uint8_t body[2];
    StreamPutU16(body, styleIndex);
    return StreamWriteRecord(stream, sizeof body, kRecordStyleIndex, body);
}

StatusCode ObjWriteLegacyStyle(StreamHandle stream, uint16_t styleIndex)
{
    const FileStyleEntry* entry = StyleAt(styleIndex);
    if (!entry)
        return kStatusInternal;
    // The added 1 fits the extra entry that FontTableBeginRead puts at index 0: file font 0 is
    // written as 1, and at index 1 the reader has the first font record.
    LegacyTextStyle legacy = {.flags = 0, .size = 0, .font = static_cast<uint16_t>(entry->fontIndex + 1)};
    TextStyleToLegacy(entry->style, &legacy);
    uint8_t body[kLegacyStyleRecordSize];
    StreamPutU16(body, legacy.flags);
    StreamPutU16(body + 2, legacy.size);
    StreamPutU16(body + 4, legacy.font);
    return StreamWriteRecord(stream, sizeof body, kRecordLegacyStyle, body);
}

// ---- Reading

StatusCode FontTableBeginRead(int32_t sectionLevel)
{
    StatusCode status = NewTables();
    if (!status && sectionLevel <= 2)
        status = AppendFont(1);
    // A failed start leaves no tables, and FontTableRead and StyleTableRead then answer
    // kStatusInternal.
    if (status)
        FontTableFree();
    return status;
}

static StatusCode ReadFontRecord(StreamHandle stream)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body))
        return status;
    // Two bytes of flags and a NUL are the least a record can hold. The NUL must lie inside the
    // record because FindFontByNameOrFlags is given no length and could read past the body.
    if (length < 3 || !std::memchr(body + 2, 0, length - 2))
        return kStatusMalformed;
    int16_t font = 1;
    FindFontByNameOrFlags(&font, body);
    // Appended even when the same installed font is there already; skipping a repeat would shift
    // the index of every later font.
    return AppendFont(font);
}

StatusCode FontTableRead(StreamHandle stream)
{
    if (!gFileFontTable)
        return kStatusInternal;
    StatusCode status = kStatusOk;
    while (!status && StreamPeekRecordId(stream) == kRecordFont)
        status = ReadFontRecord(stream);
    return status;
}

// A record shorter than its reader wants is read as if it ended in zeros
// (notice 3); a longer one in its first part (notice 4).
static StatusCode ReadRecordBody(StreamHandle stream, uint8_t* body, uint32_t size)
{
    return StreamReadRecordInto(stream, nullptr, nullptr, body, size);
}

static StatusCode ReadStyleRecord(StreamHandle stream)
{
    uint8_t body[kStyleRecordSize] = {};
    const StatusCode status = ReadRecordBody(stream, body, sizeof body);
    if (StatusIsFailure(status))
        return status;
    FileStyleEntry entry = {.style = {}, .fontIndex = 0};
    for (int32_t i = 0; i < 10; ++i)
        entry.style.*kTextStyleFields[i] = static_cast<int16_t>(StreamGetU16(body + 2 * i));
    const int32_t fonts = CountOf(gFileFontTable);
    // Up to here style.font holds a file index. With 3 fonts, 0 to 2 are kept, while -1 or 5
    // becomes 0.
    const int32_t index = entry.style.font >= 0 && entry.style.font < fonts ? entry.style.font : 0;
    entry.fontIndex = static_cast<uint16_t>(index);
    // From here on the style carries this machine's font number, or font 1 when the stream brought
    // no fonts.
    entry.style.font = static_cast<int16_t>(fonts ? FontAt(index) : 1);
    const StatusCode appended = AppendStyle(entry);
    // Failing to store the entry outweighs a notice about the record's length.
    return appended ? appended : status;
}

StatusCode StyleTableRead(StreamHandle stream)
{
    if (!gFileStyleTable)
        return kStatusInternal;
    StatusCode status = kStatusOk;
    // A record of unexpected length still yields a style, so notices let the run go on and the
    // worst one is reported at the end.
    while (!StatusIsFailure(status) && StreamPeekRecordId(stream) == kRecordStyle)
        StatusKeepWorse(&status, ReadStyleRecord(stream));
    return status;
}

// A short style record is no fault: its missing fields keep their defaults.
static StatusCode ReadObjectStyleRecord(StreamHandle stream, uint32_t id, uint8_t* body, uint32_t size,
                                        bool* read)
{
    *read = StreamPeekRecordId(stream) == id;
    if (!*read)
        return kStatusOk;
    // After a failure read becomes false, and the callers return without touching the object's
    // style.
    const StatusCode status = ReadRecordBody(stream, body, size);
    *read = !StatusIsFailure(status);
    return status == kStatusShort ? kStatusOk : status;
}

StatusCode ObjReadStyleIndex(StreamHandle stream, TextStyle* style)
{
    uint8_t body[2] = {};
    bool read = false;
    const StatusCode status = ReadObjectStyleRecord(stream, kRecordStyleIndex, body, sizeof body, &read);
    if (!read)
        return status;
    const FileStyleEntry* entry = StyleAt(StreamGetU16(body));
    *style = entry ? entry->style : TextStyle{};
    return status;
}

StatusCode ObjReadLegacyStyle(StreamHandle stream, TextStyle* style)
{
    uint8_t body[kLegacyStyleRecordSize] = {0, 0, 12, 0, 1, 0};
    bool read = false;
    const StatusCode status = ReadObjectStyleRecord(stream, kRecordLegacyStyle, body, sizeof body, &read);
    if (!read)
        return status;
    const LegacyTextStyle legacy = {
        .flags = StreamGetU16(body), .size = StreamGetU16(body + 2), .font = StreamGetU16(body + 4)};
    // The field indexes the table directly, its added 1 being matched by the extra entry at index
    // 0. With that entry and two font records, field 2 is the second record's font and field 3
    // falls back to font 1.
    const int32_t font = legacy.font < CountOf(gFileFontTable) ? FontAt(legacy.font) : 1;
    TextStyle result;
    // Font, size and level get definite values before the legacy fields are applied, the font
    // being the one looked up above and not the raw field.
    TextStyleInit(&result, 1);
    result.font = static_cast<int16_t>(font);
    result.size = 12;
    result.level = 0;
    TextStyleFromLegacy(legacy, &result);
    *style = result;
    return status;
}

// ---- Font callbacks

int32_t FontToFileIndex(int32_t font, const LayWriteOptions*)
{
    if (!gFileFontTable)
        return font;
    // Searches without adding, unlike FontCollectForSave, so fonts have to be collected before
    // markup is written through this callback.
    const int32_t index = FontIndexOf(font);
    return index < 0 ? 0 : index;
}

int32_t FontFromFileIndex(int32_t index, LayoutContext*)
{
    if (!gFileFontTable)
        return index;
    const int32_t fonts = CountOf(gFileFontTable);
    // With no fonts even index 0 has no entry, and FontAt would answer 0, so the default font
    // stands in.
    if (fonts == 0)
        return 1;
    return FontAt(index >= 0 && index < fonts ? index : 0);
}

int32_t FontCollectForSave(int32_t font, const LayWriteOptions*)
{
    uint16_t index = 0;
    // On failure the index stays 0 and the walk through the text can go on; the caller learns of
    // it from FontCollectStatus.
    StatusKeepWorse(&gFontCollectStatus, FontIndexForSave(font, &index));
    return index;
}

StatusCode FontCollectStatus()
{
    const StatusCode status = gFontCollectStatus;
    gFontCollectStatus = kStatusOk;
    return status;
}
