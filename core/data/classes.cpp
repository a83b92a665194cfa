#include "core/data/classes.h"

#include <iterator>

#include "core/geometry/axis.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/draw.h"
#include "core/model/object.h"

// Class parts are added by the class modules; until then a record is the common part.
inline constexpr int32_t kCommonSize = static_cast<int32_t>(sizeof(SketchObject));

template <typename T>
inline constexpr int32_t kSizeWith = kCommonSize + static_cast<int32_t>(sizeof(T));

constexpr ObjectClass kClassTable[kClassCount] = {
    {.id = 0, .recordSize = kCommonSize, .shape = 6,
     .draw = RenderTextObject,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .imageClass = 0, .hasLabel = HasLabelNo, .layer = 8, .traceable = 0, .hasLineStyle = 0, .textBearing = 1,
     .usesOuterBox = 0, .textCategory = 1, .intersectable = 0, .placement = 0, .colorIndex = 9},
    {.id = 1, .recordSize = kSizeWith<PointClassData>, .shape = 0,
     .draw = RenderPoint, .drawSelection = RenderPointSelection, .drawScaled = PointScaledDraw,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee, .transferRecord = PointClassRecordIO,
     .copyValues = PointCopyValues, .transform = PointTransform, .imageClass = 1, .hasLabel = HasLabelYes, .layer = 10, .traceable = 1, .hasLineStyle = 0, .textBearing = 0,
     .usesOuterBox = 0, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 0},
    {.id = 2, .recordSize = kSizeWith<StraightClassData>, .shape = 1,
     .draw = RenderStraight, .drawSelection = RenderStraightSelection,
     .drawScaled = StraightScaledDraw, .hitTest = StraightHit, .marqueeTest = StraightMarquee,
     .transferRecord = StraightClassRecordIO, .transform = StraightTransform,
     .imageClass = 2, .hasLabel = HasLabelYes, .layer = 6, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .usesOuterBox = 1, .textCategory = 0, .intersectable = -1, .placement = 3, .colorIndex = 1},
    {.id = 3, .recordSize = kSizeWith<CircleClassData>, .shape = 2,
     .draw = RenderCircle, .drawSelection = RenderCircleSelection,
     .drawScaled = CircleScaledDraw, .hitTest = CircleHitOutline, .marqueeTest = CircleMarquee,
     .transferRecord = CircleClassRecordIO, .transform = CircleTransform,
     .imageClass = 3, .hasLabel = HasLabelYes, .layer = 6, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .usesOuterBox = 0, .textCategory = 0, .intersectable = -1, .placement = 3, .colorIndex = 2},
    {.id = 4, .recordSize = kCommonSize, .shape = 3,
     .draw = RenderPolygonInterior, .drawSelection = RenderPolygonInteriorSelection,
     .imageClass = 4, .hasLabel = HasLabelYes, .layer = 2, .traceable = 1, .hasLineStyle = 0, .textBearing = 0,
     .usesOuterBox = 0, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 3},
    {.id = 5, .recordSize = kSizeWith<CircleClassData>, .shape = 2,
     .draw = RenderCircleInterior, .drawSelection = RenderCircleInteriorSelection,
     .drawScaled = CircleInteriorScaledDraw, .hitTest = CircleInteriorHit, .marqueeTest = CircleMarquee,
     .transferRecord = CircleClassRecordIO, .transform = CircleTransform,
     .imageClass = 5, .hasLabel = HasLabelYes, .layer = 2, .traceable = 1, .hasLineStyle = 0, .textBearing = 0,
     .usesOuterBox = 0, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 3},
    {.id = 6, .recordSize = kCommonSize, .shape = 6,
     .imageClass = 6, .layer = kLayerByObject, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .usesOuterBox = 1, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 5},
    {.id = 7, .recordSize = kCommonSize, .shape = 6,
     .draw = RenderTextObject,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .imageClass = 7, .hasLabel = HasLabelNo, .layer = 8, .traceable = 0, .hasLineStyle = 0, .textBearing = 1,
     .usesOuterBox = 0, .textCategory = 2, .intersectable = 0, .placement = 0, .colorIndex = 9},
    {.id = 8, .recordSize = kSizeWith<CoordSystemClassData>, .shape = 6,
     .draw = RenderCoordSystem, .drawSelection = RenderCoordSystemSelection, .drawScaled = CoordScaledDraw,
     .hitTest = CoordHitGrid, .onCreate = CoordCreateHook,
     .imageClass = 8, .transferExtension = CoordRecordIO, .hasLabel = HasLabelNo, .layer = 4, .traceable = 0, .hasLineStyle = 1, .textBearing = 0,
     .usesOuterBox = 1, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 8},
    {.id = 9, .recordSize = kSizeWith<AxisClassData>, .shape = 6,
     .draw = RenderAxis, .drawSelection = RenderAxisSelection,
     .drawScaled = AxisScaledDraw, .hitTest = StraightHit, .marqueeTest = StraightMarquee,
     .onCreate = AxisCreateHook, .transform = StraightTransform,
     .imageClass = 2, .transferExtension = AxisExtensionRecordIO, .hasLabel = HasLabelYes, .layer = 5, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .usesOuterBox = 1, .textCategory = 0, .intersectable = -1, .placement = 3, .colorIndex = 1},
    {.id = 10, .recordSize = kCommonSize, .shape = 6, .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .imageClass = 10, .hasLabel = HasLabelNo, .layer = 9, .traceable = 0, .hasLineStyle = 0, .textBearing = 1,
     .usesOuterBox = 0, .textCategory = 3, .intersectable = 0, .placement = 1, .colorIndex = 10},
    {.id = 11, .recordSize = kCommonSize, .shape = 6,
     .draw = RenderTextObject,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .imageClass = 11, .hasLabel = HasLabelNo, .layer = 8, .traceable = 0, .hasLineStyle = 0, .textBearing = 1,
     .usesOuterBox = 0, .textCategory = 2, .intersectable = 0, .placement = 0, .colorIndex = 9},
    {.id = 12, .recordSize = kSizeWith<ArcClassData>, .shape = 4,
     .draw = RenderArc, .drawSelection = RenderArcSelection,
     .imageClass = 12, .hasLabel = HasLabelYes, .layer = 6, .traceable = 1, .hasLineStyle = 1, .textBearing = 0,
     .usesOuterBox = 0, .textCategory = 0, .intersectable = -1, .placement = 3, .colorIndex = 2},
    {.id = 13, .recordSize = kSizeWith<ArcClassData>, .shape = 4,
     .draw = RenderArcInterior, .drawSelection = RenderArcInteriorSelection,
     .imageClass = 13, .hasLabel = HasLabelYes, .layer = 2, .traceable = 1, .hasLineStyle = 0, .textBearing = 0,
     .usesOuterBox = 0, .textCategory = 0, .intersectable = 0, .placement = 3, .colorIndex = 3},
    {.id = 14, .recordSize = kCommonSize, .shape = 6, .draw = NoDraw, .hitTest = NeverHit,
     .imageClass = 14, .hasLabel = HasLabelNo, .layer = 0, .traceable = 0, .hasLineStyle = 0, .textBearing = 0,
     .usesOuterBox = 0, .textCategory = 7, .intersectable = 0, .placement = 3, .colorIndex = 9},
    {.id = 15, .recordSize = kCommonSize, .shape = 6,
     .imageClass = 15, .hasLabel = HasLabelNo, .layer = kLayerByObject, .traceable = 1, .hasLineStyle = 1,
     .textBearing = 0, .usesOuterBox = 1, .textCategory = 7, .intersectable = 0, .placement = 3, .colorIndex = 9},
    {.id = 16, .recordSize = kCommonSize, .shape = 6,
     .draw = RenderPicture, .drawSelection = RenderPictureSelection,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .imageClass = 16, .hasLabel = HasLabelNo, .layer = 1, .traceable = 0, .hasLineStyle = 0, .textBearing = 0,
     .usesOuterBox = 0, .textCategory = 7, .intersectable = 0, .placement = 1, .colorIndex = 9},
    {.id = 17, .recordSize = kCommonSize, .shape = 6,
     .draw = RenderTable, .drawSelection = RenderTableSelection,
     .hitTest = AlwaysHit, .marqueeTest = AlwaysInMarquee,
     .imageClass = 17, .hasLabel = HasLabelNo, .layer = 7, .traceable = 0, .hasLineStyle = 0, .textBearing = 1,
     .usesOuterBox = 0, .textCategory = 4, .intersectable = 0, .placement = 0, .colorIndex = 9},
};

static_assert(std::size(kClassTable) == kClassCount);

static constexpr bool ClassRowsInOrder()
{
    for (int32_t c = 0; c < kClassCount; ++c)
        if (kClassTable[c].id != c || kClassTable[c].imageClass < 0 || kClassTable[c].imageClass >= kClassCount)
            return false;
    return true;
}
static_assert(ClassRowsInOrder());

int32_t AlwaysHit(SketchObject*, IntPoint)
{
    return 1;
}

int32_t AlwaysInMarquee(SketchObject*, const IntRect*)
{
    return 1;
}

int32_t NeverHit(SketchObject*, IntPoint)
{
    return 0;
}

void NoDraw(GraphicsPort*, SketchObject*) {}

int32_t HasLabelYes(const SketchObject*)
{
    return 1;
}

int32_t HasLabelNo(const SketchObject*)
{
    return 0;
}
