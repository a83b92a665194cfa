// Data sinks: the small class family through which pictures move between
// memory and the core's streams. A sink moves bytes and knows how many may
// still be read or written; a filter sink wraps another; the typed reader and
// writer move values of one to eight bytes, reversing the bytes of each value
// when swapping is on (on this little-endian machine, swapping means big-endian
// data).
//
// Failures are exceptions: a failed stream call throws its status code as a
// VrkErrTag, memory throws std::bad_alloc, a platform call mrq_XPlatformError,
// and the limiting sink std::underflow_error and std::overflow_error. Only the
// picture layer uses the family, and it catches every exception at its entry
// points, so none reaches the rest of the core.
//
// A sink's Read and Write move exactly the count asked for or throw.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <type_traits>

#include "core/base/file_util.h"
#include "core/base/status.h"
#include "core/base/stream.h"

static_assert(std::endian::native == std::endian::little, "swapping assumes a little-endian machine");

// A failed stream call's status, thrown as is.
enum VrkErrTag : StatusCode {};

// A write count that never runs down.
inline constexpr int64_t kSinkUnlimited = 2147483647;

class mrq_CSink {
public:
    mrq_CSink() = default;
    mrq_CSink(const mrq_CSink&) = delete;
    mrq_CSink& operator=(const mrq_CSink&) = delete;
    virtual ~mrq_CSink() = default;

    virtual bool CanRead() { return ReadAvailable() > 0; }
    virtual bool CanWrite() { return WriteAvailable() > 0; }
    virtual int64_t ReadAvailable() { return 0; }
    virtual int64_t WriteAvailable() { return 0; }
    virtual int64_t GetLength() { return 0; }
    virtual void SetLength(int64_t) {}
    virtual int64_t GetPosition() { return 0; }
    virtual void SetPosition(int64_t) {}
    virtual void Rewind() { Flush(); }
    virtual void Flush() {}
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
};

// What a byte sink calls on its target: a core stream or a C library file.
template <typename Target>
struct SinkTargetCalls {
    StatusCode (*size)(Target, int64_t*);
    StatusCode (*tell)(Target, int64_t*);
    StatusCode (*seek)(Target, int64_t, int);
    StatusCode (*read)(Target, void*, size_t);
    StatusCode (*write)(Target, const void*, size_t);
};

inline constexpr SinkTargetCalls<StreamHandle> kStreamSinkCalls{
    .size = StreamGetSize, .tell = StreamTell, .seek = StreamSeek, .read = StreamRead, .write = StreamWrite};
inline constexpr SinkTargetCalls<std::FILE*> kStdioSinkCalls{.size = StreamStdioSize,
                                                             .tell = StreamStdioTell,
                                                             .seek = StreamStdioSeek,
                                                             .read = StreamStdioRead,
                                                             .write = StreamStdioWrite};

// Bytes of a target. The read count starts at what is left after the
// position and runs down with reads; the write count is unlimited.
template <typename Target, const SinkTargetCalls<Target>* Calls>
class mrq_TByteSink final : public mrq_CSink {
public:
    explicit mrq_TByteSink(Target sinkTarget);

    int64_t ReadAvailable() override { return readLeft; }
    int64_t WriteAvailable() override { return writeLeft; }
    int64_t GetLength() override;
    int64_t GetPosition() override;
    void SetPosition(int64_t position) override;
    void Rewind() override { SetPosition(0); }
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;

private:
    void Recount();

    Target target;
    int64_t readLeft = 0;
    int64_t writeLeft = kSinkUnlimited;
};

using mrq_CStreamSink = mrq_TByteSink<StreamHandle, &kStreamSinkCalls>;
using mrq_CStdioSink = mrq_TByteSink<std::FILE*, &kStdioSinkCalls>;

// A sink over another; lengths and positions are the inner sink's.
class mrq_CFilterSink : public mrq_CSink {
public:
    explicit mrq_CFilterSink(mrq_CSink& innerSink) : inner(innerSink) {}

    int64_t ReadAvailable() override { return inner.ReadAvailable(); }
    int64_t WriteAvailable() override { return inner.WriteAvailable(); }
    int64_t GetLength() override { return inner.GetLength(); }
    void SetLength(int64_t length) override { inner.SetLength(length); }
    int64_t GetPosition() override { return inner.GetPosition(); }
    void SetPosition(int64_t position) override { inner.SetPosition(position); }

protected:
    mrq_CSink& inner;
};

// Reads at most limit bytes of the inner sink, such as one record's body; on
// destruction it reads whatever of its limit is left, so the inner sink ends
// up after the limited bytes.
class mrq_CLimitingReadSink final : public mrq_CFilterSink {
public:
    mrq_CLimitingReadSink(mrq_CSink& innerSink, int64_t limit) : mrq_CFilterSink(innerSink), remaining(limit) {}
    ~mrq_CLimitingReadSink() override;

    int64_t ReadAvailable() override { return std::min(remaining, inner.ReadAvailable()); }
    int64_t WriteAvailable() override { return 0; }
    int64_t GetLength() override { return remaining; }
    void SetLength(int64_t) override {}
    void SetPosition(int64_t) override {}
    // Reads what the limit allows, then throws std::underflow_error when that
    // was less than count.
    size_t Read(void* buffer, size_t count) override;
    // Always throws std::overflow_error.
    size_t Write(const void* buffer, size_t count) override;

private:
    int64_t remaining;
};

// What the typed reader and writer move: integers, characters, booleans and reals.
template <typename T>
concept SinkValue = std::is_arithmetic_v<T>;

template <SinkValue T>
constexpr T SinkSwapBytes(T value)
{
    auto bytes = std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
    std::reverse(bytes.begin(), bytes.end());
    return std::bit_cast<T>(bytes);
}

class mrq_CDataIO {
public:
    mrq_CDataIO(mrq_CSink& ioSink, bool swapping) : sink(&ioSink), swap(swapping) {}
    bool IsSwapping() const { return swap; }

protected:
    template <SinkValue T>
    T Swapped(T value) const
    {
        return swap && sizeof(T) > 1 ? SinkSwapBytes(value) : value;
    }

    mrq_CSink* sink;
    bool swap;
};

class mrq_CDataReader : public mrq_CDataIO {
public:
    using mrq_CDataIO::mrq_CDataIO;

    template <SinkValue T>
    T Read()
    {
        if constexpr (std::is_same_v<T, bool>) {
            return Read<uint8_t>() != 0;
        } else {
            T value;
            ReadBytes(&value, sizeof value);
            return Swapped(value);
        }
    }

    // The whole array is read, then each element swapped.
    template <SinkValue T>
        requires(!std::is_same_v<T, bool>)
    void ReadArray(std::span<T> values)
    {
        ReadBytes(values.data(), values.size_bytes());
        for (T& value : values)
            value = Swapped(value);
    }

    void ReadBytes(void* buffer, size_t n) { sink->Read(buffer, n); }
    // Reads and drops n bytes.
    void Skip(size_t n);
};

class mrq_CDataWriter : public mrq_CDataIO {
public:
    using mrq_CDataIO::mrq_CDataIO;

    template <SinkValue T>
    void Write(T value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            Write<uint8_t>(value ? 1 : 0);
        } else {
            T stored = Swapped(value);
            WriteBytes(&stored, sizeof stored);
        }
    }

    // Element by element when swapping, else in one write.
    template <SinkValue T>
        requires(!std::is_same_v<T, bool>)
    void WriteArray(std::span<const T> values)
    {
        if (!swap || sizeof(T) == 1) {
            WriteBytes(values.data(), values.size_bytes());
            return;
        }
        for (T value : values)
            Write(value);
    }

    void WriteBytes(const void* buffer, size_t n) { sink->Write(buffer, n); }
};

// A platform failure with the platform's error code and no text.
class mrq_XPlatformError : public std::runtime_error {
public:
    explicit mrq_XPlatformError(uint32_t errorCode) : std::runtime_error(""), code(errorCode) {}
    uint32_t Code() const { return code; }

private:
    uint32_t code;
};

// The platform's code for "not enough memory".
inline constexpr uint32_t kPlatErrorNoMemory = 8;

// A block from MemAlloc with its byte count: the plain form of a global-memory
// block, which knows its own size. Empty when bytes is null.
struct OwnedBlock {
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

void OwnedBlockFree(OwnedBlock* block);

inline std::span<const uint8_t> OwnedBlockBytes(const OwnedBlock& block)
{
    return {block.bytes, block.size};
}

// Owns one OwnedBlock. Allocation, copying and resizing throw std::bad_alloc
// when memory runs out.
class mrq_CGlobalBlock {
public:
    mrq_CGlobalBlock() = default;
    mrq_CGlobalBlock(const mrq_CGlobalBlock& other) { CopyFrom(other); }
    // Frees its own block first, then copies the other's.
    mrq_CGlobalBlock& operator=(const mrq_CGlobalBlock& other);
    ~mrq_CGlobalBlock() { Free(); }

    // A new block of n bytes (not cleared) in place of the old one; 0 leaves it empty.
    void Allocate(size_t n);
    void Free() { OwnedBlockFree(&block); }
    size_t Size() const { return block.size; }
    uint8_t* Bytes() const { return block.bytes; }
    // Keeps the content up to the smaller size; an empty block allocates.
    void Resize(size_t n);
    // Takes over a block, freeing its own.
    void Attach(OwnedBlock other);
    // Gives the block up without freeing it.
    OwnedBlock Release();

private:
    void CopyFrom(const mrq_CGlobalBlock& other);

    OwnedBlock block;
};
