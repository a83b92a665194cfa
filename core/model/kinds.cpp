/*
 * Answers questions from constant tables and keeps no state of its own. Kind tests climb parent
 * links, and stored codes are checked or remapped, with a reserved value for unrecognised ones. A
 * construction row supplies both the rule on repeated parents and an encoded list of required
 * parent kinds, which is decoded from its start for each query.
 */
#include "core/model/kinds.h"

#include <algorithm>

#include "core/model/hooks.h"
#include "core/model/object.h"

static bool IsUnion(int32_t kind)
{
    return kind >= kKindFirstUnion;
}

bool KindIsA(int32_t kind, int32_t ancestor)
{
    if (ancestor < 0 || ancestor >= kKindCount || kind < 0)
        return false;
    if (IsUnion(ancestor))
        return KindIsA(kind, kKindTable[ancestor].parent) || KindIsA(kind, kKindTable[ancestor].general);
    // A union's parent field names a member, not an ancestor, so it must not be climbed. This also
    // stops numbers past the table, such as 76, from indexing it.
    if (kind >= kKindFirstUnion)
        return false;
    // Parents have smaller numbers, so the climb ends once kind is no longer above ancestor: 62
    // goes to 46, then 28, and so is a 28; 14 goes to 7 and misses 9.
    while (ancestor < kind)
        kind = kKindTable[kind].parent;
    return kind == ancestor;
}

int32_t CommonKind(int32_t a, int32_t b)
{
    if (IsUnion(a) || IsUnion(b) || a < 0 || b < 0)
        return a == b ? a : 1;
    if (b == 0)
        return a;
    // The larger number cannot be an ancestor of the smaller, so that side climbs: 14 and 12 meet
    // at 7.
    while (a != b) {
        if (a > b)
            a = kKindTable[a].parent;
        else
            b = kKindTable[b].parent;
    }
    return a;
}

int32_t FileKindCode(int32_t code)
{
    return code >= 0 && code < kKindFileCodeCount ? kKindFromFileCode[code] : kKindUnknown;
}

int32_t FileClassCode(int32_t code)
{
    return code >= 0 && code < kClassCount ? code : kClassUnknown;
}

int32_t FileConstructionCode(uint16_t code)
{
    if (code <= 15)
        return code;
    // The cases map 0..92 one to one onto itself: 16..75 become 20..79, 78..87 become 80..89, and
    // 76, 77, 88 and 89 fill 16..19.
    if (code <= 75)
        return code + 4;
    if (code >= 78 && code <= 87)
        return code + 2;
    switch (code) {
    case 76: return 16;
    case 77: return 18;
    case 88: return 19;
    case 89: return 17;
    case 90:
    case 91:
    case 92: return code;
    default: return kConstructionUnknown;
    }
}

static bool AllDistinct(const uint32_t* parents, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j)
            if (parents[i] == parents[j])
                return false;
    return true;
}

static bool AtLeastThreeDistinct(const uint32_t* parents, int32_t count)
{
    // Two slots are enough, since a third distinct handle ends the search: 5, 5, 7, 9 succeeds at
    // 9.
    uint32_t seen[2] = {0, 0};
    int32_t distinct = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (std::find(seen, seen + distinct, parents[i]) != seen + distinct)
            continue;
        if (distinct == 2)
            return true;
        seen[distinct++] = parents[i];
    }
    return false;
}

// Bit i + 1 of the set stands for parent i.
static bool SetDistinct(uint32_t set, const uint32_t* parents, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!(set & (2u << i)))
            continue;
        for (int32_t j = i + 1; j < count; ++j)
            if ((set & (2u << j)) && parents[i] == parents[j])
                return false;
    }
    return true;
}

bool CheckDistinctParents(int32_t row, const uint32_t* parents, int32_t count)
{
    if (row < 0 || row >= kConstructionCount)
        return false;
    uint32_t rule = kConstructionTable[row].distinctRule;
    if (rule == 0)
        return true;
    if (rule == 255)
        return AllDistinct(parents, count);
    if (rule == 1)
        return AtLeastThreeDistinct(parents, count);
    // The low byte and the bits above it are separate sets, so a handle may occur in both: 0x1806
    // compares parents 0 and 1, then 2 and 3.
    int32_t considered = std::min(count, 8);
    if (!SetDistinct(rule & 0xFF, parents, considered))
        return false;
    return (rule >> 8) == 0 || SetDistinct(rule >> 8, parents, considered);
}

// Reads one position's entry from index, moving index past it; an entry after
// the repeat escape is remembered in repeatAt for every later position.
static int32_t ReadParentKind(int32_t* index, int32_t count, int32_t parentKind, int32_t* repeatAt)
{
    for (;;) {
        if (*index < 0 || *index >= kParentKindCount)
            return -1;
        int32_t entry = kParentKindTable[*index];
        switch (entry) {
        // Later positions restart from here, so a list of A, repeat, B gives A, B, B and so on.
        case kParentKindRepeat:
            *repeatAt = ++*index;
            continue;
        case kParentKindByCount: {
            if (*index + 2 >= kParentKindCount)
                return -1;
            // With n 2 and length 1 at index 10, two parents read on at 13 and any other count at
            // 14. The check at the loop's top catches a skip that leaves the table.
            int32_t n = kParentKindTable[*index + 1];
            int32_t length = kParentKindTable[*index + 2];
            *index += 3 + (count == n ? 0 : length);
            continue;
        }
        case kParentKindIfKind:
            if (*index + 2 >= kParentKindCount)
                return -1;
            *index += 3;
            return KindIsA(parentKind, kParentKindTable[*index - 2]) ? kParentKindTable[*index - 2]
                                                                     : kParentKindTable[*index - 1];
        case kParentKindGeneral:
            ++*index;
            return parentKind >= 0 && parentKind < kKindCount ? kKindTable[parentKind].general : -1;
        default:
            ++*index;
            return entry;
        }
    }
}

int32_t ConstructionParentKind(int32_t row, int32_t position, int32_t count, int32_t parentKind)
{
    if (row < 0 || row >= kConstructionCount || position < 0 || position >= count)
        return -1;
    int32_t index = kConstructionTable[row].parentKinds;
    if (index == kParentKindsByObject)
        return -1;
    int32_t repeatAt = -1;
    int32_t kind = -1;
    // Entries vary in length, so earlier positions must be walked too. parentKind belongs to the
    // asked position, but it does not affect how far an entry moves index.
    for (int32_t p = 0; p <= position; ++p) {
        if (repeatAt >= 0)
            index = repeatAt;
        kind = ReadParentKind(&index, count, parentKind, &repeatAt);
        if (kind < 0)
            return -1;
    }
    return kind;
}

ParentKindFn ObjParentKindFunc(const SketchObject* object)
{
    if (object->objClass == kClassIterationRule)
        return kCoreHooks.iterationParentKind;
    if (object->objClass == kClassButton)
        return kCoreHooks.buttonParentKind;
    return nullptr;
}

const ObjectKind& KindRow(int32_t kind)
{
    // There is no range check: kind must be 0..74, so kKindUnknown has to be filtered out first.
    return kKindTable[kind];
}

const ObjectClass& ClassRow(int32_t objClass)
{
    return kClassTable[objClass];
}

const Construction& ConstructionRow(int32_t row)
{
    return kConstructionTable[row];
}
