// A stored source is never trusted: a field or block that its record cuts
// short is copied into a zero-filled buffer of the full stored size before a
// converter sees it, so converters never read past the record. Destinations
// are the caller's buffers, sized by a size query; one too small is a fault of
// the caller (101), not of the data.
#include "core/base/record_transfer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/base/file_util.h"
#include "core/base/memory.h"
#include "core/base/stream.h"

// Bytes for a short stored field: on the stack when small, else from the heap.
class ZeroFilled {
public:
    // Members are initialised in declaration order, so heap is set before the initialiser of bytes
    // reads it. A size of 256 still uses the local array and 257 goes to the heap; if that
    // allocation fails, Data() returns null, which the caller must check.
    explicit ZeroFilled(size_t size)
        : heap(size > local.size() ? static_cast<uint8_t*>(MemAlloc(size, kMemZero)) : nullptr),
          bytes(size > local.size() ? heap : local.data())
    {
        local.fill(0);
    }
    ~ZeroFilled() { MemFree(heap); }
    // A copy would free the same heap block twice, or keep a bytes pointer into the other object's
    // local array.
    ZeroFilled(const ZeroFilled&) = delete;
    ZeroFilled& operator=(const ZeroFilled&) = delete;
    uint8_t* Data() const { return bytes; }

private:
    std::array<uint8_t, 256> local;
    uint8_t* heap;
    uint8_t* bytes;
};

// Turns a field's offsetOrAddress into a pointer according to the side's addressing. The two
// record kinds add it to base as an offset, kinds 2, 5 and 7 ignore it because base is the field
// itself, and any other kind takes it as a complete address.
uint8_t* TransferFieldAddress(const TransferSide* side, uintptr_t offsetOrAddress)
{
    switch (side->addressing) {
    case kTransferObjectRecord:
    case kTransferSketchRecord:
        return side->base + offsetOrAddress;
    case 2:
    case 5:
    case 7:
        return side->base;
    default:
        return reinterpret_cast<uint8_t*>(offsetOrAddress);
    }
}

// Image and stored sides are runs of bytes described by cursor and length; an object side is
// reached through its addressing instead and has no position to advance.
static bool IsCursorSide(const TransferSide* side)
{
    return side->mode == kTransferImage || side->mode == kTransferStored;
}

// Where a field is on a side: at the cursor, or in the object record.
static uint8_t* SideField(const TransferSide* side, uintptr_t offsetOrAddress)
{
    return IsCursorSide(side) ? side->cursor : TransferFieldAddress(side, offsetOrAddress);
}

static void Advance(TransferSide* side, uint32_t nativeSize, uint32_t storedSize)
{
    if (!IsCursorSide(side))
        return;
    uint32_t step = side->mode == kTransferImage ? nativeSize : storedSize;
    // A stored field that was cut short has fewer bytes left than its full size. With 3 bytes left
    // of an 8-byte field the step is 3, which leaves length at 0 instead of wrapping around.
    step = std::min(step, side->length);
    side->cursor += step;
    side->length -= step;
}

// Swaps an object's field with the image bytes through temp, which must hold nativeSize bytes. The
// image then contains the object's former value, so repeating the exchange from the same position
// restores it. The image has to be the source and the object the destination.
static StatusCode ExchangeField(TransferContext* c, void* temp, uintptr_t offsetOrAddress, uint32_t nativeSize)
{
    TransferSide* image = &c->source;
    if (image->mode != kTransferImage || c->destination.mode != kTransferObject || image->length < nativeSize)
        return kStatusInternal;
    uint8_t* field = TransferFieldAddress(&c->destination, offsetOrAddress);
    std::memcpy(temp, field, nativeSize);
    std::memcpy(field, image->cursor, nativeSize);
    std::memcpy(image->cursor, temp, nativeSize);
    return kStatusOk;
}

static StatusCode ReadStoredField(TransferContext* c, uintptr_t offsetOrAddress, uint32_t storedSize,
                                  TransferConverter convert)
{
    const TransferSide* stored = &c->source;
    uint8_t* to = SideField(&c->destination, offsetOrAddress);
    // Surplus bytes do not stop the conversion; they only raise the result to at least
    // kStatusLong.
    if (stored->length >= storedSize)
        return std::max(convert(to, stored->cursor, true, stored), stored->length > storedSize ? kStatusLong : 0);
    // With 3 bytes present of an 8-byte field, the converter sees those 3 followed by 5 zeros, and
    // the result is at least kStatusShort.
    ZeroFilled padded(storedSize);
    if (!padded.Data())
        return kStatusNoMemory;
    // An empty source may have a null cursor, which memcpy must not be given even for zero bytes.
    if (stored->length)
        std::memcpy(padded.Data(), stored->cursor, stored->length);
    return std::max(convert(to, padded.Data(), true, stored), kStatusShort);
}

// Picks the way to move a field from the pair of modes. Whenever one side is stored, the converter
// does the work; between image and object both sides have the native layout, so a plain copy is
// enough. Equal modes are refused.
static StatusCode MoveField(TransferContext* c, uintptr_t offsetOrAddress, uint32_t nativeSize, uint32_t storedSize,
                            TransferConverter convert)
{
    const TransferSide* src = &c->source;
    const TransferSide* dst = &c->destination;
    if (src->mode == dst->mode)
        return kStatusInternal;
    uint32_t needed = dst->mode == kTransferStored ? storedSize : nativeSize;
    // The room is checked before anything is written, so a destination that is too small stays
    // untouched.
    if (IsCursorSide(dst) && dst->length < needed)
        return kStatusInternal;
    if (src->mode == kTransferStored)
        return convert ? ReadStoredField(c, offsetOrAddress, storedSize, convert) : kStatusInternal;
    if (dst->mode == kTransferStored)
        return convert ? convert(dst->cursor, SideField(src, offsetOrAddress), false, dst) : kStatusInternal;
    // An image has no tolerance for missing bytes: unlike a stored source it is refused, not
    // padded with zeros.
    if (src->mode == kTransferImage && src->length < nativeSize)
        return kStatusInternal;
    std::memcpy(SideField(dst, offsetOrAddress), SideField(src, offsetOrAddress), nativeSize);
    return kStatusOk;
}

// Handles one field for any of the three operations. With advance set, both sides step past the
// field, so a series of calls in field order walks through a whole record; without it, each call
// starts at the same position.
StatusCode TransferField(TransferContext* context, void* temp, uintptr_t offsetOrAddress, uint32_t nativeSize,
                         uint32_t storedSize, TransferConverter convert)
{
    StatusCode status = kStatusOk;
    switch (context->operation) {
    case kTransferSize:
        // The answer replaces destination.length. Before a following move the caller has to set it
        // to the real room in its buffer, because MoveField checks against it.
        context->destination.length = context->destination.mode == kTransferStored ? storedSize : nativeSize;
        return kStatusOk;
    case kTransferExchange:
        status = ExchangeField(context, temp, offsetOrAddress, nativeSize);
        break;
    case kTransferMove:
        status = MoveField(context, offsetOrAddress, nativeSize, storedSize, convert);
        break;
    default:
        return kStatusInternal;
    }
    // After a failure neither side moves, so source and destination stay in step at the field that
    // failed.
    if (context->advance && !StatusIsFailure(status)) {
        Advance(&context->source, nativeSize, storedSize);
        Advance(&context->destination, nativeSize, storedSize);
    }
    return status;
}

// Returns true when the caller has to stop. With minimum 8 and maximum 12, a 6-byte source gives
// kStatusMalformed and true, while 16 bytes only note kStatusLong and give false. A maximum of 0
// means no upper limit, and sources that are not stored are not checked.
bool TransferCheckLength(const TransferContext* context, StatusCode* status, uint32_t minimum, uint32_t maximum)
{
    const TransferSide* source = &context->source;
    // A size query asked before the record is read carries no bytes; the move checks them.
    if (source->mode != kTransferStored || (context->operation == kTransferSize && !source->cursor))
        return false;
    if (source->length < minimum) {
        StatusKeepWorse(status, kStatusMalformed);
        return true;
    }
    if (maximum && source->length > maximum)
        StatusKeepWorse(status, kStatusLong);
    return false;
}

// ---- Chunks ----

void TransferBeginChunk(uint8_t** cursor, uint32_t id, uint32_t firstLength, uint32_t secondLength)
{
    StreamPutU32(*cursor, id);
    // The total counts the header as well. The second part's length is not written;
    // TransferFindChunk derives it from the total and the first length. Only the header is written
    // here, and the cursor is left where the first part begins.
    StreamPutU32(*cursor + 4, firstLength + secondLength + kTransferChunkHeaderSize);
    StreamPutU32(*cursor + 8, firstLength);
    *cursor += kTransferChunkHeaderSize;
}

// The chunk's total length when the header is there, has the id and fits.
static StatusCode ChunkTotal(std::span<const uint8_t> chunk, uint32_t id, uint32_t* total)
{
    *total = 0;
    // The size test comes first so that reading the id and the length stays inside the span.
    if (chunk.size() < kTransferChunkHeaderSize || StreamGetU32(chunk.data()) != id)
        return kStatusMalformed;
    uint32_t length = StreamGetU32(chunk.data() + 4);
    // A length below the header size would make the subtractions in TransferFindChunk wrap. Bytes
    // after the chunk are allowed, so the span may hold more than one chunk.
    if (length < kTransferChunkHeaderSize || length > chunk.size())
        return kStatusMalformed;
    *total = length;
    return kStatusOk;
}

StatusCode TransferFindChunk(std::span<const uint8_t> chunk, uint32_t id, const uint8_t** first,
                             uint32_t* firstLength, const uint8_t** second, uint32_t* secondLength)
{
    uint32_t total = 0;
    StatusCode status = ChunkTotal(chunk, id, &total);
    if (status)
        return status;
    uint32_t firstPart = StreamGetU32(chunk.data() + 8);
    // The first length is compared with the room after the header; adding the header size to it
    // instead could wrap for a huge stored value and pass the test.
    if (firstPart > total - kTransferChunkHeaderSize)
        return kStatusMalformed;
    // Each output pointer may be null when the caller does not need that value. On an error none
    // of them is written.
    if (first)
        *first = chunk.data() + kTransferChunkHeaderSize;
    if (firstLength)
        *firstLength = firstPart;
    if (second)
        *second = chunk.data() + kTransferChunkHeaderSize + firstPart;
    if (secondLength)
        *secondLength = total - kTransferChunkHeaderSize - firstPart;
    return kStatusOk;
}

StatusCode TransferChunkLength(std::span<const uint8_t> chunk, uint32_t id, uint32_t* total)
{
    return ChunkTotal(chunk, id, total);
}

// ---- Parameter blocks ----

// A block on its way: the header in memory numbers and the words' bytes.
struct ParamBlock {
    int32_t row;
    int32_t kind;
    // Points into the source and is not owned. It survives the ListNew in OpenDestination because
    // that runs only for an object destination, when the source cannot be an object with its words
    // in the list pool.
    const uint8_t* words;
    uint32_t available;  // bytes there are to move
    uint32_t declared;   // bytes the source says it holds
};

// Takes the words from the side's parameter list. If nativeBytes is 16 and the list has 3 entries,
// 12 bytes are available and the last 4 stay zero at the destination, with no status raised for
// the difference.
static StatusCode ReadObjectBlock(const TransferSide* side, uint32_t nativeBytes, bool withKind, ParamBlock* block)
{
    uint16_t count = 0;
    const uint32_t* words = side->params ? ListEntriesAndCount(side->params, &count) : nullptr;
    if (!words)
        return kStatusInternal;
    *block = {.row = side->row,
              .kind = withKind ? side->kind : 0,
              .words = reinterpret_cast<const uint8_t*>(words),
              .available = std::min<uint32_t>(nativeBytes, 4u * count),
              .declared = nativeBytes};
    return kStatusOk;
}

static StatusCode ReadImageBlock(const TransferSide* side, uint32_t nativeBytes, bool withKind, ParamBlock* block)
{
    // Besides protecting the header reads, this keeps the subtraction for the available bytes from
    // wrapping.
    if (side->length < kTransferParamHeaderSize)
        return kStatusInternal;
    const uint8_t* header = side->cursor;
    *block = {.row = StreamGetU16(header),
              .kind = withKind ? StreamGetU16(header + 2) : 0,
              .words = header + kTransferParamHeaderSize,
              .available = std::min(nativeBytes, side->length - kTransferParamHeaderSize),
              .declared = nativeBytes};
    return kStatusOk;
}

static StatusCode ReadStoredBlock(const TransferContext* c, uint32_t storedBytes, bool withKind, ParamBlock* block)
{
    const TransferSide* side = &c->source;
    if (side->length < kTransferParamHeaderSize)
        return kStatusMalformed;
    const uint8_t* header = side->cursor;
    bool packed = side->version == 1;
    // Version 1 holds each code in one signed byte, at offsets 0 and 2, so 0xFF reads as -1. Other
    // versions hold two unsigned 16-bit codes, where 0xFFFF stays 65535. Both are then mapped to
    // memory numbers through the code table.
    int32_t code = packed ? static_cast<int8_t>(header[0]) : StreamGetU16(header);
    int32_t kindCode = packed ? static_cast<int8_t>(header[2]) : StreamGetU16(header + 2);
    uint32_t there = side->length - kTransferParamHeaderSize;
    *block = {.row = c->codes->fileConstructionCode(code),
              .kind = withKind ? c->codes->fileKindCode(kindCode) : 0,
              .words = header + kTransferParamHeaderSize,
              .available = std::min(storedBytes, there),
              .declared = storedBytes};
    // A missing header is malformed, but missing words are only short: the block goes on with what
    // is there, and the rest remains zero because OpenDestination clears the space.
    return there < storedBytes ? kStatusShort : kStatusOk;
}

static void WriteStoredHeader(const TransferContext* c, const ParamBlock* block, uint32_t nativeBytes, bool withKind)
{
    uint8_t* header = c->destination.cursor;
    int32_t code = c->codes->constructionFileCode(block->row);
    int32_t kindCode = withKind ? c->codes->kindFileCode(block->kind) : 0;
    if (c->destination.version != 1) {
        StreamPutU16(header, static_cast<uint16_t>(code));
        StreamPutU16(header + 2, static_cast<uint16_t>(kindCode));
        return;
    }
    header[0] = static_cast<uint8_t>(code);
    // The version 1 header has a single byte for the native size, so 300 is written as 255.
    // ReadStoredBlock does not use this byte and takes the size from its caller.
    header[1] = static_cast<uint8_t>(std::min<uint32_t>(nativeBytes, 255));
    header[2] = static_cast<uint8_t>(kindCode);
    header[3] = 0;
}

// Where the words go: a new list for an object, else after the header written
// at the cursor. *capacity is the bytes there are for them, already zeroed.
static StatusCode OpenDestination(TransferContext* c, const ParamBlock* block, uint32_t nativeBytes,
                                  uint32_t storedBytes, bool withKind, uint8_t** words, uint32_t* capacity)
{
    TransferSide* side = &c->destination;
    if (side->mode == kTransferObject) {
        // Rounded up to whole entries: 10 bytes need 3 entries. All 12 bytes are cleared, since
        // ListNew leaves entries uninitialised, while *capacity stays 10.
        uint32_t count = (nativeBytes + 3) / 4;
        ListHandle list = 0;
        if (!ListNew(count, count, &list))
            return kStatusNoMemory;
        *words = reinterpret_cast<uint8_t*>(ListEntries(list));
        *capacity = nativeBytes;
        std::memset(*words, 0, 4 * count);
        // The new list is handed over through the side; a handle already there is overwritten, not
        // freed.
        side->params = list;
        side->row = block->row;
        side->kind = block->kind;
        return kStatusOk;
    }
    *capacity = side->mode == kTransferStored ? storedBytes : nativeBytes;
    // The room is checked before the header is written, so a refused destination keeps its bytes.
    if (side->length < kTransferParamHeaderSize + *capacity)
        return kStatusInternal;
    if (side->mode == kTransferStored) {
        WriteStoredHeader(c, block, nativeBytes, withKind);
    } else {
        // An image keeps the memory numbers as they are, cut to 16 bits; only the stored form goes
        // through the code table.
        StreamPutU16(side->cursor, static_cast<uint16_t>(block->row));
        StreamPutU16(side->cursor + 2, static_cast<uint16_t>(block->kind));
    }
    *words = side->cursor + kTransferParamHeaderSize;
    // Cleared in full because the source may supply fewer bytes than the block holds.
    std::memset(*words, 0, *capacity);
    return kStatusOk;
}

static StatusCode ReadSource(const TransferContext* c, uint32_t nativeBytes, uint32_t storedBytes, bool withKind,
                             ParamBlock* block)
{
    switch (c->source.mode) {
    case kTransferObject:
        return ReadObjectBlock(&c->source, nativeBytes, withKind, block);
    case kTransferImage:
        return ReadImageBlock(&c->source, nativeBytes, withKind, block);
    case kTransferStored:
        return ReadStoredBlock(c, storedBytes, withKind, block);
    }
    return kStatusInternal;
}

// An object needs no header room, since its row and kind live in the side itself; image and stored
// forms carry them in front of the words.
static uint32_t ParamSizeFor(const TransferSide* side, uint32_t nativeBytes, uint32_t storedBytes)
{
    switch (side->mode) {
    case kTransferImage:
        return nativeBytes + kTransferParamHeaderSize;
    case kTransferStored:
        return storedBytes + kTransferParamHeaderSize;
    default:
        return nativeBytes;
    }
}

// Moves a parameter block in three steps: ReadSource brings the header into memory numbers and
// locates the words, OpenDestination writes the header and clears the space, and the words are
// then converted or copied. A size query only sets destination.length and does not look at the
// source.
StatusCode TransferParamBlock(TransferContext* context, uint32_t nativeBytes, uint32_t storedBytes, bool withKind,
                              TransferWordConverter convert)
{
    if (context->operation == kTransferSize) {
        context->destination.length = ParamSizeFor(&context->destination, nativeBytes, storedBytes);
        return kStatusOk;
    }
    bool sourceStored = context->source.mode == kTransferStored;
    bool destinationStored = context->destination.mode == kTransferStored;
    if (context->operation != kTransferMove || context->source.mode == context->destination.mode)
        return kStatusInternal;
    // Reading or writing a stored header calls through codes without a further test, so the table
    // has to be present.
    if ((sourceStored || destinationStored) && !context->codes)
        return kStatusInternal;
    ParamBlock block{};
    StatusCode status = ReadSource(context, nativeBytes, storedBytes, withKind, &block);
    if (StatusIsFailure(status))
        return status;
    uint8_t* words = nullptr;
    uint32_t capacity = 0;
    if (StatusKeepWorse(&status, OpenDestination(context, &block, nativeBytes, storedBytes, withKind, &words,
                                                 &capacity)))
        return status;
    // Limited by both sides. A stored block of 24 bytes going to a native block of 16 moves 16
    // bytes, and the 24 declared against a capacity of 16 adds kStatusLong.
    uint32_t bytes = std::min(block.available, capacity);
    if (block.declared > capacity)
        StatusKeepWorse(&status, kStatusLong);
    // Both cannot be stored, as equal modes were refused above. Exactly one stored side means
    // converting, towards native when it is the source; with none, image and object share the same
    // layout and are copied.
    if (sourceStored != destinationStored)
        convert(words, block.words, bytes, !destinationStored);
    else if (bytes)
        std::memcpy(words, block.words, bytes);
    return status;
}

StatusCode TransferParamSize(const TransferContext* context, uint16_t* bytes)
{
    *bytes = 0;
    const TransferSide* source = &context->source;
    uint32_t size = 0;
    if (source->mode == kTransferObject) {
        uint16_t count = 0;
        // The limit is 16383 entries, or 65532 bytes. One more would make 65536, which becomes 0
        // in the 16-bit result.
        if (!source->params || !ListEntriesAndCount(source->params, &count) || count > 0xFFFF / 4)
            return kStatusInternal;
        size = 4u * count;
    } else {
        if (source->length < kTransferParamHeaderSize || source->length - kTransferParamHeaderSize > 0xFFFF)
            return kStatusMalformed;
        // Everything after the header counts as parameter words, so the source length must end
        // where the block ends.
        size = source->length - kTransferParamHeaderSize;
    }
    *bytes = static_cast<uint16_t>(size);
    return kStatusOk;
}

// Measures the block from the source and uses that one size for both the native and the stored
// form, so the converter must keep the byte count unchanged. Even a size query therefore needs a
// source that is already filled in.
static StatusCode TransferParamSized(TransferContext* context, bool withKind, TransferWordConverter convert)
{
    uint16_t bytes = 0;
    StatusCode status = TransferParamSize(context, &bytes);
    return status ? status : TransferParamBlock(context, bytes, bytes, withKind, convert);
}

StatusCode TransferParamBytes(TransferContext* context)
{
    return TransferParamSized(context, false, TransferCopyBytes);
}

StatusCode TransferParamDoubles(TransferContext* context)
{
    return TransferParamSized(context, true, TransferConvertDoubles);
}

// The direction is ignored because plain bytes are the same in both forms. The test for zero keeps
// memcpy from being called with pointers that may be null.
size_t TransferCopyBytes(void* destination, const void* source, size_t bytes, bool)
{
    if (bytes)
        std::memcpy(destination, source, bytes);
    return bytes;
}

size_t TransferConvertDoubles(void* destination, const void* source, size_t bytes, bool toNative)
{
    // Only whole 8-byte reals are converted: 20 bytes give 2 reals, and the last 4 bytes are not
    // passed on.
    return toNative ? GetReals(destination, source, bytes / 8) : PutReals(destination, source, bytes / 8);
}

// Steps from one entry to the next, where an entry is two leading bytes, a string ended by a zero
// byte, and padding to an even length. Returns null when the terminator is missing or no further
// entry begins before end.
const uint8_t* TransferNextPaddedString(const uint8_t* entry, const uint8_t* end)
{
    if (end - entry < 3)
        return nullptr;
    const void* nul = std::memchr(entry + 2, 0, static_cast<size_t>(end - entry - 2));
    if (!nul)
        return nullptr;
    ptrdiff_t at = static_cast<const uint8_t*>(nul) - entry;
    // With the zero at offset 5 the next entry starts at 6; with the zero at offset 4 a pad byte
    // follows, and the next entry starts at 6 as well.
    ptrdiff_t next = at + ((at & 1) ? 1 : 2);
    return next < end - entry ? entry + next : nullptr;
}

void TransferAdvanceSide(TransferSide* side, uint32_t bytes)
{
    if (side->mode == kTransferObject)
        return;
    side->cursor += bytes;
    side->length -= std::min(bytes, side->length);
}

// Only the side that the converter reads or writes through a cursor needs room.
static bool CursorHolds(const TransferSide& side, uint32_t bytes)
{
    return side.mode == kTransferObject || (side.cursor && side.length >= bytes);
}

// Moves one field through the converter whatever the pair of modes. Unlike TransferField it takes
// the stored size before the native size, refuses a short source instead of padding it, and leaves
// both cursors where they are.
int32_t ObjIoExchange(TransferContext* context, uintptr_t fieldOffset, uint32_t storedSize, uint32_t nativeSize,
                      TransferConverter convert)
{
    TransferSide& source = context->source;
    TransferSide& destination = context->destination;
    auto sideSize = [&](const TransferSide& side) { return side.mode == kTransferStored ? storedSize : nativeSize; };
    if (context->operation == kTransferSize) {
        destination.length = destination.mode == kTransferObject ? nativeSize : storedSize;
        return kStatusOk;
    }
    if (context->operation != kTransferMove)
        return kStatusInternal;
    // Too few source bytes are reported as bad data, while too little room at the destination,
    // tested next, is reported as the caller's fault.
    if (!CursorHolds(source, sideSize(source)))
        return kStatusMalformed;
    if (!CursorHolds(destination, sideSize(destination)))
        return kStatusInternal;
    if (source.mode == kTransferObject)
        return convert(destination.cursor, TransferFieldAddress(&source, fieldOffset), false, &destination);
    if (destination.mode == kTransferObject)
        return convert(destination.base, source.cursor, true, &source);
    return convert(destination.cursor, source.cursor, source.mode == kTransferStored, &source);
}
