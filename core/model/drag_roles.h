// Drag roles: how an object relates to the parent at a slot when it has to
// move, read from the drag-role columns of the construction table, and the
// objects a move reaches through them.
#pragma once

#include <cstdint>

struct SketchObject;

// Drag modes of the drag engine.
enum XformDragMode : int32_t {
    kXformDragTranslate = 0,
    kXformDragRotate = 1,
    kXformDragDilate = 2,
};

// Drag roles of the construction table.
enum : int32_t {
    kRoleRigid = 0,      // the parent moves along with the object
    kRolePreImage = 1,   // the pre-image of a transformation image
    kRoleReference = 2,  // a path or reference the object is placed relative to
    kRoleXformRef = 3,   // a transformation reference in rotate and dilate
    kRoleValue = 4,      // a value parent that never moves
    kRoleSelf = 5,       // the object moves by itself, its parents untouched
    kRoleIteration = 6,
    kRoleNever = 7,      // never dragged through
};

// An object with a 16-bit mark or flags word; arrays of them end with a null object.
struct DragEntry {
    SketchObject* object;
    uint16_t mark;  // DragMarkDescendants: 0x0C an object of the chain, 0x01 a dependent
};

// The role of the object's construction toward the parent at the slot in the
// drag mode (0 translate, 1 rotate, 2 dilate); slot 4 stands for every later one.
int32_t DragRoleAt(const SketchObject* object, int32_t slot, int32_t transform);
// The role of the child toward the parent: that of the first slot where the
// parent stands whose role is not 7; 7 when it is not a parent.
int32_t DragRoleOfParent(const SketchObject* child, const SketchObject* parent, int32_t transform);

// Marks the chain (linked through chain) and every object that depends on it
// through a translate role other than 7, and returns them in object-list order
// in a new array ended by a null object, which the caller frees with MemFree;
// false, with *entries null, when it cannot be allocated.
bool DragMarkDescendants(SketchObject* chain, DragEntry** entries);
