/*
 * Keeps one packed settings record per motion target of a button, in a list of words where record
 * i belongs to parent i, and carries those records between button, dialog pane and running
 * controllers. The pane edits a copy: MotionParamsLoadPane builds it, then each
 * MotionParamsApplyDialog call either loads a newly chosen target's record into the controls or
 * stores the controls back into the copy. A mask worked out from the stored record decides which
 * controls show, so it has to be recomputed after each store. MotionApplyParams goes the other
 * way, matching controllers to parents and setting each from its record.
 */
#include "core/interaction/motion_params.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/base/packed_real.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/geometry/path.h"
#include "core/interaction/motion.h"
#include "core/model/constructions.h"
#include "core/model/dialog_host.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/units.h"
#include "core/text/labels.h"
#include "core/values/parameters.h"

namespace {

// Stored speeds behind choices 0 to 2; choice 3 stands for a typed speed. The pane shows a typed
// speed as the stored value divided by 3, so a stored 3.0 reads as 1.
constexpr double kSpeedTable[3] = {1.0, 3.0, 5.0};
constexpr uint32_t kListMotion = 17;
constexpr uint32_t kUnitDistance = 1;
constexpr uint32_t kUnitAngle = 2;

uint32_t UnitBitsOfKind(int32_t kind)
{
    if (kind == kKindAngleParameter)
        return kUnitAngle;
    return kind == kKindDistanceParameter ? kUnitDistance : 0;
}

// The unit a record's amount and domain belong to, held in the record itself. RefreshRecords
// compares it with the parameter's present kind to find records that no longer fit.
uint32_t UnitBits(const MotionParams& r)
{
    return (r.flags & kParamsUnitMask) >> kParamsUnitShift;
}

// A stored domain or amount into the sketch's display unit, and back.
double ToDisplay(double v, uint32_t unit)
{
    if (unit == kUnitAngle)
        return UnitsAngleFromRadians(v, true);
    return unit == kUnitDistance ? UnitsFromPixels(v) : v;
}

double FromDisplay(double v, uint32_t unit)
{
    // With no current sketch there is no preferred unit to convert from, so the value passes
    // through unchanged.
    if (unit == kUnitAngle)
        return gCurrentSketch ? UnitsAngleToRadians(v, gCurrentSketch->prefs.angleUnit) : v;
    return unit == kUnitDistance && gCurrentSketch ? UnitsToPixels(v, gCurrentSketch->prefs.distanceUnit) : v;
}

bool IsUnitPointRow(int32_t row)
{
    return row == kRowHorizontalUnitPoint || row == kRowVerticalUnitPoint || row == kRowOwnUnitFromPoint;
}

bool IsCircular(const SketchObject* path)
{
    return path && (KindIsA(path->kind, kKindCircle) || KindIsA(path->kind, kKindCircleInterior));
}

// Targets count from 1, as in the chooser. Index 0, which the pane holds before the first load,
// gives null, as does an index past the end of the list.
SketchObject* Target(const ControlField* pane, int32_t oneBased)
{
    const auto targets = static_cast<ListHandle>(pane[kAnimTargets].value.whole);
    uint16_t count = 0;
    ListCount(targets, &count);
    if (oneBased < 1 || oneBased > count)
        return nullptr;
    return ObjFromHandle(ListGet(targets, static_cast<uint16_t>(oneBased - 1)));
}

ListHandle PaneRecords(const ControlField* pane)
{
    return static_cast<ListHandle>(pane[kAnimRecords].value.whole);
}

// Record i of a block of records.
bool RecordGet(ListHandle block, int32_t i, MotionParams* record)
{
    uint16_t words = 0;
    const uint32_t* entries = ListEntriesAndCount(block, &words);
    // The whole record has to fit in the block; a partial one at the end counts as missing. On
    // false, *record is untouched, so callers fill in their own defaults.
    if (!entries || i < 0 || (static_cast<uint32_t>(i) + 1) * kMotionParamsWords > words)
        return false;
    std::memcpy(record, entries + static_cast<size_t>(i) * kMotionParamsWords, sizeof *record);
    return true;
}

// Stores record i, growing the block when it is shorter; false when memory runs out.
bool RecordSet(ListHandle* block, int32_t i, const MotionParams& record)
{
    if (i < 0)
        return false;
    uint16_t words = 0;
    ListCount(*block, &words);
    const uint32_t needed = (static_cast<uint32_t>(i) + 1) * kMotionParamsWords;
    // Growing makes a new block and replaces *block, so a caller holding the handle elsewhere must
    // write the new one back. If the allocation fails, the old block stays as it was.
    if (needed > words) {
        ListHandle grown = 0;
        if (!ListNew(needed, needed, &grown))
            return false;
        // Zeroing matters when i skips ahead: the records between the old end and i then read back
        // as present but all zero, not as missing.
        std::memset(ListEntries(grown), 0, size_t{needed} * 4);
        if (words)
            std::memcpy(ListEntries(grown), ListEntries(*block), size_t{words} * 4);
        ListFree(block);
        *block = grown;
    }
    std::memcpy(ListEntries(*block) + static_cast<size_t>(i) * kMotionParamsWords, &record, sizeof record);
    return true;
}

// Chooses the pane's controls for one target. Parameters get value wording and a domain, points on
// paths get direction wording and speed, and other points get a note in place of the direction
// wording.
uint32_t MaskFor(const SketchObject* target, const MotionParams& r)
{
    if (!target)
        return 0;
    const int32_t mode = MotionParamsMode(r);
    const bool once = (r.flags & kParamsOnce) != 0;
    // A speed counts as typed either by its flag or because it matches no table entry, so a stored
    // 4.0 shows the typed field even without the flag.
    const bool typed = (r.flags & kParamsOtherSpeed) || MotionParamsSpeedIndex(r) == 3;
    uint32_t mask = 0;
    if (target->objClass == kClassPoint) {
        if (target->row == kRowPointOnPath)
            mask = IsCircular(ObjParent(target, 0)) ? kMaskClockWords : kMaskForwardWords;
        else if (target->row == kRowFree)
            mask = kMaskNoteFree;
        else if (IsUnitPointRow(target->row))
            mask = kMaskNoteUnit;
        else
            return kMaskNoteDependent;
        // Reached by path, free and unit points; a dependent point has already returned with
        // nothing but its note.
        mask |= kMaskSpeed | (typed ? kMaskTypedSpeed : 0u);
    } else if (ParamIsParameter(target)) {
        if (mode == kValueRandom)
            mask = once ? kMaskValueWords | kMaskDomain | kMaskNoDuration
                        : kMaskDuration | kMaskValueWords | kMaskDomain;
        else
            mask = kMaskDiscreteChoice | kMaskValueWords | kMaskDomain |
                   ((r.flags & kParamsDiscrete) ? kMaskAmountDiscrete : kMaskAmountContinuous);
    }
    // Without any direction wording there is no mode to choose, so the once choice is left out as
    // well.
    if (!(mask & (kMaskForwardWords | kMaskClockWords | kMaskValueWords)))
        return mask;
    // Back-and-forth motion shows the once box but leaves it disabled, because kMaskOnceEnabled is
    // not added.
    if (mode == kValueBidirectional)
        return mask | kMaskOnce;
    mask |= kMaskOnceEnabled | kMaskOnce;
    // In effect this concerns a point on a path that takes one random place: it loses its speed
    // controls. Parameters never had the speed bits set.
    if (mode == kValueRandom && once && !(mask & (kMaskNoteFree | kMaskNoteUnit | kMaskNoteDependent)))
        mask &= ~(kMaskSpeed | kMaskTypedSpeed);
    return mask;
}

void SetShown(ControlField* pane, int32_t field, bool on)
{
    // Replaces the field's flags as a whole, so a hidden field is also disabled and any other flag
    // bit on it is lost.
    pane[field].flags = on ? (kFieldEnabled | kFieldShown) : 0;
}

void LoadTarget(ControlField* pane, int32_t index)
{
    // Set before anything else, since MotionParamsMask below reads this field to find the record
    // and target.
    pane[kAnimShown].value.whole = index;
    MotionParams r{};
    if (!RecordGet(PaneRecords(pane), index - 1, &r))
        MotionParamsInit(&r);
    const uint32_t unit = UnitBits(r);
    pane[kAnimMode].value.whole = MotionParamsMode(r);
    // The flag wins over a table match: a typed 1 is stored as 3.0, which equals table entry 1,
    // yet must come back as choice 3.
    pane[kAnimSpeedIndex].value.whole = (r.flags & kParamsOtherSpeed) ? 3 : MotionParamsSpeedIndex(r);
    pane[kAnimTypedSpeed].value.real = MotionParamsSpeed(r) / 3;
    pane[kAnimOnce].value.whole = (r.flags & kParamsOnce) ? 1 : 0;
    pane[kAnimDiscrete].value.whole = (r.flags & kParamsDiscrete) ? 1 : 0;
    // The typed speed and the amount are both filled from r.speed; the mask shows only the one
    // that fits the target.
    pane[kAnimAmount].value.real = ToDisplay(DecodePackedReal(r.speed), unit);
    pane[kAnimDuration].value.real = DecodePackedReal(r.duration);
    pane[kAnimLow].value.real = ToDisplay(DecodePackedReal(r.low), unit);
    pane[kAnimHigh].value.real = ToDisplay(DecodePackedReal(r.high), unit);
    pane[kAnimMask].value.whole = static_cast<int32_t>(MotionParamsMask(pane));
    MotionParamsEnable(pane);
}

void StoreTarget(ControlField* pane, MotionParams* r)
{
    // Low, high and amount convert with the unit the record already has. The flag rewrite below
    // keeps the unit bits, so loading and storing use the same unit.
    const uint32_t unit = UnitBits(*r);
    const auto mode = static_cast<uint32_t>(std::clamp(pane[kAnimMode].value.whole, 0, 3));
    r->flags = (r->flags & ~(kParamsModeMask | kParamsOnce | kParamsDiscrete | kParamsOtherSpeed)) |
               (mode << kParamsModeShift);
    // Any choice outside 0 to 2 is taken as typed. A typed 2 is stored as 6.0 and marked, so that
    // LoadTarget shows it as typed again.
    const int32_t index = pane[kAnimSpeedIndex].value.whole;
    if (index >= 0 && index < 3) {
        r->speed = EncodePackedReal(kSpeedTable[index]);
    } else {
        r->speed = EncodePackedReal(pane[kAnimTypedSpeed].value.real * 3);
        r->flags |= kParamsOtherSpeed;
    }
    if (pane[kAnimOnce].value.whole)
        r->flags |= kParamsOnce;
    if (pane[kAnimDiscrete].value.whole)
        r->flags |= kParamsDiscrete;
    // Keeps low below high: 8 and 3 become 3 and 8, while 5 and 5 become 5 and 6. The 1 is added
    // in display units, before conversion.
    double low = pane[kAnimLow].value.real;
    double high = pane[kAnimHigh].value.real;
    if (low > high)
        std::swap(low, high);
    else if (low == high)
        high = low + 1;
    r->low = EncodePackedReal(FromDisplay(low, unit));
    r->high = EncodePackedReal(FromDisplay(high, unit));
    // The amount is stored as a positive size, with direction left to the mode bits. Zero becomes
    // 1, so a value always has a step to take.
    double amount = std::fabs(pane[kAnimAmount].value.real);
    if (amount == 0)
        amount = 1;
    double duration = pane[kAnimDuration].value.real;
    if (duration == 0)
        duration = 1;
    // A point's record keeps its speed in the speed field; a value's its amount.
    const SketchObject* target = Target(pane, pane[kAnimShown].value.whole);
    // Has to follow the speed choice above, because it overwrites the same field with the amount.
    if (target && ParamIsParameter(target))
        r->speed = EncodePackedReal(FromDisplay(amount, unit));
    r->duration = EncodePackedReal(duration);
}

// ---- Description

struct DescribeContext {
    const SketchObject* target;
    const MotionParams* record;
    // Lives in the context and not in Expand because Number returns views into it. Each numeric
    // code uses its own buffer.
    char numbers[4][32];
};

// Without an output buffer it returns the full length, which lets a caller measure first. With
// one, it copies at most n bytes and returns the number copied.
size_t Put(std::string_view text, size_t n, char* output)
{
    const size_t length = std::min(text.size(), n == 0 && !output ? text.size() : n);
    if (output)
        std::memcpy(output, text.data(), length);
    return output ? length : text.size();
}

// Six significant digits in general form: 2.5 gives "2.5" and 1234567 gives "1.23457e+06". The
// text has no terminator, and the view is good only while the buffer lives and is not reused.
std::string_view Number(char* buffer, double value)
{
    const auto result = std::to_chars(buffer, buffer + 31, value, std::chars_format::general, 6);
    return {buffer, static_cast<size_t>(result.ptr - buffer)};
}

// The view points at the label's own text, not a copy, so it must be used before the label
// changes.
std::string_view LabelOf(const SketchObject* o)
{
    if (!o)
        return {};
    int32_t length = 0;
    const char* text = LabelText(o->detail->label, &length);
    return text ? std::string_view(text, static_cast<size_t>(std::max(length, 0))) : std::string_view{};
}

std::string_view DirectionWord(const DescribeContext* c)
{
    const int32_t mode = MotionParamsMode(*c->record);
    const bool circular = c->target->row == kRowPointOnPath && IsCircular(ObjParent(c->target, 0));
    if (mode == kValueBidirectional)
        return ListString(kListMotion, 78);
    if (mode == kValueRandom)
        return ListString(kListMotion, 79);
    // Strings 8 and 9 are the forward and backward words, 12 and 13 the same pair for circular
    // paths. A point going backward on a circle gets 12 + 1 = 13.
    return ListString(kListMotion, static_cast<uint16_t>((circular ? 12 : 8) + (mode == kValueBackward ? 1 : 0)));
}

// Called back by TextExpandCaret for each code letter in a sentence. An unknown letter, or a code
// that does not apply to this record, expands to nothing.
size_t Expand(char code, void* context, size_t n, char* output)
{
    auto* c = static_cast<DescribeContext*>(context);
    const MotionParams& r = *c->record;
    const uint32_t unit = UnitBits(r);
    const int32_t mode = MotionParamsMode(r);
    const bool once = (r.flags & kParamsOnce) != 0;
    const int32_t index = (r.flags & kParamsOtherSpeed) ? 3 : MotionParamsSpeedIndex(r);
    switch (code) {
    case 'A':
    case 'a':
        return Put(LabelOf(c->target), n, output);
    case 'P':
        return Put(LabelOf(ObjParent(c->target, 0)), n, output);
    case 'L':
        return Put(Number(c->numbers[0], ToDisplay(DecodePackedReal(r.low), unit)), n, output);
    case 'H':
        return Put(Number(c->numbers[1], ToDisplay(DecodePackedReal(r.high), unit)), n, output);
    case 'd':
        return Put(DirectionWord(c), n, output);
    case 'p': {
        const SketchObject* path = ObjParent(c->target, 0);
        const PathInterface* iface = path ? PathInterfaceOf(path->kind) : nullptr;
        // A path without an interface is worded like a closed one. The cast is needed because
        // endKind takes a non-const object.
        const bool ends = iface && iface->endKind(const_cast<SketchObject*>(path)) != kPathClosed;
        return Put(ListString(kListMotion, ends ? 71 : 70), n, output);
    }
    case 's':
        if (ParamIsParameter(c->target) && mode == kValueRandom && once)
            return Put({}, n, output);
        // Index 0 to 3 picks strings 72 to 75; for 75, the typed choice, code S supplies the
        // number.
        return Put(ListString(kListMotion, static_cast<uint16_t>(72 + index)), n, output);
    case 'S':
        return Put(index == 3 ? Number(c->numbers[2], MotionParamsSpeed(r) / 3) : std::string_view{}, n, output);
    case 'o':
        return Put(once && mode != kValueBidirectional ? ListString(kListMotion, 76) : std::string_view{}, n, output);
    case 'x':
        return Put(ListString(kListMotion, (r.flags & kParamsDiscrete) ? 69 : 68), n, output);
    default:
        return Put({}, n, output);
    }
}

// Picks the sentence template whose codes Expand then fills in. Parameters are told apart by mode,
// points by how they are constructed.
uint16_t SentenceFor(const SketchObject* target, const MotionParams& r)
{
    if (ParamIsParameter(target)) {
        switch (MotionParamsMode(r)) {
        case kValueRandom: return 64;
        case kValueBidirectional: return 65;
        case kValueBackward: return 67;
        default: return 66;
        }
    }
    if (target->row == kRowFree)
        return 60;
    if (target->row == kRowPointOnPath)
        return 61;
    return IsUnitPointRow(target->row) ? 62 : 63;
}

// ---- Applying a record to a controller

void ApplyToPath(MotionController* c, const MotionParams& r)
{
    const int32_t mode = MotionParamsMode(r);
    const double speed = MotionParamsSpeed(r) * MotionSpeedUnit();
    // Random mode turns an along-path controller into a random-places one. The path pointer is
    // read first, before the places state is reset, because init needs it.
    if (mode == kValueRandom) {
        SketchObject* path = c->path.path;
        c->type = kMotionRandomPlaces;
        c->places = {};
        kMotionOps[kMotionRandomPlaces].init(c, path, (r.flags & kParamsOnce) ? kMotionOneStep : 0, nullptr,
                                              MotionClampSpeed(speed));
        return;
    }
    // Back and forth is tested first, so a once flag left in the record has no effect in that
    // mode.
    c->path.endMode = mode == kValueBidirectional ? kPathEndBounce
                      : (r.flags & kParamsOnce)   ? kPathEndOnceRound
                                                  : kPathEndLoop;
    c->path.reversed = mode == kValueBackward;
    c->path.speed = MotionClampSpeed(speed);
}

// Rebuilds the value state from nothing, so progress made so far is dropped. Limits and amount are
// handed over in display units, and the amount comes from the record's speed field.
void ApplyToValue(MotionController* c, const MotionParams& r)
{
    const uint32_t unit = UnitBits(r);
    const MotionValueInit in = {.min = ToDisplay(DecodePackedReal(r.low), unit),
                                .max = ToDisplay(DecodePackedReal(r.high), unit),
                                .amount = ToDisplay(DecodePackedReal(r.speed), unit),
                                .duration = DecodePackedReal(r.duration),
                                .continuous = (r.flags & kParamsDiscrete) ? 0 : 1,
                                .once = (r.flags & kParamsOnce) ? 1 : 0,
                                .mode = MotionParamsMode(r),
                                .kind = c->object->kind};
    c->value = {};
    kMotionOps[kMotionValue].init(c, nullptr, 0, &in, 0);
}

void ApplyOne(MotionController* c, const MotionParams& r)
{
    const double speed = MotionClampSpeed(MotionParamsSpeed(r) * MotionSpeedUnit());
    switch (c->type) {
    case kMotionAlongPath:
        ApplyToPath(c, r);
        break;
    case kMotionValue:
        ApplyToValue(c, r);
        break;
    default:
        // Other controller types take only a speed, and those without a setSpeed operation are
        // left as they are. A controller already switched to random places also ends up here if
        // applied again.
        if (void (*set)(MotionController*, double, bool) = kMotionOps[c->type].setSpeed)
            set(c, speed, false);
        break;
    }
}

// Tries the hint first, which saves a search and keeps apart two entries for the same object. The
// fallback scan returns the first match, or -1 when the object is not a parent.
int32_t ParentIndex(const SketchObject* button, const SketchObject* object, int32_t hint)
{
    const std::span<const uint32_t> parents = ObjParentEntries(button);
    if (hint >= 0 && static_cast<size_t>(hint) < parents.size() && ObjFromHandle(parents[static_cast<size_t>(hint)]) == object)
        return hint;
    for (size_t i = 0; i < parents.size(); ++i)
        if (ObjFromHandle(parents[i]) == object)
            return static_cast<int32_t>(i);
    return -1;
}

// A parameter target's record from the parameter's own animation settings.
void LoadFromParameter(const SketchObject* parameter, MotionParams* r)
{
    ParamAnimationValues a{};
    ParamGetAnimation(parameter, &a, true);
    const auto mode = static_cast<uint32_t>(std::clamp(a.direction, 0, 3));
    // Once is the only setting carried over from the old record, so it has to be read before the
    // flags are rebuilt. Back-and-forth mode drops it.
    const bool once = (r->flags & kParamsOnce) && mode != kValueBidirectional;
    r->flags = (mode << kParamsModeShift) | (UnitBitsOfKind(parameter->kind) << kParamsUnitShift) |
               (a.continuous ? 0u : kParamsDiscrete) | (once ? kParamsOnce : 0u);
    r->low = EncodePackedReal(a.low);
    r->high = EncodePackedReal(a.high);
    r->speed = EncodePackedReal(a.step);
    r->duration = EncodePackedReal(a.seconds);
}

// A new record for the target: a point on a path with ends goes both ways, a
// parameter takes its own settings.
MotionParams NewRecordFor(const SketchObject* target)
{
    MotionParams r{};
    MotionParamsInit(&r);
    if (!target)
        return r;
    if (ParamIsParameter(target)) {
        LoadFromParameter(target, &r);
    } else if (target->row == kRowPointOnPath) {
        SketchObject* path = ObjParent(target, 0);
        const PathInterface* iface = path ? PathInterfaceOf(path->kind) : nullptr;
        // OR is enough here because MotionParamsInit leaves the mode bits at zero. A closed path
        // keeps that zero mode.
        if (iface && iface->endKind(path) != kPathClosed)
            r.flags |= uint32_t{kValueBidirectional} << kParamsModeShift;
    }
    return r;
}

// Reloads the record of each parameter target whose unit kind changed from
// the parameter's own settings.
void RefreshRecords(ListHandle* block, const SketchObject* button)
{
    const size_t count = ObjParentEntries(button).size();
    for (size_t i = 0; i < count; ++i) {
        const SketchObject* target = ObjParent(button, static_cast<uint16_t>(i));
        MotionParams r{};
        if (!target || !ParamIsParameter(target) || !RecordGet(*block, static_cast<int32_t>(i), &r))
            continue;
        // A matching unit leaves the record alone, which preserves settings edited for this
        // button. A mismatch means its numbers were stored for another unit, so they are replaced.
        if (UnitBits(r) == UnitBitsOfKind(target->kind))
            continue;
        LoadFromParameter(target, &r);
        // The record was just read from this block, so the store never has to grow it.
        RecordSet(block, static_cast<int32_t>(i), r);
    }
}

// A copy of the button's records with one per target: missing ones are new.
bool CopyRecords(const SketchObject* button, ListHandle* copy)
{
    *copy = 0;
    const size_t count = ObjParentEntries(button).size();
    const auto words = static_cast<uint32_t>(count * kMotionParamsWords);
    // A button without targets succeeds with a zero handle.
    if (words == 0)
        return true;
    if (!ListNew(words, words, copy))
        return false;
    for (size_t i = 0; i < count; ++i) {
        MotionParams r{};
        if (!RecordGet(button->params, static_cast<int32_t>(i), &r))
            r = NewRecordFor(ObjParent(button, static_cast<uint16_t>(i)));
        std::memcpy(ListEntries(*copy) + i * kMotionParamsWords, &r, sizeof r);
    }
    // Refreshes the copy only; the button's own block keeps its old records.
    RefreshRecords(copy, button);
    return true;
}

}  // namespace

// The default speed is the middle table entry, index 1, and the default domain runs from 0 to 100.
// All flags are clear, so no unit applies.
void MotionParamsInit(MotionParams* record)
{
    *record = MotionParams{.flags = 0, .speed = EncodePackedReal(3.0), .duration = 0, .low = 0,
                           .high = EncodePackedReal(100.0), .reserved = {0, 0, 0}};
}

double MotionParamsSpeed(const MotionParams& record)
{
    return DecodePackedReal(record.speed);
}

// Compares exactly, so only 1, 3 and 5 themselves count as preset choices; 3.5, for example, gives
// 3, the typed choice.
int32_t MotionParamsSpeedIndex(const MotionParams& record)
{
    const double speed = MotionParamsSpeed(record);
    for (int32_t i = 0; i < 3; ++i)
        if (speed == kSpeedTable[i])
            return i;
    return 3;
}

int32_t MotionParamsMode(const MotionParams& record)
{
    return static_cast<int32_t>((record.flags & kParamsModeMask) >> kParamsModeShift);
}

bool MotionParamsGet(const SketchObject* button, int32_t i, MotionParams* record)
{
    return button && RecordGet(button->params, i, record);
}

// The store may replace button->params when the block grows, so a handle taken from it earlier
// must not be used afterwards.
bool MotionParamsSet(SketchObject* button, int32_t i, const MotionParams& record)
{
    return RecordSet(&button->params, i, record);
}

// Discards any settings the button had and gives each target a new record. The old block is freed
// only once the new one is complete, so a failed allocation leaves the button unchanged.
bool MotionParamsMakeBlock(SketchObject* button)
{
    const size_t count = ObjParentEntries(button).size();
    const auto words = static_cast<uint32_t>(count * kMotionParamsWords);
    ListHandle block = 0;
    if (words && !ListNew(words, words, &block))
        return false;
    for (size_t i = 0; i < count; ++i) {
        const MotionParams own = NewRecordFor(ObjParent(button, static_cast<uint16_t>(i)));
        std::memcpy(ListEntries(block) + i * kMotionParamsWords, &own, sizeof own);
    }
    ListFree(&button->params);
    button->params = block;
    return true;
}

// The shift binds tighter than the mask, so an out-of-range mode cannot spill into other flag
// bits. Unit, duration and domain are left at zero.
bool MotionParamsPutRecord(ListHandle* block, int32_t i, int32_t mode, bool once, double speed)
{
    MotionParams record{};
    record.flags = (static_cast<uint32_t>(mode) << kParamsModeShift & kParamsModeMask) | (once ? kParamsOnce : 0u);
    record.speed = EncodePackedReal(speed);
    return RecordSet(block, i, record);
}

void MotionApplyParams(MotionController* controllers, const SketchObject* button)
{
    // The hint advances with the controller list, so when controllers follow the parents' order
    // each lookup succeeds at once. A controller without a parent entry or record keeps its
    // present settings.
    int32_t hint = 0;
    for (MotionController* c = controllers; c; c = c->listNext, ++hint) {
        const int32_t i = ParentIndex(button, c->object, hint);
        MotionParams r{};
        if (i >= 0 && MotionParamsGet(button, i, &r))
            ApplyOne(c, r);
    }
}

void MotionParamsRefreshValues(SketchObject* button)
{
    RefreshRecords(&button->params, button);
}

// Works from the stored record, not from the controls, so edits have to be stored before it is
// called. A missing record is treated as the defaults.
uint32_t MotionParamsMask(const ControlField* pane)
{
    const int32_t index = pane[kAnimShown].value.whole;
    MotionParams r{};
    if (!RecordGet(PaneRecords(pane), index - 1, &r))
        MotionParamsInit(&r);
    return MaskFor(Target(pane, index), r);
}

// Acts on the mask held in the pane, so kAnimMask must be set first.
void MotionParamsEnable(ControlField* pane)
{
    const auto mask = static_cast<uint32_t>(pane[kAnimMask].value.whole);
    SetShown(pane, kAnimMode, mask & (kMaskForwardWords | kMaskClockWords | kMaskValueWords));
    SetShown(pane, kAnimSpeedIndex, mask & kMaskSpeed);
    SetShown(pane, kAnimTypedSpeed, mask & kMaskTypedSpeed);
    // The once box has three states: hidden, shown but disabled for back-and-forth motion, and
    // fully usable.
    pane[kAnimOnce].flags = !(mask & kMaskOnce)         ? 0
                            : (mask & kMaskOnceEnabled) ? (kFieldEnabled | kFieldShown)
                                                        : kFieldShown;
    SetShown(pane, kAnimDiscrete, mask & kMaskDiscreteChoice);
    SetShown(pane, kAnimAmount, mask & (kMaskAmountContinuous | kMaskAmountDiscrete));
    SetShown(pane, kAnimDuration, mask & (kMaskAmountContinuous | kMaskAmountDiscrete | kMaskDuration));
    SetShown(pane, kAnimLow, mask & kMaskDomain);
    SetShown(pane, kAnimHigh, mask & kMaskDomain);
}

// True means that another target was loaded or that the set of shown controls changed; false means
// the edit was stored with no such effect, or that there was no record to store into.
bool MotionParamsApplyDialog(ControlField* pane)
{
    const int32_t chosen = pane[kAnimChooser].value.whole;
    // Switching targets reloads the controls without storing them, so edits to the previous target
    // survive only if an earlier call stored them.
    if (chosen != pane[kAnimShown].value.whole) {
        LoadTarget(pane, chosen);
        return true;
    }
    MotionParams r{};
    ListHandle records = PaneRecords(pane);
    if (!RecordGet(records, chosen - 1, &r))
        return false;
    StoreTarget(pane, &r);
    RecordSet(&records, chosen - 1, r);
    // RecordSet takes the handle by address and may replace it, so the pane gets back whatever it
    // holds now.
    pane[kAnimRecords].value.whole = static_cast<int32_t>(records);
    const auto mask = static_cast<int32_t>(MotionParamsMask(pane));
    if (mask == pane[kAnimMask].value.whole)
        return false;
    pane[kAnimMask].value.whole = mask;
    MotionParamsEnable(pane);
    return true;
}

// The pane receives its own copy of the records but the button's actual parent list. When the copy
// fails the controls are still set up, and false is returned.
bool MotionParamsLoadPane(ControlField* pane, SketchObject* button)
{
    ListHandle copy = 0;
    const bool copied = CopyRecords(button, &copy);
    uint16_t count = 0;
    ListCount(button->parents, &count);
    pane[kAnimRecords].value.whole = static_cast<int32_t>(copy);
    // Shown 0 against chooser 1 makes the MotionParamsApplyDialog call below take its loading
    // branch, so target 1 is read in and nothing is stored.
    pane[kAnimShown].value.whole = 0;
    pane[kAnimTargets].value.whole = static_cast<int32_t>(button->parents);
    pane[kAnimTargets].flags = kFieldShownEnabled;
    pane[kAnimChooser].value.whole = 1;
    pane[kAnimChooser].upper = count;
    MotionParamsApplyDialog(pane);
    return copied;
}

// Writes one sentence for the target, or an empty string when the target or its record is missing.
// A zero capacity leaves the buffer untouched.
void MotionParamsDescribe(const ControlField* pane, int32_t index, char* buffer, size_t capacity)
{
    if (capacity == 0)
        return;
    buffer[0] = 0;
    const SketchObject* target = Target(pane, index);
    MotionParams r{};
    if (!target || !RecordGet(PaneRecords(pane), index - 1, &r))
        return;
    DescribeContext context{.target = target, .record = &r, .numbers = {}};
    const std::string_view text = ListString(kListMotion, SentenceFor(target, r));
    const size_t n = TextExpandCaret(text.data(), text.size(), false, capacity - 1, buffer, Expand, &context);
    // One byte is held back for the terminator, and the min keeps it inside the buffer even if the
    // returned length exceeds the room given.
    buffer[std::min(n, capacity - 1)] = 0;
}
