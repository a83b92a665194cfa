/*
 * Keeps one candidate object under the mouse for a dialog and turns a click into a callback.
 * PickBegin fills the shared gPick record; PickTrack moves the highlight and notes a refused
 * object; PickClick tracks once more at its own point and then calls onPick or onMiss; PickEnd and
 * PickCancel reset the record. A filter call with a null object means that there is nothing to
 * judge. The list highlight keeps its own state in gHover and does not touch gPick.
 */
#include "core/interaction/pick.h"

#include "core/model/classes.h"
#include "core/interaction/hit.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"

namespace {

constexpr uint8_t kHoverBit = 0x01;
constexpr int32_t kLabelStateNamed = 3;

struct PickState {
    PickFilterFn filter;
    PickAssignFn onPick;
    PickAssignFn onMiss;
    void* user;
    uint32_t candidate;  // handles; 0 none
    bool candidateBitSet;
    // Handle of the object the filter turned down at the last tracked point, 0 for none; PickClick
    // passes it to onMiss.
    uint32_t refused;
};

struct HoverState {
    uint32_t object;
    uint8_t visibility;
    bool labelShown;
    bool bitSet;
};

PickState gPick = {};
HoverState gHover = {};

void Unhighlight(SketchObject* object, bool bitSet)
{
    if (!object)
        return;
    if (bitSet)
        object->objFlags &= static_cast<uint8_t>(~kHoverBit);
    SkInvalidateObject(object);
}

// Sets the hover bit; true when it was clear, so that taking it off again is ours to do.
bool Highlight(SketchObject* object)
{
    const bool wasClear = !(object->objFlags & kHoverBit);
    object->objFlags |= kHoverBit;
    SkInvalidateObject(object);
    return wasClear;
}

void DropCandidate()
{
    Unhighlight(ObjFromHandle(gPick.candidate), gPick.candidateBitSet);
    gPick.candidate = 0;
    gPick.candidateBitSet = false;
}

void Notify()
{
    if (gPick.filter)
        gPick.filter(gPick.user, nullptr);
}

}  // namespace

void PickBegin(void* user, PickFilterFn filter, PickAssignFn assign, PickAssignFn missPrompt)
{
    gPick = {.filter = filter, .onPick = assign, .onMiss = missPrompt, .user = user, .candidate = 0,
             .candidateBitSet = false, .refused = 0};
    Notify();
}

bool PickTrack(IntPoint point)
{
    if (!gPick.filter || !gCurrentSketch)
        return false;
    uint8_t flags = 0;
    SketchObject* hit = HitFindObject(point, nullptr, true, &flags);
    // A hit on a label or an axis number counts as empty space, so the filter is not asked and
    // nothing is noted as refused.
    if (flags & (kHitLabel | kHitAxisNumber))
        hit = nullptr;
    gPick.refused = 0;
    if (hit && !gPick.filter(gPick.user, hit)) {
        gPick.refused = hit->handle;
        hit = nullptr;
    }
    SketchObject* current = ObjFromHandle(gPick.candidate);
    if (!hit && !current)
        return false;
    if (!hit)
        Notify();
    // An unchanged candidate is left alone: highlighting it again would find its bit already set,
    // record candidateBitSet as false and so leave the bit on after DropCandidate.
    if (hit != current) {
        DropCandidate();
        if (hit) {
            gPick.candidate = hit->handle;
            gPick.candidateBitSet = Highlight(hit);
        }
    }
    return hit != nullptr;
}

int32_t PickClick(IntPoint point, PickAfterFn* after)
{
    *after = nullptr;
    const bool tracked = PickTrack(point);
    if (SketchObject* candidate = ObjFromHandle(gPick.candidate); tracked && candidate && gPick.onPick) {
        *after = gPick.onPick(gPick.user, candidate);
        return 1;
    }
    if (!gPick.onMiss)
        return 0;
    *after = gPick.onMiss(gPick.user, ObjFromHandle(gPick.refused));
    return 1;
}

void* PickUserData()
{
    return gPick.user;
}

void PickEnd()
{
    Notify();
    DropCandidate();
    // With the filter null again, PickTrack answers false until the next PickBegin.
    gPick = {};
}

void PickCancel()
{
    DropCandidate();
    Notify();
    gPick = {};
}

SketchObject* PickSetHoverObject(SketchObject* object)
{
    SketchObject* previous = ObjFromHandle(gHover.object);
    if (object == previous)
        return previous;
    if (previous) {
        if (gHover.labelShown)
            LabelSetVisible(previous, false, nullptr, true);
        SkInvalidateObject(previous);
        SetObjectHiddenIfChanged(previous, gHover.visibility, false);
        Unhighlight(previous, gHover.bitSet);
    }
    gHover = {};
    if (!object)
        return previous;
    gHover.object = object->handle;
    // Saved before the object is shown below, since the next call puts this visibility back.
    gHover.visibility = object->visibility;
    int32_t (*hasLabel)(const SketchObject*) = kClassTable[object->objClass].hasLabel;
    if (object->detail->label.state >= kLabelStateNamed && !object->labelShown && hasLabel && hasLabel(object)) {
        LabelSetVisible(object, true, nullptr, true);
        gHover.labelShown = true;
    }
    SetObjectHiddenIfChanged(object, kVisShown, false);
    gHover.bitSet = Highlight(object);
    return previous;
}
