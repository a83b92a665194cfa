// The objects of each layer ring in one array, in the order a hit test meets
// them: from the head's predecessor back round to the head. A walk over the
// array reads no ring links. Each sketch's array is built on first use and
// again after any change to its rings, which the ring functions report.
//
// Beside the objects lie their hit boxes, so that a hit test passes over the
// objects away from the point, and those without a label, without reading
// their records. The boxes are taken when the array is built and kept by
// RingObjectChanged, which every change of a ringed object's bounds or label
// flag ends with: its recompute, its redraw request, showing or hiding its
// label, and the few moves and resizes that change the bounds without those.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/rect.h"

struct Sketch;
struct SketchObject;

// The current sketch's ring, topmost first; empty for an empty ring or when
// the array cannot be built for lack of memory (the caller then follows the
// links). Valid until the rings change.
std::span<SketchObject* const> RingObjects(int32_t ring);

// What a hit test reads of an object before its record.
struct RingHitBox {
    IntRect bounds;
    uint8_t label;  // the object's label may show: shown, or a polygon's made of its vertices' names
};

// The hit boxes of RingObjects(ring), one for each object in the same order.
std::span<const RingHitBox> RingHitBoxes(int32_t ring);
// The box as the object's record gives it.
RingHitBox RingHitBoxOf(const SketchObject* object);

// The current sketch's rings have changed.
void RingsChanged();
// The object's bounds or label flag have changed: its box takes them.
void RingObjectChanged(const SketchObject* object);

void RingIndexFree(Sketch* sketch);
