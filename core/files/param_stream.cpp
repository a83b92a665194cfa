// A fixed transformation's block is a run of parts in flag order: angle, plain
// value, distance, second distance. In memory each part is the transform
// module's item (FixedAngleItem, a double, FixedDistanceItem) in host order; a
// native image is the block's words behind a header {u16 row, u16 0}. Every
// transfer goes through one native copy of the block: the source is read into
// it, the destination written from it, and only the stored side converts.
//
// The stored side is never trusted: a block cut short is read as if the
// missing bytes were zero (notice 3), a longer one is read in its first part
// (notice 4), and nothing outside the side's length is touched.
#include "core/files/param_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/file_util.h"
#include "core/base/list.h"
#include "core/base/stream.h"
#include "core/model/units.h"
#include "core/model/constructions.h"
#include "core/model/kind_table.h"
#include "core/files/object_records.h"
#include "core/files/preferences.h"
#include "core/geometry/transform.h"
#include "core/model/kinds.h"
#include "core/model/sketch.h"

// ---- Code maps

static int32_t ConstructionCodeOf(int32_t row)
{
    // The range check comes before the table access, so a row that names nothing gives -1.
    return row >= 0 && row < kConstructionCount ? kConstructionTable[row].fileCode : -1;
}

// Codes beyond 16 bits are turned away before the cast, which would otherwise fold 0x10001 into
// the valid-looking code 1.
static int32_t RowOfConstructionCode(int32_t code)
{
    return code >= 0 && code <= 0xFFFF ? FileConstructionCode(static_cast<uint16_t>(code)) : kConstructionUnknown;
}

static int32_t KindCodeOf(int32_t kind)
{
    return kind >= 0 && kind < kKindCount ? kKindTable[kind].fileCode : -1;
}

const TransferCodeMaps kObjFileCodes = {.constructionFileCode = ConstructionCodeOf,
                                        .fileConstructionCode = RowOfConstructionCode,
                                        .kindFileCode = KindCodeOf,
                                        .fileKindCode = FileKindCode};

StatusCode ParamStreamTransfer(TransferContext* context, int32_t row)
{
    // A row out of range is treated like a row without a stream function. The checks below then
    // pick the status by which side is stored, the source first.
    ParamsStreamFn stream = row >= 0 && row < kConstructionCount ? kConstructionTable[row].streamParams : nullptr;
    if (stream)
        return stream(context);
    if (context->source.mode == kTransferStored)
        return kStatusNotRecognised;
    if (context->destination.mode == kTransferStored)
        return kStatusLeftOut;
    return kStatusInternal;
}

// ---- Parts

struct PartStep {
    bool handheld;
    bool negate;  // a second-kind distance of transformations 1 and 3 in the handheld form
};

using PartWriter = void (*)(uint8_t* stored, const uint8_t* native, const PartStep& step);
using PartReader = void (*)(uint8_t* native, const uint8_t* stored, const PartStep& step);

// Items are copied in and out with memcpy because the native block is a plain byte buffer without
// a promised alignment for doubles.
static void WriteAngle(uint8_t* stored, const uint8_t* native, const PartStep& step)
{
    FixedAngleItem item;
    std::memcpy(&item, native, sizeof item);
    const double values[3] = {item.sine, item.cosine, item.angle};
    PutReals(stored, values, step.handheld ? 2 : 3);
    // The unit follows three 8-byte reals, hence offset 24. The padding behind it is not written
    // here; it stays zero from the memset in WriteStored.
    if (!step.handheld)
        StreamPutU32(stored + 24, static_cast<uint32_t>(item.unit));
}

// The handheld form keeps the screen sine and cosine; the angle is made again
// in the current sketch's unit.
static void ReadAngle(uint8_t* native, const uint8_t* stored, const PartStep& step)
{
    double values[3] = {};
    GetReals(values, stored, step.handheld ? 2 : 3);
    FixedAngleItem item = {.sine = values[0], .cosine = values[1], .angle = values[2], .unit = 0, .padding = 0};
    if (step.handheld) {
        item.unit = gCurrentSketch->prefs.angleUnit;
        // The sign turns the screen's direction into the sketch's: sine -1 and cosine 0 give atan2
        // = -pi/2, so the angle is pi/2, or 90 when the unit is not radians.
        item.angle = -std::atan2(item.sine, item.cosine);
        if (item.unit != kUnitRadians)
            item.angle *= kDegreesPerRadian;
    } else {
        item.unit = static_cast<int32_t>(StreamGetU32(stored + 24));
    }
    std::memcpy(native, &item, sizeof item);
}

static void WritePlain(uint8_t* stored, const uint8_t* native, const PartStep&)
{
    PutReals(stored, native, 1);
}

static void ReadPlain(uint8_t* native, const uint8_t* stored, const PartStep&)
{
    GetReals(native, stored, 1);
}

static double PixelsPerInch()
{
    return gPreferences.unitFactors[kUnitInches];
}

// The handheld form keeps the length in units of 1/96 inch.
static void WriteDistance(uint8_t* stored, const uint8_t* native, const PartStep& step)
{
    // Only the vertical distance of transformations 1 and 3 arrives with negate set; ConvertParts
    // decides that, and ReadDistance undoes the same change of sign.
    FixedDistanceItem item;
    std::memcpy(&item, native, sizeof item);
    if (step.handheld) {
        // At 72 pixels per inch, 36 pixels are half an inch and are stored as 96 / 72 * 36 = 48.
        const double value = 96 / PixelsPerInch() * item.pixels;
        const double signedValue = step.negate ? -value : value;
        PutReals(stored, &signedValue, 1);
        return;
    }
    const double values[2] = {item.pixels, item.value};
    // The full form holds pixels at offset 0, the value at 8 and the unit at 16.
    PutReals(stored, values, 2);
    StreamPutU32(stored + 16, static_cast<uint32_t>(item.unit));
}

// Pixels always come from the stored length, at this machine's resolution.
static void ReadDistance(uint8_t* native, const uint8_t* stored, const PartStep& step)
{
    FixedDistanceItem item = {.pixels = 0, .value = 0, .unit = 0, .padding = 0};
    if (step.handheld) {
        double value = 0;
        GetReals(&value, stored, 1);
        // The inverse of WriteDistance: a stored 48 becomes 72 / 96 * 48 = 36 pixels at 72 pixels
        // per inch.
        item.pixels = PixelsPerInch() / 96 * (step.negate ? -value : value);
        // This form carries no unit, so the current sketch supplies one; a sketch must therefore
        // be current while such a block is read.
        item.unit = gCurrentSketch->prefs.distanceUnit;
        item.value = UnitsFromPixels(item.pixels);
    } else {
        double values[2] = {};
        GetReals(values, stored, 2);
        // values[0], the pixel count of the machine that wrote the block, is read but not used.
        item.value = values[1];
        item.unit = static_cast<int32_t>(StreamGetU32(stored + 16));
        item.pixels = UnitsToPixels(item.value, item.unit);
    }
    std::memcpy(native, &item, sizeof item);
}

// Ties one flag of a transformation's sources to the sizes and converters of its part. The sizes
// are also the steps by which ConvertParts advances, so a converter must stay within them on both
// sides.
struct ParamPart {
    uint32_t flag;
    uint32_t nativeBytes;    // also the stored size above level 1
    uint32_t handheldBytes;  // the stored size at level 1
    PartWriter write;
    PartReader read;
};

// The order of the entries is the order of the parts inside a block. PartsFillTheBlocks compares
// only sums of sizes, so it would not notice two entries changing places, although stored blocks
// with both parts would then be read wrongly.
static constexpr ParamPart kParamParts[] = {
    {.flag = kXformSrcFixedAngle, .nativeBytes = sizeof(FixedAngleItem), .handheldBytes = 16,
     .write = WriteAngle, .read = ReadAngle},
    {.flag = kXformSrcFixedRatio, .nativeBytes = sizeof(double), .handheldBytes = 8,
     .write = WritePlain, .read = ReadPlain},
    {.flag = kXformSrcFixedDistance, .nativeBytes = sizeof(FixedDistanceItem), .handheldBytes = 8,
     .write = WriteDistance, .read = ReadDistance},
    {.flag = kXformSrcFixedVertical, .nativeBytes = sizeof(FixedDistanceItem), .handheldBytes = 8,
     .write = WriteDistance, .read = ReadDistance},
};

static constexpr uint32_t kPartFlags =
    kXformSrcFixedAngle | kXformSrcFixedRatio | kXformSrcFixedDistance | kXformSrcFixedVertical;
// Sizes the local buffers in ReadStored and ObjFileTransferParams. The check below holds every
// native block to it, and a handheld part is no larger than its native one, so both forms fit.
static constexpr uint32_t kMaxBlockBytes = 56;

// Every transformation with parts has the block sizes of its parts, in both forms.
static constexpr bool PartsFillTheBlocks()
{
    for (const TransformRow& row : kTransformTable) {
        // Rows without fixed parts are exempt here because LayoutOf refuses them at run time.
        if (!(row.sources & kPartFlags))
            continue;
        uint32_t native = 0;
        uint32_t handheld = 0;
        for (const ParamPart& part : kParamParts) {
            if (row.sources & part.flag) {
                native += part.nativeBytes;
                handheld += part.handheldBytes;
            }
        }
        // The transform table counts in 32-bit words, the parts in bytes, hence the factor 4.
        if (native != 4u * row.blockWords || handheld != 4u * row.olderWords || native > kMaxBlockBytes)
            return false;
    }
    return true;
}
static_assert(PartsFillTheBlocks());

// ---- Blocks

struct ParamLayout {
    // What one transfer needs to know about its transformation; both sizes leave out the header.
    int32_t transformation;
    uint32_t parts;
    uint32_t nativeBytes;
    uint32_t handheldBytes;
};

static bool LayoutOf(int32_t transformation, ParamLayout* layout)
{
    // The index is checked before the table is read. False also covers a valid transformation that
    // has no fixed part and so no block to transfer.
    if (transformation < 0 || transformation >= kTransformCount)
        return false;
    const TransformRow& row = kTransformTable[transformation];
    *layout = {.transformation = transformation,
               .parts = row.sources & kPartFlags,
               .nativeBytes = 4u * row.blockWords,
               .handheldBytes = 4u * row.olderWords};
    return layout->parts != 0;
}

static bool IsHandheld(const TransferSide& stored)
{
    // The version describes the stored form only, so this is asked of a stored side and not of an
    // object or an image.
    return stored.version == 1;
}

static uint32_t StoredBytes(const ParamLayout& layout, bool handheld)
{
    return handheld ? layout.handheldBytes : layout.nativeBytes;
}

static uint32_t SizeOn(const TransferSide& side, const ParamLayout& layout)
{
    // An object's block has no header, because its row is kept in the side itself. An image and a
    // stored block both begin with one, and only the stored size depends on the level.
    switch (side.mode) {
    case kTransferObject:
        return layout.nativeBytes;
    case kTransferImage:
        return kTransferParamHeaderSize + layout.nativeBytes;
    default:
        return kTransferParamHeaderSize + StoredBytes(layout, IsHandheld(side));
    }
}

// Converts the parts one after another between the two buffers. The caller must provide the full
// size of the layout on both sides, since no length is checked here.
static void ConvertParts(const ParamLayout& layout, bool handheld, bool toStored, uint8_t* native, uint8_t* stored)
{
    const bool negatesVertical = layout.transformation == 1 || layout.transformation == 3;
    for (const ParamPart& part : kParamParts) {
        if (!(layout.parts & part.flag))
            continue;
        const PartStep step = {.handheld = handheld,
                               .negate = handheld && negatesVertical && part.flag == kXformSrcFixedVertical};
        if (toStored)
            part.write(stored, native, step);
        else
            part.read(native, stored, step);
        // The two positions advance separately, because the forms differ in size. In a handheld
        // block of two distances, the second starts at stored byte 8 but at native byte
        // sizeof(FixedDistanceItem).
        native += part.nativeBytes;
        stored += handheld ? part.handheldBytes : part.nativeBytes;
    }
}

// Fetches the block and its row from a memory side. A block that is too short here is an internal
// error, unlike a short stored block, which is filled up with zeros.
static StatusCode ReadNative(const TransferSide& side, const ParamLayout& layout, uint8_t* native, int32_t* row)
{
    if (side.mode == kTransferImage) {
        if (side.length < kTransferParamHeaderSize + layout.nativeBytes)
            return kStatusInternal;
        *row = StreamGetU16(side.cursor);
        std::memcpy(native, side.cursor + kTransferParamHeaderSize, layout.nativeBytes);
        return kStatusOk;
    }
    uint16_t count = 0;
    const uint32_t* words = side.params ? ListEntriesAndCount(side.params, &count) : nullptr;
    // The list counts 32-bit words, so the count is multiplied by 4 before it is compared with
    // bytes. A longer list is accepted and its tail ignored.
    if (!words || 4u * count < layout.nativeBytes)
        return kStatusInternal;
    *row = side.row;
    std::memcpy(native, words, layout.nativeBytes);
    return kStatusOk;
}

static StatusCode WriteNative(TransferSide* side, const ParamLayout& layout, const uint8_t* native, int32_t row)
{
    if (side->mode == kTransferImage) {
        if (side->length < kTransferParamHeaderSize + layout.nativeBytes)
            return kStatusInternal;
        StreamPutU16(side->cursor, static_cast<uint16_t>(row));
        StreamPutU16(side->cursor + 2, 0);
        std::memcpy(side->cursor + kTransferParamHeaderSize, native, layout.nativeBytes);
        return kStatusOk;
    }
    // The object form gets a new list, which is handed over through side->params. The side is
    // filled in only after the allocation succeeded, so running out of memory leaves it as it was.
    const uint32_t words = layout.nativeBytes / 4;
    ListHandle block = 0;
    if (!ListNew(words, words, &block))
        return kStatusNoMemory;
    std::memcpy(ListEntries(block), native, layout.nativeBytes);
    side->params = block;
    side->row = row;
    side->kind = 0;
    return kStatusOk;
}

static bool RowUsesTransformation(int32_t row, int32_t transformation)
{
    // The range check has to come first, since the row may be a code map's answer for a code that
    // names nothing.
    return row >= 0 && row < kConstructionCount && kConstructionTable[row].transformIndex == transformation;
}

static StatusCode ReadStored(const TransferContext* context, const ParamLayout& layout, uint8_t* native,
                             int32_t* row)
{
    const TransferSide& side = context->source;
    if (side.length < kTransferParamHeaderSize)
        return kStatusMalformed;
    const bool handheld = IsHandheld(side);
    // The handheld code is a signed byte, so 0xFF becomes -1, which RowOfConstructionCode turns
    // away; the full form uses all 16 bits.
    const int32_t code = handheld ? static_cast<int8_t>(side.cursor[0]) : StreamGetU16(side.cursor);
    *row = context->codes->fileConstructionCode(code);
    // The row must belong to the transformation the caller asked for, since the layout was chosen
    // from that. A mismatch returns before anything is converted.
    if (!RowUsesTransformation(*row, layout.transformation))
        return kStatusNotRecognised;
    const uint32_t bytes = StoredBytes(layout, handheld);
    const uint32_t there = side.length - kTransferParamHeaderSize;
    // The zero fill is what makes missing bytes read as zero. If 5 bytes of an 8-byte block are
    // there, 5 are copied, the last 3 stay 0 and the result is kStatusShort.
    uint8_t stored[kMaxBlockBytes] = {};
    std::memcpy(stored, side.cursor + kTransferParamHeaderSize, std::min(bytes, there));
    ConvertParts(layout, handheld, false, native, stored);
    // These two are reported after the conversion, so the native block is complete and the caller
    // can go on with it.
    if (there < bytes)
        return kStatusShort;
    return there > bytes ? kStatusLong : kStatusOk;
}

static StatusCode WriteStored(const TransferContext* context, const ParamLayout& layout, uint8_t* native,
                              int32_t row)
{
    const TransferSide& side = context->destination;
    const bool handheld = IsHandheld(side);
    const uint32_t bytes = StoredBytes(layout, handheld);
    // The caller provides the room, as reported by the size operation; too little of it is an
    // internal error and nothing is written.
    if (side.length < kTransferParamHeaderSize + bytes)
        return kStatusInternal;
    const int32_t code = context->codes->constructionFileCode(row);
    // A code the header cannot hold leaves the block out instead of being cut: 200 in the signed
    // byte of the handheld form would be read back as -56.
    if (code < 0 || code > (handheld ? INT8_MAX : UINT16_MAX))
        return kStatusLeftOut;
    uint8_t* header = side.cursor;
    // Clearing first gives the unused header bytes and the padding behind the units a fixed value
    // of zero.
    std::memset(header, 0, kTransferParamHeaderSize + bytes);
    if (handheld) {
        header[0] = static_cast<uint8_t>(code);
        // The count fits its byte: even all four parts together take only 16 + 8 + 8 + 8 = 40
        // bytes.
        header[1] = static_cast<uint8_t>(bytes);
    } else {
        StreamPutU16(header, static_cast<uint16_t>(code));
    }
    ConvertParts(layout, handheld, true, native, header + kTransferParamHeaderSize);
    return kStatusOk;
}

// Moves one block through the local native buffer, so each side needs only a reader and a writer
// for that form. Row and block travel together, and the row decides the stored code.
StatusCode ObjFileTransferParams(TransferContext* context, int32_t transformation)
{
    ParamLayout layout;
    if (!LayoutOf(transformation, &layout))
        return kStatusInternal;
    // Sizing comes before the checks on modes and codes, as it looks at the destination alone and
    // needs no source.
    if (context->operation == kTransferSize) {
        context->destination.length = SizeOn(context->destination, layout);
        return kStatusOk;
    }
    const bool fromStored = context->source.mode == kTransferStored;
    const bool toStored = context->destination.mode == kTransferStored;
    // Two sides of the same mode are refused, so a stored block is never copied directly to
    // another level.
    if (context->operation != kTransferMove || context->source.mode == context->destination.mode)
        return kStatusInternal;
    // The code maps are needed only when a stored header is read or written; a transfer between
    // the two memory forms works without them.
    if ((fromStored || toStored) && !context->codes)
        return kStatusInternal;
    uint8_t native[kMaxBlockBytes] = {};
    int32_t row = 0;
    StatusCode status = fromStored ? ReadStored(context, layout, native, &row)
                                   : ReadNative(context->source, layout, native, &row);
    // Short and long blocks pass this test and are still delivered. The destination has not been
    // touched yet when a failure or an unknown row returns here.
    if (StatusIsFailure(status) || status == kStatusNotRecognised)
        return status;
    // The notice from reading is kept when the writing goes well, so the caller still learns that
    // the block was short or long.
    StatusKeepWorse(&status, toStored ? WriteStored(context, layout, native, row)
                                      : WriteNative(&context->destination, layout, native, row));
    return status;
}
