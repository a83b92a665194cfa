// Sampled curves: the class slots, the joining of samples with its boundary
// refinement and end arrows, sample counts and path row 5. What a function
// plot or a locus computes lives in function_plot.cpp and loci.cpp; this file
// reaches them only through CurveEvalAt.
#include "core/geometry/curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/file_util.h"
#include "core/base/random.h"
#include "core/base/record_transfer.h"
#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/model/kind_table.h"
#include "core/model/preferences.h"
#include "core/geometry/function_plot.h"
#include "core/geometry/loci.h"
#include "core/geometry/shape_table.h"
#include "core/model/host_calls.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/object_query.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

// The arrow size of the screen metrics, until the drawing metrics carry it.
static constexpr int32_t kArrowSize = 8;
static constexpr int32_t kActivityReadingTool = 2;
static constexpr int32_t kCurveDefaultLayer = 6;
static constexpr int32_t kActivityToolReplay = 5;
// Beyond this a coordinate cannot be a 16-bit pixel.
static constexpr double kPixelLimitHigh = 32767;
static constexpr double kPixelLimitLow = -32768;
static constexpr StatusCode kNoticeNotAllSaved = 10;
static constexpr StatusCode kNoticeNotAllCopied = 9;
static constexpr int32_t kStoredOptionOlderFormat = 1;

CurveClassData* CurveData(SketchObject* curve)
{
    return ObjClassPart<CurveClassData>(curve);
}

const CurveClassData* CurveData(const SketchObject* curve)
{
    return ObjClassPart<CurveClassData>(curve);
}

// A curve created under kActivityReadingTool has a count but no array. Reporting 0 for it keeps
// the loops that use this function off the null pointer, so prefer it to reading count directly
// before touching samples.
int32_t CurveSampleCount(const SketchObject* curve)
{
    const CurveClassData* c = CurveData(curve);
    return c->samples ? c->count : 0;
}

// The step is in bytes because the sample size depends on the traced shape (see SetStride).
// Nothing is checked here: the array must exist and index must lie in 0..count - 1.
void* CurveSampleAt(SketchObject* curve, int32_t index)
{
    CurveClassData* c = CurveData(curve);
    return c->samples + static_cast<size_t>(index) * c->stride;
}

// The record is read as a CurveSample, so callers that walk pixels and parameters first make sure
// that CurveTracesPoint holds.
CurveSample* CurvePointSample(SketchObject* curve, int32_t index)
{
    return static_cast<CurveSample*>(CurveSampleAt(curve, index));
}

// Null when the traced class lies outside the class table or its shape has no row. Callers take
// null as "nothing to draw or hit".
static const ShapeRow* TracedRow(const SketchObject* curve)
{
    const int32_t tracedClass = CurveData(curve)->tracedClass;
    if (tracedClass < 0 || tracedClass >= kClassCount)
        return nullptr;
    const int32_t shape = kClassTable[tracedClass].shape;
    return shape >= 0 && shape < kShapeRowCount ? &kShapeTable[shape] : nullptr;
}

static bool IsClosed(const SketchObject* curve)
{
    return CurveData(curve)->endKind == kPathClosed;
}

static IntPoint PixelOf(const CurveSample* s)
{
    return {.x = s->x, .y = s->y};
}

static RealPoint Real(IntPoint p)
{
    return {.x = static_cast<double>(p.x), .y = static_cast<double>(p.y)};
}

static void AddPixel(IntRect* rect, IntPoint p)
{
    // A pixel is added as a one by one rectangle. The sums are capped at 32767 because 32768 would
    // wrap to a negative edge in 16 bits.
    const IntRect one = {.left = p.x, .top = p.y, .right = static_cast<int16_t>(std::min(p.x + 1, 32767)),
                         .bottom = static_cast<int16_t>(std::min(p.y + 1, 32767))};
    RectUnion(one, rect);
}

static RealPoint PrintTransformed(RealPoint p)
{
    // The offset is applied before the scale, so it is in unscaled units: 100 with an offset of 20
    // and a scale of 2 gives 240.
    return {.x = (p.x + gPrintOffset.x) * gPrintScale, .y = (p.y + gPrintOffset.y) * gPrintScale};
}

static bool InSampleRange(double v)
{
    // The upper limit is exclusive, so a value just below it still fits 16 bits when rounded up.
    // The finite test also turns away NaN and infinities before they reach the integer conversion.
    return std::isfinite(v) && v < kPixelLimitHigh && v >= kPixelLimitLow;
}

// A refused point only changes the state: the old x and y stay in the sample and bounds does not
// grow. An accepted point starts as defined; it becomes joined only later, in CurveJoinSamples.
void CurveSetSamplePixel(CurveSample* s, RealPoint p, IntRect* bounds)
{
    if (!InSampleRange(p.x) || !InSampleRange(p.y)) {
        s->state = kSampleUndefined;
        return;
    }
    s->x = GeomToPixel(p.x);
    s->y = GeomToPixel(p.y);
    s->state = kSampleDefined;
    if (bounds)
        AddPixel(bounds, PixelOf(s));
}

// ---- Creation, destruction, layers

// The new count kept in 10..maximum, 10 when either is 10 or less.
static int32_t ClampCount(int32_t count)
{
    const int32_t maximum = gPreferences.maxSamples;
    if (count <= kCurveMinSamples || maximum <= kCurveMinSamples)
        return kCurveMinSamples;
    return std::min(count, maximum);
}

static const IntRect* VisibleWindow()
{
    // Null when the host cannot refresh the view rectangle; InitLocus hands that null on to the
    // path's domain function.
    return HostRefreshViewRect(gCurrentSketch) ? &gCurrentSketch->window : nullptr;
}

static void InitPlot(SketchObject* plot, bool hasRecord)
{
    CurveClassData* c = CurveData(plot);
    plot->color = gCurrentSketch->prefs.colors[4];
    const int32_t mode = PlotFunctionMode(plot);
    // A record normally keeps its own domain and end kind. During tool replay they are replaced by
    // the defaults, except for a plot in the mode kCurveRofTheta, which keeps the recorded ones.
    if (!hasRecord || (gCurrentSketch->activity == kActivityToolReplay && mode != kCurveRofTheta)) {
        PlotDefaultDomain(plot, mode);
        c->endKind = kPathNoEnd;
    }
    // These two fields must be set before CurveCreateHook goes on to the count, the stride and the
    // layer, which are all derived from them.
    c->tracedClass = kClassPoint;
    c->colorPerSample = 0;
}

// False when the locus's first two parents are not a traced object and a path.
static bool InitLocus(SketchObject* locus, bool hasRecord)
{
    CurveClassData* c = CurveData(locus);
    SketchObject* traced = ObjParent(locus, 0);
    SketchObject* path = ObjParent(locus, 1);
    const PathInterface* row = path ? PathInterfaceOf(path->kind) : nullptr;
    if (!traced || !row)
        return false;
    // A set flag makes SetStride reserve 4 more bytes in each sample.
    c->colorPerSample = traced->row == kRowColorImage;
    c->tracedClass = traced->objClass;
    // Only a new locus asks its path for end kind and interval. With a record, the values copied
    // in by CurveCreateHook stand.
    if (!hasRecord) {
        c->endKind = row->endKind(path);
        c->mode = kCurveLocus;
        double interval[2];
        row->domain(path, VisibleWindow(), interval);
        c->tMin = interval[0];
        c->tMax = interval[1];
    }
    return true;
}

// Needs tracedClass and colorPerSample, and must run before the array is allocated. Only a locus
// with a traced object asks the shape row for its layout; otherwise a sample is a plain
// CurveSample.
static void SetStride(SketchObject* curve)
{
    CurveClassData* c = CurveData(curve);
    const ShapeRow* row = TracedRow(curve);
    SketchObject* traced = curve->row == kRowLocus ? ObjParent(curve, 0) : nullptr;
    int32_t small = 0;
    int32_t size = int32_t{sizeof(CurveSample)};
    int32_t extra = 0;
    if (row && traced) {
        row->layout(traced, true, &small, &size);
        row->filler(traced, true, &extra);
    }
    c->stride = static_cast<uint16_t>(size + (c->colorPerSample ? 4 : 0));
    c->workspace[0] = small;
    c->workspace[1] = extra;
}

static int32_t DefaultCount(const SketchObject* curve)
{
    if (curve->row == kRowFunctionPlot)
        return gPreferences.plotSamples;
    const SketchObject* traced = ObjParent(curve, 0);
    return CurveDefaultSampleCount(kClassTable[CurveData(curve)->tracedClass].shape, traced ? traced->kind : 0);
}


int32_t CurveDefaultSampleCount(int32_t shape, int32_t kind)
{
    if (shape <= kShapePoint || shape >= kShapeRowCount)
        return KindIsA(kind, kKindFunctionPlot) ? gPreferences.plotSamples : gPreferences.locusSamples;
    const ShapeRow& row = kShapeTable[shape];
    // Multiplying before dividing keeps weights below 16 from becoming zero. With 200 locus
    // samples and a weight of 8 the count is 100, and 25 when the object is of the row's traced
    // kind. Callers clamp the result, so a small product still ends at the minimum.
    const int32_t count = gPreferences.locusSamples * row.sampleWeight / 16;
    return KindIsA(kind, row.tracedKind) ? count / 4 : count;
}

// Returns 1 to accept the object and 0 to refuse it. The order matters: the class part is cleared
// and overlaid with the record, then domain and traced class are settled, then count and stride,
// and only then can the array be sized.
int32_t CurveCreateHook(SketchObject* curve, void* record)
{
    if (!curve)
        return 1;
    CurveClassData* c = CurveData(curve);
    std::memset(c, 0, sizeof *c);
    // The record is copied over the start of the class part, so the leading fields of
    // CurveClassData must keep the same layout as CurveCreationRecord.
    if (record)
        std::memcpy(c, record, sizeof(CurveCreationRecord));
    if (curve->row == kRowFunctionPlot)
        InitPlot(curve, record != nullptr);
    else if (curve->row != kRowLocus || !InitLocus(curve, record != nullptr))
        return 0;
    if (!record)
        c->filled = 0;
    const int32_t activity = gCurrentSketch->activity;
    // A recorded count is kept within the limits, except during tool replay, where the count is
    // worked out afresh from the preferences and the object now being traced.
    c->count = record && activity != kActivityToolReplay ? ClampCount(c->count) : ClampCount(DefaultCount(curve));
    SetStride(curve);
    CurveLayerCategory(curve);
    c->startMarker = c->endMarker = kMarkerNone;
    // The curve is accepted here with its count and stride set but without an array;
    // CurveSampleCount then reports 0.
    if (activity == kActivityReadingTool)
        return 1;
    c->samples = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(c->count) * c->stride, kMemZero));
    return c->samples != nullptr;
}

void CurveDestroy(SketchObject* curve)
{
    CurveClassData* c = CurveData(curve);
    MemFree(c->samples);
    // With the pointer cleared, CurveSampleCount gives 0 and no walk reaches the freed block.
    c->samples = nullptr;
}

int32_t CurveLayer(const SketchObject* curve)
{
    return CurveData(curve)->layerCategory;
}

int32_t CurveTracesPoint(const SketchObject* curve)
{
    return CurveData(curve)->tracedClass == kClassPoint;
}

bool CurveDrawsAsPoints(const SketchObject* curve)
{
    return curve->objClass == kClassCurve && CurveTracesPoint(curve) && CurveData(curve)->filled != 0;
}

void CurveLayerCategory(SketchObject* curve)
{
    CurveClassData* c = CurveData(curve);
    const int32_t traced = c->tracedClass;
    int32_t layer = traced >= 0 && traced < kClassCount ? kClassTable[traced].layer : kCurveDefaultLayer;
    // A class placed by object (a curve, an iterated image) has no category of
    // its own: the traced object's is the one to derive from.
    if (layer == kLayerByObject) {
        // The parent is asked only when its class still matches the recorded one; otherwise the
        // default layer is used.
        const SketchObject* object = ObjParent(curve, 0);
        layer = object && object->objClass == traced ? ObjLayerCategory(object) : kCurveDefaultLayer;
    }
    c->layerCategory = layer;
    // The platform call comes last and receives the stored field by address, so it can adjust the
    // category worked out above, depending on the filled flag.
    PlatLocusLayerCategory(&c->layerCategory, c->filled);
}

// ---- The stored record

static void PutU16(uint8_t* at, int32_t v)
{
    // The low byte goes first whatever the byte order of the machine: 0x0102 is stored as 02 01.
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

static int32_t GetU16(const uint8_t* at)
{
    return at[0] | at[1] << 8;
}

static void PutI32(uint8_t* at, int32_t v)
{
    // Shifting the unsigned form keeps negative values well defined: -2 is stored as FE FF FF FF.
    const auto u = static_cast<uint32_t>(v);
    for (int32_t i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(u >> (8 * i));
}

static int32_t GetI32(const uint8_t* at)
{
    // Each byte is widened to unsigned first, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// This test and the next rely on the enumerators being consecutive, with the named ones at the two
// ends. A new mode or end kind has to fall inside these bounds or move them.
static bool ModeInRange(int32_t mode) { return mode >= kCurveYofX && mode <= kCurveLocus; }
static bool EndKindInRange(int32_t kind) { return kind >= kPathClosed && kind <= kPathNoEnd; }

// The stored form as written by the older format option may carry mode 5 for
// a locus; it is read as 4. Any other bad mode, end kind or count is damage.
static StatusCode ReadStored(CurveCreationRecord* out, const uint8_t* in, const TransferSide* stored)
{
    CurveCreationRecord r{};
    // Two reals are read through the address of tMin, so tMax must follow it directly in the
    // record. The fixed part is then count at byte 16, mode at 20, end kind at 22 and filled at
    // 24.
    GetReals(&r.tMin, in, 2);
    r.count = GetI32(in + 16);
    r.mode = GetU16(in + 20);
    r.endKind = GetU16(in + 22);
    r.filled = GetU16(in + 24) != 0;
    // This mapping has to come before the range test, which would otherwise reject mode 5.
    if (r.mode == kCurveLocus + 1 && stored->option == kStoredOptionOlderFormat)
        r.mode = kCurveLocus;
    // The output is written only after this test passes. A count that is too large is not damage;
    // FitSamples brings it down later.
    if (!ModeInRange(r.mode) || !EndKindInRange(r.endKind) || r.count < 1)
        return kStatusMalformed;
    *out = r;
    return kStatusOk;
}

static StatusCode ConvertCurve(void* destination, const void* source, bool fromStored, const TransferSide* stored)
{
    if (fromStored) {
        CurveCreationRecord r;
        StatusCode status = ReadStored(&r, static_cast<const uint8_t*>(source), stored);
        // The destination is left as it was when the stored record is malformed.
        if (status == kStatusOk)
            std::memcpy(destination, &r, sizeof r);
        return status;
    }
    CurveCreationRecord r;
    std::memcpy(&r, source, sizeof r);
    auto* out = static_cast<uint8_t*>(destination);
    // Clearing the whole record first gives fixed contents to any byte that no field below writes.
    std::memset(out, 0, kCurveRecordSize);
    PutReals(out, &r.tMin, 2);
    PutI32(out + 16, r.count);
    PutU16(out + 20, r.mode);
    PutU16(out + 22, r.endKind);
    PutU16(out + 24, r.filled != 0);
    // The record has already been written in full at this point; an odd mode or end kind only adds
    // a notice, and only for the older format option. Mode 5 passes, as ReadStored accepts it
    // there.
    const bool bad = r.mode > kCurveLocus + 1 || !EndKindInRange(r.endKind);
    return bad && stored->option == kStoredOptionOlderFormat ? kNoticeNotAllSaved : kStatusOk;
}

// Changes the array only. The caller must set count to match and clear the samples. On failure the
// curve keeps its old pointer, so its old count must stay with it.
static bool ResizeSamples(CurveClassData* c, int32_t count)
{
    void* block = c->samples;
    if (!MemRealloc(&block, static_cast<size_t>(count) * c->stride, true))
        return false;
    c->samples = static_cast<uint8_t*>(block);
    return true;
}

// A curve that took a new count from a record gets an array of that size.
static StatusCode FitSamples(SketchObject* curve, int32_t oldCount)
{
    CurveClassData* c = CurveData(curve);
    // By now the record has overwritten count, while the array still has oldCount samples. With a
    // maximum of 500, a recorded 900 on a curve of 200 becomes 500 and the array is resized to
    // that.
    c->count = ClampCount(c->count);
    if (!c->samples || c->count == oldCount)
        return kStatusOk;
    if (!ResizeSamples(c, c->count)) {
        // Going back to the old count keeps count and array in step, so later walks stay inside
        // the block.
        c->count = oldCount;
        return kStatusNoMemory;
    }
    std::memset(c->samples, 0, static_cast<size_t>(c->count) * c->stride);
    return kStatusOk;
}

StatusCode CurveRecordIO(TransferContext* context)
{
    StatusCode status = kStatusOk;
    if (TransferCheckLength(context, &status, kCurveRecordSize, kCurveRecordSize))
        return status;
    const TransferSide& from = context->source;
    const TransferSide& to = context->destination;
    const bool intoObject = context->operation == kTransferMove && to.mode == kTransferObject &&
                            to.addressing == kTransferObjectRecord;
    const bool toImage = context->operation == kTransferMove && from.mode == kTransferObject &&
                         to.mode == kTransferImage;
    // The pointer is used only when the matching side really is an object, that is under
    // intoObject or toImage; in other transfers it must not be followed.
    auto* object = reinterpret_cast<SketchObject*>(intoObject ? to.base : from.base);
    // Has to be read before the transfer below, which overwrites the count in place.
    const int32_t oldCount = intoObject ? CurveData(object)->count : 0;
    uint8_t temp[kCurveRecordSize];
    // The class part directly follows the object header, so the record is addressed from the end
    // of SketchObject.
    const uintptr_t offset = sizeof(SketchObject);
    if (StatusKeepWorse(&status, TransferField(context, temp, offset, kCurveRecordSize, kCurveRecordSize,
                                               ConvertCurve)))
        return status;
    if (intoObject)
        StatusKeepWorse(&status, FitSamples(object, oldCount));
    if (toImage) {
        const CurveClassData* c = CurveData(object);
        // The copy stands even with an invalid mode or end kind; the caller is only told through
        // the notice.
        if (!EndKindInRange(c->endKind) || !ModeInRange(c->mode))
            StatusKeepWorse(&status, kNoticeNotAllCopied);
    }
    return status;
}

// ---- Walking, hit and marquee tests, drawing

int32_t CurveSampleWalk(void* data, ShapeInstanceFn callback, void* user)
{
    auto* curve = static_cast<SketchObject*>(data);
    const int32_t n = CurveSampleCount(curve);
    for (int32_t i = 0; i < n; ++i)
        if (!callback(user, CurveSampleAt(curve, i), i))
            return 0;
    // A closed curve shows its first sample again, with index 0, so that the shape functions can
    // complete the last segment. Three samples are visited as 0, 1, 2, 0. A callback that returns
    // 0 ends the walk and makes the result 0.
    if (n > 0 && IsClosed(curve) && !callback(user, CurveSampleAt(curve, 0), 0))
        return 0;
    return 1;
}

int32_t CurveHit(SketchObject* curve, IntPoint point)
{
    const ShapeRow* row = TracedRow(curve);
    if (!curve->defined || !row || !row->hitTest)
        return 0;
    return row->hitTest(point, curve, CurveSampleWalk, curve);
}

int32_t CurveMarquee(SketchObject* curve, const IntRect* marquee)
{
    const ShapeRow* row = TracedRow(curve);
    if (!curve->defined || !row)
        return 0;
    // A shape without its own test counts as caught only when the curve's bounds lie wholly inside
    // the marquee.
    if (!row->marqueeTest)
        return RectContainsRect(curve->bounds, *marquee);
    return row->marqueeTest(marquee, curve, CurveSampleWalk, curve);
}

// k selects the row's entry: 0 draws, 1 draws the selection, 2 draws all. An entry that is null,
// or a k outside that range, draws nothing.
void CurveShapeCall(GraphicsPort* port, SketchObject* curve, int32_t k)
{
    const ShapeRow* row = TracedRow(curve);
    if (!row)
        return;
    const ShapeDrawFn entries[] = {row->draw, row->drawSelection, row->drawAll};
    if (k >= 0 && k < 3 && entries[k])
        entries[k](port, curve, CurveSampleWalk, curve);
}

void CurveDraw(GraphicsPort* port, SketchObject* curve)
{
    CurveShapeCall(port, curve, 0);
}

void CurveDrawSelection(GraphicsPort* port, SketchObject* curve)
{
    CurveShapeCall(port, curve, 1);
}

void CurveScaledDraw(GraphicsPort* port, SketchObject* curve)
{
    const int32_t n = CurveData(curve)->count;
    const int32_t factor = gPreferences.exportQuality;
    bool resampled = false;
    // In print mode a traced point is sampled more finely for this one draw: 200 samples at a
    // quality of 4 become 800. The division keeps the product within 32 bits. When memory runs out
    // the curve is drawn with its normal count.
    if (gPrintMode && CurveTracesPoint(curve) && factor != 1 && factor > 0 && n <= INT32_MAX / factor)
        resampled = n * factor != n && CurveResample(curve, n * factor);
    // CurveResample has already recomputed the curve, so this is needed only when the count stayed
    // the same.
    if (!resampled)
        RecomputeObject(curve, nullptr, true);
    CurveShapeCall(port, curve, 2);
    // Restores the normal count and recomputes, so the enlarged array does not outlive the draw.
    if (resampled)
        CurveResample(curve, n);
}

// ---- Evaluation

void CurveEvalAt(SketchObject* curve, double t, RealPoint* position, int32_t* defined)
{
    *defined = 0;
    if (curve->row == kRowLocus)
        LocusEvalAt(curve, t, position, defined);
    else if (curve->row == kRowFunctionPlot)
        PlotEvalAt(curve, t, position, defined);
    // Non-finite results are turned into undefined here, so callers need to test only the flag.
    // They must not read position while it is 0.
    if (*defined && !(std::isfinite(position->x) && std::isfinite(position->y)))
        *defined = 0;
}

// The inverse of RealT, without clamping: over -10..10, t = 5 gives 0.75, and a t beyond the
// domain gives a value outside 0..1. An empty domain gives 0 instead of a division by zero.
double CurveNormalizeT(double t, const SketchObject* curve)
{
    const CurveClassData* c = CurveData(curve);
    const double range = c->tMax - c->tMin;
    return range != 0 ? (t - c->tMin) / range : 0;
}

static double RealT(const SketchObject* curve, double s)
{
    const CurveClassData* c = CurveData(curve);
    return c->tMin + (c->tMax - c->tMin) * s;
}

// Raises the text update mode for the life of the scope.
struct TextQuiet {
    // A counter and not a flag, so scopes can nest.
    TextQuiet() { ++gTextUpdateMode; }
    ~TextQuiet() { --gTextUpdateMode; }
    // A copy would lower the counter in its destructor without ever having raised it.
    TextQuiet(const TextQuiet&) = delete;
    TextQuiet& operator=(const TextQuiet&) = delete;
};

// ---- Joining samples

int32_t CurveTurnSharp(int64_t a, int64_t b, int64_t c, int64_t d)
{
    // (a, b) is the earlier move and (c, d) the later one. A component that grows more than
    // tenfold is sharp whatever the angle.
    if ((a != 0 && std::llabs(c) > 10 * std::llabs(a)) || (b != 0 && std::llabs(d) > 10 * std::llabs(b)))
        return 1;
    if (a == 0 && b == 0)
        return 1;
    // The operands are 64 bits wide because pixel differences can reach 65535, whose square
    // overflows 32 bits. A negative product means a turn of more than 90 degrees.
    const int64_t dot = a * c + b * d;
    if (dot < 0)
        return 1;
    // Cross over dot is the tangent of the turn, so the limit of 5/3 lies near 59 degrees. From
    // (10, 0), a move of (10, 10) gives 300 against 500 and passes; (10, 20) gives 600 against 500
    // and is sharp.
    return 3 * std::llabs(a * d - b * c) > 5 * dot ? 1 : 0;
}

// Moves the defined one of two neighbours towards the edge of the defined range by bisection. The
// samples may come in either order; a pair that is both defined or both undefined is left alone.
void CurveBoundaryRefine(SketchObject* curve, CurveSample* s, CurveSample* neighbour, IntRect* bounds)
{
    CurveSample* d = s->state != kSampleUndefined ? s : neighbour;
    const CurveSample* u = d == s ? neighbour : s;
    if (d->state == kSampleUndefined || u->state != kSampleUndefined)
        return;
    TextQuiet quiet;
    double tD = d->t;
    double tU = u->t;
    RealPoint last = Real(PixelOf(d));
    for (int32_t k = 0; k < 50; ++k) {
        const double m = (tD + tU) / 2;
        RealPoint p;
        int32_t defined = 0;
        CurveEvalAt(curve, m, &p, &defined);
        // With 0 defined, 1 undefined and the edge at 0.3, the midpoints 0.5, 0.25, 0.375 and
        // 0.3125 narrow the gap to 0.25..0.3125. An undefined midpoint moves only the upper end
        // here and leaves the last position as it was.
        if (!defined) {
            tU = m;
            continue;
        }
        // The sample's pixel is in print coordinates in this mode, so the new point must be
        // converted before the two are compared.
        if (gPrintMode)
            p = PrintTransformed(p);
        tD = m;
        const double dx = p.x - last.x;
        const double dy = p.y - last.y;
        last = p;
        const double moved = dx * dx + dy * dy;
        // The values are squared pixels: the search ends when a step is 0.01 pixel or less, or 100
        // pixels or more, as near a pole. The point that ended it is still used.
        if (moved <= 0.0001 || moved >= 10000)
            break;
    }
    if (!std::isfinite(last.x) || !std::isfinite(last.y))
        return;
    d->x = GeomToPixel(last.x);
    d->y = GeomToPixel(last.y);
    // The parameter moves with the pixel, because nearest point and length calculations
    // interpolate between the t of neighbouring samples.
    d->t = tD;
    if (bounds)
        AddPixel(bounds, PixelOf(d));
}

static bool Reverses(int64_t d, int64_t previous)
{
    // A short move never counts. After a move of 5, -40 reverses but -20 does not; after 0, any
    // move longer than 30 does.
    return std::llabs(d) > 30 && ((d > 0 && previous <= 0) || (d < 0 && previous >= 0));
}

struct JoinWalk {
    int64_t pdx;
    int64_t pdy;
    const CurveSample* q;  // the last defined sample, null when forgotten
};

// Joins s to the last defined sample when the move continues the curve.
static bool JoinTo(JoinWalk* walk, CurveSample* s, int64_t* dx, int64_t* dy)
{
    *dx = int64_t{s->x} - walk->q->x;
    *dy = int64_t{s->y} - walk->q->y;
    // Both conditions must hold to break the curve, so a sharp corner made of short moves stays
    // joined. The move is handed back even when the join is refused.
    const bool reverses = Reverses(*dx, walk->pdx) || Reverses(*dy, walk->pdy);
    if (reverses && CurveTurnSharp(walk->pdx, walk->pdy, *dx, *dy))
        return false;
    // The joined state belongs to the segment that ends at s, not to the one that leaves it.
    s->state = kSampleJoined;
    return true;
}

static void SetEndMarkers(SketchObject* curve, IntRect* bounds)
{
    CurveClassData* c = CurveData(curve);
    const int32_t n = c->count;
    auto endOf = [&](int32_t i) { return CurvePointSample(curve, i)->state == kSampleUndefined ? kMarkerNone : kMarkerEnd; };
    if (c->endKind == kPathClosed) {
        c->startMarker = c->endMarker = kMarkerNone;
        return;
    }
    if (c->endKind == kPathTwoEnds) {
        c->startMarker = endOf(0);
        c->endMarker = endOf(n - 1);
        return;
    }
    // Half the average sample spacing: a domain of 20 with 200 samples gives 0.05.
    const double h = (c->tMax - c->tMin) / (2.0 * n);
    // A curve that is open at one end only gets a plain start marker when its domain begins at 0;
    // otherwise its start is cut off too and gets an arrow.
    if (c->endKind == kPathNoEnd || c->tMin != 0)
        CurveEndArrow(curve, true, h, bounds);
    else
        c->startMarker = endOf(0);
    CurveEndArrow(curve, false, h, bounds);
}

void CurveJoinSamples(SketchObject* curve, IntRect* bounds)
{
    CurveClassData* c = CurveData(curve);
    const int32_t n = CurveSampleCount(curve);
    if (n == 0 || !CurveTracesPoint(curve))
        return;
    const bool closed = IsClosed(curve);
    CurveSample* first = CurvePointSample(curve, 0);
    CurveSample* last = CurvePointSample(curve, n - 1);
    // Both states are kept from before the loop, since joining changes them and the seam test
    // further down needs the originals.
    const int32_t firstState = first->state;
    const int32_t lastState = last->state;
    JoinWalk walk{.pdx = 0, .pdy = 0, .q = nullptr};
    // The move across the seam serves as the earlier direction for the first segment of a closed
    // curve. An undefined first sample clears it again.
    if (closed) {
        walk.pdx = int64_t{first->x} - last->x;
        walk.pdy = int64_t{first->y} - last->y;
    }
    CurveSample* p = nullptr;
    int32_t pState = kSampleUndefined;
    int32_t beforePState = kSampleUndefined;
    for (int32_t i = 0; i < n; ++i) {
        CurveSample* s = CurvePointSample(curve, i);
        const int32_t sState = s->state;
        // Refinement comes before joining, so the join is judged by the moved pixel.
        if (p && sState != pState)
            CurveBoundaryRefine(curve, s, p, bounds);
        int64_t dx = walk.pdx;
        int64_t dy = walk.pdy;
        if (sState == kSampleUndefined) {
            walk.q = nullptr;
            walk.pdx = walk.pdy = 0;
        } else {
            // A jump into p that was refused is accepted afterwards when the next move carries on
            // in the same direction. After (2, -1), a move of (2, 40) looks like a break; a
            // following (2, 35) shows it to be a steep stretch, and p is joined too. A p that
            // follows an undefined sample has no segment to join.
            if (walk.q && JoinTo(&walk, s, &dx, &dy) && p && p->state == kSampleDefined &&
                beforePState != kSampleUndefined && !CurveTurnSharp(dx, dy, walk.pdx, walk.pdy))
                p->state = kSampleJoined;
            walk.pdx = dx;
            walk.pdy = dy;
            walk.q = s;
        }
        // These are the states read before joining, so a sample promoted to joined does not look
        // like a change of definedness.
        beforePState = pState;
        pState = sState;
        p = s;
    }
    if (closed && n > 1) {
        const double range = c->tMax - c->tMin;
        if ((lastState != kSampleUndefined) != (firstState != kSampleUndefined) && first->state != kSampleJoined) {
            // For the moment the first sample lies one full turn later, so that the bisection
            // crosses the seam. With a domain of 0..360 and a last sample at 354 it searches
            // 354..360, not the whole domain backwards.
            first->t += range;
            CurveBoundaryRefine(curve, first, last, bounds);
            first->t -= range;
        }
        int64_t dx = 0;
        int64_t dy = 0;
        // If the last sample is defined, walk.q still points to it, and the closing segment is
        // recorded on sample 0 by the same rule as the others.
        if (first->state != kSampleUndefined && walk.q && walk.q != first)
            JoinTo(&walk, first, &dx, &dy);
    }
    SetEndMarkers(curve, bounds);
}

// Finds two defined points at equal parameter distance on both sides of the sample and less than
// 10 pixels apart on each axis. The normalized route restores a locus's driver after each point;
// the direct one leaves that to the caller. On failure the outputs may hold unusable points.
bool CurveEndPair(SketchObject* curve, const CurveSample* s, double step, RealPoint* after, RealPoint* before,
                  bool normalized)
{
    auto eval = [&](double t, RealPoint* out) {
        int32_t defined = 0;
        if (normalized)
            CurvePathPointAt(curve, CurveNormalizeT(t, curve), out, &defined);
        else
            CurveEvalAt(curve, t, out, &defined);
        return defined != 0;
    };
    double h = step;
    // Ten attempts, from the full step down to 1/512 of it, so 0.05 ends near 0.0001.
    for (int32_t halvings = 0; halvings <= 9; ++halvings, h /= 2) {
        if (!eval(s->t - h, before) || !eval(s->t + h, after))
            continue;
        if (std::fabs(after->x - before->x) < 10 && std::fabs(after->y - before->y) < 10)
            return true;
    }
    return false;
}

void CurveEndArrow(SketchObject* curve, bool start, double step, IntRect* bounds)
{
    CurveClassData* c = CurveData(curve);
    CurveSample* s = CurvePointSample(curve, start ? 0 : c->count - 1);
    int32_t* marker = start ? &c->startMarker : &c->endMarker;
    double* direction = start ? &c->startDirection : &c->endDirection;
    *marker = kMarkerNone;
    RealPoint after;
    RealPoint before;
    if (s->state == kSampleUndefined || !CurveEndPair(curve, s, step, &after, &before, false))
        return;
    // The base is the point on the inner side of the end: the later one at the start, the earlier
    // one at the end. The arrow therefore points out of the curve at both ends.
    const RealPoint base = start ? after : before;
    const RealPoint other = start ? before : after;
    double angle = 0;
    // The point 10 to the right of the base supplies a horizontal reference for the angle. When no
    // relation can be found, the marker stays at none.
    if (!GeomLineRelation({.x = base.x + 10, .y = base.y}, base, other, &angle, nullptr, nullptr, nullptr, nullptr))
        return;
    *direction = angle;
    *marker = kMarkerArrow;
    if (bounds)
        AddPixel(bounds, {.x = static_cast<int16_t>(std::min(s->x + kArrowSize, 32767)),
                          .y = static_cast<int16_t>(std::min(s->y + kArrowSize, 32767))});
}

// ---- Sample counts

int32_t CurveResample(SketchObject* curve, int32_t count)
{
    CurveClassData* c = CurveData(curve);
    // An unchanged count succeeds without a recompute. The count is not held to the preference
    // maximum here, because CurveScaledDraw has to go beyond it; CurveSetSampleCount does the
    // clamping.
    if (count == c->count)
        return 1;
    if (count < 1)
        return 0;
    if (!ResizeSamples(c, count))
        return 0;
    c->count = count;
    std::memset(c->samples, 0, static_cast<size_t>(count) * c->stride);
    // Invalidated before and after the recompute, so that both the old and the new extent are
    // redrawn.
    SkInvalidateObject(curve);
    RecomputeObject(curve, nullptr, true);
    SkInvalidateObject(curve);
    return 1;
}

int32_t CurveSetSampleCount(SketchObject* curve, int32_t count)
{
    return CurveResample(curve, ClampCount(count));
}

int32_t CurveScaleSampleCount(SketchObject* curve, bool more)
{
    // The steps are not exact inverses, as the result is truncated: 100 goes up to 133 and back
    // down to 99. The cap below keeps the conversion to int32_t in range.
    const double scaled = CurveData(curve)->count * (more ? 1.33 : 0.75);
    return CurveSetSampleCount(curve, static_cast<int32_t>(std::min(scaled, double{INT32_MAX})));
}

// ---- Path row 5

void CurvePathPointAt(SketchObject* curve, double s, RealPoint* position, int32_t* defined)
{
    TextQuiet quiet;
    if (curve->row != kRowLocus) {
        CurveEvalAt(curve, RealT(curve, s), position, defined);
        return;
    }
    // Evaluating a locus disturbs its driver, so the state is saved and put back around the call.
    // A function plot needs no such care.
    LocusDriverState saved = LocusSaveDriver(curve);
    CurveEvalAt(curve, RealT(curve, s), position, defined);
    LocusRestoreDriver(curve, saved);
}

void CurvePathRandomParam(SketchObject* curve, bool keepInWindow, const IntRect* window, PathParam* param,
                          RealPoint* position)
{
    double s = RandNext() / 32767.0;
    int32_t defined = 0;
    // An undefined curve still receives a parameter, but position is not written.
    if (!curve->defined) {
        if (param)
            param->t = s;
        return;
    }
    // Repeated draws make sense only when the curve's bounds meet the window. Otherwise the first
    // draw is accepted as it is.
    const bool search = keepInWindow && window && RectsOverlap(curve->bounds, *window);
    // After 31 failed draws the last one is used, even if its point is undefined or outside the
    // window.
    const int32_t limit = search ? 31 : 1;
    for (int32_t draw = 0; draw < limit; ++draw) {
        if (draw > 0)
            s = RandNext() / 32767.0;
        CurvePathPointAt(curve, s, position, &defined);
        if (!search || (defined && RectContainsPoint(GeomPointToPixel(*position), *window)))
            break;
    }
    if (param)
        param->t = s;
}

static double DistanceSquared(IntPoint a, IntPoint b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The foot on the segment from a (at ta) to b (at tb) replaces the best answer
// when strictly nearer.
static void TrySegment(IntPoint p, const CurveSample* a, double ta, const CurveSample* b, double tb,
                       double* best, double* bestT)
{
    const RealPoint from = Real(PixelOf(a));
    const double dx = static_cast<double>(b->x) - a->x;
    const double dy = static_cast<double>(b->y) - a->y;
    // A segment without length has no direction; its end samples were already measured by the
    // caller.
    if (dx == 0 && dy == 0)
        return;
    RealPoint foot;
    const double u = GeomPerpendicularFoot(Real(p), &foot, from, dx, dy,
                                           dx != 0 ? dy / dx : 0, true, true);
    const double fx = foot.x - p.x;
    const double fy = foot.y - p.y;
    const double d = fx * fx + fy * fy;
    // The parameter is interpolated along the segment: from 2 to 3 with the foot a quarter of the
    // way, 2.25. On equal distance the earlier answer stays.
    if (d < *best) {
        *best = d;
        *bestT = ta + (tb - ta) * u;
    }
}

// Works in two stages: the nearest defined sample by pixel distance, then the joined segments on
// either side of it. With no defined sample, or when something other than a point is traced,
// position comes back unchanged with a parameter of 0.
void CurvePathNearestParam(SketchObject* curve, RealPoint position, RealPoint* nearest, double* t,
                           PathParam* param)
{
    const CurveClassData* c = CurveData(curve);
    const int32_t n = CurveSampleCount(curve);
    const IntPoint p = GeomPointToPixel(position);
    int32_t found = -1;
    double best = 0;
    for (int32_t i = 0; i < n; ++i) {
        const CurveSample* s = CurvePointSample(curve, i);
        if (s->state == kSampleUndefined)
            continue;
        const double d = DistanceSquared(PixelOf(s), p);
        if (found < 0 || d < best) {
            found = i;
            best = d;
        }
    }
    double s0 = 0;
    *nearest = position;
    if (found >= 0 && CurveTracesPoint(curve)) {
        const CurveSample* nSample = CurvePointSample(curve, found);
        double bestT = nSample->t;
        const bool closed = IsClosed(curve);
        const double wrap = c->tMax - c->tMin;
        // The joined state describes the segment arriving at a sample, so the previous side tests
        // the sample itself and the next side tests its successor.
        if (nSample->state == kSampleJoined && (found > 0 || closed)) {
            const CurveSample* prev = CurvePointSample(curve, found > 0 ? found - 1 : n - 1);
            // Across the seam the last sample's t is lowered by one turn, so 354 on 0..360 becomes
            // -6 and the interpolation runs from -6 to 0.
            TrySegment(p, prev, found > 0 ? prev->t : prev->t - wrap, nSample, nSample->t, &best, &bestT);
        }
        const bool hasNext = found + 1 < n || closed;
        const CurveSample* next = hasNext ? CurvePointSample(curve, found + 1 < n ? found + 1 : 0) : nullptr;
        if (next && next != nSample && next->state == kSampleJoined)
            TrySegment(p, nSample, nSample->t, next, found + 1 < n ? next->t : next->t + wrap, &best, &bestT);
        s0 = CurveNormalizeT(bestT, curve);
        int32_t defined = 0;
        // The point is evaluated exactly, as the foot lies on a chord between rounded pixels.
        CurvePathPointAt(curve, s0, nearest, &defined);
        // The curve can be undefined between two joined samples, so the sample's own parameter is
        // tried next and finally its stored pixel.
        if (!defined) {
            s0 = CurveNormalizeT(nSample->t, curve);
            CurvePathPointAt(curve, s0, nearest, &defined);
            if (!defined)
                *nearest = Real(PixelOf(nSample));
        }
    }
    if (t)
        *t = s0;
    if (param)
        param->t = s0;
}

void CurvePathSample(SketchObject* curve, int32_t count, const double*, PathSampleFn callback, void* user)
{
    if (count <= 0)
        return;
    const bool closed = IsClosed(curve);
    // A closed path must not repeat its start, an open one must reach its end. Five samples give
    // 0, 0.2 .. 0.8 when closed and 0, 0.25 .. 1 when open; a single sample lies at 0.
    const double step = closed ? 1.0 / count : (count > 1 ? 1.0 / (count - 1) : 0);
    constexpr int32_t kBatch = 15;
    struct Pending {
        double s;
        RealPoint at;
        int32_t defined;
    } batch[kBatch];
    TextQuiet quiet;
    const bool locus = curve->row == kRowLocus;
    for (int32_t done = 0; done < count;) {
        const int32_t size = std::min(kBatch, count - done);
        LocusDriverState saved{};
        if (locus)
            saved = LocusSaveDriver(curve);
        for (int32_t k = 0; k < size; ++k) {
            batch[k].s = (done + k) * step;
            CurveEvalAt(curve, RealT(curve, batch[k].s), &batch[k].at, &batch[k].defined);
        }
        // The driver is put back before the callbacks of the batch run, so they never see it
        // displaced by the sampling.
        if (locus)
            LocusRestoreDriver(curve, saved);
        for (int32_t k = 0; k < size; ++k)
            callback(user, batch[k].s, batch[k].at, batch[k].defined);
        done += size;
    }
}

int32_t CurvePathEndKind(SketchObject* curve)
{
    // As a path the curve covers just the parameters 0..1, so one drawn with arrows still has two
    // ends.
    return IsClosed(curve) ? kPathClosed : kPathTwoEnds;
}

// Each joined segment counts with the part of its parameter span that lies in
// [lo, hi], the rest of it goes to the rest. A segment cut by the interval
// whose ends share a pixel is measured between its exact positions.
double CurveLength(SketchObject* curve, const double interval[2], double* rest)
{
    const int32_t n = CurveSampleCount(curve);
    const double lo = RealT(curve, std::min(interval[0], interval[1]));
    const double hi = RealT(curve, std::max(interval[0], interval[1]));
    const double range = CurveData(curve)->tMax - CurveData(curve)->tMin;
    double length = 0;
    double outside = 0;
    for (int32_t i = 0; i < n && CurveTracesPoint(curve); ++i) {
        const CurveSample* b = CurvePointSample(curve, i);
        if (b->state != kSampleJoined || (i == 0 && !IsClosed(curve)))
            continue;
        const CurveSample* a = CurvePointSample(curve, i > 0 ? i - 1 : n - 1);
        const double ta = a->t;
        // The closing segment ends at sample 0, whose t is raised by one turn to lie after the
        // last sample.
        const double tb = i > 0 ? b->t : b->t + range;
        const double ab = std::sqrt(DistanceSquared(PixelOf(a), PixelOf(b)));
        const double overlap = std::min(tb, hi) - std::max(ta, lo);
        // The fraction of the span inside the interval: a segment from 2 to 3 with lo = 2.25 and
        // hi = 5 gives 0.75, so 20 pixels are split into 15 and 5.
        const double part = tb > ta && overlap > 0 ? std::min(overlap / (tb - ta), 1.0) : 0;
        double whole = ab;
        if (ab == 0 && part > 0 && part < 1) {
            RealPoint pa;
            RealPoint pb;
            int32_t da = 0;
            int32_t db = 0;
            CurvePathPointAt(curve, CurveNormalizeT(ta, curve), &pa, &da);
            CurvePathPointAt(curve, CurveNormalizeT(b->t, curve), &pb, &db);
            whole = da && db ? std::hypot(pb.x - pa.x, pb.y - pa.y) : 0;
        }
        length += whole * part;
        outside += ab * (1 - part);
    }
    // A descending interval stands for the complement, the way round that passes the seam, so the
    // two sums change places.
    if (interval[0] > interval[1])
        std::swap(length, outside);
    if (rest)
        *rest = outside;
    return length;
}

double CurvePathIntervalLength(SketchObject* curve, const double interval[2])
{
    return CurveLength(curve, interval, nullptr);
}

int32_t CurvePathDistance(SketchObject* curve, double a, double b, double interval[2], double* length,
                          int32_t* forward)
{
    const double ends[2] = {std::min(a, b), std::max(a, b)};
    if (!IsClosed(curve)) {
        *forward = a < b;
        *length = CurveLength(curve, ends, nullptr);
    } else {
        // The order of a and b is kept on purpose. On a uniform closed curve of length 100, 0.9 to
        // 0.1 measures 20 with a rest of 80 and is forward; 0.1 to 0.9 measures 80, so the rest of
        // 20 is returned and forward is 0. Equal halves also give 0.
        const double given[2] = {a, b};
        double rest = 0;
        *length = CurveLength(curve, given, &rest);
        *forward = rest > *length;
        if (rest <= *length)
            *length = rest;
    }
    interval[0] = 0;
    interval[1] = 1;
    return 1;
}
