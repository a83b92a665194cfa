/*
 * Describes the object classes of the sketch in one constant table, where a class number picks the
 * row holding its record size, hooks and traits. Checks run at build time tie each row to its
 * index and keep outer boxes inside the records. The functions after the table are the plain hooks
 * that several rows share: fixed answers for hit, marquee and label questions, the transfer of a
 * bounding box, the move of a box object under a transformation, and the new text layout after a
 * rescale. They keep no state of their own and work on the objects passed in.
 */
#include "core/data/classes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "core/base/record_transfer.h"
#include "core/geometry/arc.h"
#include "core/geometry/axis.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/geometry/iteration.h"
#include "core/geometry/picture.h"
#include "core/geometry/point.h"
#include "core/geometry/polygon.h"
#include "core/geometry/straight.h"
#include "core/interaction/buttons.h"
#include "core/geometry/transform.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "core/text/text_style.h"
#include "core/text/tables.h"
#include "core/text/text_objects.h"
#include "core/values/calc_objects.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

// Class parts are added by the class modules; until then every record is the common part.
inline constexpr int32_t kCommonSize = static_cast<int32_t>(sizeof(SketchObject));

// The class part is taken to start right where the common part ends, so the size is the plain sum:
// with a common part of 200 bytes and a class part of 24, a record would take 224.
template <typename T>
inline constexpr int32_t kSizeWith = kCommonSize + static_cast<int32_t>(sizeof(T));

// Counted from the start of the whole record, not of the class part, so the result is at least
// kCommonSize. That leaves 0 free in the table for a class without an outer box.
template <typename T>
inline constexpr int32_t kOuterBoxAt = kCommonSize + static_cast<int32_t>(offsetof(T, outerBox));
// Row 9 has records sized for AxisClassData but takes its box offset from StraightClassData and
// shares the straight's hit, marquee and transform hooks. If the straight part moved from the
// front, that offset would point at other bytes.
static_assert(offsetof(AxisClassData, straight) == 0, "an axis keeps its outer box where a straight does");

// The row's position is the class number, so a new class goes at the end and rows must not be
// reordered. Initialisers have to follow the order of the members in ObjectClass. Every row fills
// draw, hitTest and hasLabel; other hooks, such as drawSelection, marqueeTest, rescale and
// transform, are left out of some rows, so a caller has to allow for their absence. imageClass
// repeats the row's own number except in row 9, which names class 2. Rows 3 and 5, like rows 12
// and 13, share a class part and its transfer and transform hooks, so a change to either part
// touches both classes.
constexpr ObjectClass kClassTable[kClassCount] = {
    {.id = 0, .recordSize = kSizeWith<TextClassData>, .shape = 6,
     .draw = RenderTextObject, .drawSelection = RenderTextObjectSelection,
     .drawScaled = TextObjectScaledDraw, .rescale = TextObjectRescale,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .onCreate = TextObjectCreate, .onDestroy = TextObjectDestroy,
     .transferRecord = BoxRecordTransfer, .transform = MoveBoxTransform,
     .imageClass = 0, .transferExtension = TextObjectTransferText,
     .hasLabel = HasLabelNo, .layer = 8, .traceable = 0, .hasLineStyle = 0, .textBearing = 1,
     .outerBoxOffset = 0, .textCategory = 1, .intersectable = 0, .placement = 0,
     .valueOps = &kTextValueInterface, .textOps = &kTextObjectOps, .colorIndex = 9},
    {.id = 1, .recordSize = kSizeWith<PointClassData>, .shape = 0,
     .draw = RenderPoint, .drawSelection = RenderPointSelection,
     .drawScaled = PointScaledDraw,
     .rescale = RelayoutAfterRescale, .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .transferRecord = PointClassRecordIO, .copyValues = PointCopyValues, .transform = PointTransform,
     .imageClass = 1, .hasLabel = HasLabelYes, .layer = 10, .traceable = 1, .hasLineStyle = 0, .textBearing = 0,
     .outerBoxOffset = 0, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 0},
    {.id = 2, .recordSize = kSizeWith<StraightClassData>, .shape = 1,
     .draw = RenderStraight, .drawSelection = RenderStraightSelection,
     .drawScaled = StraightScaledDraw, .rescale = RelayoutAfterRescale,
     .hitTest = StraightHit, .marqueeTest = StraightMarquee,
     .transferRecord = StraightClassRecordIO, .transform = StraightTransform,
     .imageClass = 2, .hasLabel = HasLabelYes, .layer = 6, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .outerBoxOffset = kOuterBoxAt<StraightClassData>, .textCategory = 0, .intersectable = -1, .placement = 3, .colorIndex = 1},
    {.id = 3, .recordSize = kSizeWith<CircleClassData>, .shape = 2,
     .draw = RenderCircle, .drawSelection = RenderCircleSelection,
     .drawScaled = CircleScaledDraw, .rescale = RelayoutAfterRescale,
     .hitTest = CircleHitOutline, .marqueeTest = CircleMarquee,
     .transferRecord = CircleClassRecordIO, .transform = CircleTransform,
     .imageClass = 3, .hasLabel = HasLabelYes, .layer = 6, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .outerBoxOffset = 0, .textCategory = 0, .intersectable = -1, .placement = 3, .colorIndex = 2},
    {.id = 4, .recordSize = kSizeWith<PolygonClassData>, .shape = 3,
     .draw = RenderPolygonInterior, .drawSelection = RenderPolygonInteriorSelection, .drawScaled = PolygonScaledDraw,
     .rescale = RelayoutAfterRescale, .hitTest = PolygonHitInterior, .marqueeTest = PolygonMarquee,
     .onCreate = PolygonCreateHook, .onDestroy = PolygonDestroy, .transferRecord = PolygonClassRecordIO,
     .transform = PolygonTransform, .imageClass = 4, .hasLabel = HasLabelYes, .layer = 2, .traceable = 1, .hasLineStyle = 0, .textBearing = 0,
     .outerBoxOffset = 0, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 3},
    {.id = 5, .recordSize = kSizeWith<CircleClassData>, .shape = 2,
     .draw = RenderCircleInterior, .drawSelection = RenderCircleInteriorSelection,
     .drawScaled = CircleInteriorScaledDraw, .rescale = RelayoutAfterRescale,
     .hitTest = CircleInteriorHit, .marqueeTest = CircleMarquee,
     .transferRecord = CircleClassRecordIO, .transform = CircleTransform,
     .imageClass = 5, .hasLabel = HasLabelYes, .layer = 2, .traceable = 1, .hasLineStyle = 0, .textBearing = 0,
     .outerBoxOffset = 0, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 3},
    {.id = 6, .recordSize = kSizeWith<CurveClassData>, .shape = 6, .draw = CurveDraw,
     .drawSelection = CurveDrawSelection, .drawScaled = CurveScaledDraw,
     .rescale = RelayoutAfterRescale, .hitTest = CurveHit, .marqueeTest = CurveMarquee,
     .onCreate = CurveCreateHook, .onDestroy = CurveDestroy,
     .imageClass = 6, .transferExtension = CurveRecordIO, .hasLabel = CurveTracesPoint, .layer = kLayerByObject,
     .layerOf = CurveLayer, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .outerBoxOffset = kOuterBoxAt<CurveClassData>, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 5},
    {.id = 7, .recordSize = kSizeWith<MeasClassData>, .shape = 6,
     .draw = RenderTextObject, .drawSelection = RenderTextObjectSelection,
     .drawScaled = TextObjectScaledDraw, .rescale = TextObjectRescale,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .onCreate = MeasCreateHook, .onDestroy = MeasDestroy, .transferRecord = BoxRecordTransfer, .transform = MoveBoxTransform,
     .imageClass = 7, .transferExtension = MeasValueBlockIO, .hasLabel = HasLabelNo, .layer = 8, .traceable = 0,
     .hasLineStyle = 0, .textBearing = 1, .outerBoxOffset = 0, .textCategory = 2, .intersectable = 0, .placement = 0,
     .valueOps = &kMeasValueInterface, .textOps = &kTextObjectOps, .colorIndex = 9},
    {.id = 8, .recordSize = kSizeWith<CoordSystemClassData>, .shape = 6,
     .draw = RenderCoordSystem, .drawSelection = RenderCoordSystemSelection, .drawScaled = CoordScaledDraw,
     .hitTest = CoordHitGrid, .onCreate = CoordCreateHook,
     .imageClass = 8, .transferExtension = CoordRecordIO, .extensionIsValue = 1, .hasLabel = HasLabelNo, .layer = 4, .traceable = 0, .hasLineStyle = 1, .textBearing = 0,
     .outerBoxOffset = kOuterBoxAt<CoordSystemClassData>, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 8},
    {.id = 9, .recordSize = kSizeWith<AxisClassData>, .shape = 6,
     .draw = RenderAxis, .drawSelection = RenderAxisSelection,
     .drawScaled = AxisScaledDraw, .rescale = RelayoutAfterRescale,
     .hitTest = StraightHit, .marqueeTest = StraightMarquee,
     .onCreate = AxisCreateHook, .transform = StraightTransform,
     .imageClass = 2, .transferExtension = AxisExtensionRecordIO, .extensionIsValue = 1, .hasLabel = HasLabelYes, .layer = 5,
     .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .outerBoxOffset = kOuterBoxAt<StraightClassData>, .textCategory = 0, .intersectable = -1, .placement = 3, .colorIndex = 1},
    {.id = 10, .recordSize = kSizeWith<ButtonClassData>, .shape = 6,
     .draw = RenderButton, .drawSelection = RenderButtonSelection, .drawScaled = ButtonRescale,
     .rescale = RelayoutAfterRescale, .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .onCreate = ButtonInit, .onDestroy = ButtonFree,
     .transferRecord = BoxRecordTransfer, .transform = MoveBoxTransform,
     .imageClass = 10, .transferExtension = ButtonRecordIO, .hasLabel = HasLabelNo, .layer = 9, .traceable = 0, .hasLineStyle = 0, .textBearing = 1,
     .outerBoxOffset = 0, .textCategory = 3, .intersectable = 0, .placement = 1, .colorIndex = 10},
    {.id = 11, .recordSize = kSizeWith<CalcClassData>, .shape = 6,
     .draw = RenderTextObject, .drawSelection = RenderTextObjectSelection,
     .drawScaled = TextObjectScaledDraw, .rescale = TextObjectRescale,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .onCreate = CalcApplyRecord, .onDestroy = CalcDestroy,
     .transferRecord = BoxRecordTransfer, .copyValues = CalcCopyValues, .transform = MoveBoxTransform,
     .imageClass = 11, .transferExtension = CalcRecordIO, .hasLabel = HasLabelNo, .layer = 8, .traceable = 0,
     .hasLineStyle = 0, .textBearing = 1, .outerBoxOffset = 0, .textCategory = 2, .intersectable = 0, .placement = 0,
     .valueOps = &kCalcTextPartInterface, .textOps = &kTextObjectOps, .colorIndex = 9},
    {.id = 12, .recordSize = kSizeWith<ArcClassData>, .shape = 4,
     .draw = RenderArc, .drawSelection = RenderArcSelection, .drawScaled = ArcScaledDraw,
     .rescale = RelayoutAfterRescale, .hitTest = ArcHit, .marqueeTest = ArcMarquee,
     .transferRecord = ArcClassRecordIO, .transform = ArcTransform, .imageClass = 12, .hasLabel = HasLabelYes, .layer = 6, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .outerBoxOffset = 0, .textCategory = 0, .intersectable = -1, .placement = 3, .colorIndex = 2},
    {.id = 13, .recordSize = kSizeWith<ArcClassData>, .shape = 4,
     .draw = RenderArcInterior, .drawSelection = RenderArcInteriorSelection, .drawScaled = ArcScaledDraw,
     .rescale = RelayoutAfterRescale, .hitTest = ArcInteriorHit, .marqueeTest = ArcMarquee,
     .transferRecord = ArcClassRecordIO, .transform = ArcTransform, .imageClass = 13, .hasLabel = HasLabelYes, .layer = 2, .traceable = 1, .hasLineStyle = 0, .textBearing = 0,
     .outerBoxOffset = 0, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 3},
    {.id = 14, .recordSize = kSizeWith<IterRuleClassData>, .shape = 6, .draw = NoDraw, .hitTest = NeverHit,
     .onCreate = IterRuleCreateHook, .onDestroy = IterRuleDestroy,
     .imageClass = 14, .transferExtension = IterRuleRecordIO, .hasLabel = HasLabelNo, .layer = 0, .traceable = 0, .hasLineStyle = 0, .textBearing = 0,
     .outerBoxOffset = 0, .textCategory = 7, .intersectable = 0, .placement = 3, .colorIndex = 9},
    {.id = 15, .recordSize = kSizeWith<IterImagesClassData>, .shape = 6,
     .draw = IterImagesDraw, .drawSelection = IterImagesDrawSelection, .drawScaled = IterImagesScaledDraw,
     .hitTest = IterImagesHit, .marqueeTest = IterImagesMarquee,
     .onCreate = IterImagesCreateHook, .onDestroy = IterImagesDestroy,
     .imageClass = 15, .hasLabel = HasLabelNo, .layer = kLayerByObject, .traceable = 1, .hasLineStyle = 1,
     .textBearing = 0, .outerBoxOffset = kOuterBoxAt<IterImagesClassData>, .textCategory = 7, .intersectable = 0, .placement = 3, .colorIndex = 9},
    {.id = 16, .recordSize = kSizeWith<PictureClassData>, .shape = 6,
     .draw = RenderPicture, .drawSelection = RenderPictureSelection, .drawScaled = PictureDrawScaled,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .onCreate = PictureOnCreate, .onDestroy = PictureOnDestroy,
     .transferRecord = BoxRecordTransfer, .transform = MoveBoxTransform,
     .imageClass = 16, .transferExtension = PictureExtTransfer, .hasLabel = HasLabelNo, .layer = 1, .traceable = 0, .hasLineStyle = 0, .textBearing = 0,
     .outerBoxOffset = 0, .textCategory = 7, .intersectable = 0, .placement = 1, .colorIndex = 9},
    {.id = 17, .recordSize = kSizeWith<TableObject>, .shape = 6,
     .draw = RenderTable, .drawSelection = RenderTableSelection,
     .drawScaled = TableScaledDraw, .rescale = TableRescale,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .onCreate = TableCreate, .onDestroy = TableDestroy,
     .transferRecord = BoxRecordTransfer, .transform = MoveBoxTransform,
     .imageClass = 17, .transferExtension = TableExtensionTransfer, .hasLabel = HasLabelNo, .layer = 7,
     .traceable = 0, .hasLineStyle = 0, .textBearing = 1,
     .outerBoxOffset = 0, .textCategory = 4, .intersectable = 0, .placement = 0, .textOps = &kTableTextOps,
     .colorIndex = 9},
};

static_assert(std::size(kClassTable) == kClassCount);

// Lets the table be indexed by class number without a search, and lets imageClass serve as an
// index in its turn. Being constexpr, it is evaluated by the assertion below, so a bad row stops
// the build.
static constexpr bool ClassRowsInOrder()
{
    // If rows 2 and 3 were swapped, c = 2 would meet id 3 and the result would be false. An
    // imageClass of kClassCount fails as well, since the last valid index is one less.
    for (int32_t c = 0; c < kClassCount; ++c)
        if (kClassTable[c].id != c || kClassTable[c].imageClass < 0 || kClassTable[c].imageClass >= kClassCount)
            return false;
    return true;
}
static_assert(ClassRowsInOrder());

// Guards the offsets written by hand in the rows. A nonzero offset must lie past the common part,
// and the whole rectangle must end within the record: with 8 bytes of IntRect and a record of 224,
// the highest offset allowed is 216.
static constexpr bool OuterBoxesInsideRecords()
{
    for (const ObjectClass& row : kClassTable)
        if (row.outerBoxOffset != 0 && (row.outerBoxOffset < kCommonSize ||
                                        row.outerBoxOffset + int32_t{sizeof(IntRect)} > row.recordSize))
            return false;
    return true;
}
static_assert(OuterBoxesInsideRecords());

// Turns no point away and reads neither argument, so for the classes using it any narrowing has to
// happen before the call. The rows with this hook are the same ones that have AlwaysInMarquee.
int32_t AlwaysHit(SketchObject*, IntPoint)
{
    return 1;
}

// Accepts the object whatever the rectangle is, even an empty one; a class that needs its real
// shape compared with the marquee has a hook of its own, as StraightMarquee is for rows 2 and 9.
int32_t AlwaysInMarquee(SketchObject*, const IntRect*)
{
    return 1;
}

// Used by row 14 along with NoDraw: an object that draws nothing must not answer to a point
// either.
int32_t NeverHit(SketchObject*, IntPoint)
{
    return 0;
}

// An empty function instead of a null pointer, which keeps draw filled in every row.
void NoDraw(GraphicsPort*, SketchObject*) {}

// The label question is a hook and not a plain flag because row 6 answers it per object, through
// CurveTracesPoint; classes with a fixed answer use this function or HasLabelNo.
int32_t HasLabelYes(const SketchObject*)
{
    return 1;
}

// The fixed answer for the classes made of text, and also for coordinate systems, iteration rules
// and images, and pictures.
int32_t HasLabelNo(const SketchObject*)
{
    return 0;
}

// Four 16-bit values, little-endian in both forms on this platform.
static StatusCode BoxConvert(void* destination, const void* source, bool, const TransferSide*)
{
    // Both forms have the same size and layout, so one copy serves whichever way the data go, and
    // the flag and the side are not looked at. The two buffers must not overlap, as memcpy
    // requires.
    std::memcpy(destination, source, sizeof(IntRect));
    return kStatusOk;
}

// The class record of a box object is its bounds and nothing else; whatever more such a class
// stores goes through its transferExtension hook. The result is the status TransferField gives,
// passed on unchanged.
int32_t BoxRecordTransfer(TransferContext* context)
{
    // Working space for one rectangle. Its size and the two sizes passed below agree because
    // BoxConvert does not change the layout; if the stored form ever differed, all of them and the
    // converter would have to change together.
    uint8_t temp[sizeof(IntRect)];
    return TransferField(context, temp, offsetof(SketchObject, bounds), sizeof(IntRect), sizeof(IntRect),
                         BoxConvert);
}

// A shift in pixels, rounded and held within the drawable range.
static int32_t PixelShift(double value)
{
    // Halves round upwards on both sides of zero: 2.5 gives 3 and -2.5 gives -2. The clamp comes
    // before the cast because converting a double beyond the range of int32_t is undefined; a
    // shift of 1e12 becomes 30000.
    return static_cast<int32_t>(std::clamp(std::floor(value + 0.5), -30000.0, 30000.0));
}

// The sum is formed in int, where a 16-bit edge plus a shift of at most 30000 cannot overflow, and
// is then held at the 16-bit limits instead of wrapping to the other side. Each edge is held by
// itself, so a box pushed against the limit shrinks: edges 20000 and 32000 shifted by 10000 become
// 30000 and 32767.
static int16_t Shifted(int16_t edge, int32_t shift)
{
    return static_cast<int16_t>(std::clamp(edge + shift, -32768, 32767));
}

// Only the centre of the pre-image's box goes through the kernel; the image's box keeps its own
// width and height and is shifted to the new centre, so texts and pictures are neither turned nor
// scaled. The image's bounds must therefore already hold a box of the right size before the call.
int32_t MoveBoxTransform(SketchObject* preImage, SketchObject* image, const XformParams* params, XformKernel kernel)
{
    const IntRect& from = preImage->bounds;
    // Dividing by 2.0 keeps the half pixel of a box with an odd width: edges 0 and 15 give 7.5.
    double centre[2] = {(from.left + from.right) / 2.0, (from.top + from.bottom) / 2.0};
    // One point, x then y, is mapped in place: the same array is input and output.
    kernel(centre, centre, 1, params);
    IntRect& to = image->bounds;
    // The shift is measured from where the image's box is now, so repeating the call with the same
    // input does not make it drift. With a mapped centre of 100 and edges 0 and 15, the shift of
    // 92.5 rounds to 93 and the edges become 93 and 108; next time the difference is -0.5, which
    // rounds to 0.
    int32_t dx = PixelShift(centre[0] - (to.left + to.right) / 2.0);
    int32_t dy = PixelShift(centre[1] - (to.top + to.bottom) / 2.0);
    // Opposite edges get the same shift, which is what preserves the size as long as no edge
    // reaches the 16-bit limit.
    to = IntRect{Shifted(to.left, dx), Shifted(to.top, dy), Shifted(to.right, dx), Shifted(to.bottom, dy)};
    // The answer is 1 whatever the kernel produced; a far-off centre is limited by the clamps and
    // not reported.
    return 1;
}

// The rescale hook of points, straights, circles, arcs, polygons, curves, axes and buttons: it
// leaves their geometry alone and has only the text laid out again. Text objects and tables have
// rescale hooks of their own, and rows 8, 14, 15 and 16 have none.
void RelayoutAfterRescale(SketchObject* object)
{
    ObjRelayoutText(object, false);
}
