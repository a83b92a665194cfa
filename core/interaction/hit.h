// Hit testing: what lies under a pixel point of the current sketch. The layer
// rings are scanned from the top ring (10) down to ring 1, each once around from
// after its last selected object, so that repeated clicks on a stack reach each
// object in turn. Besides the object the scan reports which special handle was
// hit in a flags byte, and, when asked, the topmost selected object of the
// first hit's ring. Every comparison of coordinates runs in doubles.
#pragma once

#include <cstdint>

#include "core/base/geom.h"
#include "core/base/rect.h"

struct SketchObject;

// The hit-kind flags byte.
enum : uint8_t {
    kHitPath = 0x01,          // on a path outline
    kHitIntersection = 0x02,  // where two paths cross; HitGetIntersection tells which
    kHitButtonFace = 0x04,
    kHitLabel = 0x08,         // a label with no object under it: the flags are exactly this
    kHitPlotEnd = 0x10,
    kHitAxisNumber = 0x20,    // a tick number with no object or label under it: exactly this
    kHitPictureHandle = 0x40,
};

// The last successful intersection search: its two paths, the construction row
// of their intersection (9, 11, 12, 13 or 14) and the crossing point.
struct HitIntersection {
    SketchObject* first;
    SketchObject* second;
    int32_t row;
    RealPoint point;
};

// The first object hit at the point, or null. topSelected and flags may be
// null; objects whose arrow-selectable field is clear count only with
// includeUnselectable.
SketchObject* HitFindObject(IntPoint point, SketchObject** topSelected, bool includeUnselectable, uint8_t* flags);
// Copies the last successful intersection search; each output may be null.
void HitGetIntersection(SketchObject** first, SketchObject** second, int32_t* row, RealPoint* point);
// The object whose shown label contains the point, or null.
SketchObject* HitFindLabel(IntPoint point);
// The axis with a tick number under the point, or null.
SketchObject* HitFindAxisNumber(IntPoint point);
// Whether the two paths cross within 3 pixels of the point; the nearer of two
// crossings wins, the first side on a tie. The crossing is recorded on success.
bool HitIntersectPaths(IntPoint point, SketchObject* a, SketchObject* b);
// Whether the real point, truncated toward zero, lies within 3 pixels of the
// integer point in both coordinates.
bool HitPointNear(RealPoint real, IntPoint point);
