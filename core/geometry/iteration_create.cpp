// Making and deleting iteration rules: the dependents of the pre-images, the
// rule's parent list, its iterated objects and value table, and the undo step.
// Nothing is left behind when a step fails.
#include <cstring>

#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/iteration.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/object_walk.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/tables.h"

// Builds an iteration rule from pre-images, images and a depth, gives it its children, and takes
// everything down again on failure. IterCreate checks the counts, has IterRuleParents gather the
// dependents into a parent list, creates the rule on that list, and lets IterCreateImages read the
// list back to make the children. The steps share two scratch fields on the sketch objects, stamp
// and chain: a new visitCounter value outdates older stamps, and one use of chain must be finished
// before the next begins.
static constexpr int32_t kUndoNameIterationRule = 150;
static constexpr uint8_t kObjFlagPreview = 0x4;

// Handles that no longer resolve are skipped, so a missing parent counts as not stamped.
static bool ParentStamped(const SketchObject* o, uint32_t first, uint32_t second)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(o->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* p = ObjFromHandle(entries[i]);
        if (p && (p->stamp == first || p->stamp == second))
            return true;
    }
    return false;
}

// Finds direct and indirect dependents in one pass down the sketch's object list, which relies on
// parents standing before their children there. With pre-image A, midpoint M on A and segment S on
// M, M is caught through A's stamp and gets the second stamp, and S is then caught through M. A
// null result has two meanings: with culprit set, that pre-image depends on another one; with
// culprit null, nothing depends on the pre-images.
SketchObject* IterDependents(std::span<SketchObject* const> preImages, SketchObject** culprit)
{
    *culprit = nullptr;
    const uint32_t pre = ++gCurrentSketch->visitCounter;
    const uint32_t below = ++gCurrentSketch->visitCounter;
    for (SketchObject* o : preImages)
        o->stamp = pre;
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (!ParentStamped(o, pre, below))
            continue;
        // Tested before the restamp below, which would erase the mark that tells a pre-image from
        // an ordinary dependent.
        if (o->stamp == pre) {
            *culprit = o;
            return nullptr;
        }
        o->stamp = below;
        // The field may still hold a link from an earlier use, and the new tail has to end the
        // chain.
        o->chain = nullptr;
        (tail ? tail->chain : head) = o;
        tail = o;
    }
    return head;
}

static bool HasShapeRow(const SketchObject* o)
{
    const int32_t shape = kClassTable[o->objClass].shape;
    return shape >= 0 && shape < kShapeRowCount;
}

static bool IsPreImage(const IterCreateArgs& args, const SketchObject* o)
{
    for (int32_t k = 0; k < args.preImageCount; ++k)
        if (args.objects[static_cast<size_t>(k)] == o)
            return true;
    return false;
}

// What the rule will iterate or show of an intermediate.
static bool WillIterate(const IterCreateArgs& args, const SketchObject* o)
{
    if (o->visibility != kVisShown || IsPreImage(args, o))
        return false;
    // An object with a shape row is decided here for good: a point left out by nonPointOnly is not
    // offered to the table instead.
    if (HasShapeRow(o))
        return !(args.nonPointOnly && o->objClass == kClassPoint);
    return args.tabulate && TableCanTabulate(o);
}

// Stamps the images and the iterated objects among the dependents, and every
// ancestor of them; false when a walk ran out of memory.
static bool StampNeeded(const IterCreateArgs& args, SketchObject* dependents, uint32_t* stamp)
{
    *stamp = ++gCurrentSketch->visitCounter;
    // With 2 pre-images and 3 maps, args.objects holds 8 entries: 0 and 1 are the pre-images, 2 to
    // 7 the 6 images walked here.
    const size_t imageCount = static_cast<size_t>(args.preImageCount) * static_cast<size_t>(args.mapCount);
    bool ok = true;
    for (size_t i = 0; ok && i < imageCount; ++i)
        ok = ObjWalkAncestors(true, args.objects[static_cast<size_t>(args.preImageCount) + i], ObjVisitOnce, *stamp);
    // The new stamps overwrite those of IterDependents, which are no longer needed because the
    // dependents are held by their chain.
    for (SketchObject* o = dependents; ok && o; o = o->chain)
        if (WillIterate(args, o))
            ok = ObjWalkAncestors(true, o, ObjVisitOnce, *stamp);
    return ok;
}

// [depth parameter], pre-images, images, then the dependents that iteration
// does not exclude (all of them for a preview, else only those needed).
static ListHandle IterRuleParents(const IterCreateArgs& args, bool* memory)
{
    *memory = false;
    SketchObject* culprit = nullptr;
    SketchObject* dependents = IterDependents(args.objects.first(static_cast<size_t>(args.preImageCount)), &culprit);
    // Covers both a pre-image that depends on another and the case without dependents; memory
    // stays false to set them apart from a failed allocation.
    if (!dependents)
        return 0;
    uint32_t needed = 0;
    if (!args.preview && !StampNeeded(args, dependents, &needed)) {
        *memory = true;
        return 0;
    }
    ListHandle list = 0;
    bool ok = !args.depthParameter || ListAppend(&list, args.depthParameter->handle);
    for (SketchObject* o : args.objects)
        ok = ok && ListAppend(&list, o->handle);
    uint16_t fixed = 0;
    ListEntriesAndCount(list, &fixed);
    // The chain keeps sketch order, so the parent list does too.
    for (SketchObject* o = dependents; ok && o; o = o->chain) {
        const bool excluded = kConstructionTable[o->row].flags & kRowIterationExcluded;
        if (!excluded && (args.preview || o->stamp == needed))
            ok = ListAppend(&list, o->handle);
    }
    uint16_t count = 0;
    ListEntriesAndCount(list, &count);
    // A list with nothing behind its fixed front part is refused, since the rule would have
    // nothing to iterate.
    if (ok && count > fixed)
        return list;
    ListFree(&list);
    *memory = !ok;
    return 0;
}

// The parent list is given away to CreateObject: callers do not free it afterwards, whether or not
// a child comes back.
static SketchObject* MakeChild(int32_t row, ListHandle parents, bool preview)
{
    uint16_t status = 0;
    SketchObject* child = CreateObject(row, nullptr, parents, 0, true, false, &status);
    if (child && preview)
        child->objFlags |= kObjFlagPreview;
    return child;
}

// Works through the dependents at the rear of the rule's parent list. One with a shape row gets an
// iterated image with the parents {dependent, rule}; values that can be tabulated are gathered for
// a single table. The flags in made also report points and values that args leaves out. False
// means a failed step or no child at all, and children made until then stay for the caller to
// delete with the rule.
static bool IterCreateImages(SketchObject* rule, const IterCreateArgs& args, IterMade* made)
{
    const IterRuleClassData* r = IterRuleData(rule);
    // Skips the front part in the order IterRuleParents wrote it. With a depth parameter, 2
    // pre-images and 1 map, the first dependent is at 1 + 2 * (1 + 1) = 5.
    const uint16_t first = static_cast<uint16_t>((args.depthParameter ? 1 : 0) + r->preImageCount * (1 + r->mapCount));
    uint16_t count = 0;
    ListEntriesAndCount(rule->parents, &count);
    ListHandle values = 0;
    bool ok = ListAppend(&values, rule->handle);
    bool created = false;
    for (uint16_t i = first; ok && i < count; ++i) {
        SketchObject* o = ObjParent(rule, i);
        // A hidden dependent can be in the list because something needed is built on it, but it
        // gets no image of its own.
        if (!o || o->visibility != kVisShown)
            continue;
        if (HasShapeRow(o) && !IsPreImage(args, o)) {
            (o->objClass == kClassPoint ? made->points : made->others) = true;
            if (args.nonPointOnly && o->objClass == kClassPoint)
                continue;
            ListHandle parents = 0;
            ok = ListAppend(&parents, o->handle) && ListAppend(&parents, rule->handle);
            SketchObject* images = ok ? MakeChild(kRowIteratedImage, parents, args.preview) : nullptr;
            if (!ok)
                ListFree(&parents);
            ok = images != nullptr;
            created = created || ok;
        } else if (TableCanTabulate(o)) {
            ok = ListAppend(&values, o->handle);
        }
    }
    uint16_t valueCount = 0;
    ListEntriesAndCount(values, &valueCount);
    // The rule's own handle is the first entry, so a count of 1 means that no value was found.
    if (ok && valueCount > 1) {
        made->table = true;
        if (args.tabulate) {
            ok = MakeChild(kRowIterationTable, values, args.preview) != nullptr;
            // The list now belongs to the table, so the ListFree below must find an empty handle.
            values = 0;
            created = created || ok;
        }
    }
    ListFree(&values);
    if (!ok || !created)
        return false;
    // A local copy is passed, so the call gets no pointer into the rule's own data.
    int32_t depth = r->depth;
    IterSetDepth(rule, &depth);
    return true;
}

// Links the rule and its children through their chain fields, rule first.
static SketchObject* RuleChain(SketchObject* rule)
{
    SketchObject* tail = rule;
    rule->chain = nullptr;
    uint16_t count = 0;
    ListEntriesAndCount(rule->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
        if (!child)
            continue;
        child->chain = nullptr;
        tail->chain = child;
        tail = child;
    }
    return rule;
}

SketchObject* IterCreate(const IterCreateArgs& args, IterMade* made)
{
    *made = {};
    const size_t expected = static_cast<size_t>(args.preImageCount) * (1 + static_cast<size_t>(args.mapCount));
    // The upper limits are there because both counts are narrowed to 16 bits below.
    if (args.preImageCount <= 0 || args.mapCount <= 0 || args.preImageCount > 0xFFFF || args.mapCount > 0xFFFF ||
        args.objects.size() != expected)
        return nullptr;
    bool memory = false;
    ListHandle parents = IterRuleParents(args, &memory);
    if (!parents)
        return nullptr;
    IterRuleInit init{.preImageCount = static_cast<uint16_t>(args.preImageCount),
                      .mapCount = static_cast<uint16_t>(args.mapCount),
                      .depth = args.depthParameter ? IterDepthFromValue(args.depthParameter, args.mapCount)
                                                   : args.depth,
                      .finalOnly = args.finalOnly, .random = args.random, .seed = IterDrawSeed()};
    uint16_t status = 0;
    const int32_t row = args.depthParameter ? kRowIterationRuleWithDepth : kRowIterRule;
    SketchObject* rule = CreateObject(row, &init, parents, 0, true, false, &status);
    if (!rule)
        return nullptr;
    if (args.preview)
        rule->objFlags |= kObjFlagPreview;
    // The rule already exists here, so a failure has to delete it along with the children made so
    // far.
    if (!IterCreateImages(rule, args, made)) {
        IterDeleteRule(rule);
        return nullptr;
    }
    if (args.preview)
        return rule;
    const UndoDescriptor descriptor = {.verb = kUndoVerbConstruct, .name = kUndoNameIterationRule, .hidden = 0,
                                       .text = nullptr};
    // If the step cannot be recorded, the objects are deleted again, so no rule stays behind that
    // could not be undone.
    if (UndoRecordObjects(descriptor, RuleChain(rule), false) != kStatusOk) {
        IterDeleteRule(rule);
        return nullptr;
    }
    return rule;
}

void IterDeleteRule(SketchObject* rule)
{
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    ObjDeleteCascade(rule, &head, &tail);
    while (head) {
        // Read before DeleteObject, after which head must not be touched.
        SketchObject* next = head->chain;
        DeleteObject(head, false, true);
        head = next;
    }
}
