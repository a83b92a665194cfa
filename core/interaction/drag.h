// The drag engine: a planned move list (drag_plan.h) applied once per frame of
// the sketch's motion task. At the press the drivers' values are kept in a
// snapshot; every step restores them and maps them by the whole transform from
// the press point to the current point (translate, rotate or dilate about a
// centre, or an axis rescale), so errors never build up from step to step.
// One drag exists at a time; it ends before any of its objects leaves the
// sketch, before the sketch closes and when its motions are stopped.
#pragma once

#include <cstdint>

#include "core/base/geom.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/model/undo.h"

struct Sketch;
struct SketchObject;
struct DragMove;
struct UndoDescriptor;

// Starts a drag of the planned moves (taken over, freed by DragEnd) from the
// press point: with an axis, a rescale of it by its tick number under the press;
// otherwise the arrow's transform, about the marked centre for rotate and
// dilate. Writes the undo record of the selection. False, with the drag ended,
// when there is no centre or tick number, or memory runs out.
bool DragBegin(IntPoint press, DragMove* moves, const UndoDescriptor& undo, SketchObject* axis);
// The new mouse position; the drivers move at the next frame, which is due at
// once when the frames had stopped for a still mouse.
void DragTrack(IntPoint point);
void DragEnd();
// Whether a drag runs in the sketch.
bool DragIsActive(const Sketch* sketch);
// The moves of the drag of the sketch, null when none runs there.
const DragMove* DragActiveMoves(const Sketch* sketch);
// Applies the drag step to the drivers of the current sketch's drag: false
// when there is none or the mouse has not moved since the last step.
bool DragApplyStep();

// Records the undo step of a drag or motion of the current sketch: the drivers'
// values, the parameter blocks of objects both moved and recomputed, the values
// of value motions and, as the selection to restore, the chain's shown and
// defined objects. 100 when out of memory (the recompute chain is then built
// again at the next frame).
StatusCode DragWriteUndo(const UndoDescriptor& descriptor, SketchObject* chain);
// Registers the replays of the drag items; at core start-up.
void DragInstallUndoItems();
