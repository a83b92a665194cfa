// Command-state refresh: buckets of commands whose menu state is recomputed
// lazily. Stands in for the command module: marking keeps the 16-bit mask of
// dirty buckets; there are no command records to refresh yet.
#pragma once

#include <cstdint>

extern uint16_t gCmdDirtyMask;
// The Shift key was down at the last look: commands take their alternate forms.
extern int32_t gCmdShiftMode;

void CmdMarkDirty(int32_t bucket);

// Stores a command state computed elsewhere into its record; the item
// update's result, or 0. Stands in until command records exist: stores nothing.
int32_t CmdSetState(void* record, bool enabled, const char* text, int32_t state, int32_t execIndex,
                    int32_t execArg);
// Frees the command-record pool; there is none yet.
void CmdPoolFree();
// Deletes the selection with its dependents as one undo step. Does nothing
// until the command handlers exist.
void CmdDeleteSelection();
// Runs the construct program at the offset over the current selection (one
// undo step). Does nothing until the construct programs exist.
void CmdConstructFromSelection(int32_t programOffset);
