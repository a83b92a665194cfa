// The shape table: how a locus or an iterated image draws and tests the many
// instances of one geometric shape. A locus or iterated image keeps one
// fixed-size instance per sample or image of its traced object, written by the
// row's filler from the object's current state; the row's tests walk the
// instances through a walker that visits them in order (a closed curve's first
// instance once more at the end) and stops at the first callback that returns
// 0. Row r serves the classes whose shape slot is r.
#pragma once

#include <cstdint>
#include <iterator>

#include "core/base/rect.h"

struct GraphicsPort;
struct SketchObject;

// 0 stops the walk.
using ShapeInstanceFn = int32_t (*)(void* user, const void* instance, int32_t index);
// 0 when a callback stopped the walk, else 1.
using ShapeWalker = int32_t (*)(void* walkerData, ShapeInstanceFn callback, void* user);
// Writes one instance and returns the address just past it.
using ShapeFiller = void* (*)(SketchObject* object, void* instance, const void* input);
using ShapeDrawFn = void (*)(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);

struct ShapeRow {
    // locusForm picks the locus-sample form of the instance over the image form.
    void (*layout)(const SketchObject* object, bool locusForm, int32_t* small, int32_t* instanceSize);
    ShapeFiller (*filler)(const SketchObject* object, bool locusForm, int32_t* extra);
    ShapeDrawFn draw;           // platform layer
    ShapeDrawFn drawSelection;  // platform layer
    ShapeDrawFn drawAll;
    int32_t (*hitTest)(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData);
    int32_t (*marqueeTest)(const IntRect* rect, SketchObject* owner, ShapeWalker walker, void* walkerData);
    int32_t sampleWeight;  // a locus's default sample count is the preference's times this / 16
    int32_t tracedKind;    // or / 64 for a traced object of this kind
};

enum ShapeIndex : int32_t {
    kShapePoint = 0,
    kShapeStraight = 1,
    kShapeCircle = 2,
    kShapePolygon = 3,
    kShapeArc = 4,
    kShapeRowCount = 5,
};

extern const ShapeRow kShapeTable[kShapeRowCount];

// Platform entries: the rows' draw and drawSelection columns.
void RenderPointShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderPointShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderStraightShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderStraightShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderCircleShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderCircleShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderPolygonShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderPolygonShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderArcShape(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
void RenderArcShapeSelection(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);

// An iterated image of a point.
struct PointShapeInstance {
    int16_t x;
    int16_t y;
    int32_t defined;
};
static_assert(sizeof(PointShapeInstance) == 8);

// A locus sample of a point. The filler never writes the padding.
struct CurveSample {
    int16_t x;
    int16_t y;
    uint32_t padding;
    double t;
    int32_t state;  // 0 undefined, 1 defined, 2 joined to the previous sample
    uint32_t padding2;
};
static_assert(sizeof(CurveSample) == 24);

enum : int32_t {
    kSampleUndefined = 0,
    kSampleDefined = 1,
    kSampleJoined = 2,
};
