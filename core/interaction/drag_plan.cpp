// The planner works in three stages. Assigning gives an object a reason to be
// processed (1 must move as dragged, 2 rigid group member, 3 child of a moving
// object, 4 released to move as a free object, 5 dragged directly) and queues
// it; combining a new reason with a pending one keeps the stronger. Processing
// surveys the object's parents by role, runs the reason's handler, which may
// push parents with new reasons, and visits the children. Ordering then emits
// every object after the parents that have entries, and the move list is built
// from that order backwards.
#include "core/interaction/drag_plan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/base/chunk_array.h"
#include "core/base/key_index.h"
#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/object.h"
#include "core/model/sketch.h"

struct DragPlanEntry {
    SketchObject* object;
    DragPlanEntry* resultNext;
    DragPlanEntry* queueNext;
    ListHandle parents;  // the object's, with its handle: ordering reads no records
    uint32_t handle;
    SketchObject* leader;  // whose plan made this one move as part of its group
    int16_t group;         // 0 none
    int16_t preImageGroup;  // the group its pre-images were put in
    uint16_t flags;
    uint8_t reason;  // pending reason; 0 not queued
    uint8_t state;
};

namespace {

constexpr uint32_t kEntriesPerBlock = 64;
static_assert(kEntriesPerBlock * sizeof(DragPlanEntry) <= 3072, "an entry block stays within 3072 bytes");
static_assert(sizeof(ListHandle) == sizeof(uint32_t), "a list handle is one word");

constexpr int32_t kSurveyRoles = 5;  // roles 0..4 are surveyed

enum : uint8_t {
    kStateChildrenVisited = 1,
    kStateEmitted = 2,
    kStatePreImageGroup = 4,
    kStateInResult = 8,
};

// Survey states.
enum : int32_t {
    kSurveyNone = 0,
    kSurveyStay = 1,
    kSurveyMixed = 2,
    kSurveyMove = 3,
};

// The flag bit of each role, which also combines reasons (reason r as role r).
constexpr std::array<uint16_t, 8> kRoleFlag = {0, 0x8, 0x2, 0x1, 0x10, 0, 0, 0};

constexpr uint32_t RoleBit(int32_t role)
{
    return 1u << role;
}

struct Survey {
    std::array<int32_t, kSurveyRoles> state;
    bool conflict;
};

struct Plan {
    ChunkArray* entries;
    int32_t entryCount;
    ChunkArray* groups;
    int32_t groupCount;
    KeyIndex groupKeys;
    ChunkArray* groupBefore;
    bool groupsUnindexed;
    DragPlanEntry* queueHead;
    DragPlanEntry* queueTail;
    DragPlanEntry* resultHead;
    DragPlanEntry* resultTail;
    int32_t resultCount;
    int32_t transform;
};

// The entries of the plan being made, by object handle: a bit for each
// handle that has one, so that the many parents without one are passed over
// unread, and the entry itself, valid where the bit is set. Both lie apart
// from the objects, which the planner then reads only for their lists.
uint64_t* gEntryMarks = nullptr;
uint32_t gEntryMarkWords = 0;
DragPlanEntry** gEntries = nullptr;

DragPlanEntry* EntryOfHandle(uint32_t handle)
{
    const uint32_t word = handle >> 6;
    return word < gEntryMarkWords && ((gEntryMarks[word] >> (handle & 63)) & 1) != 0 ? gEntries[handle] : nullptr;
}

DragPlanEntry* EntryOf(const SketchObject* object)
{
    return EntryOfHandle(object->handle);
}

// The parent at the slot and its entry.
const SketchObject* ParentWithEntry(const SketchObject* object, uint16_t slot, const DragPlanEntry** entry)
{
    const uint32_t handle = ListGet(object->parents, slot);
    const SketchObject* parent = ObjFromHandle(handle);
    *entry = parent ? EntryOfHandle(handle) : nullptr;
    return parent;
}

bool IsCalculation(const SketchObject* object)
{
    return object->objClass == kClassCalculation;
}

bool IsFreeCalculation(const SketchObject* object)
{
    return object->row == kRowFree && IsCalculation(object);
}

// Staying: no entry, or an entry that only places itself.
bool Stays(const DragPlanEntry* entry)
{
    return !entry || entry->flags == kDragSelfPlaced;
}

uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

DragPlanEntry* NewEntry(Plan* plan, SketchObject* object)
{
    auto* entry = static_cast<DragPlanEntry*>(ChunkArrayAt(plan->entries, plan->entryCount));
    if (!entry)
        return nullptr;
    ++plan->entryCount;
    gEntryMarks[object->handle >> 6] |= uint64_t{1} << (object->handle & 63);
    gEntries[object->handle] = entry;
    *entry = {.object = object, .resultNext = nullptr, .queueNext = nullptr, .parents = object->parents,
              .handle = object->handle, .leader = nullptr, .group = 0, .preImageGroup = 0, .flags = 0, .reason = 0,
              .state = 0};
    return entry;
}

DragPlanEntry* EnsureEntry(Plan* plan, SketchObject* object)
{
    DragPlanEntry* entry = EntryOf(object);
    return entry ? entry : NewEntry(plan, object);
}

void Enqueue(Plan* plan, DragPlanEntry* entry)
{
    entry->queueNext = nullptr;
    if (plan->queueTail)
        plan->queueTail->queueNext = entry;
    else
        plan->queueHead = entry;
    plan->queueTail = entry;
}

DragPlanEntry* Dequeue(Plan* plan)
{
    DragPlanEntry* entry = plan->queueHead;
    if (entry) {
        plan->queueHead = entry->queueNext;
        if (!plan->queueHead)
            plan->queueTail = nullptr;
        entry->queueNext = nullptr;
    }
    return entry;
}

void AppendResult(Plan* plan, DragPlanEntry* entry)
{
    entry->state |= kStateInResult;
    entry->resultNext = nullptr;
    if (plan->resultTail)
        plan->resultTail->resultNext = entry;
    else
        plan->resultHead = entry;
    plan->resultTail = entry;
    ++plan->resultCount;
}

bool SameParams(ListHandle a, ListHandle b)
{
    uint16_t countA = 0;
    uint16_t countB = 0;
    const uint32_t* wordsA = ListEntriesAndCount(a, &countA);
    const uint32_t* wordsB = ListEntriesAndCount(b, &countB);
    return countA == countB && (countA == 0 || std::memcmp(wordsA, wordsB, countA * sizeof(uint32_t)) == 0);
}

bool SameParentsFromSlot1(const SketchObject* a, const SketchObject* b)
{
    const uint16_t count = ParentCount(a);
    if (count != ParentCount(b))
        return false;
    for (uint16_t i = 1; i < count; ++i)
        if (ListGet(a->parents, i) != ListGet(b->parents, i))
            return false;
    return true;
}

bool SameGroup(Plan* plan, int32_t g, const SketchObject* object, const DragPlanEntry* mine)
{
    SketchObject* first = *static_cast<SketchObject**>(ChunkArrayAt(plan->groups, g - 1));
    const DragPlanEntry* theirs = EntryOf(first);
    return first->row == object->row && theirs->group == mine->group &&
           (theirs->flags & kDragGroupMember) == (mine->flags & kDragGroupMember) &&
           SameParentsFromSlot1(first, object) && SameParams(first->params, object->params);
}

// What of a transformation its group's first object must share: the row, the
// parents from slot 1 and the parameters, hashed; never 0.
uint32_t GroupKey(const SketchObject* object)
{
    uint32_t hash = 2166136261u ^ static_cast<uint32_t>(object->row);
    const auto mix = [&hash](uint32_t word) { hash = (hash ^ word) * 16777619u; };
    uint16_t count = 0;
    const uint32_t* parents = ListEntriesAndCount(object->parents, &count);
    for (uint16_t i = 1; i < count; ++i)
        mix(parents[i]);
    mix(count);
    const uint32_t* params = ListEntriesAndCount(object->params, &count);
    for (uint16_t i = 0; i < count; ++i)
        mix(params[i]);
    return hash ? hash : 1;
}

// The groups by key: each key's newest group, and for each group the one
// before it with the same key (0 none); when they cannot grow, the groups are
// looked through.
int32_t* GroupBefore(Plan* plan, int32_t g)
{
    return static_cast<int32_t*>(ChunkArrayAt(plan->groupBefore, g - 1));
}

void IndexGroup(Plan* plan, int32_t g, uint32_t key)
{
    int32_t* before = plan->groupsUnindexed ? nullptr : GroupBefore(plan, g);
    if (before) {
        *before = KeyIndexGet(&plan->groupKeys, key, 0);
        if (KeyIndexPut(&plan->groupKeys, key, g))
            return;
    }
    plan->groupsUnindexed = true;
}

// The group of an equal transformation of the same kind, else a new group
// led by the object; -1 when the table cannot grow.
int32_t FindGroup(Plan* plan, SketchObject* object)
{
    const DragPlanEntry* mine = EntryOf(object);
    const uint32_t key = GroupKey(object);
    if (plan->groupsUnindexed) {
        for (int32_t g = 1; g <= plan->groupCount; ++g)
            if (SameGroup(plan, g, object, mine))
                return g;
    } else {
        // Newest first: the last match is the first group that matches.
        int32_t found = 0;
        for (int32_t g = KeyIndexGet(&plan->groupKeys, key, 0); g > 0; g = *GroupBefore(plan, g))
            if (SameGroup(plan, g, object, mine))
                found = g;
        if (found)
            return found;
    }
    if (plan->groupCount >= INT16_MAX)
        return -1;
    auto** slot = static_cast<SketchObject**>(ChunkArrayAt(plan->groups, plan->groupCount));
    if (!slot)
        return -1;
    *slot = object;
    IndexGroup(plan, ++plan->groupCount, key);
    return plan->groupCount;
}

bool Assign(Plan* plan, SketchObject* object, const SketchObject* from, int32_t reason, int32_t group)
{
    DragPlanEntry* entry = EntryOf(object);
    if (!entry) {
        entry = NewEntry(plan, object);
        if (!entry)
            return false;
        if (reason == 5) {
            if (DragRoleAt(object, 0, plan->transform) == kRoleSelf)
                entry->flags |= kDragSelfPlaced;
            else
                reason = 1;
        }
    }
    const auto setGroup = [&] {
        if (group >= 0)
            entry->group = static_cast<int16_t>(group);
    };
    if (entry->reason == 5) {
        entry->reason = static_cast<uint8_t>(reason);
        setGroup();
        return true;
    }
    if (entry->reason == reason && entry->group == group)
        return true;
    if (reason == 1 && (entry->flags & kDragRoot))
        return true;
    if (entry->reason == 0) {
        Enqueue(plan, entry);
        entry->reason = static_cast<uint8_t>(reason);
        setGroup();
        return true;
    }
    if (reason == 3 && (entry->flags & kDragGroupMember) && from && EntryOf(from) &&
        EntryOf(from)->group == entry->group) {
        if (EntryOf(from)->flags & kDragGroupMember)
            return true;
        if (!(entry->flags & kDragRoot))
            reason = 2;
    }
    const uint16_t bits = kRoleFlag[entry->reason] | kRoleFlag[static_cast<size_t>(reason)];
    if (bits == 3 && (group == -1 || group == entry->group)) {
        reason = 2;
    } else if ((bits & 0x1) && (bits & (0x2 | 0x8))) {
        reason = 4;
        group = 0;
    }
    if (reason < entry->reason)
        return true;
    entry->reason = static_cast<uint8_t>(reason);
    setGroup();
    return true;
}

Survey SurveyParents(const Plan& plan, const SketchObject* object)
{
    Survey survey = {.state = {}, .conflict = false};
    const DragPlanEntry* mine = EntryOf(object);
    uint16_t count = ParentCount(object);
    if (object->row == kRowLocus && count > 0)
        --count;
    std::array<bool, kSurveyRoles> stays = {};
    std::array<bool, kSurveyRoles> moves = {};
    for (uint16_t i = 0; i < count; ++i) {
        const DragPlanEntry* theirs = nullptr;
        const SketchObject* parent = ParentWithEntry(object, i, &theirs);
        const int32_t role = parent ? DragRoleAt(object, i, plan.transform) : kRoleNever;
        if (role >= kSurveyRoles)
            continue;
        if (Stays(theirs)) {
            stays[static_cast<size_t>(role)] = true;
            continue;
        }
        moves[static_cast<size_t>(role)] = true;
        if ((role == kRolePreImage && theirs->leader != object) || (role <= kRoleXformRef && theirs->group != mine->group))
            survey.conflict = true;
    }
    for (size_t r = 0; r < kSurveyRoles; ++r)
        survey.state[r] = moves[r] ? (stays[r] ? kSurveyMixed : kSurveyMove) : (stays[r] ? kSurveyStay : kSurveyNone);
    return survey;
}

// Pushes the parents whose roles are in the mask, last to first.
bool PushParents(Plan* plan, SketchObject* object, uint32_t roleMask, int32_t reason, int32_t group, bool force)
{
    for (uint16_t i = ParentCount(object); i-- > 0;) {
        SketchObject* parent = ObjParent(object, i);
        const int32_t role = parent ? DragRoleAt(object, i, plan->transform) : kRoleNever;
        if (role >= 8 || !(roleMask & RoleBit(role)))
            continue;
        const bool hasEntry = EntryOf(parent) != nullptr;
        if (role == kRoleSelf) {
            const bool taken = hasEntry ? !IsFreeCalculation(parent)
                                        : force && !IsCalculation(parent) && !IsCalculation(object);
            if (!taken)
                continue;
        }
        if (role == kRoleValue && !force && !hasEntry)
            continue;
        if (reason == 2) {
            DragPlanEntry* entry = EnsureEntry(plan, parent);
            if (!entry)
                return false;
            entry->leader = object;
        }
        if (!Assign(plan, parent, nullptr, reason, group))
            return false;
    }
    return true;
}

bool Release(Plan* plan, DragPlanEntry* entry, const Survey& s)
{
    SketchObject* object = entry->object;
    if (entry->leader && !Assign(plan, entry->leader, nullptr, 4, 0))
        return false;
    entry->group = 0;
    entry->leader = nullptr;
    entry->flags = static_cast<uint16_t>(kDragReleased | (entry->flags & kDragSelfPlaced));
    uint32_t roles = RoleBit(kRoleRigid) | RoleBit(kRoleSelf);
    if (!PushParents(plan, object, roles, 1, 0, false))
        return false;
    roles = 0;
    if (s.state[2] > kSurveyStay)
        roles |= RoleBit(1) | RoleBit(2) | RoleBit(3);
    if (s.state[3] > kSurveyStay || (s.state[1] > kSurveyStay && s.conflict))
        roles |= RoleBit(1) | RoleBit(3);
    if (s.state[4] > kSurveyStay)
        roles |= RoleBit(1) | RoleBit(3) | RoleBit(4);
    if (roles && !PushParents(plan, object, roles, 1, 0, false))
        return false;
    const bool referencesStay = s.state[2] == kSurveyStay || s.state[2] == kSurveyMixed ||
                                s.state[4] == kSurveyStay || s.state[4] == kSurveyMixed || s.state[3] == kSurveyStay;
    if (!referencesStay)
        entry->flags |= kDragDirect;
    return true;
}

void RecordPreImageGroup(DragPlanEntry* entry, int32_t group)
{
    entry->preImageGroup = static_cast<int16_t>(group);
    entry->state |= kStatePreImageGroup;
}

// The object has its role-1 parents all moving under its own lead.
bool LeadsPreImages(const SketchObject* object, const Plan& plan)
{
    for (uint16_t i = 0; i < ParentCount(object); ++i) {
        const SketchObject* parent = ObjParent(object, i);
        if (parent && DragRoleAt(object, i, plan.transform) == kRolePreImage &&
            (!EntryOf(parent) || EntryOf(parent)->leader != object))
            return false;
    }
    return true;
}

bool MustMove(Plan* plan, DragPlanEntry* entry, const Survey& s)
{
    SketchObject* object = entry->object;
    if (entry->flags & kDragSelfPlaced) {
        if (!PushParents(plan, object, RoleBit(kRoleSelf), 1, 0, false))
            return false;
        return Release(plan, entry, s);
    }
    if (s.state[2] > kSurveyStay || s.state[3] > kSurveyStay || s.state[4] > kSurveyStay)
        return Release(plan, entry, s);
    const bool preImagesFollow = s.state[1] < kSurveyMixed || (s.state[1] == kSurveyMove && LeadsPreImages(object, *plan));
    if (s.state[0] == kSurveyNone && preImagesFollow) {
        if (entry->leader && !Assign(plan, entry->leader, nullptr, 4, 0))
            return false;
        const bool noReferences = s.state[2] == kSurveyNone && s.state[3] == kSurveyNone && s.state[4] == kSurveyNone;
        entry->flags = noReferences ? 0x3a : 0x1a;
        entry->group = 0;
        if (s.state[1] == kSurveyNone) {
            entry->flags |= kDragDriver;
            return true;
        }
        const int32_t group = FindGroup(plan, object);
        RecordPreImageGroup(entry, group);
        return group > 0 && PushParents(plan, object, RoleBit(kRolePreImage), 2, group, false);
    }
    if (s.state[0] != kSurveyNone) {
        if (!PushParents(plan, object, RoleBit(kRoleRigid), 1, 0, false))
            return false;
        return Release(plan, entry, s);
    }
    return true;
}

bool GroupMember(Plan* plan, DragPlanEntry* entry, const Survey& s)
{
    SketchObject* object = entry->object;
    const bool below2 = s.state[2] < kSurveyMixed && s.state[3] < kSurveyMixed && s.state[4] < kSurveyMixed;
    if (!s.conflict && s.state[0] == kSurveyNone && s.state[1] == kSurveyNone && below2) {
        entry->flags |= kDragGroupMember;
        if (!(entry->flags & kDragSelfPlaced))
            entry->flags |= kDragDriver;
        return true;
    }
    if (s.state[3] > kSurveyStay || (s.state[2] > kSurveyStay && s.state[1] != kSurveyNone) || s.conflict)
        return Release(plan, entry, s);
    const int32_t group = entry->group;
    entry->flags = static_cast<uint16_t>((group == 0 ? 0x12 : 0x02) | (entry->flags & kDragSelfPlaced));
    if (!PushParents(plan, object, RoleBit(kRoleRigid), 2, group, false))
        return false;
    if (s.state[1] == kSurveyStay) {
        const int32_t own = FindGroup(plan, object);
        RecordPreImageGroup(entry, own);
        if (own <= 0 || !PushParents(plan, object, RoleBit(kRolePreImage), 2, own, false))
            return false;
    }
    uint32_t references = 0;
    if (s.state[2] > kSurveyStay)
        references |= RoleBit(kRoleReference);
    if (s.state[3] > kSurveyStay)
        references |= RoleBit(kRoleXformRef);
    if (references && !PushParents(plan, object, references, 2, group, false))
        return false;
    if (group == 0 && !references && (s.state[4] == kSurveyNone || s.state[4] == kSurveyMove))
        entry->flags |= kDragDirect;
    return s.state[4] <= kSurveyStay || PushParents(plan, object, RoleBit(kRoleValue), 2, group, false);
}

bool RigidParentsInGroup(const DragPlanEntry* entry, const Plan& plan)
{
    const SketchObject* object = entry->object;
    for (uint16_t i = 0; i < ParentCount(object); ++i) {
        const SketchObject* parent = ObjParent(object, i);
        if (!parent || DragRoleAt(object, i, plan.transform) != kRoleRigid)
            continue;
        const DragPlanEntry* theirs = EntryOf(parent);
        if (!theirs || theirs->group != entry->group)
            return false;
    }
    return true;
}

// A pre-image has left the group the object put it in.
bool PreImageGroupDiffers(const DragPlanEntry* entry, const Plan& plan)
{
    if (!(entry->state & kStatePreImageGroup))
        return false;
    const SketchObject* object = entry->object;
    for (uint16_t i = 0; i < ParentCount(object); ++i) {
        const SketchObject* parent = ObjParent(object, i);
        if (parent && DragRoleAt(object, i, plan.transform) == kRolePreImage && EntryOf(parent) &&
            EntryOf(parent)->group != entry->preImageGroup)
            return true;
    }
    return false;
}

bool ChildOfMoving(Plan* plan, DragPlanEntry* entry, const Survey& s)
{
    const bool referencesMove = s.state[2] > kSurveyStay || s.state[3] > kSurveyStay || s.state[4] > kSurveyStay;
    if ((entry->flags & kDragGroupMember) &&
        (!RigidParentsInGroup(entry, *plan) || referencesMove || PreImageGroupDiffers(entry, *plan)) &&
        !Release(plan, entry, s))
        return false;
    const bool hadMoved = entry->flags & kDragMoves;
    entry->flags |= kDragMoves;
    if ((entry->flags & kDragSelfPlaced) && !hadMoved)
        entry->state &= static_cast<uint8_t>(~kStateChildrenVisited);
    return true;
}

bool VisitChildren(Plan* plan, DragPlanEntry* entry)
{
    SketchObject* object = entry->object;
    uint16_t count = 0;
    ListCount(object->children, &count);
    for (uint16_t i = count; i-- > 0;) {
        SketchObject* child = ObjFromHandle(ListGet(object->children, i));
        if (!child || !ObjIsListed(child))
            continue;
        const int32_t role = DragRoleOfParent(child, object, plan->transform);
        if (role == kRoleNever)
            continue;
        if (!Assign(plan, child, object, 3, role == kRoleRigid ? entry->group : -1))
            return false;
    }
    entry->state |= kStateChildrenVisited;
    return true;
}

bool Process(Plan* plan, DragPlanEntry* entry, int32_t reason)
{
    if (!(entry->state & kStateInResult)) {
        AppendResult(plan, entry);
        if (reason != 5)
            entry->flags |= kDragMoves;
    }
    const Survey survey = SurveyParents(*plan, entry->object);
    bool ok = true;
    switch (reason) {
    case 0:
        return true;
    case 1:
        ok = MustMove(plan, entry, survey);
        break;
    case 2:
        ok = GroupMember(plan, entry, survey);
        break;
    case 3:
        ok = ChildOfMoving(plan, entry, survey);
        break;
    case 4:
        ok = Release(plan, entry, survey);
        break;
    default:
        break;
    }
    if (!ok)
        return false;
    if (entry->flags == kDragSelfPlaced || (entry->state & kStateChildrenVisited) || IsFreeCalculation(entry->object))
        return true;
    return VisitChildren(plan, entry);
}

bool RunQueue(Plan* plan)
{
    while (DragPlanEntry* entry = Dequeue(plan)) {
        const int32_t reason = entry->reason;
        entry->reason = 0;
        if (!Process(plan, entry, reason))
            return false;
    }
    return true;
}

// The parent an entry still waits for before it is emitted, null for one it
// does not.
const DragPlanEntry* AwaitedParent(const DragPlanEntry* entry, uint32_t parent)
{
    const DragPlanEntry* theirs = parent != entry->handle ? EntryOfHandle(parent) : nullptr;
    return theirs && (theirs->state & kStateInResult) && !(theirs->flags & kDragSelfPlaced) &&
                   !(theirs->state & kStateEmitted)
               ? theirs
               : nullptr;
}

bool ParentsEmitted(const DragPlanEntry* entry)
{
    uint16_t count = 0;
    const uint32_t* parents = ListEntriesAndCount(entry->parents, &count);
    for (uint16_t i = 0; i < count; ++i)
        if (AwaitedParent(entry, parents[i]))
            return false;
    return true;
}

void Emit(DragPlanEntry* entry, DragEntry* order, int32_t* emitted, int32_t* moves)
{
    entry->state |= kStateEmitted;
    order[(*emitted)++] = {.object = entry->object, .mark = entry->flags};
    *moves += (entry->flags & 0x4e) != 0;
}

// What ordering by events needs: the entries left by their place among them
// in the result list, how many parents each still waits for, and the entries
// waiting for each (ends[i] to ends[i + 1] in waiters); the entries that wait
// for none, in two heaps of places: those the scan reaches in its present
// pass and those it finds in the next; and those that wait for none at first.
struct OrderEvents {
    DragPlanEntry** entries;
    int32_t* waiting;
    int32_t* ends;
    int32_t* waiters;
    int32_t* thisPass;
    int32_t* nextPass;
    int32_t* start;
};

void FreeEvents(OrderEvents* e)
{
    for (void* block : {static_cast<void*>(e->entries), static_cast<void*>(e->waiting), static_cast<void*>(e->ends),
                        static_cast<void*>(e->waiters), static_cast<void*>(e->thisPass),
                        static_cast<void*>(e->nextPass), static_cast<void*>(e->start)})
        MemFree(block);
}

template <typename T>
T* NewArray(size_t count)
{
    return static_cast<T*>(MemAlloc(count * sizeof(T) + 1, 0));
}

// Builds the waiting counts and the waiters of the entries left; false when
// memory runs out.
bool WaitFor(OrderEvents* e, int32_t count)
{
    // The places by handle, read only for entries left in the result.
    auto* place = NewArray<int32_t>(static_cast<size_t>(gEntryMarkWords) * 64);
    if (!place)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        place[e->entries[i]->handle] = i;
        e->ends[i] = 0;
    }
    size_t edges = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t parentCount = 0;
        const uint32_t* parents = ListEntriesAndCount(e->entries[i]->parents, &parentCount);
        e->waiting[i] = 0;
        for (uint16_t k = 0; k < parentCount; ++k) {
            if (const DragPlanEntry* theirs = AwaitedParent(e->entries[i], parents[k])) {
                ++e->waiting[i];
                ++e->ends[place[theirs->handle]];
                ++edges;
            }
        }
    }
    e->waiters = NewArray<int32_t>(edges);
    if (!e->waiters) {
        MemFree(place);
        return false;
    }
    // Each parent's count becomes the end of its waiters, then their start as
    // they are filled in backwards.
    for (int32_t i = 1; i < count; ++i)
        e->ends[i] += e->ends[i - 1];
    e->ends[count] = static_cast<int32_t>(edges);
    for (int32_t i = count; i-- > 0;) {
        uint16_t parentCount = 0;
        const uint32_t* parents = ListEntriesAndCount(e->entries[i]->parents, &parentCount);
        for (uint16_t k = parentCount; k-- > 0;) {
            if (const DragPlanEntry* theirs = AwaitedParent(e->entries[i], parents[k]))
                e->waiters[--e->ends[place[theirs->handle]]] = i;
        }
    }
    MemFree(place);
    return true;
}

// From the start of a pass, emits what the passes of OrderByScan emit, in
// their order, finding each next entry from its parents' emissions instead
// of passing along the list again; false, with nothing emitted, when memory
// runs out.
bool OrderByEvents(Plan* plan, DragEntry* order, int32_t* emitted, int32_t* moves)
{
    const int32_t count = plan->resultCount - *emitted;
    const auto size = static_cast<size_t>(count);
    OrderEvents e = {.entries = NewArray<DragPlanEntry*>(size), .waiting = NewArray<int32_t>(size),
                     .ends = NewArray<int32_t>(size + 1), .waiters = nullptr, .thisPass = NewArray<int32_t>(size),
                     .nextPass = NewArray<int32_t>(size), .start = NewArray<int32_t>(size)};
    bool ok = e.entries && e.waiting && e.ends && e.thisPass && e.nextPass && e.start;
    int32_t left = 0;
    for (DragPlanEntry* entry = plan->resultHead; ok && entry; entry = entry->resultNext)
        if (!(entry->state & kStateEmitted))
            e.entries[left++] = entry;
    if (!ok || !WaitFor(&e, count)) {
        FreeEvents(&e);
        return false;
    }
    const auto later = [](int32_t a, int32_t b) { return a > b; };
    // Those waiting for none from the start, in place order beside the heap
    // of the first pass.
    int32_t startCount = 0;
    int32_t started = 0;
    for (int32_t i = 0; i < count; ++i)
        if (e.waiting[i] == 0)
            e.start[startCount++] = i;
    int32_t thisCount = 0;
    int32_t nextCount = 0;
    for (;;) {
        if (thisCount == 0 && started == startCount) {
            std::swap(e.thisPass, e.nextPass);
            std::swap(thisCount, nextCount);
            if (thisCount == 0)
                break;  // everything emitted, or a cycle
        }
        int32_t at = 0;
        if (started < startCount && (thisCount == 0 || e.start[started] < e.thisPass[0])) {
            at = e.start[started++];
        } else {
            std::pop_heap(e.thisPass, e.thisPass + thisCount, later);
            at = e.thisPass[--thisCount];
        }
        Emit(e.entries[at], order, emitted, moves);
        for (int32_t w = e.ends[at]; w < e.ends[at + 1]; ++w) {
            const int32_t child = e.waiters[w];
            if (--e.waiting[child] != 0)
                continue;
            if (child > at) {
                e.thisPass[thisCount++] = child;
                std::push_heap(e.thisPass, e.thisPass + thisCount, later);
            } else {
                e.nextPass[nextCount++] = child;
                std::push_heap(e.nextPass, e.nextPass + nextCount, later);
            }
        }
    }
    FreeEvents(&e);
    return true;
}

// One pass along the result list, emitting each entry whose parents are all
// emitted; the number emitted.
int32_t Pass(Plan* plan, DragEntry* order, int32_t* emitted, int32_t* moves)
{
    const int32_t before = *emitted;
    for (DragPlanEntry* at = plan->resultHead; at; at = at->resultNext)
        if (!(at->state & kStateEmitted) && ParentsEmitted(at))
            Emit(at, order, emitted, moves);
    return *emitted - before;
}

// Passes along the result list again and again, emitting each entry whose
// parents are all emitted, until a whole round emits none.
void OrderByScan(Plan* plan, DragEntry* order, int32_t* emitted, int32_t* moves)
{
    DragPlanEntry* at = plan->resultHead;
    int32_t skipped = 0;
    while (*emitted < plan->resultCount) {
        if (!at)
            at = plan->resultHead;
        DragPlanEntry* next = at->resultNext;
        if (!(at->state & kStateEmitted) && ParentsEmitted(at)) {
            Emit(at, order, emitted, moves);
            skipped = 0;
        } else if (++skipped > plan->resultCount) {
            break;  // a cycle, which a sketch never holds: emit the rest as they come
        }
        at = next;
    }
}

// Emits the result list parents first; the number of moves goes to *moves.
// Mostly a pass or two along the list do: passes go on while each emits a
// good part of what is left, so that they cost a few times the list at most,
// and what they leave is ordered by events.
DragEntry* Order(Plan* plan, int32_t* moves)
{
    auto* order = static_cast<DragEntry*>(MemAlloc((static_cast<size_t>(plan->resultCount) + 1) * sizeof(DragEntry), 0));
    if (!order)
        return nullptr;
    *moves = 0;
    int32_t emitted = 0;
    for (int32_t left = plan->resultCount; left > 0; left = plan->resultCount - emitted) {
        if (Pass(plan, order, &emitted, moves) * 4 >= left)
            continue;
        if (emitted < plan->resultCount && !OrderByEvents(plan, order, &emitted, moves))
            OrderByScan(plan, order, &emitted, moves);
        break;
    }
    for (DragPlanEntry* e = plan->resultHead; e && emitted < plan->resultCount; e = e->resultNext)
        if (!(e->state & kStateEmitted))
            Emit(e, order, &emitted, moves);
    order[emitted] = {.object = nullptr, .mark = 0};
    return order;
}

bool HasParent(const SketchObject* child, const SketchObject* parent)
{
    for (uint16_t i = 0; i < ParentCount(child); ++i)
        if (ObjParent(child, i) == parent)
            return true;
    return false;
}

constexpr uint16_t kMoveFlags = kDragGroupMember | kDragDriver | kDragRoot;

// Drops moves that no later move takes its transform from and that change
// nothing themselves, renumbering the sources; -1 when memory runs out.
int32_t Prune(DragMove* moves, int32_t count)
{
    // Later moves first: dropping one may leave its source unused.
    bool dropped = false;
    for (int32_t i = count; i-- > 0;) {
        if (moves[i].useCount == 0 && !(moves[i].flags & kDragDriver)) {
            if (moves[i].source >= 0)
                --moves[moves[i].source].useCount;
            moves[i].object = nullptr;
            dropped = true;
        }
    }
    if (!dropped)
        return count;
    // Sources lie before their moves: each has its new place when it is named.
    auto* place = static_cast<int32_t*>(MemAlloc(static_cast<size_t>(count) * sizeof(int32_t) + 1, 0));
    if (!place)
        return -1;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!moves[i].object)
            continue;
        const int32_t source = moves[i].source;
        place[i] = kept;
        if (kept != i)
            moves[kept] = moves[i];
        moves[kept].source = static_cast<int16_t>(source >= 0 ? place[source] : source);
        ++kept;
    }
    MemFree(place);
    return kept;
}

// Finds the source of a move: the latest move made so far whose object is a
// child of the move's. Mostly the one just made; else the moves made are
// indexed by object from then on, and the move's children looked up in the
// index, or the moves passed backwards when the index cannot grow.
struct SourceFinder {
    KeyIndex made;  // each object's move plus one
    int32_t indexed = 0;  // the moves in the index
    bool failed = false;

    ~SourceFinder() { KeyIndexFree(&made); }

    bool Index(const DragMove* moves, int32_t count)
    {
        for (; !failed && indexed < count; ++indexed)
            failed = !KeyIndexPut(&made, moves[indexed].object->handle, indexed + 1);
        return !failed;
    }

    int32_t Find(const DragMove* moves, int32_t count, const SketchObject* object)
    {
        int32_t source = count - 1;
        if (source < 0 || HasParent(moves[source].object, object))
            return source;
        if (!Index(moves, count)) {
            while (source >= 0 && !HasParent(moves[source].object, object))
                --source;
            return source;
        }
        source = -1;
        uint16_t children = 0;
        const uint32_t* handles = ListEntriesAndCount(object->children, &children);
        for (uint16_t i = 0; i < children; ++i) {
            const int32_t at = KeyIndexGet(&made, handles[i], 0) - 1;
            if (at > source && HasParent(moves[at].object, object))
                source = at;
        }
        return source;
    }
};

DragMove* BuildMoves(DragEntry* order, int32_t count)
{
    SourceFinder sources;
    // Each move is written whole as it is made, the end mark after them.
    auto* moves = static_cast<DragMove*>(MemAlloc((static_cast<size_t>(count) + 1) * sizeof(DragMove), 0));
    if (!moves)
        return nullptr;
    int32_t last = -1;
    int32_t seen = 0;
    for (int32_t i = 0; order[i].object && seen < count; ++i) {
        if (order[i].mark & kDragSelfPlaced)
            order[i].mark = 0x4c;
        if (order[i].mark & kMoveFlags) {
            ++seen;
            last = i;
        }
    }
    int32_t made = 0;
    bool allDrivers = true;
    for (int32_t i = last; i >= 0; --i) {
        if (!(order[i].mark & kMoveFlags))
            continue;
        DragMove& move = moves[made];
        move = {.object = order[i].object, .source = -1, .useCount = 0, .flags = order[i].mark, .differentGroup = 0,
                .xform = {}};
        allDrivers = allDrivers && (move.flags & kDragDriver);
        if (!(move.flags & kDragRoot)) {
            const int32_t source = sources.Find(moves, made, move.object);
            if (source < 0 || source > INT16_MAX) {
                MemFree(moves);
                return nullptr;
            }
            move.source = static_cast<int16_t>(source);
            ++moves[source].useCount;
            move.differentGroup = EntryOf(moves[source].object)->group != EntryOf(move.object)->group;
        }
        ++made;
    }
    // Drivers are never dropped.
    if (!allDrivers)
        made = Prune(moves, made);
    if (made < 0) {
        MemFree(moves);
        return nullptr;
    }
    moves[made] = {};
    return moves;
}

void FreePlan(Plan* plan)
{
    for (DragPlanEntry* e = plan->queueHead; e; e = e->queueNext)
        if (!(e->state & kStateInResult))
            AppendResult(plan, e);
    ChunkArrayFree(plan->entries);
    ChunkArrayFree(plan->groups);
    ChunkArrayFree(plan->groupBefore);
    KeyIndexFree(&plan->groupKeys);
    MemFree(gEntryMarks);
    MemFree(gEntries);
    gEntryMarks = nullptr;
    gEntries = nullptr;
    gEntryMarkWords = 0;
}

}  // namespace

bool DragPlan(SketchObject* chain, int32_t transform, DragMove** moves, DragEntry** order)
{
    *moves = nullptr;
    *order = nullptr;
    Plan plan = {.entries = ChunkArrayNew(sizeof(DragPlanEntry), kEntriesPerBlock, kEntriesPerBlock, 0),
                 .entryCount = 0,
                 .groups = ChunkArrayNew(sizeof(SketchObject*), kEntriesPerBlock, kEntriesPerBlock, 0),
                 .groupCount = 0,
                 .groupKeys = {},
                 .groupBefore = ChunkArrayNew(sizeof(int32_t), kEntriesPerBlock, kEntriesPerBlock, 0),
                 .groupsUnindexed = false,
                 .queueHead = nullptr,
                 .queueTail = nullptr,
                 .resultHead = nullptr,
                 .resultTail = nullptr,
                 .resultCount = 0,
                 .transform = transform};
    plan.groupsUnindexed = !plan.groupBefore;
    gEntryMarkWords = gObjHandleCapacity / 64 + 1;
    gEntryMarks = static_cast<uint64_t*>(MemAlloc(gEntryMarkWords * sizeof(uint64_t), kMemZero));
    // Read only under a set mark: left as it comes, so that a small plan
    // touches few of its pages.
    gEntries = static_cast<DragPlanEntry**>(MemAlloc(gEntryMarkWords * 64 * sizeof(DragPlanEntry*), 0));
    if (!gEntryMarks || !gEntries)
        gEntryMarkWords = 0;
    bool ok = plan.entries && plan.groups && gEntryMarks && gEntries;
    for (SketchObject* o = chain; ok && o; o = o->chain)
        ok = Assign(&plan, o, nullptr, 5, 0);
    ok = ok && RunQueue(&plan);
    int32_t count = 0;
    if (ok)
        *order = Order(&plan, &count);
    if (*order)
        *moves = BuildMoves(*order, count);
    if (!*moves) {
        MemFree(*order);
        *order = nullptr;
    }
    FreePlan(&plan);
    return *moves != nullptr;
}
