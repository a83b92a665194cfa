// Fakes of the object drawing entries the platform layer defines: the class
// table's draw and drawSelection slots, the shape table's draw columns, the
// selection pens and the blend weight. Linked into every test except the
// platform's own, which draws with the real entries.
#include "fake_draw.h"

#include "core/geometry/shape_table.h"
#include "core/model/draw.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"

namespace {
int32_t gBlendWeight = 0;
}

#define FAKE_DRAW_ENTRY(name) \
    void name(GraphicsPort*, SketchObject* object) { FakeDrawRecord({.entry = #name, .object = object, .bounds = object->bounds}); }
#define FAKE_SHAPE_ENTRY(name) \
    void name(GraphicsPort*, SketchObject* owner, ShapeWalker, void*) { FakeDrawRecord({.entry = #name, .object = owner}); }

FAKE_DRAW_ENTRY(RenderPoint)
FAKE_DRAW_ENTRY(RenderPointSelection)
FAKE_DRAW_ENTRY(RenderStraight)
FAKE_DRAW_ENTRY(RenderStraightSelection)
FAKE_DRAW_ENTRY(RenderCircle)
FAKE_DRAW_ENTRY(RenderCircleSelection)
FAKE_DRAW_ENTRY(RenderPolygonInterior)
FAKE_DRAW_ENTRY(RenderPolygonInteriorSelection)
FAKE_DRAW_ENTRY(RenderCircleInterior)
FAKE_DRAW_ENTRY(RenderCircleInteriorSelection)
FAKE_DRAW_ENTRY(RenderCoordSystem)
FAKE_DRAW_ENTRY(RenderCoordSystemSelection)
FAKE_DRAW_ENTRY(RenderAxis)
FAKE_DRAW_ENTRY(RenderAxisSelection)
FAKE_DRAW_ENTRY(RenderArc)
FAKE_DRAW_ENTRY(RenderArcSelection)
FAKE_DRAW_ENTRY(RenderArcInterior)
FAKE_DRAW_ENTRY(RenderArcInteriorSelection)
FAKE_DRAW_ENTRY(RenderTextObject)
FAKE_DRAW_ENTRY(RenderTextObjectSelection)
FAKE_DRAW_ENTRY(RenderButton)
FAKE_DRAW_ENTRY(RenderButtonSelection)
FAKE_DRAW_ENTRY(RenderPicture)
FAKE_DRAW_ENTRY(RenderPictureSelection)
FAKE_DRAW_ENTRY(RenderTable)
FAKE_DRAW_ENTRY(RenderTableSelection)

FAKE_SHAPE_ENTRY(RenderPointShape)
FAKE_SHAPE_ENTRY(RenderPointShapeSelection)
FAKE_SHAPE_ENTRY(RenderStraightShape)
FAKE_SHAPE_ENTRY(RenderStraightShapeSelection)
FAKE_SHAPE_ENTRY(RenderCircleShape)
FAKE_SHAPE_ENTRY(RenderCircleShapeSelection)
FAKE_SHAPE_ENTRY(RenderPolygonShape)
FAKE_SHAPE_ENTRY(RenderPolygonShapeSelection)
FAKE_SHAPE_ENTRY(RenderArcShape)
FAKE_SHAPE_ENTRY(RenderArcShapeSelection)

void RenderSelectionPen(GraphicsPort*, int32_t ring, bool on)
{
    FakeDrawRecord({.entry = "RenderSelectionPen", .value = ring, .on = on});
}

void RenderSetBlendWeight(int32_t level)
{
    gBlendWeight = level;
}

int32_t RenderGetBlendWeight()
{
    return gBlendWeight;
}
