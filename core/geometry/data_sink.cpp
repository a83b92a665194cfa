// Byte sinks throw the status of any failed call on their target; the limiting sink
// counts down its limit and drains what is left of it when it goes. Blocks go
// through MemAlloc like every other core allocation.
#include "core/geometry/data_sink.h"

#include <cstring>
#include <new>

#include "core/base/memory.h"

// Moves bytes between memory and a stream, file or wrapped sink, and manages the heap blocks that
// hold them. Byte sinks keep a running count of what is left to read, worked out again from the
// target's length and position after a seek. The limiting sink passes reads on while its allowance
// lasts. Failures travel as exceptions, so the counts change after the underlying call has
// succeeded.
static void ThrowIfFailed(StatusCode status)
{
    if (status)
        throw VrkErrTag{status};
}

// ---- Byte sinks ----

template <typename Target, const SinkTargetCalls<Target>* Calls>
mrq_TByteSink<Target, Calls>::mrq_TByteSink(Target sinkTarget) : target(sinkTarget)
{
    Recount();
}

template <typename Target, const SinkTargetCalls<Target>* Calls>
void mrq_TByteSink<Target, Calls>::Recount()
{
    // With a length of 100 and a position of 40, 60 bytes are left. Either call can throw, so
    // constructing a sink can fail here too.
    readLeft = GetLength() - GetPosition();
    writeLeft = kSinkUnlimited;
}

template <typename Target, const SinkTargetCalls<Target>* Calls>
int64_t mrq_TByteSink<Target, Calls>::GetLength()
{
    int64_t size = 0;
    ThrowIfFailed(Calls->size(target, &size));
    return size;
}

template <typename Target, const SinkTargetCalls<Target>* Calls>
int64_t mrq_TByteSink<Target, Calls>::GetPosition()
{
    int64_t position = 0;
    ThrowIfFailed(Calls->tell(target, &position));
    return position;
}

template <typename Target, const SinkTargetCalls<Target>* Calls>
void mrq_TByteSink<Target, Calls>::SetPosition(int64_t position)
{
    ThrowIfFailed(Calls->seek(target, position, 0));
    Recount();
}

template <typename Target, const SinkTargetCalls<Target>* Calls>
size_t mrq_TByteSink<Target, Calls>::Read(void* buffer, size_t count)
{
    ThrowIfFailed(Calls->read(target, buffer, count));
    readLeft -= static_cast<int64_t>(count);
    return count;
}

template <typename Target, const SinkTargetCalls<Target>* Calls>
size_t mrq_TByteSink<Target, Calls>::Write(const void* buffer, size_t count)
{
    ThrowIfFailed(Calls->write(target, buffer, count));
    if (writeLeft != kSinkUnlimited)
        writeLeft -= static_cast<int64_t>(count);
    return count;
}

// The member bodies live in this source file, so a target type needs its instantiation here to
// link.
template class mrq_TByteSink<StreamHandle, &kStreamSinkCalls>;
template class mrq_TByteSink<std::FILE*, &kStdioSinkCalls>;

// ---- Limiting sink ----

mrq_CLimitingReadSink::~mrq_CLimitingReadSink()
{
    // In chunks rather than single bytes; the inner sink sees the same reads.
    uint8_t scrap[512];
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        while (remaining > 0 && inner.CanRead()) {
            // With 1300 bytes left and enough in the inner sink, the chunks are 512, 512 and 276.
            int64_t chunk = std::min({remaining, inner.ReadAvailable(), static_cast<int64_t>(sizeof scrap)});
            remaining -= static_cast<int64_t>(inner.Read(scrap, static_cast<size_t>(chunk)));
        }
    } catch (...) {
        // A failing inner sink has nothing more to give.
    }
}

size_t mrq_CLimitingReadSink::Read(void* buffer, size_t count)
{
    // A negative limit counts as 0, since the cast to size_t would make it huge. With 10 bytes
    // left and 16 asked for, 10 reach the buffer and are counted before the throw.
    size_t allowed = std::min(static_cast<size_t>(std::max<int64_t>(remaining, 0)), count);
    size_t done = allowed ? inner.Read(buffer, allowed) : 0;
    remaining -= static_cast<int64_t>(done);
    if (done < count)
        throw std::underflow_error("mrq_CLimitingReadSink - underflow");
    return done;
}

size_t mrq_CLimitingReadSink::Write(const void*, size_t)
{
    throw std::overflow_error("mrq_CLimitingReadSink - overflow");
}

// ---- Typed reader ----

void mrq_CDataReader::Skip(size_t n)
{
    uint8_t scrap[512];
    while (n) {
        size_t chunk = std::min(n, sizeof scrap);
        ReadBytes(scrap, chunk);
        n -= chunk;
    }
}

// ---- Owned blocks ----

void OwnedBlockFree(OwnedBlock* block)
{
    MemFree(block->bytes);
    *block = {};
}

void mrq_CGlobalBlock::Allocate(size_t n)
{
    // The old block goes first, so a failed allocation leaves this object empty, not with its
    // former content.
    Free();
    if (n == 0)
        return;
    auto* bytes = static_cast<uint8_t*>(MemAlloc(n, 0));
    if (!bytes)
        throw std::bad_alloc();
    block = {bytes, n};
}

void mrq_CGlobalBlock::CopyFrom(const mrq_CGlobalBlock& other)
{
    Allocate(other.Size());
    if (other.Size())
        std::memcpy(block.bytes, other.Bytes(), other.Size());
}

mrq_CGlobalBlock& mrq_CGlobalBlock::operator=(const mrq_CGlobalBlock& other)
{
    // Self-assignment would free the source bytes before they are copied.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void mrq_CGlobalBlock::Resize(size_t n)
{
    if (!block.bytes) {
        Allocate(n);
        return;
    }
    if (n == 0) {
        Free();
        return;
    }
    void* bytes = block.bytes;
    if (!MemRealloc(&bytes, n, true))
        throw std::bad_alloc();
    block = {static_cast<uint8_t*>(bytes), n};
}

// The bytes must come from MemAlloc, because Free later hands them to MemFree.
void mrq_CGlobalBlock::Attach(OwnedBlock other)
{
    Free();
    block = other;
}

OwnedBlock mrq_CGlobalBlock::Release()
{
    OwnedBlock given = block;
    // Emptied so that the destructor does not free what the caller now owns.
    block = {};
    return given;
}
