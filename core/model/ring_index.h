// The objects of each layer ring in one array, in the order a hit test meets
// them: from the head's predecessor back round to the head. A walk over the
// array reads no ring links. Each sketch's array is built on first use and
// again after any change to its rings, which the ring functions report.
#pragma once

#include <cstdint>
#include <span>

struct Sketch;
struct SketchObject;

// The current sketch's ring, topmost first; empty for an empty ring or when
// the array cannot be built for lack of memory (the caller then follows the
// links). Valid until the rings change.
std::span<SketchObject* const> RingObjects(int32_t ring);

// The current sketch's rings have changed.
void RingsChanged();

void RingIndexFree(Sketch* sketch);
