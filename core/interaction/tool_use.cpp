// One tool run at a time. Entries 0..G-1 of the context are the givens, G..M-1
// the steps; a custom tool's extra entries, and a built-in tool's entries from
// 1 on, hold the defining points of drawn givens. Everything the run creates
// goes into the context's created list in creation order; what belongs to the
// given being placed (the floating point and what was built on it) is the
// tail of that list from floatFrom on, so throwing it away deletes that tail,
// newest first, and restores the label counters and the random seed.
#include "core/interaction/tool_use.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/marks.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/hit.h"
#include "core/interaction/motion.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_replay.h"
#include "core/model/hooks.h"
#include "core/model/kinds.h"
#include "core/model/object_list.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/status_hints.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/values/derivative.h"

namespace {

// Rows stand in toolKind order so that ToolBuiltinRow can index them. entries counts the result in
// entry 0 plus its defining points: the segment tool uses entry 0 for the segment and entries 1
// and 2 for its ends, while the point tool needs entry 0 alone.
constexpr BuiltinTool kBuiltinTools[] = {
    {.toolKind = 4, .resultKind = kKindPoint, .entries = 1},
    {.toolKind = 5, .resultKind = kKindCircle, .entries = 3},
    {.toolKind = 6, .resultKind = kKindSegment, .entries = 3},
    {.toolKind = 7, .resultKind = kKindRay, .entries = 3},
    {.toolKind = 8, .resultKind = kKindLine, .entries = 3},
};
constexpr int32_t kFirstBuiltin = 4;
static_assert(std::size(kBuiltinTools) == 5);
// ToolBuiltinRow computes a row as toolKind - kFirstBuiltin without searching, so row i must hold
// kind 4 + i. A row inserted out of order stops the build here instead of starting the wrong tool.
static_assert([] {
    for (size_t i = 0; i < std::size(kBuiltinTools); ++i)
        if (kBuiltinTools[i].toolKind != kFirstBuiltin + static_cast<int32_t>(i))
            return false;
    return true;
}());

// Indexed by tool code in ToolDrawnRow. A code outside the table, such as the 5 that ToolCode
// gives for kinds without a row, has no drawing rule, and BeginGiven lets such a given only be
// matched to an existing object.
constexpr DrawnGiven kDrawnGivens[] = {
    {.toolCode = 0, .points = 2, .row = kRowSegment},
    {.toolCode = 1, .points = 2, .row = kRowRay},
    {.toolCode = 2, .points = 2, .row = kRowLine},
    {.toolCode = 3, .points = 2, .row = kRowCircleCentrePoint},
};
static_assert([] {
    for (size_t i = 0; i < std::size(kDrawnGivens); ++i)
        if (kDrawnGivens[i].toolCode != static_cast<int32_t>(i))
            return false;
    return true;
}());

// After a click, moves of less than this on both axes are ignored until the first larger one.
constexpr int32_t kTrackSlop = 7;
// The grid pulls a point only when it is nearer than this on both axes.
constexpr int32_t kSnapReach = 15;
constexpr int32_t kCoordLimit = 30000;
constexpr int32_t kPromptBytes = 512;
// Value of press.x before the run's first click. ToolUseTrack then skips its slop test,
// ToolUseRetrack does nothing, and BeginGiven puts the floating point at 0, 0.
constexpr int16_t kNoPress = -32768;

// ToolUsePromptText uses these codes directly as string numbers in kListToolPrompts, so the order
// here and in that list must change together.
enum : int32_t {
    kPromptMatch = 0,
    kPromptConstruct = 1,
    kPromptFromPoint = 2,
    kPromptFromIntersection = 3,
    kPromptFromOnPath = 4,
    kPromptToObject = 5,
    kPromptToIntersection = 6,
    kPromptToOnPath = 7,
    kPromptAtPoint = 8,
    kPromptOfIntersection = 9,
    kPromptOnPath = 10,
};

// State of the single run. It is valid while active is set, and ToolUseEnd replaces the whole
// struct, so nothing read from it survives that call. Two snapshots of label counters and seed are
// kept: one from the last SaveCounters, for throwing away what floats, and one from the start, for
// taking back a failed run.
struct Run {
    bool active{};
    Sketch* sketch{};  // the sketch the run works in, whose pool holds its lists
    bool builtin{};
    int32_t toolKind{};
    ToolCtx ctx{};
    int32_t given{};  // entry of the given being matched
    int32_t kind{};   // its kind
    int32_t mode{};
    int32_t clicksLeft{};
    int32_t drawnAt{};    // first entry of the drawn given's defining points
    int32_t drawnUsed{};  // defining points placed
    // kTargetFresh means that nothing has been tracked since the given began or the last click;
    // otherwise it tells what FindTarget met under the mouse.
    int32_t target{};
    // The hovered objects, which carry the highlight bit. targetOther is the second object of an
    // intersection. Unhighlight nulls both, so code that still needs them after DiscardFloating
    // has to copy them first.
    SketchObject* targetObject{};
    SketchObject* targetOther{};
    // Where the floating point is shown: the mouse position, the intersection, or the nearest
    // point of the hovered path.
    RealPoint targetPoint{};
    // The row MakeTargetPoint creates for an intersection; meaningful only while target is
    // kTargetIntersection.
    int32_t intersectionRow{};
    SketchObject* floating{};
    SketchObject* drawn{};  // the provisional drawn object
    uint16_t floatFrom{};   // created-list index where the floating part starts
    IntPoint press{};
    // Origin of the constrained direction in ToolUseTrack; used only once clicked is set.
    IntPoint lastClick{};
    bool clicked{};
    LabelCounter counters[kLabelCounterCount]{};
    uint32_t seed{};
    LabelCounter startCounters[kLabelCounterCount]{};  // at the start of the run
    uint32_t startSeed{};
    int32_t prompt{};
    uint32_t promptChanges{};
};

Run gRun{.press = {kNoPress, 0}, .prompt = kPromptNone};

StatusTipProvider gPromptTip{.callback = ToolUsePromptText, .key = 0};

// Also the index the next remembered object will get, which is why storing it in floatFrom marks
// where the floating tail begins.
uint16_t CreatedCount()
{
    uint16_t count = 0;
    ListCount(gRun.ctx.created, &count);
    return count;
}

// Objects found as duplicates must not be passed here: whatever is in this list may be deleted by
// DiscardFloating and is written as created by Commit.
void Remember(SketchObject* object)
{
    if (object && !ListAppend(&gRun.ctx.created, object->handle))
        return;
}

void SetPrompt(int32_t code)
{
    if (code == gRun.prompt)
        return;
    gRun.prompt = code;
    ++gRun.promptChanges;
    // A new key makes the status line ask for the new prompt's text.
    gPromptTip.key = gRun.promptChanges;
    if (code == kPromptNone)
        kCoreHooks.clearStatusTip(1);
    else
        kCoreHooks.showStatusTip(&gPromptTip, false);
}

// Must run before the floating point is created, so that an abandoned given does not use up labels
// or random numbers.
void SaveCounters()
{
    std::memcpy(gRun.counters, gCurrentSketch->labelCounters, sizeof gRun.counters);
    gRun.seed = RandGetSeed();
}

void RestoreCounters()
{
    std::memcpy(gCurrentSketch->labelCounters, gRun.counters, sizeof gRun.counters);
    RandSetSeed(gRun.seed);
}

bool Placed(int32_t entry)
{
    return gRun.ctx.entries[entry].object != nullptr;
}

void Unhighlight()
{
    // An object may have been deleted since it was hovered, so only those still listed are
    // touched. gRun.target keeps its value; only the object pointers are forgotten.
    for (SketchObject* o : {gRun.targetObject, gRun.targetOther})
        if (o && ObjIsListed(o)) {
            o->objFlags &= static_cast<uint8_t>(~1u);
            SkInvalidateObject(o);
        }
    gRun.targetObject = gRun.targetOther = nullptr;
}

// Deletes the tail of the created list from floatFrom on, newest first; the
// entries of what goes are cleared and shown objects hidden again.
void DiscardFloating()
{
    // Goes first because the deletions below may remove a highlighted object.
    Unhighlight();
    uint16_t count = CreatedCount();
    while (count > gRun.floatFrom) {
        // Parents are created before their children, so going from the end deletes children first.
        // The list is shortened before each deletion, and a handle that no longer gives an object
        // is just dropped.
        SketchObject* o = ObjFromHandle(ListGet(gRun.ctx.created, --count));
        ListSetCount(gRun.ctx.created, count);
        if (!o)
            continue;
        // Preview steps have entries too. Clearing them lets ReplicateReady build the steps again
        // from the object that finally takes the given.
        for (int32_t i = 0; i < gRun.ctx.entryCount; ++i)
            if (gRun.ctx.entries[i].object == o)
                gRun.ctx.entries[i] = {};
        SkInvalidateObject(o);
        DeleteObject(o, true, true);
    }
    // Only the current given's match is hidden again; matches shown for earlier givens stay shown.
    // ToolUseEnd deals with those when the run fails.
    for (int32_t i = 0; i < gRun.ctx.entryCount; ++i) {
        ToolCtxEntry& e = gRun.ctx.entries[i];
        if (e.object && (e.flags & kToolEntryShown) && i == gRun.given) {
            SetObjectHidden(e.object, kVisHiddenByUser, false);
            e = {};
        }
    }
    gRun.floating = gRun.drawn = nullptr;
    RestoreCounters();
}

void Recompute(SketchObject* object)
{
    if (object && ObjIsListed(object))
        ObjRecomputeDependents(object);
}

// Replicates every step whose parents all have objects; steps come in an
// order where parents precede, so one pass reaches all that can be built.
StatusCode ReplicateReady()
{
    // A built-in tool has no steps; its result is the given itself.
    if (gRun.builtin)
        return kStatusOk;
    const Sketch* tool = gRun.ctx.tool;
    for (int32_t i = gRun.ctx.givenCount; i < gRun.ctx.objectCount; ++i) {
        // Steps made in an earlier pass are kept, so this can be called after each placed given.
        // With givens 0 and 1, step 2 on both and step 3 on step 2, placing given 0 builds
        // nothing, and placing given 1 builds 2 and then 3 in the same pass.
        if (Placed(i))
            continue;
        const SketchObject* t = ToolObjectAt(tool, i);
        bool ready = true;
        {
            // The parent handles belong to the tool sketch, so they are looked up with it as the
            // current sketch. The scope closes before the replication, which has to create in the
            // user's sketch.
            SketchScope scope(gRun.ctx.tool);
            for (uint32_t handle : ObjParentEntries(t)) {
                const SketchObject* p = ObjFromHandle(handle);
                ready = ready && p && p->givenIndex >= 0 && p->givenIndex < gRun.ctx.entryCount &&
                        Placed(p->givenIndex);
            }
        }
        if (!ready)
            continue;
        SketchObject* made = nullptr;
        // The object classes read the activity while the step is made. It is set back before the
        // status is looked at, so a failure does not leave the sketch in tool mode.
        gCurrentSketch->activity = kToolModeUse;
        const uint16_t before = CreatedCount();
        const StatusCode status = ToolReplicateObject(&gRun.ctx, i, &made);
        gCurrentSketch->activity = kToolModeNormal;
        if (StatusIsFailure(status))
            return status;
        // The list grows only for a new object. A step that turned out to be an object already in
        // the sketch is neither marked provisional nor recomputed here.
        if (made && CreatedCount() > before) {
            if (made->row == kRowPointOnPath)
                if (SketchObject* path = ObjParent(made, 0); path && PathInterfaceOf(path->kind))
                    PathInterfaceOf(path->kind)->placePoint(path, made);
            // Built on what floats, it is a preview that the mouse never hits.
            made->provisional = gRun.floating != nullptr;
            RecomputeObject(made, nullptr, true);
            SkInvalidateObject(made);
        }
    }
    return kStatusOk;
}

// Makes the point that follows the mouse. floatFrom and the counters must be set beforehand, so
// that the point lies in the tail DiscardFloating deletes. Null when the object cannot be created.
SketchObject* NewFreePoint(IntPoint at)
{
    uint16_t status = 0;
    SketchObject* p = CreateObject(kRowFree, nullptr, 0, 0, true, false, &status);
    if (!p)
        return nullptr;
    PointSetPosition(p, at.x, at.y, 1, nullptr, false);
    p->provisional = 1;
    Remember(p);
    return p;
}

bool IsPointKind(int32_t kind)
{
    // Union kinds are answered false without asking KindIsA.
    return kind < kKindFirstUnion && KindIsA(kind, kKindPointLike);
}

// 5 stands for a kind that cannot be drawn by clicks; kinds outside the kind table get it too.
int32_t ToolCode(int32_t kind)
{
    return kind >= 0 && kind < kKindCount ? KindRow(kind).toolCode : 5;
}

// The entry of the given and the kind it needs; -1 when all have objects.
int32_t NextUnmatched()
{
    // The result is an index into the tool's givens, which the caller turns into an entry through
    // givenIndex. The scan starts at 0 each time, so givens matched by MatchAssumed are passed
    // over and an assumed given without a match is asked for like any other.
    for (int32_t i = 0; i < gRun.ctx.givenCount; ++i) {
        const int32_t entry = gRun.builtin ? 0 : gRun.ctx.tool->givens[i].object->givenIndex;
        if (!Placed(entry))
            return i;
    }
    return -1;
}

StatusCode BeginGiven();

// Goes on to the next given, or ends the run when none is left or beginning it fails. The run may
// therefore be over when this returns; callers must check gRun.active before using gRun again.
void Advance()
{
    const StatusCode status = BeginGiven();
    if (status == kStatusToolComplete || StatusIsFailure(status)) {
        if (status == kStatusToolComplete) {
            SelClear();
            if (gRun.builtin) {
                if (gRun.ctx.entries[0].object)
                    SelAdd(gRun.ctx.entries[0].object);
            } else {
                // Selects the results: steps that this run made, that are defined, and that are
                // shown both in the sketch and in the tool. Steps found as existing objects stay
                // unselected.
                for (int32_t i = gRun.ctx.givenCount; i < gRun.ctx.objectCount; ++i) {
                    SketchObject* o = gRun.ctx.entries[i].object;
                    const SketchObject* t = ToolObjectAt(gRun.ctx.tool, i);
                    if (o && !(gRun.ctx.entries[i].flags & kToolEntryExisted) && o->defined &&
                        o->visibility == kVisShown && t->visibility == kVisShown)
                        SelAdd(o);
                }
            }
        }
        // Comes after the selection because ending the run frees the entries read above.
        ToolUseEnd(status == kStatusToolComplete ? kStatusOk : status, true, true);
    }
}

// Steps 1 to 5 of beginning a given.
StatusCode BeginGiven()
{
    SetPrompt(kPromptNone);
    int32_t given = 0;
    if (gRun.builtin) {
        // The only given of a built-in tool is its result, so an object in entry 0 means the tool
        // is done.
        if (Placed(0))
            return kStatusToolComplete;
        gRun.kind = ToolBuiltinRow(gRun.toolKind)->resultKind;
    } else {
        given = NextUnmatched();
        if (given < 0)
            return kStatusToolComplete;
        gRun.kind = gRun.ctx.tool->givens[given].kind;
        ScriptSelectRow(gRun.ctx.tool, given, IsPointKind(gRun.kind) || ToolCode(gRun.kind) == 5);
    }
    gRun.given = gRun.builtin ? 0 : gRun.ctx.tool->givens[given].object->givenIndex;
    // Counters and list length are taken before the floating point is made below; that lets
    // DiscardFloating remove the point and everything its creation changed.
    SaveCounters();
    gRun.floatFrom = CreatedCount();
    gRun.target = kTargetFresh;
    gRun.drawnUsed = 0;
    // The next floating point starts where the last click was.
    const IntPoint at = gRun.press.x == kNoPress ? IntPoint{0, 0} : gRun.press;
    if (IsPointKind(gRun.kind)) {
        gRun.mode = kUseModePoint;
        gRun.floating = NewFreePoint(at);
        if (!gRun.floating)
            return kStatusNoMemory;
        // The floating point fills the given's own entry, so the replication below already builds
        // the steps that depend on it and they follow the mouse as a preview.
        gRun.ctx.entries[gRun.given] = {.object = gRun.floating, .flags = 0, .link = 0};
        const StatusCode status = ReplicateReady();
        SetPrompt(gRun.builtin ? kPromptConstruct : kPromptMatch);
        return status;
    }
    // A kind that cannot be drawn gets no floating point; the run waits for a click on an object
    // of that kind.
    if (ToolCode(gRun.kind) == 5) {
        gRun.mode = kUseModeMatchOnly;
        SetPrompt(gRun.builtin ? kPromptConstruct : kPromptMatch);
        return kStatusOk;
    }
    // Here the floating point is only a first defining point, so the given's entry stays empty and
    // no step is previewed until the object is drawn.
    gRun.mode = kUseModeDrawStart;
    gRun.floating = NewFreePoint(at);
    SetPrompt(gRun.builtin ? kPromptConstruct : kPromptMatch);
    return gRun.floating ? kStatusOk : kStatusNoMemory;
}

// Where a drawn given's defining points go.
int32_t DrawnEntry(int32_t n)
{
    if (gRun.builtin)
        return 1 + n;
    // The defining points lie behind the tool objects, in blocks in the order of the givens. With
    // 5 tool objects and two givens of 2 points each, the first given uses entries 5 and 6, the
    // second 7 and 8. ToolCtxInit is asked for these extra entries at the start of the run.
    int32_t at = gRun.ctx.objectCount;
    for (int32_t i = 0; i < gRun.ctx.givenCount; ++i) {
        if (gRun.ctx.tool->givens[i].object->givenIndex == gRun.given)
            break;
        at += ToolDrawnPointCount(gRun.ctx.tool->givens[i].kind);
    }
    return at + n;
}

bool MatchesGiven(const SketchObject* o)
{
    return KindIsA(o->kind, gRun.kind);
}

// Chooses the prompt from the mode and from what is hovered. While further defining points are
// placed, a free position has no prompt; in the other modes it falls back to the run's basic
// prompt.
int32_t PromptFor(int32_t target)
{
    const int32_t base = gRun.builtin ? kPromptConstruct : kPromptMatch;
    switch (gRun.mode) {
    case kUseModeDrawStart:
        return target == kTargetIntersection ? kPromptFromIntersection
               : target == kTargetObject     ? (gRun.targetObject && gRun.targetObject->objClass == kClassPoint
                                                     ? kPromptFromPoint
                                                     : kPromptToObject)
               : target == kTargetOnPath ? kPromptFromOnPath
                                         : base;
    case kUseModeMatchOnly:
        return target == kTargetObject ? kPromptToObject : base;
    default: {
        // The point tool makes the point itself, so its prompts speak of constructing at, of or on
        // something instead of drawing to it.
        const bool pointTool = gRun.builtin && gRun.toolKind == kFirstBuiltin;
        if (target == kTargetObject)
            return pointTool ? kPromptAtPoint : kPromptToObject;
        if (target == kTargetIntersection)
            return pointTool ? kPromptOfIntersection : kPromptToIntersection;
        if (target == kTargetOnPath)
            return pointTool ? kPromptOnPath : kPromptToOnPath;
        return gRun.mode == kUseModePoint ? base : kPromptNone;
    }
    }
}

// Moves the point to the grid only when both distances are below kSnapReach. If the grid gives
// (100, 75) for (103, 58), the vertical distance is 17 and the point stays where it is. Without a
// present, defined coordinate system nothing is snapped.
bool Snap(IntPoint* point)
{
    const MarkSlot& mark = gCurrentSketch->marks[kMarkLastSlot];  // the coordinate-system mark
    if (!gCurrentSketch->snapPoints || mark.state != kMarkPresent || !mark.object || !mark.object->defined)
        return false;
    RealPoint at{static_cast<double>(point->x), static_cast<double>(point->y)};
    CoordSnapToGrid(&at, mark.object);
    const double dx = std::fabs(at.x - point->x);
    const double dy = std::fabs(at.y - point->y);
    if (dx >= kSnapReach || dy >= kSnapReach)
        return false;
    *point = {static_cast<int16_t>(std::lround(at.x)), static_cast<int16_t>(std::lround(at.y))};
    return true;
}

// Decides what a point of the screen means for the run, in fixed order: intersection, point or
// object of the needed kind, path, free position. Call Unhighlight first: a free position leaves
// the target pointers as they are.
void FindTarget(IntPoint point)
{
    uint8_t flags = 0;
    SketchObject* hit = HitFindObject(point, nullptr, false, &flags);
    // A label or an axis number under the mouse does not count as its object.
    if (flags & (kHitLabel | kHitAxisNumber))
        hit = nullptr;
    gRun.targetPoint = {static_cast<double>(point.x), static_cast<double>(point.y)};
    if (hit && (flags & kHitIntersection)) {
        SketchObject* first = nullptr;
        SketchObject* second = nullptr;
        HitGetIntersection(&first, &second, &gRun.intersectionRow, &gRun.targetPoint);
        gRun.target = kTargetIntersection;
        gRun.targetObject = first;
        gRun.targetOther = second;
    } else if (hit && (hit->objClass == kClassPoint || (!gRun.builtin && MatchesGiven(hit)))) {
        gRun.target = kTargetObject;
        gRun.targetObject = hit;
    } else if (hit && (flags & kHitPath) && PathInterfaceOf(hit->kind)) {
        gRun.target = kTargetOnPath;
        gRun.targetObject = hit;
        // The target point moves from the mouse onto the path, so the floating point is shown
        // where the click would attach it.
        PathInterfaceOf(hit->kind)->nearestParam(hit, gRun.targetPoint, &gRun.targetPoint, nullptr, nullptr);
    } else {
        gRun.target = kTargetFree;
    }
    for (SketchObject* o : {gRun.targetObject, gRun.targetOther})
        if (o) {
            o->objFlags |= 1;
            SkInvalidateObject(o);
        }
}

void MoveFloating()
{
    SketchObject* f = gRun.floating;
    if (!f || !ObjIsListed(f))
        return;
    RealPoint at = gRun.targetPoint;
    // Over an existing point the floating one sits exactly on it, not at the mouse.
    if (gRun.target == kTargetObject && gRun.targetObject && gRun.targetObject->objClass == kClassPoint)
        at = {ObjClassPart<PointClassData>(gRun.targetObject)->x, ObjClassPart<PointClassData>(gRun.targetObject)->y};
    // Marks the old place for redrawing before the position changes.
    SkInvalidateObject(f);
    PointSetPosition(f, at.x, at.y, 1, nullptr, false);
    Recompute(f);
}

// A point on the hovered path or at the hovered intersection.
SketchObject* MakeTargetPoint()
{
    ListHandle parents = 0;
    uint16_t status = 0;
    SketchObject* made = nullptr;
    if (gRun.target == kTargetOnPath) {
        ListAppend(&parents, gRun.targetObject->handle);
        const PathInterface* ops = PathInterfaceOf(gRun.targetObject->kind);
        ListHandle params = 0;
        PathParam param{};
        RealPoint nearest{};
        // Asks the path again, this time for the parameter too, which the new point stores so that
        // it keeps its place on the path.
        ops->nearestParam(gRun.targetObject, gRun.targetPoint, &nearest, nullptr, &param);
        // Each path kind says how many words of the parameter it uses; only those are copied, and
        // never more than a PathParam holds.
        const auto words = static_cast<uint16_t>(ops->paramWords);
        if (words && ListNew(words, words, &params))
            std::memcpy(ListEntries(params), &param, std::min<size_t>(words * 4u, sizeof param));
        made = CreateObject(kRowPointOnPath, nullptr, parents, params, true, false, &status);
    } else {
        ListAppend(&parents, gRun.targetObject->handle);
        ListAppend(&parents, gRun.targetOther->handle);
        made = CreateObject(gRun.intersectionRow, nullptr, parents, 0, true, false, &status);
    }
    // A point that was in the sketch before is not remembered, or abandoning the run would delete
    // it.
    if (made && !(status & kCreateReused))
        Remember(made);
    if (made)
        RecomputeObject(made, nullptr, true);
    return made;
}

// Fixes the floating point where the click put it.
void FixFloating(IntPoint point)
{
    SketchObject* f = gRun.floating;
    const double x = std::clamp(std::floor(point.x + 0.5), -double{kCoordLimit}, double{kCoordLimit});
    const double y = std::clamp(std::floor(point.y + 0.5), -double{kCoordLimit}, double{kCoordLimit});
    PointSetPosition(f, x, y, 1, nullptr, false);
    f->provisional = 0;
    Recompute(f);
}

// The object a click gives in mode 0 or for a defining point; null when memory runs out.
SketchObject* PointForClick(IntPoint point, uint16_t* flags)
{
    *flags = 0;
    if (gRun.target == kTargetObject && gRun.targetObject->objClass == kClassPoint) {
        // Copied first because discarding what floats clears gRun.targetObject.
        SketchObject* matched = gRun.targetObject;
        DiscardFloating();
        *flags = kToolEntryExisted;
        // A hidden match is made visible and marked, so that a failed run can hide it again and
        // the undo step can record the change.
        if (matched->visibility != kVisShown) {
            SetObjectHidden(matched, kVisShown, false);
            *flags |= kToolEntryShown;
        }
        return matched;
    }
    if (gRun.target == kTargetOnPath || gRun.target == kTargetIntersection) {
        // Discarding what floats forgets the targets, and may delete one of
        // them (the path being drawn): then the click gives a free point.
        SketchObject* object = gRun.targetObject;
        // For a point on a path both names stand for the same object, so one test below covers
        // both cases.
        SketchObject* other = gRun.target == kTargetIntersection ? gRun.targetOther : object;
        DiscardFloating();
        if (ObjIsListed(object) && ObjIsListed(other)) {
            gRun.targetObject = object;
            gRun.targetOther = gRun.target == kTargetIntersection ? other : nullptr;
            return MakeTargetPoint();
        }
        // The old floating point went with the discard, so a new one is made at the click and
        // fixed below.
        gRun.floating = NewFreePoint(point);
        if (!gRun.floating)
            return nullptr;
    }
    SketchObject* f = gRun.floating;
    FixFloating(point);
    return f;
}

// Places the current given from one click, with a point or with a whole existing object of the
// needed kind, then builds the steps and goes on. The run may have ended on return.
void ClickPoint(IntPoint point)
{
    uint16_t flags = 0;
    const bool existing = gRun.target == kTargetObject && gRun.targetObject->objClass != kClassPoint;
    SketchObject* o = nullptr;
    if (existing) {
        // Taken before the discard, which forgets the target.
        o = gRun.targetObject;
        DiscardFloating();
        flags = kToolEntryExisted;
    } else {
        o = PointForClick(point, &flags);
    }
    if (!o) {
        ToolUseEnd(kStatusNoMemory, true, true);
        return;
    }
    gRun.ctx.entries[gRun.given] = {.object = o, .flags = flags, .link = 0};
    // Cleared before the replication, which marks steps as provisional for as long as something
    // floats.
    gRun.floating = nullptr;
    const StatusCode status = ReplicateReady();
    if (StatusIsFailure(status)) {
        ToolUseEnd(status, true, true);
        return;
    }
    Advance();
}

// Makes the drawn given from its defining points; 202 when they coincide.
StatusCode MakeDrawn()
{
    const DrawnGiven* drawn = ToolDrawnRow(ToolCode(gRun.kind));
    ListHandle parents = 0;
    for (int32_t i = 0; i < drawn->points; ++i)
        if (!ListAppend(&parents, gRun.ctx.entries[DrawnEntry(i)].object->handle)) {
            ListFree(&parents);
            return kStatusNoMemory;
        }
    uint16_t count = 0;
    // Two clicks on the same existing point give the same parent twice. That is refused here,
    // before an object is created, and the caller then ends the run with this status.
    if (!CheckDistinctParents(drawn->row, ListEntriesAndCount(parents, &count), drawn->points)) {
        ListFree(&parents);
        return kStatusParentsNotDistinct;
    }
    uint16_t status = 0;
    SketchObject* made = CreateObject(drawn->row, nullptr, parents, 0, true, false, &status);
    if (!made)
        return kStatusNoMemory;
    // Drawing over an existing equal object gives that object back; it stays out of the created
    // list so that it is not deleted with the run.
    if (!(status & kCreateReused))
        Remember(made);
    RecomputeObject(made, nullptr, true);
    SkInvalidateObject(made);
    gRun.ctx.entries[gRun.given] = {.object = made, .flags = static_cast<uint16_t>(status & kCreateReused), .link = 0};
    return kStatusOk;
}

// Takes one click of a given that is being drawn. Each click fills one defining-point entry; the
// last one makes the object, builds the steps and goes on to the next given.
void ClickDrawn(IntPoint point)
{
    // Only the first click can take an existing object as the whole given. Once a defining point
    // is placed, the drawing has to be finished.
    if (gRun.mode == kUseModeDrawStart && gRun.target == kTargetObject && gRun.targetObject->objClass != kClassPoint) {
        if (!gRun.builtin && MatchesGiven(gRun.targetObject)) {
            ClickPoint(point);
            return;
        }
    }
    uint16_t flags = 0;
    SketchObject* p = PointForClick(point, &flags);
    if (!p) {
        ToolUseEnd(kStatusNoMemory, true, true);
        return;
    }
    gRun.ctx.entries[DrawnEntry(gRun.drawnUsed++)] = {.object = p, .flags = flags, .link = 0};
    gRun.floating = nullptr;
    const DrawnGiven* drawn = ToolDrawnRow(ToolCode(gRun.kind));
    if (gRun.drawnUsed < drawn->points) {
        gRun.mode = kUseModeDrawMore;
        gRun.clicksLeft = drawn->points - gRun.drawnUsed;
        // Moves the start of the tail past the point just placed. From here on, discarding removes
        // only the next point, and the counters restored are those after this one.
        gRun.floatFrom = CreatedCount();
        SaveCounters();
        gRun.floating = NewFreePoint(point);
        if (!gRun.floating)
            ToolUseEnd(kStatusNoMemory, true, true);
        return;
    }
    StatusCode status = MakeDrawn();
    if (status == kStatusOk)
        status = ReplicateReady();
    // Any status but ok ends the run, coinciding points included, and the error makes ToolUseEnd
    // take back everything the run created.
    if (status != kStatusOk) {
        ToolUseEnd(status, true, true);
        return;
    }
    Advance();
}

// Writes the run's one undo step: the created objects that remain, and the
// matched objects that were shown for it.
void Commit()
{
    SketchObject* chain = nullptr;
    int32_t created = 0;
    const uint16_t count = CreatedCount();
    // Walking from the newest to the oldest leaves the oldest at the head of the chain. Objects
    // deleted in the meantime are skipped and not counted.
    for (uint16_t i = count; i-- > 0;) {
        SketchObject* o = ObjFromHandle(ListGet(gRun.ctx.created, i));
        if (!o || !ObjIsListed(o))
            continue;
        // Steps built as previews may still be provisional when their given is placed without
        // rebuilding them; this makes them ordinary objects.
        o->provisional = 0;
        o->chain = chain;
        chain = o;
        ++created;
        // Points the clicks made are labelled as the sketch labels new points.
        if (o->objClass == kClassPoint && gRun.sketch->prefs.autoLabelPoints && o->visibility == kVisShown &&
            !o->labelShown)
            LabelSetVisible(o, true, nullptr, true);
    }
    int32_t shown = 0;
    // Each matching entry adds 1, since the expression is a truth value. The writing loop below
    // uses the same test and must write exactly as many pairs.
    for (int32_t i = 0; i < gRun.ctx.entryCount; ++i)
        shown += gRun.ctx.entries[i].object && (gRun.ctx.entries[i].flags & kToolEntryShown);
    // A run that left nothing behind, as after an error, gets no undo step.
    if (created + shown == 0)
        return;
    char name[256] = {};
    // The name index advances by 3 per kind: kind 1 gives 0, kind 2 gives 3.
    UndoDescriptor descriptor{.verb = kUndoVerbConstruct, .name = gRun.kind * 3 - 3, .hidden = 0, .text = nullptr};
    if (!gRun.builtin) {
        // The buffer is zeroed and one byte shorter is copied, so a long tool name is cut but
        // still ends in NUL. A tool without a name gets a general word.
        if (gRun.ctx.tool->name && gRun.ctx.tool->name[0])
            std::strncpy(name, gRun.ctx.tool->name, sizeof name - 1);
        else
            GetListString(kListInterfaceWords, 1, name, sizeof name);
        descriptor = {.verb = kUndoVerbOwnName, .name = kUndoNameNone, .hidden = 0, .text = name};
    }
    const int32_t items = (created ? 1 : 0) + (shown ? 1 : 0);
    // 4 bytes for each created object, 8 for each shown one (its handle and the visibility to go
    // back to), and 8 more. Three created and one shown need 12 + 8 + 8 = 28.
    const uint32_t bytes = 4u * static_cast<uint32_t>(created) + 8u * static_cast<uint32_t>(shown) + 8u;
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(descriptor, items, bytes, &cursor);
    if (!record)
        return;
    if (created)
        UndoPushObjects(&cursor, created, chain, kUndoItemCreated);
    if (shown) {
        UndoPushWord(&cursor, kUndoItemShown, 8u * static_cast<uint32_t>(shown));
        for (int32_t i = 0; i < gRun.ctx.entryCount; ++i) {
            const ToolCtxEntry& e = gRun.ctx.entries[i];
            if (e.object && (e.flags & kToolEntryShown)) {
                *cursor++ = e.object->handle;
                *cursor++ = kVisHiddenByUser;
            }
        }
    }
    UndoCommit(record, false);
}

}  // namespace

// Null for a kind outside 4 to 8.
const BuiltinTool* ToolBuiltinRow(int32_t toolKind)
{
    const int32_t i = toolKind - kFirstBuiltin;
    return i >= 0 && i < static_cast<int32_t>(std::size(kBuiltinTools)) ? &kBuiltinTools[i] : nullptr;
}

const DrawnGiven* ToolDrawnRow(int32_t toolCode)
{
    return toolCode >= 0 && toolCode < static_cast<int32_t>(std::size(kDrawnGivens)) ? &kDrawnGivens[toolCode]
                                                                                    : nullptr;
}

// Finds the object of the current sketch that fits the kind and has the given's label, compared
// byte for byte. Null when the given's label is not at least requested or nothing fits.
SketchObject* ToolMatchByLabel(const SketchObject* given, int32_t kind)
{
    const LabelBlock& label = given->detail->label;
    if (label.state < kLabelRequested)
        return nullptr;
    int32_t length = 0;
    const char* text = LabelText(label, &length);
    SketchObject* best = nullptr;
    int32_t bestScore = -1;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (!o->defined || !KindIsA(o->kind, kind) || LabelGetState(o) <= kLabelDerived)
            continue;
        int32_t n = 0;
        const char* other = LabelText(o->detail->label, &n);
        if (n != length || std::memcmp(other, text, static_cast<size_t>(n)) != 0)
            continue;
        // A shown label weighs more than a shown object: a hidden object with its label shown
        // scores 2 and beats a visible one with its label hidden, which scores 1. Nothing can beat
        // 3, so the search stops there; among equals the first in the sketch wins.
        const int32_t score = 2 * (LabelIsShown(o) ? 1 : 0) + (o->visibility == kVisShown ? 1 : 0);
        if (score == 3)
            return o;
        if (score > bestScore) {
            best = o;
            bestScore = score;
        }
    }
    return best;
}

// Turns the offset to the nearest multiple of 15 degrees by keeping the larger component and
// replacing the smaller with 0, 0.268, 0.577 or 1 times it, the tangents of 0, 15, 30 and 45
// degrees. The sign of the smaller one is kept; a zero offset is left alone.
void ToolConstrainOffset(int32_t* dx, int32_t* dy)
{
    const bool xSmaller = std::abs(*dx) <= std::abs(*dy);
    int32_t* small = xSmaller ? dx : dy;
    const int32_t large = std::abs(xSmaller ? *dy : *dx);
    if (large == 0)
        return;
    // The ratio in whole percent, whose limits lie near the half-way angles. For (100, 30) it is
    // 30, so the second component becomes (26800 + 500) / 1000 = 27; for (100, 80) it is 80 and
    // both become 100.
    const int64_t r = 100 * static_cast<int64_t>(std::abs(*small)) / large;
    int32_t value = large;
    if (r <= 13)
        value = 0;
    else if (r <= 41)
        value = static_cast<int32_t>((large * 268 + 500) / 1000);
    else if (r <= 77)
        value = static_cast<int32_t>((large * 577 + 500) / 1000);
    *small = *small < 0 ? -value : value;
}

namespace {

// Common part of both starts. The context must be filled already, and nothing may have been
// created yet, since the snapshot taken here is what a failed run goes back to.
StatusCode Start(bool builtin)
{
    gRun.active = true;
    gRun.sketch = gCurrentSketch;
    gRun.builtin = builtin;
    gRun.clicked = false;
    gRun.target = kTargetFresh;
    gRun.floating = gRun.drawn = nullptr;
    gRun.targetObject = gRun.targetOther = nullptr;
    gModeFlags |= kModeCustomTool;
    // Only an idle arrow is switched, and ToolUseEnd switches it back only if it is still in this
    // state.
    if (ArrowGetState() == kArrowIdle)
        ArrowSetState(kArrowToolRun);
    SetPrompt(kPromptNone);
    std::memcpy(gRun.startCounters, gCurrentSketch->labelCounters, sizeof gRun.startCounters);
    gRun.startSeed = RandGetSeed();
    return kStatusOk;
}

// The assumed givens, matched by label or to the coordinate system.
StatusCode MatchAssumed()
{
    const Sketch* tool = gRun.ctx.tool;
    bool any = false;
    for (int32_t i = 0; i < tool->givenCount; ++i) {
        const ToolGiven& g = tool->givens[i];
        // Assumed givens stand before the others, so the first one that is not assumed ends the
        // search.
        if (!g.object->detail->label.assumed)
            break;
        SketchObject* o = nullptr;
        if (g.kind < kKindFirstUnion && KindIsA(g.kind, kKindCoordinateSystem)) {
            int32_t created = 0;
            o = MarkFindCoordSystem(0, true, &created);
        } else {
            o = ToolMatchByLabel(g.object, g.kind);
        }
        if (o) {
            gRun.ctx.entries[g.object->givenIndex] = {.object = o, .flags = kToolEntryExisted, .link = 0};
            any = true;
        }
    }
    gRun.floatFrom = CreatedCount();
    // Steps that depend on matched givens alone are built at once, before the first click.
    return any ? ReplicateReady() : kStatusOk;
}

}  // namespace

StatusCode ToolUseStartCustom(Sketch* tool)
{
    // Comes before the context is filled, because ending a run resets all of gRun. The old run
    // ends without an error, so what it has completed stays in the sketch.
    if (gRun.active)
        ToolUseEnd(0, false, false);
    if (!tool || !MemCanAllocate(4096, 1, false))
        return kStatusNoMemory;
    if (!ToolCtxInit(&gRun.ctx, tool, true, true))
        return kStatusNoMemory;
    Start(false);
    SaveCounters();
    StatusCode status = MatchAssumed();
    if (StatusIsFailure(status)) {
        ToolUseEnd(status, true, true);
        return status;
    }
    status = BeginGiven();
    // Every given was matched by assumption. Advance finds the tool complete again, selects the
    // results and ends the run without a single click.
    if (status == kStatusToolComplete) {
        Advance();
        return kStatusOk;
    }
    if (StatusIsFailure(status))
        ToolUseEnd(status, true, true);
    return StatusIsFailure(status) ? status : kStatusOk;
}

StatusCode ToolUseStartBuiltin(int32_t toolKind)
{
    const BuiltinTool* row = ToolBuiltinRow(toolKind);
    // Checked before the running tool is ended, so an unknown kind leaves that run untouched.
    if (!row)
        return kStatusMalformed;
    if (gRun.active)
        ToolUseEnd(0, false, false);
    // One given that is also the only object, plus its defining points: 2 for the segment tool, 0
    // for the point tool.
    if (!MemCanAllocate(4096, 1, false) || !ToolCtxFromCounts(&gRun.ctx, 1, 1, row->entries - 1))
        return kStatusNoMemory;
    if (!ListNew(4, 0, &gRun.ctx.created)) {
        ToolCtxFree(&gRun.ctx, false);
        return kStatusNoMemory;
    }
    gRun.toolKind = toolKind;
    Start(true);
    const StatusCode status = BeginGiven();
    if (StatusIsFailure(status))
        ToolUseEnd(status, true, true);
    return status;
}

bool ToolUseActive()
{
    return gRun.active;
}

void ToolUseTrack(IntPoint point, bool constrain)
{
    if (!gRun.active)
        return;
    // Keeps a slight shake after a click from dragging the next point along. After a click at
    // (100, 100) a move to (106, 94) is ignored, one to (107, 100) is tracked; from then on the
    // target is no longer fresh and every move counts until the next click.
    if (gRun.target == kTargetFresh && gRun.press.x != kNoPress &&
        std::abs(point.x - gRun.press.x) < kTrackSlop && std::abs(point.y - gRun.press.y) < kTrackSlop)
        return;
    if (constrain && gRun.clicked) {
        int32_t dx = point.x - gRun.lastClick.x;
        int32_t dy = point.y - gRun.lastClick.y;
        ToolConstrainOffset(&dx, &dy);
        point = {static_cast<int16_t>(gRun.lastClick.x + dx), static_cast<int16_t>(gRun.lastClick.y + dy)};
    }
    // Applied after the constraint, so a near grid point wins over the 15 degree direction.
    if (gRun.mode != kUseModeMatchOnly)
        Snap(&point);
    Unhighlight();
    FindTarget(point);
    // Where only a match is possible, a point or other object of the wrong kind counts as free
    // space for the prompt.
    if (gRun.mode == kUseModeMatchOnly && gRun.target == kTargetObject && !MatchesGiven(gRun.targetObject))
        gRun.target = kTargetFree;
    MoveFloating();
    SetPrompt(PromptFor(gRun.target));
}

// Tracks at the last click, not at the present mouse position. While the target is still fresh the
// slop test ends this without effect.
void ToolUseRetrack()
{
    if (gRun.active && gRun.press.x != kNoPress)
        ToolUseTrack(gRun.press, false);
}

void ToolUseClick(IntPoint point, bool extend, bool constrain)
{
    if (!gRun.active)
        return;
    // Only the first click of a run clears the selection, and not when it extends.
    if (!gRun.clicked && !extend)
        SelClear();
    if (gRun.mode != kUseModeMatchOnly)
        Snap(&point);
    Unhighlight();
    // The target is looked up again at the click itself, so a click works without a track before
    // it.
    FindTarget(point);
    (void)constrain;
    // Set before the click is handled, since the next floating point is made during that and
    // starts here.
    gRun.press = point;
    gRun.lastClick = point;
    gRun.clicked = true;
    switch (gRun.mode) {
    case kUseModePoint:
        ClickPoint(point);
        break;
    case kUseModeDrawStart:
    case kUseModeDrawMore:
        ClickDrawn(point);
        break;
    default:
        // A click on anything else is ignored and the run keeps waiting.
        if (gRun.target == kTargetObject && MatchesGiven(gRun.targetObject))
            ClickPoint(point);
        break;
    }
    // The click may have ended the run, and then gRun is already reset. Otherwise the slop test
    // applies again from this click.
    if (gRun.active)
        gRun.target = kTargetFresh;
}

// Ends the run in fixed order: discard what is unfinished, commit the rest as one undo step, free
// the context, reset gRun. With error 0 the givens placed so far and the steps built on them stay;
// with an error everything created goes. Returns 0 when no run was active, else 1.
int32_t ToolUseEnd(StatusCode error, bool, bool resyncPalette)
{
    if (!gRun.active)
        return 0;
    // The user may have another sketch current by now, while the run's handles and lists belong to
    // the sketch it started in.
    SketchScope scope(gRun.sketch);
    if (error || gRun.floating || (gRun.ctx.entries && !Placed(gRun.given))) {
        // What floats belongs to a given that was not placed; a failed run
        // takes back everything it made.
        if (error) {
            // Makes the whole created list the tail, and the state from the start of the run the
            // one to restore.
            gRun.floatFrom = 0;
            std::memcpy(gRun.counters, gRun.startCounters, sizeof gRun.counters);
            gRun.seed = gRun.startSeed;
        }
        DiscardFloating();
        for (int32_t i = 0; i < gRun.ctx.entryCount; ++i) {
            ToolCtxEntry& e = gRun.ctx.entries[i];
            if (e.object && error && (e.flags & kToolEntryShown))
                SetObjectHidden(e.object, kVisHiddenByUser, false);
            // Entries of deleted or re-hidden objects are cleared, or Commit would count the
            // hidden ones as shown.
            if (e.object && (!ObjIsListed(e.object) || (error && (e.flags & kToolEntryShown))))
                e = {};
        }
    }
    Unhighlight();
    // Has to come after the discard, so that only lasting objects are recorded, and before
    // ToolCtxFree, since it reads the created list and the entries.
    Commit();
    SetPrompt(kPromptNone);
    if (gRun.ctx.tool)
        ScriptSelectRow(gRun.ctx.tool, -1, false);
    gModeFlags &= ~static_cast<uint32_t>(kModeCustomTool);
    if (ArrowGetState() == kArrowToolRun)
        ArrowSetState(kArrowIdle);
    if (resyncPalette)
        kCoreHooks.refreshCustomToolButton();
    ToolCtxFree(&gRun.ctx, error == kStatusOk);
    gRun = Run{.press = {kNoPress, 0}, .prompt = kPromptNone};
    return 1;
}

// The object that stands for tool object i in the running use, which may still be a floating
// preview. Null for any other tool, a number out of range, or an entry not yet filled.
SketchObject* ToolUseObjectFor(const Sketch* tool, int32_t i)
{
    if (!gRun.active || gRun.ctx.tool != tool || i < 0 || i >= gRun.ctx.entryCount)
        return nullptr;
    return gRun.ctx.entries[i].object;
}

int32_t ToolUsePromptCode()
{
    return gRun.prompt;
}

int32_t ToolUseMode()
{
    return gRun.mode;
}

int32_t ToolUseTarget()
{
    return gRun.target;
}

namespace {

// The given's number as the tool shows it: from 1, again from 1 at the first
// unassumed given when the first one is assumed.
int32_t GivenNumber()
{
    const Sketch* tool = gRun.ctx.tool;
    int32_t index = 0;
    while (index < tool->givenCount && tool->givens[index].object->givenIndex != gRun.given)
        ++index;
    const bool split = tool->givenCount && tool->givens[0].object->detail->label.assumed;
    int32_t from = 0;
    // Counts the assumed givens at the front. With two assumed givens followed by two others the
    // numbers are 1, 2, 1, 2: the last has index 3 and gets 3 - 2 + 1 = 2.
    if (split)
        while (from < tool->givenCount && tool->givens[from].object->detail->label.assumed && from <= index)
            ++from;
    const bool inFirst = split && tool->givens[index].object->detail->label.assumed;
    return inFirst ? index + 1 : index - (split ? from : 0) + 1;
}

// Replaces the template's %i and %s by the number and the text.
void FormatPrompt(const char* format, int32_t number, const char* text, char* out, size_t capacity)
{
    size_t used = 0;
    const auto put = [&](const char* s, size_t n) {
        // Keeps one byte for the NUL, so long texts are cut. The capacity must be at least 1.
        n = std::min(n, capacity - 1 - used);
        std::memcpy(out + used, s, n);
        used += n;
    };
    for (const char* c = format; *c && used + 1 < capacity; ++c) {
        if (c[0] == '%' && c[1] == 'i') {
            char digits[16];
            const int written = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
            put(digits, static_cast<size_t>(std::max(written, 0)));
            ++c;
        } else if (c[0] == '%' && c[1] == 's') {
            // The inserted text is not searched for placeholders, so a percent sign in a label
            // comes out unchanged.
            put(text, std::strlen(text));
            ++c;
        } else {
            put(c, 1);
        }
    }
    out[used] = 0;
}

}  // namespace

// Callback of gPromptTip. The buffer is newly allocated and handed over through *text; it is
// zeroed, so the early return below gives an empty prompt. *text is null when memory runs out.
void ToolUsePromptText(char** text, const StatusTipProvider*)
{
    *text = static_cast<char*>(MemAlloc(kPromptBytes, kMemZero));
    if (!*text || !gRun.active || gRun.prompt == kPromptNone)
        return;
    char format[256];
    GetListString(kListToolPrompts, static_cast<uint16_t>(gRun.prompt), format, sizeof format);
    char argument[256] = {};
    int32_t number = 0;
    if (gRun.prompt == kPromptMatch && !gRun.builtin) {
        // The given's label belongs to the tool sketch, so its name is read with that sketch as
        // the current one.
        SketchScope scope(gRun.ctx.tool);
        LabelGetTypedName(ToolObjectAt(gRun.ctx.tool, gRun.given), kLabelDerived, argument, sizeof argument, true);
        number = GivenNumber();
    } else {
        // Uses the same three-per-kind numbering as the undo name; the lower bound turns the -3 of
        // kind 0 into 0.
        GetListString(kListKindNames, static_cast<uint16_t>(std::max(gRun.kind * 3 - 3, 0)), argument, sizeof argument);
    }
    FormatPrompt(format, number, argument, *text, kPromptBytes);
}
