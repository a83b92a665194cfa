// Stand-ins for the per-class block readers of previous-generation documents:
// points read their position block, every other class the generic skip.
#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/data/classes.h"
#include "core/files/old_document.h"
#include "core/files/old_document_read.h"

inline constexpr uint32_t kPointBlockSize = 12;

// Moves forward by count bytes, but only within the stream: with 10 bytes left, 10 lands on the
// end, while 11 or a negative count is malformed and moves nothing.
static StatusCode SkipBytes(StreamHandle stream, int64_t count)
{
    int64_t size = 0;
    int64_t at = 0;
    StreamGetSize(stream, &size);
    StreamTell(stream, &at);
    if (count < 0 || count > size - at)
        return kStatusMalformed;
    return StreamSeek(stream, count, 1);
}

// Passes over a block that has no reader here. A successful skip still answers
// kStatusNotRecognised, so the caller can tell a passed-over object from a damaged one.
static StatusCode GenericSkip(OldDocReader* reader, const OldDocObject& object)
{
    const uint32_t length = StreamGetU32(object.record + kOldRecExtraLength);
    const int64_t parentBytes = 2 * int64_t{object.parentCount};
    if (length > kOldRecordSize) {
        // The length covers the fixed record and two bytes per parent, which are taken off:
        // kOldRecordSize + 20 with 3 parents skips 14 bytes. A negative result is refused by
        // SkipBytes.
        const StatusCode status = SkipBytes(reader->stream, int64_t{length} - int64_t{kOldRecordSize} - parentBytes);
        return status != kStatusOk ? status : kStatusNotRecognised;
    }
    // Zero means that a four-byte head gives the size instead; 1 up to kOldRecordSize fits neither
    // form.
    if (length != 0)
        return kStatusMalformed;
    uint8_t head[4];
    if (StatusCode status = StreamRead(reader->stream, head, sizeof head); status != kStatusOk)
        return kStatusMalformed;
    OldDocSwapRecord(reinterpret_cast<const uint8_t*>("\x02\x02\x00\x00"), head);
    if (StreamGetU16(head + 2) != 0)
        return kStatusMalformed;
    StatusCode status = SkipBytes(reader->stream, StreamGetU16(head) + parentBytes);
    return status != kStatusOk ? status : kStatusNotRecognised;
}

// Reads the whole block whatever the row, so the stream ends up behind it even when no position is
// taken.
static StatusCode ReadPointBlock(OldDocReader* reader, const OldDocObject& object, OldDocBlock* out)
{
    uint8_t block[kPointBlockSize];
    if (StatusCode status = StreamRead(reader->stream, block, sizeof block); status != kStatusOk)
        return kStatusMalformed;
    OldDocSwapRecord(reinterpret_cast<const uint8_t*>("\x02\x04\x01\x04\x00\x00"), block);
    const int32_t row = object.header.row;
    if (row == 0 || row == 15 || row == 56) {
        out->hasPosition = true;
        // The coordinates are signed: 0xFFFFFFFF has to become -1, not 4294967295.
        out->position = {static_cast<double>(static_cast<int32_t>(StreamGetU32(block))),
                         static_cast<double>(static_cast<int32_t>(StreamGetU32(block + 4)))};
    }
    // Clears the two low bits, leaving a multiple of 4 from 0 to 28: 23 becomes 20, and 28 stays
    // 28.
    out->colorIndex &= 0x1C;
    return kStatusOk;
}

StatusCode OldDocReadClassData(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    if (object->header.objClass == kClassPoint)
        return ReadPointBlock(reader, *object, out);
    return GenericSkip(reader, *object);
}

void OldDocFreeBlock(OldDocBlock* block)
{
    MemFree(block->extra);
    MemFree(block->label);
    ListFree(&block->parents);
    ListFree(&block->params);
    // The pointers are cleared so that the block keeps no address of freed memory.
    block->extra = nullptr;
    block->label = nullptr;
}

StatusCode OldDocPathPointParams(OldDocReader*, const OldDocObject&, ListHandle, const OldDocBlock&, ListHandle* params)
{
    *params = 0;
    return kStatusOk;
}

StatusCode OldDocUnitPointParams(OldDocReader*, ListHandle* params)
{
    *params = 0;
    return kStatusOk;
}

StatusCode OldDocTwoRealParams(const OldDocObject&, ListHandle* params)
{
    *params = 0;
    return kStatusOk;
}

StatusCode OldDocConvertTransformParams(OldDocReader*, const OldDocObject&, ListHandle* params)
{
    *params = 0;
    return kStatusOk;
}

void OldDocApplyObjectStyle(const OldDocReader&, const uint8_t*, SketchObject*) {}

void OldDocCentreLabel(SketchObject*) {}

bool OldDocOnVerticalAxis(const OldDocReader&, const SketchObject*)
{
    return false;
}
