// Readers and writers of the object records. A reader trusts no byte: every
// record body is checked against its length where it is read, every file
// number against the read table, and an object that cannot be understood is
// skipped to its end record with notice 9 rather than failing the stream.
#include <algorithm>
#include <cstring>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/kind_table.h"
#include "core/text/font_records.h"
#include "core/files/object_records.h"
#include "core/files/param_stream.h"
#include "core/geometry/picture_records.h"
#include "core/geometry/picture.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/text_style.h"
#include "core/text/labels.h"
#include "core/text/text_objects.h"

// Maps a file number to the object read under it. SkFileReadObject fills a slot once its object is
// complete and ReadParents looks parents up here, so a parent must come before its children in the
// stream. A null slot is a number whose object was skipped or has not been read yet.
SketchObject** gReadObjectTable = nullptr;
uint32_t gReadObjectTableSize = 0;
SaveOptions gReadOptions{};

inline constexpr uint32_t kRecordParents = 2002;
inline constexpr uint32_t kRecordParams = 2003;
inline constexpr uint32_t kRecordLabel = 2005;
// ReadClassData accepts this id for an object of whatever class, beside the id of the class
// itself. WriteObjectRecords does not produce it.
inline constexpr uint32_t kRecordClassDataAny = 2199;
// The class number is added to this base and to kRecordExtension: class 3 has its data in record
// 2203 and its extension in record 2303.
inline constexpr uint32_t kRecordClassData = 2200;
inline constexpr uint32_t kRecordExtension = 2300;
inline constexpr uint32_t kRecordPictureFirst = 8000;
inline constexpr uint32_t kRecordPictureLast = 8002;
inline constexpr uint32_t kRecordSketchEnd = 9000;
inline constexpr uint32_t kHeaderSize = 16;
// The short header ends after the six 16-bit words and so holds no color; ReadHeader then uses the
// default color of the class.
inline constexpr uint32_t kHandheldHeaderSize = 12;
// ReadParents refuses a body of this many bytes or more. The longest body it accepts, 262140
// bytes, has room for 65534 file numbers, which still fits a 16-bit list count.
inline constexpr uint32_t kParentsLimit = 262144;
inline constexpr int32_t kLabelStateStored = 2;
inline constexpr int32_t kHandheldRowCodeMax = 74;
inline constexpr int32_t kHandheldKindCodeMax = 63;
inline constexpr int32_t kHandheldClassMax = 11;
inline constexpr int32_t kLineStyleMax = 2;
inline constexpr int32_t kVisibilityMax = 4;
inline constexpr int32_t kCalculationKind = 28;
inline constexpr int32_t kPlainKindLimit = 68;
inline constexpr int32_t kTextCategoryTable = 4;
inline constexpr int32_t kStreamLevel = 4;

StatusCode ObjReadTableCreate(uint32_t count)
{
    ObjReadTableFree();
    // There is one slot more than count because file numbers start at 1: for 5 objects the slots
    // are 0 to 5, and ReadParents refuses 0. The zero fill is what lets an unread number show up
    // as null.
    gReadObjectTable = static_cast<SketchObject**>(MemAlloc((size_t{count} + 1) * sizeof(SketchObject*), kMemZero));
    if (!gReadObjectTable)
        return kStatusNoMemory;
    gReadObjectTableSize = count + 1;
    return kStatusOk;
}

void ObjReadTableFree()
{
    MemFree(gReadObjectTable);
    gReadObjectTable = nullptr;
    // The size is cleared with the pointer, so a later range check against it fails before the
    // null table can be indexed.
    gReadObjectTableSize = 0;
}

// ---- Codes of stored records ----

static int32_t RowFileCode(int32_t row)
{
    // A row outside the table gives -1, which makes ObjFileCanStore leave the object out.
    // PackHeader runs after that check and so does not write the -1.
    return row >= 0 && row < kConstructionCount ? ConstructionRow(row).fileCode : -1;
}

static int32_t StoredRow(int32_t code)
{
    // The result may be kConstructionCount or more for a code that has no row here; ReadHeader
    // tests for that before it uses the row.
    return FileConstructionCode(static_cast<uint16_t>(code));
}

static int32_t KindCode(int32_t kind)
{
    return kind >= 0 && kind < kKindCount ? KindRow(kind).fileCode : -1;
}


// The format level is separate from the section level. It selects the short header, the lower code
// limits and the stored form of the bodies, while sectionLevel decides which records surround
// them.
static bool IsHandheld(const SaveOptions& options)
{
    return options.formatLevel == 1;
}

// ---- Text styles ----

// The object's style record: its index into the file style table (2008), or
// the style itself below section level 3 (2006).
static StatusCode ObjWriteTextStyle(StreamHandle stream, const SketchObject*, uint16_t styleIndex,
                                    const SaveOptions& options)
{
    return options.sectionLevel >= 3 ? ObjWriteStyleIndex(stream, styleIndex)
                                     : ObjWriteLegacyStyle(stream, styleIndex);
}

// The id of the next record picks the form, not the section level, so both forms are readable at
// each level. The style starts as a copy of the object's own and is given back only after a
// successful read, so a failing record leaves the object as it was.
static StatusCode ObjReadTextStyle(StreamHandle stream, SketchObject* object)
{
    TextStyle style = object->detail->style;
    StatusCode status = StreamPeekRecordId(stream) == kRecordLegacyStyle ? ObjReadLegacyStyle(stream, &style)
                                                                         : ObjReadStyleIndex(stream, &style);
    if (StatusIsFailure(status))
        return status;
    // A style naming no font (an index past the style table) draws with the
    // first installed font, which is also all that saving it can keep.
    if (style.font < 1)
        style.font = 1;
    // A class with its own setter gets the style through it; the plain assignment is for classes
    // without one.
    if (const TextOps* ops = ClassRow(object->objClass).textOps; ops && ops->setTextStyle)
        ops->setTextStyle(object, style);
    else
        object->detail->style = style;
    return status;
}

// Classes of text categories 1 to 4 have a style record whatever their label. Category 0 needs a
// label state of 3 or more, the same states in which WriteObjectRecords writes a label. Other
// categories get no style record.
static bool StyleConditionHolds(const SketchObject* object, int32_t labelState)
{
    const int32_t category = ClassRow(object->objClass).textCategory;
    if (category >= 1 && category <= kTextCategoryTable)
        return true;
    return category == 0 && labelState >= 3;
}

// Transfer sides: an object record, a stored body and a native image.
static TransferSide ObjectSide(SketchObject* object, int32_t row, int32_t kind, ListHandle params)
{
    TransferSide side{};
    side.mode = kTransferObject;
    side.addressing = kTransferObjectRecord;
    side.base = reinterpret_cast<uint8_t*>(object);
    side.row = row;
    side.kind = kind;
    side.params = params;
    return side;
}

static TransferSide StoredSide(const uint8_t* body, uint32_t length, const SaveOptions& options)
{
    TransferSide side{};
    side.mode = kTransferStored;
    // TransferSide has one cursor type for sources and destinations, so the const is cast off even
    // where the body is only read from.
    side.cursor = const_cast<uint8_t*>(body);
    side.length = length;
    side.version = options.sectionLevel;
    // The converters' format option is the format level: 1 the handheld
    // form (plain texts, older curve and grid forms), 3 and above markup.
    side.option = options.formatLevel;
    return side;
}

static TransferSide ImageSide(uint8_t* block, uint32_t length)
{
    TransferSide side{};
    side.mode = kTransferImage;
    side.cursor = block;
    // The length must be the size that a query with the same transfer gave, as in ReadExtension.
    side.length = length;
    return side;
}

// ---- Writing ----

// The record body goes through a transfer: a size query, then the move into a
// buffer of that size.
using TransferFn = int32_t (*)(TransferContext* context);

// kind is the source side's: the object's own, or for the parameters the kind
// of the path a point lies on (its first parent).
static StatusCode WriteTransferRecord(StreamHandle stream, uint32_t id, TransferFn transfer, SketchObject* object,
                                      int32_t kind, const SaveOptions& options)
{
    TransferContext context{};
    context.operation = kTransferSize;
    context.advance = true;
    context.codes = &kObjFileCodes;
    context.source = ObjectSide(object, object->row, kind, object->params);
    // With a null cursor and length 0 there is nothing to write to yet; the query leaves the body
    // size in destination.length.
    context.destination = StoredSide(nullptr, 0, options);
    StatusCode status = transfer(&context);
    if (StatusIsFailure(status))
        return status;
    const uint32_t size = context.destination.length;
    const RecordBuffer body(size);
    if (!body.Data())
        return kStatusNoMemory;
    // The same context is used again for the move. The destination must be set up afresh, because
    // the query ran with a null cursor.
    context.operation = kTransferMove;
    context.destination.cursor = body.Data();
    context.destination.length = size;
    status = transfer(&context);
    // The record is written only after the move succeeded, so a half-filled body does not reach
    // the stream. The larger status is kept, so a notice from the conversion survives a clean
    // write.
    if (!StatusIsFailure(status))
        status = std::max(status, StreamWriteRecord(stream, size, id, body.Data()));
    return status;
}

// Fills the full 16 bytes for both formats. For the handheld form the caller writes only the first
// 12, which cuts off the color.
static void PackHeader(const SketchObject* object, const SaveOptions& options, uint8_t* body, StatusCode* status)
{
    int32_t visibility = object->visibility;
    int32_t lineStyle = object->lineStyle;
    // The handheld form has line styles up to 2 and visibilities up to 4. A higher value is stored
    // as 1, and the status tells the caller that the saved object differs from the one in memory.
    if (IsHandheld(options) && lineStyle > kLineStyleMax) {
        lineStyle = 1;
        StatusKeepWorse(status, kStatusClampedOnSave);
    }
    if (IsHandheld(options) && visibility > kVisibilityMax) {
        visibility = 1;
        StatusKeepWorse(status, kStatusClampedOnSave);
    }
    // The order fixes the offsets that ReadHeader uses: row at 0, visibility at 2, traced at 4,
    // class at 6, kind at 8 and line style at 10.
    const int32_t words[6] = {RowFileCode(object->row), visibility, object->traced, object->objClass,
                              KindCode(object->kind), lineStyle};
    for (int i = 0; i < 6; ++i)
        StreamPutU16(body + 2 * i, static_cast<uint16_t>(words[i]));
    const auto color = static_cast<uint32_t>(object->color);
    // The color goes low byte first: 0x563412 is stored as 12 34 56, followed by a zero byte.
    body[12] = static_cast<uint8_t>(color);
    body[13] = static_cast<uint8_t>(color >> 8);
    body[14] = static_cast<uint8_t>(color >> 16);
    body[15] = 0;
}

// A parent's stamp is its file number, as WriteParents stores it, and 0 means that it has none.
// Leaving out one object therefore also leaves out the objects built on it. An object without
// parents passes.
static bool ParentsStored(const SketchObject* object)
{
    for (uint32_t handle : ObjParentEntries(object)) {
        const SketchObject* parent = ObjFromHandle(handle);
        if (!parent || parent->stamp == 0)
            return false;
    }
    return true;
}

// Finds beforehand what the record writers cannot express. After kStatusOk the row and kind have
// file codes, the class is in range and each parent has a file number, and the functions below
// rely on this without testing again.
StatusCode ObjFileCanStore(const SketchObject* object, const SaveOptions& options)
{
    const int32_t rowCode = RowFileCode(object->row);
    const int32_t kindCode = KindCode(object->kind);
    if (rowCode < 0 || kindCode < 0 || object->objClass < 0 || object->objClass >= kClassCount)
        return kStatusLeftOut;
    if (IsHandheld(options) && (rowCode > kHandheldRowCodeMax || kindCode > kHandheldKindCodeMax ||
                                object->objClass > kHandheldClassMax))
        return kStatusLeftOut;
    if (!ParentsStored(object))
        return kStatusLeftOut;
    // WriteObjectRecords calls streamParams whenever the object has parameters, so a parameter
    // block whose row has no converter must be stopped here.
    if (object->params && !ConstructionRow(object->row).streamParams)
        return kStatusLeftOut;
    if (IsHandheld(options) && LabelGetState(object) > kLabelTransient)
        return kStatusLeftOut;
    return kStatusOk;
}

static StatusCode WriteParents(StreamHandle stream, const SketchObject* object)
{
    const std::span<const uint32_t> parents = ObjParentEntries(object);
    // A 32-bit count and a 32-bit number for each parent: three parents make 4 + 12 = 16 bytes.
    const auto size = static_cast<uint32_t>(4 + 4 * parents.size());
    const RecordBuffer buffer(size);
    uint8_t* body = buffer.Data();
    if (!body)
        return kStatusNoMemory;
    StreamPutU32(body, static_cast<uint32_t>(parents.size()));
    // ParentsStored has already shown that these handles resolve and have a stamp other than 0, so
    // the lookup is not tested here.
    for (size_t i = 0; i < parents.size(); ++i)
        StreamPutU32(body + 4 + 4 * i, ObjFromHandle(parents[i])->stamp);
    return StreamWriteRecord(stream, size, kRecordParents, body);
}

static StatusCode WriteLabel(StreamHandle stream, SketchObject* object)
{
    // LabelRecordWrite is not told the size of the buffer, so kLabelRecordMax must stay an upper
    // bound of what it can write.
    uint8_t body[kLabelRecordMax];
    uint32_t size = 0;
    LabelRecordWrite(object, body, &size);
    return StreamWriteRecord(stream, size, kRecordLabel, body);
}

// The order of the records is part of the format. The reader takes header, parents, parameters,
// extension and label in this sequence, and the style before the class data. Notices are gathered
// in status, and the first failure ends the writing.
static StatusCode WriteObjectRecords(StreamHandle stream, SketchObject* object, const SaveOptions& options,
                                     uint16_t styleIndex)
{
    StatusCode status = kStatusOk;
    uint8_t header[kHeaderSize];
    PackHeader(object, options, header, &status);
    const uint32_t headerSize = IsHandheld(options) ? kHandheldHeaderSize : kHeaderSize;
    if (StatusKeepWorse(&status, StreamWriteRecord(stream, headerSize, kRecordObjectHeader, header)))
        return status;
    if (object->parents && StatusKeepWorse(&status, WriteParents(stream, object)))
        return status;
    const Construction& row = ConstructionRow(object->row);
    const SketchObject* first = ObjParent(object, 0);
    if (object->params &&
        StatusKeepWorse(&status, WriteTransferRecord(stream, kRecordParams, row.streamParams, object,
                                                     first ? first->kind : object->kind, options)))
        return status;
    const ObjectClass& objClass = ClassRow(object->objClass);
    if (objClass.transferExtension &&
        StatusKeepWorse(&status, WriteTransferRecord(stream, kRecordExtension + static_cast<uint32_t>(object->objClass),
                                                     objClass.transferExtension, object, object->kind, options)))
        return status;
    const int32_t labelState = LabelGetState(object);
    if (labelState > kLabelStateStored && StatusKeepWorse(&status, WriteLabel(stream, object)))
        return status;
    if (StyleConditionHolds(object, labelState) &&
        StatusKeepWorse(&status, ObjWriteTextStyle(stream, object, styleIndex, options)))
        return status;
    // Class data is stored for free objects only, those of row 0. ReadClassData makes the same
    // test, so the two must change together.
    if (object->row == 0 && objClass.transferRecord &&
        StatusKeepWorse(&status, WriteTransferRecord(stream, kRecordClassData + static_cast<uint32_t>(object->objClass),
                                                     objClass.transferRecord, object, object->kind, options)))
        return status;
    // Up to section level 1 an object has no end record and none of the optional records. The
    // reader compares the level in the same way.
    if (options.sectionLevel <= 1)
        return status;
    if (object->objClass == kClassPicture && StatusKeepWorse(&status, RenderWritePicture(stream, object)))
        return status;
    // The empty record marks the flag as cleared. Without it the reader leaves the flag as
    // creation set it.
    if (!object->selectable && StatusKeepWorse(&status, StreamWriteRecord(stream, 0, kRecordNotSelectable, nullptr)))
        return status;
    StatusKeepWorse(&status, StreamWriteRecord(stream, 0, kRecordObjectEnd, nullptr));
    return status;
}

StatusCode SkFileWriteObject(StreamHandle stream, SketchObject* object, bool, const SaveOptions& options,
                             uint16_t styleIndex)
{
    // A refusal comes before the first record is written, so the stream has not moved.
    if (StatusCode refused = ObjFileCanStore(object, options))
        return refused;
    int64_t start = 0;
    StatusCode status = StreamTell(stream, &start);
    if (status != kStatusOk)
        return status;
    status = WriteObjectRecords(stream, object, options, styleIndex);
    // A record writer can still report the object as left out when some of its records are already
    // in the stream. Going back to the start lets whatever is written next take their place.
    if (status == kStatusLeftOut)
        StatusKeepWorse(&status, StreamSeek(stream, start, 0));
    return status;
}

// ---- Reading ----

struct ObjectRead {
    CreationRecord record;
    // The two lists belong to this structure until CreateRead hands them to the new object and
    // sets them to 0.
    ListHandle parents;
    ListHandle params;
    uint8_t* extension;  // the class extension in its native image form
    LabelBlock label;
    bool hasLabel;
    bool calcGiven;  // a tool's value given stored as a free point
    // Null until CreateRead succeeds. ObjectReadRelease leaves it alone, so SkFileReadObject must
    // delete the object if a later step fails.
    SketchObject* object;
};

// Frees what creation did not take over. After an early failure that can be the lists and the
// extension; once CreateRead has handed them on, the fields are empty and nothing is done.
static void ObjectReadRelease(ObjectRead* read)
{
    ListFree(&read->parents);
    ListFree(&read->params);
    if (read->extension) {
        // Called with a null object, the hook releases what the extension image refers to, so it
        // must run before the block itself is freed.
        if (auto hook = ClassRow(read->record.objClass).onCreate)
            hook(nullptr, read->extension);
        MemFree(read->extension);
        read->extension = nullptr;
    }
}

static int32_t DefaultClassColor(int32_t objClass)
{
    const int32_t index = ClassRow(objClass).colorIndex;
    // A class whose color index lies outside the preference colors gets color 0.
    return index >= 0 && index < kPrefColorCount ? gCurrentSketch->prefs.colors[index] : 0;
}

static StatusCode ReadHeader(StreamHandle stream, const SaveOptions& options, CreationRecord* record)
{
    uint32_t id = 0;
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, &id, &length, &body); StatusIsFailure(status))
        return status;
    if (id != kRecordObjectHeader || length < kHandheldHeaderSize)
        return kStatusMalformed;
    // Bytes beyond the 16 known ones are ignored with a notice. A header of 12 to 15 bytes is
    // noted as short only from section level 4 on.
    StatusCode status = length > kHeaderSize ? kStatusLong : kStatusOk;
    if (length < kHeaderSize && options.sectionLevel >= kStreamLevel)
        status = kStatusShort;
    const int32_t row = StoredRow(StreamGetU16(body));
    const int32_t objClass = FileClassCode(StreamGetU16(body + 6));
    int32_t kind = FileKindCode(StreamGetU16(body + 8));
    // An unknown row or class gives kStatusNotRecognised rather than a failure, so
    // SkFileReadObject skips this one object and the document can still be read.
    if (row >= kConstructionCount || objClass >= kClassCount)
        return kStatusNotRecognised;
    // An unknown kind is replaced by the result kind of the construction row, unless that is 68 or
    // above; then the object is given up.
    if (kind >= kKindCount) {
        kind = ConstructionRow(row).resultKind;
        if (kind >= kPlainKindLimit)
            return kStatusNotRecognised;
    }
    *record = {.row = row, .traced = StreamGetU16(body + 4), .visibility = StreamGetU16(body + 2),
               .objClass = objClass, .lineStyle = StreamGetU16(body + 10), .kind = kind, .color = 0};
    // Unlike the clamp in PackHeader, this limit and the next hold for each format level. A larger
    // value becomes 1, with a notice.
    if (record->visibility > kVisibilityMax) {
        record->visibility = 1;
        StatusKeepWorse(&status, kStatusLong);
    }
    if (record->lineStyle > kLineStyleMax) {
        record->lineStyle = 1;
        StatusKeepWorse(&status, kStatusLong);
    }
    // At section level 1 the class default is used even when the header is long enough to hold a
    // color.
    if (options.sectionLevel == 1 || length < kHeaderSize)
        record->color = DefaultClassColor(objClass);
    else
        record->color = body[12] | body[13] << 8 | body[14] << 16;
    return status;
}

// Record 2002: a count and that many file numbers of objects read before.
static StatusCode ReadParents(StreamHandle stream, ListHandle* parents)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    // The body must hold at least the count, be made of whole 32-bit words and stay below the
    // limit.
    if (length % 4 != 0 || length >= kParentsLimit || length < 4)
        return kStatusMalformed;
    const uint32_t count = StreamGetU32(body);
    // The count is compared with the room in the body before it is used. A body of 16 bytes has
    // room for 3 numbers: a count of 4 is malformed, while a count of 2 is accepted with a notice
    // about the rest.
    if (count > (length - 4) / 4)
        return kStatusMalformed;
    StatusCode status = count < (length - 4) / 4 ? kStatusLong : kStatusOk;
    if (count && !ListNew(count, 0, parents))
        return kStatusNoMemory;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t number = StreamGetU32(body + 4 + 4 * i);
        if (number == 0 || number >= gReadObjectTableSize)
            return kStatusMalformed;
        const SketchObject* parent = gReadObjectTable[number];
        // The number is in range but its object was skipped or has not been read, so this object
        // is skipped as well instead of failing the stream.
        if (!parent)
            return kStatusNotRecognised;
        if (!ListAppend(parents, parent->handle))
            return kStatusNoMemory;
    }
    return status;
}

// Reads a record through a transfer from its stored form into the destination side.
static StatusCode ReadTransferRecord(StreamHandle stream, TransferFn transfer, TransferSide destination,
                                     const SaveOptions& options, TransferContext* context)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    *context = {};
    context->operation = kTransferMove;
    context->advance = true;
    context->codes = &kObjFileCodes;
    context->source = StoredSide(body, length, options);
    context->destination = destination;
    return transfer(context);
}

static StatusCode ReadParams(StreamHandle stream, const SaveOptions& options, ObjectRead* read)
{
    TransferFn transfer = ConstructionRow(read->record.row).streamParams;
    if (!transfer)
        return kStatusNotRecognised;
    TransferContext context{};
    // No object exists yet, so the base is null and the converter leaves the new parameter list in
    // the side itself.
    const TransferSide destination = ObjectSide(nullptr, read->record.row, read->record.kind, 0);
    StatusCode status = ReadTransferRecord(stream, transfer, destination, options, &context);
    // The list is taken over whatever the status is, so that ObjectReadRelease can free it after a
    // failure.
    read->params = context.destination.params;
    return status;
}

// Size query for the native image of the stored body, then the move into it.
static StatusCode ReadExtension(StreamHandle stream, const SaveOptions& options, ObjectRead* read)
{
    // A class with an extension cannot be made without one. If another record comes next, the
    // object is skipped.
    const uint32_t expected = kRecordExtension + static_cast<uint32_t>(read->record.objClass);
    if (StreamPeekRecordId(stream) != expected)
        return kStatusNotRecognised;
    TransferFn transfer = ClassRow(read->record.objClass).transferExtension;
    TransferContext query{};
    query.operation = kTransferSize;
    query.codes = &kObjFileCodes;
    // The query has no body to look at, so the size it gives cannot depend on the contents of this
    // record.
    query.source = StoredSide(nullptr, 0, options);
    query.destination = ObjectSide(nullptr, 0, 0, 0);
    if (StatusCode status = transfer(&query); StatusIsFailure(status))
        return status;
    const uint32_t size = query.destination.length;
    // At least one byte is requested, so that a null result can be read as lack of memory even
    // when the size is 0.
    read->extension = static_cast<uint8_t*>(MemAlloc(std::max<uint32_t>(size, 1), kMemZero));
    if (!read->extension)
        return kStatusNoMemory;
    // Text objects are made from the init record their chunk reads into; the
    // other classes from the native image of their record.
    TransferSide destination = ImageSide(read->extension, size);
    if (ClassRow(read->record.objClass).textOps) {
        destination = ObjectSide(nullptr, 0, 0, 0);
        destination.base = read->extension;
    }
    TransferContext context{};
    StatusCode status = ReadTransferRecord(stream, transfer, destination, options, &context);
    // An internal error from converting file data is reported as a malformed record.
    return status == kStatusInternal ? kStatusMalformed : status;
}

// Record 2005: the label block the new object takes over.
static StatusCode ReadLabel(StreamHandle stream, ObjectRead* read)
{
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    if (StatusCode status = StreamReadRecord(stream, nullptr, &length, &body); StatusIsFailure(status))
        return status;
    const StatusCode status = LabelRecordRead({body, length}, &read->label);
    read->hasLabel = status == kStatusOk;
    return status;
}

// Optional records from 8000 up: 9006 clears the arrow-selectable flag; a
// picture takes its image from records 8000 and 8002; the rest are skipped,
// with notice 4 below the sketch-level range.
static StatusCode ReadObjectExtras(StreamHandle stream, const SaveOptions& options, SketchObject* object)
{
    StatusCode status = kStatusOk;
    if (options.sectionLevel <= 1)
        return status;
    // Stops at the first id below kRecordFirstOptional. The end record must therefore have a lower
    // id, or it would be skipped here and ReadRest would miss it.
    for (uint32_t id = StreamPeekRecordId(stream); id >= kRecordFirstOptional; id = StreamPeekRecordId(stream)) {
        if (id == kRecordNotSelectable) {
            object->selectable = 0;
        } else if (object->objClass == kClassPicture && (id == kRecordPictureMetafile || id == kRecordPictureDib)) {
            if (StatusKeepWorse(&status, RenderReadPicture(stream, object)))
                return status;
            // RenderReadPicture has read its own records from the stream, so the skip at the
            // bottom of the loop must not run as well.
            continue;
        } else if (id < kRecordSketchEnd && (id < kRecordPictureFirst || id > kRecordPictureLast)) {
            StatusKeepWorse(&status, kStatusLong);
        }
        if (StatusKeepWorse(&status, StreamSkipRecords(stream, 1, true)))
            return status;
    }
    return status;
}

static StatusCode ReadClassData(StreamHandle stream, const SaveOptions& options, ObjectRead* read)
{
    SketchObject* object = read->object;
    // The object was stored as a point but made as a calculation, so the point's class data does
    // not fit it and is stepped over.
    if (read->calcGiven)
        return StreamSkipRecords(stream, 1, true);
    TransferFn transfer = ClassRow(object->objClass).transferRecord;
    if (object->row != 0 || !transfer)
        return kStatusOk;
    const uint32_t id = StreamPeekRecordId(stream);
    if (id != kRecordClassData + static_cast<uint32_t>(object->objClass) && id != kRecordClassDataAny)
        return kStatusNotRecognised;
    TransferContext context{};
    const TransferSide destination = ObjectSide(object, object->row, object->kind, 0);
    StatusCode status = ReadTransferRecord(stream, transfer, destination, options, &context);
    if (status == kStatusInternal)
        return kStatusMalformed;
    // A free object has no parents to be worked out from; reading its own data is what makes it
    // defined.
    if (!StatusIsFailure(status))
        object->defined = 1;
    return status;
}

// Steps 1 to 4 of reading: the header and the records the object is made from.
static StatusCode ReadDefinition(StreamHandle stream, const SaveOptions& options, ObjectRead* read)
{
    StatusCode status = ReadHeader(stream, options, &read->record);
    if (status == kStatusShort && options.sectionLevel < kStreamLevel)
        status = kStatusOk;
    // kStatusNotRecognised does not count as a failure for StatusIsFailure, so it needs a test of
    // its own wherever reading has to stop.
    if (StatusIsFailure(status) || status == kStatusNotRecognised)
        return status;
    // Peeking does not consume the record, so a missing parents or parameters record is simply
    // passed over. Free objects, row 0, have neither.
    if (read->record.row != 0 && StreamPeekRecordId(stream) == kRecordParents &&
        StatusKeepWorse(&status, ReadParents(stream, &read->parents)))
        return status;
    if (status == kStatusNotRecognised)
        return status;
    if (read->record.row != 0 && StreamPeekRecordId(stream) == kRecordParams &&
        StatusKeepWorse(&status, ReadParams(stream, options, read)))
        return status;
    if (status == kStatusNotRecognised || !ClassRow(read->record.objClass).transferExtension)
        return status;
    StatusKeepWorse(&status, ReadExtension(stream, options, read));
    return status;
}

static void MarkCalcGiven(const SaveOptions& options, ObjectRead* read)
{
    CreationRecord& r = read->record;
    // It is enough for one of the two levels to be 4.
    const bool level4 = options.sectionLevel == kStreamLevel || options.formatLevel == kStreamLevel;
    if (options.context == kContextTool && level4 && r.row == 0 && r.objClass == kClassPoint &&
        KindIsA(r.kind, kCalculationKind)) {
        // The class must change before CreateRead, which makes the object from this record.
        // ReadClassData later looks at calcGiven to know that the stored data belongs to a point.
        r.objClass = kClassCalculation;
        read->calcGiven = true;
    }
}

static StatusCode CreateRead(ObjectRead* read)
{
    // The extension was read for the record's class; an object that the row
    // makes of another class cannot take it, nor be made without the
    // extension its own class needs.
    const int32_t made = ObjResultClass(read->record, read->parents);
    const bool needsExtension = made >= 0 && ClassRow(made).transferExtension;
    if (made != read->record.objClass && (read->extension || needsExtension)) {
        if (read->hasLabel)
            LabelTextFree(&read->label);
        read->hasLabel = false;
        return kStatusMalformed;
    }
    // The check needs the parent list, so it runs before creation takes the list over. Its verdict
    // counts only if no object results.
    const StatusCode check = ObjCheckRecord(read->record, read->parents);
    const uint32_t failures = gMemFailures;
    uint16_t created = 0;
    uint8_t* extension = read->extension;
    // From here the extension's contents are left to CreateObjectWithStyle. Clearing the field
    // keeps ObjectReadRelease from releasing them a second time; the block itself is freed after
    // the call.
    read->extension = nullptr;
    void* extra = extension;
    // For these classes the extension is not a structure but a 32-bit value, passed on inside the
    // pointer argument.
    if (extension && ClassRow(read->record.objClass).extensionIsValue) {
        uint32_t value = 0;
        std::memcpy(&value, extension, sizeof value);
        extra = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    }
    read->object = CreateObjectWithStyle(read->record, extra, read->parents, read->params,
                                         read->hasLabel ? &read->label : nullptr, &created, false);
    // The lists count as handed over whether or not an object was made, so they must not be freed
    // here.
    read->parents = 0;
    read->params = 0;
    MemFree(extension);
    if (read->object)
        read->object->color = read->record.color;
    if (read->object)
        return kStatusOk;
    if (check)
        return check;
    // The class refused what the record holds.
    return gMemFailures != failures ? kStatusNoMemory : kStatusMalformed;
}

// Steps 8 to 13: what follows the records the object was made from.
static StatusCode ReadRest(StreamHandle stream, const SaveOptions& options, ObjectRead* read)
{
    SketchObject* object = read->object;
    StatusCode status = ReadObjectExtras(stream, options, object);
    bool styled = false;
    // More than one style record is accepted, and the last one read decides.
    for (uint32_t id = StreamPeekRecordId(stream); id == kRecordLegacyStyle || id == kRecordStyleIndex;
         id = StreamPeekRecordId(stream)) {
        styled = true;
        if (StatusKeepWorse(&status, ObjReadTextStyle(stream, object)) || status == kStatusNotRecognised)
            return status;
    }
    if (styled && StatusKeepWorse(&status, ReadObjectExtras(stream, options, object)))
        return status;
    if (StatusKeepWorse(&status, ReadClassData(stream, options, read)) || status == kStatusNotRecognised)
        return status;
    if (StatusKeepWorse(&status, ReadObjectExtras(stream, options, object)))
        return status;
    const int32_t category = ClassRow(object->objClass).textCategory;
    // A stored label or style changes how the text is measured, so the layout is renewed once the
    // class data has been read. For category 0 the label position follows from that layout and is
    // updated after it.
    if ((read->hasLabel || styled) && category <= kTextCategoryTable) {
        ObjRelayoutText(object, false);
        if (category == 0)
            LabelUpdatePosition(object);
    }
    if (options.sectionLevel > 1) {
        // The object must end exactly here. A different record means that the stream and the
        // reader no longer agree, which outweighs earlier notices.
        if (StreamPeekRecordId(stream) != kRecordObjectEnd)
            return std::max(status, kStatusMalformed);
        StatusKeepWorse(&status, StreamSkipRecords(stream, 1, true));
    }
    return status;
}

bool ObjStreamAtEnd(StreamHandle stream)
{
    int64_t size = 0;
    int64_t at = 0;
    // A stream whose size or position cannot be obtained counts as being at its end.
    return StreamGetSize(stream, &size) != kStatusOk || StreamTell(stream, &at) != kStatusOk || at >= size;
}

// Reads one object in a fixed order: definition, label, creation, then the records that need the
// finished object. An object that is not recognised is deleted and skipped to its end, so the
// caller can go on with the next number; after a failure the stream stays where reading stopped.
StatusCode SkFileReadObject(StreamHandle stream, uint32_t fileNumber, const SaveOptions& options)
{
    if (StreamPeekRecordId(stream) != kRecordObjectHeader)
        return ObjStreamAtEnd(stream) ? kStatusEndOfData : kStatusMalformed;
    ObjectRead read{};
    StatusCode status = ReadDefinition(stream, options, &read);
    if (!StatusIsFailure(status) && status != kStatusNotRecognised) {
        MarkCalcGiven(options, &read);
        if (StreamPeekRecordId(stream) == kRecordLabel)
            StatusKeepWorse(&status, ReadLabel(stream, &read));
    }
    if (!StatusIsFailure(status) && status != kStatusNotRecognised)
        StatusKeepWorse(&status, CreateRead(&read));
    // Runs whether or not creation succeeded. ReadRest afterwards uses only the object and the two
    // flags, which this call leaves alone.
    ObjectReadRelease(&read);
    if (read.object && !StatusIsFailure(status))
        StatusKeepWorse(&status, ReadRest(stream, options, &read));
    if (status == kStatusNotRecognised || StatusIsFailure(status)) {
        if (read.object)
            DeleteObject(read.object, true, true);
        if (status == kStatusNotRecognised)
            StatusKeepWorse(&status, SkFileSkipObject(stream, options));
        return status;
    }
    // The slot is filled last, so children cannot refer to an object that was deleted again.
    if (fileNumber < gReadObjectTableSize)
        gReadObjectTable[fileNumber] = read.object;
    return status;
}

// Used where objects have no end record: the next object header, an optional record or one of the
// listed ids shows that the skipped object is over.
static bool EndsSkip(uint32_t id)
{
    return id == 0 || id == 1001 || id == 1003 || id == kRecordObjectHeader || id >= kRecordFirstOptional;
}

StatusCode SkFileSkipObject(StreamHandle stream, const SaveOptions& options)
{
    // ReadHeader has already consumed the header of the skipped object, so the loop does not stop
    // at it but at the next one.
    if (options.sectionLevel <= 1) {
        while (!EndsSkip(StreamPeekRecordId(stream))) {
            if (StatusCode status = StreamSkipRecords(stream, 1, true); StatusIsFailure(status))
                return status;
        }
        return kStatusNotRecognised;
    }
    for (;;) {
        uint32_t id = 0;
        const uint8_t* body = nullptr;
        if (StatusCode status = StreamReadRecord(stream, &id, nullptr, &body); StatusIsFailure(status))
            return status;
        // The end record itself is consumed, which leaves the stream at the start of the next
        // object.
        if (id == kRecordObjectEnd)
            return kStatusNotRecognised;
    }
}
