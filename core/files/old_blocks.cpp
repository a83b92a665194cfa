// The per-class blocks that follow the object records of previous-generation
// documents: class data records, positions, label data and the parameter
// blocks that need the parents. Every block is read at its stored size and,
// in the Mac form, swapped with its run list before a field is taken; every
// length is checked against the bytes the stream still holds.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/base/memory.h"
#include "core/base/text.h"
#include "core/model/classes.h"
#include "core/model/kind_table.h"
#include "core/model/constructions.h"
#include "core/files/old_document.h"
#include "core/files/old_document_read.h"
#include "core/files/param_stream.h"
#include "core/files/preferences.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/geometry/graph_commands.h"
#include "core/geometry/loci.h"
#include "core/geometry/path.h"
#include "core/geometry/transform.h"
#include "core/model/handles.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "core/text/tables.h"
#include "core/text/text_objects.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

// Pi to 13 decimals. CircleLabel computes anchors with these two values, so a longer constant
// would change the last digits of the angles it gives.
static constexpr double kOldPi = 3.1415926535898;
static constexpr double kOldTwoPi = 6.2831853071796;
// The orientationParent of a row that takes its direction from no parent; it ends the walk in
// OldDocOnVerticalAxis.
static constexpr uint16_t kRowHasNoOrientation = 65535;

// ---- Reading

StatusCode OldDocReadBlock(OldDocReader* reader, std::span<uint8_t> bytes, const uint8_t* runs)
{
    const StatusCode status = StreamRead(reader->stream, bytes.data(), bytes.size());
    // The end of the stream inside a block means a damaged document, not a normal end, so callers
    // do not see kStatusEndOfData from here.
    if (status == kStatusEndOfData)
        return kStatusMalformed;
    if (status)
        return status;
    // A run list is made of pairs, a field count and a field width, ended by 0, 0: {3, 4, 0, 0}
    // covers three fields of 4 bytes. Single bytes need no swap, so callers pass null for blocks
    // made of them.
    if (reader->macForm && runs)
        OldDocApplyRuns(runs, bytes);
    return kStatusOk;
}

static StatusCode BytesLeft(const OldDocReader* reader, int64_t* left)
{
    int64_t position = 0;
    int64_t size = 0;
    StatusCode status = StreamTell(reader->stream, &position);
    if (!status)
        status = StreamGetSize(reader->stream, &size);
    *left = size - position;
    return status;
}

StatusCode OldDocSkip(OldDocReader* reader, int64_t count)
{
    int64_t left = 0;
    const StatusCode status = BytesLeft(reader, &left);
    if (status)
        return status;
    // A length from the file can move the stream neither backwards nor past its end.
    if (count < 0 || count > left)
        return kStatusMalformed;
    // The 1 makes the count relative to the current position.
    return count ? StreamSeek(reader->stream, count, 1) : kStatusOk;
}

static int16_t GetI16(const uint8_t* p)
{
    return static_cast<int16_t>(StreamGetU16(p));
}

static double GetF32(const uint8_t* p)
{
    // The bits are copied rather than the pointer cast, which keeps clear of alignment and
    // aliasing rules. The value is widened to double on return.
    const uint32_t bits = StreamGetU32(p);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

static double GetF64(const uint8_t* p)
{
    // The low 32-bit word comes first, as it does after the swap of an 8-byte field of the Mac
    // form.
    const uint64_t bits = StreamGetU32(p) | uint64_t{StreamGetU32(p + 4)} << 32;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A label offset from a stored real: truncated, NaN and out-of-range values held.
static int16_t OffsetOf(double value)
{
    // NaN is the one value unequal to itself. It must be caught before the cast, which is
    // undefined for it, and clamping would not remove it.
    if (!(value == value))
        return 0;
    // Clamping comes before the cast: 40000 becomes 32767, and -3.7 becomes -3.
    return static_cast<int16_t>(std::clamp(value, double{INT16_MIN}, double{INT16_MAX}));
}

static bool HasParents(const OldDocObject& object)
{
    return object.parentCount > 0;
}

// ---- Styles and labels

static int32_t ConvertedSize(const OldDocReader& reader, uint16_t size)
{
    // PC sizes are scaled from 72 to 96 per inch, and the 36 is half the divisor, for rounding: 12
    // gives 1188 / 72 = 16. Mac sizes are taken as stored.
    const int32_t converted = reader.macForm ? size : (96 * size + 36) / 72;
    // A result outside 8 to 127 falls back to 12. In the PC form that happens to sizes below 6 and
    // above 95.
    return converted < 8 || converted > 127 ? 12 : converted;
}

void OldDocTextStyle(const OldDocReader& reader, const uint8_t* oldStyle, TextStyle* style)
{
    const uint16_t flags = StreamGetU16(oldStyle);
    *style = {.font = 1, .size = 1, .weight = 1, .slant = 1, .underline = 1, .overMark = 1, .width = 1,
              .red = 1, .green = 1, .blue = 1, .level = 0};
    // The font number of the Mac form is not used, so such texts keep font 1. The clamp keeps a PC
    // number positive when it is narrowed to 16 signed bits.
    if (!reader.macForm)
        style->font = static_cast<int16_t>(std::clamp<int32_t>(StreamGetU16(oldStyle + 2), 1, INT16_MAX));
    style->size = static_cast<int16_t>(ConvertedSize(reader, StreamGetU16(oldStyle + 4)));
    if (flags & kLegacyBold)
        style->weight = 2;
    if (flags & kLegacyItalic)
        style->slant = 2;
    if (flags & kLegacyUnderline)
        style->underline = 2;
}

// Unlike OldDocTextStyle, this starts from the style that the object already has and passes font 0
// in place of the stored font number.
void OldDocApplyObjectStyle(const OldDocReader& reader, const uint8_t* oldStyle, SketchObject* object)
{
    const LegacyTextStyle legacy = {
        .flags = static_cast<uint16_t>(StreamGetU16(oldStyle) & (kLegacyBold | kLegacyItalic | kLegacyUnderline)),
        .size = static_cast<uint16_t>(ConvertedSize(reader, StreamGetU16(oldStyle + 4))),
        .font = 0};
    TextStyle style = object->detail->style;
    TextStyleFromLegacy(legacy, &style);
    // As when object records are read, a class with its own setter gets the style through it
    // instead of by assignment.
    const TextOps* ops = kClassTable[object->objClass].textOps;
    if (ops && ops->setTextStyle)
        ops->setTextStyle(object, style);
    else
        object->detail->style = style;
}

void OldDocCentreLabel(SketchObject* object)
{
    object->defined = 1;
    LabelMeasure(object);
    LabelBlock& label = object->detail->label;
    // A negative width means that the label has not been measured, as OldDocLabelFromText leaves
    // it with -1; the stored offsets then stay.
    if (label.width < 0)
        return;
    // Moves the label back by half its measured size: an offset of 100 with a width of 41 becomes
    // 80, since the half is truncated to 20.
    label.offsetX = static_cast<int16_t>(label.offsetX - label.width / 2);
    label.offsetY = static_cast<int16_t>(label.offsetY - label.height / 2);
}

// Follows the parent that gives each object its direction until it meets the vertical axis or a
// row that has no such parent. Before a coordinate system has been read there is no axis to match,
// and the result is false.
bool OldDocOnVerticalAxis(const OldDocReader& reader, const SketchObject* object)
{
    // The number of objects read bounds the walk, so it ends even if the parents form a ring.
    for (int32_t steps = 0; object && steps <= reader.objectsRead; ++steps) {
        if (object == reader.verticalAxis)
            return true;
        if (object->row < 0 || object->row >= kConstructionCount)
            return false;
        const uint16_t source = kConstructionTable[object->row].orientationParent;
        if (source == kRowHasNoOrientation)
            return false;
        object = ObjParent(object, source);
    }
    return false;
}

// A text of at most capacity bytes, NUL or not, converted from the Mac
// character set in the Mac form; a new MemAlloc block, or null without memory.
static char* CopyOldText(const OldDocReader& reader, const uint8_t* text, size_t capacity, uint32_t* length)
{
    *length = static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(text), capacity));
    // One byte more than the text, because the stored field may be full and have no NUL of its
    // own.
    uint32_t size = *length + 1;
    auto* copy = static_cast<char*>(MemAlloc(size, 0));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, *length);
    copy[*length] = 0;
    // The block, its size and the length are passed by address, since the conversion can change
    // them. The caller must use the length it gets back and not the stored one.
    if (TextConvertLegacy(&copy, &size, length, !reader.macForm, true) == kStatusOk)
        return copy;
    MemFree(copy);
    return nullptr;
}

static StatusCode SetLabelText(const OldDocReader& reader, LabelBlock* label, const uint8_t* text, size_t capacity)
{
    uint32_t length = 0;
    char* copy = CopyOldText(reader, text, capacity, &length);
    // A null copy, for whatever reason, is reported as lack of memory.
    if (!copy)
        return kStatusNoMemory;
    // The length is held to kLabelTextMax, so longer text is cut instead of refused.
    // LabelBlockSetText is given a temporary copy that is freed right after.
    const bool stored = LabelBlockSetText(label, copy, static_cast<int32_t>(std::min<uint32_t>(length, kLabelTextMax)));
    MemFree(copy);
    return stored ? kStatusOk : kStatusNoMemory;
}

// Makes the label that the block readers then refine. Its offsets start at 0 from the zero fill,
// and the anchor and the width start as unset. The caller owns the result, and on failure out
// stays null.
StatusCode OldDocLabelFromText(const OldDocReader& reader, const OldDocObject& object, LabelBlock** out)
{
    *out = nullptr;
    auto* label = static_cast<LabelBlock*>(MemAlloc(sizeof(LabelBlock), kMemZero));
    if (!label)
        return kStatusNoMemory;
    label->state = 7;
    label->shown = object.record[kOldRecLabelShown] != 0;
    label->assumed = object.record[kOldRecLabelByte];
    label->anchor = kLabelAnchorUnset;
    label->width = -1;
    // The text field of the old record has 32 bytes and may be filled without a NUL.
    const StatusCode status = SetLabelText(reader, label, object.record + kOldRecLabelText, 32);
    if (status) {
        MemFree(label);
        return status;
    }
    *out = label;
    return kStatusOk;
}

// ---- The block readers

using BlockReader = StatusCode (*)(OldDocReader* reader, OldDocObject* object, OldDocBlock* out);

static void SetOffsets(OldDocBlock* out, int16_t x, int16_t y)
{
    out->label->offsetX = x;
    out->label->offsetY = y;
}

static StatusCode ReadPointBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    // The two 16-bit offsets are swapped as one 4-byte field. In the Mac form this reverses the
    // bytes and also exchanges the two words, so the word stored second is read as x.
    static constexpr uint8_t kRuns[] = {3, 4, 0, 0};
    uint8_t b[12];
    if (StatusCode status = OldDocReadBlock(reader, b, kRuns))
        return status;
    if (object->record[kOldRecLabelShown])
        SetOffsets(out, GetI16(b + 8), GetI16(b + 10));
    const int32_t row = object->header.row;
    // The stored position is kept for free points and for points of these two rows.
    if (row == 0 || row == kRowPointOnPath || row == kRowHorizontalUnitPoint) {
        out->hasPosition = true;
        // The cast to a signed integer comes first, so that 0xFFFFFFFF becomes -1 and not a large
        // positive number.
        out->position = {.x = static_cast<double>(static_cast<int32_t>(StreamGetU32(b))),
                         .y = static_cast<double>(static_cast<int32_t>(StreamGetU32(b + 4)))};
    }
    return kStatusOk;
}

// Shared by straight objects and axes. Of the 30 bytes the first 16 are not used; the anchor is at
// 16, the offsets at 24 and 26 and the form in the last byte. The runs cover 28 bytes, because the
// last two are single bytes.
static StatusCode ReadStraightFields(OldDocReader* reader, OldDocBlock* out, uint8_t* form)
{
    static constexpr uint8_t kRuns[] = {3, 8, 1, 4, 0, 0};
    uint8_t b[30];
    if (StatusCode status = OldDocReadBlock(reader, b, kRuns))
        return status;
    const double anchor = GetF64(b + 16);
    // A NaN anchor is turned into the unset mark, so no later computation sees it.
    out->label->anchor = anchor == anchor ? anchor : kLabelAnchorUnset;
    SetOffsets(out, GetI16(b + 24), GetI16(b + 26));
    *form = b[29];
    return kStatusOk;
}

static StatusCode ReadStraightBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    static constexpr int32_t kRowOfForm[] = {kRowLine, kRowRay, kRowSegment};
    uint8_t form = 0;
    StatusCode status = ReadStraightFields(reader, out, &form);
    // The old document has one row for lines, rays and segments, and the form byte tells them
    // apart: 0 is a line, 1 a ray and 2 a segment. An unknown form leaves the row as it is, as do
    // rows other than kRowSegment.
    if (!status && object->header.row == kRowSegment && form < std::size(kRowOfForm))
        object->header.row = kRowOfForm[form];
    return status;
}

// The anchor angle and offsets of a circle's label from its stored (a, b).
static void CircleLabel(OldDocBlock* out, double a, double b)
{
    // The absolute value puts the angle in the right half first, and the next tests move it to its
    // real place. For (1, 1) the arctangent is -0.785 and the anchor becomes 5.498; for (-1, 1) it
    // is mirrored to 3.927.
    double angle = std::atan(-b / std::fabs(a));
    // With both values 0 the quotient is NaN. The anchor then stays unset and the offsets stay 0.
    if (!(angle == angle)) {
        out->label->anchor = kLabelAnchorUnset;
        return;
    }
    if (a < 0)
        angle = kOldPi - angle;
    if (angle < 0)
        angle += kOldTwoPi;
    out->label->anchor = angle;
    // The stored pair also gives the offsets, scaled by 16 across and 10 down: (1, 1) gives 16 and
    // 10.
    SetOffsets(out, OffsetOf(a * 16), OffsetOf(b * 10));
}

static StatusCode ReadCircleBlock(OldDocReader* reader, OldDocObject*, OldDocBlock* out)
{
    static constexpr uint8_t kRuns[] = {12, 1, 2, 4, 0, 0};
    uint8_t b[20];
    StatusCode status = OldDocReadBlock(reader, b, kRuns);
    if (!status)
        CircleLabel(out, GetF32(b + 12), GetF32(b + 16));
    return status;
}

static StatusCode ReadPolygonBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    static constexpr uint8_t kRuns[] = {1, 2, 2, 4, 0, 0};
    uint8_t b[10] = {};
    // Before version 11 the block is just the count. The buffer is zeroed, so the two reals then
    // read as 0.
    const size_t head = reader->version >= 11 ? 10 : 2;
    if (StatusCode status = OldDocReadBlock(reader, {b, head}, kRuns))
        return status;
    const uint16_t count = StreamGetU16(b);
    const double a = GetF32(b + 2);
    // Each of the count entries takes 8 bytes and is passed over. They must be skipped even though
    // nothing is kept, or the next read would start inside them.
    if (StatusCode status = OldDocSkip(reader, int64_t{count} * 8))
        return status;
    // A circle interior is stored as a polygon, and its kind gives it away. The class is corrected
    // here, and the two reals are read like those of a circle.
    if (object->header.kind == kKindCircleInterior) {
        object->header.objClass = kClassCircleInterior;
        CircleLabel(out, a, GetF32(b + 6));
    } else if (count > 0 && a == a) {
        // The stored position runs over the number of corners and is scaled by it: 3 on a polygon
        // of 4 corners gives 0.75. Testing the count first avoids dividing by 0.
        out->label->anchor = a / count;
    }
    return kStatusOk;
}

static StatusCode ReadArcBlock(OldDocReader* reader, OldDocObject*, OldDocBlock*)
{
    // Nothing of an arc's block is kept, but it must be stepped over at its exact size: 58 bytes
    // in the Mac form and 41 in the PC form.
    return OldDocSkip(reader, reader->macForm ? 36 + 16 + 4 + 1 + 1 : 36 + 4 + 1);
}

// Leaves the stream at the first byte of the text. In the Mac form counted becomes the number of
// bytes left in the block from there on; the PC form has no such count and gives -1.
static StatusCode ReadTextHead(OldDocReader* reader, uint16_t* textLength, int64_t* counted)
{
    static constexpr uint8_t kMacRuns[] = {1, 4, 5, 2, 0, 0};
    static constexpr uint8_t kU16[] = {1, 2, 0, 0};
    uint8_t head[14];
    if (!reader->macForm) {
        StatusCode status = OldDocReadBlock(reader, {head, 6}, nullptr);
        *textLength = StreamGetU16(head + 4);
        *counted = -1;
        return status;
    }
    if (StatusCode status = OldDocReadBlock(reader, head, kMacRuns))
        return status;
    *counted = StreamGetU32(head);
    // The last word of the head counts 2-byte items that come before the text length.
    if (StatusCode status = OldDocSkip(reader, int64_t{StreamGetU16(head + 12)} * 2))
        return status;
    uint8_t length[2];
    StatusCode status = OldDocReadBlock(reader, length, kU16);
    *textLength = StreamGetU16(length);
    *counted -= 2 * int64_t{StreamGetU16(head + 12)} + 2;
    return status;
}

static StatusCode ReadTextBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    uint16_t length = 0;
    int64_t counted = 0;
    if (StatusCode status = ReadTextHead(reader, &length, &counted))
        return status;
    // The text must fit in the counted bytes. This also catches a count that the subtraction in
    // ReadTextHead made negative.
    if (reader->macForm && counted < length)
        return kStatusMalformed;
    uint8_t* bytes = nullptr;
    StatusCode status = StreamReadAlloc(reader->stream, &bytes, length, 0);
    if (status)
        return status == kStatusEndOfData ? kStatusMalformed : status;
    uint32_t textLength = 0;
    char* text = CopyOldText(*reader, bytes, length, &textLength);
    MemFree(bytes);
    if (!text)
        return kStatusNoMemory;
    auto* init = static_cast<TextInitRecord*>(MemAlloc(sizeof(TextInitRecord), kMemZero));
    LayoutNode* root = init ? LayNodeFromText(text, textLength, true) : nullptr;
    MemFree(text);
    // This covers both failures: without init no layout is tried, and without a layout init is
    // freed.
    if (!root) {
        MemFree(init);
        return kStatusNoMemory;
    }
    init->root = root;
    OldDocTextStyle(*reader, object->record + kOldRecStyle, &init->style);
    init->x = GetI16(object->record + kOldRecX);
    init->y = GetI16(object->record + kOldRecY);
    // The record goes into out before the last skip, which can still fail; OldDocFreeBlock then
    // releases it by way of extraClass.
    out->extra = init;
    out->extraClass = kClassText;
    // A Mac block may have more bytes after the text. With 22 bytes left and a text of 20, another
    // 2 are skipped.
    return reader->macForm ? OldDocSkip(reader, counted - length) : kStatusOk;
}

// ---- Measurements and calculations

struct MeasCode {
    int32_t row;
    int32_t parentOrder;
};

// Indexed by the code byte of the block. Different codes can lead to the same row with another
// parent order: code 6 gives row 47 with order 4, and code 14 gives row 47 with order 0.
static constexpr MeasCode kMeasCodes[] = {
    {40, 0}, {41, 1}, {43, 0}, {44, 0}, {45, 0}, {46, 0}, {47, 4}, {48, 4}, {49, 0}, {50, 0}, {42, 1},
    {51, 0}, {52, 0}, {51, 0}, {47, 0}, {48, 0}, {53, 0}, {54, 0}, {55, 0}, {47, 0}, {48, 0},
};
static_assert(std::size(kMeasCodes) == 21);
// Index 12 of the table above, row 52. The two must stay in step.
static constexpr uint8_t kMeasCodeCalculation = 12;

// The longest caption kept. The buffer in ReadMeasurementBlock has one byte more, for the NUL.
static constexpr size_t kCaptionCapacity = 251;

// One length-prefixed string: PC form the length byte and its bytes, Mac form
// a fixed field of 1 + capacity bytes whose length byte is held to the field.
static StatusCode ReadOldString(OldDocReader* reader, size_t macCapacity, uint8_t* text, size_t* length)
{
    uint8_t count = 0;
    if (StatusCode status = OldDocReadBlock(reader, {&count, 1}, nullptr))
        return status;
    *length = reader->macForm ? std::min<size_t>(count, macCapacity) : count;
    uint8_t field[255];
    // The Mac field is read in full however short its string is: a length of 200 in a field of 251
    // consumes 251 bytes there but 200 in the PC form. A length byte cannot exceed 255, so the
    // local field holds either.
    const size_t stored = reader->macForm ? macCapacity : count;
    if (StatusCode status = OldDocReadBlock(reader, {field, stored}, nullptr))
        return status;
    if (text)
        std::memcpy(text, field, std::min(*length, kCaptionCapacity));
    *length = std::min(*length, kCaptionCapacity);
    return kStatusOk;
}

// The caption without trailing blanks and equals signs; 4 when it had style runs.
static StatusCode ReadMeasStrings(OldDocReader* reader, uint8_t* caption, size_t* length)
{
    size_t dropped = 0;
    size_t runs = 0;
    // Three strings follow one another. The first is dropped, the second is the caption, and of
    // the third only the length matters. They must be read in this order to keep the stream in
    // place.
    StatusCode status = ReadOldString(reader, 255, nullptr, &dropped);
    if (!status)
        status = ReadOldString(reader, kCaptionCapacity, caption, length);
    if (!status)
        status = ReadOldString(reader, kCaptionCapacity, nullptr, &runs);
    if (status)
        return status;
    // "AB = " is cut down to "AB". A caption made of blanks and equals signs becomes empty, and
    // the caller then does not use it as a name.
    while (*length > 0 && (caption[*length - 1] == ' ' || caption[*length - 1] == '='))
        --*length;
    caption[*length] = 0;
    return runs ? kStatusLong : kStatusOk;
}

static int32_t PrecisionOf(int32_t row)
{
    // Row 0 and rows outside the table have no measure and take kMeasureNone.
    const uint16_t index = row > 0 && row < kConstructionCount ? kConstructionTable[row].measureIndex : kMeasureNone;
    const int32_t* precisions = gCurrentSketch->prefs.precisions;
    // Groups the measures by the three precisions of the preferences: 0 to 4, 8 and 10 use the
    // first, 5 and 7 the second, and the others the third.
    if (index <= 4 || index == 8 || index == 10)
        return precisions[0];
    if (index == 5 || index == 7)
        return precisions[1];
    return precisions[2];
}

static StatusCode FillMeasRecord(const OldDocReader& reader, const OldDocObject& object, MeasInitRecord* meas)
{
    LayoutNode* root = LayNodeNew(kLayEmpty, nullptr, 0);
    // The layout starts as an empty node, since the old block holds no layout for the value text.
    if (!root)
        return kStatusNoMemory;
    meas->text.root = root;
    OldDocTextStyle(reader, object.record + kOldRecStyle, &meas->text.style);
    meas->text.x = GetI16(object.record + kOldRecX);
    meas->text.y = GetI16(object.record + kOldRecY);
    meas->precision = PrecisionOf(object.header.row);
    // The automatic name is the starting point; ReadMeasurementBlock changes it to the label name
    // if the block has a usable caption.
    meas->nameMode = kMeasNameAuto;
    meas->customName = nullptr;
    return kStatusOk;
}

static constexpr size_t kMaxCalcTokens = 40;

// The token stream of a calculation, its parents read ahead, as keys.
static StatusCode ReadCalcKeys(OldDocReader* reader, const OldDocObject& object, OldDocBlock* out, ExprRecord* keys)
{
    static constexpr uint8_t kTokenRuns[] = {kMaxCalcTokens, 2, 0, 0};
    static constexpr uint8_t kCountRuns[] = {1, 2, 0, 0};
    if (StatusCode status = OldDocSkip(reader, reader->macForm ? 6 : 5))
        return status;
    uint8_t count[2];
    if (StatusCode status = OldDocReadBlock(reader, count, kCountRuns))
        return status;
    const uint16_t n = StreamGetU16(count);
    // The count comes from the file and is checked before it sizes the read into the fixed
    // buffers: at most 40 tokens, or 80 bytes.
    if (n > kMaxCalcTokens)
        return kStatusMalformed;
    uint8_t bytes[2 * kMaxCalcTokens];
    if (StatusCode status = OldDocReadBlock(reader, {bytes, 2u * n}, kTokenRuns))
        return status;
    uint16_t tokens[kMaxCalcTokens];
    for (uint16_t i = 0; i < n; ++i)
        tokens[i] = StreamGetU16(bytes + 2 * i);
    // The parents follow the tokens in the stream and are needed to convert them, so they are read
    // here rather than by the common path. The list is kept in out, which owns it from then on.
    if (HasParents(object)) {
        if (StatusCode status = OldDocReadParents(reader, object.parentCount, 0, true, &out->parents))
            return status;
    }
    return OldDocConvertCalcTokens(reader, {tokens, n}, &out->parents, keys);
}

static StatusCode MakeMeasExtra(OldDocReader* reader, OldDocObject* object, OldDocBlock* out, bool isCalc,
                                MeasInitRecord** meas)
{
    const size_t size = isCalc ? sizeof(CalcRecord) : sizeof(MeasInitRecord);
    void* extra = MemAlloc(size, kMemZero);
    if (!extra)
        return kStatusNoMemory;
    // The record and its class go into out before they are filled, so a later failure is cleaned
    // up by OldDocFreeBlock. The caller must have set the class in the header before this call.
    out->extra = extra;
    out->extraClass = object->header.objClass;
    *meas = isCalc ? &static_cast<CalcRecord*>(extra)->meas : static_cast<MeasInitRecord*>(extra);
    if (StatusCode status = FillMeasRecord(*reader, *object, *meas))
        return status;
    if (!isCalc)
        return kStatusOk;
    auto* calc = static_cast<CalcRecord*>(extra);
    return ReadCalcKeys(reader, *object, out, &calc->expr);
}

static StatusCode ReadMeasurementBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    uint8_t b[8];
    if (StatusCode status = OldDocReadBlock(reader, {b, reader->macForm ? 8u : 7u}, nullptr))
        return status;
    const uint8_t code = b[4];
    if (code >= std::size(kMeasCodes))
        return kStatusNotRecognised;
    // Taken before the row is replaced, because later tests ask whether the old object had a
    // construction at all.
    const bool hasRow = object->header.row != 0;
    if (hasRow) {
        // The code byte decides the row, whatever row the header had: code 6 turns it into row 47
        // and asks for parent order 4.
        object->header.row = kMeasCodes[code].row;
        out->parentOrder = kMeasCodes[code].parentOrder;
    }
    uint8_t caption[kCaptionCapacity + 1];
    size_t length = 0;
    StatusCode status = ReadMeasStrings(reader, caption, &length);
    if (StatusIsFailure(status))
        return status;
    // Without a construction only a calculation makes sense, as a measurement needs something to
    // measure. The strings have been read by then.
    if (!hasRow && code != kMeasCodeCalculation)
        return kStatusNotRecognised;
    const bool isCalc = code == kMeasCodeCalculation;
    object->header.objClass = isCalc ? kClassCalculation : kClassMeasurement;
    if (isCalc && !hasRow)
        object->header.kind = kKindPlainMeasurement;  // a free object names a kind of its class
    MeasInitRecord* meas = nullptr;
    if (StatusKeepWorse(&status, MakeMeasExtra(reader, object, out, isCalc, &meas)))
        return status;
    // A held caption leaves the label as it was made from the object record, and so does an empty
    // one.
    const bool held = b[6] != 0 || (isCalc && object->record[kOldRecNoCaptionLabel] != 0);
    if (length == 0 || held)
        return status;
    out->label->shown = 0;
    out->label->state = 7;
    // The caption becomes the text of a hidden label, and the measurement takes its name from that
    // label.
    meas->nameMode = kMeasNameLabel;
    StatusKeepWorse(&status, SetLabelText(*reader, out->label, caption, length));
    return status;
}

// ---- Coordinate systems and axes

static int32_t CoordFlagsOf(uint8_t oldCode)
{
    // Tells which objects the old code was built from. An unknown code gives -1, and
    // ReadCoordSystemBlock refuses it before reading from the stream.
    switch (oldCode) {
    case 50:
        return kGraphGivenOrigin | kGraphGivenXPoint;
    case 51:
        return kGraphGivenCircle;
    case 55:
    case 56:
        return kGraphGivenOrigin | kGraphGivenXDistance;
    default:
        return -1;
    }
}

static StatusCode ReadCoordSystemBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    const int32_t flags = CoordFlagsOf(object->record[kOldRecRow]);
    if (flags < 0)
        return kStatusNotRecognised;
    ListHandle parents = 0;
    StatusCode status = OldDocSkip(reader, 16);
    if (!status)
        status = OldDocReadParents(reader, object->parentCount, object->parentOrder, true, &parents);
    if (status)
        return status;
    // GraphDefineCoordSystem is given no objects and works on the selection, so the parents are
    // selected first. The selection that was there before is lost, and it is empty afterwards.
    SelClear();
    uint16_t count = 0;
    ListCount(parents, &count);
    // Runs from the last parent to the first. Testing before the decrement lets the unsigned index
    // end properly, also when the list is empty.
    for (uint16_t i = count; i-- > 0;)
        SelAdd(ObjFromHandle(ListGet(parents, i)));
    ListFree(&parents);
    SketchObject* system = GraphDefineCoordSystem(flags, false, false, kGridSquare);
    SelClear();
    if (!system)
        return kStatusNoMemory;
    if (object->record[kOldRecHidden])
        SetObjectHiddenIfChanged(system, kVisHiddenByUser, false);
    system->lineStyle = 0;
    // The system and its two axes are remembered in the reader. ReadAxisBlock needs them, so the
    // system must come before its axes in the document.
    reader->coordSystem = system;
    reader->horizontalAxis = ObjParent(system, 0);
    reader->verticalAxis = ObjParent(system, 1);
    // The object already exists, so it is returned instead of data for making one.
    out->object = system;
    return kStatusOk;
}

static constexpr uint8_t kOldCodeHorizontalAxis = 52;

static StatusCode ReadAxisBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    uint8_t form = 0;
    if (StatusCode status = ReadStraightFields(reader, out, &form))
        return status;
    const bool horizontal = object->record[kOldRecRow] == kOldCodeHorizontalAxis;
    SketchObject* axis = horizontal ? reader->horizontalAxis : reader->verticalAxis;
    // An axis is not created from its own block; it came into being with the coordinate system. If
    // no system has been read, the document is malformed.
    if (!reader->coordSystem || !axis)
        return kStatusMalformed;
    SetObjectHiddenIfChanged(axis, object->header.visibility, false);
    double& t = out->label->anchor;
    // Rescales the anchor about the middle, 0.5, and reverses it for the vertical axis: 0.75
    // becomes 1.0 on the horizontal axis and 0.0 on the vertical one. The unset mark must stay as
    // it is, hence the test.
    if (t != kLabelAnchorUnset)
        t = (t - 0.5) * (horizontal ? 2 : -2) + 0.5;
    out->object = axis;
    return kStatusOk;
}

// ---- Loci, tables, buttons, the rest

static StatusCode ReadLocusBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    static constexpr uint8_t kRuns[] = {2, 1, 1, 2, 0, 0};
    uint8_t b[6];
    if (StatusCode status = OldDocReadBlock(reader, b, kRuns))
        return status;
    // A locus needs its driver, the path and the traced object. They are the first, second and
    // last parents, and those in between are not used.
    if (object->parentCount < 3)
        return kStatusMalformed;
    ListHandle stored = 0;
    if (StatusCode status = OldDocReadParents(reader, object->parentCount, 0, true, &stored))
        return status;
    uint16_t count = 0;
    ListCount(stored, &count);
    SketchObject* driver = ObjFromHandle(ListGet(stored, 0));
    SketchObject* path = ObjFromHandle(ListGet(stored, 1));
    SketchObject* traced = ObjFromHandle(ListGet(stored, static_cast<uint16_t>(count - 1)));
    // The object pointers have been fetched by now, so the list of handles can go before the first
    // return that follows.
    ListFree(&stored);
    const PathInterface* pathOps = path ? PathInterfaceOf(path->kind) : nullptr;
    // The path must be of a kind that can serve as a path, since its interface gives the range
    // below.
    if (!driver || !traced || !pathOps)
        return kStatusNotRecognised;
    int32_t failure = 0;
    out->parents = LocusParentList(traced, driver, path, &failure);
    // The failure flag separates lack of memory from parents that do not make a locus.
    if (!out->parents)
        return failure ? kStatusNoMemory : kStatusNotRecognised;
    auto* curve = static_cast<CurveCreationRecord*>(MemAlloc(sizeof(CurveCreationRecord), kMemZero));
    if (!curve)
        return kStatusNoMemory;
    double interval[2] = {};
    // The range is taken from the path as it is now, so the path must have been read and made
    // before the locus.
    pathOps->domain(path, &gCurrentSketch->window, interval);
    *curve = {.tMin = interval[0], .tMax = interval[1], .mode = 4, .count = StreamGetU16(b + 2),
              .endKind = pathOps->endKind(path), .filled = b[5] == 0};
    out->extra = curve;
    out->extraClass = kClassCurve;
    return kStatusOk;
}

static StatusCode ReadTableBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    // TableReadLegacy takes the byte order from a global. It is set for this one call and then put
    // back, with no return in between.
    const bool otherOrder = gOldDocOtherByteOrder;
    gOldDocOtherByteOrder = reader->macForm;
    TableCreateRecord* record = nullptr;
    const StatusCode status = TableReadLegacy(reader->stream, &record, GetI16(object->record + kOldRecX),
                                              GetI16(object->record + kOldRecY), reader->version >= 12);
    gOldDocOtherByteOrder = otherOrder;
    // Stored whatever the status is, so that a partly read record is freed along with the block.
    out->extra = record;
    out->extraClass = kClassDataTable;
    return status == kStatusEndOfData ? kStatusMalformed : status;
}

static constexpr int64_t kExtraLengthBase = kOldRecordSize;

// Steps over the block of a class that is not converted and reports it as not recognised. The
// stream ends up behind the block, so reading can go on with the next object.
static StatusCode ReadGenericBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock*)
{
    static constexpr uint8_t kRuns[] = {2, 2, 0, 0};
    const int64_t length = StreamGetU32(object->record + kOldRecExtraLength);
    const int64_t parentBytes = 2 * int64_t{object->parentCount};
    // The stored length counts the object record, 2 bytes for each parent and the block's own
    // data. A positive length too small for the first two is malformed.
    int64_t skip = length - kExtraLengthBase - parentBytes;
    if (length > 0 && skip < 0)
        return kStatusMalformed;
    // Without a length in the record, the block begins with its own: a 16-bit size, then a word
    // that must be 0.
    if (length == 0) {
        uint8_t words[4];
        if (StatusCode status = OldDocReadBlock(reader, words, kRuns))
            return status;
        if (StreamGetU16(words + 2) != 0)
            return kStatusMalformed;
        skip = StreamGetU16(words);
    }
    // The parents' bytes were taken off only for the check and are added again here: with 3
    // parents and 20 bytes of own data, 26 bytes are skipped.
    const StatusCode status = OldDocSkip(reader, skip + parentBytes);
    return status ? status : kStatusNotRecognised;
}

// ---- Dispatch

enum ColorRule : uint8_t {
    kColorBlack,
    kColorGrey,
    kColorKept,
    kColorFirstShade,
};

struct ClassBlock {
    int32_t objClass;
    BlockReader read;
    ColorRule color;
};

// Indexed directly by class number, so the order matters; the two assertions below stop the build
// if a row is missing or out of place.
static constexpr ClassBlock kClassBlocks[] = {
    {kClassText, ReadTextBlock, kColorBlack},
    {kClassPoint, ReadPointBlock, kColorFirstShade},
    {kClassStraight, ReadStraightBlock, kColorFirstShade},
    {kClassCircle, ReadCircleBlock, kColorFirstShade},
    {kClassPolygon, ReadPolygonBlock, kColorKept},
    {kClassCircleInterior, ReadPolygonBlock, kColorKept},
    {kClassCurve, ReadLocusBlock, kColorFirstShade},
    {kClassMeasurement, ReadMeasurementBlock, kColorBlack},
    {kClassCoordSystem, ReadCoordSystemBlock, kColorGrey},
    {kClassAxis, ReadAxisBlock, kColorGrey},
    {kClassButton, OldDocReadButtonBlock, kColorFirstShade},
    {kClassCalculation, ReadMeasurementBlock, kColorBlack},
    {kClassArc, ReadArcBlock, kColorFirstShade},
    {kClassArcInterior, ReadArcBlock, kColorFirstShade},
    {kClassIterationRule, ReadGenericBlock, kColorFirstShade},
    {kClassIteratedImage, ReadGenericBlock, kColorFirstShade},
    {kClassPicture, ReadGenericBlock, kColorFirstShade},
    {kClassDataTable, ReadTableBlock, kColorFirstShade},
};
static_assert(std::size(kClassBlocks) == kClassCount);

static constexpr bool ClassBlocksInOrder()
{
    for (size_t i = 0; i < std::size(kClassBlocks); ++i)
        if (kClassBlocks[i].objClass != static_cast<int32_t>(i))
            return false;
    return true;
}
static_assert(ClassBlocksInOrder());

// Stands in for a class number outside the table, so that such an object is skipped by its stored
// length.
static constexpr ClassBlock kOtherClassBlock = {kClassUnknown, ReadGenericBlock, kColorFirstShade};

static int32_t AdjustedColor(ColorRule rule, int32_t index)
{
    switch (rule) {
    case kColorBlack:
        return 0;
    case kColorGrey:
        return 2;
    case kColorKept:
        return index;
    case kColorFirstShade:
        // Keeps the multiples of 4 from 0 to 28, which drops the shade within a group of four:
        // index 23 becomes 20.
        return index & 0x1C;
    }
    return index;
}

// Fills out for one object: the label first, because the block readers write to it, then the block
// of its class, then the color. With kStatusOk or kStatusLong the caller owns what out holds;
// otherwise out is empty again.
StatusCode OldDocReadClassData(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    *out = {};
    // A parent order of -1 means that the block gave none.
    out->parentOrder = -1;
    StatusCode status = OldDocLabelFromText(*reader, *object, &out->label);
    if (status)
        return status;
    const int32_t objClass = object->header.objClass;
    // The entry is chosen before the reader runs, because a reader may change the class in the
    // header. The color rule is thus that of the stored class.
    const ClassBlock& block = objClass >= 0 && objClass < kClassCount ? kClassBlocks[objClass] : kOtherClassBlock;
    status = block.read(reader, object, out);
    out->colorIndex = AdjustedColor(block.color, object->record[kOldRecColor]);
    if (status != kStatusOk && status != kStatusLong)
        OldDocFreeBlock(out);
    return status;
}

// For use after an object was made from the block. It frees just the two outer blocks and leaves
// what they refer to, now in the object's hands. The parent and parameter lists are not touched.
void OldDocBlockCreated(OldDocBlock* block)
{
    MemFree(block->extra);
    MemFree(block->label);
    block->extra = nullptr;
    block->label = nullptr;
}

// For a block from which no object was made: contents go first, then the lists, then the outer
// blocks. An object in block->object is forgotten, not deleted.
void OldDocFreeBlock(OldDocBlock* block)
{
    const int32_t objClass = block->extraClass;
    int32_t (*release)(SketchObject*, void*) =
        objClass >= 0 && objClass < kClassCount ? kClassTable[objClass].onCreate : nullptr;
    // Called with a null object, the class hook releases the contents of the extra record. It must
    // run while that record still exists.
    if (block->extra && release)
        release(nullptr, block->extra);
    if (block->label)
        LabelTextFree(block->label);
    ListFree(&block->parents);
    ListFree(&block->params);
    OldDocBlockCreated(block);
    *block = {};
}

// ---- Parameter converters

static StatusCode RealsBlock(std::span<const double> values, ListHandle* params)
{
    // Parameter lists count in 32-bit words, so a double takes two: 2 reals make 4 words.
    const auto words = static_cast<uint32_t>(2 * values.size());
    if (!ListNew(words, words, params))
        return kStatusNoMemory;
    std::memcpy(ListEntries(*params), values.data(), values.size_bytes());
    return kStatusOk;
}

StatusCode OldDocPathParamBlock(SketchObject* path, const RealPoint* near, ListHandle* params)
{
    *params = 0;
    const PathInterface* ops = path ? PathInterfaceOf(path->kind) : nullptr;
    if (!ops)
        return kStatusNotRecognised;
    const auto words = static_cast<uint32_t>(ops->paramWords);
    if (!ListNew(words, words, params))
        return kStatusNoMemory;
    PathParam param{};
    RealPoint position{};
    // With a position the nearest point on the path is taken; without one, a random point inside
    // the window.
    if (near)
        ops->nearestParam(path, *near, &position, nullptr, &param);
    else
        ops->randomParam(path, true, &gCurrentSketch->window, &param, &position);
    // The copy is held to the smaller of the two sizes, since the words a path kind uses need not
    // match the size of PathParam.
    std::memcpy(ListEntries(*params), &param, std::min<size_t>(4u * words, sizeof param));
    return kStatusOk;
}

StatusCode OldDocPathPointParams(OldDocReader*, const OldDocObject&, ListHandle parents, const OldDocBlock& block,
                                 ListHandle* params)
{
    SketchObject* path = ObjFromHandle(ListGet(parents, 0));
    // The stored position is of use only on a path that is defined. Otherwise null is passed and a
    // random place is chosen.
    return OldDocPathParamBlock(path, path && path->defined ? &block.position : nullptr, params);
}

StatusCode OldDocUnitPointParams(OldDocReader*, ListHandle* params)
{
    const int32_t unit = std::clamp(gCurrentSketch->prefs.distanceUnit, 0, 2);
    double factor = gPreferences.unitFactors[unit];
    // This test also catches NaN. It is needed for the loop below, which would not end for 0 or a
    // negative factor.
    if (!(factor > 0) || !std::isfinite(factor))
        factor = 1;
    // Multiplies by ten until the factor is at least 10: 2.54 becomes 25.4, and 96 stays as it is.
    while (factor < 10)
        factor *= 10;
    return RealsBlock({&factor, 1}, params);
}

StatusCode OldDocTwoRealParams(const OldDocObject& object, ListHandle* params)
{
    const double values[2] = {GetF32(object.record + kOldRecRealA), GetF32(object.record + kOldRecRealB)};
    return RealsBlock(values, params);
}

// The handheld stored form of the transformation's parts from the old reals;
// its distances count 96 per inch, the old ones the old resolution.
static uint32_t OldTransformStored(const OldDocReader& reader, int32_t row, uint32_t sources, double a, double b,
                                   uint8_t* stored)
{
    // Mac distances count 72 per inch, so 72 becomes 96. PC distances are not scaled.
    const double scale = reader.macForm ? 96.0 / 72 : 1;
    const bool polar = row == 25;
    const double h = std::sqrt(a * a + b * b);
    // The reals that distances are taken from, in order; used moves on only when one is taken. A
    // vertical distance is thus the second real if a horizontal one came first, and the first real
    // otherwise.
    double next[2] = {a, b};
    uint32_t used = 0;
    double values[6];
    int32_t n = 0;
    if (sources & kXformSrcFixedAngle) {
        // An angle is stored as its sine, negated, and its cosine. In row 25 the two reals are a
        // vector: (3, 4) has length 5 and gives -0.8 and 0.6, and 5 becomes the distance. In other
        // rows the first real is the angle and the second the distance.
        values[n++] = polar ? -b / h : -std::sin(a);
        values[n++] = polar ? a / h : std::cos(a);
        next[0] = polar ? h : b;
    }
    if (sources & kXformSrcFixedRatio)
        values[n++] = a;
    if (sources & kXformSrcFixedDistance)
        values[n++] = next[used++] * scale;
    if (sources & kXformSrcFixedVertical) {
        const double v = next[used++] * scale;
        // The sign of the vertical distance is turned for rows 21 and 23.
        values[n++] = row == 21 || row == 23 ? -v : v;
    }
    PutReals(stored, values, n);
    // At most 5 reals are set, 40 bytes, which fits the 48 bytes the caller provides.
    return 8u * static_cast<uint32_t>(n);
}

StatusCode OldDocConvertTransformParams(OldDocReader* reader, const OldDocObject& object, ListHandle* params)
{
    *params = 0;
    const int32_t row = object.header.row;
    const uint16_t index = row >= 0 && row < kConstructionCount ? kConstructionTable[row].transformIndex : kTransformNone;
    // A row that is no transformation, or one without stored values, succeeds with params at 0.
    if (index >= kTransformCount || kTransformTable[index].blockWords == 0)
        return kStatusOk;
    const double a = GetF32(object.record + kOldRecRealA);
    const double b = GetF32(object.record + kOldRecRealB);
    // Infinity and NaN are refused before the trigonometry, where they would spread into the
    // values.
    if (!std::isfinite(a) || !std::isfinite(b))
        return kStatusMalformed;
    uint8_t stored[kTransferParamHeaderSize + 48] = {};
    const uint32_t bytes =
        OldTransformStored(*reader, row, kTransformTable[index].sources, a, b, stored + kTransferParamHeaderSize);
    // The header that the parameter converter expects: the file code of the row, then the number
    // of bytes that follow.
    stored[0] = static_cast<uint8_t>(kObjFileCodes.constructionFileCode(row));
    stored[1] = static_cast<uint8_t>(bytes);
    TransferContext context{};
    context.operation = kTransferMove;
    context.codes = &kObjFileCodes;
    context.source.mode = kTransferStored;
    context.source.length = kTransferParamHeaderSize + bytes;
    context.source.cursor = stored;
    // Version 1 makes the converter read the bytes in the form that OldTransformStored has just
    // built, so the two must change together.
    context.source.version = 1;
    context.destination.mode = kTransferObject;
    context.destination.row = row;
    const StatusCode status = ParamStreamTransfer(&context, row);
    // Lesser notices from the conversion are dropped here: the list is given back and the result
    // is kStatusOk.
    if (StatusIsFailure(status) || status == kStatusNotRecognised)
        return status;
    *params = context.destination.params;
    return kStatusOk;
}
