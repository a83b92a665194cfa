// Measurements: text objects (class 7) that show one number computed from
// their parents, and the value part that class-11 objects (calculations,
// parameters, functions) share with them. The compute table has one row per
// measurement index of the construction table; each row gives the value's
// distance and angle powers, its caption template and its compute function.
// Values are kept in display units: the sketch's units apply when they are
// computed.
//
// The caption is a layout built from a markup template: the name, " = ", the
// value and its unit. Its value-text slots keep the nodes that a refresh
// rewrites in place, so that a new value only changes strings and selects
// alternatives of two choice nodes; the template is parsed again only when
// the slots are empty or the sketch's display units changed.
//
// The stored value-format block follows the text part of a measurement's
// class record: u16 block length 6, u16 name mode, u16 precision; at format
// level 1 it is u16 0, u16 0, u16 1, u16 precision. Readers check the block's
// own length against the record it stands in.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/model/constructions.h"
#include "core/text/text_objects.h"

struct SketchObject;
struct LayoutNode;
struct TransferContext;
struct ValueInterface;
struct LayoutContext;

// The value-text slots: the name, the unit choice (alternative 1 the unit),
// the caption choice (alternative 1 " = ", value and unit), the value's
// mantissa, then the exponent choice and digits the value formatter makes.
enum : int32_t {
    kMeasSlotName = 0,
    kMeasSlotUnit = 1,
    kMeasSlotCaption = 2,
    kMeasSlotValue = 3,
    kMeasSlotCount = 6,
};

// The value part that measurements and class-11 objects share; it follows
// the text part of the record.
struct MeasClassData {
    TextClassData text;
    int32_t valid;  // 1 when value is defined
    int32_t precision;
    int32_t nameMode;
    LayoutNode* customName;
    int32_t layoutDistanceUnit;
    int32_t layoutAngleUnit;
    int32_t multipleOfPi;
    uint16_t templateIndex;
    double value;  // in display units
    // The slot nodes belong to the layout; only the layout frees them.
    LayoutNode* slots[kMeasSlotCount];
};

enum MeasNameMode : int32_t {
    kMeasNameAuto = 0,
    kMeasNameValueOnly = 1,
    kMeasNameCustom = 2,
    kMeasNameLabel = 3,
};

struct MeasComputeRow {
    int16_t distancePower;
    int16_t anglePower;
    uint16_t captionTemplate;  // string list 6; 30 chosen by parent count
    ComputeFn compute;         // null: the object computes its own value
};

inline constexpr int32_t kMeasRowCount = 18;
inline constexpr int32_t kMeasRowCalculation = 12;
inline constexpr int32_t kMeasRowFunction = 15;
inline constexpr uint16_t kMeasIndexFree = 19;      // independent calculations and parameters
inline constexpr uint16_t kMeasTemplateByCount = 30;  // also: no entry of string list 6
inline constexpr int32_t kMeasPrecisionMax = 5;

extern const MeasComputeRow kMeasComputeTable[kMeasRowCount];

// The value part of a class-7 or class-11 object; null for any other class.
MeasClassData* MeasData(SketchObject* object);
const MeasClassData* MeasData(const SketchObject* object);

// The compute row of the object's construction (index 19 read as row 12);
// null when the construction measures nothing.
const MeasComputeRow* MeasRowOf(const SketchObject* object);

// The template of a row marked 30, by construction row and parent count; 30
// when nothing matches.
uint16_t MeasTemplateByParents(int32_t row, int32_t parentCount);

// The object's current value in display units; false when it has none (not a
// value object, undefined, or its value is not valid).
bool MeasGetValue(const SketchObject* object, double* value);

// The distance and angle powers of a measurement's value, and whether it has
// no unit that can be told.
void MeasUnitDims(const SketchObject* object, int32_t* distancePower, int32_t* anglePower, int32_t* unitless);

// Compute function of every measuring construction: the row's compute, then
// the caption's refresh unless nothing shown displays it.
int32_t MeasRecompute(SketchObject* object, std::span<const uint32_t> parents);

// Decimal places of a new value: the sketch's distance precision when only a
// distance power is present, its angle precision when only an angle power is,
// else its precision for other values.
int32_t MeasDefaultPrecision(bool hasDistance, bool hasAngle);

// What a new measurement takes over: its text part's init record, then its
// own settings.
struct MeasInitRecord {
    TextInitRecord text;
    int32_t precision;
    int32_t nameMode;
    LayoutNode* customName;  // owned; only in name mode 2
};

// The default init record of a compute row: a fresh position, the sketch's
// default value style, an empty layout. 0 when the layout cannot be made.
int32_t MeasDefaultInit(MeasInitRecord* init, int32_t row);

// Class creation hook: extra is a MeasInitRecord or null for the defaults.
// With no object it only frees the record's layout and custom name and
// answers 1. 0 when the text part cannot be made.
int32_t MeasCreateHook(SketchObject* object, void* extra);
// Frees the custom name and the text part.
void MeasDestroy(SketchObject* object);

// Changes the name mode; the custom name (owned, null except for mode 2)
// replaces the old one. A changed mode recomputes and redraws the object and
// refreshes every text that shows its name.
void MeasSetNameMode(SketchObject* object, int32_t mode, LayoutNode* customName);
void MeasSetNameAuto(SketchObject* object);
void MeasSetNameNone(SketchObject* object);
void MeasSetNameFromLabel(SketchObject* object);

// Rewrites the caption's value text and shows or hides its unit; rebuilds the
// caption first when its slots are empty, or when the display units changed
// and the caption shows a unit.
void MeasRefreshText(SketchObject* object);
// Parses the caption template into a new layout and its slots. On a status
// above 1 the previous layout and slots stay. Answers the parse status.
int32_t MeasRebuildLayout(SketchObject* object);
// The placeholder callback of the caption templates; the context's user is
// the object.
int32_t MeasCaptionPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                               LayoutContext* context);
// The name as another text quotes it, appended to parent; null on failure.
// In name mode 1 the label; otherwise the caption's name, built afresh.
LayoutNode* MeasGetNameText(SketchObject* object, LayoutNode* parent);
// Bounds of text category 2: the layout's extent and the value margins.
int32_t MeasTextBounds(SketchObject* object);

// The value interface of measurements and calculations. Parts: 0 the value
// with its unit, 1 the whole caption, 2 the name, 3 the label.
extern const ValueInterface kMeasValueInterface;
void MeasValuePartFlags(const SketchObject* object, int32_t part, int32_t* changes, int32_t* showsNames);
LayoutNode* MeasValuePartNode(SketchObject* object, int32_t part, int32_t* dropFontAndSize, int32_t* stacksAsRows,
                              int32_t* wrapInStyle, TextStyle* style, int32_t* fresh);

// The class extension record: the text part's chunk, then the value-format
// block, padded to 4. Writing puts an empty layout (or, from format level 3,
// the custom name) in the chunk; reading fills a MeasInitRecord, the chunk's
// layout becoming the custom name in name mode 2. 35 malformed, 100 no memory.
int32_t MeasValueBlockIO(TransferContext* context);

// The value-format block. A level-1 block is 8 bytes, others give their own
// length; 6 in native form. End is the position after the block, rounded up
// to 4, counted from the source cursor; 35 when the block's length word is
// below 6 or points past the record.
StatusCode MeasValueBlockEnd(const TransferContext* context, uint32_t* end);

struct MeasValueFormat {
    int32_t nameMode;
    int32_t precision;
    uint32_t nameLength;  // older forms in name mode 2: the bytes of the old caption kept as the name
};

// Reads a stored block at the format level into name mode and precision,
// clamped to 0..3 and 0..5. Levels 1 and 2 hold the older forms: the old
// caption text (may be empty) decides the name mode when its automatic-name
// flag is clear. 35 when the block is too short for its level.
StatusCode MeasValueBlockRead(std::span<const uint8_t> block, int32_t level, std::span<const uint8_t> oldCaption,
                              MeasValueFormat* format);
// Writes the block for the format level: 6 bytes, or 8 at level 1 with the
// precision held to 4. Answers the bytes written, 0 when out is too small.
uint32_t MeasValueBlockWrite(std::span<uint8_t> out, int32_t level, const MeasValueFormat& format);
