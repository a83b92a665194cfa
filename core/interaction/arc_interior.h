// The Construct menu's arc interior: a sector or a segment of each selected
// arc, whichever the user chose last in the item's submenu (a sector at
// first). The menu's shortcut builds that choice again.
#pragma once

#include <cstdint>

#include "core/base/status.h"

// Nonzero: the arc-interior command builds sectors; zero: segments.
extern int32_t gArcInteriorSector;

// The construct programs of the two choices.
inline constexpr int32_t kProgramArcSectors = 123;
inline constexpr int32_t kProgramArcSegments = 126;

// Row 51: a sector (row 84) or a segment (row 85) of each selected arc.
StatusCode CmdConstructArcInterior(int32_t argument);
