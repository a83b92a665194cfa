// Graph commands on coordinate systems. Stands in for the graph-command module:
// the visibility rule is the real one, showing and hiding acts on the system
// alone, and no system can be defined yet.
#pragma once

#include <cstdint>

struct SketchObject;

// 1 when the system is shown or both its axes are.
int32_t CoordSysVisible(const SketchObject* system);
void CoordSysShowHide(SketchObject* system, bool show);
// Null: coordinate systems are not defined by command yet.
SketchObject* GraphDefineCoordSystem(int32_t givenFlags, bool select, bool recordUndo, int32_t gridType);
