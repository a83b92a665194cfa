// Stored record: u32 count (low 16 bits used), then n pairs of reals. Native
// image: u16 count, padding to 8 bytes, then the n vertices. The arrays live
// outside the object record, so the record transfer is written out here: every
// form is checked for the object's count and its full length before a byte of
// the object is written.
#include "core/geometry/polygon.h"

#include <algorithm>
#include <cstring>

#include "core/base/file_util.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/text/labels.h"
#include "core/model/kind_table.h"

static constexpr int32_t kLabelStateNumbered = 1;
static constexpr int32_t kLabelStateDerived = 2;
static constexpr int32_t kLabelLevelDerived = 2;
static constexpr uint32_t kStoredHeader = 4;
static constexpr uint32_t kImageHeader = 8;
// Used for both forms, so two stored reals must take as many bytes as one RealPoint in memory.
static constexpr uint32_t kVertexBytes = sizeof(RealPoint);

PolygonClassData* PolygonData(SketchObject* polygon)
{
    return ObjClassPart<PolygonClassData>(polygon);
}

const PolygonClassData* PolygonData(const SketchObject* polygon)
{
    return ObjClassPart<PolygonClassData>(polygon);
}

// ---- Geometry

void PolygonUpdatePixels(SketchObject* polygon)
{
    PolygonClassData* p = PolygonData(polygon);
    bool differs = false;
    for (uint16_t i = 0; i < p->count; i++) {
        p->pixelVertices[i] = GeomPointToPixel(p->vertices[i]);
        // Becomes true as soon as one vertex is not exactly equal to the first. It stays false
        // when all coincide, and also for a polygon without vertices.
        differs = differs || p->vertices[i].x != p->vertices[0].x || p->vertices[i].y != p->vertices[0].y;
    }
    // Leaves the stamp one behind the current recomputeCount, so the two do not match after the
    // vertices change.
    p->perimeterStamp = polygon->recomputeCount - 1;
    if (!differs) {
        // This function clears the flag but never sets it, so whoever calls it must have set the
        // flag beforehand. The bounds keep their last value.
        polygon->defined = 0;
        return;
    }
    IntRect box = kRectEmpty;
    for (uint16_t i = 0; i < p->count; i++) {
        const IntPoint v = p->pixelVertices[i];
        RectUnion({.left = v.x, .top = v.y, .right = v.x, .bottom = v.y}, &box);
    }
    // A negative inset widens the box by two pixels on each side: vertices from x 10 to 50 give 8
    // to 52.
    RectInset(&box, -2, -2);
    polygon->bounds = box;
}

int32_t ComputePolygon(SketchObject* polygon, std::span<const uint32_t> parents)
{
    PolygonClassData* p = PolygonData(polygon);
    // The vertex array was sized when the polygon was created, and PointPositionsOf ignores
    // surplus parents, so the counts are compared first. On failure some vertices may be new while
    // the pixels are still the old ones.
    if (parents.size() != p->count || !PointPositionsOf(parents, {p->vertices, p->count})) {
        polygon->defined = 0;
        return 0;
    }
    PolygonUpdatePixels(polygon);
    // The result is found in the defined flag, not in the return value.
    return 0;
}

// ---- Kinds

static int32_t KindForCount(int32_t n)
{
    // The kinds for 3 to 6 vertices are consecutive: 4 gives kKindTriangle + 1, while 2 or 7 gives
    // the general polygon kind.
    return n >= 3 && n <= 6 ? kKindTriangle - 3 + n : kKindPolygonInterior;
}

static void SetKind(SketchObject* polygon, int32_t kind)
{
    // Nothing below runs for an unchanged kind, so updating a kind again leaves the label alone.
    if (polygon->kind == kind)
        return;
    // Stored before the label calls, so that they meet the object with its new kind.
    polygon->kind = static_cast<int16_t>(kind);
    if (LabelGetState(polygon) == kLabelStateDerived) {
        LabelSetState(polygon, kLabelStateNumbered);
        GetObjectLabel(polygon, kLabelLevelDerived, nullptr);
    }
    LabelPropagateRename(polygon);
}

static bool IsTransformation(const SketchObject* object)
{
    return kConstructionTable[object->row].transformIndex != kTransformNone;
}

// Distinct vertices of the construction-8 polygon the object's first-parent
// images lead back to, or its own count.
static int32_t DistinctVertices(const SketchObject* polygon)
{
    const SketchObject* o = polygon;
    // Climbs from image to pre-image until it reaches a constructed polygon or an object that is
    // not a transformation.
    while (o->row != kRowPolygon && IsTransformation(o)) {
        const SketchObject* first = ObjParent(o, 0);
        // A missing parent or an object that is its own parent ends the climb; the latter would
        // otherwise loop for ever.
        if (!first || first == o)
            break;
        o = first;
    }
    if (o->row == kRowPolygon)
        return ListCountRuns(o->parents);
    // Falls back on the polygon asked about, not on the object where the climb stopped, which need
    // not be a polygon.
    return PolygonData(polygon)->count;
}

void PolygonUpdateKind(SketchObject* polygon)
{
    SetKind(polygon, KindForCount(DistinctVertices(polygon)));
}

// Images deeper than this keep their kinds: the walk follows file-made chains.
static constexpr int32_t kChildKindDepth = 1000;

// A polygon child counts its own distinct vertices and an image takes the
// count of its pre-image, its first parent; a child that has the object as
// another parent (a polygon turned about a point, moved along a vector from
// it) takes the count its own climb gives.
static void UpdateKindsBelow(SketchObject* object, int32_t n, int32_t depth)
{
    if (depth > kChildKindDepth)
        return;
    uint16_t count = 0;
    ListCount(object->children, &count);
    for (uint16_t i = 0; i < count; i++) {
        SketchObject* child = ObjFromHandle(ListGet(object->children, i));
        // Other classes are skipped together with everything below them.
        if (!child || child->objClass != kClassPolygon)
            continue;
        // The count n is valid for a child only when the object is the polygon being transformed,
        // not a centre or a vector.
        const bool image = object->objClass == kClassPolygon && ObjParent(child, 0) == object;
        const int32_t own = child->row == kRowPolygon ? ListCountRuns(child->parents)
                            : image                   ? n
                                                      : DistinctVertices(child);
        SetKind(child, KindForCount(own));
        // Hands down the child's own count, so images of images need no climb of their own.
        UpdateKindsBelow(child, own, depth + 1);
    }
}

void PolygonUpdateChildKinds(SketchObject* object)
{
    // The 0 for a non-polygon is not used: below such an object no child qualifies as an image, so
    // each works out its own count.
    const int32_t n = object->objClass == kClassPolygon ? DistinctVertices(object) : 0;
    UpdateKindsBelow(object, n, 0);
}

// ---- Creation and destruction

static uint16_t CreationCount(const SketchObject* polygon, void* extra)
{
    // A polygon of row 0 gets its count from the creator, passed as a number inside the pointer.
    // Only the low 16 bits are kept.
    if (polygon->row == 0)
        return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(extra));
    uint16_t count = 0;
    if (polygon->row == kRowPolygon) {
        ListCount(polygon->parents, &count);
        return count;
    }
    const SketchObject* first = ObjParent(polygon, 0);
    // An image needs as many vertices as its pre-image, because PolygonTransform refuses unequal
    // counts.
    return first && first->objClass == kClassPolygon ? PolygonData(first)->count : 0;
}

int32_t PolygonCreateHook(SketchObject* polygon, void* extra)
{
    // Without an object there is nothing to set up, and that counts as success.
    if (!polygon)
        return 1;
    PolygonClassData* p = PolygonData(polygon);
    *p = PolygonClassData{};
    const uint16_t n = CreationCount(polygon, extra);
    // A polygon without vertices could not be a path; it is refused like one without memory.
    if (n == 0)
        return 0;
    p->vertices = static_cast<RealPoint*>(MemAlloc(n * sizeof(RealPoint), kMemZero));
    p->pixelVertices = static_cast<IntPoint*>(MemAlloc(n * sizeof(IntPoint), kMemZero));
    p->perimeter = static_cast<PerimeterEntry*>(MemAlloc(n * sizeof(PerimeterEntry), kMemZero));
    // The class part was cleared above, so after a partial failure PolygonDestroy finds either an
    // array made here or null in each pointer.
    if (!p->vertices || !p->pixelVertices || !p->perimeter) {
        PolygonDestroy(polygon);
        return 0;
    }
    // Set once all three arrays exist, so no loop can run over missing memory. It has to precede
    // PolygonUpdateKind, which may read it.
    p->count = n;
    PolygonUpdateKind(polygon);
    return 1;
}

void PolygonDestroy(SketchObject* polygon)
{
    PolygonClassData* p = PolygonData(polygon);
    MemFree(p->vertices);
    MemFree(p->pixelVertices);
    MemFree(p->perimeter);
    // Null pointers and a zero count leave the object in its empty state, where loops over the
    // vertices do nothing.
    p->vertices = nullptr;
    p->pixelVertices = nullptr;
    p->perimeter = nullptr;
    p->count = 0;
}

// ---- Hit and marquee tests

bool PolygonContainsPixel(IntPoint point, std::span<const IntPoint> vertices)
{
    // Taking the last vertex of an empty span would be undefined behaviour.
    if (vertices.empty())
        return false;
    bool inside = false;
    // The products below are formed in 64 bits, so large pixel distances cannot overflow them.
    const int64_t x = point.x;
    const int64_t y = point.y;
    IntPoint prev = vertices.back();
    for (const IntPoint cur : vertices) {
        // Each edge includes its upper end and excludes its lower one, so a vertex between two
        // edges is not counted twice. A horizontal edge never spans, which also keeps the division
        // below from dividing by zero.
        const bool spans = (cur.y <= y && y < prev.y) || (prev.y <= y && y < cur.y);
        if (spans) {
            // Horizontal offset of the edge from cur at height y. For cur (0, 0), prev (10, 20)
            // and y 10 it is 10 * 10 / 20 = 5, so a pixel at x 4 flips the state and one at x 5
            // does not.
            const int64_t across = (int64_t{prev.x} - cur.x) * (y - cur.y) / (int64_t{prev.y} - cur.y);
            if (x - cur.x < across)
                inside = !inside;
        }
        prev = cur;
    }
    return inside;
}

static std::span<const IntPoint> PixelVertices(const SketchObject* polygon)
{
    const PolygonClassData* p = PolygonData(polygon);
    return {p->pixelVertices, p->count};
}

bool PolygonHitEdges(IntPoint point, const SketchObject* polygon)
{
    const std::span<const IntPoint> v = PixelVertices(polygon);
    // The modulo joins the last vertex to the first. With no vertices the loop does not start, so
    // there is no modulo by zero.
    for (size_t i = 0; i < v.size(); i++)
        if (GeomPixelNearSegment(v[i], v[(i + 1) % v.size()], point))
            return true;
    return false;
}

int32_t PolygonHitInterior(SketchObject* polygon, IntPoint point)
{
    return PolygonContainsPixel(point, PixelVertices(polygon));
}

// Looks at the edges only: a marquee lying wholly inside the polygon touches none of them and
// gives 0.
int32_t PolygonMarquee(SketchObject* polygon, const IntRect* marquee)
{
    const std::span<const IntPoint> v = PixelVertices(polygon);
    for (size_t i = 0; i < v.size(); i++)
        if (GeomSegmentHitsRect(*marquee, v[i], v[(i + 1) % v.size()]))
            return 1;
    return 0;
}

// ---- Transformation and scaled drawing

int32_t PolygonTransform(SketchObject* preImage, SketchObject* image, const XformParams* params,
                         XformKernel kernel)
{
    const PolygonClassData* from = PolygonData(preImage);
    PolygonClassData* to = PolygonData(image);
    // Checked before the pre-image's class part is read. Equal counts keep the kernel within both
    // arrays.
    if (preImage->objClass != kClassPolygon || from->count != to->count) {
        image->defined = 0;
        return 0;
    }
    // The kernel sees a flat run of reals, x and y in turn, so RealPoint must hold just these two
    // without padding.
    kernel(&from->vertices[0].x, &to->vertices[0].x, to->count, params);
    PolygonUpdatePixels(image);
    return image->defined;
}

void PolygonScaledDraw(GraphicsPort* port, SketchObject* polygon)
{
    PolygonClassData* p = PolygonData(polygon);
    const size_t bytes = p->count * sizeof(RealPoint);
    auto* saved = static_cast<RealPoint*>(MemAlloc(bytes, 0));
    // Without room for the saved vertices nothing is drawn, and the polygon has not been touched
    // yet.
    if (!saved)
        return;
    std::memcpy(saved, p->vertices, bytes);
    const IntRect bounds = polygon->bounds;
    const uint8_t defined = polygon->defined;
    for (uint16_t i = 0; i < p->count; i++)
        p->vertices[i] = {.x = (saved[i].x + gPrintOffset.x) * gPrintScale,
                          .y = (saved[i].y + gPrintOffset.y) * gPrintScale};
    // The draw function takes the object itself, so pixels and bounds have to be in print
    // coordinates before it is called. This may also clear the flag, which is tested next.
    PolygonUpdatePixels(polygon);
    if (polygon->defined && kClassTable[polygon->objClass].draw)
        kClassTable[polygon->objClass].draw(port, polygon);
    std::memcpy(p->vertices, saved, bytes);
    // Rebuilds the pixel vertices from the restored ones. Flag and bounds are put back afterwards,
    // because this call can change both.
    PolygonUpdatePixels(polygon);
    polygon->defined = defined;
    polygon->bounds = bounds;
    MemFree(saved);
}

// ---- Shape row

static constexpr int32_t kPolygonInstanceSmall = 2;
// The defined flag that precedes the vertices of each instance.
static constexpr uint32_t kInstanceHeader = sizeof(int32_t);

void PolygonShapeLayout(const SketchObject* polygon, bool, int32_t* small, int32_t* instanceSize)
{
    *small = kPolygonInstanceSmall;
    *instanceSize = static_cast<int32_t>(kInstanceHeader + PolygonData(polygon)->count * sizeof(IntPoint));
}

static void* FillPolygonInstance(SketchObject* polygon, void* instance, const void*)
{
    const PolygonClassData* p = PolygonData(polygon);
    auto* out = static_cast<uint8_t*>(instance);
    const int32_t defined = polygon->defined;
    std::memcpy(out, &defined, sizeof defined);
    // The vertices of an undefined instance are not written, but the step forward below is the
    // same, so it still matches the size from PolygonShapeLayout.
    if (defined)
        std::memcpy(out + kInstanceHeader, p->pixelVertices, p->count * sizeof(IntPoint));
    return out + kInstanceHeader + p->count * sizeof(IntPoint);
}

ShapeFiller PolygonShapeFiller(const SketchObject*, bool, int32_t* extra)
{
    *extra = 0;
    return FillPolygonInstance;
}

// The vertex count of the polygon whose instances the owner keeps; 0 for none.
static uint16_t InstanceVertexCount(const SketchObject* owner)
{
    const SketchObject* shown = ObjParent(owner, 0);
    return shown && shown->objClass == kClassPolygon ? PolygonData(shown)->count : 0;
}

// Shared by the scaling and the hit callbacks. The scaling pass uses first, the hit test uses
// point, and both need the vertex count, which the instance does not carry.
struct InstanceWalk {
    uint16_t count;
    IntPoint point;
    const void* first;  // the walker visits a closed curve's first instance again at the end
};

static int16_t ScaledPixel(int16_t v, int16_t offset)
{
    // Starts from an already rounded pixel: 100 with offset 20 and scale 2 gives 240.
    return GeomToPixel((v + offset) * gPrintScale);
}

static int32_t ScaleInstance(void* user, const void* instance, int32_t)
{
    auto* walk = static_cast<InstanceWalk*>(user);
    // Scaling happens in place, so a second visit would apply offset and scale twice to the same
    // vertices.
    if (instance == walk->first)
        return 1;
    if (!walk->first)
        walk->first = instance;
    // The instances are the owner's own memory, handed over read-only by the walker.
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(instance));
    auto* vertices = reinterpret_cast<IntPoint*>(bytes + kInstanceHeader);
    for (uint16_t i = 0; i < walk->count; i++)
        vertices[i] = {.x = ScaledPixel(vertices[i].x, gPrintOffset.x),
                       .y = ScaledPixel(vertices[i].y, gPrintOffset.y)};
    return 1;
}

void PolygonShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    // The instances hold screen pixels, so they are all converted before the shared draw function
    // reads them.
    if (gPrintMode) {
        InstanceWalk walk = {.count = InstanceVertexCount(owner), .point = {}, .first = nullptr};
        walker(walkerData, ScaleInstance, &walk);
    }
    if (kShapeTable[kShapePolygon].draw)
        kShapeTable[kShapePolygon].draw(port, owner, walker, walkerData);
}

static int32_t HitInstance(void* user, const void* instance, int32_t)
{
    const auto* walk = static_cast<const InstanceWalk*>(user);
    const auto* bytes = static_cast<const uint8_t*>(instance);
    int32_t defined = 0;
    std::memcpy(&defined, bytes, sizeof defined);
    const auto* vertices = reinterpret_cast<const IntPoint*>(bytes + kInstanceHeader);
    // The sense is reversed: 0 reports a hit, which PolygonShapeHit then looks for in the walker's
    // result.
    return !(defined && PolygonContainsPixel(walk->point, {vertices, walk->count}));
}

int32_t PolygonShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    InstanceWalk walk = {.count = InstanceVertexCount(owner), .point = point, .first = nullptr};
    return walker(walkerData, HitInstance, &walk) == 0;
}

// ---- Class record

static uint32_t FormSize(TransferMode mode, uint16_t count)
{
    // Four vertices of 16 bytes take 68 bytes as a stored record and 72 as an image. Any other
    // mode has the size 0.
    const uint32_t vertices = count * kVertexBytes;
    if (mode == kTransferStored)
        return kStoredHeader + vertices;
    return mode == kTransferImage ? kImageHeader + vertices : 0;
}

static SketchObject* ObjectSide(const TransferSide& side)
{
    // Only with this mode and addressing does base point to an object record; callers take null as
    // "not the object".
    if (side.mode != kTransferObject || side.addressing != kTransferObjectRecord)
        return nullptr;
    return reinterpret_cast<SketchObject*>(side.base);
}

// The object's vertices against a stored record or an image: its count and its
// length must hold them all. A longer stored record is read with notice 4.
static StatusCode CheckSource(const TransferSide& source, uint16_t count)
{
    const uint32_t header = source.mode == kTransferStored ? kStoredHeader : kImageHeader;
    // The header must be present before the count inside it can be read.
    if (source.length < header)
        return kStatusMalformed;
    const uint16_t stored = source.mode == kTransferStored ? static_cast<uint16_t>(StreamGetU32(source.cursor))
                                                           : StreamGetU16(source.cursor);
    const uint32_t needed = FormSize(source.mode, count);
    // The count must match exactly, because reading fills arrays that were allocated for the
    // object's own count and are not resized here.
    if (stored != count || source.length < needed)
        return kStatusMalformed;
    return source.mode == kTransferStored && source.length > needed ? kStatusLong : kStatusOk;
}

static void WriteForm(TransferSide* destination, const PolygonClassData* p)
{
    uint8_t* at = destination->cursor;
    if (destination->mode == kTransferStored) {
        StreamPutU32(at, p->count);
        PutReals(at + kStoredHeader, p->vertices, 2 * size_t{p->count});
        return;
    }
    // Clears the whole header first, so the padding behind the 16-bit count has a fixed content.
    std::memset(at, 0, kImageHeader);
    StreamPutU16(at, p->count);
    std::memcpy(at + kImageHeader, p->vertices, p->count * kVertexBytes);
}

// Expects that CheckSource has accepted the source, since no length is tested here.
static void ReadForm(const TransferSide& source, PolygonClassData* p)
{
    if (source.mode == kTransferStored) {
        GetReals(p->vertices, source.cursor + kStoredHeader, 2 * size_t{p->count});
        return;
    }
    std::memcpy(p->vertices, source.cursor + kImageHeader, p->count * kVertexBytes);
}

static void ExchangeForm(TransferSide* image, PolygonClassData* p)
{
    uint8_t* at = image->cursor + kImageHeader;
    for (uint16_t i = 0; i < p->count; i++, at += kVertexBytes) {
        // Swaps vertex by vertex through one temporary, so no second buffer is needed. The image
        // header stays as it is, because the counts are already known to be equal.
        RealPoint held;
        std::memcpy(&held, at, kVertexBytes);
        std::memcpy(at, &p->vertices[i], kVertexBytes);
        p->vertices[i] = held;
    }
}

static void Advance(TransferSide* side, uint16_t count)
{
    if (side->mode == kTransferObject)
        return;
    // Limited to what is left, as the unsigned length would wrap round below zero. A record of 80
    // bytes with a form of 68 leaves 12.
    const uint32_t step = std::min(FormSize(side->mode, count), side->length);
    side->cursor += step;
    side->length -= step;
}

StatusCode PolygonClassRecordIO(TransferContext* context)
{
    TransferSide* source = &context->source;
    TransferSide* destination = &context->destination;
    SketchObject* from = ObjectSide(*source);
    SketchObject* to = ObjectSide(*destination);
    SketchObject* object = from ? from : to;
    // Exactly one side must be the object; two objects or none are refused.
    if (!object || (from && to))
        return kStatusInternal;
    PolygonClassData* p = PolygonData(object);
    // Answered before any data is looked at, so a size request needs no valid buffer.
    if (context->operation == kTransferSize) {
        destination->length = FormSize(destination->mode, p->count);
        return kStatusOk;
    }
    StatusCode status = kStatusOk;
    if (from) {
        // Writing out needs room for the complete form, so a short buffer is refused before its
        // first byte is written.
        if (destination->mode == kTransferObject || destination->length < FormSize(destination->mode, p->count))
            return kStatusInternal;
        if (context->operation != kTransferMove)
            return kStatusInternal;
        WriteForm(destination, p);
    } else {
        const bool exchange = context->operation == kTransferExchange;
        // An exchange writes back into the source in native layout, so a stored record cannot take
        // part.
        if (exchange && source->mode != kTransferImage)
            return kStatusInternal;
        // Has to come before the first write to the object, so a malformed record leaves the
        // vertices unchanged. A notice for a longer record is not a failure and is returned at the
        // end.
        status = CheckSource(*source, p->count);
        if (StatusIsFailure(status))
            return status;
        exchange ? ExchangeForm(source, p) : ReadForm(*source, p);
    }
    if (context->advance) {
        Advance(source, p->count);
        Advance(destination, p->count);
    }
    return status;
}
