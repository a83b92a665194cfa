/*
 * Loads and saves the preferences as a stream of numbered records. Two tables tie each record id
 * to a field kind and an offset, and both WriteFields and ReadField work from them, so one entry
 * serves both directions. The path has to be set first through PrefChoosePath or PrefSetPath;
 * while it is empty, PrefLoad and PrefSave do nothing. Loading applies the records one by one to
 * gPreferences and then derives the dependent values. Saving writes a complete temporary file and
 * only then puts it in place of the old one.
 */
#include "core/files/preferences.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/strings.h"

namespace {

// An empty record with this id opens the file; PrefReadStream refuses a stream that starts with
// anything else.
constexpr uint32_t kPrefFirstRecord = 20001;
constexpr uint16_t kFadingLimit = 16;
constexpr int32_t kFontEntryLimit = 248;  // a style whose font entry reaches this is not written
// Two bytes of category, two unused, ten 16-bit fields up to offset 24, and four more bytes that
// are there even with the shortest font entry.
constexpr uint32_t kStyleBodyMinimum = 28;

// An empty string means that there is no preferences file.
char gPrefPath[kPrefPathCapacity];
// The path is in the configuration folder, which a save makes when a new
// account has none yet; a folder the "pref" option names is the user's.
bool gPrefMakesFolder = false;

}  // namespace

// ---- Path ----

void PrefSetPath(const char* path)
{
    // Cleared on every call, so a folder named by the user is not created by a save; only the last
    // step of PrefChoosePath sets it.
    gPrefMakesFolder = false;
    const size_t n = path ? std::strlen(path) : 0;
    // A path that does not fit is dropped as a whole, because a cut one would name a different
    // file.
    if (n >= sizeof gPrefPath) {
        gPrefPath[0] = 0;
        return;
    }
    // n + 1 takes the terminator along; for a null path this copies just the terminator of the
    // empty string.
    std::memcpy(gPrefPath, path ? path : "", n + 1);
}

// The option wins over the configuration folder, and with neither of them the path becomes empty.
void PrefChoosePath(const char* prefOption, const char* configFolder)
{
    static constexpr char kFileName[] = "Planimond Preferences.dat";
    if (prefOption && *prefOption) {
        PrefSetPath(prefOption);
        return;
    }
    if (!configFolder || !*configFolder) {
        PrefSetPath(nullptr);
        return;
    }
    const size_t n = std::strlen(configFolder);
    const bool slash = configFolder[n - 1] == '/';
    // sizeof kFileName already counts the terminator, and the 1 is for the slash, even if the
    // folder ends in one and none is added.
    if (n + 1 + sizeof kFileName > sizeof gPrefPath) {
        PrefSetPath(nullptr);
        return;
    }
    std::memcpy(gPrefPath, configFolder, n);
    size_t at = n;
    if (!slash)
        gPrefPath[at++] = '/';
    std::memcpy(gPrefPath + at, kFileName, sizeof kFileName);
    gPrefMakesFolder = true;
}

// Copies as much of the path as fits and always terminates it. The answer is 1 even for an empty
// path, so callers look at the first character instead.
int32_t GetPreferencesPath(std::span<char> buffer)
{
    if (buffer.empty())
        return 1;
    const size_t n = std::min(std::strlen(gPrefPath), buffer.size() - 1);
    std::memcpy(buffer.data(), gPrefPath, n);
    buffer[n] = 0;
    return 1;
}

// ---- Record layout ----
//
// Each table lists the records of one range in the order they are written.
// A field kind fixes the body length a record must have to be applied.

namespace {

enum PrefFieldKind : uint8_t {
    kFieldFlag,        // u16 0/1
    kFieldU16,
    kFieldUnit,        // u16 below 3
    kFieldU32,
    kFieldReal,        // f64
    kFieldText,        // 256 bytes, NUL-terminated
    kFieldColors,      // 10020, one per colour index
    kFieldFading,      // 10021
    kFieldPrecisions,  // 10040, one per precision
    kFieldResolution,  // 20004: written from 104, read into 104 and 1020
    kFieldStyles,      // 20013, one per text category
    kFieldColorMenu,   // 20012
};

// Integer fields, flags and units included, are 32 bits wide in memory, whatever width their
// record has in the file.
struct PrefField {
    uint32_t id;
    PrefFieldKind kind;
    uint16_t offset;  // in the per-document block or in the record
    int32_t low = INT32_MIN;  // a value read outside low..high keeps the field's value
    int32_t high = INT32_MAX;
};

constexpr int32_t kPrecisionMax = 5;
constexpr int32_t kSamplesLow = 10;

// The offsets count from the start of SketchDefaults, so this table may only be used with a
// pointer to such a block; kAppFields needs a Preferences record in the same way.
constexpr PrefField kDocFields[] = {
    {10002, kFieldFlag, offsetof(SketchDefaults, autoLabelMeasured)},
    {10003, kFieldFlag, offsetof(SketchDefaults, autoLabelPoints)},
    {10004, kFieldFlag, offsetof(SketchDefaults, textPaletteOnEdit)},
    {10020, kFieldColors, offsetof(SketchDefaults, colors)},
    {10021, kFieldFading, offsetof(SketchDefaults, traceFading)},
    {10022, kFieldFlag, offsetof(SketchDefaults, autoUpdateColors)},
    {10040, kFieldPrecisions, offsetof(SketchDefaults, precisions), 0, kPrecisionMax},
    {10041, kFieldUnit, offsetof(SketchDefaults, distanceUnit)},
    {10042, kFieldUnit, offsetof(SketchDefaults, angleUnit)},
};

constexpr PrefField kAppFields[] = {
    {20002, kFieldFlag, offsetof(Preferences, slowBackground)},
    {20003, kFieldReal, offsetof(Preferences, motionSpeed)},
    {20004, kFieldResolution, offsetof(Preferences, nextResolution)},
    {20013, kFieldStyles, offsetof(Preferences, textStyles)},
    {20006, kFieldU32, offsetof(Preferences, locusSamples), kSamplesLow, 200000},
    {20007, kFieldU32, offsetof(Preferences, plotSamples), kSamplesLow, 200000},
    {20008, kFieldU32, offsetof(Preferences, maxSamples), kSamplesLow, 200000},
    {20018, kFieldU32, offsetof(Preferences, maxIterations), kSamplesLow, 100000},
    {20012, kFieldColorMenu, 0},
    {20014, kFieldFlag, offsetof(Preferences, printArrowheads)},
    {20015, kFieldU16, offsetof(Preferences, exportQuality), 1, 10},
    {20016, kFieldU16, offsetof(Preferences, clipboardScale), 1, 8},
    {20017, kFieldText, offsetof(Preferences, symbolFont)},
    {20019, kFieldText, offsetof(Preferences, linkBase)},
};

// ReadField stops at the first entry with a matching id, so a second one with the same id would be
// written but never read.
constexpr bool FieldsAreUnique(std::span<const PrefField> fields)
{
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = i + 1; j < fields.size(); ++j)
            if (fields[i].id == fields[j].id)
                return false;
    return true;
}
static_assert(FieldsAreUnique(kDocFields) && FieldsAreUnique(kAppFields));

int32_t GetI32(const uint8_t* base, uint16_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

void SetI32(uint8_t* base, uint16_t offset, int32_t value)
{
    std::memcpy(base + offset, &value, sizeof value);
}

// ---- Writing ----

StatusCode WriteU16(StreamHandle stream, uint32_t id, uint16_t value)
{
    uint8_t body[2];
    StreamPutU16(body, value);
    return StreamWriteRecord(stream, sizeof body, id, body);
}

StatusCode WriteStyles(StreamHandle stream, const Preferences* record)
{
    // Each category becomes a record of its own. One whose font has no entry, or too long an
    // entry, is passed over without stopping the others.
    StatusCode status = 0;
    for (int32_t category = 0; category < kTextCategoryCount && !status; ++category) {
        const TextStyle& style = record->textStyles[category];
        const int32_t entry = GetFontEntry(nullptr, style.font);
        if (entry <= 0 || entry >= kFontEntryLimit)
            continue;
        // The longest entry written has 247 bytes, which rounds up to 248; with the 28 fixed bytes
        // it fills this buffer exactly.
        uint8_t body[kFontEntryLimit + kStyleBodyMinimum] = {};
        StreamPutU16(body, static_cast<uint16_t>(category));
        // The ten values are reached as an array starting at font, so TextStyle must keep them
        // next to each other and in this order. ReadStyle relies on the same layout.
        const int16_t* fields = &style.font;
        for (int i = 0; i < 10; ++i)
            StreamPutU16(body + 4 + 2 * i, static_cast<uint16_t>(fields[i]));
        GetFontEntry(body + 24, style.font);
        // The entry is rounded up to an even size: 7 bytes count as 8, which makes a record of 36.
        const uint32_t length = static_cast<uint32_t>((entry + 1) & ~1) + kStyleBodyMinimum;
        status = StreamWriteRecord(stream, length, 20013, body);
    }
    return status;
}

StatusCode WriteColorMenu(StreamHandle stream)
{
    const CustomColorTable* table = GetCustomColors();
    // Without a table no record is written, and that counts as success.
    if (!table)
        return 0;
    uint8_t body[4 + kCustomColorCount * 4] = {};
    return StreamWriteRecord(stream, CountedArrayWrite(table, body), 20012, body);
}

StatusCode WriteField(StreamHandle stream, const PrefField& field, const uint8_t* base)
{
    // Reals and texts are not 32-bit integers, so they are left out here and read from base in
    // their own cases.
    const int32_t value = field.kind == kFieldReal || field.kind == kFieldText ? 0 : GetI32(base, field.offset);
    switch (field.kind) {
    case kFieldFlag: return WriteU16(stream, field.id, value != 0);
    case kFieldU16:
    case kFieldUnit:
    case kFieldResolution: return WriteU16(stream, field.id, static_cast<uint16_t>(value));
    // Clamping comes before the cast, since a negative value means that fading is off: -5 has to
    // be stored as 0 and not wrap to 65531.
    case kFieldFading: return WriteU16(stream, field.id, static_cast<uint16_t>(std::clamp<int32_t>(value, 0, 0xFFFF)));
    case kFieldU32: {
        uint8_t body[4];
        StreamPutU32(body, static_cast<uint32_t>(value));
        return StreamWriteRecord(stream, sizeof body, field.id, body);
    }
    case kFieldReal: {
        uint8_t body[8];
        PutReals(body, base + field.offset, 1);
        return StreamWriteRecord(stream, sizeof body, field.id, body);
    }
    case kFieldText: return StreamWriteRecord(stream, kPrefTextSize, field.id, base + field.offset);
    // One record per colour, holding the index, a zero, three colour bytes from the lowest up, and
    // a zero. Colour 0x00112233 at index 2 becomes 02 00 33 22 11 00.
    case kFieldColors: {
        StatusCode status = 0;
        for (int32_t i = 0; i < kPrefColorCount && !status; ++i) {
            const int32_t color = GetI32(base, static_cast<uint16_t>(field.offset + 4 * i));
            const uint8_t body[6] = {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(color),
                                     static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16), 0};
            status = StreamWriteRecord(stream, sizeof body, field.id, body);
        }
        return status;
    }
    case kFieldPrecisions: {
        StatusCode status = 0;
        for (int32_t i = 0; i < 3 && !status; ++i) {
            const int32_t precision = GetI32(base, static_cast<uint16_t>(field.offset + 4 * i));
            // The index goes into the high byte and the precision into the low one: precision 4 at
            // index 1 is 0x0104.
            status = WriteU16(stream, field.id, static_cast<uint16_t>(i << 8 | (precision & 0xFF)));
        }
        return status;
    }
    case kFieldStyles: return WriteStyles(stream, reinterpret_cast<const Preferences*>(base));
    case kFieldColorMenu: return WriteColorMenu(stream);
    }
    return 0;
}

StatusCode WriteFields(StreamHandle stream, std::span<const PrefField> fields, const uint8_t* base)
{
    StatusCode status = 0;
    for (const PrefField& field : fields)
        if (StatusKeepWorse(&status, WriteField(stream, field, base)))
            break;
    return status;
}

// ---- Reading ----

void ReadStyle(Preferences* record, const uint8_t* body, uint32_t length)
{
    // A short body or an unknown category changes nothing. The check also keeps length - 24 below
    // from wrapping around.
    if (length < kStyleBodyMinimum || StreamGetU16(body) >= kTextCategoryCount)
        return;
    const uint16_t category = StreamGetU16(body);
    TextStyle& style = record->textStyles[category];
    int16_t* fields = &style.font;
    for (int i = 0; i < 10; ++i)
        fields[i] = static_cast<int16_t>(StreamGetU16(body + 4 + 2 * i));
    // The face is cut to the body and to a 256-byte field.
    uint8_t wanted[2 + kPrefTextSize] = {};
    // One byte less than the buffer is filled, so the zero at its end always terminates the face.
    std::memcpy(wanted, body + 24, std::min<size_t>(length - 24, sizeof wanted - 1));
    int16_t number = 1;
    FindFontByNameOrFlags(&number, wanted);
    // The loop above has put the stored font number into style.font; it is replaced by the number
    // looked up from the entry that came with it.
    style.font = number;
}

void ReadColorMenu(const uint8_t* body, uint32_t length)
{
    CustomColorTable* table = nullptr;
    // A stored count of 0 gives a null table with kStatusOk, so an empty menu leaves the present
    // colours alone.
    if (CountedArrayRead({body, length}, &table) == kStatusOk && table)
        SetCustomColors(table);
}

// The value is 64 bits wide so that a large u32 stays large: 0xFFFFFFFF is compared as 4294967295
// and fails, where an int32_t would turn it into -1.
bool InRange(const PrefField& field, int64_t value)
{
    return value >= field.low && value <= field.high;
}

// Applies one record whose length suits its field; anything else changes nothing.
void ApplyField(const PrefField& field, uint8_t* base, const uint8_t* body, uint32_t length)
{
    // A body too short for a u16 gives 0 here; the cases that use the value check the length
    // themselves.
    const uint16_t u16 = length >= 2 ? StreamGetU16(body) : 0;
    switch (field.kind) {
    case kFieldFlag:
        if (length == 2)
            SetI32(base, field.offset, u16 != 0);
        break;
    case kFieldU16:
        if (length == 2 && InRange(field, u16))
            SetI32(base, field.offset, u16);
        break;
    case kFieldUnit:
        if (length == 2 && u16 < 3)
            SetI32(base, field.offset, u16);
        break;
    case kFieldFading:
        // 0 says fading is off; a value already 0 or below (a page header's)
        // keeps the speed it remembers.
        if (length == 2 && (u16 > 0 || GetI32(base, field.offset) > 0))
            SetI32(base, field.offset, std::min(u16, kFadingLimit));
        break;
    case kFieldU32:
        if (length == 4 && InRange(field, StreamGetU32(body)))
            SetI32(base, field.offset, static_cast<int32_t>(StreamGetU32(body)));
        break;
    case kFieldReal: {
        // The motion speed: a finite speed above 0.
        double value = 0;
        if (length == 8)
            GetReals(&value, body, 1);
        // A record of the wrong length leaves value at 0, so this one test turns away both a bad
        // length and a bad speed.
        if (std::isfinite(value) && value > 0)
            std::memcpy(base + field.offset, &value, sizeof value);
        break;
    }
    case kFieldText: {
        char* text = reinterpret_cast<char*>(base + field.offset);
        // Longer text is cut to 255 bytes, and the cleared field behind it supplies the
        // terminator. An empty record empties the text.
        const size_t n = std::min<size_t>(length, kPrefTextSize - 1);
        std::memset(text, 0, kPrefTextSize);
        if (n)
            std::memcpy(text, body, n);
        break;
    }
    case kFieldColors:
        // The first two bytes are the index, which WriteField stores as one byte and a zero. It is
        // checked before it takes part in the offset.
        if (length >= 6 && u16 < kPrefColorCount)
            SetI32(base, static_cast<uint16_t>(field.offset + 4 * u16), body[2] | body[3] << 8 | body[4] << 16);
        break;
    case kFieldPrecisions:
        // The high byte picks one of three precisions and the low byte is its value: 0x0104 sets
        // the second to 4.
        if (length == 2 && (u16 >> 8) < 3 && InRange(field, u16 & 0xFF))
            SetI32(base, static_cast<uint16_t>(field.offset + 4 * (u16 >> 8)), u16 & 0xFF);
        break;
    case kFieldResolution:
        // 0 would make every unit factor 0 and later conversions loop.
        if (length == 2 && u16 > 0) {
            // The value is stored twice, as the resolution to save again and as the one in use.
            SetI32(base, field.offset, u16);
            SetI32(base, offsetof(Preferences, screenResolution), u16);
        }
        break;
    case kFieldStyles: ReadStyle(reinterpret_cast<Preferences*>(base), body, length); break;
    case kFieldColorMenu: ReadColorMenu(body, length); break;
    }
}

StatusCode ReadField(StreamHandle stream, std::span<const PrefField> fields, uint8_t* base)
{
    uint32_t id = 0, length = 0;
    const uint8_t* body = nullptr;
    const StatusCode status = StreamReadRecord(stream, &id, &length, &body);
    if (status)
        return status;
    // A record whose id is not in the table has already been taken from the stream, so it is
    // skipped and counts as read.
    for (const PrefField& field : fields)
        if (field.id == id) {
            ApplyField(field, base, body, length);
            break;
        }
    return 0;
}

}  // namespace

CustomColorTable* CountedArrayDup(const CustomColorTable* table)
{
    // Null in gives null out, as does a failed allocation. The copy is a separate block, so
    // changing it leaves the original alone.
    if (!table)
        return nullptr;
    auto* copy = static_cast<CustomColorTable*>(MemAlloc(sizeof(CustomColorTable), 0));
    if (copy)
        *copy = *table;
    return copy;
}

StatusCode CountedArrayRead(std::span<const uint8_t> stored, CustomColorTable** table)
{
    *table = nullptr;
    if (stored.size() < 4)
        return kStatusMalformed;
    // A count above the capacity is cut, and the entries beyond it are ignored. The size test
    // below uses the cut count, so it asks only for the bytes that are read.
    const uint32_t count = std::min<uint32_t>(StreamGetU32(stored.data()), kCustomColorCount);
    if (count == 0)
        return kStatusOk;
    if (stored.size() < 4 + 4 * size_t{count})
        return kStatusMalformed;
    // Zeroed memory gives the entries behind the last stored colour a defined value.
    auto* colors = static_cast<CustomColorTable*>(MemAlloc(sizeof(CustomColorTable), kMemZero));
    if (!colors)
        return kStatusNoMemory;
    colors->count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i)
        ColorFromBytes(&colors->colors[i], stored.data() + 4 + 4 * i);
    *table = colors;
    return kStatusOk;
}

uint32_t CountedArrayWrite(const CustomColorTable* table, std::span<uint8_t> out)
{
    const auto count = static_cast<uint32_t>(table ? std::clamp(table->count, 0, kCustomColorCount) : 0);
    const uint32_t size = 4 * count + 4;
    // Too small a buffer is left untouched and the needed size is returned, so an empty span can
    // be used to measure: 3 colours need 16 bytes, and a null table needs 4.
    if (out.size() < size)
        return size;
    StreamPutU32(out.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* rgb = out.data() + 4 + 4 * i;
        BytesFromColor(rgb, &table->colors[i]);
        rgb[3] = 0;
    }
    return size;
}

StatusCode PrefWriteDocOptions(StreamHandle stream, const SketchDefaults* block)
{
    return WriteFields(stream, kDocFields, reinterpret_cast<const uint8_t*>(block));
}

StatusCode PrefReadDocOption(StreamHandle stream, SketchDefaults* block)
{
    return ReadField(stream, kDocFields, reinterpret_cast<uint8_t*>(block));
}

StatusCode PrefWriteAppOptions(StreamHandle stream, const Preferences* record)
{
    return WriteFields(stream, kAppFields, reinterpret_cast<const uint8_t*>(record));
}

StatusCode PrefReadAppOption(StreamHandle stream, Preferences* record)
{
    const uint32_t id = StreamPeekRecordId(stream);
    // The id is only peeked at, so a record refused here is still in the stream for the caller.
    if (id < 20000 || id >= 21000)
        return kStatusBadArgument;
    return ReadField(stream, kAppFields, reinterpret_cast<uint8_t*>(record));
}

// ---- The file ----

int32_t PrefReadStream(StreamHandle stream, Preferences* record)
{
    // Without the opening record nothing is applied and the count is 0.
    if (StreamPeekRecordId(stream) != kPrefFirstRecord || StreamSkipRecords(stream, 1, true))
        return 0;
    int32_t count = 0;
    for (;;) {
        const uint32_t id = StreamPeekRecordId(stream);
        // An id in neither range keeps this status and so ends the loop. What was applied before
        // that stays in the record.
        StatusCode status = kStatusBadArgument;
        if (id >= 10001 && id <= 19999)
            status = PrefReadDocOption(stream, &record->sketch);
        else if (id >= 20000 && id <= 21000)
            status = PrefReadAppOption(stream, record);
        if (status)
            return count;
        ++count;
    }
}

void PrefLoad()
{
    char path[kPrefPathCapacity];
    GetPreferencesPath(path);
    if (!*path)
        return;
    StreamHandle stream = 0;
    // A file that cannot be opened, as on a first start, leaves gPreferences as it is.
    if (StreamOpenFileRead(path, &stream))
        return;
    const int32_t count = PrefReadStream(stream, &gPreferences);
    StreamClose(stream, nullptr);
    // The derived values are made again only if at least one record was read, as otherwise nothing
    // they depend on has changed.
    if (count > 0)
        PrefDerive(&gPreferences);
}

bool PrefSave()
{
    char path[kPrefPathCapacity];
    GetPreferencesPath(path);
    if (!*path)
        return false;
    if (gPrefMakesFolder) {
        std::error_code error;
        // The error is not looked at, and this form does not throw; if the folder could not be
        // made, creating the temporary file in it fails next.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    }
    char tempPath[kPrefPathCapacity + 32];
    StreamHandle stream = 0;
    // The records go into a separate file first, so an interrupted or failed save leaves the
    // previous preferences whole.
    if (StreamCreateTempFile(path, tempPath, &stream))
        return false;
    StatusCode status = StreamWriteRecord(stream, 0, kPrefFirstRecord, nullptr);
    if (!status)
        status = PrefWriteDocOptions(stream, &gPreferences.sketch);
    if (!status)
        status = PrefWriteAppOptions(stream, &gPreferences);
    // The stream is closed even after a failed write, and a failure while closing counts as well,
    // since the file may be incomplete then.
    StatusKeepWorse(&status, StreamClose(stream, nullptr));
    // A mere notice does not prevent the replacement. ReplaceFileKeepingAttributes gives 0 when it
    // succeeds.
    if (!StatusIsFailure(status) && !ReplaceFileKeepingAttributes(path, tempPath))
        return true;
    // Reached when writing, closing or replacing failed; the temporary file must not stay behind.
    StreamDeleteFile(tempPath);
    return false;
}
