/*
 * Converts expressions between an in-memory token array and a compact byte form, and gives access
 * to the class data of the objects that hold them. Reading runs in two stages: a layout-specific
 * finder locates the fields inside the source bytes, then one shared stage checks kind and length,
 * allocates the tokens and fills the outputs. Writing asks the size function first, so both
 * directions agree on how long a stored expression is. The caller picks the older or current
 * layout by a flag, and owns the token array a successful read or create leaves in the record.
 */
#include "core/values/expr_record.h"

#include <cstring>

#include "core/model/kind_table.h"
#include "core/base/file_util.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/model/kinds.h"
#include "core/model/object.h"

// The older header is two 16-bit fields, so tokens start at byte 4. In the current layout the five
// doubles start at byte 8, and 8 + 5 * 8 gives the 48 bytes of the first part.
static constexpr uint32_t kOlderHeaderSize = 4;
static constexpr uint32_t kAnimationOffset = 8;
static constexpr size_t kAnimationReals = 5;

CalcClassData* CalcData(SketchObject* object)
{
    return ObjClassPart<CalcClassData>(object);
}

const CalcClassData* CalcData(const SketchObject* object)
{
    return ObjClassPart<CalcClassData>(object);
}

bool FuncIsFunction(const SketchObject* object)
{
    // The class is tested before the kind, and a null object answers false.
    return object && object->objClass == kCalcClass && KindIsA(object->kind, kKindFunction);
}

bool CalcCreateRecord(CalcRecord* record, int32_t kind)
{
    auto* tokens = static_cast<ExprToken*>(MemAlloc(sizeof(ExprToken), 0));
    if (!tokens)
        return false;
    // Token value 0 is the digit 0, since digit tokens equal their digits.
    tokens[0] = 0;
    *record = {.expr = {.kind = kind, .tokenCount = 1, .tokens = tokens}, .animation = {}, .meas = {}};
    return true;
}

uint32_t ExprStoredSize(uint32_t tokenCount, bool older)
{
    // A stored token takes two bytes. Three tokens in the older layout need 4 + 2 * 3 = 10 bytes.
    const uint32_t header = older ? kOlderHeaderSize : kTransferChunkHeaderSize + kExprFirstPartSize;
    return header + 2 * tokenCount;
}

// The stored doubles in their stored order.
static void AnimationToReals(const ParamAnimation& a, double* reals)
{
    // The key increment comes first in storage but last in the struct, so the fields are listed by
    // hand. AnimationFromReals must use the same indexes.
    const double ordered[kAnimationReals] = {a.keyIncrement, a.low, a.high, a.step, a.secondsPerStep};
    std::memcpy(reals, ordered, sizeof ordered);
}

static ParamAnimation AnimationFromReals(uint16_t flags, const double* r)
{
    return {.flags = flags, .low = r[1], .high = r[2], .step = r[3], .secondsPerStep = r[4], .keyIncrement = r[0]};
}

StatusCode ExprStoredWrite(std::span<uint8_t> destination, const ExprRecord* record,
                           const ParamAnimation* animation, bool older, uint32_t* written)
{
    const uint32_t count = record->tokenCount;
    const uint32_t size = ExprStoredSize(count, older);
    // The count is stored in 16 bits, so a larger one is refused rather than cut off. Both tests
    // come before the first byte is written.
    if (count > 0xFFFF || destination.size() < size)
        return kStatusInternal;
    uint8_t* at = destination.data();
    if (older) {
        StreamPutU16(at, static_cast<uint16_t>(record->kind));
        StreamPutU16(at + 2, static_cast<uint16_t>(count));
        at += kOlderHeaderSize;
    } else {
        TransferBeginChunk(&at, kExprRecordId, kExprFirstPartSize, 2 * count);
        // Clearing the first part also sets bytes 6 and 7, which no later line fills, to zero.
        std::memset(at, 0, kExprFirstPartSize);
        StreamPutU16(at, static_cast<uint16_t>(count));
        StreamPutU16(at + 2, static_cast<uint16_t>(record->kind));
        // The animation is dereferenced for the current layout alone; the older one has no room
        // for it.
        StreamPutU16(at + 4, animation->flags);
        double reals[kAnimationReals];
        AnimationToReals(*animation, reals);
        PutReals(at + kAnimationOffset, reals, kAnimationReals);
        at += kExprFirstPartSize;
    }
    for (uint32_t i = 0; i < count; ++i, at += 2)
        StreamPutU16(at, record->tokens[i]);
    *written = size;
    return kStatusOk;
}

// Where the parts of a stored expression are, checked against the bytes given.
struct StoredParts {
    uint16_t kind;
    uint16_t count;
    // Points into the caller's source bytes, so it is valid no longer than they are.
    const uint8_t* tokens;
    uint32_t tokenBytes;  // bytes there are for the tokens
    ParamAnimation animation;
    uint32_t used;
    StatusCode status;
};

static StatusCode FindOlderParts(std::span<const uint8_t> source, StoredParts* parts)
{
    if (source.size() < kOlderHeaderSize)
        return kStatusMalformed;
    parts->kind = StreamGetU16(source.data());
    parts->count = StreamGetU16(source.data() + 2);
    parts->tokens = source.data() + kOlderHeaderSize;
    // Takes in all bytes after the header, which may be more than the tokens need. The used size
    // comes from the count instead, so trailing data is left to the caller.
    parts->tokenBytes = static_cast<uint32_t>(source.size() - kOlderHeaderSize);
    parts->used = ExprStoredSize(parts->count, true);
    return kStatusOk;
}

static StatusCode FindCurrentParts(std::span<const uint8_t> source, StoredParts* parts)
{
    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    uint32_t firstLength = 0;
    uint32_t secondLength = 0;
    StatusCode status = TransferFindChunk(source, kExprRecordId, &first, &firstLength, &second, &secondLength);
    // Count and kind fill the first four bytes, so a shorter first part cannot be read at all.
    // From 4 to 47 bytes it is accepted and the animation stays zero.
    if (status != kStatusOk || firstLength < 4)
        return kStatusMalformed;
    parts->count = StreamGetU16(first);
    parts->kind = StreamGetU16(first + 2);
    if (firstLength >= kExprFirstPartSize) {
        double reals[kAnimationReals];
        GetReals(reals, first + kAnimationOffset, kAnimationReals);
        parts->animation = AnimationFromReals(StreamGetU16(first + 4), reals);
        if (firstLength > kExprFirstPartSize)
            parts->status = kStatusShort;
    }
    parts->tokens = second;
    parts->tokenBytes = secondLength;
    parts->used = kTransferChunkHeaderSize + firstLength + secondLength;
    return kStatusOk;
}

StatusCode ExprStoredRead(std::span<const uint8_t> source, bool older, ExprRecord* record,
                          ParamAnimation* animation, uint32_t* used)
{
    StoredParts parts = {};
    StatusCode status = older ? FindOlderParts(source, &parts) : FindCurrentParts(source, &parts);
    if (status != kStatusOk)
        return status;
    if (parts.kind > kExprCalculation)
        return kStatusNotRecognised;
    // Both finders leave this comparison to the shared stage. It must precede the copy loop, which
    // trusts the count.
    if (parts.tokenBytes < 2u * parts.count)
        return kStatusMalformed;
    // An empty expression is valid and gives a null token pointer with count 0.
    ExprToken* tokens = nullptr;
    if (parts.count > 0) {
        tokens = static_cast<ExprToken*>(MemAlloc(parts.count * sizeof(ExprToken), 0));
        if (!tokens)
            return kStatusNoMemory;
        for (uint16_t i = 0; i < parts.count; ++i)
            tokens[i] = StreamGetU16(parts.tokens + 2 * i);
    }
    *record = {.kind = parts.kind, .tokenCount = parts.count, .tokens = tokens};
    *animation = parts.animation;
    *used = parts.used;
    return parts.status;
}
