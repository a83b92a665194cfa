// Every slot change that a transformation can see is reported through
// XformMarkChanged; MarkClear and MarkClearFamily are the quiet exceptions.
#include "core/geometry/marks.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/base/rect.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/graph_commands.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/geometry/transform_dialogs.h"
#include "core/model/hooks.h"
#include "core/model/host_calls.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/sketch.h"



// Keeps the current sketch's table of marked objects in step with what the user marks and with
// objects that leave and return. MarkSet writes a slot, then brings the group head up to date,
// drops rival groups of the same family, plays the animation and reports the change, in that
// order. MarkOnObjectEvent feeds deletion, undo and redo into the same table. The MarkFind and
// MarkEnsure functions look at the table first, fall back on a search of the object list, and mark
// what they choose. The table and an object's markFlags word state the same facts twice, so code
// that writes a slot must also settle bit 15 of the old and the new object.
static constexpr int32_t kBucketSelection = 1;
static constexpr int32_t kBucketGridForms = 11;
static constexpr int32_t kBucketShowGrid = 12;
static constexpr int32_t kCustomToolFlag = 26;

static constexpr double kPixelLimit = 30000;
static constexpr RealPoint kNoViewCentre = {.x = 100, .y = 100};
// Wider than the 30000 either way that PixelOf can return, so without a view the window test turns
// no point away.
static constexpr IntRect kNoViewWindow = {.left = -32767, .top = -32767, .right = 32767, .bottom = 32767};

// The position in this table is the slot number, and the low three flag bits delimit the groups:
// 0x7 is a group of one, 0x1 a head, 0x2 a member and 0x6 the last member. The angle family adds
// 0x8 and the ratio family 0x10, so 0xE is the last member of an angle group.
constexpr MarkSlotDef kMarkSlotDefs[kMarkLastSlot + 1] = {
    {kKindPoint, 0x7},                 // centre
    {kKindStraight, 0x7},              // mirror
    {kKindRoot, 0x1},                   // vector
    {kKindPoint, 0x2},                 //   head point (clicked second)
    {kKindPoint, 0x6},                 //   tail point (clicked first)
    {kKindRoot, 0x9},                   // three-point angle
    {kKindPoint, 0xA},                 //   first point
    {kKindPoint, 0xA},                 //   vertex
    {kKindPoint, 0xE},                 //   last point
    {kKindAngleMeasurement, 0xF},      // angle measurement
    {kKindPlainMeasurement, 0x17},          // ratio measurement
    {kKindRoot, 0x11},                  // segment ratio
    {kKindStraight, 0x12},             //   denominator segment
    {kKindStraight, 0x16},             //   numerator segment
    {kKindRoot, 0x11},                  // three-point ratio
    {kKindPoint, 0x12},                //   numerator point
    {kKindPoint, 0x12},                //   denominator point
    {kKindPoint, 0x16},                //   common point
    {kKindDistanceMeasurement, 0x7},   // first distance
    {kKindDistanceMeasurement, 0x7},   // second distance
    {kKindCoordinateSystem, 0x7},           // coordinate system
};
static_assert(std::size(kMarkSlotDefs) == kMarkLastSlot + 1);

// Every group starts with a first slot and ends with a last one, inside the table.
static constexpr bool GroupsAreClosed()
{
    // True while a group has started and its last slot has not been seen yet.
    bool open = false;
    for (const MarkSlotDef& def : kMarkSlotDefs) {
        // Relies on kMarkGroupFirst being 1, so that the masked value compares directly with a
        // bool. It fails for a first slot inside an open group and for a member outside one.
        if ((def.flags & kMarkGroupFirst) == open)
            return false;
        open = !(def.flags & kMarkGroupLast);
    }
    return !open;
}
static_assert(GroupsAreClosed());

static MarkSlot* Table()
{
    return gCurrentSketch->marks;
}

static bool IsSlot(int32_t n)
{
    return n >= 0 && n <= kMarkLastSlot;
}

static bool IsFlag(int32_t n)
{
    return n >= kMarkFirstFlag && n < kMarkSlotCount;
}

// Flag 21 is bit 0 and flag 26 is bit 5, well clear of bit 15, which records slot membership in
// the same word.
static uint16_t FlagBit(int32_t n)
{
    return static_cast<uint16_t>(1u << (n - kMarkFirstFlag));
}

static uint32_t Flags(int32_t n)
{
    return kMarkSlotDefs[n].flags;
}

static bool IsSingle(int32_t n)
{
    return (Flags(n) & 7) == 7;
}

// Neither this walk nor GroupEnd's has a bounds test; GroupsAreClosed proves at compile time that
// both stop inside the table. From slot 7 this one steps over 6 to 5, and GroupEnd goes on to 8.
static int32_t GroupHead(int32_t n)
{
    while (!(Flags(n) & kMarkGroupFirst))
        --n;
    return n;
}

static int32_t GroupEnd(int32_t n)
{
    while (!(Flags(n) & kMarkGroupLast))
        ++n;
    return n;
}

// Command state follows the front sketch alone, so a change in a sketch behind it dirties nothing.
static void DirtyGridBuckets()
{
    if (!gCurrentIsFront)
        return;
    kCoreHooks.markCommandsDirty(kBucketGridForms);
    kCoreHooks.markCommandsDirty(kBucketSelection);
    kCoreHooks.markCommandsDirty(kBucketShowGrid);
}

// MarkUpdateHoldsBit: bit 15 set exactly while some slot refers to the object.
static void MarkUpdateHoldsBit(const MarkSlot* table, SketchObject* object)
{
    if (!object)
        return;
    // The whole table is searched because one object may sit in several slots, for instance as a
    // group's first member and in that group's head.
    const bool holds = std::any_of(table, table + kMarkLastSlot + 1,
                                   [object](const MarkSlot& slot) { return slot.object == object; });
    object->detail->markFlags =
        holds ? object->detail->markFlags | kMarkHoldsBit : object->detail->markFlags & ~kMarkHoldsBit;
}

static void EmptySlot(MarkSlot* table, int32_t n)
{
    // The holder is remembered and the slot emptied before the bit is worked out; the other way
    // round the search would still find the object in this slot and keep the bit.
    SketchObject* holder = table[n].object;
    table[n] = {nullptr, kMarkEmpty};
    MarkUpdateHoldsBit(table, holder);
}

// A slot can keep its object after undo took it out, so the state is tested as well as the
// pointer, and the object must be defined too.
static bool IsUsable(const MarkSlot& slot)
{
    return slot.state == kMarkPresent && slot.object && slot.object->defined;
}

// Works out the head of n's group from its members and reports it. A group of one has no separate
// head, so its slot is reported as it stands.
static void MarkGroupUpdate(int32_t n)
{
    MarkSlot* table = Table();
    if (IsSingle(n)) {
        XformMarkChanged(n, table[n].state);
        return;
    }
    const int32_t head = GroupHead(n);
    const int32_t end = GroupEnd(n);
    // The state codes are ordered, so the minimum is the group's weakest member: states 3, 1 and 3
    // give 1, and the head then shows no object but remembers that the group is out for undo.
    int32_t state = kMarkPresent;
    for (int32_t m = head + 1; m <= end; ++m)
        state = std::min(state, table[m].state);
    // One empty member makes the group useless, so the remaining members go too. Members that are
    // only out keep their objects and can complete the group again when they return.
    if (state == kMarkEmpty)
        for (int32_t m = head + 1; m <= end; ++m)
            EmptySlot(table, m);
    SketchObject* previous = table[head].object;
    // The new head object needs no bit update because it already holds bit 15 through the member
    // slot. The previous one may have lost its last slot, so it is checked after the write.
    table[head] = {state == kMarkPresent ? table[head + 1].object : nullptr, state};
    MarkUpdateHoldsBit(table, previous);
    XformMarkChanged(head, state);
}

// Empties the slots of n's family that lie in other groups than n's.
static void MarkClearFamily(int32_t n)
{
    // Zero for slots outside both families, in which case the loop empties nothing. Marking the
    // angle measurement in slot 9, for example, empties slots 5 to 8, and marking the last angle
    // point in slot 8 empties slot 9.
    const uint32_t family = Flags(n) & (kMarkFamilyAngle | kMarkFamilyRatio);
    const int32_t head = GroupHead(n);
    const int32_t end = GroupEnd(n);
    MarkSlot* table = Table();
    for (int32_t m = 0; m <= kMarkLastSlot; ++m)
        if ((Flags(m) & family) && (m < head || m > end))
            EmptySlot(table, m);
}

static void MarkAnimateGroup(int32_t n)
{
    // Earlier members of a group are marked without a flash; the whole group is shown once its
    // last slot is set.
    if (!(Flags(n) & kMarkGroupLast))
        return;
    // A multi-slot head repeats its first member's object, so the list starts after it: slot 8
    // gives the objects of 6, 7 and 8. A group of one carries the member flag itself and is kept.
    int32_t first = GroupHead(n);
    if (!(Flags(first) & kMarkGroupMember))
        ++first;
    SketchObject* objects[kMarkLastSlot + 1];
    int32_t count = 0;
    for (int32_t m = first; m <= n; ++m)
        objects[count++] = Table()[m].state == kMarkPresent ? Table()[m].object : nullptr;
    FeedbackAnimateMark(std::span<SketchObject* const>(objects, static_cast<size_t>(count)), n);
}

static int32_t SetFlag(int32_t n, SketchObject* object)
{
    // The bit guards the counter: setting a flag twice on one object counts it once, which lets
    // MarkClear subtract exactly one later.
    if (!(object->detail->markFlags & FlagBit(n))) {
        object->detail->markFlags |= FlagBit(n);
        ++Table()[n].state;
    }
    return 1;
}

int32_t MarkSet(int32_t n, SketchObject* object, bool animate)
{
    if (!object)
        return 0;
    if (IsFlag(n))
        return SetFlag(n, object);
    if (!IsSlot(n) || !KindIsA(object->kind, kMarkSlotDefs[n].kind))
        return 0;
    MarkSlot* table = Table();
    // The two distance slots work as a queue of two. Marking A puts it in both; marking B moves A
    // to the first slot and puts B in the second; marking C leaves B and C. The shift must happen
    // before the second slot is overwritten below.
    if (n == kMarkSecondDistance) {
        if (table[n].object && table[n].state == kMarkPresent)
            MarkSet(kMarkFirstDistance, table[n].object, false);
        else if (table[kMarkFirstDistance].state == kMarkEmpty)
            MarkSet(kMarkFirstDistance, object, false);
    }
    if (n == kMarkCoordSystem)
        DirtyGridBuckets();
    if (table[n].object != object) {
        SketchObject* previous = table[n].object;
        table[n] = {object, kMarkPresent};
        // The new holder's bit can be set outright, while the previous holder is searched for
        // because it may still be in another slot.
        object->detail->markFlags |= kMarkHoldsBit;
        MarkUpdateHoldsBit(table, previous);
    }
    const uint32_t flags = Flags(n);
    // The mask picks the last slot of a multi-slot group, since a group of one has both bits.
    // Setting an earlier member leaves the head alone, so the old group stays in force until the
    // last slot is set.
    if ((flags & 5) == kMarkGroupLast)
        MarkGroupUpdate(n);
    // Rivals are dropped only when a group is finished or a single slot set, so a half-entered
    // angle does not throw away the angle measurement marked before.
    if ((flags & (kMarkFamilyAngle | kMarkFamilyRatio)) && ((flags & 5) == kMarkGroupLast || IsSingle(n)))
        MarkClearFamily(n);
    if (animate)
        MarkAnimateGroup(n);
    // For the last slot of a group this comes on top of the report MarkGroupUpdate made for the
    // head.
    XformMarkChanged(n, kMarkPresent);
    return 1;
}

void MarkClear(MarkSlot* table, int32_t n, SketchObject* object)
{
    if (IsSlot(n)) {
        EmptySlot(table, n);
        return;
    }
    // The count goes down only when the object really carries the flag, so clearing twice is
    // harmless. A flag number needs an object; a slot number ignores it.
    if (IsFlag(n) && object && (object->detail->markFlags & FlagBit(n))) {
        object->detail->markFlags &= static_cast<uint16_t>(~FlagBit(n));
        --table[n].state;
    }
}

static int32_t ClearHolder(SketchObject* object, void* data)
{
    MarkClear(Table(), *static_cast<const int32_t*>(data), object);
    return 1;
}

void MarkClearSlot(int32_t n)
{
    // The address of n serves as the callback data and is used only during this call. For a slot
    // at most one object is visited, for a flag each object that carries it.
    MarkForEachHolder(n, ClearHolder, &n);
}

int32_t MarkForEachHolder(int32_t n, MarkHolderFn function, void* data)
{
    if (IsSlot(n))
        return Table()[n].object ? function(Table()[n].object, data) : 0;
    int32_t result = 0;
    if (!IsFlag(n))
        return result;
    // The callback may change the object's flags during the walk, as ClearHolder does, but it must
    // leave the object in the list because its next link is read afterwards.
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (o->detail->markFlags & FlagBit(n))
            result = function(o, data);
    return result;
}

bool MarkHasFlag(int32_t n, const SketchObject* object)
{
    return IsFlag(n) && object && (object->detail->markFlags & FlagBit(n));
}

int32_t MarkSlotUsed(int32_t n)
{
    if (IsSlot(n))
        return Table()[n].object != nullptr;
    return IsFlag(n) ? Table()[n].state : 0;
}

bool MarkSlotIsGroupEnd(int32_t n)
{
    return IsSlot(n) && (Flags(n) & kMarkGroupLast);
}

// Any slot of the group may be passed. The head's state is the lowest of its members as of the
// last group update, so one comparison answers for all of them.
bool MarkGroupComplete(int32_t n)
{
    return IsSlot(n) && Table()[GroupHead(n)].state == kMarkPresent;
}

// ----- Object events

static void CoordSystemEvent(SketchObject* system, int32_t event)
{
    CoordSystemClassData* data = CoordData(system);
    // restoreMark is cleared on the way out and read on the way in. It is set in CoordSystemLeaves
    // only when another system took the mark, so an unmarked system that returns does not claim
    // it.
    if (event == kMarkEventTakenOut || event == kMarkEventUndoneCreation)
        data->restoreMark = 0;
    else if (event == kMarkEventInserted && data->restoreMark)
        MarkSet(kMarkCoordSystem, system, false);
}

// The marked coordinate system leaves: another one takes its place when there is one.
static void CoordSystemLeaves(SketchObject* system, int32_t event)
{
    DirtyGridBuckets();
    if (event != kMarkEventTakenOut && event != kMarkEventUndoneCreation)
        return;
    // The leaving system may still be marked and defined at this moment, so skipMarked keeps the
    // search from answering with that same system. Nothing is created or shown here.
    SketchObject* other = MarkFindCoordSystemEx(1, false, nullptr, true);
    if (!other)
        return;
    // Remembers that the mark was taken over, so that CoordSystemEvent gives it back when this
    // system is inserted again.
    CoordData(system)->restoreMark = 1;
    MarkSet(kMarkCoordSystem, other, false);
}

static void UpdateSlotsOf(SketchObject* object, int32_t event)
{
    MarkSlot* table = Table();
    bool found = false;
    // A head comes before its members, so the update made for the head still sees the members' old
    // states. The update after each member then corrects it, and the last one leaves the final
    // result.
    for (int32_t n = 0; n <= kMarkLastSlot; ++n) {
        if (table[n].object != object)
            continue;
        found = true;
        // Only deletion for good empties the slot. For other events the event code itself becomes
        // the slot's state, and the object stays so that undo or redo can bring the mark back.
        if (event == kMarkEventDeleted)
            EmptySlot(table, n);
        else
            table[n].state = event;
        MarkGroupUpdate(n);
    }
    // Once the slots have been given to others, a returning object may still carry bit 15; with no
    // slot referring to it the bit is dropped.
    if (event == kMarkEventInserted && !found)
        object->detail->markFlags &= ~kMarkHoldsBit;
}

static void ClearCountedFlags(SketchObject* object, int32_t event)
{
    for (int32_t n = kMarkFirstFlag; n < kMarkSlotCount; ++n) {
        if (!(object->detail->markFlags & FlagBit(n)))
            continue;
        // Flag 26 has a say of its own: when the hook answers false the object keeps the flag and
        // stays counted.
        if (n == kCustomToolFlag && !kCoreHooks.scriptStepCommand(object, event))
            continue;
        MarkClear(Table(), n, object);
    }
}

void MarkOnObjectEvent(SketchObject* object, int32_t event)
{
    if (!object || !gCurrentSketch)
        return;
    // Must run before CoordSystemLeaves: it resets restoreMark, which that function may then set
    // for the same event.
    if (object->objClass == kClassCoordSystem)
        CoordSystemEvent(object, event);
    // A clear word means no slot and no counted flag, so most work is skipped without searching
    // the table.
    if (object->detail->markFlags) {
        // If another system takes the mark here, slot 20 no longer refers to this object and
        // UpdateSlotsOf leaves the new mark alone.
        if (Table()[kMarkCoordSystem].object == object)
            CoordSystemLeaves(object, event);
        UpdateSlotsOf(object, event);
    }
    // Counted flags are not restored on return; an object that leaves loses them, and its share of
    // the counts, at once.
    if (event != kMarkEventInserted)
        ClearCountedFlags(object, event);
}

// ----- Finding and making marks

SketchObject* MarkFindCoordSystem(int32_t gridType, bool create, int32_t* created)
{
    return MarkFindCoordSystemEx(gridType, create, created, false);
}

static SketchObject* MarkedCoordSystem()
{
    const MarkSlot& slot = Table()[kMarkCoordSystem];
    return IsUsable(slot) ? slot.object : nullptr;
}

// The first visible defined system other than the marked one, else the last hidden one.
static SketchObject* OtherCoordSystem(const SketchObject* marked)
{
    SketchObject* hidden = nullptr;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (o->objClass != kClassCoordSystem || !o->defined || o == marked)
            continue;
        if (CoordSysVisible(o))
            return o;
        hidden = o;
    }
    return hidden;
}

SketchObject* MarkFindCoordSystemEx(int32_t gridType, bool create, int32_t* created, bool skipMarked)
{
    int32_t ignored = 0;
    // Lets the code below report through one pointer whether or not the caller wants the answer.
    int32_t* made = created ? created : &ignored;
    *made = 0;
    SketchObject* marked = MarkedCoordSystem();
    if (marked && !skipMarked)
        return marked;
    SketchObject* system = OtherCoordSystem(marked);
    if (system) {
        // Without create this is a pure query: a hidden system may be returned, and it is neither
        // shown nor marked.
        if (!create)
            return system;
        if (!CoordSysVisible(system)) {
            CoordSysShowHide(system, true);
            *made = 1;
        }
        MarkSet(kMarkCoordSystem, system, true);
        return system;
    }
    if (!create)
        return nullptr;
    // gridType matters only here, when a new system has to be made; an existing one is returned
    // whatever its grid. A failed creation leaves the answer null and *created 0.
    system = GraphDefineCoordSystem(0, false, true, gridType);
    if (system) {
        MarkSet(kMarkCoordSystem, system, false);
        *made = 1;
    }
    return system;
}

static SketchObject* NewFreePoint(RealPoint at)
{
    uint16_t status = 0;
    SketchObject* point = CreateObject(kRowFree, nullptr, 0, 0, true, true, &status);
    if (point)
        PointSetPosition(point, at.x, at.y, 1, nullptr, false);
    return point;
}

// Visibility states are compared as numbers: a limit of 0 accepts shown objects only, 1 also those
// the user hid, and higher states fail both.
static SketchObject* Accept(SketchObject* object, int32_t allowHidden)
{
    return object && object->visibility <= allowHidden ? object : nullptr;
}

static SketchObject* UsableMember(int32_t slot, int32_t allowHidden)
{
    const MarkSlot& member = Table()[slot];
    return IsUsable(member) ? Accept(member.object, allowHidden) : nullptr;
}

// The origin of the marked system: its first axis's first parent, or the centre
// of a unit circle, made a free point when the circle has no centre point.
static SketchObject* CoordOriginPivot(const SketchObject* system, int32_t allowHidden)
{
    const SketchObject* axis = ObjParent(system, 0);
    SketchObject* origin = axis ? ObjParent(axis, 0) : nullptr;
    if (!origin)
        return nullptr;
    if (KindIsA(origin->kind, kKindPoint))
        return Accept(origin, allowHidden);
    if (origin->objClass != kClassCircle)
        return nullptr;
    // For these two constructions the circle's first parent is its centre point, so that existing
    // point is used and its own visibility decides.
    if (origin->row == kRowCircleCentrePoint || origin->row == kRowCircleCentreRadius)
        return Accept(ObjParent(origin, 0), allowHidden);
    if (origin->visibility > allowHidden)
        return nullptr;
    // This adds an object to the sketch, so asking for the pivot of such a system is not a plain
    // query. The circle's visibility was tested first to avoid making a point too early.
    return NewFreePoint(CircleData(origin)->centre);
}

SketchObject* MarkGroupPivot(int32_t slot, int32_t allowHidden)
{
    // A head is present only when all its members were, so this one test covers a whole angle or
    // ratio group; UsableMember then checks that the wanted member is defined and visible enough.
    if (!IsSlot(slot) || !IsUsable(Table()[slot]))
        return nullptr;
    switch (slot) {
    case kMarkAngle:
        return UsableMember(kMarkAngleVertex, allowHidden);
    case kMarkPointRatio:
        return UsableMember(kMarkPointRatioCommon, allowHidden);
    case kMarkCoordSystem:
        return CoordOriginPivot(Table()[slot].object, allowHidden);
    default:
        return nullptr;
    }
}

// The visible window and its centre; without a view a fixed centre and the whole plane.
static RealPoint WindowCentre(IntRect* window)
{
    if (!HostRefreshViewRect(gCurrentSketch)) {
        *window = kNoViewWindow;
        return kNoViewCentre;
    }
    *window = gCurrentSketch->window;
    // Dividing by 2.0 keeps the half pixel: edges 0 and 401 give 200.5.
    return {.x = (window->left + window->right) / 2.0, .y = (window->top + window->bottom) / 2.0};
}

static IntPoint PixelOf(RealPoint p)
{
    const auto round = [](double v) {
        // Clamping comes before the cast because converting a double outside the 16-bit range is
        // undefined: 40000 becomes 30000. Halves round upwards, 2.5 to 3 and -2.5 to -2.
        return static_cast<int16_t>(std::clamp(std::floor(v + 0.5), -kPixelLimit, kPixelLimit));
    };
    return {.x = round(p.x), .y = round(p.y)};
}

static SketchObject* NearestPoint(RealPoint centre, const IntRect& window, bool shownInWindow)
{
    SketchObject* best = nullptr;
    double bestDistance = INFINITY;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (o->objClass != kClassPoint || !o->defined)
            continue;
        const RealPoint p = PointPosition(o);
        // Without shownInWindow neither visibility nor position matters, so hidden points and
        // points far outside compete too.
        if (shownInWindow && (o->visibility != kVisShown || !RectContainsPoint(PixelOf(p), window)))
            continue;
        const double distance = std::hypot(p.x - centre.x, p.y - centre.y);
        // Strictly nearer, so of two points at the same distance the earlier one in the object
        // list wins.
        if (distance < bestDistance) {
            best = o;
            bestDistance = distance;
        }
    }
    return best;
}

static SketchObject* PivotCenter(int32_t use)
{
    // Visibility outranks the kind of mark: all sources are tried for shown pivots first, so a
    // shown ratio point beats a hidden origin. Within a pass the origin comes first; rotation then
    // prefers the angle vertex to the ratio point, dilation the reverse, and other uses ignore the
    // angle.
    for (int32_t allowHidden = kVisShown; allowHidden <= kVisHiddenByUser; ++allowHidden) {
        SketchObject* pivot = MarkGroupPivot(kMarkCoordSystem, allowHidden);
        if (!pivot && use == 1)
            pivot = MarkGroupPivot(kMarkAngle, allowHidden);
        if (!pivot)
            pivot = MarkGroupPivot(kMarkPointRatio, allowHidden);
        if (!pivot && use == 2)
            pivot = MarkGroupPivot(kMarkAngle, allowHidden);
        if (pivot)
            return pivot;
    }
    return nullptr;
}

// Shows the chosen object when the user hid it and marks it with animation.
static SketchObject* MarkChosen(int32_t slot, SketchObject* object)
{
    if (!object)
        return nullptr;
    if (object->visibility == kVisHiddenByUser)
        SetObjectHidden(object, kVisShown, true);
    MarkSet(slot, object, true);
    return object;
}

SketchObject* MarkEnsureCenter(int32_t use)
{
    const MarkSlot& marked = Table()[kMarkCenter];
    if (IsUsable(marked))
        return marked.object;
    SketchObject* centre = PivotCenter(use);
    if (!centre) {
        IntRect window;
        const RealPoint middle = WindowCentre(&window);
        // The fallbacks widen step by step: a shown point inside the window, then any defined
        // point, then a new one in the middle of the view.
        centre = NearestPoint(middle, window, true);
        if (!centre)
            centre = NearestPoint(middle, window, false);
        if (!centre)
            centre = NewFreePoint(middle);
    }
    return MarkChosen(kMarkCenter, centre);
}

// Distance to the endless line through the object, even for a segment, so a segment's ends play no
// part. For a line through (0, 0) with slope 1 and c at (2, 0) the result is 2 / sqrt(2), about
// 1.41.
static double LineDistance(const StraightParams& line, RealPoint c)
{
    // A vertical line has no usable slope, and its distance is simply the horizontal gap.
    if (line.dx == 0)
        return std::fabs(line.x1 - c.x);
    const double m = line.slope;
    return std::fabs((c.x - line.x1) * m + (line.y1 - c.y)) / std::sqrt(m * m + 1);
}

static SketchObject* NearestStraight(RealPoint centre, int32_t allowHidden)
{
    SketchObject* best = nullptr;
    double bestDistance = INFINITY;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        StraightParams line;
        if ((o->objClass != kClassStraight && o->objClass != kClassAxis) || !o->defined ||
            o->visibility > allowHidden || !GeomStraightParams(o, &line, nullptr, nullptr))
            continue;
        const double distance = LineDistance(line, centre);
        if (distance < bestDistance) {
            best = o;
            bestDistance = distance;
        }
    }
    return best;
}

SketchObject* MarkEnsureMirror()
{
    const MarkSlot& marked = Table()[kMarkMirror];
    if (IsUsable(marked))
        return marked.object;
    IntRect window;
    const RealPoint centre = WindowCentre(&window);
    // A shown line wins over a nearer hidden one, because hidden lines are searched only when this
    // pass finds none. Unlike the centre, a mirror is never made, so the result is null in a
    // sketch without a suitable line.
    SketchObject* mirror = NearestStraight(centre, kVisShown);
    if (!mirror)
        mirror = NearestStraight(centre, kVisHiddenByUser);
    return MarkChosen(kMarkMirror, mirror);
}
