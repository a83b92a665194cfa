// The drag engine's marking of what a change moves. Stands in for the drag
// module: every descendant of the chain is marked to be recomputed, since no
// drag roles are known yet.
#pragma once

#include <cstdint>

struct SketchObject;

struct DragEntry {
    SketchObject* object;
    uint16_t mark;  // 0x0C an object of the chain, 0x01 a dependent to recompute
};

// Marks the chain (linked through chain) and its descendants and returns them
// in object-list order in a new array ended by a null object, which the caller
// frees with MemFree; false, with *entries null, when it cannot be allocated.
bool DragMarkDescendants(SketchObject* chain, DragEntry** entries);

struct UndoDescriptor;
// Writes the undo record of a drag or motion of the chained objects; answers a
// status. Stands in for the drag module: records nothing and answers 0.
int32_t DragWriteUndo(const UndoDescriptor& descriptor, SketchObject* chain);
