// Drag planning: before the first pixel of a drag, which objects the engine
// moves itself (drivers), which move rigidly together as a group, which follow
// through a transformation and which are only recomputed. The rules come from
// the drag-role columns of the construction table: a role tells how an object
// relates to the parent at a slot when the object has to move.
//
// The planner gives a scratch entry to every object it reaches, found through
// a table by object handle, and queues objects with a reason to process them;
// the entries live in blocks of 64 in a chunk array so that a large plan does
// not allocate per object. Whatever the outcome, every entry and the table are
// freed before DragPlan returns, and no object keeps a trace of the plan.
#pragma once

#include <cstdint>

#include "core/geometry/transform.h"
#include "core/model/drag_roles.h"

struct SketchObject;

// Flags of plan entries, order entries and moves.
enum : uint16_t {
    kDragMoves = 0x01,
    kDragGroupMember = 0x02,
    kDragDriver = 0x04,    // the engine changes its stored values itself
    kDragRoot = 0x08,      // its move takes the drag transform itself
    kDragReleased = 0x10,  // moves as a free object
    kDragDirect = 0x20,    // may be placed directly
    kDragSelfPlaced = 0x40,
};

// One planned move, in the order the engine applies them: from the last
// dependent to the first ancestor, so a transform flows from a dependent
// object to its ancestors.
struct DragMove {
    SketchObject* object;
    int16_t source;       // index of the move whose transform this one takes; -1 for a root
    uint16_t useCount;    // how many later moves name this one as source
    uint16_t flags;       // the entry's flags; self-placed entries become 0x4c
    int32_t differentGroup;  // its group differs from the source move's: map back through the source
    XformParams xform;    // filled by the engine at each step
};

// Plans the drag of the chain (linked through the objects' chain field) in the
// drag mode. On success *moves is a null-terminated move list and *order the
// null-terminated order array {object, flags}, both MemAlloc blocks for the
// caller to free; on failure (memory, or a move with no source) both are null.
bool DragPlan(SketchObject* chain, int32_t transform, DragMove** moves, DragEntry** order);
