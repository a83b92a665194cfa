// The class extension record of calculations, functions, derivatives and
// parameters: the measurement part's record (text chunk and value-format
// block, padded to 4), then the expression's sub-record 2311. Writing takes
// the object's infix tokens and animation settings; reading fills a
// CalcRecord, which the creation hook takes over and compiles against the
// object's parents. On a failed read the record keeps only what the creation
// hook frees when it is called without an object.
#include <cstdint>

#include "core/base/record_transfer.h"
#include "core/model/object.h"
#include "core/values/calc_objects.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

// Documents of format level 1 store the expression without a chunk header.
static bool OlderLayout(const TransferSide& side)
{
    return side.mode == kTransferStored && side.version == 1;
}

static ExprRecord ObjectExpr(const SketchObject* object)
{
    const CalcClassData* data = CalcData(object);
    return {.kind = data->kind, .tokenCount = data->infixCount, .tokens = data->infix};
}

static StatusCode SizeOfRecord(TransferContext* context)
{
    TransferSide& to = context->destination;
    if (to.mode == kTransferObject) {
        to.length = sizeof(CalcRecord);
        return kStatusOk;
    }
    if (context->source.mode != kTransferObject)
        return kStatusInternal;
    const StatusCode status = MeasValueBlockIO(context);
    if (StatusIsFailure(status))
        return status;
    const auto* object = reinterpret_cast<const SketchObject*>(context->source.base);
    to.length += ExprStoredSize(CalcData(object)->infixCount, OlderLayout(to));
    return status;
}

static StatusCode WriteFromObject(TransferContext* context)
{
    StatusCode status = MeasValueBlockIO(context);
    if (StatusIsFailure(status))
        return status;
    const auto* object = reinterpret_cast<const SketchObject*>(context->source.base);
    const ExprRecord expr = ObjectExpr(object);
    TransferSide& to = context->destination;
    uint32_t written = 0;
    const StatusCode wrote = ExprStoredWrite({to.cursor, to.cursor ? to.length : 0}, &expr,
                                             &CalcData(object)->animation, OlderLayout(to), &written);
    if (wrote != kStatusOk)
        return wrote;
    TransferAdvanceSide(&to, written);
    return status;
}

static StatusCode ReadIntoRecord(TransferContext* context)
{
    auto* record = reinterpret_cast<CalcRecord*>(context->destination.base);
    if (!record)
        return kStatusInternal;
    context->destination.base = reinterpret_cast<uint8_t*>(&record->meas);
    StatusCode status = MeasValueBlockIO(context);
    context->destination.base = reinterpret_cast<uint8_t*>(record);
    if (StatusIsFailure(status))
        return status;
    TransferSide& from = context->source;
    uint32_t used = 0;
    const StatusCode read = ExprStoredRead({from.cursor, from.cursor ? from.length : 0}, OlderLayout(from),
                                           &record->expr, &record->animation, &used);
    if (StatusKeepWorse(&status, read) || status == kStatusNotRecognised)
        return status;
    if (from.length > used)
        StatusKeepWorse(&status, kStatusLong);
    TransferAdvanceSide(&from, used);
    return status;
}

int32_t CalcRecordIO(TransferContext* context)
{
    if (context->operation == kTransferSize)
        return SizeOfRecord(context);
    if (context->operation != kTransferMove)
        return kStatusInternal;
    // The measurement part moves the cursors on; they are put back unless asked.
    TransferContext moved = *context;
    moved.advance = true;
    StatusCode status = kStatusInternal;
    if (moved.source.mode == kTransferObject && moved.destination.mode != kTransferObject)
        status = WriteFromObject(&moved);
    else if (moved.source.mode != kTransferObject && moved.destination.mode == kTransferObject)
        status = ReadIntoRecord(&moved);
    if (!StatusIsFailure(status) && context->advance) {
        context->source = moved.source;
        context->destination = moved.destination;
    }
    return status;
}
