// The previous-generation reader. The header and each object record are read
// in the PC layout (Mac records are moved there by layout lists and swapped by
// run lists); the record's codes go through the old tables, its block through
// the per-class readers, and the object is created from what they give.
//
// The object table holds entry i for object number i; parents may name only
// objects read before them. An object that is not recognised ends the list:
// the page keeps the objects before it and the read answers 9.
#include "core/files/old_document.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/colors.h"
#include "core/base/long_operation.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/files/old_document_tables.h"
#include "core/files/old_document_read.h"
#include "core/files/version_records.h"
#include "core/geometry/point.h"
#include "core/model/document.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/text_style.h"
#include "core/model/walk.h"
#include "core/text/font_lookup.h"

// Drives the whole read of an old document. OldDocRead takes the header first, because it decides
// the byte order, the units and the size of the object table that OldDocReader carries through the
// later steps. For each object the record is converted, the class reader fills an OldDocBlock, and
// BuildObject reads the parents and creates the object or accepts a finished one. The object then
// enters the table, where later records find it as a parent. Fonts come last, since the trailer
// lies behind the object list and its numbers apply to objects already made.
inline constexpr uint8_t kMagicPc[4] = {'V', 'R', 'K', 'k'};
// Checked in the PC form alone; a Mac header is judged by its version and object count.
inline constexpr uint16_t kPcCheckValue = 326;
inline constexpr int32_t kVersionFirst = 10;
inline constexpr int32_t kVersionLast = 12;
// A record with this class code closes the list without an error, even before the header's count
// is reached.
inline constexpr int32_t kOldClassEnd = 255;
inline constexpr int32_t kMacScrollBar = 16;
inline constexpr int32_t kMacPaletteWidth = 32;
inline constexpr uint16_t kNoParent = 0xFFFF;
inline constexpr uint16_t kTagFontTable = 2001;
// Two bytes of old font number and 32 bytes of name.
inline constexpr uint32_t kFontEntrySize = 34;
inline constexpr size_t kFontNameSize = 32;

// Header offsets, PC layout.
enum : uint32_t {
    // The Mac header is rearranged to these same offsets, so the code behind ReadHeaderBytes reads
    // most fields of both forms alike.
    kHdrCount = 0,
    kHdrVersion = 4,
    kHdrCheck = 8,
    kHdrWindow = 10,  // left, top, width, height; Mac: left, top, right, bottom once swapped
    kHdrPaletteShown = 304,
    kHdrAnglePrecision = 312,
    kHdrDistancePrecision = 314,
    kHdrOtherPrecision = 316,
    kHdrAngleUnit = 318,
    kHdrDistanceUnit = 319,
    kHdrSnapPoints = 321,
};

// A list ends at length 0 together with a negative source; neither alone ends it.
inline constexpr OldLayoutEntry kLayoutEnd = {-1, 0, 0};

// The Mac header: count, version, window rectangle, window origin, the seven
// style names, palette flag, precisions, units, snap flag.
constexpr OldLayoutEntry kMacHeaderLayout[] = {
    {0, 0, 8},      {8, kHdrWindow, 8}, {16, -1, 4},   {20, 23, -32},  {60, 63, -32},  {100, 103, -32},
    {140, 143, -32}, {180, 183, -32},  {220, 223, -32}, {260, 263, -32}, {300, kHdrPaletteShown, 1},
    {302, kHdrAnglePrecision, 6},      {308, kHdrAngleUnit, 2},       {310, kHdrSnapPoints, 1},
    kLayoutEnd,
};
// Pairs of count and width. The window is swapped as two 4-byte units, which also exchanges the
// halves of each: the Mac's top, left becomes left, top.
constexpr uint8_t kMacHeaderRuns[] = {1, 4, 3, 2, 2, 4, 0, 0};
// 255 and 39 single bytes lead from offset 18 to 312, where the three 2-byte precisions start. The
// skip is split in two because a count is one byte.
constexpr uint8_t kMacHeaderRestRuns[] = {255, 1, 39, 1, 3, 2, 0, 0};  // from offset 18
constexpr uint8_t kRunsU32[] = {1, 4, 0, 0};
constexpr uint8_t kRunsU16[] = {1, 2, 0, 0};

// The Mac object record: the fields as in the PC record, its two texts as
// length-prefixed strings and 20 bytes of its own at the end.
constexpr OldLayoutEntry kMacRecordLayout[] = {
    {0, 0, 28},  {28, 28, 8}, {36, 36, 4}, {40, 40, 1}, {41, kOldRecLabelText, -33},
    {74, kOldRecSecondText, -39}, {113, 113, 3}, kLayoutEnd,
};
// The runs add up to 116 bytes. The run of 72 single bytes matches source bytes 41 to 112, the two
// texts, which must not be swapped.
constexpr uint8_t kMacRecordRuns[] = {1, 2, 1, 4, 1, 2, 2, 4, 1, 2, 1, 4, 3, 2, 8, 1,
                                      1, 4, 1, 1, 72, 1, 1, 2, 1, 1, 0, 0};

// Old unit codes to ours.
constexpr int32_t kAngleUnits[] = {1, 2, 0};     // degrees, directed degrees, radians
// The old code is the index, so old code 0 becomes unit 2.
constexpr int32_t kDistanceUnits[] = {2, 1, 0};  // inches, centimetres, pixels

static int16_t GetI16(const uint8_t* p)
{
    return static_cast<int16_t>(StreamGetU16(p));
}

static int16_t ClampI16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Within a structure the end of the data is an error. Callers for whom it can be a regular end use
// StreamRead directly, as the trailer's tag does.
static StatusCode ReadExact(StreamHandle stream, void* buffer, size_t n)
{
    const StatusCode status = StreamRead(stream, buffer, n);
    return status == kStatusEndOfData ? kStatusMalformed : status;
}

// ---- Layout lists

static void ApplyLayoutEntry(std::span<const uint8_t> source, std::span<uint8_t> destination,
                             std::span<uint8_t> side, const OldLayoutEntry& entry)
{
    const auto from = static_cast<size_t>(entry.source);
    if (entry.source < 0 || from >= source.size())
        return;
    // A negative destination d means offset -(d + 1) in the side buffer: -1 is its first byte, -5
    // its fifth. The Mac header sends the window origin there.
    std::span<uint8_t> target = entry.destination < 0 ? side : destination;
    const size_t to = entry.destination < 0 ? static_cast<size_t>(-(entry.destination + 1))
                                            : static_cast<size_t>(entry.destination);
    if (entry.length >= 0) {
        const auto n = static_cast<size_t>(entry.length);
        // An entry that does not fit in the source or the target is left out, and its destination
        // keeps its zeros.
        if (from + n <= source.size() && to + n <= target.size())
            std::memcpy(target.data() + to, source.data() + from, n);
        return;
    }
    // A negative length marks a string with a length byte in front. The size includes the closing
    // NUL, so -33 allows 32 characters.
    const auto most = static_cast<size_t>(-(entry.length + 1));
    // The stored length byte is not enough by itself: the copy also stays within the entry's limit
    // and the bytes left in the source.
    const size_t n = std::min({static_cast<size_t>(source[from]), most, source.size() - from - 1});
    if (to + n + 1 > target.size())
        return;
    std::memcpy(target.data() + to, source.data() + from + 1, n);
    target[to + n] = 0;
}

// Reads the source block whole and then spreads it by the list. The destination is cleared after
// the read, so bytes no entry covers are zero, as they are when the read fails.
StatusCode OldDocReadLayout(StreamHandle stream, size_t sourceSize, std::span<uint8_t> destination,
                            const OldLayoutEntry* layout, std::span<uint8_t> side)
{
    uint8_t* source = static_cast<uint8_t*>(MemAlloc(sourceSize, 0));
    if (!source)
        return kStatusNoMemory;
    const StatusCode status = ReadExact(stream, source, sourceSize);
    std::fill(destination.begin(), destination.end(), uint8_t{0});
    if (status == kStatusOk) {
        for (; layout->length != 0 || layout->source >= 0; ++layout)
            ApplyLayoutEntry({source, sourceSize}, destination, side, *layout);
    }
    MemFree(source);
    return status;
}

// ---- Header

uint32_t OldDocPaletteColor(int32_t index)
{
    return index >= 0 && index < kOldPaletteCount ? kOldPalette[index] : 0;
}

static StatusCode ReadHeaderBytes(OldDocReader* reader, OldDocHeader* header)
{
    std::memset(header, 0, sizeof *header);
    uint8_t magic[4] = {};
    StatusCode status = StreamSeek(reader->stream, 0, 0);
    if (status == kStatusOk)
        status = ReadExact(reader->stream, magic, sizeof magic);
    if (status != kStatusOk)
        return status;
    // Whatever does not begin with the PC mark is taken for the Mac form. The count and version
    // check in OldDocReadHeader then refuses most other data.
    reader->macForm = std::memcmp(magic, kMagicPc, 4) != 0;
    if (!reader->macForm) {
        // The PC header begins behind the four mark bytes, and its offsets count from there.
        status = ReadExact(reader->stream, header->bytes, kOldHeaderSize);
        if (status == kStatusOk && StreamGetU16(header->bytes + kHdrCheck) != kPcCheckValue)
            return kStatusOtherVersion;
        return status;
    }
    // The Mac form has no mark. The four bytes just read are its object count, so the read starts
    // again at 0.
    if (StatusCode seek = StreamSeek(reader->stream, 0, 0); seek != kStatusOk)
        return seek;
    status = OldDocReadLayout(reader->stream, kOldMacHeaderSize, header->bytes, kMacHeaderLayout, header->macOrigin);
    OldDocApplyRuns(kMacHeaderRuns, header->bytes);
    OldDocApplyRuns(kMacHeaderRestRuns, std::span(header->bytes).subspan(18));
    OldDocApplyRuns(kRunsU32, header->macOrigin);
    return status;
}

// The window as left, top, width, height.
static void HeaderWindow(const OldDocReader& reader, const OldDocHeader& header, int32_t window[4])
{
    const uint8_t* w = header.bytes + kHdrWindow;
    if (!reader.macForm) {
        for (int32_t i = 0; i < 4; ++i)
            window[i] = GetI16(w + 2 * i);
        return;
    }
    // The Mac rectangle is that of the whole window, so scroll bar and palette are taken off. Left
    // 10 and right 522 with the palette shown give 522 - 10 - 16 - 32 = 464.
    const int32_t palette = header.bytes[kHdrPaletteShown] ? kMacPaletteWidth : 0;
    // The position comes from the separate window origin; the rectangle serves for the size alone.
    window[0] = GetI16(header.macOrigin);
    window[1] = GetI16(header.macOrigin + 2);
    window[2] = GetI16(w + 4) - GetI16(w) - kMacScrollBar - palette;
    window[3] = GetI16(w + 6) - GetI16(w + 2) - kMacScrollBar;
}

static void ApplyHeader(OldDocReader* reader, Document* document, const OldDocHeader& header)
{
    Sketch* page = reader->page;
    int32_t window[4];
    HeaderWindow(*reader, header, window);
    // A negative size becomes 0. The upper limit lets the size fit the document's 16-bit fields,
    // and the sums below are made in 32 bits before they are clamped.
    const int32_t width = std::clamp<int32_t>(window[2], 0, INT16_MAX);
    const int32_t height = std::clamp<int32_t>(window[3], 0, INT16_MAX);
    page->window = {.left = ClampI16(window[0]), .top = ClampI16(window[1]),
                    .right = ClampI16(window[0] + width), .bottom = ClampI16(window[1] + height)};
    if (document) {
        document->windowWidth = static_cast<uint16_t>(width);
        document->windowHeight = static_cast<uint16_t>(height);
    }
    SketchDefaults& prefs = page->prefs;
    const uint8_t angle = header.bytes[kHdrAngleUnit];
    const uint8_t distance = header.bytes[kHdrDistanceUnit];
    // A code beyond the table leaves the page's own unit in force, for distances as well.
    if (angle < std::size(kAngleUnits))
        prefs.angleUnit = kAngleUnits[angle];
    if (distance < std::size(kDistanceUnits))
        prefs.distanceUnit = kDistanceUnits[distance];
    // Precisions are kept as bytes, as the preferences keep them.
    const uint32_t precisions[3] = {kHdrDistancePrecision, kHdrAnglePrecision, kHdrOtherPrecision};
    for (int32_t i = 0; i < 3; ++i)
        prefs.precisions[i] = std::min<int32_t>(StreamGetU16(header.bytes + precisions[i]), 0xFF);
    prefs.colors[7] = static_cast<int32_t>(OldDocPaletteColor(kOldPaletteCount - 1));
    // Copied after the conversion, in our codes, because the token and parameter readers choose
    // factors and unit keys by them.
    reader->angleUnit = prefs.angleUnit;
    reader->distanceUnit = prefs.distanceUnit;
    // Held back until the objects are read, because OldDocRead applies it only if a coordinate
    // system was found.
    reader->snapPoints = header.bytes[kHdrSnapPoints] != 0;
    ApplyHighlightColor(6);
}

StatusCode OldDocReadHeader(OldDocReader* reader, Document* document, OldDocHeader* header)
{
    StatusCode status = ReadHeaderBytes(reader, header);
    // Data too short for a header is reported as another version rather than as a damaged
    // document.
    if (status != kStatusOk)
        return status == kStatusMalformed ? kStatusOtherVersion : status;
    const uint32_t count = StreamGetU32(header->bytes + kHdrCount);
    const int32_t version = StreamGetU16(header->bytes + kHdrVersion);
    // Tested before ApplyHeader, so a refused file leaves the page as it was. The limit on the
    // count also bounds the object table allocated later.
    if (count >= static_cast<uint32_t>(kOldObjectMax) || version < kVersionFirst || version > kVersionLast)
        return kStatusOtherVersion;
    reader->version = static_cast<uint16_t>(version);
    ApplyHeader(reader, document, *header);
    return kStatusOk;
}

// ---- Parents

// Puts the stored parents in our order; rules that need more parents than
// there are leave them as stored. entries has room for count + 1.
static uint16_t OrderParents(std::span<uint32_t> entries, uint16_t count, int32_t order)
{
    uint32_t* e = entries.data();
    switch (order) {
    // A B C becomes C B A.
    case 1:
        std::reverse(e, e + count);
        break;
    // The last parent moves to third place: A B C D E becomes A B E C D.
    case 2:
        if (count > 3)
            std::rotate(e + 2, e + count - 1, e + count);
        break;
    // The second parent moves to the end: A B C D becomes A C D B.
    case 3:
        if (count > 2)
            std::rotate(e + 1, e + 2, e + count);
        break;
    case 4:
        if (count > 1)
            std::swap(e[0], e[1]);
        break;
    // The first parent is doubled: A B becomes A A B. This is the rule that needs the extra entry.
    case 5:
        if (count > 0) {
            std::copy_backward(e, e + count, e + count + 1);
            return static_cast<uint16_t>(count + 1);
        }
        break;
    // The third parent moves to the front: A B C D becomes C A B D.
    case 6:
        if (count > 2)
            std::rotate(e, e + 2, e + 3);
        break;
    default:
        break;
    }
    return count;
}

static StatusCode ReadParentNumbers(OldDocReader* reader, uint16_t count, std::span<uint32_t> entries,
                                    uint16_t* kept)
{
    StatusCode status = kStatusOk;
    *kept = 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t word[2];
        if (StatusCode read = ReadExact(reader->stream, word, 2); read != kStatusOk)
            return read;
        if (reader->macForm)
            OldDocApplyRuns(kRunsU16, word);
        const uint16_t number = StreamGetU16(word);
        // An empty place is dropped, so fewer parents can be kept than the record counts.
        if (number == kNoParent)
            continue;
        // objectsRead is the number of the last object made, so an object can name neither itself
        // nor a later one.
        if (number > reader->objectsRead)
            return kStatusMalformed;
        SketchObject* parent = reader->objects[number];
        // An empty table entry, such as number 0, does not stop the loop. The remaining numbers
        // are still read, which leaves the stream behind the list.
        if (!parent)
            StatusKeepWorse(&status, kStatusNotRecognised);
        else
            entries[(*kept)++] = parent->handle;
    }
    return status;
}

StatusCode OldDocReadParents(OldDocReader* reader, uint16_t count, int32_t order, bool rewind,
                             ListHandle* parents)
{
    *parents = 0;
    int64_t start = 0;
    if (StatusCode status = StreamTell(reader->stream, &start); status != kStatusOk)
        return status;
    auto* entries = static_cast<uint32_t*>(MemAlloc((count + 1u) * sizeof(uint32_t), 0));
    if (!entries)
        return kStatusNoMemory;
    uint16_t kept = 0;
    StatusCode status = ReadParentNumbers(reader, count, {entries, count + 1u}, &kept);
    // A list of nothing but empty places succeeds with no list at all, and *parents stays 0.
    if (status == kStatusOk && kept > 0) {
        kept = OrderParents({entries, count + 1u}, kept, order);
        if (!ListNew(kept, kept, parents))
            status = kStatusNoMemory;
        else
            std::copy(entries, entries + kept, ListEntries(*parents));
    }
    MemFree(entries);
    // Lets a caller look at the parents and leave the stream where it was, so that they can be
    // read again in their turn.
    if (rewind && !StatusIsFailure(status))
        StatusKeepWorse(&status, StreamSeek(reader->stream, start, 0));
    if (status != kStatusOk)
        ListFree(parents);
    return status;
}

// ---- Objects

static StatusCode ReadRecord(OldDocReader* reader, uint8_t* record)
{
    // The end of the data must reach OldDocReadObject as such, so this read does not go through
    // ReadExact.
    if (!reader->macForm)
        return StreamRead(reader->stream, record, kOldRecordSize);
    StatusCode status = OldDocReadLayout(reader->stream, kOldMacRecordSize, {record, kOldRecordSize},
                                         kMacRecordLayout, {});
    // The layout reader reports a short record as malformed. Turning that back makes a cut list
    // look the same in both forms.
    if (status == kStatusMalformed)
        return kStatusEndOfData;
    OldDocApplyRuns(kMacRecordRuns, {record, kOldRecordSize});
    return status;
}

static int32_t LineStyleOf(uint8_t code)
{
    // An unknown code takes the first style.
    return code < kOldLineStyleCount ? kOldLineStyleTable[code] : kOldLineStyleTable[0];
}

// The record's codes through the tables; 9 for a code out of range or without
// a counterpart of ours.
static StatusCode ConvertHeader(OldDocObject* object)
{
    uint8_t* r = object->record;
    const uint16_t kindCode = StreamGetU16(r + kOldRecKind);
    const uint8_t classCode = r[kOldRecClass];
    const uint8_t rowCode = r[kOldRecRow];
    const uint8_t tracedCode = r[kOldRecTraced];
    // The codes come straight from the data and index the tables below, so all four are checked
    // before the first lookup.
    if (classCode >= kOldClassCount || rowCode >= kOldConstructionCount || kindCode >= kOldKindCount ||
        tracedCode >= kOldTracedCount)
        return kStatusNotRecognised;
    int32_t objClass = kOldClassTable[classCode];
    int32_t kind = kOldKindTable[kindCode];
    // A row without a counterpart is not refused here, because a class reader may still hand back
    // a finished object that needs no row.
    const OldConstruction& c = kOldConstructionTable[rowCode];
    if (objClass == kOldNoClass)
        return kStatusNotRecognised;
    // A constructed object's kind comes from its row whatever the record says,
    // and an object a block hands back finished keeps its own: an old kind of
    // no known counterpart stays kOldNoKind, which the creation check refuses
    // only where a kind is asked for (free objects).
    if (kind == kOldNoKind && c.row != 0 && c.row != kOldNoRow)
        kind = kOldResultKind;
    // Looks at the kind the record itself gives; one that is still to come from the row does not
    // change the class.
    if (kind >= 0 && kind != kOldResultKind && (KindIsA(kind, 18) || KindIsA(kind, 21)))
        objClass = kClassMeasurement;
    if (kind == kOldResultKind && c.row != kOldNoRow)
        kind = kConstructionTable[c.row].resultKind;
    const int32_t traced = kOldTracedTable[tracedCode];
    // Written back into the record because OldDocReadObject takes the block's colour index from
    // there afterwards.
    if (classCode == 1 && r[kOldRecColor] == 0 && !traced)
        r[kOldRecColor] = kOldPaletteCount - 1;
    // The colour is still an old palette index at this point; CreateFromBlock replaces it before
    // the object is made.
    object->header = {.row = c.row, .traced = traced,
                      .visibility = r[kOldRecHidden] ? kVisHiddenByUser : kVisShown, .objClass = objClass,
                      .lineStyle = kClassTable[objClass].hasLineStyle ? LineStyleOf(r[kOldRecLineStyle]) : 0,
                      .kind = kind, .color = r[kOldRecColor]};
    object->parentOrder = c.parentOrder;
    object->parentCount = StreamGetU16(r + kOldRecParentCount);
    return kStatusOk;
}

// Adjusts rows that depend on what the first parent really is, which can be known only once the
// parents are read.
static void FixRow(const OldDocReader& reader, CreationRecord* header, ListHandle parents)
{
    const SketchObject* first = ObjFromHandle(ListGet(parents, 0));
    if (!first)
        return;
    // Exchanges the two rows: 23 - 11 is 12 and 23 - 12 is 11.
    if ((header->row == 11 || header->row == 12) && OldDocOnVerticalAxis(reader, first))
        header->row = 23 - header->row;
    if (header->row == 81 && first->objClass == kClassPoint)
        header->row = 82;
}

// Called when the block brought no parameters of its own. Rows that need none succeed and leave
// *params as it was.
static StatusCode ConvertParams(OldDocReader* reader, const OldDocObject& object, int32_t row, ListHandle parents,
                                const OldDocBlock& block, ListHandle* params)
{
    switch (row) {
    case 15:
        return OldDocPathPointParams(reader, object, parents, block, params);
    case 56:
        return OldDocUnitPointParams(reader, params);
    case 71:
    case 72:
        return OldDocTwoRealParams(object, params);
    default:
        if (kConstructionTable[row].transformIndex != kTransformNone)
            return OldDocConvertTransformParams(reader, object, params);
        return kStatusOk;
    }
}

// Colour, style, label, position and values of an object made or handed back;
// labelMade when the block made label data (which the creation may have taken).
static StatusCode FinishObject(OldDocReader* reader, int32_t index, const OldDocObject& object,
                               const OldDocBlock& block, SketchObject* made, uint32_t color, bool labelMade)
{
    // Also colours objects that a block handed back finished, which did not pass through
    // CreateFromBlock. Without a known colour they keep the one they have.
    if (color != kOldNoColor)
        made->color = static_cast<int32_t>(color);
    OldDocApplyObjectStyle(*reader, object.record + kOldRecStyle, made);
    if (labelMade)
        OldDocCentreLabel(made);
    // The stored position goes in before the recompute, so that the object's values are worked out
    // from it.
    if (block.hasPosition && made->objClass == kClassPoint)
        PointSetPosition(made, block.position.x, block.position.y, 1, nullptr, false);
    RecomputeObject(made, nullptr, false);
    // From here on later records can name this object as a parent, so it is entered after
    // everything else is done.
    reader->objects[static_cast<size_t>(index)] = made;
    reader->objectsRead = index;
    return kStatusOk;
}

static bool FreeObjectAllowed(int32_t objClass)
{
    return objClass == kClassText || objClass == kClassPoint || objClass == kClassCalculation;
}

// Creates the object the record and its block stand for; the block's parts
// pass to the object. 9 for an object that cannot be made from them.
static StatusCode CreateFromBlock(OldDocReader* reader, const OldDocObject& object, OldDocBlock* block,
                                  ListHandle parents, uint32_t color, SketchObject** made)
{
    CreationRecord header = object.header;
    uint16_t count = 0;
    ListCount(parents, &count);
    // When no parent is left the object can only be a free one. The next test then refuses it
    // unless its class may stand alone.
    if (count == 0)
        header.row = 0;
    if (header.row >= kConstructionCount || (header.row == 0 && !FreeObjectAllowed(header.objClass))) {
        ListFree(&parents);
        return kStatusNotRecognised;
    }
    // Must come before the parameters and the record check, as both go by the final row.
    FixRow(*reader, &header, parents);
    // Taken out of the block so that OldDocFreeBlock does not free the list a second time.
    ListHandle params = block->params;
    block->params = 0;
    StatusCode status = params ? kStatusOk : ConvertParams(reader, object, header.row, parents, *block, &params);
    // Whatever the check objects to is reported as not recognised, which ends the list but keeps
    // the objects before it.
    if (status == kStatusOk && ObjCheckRecord(header, parents) != kStatusOk)
        status = kStatusNotRecognised;
    // Until the creation call both lists still belong to this function and have to be freed here.
    if (status != kStatusOk) {
        ListFree(&parents);
        ListFree(&params);
        return status;
    }
    // A shade whose value is not known keeps the page's colour for the class.
    header.color = color != kOldNoColor ? static_cast<int32_t>(color)
                                        : reader->page->prefs.colors[kClassTable[header.objClass].colorIndex];
    uint16_t created = 0;
    *made = CreateObjectWithStyle(header, block->extra, parents, params, block->label, &created, false);
    // The object (or the class's release) took what the records held.
    OldDocBlockCreated(block);
    // No lists are freed on this path, because the creation call has already taken them.
    if (!*made)
        return kStatusNoMemory;
    const ObjectClass& cls = kClassTable[(*made)->objClass];
    // Turns the label off when the class has a test for labels and the new object does not pass
    // it.
    if (cls.hasLabel && !cls.hasLabel(*made))
        ObjSetLabelShown(*made, false);
    return kStatusOk;
}

static StatusCode BuildObject(OldDocReader* reader, int32_t index, const OldDocObject& object, OldDocBlock* block)
{
    ListHandle parents = 0;
    if (object.parentCount > 0) {
        // The class reader can ask for an order of its own; -1 means the table's order holds.
        const int32_t order = block->parentOrder >= 0 ? block->parentOrder : object.parentOrder;
        if (StatusCode status = OldDocReadParents(reader, object.parentCount, order, false, &parents); status)
            return status;
    }
    // The block's parents replace the stored ones. The stored numbers are read all the same, which
    // moves the stream past them.
    if (block->parents) {
        ListFree(&parents);
        parents = block->parents;
        block->parents = 0;
    }
    const uint32_t color = OldDocPaletteColor(block->colorIndex);
    // Noted before the creation, which may take the label out of the block.
    const bool labelMade = block->label != nullptr;
    SketchObject* made = block->object;
    if (made) {
        // A finished object has its parents already, so the list read for it is dropped.
        ListFree(&parents);
    } else if (StatusCode status = CreateFromBlock(reader, object, block, parents, color, &made); status) {
        return status;
    }
    return FinishObject(reader, index, object, *block, made, color, labelMade);
}

StatusCode OldDocReadObject(OldDocReader* reader, int32_t index, bool* end)
{
    *end = true;
    OldDocObject object = {};
    StatusCode status = ReadRecord(reader, object.record);
    if (status == kStatusEndOfData)
        return kStatusNotRecognised;  // a cut list keeps the objects before
    // The end mark leaves with kStatusOk and *end set, which ReadObjects treats as a complete
    // list.
    if (status != kStatusOk || object.record[kOldRecClass] == kOldClassEnd)
        return status;
    if (StatusCode converted = ConvertHeader(&object); converted != kStatusOk)
        return converted;
    OldDocBlock block = {.extra = nullptr, .hasPosition = false, .position = {}, .label = nullptr,
                         .parentOrder = -1, .parents = 0, .params = 0, .object = nullptr,
                         .colorIndex = object.record[kOldRecColor], .extraClass = -1};
    // Runs before the parents are read and may set their order, replace them or supply the
    // finished object.
    status = OldDocReadClassData(reader, &object, &block);
    // A lesser status from the class reader does not prevent the object; the worse of the two
    // results is kept.
    if (status < kStatusNotRecognised)
        StatusKeepWorse(&status, BuildObject(reader, index, object, &block));
    // Frees what the object did not take, on success as well as on failure.
    OldDocFreeBlock(&block);
    *end = status >= kStatusNotRecognised;
    return status;
}

// ---- Trailer and fonts

struct OldFontEntry {
    uint16_t oldNumber;
    int16_t font;
};

struct OldFontMap {
    OldFontEntry* entries;
    uint32_t count;
    bool found;
};

// Gives 0 rather than a negative count when the position lies behind the end.
static int64_t BytesLeft(StreamHandle stream)
{
    int64_t size = 0;
    int64_t at = 0;
    StreamGetSize(stream, &size);
    StreamTell(stream, &at);
    return std::max<int64_t>(size - at, 0);
}

static StatusCode ReadFontTable(StreamHandle stream, uint32_t length, OldFontMap* map)
{
    // A length of 70 holds two entries; the two bytes left over are skipped at the end.
    const uint32_t count = length / kFontEntrySize;
    auto* entries = static_cast<OldFontEntry*>(MemAlloc(std::max<uint32_t>(count, 1) * sizeof(OldFontEntry), 0));
    if (!entries)
        return kStatusNoMemory;
    // A second font table replaces the first one entirely.
    MemFree(map->entries);
    *map = {.entries = entries, .count = 0, .found = true};
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[kFontEntrySize];
        if (StatusCode status = ReadExact(stream, entry, sizeof entry); status != kStatusOk)
            return status;
        // {u16 flags, face}: the face as its field holds it, NUL or not.
        uint8_t wanted[2 + kFontNameSize + 1] = {};
        // The buffer is one byte longer than the name field and starts as zeros, so a name that
        // fills all 32 bytes is still terminated.
        std::memcpy(wanted + 2, entry + 2, kFontNameSize);
        // Font 1 stands unless the lookup puts another number in its place.
        int16_t font = 1;
        FindFontByNameOrFlags(&font, wanted);
        // The count grows with the entries, so the map stays usable if a later read fails.
        entries[map->count++] = {.oldNumber = StreamGetU16(entry), .font = font};
    }
    return StreamSeek(stream, length % kFontEntrySize, 1);
}

// Records {u16 tag, u32 length, body} up to tag 0 or the end of the data.
static StatusCode ReadTrailerRecords(OldDocReader* reader, OldFontMap* map)
{
    for (;;) {
        uint8_t tag[2];
        // The data may end here without a closing tag, which counts as a regular end. Once a tag
        // has been read, a missing length is an error.
        StatusCode status = StreamRead(reader->stream, tag, sizeof tag);
        if (status == kStatusEndOfData)
            return kStatusOk;
        if (status != kStatusOk || StreamGetU16(tag) == 0)
            return status;
        uint8_t word[4];
        if (status = ReadExact(reader->stream, word, sizeof word); status != kStatusOk)
            return status;
        const uint32_t length = StreamGetU32(word);
        // Checked before the body is used, so a false length can neither cause a huge allocation
        // nor move the stream beyond the data.
        if (length > BytesLeft(reader->stream))
            return kStatusMalformed;
        status = StreamGetU16(tag) == kTagFontTable ? ReadFontTable(reader->stream, length, map)
                                                   : StreamSeek(reader->stream, length, 1);
        if (status != kStatusOk)
            return status;
    }
}

static int16_t MapFont(const OldFontMap& map, int16_t old)
{
    for (uint32_t i = 0; i < map.count; ++i) {
        // Compared without sign, so an old number of 32768 or more, negative in the style field,
        // still finds its entry.
        if (map.entries[i].oldNumber == static_cast<uint16_t>(old))
            return map.entries[i].font > 0 ? map.entries[i].font : 1;
    }
    return 1;
}

// Every object's font through the map (1 without one), and its text laid out again.
static void ApplyFonts(const OldDocReader& reader, const OldFontMap& map)
{
    for (SketchObject* o = reader.page->firstObject; o; o = o->next) {
        if (kClassTable[o->objClass].textCategory == 7)
            continue;
        // The field holds the old number until now. Running this twice would look up our own
        // numbers as old ones.
        o->detail->style.font = map.found ? MapFont(map, o->detail->style.font) : 1;
        ObjRelayoutText(o, false);
    }
}

StatusCode OldDocReadTrailer(OldDocReader* reader)
{
    OldFontMap map = {.entries = nullptr, .count = 0, .found = false};
    // No trailer is read for the Mac form; its objects get font 1.
    const StatusCode status = reader->macForm ? kStatusOk : ReadTrailerRecords(reader, &map);
    // A failed trailer leaves the fonts as they were read.
    if (!StatusIsFailure(status))
        ApplyFonts(*reader, map);
    MemFree(map.entries);
    return status;
}

// ---- The document

namespace {
// Sets the global byte order for the time of a read and resets it on every way out, early returns
// included. The reset is to false, not to the earlier value, so scopes must not be nested. Copying
// is barred because a copy's end would reset the flag too soon.
struct ByteOrderScope {
    explicit ByteOrderScope(bool other) { gOldDocOtherByteOrder = other; }
    ~ByteOrderScope() { gOldDocOtherByteOrder = false; }
    ByteOrderScope(const ByteOrderScope&) = delete;
    ByteOrderScope& operator=(const ByteOrderScope&) = delete;
};
}  // namespace

static StatusCode ReadObjects(OldDocReader* reader, uint32_t count, LongOperation* progress, bool* cut)
{
    StatusCode status = kStatusOk;
    *cut = false;
    // Object numbers start at 1, so entry 0 of the table stays empty.
    for (uint32_t i = 1; i <= count; ++i) {
        if (!PollLongOperation(false, progress))
            return kStatusCancelled;
        bool end = false;
        if (StatusKeepWorse(&status, OldDocReadObject(reader, static_cast<int32_t>(i), &end)))
            return status;
        // Tells a list that broke off at an unrecognised object from one that reached its end
        // mark. After a break the stream stands somewhere inside the list.
        if (end) {
            *cut = status >= kStatusNotRecognised;
            break;
        }
    }
    return status;
}

StatusCode OldDocRead(StreamHandle stream, Sketch* page, Document* document, LongOperation* progress)
{
    OldDocReader reader = {.stream = stream, .page = page, .macForm = false, .version = 0, .angleUnit = 0,
                           .distanceUnit = 0, .snapPoints = false, .objects = {}, .objectsRead = 0,
                           .coordSystem = nullptr, .horizontalAxis = nullptr, .verticalAxis = nullptr};
    OldDocHeader header;
    StatusCode status = OldDocReadHeader(&reader, document, &header);
    if (StatusIsFailure(status))
        return status;
    const uint32_t count = StreamGetU32(header.bytes + kHdrCount);
    // Zeroed, because an empty entry is how ReadParentNumbers knows that a number has no object.
    // The extra entry makes room for number 0.
    auto** objects = static_cast<SketchObject**>(MemAlloc((count + 1) * sizeof(SketchObject*), kMemZero));
    if (!objects)
        return kStatusNoMemory;
    reader.objects = {objects, count + 1};
    // Can be set only after the header has shown which form this is; it stays in force for the
    // objects and the trailer.
    ByteOrderScope order(reader.macForm);
    bool cut = false;
    status = ReadObjects(&reader, count, progress, &cut);
    if (!StatusIsFailure(status)) {
        if (cut) {
            ApplyFonts(reader, {.entries = nullptr, .count = 0, .found = false});  // the trailer is not found after a cut
        } else {
            StatusKeepWorse(&status, OldDocReadTrailer(&reader));
        }
    }
    if (reader.coordSystem)
        page->snapPoints = reader.snapPoints;
    // Frees the table alone; the objects it points to stay in the sketch.
    MemFree(objects);
    return status;
}
