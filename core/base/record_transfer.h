// Record transfer: one description of a record's fields moves it between three
// forms. Object memory holds the fields where the record keeps them; a native
// image packs the same field bytes one after another (undo snapshots, copies);
// a stored record holds the little-endian bytes of a stream record, each field
// with its own stored size and converter. A reader/writer is a sequence of
// TransferField calls, and the same sequence transfers, measures or exchanges.
//
// Nothing reads past a stored or image side: its length counts the bytes left
// from its cursor, and a stored field that the record cuts short is read as if
// the missing bytes were zero, with notice 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/list.h"
#include "core/base/status.h"

enum TransferOperation : uint8_t {
    kTransferMove = 0,
    kTransferSize = 1,
    kTransferExchange = 2,  // swap the destination object's fields with the source image
};

enum TransferMode : uint8_t {
    kTransferObject = 0,
    kTransferImage = 1,
    kTransferStored = 2,
};

// How an object side finds a field: in an object or sketch record at base +
// offset; for a separately held block (2, 5, 7) the block at base itself; for
// any other kind the offset argument is the field's address.
enum TransferAddressing : int32_t {
    kTransferObjectRecord = 0,
    kTransferSketchRecord = 1,
};

struct TransferSide {
    TransferMode mode;
    uint32_t length;         // image or stored: bytes left from the cursor; size query: the result
    uint8_t* cursor;         // image or stored: the current field
    int32_t addressing;      // object: TransferAddressing or a block kind
    uint8_t* base;           // object: the record's address
    int32_t version;         // stored: format version, 1 the oldest
    int32_t option;          // stored: handed to converters
    // Object side of a parameter block: the object's construction row, its
    // first parent's kind and its block. A receiving object gets the new block
    // here, with the row and kind that came with it.
    int32_t row;
    int32_t kind;
    ListHandle params;
};

// Construction rows and kinds to the codes of stored records and back, as the
// object tables give them.
struct TransferCodeMaps {
    int32_t (*constructionFileCode)(int32_t row);
    int32_t (*fileConstructionCode)(int32_t code);
    int32_t (*kindFileCode)(int32_t kind);
    int32_t (*fileKindCode)(int32_t code);
};

struct TransferContext {
    TransferOperation operation;
    bool advance;  // each field moves the cursors on
    TransferSide source;
    TransferSide destination;
    const TransferCodeMaps* codes;  // needed when a parameter block meets a stored side
};

// Reads (fromStored) or writes the stored form of a field; the stored side
// gives the bytes there are and the format version. Reads at most the stored
// size from source, writes at most the stored size to destination.
using TransferConverter = StatusCode (*)(void* destination, const void* source, bool fromStored,
                                         const TransferSide* stored);
// Moves the words of a parameter block; returns the bytes written.
using TransferWordConverter = size_t (*)(void* destination, const void* source, size_t bytes, bool toNative);

inline constexpr uint32_t kTransferChunkHeaderSize = 12;
inline constexpr uint32_t kTransferParamHeaderSize = 4;

// A stored length padded up to a multiple of unit (records and chunks pad to 4).
inline constexpr uint32_t TransferPadded(size_t length, uint32_t unit = 4)
{
    return static_cast<uint32_t>((length + unit - 1) / unit * unit);
}

uint8_t* TransferFieldAddress(const TransferSide* side, uintptr_t offsetOrAddress);
// temp must hold nativeSize bytes; only the exchange uses it. A destination
// too small for the field gives 101 and nothing is written.
StatusCode TransferField(TransferContext* context, void* temp, uintptr_t offsetOrAddress, uint32_t nativeSize,
                         uint32_t storedSize, TransferConverter convert);
// True (stop) when a stored source is shorter than minimum, 35 folded in;
// notice 4 folded in when a non-zero maximum is exceeded. A size query whose
// stored side has no bytes yet is not checked.
bool TransferCheckLength(const TransferContext* context, StatusCode* status, uint32_t minimum, uint32_t maximum);

// Sub-records of a stored record: u32 id, u32 total length with this header,
// u32 length of the first part, the first part, the second part.
void TransferBeginChunk(uint8_t** cursor, uint32_t id, uint32_t firstLength, uint32_t secondLength);
// 35 unless the chunk has the id and its lengths fit in each other and in the
// bytes given; out-parameters may be null.
StatusCode TransferFindChunk(std::span<const uint8_t> chunk, uint32_t id, const uint8_t** first,
                             uint32_t* firstLength, const uint8_t** second, uint32_t* secondLength);
StatusCode TransferChunkLength(std::span<const uint8_t> chunk, uint32_t id, uint32_t* total);

// Moves an image or stored side's cursor on by bytes (at most what is left);
// an object side stays where it is.
void TransferAdvanceSide(TransferSide* side, uint32_t bytes);

// Parameter blocks: a 4-byte header (construction code, kind code; packed
// differently in version 1) and the block's words. The cursors do not move.
StatusCode TransferParamBlock(TransferContext* context, uint32_t nativeBytes, uint32_t storedBytes, bool withKind,
                              TransferWordConverter convert);
// The byte count of the source's words; 35 for a stored or image block that
// has no room for its header or too many bytes, 101 for an object without one.
StatusCode TransferParamSize(const TransferContext* context, uint16_t* bytes);
StatusCode TransferParamBytes(TransferContext* context);
StatusCode TransferParamDoubles(TransferContext* context);
size_t TransferCopyBytes(void* destination, const void* source, size_t bytes, bool toNative);
size_t TransferConvertDoubles(void* destination, const void* source, size_t bytes, bool toNative);

// Steps through packed strings (u16 length, characters, NUL, padded to even)
// as PutPString writes them; null when the entry's NUL is missing before end
// or the next entry would begin at or after end.
const uint8_t* TransferNextPaddedString(const uint8_t* entry, const uint8_t* end);

// Moves an extension record's field for the class slot-15 methods: from object
// memory at the field, into object memory at its base (from the stored form),
// otherwise cursor to cursor. Sizes answer a size query; an exchange is not
// supported. 35 when the source cursor holds too little, 101 for the destination.
int32_t ObjIoExchange(TransferContext* context, uintptr_t fieldOffset, uint32_t storedSize, uint32_t nativeSize,
                      TransferConverter convert);
