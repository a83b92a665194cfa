// Each step of a parameter runs as a one-frame value motion, so it is undone
// like a drag; steps that continue the last one add no undo step.
#include "core/interaction/param_step.h"

#include <cmath>

#include "core/base/clock.h"
#include "core/interaction/drag.h"
#include "core/interaction/motion.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/values/expr_record.h"
#include "core/values/parameters.h"

static constexpr int32_t kUndoVerbChange = 27;
static constexpr int32_t kNameParameter = 183;
static constexpr int32_t kNameParameters = 184;

namespace {
struct StepMemory {
    Sketch* sketch;
    uint32_t selectionCount;
    bool up;
    Deadline deadline;
};
StepMemory gLastStep = {};
}  // namespace

static bool ContinuesLastStep(bool up)
{
    return gLastStep.sketch == gCurrentSketch && gLastStep.selectionCount == gCurrentSketch->selectionCount &&
           gLastStep.up == up && !DeadlinePassed(gLastStep.deadline);
}

// The selected parameters linked through chain, oldest selected first.
static SketchObject* SelectedParameters(int32_t* count)
{
    SketchObject* head = nullptr;
    *count = 0;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        if (o->objClass != kCalcClass || !ParamIsParameter(o))
            continue;
        o->chain = head;
        head = o;
        ++*count;
    }
    return head;
}

// Traced objects of the chain that are not yet due for the trace buffer get
// due and are redrawn; whether any did.
static bool MarkTracedForTrace(SketchObject* chain)
{
    bool marked = false;
    for (SketchObject* o = chain; o; o = o->chain)
        if (o->traced && !o->tracePending) {
            SkInvalidateObject(o);
            o->tracePending = 1;
            marked = true;
        }
    return marked;
}

// The traced dependents stay due for the trace buffer until a drawing pass
// traces them, as the views draw them where the step took them.
static void RecomputeDependents(SketchObject* chain)
{
    SketchObject* head = chain;
    if (!head || ObjCollectDependents(&head, false) == 0)
        return;
    const bool traced = MarkTracedForTrace(head);
    if (traced)
        FlushSketchWindow(false);
    ObjRecomputeChain(head, true, nullptr);
    if (traced)
        FlushSketchWindow(false);
}

void ParamStepSelected(bool up)
{
    const bool continues = ContinuesLastStep(up);
    int32_t count = 0;
    SketchObject* chain = SelectedParameters(&count);
    bool anyStarted = false;
    for (SketchObject* o = chain; o && !continues; o = o->chain) {
        bool started = false;
        if (MotionController* motion = MotionNew(o, nullptr, kMotionValue, 0, nullptr, 0))
            MotionStart(motion, 1, &started);
        anyStarted = anyStarted || started;
    }
    if (!continues && anyStarted) {
        const UndoDescriptor undo = {.verb = kUndoVerbChange, .name = count == 1 ? kNameParameter : kNameParameters,
                                     .hidden = 0, .text = nullptr};
        DragWriteUndo(undo, chain);
    }
    for (SketchObject* o = chain; o; o = o->chain) {
        MotionStopForObject(o, 1, 1);
        ParamAnimationValues a;
        ParamGetAnimation(o, &a, false);
        const double step = std::fabs(a.keyIncrement);
        if (ParamSetValue(o, ParamGetValue(o) + (up ? step : -step), false))
            RecomputeObject(o, nullptr, true);
    }
    RecomputeDependents(chain);
    gLastStep = {.sketch = gCurrentSketch, .selectionCount = gCurrentSketch->selectionCount, .up = up,
                 .deadline = {}};
    SetDeadline(&gLastStep.deadline, kParamStepWindowMs);
}

