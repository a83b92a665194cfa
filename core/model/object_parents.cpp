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
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/row_parents.h"

namespace {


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
    const RowParentRange& range = kRowParentCounts[made.row];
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
