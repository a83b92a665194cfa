// The writer numbers the objects in list order before writing any of them, so
// a child always finds its parents' numbers; objects that cannot be stored in
// the format are left out (number 0) and the header, written first, is
// rewritten with the lowered count at the end. The reader sizes its object
// table from the header's count, but never beyond what the stream can hold.
#include "core/files/sketch_stream.h"

#include <algorithm>
#include <cstring>

#include "core/base/long_operation.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/text/font_records.h"
#include "core/files/old_document.h"
#include "core/files/preferences.h"
#include "core/files/version_records.h"
#include "core/geometry/marks.h"
#include "core/model/document.h"
#include "core/model/handles.h"
#include "core/model/host_calls.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/model/hooks.h"

// The ids and sizes below are part of the stored format, and ReadMiscRecord picks the reader of a
// record by its id. A changed value no longer matches the records in files already written.
inline constexpr uint32_t kRecordName = 1100;
inline constexpr uint32_t kRecordOldName = 1101;
inline constexpr uint32_t kRecordHandheldCounters = 1200;
inline constexpr uint32_t kRecordToolGivens = 1204;
// Sits directly below the counter range, so one range test, 2399 to 2490, sends both the shared
// counter and the class counters to ReadCounter.
inline constexpr uint32_t kRecordSharedCounter = 2399;
inline constexpr uint32_t kRecordCounterBase = 2400;
inline constexpr uint32_t kRecordCounterLast = 2490;
inline constexpr uint32_t kRecordSelection = 9000;
inline constexpr uint32_t kRecordPageId = 9001;
inline constexpr uint32_t kRecordColor = 9003;
inline constexpr uint32_t kRecordBuildStamp = 9004;
inline constexpr uint32_t kRecordCoordMark = 9005;
inline constexpr uint32_t kRecordComment = 9007;
inline constexpr uint32_t kRecordResolution = 9008;
inline constexpr uint32_t kRecordOptionFirst = 10001;
inline constexpr uint32_t kRecordOptionLast = 19999;
inline constexpr int32_t kSharedCounter = 18;
inline constexpr int32_t kHandheldCounterCount = 13;
inline constexpr int32_t kHandheldSharedCode = 11;
inline constexpr uint32_t kCounterSize = 6;
// 13 x 6 + 2 = 80 bytes. The two trailing bytes carry nothing: they are written as zero, and the
// reader asks only for the 78 bytes of counters.
inline constexpr uint32_t kHandheldCountersSize = kHandheldCounterCount * kCounterSize + 2;
inline constexpr int32_t kCounterPositionMax = 512;
inline constexpr int32_t kCounterSubscriptMax = 32768;
inline constexpr int32_t kColorSlotLimit = 9;
inline constexpr int32_t kCoordMarkSlot = 20;
inline constexpr int32_t kStreamLevel = 4;
inline constexpr char kBuildStamp[] = "VRK4_W_0498/Jan 29 2002";

// Set while a stream is written or read.
static bool gSkStreamBusy = false;

// Holds the busy flag for one read or write. It has to be built after the caller has tested
// gSkStreamBusy: a refused nested call that had already built one would, on returning, clear the
// flag and free the tables the outer operation is still using.
class StreamBusyScope {
public:
    StreamBusyScope() { gSkStreamBusy = true; }
    // Runs on each way out of the operation, so the object and font tables never outlive it, also
    // after a failure or a cancel. Nothing may keep a pointer into them past the end of the scope.
    ~StreamBusyScope()
    {
        gSkStreamBusy = false;
        ObjReadTableFree();
        FontTableFree();
    }
    StreamBusyScope(const StreamBusyScope&) = delete;
    StreamBusyScope& operator=(const StreamBusyScope&) = delete;
};

// ---- Font and style tables ----

// Enters every object's style and fonts, then writes the font table (1201)
// and, unless handheld, the style table (1203). WriteObjects asks the table
// for each object's style index again: equal styles share their entry.
static StatusCode SkFileWriteFontStyleTables(StreamHandle stream, const Sketch* sketch, const SaveOptions& options)
{
    const StatusCode status = FontTableBuildForSave(sketch->firstObject);
    if (StatusIsFailure(status))
        return status;
    // Level 1 is the handheld format, which gets the font table alone.
    return FontStyleTablesWrite(stream, options.formatLevel == 1);
}

static StatusCode SkFileReadFontStyleRecord(StreamHandle stream, uint32_t id)
{
    return id == kRecordFont ? FontTableRead(stream) : StyleTableRead(stream);
}

// ---- Writing ----

// The characters, a NUL, and a zero pad to an even length.
static StatusCode WriteStringRecord(StreamHandle stream, uint32_t id, const char* text)
{
    const size_t n = std::strlen(text);
    // Rounds n + 1 up to an even number: 3 characters give 4 bytes (text and NUL), 4 characters
    // give 6 (text, NUL and pad), and an empty text gives 2.
    const auto size = static_cast<uint32_t>((n + 2) & ~size_t{1});
    const RecordBuffer body(size);
    if (!body.Data())
        return kStatusNoMemory;
    // Only the n characters are copied, so the NUL and the pad rely on the buffer starting out as
    // zeros.
    std::memcpy(body.Data(), text, n);
    return StreamWriteRecord(stream, size, id, body.Data());
}

// Stores each value as four bytes through StreamPutU32, so the body is 4 x the number of words.
// The selection, resolution, coordinate mark and tool givens records are all built here.
static StatusCode WriteWords(StreamHandle stream, uint32_t id, std::span<const uint32_t> words)
{
    const RecordBuffer buffer(4 * words.size());
    uint8_t* body = buffer.Data();
    if (!body)
        return kStatusNoMemory;
    for (size_t i = 0; i < words.size(); ++i)
        StreamPutU32(body + 4 * i, words[i]);
    return StreamWriteRecord(stream, static_cast<uint32_t>(4 * words.size()), id, body);
}

// Only a page's parent may be taken for a Document. For a tool the result is null, and the header
// code then falls back on the sketch's own window.
static const Document* PageDocument(const Sketch* sketch, bool isPage)
{
    return isPage ? static_cast<const Document*>(sketch->parent) : nullptr;
}

// Fills the fixed-size header. Bytes 8 to 11 depend on the level: the right and bottom window
// edges at level 1, otherwise the page id and the snap flag. ReadHeader has to branch on the same
// level, or it would take an edge for a page id. Bytes that are not set stay zero.
static void PackSketchHeader(const Sketch* sketch, bool isPage, const SaveOptions& options, uint32_t objectCount,
                             uint8_t* body, StatusCode* status)
{
    std::memset(body, 0, kSketchHeaderSize);
    StreamPutU16(body + 4, static_cast<uint16_t>(sketch->window.left));
    StreamPutU16(body + 6, static_cast<uint16_t>(sketch->window.top));
    if (options.formatLevel == 1) {
        const Document* document = PageDocument(sketch, isPage);
        const int32_t width = document ? document->windowWidth : sketch->window.right - sketch->window.left;
        const int32_t height = document ? document->windowHeight : sketch->window.bottom - sketch->window.top;
        StreamPutU16(body + 8, static_cast<uint16_t>(sketch->window.left + width));
        StreamPutU16(body + 10, static_cast<uint16_t>(sketch->window.top + height));
    } else {
        StreamPutU16(body + 8, sketch->pageId);
        StreamPutU16(body + 10, sketch->snapPoints ? 1 : 0);
    }
    int32_t angle = sketch->prefs.angleUnit;
    int32_t distance = sketch->prefs.distanceUnit;
    // Both units must lie in 0..2. A bad angle unit is stored as 0 and a bad distance unit as 1,
    // the same replacements ReadHeader makes, and a good one beside it is kept. The status tells
    // the caller that the stored header differs from the sketch.
    if (angle < 0 || angle > 2 || distance < 0 || distance > 2) {
        angle = angle >= 0 && angle <= 2 ? angle : 0;
        distance = distance >= 0 && distance <= 2 ? distance : 1;
        StatusKeepWorse(status, kStatusClampedOnSave);
    }
    StreamPutU16(body + 16, static_cast<uint16_t>(angle));
    StreamPutU16(body + 18, static_cast<uint16_t>(distance));
    // Fading is stored as a signed 16-bit value that is never positive: 7 becomes 0, -5 is stored
    // as 65531 and read back as -5, and -40000 is cut to -32768.
    StreamPutU16(body + 20, static_cast<uint16_t>(std::clamp(std::min(sketch->prefs.traceFading, 0), -32768, 0)));
    StreamPutU32(body + 24, objectCount);
}

// Six bytes: position, subscript and a zero word. The counter's number field is not stored;
// SetCounter sets it to 1 when reading.
static void PutCounter(uint8_t* at, const LabelCounter& counter)
{
    StreamPutU16(at, static_cast<uint16_t>(counter.position));
    StreamPutU16(at + 2, static_cast<uint16_t>(counter.subscript));
    StreamPutU16(at + 4, 0);
}

static StatusCode WriteLabelCounters(StreamHandle stream, const Sketch* sketch, const SaveOptions& options)
{
    uint8_t body[kHandheldCountersSize] = {};
    // The handheld form packs 13 counters into one record, indexed by file class code, with the
    // shared counter in slot 11. A code whose entry lies outside the table leaves its six bytes
    // zero, so the later slots keep their places.
    if (options.sectionLevel == 1) {
        for (int32_t code = 0; code < kHandheldCounterCount; ++code) {
            const int32_t entry = code == kHandheldSharedCode ? kSharedCounter : FileClassCode(code);
            if (entry < kLabelCounterCount)
                PutCounter(body + kCounterSize * code, sketch->labelCounters[entry]);
        }
        return StreamWriteRecord(stream, kHandheldCountersSize, kRecordHandheldCounters, body);
    }
    StatusCode status = kStatusOk;
    for (int32_t entry = 0; entry < kLabelCounterCount && !StatusIsFailure(status); ++entry) {
        PutCounter(body, sketch->labelCounters[entry]);
        const uint32_t id = entry == kSharedCounter ? kRecordSharedCounter : kRecordCounterBase + entry;
        StatusKeepWorse(&status, StreamWriteRecord(stream, kCounterSize, id, body));
    }
    return status;
}

// Writes what must precede the objects. The font and style tables belong here because the reader
// loads them only before the first object and skips any that come later. A tool gets only its name
// and these tables; a page also gets its counters, build stamp and resolution, and from level 2
// its document options.
static StatusCode WriteSketchHead(StreamHandle stream, const Sketch* sketch, bool isPage,
                                  const SaveOptions& options)
{
    StatusCode status = kStatusOk;
    if (sketch->name && sketch->name[0] && StatusKeepWorse(&status, WriteStringRecord(stream, kRecordName, sketch->name)))
        return status;
    if (isPage) {
        uint32_t resolution = static_cast<uint32_t>(gPreferences.screenResolution);
        if (StatusKeepWorse(&status, WriteLabelCounters(stream, sketch, options)) ||
            StatusKeepWorse(&status, WriteStringRecord(stream, kRecordBuildStamp, kBuildStamp)) ||
            StatusKeepWorse(&status, WriteWords(stream, kRecordResolution, {&resolution, 1})))
            return status;
    }
    if (StatusKeepWorse(&status, SkFileWriteFontStyleTables(stream, sketch, options)))
        return status;
    if (isPage && options.formatLevel >= 2)
        StatusKeepWorse(&status, PrefWriteDocOptions(stream, &sketch->prefs));
    return status;
}

// File numbers of the selected objects that were written, oldest first.
static StatusCode WriteSelection(StreamHandle stream)
{
    uint16_t count = 0;
    ListHandle list = 0;
    if (!SelToList(&count, &list, 0))
        return kStatusNoMemory;
    // The handles are replaced in place by file numbers. This works because kept never passes i,
    // so no handle is overwritten before it is read. Three selected objects with stamps 4, 0 and 7
    // leave {4, 7}: the one with stamp 0 was left out of the stream. When nothing is kept, no
    // record is written.
    uint32_t* entries = count ? ListEntries(list) : nullptr;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* object = ObjFromHandle(entries[i]);
        if (object && object->stamp)
            entries[kept++] = object->stamp;
    }
    StatusCode status = kept ? WriteWords(stream, kRecordSelection, {entries, kept}) : kStatusOk;
    ListFree(&list);
    return status;
}

// Has to run after WriteObjects, since the selection and the mark are stored as the file numbers
// that WriteObjects leaves in each object's stamp.
static StatusCode WritePageTail(StreamHandle stream, const Sketch* sketch, const SaveOptions& options)
{
    StatusCode status = WriteSelection(stream);
    if (StatusIsFailure(status))
        return status;
    // Above level 1 the header already holds the page id. At level 1 those header bytes hold
    // window edges, so the id needs a record of its own; an id of 0 is not written.
    if (options.formatLevel == 1 && sketch->pageId != 0) {
        uint8_t body[2];
        StreamPutU16(body, sketch->pageId);
        if (StatusKeepWorse(&status, StreamWriteRecord(stream, 2, kRecordPageId, body)))
            return status;
    }
    const MarkSlot& mark = sketch->marks[kCoordMarkSlot];
    if (mark.state == kMarkPresent && mark.object && mark.object->stamp) {
        const uint32_t number = mark.object->stamp;
        StatusKeepWorse(&status, WriteWords(stream, kRecordCoordMark, {&number, 1}));
    }
    return status;
}

static StatusCode WriteToolTail(StreamHandle stream, Sketch* tool)
{
    // Called before tool->comment is tested below, so whatever the hook changes there reaches the
    // comment record.
    kCoreHooks.storeScriptComment(tool);
    // A negative count is treated as 0. The givens record is written even then, because the reader
    // requires it right after the tool's objects.
    const auto count = static_cast<size_t>(std::max(tool->givenCount, 0));
    auto* words = static_cast<uint32_t*>(MemAlloc((count + 1) * sizeof(uint32_t), 0));
    if (!words)
        return kStatusNoMemory;
    words[0] = static_cast<uint32_t>(count);
    // A given that has no object or was left out of the stream is stored as 0 and keeps its place
    // in the list. The reader passes over such entries.
    for (size_t i = 0; i < count; ++i)
        words[i + 1] = tool->givens[i].object ? tool->givens[i].object->stamp : 0;
    StatusCode status = WriteWords(stream, kRecordToolGivens, {words, count + 1});
    MemFree(words);
    if (!StatusIsFailure(status) && tool->comment && tool->comment[0])
        StatusKeepWorse(&status, WriteStringRecord(stream, kRecordComment, tool->comment));
    return status;
}

// Writes the objects in list order and gives each its file number once it is in the stream. While
// an object is being written, only those earlier in the list have a number, so parents must come
// before their children in the list.
static StatusCode WriteObjects(StreamHandle stream, Sketch* sketch, bool isPage, const SaveOptions& options,
                               LongOperation* progress, uint32_t* written)
{
    StatusCode status = kStatusOk;
    // Clears the stamps left by earlier use. From here on a stamp of 0 means "not in this stream",
    // which the selection, mark and givens code relies on.
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        o->stamp = 0;
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        // A cancel leaves the stream partly written, with neither tail nor end record. Discarding
        // it is up to the caller.
        if (!PollLongOperation(false, progress))
            return kStatusCancelled;
        uint16_t styleIndex = 0;
        if (StatusKeepWorse(&status, FontTableAddObject(o, &styleIndex)))
            return status;
        const StatusCode result = SkFileWriteObject(stream, o, isPage, options, styleIndex);
        if (StatusKeepWorse(&status, result))
            return status;
        // An object that was left out uses up no number. Of four objects with the second left out,
        // the stamps are 1, 0, 2, 3 and *written is 3. The numbers must stay without gaps, because
        // the reader numbers objects simply by counting them.
        if (result != kStatusLeftOut)
            o->stamp = ++*written;
    }
    return status;
}

static StatusCode WriteBody(StreamHandle stream, Sketch* sketch, bool isPage, const SaveOptions& options,
                            LongOperation* progress, uint32_t* written)
{
    uint32_t count = 0;
    for (const SketchObject* o = sketch->firstObject; o; o = o->next)
        ++count;
    StatusCode status = kStatusOk;
    uint8_t header[kSketchHeaderSize];
    PackSketchHeader(sketch, isPage, options, count, header, &status);
    // The header's position is remembered rather than taken as 0, since the stream may already
    // hold other data before this sketch.
    int64_t headerAt = 0;
    const uint32_t headerId = isPage ? kRecordPageHeader : kRecordToolHeader;
    if (StatusKeepWorse(&status, StreamTell(stream, &headerAt)) ||
        StatusKeepWorse(&status, StreamWriteRecord(stream, kSketchHeaderSize, headerId, header)) ||
        StatusKeepWorse(&status, WriteSketchHead(stream, sketch, isPage, options)) ||
        StatusKeepWorse(&status, WriteObjects(stream, sketch, isPage, options, progress, written)))
        return status;
    if (StatusKeepWorse(&status, isPage ? WritePageTail(stream, sketch, options) : WriteToolTail(stream, sketch)) ||
        StatusKeepWorse(&status, StreamWriteRecord(stream, 0, isPage ? kRecordPageEnd : kRecordToolEnd, nullptr)))
        return status;
    // The header went out with the full count, say 4. If only 3 objects were written, the reader
    // would look for a fourth where the tail begins. The rewritten header has the same size, so
    // nothing after it moves, and the last seek returns to the end so that later writes follow the
    // end record.
    if (*written == count)
        return status;
    // Objects were left out: the header, written first, gets the final count.
    StreamPutU32(header + 24, *written);
    int64_t end = 0;
    if (StatusKeepWorse(&status, StreamTell(stream, &end)) ||
        StatusKeepWorse(&status, StreamSeek(stream, headerAt, 0)) ||
        StatusKeepWorse(&status, StreamWriteRecord(stream, kSketchHeaderSize, headerId, header)))
        return status;
    StatusKeepWorse(&status, StreamSeek(stream, end, 0));
    return status;
}

// Shared by pages and tools. It refuses to run inside another read or write, makes the sketch
// current while it works, and puts back the sketch's activity whatever the outcome. Section and
// format level are both 1 for handheld and both 4 otherwise.
StatusCode SkFileWriteStream(StreamHandle stream, Sketch* sketch, bool isPage, bool handheld, bool markSaved,
                             LongOperation* progress)
{
    if (gSkStreamBusy)
        return kStatusStreamBusy;
    StreamBusyScope busy;
    SketchScope scope(sketch);
    const int32_t activity = sketch->activity;
    sketch->activity = isPage ? kActivityPage : kActivityTool;
    const int32_t level = handheld ? 1 : kStreamLevel;
    const SaveOptions options = {.context = isPage ? kContextPage : kContextTool,
                                 .sectionLevel = level, .formatLevel = level};
    // Comes before the header is packed, because PackSketchHeader copies sketch->window.
    HostRefreshViewRect(sketch);
    uint32_t written = 0;
    const StatusCode status = WriteBody(stream, sketch, isPage, options, progress, &written);
    // The stamps now hold file numbers up to written, and the counter is raised past them but
    // never lowered: with 12 objects written, a counter of 5 becomes 13 and one of 40 stays 40.
    sketch->visitCounter = std::max(sketch->visitCounter, written + 1);
    sketch->activity = activity;
    // Only a plain kStatusOk marks the sketch as saved. A save that ends with a notice, such as a
    // unit replaced in the header, leaves undoAtSave where it was.
    if (markSaved && status == kStatusOk)
        sketch->undoAtSave = sketch->undoNewest;
    return status;
}

StatusCode SkFileWriteSketch(StreamHandle stream, Sketch* page, bool handheld, bool markSaved,
                             LongOperation* progress)
{
    return SkFileWriteStream(stream, page, true, handheld, markSaved, progress);
}

// A tool is never written in the handheld form and never marked as saved.
StatusCode SkFileWriteTool(StreamHandle stream, Sketch* tool, LongOperation* progress)
{
    return SkFileWriteStream(stream, tool, false, false, false, progress);
}

// ---- Reading ----

static StatusCode ReadHeader(StreamHandle stream, Sketch* sketch, bool isPage, const SaveOptions& values,
                             uint32_t* objectCount)
{
    uint32_t id = 0;
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, &id, &length, &body); StatusIsFailure(status))
        return status;
    // Either header id is accepted, whichever kind the caller expects. A longer header is accepted
    // too: the extra bytes are ignored and reported as kStatusLong at the end.
    if ((id != kRecordPageHeader && id != kRecordToolHeader) || length < kSketchHeaderSize)
        return kStatusMalformed;
    const auto left = static_cast<int16_t>(StreamGetU16(body + 4));
    const auto top = static_cast<int16_t>(StreamGetU16(body + 6));
    auto* document = isPage ? static_cast<Document*>(sketch->parent) : nullptr;
    if (values.formatLevel == 1) {
        sketch->window = {.left = left, .top = top, .right = static_cast<int16_t>(StreamGetU16(body + 8)),
                          .bottom = static_cast<int16_t>(StreamGetU16(body + 10))};
        // At level 1 the file holds a window for each page. The first page read into a document
        // with no size yet gives it one; later pages find it set and leave it alone.
        if (document && document->windowWidth == 0 && document->windowHeight == 0) {
            document->windowWidth = static_cast<uint16_t>(sketch->window.right - sketch->window.left);
            document->windowHeight = static_cast<uint16_t>(sketch->window.bottom - sketch->window.top);
        }
    } else {
        // Here the header holds only the top left corner, so the size comes from the document,
        // which must already have it. A tool has no document and gets an empty window at that
        // corner.
        const int32_t width = document ? document->windowWidth : 0;
        const int32_t height = document ? document->windowHeight : 0;
        sketch->window = {.left = left, .top = top, .right = static_cast<int16_t>(left + width),
                          .bottom = static_cast<int16_t>(top + height)};
        sketch->pageId = StreamGetU16(body + 8);
        sketch->snapPoints = StreamGetU16(body + 10) & 1;
    }
    // The values are read unsigned, so a stored negative shows up as a large number and fails the
    // same upper test.
    const int32_t angle = StreamGetU16(body + 16);
    const int32_t distance = StreamGetU16(body + 18);
    sketch->prefs.angleUnit = angle <= 2 ? angle : 0;
    sketch->prefs.distanceUnit = distance <= 2 ? distance : 1;
    const auto fading = static_cast<int16_t>(StreamGetU16(body + 20));
    // A positive value is refused, and the sketch keeps the fading it was created with.
    if (fading <= 0)
        sketch->prefs.traceFading = fading;
    *objectCount = StreamGetU32(body + 24);
    return length > kSketchHeaderSize ? kStatusLong : kStatusOk;
}

// Reads a record's body as a new NUL-terminated text; null body gives "".
static StatusCode ReadStringRecord(StreamHandle stream, char** text)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    // The text ends at the first NUL, or at the end of the record when there is none: a 4-byte
    // body "ab", NUL, "x" gives "ab". An empty record skips the search, as its body may be null.
    const void* nul = length ? std::memchr(body, 0, length) : nullptr;
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - body) : length;
    *text = static_cast<char*>(MemAlloc(n + 1, 0));
    if (!*text)
        return kStatusNoMemory;
    if (n)
        std::memcpy(*text, body, n);
    (*text)[n] = 0;
    return kStatusOk;
}

// The text still belongs to this function after SkSetName and is freed here, unlike in
// ReadComment, where the sketch takes the buffer over.
static StatusCode ReadName(StreamHandle stream, Sketch* sketch)
{
    char* text = nullptr;
    StatusCode status = ReadStringRecord(stream, &text);
    if (text)
        StatusKeepWorse(&status, SkSetName(sketch, text));
    MemFree(text);
    return status;
}

static StatusCode ReadComment(StreamHandle stream, Sketch* sketch)
{
    char* text = nullptr;
    StatusCode status = ReadStringRecord(stream, &text);
    if (text) {
        // The old comment is freed only once the new text exists, so a failed read leaves it in
        // place. The sketch owns the new buffer from here on.
        MemFree(sketch->comment);
        sketch->comment = text;
    }
    return status;
}

static void SetCounter(LabelCounter* counter, const uint8_t* at)
{
    *counter = {.position = StreamGetU16(at), .subscript = StreamGetU16(at + 2), .number = 1};
}

static StatusCode ReadCounter(StreamHandle stream, Sketch* sketch, uint32_t id)
{
    uint8_t body[kCounterSize] = {};
    uint32_t length = 0;
    StatusCode status = StreamReadRecordInto(stream, nullptr, &length, body, kCounterSize);
    if (StatusIsFailure(status))
        return status;
    const int32_t entry =
        id == kRecordSharedCounter ? kSharedCounter : FileClassCode(static_cast<int32_t>(id - kRecordCounterBase));
    // A body shorter than six bytes is refused before anything is stored, so the counter keeps its
    // old values.
    if (length < kCounterSize)
        return kStatusMalformed;
    if (entry < kLabelCounterCount)
        SetCounter(&sketch->labelCounters[entry], body);
    return status;
}

// Taken only as a whole and only when every entry is in range.
static StatusCode ReadHandheldCounters(StreamHandle stream, Sketch* sketch)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    if (length < kHandheldCounterCount * kCounterSize)
        return kStatusMalformed;
    // All 13 entries are checked before the first is stored, so the counters are never half
    // replaced. A single position of 513 makes the whole record be ignored, without an error; 512
    // is still accepted.
    for (int32_t code = 0; code < kHandheldCounterCount; ++code) {
        const uint8_t* at = body + kCounterSize * code;
        if (StreamGetU16(at) > kCounterPositionMax || StreamGetU16(at + 2) > kCounterSubscriptMax)
            return kStatusOk;
    }
    for (int32_t code = 0; code < kHandheldCounterCount; ++code) {
        const int32_t entry = code == kHandheldSharedCode ? kSharedCounter : FileClassCode(code);
        if (entry < kLabelCounterCount)
            SetCounter(&sketch->labelCounters[entry], body + kCounterSize * code);
    }
    return kStatusOk;
}

// Turns a stored file number into the object read under it. Number 0 stands for no object, and a
// number outside the table or not read yet also gives null, so callers must test the result.
static SketchObject* ReadObjectNumbered(uint32_t number)
{
    return number > 0 && number < gReadObjectTableSize ? gReadObjectTable[number] : nullptr;
}

static StatusCode ReadSelection(StreamHandle stream)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    // A number with no object is passed over, and odd bytes at the end are ignored: a 10-byte body
    // yields two entries.
    for (uint32_t at = 0; at + 4 <= length; at += 4) {
        if (SketchObject* object = ReadObjectNumbered(StreamGetU32(body + at)))
            SelAdd(object);
    }
    return kStatusOk;
}

static StatusCode ReadPageId(StreamHandle stream, Sketch* sketch)
{
    uint8_t body[2] = {};
    StatusCode status = StreamReadRecordInto(stream, nullptr, nullptr, body, sizeof body);
    if (!StatusIsFailure(status))
        sketch->pageId = static_cast<uint16_t>(StreamGetU16(body) | kPageIdBit);
    // A record with fewer bytes than the id needs is not reported to the caller.
    return status == kStatusShort ? kStatusOk : status;
}

static StatusCode ReadColor(StreamHandle stream, Sketch* sketch)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    // The body is a 16-bit slot followed by three colour bytes, packed with the first one lowest:
    // 10, 20, 30 in hex gives 302010. A short record or a slot above 8 is ignored without an
    // error.
    if (length >= 6 && StreamGetU16(body) < kColorSlotLimit)
        sketch->prefs.colors[StreamGetU16(body)] = body[2] | body[3] << 8 | body[4] << 16;
    return kStatusOk;
}

static StatusCode ReadCoordMark(StreamHandle stream)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    if (length != 4)
        return kStatusMalformed;
    if (SketchObject* object = ReadObjectNumbered(StreamGetU32(body)))
        MarkSet(kCoordMarkSlot, object, false);
    return kStatusOk;
}

// Passes over one record. The notice is the result only when the skip itself works; otherwise the
// failure is returned.
static StatusCode SkipRecord(StreamHandle stream, StatusCode notice)
{
    const StatusCode status = StreamSkipRecords(stream, 1, true);
    return StatusIsFailure(status) ? status : notice;
}

// One sketch-level record; *handled false leaves it unread and ends the run.
static StatusCode ReadMiscRecord(StreamHandle stream, uint32_t id, const SaveOptions& values, bool isPage,
                                 Sketch* sketch, int32_t phase, bool* handled)
{
    *handled = true;
    if (id == kRecordName)
        return ReadName(stream, sketch);
    if (id == kRecordOldName || id == kRecordBuildStamp || id == kRecordResolution)
        return SkipRecord(stream, kStatusOk);
    if (id == kRecordHandheldCounters)
        return values.sectionLevel == 1 ? ReadHandheldCounters(stream, sketch) : kStatusMalformed;
    if (id >= kRecordSharedCounter && id <= kRecordCounterLast)
        return ReadCounter(stream, sketch, id);
    // Objects refer to entries of these tables, so the tables are taken only before the first
    // object. One that comes later is skipped and reported as kStatusLong.
    if (id == kRecordFont || id == kRecordStyle)
        return phase == 0 ? SkFileReadFontStyleRecord(stream, id) : SkipRecord(stream, kStatusLong);
    if (id >= kRecordOptionFirst && id <= kRecordOptionLast)
        return PrefReadDocOption(stream, &sketch->prefs);
    // The selection is a list of file numbers, so it is applied only after the last object, when
    // all of them can be looked up.
    if (id == kRecordSelection && isPage)
        return phase == 2 ? ReadSelection(stream) : SkipRecord(stream, kStatusLong);
    if (id == kRecordPageId && isPage)
        return ReadPageId(stream, sketch);
    if (id == kRecordColor)
        return ReadColor(stream, sketch);
    if (id == kRecordCoordMark && isPage)
        return ReadCoordMark(stream);
    if (id == kRecordComment && !isPage)
        return ReadComment(stream, sketch);
    // Unknown ids from kRecordFirstOptional up are skipped, with a notice below 9000 and silently
    // from there on. Anything lower stays unread, so the caller can take it as an object, the
    // givens or the end record.
    if (id >= kRecordFirstOptional)
        return SkipRecord(stream, id < kRecordSelection ? kStatusLong : kStatusOk);
    *handled = false;
    return kStatusOk;
}

// Reads the sketch-level records found between the objects. Phase 0 is before the first object, 1
// between two objects and 2 after the last; it decides which records are applied and which are
// only skipped.
static StatusCode SkFileReadMisc(StreamHandle stream, const SaveOptions& values, bool isPage, Sketch* sketch,
                                 int32_t phase)
{
    StatusCode status = kStatusOk;
    for (bool handled = true; handled && status == kStatusOk;) {
        // The id is only peeked at, so a record that is not handled is still there for the caller.
        // An id of 0 means there is no record to read.
        const uint32_t id = StreamPeekRecordId(stream);
        if (id == 0)
            break;
        status = ReadMiscRecord(stream, id, values, isPage, sketch, phase, &handled);
    }
    return status;
}

// Record 1204: the free objects read are the givens, in the order it lists them.
static StatusCode SkFileReadToolGivens(StreamHandle stream, Sketch* tool)
{
    if (StreamPeekRecordId(stream) != kRecordToolGivens)
        return kStatusMalformed;
    uint32_t objects = 0;
    uint32_t free = 0;
    // Counts the objects read and those with row 0, the free ones. The two counts size the arrays
    // below and set how many givens the record must supply.
    for (uint32_t i = 1; i < gReadObjectTableSize; ++i) {
        if (gReadObjectTable[i]) {
            ++objects;
            free += gReadObjectTable[i]->row == 0;
        }
    }
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    if (free == 0 || length < 4)
        return kStatusMalformed;
    const uint32_t count = StreamGetU32(body);
    // The list may be longer than the number of free objects, because left-out givens are stored
    // as 0. Dividing the length, instead of multiplying the count, keeps a huge count from
    // overflowing: a 16-byte body has room for (16 - 4) / 4 = 3 entries.
    if (count < free || count > (length - 4) / 4)
        return kStatusMalformed;
    MemFree(tool->givens);
    MemFree(tool->toolObjects);
    tool->givens = static_cast<ToolGiven*>(MemAlloc(free * sizeof(ToolGiven), kMemZero));
    auto* all = static_cast<SketchObject**>(MemAlloc(objects * sizeof(SketchObject*), 0));
    tool->toolObjects = all;
    // The counts are zeroed before the allocations are tested, so a tool abandoned here never
    // claims entries in an array it lacks.
    tool->givenCount = 0;
    tool->toolObjectCount = 0;
    if (!tool->givens || !all)
        return kStatusNoMemory;
    for (uint32_t i = 1; i < gReadObjectTableSize; ++i) {
        if (SketchObject* o = gReadObjectTable[i]) {
            // Each object remembers its own index in toolObjects, so the two must be changed
            // together.
            o->givenIndex = tool->toolObjectCount;
            all[tool->toolObjectCount++] = o;
        }
    }
    uint32_t found = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SketchObject* object = ReadObjectNumbered(StreamGetU32(body + 4 + 4 * i));
        if (!object)
            continue;
        // Stops before an entry is written past the end of givens, which has room for exactly free
        // items. With 2 free objects, the list 1, 0, 4 fills both places, while 1, 3, 4 is refused
        // at its third entry.
        if (found == free)
            return kStatusMalformed;
        tool->givens[found++] = {.object = object, .kind = object->kind};
    }
    if (found != free)
        return kStatusMalformed;
    tool->givenCount = static_cast<int32_t>(free);
    // The hook receives only the tool, so givens and givenCount must be complete by now.
    // Afterwards each kind is taken from its object again, so that the two agree in whatever order
    // the hook leaves them.
    kCoreHooks.sortToolGivens(tool);
    for (int32_t i = 0; i < tool->givenCount; ++i)
        tool->givens[i].kind = tool->givens[i].object->kind;
    return kStatusOk;
}

static StatusCode ReadObjects(StreamHandle stream, const SaveOptions& values, bool isPage, Sketch* sketch,
                              uint32_t count, LongOperation* progress, uint32_t* read)
{
    StatusCode status = SkFileReadMisc(stream, values, isPage, sketch, 0);
    if (StatusIsFailure(status))
        return status;
    int64_t size = 0;
    int64_t at = 0;
    StreamGetSize(stream, &size);
    StreamTell(stream, &at);
    // Each object takes at least one record header, so a count beyond what
    // the bytes left can hold only means the stream ends early.
    const uint64_t room = static_cast<uint64_t>(std::max<int64_t>(size - at, 0)) / kRecordHeaderSize;
    if (StatusKeepWorse(&status, ObjReadTableCreate(static_cast<uint32_t>(std::min<uint64_t>(count, room)))))
        return status;
    // i is the file number under which the object is read, matching the stamps given by
    // WriteObjects. *read moves on only after an object has been read, and ReadTruncation later
    // uses it to tell whether a cut-off page holds anything.
    for (uint32_t i = 1; i <= count; ++i) {
        if (!PollLongOperation(false, progress))
            return kStatusCancelled;
        if (StatusKeepWorse(&status, SkFileReadObject(stream, i, values)))
            return status;
        *read = i;
        if (StatusKeepWorse(&status, SkFileReadMisc(stream, values, isPage, sketch, i < count ? 1 : 2)))
            return status;
    }
    // Without objects the loop never reaches phase 2, so the records of an empty sketch's tail are
    // read here.
    if (count == 0)
        StatusKeepWorse(&status, SkFileReadMisc(stream, values, isPage, sketch, 2));
    return status;
}

static StatusCode ReadBody(StreamHandle stream, const SaveOptions& values, bool isPage, Sketch* sketch,
                           uint32_t count, LongOperation* progress, uint32_t* read)
{
    StatusCode status = ReadObjects(stream, values, isPage, sketch, count, progress, read);
    if (StatusIsFailure(status))
        return status;
    if (!isPage) {
        // A tool needs its givens record next. The comment is written after it, which is why
        // another run of sketch-level records follows.
        if (StatusKeepWorse(&status, SkFileReadToolGivens(stream, sketch)))
            return status;
        if (StatusKeepWorse(&status, SkFileReadMisc(stream, values, isPage, sketch, 2)))
            return status;
    }
    const uint32_t end = isPage ? kRecordPageEnd : kRecordToolEnd;
    const uint32_t next = StreamPeekRecordId(stream);
    // Tells a stream that simply stops from one with an unexpected record: the first is
    // kStatusEndOfData, which ReadTruncation can soften for a page, the second kStatusMalformed.
    // Taking the larger status relies on the codes being ordered by severity.
    if (next == 0 && ObjStreamAtEnd(stream))
        return std::max(status, kStatusEndOfData);
    if (next != end)
        return std::max(status, kStatusMalformed);
    // Consumes the end record, so the stream is left at whatever follows this sketch.
    StatusKeepWorse(&status, StreamSkipRecords(stream, 1, true));
    return status;
}

// An end of data on a page keeps what was read.
static StatusCode ReadTruncation(StatusCode status, bool isPage, uint32_t read)
{
    // A tool that is cut off keeps its end-of-data status. For a page the result depends on
    // whether at least one object was read before the end.
    if (status != kStatusEndOfData || !isPage)
        return status;
    return read > 0 ? kStatusNotRecognised : kStatusSectionSkipped;
}

static StatusCode ReadStream(StreamHandle stream, Sketch* sketch, bool isPage, const SaveOptions& values,
                             LongOperation* progress)
{
    uint32_t count = 0;
    // The font table is prepared before the header, since font records can follow the header
    // directly. Each later step runs only if the one before did not fail, and a header cut short
    // also goes through ReadTruncation, with no objects read.
    StatusCode status = FontTableBeginRead(values.sectionLevel);
    if (!StatusIsFailure(status))
        status = ReadHeader(stream, sketch, isPage, values, &count);
    uint32_t read = 0;
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, ReadBody(stream, values, isPage, sketch, count, progress, &read));
    return ReadTruncation(status, isPage, read);
}

StatusCode SkFileRead(StreamHandle stream, Sketch** sketch, void* parent, void* ownerView, bool foreign,
                      const SaveOptions& values, LongOperation* progress)
{
    *sketch = nullptr;
    if (gSkStreamBusy)
        return kStatusStreamBusy;
    StreamBusyScope busy;
    Sketch* made = SkCreate(0, parent);
    if (!made)
        return kStatusNoMemory;
    // A foreign stream is always read as a page, whatever context the options give.
    const bool isPage = foreign || values.context == kContextPage;
    StatusCode status = kStatusOk;
    {
        // The inner block ends the scope on the new sketch before SkFree can destroy it below. The
        // parent is set before reading because ReadHeader takes the document from it.
        SketchScope scope(made);
        made->parent = parent;
        made->viewOwner = ownerView;
        const int32_t activity = made->activity;
        made->activity = isPage ? kActivityPage : kActivityTool;
        gReadOptions = values;
        if (foreign)
            status = OldDocRead(stream, made, static_cast<Document*>(parent), progress);
        else
            status = ReadStream(stream, made, isPage, values, progress);
        // Done while the new sketch is still current, and only for pages that are going to be
        // kept.
        if (isPage && !StatusIsFailure(status))
            SkRefreshAllObjects(false);
        made->activity = activity;
    }
    // On failure the half-read sketch is freed and *sketch stays null. A notice still hands over
    // the sketch, so callers must tell a notice from a failure.
    if (StatusIsFailure(status)) {
        SkFree(made);
        return status;
    }
    // A sketch just read counts as saved, as after a successful marked save.
    made->undoAtSave = made->undoNewest;
    *sketch = made;
    return status;
}
