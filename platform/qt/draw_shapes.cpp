// The shape table's draw and selection columns: each instance of a locus or an
// iterated image drawn through the walker, sampled curves joined into clipped
// polylines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/model/classes.h"
#include "core/geometry/arc.h"
#include "core/geometry/circle.h"
#include "core/geometry/curves.h"
#include "core/geometry/path.h"
#include "core/geometry/polygon.h"
#include "core/geometry/shape_table.h"
#include "core/geometry/straight.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/ui_metrics.h"
#include "platform/qt/draw_primitives.h"
#include "platform/qt/graphics_port.h"

namespace {

// Points per polyline of a joined curve.
constexpr size_t kRunCapacity = 400;
// One bit per side, so a point beyond a corner carries two: left and above give 5. When the codes
// of two points share a bit, both lie beyond the same side and the segment between them cannot
// cross the area.
constexpr int32_t kOutLeft = 1, kOutRight = 2, kOutAbove = 4, kOutBelow = 8;

// Also decides how an instance pointer is read: SampleOf casts it to CurveSample for a locus and
// to PointShapeInstance otherwise, so a wrong answer would misread memory.
bool IsLocus(const SketchObject* owner)
{
    return owner->objClass == kClassCurve;
}

// The object a locus or iterated image shows many times.
const SketchObject* ShownObject(const SketchObject* owner)
{
    return ObjParent(owner, 0);
}

// A missing parent matches no kind, so callers then take their outline branch.
bool ShowsKind(const SketchObject* owner, int32_t kind)
{
    const SketchObject* shown = ShownObject(owner);
    return shown && KindIsA(shown->kind, kind);
}

bool Highlighted(const SketchObject* owner)
{
    return (owner->objFlags & kDrawHighlight) != 0;
}

DcPen SelectionThinPen(GraphicsPort* port)
{
    return MakeObjectPen(port, {.color = SelectionColor(), .flags = 0, .lineStyle = kLineThin, .traceBlend = true});
}

// Own colours are never carried by instances here: one pen or brush serves all.
// The caller's blend weight comes back and the dimmed object is cleared.
class FamilyScope {
public:
    // The device state and blend weight are captured in the initialisers, before the body changes
    // anything. Create the scope before resolving colours or making pens, so that these run with
    // the dimming set here.
    explicit FamilyScope(GraphicsPort* port, SketchObject* owner)
        : dc_(port->dc), saved_(port->dc->state), weight_(RenderGetBlendWeight())
    {
        RenderSetFamilyOwnColours(false);
        if (owner->objFlags & kDrawDimmed)
            gDimObject = owner;
        if (owner->objFlags & kDrawDimStrong) {
            gDimObject = owner;
            RenderSetBlendWeight(15);
        }
    }
    ~FamilyScope()
    {
        dc_->state = saved_;
        RenderSetBlendWeight(weight_);
        // Set to null, not to an earlier value, so a scope nested inside another would end the
        // outer one's dimming early.
        gDimObject = nullptr;
    }
    // A copy would restore the device state and clear the dimmed object a second time, at the end
    // of its own life.
    FamilyScope(const FamilyScope&) = delete;
    FamilyScope& operator=(const FamilyScope&) = delete;

private:
    Dc* dc_;
    DcState saved_;
    int32_t weight_;
};

// Walks the instances with a lambda.
template <typename Visit>
void Walk(ShapeWalker walker, void* walkerData, Visit visit)
{
    // A lambda without captures converts to the plain function pointer the walker takes, and the
    // real visitor travels through the user pointer. That pointer refers to a local, so the
    // callbacks must finish before the walker returns. The constant 1 means a visitor has no way
    // to stop the walk; it can only return early for one instance.
    walker(walkerData, [](void* user, const void* instance, int32_t index) -> int32_t {
        (*static_cast<Visit*>(user))(instance, index);
        return 1;
    }, &visit);
}

// Costs a complete walk and includes undefined instances. Callers walk again to draw, so the
// walker must give the same sequence twice from the same data.
int32_t InstanceCount(ShapeWalker walker, void* walkerData)
{
    int32_t count = 0;
    Walk(walker, walkerData, [&](const void*, int32_t) { ++count; });
    return count;
}

// Marks about every interval-th instance: a running count that passes the
// interval marks the instance and gives the interval back.
class EveryKth {
public:
    EveryKth(double interval, double start) : interval_(interval), counter_(start) {}
    // The remainder is kept instead of resetting to zero, so fractional intervals average out.
    // With interval 2.5 and start 0, calls 3, 6, 8 and 11 are marked. An interval below 1 marks
    // each call.
    bool Next()
    {
        counter_ += 1;
        if (counter_ <= interval_)
            return false;
        counter_ -= interval_;
        return true;
    }

private:
    double interval_;
    double counter_;
};

// An iterated image gets interval 0.5, which marks all its instances. A locus is thinned: 100
// instances give 6.75, so the 7th, 14th, 21st and 28th are marked and so on, 14 in all. The
// formula keeps the number of marks below 16 however many instances there are.
EveryKth InstanceMarks(const SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    if (!IsLocus(owner))
        return {0.5, 0};
    return {InstanceCount(walker, walkerData) * 0.0625 + 0.5, 0};
}

// Joins samples into runs, cut where they leave the page on one side.
struct CurveCollector {
    Dc* dc;
    DcRect area;  // the page grown by 5
    std::vector<DcPoint> run;
    // Code of the run's last point. It must change together with that point, since Add compares it
    // with the next sample's code.
    int32_t previousCode = 0;
    bool pair = false;
    int32_t pairWidth = 2;
    // Pairs push the locus's own ends outward over their markers.
    bool extendFirst = false;  // the curve's first sample has a marker
    bool extendLast = false;
    bool runAtFirst = false;   // the run starts on the curve's first sample
    // Stays false during the walk and is set just before the closing Flush, so a run cut earlier
    // is not extended at its end.
    bool atLastSample = false;

    int32_t Outcode(DcPoint p) const
    {
        return (p.x < area.left ? kOutLeft : 0) | (p.x >= area.right ? kOutRight : 0) |
               (p.y < area.top ? kOutAbove : 0) | (p.y >= area.bottom ? kOutBelow : 0);
    }

    // Defined further down, after RenderPolylinePair, which it calls. It leaves the run in place;
    // Flush and Add clear or restart it.
    void Draw();

    // A run of one point has no segment and is dropped without drawing.
    void Flush()
    {
        if (run.size() >= 2)
            Draw();
        run.clear();
    }

    // The default for first matters: a run restarted after a cut or a full buffer clears
    // runAtFirst, so its start is not pushed outward as if it were the curve's beginning.
    void StartAt(DcPoint p, int32_t code, bool first = false)
    {
        run.clear();
        run.push_back(p);
        previousCode = code;
        runAtFirst = first;
    }

    // An undefined sample ends the run, a defined one starts a new run, and the remaining state
    // joins the sample to the run so far. Nothing is drawn until a run is cut or full, so the
    // caller must call Flush after the last sample.
    void Add(DcPoint p, int32_t state, bool first)
    {
        const int32_t code = Outcode(p);
        if (state == kSampleUndefined) {
            Flush();
            return;
        }
        // A joining sample that comes after an undefined one has nothing to join to, so the empty
        // run makes it a starting point too.
        if (state == kSampleDefined || run.empty()) {
            Flush();
            StartAt(p, code, first);
            return;
        }
        // Samples that round to the same pixel are dropped. Neighbours in a run therefore differ,
        // which gives the pair drawing a direction for each segment.
        if (p == run.back())
            return;
        // The segment from the last point to this one stays off the page, so it is left out. The
        // old run ends at its outside point, and a new one starts here so that a later return to
        // the page is still drawn from outside.
        if (code & previousCode) {
            Flush();
            StartAt(p, code);
            return;
        }
        run.push_back(p);
        previousCode = code;
        // Full runs overlap by one point: if no cut intervenes, the first holds points 1 to 400
        // and the second starts again at 400.
        if (run.size() == kRunCapacity) {
            // The next run starts on this point, so the runs join.
            Draw();
            StartAt(p, code);
        }
    }
};

// Moves the end point by w pixels away from its neighbour along their segment.
void PushOutward(DcPoint* end, DcPoint neighbour, int32_t w)
{
    // For an end at (10, 0), a neighbour at (4, 8) and w of 3, the length is 10 and the steps 1.8
    // and -2.4 round to 2 and -2, so the end moves to (12, -2).
    const double dx = end->x - neighbour.x, dy = end->y - neighbour.y;
    const double length = std::hypot(dx, dy);
    // Coinciding points have no direction, and dividing by the length would fail.
    if (length == 0)
        return;
    end->x += static_cast<int32_t>(std::lround(dx / length * w));
    end->y += static_cast<int32_t>(std::lround(dy / length * w));
}

// The run twice, w pixels apart, on either side of it; an open run's first or
// last point pushed outward by w first when asked.
void RenderPolylinePair(Dc* dc, std::span<const DcPoint> points, int32_t w, bool extendFirst, bool extendLast)
{
    // Works on a copy, because pushing the ends outward must not alter the collector's samples.
    std::vector<DcPoint> run(points.begin(), points.end());
    // A closed run has no free ends. Moving one of them would also make the closed test below fail
    // and open the outline.
    if (run.size() >= 2 && run.front() != run.back()) {
        if (extendFirst)
            PushOutward(&run.front(), run[1], w);
        if (extendLast)
            PushOutward(&run.back(), run[run.size() - 2], w);
    }
    const size_t n = run.size();
    if (n < 2)
        return;
    // The shift is split so that a corner can take part from each adjoining segment. Width 2
    // splits into 1 and 1, width 3 into 1 and 2. On a straight stretch the parts add up, placing
    // one copy w pixels to one side and the other copy w pixels to the opposite side.
    const int32_t e = w / 2, e2 = w - e;
    std::vector<DcPoint> a(run.begin(), run.end()), b(run.begin(), run.end());
    // Gives a one-pixel step across the segment's longer axis: mostly horizontal segments shift
    // vertically, while the others, exact diagonals included, shift horizontally. The sign follows
    // the direction of travel, up when going right and right when going down, so each copy stays
    // on its own side around a bend.
    auto shift = [](DcPoint p, DcPoint q) {
        const int32_t dx = q.x - p.x, dy = q.y - p.y;
        if (std::abs(dy) < std::abs(dx))
            return DcPoint{0, dx > 0 ? -1 : 1};
        return DcPoint{dy < 0 ? -1 : 1, 0};
    };
    std::vector<DcPoint> shifts(n - 1);
    // Entry i belongs to the segment from point i to point i + 1, so there is one entry fewer than
    // there are points.
    for (size_t i = 0; i + 1 < n; ++i)
        shifts[i] = shift(run[i], run[i + 1]);
    auto move = [](DcPoint* p, DcPoint d, int32_t by) {
        p->x += d.x * by;
        p->y += d.y * by;
    };
    // Point i takes the e2 of the segment ending there and the e of the one starting there.
    for (size_t i = 1; i + 1 < n; ++i) {
        // With width 3, a corner that goes right and then down moves by (0, -2) and (1, 0), in
        // total (1, -2), in the first copy and by (-1, 2) in the second.
        move(&a[i], shifts[i - 1], e2);
        move(&a[i], shifts[i], e);
        move(&b[i], shifts[i - 1], -e2);
        move(&b[i], shifts[i], -e);
    }
    // Tested on the unshifted run. A closed run treats its first point as a corner between the
    // last and first segments and copies the result to the last point, so both outlines close. An
    // open run gives each end the full width of its single adjoining segment.
    const bool closed = run.front() == run.back();
    move(&a[0], shifts[0], e);
    move(&b[0], shifts[0], -e);
    move(&a[0], closed ? shifts[n - 2] : shifts[0], e2);
    move(&b[0], closed ? shifts[n - 2] : shifts[0], -e2);
    if (closed) {
        a[n - 1] = a[0];
        b[n - 1] = b[0];
    } else {
        move(&a[n - 1], shifts[n - 2], e2 + e);
        move(&b[n - 1], shifts[n - 2], -(e2 + e));
    }
    RenderPolylineCollapsed(dc, a);
    RenderPolylineCollapsed(dc, b);
}

void CurveCollector::Draw()
{
    // Each extension needs both a marker at that end of the curve and a run that really reaches
    // it; runs cut in between keep their ends.
    if (pair)
        RenderPolylinePair(dc, run, pairWidth, extendFirst && runAtFirst, extendLast && atLastSample);
    else
        RenderPolylineCollapsed(dc, run);
}

DcRect GrownPage(const GraphicsPort* port)
{
    const DcRect& p = port->pageRect;
    // The margin is wider than the 3 pixels a pair shifts at most, so a segment whose shifted copy
    // would still touch the page is not cut. A page from 0 to 800 becomes -5 to 805.
    return {p.left - 5, p.top - 5, p.right + 5, p.bottom + 5};
}

int32_t PointSquareSide(const SketchObject* owner)
{
    switch (owner->lineStyle) {
    case kLineDotted: return gUIMetrics.dottedSampleSide;
    case kLineThick: return gUIMetrics.thickSampleSide;
    default: return gUIMetrics.thinSampleSide;
    }
}

// The position and state of a point instance in either form.
struct PointSample {
    DcPoint at;
    int32_t state;
};

PointSample SampleOf(const SketchObject* owner, const void* instance)
{
    if (IsLocus(owner)) {
        const auto* s = static_cast<const CurveSample*>(instance);
        return {{s->x, s->y}, s->state};
    }
    const auto* p = static_cast<const PointShapeInstance*>(instance);
    // Point instances have no joining state, only defined or undefined, so the collector would not
    // connect them into a line.
    return {{p->x, p->y}, p->defined ? kSampleDefined : kSampleUndefined};
}

// Iterated images take the point form without a further question; the curve test is put to loci
// alone.
bool DrawsAsPoints(const SketchObject* owner)
{
    return !IsLocus(owner) || CurveDrawsAsPoints(owner);
}

bool HasMarker(int32_t marker)
{
    return marker != kMarkerNone;
}

void DrawCurve(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData, bool pair)
{
    CurveCollector collector{.dc = port->dc, .area = GrownPage(port), .run = {}};
    collector.run.reserve(kRunCapacity);
    collector.pair = pair;
    collector.pairWidth = owner->lineStyle == kLineThick ? 3 : 2;
    // The locus test guards CurveData, which is read here for the markers. Single lines leave both
    // flags false.
    if (pair && IsLocus(owner)) {
        collector.extendFirst = HasMarker(CurveData(owner)->startMarker);
        collector.extendLast = HasMarker(CurveData(owner)->endMarker);
    }
    Walk(walker, walkerData, [&](const void* instance, int32_t index) {
        const PointSample s = SampleOf(owner, instance);
        collector.Add(s.at, s.state, index == 0);
    });
    // The last run is still pending when the walk ends. The flag must be set before this Flush, or
    // that run would be drawn without the push at its end.
    collector.atLastSample = true;
    collector.Flush();
}

// The markers at a locus's ends: an arrowhead along the stored direction, or
// a filled square in the owner's colour.
void DrawEndMarker(GraphicsPort* port, SketchObject* owner, bool start)
{
    const CurveClassData* c = CurveData(owner);
    const int32_t marker = start ? c->startMarker : c->endMarker;
    // The count test also protects the index below, which would be -1 for the end marker of an
    // empty curve.
    if (!HasMarker(marker) || CurveSampleCount(owner) == 0)
        return;
    const CurveSample* s = CurvePointSample(owner, start ? 0 : CurveSampleCount(owner) - 1);
    if (s->state == kSampleUndefined)
        return;
    if (marker == kMarkerArrow) {
        // Draws with the pen that DrawEndMarkers selected; the square below brings its own pen and
        // brush.
        RenderArrowHead(port, {.x = s->x, .y = s->y}, start ? c->startDirection : c->endDirection);
        return;
    }
    const int32_t d = owner->lineStyle == kLineThick ? gUIMetrics.thickEndSquareSide : gUIMetrics.endSquareSide;
    // Integer halving sets the corner: a side of 5 at x = 100 gives a box from 98 to 103.
    const int32_t left = s->x - d / 2, top = s->y - d / 2;
    Dc* dc = port->dc;
    DcScope scope(dc);
    const ColorRef color = ObjectDrawColor(owner);
    DcSelectBrush(dc, DcSolidBrush(color));
    DcSelectPen(dc, DcSolidPen(color));
    DcRectangle(dc, left, top, left + d, top + d);
}

// The locus test comes first because the checks after it read curve data. Owners drawn with the
// trace flag get no markers.
void DrawEndMarkers(GraphicsPort* port, SketchObject* owner)
{
    if (!IsLocus(owner) || !CurveTracesPoint(owner) || (owner->objFlags & kDrawTrace))
        return;
    DcSelectPen(port->dc, MakeObjectPen(port, ObjectStyleOf(owner)));
    DrawEndMarker(port, owner, true);
    DrawEndMarker(port, owner, false);
}

}  // namespace

void RenderPointShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    Dc* dc = port->dc;
    if (!DrawsAsPoints(owner)) {
        DcSelectPen(dc, MakeObjectPen(port, ObjectStyleOf(owner)));
        DrawCurve(port, owner, walker, walkerData, false);
        // Drawn after the curve, so the markers lie on top of its ends.
        DrawEndMarkers(port, owner);
        return;
    }
    const ColorRef color = ObjectDrawColor(owner);
    DcSelectBrush(dc, DcSolidBrush(color));
    DcSelectPen(dc, DcSolidPen(color));
    const int32_t d = PointSquareSide(owner);
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        const PointSample s = SampleOf(owner, instance);
        if (s.state == kSampleUndefined)
            return;
        const int32_t left = s.at.x - d / 2, top = s.at.y - d / 2;
        // The box reaches one past the side length: a side of 4 at x = 100 gives 98 to 103.
        DcRectangle(dc, left, top, left + d + 1, top + d + 1);
    });
    DrawEndMarkers(port, owner);
}

void RenderPointShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    Dc* dc = port->dc;
    if (!DrawsAsPoints(owner)) {
        DcSelectPen(dc, SelectionThinPen(port));
        DrawCurve(port, owner, walker, walkerData, true);
        return;
    }
    // Keeps the low 24 bits of the stored colour before blending. The stored colour is used here,
    // not the one ObjectDrawColor gives.
    ColorRef color = static_cast<ColorRef>(owner->color) & 0xFFFFFF;
    BlendTowardContrast(&color, 128, false);
    DcSelectBrush(dc, DcSolidBrush(color));
    DcSelectPen(dc, DcSolidPen(color));
    const int32_t width = owner->bounds.right - owner->bounds.left;
    const int32_t height = owner->bounds.bottom - owner->bounds.top;
    int32_t f = 10;
    // Fewer marks for small owners: f is halved from 10 to 5 to 2 while four times f exceeds both
    // sides. Bounds of 30 by 15 stop at 5, since 20 is not above 30; 200 by 5 keeps 10, because
    // one long side is enough.
    while (4 * f > width && 4 * f > height && f > 2)
        f /= 2;
    const int32_t n = InstanceCount(walker, walkerData);
    // Divided as doubles, so 25 samples and f of 10 give 2.5 and not 2. For 100 samples the
    // interval is 10, and the 1st, 11th, 21st and so on up to the 91st are marked.
    const double interval = static_cast<double>(n) / f;
    // Starting full, so the first sample is marked and then every interval-th.
    EveryKth marks(interval, interval);
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        const PointSample s = SampleOf(owner, instance);
        // The state is tested first, so undefined samples do not advance the count. They are still
        // part of n, so an owner with many of them shows fewer marks.
        if (s.state == kSampleUndefined || !marks.Next())
            return;
        DcRectangle(dc, s.at.x - 1, s.at.y - 1, s.at.x + 2, s.at.y + 2);
    });
}

void RenderStraightShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    DcSelectPen(port->dc, MakeObjectPen(port, ObjectStyleOf(owner)));
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        const auto* s = static_cast<const StraightShapeInstance*>(instance);
        if (s->defined)
            RenderSegmentClipped(port, s->visible[0], s->visible[1]);
    });
}

// Selects no pen itself, since RenderShiftedPair draws each pair with its own selection pen.
void RenderStraightShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    EveryKth marks = InstanceMarks(owner, walker, walkerData);
    const int32_t k = SelectionOffset(owner);
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        const auto* s = static_cast<const StraightShapeInstance*>(instance);
        // Next is called before the defined test, so undefined instances use up the interval as
        // well. The circle and arc walks test first and skip them without counting.
        if (marks.Next() && s->defined)
            RenderShiftedPair(port, k, s->visible[0], s->visible[1]);
    });
}

namespace {

// Interior families: the interior rule, or the selected brush while pre-painting;
// a 2-pixel highlight pen when highlighted. False when pre-painting.
bool SelectFamilyInterior(GraphicsPort* port, SketchObject* owner)
{
    if (!RenderSelectInteriorStyle(port, owner))
        return false;
    // Has to come after the interior style, so that this pen replaces whatever that call selected.
    if (Highlighted(owner))
        DcSelectPen(port->dc, DcSolidPen(port->highlightColor, 2));
    return true;
}

}  // namespace

void RenderCircleShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    const bool filled = ShowsKind(owner, kKindCircleInterior);
    if (filled) {
        // The result is not needed here: the circle branch adds no null pen, unlike polygons and
        // arcs.
        SelectFamilyInterior(port, owner);
    } else {
        // The null brush keeps what lies inside an outlined circle visible.
        DcSelectBrush(port->dc, DcNullBrush());
        DcSelectPen(port->dc, MakeObjectPen(port, ObjectStyleOf(owner)));
    }
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        const auto* c = static_cast<const CircleShapeInstance*>(instance);
        if (c->defined)
            RenderEllipseInBox(port->dc, c->bounds, filled);
    });
}

void RenderCircleShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    const bool filled = ShowsKind(owner, kKindCircleInterior);
    EveryKth marks = InstanceMarks(owner, walker, walkerData);
    if (filled) {
        // One point taken from the scroll position serves the whole family, where a single object
        // passes a point of its own.
        RenderSelectHatch(port, owner, {static_cast<int16_t>(port->scrollX), static_cast<int16_t>(port->scrollY)});
    } else {
        DcSelectBrush(port->dc, DcNullBrush());
        DcSelectPen(port->dc, SelectionThinPen(port));
    }
    const int32_t k = SelectionOffset(owner);
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        const auto* c = static_cast<const CircleShapeInstance*>(instance);
        if (!c->defined)
            return;
        // Filled instances are hatched without thinning; the marks apply to outlines only.
        if (filled) {
            RenderEllipseInBox(port->dc, c->bounds, true);
            return;
        }
        if (!marks.Next())
            return;
        // The first pass shrinks the box and the second grows it. Bounds from 10 to 50 with k of 2
        // become 12 to 48, then 8 to 52.
        for (const int32_t d : {-k, k}) {
            const IntRect box = {static_cast<int16_t>(c->bounds.left - d), static_cast<int16_t>(c->bounds.top - d),
                                 static_cast<int16_t>(c->bounds.right + d), static_cast<int16_t>(c->bounds.bottom + d)};
            RenderEllipseInBox(port->dc, box, false);
        }
    });
}

namespace {

// An instance is a flag word followed directly by its packed vertices. It carries no count of its
// own, so the shown polygon's count is used and must match what the instance was built with. An
// owner whose parent is missing or not a polygon gives an empty span, which the caller skips.
std::span<const IntPoint> PolygonInstanceVertices(const SketchObject* owner, const void* instance, bool* defined)
{
    const SketchObject* shown = ShownObject(owner);
    const auto* words = static_cast<const int32_t*>(instance);
    *defined = words[0] != 0;
    if (!shown || shown->objClass != kClassPolygon)
        return {};
    return {reinterpret_cast<const IntPoint*>(words + 1), PolygonData(shown)->count};
}

void DrawPolygonInstances(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        bool defined = false;
        const std::span<const IntPoint> vertices = PolygonInstanceVertices(owner, instance, &defined);
        // No separate outline pass is needed: for a highlighted family the highlight pen is
        // already selected and strokes the edge while the interior is filled.
        if (defined && !vertices.empty())
            RenderPolygonPoints(port, vertices, false);
    });
}

}  // namespace

void RenderPolygonShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    // The null pen keeps unhighlighted polygons from getting a stroked edge. During pre-painting
    // the first test is false, and the pen already selected stays in force.
    if (SelectFamilyInterior(port, owner) && !Highlighted(owner))
        DcSelectPen(port->dc, {.style = kPenNull, .width = 0, .color = kColorBlack});
    DrawPolygonInstances(port, owner, walker, walkerData);
}

void RenderPolygonShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    RenderSelectHatch(port, owner, {static_cast<int16_t>(port->scrollX), static_cast<int16_t>(port->scrollY)});
    DrawPolygonInstances(port, owner, walker, walkerData);
}

namespace {

// The grow value changes the radius alone. A centre at (100, 80) with radius 20 and grow 3 gives
// the box 77, 57 to 123, 103. A collapsed arc ignores grow and is drawn as a segment, and only as
// an outline, since it encloses no area.
void DrawArcInstance(GraphicsPort* port, const ArcShapeInstance* a, int32_t grow, int32_t footprint)
{
    if (a->direction == 0) {
        if (footprint < 0)
            RenderSegmentClipped(port, a->start, a->end);
        return;
    }
    const int32_t r = a->radius + grow;
    const DcRect box = {a->centre.x - r, a->centre.y - r, a->centre.x + r, a->centre.y + r};
    // Radial points stay on their rays when the radius grows.
    const DcPoint start = {a->start.x, a->start.y}, end = {a->end.x, a->end.y};
    if (footprint < 0)
        DcArc(port->dc, box, end, start);
    else if (footprint == 1)
        DcPie(port->dc, box, end, start);
    else
        DcChord(port->dc, box, end, start);
}

// -1 outline, 1 sector, 2 segment.
int32_t ArcFootprint(const SketchObject* owner)
{
    // Interiors are recognised first; one that is not a sector counts as a segment.
    if (!ShowsKind(owner, kKindArcInterior))
        return -1;
    return ShowsKind(owner, kKindArcSector) ? 1 : 2;
}

}  // namespace

void RenderArcShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    const int32_t footprint = ArcFootprint(owner);
    if (footprint < 0) {
        DcSelectBrush(port->dc, DcNullBrush());
        DcSelectPen(port->dc, MakeObjectPen(port, ObjectStyleOf(owner)));
    } else if (SelectFamilyInterior(port, owner) && !Highlighted(owner)) {
        DcSelectPen(port->dc, {.style = kPenNull, .width = 0, .color = kColorBlack});
    }
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        const auto* a = static_cast<const ArcShapeInstance*>(instance);
        if (a->visible)
            DrawArcInstance(port, a, 0, footprint);
    });
}

void RenderArcShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    PrintFpuScope fpu;
    FamilyScope family(port, owner);
    const int32_t footprint = ArcFootprint(owner);
    EveryKth marks = InstanceMarks(owner, walker, walkerData);
    const int32_t k = SelectionOffset(owner);
    if (footprint >= 0) {
        RenderSelectHatch(port, owner, {static_cast<int16_t>(port->scrollX), static_cast<int16_t>(port->scrollY)});
    } else {
        DcSelectBrush(port->dc, DcNullBrush());
        DcSelectPen(port->dc, SelectionThinPen(port));
    }
    Walk(walker, walkerData, [&](const void* instance, int32_t) {
        const auto* a = static_cast<const ArcShapeInstance*>(instance);
        if (!a->visible)
            return;
        // Each visible interior is hatched in full and leaves before the marks are consulted.
        if (footprint >= 0) {
            DrawArcInstance(port, a, 0, footprint);
            return;
        }
        if (!marks.Next())
            return;
        // Handled here because DrawArcInstance ignores the radius change for a collapsed arc, and
        // its two calls would draw the same segment twice.
        if (a->direction == 0) {
            RenderShiftedPair(port, k, a->start, a->end);
            return;
        }
        DrawArcInstance(port, a, k, -1);
        DrawArcInstance(port, a, -k, -1);
    });
}
