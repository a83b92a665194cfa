// One walk over the rings 1..10 draws what meets the update rectangle and, on
// screen, collects the extent of everything shown into the page rectangle.
//
// Screen pass, per ring: a ring whose marks go before its objects has them drawn
// at its first object that meets the rectangle; selected objects of a ring whose
// marks go instead of them are drawn only by drawSelection after the ring; up to
// two hover-highlighted objects are set aside and drawn after the ring, the last
// set aside first, so that they lie on top; the marks of the other rings follow
// the ring when one of its selected objects was met.
#include "core/model/draw.h"

#include <cstring>
#include <span>

#include "core/model/classes.h"
#include "core/model/sketch_listeners.h"
#include "core/model/hooks.h"
#include "core/model/host_calls.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/ring_index.h"
#include "core/model/sketch.h"

static_assert(kDrawRingCount == kRingCount);

static constexpr int32_t kHoverAsideLimit = 2;
static constexpr uint8_t kHoverFlag = 0x01;
static constexpr int32_t kTraceBucket = 13;

static const ObjectClass& ClassOf(const SketchObject* object)
{
    return kClassTable[object->objClass];
}

static bool IsSelected(const SketchObject* object)
{
    return object->selected;
}

// The next object of a circular ring after `object`, null after its last.
static SketchObject* RingNext(const SketchObject* head, const SketchObject* object)
{
    return object->detail->ringNext == head ? nullptr : object->detail->ringNext;
}

static bool IsShownAndDefined(const SketchObject* object)
{
    return object->defined && object->visibility == kVisShown;
}

// The update rectangle grown by 7 pixels, except on sides already near the limits.
static IntRect GrowUpdate(const IntRect& rect)
{
    IntRect grown = rect;
    if (grown.left > -32761)
        grown.left = static_cast<int16_t>(grown.left - 7);
    if (grown.top > -32761)
        grown.top = static_cast<int16_t>(grown.top - 7);
    if (grown.right < 32760)
        grown.right = static_cast<int16_t>(grown.right + 7);
    if (grown.bottom < 32760)
        grown.bottom = static_cast<int16_t>(grown.bottom + 7);
    return grown;
}

// The object's box: its bounds with its label. Unions the extent it adds to the
// page rectangle into `extent` when one is given.
static IntRect ObjectBox(const SketchObject* object, IntRect* extent)
{
    IntRect box = object->bounds;
    if (extent)
        RectUnion(ObjOuterBoxOrBounds(object), extent);
    IntRect label;
    // Most labels are hidden: the record's flag is tested before the call.
    if (object->labelShown && kCoreHooks.labelRect(object, &label)) {
        if (extent)
            RectUnion(label, extent);
        RectUnion(label, &box);
    }
    return box;
}

static void DrawLabel(GraphicsPort* port, SketchObject* object)
{
    const ObjectClass& cls = ClassOf(object);
    // Most labels are hidden: the record's flag is tested before the class.
    if (LabelIsShown(object) && cls.hasLabel && cls.hasLabel(object))
        kCoreHooks.drawLabel(port, object);
}

static void DrawScaled(GraphicsPort* port, SketchObject* object)
{
    ClassOf(object).drawScaled(port, object);
    DrawLabel(port, object);
}

static void DrawPictureGroup(GraphicsPort* port, SketchObject* object, const IntRect& box)
{
    const IntRect* outer = ObjOuterBox(object);
    BeginMetafileGroup(port, object, outer ? *outer : box);
    DrawScaled(port, object);
    EndMetafileGroup(port, object);
}

static void DrawObject(GraphicsPort* port, SketchObject* object)
{
    if (ClassOf(object).draw)
        ClassOf(object).draw(port, object);
}

// Visits the ring's objects from its head on: through the ring's array when
// there is one, which spares reading each object's links.
template <typename Visit>
static void ForEachInDrawOrder(int32_t ring, Visit visit)
{
    const std::span<SketchObject* const> objects = RingObjects(ring);
    if (!objects.empty()) {
        for (auto o = objects.rbegin(); o != objects.rend(); ++o)
            visit(*o);
        return;
    }
    SketchObject* head = gCurrentSketch->rings[ring];
    for (SketchObject* object = head; object; object = RingNext(head, object))
        visit(object);
}

// The screen pass's walk of one ring; `extent` collects what the ring shows.
static void DrawRingOnScreen(GraphicsPort* port, const IntRect& update, int32_t ring, IntRect* extent)
{
    const RingMarkMode mode = kRingMarkModes[ring];
    SketchObject* aside[kHoverAsideLimit] = {};
    int32_t asideCount = 0;
    bool met = false;
    bool marksWanted = false;
    ForEachInDrawOrder(ring, [&](SketchObject* object) {
        if (!IsShownAndDefined(object))
            return;
        if (!RectsOverlap(ObjectBox(object, extent), update))
            return;
        if (!met && mode == kMarksBefore)
            SkDrawSelectionMarks(port, update, ring);
        met = true;
        const bool selected = IsSelected(object);
        const bool byClass = !(selected && mode == kMarksInstead);
        if (byClass && (object->objFlags & kHoverFlag) && asideCount < kHoverAsideLimit)
            aside[asideCount++] = object;
        else if (byClass)
            DrawObject(port, object);
        if (object->traced && object->tracePending)
            SkTraceObject(port, object);
        DrawLabel(port, object);
        marksWanted |= selected && mode != kMarksBefore;
    });
    while (asideCount > 0)
        DrawObject(port, aside[--asideCount]);
    if (marksWanted)
        SkDrawSelectionMarks(port, update, ring);
}

// The printing and selection-picture walk of one ring.
static void DrawRingScaled(GraphicsPort* port, const IntRect& update, int32_t ring, DrawPassKind kind)
{
    SketchObject* head = gCurrentSketch->rings[ring];
    for (SketchObject* object = head; object; object = RingNext(head, object)) {
        if (!IsShownAndDefined(object) || !ClassOf(object).drawScaled)
            continue;
        const IntRect box = ObjectBox(object, nullptr);
        if (!RectsOverlap(box, update))
            continue;
        if (kind == kDrawScaled)
            DrawScaled(port, object);
        else if (IsSelected(object))
            DrawPictureGroup(port, object, box);
    }
}

void SkDrawPass(GraphicsPort* port, const IntRect& rect, DrawPassKind kind, const PrintSettings*)
{
    Sketch* sketch = gCurrentSketch;
    // The open text editor's box joins the extent once the editor record has one.
    IntRect extent;
    RectSetEmpty(&extent);
    if (kind != kDrawSelectionPicture && RectIsEmpty(rect))
        return;
    const IntRect update = GrowUpdate(rect);
    for (int32_t ring = 1; ring < kDrawRingCount; ring++) {
        if (kind == kDrawScreen)
            DrawRingOnScreen(port, update, ring, &extent);
        else
            DrawRingScaled(port, update, ring, kind);
    }
    if (kind != kDrawScreen)
        return;
    SkNotifyListeners(update, port);
    if (std::memcmp(&extent, &sketch->pageRect, sizeof extent) != 0) {
        sketch->pageRect = extent;
        StartViewIdleTimer();
    }
}

void SkDraw(GraphicsPort* port, const IntRect& update)
{
    SkDrawPass(port, update, kDrawScreen, nullptr);
}

void SkDrawScaled(GraphicsPort* port, const IntRect& rect, const PrintSettings* pageData)
{
    SkDrawPass(port, rect, kDrawScaled, pageData);
}

void SkPrintDraw(GraphicsPort* port)
{
    Sketch* sketch = gCurrentSketch;
    HostRefreshViewRect(sketch);
    IntRect rect = sketch->pageRect;
    RectIntersect(sketch->window, &rect);
    SkDrawPass(port, rect, kDrawSelectionPicture, nullptr);
}

// False when no selected object lies in the ring, which spares walking it;
// known from a short selection, whose classes fix their rings.
static bool RingMayHoldSelection(int32_t ring)
{
    constexpr int32_t kLookLimit = 16;
    int32_t looked = 0;
    for (const SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        const int32_t layer = ClassOf(o).layer;
        if (++looked > kLookLimit || layer == kLayerByObject || layer == ring)
            return true;
    }
    return false;
}

void SkDrawSelectionMarks(GraphicsPort* port, const IntRect& rect, int32_t ring)
{
    if (!RingMayHoldSelection(ring))
        return;
    bool penOn = false;
    ForEachInDrawOrder(ring, [&](SketchObject* object) {
        if (!IsSelected(object) || !IsShownAndDefined(object) || !RectsOverlap(object->bounds, rect))
            return;
        const ObjectClass& cls = ClassOf(object);
        if (!cls.drawSelection)
            return;
        if (!penOn)
            RenderSelectionPen(port, ring, true);
        penOn = true;
        cls.drawSelection(port, object);
    });
    if (penOn)
        RenderSelectionPen(port, ring, false);
}

void SkTraceObject(GraphicsPort* port, SketchObject* object)
{
    Sketch* sketch = gCurrentSketch;
    PortTraceObject(port, object);
    object->tracePending = 0;
    IntRect traced = object->bounds;
    if (!RectIntersect(sketch->window, &traced))
        return;
    const bool wasEmpty = RectIsEmpty(sketch->traceRect);
    RectUnion(traced, &sketch->traceRect);
    if (wasEmpty && gCurrentIsFront)
        kCoreHooks.markCommandsDirty(kTraceBucket);
}
