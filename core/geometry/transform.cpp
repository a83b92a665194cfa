// The kernels test XformRotate's exact sine and cosine values before the
// general formula, so quarter and half turns land on exact coordinates.
// XformComputeParams walks the source flags of the image's transformation in
// bit order, taking parents after the pre-image and items of the parameter
// block one after another; an undefined source makes the result 0 but the walk
// goes on, so the record is always filled as far as it can be.
#include "core/geometry/transform.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/base/geom.h"
#include "core/base/list.h"
#include "core/model/units.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/measurements.h"
#include "core/model/row_parents.h"

// The transformation rows take as many parents as the creation check allows.
static constexpr int32_t kFirstTransformRow = 20;
static constexpr int32_t kLastTransformRow = 38;

static constexpr bool TransformCountsAgree()
{
    for (int32_t row = kFirstTransformRow; row <= kLastTransformRow; ++row) {
        const TransformRow& t = kTransformTable[row - kFirstTransformRow];
        if (kRowParentCounts[row].least != t.parentCount || kRowParentCounts[row].most != t.parentCount)
            return false;
    }
    return true;
}
static_assert(TransformCountsAgree());

static double WrapDirection(double a)
{
    if (a > kPi)
        return a - kTwoPi;
    if (a <= -kPi)
        return a + kTwoPi;
    return a;
}

void XformTranslate(const double* source, double* destination, int32_t count, const XformParams* params)
{
    if (count <= 0) {
        destination[0] = source[0];
        return;
    }
    const double dx = params->dx;
    const double dy = params->dy;
    for (int32_t i = 0; i < count; i++) {
        const double x = source[2 * i] + dx;
        const double y = source[2 * i + 1] + dy;
        destination[2 * i] = x;
        destination[2 * i + 1] = y;
    }
}

static void RotatePoint(const double* source, double* destination, const XformParams& p)
{
    double x = source[0];
    double y = source[1];
    double dx = x - p.cx;
    double dy = y - p.cy;
    if (p.cos == 1.0) {
        destination[0] = x;
        destination[1] = y;
    } else if (p.sin == 1.0) {
        destination[0] = p.cx - dy;
        destination[1] = p.cy + dx;
    } else if (p.sin == -1.0) {
        destination[0] = p.cx + dy;
        destination[1] = p.cy - dx;
    } else if (p.cos == -1.0) {
        destination[0] = 2 * p.cx - x;
        destination[1] = 2 * p.cy - y;
    } else {
        destination[0] = p.cx + (p.cos * dx - p.sin * dy);
        destination[1] = p.cy + (p.sin * dx + p.cos * dy);
    }
}

static double RotateDirection(double a, const XformParams& p)
{
    if (p.cos == 1.0)
        return WrapDirection(a);
    if (p.sin == 1.0)
        return WrapDirection(a + kHalfPi);
    if (p.sin == -1.0)
        return WrapDirection(a - kHalfPi);
    if (p.cos == -1.0)
        return WrapDirection(a + kPi);
    double turn = std::atan(p.sin / p.cos);
    if (p.cos < 0)
        turn += kPi;
    return WrapDirection(a + turn);
}

void XformRotate(const double* source, double* destination, int32_t count, const XformParams* params)
{
    if (count == 0) {
        destination[0] = source[0];
        return;
    }
    if (count < 0) {
        destination[0] = RotateDirection(source[0], *params);
        return;
    }
    for (int32_t i = 0; i < count; i++)
        RotatePoint(source + 2 * i, destination + 2 * i, *params);
}

// The coordinate v dilated about the centre's c by the ratio.
static double Dilated(double v, double c, double ratio)
{
    return c + ratio * (v - c);
}

// A negative ratio sends every point through the centre to the other side, so
// a direction turns by a half turn with it.
void XformDilate(const double* source, double* destination, int32_t count, const XformParams* params)
{
    if (count == 0) {
        destination[0] = source[0] * params->ratio;
        return;
    }
    if (count < 0) {
        destination[0] = params->ratio < 0 ? WrapDirection(source[0] + kPi) : source[0];
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        destination[2 * i] = Dilated(source[2 * i], params->cx, params->ratio);
        destination[2 * i + 1] = Dilated(source[2 * i + 1], params->cy, params->ratio);
    }
}

static double ReflectDirection(double a, const XformParams& p)
{
    RealPoint m0 = {.x = p.m0x, .y = p.m0y};
    RealPoint m1 = {.x = p.m1x, .y = p.m1y};
    RealPoint q = {.x = m0.x + 100 * std::cos(a), .y = m0.y + 100 * std::sin(a)};
    double toMirror = 0;
    GeomLineRelation(q, m0, m1, &toMirror, nullptr, nullptr, nullptr, nullptr);
    return WrapDirection(a + 2 * toMirror);
}

void XformReflect(const double* source, double* destination, int32_t count, const XformParams* params)
{
    if (count == 0) {
        destination[0] = source[0];
        return;
    }
    if (count < 0) {
        destination[0] = ReflectDirection(source[0], *params);
        return;
    }
    double dx = params->m1x - params->m0x;
    double dy = params->m1y - params->m0y;
    double lengthSquared = dx * dx + dy * dy;
    for (int32_t i = 0; i < count; i++) {
        double x = source[2 * i];
        double y = source[2 * i + 1];
        double e = ((x - params->m0x) * dx + (y - params->m0y) * dy) / lengthSquared;
        destination[2 * i] = 2 * (params->m0x + e * dx) - x;
        destination[2 * i + 1] = 2 * (params->m0y + e * dy) - y;
    }
}

void XformCopy(const double* source, double* destination, int32_t count, const XformParams*)
{
    int32_t reals = count > 0 ? 2 * count : 1;
    for (int32_t i = 0; i < reals; i++)
        destination[i] = source[i];
}

// ---- Parameters of an image


// Parameter-block words each row needs, from its flags.
static constexpr uint32_t BlockWordsOf(uint32_t sources)
{
    uint32_t words = 0;
    if (sources & kXformSrcFixedAngle)
        words += sizeof(FixedAngleItem) / 4;
    if (sources & kXformSrcFixedRatio)
        words += sizeof(double) / 4;
    if (sources & kXformSrcFixedDistance)
        words += sizeof(FixedDistanceItem) / 4;
    if (sources & kXformSrcFixedVertical)
        words += sizeof(FixedDistanceItem) / 4;
    return words;
}

static constexpr bool BlockWordsMatch()
{
    for (int32_t i = 0; i < kTransformCount; i++) {
        const TransformRow& row = kTransformTable[i];
        if (!(row.sources & kXformSrcQuarterTurn) && row.blockWords != BlockWordsOf(row.sources))
            return false;
    }
    return true;
}
static_assert(BlockWordsMatch());

struct XformWalk {
    const SketchObject* image;
    std::span<const uint32_t> parents;
    size_t parentCount;
    size_t nextParent;
    const uint32_t* block;
    uint16_t blockWords;
    uint16_t nextWord;
    XformParams* out;
    double* sine;  // the record's pair, or the polar direction
    double* cosine;
    int32_t defined;
};

static SketchObject* TakeParent(XformWalk* walk)
{
    SketchObject* parent = nullptr;
    if (walk->nextParent < walk->parentCount)
        parent = ObjParentAt(walk->parents, walk->nextParent++);
    if (!parent)
        walk->defined = 0;
    return parent;
}

static bool TakeItem(XformWalk* walk, void* item, size_t bytes)
{
    size_t words = bytes / 4;
    if (walk->nextWord + words > walk->blockWords) {
        walk->defined = 0;
        return false;
    }
    std::memcpy(item, walk->block + walk->nextWord, bytes);
    walk->nextWord = static_cast<uint16_t>(walk->nextWord + words);
    return true;
}

// A value parent's value, when it has a finite one.
static bool TakeValue(XformWalk* walk, double* value)
{
    SketchObject* parent = TakeParent(walk);
    if (parent && parent->defined && MeasGetValue(parent, value) && std::isfinite(*value))
        return true;
    walk->defined = 0;
    return false;
}

static RealPoint PositionOf(SketchObject* point)
{
    const PointClassData* p = ObjClassPart<PointClassData>(point);
    return {.x = p->x, .y = p->y};
}

static bool TakePoints(XformWalk* walk, RealPoint* points, int32_t count)
{
    bool all = true;
    for (int32_t i = 0; i < count; i++) {
        SketchObject* point = TakeParent(walk);
        all = all && point && point->objClass == kClassPoint;
        if (all)
            points[i] = PositionOf(point);
    }
    if (!all)
        walk->defined = 0;
    return all;
}

// The straight parameters of a parent read as a straight object.
static bool StraightOf(XformWalk* walk, const SketchObject* parent, StraightParams* line)
{
    if (parent && GeomStraightParams(parent, line, nullptr, nullptr))
        return true;
    walk->defined = 0;
    return false;
}

// Every point may collapse onto the centre; other objects may not.
static void SetRatio(XformWalk* walk, double ratio)
{
    walk->out->ratio = ratio;
    if (ratio == 0 && walk->image->objClass != kClassPoint)
        walk->defined = 0;
}

static void ReadCentre(XformWalk* walk)
{
    RealPoint centre;
    if (TakePoints(walk, &centre, 1)) {
        walk->out->cx = centre.x;
        walk->out->cy = centre.y;
    }
}

static void ReadMirror(XformWalk* walk)
{
    SketchObject* mirror = TakeParent(walk);
    StraightParams line;
    if (!StraightOf(walk, mirror, &line))
        return;
    walk->out->m0x = line.x1;
    walk->out->m0y = line.y1;
    walk->out->m1x = line.x2;
    walk->out->m1y = line.y2;
}

static void ReadAngleMeasure(XformWalk* walk)
{
    double value;
    if (!TakeValue(walk, &value))
        return;
    double angle = UnitsAngleToRadians(value, gCurrentSketch->prefs.angleUnit);
    *walk->sine = -std::sin(angle);
    *walk->cosine = std::cos(angle);
}

static void ReadThreePointAngle(XformWalk* walk)
{
    RealPoint p[3];
    if (!TakePoints(walk, p, 3))
        return;
    if (!GeomLineRelation(p[0], p[1], p[2], nullptr, nullptr, walk->cosine, walk->sine, nullptr))
        walk->defined = 0;
}

static void ReadRatioMeasure(XformWalk* walk)
{
    double value;
    if (TakeValue(walk, &value))
        SetRatio(walk, value);
}

static void ReadThreePointRatio(XformWalk* walk)
{
    RealPoint p[3];
    double ratio;
    if (!TakePoints(walk, p, 3))
        return;
    if (GeomLineRelation(p[1], p[0], p[2], nullptr, &ratio, nullptr, nullptr, nullptr))
        SetRatio(walk, ratio);
    else
        walk->defined = 0;
}

static void ReadSegmentRatio(XformWalk* walk)
{
    SketchObject* s = TakeParent(walk);
    SketchObject* t = TakeParent(walk);
    StraightParams a;
    StraightParams b;
    if (!StraightOf(walk, s, &a) || !StraightOf(walk, t, &b))
        return;
    double divisor = b.dx * b.dx + b.dy * b.dy;
    if (divisor == 0) {
        walk->defined = 0;
        return;
    }
    SetRatio(walk, std::sqrt((a.dx * a.dx + a.dy * a.dy) / divisor));
}

static void ReadDistance(XformWalk* walk)
{
    double value;
    if (TakeValue(walk, &value))
        walk->out->dx = UnitsToPixels(value, gCurrentSketch->prefs.distanceUnit);
}

// Screen y grows downwards, so an upward distance is a negative dy.
static void ReadVertical(XformWalk* walk)
{
    double value;
    if (TakeValue(walk, &value))
        walk->out->dy = -UnitsToPixels(value, gCurrentSketch->prefs.distanceUnit);
}

static void ReadVector(XformWalk* walk)
{
    RealPoint p[2];
    if (TakePoints(walk, p, 2)) {
        walk->out->dx = p[1].x - p[0].x;
        walk->out->dy = p[1].y - p[0].y;
    }
}

static void ReadFixedAngle(XformWalk* walk)
{
    FixedAngleItem item;
    if (TakeItem(walk, &item, sizeof item)) {
        *walk->sine = item.sine;
        *walk->cosine = item.cosine;
    }
}

static void ReadFixedRatio(XformWalk* walk)
{
    double ratio;
    if (TakeItem(walk, &ratio, sizeof ratio))
        walk->out->ratio = ratio;
}

static void ReadFixedDistance(XformWalk* walk)
{
    FixedDistanceItem item;
    if (TakeItem(walk, &item, sizeof item))
        walk->out->dx = item.pixels;
}

static void ReadFixedVertical(XformWalk* walk)
{
    FixedDistanceItem item;
    if (TakeItem(walk, &item, sizeof item))
        walk->out->dy = -item.pixels;
}

// The unit point's origin is its own first parent; a horizontal unit point
// turns a quarter turn counter-clockwise on screen, a vertical one clockwise.
static void ReadQuarterTurn(XformWalk* walk)
{
    SketchObject* unit = TakeParent(walk);
    SketchObject* origin = unit ? ObjParent(unit, 0) : nullptr;
    if (!origin || origin->objClass != kClassPoint) {
        walk->defined = 0;
        return;
    }
    RealPoint centre = PositionOf(origin);
    walk->out->cx = centre.x;
    walk->out->cy = centre.y;
    walk->out->cos = 0;
    walk->out->sin = unit->row == kRowHorizontalUnitPoint ? -1 : 1;
}

struct SourceStep {
    uint32_t flag;
    void (*read)(XformWalk* walk);
};

// The order in which sources take parents and block items.
static constexpr SourceStep kSourceSteps[] = {
    {.flag = kXformSrcQuarterTurn, .read = ReadQuarterTurn},
    {.flag = kXformSrcCentre, .read = ReadCentre},
    {.flag = kXformSrcMirror, .read = ReadMirror},
    {.flag = kXformSrcAngleMeasure, .read = ReadAngleMeasure},
    {.flag = kXformSrcThreePointAngle, .read = ReadThreePointAngle},
    {.flag = kXformSrcRatioMeasure, .read = ReadRatioMeasure},
    {.flag = kXformSrcThreePointRatio, .read = ReadThreePointRatio},
    {.flag = kXformSrcSegmentRatio, .read = ReadSegmentRatio},
    {.flag = kXformSrcDistance, .read = ReadDistance},
    {.flag = kXformSrcVertical, .read = ReadVertical},
    {.flag = kXformSrcVector, .read = ReadVector},
    {.flag = kXformSrcFixedAngle, .read = ReadFixedAngle},
    {.flag = kXformSrcFixedRatio, .read = ReadFixedRatio},
    {.flag = kXformSrcFixedDistance, .read = ReadFixedDistance},
    {.flag = kXformSrcFixedVertical, .read = ReadFixedVertical},
};

// Field by field: a whole-record fill becomes a string store, whose start-up
// costs more than the rest of a fixed translation's recompute.
static void ClearParams(XformParams* p)
{
    for (double* field : {&p->dx, &p->dy, &p->sin, &p->cos, &p->ratio, &p->cx, &p->cy, &p->m0x, &p->m0y, &p->m1x,
                          &p->m1y})
        *field = 0;
}
static_assert(sizeof(XformParams) == 11 * sizeof(double), "ClearParams sets every field");

using SourceReader = void (*)(XformWalk* walk);

// Every source step of the row, in step order, in one function: the steps
// the row lacks fold away, and the others are called directly.
template <uint32_t sources, size_t... step>
static void ReadRowSources(XformWalk* walk, std::index_sequence<step...>)
{
    ((sources & kSourceSteps[step].flag ? kSourceSteps[step].read(walk) : void()), ...);
}

template <uint32_t sources>
static void ReadSources(XformWalk* walk)
{
    ReadRowSources<sources>(walk, std::make_index_sequence<std::size(kSourceSteps)>{});
}

template <size_t... row>
static constexpr std::array<SourceReader, kTransformCount> MakeRowReaders(std::index_sequence<row...>)
{
    return {&ReadSources<kTransformTable[row].sources>...};
}

// The source reader of each transformation row.
static constexpr std::array<SourceReader, kTransformCount> kRowReaders =
    MakeRowReaders(std::make_index_sequence<kTransformCount>{});

static const TransformRow* TransformOf(const SketchObject* image)
{
    if (image->row < 0 || image->row >= kConstructionCount)
        return nullptr;
    uint16_t index = kConstructionTable[image->row].transformIndex;
    return index < kTransformCount ? &kTransformTable[index] : nullptr;
}

static constexpr uint32_t kFixedAmounts = kXformSrcFixedDistance | kXformSrcFixedVertical;

// A translation by fixed amounts, the commonest image in a long chain, reads
// its block in place: the block is written when the image is made and never
// changes. False for a short block, which the walk then fills as far as it can.
static bool FixedAmountsInPlace(const uint32_t* block, uint16_t words, double* dx, double* dy)
{
    if (words < 2 * sizeof(FixedDistanceItem) / 4)
        return false;
    const auto* items = reinterpret_cast<const uint8_t*>(block) + offsetof(FixedDistanceItem, pixels);
    double vertical = 0;
    std::memcpy(dx, items, sizeof *dx);
    std::memcpy(&vertical, items + sizeof(FixedDistanceItem), sizeof vertical);
    *dy = -vertical;
    return true;
}

// Runs the row's source steps over the parents after the pre-image and the
// block.
static int32_t WalkSources(const TransformRow& row, const SketchObject* image, std::span<const uint32_t> parents,
                           const uint32_t* block, uint16_t blockWords, XformParams* out)
{
    double polar[2] = {0, 0};
    const bool isPolar = row.sources & kXformSrcPolar;
    XformWalk walk = {.image = image, .parents = parents, .parentCount = parents.size(),
                      .nextParent = (row.sources & kXformSrcQuarterTurn) ? 0U : 1U, .block = block,
                      .blockWords = blockWords, .nextWord = 0, .out = out,
                      .sine = isPolar ? &polar[0] : &out->sin, .cosine = isPolar ? &polar[1] : &out->cos,
                      .defined = 1};
    kRowReaders[&row - kTransformTable](&walk);
    if (isPolar) {
        out->dy = polar[0] * out->dx;
        out->dx = polar[1] * out->dx;
    }
    return walk.defined;
}

static int32_t ComputeParams(const TransformRow& row, const SketchObject* image, std::span<const uint32_t> parents,
                             XformParams* out)
{
    ClearParams(out);
    if (parents.size() < row.parentCount)
        return 0;
    uint16_t blockWords = 0;
    const uint32_t* block = ListEntriesAndCount(image->params, &blockWords);
    if (row.sources == kFixedAmounts && FixedAmountsInPlace(block, blockWords, &out->dx, &out->dy))
        return 1;
    return WalkSources(row, image, parents, block, blockWords, out);
}

int32_t XformComputeParams(const SketchObject* image, std::span<const uint32_t> parents, XformParams* out)
{
    const TransformRow* row = TransformOf(image);
    if (!row) {
        ClearParams(out);
        return 0;
    }
    return ComputeParams(*row, image, parents, out);
}

// The fixed translation's and the fixed dilation's rows: the sums below are
// their kernels.
static constexpr uint32_t kFixedRatioAboutPoint = kXformSrcCentre | kXformSrcFixedRatio;
static_assert(kTransformTable[1].sources == kFixedAmounts && kTransformTable[1].kernel == kXformKernelTranslate);
static_assert(kTransformTable[14].sources == kFixedRatioAboutPoint && kTransformTable[14].kernel == kXformKernelDilate &&
              kTransformTable[14].parentCount == 2);

// A point translated by fixed amounts or dilated by a fixed ratio about a
// point, the commonest images in long chains and fans: computed in place from
// the block, as the walk and the kernel would. False for anything else, and
// where a parent or the block is missing, which the walk then reports.
static bool PointImageInPlace(const TransformRow& row, std::span<const uint32_t> parents,
                              const SketchObject* preImage, SketchObject* image)
{
    if ((row.sources != kFixedAmounts && row.sources != kFixedRatioAboutPoint) || preImage->objClass != kClassPoint ||
        image->objClass != kClassPoint || (kConstructionTable[image->row].flags & kRowOnPath))
        return false;
    uint16_t words = 0;
    const uint32_t* block = ListEntriesAndCount(image->params, &words);
    const PointClassData* from = PointData(preImage);
    PointClassData* to = PointData(image);
    if (row.sources == kFixedAmounts) {
        double dx = 0;
        double dy = 0;
        if (!FixedAmountsInPlace(block, words, &dx, &dy))
            return false;
        to->x = from->x + dx;
        to->y = from->y + dy;
    } else {
        const SketchObject* centre = ObjParentAt(parents, 1);
        double ratio = 0;
        if (!centre || centre->objClass != kClassPoint || words < sizeof ratio / 4)
            return false;
        std::memcpy(&ratio, block, sizeof ratio);
        const PointClassData* c = PointData(centre);
        to->x = Dilated(from->x, c->x, ratio);
        to->y = Dilated(from->y, c->y, ratio);
    }
    PointUpdatePixels(image);
    return true;
}

int32_t XformCompute(SketchObject* image, std::span<const uint32_t> parents)
{
    SketchObject* preImage = ObjParentAt(parents, 0);
    const TransformRow* row = TransformOf(image);
    if (!preImage || !row) {
        image->defined = 0;
        return 0;
    }
    if (PointImageInPlace(*row, parents, preImage, image))
        return 1;
    XformParams params;
    const auto transform = kClassTable[preImage->objClass].transform;
    if (!transform || !ComputeParams(*row, image, parents, &params)) {
        image->defined = 0;
        return 0;
    }
    return transform(preImage, image, &params, kXformKernels[row->kernel]);
}

// ---- Inverse mapping for drags

static double Reciprocal(double ratio)
{
    return ratio != 0 ? 1 / ratio : 1;
}

static void MapPair(XformKernel kernel, double* x, double* y, const XformParams& params)
{
    double p[2] = {*x, *y};
    kernel(p, p, 1, &params);
    *x = p[0];
    *y = p[1];
}

// The vector of a translation drag goes through the inverse of the linear part only.
static void MapVector(uint32_t kernel, const XformParams& t, XformParams* record)
{
    XformParams inverse = {};
    switch (kernel) {
    case kXformKernelRotate:
        inverse.sin = -t.sin;
        inverse.cos = t.cos;
        break;
    case kXformKernelDilate:
        inverse.ratio = Reciprocal(t.ratio);
        break;
    case kXformKernelReflect:
        inverse.m1x = t.m1x - t.m0x;
        inverse.m1y = t.m1y - t.m0y;
        break;
    default:
        return;
    }
    MapPair(kXformKernels[kernel], &record->dx, &record->dy, inverse);
}

static void MapCentre(uint32_t kernel, const XformParams& t, XformParams* record)
{
    XformParams inverse = t;
    switch (kernel) {
    case kXformKernelTranslate:
        inverse.dx = -t.dx;
        inverse.dy = -t.dy;
        break;
    case kXformKernelRotate:
        inverse.sin = -t.sin;
        break;
    case kXformKernelDilate:
        inverse.ratio = Reciprocal(t.ratio);
        break;
    case kXformKernelReflect:
        record->sin = -record->sin;
        break;
    default:
        return;
    }
    MapPair(kXformKernels[kernel], &record->cx, &record->cy, inverse);
}

void XformMapInverse(int32_t mode, SketchObject* image, std::span<const uint32_t> parents, XformParams* record)
{
    XformParams params;
    if (!XformComputeParams(image, parents, &params)) {
        image->defined = 0;
        return;
    }
    if (mode < kXformDragTranslate || mode > kXformDragDilate)
        return;
    uint32_t kernel = TransformOf(image)->kernel;
    if (mode == kXformDragTranslate)
        MapVector(kernel, params, record);
    MapCentre(kernel, params, record);
}
