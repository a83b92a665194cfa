// Sampled curves (class 6): function plots (construction 76) and loci
// (construction 39). A curve keeps a parameter domain, a sample count and one
// block of samples, each an instance of its traced class's shape row (a
// CurveSample for points), optionally followed by a 32-bit colour. Drawing,
// hit and marquee tests go through that shape row; the curve is also a path
// (path row 5) whose parameter s runs from 0 at t-min to 1 at t-max.
//
// A sample array exists from the creation hook on, except in a sketch read as
// a custom tool, which is never drawn; every reader of samples checks for it.
// No sample with a non-finite or out-of-range position is ever converted to a
// pixel: it is given the undefined state instead.
#pragma once

#include <cstdint>

#include "core/base/geom.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/geometry/path.h"
#include "core/geometry/shape_table.h"
#include "core/model/constructions.h"

struct GraphicsPort;
struct SketchObject;
struct TransferContext;

struct CurveClassData {
    double tMin;
    double tMax;
    int32_t mode;     // CurveMode
    int32_t count;    // samples
    int32_t endKind;  // PathEndKind
    int32_t filled;   // traced interiors filled; point curves drawn as separate points
    uint8_t* samples;
    int32_t startMarker;  // CurveMarker
    int32_t endMarker;
    double startDirection;  // outward arrow direction, radians from +x towards +y on screen
    double endDirection;
    int32_t layerCategory;
    uint16_t stride;  // bytes per sample
    int32_t tracedClass;
    int32_t colorPerSample;
    int32_t workspace[2];  // the traced shape row's layout word and filler extra
    IntRect outerBox;      // everything drawn; a locus of shapes with outer boxes takes theirs
};

// The first 32 bytes of the class part in memory order: the creation record.
struct CurveCreationRecord {
    double tMin;
    double tMax;
    int32_t mode;
    int32_t count;
    int32_t endKind;
    int32_t filled;
};
static_assert(sizeof(CurveCreationRecord) == 32);

inline constexpr uint32_t kCurveRecordSize = 32;
inline constexpr int32_t kCurveMinSamples = 10;

enum CurveMode : int32_t {
    kCurveYofX = 0,
    kCurveXofY = 1,
    kCurveRofTheta = 2,
    kCurveThetaOfR = 3,
    kCurveLocus = 4,
};

enum CurveMarker : int32_t {
    kMarkerEnd = 0,  // the end sample is drawn as an end
    kMarkerNone = 1,
    kMarkerArrow = 2,
};

CurveClassData* CurveData(SketchObject* curve);
const CurveClassData* CurveData(const SketchObject* curve);
// The samples there are: 0 without a sample array.
int32_t CurveSampleCount(const SketchObject* curve);
void* CurveSampleAt(SketchObject* curve, int32_t index);
// Point-traced curves only.
CurveSample* CurvePointSample(SketchObject* curve, int32_t index);

// Class slots.
int32_t CurveCreateHook(SketchObject* curve, void* record);
void CurveDestroy(SketchObject* curve);
StatusCode CurveRecordIO(TransferContext* context);
int32_t CurveTracesPoint(const SketchObject* curve);
// The ring the curve is drawn in.
int32_t CurveLayer(const SketchObject* curve);
int32_t CurveHit(SketchObject* curve, IntPoint point);
int32_t CurveMarquee(SketchObject* curve, const IntRect* marquee);
// On screen: the samples through the traced class's shape, and its selection marks.
void CurveDraw(GraphicsPort* port, SketchObject* curve);
void CurveDrawSelection(GraphicsPort* port, SketchObject* curve);
void CurveScaledDraw(GraphicsPort* port, SketchObject* curve);

// A curve whose samples are drawn as separate points rather than joined.
bool CurveDrawsAsPoints(const SketchObject* curve);
// Stores the ring derived from the traced class's layer and the filled flag.
void CurveLayerCategory(SketchObject* curve);
// Entry k (0 draw, 1 selection draw, 2 draw-all) of the traced shape row.
void CurveShapeCall(GraphicsPort* port, SketchObject* curve, int32_t k);
// A ShapeWalker over the curve's samples (walkerData is the curve); a closed
// curve visits its first sample once more at the end.
int32_t CurveSampleWalk(void* curve, ShapeInstanceFn callback, void* user);

// Sampling and evaluation.
void CurveEvalAt(SketchObject* curve, double t, RealPoint* position, int32_t* defined);
double CurveNormalizeT(double t, const SketchObject* curve);
// Joins the samples that continue each other and sets the end markers; the
// bounds take in what the boundary refinement and the arrows add.
void CurveJoinSamples(SketchObject* curve, IntRect* bounds);
int32_t CurveTurnSharp(int64_t a, int64_t b, int64_t c, int64_t d);
void CurveBoundaryRefine(SketchObject* curve, CurveSample* s, CurveSample* neighbour, IntRect* bounds);
void CurveEndArrow(SketchObject* curve, bool start, double step, IntRect* bounds);
bool CurveEndPair(SketchObject* curve, const CurveSample* s, double step, RealPoint* after, RealPoint* before,
                  bool normalized);
// Widens the pixel position into the sample, or marks it undefined when the
// position is not finite or lies outside the 16-bit range.
void CurveSetSamplePixel(CurveSample* s, RealPoint p, IntRect* bounds);

// Sample counts. Resample keeps the count when memory runs out (answer 0).
int32_t CurveResample(SketchObject* curve, int32_t count);
int32_t CurveSetSampleCount(SketchObject* curve, int32_t count);
int32_t CurveScaleSampleCount(SketchObject* curve, bool more);

// Path row 5.
void CurvePathPointAt(SketchObject* curve, double s, RealPoint* position, int32_t* defined);
void CurvePathRandomParam(SketchObject* curve, bool keepInWindow, const IntRect* window, PathParam* param,
                          RealPoint* position);
void CurvePathNearestParam(SketchObject* curve, RealPoint position, RealPoint* nearest, double* t,
                           PathParam* param);
void CurvePathSample(SketchObject* curve, int32_t count, const double interval[2], PathSampleFn callback,
                     void* user);
int32_t CurvePathEndKind(SketchObject* curve);
double CurvePathIntervalLength(SketchObject* curve, const double interval[2]);
// The length between two path parameters, and what lies outside them; rest may be null.
double CurveLength(SketchObject* curve, const double interval[2], double* rest);
int32_t CurvePathDistance(SketchObject* curve, double a, double b, double interval[2], double* length,
                          int32_t* forward);

// Platform layer: maps the traced class's layer category to the curve's
// drawing layer in place and returns the old value.
int32_t PlatLocusLayerCategory(int32_t* category, int32_t filled);

// For the shape row of the traced object (0 a point) and the kind that decides.
int32_t CurveDefaultSampleCount(int32_t shape, int32_t kind);
