// Transient feedback: the mark animation and the selection marquee. Every
// shape of a mark frame is drawn inverted (R2_NOT), so a frame shows on any
// background; the next redraw, which no longer calls the listener, removes it.
#include "platform/qt/draw_feedback.h"

#include <algorithm>
#include <cmath>

#include "core/base/clock.h"
#include "core/base/geom.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/marks.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/draw.h"
#include "core/model/host_calls.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "platform/qt/graphics_port.h"

namespace {

// The slots that complete the groups animated by dashes.
constexpr int32_t kMarkVectorTo = 4;
constexpr int32_t kMarkAngleLast = 8;
constexpr int32_t kMarkSegmentRatioLast = 13;

// Pixels between one nested outline and the next, and the margin kept around dashes.
constexpr int32_t kOutlineStep = 4;
constexpr int32_t kDashPenWidth = 4;
constexpr int32_t kAngleRadiusMin = 25;
constexpr int32_t kAngleRadiusMax = 225;

// The types drawn as nested outlines around the first object's bounds. FrameShapes and
// FeedbackDrawMark both ask here, so the reference box is set for each type that draws from it.
bool IsOutlined(int32_t type)
{
    return type == kMarkCenter || type == kMarkAngleMeasure || type == kMarkRatioMeasure ||
           type == kMarkFirstDistance || type == kMarkSecondDistance;
}

// These run for 6 frames, the others for 10.
bool IsShortAnimation(int32_t type)
{
    return type == kMarkAngleMeasure || type == kMarkRatioMeasure || type == kMarkFirstDistance ||
           type == kMarkSecondDistance;
}

// The types whose dashes run between the segments s and t. FrameShapes must fill both for each
// type listed here, since DrawDashes reads nothing else. The angle has dashes of its own.
bool HasDashes(int32_t type)
{
    return type == kMarkVectorTo || type == kMarkSegmentRatioLast || type == kMarkPointRatioCommon;
}

IntPoint PixelOf(const SketchObject* point)
{
    return GeomPointToPixel(PointPosition(point));
}

// Gives a point a box one pixel wide and high, so that unions and outlines can treat it like an
// object's bounds.
IntRect PointBox(IntPoint p)
{
    return {.left = p.x, .top = p.y, .right = static_cast<int16_t>(p.x + 1), .bottom = static_cast<int16_t>(p.y + 1)};
}

IntRect Grown(IntRect r, int32_t by)
{
    RectInset(&r, -by, -by);
    return r;
}

IntRect BoundsUnion(std::span<SketchObject* const> objects)
{
    IntRect r = kRectEmpty;
    for (const SketchObject* o : objects)
        RectUnion(o->bounds, &r);
    return r;
}

// Computed in 64 bits: a difference of 60000 squared is 3.6 billion, more than a signed 32-bit
// number holds.
int64_t SquaredDistance(IntPoint a, IntPoint b)
{
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The direction from q to p, clockwise on screen from +x.
bool DirectionTo(IntPoint q, IntPoint p, double* angle)
{
    const RealPoint from = {.x = double(q.x), .y = double(q.y)};
    return GeomLineRelation({.x = from.x + 10, .y = from.y}, from, {.x = double(p.x), .y = double(p.y)}, angle,
                            nullptr, nullptr, nullptr, nullptr);
}

// Slots 6, 7 (the vertex) and 8: a radius between 25 and 225 pixels and the
// directions of the two sides.
void SetupAngle(MarkAnimation* a)
{
    const IntPoint first = PixelOf(a->objects[0]), vertex = PixelOf(a->objects[1]), last = PixelOf(a->objects[2]);
    const int64_t lo = int64_t{kAngleRadiusMin} * kAngleRadiusMin, hi = int64_t{kAngleRadiusMax} * kAngleRadiusMax;
    // The side to the last point sets the radius if its length is in range; otherwise the other
    // side does, clamped. With the last point 300 pixels away and the first 100, the radius is
    // 100; with the first only 10 away, it is 25. Comparing squares leaves a single root to take.
    int64_t d2 = SquaredDistance(vertex, last);
    if (d2 < lo || d2 > hi)
        d2 = std::clamp(SquaredDistance(vertex, first), lo, hi);
    a->radius = static_cast<int32_t>(std::sqrt(static_cast<double>(d2)));
    a->angleDefined = DirectionTo(vertex, first, &a->startAngle) && DirectionTo(vertex, last, &a->endAngle);
}

// Also false for an empty group or a null slot, so the code behind it may read every object up to
// count.
bool AllDefined(const MarkAnimation* a)
{
    for (int32_t k = 0; k < a->count; ++k)
        if (!a->objects[k] || !a->objects[k]->defined)
            return false;
    return a->count > 0;
}

// Points at a third and two thirds of the mirror's visible parameter range.
bool MirrorPoints(MarkAnimation* a)
{
    SketchObject* mirror = a->objects[0];
    const PathInterface* path = PathInterfaceOf(mirror->kind);
    if (!path || !path->domain || !path->pointAt || !HostRefreshViewRect(gCurrentSketch))
        return false;
    // Starts as 0 to 1, for which the loop below takes the parameters 1/3 and 2/3.
    double interval[2] = {0, 1};
    path->domain(mirror, &gCurrentSketch->window, interval);
    for (int32_t k = 0; k < 2; ++k) {
        RealPoint p;
        int32_t defined = 0;
        path->pointAt(mirror, interval[0] + (interval[1] - interval[0]) * (k + 1) / 3, &p, &defined);
        // One undefined point is enough to drop the mark for this frame.
        if (!defined)
            return false;
        a->reference[k] = PointBox(GeomPointToPixel(p));
    }
    return true;
}

MarkSegment VisibleSegment(const SketchObject* segment)
{
    const StraightClassData* d = StraightData(segment);
    return {.start = d->visible[0], .end = d->visible[1]};
}

// The vector's dashes travel from its to point G towards its from point F.
void VectorDashes(MarkAnimation* a)
{
    // Sets the dash's first and last place; DrawDashes fills in those between. With 10 frames
    // there are 19 steps, so if F lies 190 pixels right of G a step is 10 pixels. The dash then
    // goes from the 10 pixels just left of G to the 10 just right of F, keeping its length on the
    // way.
    const IntPoint f = PixelOf(a->objects[0]), g = PixelOf(a->objects[1]);
    const int32_t steps = 2 * a->frames - 1;
    const IntPoint step = {.x = static_cast<int16_t>((f.x - g.x) / steps),
                           .y = static_cast<int16_t>((f.y - g.y) / steps)};
    a->s = {.start = g, .end = {.x = static_cast<int16_t>(g.x - step.x), .y = static_cast<int16_t>(g.y - step.y)}};
    a->t = {.start = {.x = static_cast<int16_t>(f.x + step.x), .y = static_cast<int16_t>(f.y + step.y)}, .end = f};
}

// Works out what the current frame draws and, in a->rect, the area to redraw for it. It runs again
// for each frame, so positions and bounds are read afresh. False means that there is nothing to
// show.
bool FrameShapes(MarkAnimation* a)
{
    const std::span<SketchObject* const> objects(a->objects, static_cast<size_t>(a->count));
    switch (a->type) {
    case kMarkMirror:
        if (!MirrorPoints(a))
            return false;
        a->rect = a->reference[0];
        RectUnion(a->reference[1], &a->rect);
        // Room for the largest set of outlines: with half = 5 they reach 20 pixels out.
        a->rect = Grown(a->rect, kOutlineStep * a->half);
        return true;
    case kMarkVectorTo:
        VectorDashes(a);
        a->rect = Grown(BoundsUnion(objects), kOutlineStep);
        return true;
    case kMarkSegmentRatioLast:
        a->s = VisibleSegment(a->objects[0]);
        a->t = VisibleSegment(a->objects[1]);
        a->rect = Grown(BoundsUnion(objects), kOutlineStep);
        return true;
    case kMarkPointRatioCommon: {
        const IntPoint p1 = PixelOf(a->objects[0]), p2 = PixelOf(a->objects[1]), p3 = PixelOf(a->objects[2]);
        // Both segments end at the third point, so the dashes become lines from it that sweep like
        // a fan from the second point to the first.
        a->s = {.start = p2, .end = p3};
        a->t = {.start = p1, .end = p3};
        a->rect = Grown(BoundsUnion(objects), kOutlineStep);
        return true;
    }
    case kMarkAngleLast:
        // The directions come from FeedbackMarkSetup; without them there is nothing to sweep
        // between.
        if (!a->angleDefined)
            return false;
        a->rect = Grown(a->objects[1]->bounds, a->radius - kOutlineStep);
        return true;
    case kMarkCoordSystem: {
        const CoordSystemClassData* cs = CoordData(a->objects[0]);
        const int16_t x = GeomToPixel(cs->origin.x), y = GeomToPixel(cs->origin.y);
        const int16_t ux = GeomToPixel(cs->xUnit), uy = GeomToPixel(cs->yUnit);
        // Centred on the origin and reaching one unit to each side; DrawSystemFrame derives its
        // rectangles from this box.
        a->rect = {.left = static_cast<int16_t>(x - ux), .top = static_cast<int16_t>(y - uy),
                   .right = static_cast<int16_t>(x + ux), .bottom = static_cast<int16_t>(y + uy)};
        return true;
    }
    default:
        if (!IsOutlined(a->type))
            return false;
        a->reference[0] = a->objects[0]->bounds;
        a->rect = Grown(a->reference[0], kOutlineStep * a->half);
        return true;
    }
}

// The steps j of frame i: a trail that grows to 2i - 1 steps, then leaves
// from the front.
void StepWindow(const MarkAnimation* a, int32_t* first, int32_t* last)
{
    // With 10 frames, frame 3 draws steps 1 to 5, frame 5 steps 1 to 9, frame 6 all ten, frame 8
    // steps 5 to 10 and frame 10 only 9 and 10.
    if (a->frame <= a->half) {
        *first = 1;
        *last = 2 * a->frame - 1;
    } else {
        *first = 2 * (a->frame - a->half) - 1;
        *last = a->frames;
    }
}

int16_t Between(int16_t from, int16_t to, double l)
{
    return static_cast<int16_t>(from + l * (to - from));
}

void DrawDashes(Dc* dc, const MarkAnimation* a)
{
    int32_t first = 0, last = 0;
    StepWindow(a, &first, &last);
    for (int32_t j = first; j <= last; ++j) {
        // Dividing by frames + 1 keeps the dashes off both ends: ten steps run from 1/11 to 10/11.
        const double l = static_cast<double>(j) / (a->frames + 1);
        DcMoveTo(dc, Between(a->s.start.x, a->t.start.x, l), Between(a->s.start.y, a->t.start.y, l));
        DcLineTo(dc, Between(a->s.end.x, a->t.end.x, l), Between(a->s.end.y, a->t.end.y, l));
    }
}

void RadialDash(Dc* dc, IntPoint centre, double c, double s, int32_t from, int32_t to)
{
    DcMoveTo(dc, static_cast<int32_t>(centre.x + from * c), static_cast<int32_t>(centre.y + from * s));
    DcLineTo(dc, static_cast<int32_t>(centre.x + to * c), static_cast<int32_t>(centre.y + to * s));
}

void DrawAngleDashes(Dc* dc, const MarkAnimation* a)
{
    const IntPoint vertex = PixelOf(a->objects[1]);
    int32_t first = 0, last = 0;
    StepWindow(a, &first, &last);
    for (int32_t j = first; j <= last; ++j) {
        // Both directions are in radians and the sweep follows their numeric order: from 0 to 1.1
        // with 10 frames, each step adds 0.1.
        const double angle = a->startAngle + static_cast<double>(j) / (a->frames + 1) * (a->endAngle - a->startAngle);
        const double c = std::cos(angle), s = std::sin(angle);
        // Two dashes of 8 pixels with a gap of 8 between them. At radius 100 they cover 100 to 92
        // and 84 to 76; at the smallest radius, 25, the inner one still ends 1 pixel short of the
        // vertex.
        RadialDash(dc, vertex, c, s, a->radius, a->radius - 8);
        RadialDash(dc, vertex, c, s, a->radius - 16, a->radius - 24);
    }
}

void CentredRectangle(Dc* dc, IntPoint centre, int32_t hx, int32_t hy)
{
    DcRectangle(dc, centre.x - hx, centre.y - hy, centre.x + hx, centre.y + hy);
}

void DrawSystemFrame(Dc* dc, const MarkAnimation* a, int32_t c)
{
    const IntRect& r = a->rect;
    const IntPoint centre = {.x = static_cast<int16_t>((r.left + r.right) / 2),
                             .y = static_cast<int16_t>((r.top + r.bottom) / 2)};
    // The 2 pixels taken off leave room for half the width of the pen. A box 104 wide with half =
    // 5 gives steps of 10, so the largest rectangle reaches 50 of the 52 pixels to each side.
    const int32_t sx = ((r.right - r.left) / 2 - 2) / a->half;
    const int32_t sy = ((r.bottom - r.top) / 2 - 2) / a->half;
    CentredRectangle(dc, centre, c * sx, c * sy);
    // Left out for the first size, where the inner rectangle would have no extent.
    if (c > 1)
        CentredRectangle(dc, centre, (c - 1) * sx, (c - 1) * sy);
}

}  // namespace

// Prepares an animation but leaves frame at 0; the caller counts it from 1 to frames. Objects
// beyond the slots of the animation are dropped. The radius and directions of an angle are fixed
// here once, unlike the shapes that FrameShapes renews for each frame.
void FeedbackMarkSetup(MarkAnimation* animation, std::span<SketchObject* const> objects, int32_t type)
{
    *animation = {};
    animation->type = type;
    animation->frames = IsShortAnimation(type) ? 6 : 10;
    animation->half = animation->frames / 2;
    animation->count = static_cast<int32_t>(std::min<size_t>(objects.size(), std::size(animation->objects)));
    std::copy_n(objects.begin(), animation->count, animation->objects);
    animation->rect = kRectEmpty;
    // SetupAngle reads three positions, so all three objects must be there and defined first.
    if (type == kMarkAngleLast && animation->count == 3 && AllDefined(animation))
        SetupAngle(animation);
}

// Grows to half and shrinks again: over 10 frames the counts are 1, 2, 3, 4, 5, 5, 4, 3, 2, 1.
int32_t FeedbackOutlineCount(const MarkAnimation* animation)
{
    const int32_t i = animation->frame;
    return i <= animation->half ? i : animation->frames - i + 1;
}

// An empty rect is the sign to FeedbackDrawMark to draw nothing, so an object that becomes
// undefined blanks the mark without ending the animation.
void FeedbackMarkFrame(MarkAnimation* animation)
{
    if (!AllDefined(animation) || !FrameShapes(animation))
        animation->rect = kRectEmpty;
}

// The rectangle itself is not drawn, only the outlines around it: 10 to 20 gives 6 to 24, then 2
// to 28. A count of 0 draws nothing.
void FeedbackNestedOutlines(GraphicsPort* port, const IntRect& rect, int32_t count, bool circles)
{
    IntRect r = rect;
    for (int32_t k = 1; k <= count; ++k) {
        RectInset(&r, -kOutlineStep, -kOutlineStep);
        if (circles)
            DcEllipse(port->dc, r.left, r.top, r.right, r.bottom);
        else
            DcRectangle(port->dc, r.left, r.top, r.right, r.bottom);
    }
}

void FeedbackDrawMark(SkListener* listener, const IntRect&, GraphicsPort* port)
{
    const auto* a = static_cast<const MarkAnimation*>(listener->data);
    if (RectIsEmpty(a->rect))
        return;
    Dc* dc = port->dc;
    DcScope scope(dc);
    DcSetRop2(dc, kR2Not);
    // Without the null brush the inside of each shape would be inverted along with its outline.
    DcSelectBrush(dc, DcNullBrush());
    const int32_t c = FeedbackOutlineCount(a);
    if (a->type == kMarkMirror) {
        FeedbackNestedOutlines(port, a->reference[0], c, false);
        FeedbackNestedOutlines(port, a->reference[1], c, false);
    } else if (IsOutlined(a->type)) {
        FeedbackNestedOutlines(port, a->reference[0], c, a->type == kMarkCenter);
    } else {
        // Only dashes and coordinate frames take the wide pen; the nested outlines above keep the
        // one already selected.
        DcSelectPen(dc, DcSolidPen(kColorBlack, kDashPenWidth));
        if (HasDashes(a->type))
            DrawDashes(dc, a);
        else if (a->type == kMarkAngleLast)
            DrawAngleDashes(dc, a);
        else if (a->type == kMarkCoordSystem)
            DrawSystemFrame(dc, a, c);
    }
}

// Runs the whole animation before it returns. The listener and its data live on this stack frame,
// so the listener must be removed before the function ends.
void FeedbackAnimateMark(std::span<SketchObject* const> objects, int32_t slot)
{
    MarkAnimation animation;
    FeedbackMarkSetup(&animation, objects, slot);
    SkListenerAdd(&animation.listener, FeedbackDrawMark, gCurrentSketch, &animation);
    for (animation.frame = 1; animation.frame <= animation.frames; ++animation.frame) {
        Deadline deadline = 0;
        // Set before the frame's work, so that the time spent updating and drawing counts towards
        // the frame's length.
        SetDeadline(&deadline, kMarkFrameMilliseconds);
        FeedbackMarkFrame(&animation);
        SkUpdateWithPacing();
        // Drawn by this flush, removed by the next one.
        SkInvalidateRect(&animation.rect);
        FlushSketchWindow(true);
        SkInvalidateRect(&animation.rect);
        WaitForDeadline(deadline);
    }
    // Clears the last frame. The listener is still attached, but frame is now frames + 1: the
    // outline count is 0 and, with 10 frames, the dash steps run from 11 to 10, so neither draws
    // again.
    FlushSketchWindow(true);
    SkListenerRemove(&animation.listener);
}

int32_t FeedbackAlwaysTrue()
{
    return 1;
}

void FeedbackMarquee(const IntRect& rect, const IntRect&, GraphicsPort* port)
{
    Dc* dc = port->dc;
    DcScope scope(dc);
    DcSelectPen(dc, {.style = kPenDash, .width = 0, .color = port->contrastColor});
    DcSelectBrush(dc, DcNullBrush());
    DcSetBkColor(dc, PortBackgroundColor());
    // Merging with white always gives white and masking with black always gives black, so the
    // dashes show in the contrast colour whatever lies beneath.
    DcSetRop2(dc, port->contrastColor == kColorWhite ? kR2MergePen : kR2MaskPen);
    DcRectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}
