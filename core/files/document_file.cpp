// Header fields are u16 at fixed offsets; the reader takes a shorter header
// as zeros and a longer one with notice 4, which ends the read. Every loop over
// records ends at the end of the stream: a peeked id of 0 or a short header
// read is an end, never a retry.
#include "core/files/document_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/file_util.h"
#include "core/base/long_operation.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/model/classes.h"
#include "core/base/string_lists.h"
#include "core/files/old_document.h"
#include "core/files/preferences.h"
#include "core/files/sketch_stream.h"
#include "core/files/version_records.h"
#include "core/model/hooks.h"
#include "core/model/tool_list.h"
#include "core/model/document.h"
#include "core/model/document_host.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"

// Saves a document as four magic bytes, a header record and a section for each page, tool and menu
// stream, and reads such files back, along with foreign ones that hold a single section. A native
// section is a version record, a body and a closing 903 record. Saving goes through a temporary
// file that replaces the target only when nothing failed. Reading takes the header first, since
// its counts drive the section loop, and the section readers share one ReadState. Statuses are
// merged along the way, so a notice can reach the caller while a failure ends the work.
inline constexpr int32_t kBucketModified = 4;
inline constexpr uint32_t kRecordDocHeader = 900;
inline constexpr uint32_t kRecordDocEnd = 901;
inline constexpr uint32_t kRecordMenuStream = 1004;
inline constexpr uint32_t kRecordMenuEnd = 1005;
inline constexpr uint8_t kMagic[4] = {'V', 'R', 'K', '4'};
inline constexpr uint8_t kMagicForeign[4] = {'V', 'R', 'K', 'k'};
inline constexpr uint8_t kMagicForeignTools[4] = {'V', 'R', 'K', 'c'};
inline constexpr int32_t kFormatLevel = 4;
inline constexpr int32_t kMacVersionFirst = 10;
inline constexpr int32_t kMacVersionLast = 12;
inline constexpr uint16_t kCaptionOpening = 1;
inline constexpr uint16_t kCaptionSaving = 2;
inline constexpr uint16_t kCaptionPreparingTools = 4;

// Entry numbers in the list kListAlerts, for the texts stored in version records. They fit the
// texts at 29 to 32 and 67 to 69 of list 9 in the string lists, so moving those rows means
// changing these numbers.
enum : uint16_t {
    kTextPageTooNew = 29,
    kTextPageNewer = 30,
    kTextToolTooNew = 31,
    kTextToolNewer = 32,
    kTextMenusUnknown = 67,
    kTextMenusTooNew = 68,
    kTextMenusNewer = 69,
};

// Header field offsets.
enum : uint32_t {
    kHdrFormat = 0,
    kHdrPages = 2,
    kHdrTools = 4,
    kHdrMenus = 6,
    kHdrReserved = 8,
    kHdrPageTabs = 12,
    kHdrMinimum = 14,
    kHdrCurrentPage = 16,
    kHdrWidth = 18,
    kHdrHeight = 20,
};

static ToolList* DocTools(const Document* document)
{
    return static_cast<ToolList*>(document->slots[kDocSlotTools].items);
}

static DocMenuStream* DocMenus(const Document* document)
{
    return static_cast<DocMenuStream*>(document->slots[kDocSlotMenus].items);
}

// Link buttons refer to their target by page id in memory and by page index in the file. With
// toFile set this turns ids into indexes, otherwise indexes into ids. The second direction needs
// the pages attached already, because a button may link to a page that comes later in the file;
// ApplyCurrentPage therefore runs it after the sections.
void DocMapLinkButtonPages(Document* document, Sketch* page, bool toFile)
{
    for (SketchObject* o = page->firstObject; o; o = o->next) {
        int32_t target = 0;
        if (o->objClass != kClassButton || !kCoreHooks.buttonLinkPage(o, &target))
            continue;
        int32_t index = -1;
        if (toFile) {
            FindPageById(document, static_cast<uint16_t>(target), &index);
            // A negative index means that no page has this id. The id itself is then stored,
            // wrapped to a signed 16-bit value: 40000 becomes -25536.
            kCoreHooks.setButtonLinkPage(o, index >= 0 ? index : static_cast<int16_t>(target));
            continue;
        }
        const Sketch* linked = GetPage(document, target);
        kCoreHooks.setButtonLinkPage(o, linked ? linked->pageId : target);
    }
}

// ---- Writing ----

static int32_t WrittenToolCount(const Document* document, bool handheld)
{
    const ToolList* tools = DocTools(document);
    int32_t count = 0;
    for (int32_t i = 0; i < ToolListCount(tools) && !handheld; ++i)
        count += tools->entries[i].tool != nullptr;
    return count;
}

// Fills the header from the document. A handheld file claims level 1 and has zeros for menus,
// reserved items and window size; ApplyHeader takes the window size only above level 1, so those
// zeros do not overwrite anything. A negative current page is written as index 0, because the
// fields are unsigned.
static StatusCode DocFileWriteHeader(StreamHandle stream, const Document* document, bool handheld,
                                     int32_t toolCount)
{
    uint8_t header[kDocHeaderSize] = {};
    const int32_t level = handheld ? 1 : kDocReaderLevels[kSectionEmpty];
    const int32_t current = CurrentPageIndex(document);
    const uint16_t words[][2] = {
        {kHdrFormat, static_cast<uint16_t>(level)},
        {kHdrPages, static_cast<uint16_t>(DocPageCount(document))},
        {kHdrTools, static_cast<uint16_t>(toolCount)},
        {kHdrMenus, static_cast<uint16_t>(handheld ? 0 : document->slots[kDocSlotMenus].count)},
        {kHdrReserved, static_cast<uint16_t>(handheld ? 0 : document->slots[kDocSlotReserved].count)},
        {kHdrPageTabs, static_cast<uint16_t>(document->showPageTabs)},
        {kHdrMinimum, static_cast<uint16_t>(handheld ? 1 : kDocMinimumLevels[kSectionEmpty])},
        {kHdrCurrentPage, static_cast<uint16_t>(std::max(current, 0))},
        {kHdrWidth, handheld ? uint16_t{0} : document->windowWidth},
        {kHdrHeight, handheld ? uint16_t{0} : document->windowHeight},
    };
    for (const auto& [offset, value] : words)
        StreamPutU16(header + offset, value);
    // The magic goes out as raw bytes, not as a record, because ReadMagic has to tell the file
    // kinds apart before it can expect records.
    StatusCode status = StreamWrite(stream, kMagic, sizeof kMagic);
    return status ? status : StreamWriteRecord(stream, kDocHeaderSize, kRecordDocHeader, header);
}

// Actions and texts pair up by position, so in a page section text 29 goes with the second action
// and text 30 with the third. A text number of 0 means no text, and its buffer stays an empty
// string. The same level is stored as the writer's level and as the minimum.
static StatusCode WriteVersion(StreamHandle stream, int32_t type, int32_t level, const int32_t (&actions)[3],
                               const uint16_t (&texts)[3])
{
    char strings[3][256] = {};
    for (int i = 0; i < 3; ++i) {
        if (texts[i])
            GetListString256(kListAlerts, texts[i], strings[i]);
    }
    const DocVersionSpec spec = {.type = type, .writerLevel = level, .minimumLevel = level,
                                 .actions = {actions[0], actions[1], actions[2]},
                                 .texts = {strings[0], strings[1], strings[2]}};
    return DocWriteVersionRecord(stream, spec);
}

// Closes a section with an empty 903 record. After a failure the record is left out and the
// failure is passed on.
static StatusCode EndSection(StreamHandle stream, StatusCode status)
{
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, StreamWriteRecord(stream, 0, kRecordSectionEnd, nullptr));
    return status;
}

static StatusCode DocFileWritePage(StreamHandle stream, Sketch* page, bool handheld, bool singlePage,
                                   LongOperation* progress)
{
    // When this page is all the document holds, opening a copy without it would leave nothing to
    // show, so the file is to be refused instead. With other sections present, a copy can still
    // bring those.
    const int32_t ifNotRead = singlePage ? kActionRefuse : kActionOpenAsCopy;
    const int32_t level = handheld ? 1 : kDocReaderLevels[kSectionPage];
    StatusCode status = WriteVersion(stream, kSectionPage, level, {ifNotRead, ifNotRead, kActionReadAsCopy},
                                     {0, kTextPageTooNew, kTextPageNewer});
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, SkFileWriteSketch(stream, page, handheld, false, progress));
    return EndSection(stream, status);
}

static StatusCode DocFileWriteTool(StreamHandle stream, ToolList* tools, int32_t index, LongOperation* progress)
{
    Sketch* tool = nullptr;
    // An entry whose tool cannot be fetched gets no section and does not fail the save. Once the
    // tool is fetched it has to be given back, so there is no return between here and
    // ToolListRelease.
    if (ToolListGetTool(tools, index, &tool) != kStatusOk)
        return kStatusOk;
    StatusCode status = WriteVersion(stream, kSectionTool, kDocReaderLevels[kSectionTool],
                                     {kActionOpenAsCopy, kActionOpenAsCopy, kActionReadShowText},
                                     {0, kTextToolTooNew, kTextToolNewer});
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, SkFileWriteTool(stream, tool, progress));
    ToolListRelease(tools, index);
    return EndSection(stream, status);
}

static StatusCode DocFileWriteMenus(StreamHandle stream, const DocMenuStream& menu)
{
    StatusCode status = WriteVersion(stream, kSectionMenus, kDocReaderLevels[kSectionMenus],
                                     {kActionReadShowText, kActionOpenAsCopy, kActionReadShowText},
                                     {kTextMenusUnknown, kTextMenusTooNew, kTextMenusNewer});
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, StreamWriteRecord(stream, menu.length, kRecordMenuStream, menu.block));
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, StreamWriteRecord(stream, 0, kRecordMenuEnd, nullptr));
    return EndSection(stream, status);
}

static StatusCode WriteSections(StreamHandle stream, Document* document, bool handheld, LongOperation* progress)
{
    const int32_t pages = DocPageCount(document);
    ToolList* tools = handheld ? nullptr : DocTools(document);
    const int32_t menus = handheld ? 0 : document->slots[kDocSlotMenus].count;
    // Judged on the whole document even in a handheld save, where tools and menus are not written:
    // a document of one page and one tool does not count as a single page, so its page is marked
    // to open as a copy.
    const bool singlePage = pages == 1 && ToolListCount(DocTools(document)) == 0 &&
                            document->slots[kDocSlotMenus].count == 0 &&
                            document->slots[kDocSlotReserved].count == 0;
    // A handheld save starts from its own notice instead of kStatusOk. DocFileSave can then still
    // replace the file, but it does not commit the save to the document.
    StatusCode status = handheld ? kStatusHandheldSave : kStatusOk;
    if (StatusKeepWorse(&status, DocFileWriteHeader(stream, document, handheld, WrittenToolCount(document, handheld))))
        return status;
    // Page order matters, since the header's current page and the link buttons store positions in
    // this sequence. The links have to be mapped before the page is written.
    for (int32_t i = 0; i < pages; ++i) {
        Sketch* page = GetPage(document, i);
        DocMapLinkButtonPages(document, page, true);
        if (StatusKeepWorse(&status, DocFileWritePage(stream, page, handheld, singlePage, progress)))
            return status;
    }
    for (int32_t i = 0; i < ToolListCount(tools); ++i) {
        if (StatusKeepWorse(&status, DocFileWriteTool(stream, tools, i, progress)))
            return status;
    }
    for (int32_t i = 0; i < menus; ++i) {
        if (StatusKeepWorse(&status, DocFileWriteMenus(stream, DocMenus(document)[i])))
            return status;
    }
    StatusKeepWorse(&status, StreamWriteRecord(stream, 0, kRecordDocEnd, nullptr));
    return status;
}

StatusCode DocFileWrite(StreamHandle stream, Document* document, bool handheld)
{
    if (document == gFrontDocument)
        kCoreHooks.markCommandsDirty(kBucketModified);
    LongOperation* progress = BeginLongOperation(kCaptionSaving, 0, 0);
    // WriteSections has several early returns; keeping it separate leaves one place where the
    // progress is ended, whatever the status.
    const StatusCode status = WriteSections(stream, document, handheld, progress);
    EndLongOperation(progress);
    return status;
}

// The file at path keeps its old contents until the new one is complete. The stream is closed
// before the replacement, because a write error may show only at the close, and it is closed after
// a failed write too, before the temporary file is deleted. A notice still lets the file be
// replaced; only plain kStatusOk also commits the save.
StatusCode DocFileSave(const char* path, Document* document, bool handheld)
{
    char tempPath[kPrefPathCapacity] = {};
    StreamHandle stream = 0;
    StatusCode status = StreamCreateTempFile(path, tempPath, &stream);
    if (status != kStatusOk)
        return status;
    StatusKeepWorse(&status, DocFileWrite(stream, document, handheld));
    const StatusCode closed = StreamClose(stream, nullptr);
    StatusKeepWorse(&status, closed == kStatusClosedHolding ? kStatusOk : closed);
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, ReplaceFileKeepingAttributes(path, tempPath));
    if (StatusIsFailure(status)) {
        StreamDeleteFile(tempPath);
        return status;
    }
    if (status == kStatusOk)
        DocCommitSave(document);
    return status;
}

// ---- Reading ----

struct DocHeader {
    uint8_t bytes[kDocHeaderSize];
    bool native;  // "VRK4"; otherwise one foreign section
};

static uint16_t HeaderWord(const DocHeader& header, uint32_t offset)
{
    return StreamGetU16(header.bytes + offset);
}

// Decides the kind of file and fills the header bytes. For native files they come from the record
// after the magic. Foreign files have no such record, so a header is made up with one page or one
// tool, which makes the section loop run once. Data that ends within the magic counts as not a
// document, but once the native magic has matched, a missing header counts as another version.
static StatusCode ReadMagic(StreamHandle stream, DocHeader* header)
{
    uint8_t magic[4] = {};
    if (StatusCode status = StreamRead(stream, magic, sizeof magic); status != kStatusOk)
        return status == kStatusEndOfData ? kStatusNotADocument : status;
    std::memset(header->bytes, 0, kDocHeaderSize);
    header->native = std::memcmp(magic, kMagic, 4) == 0;
    if (header->native) {
        uint32_t id = 0;
        StatusCode status = StreamReadRecordInto(stream, &id, nullptr, header->bytes, kDocHeaderSize);
        if (StatusIsFailure(status))
            return status == kStatusEndOfData ? kStatusOtherVersion : status;
        if (id != kRecordDocHeader)
            return kStatusOtherVersion;
        return status == kStatusShort ? kStatusOk : status;
    }
    if (std::memcmp(magic, kMagicForeign, 4) == 0 || std::memcmp(magic, kMagicForeignTools, 4) == 0) {
        const bool tools = magic[3] == 'c';
        StreamPutU16(header->bytes + (tools ? kHdrTools : kHdrPages), 1);
        return tools ? kStatusForeignTools : kStatusForeignDocument;
    }
    // The remaining foreign kind has no magic: bytes 0 and 1 are zero and byte 2 is at most 0x3F,
    // because the mask tests its top two bits.
    if (magic[0] != 0 || magic[1] != 0 || (magic[2] & 0xC0) != 0)
        return kStatusNotADocument;
    uint8_t version[2] = {};
    if (StatusCode status = StreamRead(stream, version, sizeof version); status != kStatusOk)
        return status == kStatusEndOfData ? kStatusNotADocument : status;
    // High byte first: 00 0B gives 11, inside the accepted range 10 to 12. A 9 is reported as
    // kStatusVersion12 and a 13 as kStatusOtherVersion.
    const int32_t mac = version[0] << 8 | version[1];
    if (mac < kMacVersionFirst)
        return kStatusVersion12;
    if (mac > kMacVersionLast)
        return kStatusOtherVersion;
    StreamPutU16(header->bytes + kHdrPages, 1);
    return kStatusForeignDocument;
}

static StatusCode ApplyHeader(Document* document, const DocHeader& header, int32_t* currentPage)
{
    const int32_t pages = HeaderWord(header, kHdrPages);
    const int32_t tools = HeaderWord(header, kHdrTools);
    const int32_t slots[][2] = {{kDocSlotPages, pages},
                                {kDocSlotMenus, HeaderWord(header, kHdrMenus)},
                                {kDocSlotReserved, HeaderWord(header, kHdrReserved)}};
    for (const auto& [slot, count] : slots) {
        if (count && DocSlotReserve(document, slot, count) != kStatusOk)
            return kStatusNoMemory;
    }
    if (tools) {
        document->slots[kDocSlotTools].items = ToolListCreate(tools, document);
        if (!document->slots[kDocSlotTools].items)
            return kStatusNoMemory;
    }
    document->showPageTabs = HeaderWord(header, kHdrPageTabs);
    // An index outside the pages becomes -1: with 3 pages, 2 is kept and 3 is not. The field is
    // unsigned, so no lower test is needed.
    const int32_t current = HeaderWord(header, kHdrCurrentPage);
    *currentPage = current < pages ? current : -1;
    if (HeaderWord(header, kHdrFormat) > 1) {
        document->windowWidth = HeaderWord(header, kHdrWidth);
        document->windowHeight = HeaderWord(header, kHdrHeight);
    }
    return kStatusOk;
}

static StatusCode DocFileReadHeader(StreamHandle stream, Document* document, DocHeader* header,
                                    int32_t* currentPage)
{
    StatusCode status = ReadMagic(stream, header);
    if (StatusIsFailure(status))
        return status;
    if (HeaderWord(*header, kHdrMinimum) > kFormatLevel)
        return kStatusOtherVersion;
    // A format above 4 with an acceptable minimum gets kStatusLong, which DocFileReadBody does not
    // go on with, so no section is read. Foreign files carry format 0 and are kept out of the
    // older-format notice, which is for native files only.
    if (HeaderWord(*header, kHdrFormat) > kFormatLevel)
        StatusKeepWorse(&status, kStatusLong);
    else if (header->native && HeaderWord(*header, kHdrFormat) < kFormatLevel)
        StatusKeepWorse(&status, kStatusOlderFormat);
    StatusKeepWorse(&status, ApplyHeader(document, *header, currentPage));
    return status;
}

// Reads records until the next one is 903, which is left unread.
static StatusCode DocFileSkipSection(StreamHandle stream)
{
    // The loop stops before 903 so that ReadSectionEnd can read it as after any other body. At the
    // end of the data no 903 can turn up, and a failed skip is the only other way out.
    while (StreamPeekRecordId(stream) != kRecordSectionEnd) {
        if (StatusCode status = StreamSkipRecords(stream, 1, true); StatusIsFailure(status))
            return status;
    }
    return kStatusOk;
}

static StatusCode DocFileReadPage(StreamHandle stream, Document* document, const SaveOptions& values, bool foreign,
                                  Sketch** page, LongOperation* progress)
{
    StatusCode status = SkFileRead(stream, page, document, nullptr, foreign, values, progress);
    if (!*page)
        return status;
    if (DocAttachItem(document, *page, kDocSlotPages, nullptr) != kStatusOk) {
        SkFree(*page);
        *page = nullptr;
        return kStatusNoMemory;
    }
    return status;
}

static StatusCode DocFileReadTool(StreamHandle stream, Document* document, const SaveOptions& values,
                                  LongOperation* progress)
{
    if (DocSlotReserve(document, kDocSlotTools, 1) != kStatusOk)
        return kStatusNoMemory;
    Sketch* tool = nullptr;
    StatusCode status = SkFileRead(stream, &tool, DocTools(document), nullptr, false, values, progress);
    if (!tool)
        return status;
    auto* tools = DocTools(document);
    // The list pointer is passed by address and can change, so it is stored back before the result
    // is looked at, even when the tool was not added.
    const bool added = ToolListAddKeepCurrent(&tools, {.tool = tool, .tag = 0, .useCount = 0, .flags = 0}, 0);
    document->slots[kDocSlotTools].items = tools;
    if (!added) {
        SkFree(tool);
        return kStatusNoMemory;
    }
    // Set only after the add, because the list passed to SkFileRead may have been replaced by it.
    tool->parent = tools;
    return status;
}

static StatusCode DocFileReadMenus(StreamHandle stream, Document* document)
{
    uint32_t id = 0;
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, &id, &length, &body); StatusIsFailure(status))
        return status;
    if (id != kRecordMenuStream)
        return kStatusMalformed;
    // The block is handed over before the next read, which reuses id and body. A null body goes in
    // with length 0.
    StatusCode status = DocAddMenuStream(document, {body, body ? length : 0});
    if (StatusIsFailure(status))
        return status;
    if (StatusCode read = StreamReadRecord(stream, &id, nullptr, &body); StatusIsFailure(read))
        return read;
    return id == kRecordMenuEnd ? status : kStatusMalformed;
}

struct ReadState {
    StreamHandle stream;
    Document* document;
    const DocHeader* header;
    StatusCode headerStatus;
    bool toolsOnly;
    int32_t* openedAsCopy;
    char* text;  // the kept notice text
    StatusCode textStatus;
    LongOperation* progress;
};

// Takes ownership of text and keeps one at a time, freeing the loser. The higher status wins and a
// tie goes to the later section: with a text held at status 5, a new one at 4 is freed, and one at
// 5 or 6 replaces it.
static void KeepText(ReadState* state, char* text, StatusCode status)
{
    if (!text)
        return;
    if (state->text && status < state->textStatus) {
        MemFree(text);
        return;
    }
    MemFree(state->text);
    state->text = text;
    state->textStatus = status;
}

static void MarkCopy(ReadState* state)
{
    *state->openedAsCopy = 1;
    SetDocumentModified(state->document, 1);
}

// One section's body by its type; the version record has been read.
static StatusCode ReadSectionBody(ReadState* state, int32_t type, int32_t action, const DocSectionInfo& info)
{
    const bool foreign = !state->header->native;
    const SaveOptions values = {.context = type, .sectionLevel = info.writerLevel,
                                .formatLevel = HeaderWord(*state->header, kHdrFormat)};
    switch (type) {
    case kSectionPage: {
        if (state->toolsOnly)
            return DocFileSkipSection(state->stream);
        Sketch* page = nullptr;
        StatusCode status = DocFileReadPage(state->stream, state->document, values, foreign, &page,
                                            state->progress);
        if (action == kActionReadAsCopy || action == kActionOpenAsCopy)
            *state->openedAsCopy = 1;
        if (page && action == kActionReadAsCopy)
            SkSetName(page, nullptr);
        return status;
    }
    case kSectionTool: {
        // Tools written below level 4 are skipped rather than read. The notice
        // kStatusSectionSkipped also lets ReadSectionEnd accept data that stops here.
        if (info.writerLevel < kFormatLevel) {
            StatusCode status = DocFileSkipSection(state->stream);
            return StatusIsFailure(status) ? status : kStatusSectionSkipped;
        }
        return DocFileReadTool(state->stream, state->document, values, state->progress);
    }
    case kSectionMenus:
        return DocFileReadMenus(state->stream, state->document);
    default:
        return kStatusOk;
    }
}

// Reads the 903 and hands back the status it was given. Data that ends here is accepted only after
// a skipped or unrecognised section; otherwise the file was cut off and the result is
// kStatusMalformed. A record with another id is malformed in either case.
static StatusCode ReadSectionEnd(StreamHandle stream, StatusCode status)
{
    uint32_t id = 0;
    const uint8_t* body = nullptr;
    const StatusCode read = StreamReadRecord(stream, &id, nullptr, &body);
    if (read == kStatusEndOfData && (status == kStatusSectionSkipped || status == kStatusNotRecognised))
        return status;
    if (StatusIsFailure(read))
        return read == kStatusEndOfData ? kStatusMalformed : read;
    return id == kRecordSectionEnd ? status : kStatusMalformed;
}

static StatusCode ReadSection(ReadState* state, StatusCode status)
{
    if (StatusKeepWorse(&status, DocReadProgress(state->stream, state->progress)))
        return status;
    // These values serve a foreign file, which has no version record: its section type follows
    // from the magic, and it opens as a copy with writer level 0. In a native file the version
    // record supplies them.
    int32_t type = state->headerStatus == kStatusForeignTools ? kSectionTool : kSectionPage;
    int32_t action = kActionOpenAsCopy;
    DocSectionInfo info = {.type = type, .writerLevel = 0};
    if (state->header->native) {
        char* text = nullptr;
        const StatusCode version = DocReadVersionRecord(state->stream, &type, &action, &info, &text);
        KeepText(state, text, version);
        if (version != kStatusOk && version != kStatusOlderFormat) {
            StatusKeepWorse(&status, version);
            return status;
        }
    }
    if (action == kActionOpenAsCopy)
        MarkCopy(state);
    if (StatusKeepWorse(&status, ReadSectionBody(state, type, action, info)))
        return status;
    if (state->header->native)
        status = ReadSectionEnd(state->stream, status);
    return status;
}

static int32_t SectionCount(const DocHeader& header)
{
    return HeaderWord(header, kHdrPages) + HeaderWord(header, kHdrTools) + HeaderWord(header, kHdrMenus) +
           HeaderWord(header, kHdrReserved);
}

static StatusCode DocFileReadBody(ReadState* state)
{
    StatusCode status = state->headerStatus;
    const bool foreign = status == kStatusForeignDocument || status == kStatusForeignTools;
    if (foreign && state->toolsOnly)
        return status;
    if (status != kStatusOk && status != kStatusOlderFormat && !foreign)
        return status;
    int64_t size = 0;
    StreamGetSize(state->stream, &size);
    // One unit per 16 bytes: a file of 1048576 bytes gives 65536. The clamp comes before the cast,
    // as the units of a file of 32 GiB or more would not fit in int32_t.
    const auto total = static_cast<int32_t>(std::clamp<int64_t>(size / 16, 0, INT32_MAX));
    state->progress = BeginLongOperation(state->toolsOnly ? kCaptionPreparingTools : kCaptionOpening, 0, total);
    for (int32_t i = SectionCount(*state->header); i > 0 && !StatusIsFailure(status); --i) {
        // Sections announced past the end of the data would each read as skipped.
        if (ObjStreamAtEnd(state->stream)) {
            StatusKeepWorse(&status, kStatusSectionSkipped);
            break;
        }
        int64_t before = 0;
        StreamTell(state->stream, &before);
        status = ReadSection(state, status);
        // A section that read nothing would be read the same way for every count left.
        int64_t after = 0;
        if (StreamTell(state->stream, &after) == kStatusOk && after == before && !StatusIsFailure(status)) {
            StatusKeepWorse(&status, kStatusSectionSkipped);
            break;
        }
    }
    EndLongOperation(state->progress);
    state->progress = nullptr;
    return status;
}

static void ApplyCurrentPage(Document* document, int32_t currentPage)
{
    for (int32_t i = 0; i < DocPageCount(document); ++i)
        DocMapLinkButtonPages(document, GetPage(document, i), false);
    if (currentPage > 0 && currentPage < DocPageCount(document))
        document->currentPage = GetPage(document, currentPage);
}

static bool DocumentEmpty(const Document* document)
{
    return DocPageCount(document) == 0 && ToolListCount(DocTools(document)) == 0 &&
           document->slots[kDocSlotMenus].count == 0 && document->slots[kDocSlotReserved].count == 0;
}

// Settles the status once the sections are read. A document with tools but no pages is reported as
// having no sketches, unless only tools were asked for. kStatusOk clears the modified flag; a
// notice marks the document as a copy instead, and becomes kStatusOtherVersion when the document
// is empty and there is no text to explain it.
static StatusCode FinalStatus(ReadState* state, StatusCode status)
{
    Document* document = state->document;
    if (!state->toolsOnly && !StatusIsFailure(status) && DocPageCount(document) == 0 &&
        ToolListCount(DocTools(document)) > 0)
        return kStatusNoSketches;
    if (status == kStatusOk)
        SetDocumentModified(document, 0);
    if (status > kStatusOk && !StatusIsFailure(status)) {
        MarkCopy(state);
        if (!state->text && DocumentEmpty(document))
            status = kStatusOtherVersion;
    }
    return status;
}

static StatusCode DocFileReadStream(StreamHandle stream, Document** document, int32_t* openedAsCopy, void* owner,
                                    char** noticeText, bool toolsOnly);

// The reader peeks at every record: a file is read into memory first.
static StatusCode LoadIntoMemory(StreamHandle stream, StreamHandle* memory)
{
    *memory = 0;
    // Only file streams with data left are copied. In the other cases memory stays 0 with
    // kStatusOk, and DocFileRead uses the stream as it is.
    const StreamRecord* record = StreamGetRecord(stream);
    if (!record || record->kind != kStreamFile)
        return kStatusOk;
    int64_t size = 0;
    int64_t at = 0;
    if (StreamGetSize(stream, &size) != kStatusOk || StreamTell(stream, &at) != kStatusOk || size <= at)
        return kStatusOk;
    const auto length = static_cast<size_t>(size - at);
    uint8_t* block = nullptr;
    if (StatusCode status = StreamReadAlloc(stream, &block, length, 0); status != kStatusOk)
        return status;
    // On failure the block has no stream to go with and is freed here; on success DocFileRead
    // frees the memory stream after reading.
    StatusCode status = StreamOpenMemoryRead(block, length, memory);
    if (status != kStatusOk)
        MemFree(block);
    return status;
}

StatusCode DocFileRead(StreamHandle stream, Document** document, int32_t* openedAsCopy, void* owner,
                       char** noticeText, bool toolsOnly)
{
    *document = nullptr;
    StreamHandle memory = 0;
    if (StatusCode status = LoadIntoMemory(stream, &memory); status != kStatusOk) {
        *openedAsCopy = 0;
        if (noticeText)
            *noticeText = nullptr;
        return status;
    }
    const StatusCode status = DocFileReadStream(memory ? memory : stream, document, openedAsCopy, owner,
                                                noticeText, toolsOnly);
    if (memory)
        StreamFreeMemory(memory);
    return status;
}

static StatusCode DocFileReadStream(StreamHandle stream, Document** document, int32_t* openedAsCopy, void* owner,
                                    char** noticeText, bool toolsOnly)
{
    *openedAsCopy = 0;
    if (noticeText)
        *noticeText = nullptr;
    StatusCode status = NewDocument(document, owner);
    if (status != kStatusOk)
        return status;
    DocHeader header{};
    int32_t currentPage = -1;
    ReadState state = {.stream = stream, .document = *document, .header = &header, .headerStatus = kStatusOk,
                       .toolsOnly = toolsOnly, .openedAsCopy = openedAsCopy, .text = nullptr,
                       .textStatus = 0, .progress = nullptr};
    state.headerStatus = DocFileReadHeader(stream, *document, &header, &currentPage);
    if (!StatusIsFailure(state.headerStatus))
        status = DocFileReadBody(&state);
    else
        status = state.headerStatus;
    // Runs before FinalStatus, which clears the modified flag after a plain read, so that changing
    // the buttons cannot leave the flag set.
    if (!toolsOnly && !StatusIsFailure(status))
        ApplyCurrentPage(*document, currentPage);
    if (!StatusIsFailure(status))
        status = FinalStatus(&state, status);
    // The text is handed out only if it explains the status returned; a different final status
    // drops it. Ownership moves to the caller, and the exchange leaves null so that the MemFree
    // below does not free it as well.
    if (noticeText && state.text && status == state.textStatus)
        *noticeText = std::exchange(state.text, nullptr);
    MemFree(state.text);
    // After a failure the caller gets a null document and a cleared copy flag, while a notice text
    // handed out above stays with the caller.
    if (StatusIsFailure(status)) {
        FreeDocument(*document);
        *document = nullptr;
        *openedAsCopy = 0;
        return status;
    }
    HostFitViewsToSketch(*document);
    return status;
}
