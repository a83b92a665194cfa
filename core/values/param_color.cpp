/*
 * Copies point-like and path objects into images coloured by one or three measured values. The
 * command sorts the selection into targets and values, runs a dialog, then has a batch create one
 * image per target, with the target as first parent, the values after it and the mode and domain
 * in a parameter list. ParamColorCompute reads that list back, folds each value into a 0 to 1
 * fraction of the domain, turns the fractions into bytes and lets the target's class copy itself
 * into the image. Parent order and list layout must therefore agree between creation and compute.
 */
#include "core/values/param_color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/colors.h"
#include "core/base/file_util.h"
#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/geometry/transform.h"
#include "core/model/batch.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/values/measurements.h"

static constexpr int32_t kHelpOneValue = 38;
static constexpr int32_t kHelpThreeValues = 39;
static constexpr uint32_t kBlockWords = kParamColorBlockBytes / 4;

// ---- The mappings

void ParamColorFold(double value, double start, double end, int32_t repeat, double* fraction)
{
    // Negative when start lies above end; the division below then still gives 0 at start and 1 at
    // end, so a reversed domain works.
    const double span = end - start;
    // An empty domain has no position to measure, so the start colour's fraction stands in and the
    // division by zero is avoided.
    if (span == 0) {
        *fraction = 0;
        return;
    }
    const double t = (value - start) / span;
    // k counts whole domains from start and f is the place inside one. Over 0 to 1, the value 2.25
    // gives k = 2 and f = 0.25, and -0.25 gives k = -1 and f = 0.75.
    double k = std::floor(t);
    double f = t - k;
    // Without repetition, values below start stick at 0 and values from end upward at 1; clearing
    // k keeps the odd-domain steps below from altering that.
    if (repeat == kColorRepeatNone) {
        if (k < 0)
            f = 0;
        else if (k > 0)
            f = 1;
        k = 0;
    }
    // fmod keeps the sign of its argument, so a negative odd k would give -1 and miss the test for
    // 1.
    k = std::fabs(k);
    const bool odd = std::fmod(k, 2.0) == 1;
    // A value exactly on an odd boundary belongs to the end of the domain before it: over 0 to 1,
    // the value 1 gives fraction 1, not 0. Making k even also keeps the bounce branch from turning
    // it back to 0.
    if (odd && f == 0) {
        f = 1;
        k -= 1;
    } else if (repeat == kColorRepeatBounce && odd) {
        // Odd domains run backwards, so the colour has no jump at a boundary: over 0 to 1, 1.25
        // gives 0.75 and -0.25 gives 0.25.
        f = 1 - f;
    }
    *fraction = std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

static uint8_t Byte(double component)
{
    // Truncates, so only a full 1 reaches 255; 0.5 gives 127.
    return static_cast<uint8_t>(std::trunc(255 * std::clamp(component, 0.0, 1.0)));
}

static void PutBytes(uint8_t out[3], double red, double green, double blue)
{
    out[0] = Byte(red);
    out[1] = Byte(green);
    out[2] = Byte(blue);
}

static double Square(double v)
{
    return v * v;
}

void ParamColorSpectrum(double value, double start, double end, int32_t repeat, bool color, uint8_t rgb[3])
{
    double f = 0;
    ParamColorFold(value, start, end, repeat, &f);
    if (!color) {
        PutBytes(rgb, f, f, f);
        return;
    }
    // Fraction 0 gives 3850 and 1 gives 6750. Neighbouring pieces agree where they meet, at 4400
    // (blue), 5100 (green) and 6450 (red), so a changed limit must change in both pieces. Fraction
    // 0.5 gives 5300, which yields the bytes 69, 249, 0.
    const double w = 3850 + 2900 * f;  // a wavelength
    if (w < 4400)
        PutBytes(rgb, (4400 - w) / 600, 0, 1);
    else if (w < 5100)
        PutBytes(rgb, 0, 1 - Square((5100 - w) / 700), 1 - Square((w - 4400) / 700));
    else if (w < 6450)
        PutBytes(rgb, 1 - Square((6450 - w) / 1350), 1 - Square((w - 5100) / 1350), 0);
    else
        PutBytes(rgb, 1, 0, 0);
}

static void HsvBytes(double h, double s, double v, uint8_t out[3])
{
    if (s == 0) {
        PutBytes(out, v, v, v);
        return;
    }
    // Splits the hue circle into six sectors, with d the place inside sector i. Hue 0.5 at full s
    // and v gives i = 3 and d = 0, hence p = 0, q = 1 and cyan.
    const double i = std::floor(6 * h);
    const double d = 6 * h - i;
    const double p = v * (1 - s);
    const double q = v * (1 - d * s);
    const double t = v * (1 - (1 - d) * s);
    // h = 1 gives sector 6, which is sector 0 again (red).
    switch (static_cast<int32_t>(std::fmod(i, 6.0))) {
    case 0: PutBytes(out, v, t, p); break;
    case 1: PutBytes(out, q, v, p); break;
    case 2: PutBytes(out, p, v, t); break;
    case 3: PutBytes(out, p, q, v); break;
    case 4: PutBytes(out, t, p, v); break;
    default: PutBytes(out, v, p, q); break;
    }
}

// All three values share one domain and repeat mode; each is folded on its own before being read
// as red, green, blue or as hue, saturation, value.
void ParamColorTriple(double first, double second, double third, double start, double end, int32_t repeat,
                      bool rgb, uint8_t out[3])
{
    double f[3];
    ParamColorFold(first, start, end, repeat, &f[0]);
    ParamColorFold(second, start, end, repeat, &f[1]);
    ParamColorFold(third, start, end, repeat, &f[2]);
    if (rgb)
        PutBytes(out, f[0], f[1], f[2]);
    else
        HsvBytes(f[0], f[1], f[2], out);
}

// ---- The parameter block

bool ParamColorItemToList(const ParamColorItem& item, uint32_t* list)
{
    // Word 0 is the mode, words 1-2 the start and 3-4 the end. The reals are copied bytewise
    // because they begin at odd words, where a double may not be aligned.
    uint32_t words[kBlockWords];
    words[0] = item.mode;
    std::memcpy(&words[1], &item.start, 8);
    std::memcpy(&words[3], &item.end, 8);
    if (!ListNew(kBlockWords, kBlockWords, list))
        return false;
    std::memcpy(ListEntries(*list), words, sizeof words);
    return true;
}

bool ParamColorItemFromList(uint32_t list, ParamColorItem* item)
{
    uint16_t count = 0;
    const uint32_t* words = ListEntriesAndCount(list, &count);
    // A missing or short list leaves item untouched, so callers must test the result before using
    // it.
    if (!words || count < kBlockWords)
        return false;
    item->mode = words[0];
    std::memcpy(&item->start, &words[1], 8);
    std::memcpy(&item->end, &words[3], 8);
    return true;
}

// The mode word as it is, then the two reals through their stored form; a
// block cut short moves the whole reals it holds.
static size_t ParamColorItemConvert(void* destination, const void* source, size_t bytes, bool toNative)
{
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    const size_t head = std::min<size_t>(bytes, 4);
    std::memcpy(to, from, head);
    // The test for more than 4 bytes keeps the unsigned subtraction from wrapping. With 15 bytes,
    // one real fits and the function answers 12.
    const size_t reals = bytes > 4 ? std::min<size_t>((bytes - 4) / 8, 2) : 0;
    if (reals)
        toNative ? GetReals(to + 4, from + 4, reals) : PutReals(to + 4, from + 4, reals);
    return head + 8 * reals;
}

StatusCode ParamColorStream(TransferContext* context)
{
    return TransferParamBlock(context, kParamColorBlockBytes, kParamColorBlockBytes, false, ParamColorItemConvert);
}

// ---- The compute function

int32_t ParamColorCompute(SketchObject* image, std::span<const uint32_t> parents)
{
    ParamColorItem item;
    SketchObject* preImage = ObjParentAt(parents, 0);
    // The number of value parents, held at 0 when the parent list is empty rather than wrapping.
    const size_t count = parents.size() - std::min<size_t>(parents.size(), 1);
    double v[kParamColorMaxValues] = {};
    bool defined = preImage && (count == 1 || count == 3) && ParamColorItemFromList(image->params, &item) &&
                   kClassTable[preImage->objClass].transform;
    // Stops at the first value that is missing or not finite; one bad value leaves the whole image
    // undefined.
    for (size_t i = 0; defined && i < count; ++i) {
        const SketchObject* value = ObjParentAt(parents, i + 1);
        defined = MeasGetValue(value, &v[i]) && std::isfinite(v[i]);
    }
    if (!defined) {
        image->defined = 0;
        return 0;
    }
    // The low four bits hold the repeat mode and the next four the colour model, as ModeOf packs
    // them.
    const int32_t repeat = static_cast<int32_t>(item.mode & 15);
    const uint32_t model = item.mode & 0xF0;
    uint8_t rgb[3];
    // With three values the last parent supplies red or hue and the first supplies blue or value.
    // Swapping this order would recolour existing images.
    if (count == 1)
        ParamColorSpectrum(v[0], item.start, item.end, repeat, model == kColorModelSpectrum, rgb);
    else
        ParamColorTriple(v[2], v[1], v[0], item.start, item.end, repeat, model == kColorModelRgb, rgb);
    ColorRef color = 0;
    ColorFromBytes(&color, rgb);
    image->color = static_cast<int32_t>(color);
    const XformParams none{};
    return kClassTable[preImage->objClass].transform(preImage, image, &none, XformCopy);
}

// ---- The command

static constexpr ControlField Field(int32_t type, int32_t whole, int32_t upper)
{
    ControlField f{};
    f.type = type;
    f.flags = kFieldEnabled | kFieldShown;
    f.value.whole = whole;
    f.upper = upper;
    f.lower = 0;
    return f;
}

static constexpr ControlField RealField(double value)
{
    ControlField f{};
    f.type = kFieldReal;
    f.flags = kFieldEnabled | kFieldShown;
    f.value.real = value;
    f.upper = kFieldNoUpper;
    f.lower = kFieldNoLower;
    return f;
}

// Colour choice 0, repeat bidirectionally, domain 0 to 1.
static constexpr ParamColorSettings kDefaultSettings = {
    .oneValue = {Field(kFieldChoice, 0, 1), Field(kFieldChoice, kColorRepeatBounce, 2), RealField(0), RealField(1)},
    .threeValues = {Field(kFieldChoice, 0, 1), Field(kFieldChoice, kColorRepeatBounce, 2), RealField(0),
                    RealField(1)},
};

ParamColorSettings gParamColorSettings = kDefaultSettings;

void ParamColorSettingsInit(ParamColorSettings* settings)
{
    *settings = kDefaultSettings;
}

static bool IsColourable(const SketchObject* object)
{
    return KindIsA(object->kind, kKindPointLike) || KindIsA(object->kind, kKindPathObject);
}

int32_t ParamColorCollect(ParamColorValues* values, bool deselect)
{
    values->count = 0;
    int32_t colourable = 0;
    SketchObject* next = nullptr;
    for (SketchObject* o = gCurrentSketch->selection; o; o = next) {
        // Read before SelRemove, which may unlink the object being visited.
        next = o->detail->nextSelected;
        if (IsColourable(o)) {
            ++colourable;
            continue;
        }
        // Values beyond the maximum are not kept, yet they are still deselected when deselect is
        // set.
        if (KindIsA(o->kind, kKindValue) && values->count < kParamColorMaxValues)
            values->values[values->count++] = o;
        if (deselect)
            SelRemove(o);
    }
    return colourable;
}

// Handed to ParamColorCreateStep as the batch's user pointer; all targets share the same values
// and item.
struct ParamColorState {
    ListHandle targets;
    ParamColorValues values;
    ParamColorItem item;
};

// The index-th target's colour-by-value image.
static SketchObject* ParamColorCreateStep(int32_t index, void* user, uint16_t* status)
{
    auto* state = static_cast<ParamColorState*>(user);
    SketchObject* target = ObjFromHandle(ListGet(state->targets, static_cast<uint16_t>(index)));
    ListHandle parents = 0;
    ListHandle params = 0;
    // The target goes first and the values follow, the order in which ParamColorCompute reads
    // them.
    bool made = target && ListAppend(&parents, target->handle);
    for (int32_t i = 0; made && i < state->values.count; ++i)
        made = ListAppend(&parents, state->values.values[i]->handle);
    if (!made || !ParamColorItemToList(state->item, &params)) {
        ListFree(&parents);
        *status = kStatusNoMemory;
        return nullptr;
    }
    SketchObject* image = CreateObject(kParamColorRow, nullptr, parents, params, true, false, status);
    if (image)
        image->traced = target->traced;
    return image;
}

// The mode word of the dialog's choices.
static uint32_t ModeOf(const ControlField* record, bool oneValue)
{
    // Indexed by value count, then by the dialog's choice; a choice other than 1 reads as 0. With
    // one value, choice 1 gives the gray model.
    const uint32_t models[2][2] = {{kColorModelRgb, kColorModelHsv}, {kColorModelSpectrum, kColorModelGray}};
    const uint32_t choice = record[0].value.whole == 1 ? 1 : 0;
    const uint32_t repeat = static_cast<uint32_t>(std::clamp(record[1].value.whole, 0, 2));
    return models[oneValue ? 1 : 0][choice] | repeat;
}

int32_t ParamColorCommand()
{
    ParamColorState state = {.targets = 0, .values = {}, .item = {}};
    // This first pass leaves the selection alone, so a cancelled dialog changes nothing.
    if (ParamColorCollect(&state.values, false) == 0 || state.values.count == 0)
        return kStatusOk;
    const bool oneValue = state.values.count == 1;
    ControlField* kept = oneValue ? gParamColorSettings.oneValue : gParamColorSettings.threeValues;
    ControlField record[4];
    std::copy(kept, kept + 4, record);
    const int32_t kind = oneValue ? kDialogColorOneValue : kDialogColorThreeValues;
    if (!RunSketchDialog(kind, record, nullptr, oneValue ? kHelpOneValue : kHelpThreeValues, 0))
        return kStatusOk;
    // Equal ends would fold every value to 0, so the command ends before settings or selection
    // change.
    if (record[2].value.real == record[3].value.real)
        return kStatusOk;
    std::copy(record, record + 4, kept);
    // The domain carries over to both dialogs, while colour choice and repeat mode stay separate
    // for each.
    for (ControlField* other : {gParamColorSettings.oneValue, gParamColorSettings.threeValues}) {
        other[2] = record[2];
        other[3] = record[3];
    }
    // Deselects everything but the colourable objects, so that SelToList below gathers only
    // targets.
    ParamColorCollect(&state.values, true);
    state.item = {.mode = ModeOf(record, oneValue), .start = record[2].value.real, .end = record[3].value.real};
    uint16_t count = 0;
    if (!SelToList(&count, &state.targets, 0)) {
        ReportAlert(kStatusNoMemory, 1);
        return kStatusNoMemory;
    }
    StatusCode status = kStatusOk;
    if (count > 0 && !CreateObjectBatch(true, false, count, ParamColorCreateStep, BatchRollback, &state,
                                        kUndoNameFromObjects))
        status = kStatusNoMemory;
    ListFree(&state.targets);
    return status;
}
