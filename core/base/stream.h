// Streams and records. A stream is a byte sequence behind a 16-bit handle,
// backed by a file, by growable memory, by a fixed caller buffer or by nothing
// (a counter that only measures). Every stored format is a sequence of records:
// an 8-byte little-endian header (u32 body length, u32 id), then the body. On a
// file an odd body is followed by one zero pad byte that the length counts;
// memory keeps exact lengths.
//
// Invariants:
// 1. A stream's status sticks: its first failure is kept and every later read,
//    write or seek returns it without acting, so a run of writes is checked once.
// 2. A failed write leaves the position where the write began, so a failed
//    record leaves no partial header behind.
// 3. Reading to the end (22) is forgiven at close only on read streams (opened
//    for reading, or closed and taken up again by StreamGetStatus); on a write
//    stream it means later writes were refused.
// 4. Closing a memory, fixed or counting stream keeps its content and handle
//    and, unless the stream failed, gives it status 30 until it is detached or
//    freed.
// 5. Nothing reads past a stream's size; a length read from a stream never
//    makes an allocation larger than what is left of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "core/base/file_util.h"
#include "core/base/status.h"

using StreamHandle = int16_t;

enum StreamKind : uint8_t {
    kStreamFree = 0,
    kStreamFile = 1,
    kStreamMemory = 3,
    kStreamFixed = 4,
    kStreamCounter = 5,
};

inline constexpr int32_t kStreamMaxHandle = 32767;
inline constexpr size_t kStreamFirstBlockSize = 2048;
inline constexpr uint32_t kRecordHeaderSize = 8;

// A further block of a memory stream; length data bytes follow the record.
struct StreamBlock {
    size_t length;
    StreamBlock* next;
};

struct StreamRecord {
    StreamKind kind;
    bool forReading;      // opened over existing content
    std::FILE* file;      // file streams
    uint8_t* data;        // memory: first block; fixed: the caller's buffer
    size_t capacity;      // fixed buffer
    uint8_t* scratch;     // record bodies are read into it
    size_t scratchSize;
    int64_t position;     // of the next read or write
    uint32_t largestBody;
    int64_t size;         // file size at opening for reading, else the highest position written
    StatusCode status;    // sticky
    int32_t reserved;
    StreamBlock* chain;   // memory: further blocks
    size_t firstLength;   // memory: length of the first block
    StreamBlock* cursor;  // memory: block of the last access (null: the first block)
    size_t cursorStart;   // memory: stream position where cursor's data begins
};

struct StreamInfo {
    StatusCode status;
    int32_t reserved;
    int64_t size;
    uint32_t largestBody;
};

// Little-endian words of stored forms.
constexpr uint16_t StreamGetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint32_t StreamGetU32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr void StreamPutU16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

constexpr void StreamPutU32(uint8_t* p, uint32_t value)
{
    StreamPutU16(p, static_cast<uint16_t>(value));
    StreamPutU16(p + 2, static_cast<uint16_t>(value >> 16));
}

// Table and handles.
bool StreamInit();
// Frees every stream still open (closing files) and the table.
void StreamShutdown();
// The lowest free handle, its record zeroed; 0 when the table cannot grow.
StreamHandle StreamAllocHandle();
void StreamReleaseHandle(StreamHandle handle);
// The record of an open stream, null for none; its address stays valid while
// the table grows.
StreamRecord* StreamGetRecord(StreamHandle handle);
// The length of the block a memory stream of this size adds for a request of
// so many bytes: size / d but at least the request, d = 2 below 4 KB and
// doubling each time the size grows fourfold.
size_t StreamBlockLength(int64_t size, size_t request);

// Opening: each writes the new handle to *handle (0 on failure); 100 when no
// handle can be had.
StatusCode StreamOpenFileWrite(const char* path, StreamHandle* handle);
// Nothing stays open on failure.
StatusCode StreamOpenFileRead(const char* path, StreamHandle* handle);
// A first block of firstBlockSize bytes, 2048 when 0.
StatusCode StreamOpenMemoryWrite(size_t firstBlockSize, StreamHandle* handle);
// The stream takes over the MemAlloc'd block and frees it with itself; on
// failure the block stays with the caller.
StatusCode StreamOpenMemoryRead(uint8_t* block, size_t length, StreamHandle* handle);
StatusCode StreamOpenMemoryCopy(const uint8_t* data, size_t length, StreamHandle* handle);
// Writes past the capacity fail with 31; reads see what was written.
StatusCode StreamOpenFixed(uint8_t* buffer, size_t capacity, StreamHandle* handle);
// Writes only move the position and size; there is nothing to read (22).
StatusCode StreamOpenCounter(StreamHandle* handle);
// A new temporary file in the target's folder, open for writing; its path goes
// to tempPath. Saving writes there, closes it and then calls
// ReplaceFileKeepingAttributes.
StatusCode StreamCreateTempFile(const char* targetPath, std::span<char> tempPath, StreamHandle* handle);

// Closing. info may be null.
StatusCode StreamClose(StreamHandle handle, StreamInfo* info);
// The sticky status; 30 is cleared and reported as 0, and the stream can then
// be read back.
StatusCode StreamGetStatus(StreamHandle handle);
// Frees whatever the stream holds (a file is closed) and releases the handle.
StatusCode StreamFreeMemory(StreamHandle handle);
// The whole content as one MemAlloc'd block owned by the caller; a memory
// stream is freed by it. Null and *length 0 when the stream has failed or the
// block cannot be made; the stream then stays as it was.
uint8_t* StreamDetachBuffer(StreamHandle handle, size_t* length);
StatusCode StreamDeleteFile(const char* path);

// Bytes.
StatusCode StreamWrite(StreamHandle handle, const void* data, size_t n);
StatusCode StreamRead(StreamHandle handle, void* buffer, size_t n);
// A new block of n bytes owned by the caller; null on failure.
StatusCode StreamReadAlloc(StreamHandle handle, uint8_t** block, size_t n, uint16_t allocFlags);
// mode 0 from the start, 1 from the current position, 2 from the end.
StatusCode StreamSeek(StreamHandle handle, int64_t offset, int mode);
StatusCode StreamTell(StreamHandle handle, int64_t* position);
StatusCode StreamGetSize(StreamHandle handle, int64_t* size);

// Records. id, length and bodyLength out-parameters may be null.
StatusCode StreamWriteRecordHeader(StreamHandle handle, uint32_t length, uint32_t* bodyLength, uint32_t id);
StatusCode StreamWriteRecord(StreamHandle handle, uint32_t length, uint32_t id, const void* body);
StatusCode StreamReadRecordHeader(StreamHandle handle, uint32_t* id, uint32_t* length, uint32_t* bodyLength);
// *body is null for an empty body and valid until the next record is read.
StatusCode StreamReadRecord(StreamHandle handle, uint32_t* id, uint32_t* length, const uint8_t** body);
StatusCode StreamReadBody(StreamHandle handle, uint32_t length, const uint8_t** body);
// 3 when the body is shorter than the buffer, 4 when longer (the rest is
// skipped); the stream then stands after the record. On failure it stands
// where the record began.
StatusCode StreamReadRecordInto(StreamHandle handle, uint32_t* id, uint32_t* length, void* buffer,
                                uint32_t capacity);
// 0 at the end, on any error or when the stream has failed; the position is kept.
uint32_t StreamPeekRecordId(StreamHandle handle);
StatusCode StreamSkipRecords(StreamHandle handle, uint32_t count, bool fromCurrent);
