// The search for an existing object identical to one about to be constructed.
#include <cmath>
#include <cstring>

#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"

inline constexpr double kTwoPi = 6.2831853071796;

static uint32_t RowFlags(const SketchObject* object)
{
    return kConstructionTable[object->row].flags;
}

static bool MatchesCandidate(int32_t rule, ListHandle parents, ListHandle params, const SketchObject* candidate,
                             bool* reversed)
{
    if (rule == 9)
        return ObjParent(candidate, 0) == ObjFromHandle(ListGet(parents, 0));
    bool rev = false;
    if (!ListEqual(parents, candidate->parents, rule == 4 || rule == 5, &rev))
        return false;
    switch (rule) {
    case 4:
        *reversed = rev;
        return true;
    case 1:
    case 5:
    case 7:
        return true;
    case 2:
    case 3:
    case 6:
        return ListEqual(params, candidate->params, false, nullptr);
    default:
        return false;
    }
}

// Whether the object passes through the point by its row's flags.
static bool PassesThrough(const SketchObject* object, const SketchObject* point)
{
    uint32_t flags = RowFlags(object);
    return ((flags & kRowThroughFirst) && ObjParent(object, 0) == point) ||
           ((flags & kRowThroughSecond) && ObjParent(object, 1) == point);
}

static bool LiesOn(const SketchObject* point, const SketchObject* object)
{
    return PassesThrough(object, point) || ((RowFlags(point) & kRowOnFirst) && ObjParent(point, 0) == object);
}

// A point that one parent passes through and that lies on the other: it is
// already their intersection.
static SketchObject* KnownIntersection(const SketchObject* a, const SketchObject* b)
{
    uint32_t flags = RowFlags(a);
    for (uint16_t i = 0; i < 2; ++i) {
        if (!(flags & (i == 0 ? kRowThroughFirst : kRowThroughSecond)))
            continue;
        SketchObject* point = ObjParent(a, i);
        if (point && LiesOn(point, b))
            return point;
    }
    return nullptr;
}

// The angle of a fixed-angle rotation's parameter block (two reals a, b).
static bool RotationAngle(ListHandle params, double* angle)
{
    uint16_t count = 0;
    const uint32_t* words = ListEntriesAndCount(params, &count);
    if (count < 4)
        return false;
    double a = 0;
    double b = 0;
    std::memcpy(&a, words, sizeof a);
    std::memcpy(&b, words + 2, sizeof b);
    *angle = std::atan2(a, b);
    return true;
}

static bool WholeTurns(double angle)
{
    double turns = std::fabs(angle / kTwoPi);
    double fraction = turns - std::floor(turns);
    return fraction < 1e-12 || fraction > 0.999999999999;
}

// Rotating back to a whole number of turns about the same centre yields the
// object the chain of rotations started from.
static SketchObject* ClosedRotation(ListHandle parents, ListHandle params)
{
    double total = 0;
    if (!RotationAngle(params, &total))
        return nullptr;
    SketchObject* centre = ObjFromHandle(ListGet(parents, 1));
    SketchObject* current = ObjFromHandle(ListGet(parents, 0));
    while (current && !WholeTurns(total)) {
        double angle = 0;
        if (current->row != kRowRotateFixed || ObjParent(current, 1) != centre || !RotationAngle(current->params, &angle))
            return nullptr;
        total += angle;
        current = ObjParent(current, 0);
    }
    return current;
}

static SketchObject* ReflectedBack(ListHandle parents)
{
    SketchObject* first = ObjFromHandle(ListGet(parents, 0));
    SketchObject* mirror = ObjFromHandle(ListGet(parents, 1));
    if (first && first->row == kRowReflect && ObjParent(first, 1) == mirror)
        return ObjParent(first, 0);
    return nullptr;
}

static SketchObject* FindWithoutCandidate(int32_t rule, ListHandle parents, ListHandle params)
{
    switch (rule) {
    case 5: {
        SketchObject* a = ObjFromHandle(ListGet(parents, 0));
        SketchObject* b = ObjFromHandle(ListGet(parents, 1));
        if (!a || !b)
            return nullptr;
        SketchObject* point = KnownIntersection(a, b);
        return point ? point : KnownIntersection(b, a);
    }
    case 6:
        return ClosedRotation(parents, params);
    case 7:
        return ReflectedBack(parents);
    default:
        return nullptr;
    }
}

// Whether the child is of the row and matches; *reversed is set only then.
static bool ChildMatches(const SketchObject* child, int32_t rule, ListHandle parents, ListHandle params, int32_t row,
                         bool* reversed)
{
    bool rev = false;
    if (!child || child->row != row || !MatchesCandidate(rule, parents, params, child, &rev))
        return false;
    *reversed = rev;
    return true;
}

// The first child of the parent, in its list's order, that matches; null for none.
static SketchObject* FirstMatchingChild(const SketchObject* parent, int32_t rule, ListHandle parents, ListHandle params,
                                        int32_t row, bool* reversed)
{
    uint16_t count = 0;
    const uint32_t* children = ListEntriesAndCount(parent->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(children[i]);
        if (ChildMatches(child, rule, parents, params, row, reversed))
            return child;
    }
    return nullptr;
}

// The parent with the fewest children; null when a parent is missing.
static const SketchObject* FewestChildren(ListHandle parents)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(parents, &count);
    const SketchObject* fewest = nullptr;
    uint16_t least = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* parent = ObjFromHandle(entries[i]);
        if (!parent)
            return nullptr;
        uint16_t children = 0;
        ListCount(parent->children, &children);
        if (!fewest || children < least) {
            fewest = parent;
            least = children;
        }
    }
    return fewest;
}

// An object that matches by its parent list is a child of every one of those
// parents: the one match among the children of the parent with the fewest is
// the one the first parent's list gives. Only when that parent holds two or
// more are they looked for in the first parent's order. Rule 9 matches on the
// first parent alone.
static SketchObject* FindAmongChildren(const SketchObject* first, int32_t rule, ListHandle parents, ListHandle params,
                                       int32_t row, bool* reversed)
{
    const SketchObject* fewest = rule == 9 ? nullptr : FewestChildren(parents);
    if (!fewest || fewest == first)
        return FirstMatchingChild(first, rule, parents, params, row, reversed);
    uint16_t count = 0;
    const uint32_t* children = ListEntriesAndCount(fewest->children, &count);
    SketchObject* match = nullptr;
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(children[i]);
        bool rev = false;
        if (child == match || !ChildMatches(child, rule, parents, params, row, &rev))
            continue;
        if (match)
            return FirstMatchingChild(first, rule, parents, params, row, reversed);
        match = child;
        *reversed = rev;
    }
    return match;
}

SketchObject* ObjFindIdentical(int32_t rule, ListHandle parents, ListHandle params, int32_t row, bool* reversed)
{
    *reversed = false;
    if (rule == 0)
        return nullptr;
    SketchObject* first = ObjFromHandle(ListGet(parents, 0));
    if (!first)
        return nullptr;
    if (SketchObject* found = FindAmongChildren(first, rule, parents, params, row, reversed))
        return found;
    return FindWithoutCandidate(rule, parents, params);
}
