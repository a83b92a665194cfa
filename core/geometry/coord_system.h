// Coordinate systems (class 8, construction 65): the grid built on two axes
// that share an origin. The system supplies the origin and the pixels per unit
// of each axis to plotted points, function plots and analytic measures, draws
// as a polar, square or rectangular grid, is hit near its grid points and snaps
// dragged points to whole units. Its grid kind changes as one undo step (items
// 12 to 14) that may also rebuild the y unit point.
//
// The grid spacing follows the 1-2-5 sequence from the unit; a unit that is not
// a positive finite number gives a step of 0, and a step of 0 draws and hits
// nothing.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/geom.h"
#include "core/base/rect.h"
#include "core/base/status.h"

struct DragEntry;
struct GraphicsPort;
struct SketchObject;
struct TransferContext;
struct UndoItem;

enum GridType : int32_t {
    kGridPolar = 0,
    kGridSquare = 1,
    kGridRectangular = 2,
};

struct CoordSystemClassData {
    RealPoint origin;
    double xUnit;  // pixels per unit
    double yUnit;
    double xStep;  // grid spacing in pixels
    double yStep;
    int32_t gridType;     // a GridType
    int32_t restoreMark;  // mark again when put back into the sketch
    int32_t lastDefined;
    IntRect outerBox;  // kept empty: the grid adds nothing to the page extent
};

CoordSystemClassData* CoordData(SketchObject* system);
const CoordSystemClassData* CoordData(const SketchObject* system);

// Compute function of construction 65: parents are the first and second axis.
int32_t CoordCompute(SketchObject* system, std::span<const uint32_t> parents);
void CoordGridSpacing(SketchObject* system);
// 1 when the pixel point is within the tolerance of a grid point.
int32_t CoordHitGrid(SketchObject* system, IntPoint point);
void CoordScaledDraw(GraphicsPort* port, SketchObject* system);
// The creation parameter is the grid type, carried as the value of the extra
// pointer; any other value refuses the object.
int32_t CoordCreateHook(SketchObject* system, void* extra);
// The extension record: the grid type as 2 bytes. A stored type above 2 gives 35.
StatusCode CoordRecordIO(TransferContext* context);
// Moves a sketch position to the nearest whole-unit grid position.
void CoordSnapToGrid(RealPoint* position, const SketchObject* system);

// 1 when the change is possible; without testOnly it is made as one undo step.
int32_t CoordGridKindChange(SketchObject* system, int32_t gridType, bool testOnly);
// Applies or reverts an item of kind 12 to 14; applying it twice restores the start.
StatusCode CoordGridUndoSwap(const UndoItem& item);
// Installs the replay of undo items 12 to 14; part of core start-up.
void CoordInstallUndoItems();

// The coordinate system the object belongs to, or null when it has none or two.
SketchObject* FindCoordinateSystem(SketchObject* object);
// Recomputes the entries whose mark has bit 2 clear or bit 0 set; the others only
// add their bounds. rect, when given, is invalidated and receives the union.
void ObjRecomputeList(const DragEntry* entries, IntRect* rect, bool skipBefore);
