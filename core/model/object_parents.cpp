// The parent check of every creation: a construction's parents must fit its
// row in number and kind and be listed in the sketch, and a free object's kind
// must be one its class can carry. The compute functions and class slots read
// class parts by kind, so an object that passes here never hands them a part of
// another class; the object list keeps parents before children because every
// parent is listed before the new object is appended.
#include <initializer_list>
#include <iterator>
#include <limits>

#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/kind_table.h"
#include "core/geometry/transform.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"

namespace {

constexpr uint16_t kAnyCount = 65535;

struct ParentCount {
    uint16_t least;
    uint16_t most;
};

constexpr ParentCount Exactly(uint16_t n)
{
    return {n, n};
}

constexpr ParentCount AtLeast(uint16_t n)
{
    return {n, kAnyCount};
}

// How many parents each row takes. Rows whose kinds repeat to the end of the
// list take any number from the least that their constructions read.
constexpr ParentCount kRowParentCounts[kConstructionCount] = {
    Exactly(0),  // 0 free object
    Exactly(1),  // 1 midpoint: segment
    Exactly(2),  // 2 segment: two points
    Exactly(2),  // 3 circle: centre, point
    Exactly(2),  // 4 circle: centre, distance
    Exactly(2),  // 5 perpendicular: point, straight
    Exactly(2),  // 6 parallel
    Exactly(3),  // 7 bisector: three points
    AtLeast(3),  // 8 polygon interior: its vertices
    Exactly(2),  // 9 intersection of two straights
    Exactly(1),  // 10 circle interior
    Exactly(2),  // 11 straight and curve
    Exactly(2),  // 12
    Exactly(2),  // 13 two curves
    Exactly(2),  // 14
    Exactly(1),  // 15 point on a path
    AtLeast(1),  // 16 iteration rule
    AtLeast(1),  // 17 iteration rule with a depth
    AtLeast(1),  // 18 iterated image
    Exactly(1),  // 19 final point of iterated images
    Exactly(3),  // 20..38: the transformation's parents, pre-image included
    Exactly(1),  // 21
    Exactly(2),  // 22
    Exactly(2),  // 23
    Exactly(3),  // 24
    Exactly(1),  // 25
    Exactly(4),  // 26
    Exactly(2),  // 27
    Exactly(2),  // 28
    Exactly(5),  // 29
    Exactly(3),  // 30
    Exactly(2),  // 31
    Exactly(5),  // 32
    Exactly(3),  // 33
    Exactly(2),  // 34
    Exactly(4),  // 35
    Exactly(5),  // 36
    Exactly(3),  // 37
    Exactly(2),  // 38
    AtLeast(3),  // 39 locus: traced object, path, driver and the chain
    Exactly(1),  // 40 length
    Exactly(2),  // 41 distance of two points
    Exactly(2),  // 42 distance of a point and a straight
    Exactly(1),  // 43 perimeter
    Exactly(1),  // 44 circumference
    Exactly(3),  // 45 angle of three points
    Exactly(1),  // 46 area
    {1, 4},      // 47 arc angle: an arc, or a circle and points
    {1, 4},      // 48 arc length
    Exactly(1),  // 49 slope
    Exactly(1),  // 50 radius
    {2, 3},      // 51 ratio: two segments or three points
    AtLeast(1),  // 52 calculation with parents
    Exactly(2),  // 53 coordinates: point, coordinate system
    Exactly(2),  // 54 equation of a line
    Exactly(2),  // 55 equation of a circle
    Exactly(1),  // 56 unit point: origin
    Exactly(1),  // 57
    Exactly(1),  // 58 derived unit point: unit point
    Exactly(1),  // 59
    Exactly(1),  // 60 derived unit point: axis
    Exactly(1),  // 61
    Exactly(2),  // 62 axis: origin, unit point
    Exactly(2),  // 63 axis: origin, unit distance
    Exactly(1),  // 64 axis of a unit circle
    Exactly(2),  // 65 coordinate system: two axes
    AtLeast(1),  // 66 action button
    Exactly(2),  // 67 line through two points
    Exactly(2),  // 68 ray through two points
    Exactly(2),  // 69 abscissa: point, coordinate system
    Exactly(2),  // 70 ordinate
    Exactly(1),  // 71 plotted point: coordinate system
    Exactly(1),  // 72
    Exactly(3),  // 73 plotted point: two values, coordinate system
    Exactly(3),  // 74
    AtLeast(1),  // 75 function
    Exactly(2),  // 76 function plot: function, coordinate system
    AtLeast(1),  // 77 merged text
    Exactly(2),  // 78 polar coordinates
    AtLeast(2),  // 79 parametrically coloured image: pre-image and values
    {1, 2},      // 80 derivative: the function first
    Exactly(3),  // 81 arc on a circle: circle, two points
    Exactly(3),  // 82 arc about a centre
    Exactly(3),  // 83 arc through three points
    Exactly(1),  // 84 arc sector
    Exactly(1),  // 85 arc segment
    Exactly(1),  // 86 picture at a point
    Exactly(2),  // 87 picture between two points
    Exactly(3),  // 88 coordinate distance
    Exactly(2),  // 89 slope on a coordinate system
    Exactly(2),  // 90 caption at a point: point, value
    AtLeast(1),  // 91 table of measurements
    AtLeast(1),  // 92 table of iterated values
};
static_assert(std::size(kRowParentCounts) == kConstructionCount);

constexpr int32_t kFirstTransformRow = 20;
constexpr int32_t kLastTransformRow = 38;

constexpr bool TransformCountsAgree()
{
    for (int32_t row = kFirstTransformRow; row <= kLastTransformRow; ++row) {
        const TransformRow& t = kTransformTable[row - kFirstTransformRow];
        if (kRowParentCounts[row].least != t.parentCount || kRowParentCounts[row].most != t.parentCount)
            return false;
    }
    return true;
}
static_assert(TransformCountsAgree());

// The kinds that objects of a class can have, as a set of kind bits.
struct KindSet {
    uint64_t bits[2];
};

constexpr KindSet Kinds(std::initializer_list<int32_t> kinds)
{
    KindSet set{};
    for (int32_t k : kinds)
        set.bits[k / 64] |= uint64_t{1} << (k % 64);
    return set;
}

constexpr KindSet kClassKinds[kClassCount] = {
    Kinds({17, 19, 21, 29, 30, 31, 32, 56}),                  // 0 text: captions, coordinates, equations
    Kinds({4, 10, 11, 35, 36, 40, 53}),                       // 1 point
    Kinds({7, 12, 13, 14, 39, 41, 42}),                       // 2 straight object
    Kinds({22}),                                              // 3 circle
    Kinds({15, 47, 48, 49, 50}),                              // 4 polygon interior
    Kinds({16}),                                              // 5 circle interior
    Kinds({37, 38, 55}),                                      // 6 locus or function plot
    Kinds({18, 28, 43, 44, 45, 46}),                          // 7 measurement
    Kinds({34}),                                              // 8 coordinate system
    Kinds({33}),                                              // 9 axis
    Kinds({20}),                                              // 10 action button
    Kinds({28, 43, 44, 45, 46, 54, 57, 58, 59, 62, 63, 64}),  // 11 calculation, function, parameter
    Kinds({23, 24}),                                          // 12 arc
    Kinds({25, 26, 27}),                                      // 13 arc interior
    Kinds({51}),                                              // 14 iteration rule
    Kinds({52}),                                              // 15 iterated image
    Kinds({60, 61}),                                          // 16 picture
    Kinds({65, 66, 67}),                                      // 17 table
};
static_assert(std::size(kClassKinds) == kClassCount);

// What the object will be: its row, class and kind before the first parent
// resolves the image class and the first parent's kind.
struct Made {
    int32_t row;
    int32_t objClass;
    int32_t kind;
    const SketchObject* self;  // null before the object exists
};

bool OwnKind(int32_t row)
{
    return row == 0 || row == kRowDerivative;
}

// Rows 0 and 80 take the record's kind, which must be one of the class's.
StatusCode CheckKindOfClass(const Made& made)
{
    if (!OwnKind(made.row))
        return kStatusOk;
    if (made.kind < 0 || made.kind >= kKindCount)
        return kStatusNotRecognised;
    return ObjClassHasKind(made.objClass, made.kind) ? kStatusOk : kStatusMalformed;
}

// The kind required at the position; a required kind the tool code interprets
// takes any object.
bool KindFits(const Made& made, ParentKindFn perObject, int32_t position, int32_t count, int32_t kind)
{
    int32_t required = perObject ? perObject(made.self, position)
                                 : ConstructionParentKind(made.row, position, count, kind);
    return required == kParentKindTool || KindIsA(kind, required);
}

StatusCode CheckParentList(const Made& made, std::span<const uint32_t> parents)
{
    const bool kindOfFirst = made.kind == kKindFirstParentKind || made.kind == kKindLocusChoice;
    const bool needsFirst = made.objClass == kClassImageOfParent || (!OwnKind(made.row) && kindOfFirst);
    // Without parents a construction is a free object, unless it must be
    // made from its first parent.
    if (parents.empty())
        return needsFirst || made.row == kRowDerivative ? kStatusMalformed : kStatusOk;
    const ParentCount& range = kRowParentCounts[made.row];
    if (parents.size() < range.least || parents.size() > range.most)
        return kStatusMalformed;
    const bool byObject = kConstructionTable[made.row].parentKinds == kParentKindsByObject;
    ParentKindFn perObject = byObject && made.self ? ObjParentKindFunc(made.self) : nullptr;
    const int32_t count = static_cast<int32_t>(parents.size());
    for (int32_t i = 0; i < count; ++i) {
        const SketchObject* parent = ObjFromHandle(parents[static_cast<size_t>(i)]);
        if (!parent)
            return kStatusNotRecognised;
        if (parent == made.self || !ObjIsListed(parent))
            return kStatusMalformed;
        if ((!byObject || perObject) && !KindFits(made, perObject, i, count, parent->kind))
            return kStatusMalformed;
    }
    return kStatusOk;
}

StatusCode CheckMade(const Made& made, std::span<const uint32_t> parents)
{
    if (made.objClass < 0 || (made.objClass >= kClassCount && made.objClass != kClassImageOfParent))
        return kStatusNotRecognised;
    StatusCode status = CheckKindOfClass(made);
    return status != kStatusOk ? status : CheckParentList(made, parents);
}

std::span<const uint32_t> Entries(ListHandle list)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(list, &count);
    return {entries, count};
}

// Whether the value fits the object field that keeps it.
template <typename Field>
constexpr bool FitsField(int32_t value)
{
    return value >= std::numeric_limits<Field>::min() && value <= std::numeric_limits<Field>::max();
}

bool StateFitsFields(const CreationRecord& record)
{
    return FitsField<decltype(SketchObject::traced)>(record.traced) &&
           FitsField<decltype(SketchObject::visibility)>(record.visibility) &&
           FitsField<decltype(SketchObject::lineStyle)>(record.lineStyle);
}

}  // namespace

bool ObjClassHasKind(int32_t objClass, int32_t kind)
{
    return objClass >= 0 && objClass < kClassCount && kind >= 0 && kind < kKindCount &&
           (kClassKinds[objClass].bits[kind / 64] >> (kind % 64) & 1);
}

StatusCode ObjCheckRecord(const CreationRecord& record, ListHandle parents)
{
    if (record.row < 0 || record.row >= kConstructionCount || !StateFitsFields(record))
        return kStatusNotRecognised;
    const Construction& c = kConstructionTable[record.row];
    const bool ownKind = OwnKind(record.row);
    Made made = {.row = record.row,
                 .objClass = record.row == 0 ? record.objClass : c.resultClass,
                 .kind = ownKind ? record.kind : c.resultKind,
                 .self = nullptr};
    return CheckMade(made, Entries(parents));
}

StatusCode ObjCheckParents(const SketchObject* object, ListHandle parents)
{
    if (object->row < 0 || object->row >= kConstructionCount)
        return kStatusNotRecognised;
    Made made = {.row = object->row, .objClass = object->objClass, .kind = object->kind, .self = object};
    return CheckMade(made, Entries(parents));
}
