/*
 * Creates, switches and frees sketches, and gathers the areas to redraw or print. Much of the code
 * works on gCurrentSketch, and list storage comes from the one installed pool, so SetCurrentSketch
 * must change sketch and pool together. ActivateSketch then makes the current sketch the front
 * one. SkFree makes its sketch current first, takes it apart from the objects down to the record
 * and puts the previous sketch back.
 */
#include "core/model/sketch.h"

#include <cstring>

#include "core/base/clock.h"
#include "core/base/memory.h"
#include "core/base/list.h"
#include "core/model/graph_edit.h"
#include "core/model/handles.h"
#include "core/model/hooks.h"
#include "core/model/kinds.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/object_query.h"
#include "core/base/rect.h"
#include "core/model/selection.h"
#include "core/model/undo.h"

Sketch* gCurrentSketch = nullptr;
void* gCurrentDocument = nullptr;
int32_t gCurrentIsFront = 0;
Sketch* gFrontSketch = nullptr;
void* gFrontDocument = nullptr;

inline constexpr IntRect kWholePlane = {-32640, -32640, 32639, 32639};
inline constexpr IntRect kInvalidateAll = {-20000, -20000, 20000, 20000};
inline constexpr int32_t kLargeCurveFactor = 7;

Sketch* SkCreate(int32_t poolWords, void* parent)
{
    auto* sketch = static_cast<Sketch*>(MemAlloc(sizeof(Sketch), kMemZero | kMemNoReserve));
    if (!sketch)
        return nullptr;
    RingIndexFree(sketch);  // one left by a sketch freed without SkFree at this address
    if (!ListPoolNew(&sketch->pool, poolWords < 4 ? 0 : static_cast<uint32_t>(poolWords))) {
        MemFree(sketch);
        return nullptr;
    }
    sketch->parent = parent;
    sketch->prefs = gPreferences.sketch;
    sketch->dirty = kWholePlane;
    sketch->traceRect = kRectEmpty;
    XformDialogDefaults(&sketch->transformState);
    MotionStateInit(&sketch->motion.state);
    sketch->motion.sketch = sketch;
    PrintSettingsInit(&sketch->printSettings);
    LabelCountersReset(sketch->labelCounters);
    return sketch;
}

void SetCurrentSketch(Sketch* sketch, Sketch** previous)
{
    if (previous)
        *previous = gCurrentSketch;
    // Going on with the same sketch would take its pool for null, since an installed pool is not
    // in the field, and leave no pool installed.
    if (sketch == gCurrentSketch) {
        if (!sketch)
            gCurrentIsFront = 0;
        return;
    }
    Sketch* old = gCurrentSketch;
    gCurrentSketch = sketch;
    gCurrentDocument = sketch ? sketch->parent : nullptr;
    gCurrentIsFront = sketch && sketch == gFrontSketch;
    ListPool* pool = nullptr;
    if (sketch) {
        pool = sketch->pool;
        sketch->pool = nullptr;  // installed: gListPool is the one to use
    }
    // Going from A to B, B's pool is installed and A's comes back here to be kept in A until its
    // next turn.
    ListPool* oldPool = ListSwapPool(pool);
    if (old)
        old->pool = oldPool;
}

void ActivateSketch()
{
    // First, while gFrontSketch still names the sketch being left.
    kCoreHooks.syncMotionState(gFrontSketch, gCurrentSketch);
    kCoreHooks.endModesExcept(kModeAnimating | kModePaused);
    gFrontSketch = gCurrentSketch;
    gFrontDocument = gFrontSketch ? gFrontSketch->parent : nullptr;
    if (gFrontSketch)
        SetDeadline(&gFrontSketch->motion.frameDeadline, 0);  // its next frame runs at once
    gCurrentIsFront = gCurrentSketch != nullptr;
    for (int32_t bucket = 1; bucket <= 15; ++bucket)
        kCoreHooks.markCommandsDirty(bucket);
    kCoreHooks.restartLocusCheck(0, 0);
}

// With the sketch current and front: ends its interaction modes, closes its
// text editor and leaves no front sketch, before anything of it is freed.
static void LeaveFront(Sketch* sketch)
{
    kCoreHooks.endModesExcept(kModeAnimating | kModePaused);
    if (sketch->textEditor) {
        kCoreHooks.freeTextEditor(sketch->textEditor, 1);
        sketch->textEditor = nullptr;
    }
    // Activating with no current sketch clears the front one. The sketch is then made current
    // again but not front, so selection changes during its deletion mark no commands.
    SetCurrentSketch(nullptr, nullptr);
    ActivateSketch();
    SetCurrentSketch(sketch, nullptr);
}

// The objects go last to first, each leaving its parents' children lists,
// which find it from the end: a long list that an undo left newest first is
// turned around first, so that closing costs no search along it per child.
static void TurnNewestFirstChildren(Sketch* sketch)
{
    SkRenumberObjects();
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        uint16_t count = 0;
        const uint32_t* children = ListEntriesAndCount(o->children, &count);
        if (count < kReverseChildrenFrom)
            continue;
        // The two ends stand for the whole list: a first child with a later stamp than the last
        // means newest first.
        const SketchObject* first = ObjFromHandle(children[0]);
        const SketchObject* last = ObjFromHandle(children[count - 1]);
        if (ObjIsListed(first) && ObjIsListed(last) && first->stamp > last->stamp)
            GraphReverseChildren(o);
    }
}

void SkFree(Sketch* sketch)
{
    if (!sketch)
        return;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    if (sketch == gFrontSketch)
        LeaveFront(sketch);
    // Still open only if the sketch was not in front; LeaveFront has cleared the pointer
    // otherwise.
    if (sketch->textEditor) {
        kCoreHooks.freeTextEditor(sketch->textEditor, 1);
        sketch->textEditor = nullptr;
    }
    SkStopMotion(sketch);
    UndoDropHistory(sketch, 0);
    TurnNewestFirstChildren(sketch);
    // Last to first, so that children go before their parents.
    for (SketchObject* o = sketch->lastObject; o;) {
        // Taken before DeleteObject, after which o must not be read.
        SketchObject* prev = o->prev;
        DeleteObject(o, false, true);
        o = prev;
    }
    // Frees the installed pool, this sketch's own while it is current, once no object needs its
    // lists.
    ListPoolFree();
    ObjStoreFree(&sketch->records);
    WalkCacheFree(&sketch->walk);
    MotionStateFree(&sketch->motion.state);
    RingIndexFree(sketch);
    MemFree(sketch->name);
    MemFree(sketch->toolObjects);
    MemFree(sketch->givens);
    MemFree(sketch->comment);
    // Before the record is freed, because the switch writes the outgoing pool into it. When the
    // sketch was itself the one current at the start, none is current afterwards.
    SetCurrentSketch(nullptr, nullptr);
    if (previous != sketch)
        SetCurrentSketch(previous, nullptr);
    MemFree(sketch);
}

StatusCode SkSetName(Sketch* sketch, const char* text)
{
    // Freed before text is read, so text must not point into the present name.
    MemFree(sketch->name);
    sketch->name = nullptr;
    StatusCode status = kStatusOk;
    if (text) {
        size_t length = std::strlen(text) + 1;
        sketch->name = static_cast<char*>(MemAlloc(length, 0));
        if (sketch->name)
            std::memcpy(sketch->name, text, length);
        else
            status = kStatusNoMemory;
    }
    // Also after a failed copy, when the title is given null.
    kCoreHooks.setScriptTitle(sketch, sketch->name);
    return status;
}

void SkInvalidateObject(const SketchObject* object)
{
    RingObjectChanged(object);
    ObjUnionBounds(&gCurrentSketch->dirty, object);
}

void SkInvalidateRect(const IntRect* rect)
{
    if (!rect)
        gCurrentSketch->dirty = kInvalidateAll;
    else
        RectUnion(*rect, &gCurrentSketch->dirty);
}

static IntRect ExtentBox(const SketchObject* object, bool useOuterBox, bool clipLargeCurves)
{
    const Sketch* sketch = gCurrentSketch;
    IntRect box = useOuterBox ? ObjOuterBoxOrBounds(object) : object->bounds;
    // At a resolution of 96 the limit is 7 * 96 = 672: a curve 700 wide is cut to the window, one
    // 672 wide and high is not.
    int32_t limit = kLargeCurveFactor * gPreferences.screenResolution;
    bool large = box.right - box.left > limit || box.bottom - box.top > limit;
    if (clipLargeCurves && object->objClass == kClassCurve && large)
        RectIntersect(sketch->window, &box);
    return box;
}

void SkExtent(bool selectedOnly, bool useOuterBox, bool clipLargeCurves, IntRect* rect)
{
    *rect = kRectEmpty;
    for (const SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (!o->defined || o->visibility != kVisShown || (selectedOnly && !SelIsSelected(o)))
            continue;
        RectUnion(ExtentBox(o, useOuterBox, clipLargeCurves), rect);
        IntRect label;
        // A label can lie outside its object's box, so it is added on its own.
        if (kCoreHooks.labelRect(o, &label))
            RectUnion(label, rect);
    }
}

void SkExtentSelected(IntRect* rect, bool useOuterBox, bool clipLargeCurves)
{
    SkExtent(true, useOuterBox, clipLargeCurves, rect);
}

void SkComputePageRect(bool clipLargeCurves)
{
    Sketch* sketch = gCurrentSketch;
    SkExtent(false, true, clipLargeCurves, &sketch->pageRect);
    // Works on a copy, so that cutting to the window leaves traceRect whole.
    IntRect traces = sketch->traceRect;
    if (gPrintMode && !RectIsEmpty(traces) && RectIntersect(sketch->window, &traces))
        RectUnion(traces, &sketch->pageRect);
}

// Top 350 and left 150 give 3 ^ 1 = 2, and so do top 150 and left 350: equal keys do not prove
// equal positions. Division drops the fraction towards zero, so -49 to 149 all count as 0.
int16_t SkViewPositionKey(const Sketch* sketch)
{
    int32_t top = (sketch->window.top - 50) / 100;
    int32_t left = (sketch->window.left - 50) / 100;
    return static_cast<int16_t>(top ^ left);
}
