// Walks over an object's ancestors or descendants. The step calls the
// predicate on an object and, when it answers true, goes on into that object's
// parents (children), last one first. The walks keep no visited set of their
// own: callers pass ObjVisitOnce with a fresh visit stamp of the sketch
// (++visitCounter), or a predicate of theirs. They run on a stack of their
// own, never on the machine stack, so a chain of any length is walked.
#pragma once

#include <cstdint>

struct SketchObject;

// Answers whether the walk goes on past the object; context is the caller's
// word (a stamp, or the address of its own state).
using ObjWalkPredicate = bool (*)(SketchObject* object, uintptr_t context);

// fromSelf: the step starts on the object itself, otherwise on each of its
// parents (children) in order. False when the walk's stack could not grow; the
// walk then stops where it was.
bool ObjWalkAncestors(bool fromSelf, SketchObject* object, ObjWalkPredicate predicate, uintptr_t context);
bool ObjWalkDescendants(bool fromSelf, SketchObject* object, ObjWalkPredicate predicate, uintptr_t context);

// False when the object's visit stamp already equals the stamp, else stores it.
bool ObjVisitOnce(SketchObject* object, uintptr_t stamp);
