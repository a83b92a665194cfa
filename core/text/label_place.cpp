// Label placement, drawing and dragging. A label hangs at an anchor: the centre
// of the object's bounds, or a parameter along its path. Its top-left corner
// sits at an offset from the anchor point that is clamped so that the label
// always touches a box 8 pixels wide and 5 high around that point.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/base/geom.h"
#include "core/model/document.h"
#include "core/geometry/path.h"
#include "core/model/host_calls.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/text/text_platform.h"

// Keeps a label near its object by storing an anchor and a clamped offset, from which the corner
// relative to the object's bounds is worked out. LabelUpdatePosition goes from anchor to corner
// after the object has changed, and LabelPlaceAt goes from a wanted corner back to anchor and
// offset, for dragging and for showing at a point. Both depend on the extent cached in the label
// block, where a negative width means not measured. LabelSetVisible makes, measures, places and
// repaints in that order, and a drag runs from LabelDragBegin through LabelDragMove to
// LabelDragEnd on one shared object.
static constexpr int32_t kBoxX = 8;
static constexpr int32_t kBoxY = 5;
static constexpr int32_t kTextCategoryGeometric = 0;
static constexpr double kSubscriptScale = 0.8;

static SketchObject* gDragObject = nullptr;
// Distance from the label's corner to the point where it was grabbed, so the label does not jump
// to the mouse when a drag starts.
static IntPoint gDragGrab = {0, 0};

static bool IsVisible(const SketchObject* object)
{
    return object->visibility == kVisShown;
}

static bool AllowsLabel(const SketchObject* object)
{
    // A class without a hasLabel function allows no label.
    const auto hasLabel = ClassRow(object->objClass).hasLabel;
    return hasLabel && hasLabel(object);
}

static uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

// Derived from its vertices and not named on its own.
static bool NamedByVertices(const SketchObject* object)
{
    return object->objClass == kClassPolygon && LabelIsVertexNamed(object) &&
           object->detail->label.state < kLabelRequested && !object->labelShown;
}

bool LabelShownByVertices(const SketchObject* object)
{
    if (!NamedByVertices(object))
        return false;
    const uint16_t count = ParentCount(object);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* vertex = ObjParent(object, i);
        if (!vertex || !IsVisible(vertex) || !vertex->labelShown)
            return false;
    }
    // Without this a polygon with no parents would count as shown, as the loop finds nothing to
    // object to.
    return count > 0;
}

// ---- Measuring

static void ClampOffset(LabelBlock* label)
{
    // With a width of 30 the offset runs from -38 to 8: at -38 the right edge is 8 pixels left of
    // the anchor, at 8 the left edge is 8 pixels right of it. The range depends on the extent, so
    // measuring has to come first.
    label->offsetX = static_cast<int16_t>(std::clamp<int32_t>(label->offsetX, -label->width - kBoxX, kBoxX));
    label->offsetY = static_cast<int16_t>(std::clamp<int32_t>(label->offsetY, -label->height - kBoxY, kBoxY));
}

static void MeasureNow(SketchObject* object)
{
    LabelBlock& label = object->detail->label;
    int32_t length = 0;
    const char* text = LabelText(label, &length);
    LayDrawContext ctx{.port = nullptr, .style = object->detail->style, .x = 0, .y = 0};
    GdiBeginContextFont(&ctx);
    GdiSelectStyle(&ctx);
    int32_t width = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    if (label.subscript) {
        // The subscript field counts the characters before the subscript, and their width tells
        // LabelDraw where the lowered part starts.
        GdiTextWidth(&ctx, text, label.subscript, &width);
        label.baseWidth = Clamp16(width);
    }
    // Measured in one go at full size without the last character. With subscript 1 and length 4
    // that is three characters, of which LabelDraw prints the first and, smaller, the third.
    GdiTextWidth(&ctx, text, label.subscript ? length - 1 : length, &width);
    GdiTextMetrics(&ctx, &ascent, &descent, nullptr);
    GdiEndContextFont(&ctx);
    int32_t height = ascent + descent;
    // Makes room for the subscript, which is drawn a third of the height lower: 15 becomes 20, and
    // the subscript then sits 6 pixels down.
    if (label.subscript)
        height += height / 3;
    label.width = Clamp16(width);
    label.height = Clamp16(height);
    // A new extent changes the permitted range, so an offset that was valid for the old text may
    // need pulling in.
    ClampOffset(&label);
}

static void MeasureIfNeeded(SketchObject* object)
{
    if (object->detail->label.width < 0)
        MeasureNow(object);
}

int32_t LabelMeasure(SketchObject* object)
{
    if (IsVisible(object) && object->labelShown && object->defined)
        MeasureNow(object);
    else
        object->detail->label.width = -1;
    return 0;
}

// ---- The anchor

static RealPoint BoundsCentre(const SketchObject* object)
{
    // In whole pixels: a point's bounds reach one pixel further right and down.
    const IntRect& b = object->bounds;
    // The division is done in integers before the conversion, so edges at 10 and 21 give 15 and
    // not 15.5.
    return {.x = static_cast<double>((b.left + b.right) / 2), .y = static_cast<double>((b.top + b.bottom) / 2)};
}

static IntPoint TopLeft(const SketchObject* object)
{
    // The stored position is relative to the bounds, so it has to be combined with the object's
    // current bounds to give a sketch position.
    return {Clamp16(object->bounds.left + object->detail->label.left),
            Clamp16(object->bounds.top + object->detail->label.top)};
}

static RealPoint ToReal(IntPoint p)
{
    return {.x = static_cast<double>(p.x), .y = static_cast<double>(p.y)};
}

// The fraction of the domain where a new label hangs.
static double DefaultFraction(const SketchObject* object)
{
    if (object->objClass == kClassCircle)
        return 0.875;
    return object->objClass == kClassAxis ? 0.05 : 0.25;
}

static double DefaultAnchor(SketchObject* object, const PathInterface& path)
{
    const IntRect* window = HostRefreshViewRect(gCurrentSketch) ? &gCurrentSketch->window : nullptr;
    // On a curve a random point is picked and then turned into a parameter by asking for the
    // nearest one, instead of taking a fixed fraction of the domain.
    if (object->objClass == kClassCurve) {
        PathParam param{};
        RealPoint position{};
        RealPoint nearest{};
        double t = 0;
        path.randomParam(object, true, window, &param, &position);
        path.nearestParam(object, position, &nearest, &t, nullptr);
        return t;
    }
    double domain[2] = {0, 0};
    path.domain(object, window, domain);
    // A domain from -2 to 2 with fraction 0.25 gives -1.
    return domain[0] + DefaultFraction(object) * (domain[1] - domain[0]);
}

// The anchor point, giving a path object its default anchor first; when the
// path has no point there the anchor moves to the path point nearest to the
// label's last corner.
static RealPoint AnchorPoint(SketchObject* object)
{
    LabelBlock& label = object->detail->label;
    const PathInterface* path = PathInterfaceOf(object->kind);
    if (!path) {
        label.anchor = 0;
        return BoundsCentre(object);
    }
    // The default is chosen once and stored. For a curve, choosing again would make the label hop
    // about at each update.
    if (label.anchor == kLabelAnchorUnset)
        label.anchor = DefaultAnchor(object, *path);
    RealPoint point{};
    int32_t defined = 0;
    path->pointAt(object, label.anchor, &point, &defined);
    // The replacement is written to the label's anchor, so the label stays at the new place even
    // when the path later has a point at the old parameter again.
    if (!defined)
        path->nearestParam(object, ToReal(TopLeft(object)), &point, &label.anchor, nullptr);
    return point;
}

static void PlaceFromAnchor(SketchObject* object, RealPoint anchor)
{
    LabelBlock& label = object->detail->label;
    // With the anchor at 100, an offset of -20 and bounds starting at 60, left becomes 20, which
    // TopLeft turns back into 80.
    label.left = Clamp16(GeomToPixel(anchor.x) + label.offsetX - object->bounds.left);
    label.top = Clamp16(GeomToPixel(anchor.y) + label.offsetY - object->bounds.top);
}

void LabelUpdatePosition(SketchObject* object)
{
    if (!IsVisible(object) || !object->defined || !object->labelShown || !AllowsLabel(object))
        return;
    // Measuring comes before placing because it may clamp the offset that PlaceFromAnchor adds.
    MeasureIfNeeded(object);
    PlaceFromAnchor(object, AnchorPoint(object));
}

void LabelPlaceAt(SketchObject* object, IntPoint topLeft)
{
    LabelBlock& label = object->detail->label;
    RealPoint anchor = BoundsCentre(object);
    // A label on a path slides along it: the anchor becomes the path point nearest to the wanted
    // corner. Other objects keep their centre.
    if (const PathInterface* path = PathInterfaceOf(object->kind))
        path->nearestParam(object, ToReal(topLeft), &anchor, &label.anchor, nullptr);
    else
        label.anchor = 0;
    label.offsetX = Clamp16(topLeft.x - GeomToPixel(anchor.x));
    label.offsetY = Clamp16(topLeft.y - GeomToPixel(anchor.y));
    // The label can end up short of the wanted corner. For an anchor at 100 and a corner wanted at
    // 130, the offset 30 is cut to 8 and the label lands at 108.
    ClampOffset(&label);
    const IntPoint before = {label.left, label.top};
    PlaceFromAnchor(object, anchor);
    // Compares the stored position before and after, so a drag that leaves the label where it was
    // does not mark the document as modified.
    if (before.x != label.left || before.y != label.top)
        SetDocumentModified(static_cast<Document*>(gCurrentDocument), 1);
}

bool LabelGetRect(const SketchObject* object, IntRect* rect)
{
    // Checks just that the label is switched on; whether the object is visible and defined is for
    // the caller to ask, as LabelInvalidate does.
    if (!object->labelShown)
        return false;
    // Measuring only fills the block's cached extent.
    MeasureIfNeeded(const_cast<SketchObject*>(object));
    const IntPoint corner = TopLeft(object);
    *rect = {corner.x, corner.y, Clamp16(corner.x + object->detail->label.width),
             Clamp16(corner.y + object->detail->label.height)};
    return true;
}

void LabelInvalidate(SketchObject* object)
{
    IntRect rect;
    if (object->defined && IsVisible(object) && LabelGetRect(object, &rect))
        SkInvalidateRect(&rect);
}

bool LabelHitTest(IntPoint point, const SketchObject* object)
{
    IntRect rect;
    return LabelGetRect(object, &rect) && RectContainsPoint(point, rect);
}

// ---- Showing and hiding

// Vertex names that a polygon's name can be made of: one character, or a
// letter followed by a digit or a prime.
static bool IsSimpleName(SketchObject* vertex)
{
    // Names that were not typed are accepted without looking at their text.
    if (vertex->detail->label.state != kLabelTyped)
        return true;
    int32_t length = 0;
    const char* name = LabelText(vertex->detail->label, &length);
    if (length != 2)
        return length == 1;
    const auto c = static_cast<unsigned char>(name[1]);
    // "A1" and "P'" pass, "AB" and "1A" do not. The casts matter because the character tests are
    // undefined for negative char values.
    return std::isalpha(static_cast<unsigned char>(name[0])) && (std::isdigit(c) || c == '\'');
}

static bool ShowVerticesInstead(SketchObject* object, bool show, const IntPoint* point, bool invalidate)
{
    if (!NamedByVertices(object))
        return false;
    const uint16_t count = ParentCount(object);
    // The vertices are checked in a pass of their own before one is changed, so a refusal leaves
    // no label half switched and the polygon can be labelled itself.
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* vertex = ObjParent(object, i);
        if (!vertex || !IsVisible(vertex) || !IsSimpleName(vertex))
            return false;
    }
    for (uint16_t i = 0; i < count; ++i)
        LabelSetVisible(ObjParent(object, i), show, point, invalidate);
    return true;
}

void LabelSetVisible(SketchObject* object, bool show, const IntPoint* point, bool invalidate)
{
    LabelBlock& label = object->detail->label;
    // Worked out before anything changes, since label.shown no longer tells afterwards whether the
    // label was newly shown.
    const bool finalInvalidate = IsVisible(object) && invalidate && show && !label.shown;
    if (ShowVerticesInstead(object, show, point, invalidate))
        return;
    if (show) {
        // Applies to geometric labels that were not yet requested or placed; one that already has
        // both keeps its style.
        if (ClassRow(object->objClass).textCategory == kTextCategoryGeometric &&
            (label.state < kLabelRequested || label.anchor == kLabelAnchorUnset))
            ObjDefaultStyle(object);
        LabelMake(object, kLabelRequested, nullptr, true, false);
        if (IsVisible(object)) {
            MeasureNow(object);
            // Puts the lower right corner one pixel up and left of the point. For a label of 30 by
            // 12 and the point (100, 50) the corner is (69, 37), which LabelPlaceAt may still
            // clamp.
            if (point)
                LabelPlaceAt(object, {Clamp16(point->x - 1 - label.width), Clamp16(point->y - 1 - label.height)});
        }
    } else if (IsVisible(object) && label.shown && invalidate) {
        // Must happen while the label still counts as shown, because LabelGetRect gives no
        // rectangle for a hidden one.
        LabelInvalidate(object);
    }
    if (label.shown != static_cast<int32_t>(show)) {
        ObjSetLabelShown(object, show);
        SetDocumentModified(static_cast<Document*>(gCurrentDocument), 1);
    }
    // Placed after the shown state has been set, as LabelUpdatePosition returns at once for a
    // label that is not shown.
    if (label.shown && IsVisible(object))
        LabelUpdatePosition(object);
    // The repaint waits until the label has its final position.
    if (finalInvalidate)
        LabelInvalidate(object);
}

void LabelShowParents(SketchObject* object)
{
    const uint16_t count = ParentCount(object);
    // Some constructions flag their first parent as not part of the name; the loop then starts at
    // the second.
    const bool skipFirst = object->row != 0 && (ConstructionRow(object->row).flags & kRowFirstNotNamed);
    for (uint16_t i = skipFirst ? 1 : 0; i < count; ++i) {
        SketchObject* parent = ObjParent(object, i);
        if (!parent)
            continue;
        const bool derived = (parent->row != 0 && (ConstructionRow(parent->row).flags & kRowDerivedName)) ||
                             LabelIsVertexNamed(parent);
        // A parent whose name comes from its own parents, and which has no requested label, is
        // passed over in favour of those parents, however many levels up that leads.
        if (derived && parent->detail->label.state < kLabelRequested)
            LabelShowParents(parent);
        else if (AllowsLabel(parent))
            LabelSetVisible(parent, true, nullptr, true);
    }
}

// ---- Dragging

void LabelDragBegin(SketchObject* object, IntPoint point)
{
    gDragObject = object;
    const IntPoint corner = TopLeft(object);
    gDragGrab = {Clamp16(point.x - corner.x), Clamp16(point.y - corner.y)};
}

void LabelDragMove(IntPoint point)
{
    if (!gDragObject)
        return;
    // Invalidated at the old place before the move and at the new one after it. The first call
    // also measures a visible label whose extent is missing, which the clamping in LabelPlaceAt
    // needs.
    LabelInvalidate(gDragObject);
    LabelPlaceAt(gDragObject, {Clamp16(point.x - gDragGrab.x), Clamp16(point.y - gDragGrab.y)});
    LabelInvalidate(gDragObject);
}

void LabelDragEnd(IntPoint point)
{
    // The last point counts as a move, so the label ends where the mouse was released; without a
    // drag this does nothing.
    LabelDragMove(point);
    gDragObject = nullptr;
}

void LabelClear(SketchObject* object)
{
    // Ends a drag of this label, or the next LabelDragMove would go on placing a label that has
    // been cleared.
    if (gDragObject == object)
        gDragObject = nullptr;
    LabelTextFree(&object->detail->label);
    object->labelShown = 0;
    RingObjectChanged(object);
}

// ---- Drawing

// A sketch coordinate on the printed page.
static int16_t OnPage(int32_t coordinate, int16_t origin)
{
    if (!gPrintMode)
        return Clamp16(coordinate);
    // The origin is added before scaling: coordinate 100 with origin 20 at scale 2 prints at 240.
    return GeomToPixel((coordinate + origin) * gPrintScale);
}

static void DrawRun(LayDrawContext* ctx, int32_t x, int32_t y, const char* text, int32_t length)
{
    ctx->x = OnPage(x, gPrintOffset.x);
    ctx->y = OnPage(y, gPrintOffset.y);
    GdiDrawTextAt(ctx, text, length, 0, 0);
}

void LabelDraw(GraphicsPort* port, SketchObject* object)
{
    // A polygon that counts as shown through its vertices draws nothing itself.
    if (!object->labelShown)
        return;
    int32_t length = 0;
    const char* text = GetObjectLabel(object, kLabelDerived, &length);
    // Drawing can be the first use after LabelMeasure marked the extent unknown, and the
    // subscript's place depends on it.
    MeasureIfNeeded(object);
    const LabelBlock& label = object->detail->label;
    const IntPoint corner = TopLeft(object);
    LayDrawContext ctx{.port = port, .style = object->detail->style, .x = 0, .y = 0};
    GdiBeginText(&ctx);
    GdiSelectStyle(&ctx);
    const int32_t s = label.subscript;
    // Without a subscript the whole text is one run, otherwise just the characters before the
    // subscript.
    DrawRun(&ctx, corner.x, corner.y, text, s ? s : length);
    if (s) {
        // Cut to whole units, so size 12 gives 9. This changes the context's copy of the style and
        // leaves the object's own alone.
        ctx.style.size = static_cast<int16_t>(std::trunc(kSubscriptScale * ctx.style.size));
        GdiSelectStyle(&ctx);
        // Skips the character after the base and drops the last one: with subscript 1 and length
        // 4, one character is drawn, starting at the third. It begins where the base ends, lowered
        // by a third of the label's height.
        DrawRun(&ctx, corner.x + label.baseWidth, corner.y + label.height / 3, text + s + 1, length - s - 2);
    }
    GdiEndText(&ctx);
}
