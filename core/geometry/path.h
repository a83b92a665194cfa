// The path interface: one table row of path operations per path class, chosen
// by the kind table's path-type column, so that points on paths, animation,
// loci and path measurements reach a path without knowing its class. Rows 0 to
// 2 are straights, 3 polygon perimeters, 4 circles, 5 sampled curves
// (core/geometry/curves.h) and 6 arcs and the boundaries of arc interiors.
//
// The polygon's perimeter table and the arc's parameterisation cache are stamped
// with their object's recompute count and rebuilt on first use after a
// recompute; nothing here allocates. A locus evaluated as a path recomputes its
// chain, which may.
#pragma once

#include <cstdint>
#include <iterator>

#include "core/base/geom.h"
#include "core/base/rect.h"
#include "core/base/status.h"

struct SketchObject;
struct TransferContext;

// Class parts the path rows read. Each follows the common part of its object.
struct PointClassData {
    double x;
    double y;
};

// A straight's class part starts with its StraightParams.
struct StraightClassData {
    StraightParams line;
    double nearTest;      // 16 (dx^2 + dy^2)
    IntPoint visible[2];  // the pixel segment the renderer draws
    IntRect outerBox;     // pixel box of the defining points
};

struct CircleClassData {
    RealPoint centre;
    double radius;
    int16_t pixelX;
    int16_t pixelY;
    int16_t pixelRadius;
};

struct PerimeterEntry {
    double length;      // of the edge from vertex i to vertex i + 1
    double cumulative;  // lengths of edges 0..i over the perimeter
};

struct PolygonClassData {
    uint16_t count;
    RealPoint* vertices;
    IntPoint* pixelVertices;
    int32_t perimeterStamp;
    PerimeterEntry* perimeter;
    double perimeterTotal;
};

// Points at angle a are (cx + r cos a, cy + r sin a): arc angles grow clockwise
// on screen. A degenerated arc (direction 0) keeps its first end in centre and
// its second end in (radius, start).
struct ArcClassData {
    RealPoint centre;
    double radius;
    double start;
    double end;
    int32_t direction;  // 0 degenerated, +1 the user's order, -1 reversed
    RealPoint startPoint;
    RealPoint endPoint;
    IntPoint pixelCentre;
    int16_t pixelRadius;
    IntPoint pixelStart;
    IntPoint pixelEnd;
    double startPseudo;
    double endPseudo;
    // Parameterisation cache.
    int32_t paramStamp;
    double sweep;
    double arcLength;
    double straightLength;
    double total;
    double firstFraction;   // d: where the arc part begins
    double secondFraction;  // e: where it ends
};

// What a point on a path keeps in its parameter block.
union PathParam {
    double t;  // straights, curves, arcs
    struct {
        double cos;
        double sin;
    } circle;
    struct {
        double fraction;  // along the edge, 0 at its first vertex
        uint32_t edge;
        uint32_t unused;
    } polygon;
};
static_assert(sizeof(PathParam) == 16);

enum PathEndKind : int32_t {
    kPathClosed = 0,
    kPathTwoEnds = 1,
    kPathOneEnd = 2,
    kPathNoEnd = 3,
};

using PathSampleFn = void (*)(void* user, double t, RealPoint position, int32_t defined);

struct PathInterface {
    int32_t paramWords;
    void (*pointAt)(SketchObject* path, double t, RealPoint* position, int32_t* defined);
    void (*placePoint)(SketchObject* path, SketchObject* point);
    // param may be null; window may be null.
    void (*randomParam)(SketchObject* path, bool keepInWindow, const IntRect* window, PathParam* param,
                        RealPoint* position);
    // t and param may be null.
    void (*nearestParam)(SketchObject* path, RealPoint position, RealPoint* nearest, double* t, PathParam* param);
    void (*domain)(SketchObject* path, const IntRect* window, double interval[2]);
    void (*sample)(SketchObject* path, int32_t count, const double interval[2], PathSampleFn callback,
                   void* user);
    StatusCode (*transferParam)(TransferContext* context);
    int32_t (*endKind)(SketchObject* path);
    double (*intervalLength)(SketchObject* path, const double interval[2]);
    void (*paramFromT)(SketchObject* path, double t, PathParam* param);
    // The length along the path from a to b; returns 1.
    int32_t (*distance)(SketchObject* path, double a, double b, double interval[2], double* length,
                        int32_t* forward);
};

enum PathRow : int32_t {
    kPathSegment = 0,
    kPathRay = 1,
    kPathLine = 2,
    kPathPolygon = 3,
    kPathCircle = 4,
    kPathCurve = 5,
    kPathArc = 6,
    kPathRowCount = 7,  // the kind table gives 8 for a kind that is no path
};

extern const PathInterface kPathTable[kPathRowCount];

// The row of a kind, or null when the kind is no path.
const PathInterface* PathInterfaceOf(int32_t kind);

// Parameter-block stream function of construction 15 (point on a path).
StatusCode PathParamStream(TransferContext* context);

// The parameter interval of the line inside the window, ordered low, high;
// false when the line misses it or only touches it.
bool StraightParamRangeInRect(const StraightParams& line, const IntRect& window, double interval[2]);

// Rebuild the lazily kept parameterisations when their object was recomputed.
void PolygonUpdatePerimeter(SketchObject* polygon);
void ArcPrepareParam(SketchObject* arc);
