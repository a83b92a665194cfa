// Motion controllers: the six motion types behind one nine-slot operation
// table, the interaction modes and the motion controller commands. The
// scheduler (motion.cpp) steps every active controller once per frame; a step
// moves its object by changing the object's stored values (a point's position
// or path parameter, a unit length, a parameter's value), and the scheduler
// recomputes what depends on it.
//
// Speeds are pixels (or value units) per frame, in the preferences' speed unit
// u; set-speed operations hold them within [0.00003u, 30000u].
#include "core/interaction/motion.h"

#include <algorithm>
#include <cmath>

#include "core/base/memory.h"
#include "core/base/host.h"
#include "core/base/random.h"
#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/drag.h"
#include "core/interaction/drag_plan.h"
#include "core/interaction/tool_use.h"
#include "core/model/constructions.h"
#include "core/model/graph_edit.h"
#include "core/model/kind_table.h"
#include "core/model/object.h"
#include "core/model/object_walk.h"
#include "core/model/ring_index.h"
#include "core/model/preferences.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/units.h"
#include "core/text/layout_editor.h"
#include "core/values/parameters.h"

namespace {

constexpr double kTwoPi = 6.2831853071796;
constexpr double kQuarterPi = 0.78539816339745;
constexpr double kFrameSeconds = 0.016;
// EdgePush works in fractions of the window's width or height: the push starts 0.2 from an edge
// and its depth is capped at 0.3. The gain is the reciprocal of that cap, so the push never
// exceeds about one step of the walk's own speed.
constexpr double kEdgeBand = 0.2;
constexpr double kEdgeReach = 0.3;
constexpr double kEdgeGain = 3.3333;
constexpr double kNearDestination = 0.05;
constexpr int32_t kBucketMotionBar = 8;
constexpr int32_t kUndoVerbAnimate = 20;
// This is the cube root of 2, and the slower factor is its reciprocal. Three presses of Faster
// double a speed, and one press of Slower undoes one of Faster, unless a limit was reached in
// between.
constexpr double kFasterFactor = 1.2599210498948732;
constexpr double kSlowerFactor = 0.7937005259840998;
// Wrap and Bounce both use this limit, so a value far outside a small range cannot keep them
// looping. What is left over goes to fmod in Wrap and to clamp in Bounce.
constexpr int32_t kReflectTries = 4;
// The cap keeps the interval in milliseconds, at most 3,600,000, within int32_t when ValueInit
// casts it.
constexpr double kLongestEventSeconds = 3600;
// ValueSetSpeed divides an interval by a ratio that can be as small as 0.00001. This cap is
// applied before the cast, so the result still fits int32_t.
constexpr double kLongestIntervalMs = 1e9;

// The result is always above zero, which the divisions by 3 * Unit() rely on. A preference that is
// zero, negative or NaN counts as 1.
double Unit()
{
    return gPreferences.motionSpeed > 0 ? gPreferences.motionSpeed : 1.0;
}

// Brings v back into [lo, hi] by whole periods, a few times and then by a remainder.
double Wrap(double v, double lo, double hi)
{
    const double period = hi - lo;
    // Written as a negated test so that a NaN period is caught along with an empty or inverted
    // range.
    if (!(period > 0))
        return lo;
    for (int32_t i = 0; i < kReflectTries && (v < lo || v > hi); ++i)
        v += v > hi ? -period : period;
    if (v < lo || v > hi) {
        // fmod keeps the sign of its dividend, so a negative remainder is counted back from hi and
        // a positive one up from lo. In [0, 10], 73 becomes 33 after the four subtractions, then
        // 3; -73 becomes -33, then -3, then 7.
        v = std::fmod(v - lo, period);
        v += v < 0 ? hi : lo;
    }
    return v;
}

// Reflects v at the ends of [lo, hi]; each reflection turns the step round.
double Bounce(double v, double lo, double hi, double* step)
{
    // In [0, 10] with a step of 3, a value of 12 becomes 8 and the step -3. If the range is so
    // narrow that four reflections do not suffice, the clamp below settles the value at an end.
    for (int32_t i = 0; i < kReflectTries && (v < lo || v > hi); ++i) {
        v = v > hi ? 2 * hi - v : 2 * lo - v;
        *step = -*step;
    }
    return std::clamp(v, lo, hi);
}

// The test is for reaching or passing the target in the direction of travel, since a step seldom
// lands on it exactly. A zero step is judged like a backward one.
bool Crossed(double v, double step, double target)
{
    return step > 0 ? v >= target : v <= target;
}

bool WindowShown()
{
    return gCurrentSketch && gCurrentSketch->viewOwner && !RectIsEmpty(gCurrentSketch->window);
}

// Null means there is no window to limit a path by; the init operations hand it on to the path's
// domain call.
const IntRect* VisibleWindow()
{
    return WindowShown() ? &gCurrentSketch->window : nullptr;
}

// A path given by the caller wins over the point's own. The result is null when there is neither;
// the init operations accept that, and the start operations then refuse with kStatusPathUndefined.
SketchObject* PathOf(const SketchObject* object, SketchObject* other)
{
    if (other)
        return other;
    return object->row == kRowPointOnPath ? ObjParent(object, 0) : nullptr;
}

// The parameter of the point's position on the path.
double ParamOnPath(SketchObject* path, const PathInterface* iface, const SketchObject* point)
{
    double t = 0;
    RealPoint nearest{};
    iface->nearestParam(path, PointPosition(point), &nearest, &t, nullptr);
    return t;
}

// The parameter is handed to the point only when it belongs to the point's own parent path. On any
// other path t would mean nothing to the point, so only the coordinates go in. Whether the path is
// defined at t is passed on too.
void PlaceOnPath(SketchObject* point, SketchObject* path, const PathInterface* iface, double t, bool onThisPath)
{
    RealPoint at{};
    int32_t defined = 0;
    iface->pointAt(path, t, &at, &defined);
    PointSetPosition(point, at.x, at.y, defined, onThisPath ? &t : nullptr, true);
}

// The object is both source and target, so its stored values are changed in place. With cos and
// ratio at 1 and the rest zeroed, the transform is a pure shift. A class without a transform is
// left as it is, without an error.
void Translate(SketchObject* object, double dx, double dy)
{
    int32_t (*transform)(SketchObject*, SketchObject*, const XformParams*, XformKernel) =
        kClassTable[object->objClass].transform;
    if (!transform)
        return;
    XformParams t{};
    t.dx = dx;
    t.dy = dy;
    t.cos = 1;
    t.ratio = 1;
    transform(object, object, &t, XformTranslate);
    RingObjectChanged(object);
}

// This is the enumerate protocol: callers count i up from 0 until the result is false, so a
// controller that changes one object answers for i == 0 alone. The flag is 1 for value motions and
// 0 for the others.
bool OnlyObject(MotionController* c, int32_t i, SketchObject** object, int32_t* value, int32_t flag)
{
    if (i != 0)
        return false;
    *object = c->object;
    *value = flag;
    return true;
}

bool EnumeratePoint(MotionController* c, int32_t i, SketchObject** object, int32_t* value)
{
    return OnlyObject(c, i, object, value, 0);
}

bool InvolvesObject(const MotionController* c, const SketchObject* object)
{
    return c->object == object;
}

// ---- Type 0: along a path

void PathComputeStep(MotionController* c)
{
    // Turns a speed in pixels per frame into a parameter step per frame by the average ratio of
    // parameter range to path length. On a range [0, 1] with length 300, a speed of 3 gives a step
    // of 0.01. The sign comes from reversed, so a caller in mid-motion must put back the direction
    // it had.
    MotionAlongPathPart& p = c->path;
    const double interval[2] = {p.t0, p.t1};
    const double length = p.iface->intervalLength(p.path, interval);
    p.pathCount = p.path->recomputeCount;
    // A path with no usable length keeps its previous step. Its recompute count has already been
    // noted, so PathStep tries again only after the path changes once more.
    if (length == 0 || !std::isfinite(length))
        return;
    const double magnitude = std::fabs((p.t1 - p.t0) * p.speed / length);
    p.step = p.reversed ? -magnitude : magnitude;
}

void PathInit(MotionController* c, SketchObject* other, int32_t flags, const void*, double speed)
{
    MotionAlongPathPart& p = c->path;
    p.speed = speed;
    p.path = PathOf(c->object, other);
    p.iface = p.path ? PathInterfaceOf(p.path->kind) : nullptr;
    p.endMode = flags & kMotionEndMask;
    // When the path is to decide, a closed one is run round and round and an open one back and
    // forth.
    if (p.endMode == kPathEndByPath)
        p.endMode = p.iface && p.iface->endKind(p.path) == kPathClosed ? kPathEndLoop : kPathEndBounce;
    p.reversed = (flags & kMotionReversed) != 0;
    p.onThisPath = c->object->row == kRowPointOnPath && ObjParent(c->object, 0) == p.path;
    // The parameter range is taken once, against the window as it is now. PathStep later follows a
    // change of the path's length, but does not take the range afresh.
    double interval[2] = {0, 1};
    if (p.iface)
        p.iface->domain(p.path, VisibleWindow(), interval);
    p.t0 = interval[0];
    p.t1 = interval[1];
}

StatusCode PathStart(MotionController* c)
{
    // A single pass across starts at one end whatever the object's position. The other modes start
    // from the parameter nearest the object, or from the middle if the object is undefined, and
    // take that start as the target, which a single round returns to.
    MotionAlongPathPart& p = c->path;
    // A null path leaves iface null, so the first test also guards p.path. The range must be
    // finite and not empty because the steps wrap or reflect within it.
    if (!p.iface || !p.path->defined || !std::isfinite(p.t0) || !std::isfinite(p.t1) || p.t1 <= p.t0)
        return kStatusPathUndefined;
    p.travelled = 0;
    if (p.endMode == kPathEndOnceAcross) {
        p.current = p.reversed ? p.t1 : p.t0;
        p.target = p.reversed ? p.t0 : p.t1;
    } else {
        p.current = c->object->defined ? ParamOnPath(p.path, p.iface, c->object) : (p.t0 + p.t1) / 2;
        p.current = std::clamp(p.current, p.t0, p.t1);
        p.target = p.current;
    }
    PathComputeStep(c);
    return kStatusOk;
}

void PathSetSpeed(MotionController* c, double speed, bool relative)
{
    c->path.speed = MotionClampSpeed(relative ? c->path.speed * speed : speed);
    // The sign of step is the direction of travel now, which a bounce may have turned without
    // touching reversed. PathComputeStep sets the sign from reversed, so the earlier direction is
    // restored afterwards.
    const bool backward = c->path.step < 0;
    PathComputeStep(c);
    if ((c->path.step < 0) != backward)
        c->path.step = -c->path.step;
}

void PathReverse(MotionController* c)
{
    // Both are flipped, not one derived from the other, because after a bounce they can disagree.
    c->path.reversed = !c->path.reversed;
    c->path.step = -c->path.step;
}

void PathSuspend(MotionController* c, int32_t on)
{
    MotionAlongPathPart& p = c->path;
    // On resuming, the parameter is read back from the object's position, since the object may
    // have been moved meanwhile. Without this the next step would jump back to where the motion
    // stopped.
    if (!on && p.iface && p.path->defined && c->object->defined)
        p.current = std::clamp(ParamOnPath(p.path, p.iface, c->object), p.t0, p.t1);
}

int32_t PathStep(MotionController* c)
{
    MotionAlongPathPart& p = c->path;
    // An undefined path does not end the motion: the step reports that there is more to do and
    // waits for the path to come back.
    if (!p.path->defined)
        return true;
    // A changed recompute count means the path's length may be different, so the step is worked
    // out again to hold the speed in pixels. The direction is kept as in PathSetSpeed.
    if (p.path->recomputeCount != p.pathCount) {
        const bool backward = p.step < 0;
        PathComputeStep(c);
        if ((p.step < 0) != backward)
            p.step = -p.step;
    }
    double v = p.current + p.step;
    bool more = true;
    switch (p.endMode) {
    case kPathEndBounce:
        v = Bounce(v, p.t0, p.t1, &p.step);
        break;
    case kPathEndOnceAcross:
        if (Crossed(v, p.step, p.target)) {
            v = p.target;
            more = false;
        }
        break;
    case kPathEndOnceRound:
        // A round cannot be detected by crossing the target, since the motion starts on it and
        // wraps on the way. The distance covered is added up instead: on [0, 1] from 0.4 with a
        // step of 0.01, the round ends after about 100 steps, exactly on 0.4.
        p.travelled += std::fabs(p.step);
        if (p.travelled >= p.t1 - p.t0) {
            v = p.target;
            more = false;
        }
        v = Wrap(v, p.t0, p.t1);
        break;
    default:
        v = Wrap(v, p.t0, p.t1);
        break;
    }
    p.current = v;
    PlaceOnPath(c->object, p.path, p.iface, v, p.onThisPath);
    return more;
}

bool PathInvolves(const MotionController* c, const SketchObject* object)
{
    return c->object == object || c->path.path == object;
}

// ---- Type 1: random walk in the window

void WalkInit(MotionController* c, SketchObject*, int32_t flags, const void*, double speed)
{
    c->walk.speed = speed;
    // The whole flags value is compared, and WalkStep returns the outcome, so a one-step walk ends
    // after its first step.
    c->walk.continues = flags != kMotionOneStep;
}

StatusCode WalkStart(MotionController* c)
{
    // Dividing by 32768 rather than 32767 leaves out the full turn, which would be the same
    // heading as 0, for random numbers from 0 to 32767.
    c->walk.heading = kTwoPi * RandNext() / 32768.0;
    return kStatusOk;
}

void WalkSetSpeed(MotionController* c, double speed, bool relative)
{
    c->walk.speed = MotionClampSpeed(relative ? c->walk.speed * speed : speed);
}

// The push away from the window edges along one axis, t the fraction across.
double EdgePush(double t, double speed)
{
    // At speed 3, a point at t = 0.05 is pushed inward by 0.15 * 3.3333 * 3, about 1.5 pixels. On
    // the edge itself it is 2, and from 0.1 beyond the edge it is about 3, which cancels a step
    // straight outward. Between 0.2 and 0.8 there is no push.
    if (t < kEdgeBand)
        return speed * std::min(kEdgeBand - t, kEdgeReach) * kEdgeGain;
    if (t > 1 - kEdgeBand)
        return -speed * std::min(t - (1 - kEdgeBand), kEdgeReach) * kEdgeGain;
    return 0;
}

int32_t WalkStep(MotionController* c)
{
    MotionRandomWalkPart& w = c->walk;
    // The heading drifts by at most an eighth of a turn either way per frame, so the walk curves
    // instead of jittering.
    w.heading += (RandNext() / 32767.0 * 2 - 1) * kQuarterPi;
    double dx = w.speed * std::cos(w.heading);
    double dy = w.speed * std::sin(w.heading);
    const IntRect& win = gCurrentSketch->window;
    // A push needs a position, so objects other than defined points walk without one. The push
    // alters this frame's shift but not the heading, so a walk can go on pressing against an edge
    // until its heading drifts away.
    if (c->object->defined && c->object->objClass == kClassPoint && !RectIsEmpty(win)) {
        const RealPoint at = PointPosition(c->object);
        dx += EdgePush((at.x - win.left) / std::max(1, win.right - win.left), w.speed);
        dy += EdgePush((at.y - win.top) / std::max(1, win.bottom - win.top), w.speed);
    }
    Translate(c->object, dx, dy);
    return w.continues;
}

// ---- Type 2: random places on a path

void PlacesInit(MotionController* c, SketchObject* other, int32_t flags, const void*, double speed)
{
    MotionRandomPlacesPart& p = c->places;
    p.path = PathOf(c->object, other);
    p.iface = p.path ? PathInterfaceOf(p.path->kind) : nullptr;
    p.onThisPath = c->object->row == kRowPointOnPath && ObjParent(c->object, 0) == p.path;
    double interval[2] = {0, 1};
    if (p.iface)
        p.iface->domain(p.path, VisibleWindow(), interval);
    // Kept as start and length so that a step can scale one random number straight onto the range.
    p.start = interval[0];
    p.length = interval[1] - interval[0];
    p.continues = flags != kMotionOneStep;
    p.speed = speed;
}

void PlacesSetSpeed(MotionController* c, double speed, bool relative)
{
    MotionRandomPlacesPart& p = c->places;
    p.speed = MotionClampSpeed(relative ? p.speed * speed : speed);
    // For this type speed sets how often the point jumps, not how far. The usual 3 units give one
    // jump per second, 1000 ms, and 6 units give 500 ms. From 200 jumps a second the interval is
    // 0.
    const double rate = p.speed / (3 * Unit());
    p.intervalMs = rate < 200 ? static_cast<int32_t>(1000 / rate) : 0;
}

StatusCode PlacesStart(MotionController* c)
{
    MotionRandomPlacesPart& p = c->places;
    p.jump = 0;
    if (!p.iface || !p.path->defined || !std::isfinite(p.length))
        return kStatusPathUndefined;
    // PlacesInit stores the speed alone; this call derives the interval from it, so it must come
    // before the first step.
    PlacesSetSpeed(c, p.speed, false);
    return kStatusOk;
}

int32_t PlacesStep(MotionController* c)
{
    MotionRandomPlacesPart& p = c->places;
    const double t = p.start + p.length * RandNext() / 32767.0;
    // The step runs each frame, but the point is moved only when the deadline has passed; in
    // between it stays put while the motion remains active.
    if (DeadlinePassed(p.jump)) {
        SetDeadline(&p.jump, p.intervalMs);
        PlaceOnPath(c->object, p.path, p.iface, t, p.onThisPath);
    }
    return p.continues;
}

bool PlacesInvolves(const MotionController* c, const SketchObject* object)
{
    return c->object == object || c->places.path == object;
}

// ---- Type 3: unit length swing

double UnitLength(const SketchObject* point)
{
    double value = 1;
    PointLoadParams(point, &value, 2);
    return value;
}

void UnitInit(MotionController* c, SketchObject*, int32_t, const void*, double speed)
{
    MotionUnitLengthPart& u = c->unit;
    u.speed = speed;
    // The swing covers 150 pixels around the present unit length, shifted up where needed so that
    // the length stays at least 1. A length of 100 gives 25 to 175, and a length of 40 gives 1 to
    // 151.
    u.low = std::max(UnitLength(c->object) - 75, 1.0);
    u.high = u.low + 150;
}

void UnitSetSpeed(MotionController* c, double speed, bool relative)
{
    // Here the sign of speed is the direction of the swing. Only the size goes through
    // MotionClampSpeed, which would turn a negative speed into the slowest one.
    const bool backward = c->unit.speed < 0;
    const double s = MotionClampSpeed(relative ? std::fabs(c->unit.speed) * speed : speed);
    c->unit.speed = backward ? -s : s;
}

void UnitSuspend(MotionController* c, int32_t on)
{
    MotionUnitLengthPart& u = c->unit;
    const double value = UnitLength(c->object);
    // The length may have been changed while the motion was suspended. If it now lies outside the
    // range and the swing would carry it further out, the swing is turned back towards the range.
    if (!on && ((value > u.high && u.speed > 0) || (value < u.low && u.speed < 0)))
        u.speed = -u.speed;
}

int32_t UnitStep(MotionController* c)
{
    MotionUnitLengthPart& u = c->unit;
    double v = UnitLength(c->object) + u.speed;
    // With a range of 25 to 175 and a speed of 3, a length of 174 goes to 177, is reflected to
    // 173, and the speed becomes -3.
    if (v > u.high || v < u.low)
        v = Bounce(v, u.low, u.high, &u.speed);
    v = std::max(v, 1.0);
    PointStoreParams(c->object, &v, 2);
    return true;
}

// ---- Type 4: move to a destination

bool IsFreePoint(const SketchObject* o)
{
    return o->row == kRowFree && o->objClass == kClassPoint;
}

RealPoint DestinationAt(MotionController* c)
{
    MotionDestinationPart& d = c->dest;
    // A fixed destination keeps the point given at init. A destination read once is forgotten
    // after reading, so later changes to it have no effect and a recompute uses the stored point.
    // A followed one stays linked, with its recompute count noted so that DestStep can see it
    // move.
    if (d.destination && d.destKind != kDestFixed) {
        d.at = PointPosition(d.destination);
        d.destCount = d.destination->recomputeCount;
        if (d.destKind == kDestOnce)
            d.destination = nullptr;
    }
    return d.at;
}

StatusCode DestComputeStraight(MotionController* c)
{
    // Plans the whole move afresh from where the object is now, so it serves both the start and a
    // change on the way. From (0, 0) to (30, 40) at speed 5 the distance is 50, perFrame is 0.1
    // and delta is (3, 4): ten frames.
    MotionDestinationPart& d = c->dest;
    const RealPoint at = DestinationAt(c);
    d.from = PointPosition(c->object);
    d.progress = 0;
    d.moved = {0, 0};
    const double distance = std::hypot(at.x - d.from.x, at.y - d.from.y);
    if (distance == 0) {
        d.progress = 1;
        return kStatusNothingToMove;
    }
    // An instant move has speed 0 and must be tested for first; it covers everything in one frame.
    // The minimum does the same for a distance shorter than one step.
    d.perFrame = d.instant ? 1 : std::min(1.0, d.speed / distance);
    d.delta = {(at.x - d.from.x) * d.perFrame, (at.y - d.from.y) * d.perFrame};
    return kStatusOk;
}

StatusCode DestComputePath(MotionController* c)
{
    MotionDestinationPart& d = c->dest;
    const PathInterface* iface = PathInterfaceOf(d.path->kind);
    const RealPoint at = DestinationAt(c);
    d.pathCount = d.path->recomputeCount;
    d.progress = 0;
    if (!iface || !d.path->defined)
        return kStatusPathUndefined;
    iface->domain(d.path, nullptr, d.range);
    d.t = ParamOnPath(d.path, iface, c->object);
    double nearest = 0;
    RealPoint onPath{};
    // The destination need not lie on the path, so the motion heads for the parameter nearest to
    // it.
    iface->nearestParam(d.path, at, &onPath, &nearest, nullptr);
    d.tTarget = nearest;
    double length = 0;
    int32_t forward = 1;
    iface->distance(d.path, d.t, d.tTarget, d.range, &length, &forward);
    if (d.t == d.tTarget || length == 0)
        return kStatusNothingToMove;
    double dt = d.tTarget - d.t;
    if (iface->endKind(d.path) == kPathClosed) {
        // On a closed path the difference of parameters must agree with the direction that
        // distance reported. On [0, 1] from 0.9 to 0.1 going forward, -0.8 becomes 0.2, and Wrap
        // carries the steps over the end.
        const double period = d.range[1] - d.range[0];
        if (forward && dt < 0)
            dt += period;
        else if (!forward && dt > 0)
            dt -= period;
    }
    // The frame count is whole and at least 1, so the pace is rounded up slightly: a length of 50
    // at speed 3 takes 16 frames of 3.125 pixels.
    const double frames = d.instant ? 1 : std::max(1.0, std::trunc(length / d.speed));
    d.perFrame = 1 / frames;
    d.tPerFrame = dt / frames;
    return kStatusOk;
}

StatusCode DestCompute(MotionController* c)
{
    c->dest.recompute = 0;
    return c->dest.path ? DestComputePath(c) : DestComputeStraight(c);
}

void DestInit(MotionController* c, SketchObject* other, int32_t flags, const void* arg, double speed)
{
    MotionDestinationPart& d = c->dest;
    d.destination = other;
    // For this type the flags are the kind of destination. The path and the plan are not set here;
    // DestStart finds them.
    d.destKind = flags;
    if (arg)
        d.at = *static_cast<const RealPoint*>(arg);
    d.speed = speed;
}

bool NearDestination(MotionController* c)
{
    const RealPoint p = PointPosition(c->object);
    return std::fabs(p.x - c->dest.at.x) < kNearDestination && std::fabs(p.y - c->dest.at.y) < kNearDestination;
}

StatusCode DestStart(MotionController* c)
{
    MotionDestinationPart& d = c->dest;
    // A followed destination may still be missing or undefined at the start, and a fixed one needs
    // no object. Otherwise the destination must be defined now, because this is when it is read.
    if (d.destKind != kDestFollow && d.destKind != kDestFixed && (!d.destination || !d.destination->defined))
        return kStatusDestinationUndefined;
    if (c->object->objClass != kClassPoint)
        return kStatusNothingToMove;
    // Zero reaches this type unchanged from MotionNew and means arriving in a single step.
    d.instant = d.speed == 0;
    if (c->object->row == kRowPointOnPath) {
        // A point on a path is moved by its parameter. A free point, or one whose row is marked as
        // on a path, is moved by its coordinates. Anything else needs a drag plan naming the
        // objects whose stored values have to change.
        d.path = ObjParent(c->object, 0);
    } else if (!IsFreePoint(c->object) && !(kConstructionTable[c->object->row].flags & kRowOnPath)) {
        // DragPlan gets this object alone, so a link left over in chain must not bring others
        // along. The order it also returns is not needed and is freed whether or not planning
        // succeeded.
        c->object->chain = nullptr;
        DragEntry* order = nullptr;
        const bool planned = DragPlan(c->object, kXformDragTranslate, &d.plan, &order);
        MemFree(order);
        if (!planned)
            return kStatusNoMemory;
    }
    // With nothing to follow yet, the motion starts without a computed move. DestStep computes one
    // when the destination's recompute count differs from the noted one and the destination is
    // defined.
    if (d.destKind == kDestFollow && (!d.destination || !d.destination->defined))
        return kStatusOk;
    StatusCode status = DestCompute(c);
    if (status == kStatusNothingToMove && d.path && !NearDestination(c))
        status = kStatusOk;
    if (status != kStatusOk) {
        MemFree(d.plan);
        // Cleared after freeing so that DestDestroy does not free the plan a second time.
        d.plan = nullptr;
    }
    return status;
}

void DestDestroy(MotionController* c)
{
    MemFree(c->dest.plan);
    c->dest.plan = nullptr;
}

void DestSuspend(MotionController* c, int32_t)
{
    // Marked both on suspending and on resuming: the object may be elsewhere afterwards, so the
    // next step plans from its position then.
    c->dest.recompute = 1;
}

void DestSetSpeed(MotionController* c, double speed, bool relative)
{
    if (c->dest.instant)
        return;
    c->dest.speed = MotionClampSpeed(relative ? c->dest.speed * speed : speed);
    // The remaining way is divided anew at the next step, starting from the object's position at
    // that time.
    c->dest.recompute = 1;
}

// Moves the object by (dx, dy): a free point directly, anything else through
// the drivers of its plan, as a drag step would.
void DestMoveBy(MotionController* c, double dx, double dy)
{
    MotionDestinationPart& d = c->dest;
    // The tally of what has been moved lets the last step of DestStep make up the exact remainder.
    d.moved.x += dx;
    d.moved.y += dy;
    if (!d.plan) {
        const RealPoint p = PointPosition(c->object);
        PointSetPosition(c->object, p.x + dx, p.y + dy, 1, nullptr, true);
        return;
    }
    // The plan ends at an entry with a null object. Entries not marked as drivers are passed over;
    // the scheduler recomputes what depends on the drivers.
    for (DragMove* m = d.plan; m->object; ++m) {
        if (!(m->flags & kDragDriver))
            continue;
        Translate(m->object, dx, dy);
        // The count is raised by hand so that motions watching this object, as their path or
        // followed destination, notice the change.
        ++m->object->recomputeCount;
    }
}

int32_t DestStepPath(MotionController* c)
{
    MotionDestinationPart& d = c->dest;
    const PathInterface* iface = PathInterfaceOf(d.path->kind);
    d.progress += d.perFrame;
    // Adding up fractions can fall just short of 1, as ten times 0.1 does, hence the tolerance. On
    // arrival the target parameter itself is used, so rounding leaves no gap.
    const bool arrived = d.progress >= 1 - 1e-9;
    d.t = arrived ? d.tTarget : Wrap(d.t + d.tPerFrame, d.range[0], d.range[1]);
    PlaceOnPath(c->object, d.path, iface, d.t, true);
    return !arrived && !NearDestination(c);
}

int32_t DestStep(MotionController* c)
{
    MotionDestinationPart& d = c->dest;
    const bool destMoved = d.destination && d.destKind == kDestFollow && d.destination->recomputeCount != d.destCount;
    const bool pathMoved = d.path && d.path->recomputeCount != d.pathCount;
    // The plan is out of date after a suspension or a speed change, when a followed destination
    // has moved, or when the path has changed. While the destination is undefined the motion
    // waits, and these conditions remain so that it computes later.
    if (d.recompute || destMoved || pathMoved) {
        if (d.destination && !d.destination->defined)
            return true;
        if (DestCompute(c) == kStatusNothingToMove)
            return false;
    }
    if (d.path)
        return DestStepPath(c);
    d.progress += d.perFrame;
    if (d.progress < 1 - 1e-9) {
        DestMoveBy(c, d.delta.x, d.delta.y);
        return true;
    }
    // The last step covers the total way less what has been moved, so the shares add up exactly.
    // With perFrame at 0.3, three steps cover 0.9 and this one the remaining 0.1.
    DestMoveBy(c, d.at.x - d.from.x - d.moved.x, d.at.y - d.from.y - d.moved.y);
    return false;
}

bool DestEnumerate(MotionController* c, int32_t i, SketchObject** object, int32_t* value)
{
    // With a plan, the objects moved are its drivers rather than the controller's own object. Each
    // call scans from the start and counts drivers until it reaches the i-th.
    if (!c->dest.plan)
        return OnlyObject(c, i, object, value, 0);
    int32_t n = 0;
    for (DragMove* m = c->dest.plan; m->object; ++m) {
        if (!(m->flags & kDragDriver))
            continue;
        if (n++ == i) {
            *object = m->object;
            *value = 0;
            return true;
        }
    }
    return false;
}

bool DestInvolves(const MotionController* c, const SketchObject* object)
{
    // A destination read once is null by now and no longer counts as involved. The drivers count,
    // because the motion changes them directly.
    const MotionDestinationPart& d = c->dest;
    if (c->object == object || d.destination == object || d.path == object)
        return true;
    for (const DragMove* m = d.plan; m && m->object; ++m)
        if ((m->flags & kDragDriver) && m->object == object)
            return true;
    return false;
}

// ---- Type 5: value of a parameter

int32_t UnitOfKind(int32_t kind)
{
    // 0 stands both for a kind without a unit and for having no current sketch.
    if (!gCurrentSketch)
        return 0;
    if (kind == kKindAngleParameter)
        return gCurrentSketch->prefs.angleUnit;
    return kind == kKindDistanceParameter ? gCurrentSketch->prefs.distanceUnit : 0;
}

MotionValueInit ValueInitFromParameter(const SketchObject* parameter)
{
    ParamAnimationValues a{};
    ParamGetAnimation(parameter, &a, false);
    return {.min = a.low, .max = a.high, .amount = a.step, .duration = a.seconds,
            .continuous = a.continuous ? 1 : 0, .once = 0, .mode = a.direction, .kind = parameter->kind};
}

void ValueInit(MotionController* c, SketchObject*, int32_t, const void* arg, double)
{
    MotionValuePart& v = c->value;
    // Settings given by the caller replace the ones stored with the parameter. The speed argument
    // of init is not used for this type.
    const MotionValueInit in = arg ? *static_cast<const MotionValueInit*>(arg) : ValueInitFromParameter(c->object);
    v.random = in.mode == kValueRandom;
    // Random values have no step to spread over frames, so they are always drawn at intervals.
    v.continuous = in.continuous && !v.random;
    const double duration = in.duration > 0 ? std::min(in.duration, kLongestEventSeconds) : 1;
    // An amount of 5 over 2 seconds gives 5 / 2 * 0.016 = 0.04 per frame when continuous, and
    // otherwise a step of 5 every 2000 ms. A duration that is not positive counts as 1 second.
    v.baseStep = v.continuous ? in.amount / duration * kFrameSeconds : in.amount;
    v.baseIntervalMs = v.continuous ? 0 : static_cast<int32_t>(duration * 1000);
    v.step = v.baseStep;
    v.intervalMs = v.baseIntervalMs;
    v.min = std::min(in.min, in.max);
    v.max = std::max(in.min, in.max);
    // Going both ways takes precedence over running once, so such a motion has no end of its own.
    v.endMode = in.mode == kValueBidirectional ? kValueBounce : in.once ? kValueOnce : kValueWrap;
    v.reversed = in.mode == kValueBackward;
    v.kind = in.kind == kKindAngleParameter || in.kind == kKindDistanceParameter ? in.kind : 0;
    v.unit = UnitOfKind(v.kind);
    // This nominal speed is what ValueSetSpeed measures against: at 3 units its ratio is 1 and the
    // base step and interval apply as set up.
    v.speed = 3 * Unit();
}

StatusCode ValueStart(MotionController* c)
{
    MotionValuePart& v = c->value;
    // The range and step were prepared for one kind of parameter, so a parameter whose kind has
    // changed since then is refused, as is one without a finite value.
    if (!ParamIsParameter(c->object) || (v.kind && c->object->kind != v.kind) ||
        !std::isfinite(ParamGetValue(c->object)))
        return kStatusParamUnusable;
    // The starting value is where a single run through the range ends.
    v.target = ParamGetValue(c->object);
    v.travelled = 0;
    if (v.reversed)
        v.step = -v.step;
    v.firstStep = 1;
    v.event = 0;
    return kStatusOk;
}

void ValueSetSpeed(MotionController* c, double speed, bool relative)
{
    MotionValuePart& v = c->value;
    v.speed = MotionClampSpeed(relative ? v.speed * speed : speed);
    // Speed scales the step of a continuous motion but the interval of a stepped one: at 6 units
    // the ratio is 2, so a step of 0.04 becomes 0.08, or 2000 ms become 1000. Both start from the
    // base values, so repeated changes do not pile up rounding.
    const double ratio = v.speed / (3 * Unit());
    // The direction is taken from the present step, since a bounce or a reversal may have turned
    // it.
    const double sign = v.step < 0 ? -1 : 1;
    if (v.continuous)
        v.step = sign * std::fabs(v.baseStep) * ratio;
    else
        v.intervalMs = static_cast<int32_t>(std::min(v.baseIntervalMs / ratio, kLongestIntervalMs));
}

void ValueReverse(MotionController* c)
{
    c->value.step = -c->value.step;
    c->value.reversed = !c->value.reversed;
}

// A value of the kind in the sketch's unit of set-up into its unit now.
double IntoCurrentUnit(double x, int32_t kind, int32_t from)
{
    if (kind == kKindAngleParameter)
        return UnitsAngleFromRadians(UnitsAngleToRadians(x, from), true);
    return UnitsFromPixels(UnitsToPixels(x, from));
}

// The range and steps follow a change of the sketch's angle or distance unit.
void FollowUnit(MotionValuePart* v)
{
    const int32_t now = UnitOfKind(v->kind);
    if (!v->kind || now == v->unit)
        return;
    // The step, the target and the distance travelled are converted along with the range because
    // ValueStep compares them with each other. The old unit is read in each conversion, so it must
    // be replaced last.
    for (double* x : {&v->min, &v->max, &v->target, &v->step, &v->baseStep, &v->travelled})
        *x = IntoCurrentUnit(*x, v->kind, v->unit);
    // A conversion may turn the order of the limits round, and Wrap and Bounce need the lower one
    // first.
    if (v->min > v->max)
        std::swap(v->min, v->max);
    v->unit = now;
}

int32_t ValueStep(MotionController* c)
{
    MotionValuePart& v = c->value;
    // This must come before any value is used, so that the limits and the step are in the same
    // unit as the parameter's value.
    FollowUnit(&v);
    if (!v.continuous) {
        if (!DeadlinePassed(v.event))
            return true;
        // An interval that came out as zero is raised to 1 ms.
        SetDeadline(&v.event, std::max(v.intervalMs, 1));
    }
    v.firstStep = 0;
    double next = 0;
    bool more = true;
    if (v.random) {
        next = v.min + (v.max - v.min) * RandNext() / 32767.0;
        more = v.endMode != kValueOnce;
    } else {
        next = ParamGetValue(c->object) + v.step;
        if (v.endMode == kValueBounce) {
            next = Bounce(next, v.min, v.max, &v.step);
        } else {
            if (v.endMode == kValueOnce) {
                // A single run is measured by distance, since it wraps on the way. In 0 to 10 from
                // 2 with a step of 3 the values are 5, 8 and 1; the fourth step brings the total
                // to 12, so it sets the starting value 2 and ends.
                v.travelled += std::fabs(v.step);
                more = v.travelled < v.max - v.min;
            }
            next = more ? Wrap(next, v.min, v.max) : v.target;
        }
    }
    // The motion also ends if the parameter does not accept the value.
    return ParamSetValue(c->object, next, false) && more;
}

bool EnumerateValue(MotionController* c, int32_t i, SketchObject** object, int32_t* value)
{
    return OnlyObject(c, i, object, value, 1);
}

}  // namespace

// The rows are found by a controller's type, so their order must match the type numbers. The
// reverse and setSpeed commands test for null before calling, while init and enumerate are called
// without a test and must be present in each row.
constinit const MotionOps kMotionOps[kMotionTypeCount] = {
    {.init = PathInit, .start = PathStart, .setSpeed = PathSetSpeed, .reverse = PathReverse, .destroy = nullptr,
     .suspend = PathSuspend, .step = PathStep, .enumerate = EnumeratePoint, .involves = PathInvolves},
    {.init = WalkInit, .start = WalkStart, .setSpeed = WalkSetSpeed, .reverse = nullptr, .destroy = nullptr,
     .suspend = nullptr, .step = WalkStep, .enumerate = EnumeratePoint, .involves = InvolvesObject},
    {.init = PlacesInit, .start = PlacesStart, .setSpeed = PlacesSetSpeed, .reverse = nullptr, .destroy = nullptr,
     .suspend = nullptr, .step = PlacesStep, .enumerate = EnumeratePoint, .involves = PlacesInvolves},
    {.init = UnitInit, .start = nullptr, .setSpeed = UnitSetSpeed, .reverse = nullptr, .destroy = nullptr,
     .suspend = UnitSuspend, .step = UnitStep, .enumerate = EnumeratePoint, .involves = InvolvesObject},
    {.init = DestInit, .start = DestStart, .setSpeed = DestSetSpeed, .reverse = nullptr, .destroy = DestDestroy,
     .suspend = DestSuspend, .step = DestStep, .enumerate = DestEnumerate, .involves = DestInvolves},
    {.init = ValueInit, .start = ValueStart, .setSpeed = ValueSetSpeed, .reverse = ValueReverse, .destroy = nullptr,
     .suspend = nullptr, .step = ValueStep, .enumerate = EnumerateValue, .involves = InvolvesObject},
};

double MotionSpeedUnit()
{
    return Unit();
}

double MotionClampSpeed(double speed)
{
    const double u = Unit();
    // Only NaN differs from itself. It is replaced by the normal 3 units, since clamp would let it
    // through.
    if (!(speed == speed))
        return 3 * u;
    return std::clamp(speed, 0.00003 * u, 30000 * u);
}

MotionController* MotionNew(SketchObject* object, SketchObject* other, int32_t type, int32_t flags, const void* arg,
                            double speed)
{
    if (!object || type < 0 || type >= kMotionTypeCount)
        return nullptr;
    // The zeroed memory matters: the init operations leave some fields alone, such as the
    // destination's plan and path, which are later tested for null.
    auto* c = static_cast<MotionController*>(MemAlloc(sizeof(MotionController), kMemZero));
    if (!c)
        return nullptr;
    c->object = object;
    c->type = type;
    // A negative speed asks for the normal one, and so does zero, except for a move to a
    // destination, where zero means instant. Positive speeds are brought within the limits.
    if (speed < 0 || (speed == 0 && type != kMotionToDestination))
        speed = 3 * Unit();
    else if (speed > 0)
        speed = MotionClampSpeed(speed);
    kMotionOps[type].init(c, other, flags, arg, speed);
    return c;
}

// ---- Interaction modes

void MotionEndMode(uint32_t mode)
{
    switch (mode) {
    case kModeCustomTool:
        // The run keeps what it placed; it must end while its sketch is
        // current, since its lists live there.
        ToolUseEnd(kStatusOk, false, false);
        gModeFlags &= ~uint32_t{kModeCustomTool};
        break;
    case kModeAnimating:
        MotionStopAll(0);
        break;
    case kModePaused:
        // The command is a toggle, so it is given only when the motions really are paused;
        // otherwise it would pause them. The mode flag is cleared in either case.
        if ((gModeFlags & kModeAnimating) && gCurrentSketch && gCurrentSketch->motion.state.paused)
            MotionTogglePause();
        gModeFlags &= ~uint32_t{kModePaused};
        break;
    case kModeTextEditing:
        if (gCurrentSketch && gCurrentSketch->textEditor) {
            LayoutEditor* editor = gCurrentSketch->textEditor;
            // The sketch lets go of the editor before it is freed, so nothing reached through the
            // sketch during the call finds an editor being destroyed.
            gCurrentSketch->textEditor = nullptr;
            LayEditFree(editor, 1);
        }
        gModeFlags &= ~uint32_t{kModeTextEditing};
        break;
    default:
        break;
    }
}

void MotionEndModesExcept(uint32_t mask)
{
    // The loop shifts a single bit, so the modes must be neighbouring bits from the custom tool up
    // to text editing. The mask names the modes to keep.
    for (uint32_t mode = kModeCustomTool; mode <= kModeTextEditing; mode <<= 1)
        if ((gModeFlags & mode) && !(mask & mode))
            MotionEndMode(mode);
}

// ---- Lists of motions and the commands over them

namespace {

// Marks the selection and every ancestor of it with a fresh visit stamp.
uint32_t StampSelectionAncestors()
{
    // A new counter value makes all earlier stamps out of date, so no marks have to be cleared.
    const uint32_t stamp = ++gCurrentSketch->visitCounter;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        ObjWalkAncestors(true, o, ObjVisitOnce, stamp);
    return stamp;
}

bool Listed(MotionController* c, bool selectedOnly, uint32_t stamp)
{
    // A stopped controller can still be linked in the active list, so it is passed over here.
    if (c->stopped)
        return false;
    if (!selectedOnly)
        return true;
    // With a selection, a motion counts if an object it changes is selected or is an ancestor of a
    // selected one. Selecting a segment therefore finds the animation of its end point.
    SketchObject* moved = nullptr;
    int32_t value = 0;
    for (int32_t i = 0; kMotionOps[c->type].enumerate(c, i, &moved, &value); ++i)
        if (moved && moved->stamp == stamp)
            return true;
    return false;
}

template <typename Fn>
void ForListed(bool selectedOnly, Fn fn)
{
    if (!gCurrentSketch)
        return;
    const uint32_t stamp = selectedOnly ? StampSelectionAncestors() : 0;
    // The next link is read after fn returns, so fn must not free the controller or unlink it.
    for (MotionController* c = gCurrentSketch->motion.state.active; c; c = c->nextActive)
        if (Listed(c, selectedOnly, stamp))
            fn(c);
}

bool HasSpeed(const MotionController* c)
{
    return c->type != kMotionToDestination || !c->dest.instant;
}

double SpeedOf(const MotionController* c)
{
    switch (c->type) {
    case kMotionAlongPath: return c->path.speed;
    case kMotionRandomWalk: return c->walk.speed;
    case kMotionRandomPlaces: return c->places.speed;
    case kMotionUnitLength: return std::fabs(c->unit.speed);
    case kMotionToDestination: return c->dest.speed;
    default: return c->value.speed;
    }
}

bool SomethingSelected()
{
    return gCurrentSketch && gCurrentSketch->selection;
}

}  // namespace

bool MotionSpeedRange(bool selectedOnly, double range[2], bool* hasPath)
{
    *hasPath = false;
    range[0] = range[1] = 0;
    bool any = false;
    // Speeds are reported as multiples of the normal 3 units, so motions at 3 and 6 units give a
    // range of 1 to 2. MotionScaleSpeed takes absolute speeds on the same scale.
    const double scale = 3 * Unit();
    ForListed(selectedOnly, [&](MotionController* c) {
        // Despite its name, the flag is also set for value motions that do not bounce. It is
        // decided before the speed test, so it does not depend on the range found.
        if (c->type == kMotionAlongPath || (c->type == kMotionValue && c->value.endMode != kValueBounce))
            *hasPath = true;
        const double s = SpeedOf(c);
        if (!HasSpeed(c) || s == 0)
            return;
        range[0] = any ? std::min(range[0], s / scale) : s / scale;
        range[1] = any ? std::max(range[1], s / scale) : s / scale;
        any = true;
    });
    return any;
}

void MotionScaleSpeed(double speed, bool selectedOnly, bool factor)
{
    // A factor multiplies each motion's own speed and so keeps their proportions; an absolute
    // speed gives the same one to all of them.
    const double value = factor ? speed : speed * 3 * Unit();
    ForListed(selectedOnly, [&](MotionController* c) {
        if (void (*set)(MotionController*, double, bool) = kMotionOps[c->type].setSpeed)
            set(c, value, factor);
    });
    if (gCurrentIsFront)
        CmdMarkDirty(kBucketMotionBar);
}

void MotionReverse(bool selectedOnly)
{
    ForListed(selectedOnly, [](MotionController* c) {
        // Types without a direction to turn have a null entry and are left alone.
        if (void (*reverse)(MotionController*) = kMotionOps[c->type].reverse)
            reverse(c);
    });
}

ListHandle MotionListMoving()
{
    ListHandle list = 0;
    ForListed(false, [&](MotionController* c) {
        SketchObject* moved = nullptr;
        int32_t value = 0;
        // One controller can yield several objects, because a planned move lists each of its
        // drivers. Hidden and undefined objects are left out.
        for (int32_t i = 0; kMotionOps[c->type].enumerate(c, i, &moved, &value); ++i)
            if (moved && ObjIsListed(moved) && moved->visibility == 0 && moved->defined)
                ListAppend(&list, moved->handle);
    });
    return list;
}

void MotionShowController(bool show)
{
    HostShowMotionController(show ? 0 : 1);
    CmdMarkDirty(kBucketMotionBar);
    CmdFlush();
}

StatusCode MotionStartBuilt(MotionController* made, SketchObject* ownerButton, bool* anyNew)
{
    *anyNew = false;
    StatusCode status = kStatusOk;
    MotionBeginStarts();
    for (MotionController* c = made; c;) {
        // The link is read before it is cleared, and it is cleared before the controller is
        // started, so each is started on its own.
        MotionController* next = c->listNext;
        c->listNext = nullptr;
        c->ownerButton = ownerButton;
        // This must be read before MotionStart, which may change the status. An object already in
        // motion then does not count as new, and the caller writes no undo record for it alone.
        const bool wasMoving = c->object->detail->motionStatus != kMotionStatusUntouched;
        bool started = false;
        const StatusCode s = MotionStart(c, 0, &started);
        // An object without a usable path is passed over without spoiling the result for the rest
        // of the group.
        if (s != kStatusPathUndefined)
            StatusKeepWorse(&status, s);
        *anyNew = *anyNew || (started && !wasMoving);
        c = next;
    }
    MotionEndStarts();
    return status;
}

StatusCode MotionAnimateSelection()
{
    if (!gCurrentSketch)
        return kStatusOk;
    SketchObject* chain = nullptr;
    SketchObject** tail = &chain;
    // The selection is copied into the chain links in its own order, because both building the
    // motions and writing the undo record work on a chain.
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        *tail = o;
        tail = &o->chain;
    }
    *tail = nullptr;
    bool anyNew = false;
    StatusCode status = MotionStartBuilt(MotionBuildForObjects(chain), nullptr, &anyNew);
    if (anyNew) {
        const UndoDescriptor undo = {.verb = kUndoVerbAnimate, .name = kUndoNameFromObjects, .hidden = 0,
                                     .text = nullptr};
        StatusKeepWorse(&status, DragWriteUndo(undo, chain));
    }
    if (!HostIsMotionControllerVisible() && HostFindMotionControllerCommand())
        MotionShowController(true);
    return status;
}

namespace {

constexpr uint16_t kEntryMotionTitle = 8;
constexpr uint16_t kEntryMovedTogether = 58;

// Whether one moved point is defined in terms of another, so that they cannot
// reach separate destinations.
bool MovedTogether(SketchObject* const* pairs, int32_t pairCount)
{
    // The even places in pairs hold the points to move and the odd ones their destinations, so two
    // movers are compared here, in both orders.
    for (int32_t i = 0; i < pairCount; ++i)
        for (int32_t j = 0; j < pairCount; ++j)
            if (i != j && IsAncestor(pairs[2 * i], pairs[2 * j]))
                return true;
    return false;
}

}  // namespace

StatusCode MotionStartMovement(SketchObject* const* pairs, int32_t pairCount, int32_t speedIndex,
                               SketchObject* ownerButton)
{
    static constexpr double kSpeeds[3] = {1.0, 3.0, 5.0};
    // An index of 0, 1 or 2 selects 1, 3 or 5 units; any other value makes the move instant.
    const bool instant = speedIndex < 0 || speedIndex > 2;
    const double speed = instant ? 0 : kSpeeds[speedIndex] * Unit();
    double largest = 0;
    // All pairs are checked before anything starts, so an unusable point stops the whole command
    // with no motion begun.
    for (int32_t i = 0; i < pairCount; ++i) {
        const SketchObject* o = pairs[2 * i];
        const SketchObject* to = pairs[2 * i + 1];
        if (!o || !o->defined || o->objClass != kClassPoint)
            return kStatusDestinationUndefined;
        // A pair without a usable destination counts as 10 pixels apart, 100 when squared, so it
        // does not cause the early return for nothing to move.
        double d2 = 100;
        if (to && to->defined && to->objClass == kClassPoint) {
            const RealPoint a = PointPosition(o);
            const RealPoint b = PointPosition(to);
            d2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
        }
        largest = std::max(largest, d2);
    }
    if (largest == 0)
        return kStatusNothingToMove;
    if (MovedTogether(pairs, pairCount)) {
        // The motions stand still while the question is up.
        char text[256];
        GetListString256(kListAlerts, kEntryMovedTogether, text);
        if (!AskYesNoFromStringList(kListAlerts, kEntryMotionTitle, text, kAskYesNo, 0))
            return kStatusOk;
    }
    const double longest = std::sqrt(largest);
    StatusCode status = kStatusOk;
    bool anyStarted = false;
    SketchObject* chain = nullptr;
    // Each started object is put at the front of the chain, so going backwards leaves the chain in
    // the order of the pairs.
    for (int32_t i = pairCount - 1; i >= 0; --i) {
        SketchObject* o = pairs[2 * i];
        SketchObject* to = pairs[2 * i + 1];
        const RealPoint a = PointPosition(o);
        const RealPoint b = to && to->defined ? PointPosition(to) : a;
        const double own = std::hypot(a.x - b.x, a.y - b.y);
        // Speeds are shared out so that all points arrive at about the same time. With distances
        // of 100 and 50 at speed 3, the first moves at 3 and the second at 1.5. The longest
        // distance cannot be zero here.
        const double s = instant ? 0 : own / (longest / speed);
        // A point already in place is skipped, because passing on a speed of 0 would ask for an
        // instant move.
        if (!instant && s == 0)
            continue;
        MotionController* c = MotionNew(o, to, kMotionToDestination, kDestOnce, nullptr, instant ? 0 : MotionClampSpeed(s));
        if (!c)
            return kStatusNoMemory;
        c->ownerButton = ownerButton;
        bool started = false;
        const StatusCode one = MotionStart(c, 0, &started);
        // A point with nothing to do is no error while others are moving; if none starts, that
        // result is returned at the end.
        if (one != kStatusNothingToMove)
            StatusKeepWorse(&status, one);
        if (started) {
            anyStarted = true;
            o->chain = chain;
            chain = o;
        }
    }
    if (!anyStarted)
        return StatusIsFailure(status) ? status : kStatusNothingToMove;
    // Here an undo record is written for instant moves alone, covering the objects that were
    // started.
    if (instant) {
        const UndoDescriptor undo = {.verb = kUndoVerbAnimate, .name = kUndoNameNone, .hidden = 0, .text = nullptr};
        StatusKeepWorse(&status, DragWriteUndo(undo, chain));
    }
    return status;
}

void MotionCommand(int32_t code)
{
    if (!gCurrentSketch)
        return;
    // With a selection the commands act on the motions that affect it, and without one on all
    // motions.
    const bool selected = SomethingSelected();
    switch (code) {
    case kMotionCmdAnimate:
        // Paused motions are resumed first, so the new ones do not start into a pause.
        if (gCurrentSketch->motion.state.paused)
            MotionTogglePause();
        MotionAnimateSelection();
        break;
    case kMotionCmdStop:
        MotionStopAll(selected ? 3 : 1);
        break;
    case kMotionCmdPause:
        MotionTogglePause();
        break;
    case kMotionCmdFaster:
    case kMotionCmdSlower:
        MotionScaleSpeed(code == kMotionCmdFaster ? kFasterFactor : kSlowerFactor, selected, true);
        break;
    case kMotionCmdReverse:
        MotionReverse(selected);
        break;
    default:
        break;
    }
}
