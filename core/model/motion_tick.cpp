// A frame runs with its sketch current and restores the previous one. Three plain
// flags keep the busy loops from running inside themselves: a frame started from
// inside a frame (a flash started by the motion engine) is skipped, a paced pass
// started from inside one is left to the outer pass, and a flash started while
// another runs does nothing.
#include "core/model/motion_tick.h"

#include <cstddef>
#include <iterator>
#include <type_traits>

#include "core/base/memory.h"
#include "core/model/preferences.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/base/rect.h"
#include "core/model/sketch.h"
#include "core/model/hooks.h"

// SkMotionOf casts a task pointer straight to its SketchMotion, which works only while the record
// is standard layout with the task at offset 0. Moving the field or giving the record a virtual
// function stops the build here.
static_assert(std::is_standard_layout_v<SketchMotion> && offsetof(SketchMotion, task) == 0);

// Added to the frame length of slowed background sketches only; SkAdaptMotionDelay moves it after
// each paced pass.
int32_t gMotionDelay = 0;
// Raised by SkMotionTask and cleared before each paced pass, so a late frame run between passes
// does not count toward the next adjustment.
bool gMotionLate = false;

static bool gInMotionFrame = false;
static bool gInPacedPass = false;
static bool gInFlash = false;

namespace {

// Raises a re-entry flag for the life of the scope.
struct FlagScope {
    // The destructor lowers the flag instead of restoring an earlier value. A scope may therefore
    // be opened only after testing that the flag is down, or an inner scope would end the outer
    // one's protection.
    bool& flag;
    explicit FlagScope(bool& raised) : flag(raised) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};

struct FlashStart {
    int32_t level;
    int32_t step;
};

// By mode 0..3; other modes start as mode 0.
constexpr FlashStart kFlashStarts[] = {
    {.level = 1, .step = 1},
    {.level = 10, .step = 1},
    {.level = 10, .step = -1},
    {.level = 20, .step = -1},
};
static_assert(std::size(kFlashStarts) == 4);
constexpr int32_t kFlashLevelMin = 1;
constexpr int32_t kFlashLevelMax = 20;
constexpr int32_t kFlashFrameTickMs = 12;
constexpr int32_t kFlashFramePassMs = 25;
constexpr uint8_t kObjFlashing = 0x08;

}  // namespace

static SketchMotion* SkMotionOf(IdleTask* task)
{
    return reinterpret_cast<SketchMotion*>(task);
}

static int32_t SkFrameLength(const Sketch* sketch)
{
    // With the preference on and a delay of 60, a background sketch gets frames of 16 + 60 = 76 ms
    // while the front sketch stays at 16.
    bool slowed = gPreferences.slowBackground != 0 && sketch != gFrontSketch;
    return kMotionPacing.frameMs + (slowed ? gMotionDelay : 0);
}

// True when fading is on and there are traces to fade.
static bool SkFadeTraces(SketchMotion* motion)
{
    Sketch* sketch = motion->sketch;
    if (sketch->prefs.traceFading <= 0 || RectIsEmpty(sketch->traceRect))
        return false;
    // The test comes before the decrement: an interval of 3 lets three frames pass (3, 2, 1) and
    // fades on the fourth, when the countdown reads 0.
    if (motion->fadeCountdown-- <= 0) {
        PortFadeTracesStep();
        motion->fadeCountdown = PortFadeInterval(sketch);
    }
    // Also true on frames that only count down, so the task goes on reporting work until the
    // traced area is empty.
    return true;
}

void SkStartMotion(Sketch* sketch)
{
    // The record's own sketch pointer has to be set before this call: SkMotionTask reads the
    // sketch from it, and nothing here fills it in.
    SketchMotion* motion = &sketch->motion;
    if (motion->task.active)
        return;
    IdleAdd(&motion->task, SkMotionTask, 0);
    SetDeadline(&motion->frameDeadline, 0);
    // The late limit runs from the start, so even the first frame counts as late when it comes
    // after more than 100 ms.
    SetDeadline(&motion->lateDeadline, kMotionPacing.lateMs);
}

void SkStopMotion(Sketch* sketch)
{
    if (!sketch->motion.task.active)
        return;
    Sketch* previous = nullptr;
    // The stop hook is given no sketch, so the one being stopped is made current around it and the
    // previous one is put back at the end.
    SetCurrentSketch(sketch, &previous);
    kCoreHooks.stopAllMotions(0);
    if (sketch == gFrontSketch)
        RedrawAfterChange(0);
    IdleRemove(&sketch->motion.task);
    SetCurrentSketch(previous, nullptr);
}

void SkMotionTick(bool restart)
{
    Sketch* sketch = gCurrentSketch;
    if (!sketch || !sketch->motion.task.active)
        return;
    // A zero deadline gets the call below past the deadline test; without restart, a tick before
    // the frame is due does nothing.
    if (restart)
        SetDeadline(&sketch->motion.frameDeadline, 0);
    SkMotionTask(&sketch->motion.task, kIdleStep);
}

int32_t SkMotionTask(IdleTask* task, int32_t)
{
    if (!task && !gCurrentSketch)
        return 0;
    SketchMotion* motion = task ? SkMotionOf(task) : &gCurrentSketch->motion;
    // A skipped frame returns 1 because nothing has been examined yet, and 0 would report that the
    // work is finished.
    if (gInMotionFrame || !DeadlinePassed(motion->frameDeadline))
        return 1;
    FlagScope frame(gInMotionFrame);
    Sketch* sketch = motion->sketch;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    ++motion->frameCount;
    // Lateness is judged against the deadline the previous frame set, so this test has to come
    // before both deadlines are renewed.
    if (DeadlinePassed(motion->lateDeadline))
        gMotionLate = true;
    // Set before the work is done, so the frame length runs from start to start and the time spent
    // drawing counts as part of it.
    SetDeadline(&motion->frameDeadline, SkFrameLength(sketch));
    SetDeadline(&motion->lateDeadline, kMotionPacing.lateMs);
    int32_t more = kCoreHooks.stepMotions();
    if (SkFadeTraces(motion))
        more = 1;
    if (sketch->textEditor) {
        kCoreHooks.blinkCaret(sketch->textEditor);
        more = 1;
    }
    if (sketch->runningButtons) {
        kCoreHooks.tickPresentations();
        more = 1;
    }
    FlushSketchWindow(sketch != gFrontSketch);
    SetCurrentSketch(previous, nullptr);
    return more;
}

static void SkAdaptMotionDelay()
{
    // The delay climbs twice as fast as it falls. The ceiling is tested before adding, so it can
    // be overshot once: 240 becomes 270 after a late pass, then 255 after a timely one.
    if (gMotionLate) {
        if (gMotionDelay < kMotionPacing.delayCeilMs)
            gMotionDelay += kMotionPacing.delayRiseMs;
    } else if (gMotionDelay > 0) {
        gMotionDelay -= kMotionPacing.delayFallMs;
        if (gMotionDelay < 0)
            gMotionDelay = 0;
    }
}

bool SkUpdateWithPacing()
{
    // The inner call runs no task and leaves the lateness flag alone; it only tells whether tasks
    // are registered.
    if (gInPacedPass)
        return gIdleTasks != nullptr;
    FlagScope pass(gInPacedPass);
    gMotionLate = false;
    bool more = IdleRunPass();
    // Adjusted after the pass, so the new delay first shows in frame deadlines set later.
    SkAdaptMotionDelay();
    return more;
}

static void SkRestartIfTraced(Document*, Sketch* page, void*)
{
    // A sketch whose task already runs is left as it is, because SkStartMotion returns early for
    // it.
    if (page && !RectIsEmpty(page->traceRect))
        SkStartMotion(page);
}

void SkRestartAllMotion()
{
    ForEachOpenSketch(SkRestartIfTraced, nullptr);
}

static void FlashInvalidate(SketchObject* const* objects)
{
    // Walks the null-ended array and not the chain links, so it does not depend on those links
    // staying intact while frames run.
    for (; *objects; ++objects)
        SkInvalidateObject(*objects);
}

// Runs the frames from the start level until the level leaves 1..20. A late
// frame makes the step larger; a timely one waits out the frame and brings the
// step back toward one.
static void FlashRunFrames(SketchObject* const* objects, FlashStart start, bool viaMotionTick)
{
    int32_t frameMs = viaMotionTick ? kFlashFrameTickMs : kFlashFramePassMs;
    int32_t level = start.level;
    int32_t step = start.step;
    // The direction is fixed for the whole run. The step never shrinks past this unit, so it
    // cannot reach zero or turn round, and the level is sure to leave its range.
    int32_t unit = step > 0 ? 1 : -1;
    while (level >= kFlashLevelMin && level <= kFlashLevelMax) {
        Deadline frame = 0;
        SetDeadline(&frame, frameMs);
        // The weight is set before the frame runs, so whatever that frame draws already uses this
        // level.
        RenderSetBlendWeight(level);
        if (viaMotionTick)
            SkMotionTick(false);
        else
            SkUpdateWithPacing();
        FlashInvalidate(objects);
        FlushSketchWindow(true);
        // From level 10 with step 1, a late frame makes the step 2 and the level 12; a timely
        // frame then brings the step back to 1 and the level to 13.
        if (DeadlinePassed(frame)) {
            step += unit;
        } else {
            WaitForDeadline(frame);
            if (step != unit)
                step -= unit;
        }
        level += step;
    }
}

void FlashObjects(SketchObject* chain, int32_t mode, bool viaMotionTick)
{
    if (gInFlash || !chain)
        return;
    size_t count = 0;
    for (SketchObject* object = chain; object; object = object->chain)
        ++count;
    // One slot more than the objects, for the null that ends the array.
    auto** objects = static_cast<SketchObject**>(MemAlloc((count + 1) * sizeof(SketchObject*), 0));
    if (!objects)
        return;
    FlagScope flash(gInFlash);
    size_t i = 0;
    for (SketchObject* object = chain; object; object = object->chain) {
        object->objFlags |= kObjFlashing;
        objects[i++] = object;
    }
    objects[count] = nullptr;
    // The drawing weight is shared state, so the value found here is put back once the last frame
    // is done.
    int32_t weight = RenderGetBlendWeight();
    bool known = mode >= 0 && mode < static_cast<int32_t>(std::size(kFlashStarts));
    FlashStart start = kFlashStarts[known ? mode : 0];
    FlashRunFrames(objects, start, viaMotionTick);
    RenderSetBlendWeight(weight);
    // Rebuilds the chain in its first order from the array; the closing null entry becomes the
    // last object's link.
    for (i = 0; i < count; ++i)
        objects[i]->chain = objects[i + 1];
    // The last frame drew the objects at a flash level, so they are invalidated once more now that
    // the weight is restored.
    FlashInvalidate(objects);
    for (i = 0; i < count; ++i)
        objects[i]->objFlags &= static_cast<uint8_t>(~kObjFlashing);
    MemFree(objects);
}
