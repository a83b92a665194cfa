// Reads fuzzed bytes as the stored record of a sampled curve. The first byte
// chooses the format option and the function mode; the rest is the record.
// It is read into a function plot's memory, which must keep its count, mode
// and end kind in range and its sample array as long as its count, and into a
// native image; an accepted record is written back, and the plot is computed
// over whatever domain came in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/files/preferences.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"

// The plain way to get an object of a given class and kind; everything else in its creation record
// is zero. The parents list is handed on to the creation call and not used here again.
static SketchObject* NewObject(int32_t row, int32_t objClass, int32_t kind, ListHandle parents)
{
    uint16_t status = 0;
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = objClass,
                          .lineStyle = 0, .kind = kind, .color = 0};
    return CreateObjectFromRecord(record, nullptr, parents, 0, nullptr, true, false, &status, false);
}

// y = 1 / x in the given mode.
static SketchObject* NewFunction(int32_t mode)
{
    SketchObject* f = NewObject(0, kCalcClass, 54, 0);
    if (!f)
        return nullptr;
    f->kind = 54;
    // 1 / x has no value at x = 0, so a fuzzed domain that includes 0 also takes the plot through
    // an undefined sample.
    ExprToken body[] = {1, kExprDivide, kExprVariable};
    ExprRecord record = {.kind = mode, .tokenCount = 3, .tokens = body};
    ListHandle parents = 0;
    CompiledExpr compiled = {};
    // The compiled form is handed to the object by plain assignment, so it must not be freed here;
    // the entry point does that through the object. If compiling fails, the function is still
    // returned, without a compiled body.
    if (ExprCompile(&record, 0, nullptr, &compiled, &parents, nullptr) == kExprOk)
        CalcData(f)->compiled = compiled;
    ListFree(&parents);
    CalcData(f)->kind = mode;
    return f;
}

// Describes a byte buffer, either stored or image, with its length as the bound. The version is
// fixed at 2, so only the option varies with the input.
static TransferSide Side(TransferMode mode, uint8_t* bytes, size_t size, int32_t option)
{
    TransferSide side{};
    side.mode = mode;
    side.cursor = bytes;
    side.length = static_cast<uint32_t>(size);
    side.version = 2;
    side.option = option;
    return side;
}

// An object is addressed from its base instead of a cursor, and no length is given for it.
static TransferSide ObjectSide(SketchObject* object)
{
    TransferSide side{};
    side.mode = kTransferObject;
    side.addressing = kTransferObjectRecord;
    side.base = reinterpret_cast<uint8_t*>(object);
    return side;
}

// Traps rather than using assert, so a breach also stops the fuzzer in builds that define NDEBUG.
static void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

static void ReadIntoPlot(SketchObject* plot, std::vector<uint8_t>& bytes, int32_t option)
{
    TransferContext in{.operation = kTransferMove, .advance = false,
                       .source = Side(kTransferStored, bytes.data(), bytes.size(), option),
                       .destination = ObjectSide(plot), .codes = nullptr};
    // The status is deliberately looked at only after the checks: even a refused record must leave
    // the plot with a valid count, mode, end kind and sample array.
    const StatusCode status = CurveRecordIO(&in);
    const CurveClassData* c = CurveData(plot);
    Check(c->count >= kCurveMinSamples && c->count <= gPreferences.maxSamples);
    Check(c->mode >= 0 && c->mode <= kCurveLocus && c->endKind >= 0 && c->endKind <= 3);
    // Touches the last byte the count promises. With 100 samples of 16 bytes that is byte 1599,
    // and an array that is too short is reported by the address sanitizer. The volatile keeps the
    // read from being optimised away.
    volatile uint8_t last = c->samples[static_cast<size_t>(c->count) * c->stride - 1];
    (void)last;
    if (StatusIsFailure(status))
        return;
    uint8_t back[kCurveRecordSize] = {};
    TransferContext out{.operation = kTransferMove, .advance = false, .source = ObjectSide(plot),
                        .destination = Side(kTransferStored, back, sizeof back, option), .codes = nullptr};
    CurveRecordIO(&out);
    // The first 16 bytes must survive the round trip unchanged, so a value in them may be refused
    // but not quietly corrected. The comparison relies on an accepted record being at least that
    // long.
    Check(std::memcmp(back, bytes.data(), 16) == 0);
    // Computes the samples over the fuzzed domain, then runs the hit test and the marquee over
    // them. Their results are ignored; only a crash or a sanitizer report counts.
    RecomputeObject(plot, nullptr, true);
    IntPoint probe = {.x = 100, .y = 100};
    CurveHit(plot, probe);
    IntRect all = {.left = -30000, .top = -30000, .right = 30000, .bottom = 30000};
    CurveMarquee(plot, &all);
}

static void ReadIntoImage(std::vector<uint8_t>& bytes, int32_t option)
{
    uint8_t image[kCurveRecordSize] = {};
    TransferContext in{.operation = kTransferMove, .advance = false,
                       .source = Side(kTransferStored, bytes.data(), bytes.size(), option),
                       .destination = Side(kTransferImage, image, sizeof image, option), .codes = nullptr};
    // Unlike the plot, an image promises nothing after a failure, so the checks apply to accepted
    // records alone. There is no upper limit on the count here.
    if (StatusIsFailure(CurveRecordIO(&in)))
        return;
    CurveCreationRecord r;
    // Copying into a real struct avoids reading the byte array through a pointer of another type.
    // The struct must be no larger than the image.
    std::memcpy(&r, image, sizeof r);
    Check(r.mode >= 0 && r.mode <= kCurveLocus && r.endKind >= 0 && r.endKind <= 3 && r.count >= 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Bit 0 is the option and bits 1 and 2 the mode, so a first byte of 0x05 means option 1 and
    // mode 2.
    const int32_t option = data[0] & 1;
    const int32_t mode = (data[0] >> 1) & 3;
    // A copy of exactly the record's size lets the sanitizer notice a read even one byte past its
    // end.
    std::vector<uint8_t> bytes(data + 1, data + size);
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    SketchObject* f = NewFunction(mode);
    SketchObject* system = NewObject(0, kClassCoordSystem, 34, 0);
    // The coordinate system is filled in and marked defined by hand, with 20 units of the sketch
    // to each of its own, because nothing here recomputes it.
    if (f && system) {
        *CoordData(system) = {.origin = {.x = 200, .y = 200}, .xUnit = 20, .yUnit = 20, .xStep = 20,
                              .yStep = 20, .gridType = kGridSquare, .restoreMark = 0, .lastDefined = 1, .outerBox = {}};
        system->defined = 1;
        ListHandle parents = 0;
        ListAppend(&parents, f->handle);
        ListAppend(&parents, system->handle);
        SketchObject* plot = NewObject(kRowFunctionPlot, kClassCurve, 55, parents);
        if (plot)
            ReadIntoPlot(plot, bytes, option);
        ReadIntoImage(bytes, option);
    }
    // Has to come before SkFree, while the function object can still be reached, and also runs
    // when the coordinate system could not be made.
    if (f)
        ExprFree(&CalcData(f)->compiled);
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
