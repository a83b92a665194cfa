/*
 * Finds the object under a pixel by searching the current sketch's rings from 10 down to 1,
 * comparing hit boxes with a small rectangle before running the class's own test. A ring is walked
 * once around, usually starting after the object last selected in it, so a repeated click can
 * reach what lies beneath. The first hit decides the result and its flags; for a path this
 * includes looking for a second path crossing there, and that pair stays in gHitIntersection for
 * HitGetIntersection to read. Labels, then axis numbers, are tried only when no object was hit and
 * the caller passed flags.
 */
#include "core/interaction/hit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "core/model/classes.h"
#include "core/geometry/arc.h"
#include "core/geometry/axis.h"
#include "core/geometry/circle.h"
#include "core/geometry/curves.h"
#include "core/geometry/function_plot.h"
#include "core/geometry/marks.h"
#include "core/geometry/picture.h"
#include "core/geometry/polygon.h"
#include "core/geometry/straight.h"
#include "core/interaction/buttons.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/model/ring_index.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/constructions.h"
#include "core/text/labels.h"

namespace {

constexpr int32_t kTopRing = 10;
constexpr int32_t kButtonRing = 9;
constexpr int32_t kAxisRing = 5;
constexpr int32_t kStraightRing = 6;
constexpr int32_t kStrongDimBit = 0x04;
constexpr int32_t kScriptStepFlag = 26;
constexpr int32_t kNearPixels = 3;
constexpr int32_t kTracedPoint = kClassPoint;

// Written only when HitIntersectPaths succeeds; a failed test leaves the former pair here, so read
// it only after a reported intersection.
HitIntersection gHitIntersection = {.first = nullptr, .second = nullptr, .row = 0, .point = {0, 0}};

// Reaches one pixel to each side: (10, 20) gives left 9, top 19, right 12, bottom 22. It only
// narrows the search; the class test gets the exact point.
IntRect HitRect(IntPoint p)
{
    return {.left = Clamp16(p.x - 1), .top = Clamp16(p.y - 1), .right = Clamp16(p.x + 2), .bottom = Clamp16(p.y + 2)};
}

bool IsCandidate(const SketchObject* o)
{
    if (!o->defined || o->visibility != kVisShown || o->provisional)
        return false;
    // An object with the dim bit still counts when it is marked with flag 26.
    return !(o->objFlags & kStrongDimBit) || MarkHasFlag(kScriptStepFlag, o);
}

bool ClassHits(SketchObject* o, IntPoint point)
{
    // The slot may be null, and objects of such a class are then not hit.
    int32_t (*hit)(SketchObject*, IntPoint) = kClassTable[o->objClass].hitTest;
    return hit && hit(o, point) != 0;
}

// Used only inside an assert, which vanishes when NDEBUG is defined; the attribute keeps that
// build free of an unused-function warning.
[[maybe_unused]] bool SameBox(const RingHitBox& a, const RingHitBox& b)
{
    return std::memcmp(&a.bounds, &b.bounds, sizeof(IntRect)) == 0 && a.label == b.label;
}

// The ring's objects from the topmost down, once around, starting after from:
// from the ring's index, or along the links when the index is missing.
struct RingWalk {
    std::span<SketchObject* const> objects;
    std::span<const RingHitBox> boxes;
    size_t next;
    // Objects still to visit. This count ends the indexed walk, because next wraps to 0 and cannot
    // tell a finished round from a new one.
    size_t left;
    // For the linked walk only: the object returned last.
    SketchObject* stop;
    SketchObject* at;

    // A given from is visited last, not left out. With five objects and from at position 3, next
    // is 4 and left is 5, so the order is 4, 0, 1, 2, 3.
    RingWalk(int32_t ring, SketchObject* from)
        : objects(RingObjects(ring)), boxes(RingHitBoxes(ring)), next(0), left(objects.size()), stop(nullptr),
          at(nullptr)
    {
        if (!objects.empty()) {
            next = from ? PositionAfter(from) : 0;
            return;
        }
        // Without from, the ring's head becomes the stop: the walk begins at its ringPrev and ends
        // with the head itself. An empty ring leaves at null.
        stop = from ? from : gCurrentSketch->rings[ring];
        at = stop ? stop->detail->ringPrev : nullptr;
    }
    size_t PositionAfter(const SketchObject* from) const
    {
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] == from)
                return i + 1 == objects.size() ? 0 : i + 1;
        // An object absent from the index starts the walk at position 0.
        return 0;
    }
    SketchObject* NextLinked()
    {
        SketchObject* current = at;
        // Moves on before returning, and to null after stop; the links are circular, so the walk
        // would otherwise never end.
        if (current)
            at = current == stop ? nullptr : current->detail->ringPrev;
        return current;
    }
    // The next object whose hit box passes the test. Over the index only the
    // boxes beside it are read until one passes.
    template <typename Test>
    SketchObject* NextWhere(Test test)
    {
        if (objects.empty()) {
            SketchObject* o = NextLinked();
            while (o && !test(RingHitBoxOf(o)))
                o = NextLinked();
            return o;
        }
        while (left > 0) {
            // One run ends at the array's end or when left is used up. The round above takes two
            // runs: 4 alone, then 0 to 3.
            const size_t end = std::min(objects.size(), next + left);
            for (size_t i = next; i < end; ++i) {
                assert(SameBox(boxes[i], RingHitBoxOf(objects[i])));
                if (test(boxes[i])) {
                    // Counts the boxes passed over as well as the match, so the next call resumes
                    // right behind it and the whole walk stays one round.
                    left -= i + 1 - next;
                    next = i + 1 == objects.size() ? 0 : i + 1;
                    return objects[i];
                }
            }
            left -= end - next;
            next = end == objects.size() ? 0 : end;
        }
        return nullptr;
    }
    SketchObject* NextOverlapping(const IntRect& rect)
    {
        return NextWhere([&](const RingHitBox& box) { return RectsOverlap(box.bounds, rect); });
    }
};

RingWalk WalkFromLastSelected(int32_t ring)
{
    SketchObject* from = gCurrentSketch->lastSelectedInRing[ring];
    // A slot may still name an object that has left the ring.
    if (from && (from->detail->ringNext == ObjUnlinked() || !ObjIsListed(from)))
        from = nullptr;
    return RingWalk(ring, from);
}

bool IsPathOutlineClass(const SketchObject* o)
{
    switch (o->objClass) {
    case kClassStraight:
    case kClassCircle:
    case kClassAxis:
    case kClassArc:
        return true;
    case kClassCurve:
        return CurveData(o)->tracedClass == kTracedPoint;
    default:
        return false;
    }
}

// Looks for another path under the same point that meets this one there. On success
// HitIntersectPaths has already stored the pair, so the caller needs only to know that a partner
// exists. Arcs and curves can be the path but not the partner.
SketchObject* FindPartner(IntPoint point, const IntRect& hitRect, SketchObject* path)
{
    for (int32_t ring : {kStraightRing, kAxisRing}) {
        RingWalk walk(ring, nullptr);
        for (SketchObject* o = walk.NextOverlapping(hitRect); o; o = walk.NextOverlapping(hitRect)) {
            const bool partnerClass = o->objClass == kClassStraight || o->objClass == kClassCircle ||
                                      o->objClass == kClassAxis;
            // The path lies under the point too and would otherwise be paired with itself.
            if (o == path || !partnerClass || !IsCandidate(o) || !ObjCanIntersect(o))
                continue;
            if (ClassHits(o, point) && HitIntersectPaths(point, path, o))
                return o;
        }
    }
    return nullptr;
}

uint8_t FlagsOfFirstHit(SketchObject* o, IntPoint point, const IntRect& hitRect)
{
    uint8_t flags = 0;
    if (o->objClass == kClassButton) {
        if (ButtonHitFace(o, point))
            flags |= kHitButtonFace;
    } else if (IsPathOutlineClass(o)) {
        flags |= kHitPath;
        if (ObjCanIntersect(o) && FindPartner(point, hitRect, o))
            flags |= kHitIntersection;
    } else if ((o->objClass == kClassPolygon && PolygonHitEdges(point, o)) ||
               (o->objClass == kClassArcInterior && ArcInteriorHitBoundary(point, o)) ||
               (o->objClass == kClassCircleInterior && CircleHitOutline(o, point))) {
        // Filled objects count as paths only along their boundary; a hit in the interior leaves
        // this flag off.
        flags |= kHitPath;
    }
    CurveSample* sample = nullptr;
    // Tested outside the chain above because a curve can carry the path flag and the plot end flag
    // together.
    if (o->objClass == kClassCurve && PlotDomainHitEnd(o, point, &sample))
        flags |= kHitPlotEnd;
    int32_t handle = 0;
    if (o->objClass == kClassPicture && PictureHitHandleAt(o, point, &handle))
        flags |= kHitPictureHandle;
    return flags;
}

// What the point hits of one path: a straight (from the class or a degenerated
// arc) or a circle.
struct PathShape {
    bool straight;
    StraightParams line;
    int32_t kind;
    CircleParams circle;
};

// Tries the straight form first and the circle only when that fails, so just one of line and
// circle is meaningful. False means the object has neither form.
bool ShapeOf(const SketchObject* o, PathShape* shape)
{
    *shape = {};
    shape->straight = GeomStraightParams(o, &shape->line, &shape->kind, nullptr);
    return shape->straight || GeomCircleParams(o, &shape->circle);
}

// Goes by class, so a degenerated arc is still circular here although ShapeOf reports it as
// straight. HitIntersectPaths relies on both answers.
bool IsCircular(const SketchObject* o)
{
    return o->objClass == kClassCircle || o->objClass == kClassArc;
}

double SquaredDistance(RealPoint a, IntPoint b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// Drops the fraction first and includes the limit: against x = 100, 103.9 becomes 103 and is near,
// while 104.0 is not. Both axes are tested separately, so the area is a square.
bool HitPointNear(RealPoint real, IntPoint point)
{
    return std::fabs(std::trunc(real.x) - point.x) <= kNearPixels &&
           std::fabs(std::trunc(real.y) - point.y) <= kNearPixels;
}

bool HitIntersectPaths(IntPoint point, SketchObject* a, SketchObject* b)
{
    const int32_t circular = IsCircular(a) + IsCircular(b);
    // Puts a straight or axis ahead of a circle or arc, whichever order the caller used.
    if (IsCircular(a))
        std::swap(a, b);
    PathShape first;
    PathShape second;
    if (!ShapeOf(a, &first) || !ShapeOf(b, &second))
        return false;
    // A degenerated arc may still be second to a real circle. The objects and shapes are swapped
    // together so that the stored pair matches the order used in the computation.
    if (!first.straight && second.straight) {
        std::swap(a, b);
        std::swap(first, second);
    }
    RealPoint found{};
    int32_t row = kRowIntersectStraights;
    if (first.straight && second.straight) {
        if (!GeomIntersectLines(first.line, first.kind, second.line, second.kind, &found) ||
            !HitPointNear(found, point))
            return false;
    } else {
        // The row follows the classes, not the shapes: a degenerated arc with a circle keeps the
        // two-curve rows. In that case side -1 is tried first, so side -1 gives base and side 1
        // gives base + 1; otherwise it is the reverse.
        const int32_t base = circular == 2 ? kRowIntersectCurves1 : kRowIntersectStraightCurve1;
        const int32_t firstSide = circular == 2 && first.straight ? -1 : 1;
        bool any = false;
        double best = 0;
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t side = i == 0 ? firstSide : -firstSide;
            RealPoint p{};
            const bool exists = first.straight
                                    ? GeomIntersectLineCircle(first.line, first.kind, second.circle, side, &p)
                                    : GeomIntersectCircles(first.circle, second.circle, side, &p);
            if (!exists || !HitPointNear(p, point))
                continue;
            const double distance = SquaredDistance(p, point);
            // Both crossings can be near the point, so the closer one wins; at equal distance the
            // first side tried is kept.
            if (!any || distance < best) {
                any = true;
                best = distance;
                found = p;
                row = base + i;
            }
        }
        if (!any)
            return false;
    }
    gHitIntersection = {.first = a, .second = b, .row = row, .point = found};
    return true;
}

void HitGetIntersection(SketchObject** first, SketchObject** second, int32_t* row, RealPoint* point)
{
    if (first)
        *first = gHitIntersection.first;
    if (second)
        *second = gHitIntersection.second;
    if (row)
        *row = gHitIntersection.row;
    if (point)
        *point = gHitIntersection.point;
}

// Needs a current sketch. Unlike the object search it does not ask whether the owner is selectable
// or provisional, only whether it is defined, shown and labelled.
SketchObject* HitFindLabel(IntPoint point)
{
    for (int32_t ring = kTopRing; ring >= 1; --ring) {
        RingWalk walk = WalkFromLastSelected(ring);
        const auto withLabel = [](const RingHitBox& box) { return box.label != 0; };
        for (SketchObject* o = walk.NextWhere(withLabel); o; o = walk.NextWhere(withLabel)) {
            int32_t (*hasLabel)(const SketchObject*) = kClassTable[o->objClass].hasLabel;
            if (o->defined && o->visibility == kVisShown && LabelIsShown(o) && hasLabel && hasLabel(o) &&
                LabelHitTest(point, o))
                return o;
        }
    }
    return nullptr;
}

SketchObject* HitFindAxisNumber(IntPoint point)
{
    RingWalk walk = WalkFromLastSelected(kAxisRing);
    // Number boxes are tested with the exact point, not the widened rectangle.
    const auto under = [point](const RingHitBox& box) { return RectContainsPoint(point, box.bounds); };
    for (SketchObject* o = walk.NextWhere(under); o; o = walk.NextWhere(under)) {
        double value = 0;
        double offset = 0;
        if (o->objClass == kClassAxis && o->defined && o->visibility == kVisShown &&
            AxisHitTickNumber(o, point, &value, &offset))
            return o;
    }
    return nullptr;
}

SketchObject* HitFindObject(IntPoint point, SketchObject** topSelected, bool includeUnselectable, uint8_t* flags)
{
    if (flags)
        *flags = 0;
    if (topSelected)
        *topSelected = nullptr;
    if (!gCurrentSketch)
        return nullptr;
    const IntRect hitRect = HitRect(point);
    // With nothing selected there is no selected object to look for, and the search can end at the
    // first hit.
    const bool wantSelected = topSelected && gCurrentSketch->selection;
    for (int32_t ring = kTopRing; ring >= 1; --ring) {
        // The button ring always starts from its first object, so the last selected button does
        // not change which one is hit.
        RingWalk walk = ring == kButtonRing ? RingWalk(ring, nullptr)
                                            : WalkFromLastSelected(ring);
        SketchObject* result = nullptr;
        for (SketchObject* o = walk.NextOverlapping(hitRect); o; o = walk.NextOverlapping(hitRect)) {
            if (!IsCandidate(o) || !(o->selectable || includeUnselectable) || !ClassHits(o, point))
                continue;
            // The first hit stays the result even if the walk goes on, and its flags are computed
            // once. Further hits in this ring serve only to find a selected object for
            // topSelected.
            if (!result) {
                result = o;
                if (flags)
                    *flags = FlagsOfFirstHit(o, point, hitRect);
                if (!wantSelected)
                    return result;
            }
            if (SelIsSelected(o)) {
                *topSelected = o;
                return result;
            }
        }
        // Lower rings are not searched after a hit, so topSelected stays null when the selected
        // object lies in one of them.
        if (result)
            return result;
    }
    // Without flags the caller could not tell a label or axis number from a hit on the object
    // itself, so neither is tried.
    if (!flags)
        return nullptr;
    if (SketchObject* owner = HitFindLabel(point)) {
        *flags = kHitLabel;
        return owner;
    }
    if (SketchObject* axis = HitFindAxisNumber(point)) {
        *flags = kHitAxisNumber;
        return axis;
    }
    return nullptr;
}
