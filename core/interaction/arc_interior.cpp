/*
 * Runs the construct program of sectors or of arc segments on the selection, as gArcInteriorSector
 * says, after checking at compile time that both program indexes fit the table.
 */
#include "core/interaction/arc_interior.h"

#include "core/model/constructions.h"
#include "core/interaction/construct_programs.h"
#include "core/interaction/exec_handlers.h"
#include "core/model/classes.h"

// An index must meet kProgPerClass, kClassArc and the row in that order.
static_assert(kConstructPrograms[kProgramArcSectors] == kProgPerClass &&
              kConstructPrograms[kProgramArcSectors + 1] == kClassArc &&
              kConstructPrograms[kProgramArcSectors + 2] == kRowSector);
static_assert(kConstructPrograms[kProgramArcSegments] == kProgPerClass &&
              kConstructPrograms[kProgramArcSegments + 1] == kClassArc &&
              kConstructPrograms[kProgramArcSegments + 2] == kRowArcSegment);

int32_t gArcInteriorSector = 1;

StatusCode CmdConstructArcInterior(int32_t)
{
    return CmdConstructFromSelection(gArcInteriorSector ? kProgramArcSectors : kProgramArcSegments);
}
