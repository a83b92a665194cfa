// The stream table is a chunked array indexed by handle (index 0 unused), so a
// record's address stays put while the table grows. The byte steps of each kind
// are rows of kStreamKinds; StreamWrite and StreamRead add the sticky status and
// the position around them. A memory stream's data runs end to end through its
// first block and the chain of further blocks, which grow with the stream so
// that nothing written is copied again.
#include "core/base/stream.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/base/chunk_array.h"
#include "core/base/memory.h"

static ChunkArray* gStreamTable = nullptr;
static int32_t gStreamFreeHint = 1;

// Above this a body length is checked against what is left before it is allocated.
static constexpr uint32_t kStreamLargeBody = 65535;

static uint8_t* BlockData(StreamBlock* block)
{
    return reinterpret_cast<uint8_t*>(block + 1);
}

// ---- Kind-specific byte steps ----

static StatusCode FileWrite(StreamRecord* s, const uint8_t* data, size_t n)
{
    return StreamStdioWrite(s->file, data, n);
}

static StatusCode FileRead(StreamRecord* s, uint8_t* buffer, size_t n)
{
    return StreamStdioRead(s->file, buffer, n);
}

size_t StreamBlockLength(int64_t size, size_t request)
{
    int64_t divisor = 2;
    for (int64_t x = size / 4096; x != 0; x /= 4)
        divisor *= 2;
    return std::max(static_cast<size_t>(size / divisor), request);
}

// Appends a zero-filled block for a request of so many bytes at link, the
// chain's end.
static StreamBlock* StreamAddBlock(StreamRecord* s, StreamBlock** link, size_t request)
{
    size_t length = StreamBlockLength(s->size, request);
    auto* block = static_cast<StreamBlock*>(MemAlloc(sizeof(StreamBlock) + length, kMemZero));
    if (!block)
        return nullptr;
    block->length = length;
    block->next = nullptr;
    *link = block;
    return block;
}

// The byte at position in the blocks of a memory stream, which hold its data
// end to end, with *room bytes left in its block. A position at the end of a
// block belongs to the next one. Where the chain ends, grow appends a block
// for the n bytes wanted; otherwise the result is null.
static uint8_t* MemoryAt(StreamRecord* s, size_t position, size_t n, bool grow, size_t* room)
{
    // Streams are mostly walked forwards: start from the block of the last
    // access when it lies at or before position, so a pass costs one walk.
    StreamBlock* block = s->cursor && position >= s->cursorStart ? s->cursor : nullptr;
    size_t start = block ? s->cursorStart : 0;
    size_t length = block ? block->length : s->firstLength;
    while (position >= start + length) {
        StreamBlock** link = block ? &block->next : &s->chain;
        StreamBlock* next = *link ? *link : grow ? StreamAddBlock(s, link, position + n - (start + length)) : nullptr;
        if (!next)
            return nullptr;
        start += length;
        block = next;
        length = block->length;
    }
    s->cursor = block;
    s->cursorStart = start;
    *room = start + length - position;
    return (block ? BlockData(block) : s->data) + (position - start);
}

static StatusCode StreamWriteMemory(StreamRecord* s, const uint8_t* data, size_t n)
{
    for (size_t position = static_cast<size_t>(s->position); n > 0;) {
        size_t room = 0;
        uint8_t* at = MemoryAt(s, position, n, true, &room);
        if (!at)
            return kStatusNoMemory;
        size_t take = std::min(n, room);
        std::memcpy(at, data, take);
        data += take;
        position += take;
        n -= take;
    }
    return kStatusOk;
}

static StatusCode StreamReadMemory(StreamRecord* s, uint8_t* buffer, size_t n)
{
    if (static_cast<uint64_t>(s->position) + n > static_cast<uint64_t>(s->size))
        return kStatusEndOfData;
    for (size_t position = static_cast<size_t>(s->position); n > 0;) {
        size_t room = 0;
        const uint8_t* at = MemoryAt(s, position, n, false, &room);
        if (!at)
            return kStatusEndOfData;
        size_t take = std::min(n, room);
        std::memcpy(buffer, at, take);
        buffer += take;
        position += take;
        n -= take;
    }
    return kStatusOk;
}

static StatusCode FixedWrite(StreamRecord* s, const uint8_t* data, size_t n)
{
    if (static_cast<uint64_t>(s->position) + n > s->capacity)
        return kStatusBufferFull;
    if (n)
        std::memcpy(s->data + s->position, data, n);
    return kStatusOk;
}

static StatusCode StreamReadFixed(StreamRecord* s, uint8_t* buffer, size_t n)
{
    if (static_cast<uint64_t>(s->position) + n > static_cast<uint64_t>(s->size))
        return kStatusEndOfData;
    if (n)
        std::memcpy(buffer, s->data + s->position, n);
    return kStatusOk;
}

static StatusCode CounterWrite(StreamRecord*, const uint8_t*, size_t)
{
    return kStatusOk;
}

// A counter holds no data; reporting success would leave the buffer unset.
static StatusCode CounterRead(StreamRecord*, uint8_t*, size_t n)
{
    return n ? kStatusEndOfData : kStatusOk;
}

struct StreamKindOps {
    StreamKind kind;
    StatusCode (*write)(StreamRecord* s, const uint8_t* data, size_t n);
    StatusCode (*read)(StreamRecord* s, uint8_t* buffer, size_t n);
};

static constexpr StreamKindOps kStreamKinds[] = {
    {.kind = kStreamFree, .write = nullptr, .read = nullptr},
    {.kind = kStreamFile, .write = FileWrite, .read = FileRead},
    {.kind = StreamKind{2}, .write = nullptr, .read = nullptr},
    {.kind = kStreamMemory, .write = StreamWriteMemory, .read = StreamReadMemory},
    {.kind = kStreamFixed, .write = FixedWrite, .read = StreamReadFixed},
    {.kind = kStreamCounter, .write = CounterWrite, .read = CounterRead},
};
static_assert(std::size(kStreamKinds) == kStreamCounter + 1);

static constexpr bool KindRowsInOrder()
{
    for (size_t i = 0; i < std::size(kStreamKinds); ++i) {
        if (kStreamKinds[i].kind != i)
            return false;
    }
    return true;
}
static_assert(KindRowsInOrder());

static const StreamKindOps* KindOps(const StreamRecord* s)
{
    return s->kind < std::size(kStreamKinds) ? &kStreamKinds[s->kind] : nullptr;
}

// ---- Table and handles ----

static StreamRecord* StreamSlot(StreamHandle handle)
{
    if (!gStreamTable || handle <= 0 || handle > ChunkArrayLastIndex(gStreamTable))
        return nullptr;
    return static_cast<StreamRecord*>(ChunkArrayAt(gStreamTable, handle));
}

StreamRecord* StreamGetRecord(StreamHandle handle)
{
    StreamRecord* s = StreamSlot(handle);
    return s && s->kind != kStreamFree ? s : nullptr;
}

bool StreamInit()
{
    if (!gStreamTable)
        gStreamTable = ChunkArrayNew(sizeof(StreamRecord), 24, 8, 0);
    gStreamFreeHint = 1;
    return gStreamTable != nullptr;
}

void StreamShutdown()
{
    if (!gStreamTable)
        return;
    for (int32_t h = ChunkArrayLastIndex(gStreamTable); h > 0; --h) {
        if (StreamGetRecord(static_cast<StreamHandle>(h)))
            StreamFreeMemory(static_cast<StreamHandle>(h));
    }
    gStreamTable = ChunkArrayFree(gStreamTable);
}

StreamHandle StreamAllocHandle()
{
    if (!gStreamTable)
        return 0;
    for (int32_t h = gStreamFreeHint; h <= kStreamMaxHandle; ++h) {
        auto* s = static_cast<StreamRecord*>(ChunkArrayAt(gStreamTable, h));
        if (!s)
            return 0;
        if (s->kind == kStreamFree) {
            *s = StreamRecord{};
            gStreamFreeHint = h + 1;
            return static_cast<StreamHandle>(h);
        }
    }
    return 0;
}

void StreamReleaseHandle(StreamHandle handle)
{
    StreamRecord* s = StreamSlot(handle);
    if (!s)
        return;
    *s = StreamRecord{};
    gStreamFreeHint = std::min<int32_t>(gStreamFreeHint, handle);
}

// ---- Opening ----

// A fresh record of the kind under a new handle, or null with *handle 0.
static StreamRecord* StreamOpen(StreamKind kind, bool forReading, StreamHandle* handle)
{
    *handle = StreamAllocHandle();
    StreamRecord* s = StreamSlot(*handle);
    if (!s)
        return nullptr;
    s->kind = kind;
    s->forReading = forReading;
    return s;
}

static StatusCode StreamOpenOnFile(std::FILE* file, bool forReading, StreamHandle* handle)
{
    StreamRecord* s = StreamOpen(kStreamFile, forReading, handle);
    if (!s) {
        StreamStdioClose(file);
        return kStatusNoMemory;
    }
    s->file = file;
    return kStatusOk;
}

StatusCode StreamOpenFileWrite(const char* path, StreamHandle* handle)
{
    *handle = 0;
    StatusCode status = kStatusOk;
    std::FILE* file = StreamStdioOpenWrite(path, &status);
    return file ? StreamOpenOnFile(file, false, handle) : status;
}

StatusCode StreamOpenFileRead(const char* path, StreamHandle* handle)
{
    *handle = 0;
    StatusCode status = kStatusOk;
    std::FILE* file = StreamStdioOpenRead(path, &status);
    if (!file)
        return status;
    int64_t size = 0;
    status = StreamStdioSize(file, &size);
    if (status) {
        StreamStdioClose(file);
        return status;
    }
    status = StreamOpenOnFile(file, true, handle);
    if (!status)
        StreamGetRecord(*handle)->size = size;
    return status;
}

StatusCode StreamOpenMemoryWrite(size_t firstBlockSize, StreamHandle* handle)
{
    size_t length = firstBlockSize ? firstBlockSize : kStreamFirstBlockSize;
    auto* block = static_cast<uint8_t*>(MemAlloc(length, 0));
    StreamRecord* s = block ? StreamOpen(kStreamMemory, false, handle) : nullptr;
    if (!s) {
        *handle = 0;
        MemFree(block);
        return kStatusNoMemory;
    }
    s->data = block;
    s->firstLength = length;
    return kStatusOk;
}

StatusCode StreamOpenMemoryRead(uint8_t* block, size_t length, StreamHandle* handle)
{
    StreamRecord* s = StreamOpen(kStreamMemory, true, handle);
    if (!s)
        return kStatusNoMemory;
    s->data = block;
    s->firstLength = length;
    s->size = static_cast<int64_t>(length);
    return kStatusOk;
}

StatusCode StreamOpenMemoryCopy(const uint8_t* data, size_t length, StreamHandle* handle)
{
    *handle = 0;
    auto* copy = static_cast<uint8_t*>(MemAlloc(length, 0));
    if (!copy)
        return kStatusNoMemory;
    if (length)
        std::memcpy(copy, data, length);
    StatusCode status = StreamOpenMemoryRead(copy, length, handle);
    if (status)
        MemFree(copy);
    return status;
}

StatusCode StreamOpenFixed(uint8_t* buffer, size_t capacity, StreamHandle* handle)
{
    StreamRecord* s = StreamOpen(kStreamFixed, false, handle);
    if (!s)
        return kStatusNoMemory;
    s->data = buffer;
    s->capacity = capacity;
    return kStatusOk;
}

StatusCode StreamOpenCounter(StreamHandle* handle)
{
    return StreamOpen(kStreamCounter, false, handle) ? kStatusOk : kStatusNoMemory;
}

StatusCode StreamCreateTempFile(const char* targetPath, std::span<char> tempPath, StreamHandle* handle)
{
    *handle = 0;
    std::FILE* file = nullptr;
    StatusCode status = MakeTempFileName(targetPath, tempPath, &file);
    if (status)
        return status;
    status = StreamOpenOnFile(file, false, handle);
    if (status)
        StreamStdioRemove(tempPath.data());
    return status;
}

// ---- Closing ----

static void FreeScratch(StreamRecord* s)
{
    MemFree(s->scratch);
    s->scratch = nullptr;
    s->scratchSize = 0;
}

static void FillInfo(const StreamRecord* s, StreamInfo* info)
{
    *info = {.status = s->status, .reserved = 0, .size = s->size, .largestBody = s->largestBody};
}

StatusCode StreamClose(StreamHandle handle, StreamInfo* info)
{
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    FreeScratch(s);
    if (info)
        FillInfo(s, info);
    StatusCode status = s->status;
    if (status == kStatusEndOfData && s->forReading)
        status = kStatusOk;
    if (s->kind == kStreamFile) {
        StatusCode closed = StreamStdioClose(s->file);
        StreamReleaseHandle(handle);
        return status ? status : closed;
    }
    if (!StatusIsFailure(status))
        s->status = kStatusClosedHolding;
    return status;
}

StatusCode StreamGetStatus(StreamHandle handle)
{
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    // A closed stream that is taken up again is being read back.
    if (s->status == kStatusClosedHolding) {
        s->status = kStatusOk;
        s->forReading = true;
    }
    return s->status;
}

StatusCode StreamFreeMemory(StreamHandle handle)
{
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusOk;
    if (s->kind == kStreamFile)
        StreamStdioClose(s->file);
    if (s->kind == kStreamMemory) {
        MemFree(s->data);
        for (StreamBlock* block = s->chain; block;) {
            StreamBlock* next = block->next;
            MemFree(block);
            block = next;
        }
    }
    FreeScratch(s);
    StreamReleaseHandle(handle);
    return kStatusOk;
}

// Moves the position without the sticky check: undoing a failed step.
static void Reposition(StreamRecord* s, int64_t position)
{
    s->position = position;
    if (s->kind == kStreamFile)
        StreamStdioSeek(s->file, position, 0);
}

uint8_t* StreamDetachBuffer(StreamHandle handle, size_t* length)
{
    *length = 0;
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return nullptr;
    if (s->status == kStatusClosedHolding)
        s->status = kStatusOk;
    if (s->status)
        return nullptr;
    size_t size = static_cast<size_t>(s->size);
    if (s->kind == kStreamMemory && size <= s->firstLength) {
        void* block = s->data;
        if (s->firstLength > size && MemRealloc(&block, size, false))
            s->firstLength = size;
        s->data = nullptr;
        StreamFreeMemory(handle);
        *length = size;
        return static_cast<uint8_t*>(block);
    }
    auto* block = static_cast<uint8_t*>(MemAlloc(size, 0));
    if (!block)
        return nullptr;
    int64_t position = s->position;
    Reposition(s, 0);
    if (StreamRead(handle, block, size)) {
        s->status = kStatusOk;
        Reposition(s, position);
        MemFree(block);
        return nullptr;
    }
    if (s->kind == kStreamMemory)
        StreamFreeMemory(handle);
    *length = size;
    return block;
}

StatusCode StreamDeleteFile(const char* path)
{
    return StreamStdioRemove(path);
}

// ---- Bytes ----

StatusCode StreamWrite(StreamHandle handle, const void* data, size_t n)
{
    StreamRecord* s = StreamGetRecord(handle);
    const StreamKindOps* ops = s ? KindOps(s) : nullptr;
    if (!ops || !ops->write)
        return kStatusInternal;
    if (s->status)
        return s->status;
    StatusCode status = ops->write(s, static_cast<const uint8_t*>(data), n);
    if (status) {
        Reposition(s, s->position);
        s->status = status;
        return status;
    }
    s->position += static_cast<int64_t>(n);
    s->size = std::max(s->size, s->position);
    return kStatusOk;
}

StatusCode StreamRead(StreamHandle handle, void* buffer, size_t n)
{
    StreamRecord* s = StreamGetRecord(handle);
    const StreamKindOps* ops = s ? KindOps(s) : nullptr;
    if (!ops || !ops->read)
        return kStatusInternal;
    if (s->status)
        return s->status;
    s->status = ops->read(s, static_cast<uint8_t*>(buffer), n);
    if (!s->status)
        s->position += static_cast<int64_t>(n);
    return s->status;
}

// Makes the scratch buffer hold at least n bytes.
static bool EnsureScratch(StreamRecord* s, size_t n)
{
    if (!s->scratch) {
        s->scratch = static_cast<uint8_t*>(MemAlloc(n, 0));
        s->scratchSize = s->scratch ? n : 0;
        return s->scratch != nullptr;
    }
    if (s->scratchSize >= n)
        return true;
    void* block = s->scratch;
    if (!MemRealloc(&block, n, true))
        return false;
    s->scratch = static_cast<uint8_t*>(block);
    s->scratchSize = n;
    return true;
}

// Fails with 22, the stream moved to its end, when a large length read from the
// stream claims more than is left, so that it cannot force a huge allocation.
static StatusCode CheckRemaining(StreamRecord* s, uint64_t n)
{
    if (n <= kStreamLargeBody || s->size == 0)
        return kStatusOk;
    if (static_cast<uint64_t>(s->position) + n <= static_cast<uint64_t>(s->size))
        return kStatusOk;
    Reposition(s, s->size);
    s->status = kStatusEndOfData;
    return s->status;
}

// Fails the stream with status, which it returns.
static StatusCode Fail(StreamRecord* s, StatusCode status)
{
    s->status = status;
    return status;
}

StatusCode StreamReadBody(StreamHandle handle, uint32_t length, const uint8_t** body)
{
    *body = nullptr;
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    if (length == 0)
        return kStatusOk;
    if (s->status)
        return s->status;
    if (StatusCode status = CheckRemaining(s, length))
        return status;
    if (!EnsureScratch(s, length))
        return Fail(s, kStatusNoMemory);
    StatusCode status = StreamRead(handle, s->scratch, length);
    if (!status)
        *body = s->scratch;
    return status;
}

StatusCode StreamReadAlloc(StreamHandle handle, uint8_t** block, size_t n, uint16_t allocFlags)
{
    *block = nullptr;
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    if (s->status)
        return s->status;
    if (StatusCode status = CheckRemaining(s, n))
        return status;
    auto* bytes = static_cast<uint8_t*>(MemAlloc(n, allocFlags));
    if (!bytes)
        return Fail(s, kStatusNoMemory);
    StatusCode status = StreamRead(handle, bytes, n);
    if (status) {
        MemFree(bytes);
        return status;
    }
    *block = bytes;
    return kStatusOk;
}

StatusCode StreamSeek(StreamHandle handle, int64_t offset, int mode)
{
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    if (s->status)
        return s->status;
    if (mode < 0 || mode > 2)
        return Fail(s, kStatusBadArgument);
    int64_t base = mode == 0 ? 0 : mode == 1 ? s->position : s->size;
    int64_t target = base + offset;
    if (target < 0)
        return Fail(s, kStatusBadArgument);
    if (s->size != 0 && target > s->size)
        return Fail(s, kStatusEndOfData);
    if (s->kind == kStreamFile) {
        if (StatusCode status = StreamStdioSeek(s->file, target, 0))
            return Fail(s, status);
    }
    s->position = target;
    return kStatusOk;
}

StatusCode StreamTell(StreamHandle handle, int64_t* position)
{
    *position = 0;
    const StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    *position = s->position;
    return kStatusOk;
}

StatusCode StreamGetSize(StreamHandle handle, int64_t* size)
{
    *size = 0;
    const StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    if (s->kind == kStreamFile)
        return StreamStdioSize(s->file, size);
    *size = s->size;
    return kStatusOk;
}

// ---- Records ----

StatusCode StreamWriteRecordHeader(StreamHandle handle, uint32_t length, uint32_t* bodyLength, uint32_t id)
{
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    if (s->status)
        return s->status;
    uint64_t stored = length;
    if (s->kind == kStreamFile)
        stored += length & 1;
    if (stored > UINT32_MAX)
        return Fail(s, kStatusBadArgument);
    uint8_t header[kRecordHeaderSize];
    StreamPutU32(header, static_cast<uint32_t>(stored));
    StreamPutU32(header + 4, id);
    if (bodyLength)
        *bodyLength = length;
    return StreamWrite(handle, header, sizeof header);
}

StatusCode StreamWriteRecord(StreamHandle handle, uint32_t length, uint32_t id, const void* body)
{
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    int64_t start = s->position;
    int64_t size = s->size;
    StatusCode status = StreamWriteRecordHeader(handle, length, nullptr, id);
    if (!status && length)
        status = StreamWrite(handle, body, length);
    if (!status && s->kind == kStreamFile && (length & 1)) {
        static constexpr uint8_t kPad = 0;
        status = StreamWrite(handle, &kPad, 1);
    }
    if (status) {
        Reposition(s, start);
        s->size = size;
        return status;
    }
    s->largestBody = std::max(s->largestBody, length);
    return kStatusOk;
}

StatusCode StreamReadRecordHeader(StreamHandle handle, uint32_t* id, uint32_t* length, uint32_t* bodyLength)
{
    uint8_t header[kRecordHeaderSize];
    StatusCode status = StreamRead(handle, header, sizeof header);
    uint32_t stored = status ? 0 : StreamGetU32(header);
    if (id)
        *id = status ? 0 : StreamGetU32(header + 4);
    if (length)
        *length = stored;
    if (bodyLength)
        *bodyLength = stored;
    return status;
}

static void NoteBody(StreamHandle handle, uint32_t length)
{
    StreamRecord* s = StreamGetRecord(handle);
    s->largestBody = std::max(s->largestBody, length);
}

StatusCode StreamReadRecord(StreamHandle handle, uint32_t* id, uint32_t* length, const uint8_t** body)
{
    *body = nullptr;
    uint32_t stored = 0;
    StatusCode status = StreamReadRecordHeader(handle, id, &stored, nullptr);
    if (!status)
        status = StreamReadBody(handle, stored, body);
    if (!status)
        NoteBody(handle, stored);
    if (length)
        *length = stored;
    return status;
}

StatusCode StreamReadRecordInto(StreamHandle handle, uint32_t* id, uint32_t* length, void* buffer,
                                uint32_t capacity)
{
    StreamRecord* s = StreamGetRecord(handle);
    if (!s)
        return kStatusInternal;
    if (s->status)
        return s->status;
    int64_t start = s->position;
    uint32_t recordId = 0;
    uint32_t stored = 0;
    StatusCode status = StreamReadRecordHeader(handle, &recordId, &stored, nullptr);
    if (!status && stored)
        status = StreamRead(handle, buffer, std::min(stored, capacity));
    if (!status && stored > capacity)
        status = StreamSeek(handle, stored - capacity, 1);
    if (status) {
        Reposition(s, start);
        return status;
    }
    if (id)
        *id = recordId;
    if (length)
        *length = stored;
    s->largestBody = std::max(s->largestBody, stored);
    if (stored > capacity)
        return kStatusLong;
    return stored && stored < capacity ? kStatusShort : kStatusOk;
}

// The two header words of the next record; the position is kept.
static StatusCode PeekHeader(StreamHandle handle, uint32_t* id, uint32_t* length)
{
    StreamRecord* s = StreamGetRecord(handle);
    if (!s || s->status)
        return s ? s->status : kStatusInternal;
    int64_t start = s->position;
    StatusCode status = StreamReadRecordHeader(handle, id, length, nullptr);
    Reposition(s, start);
    return status;
}

uint32_t StreamPeekRecordId(StreamHandle handle)
{
    uint32_t id = 0;
    uint32_t length = 0;
    return PeekHeader(handle, &id, &length) ? 0 : id;
}

StatusCode StreamSkipRecords(StreamHandle handle, uint32_t count, bool fromCurrent)
{
    StatusCode status = fromCurrent ? kStatusOk : StreamSeek(handle, 0, 0);
    for (uint32_t i = 0; i < count && !status; ++i) {
        uint32_t length = 0;
        status = StreamReadRecordHeader(handle, nullptr, &length, nullptr);
        if (!status)
            status = StreamSeek(handle, length, 1);
    }
    return status;
}
