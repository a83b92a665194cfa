// Command-state refresh: buckets of commands whose menu state is recomputed
// lazily. Stands in for the command module: marking keeps the 16-bit mask of
// dirty buckets; there are no command records to refresh yet.
#pragma once

#include <cstdint>

extern uint16_t gCmdDirtyMask;

void CmdMarkDirty(int32_t bucket);
// Frees the command-record pool; there is none yet.
void CmdPoolFree();
// Deletes the selection with its dependents as one undo step. Does nothing
// until the command handlers exist.
void CmdDeleteSelection();
