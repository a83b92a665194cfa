// Stand-ins for entries of modules not built yet. Each is replaced when its
// module lands.
#pragma once

#include "core/base/geom.h"
#include "core/base/status.h"

struct SketchObject;

// The undo step of a point dragged from where it was; stands in for the drag
// engine's record of a drag (DragWriteUndo records nothing yet). The step's
// item swaps the point's stored and current positions, so undo and redo are
// the same replay. 100 when out of memory.
StatusCode ShellRecordPointMove(SketchObject* point, RealPoint from);
// Installs the replay of that step; after core start-up.
void ShellInstallPendingItems();
