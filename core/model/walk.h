// The dependency walk and recompute. A walk marks the changed objects with a
// fresh visit stamp from the sketch's counter and links every object with a
// stamped parent that stands after it in the object list (which stands parents
// first) into an update chain through the chain field; the chain is then a
// valid recompute order. The walk finds those objects through the children
// lists, so it visits the dependents only, and sorts them by list position:
// positions are numbered again along the list whenever the sketch's structure
// counter says the list may have changed, which every relinking must count.
// Stamps are never cleared, and chains live for one walk only: links left by
// earlier walks are never read, because the caller says whether it passes one
// object or a chain it has just built. The dependents of the last single
// object walked are kept until the structure counter moves (a drag walks the
// same object on every move); changes of children lists count there too.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/list.h"
#include "core/base/rect.h"

struct SketchObject;

// Follows one link from an object to the next it chains (see ObjChainLink).
using ObjLink = SketchObject* (*)(const SketchObject*);

// A level of a recompute order: where it ends among the order's objects, and
// whether its objects are computed side by side on the work pool's threads.
struct WalkLevel {
    uint32_t end;
    bool sideBySide;
};

// A recompute order by level, for walks large enough that a level of them is
// worth sharing among the work pool's threads. An object's level is one more
// than the highest of its parents' in the walk (0 without one), so no object
// depends on another of its level, and each level keeps list order. count
// levels end in levels; count 0 when no level is shared, and the walk goes
// along the list.
struct WalkLevels {
    uint32_t count;
    uint32_t capacity;
    SketchObject** objects;
    WalkLevel* levels;
};

// Sorts the objects, in list order, into levels; count 0 where no level is
// large enough to share, or without memory.
void WalkLevelsKeep(WalkLevels* plan, std::span<SketchObject* const> objects);
// Recomputes the plan's objects level by level, the shared levels side by
// side, unioning their old areas into before and their new ones into after.
void WalkLevelsRecompute(const WalkLevels& plan, IntRect* before, IntRect* after);
void WalkLevelsFree(WalkLevels* plan);

// The last single walk: its root, then its count dependents in list order,
// then null, with its levels; valid while the sketch's structure counter
// stays at `at`.
struct WalkCache {
    const SketchObject* root;
    uint32_t at;
    uint32_t count;
    uint32_t capacity;
    SketchObject** objects;
    WalkLevels levels;
};

void WalkCacheFree(WalkCache* cache);

// Asks for the common part and the start of the class part of an object's
// record, which a walk reaches kObjFetchAhead steps later; a hint only.
inline constexpr int32_t kObjFetchAhead = 8;
void ObjFetchRecord(const SketchObject* object);

// With a rectangle the object's new area is unioned into it and that result
// returned, else 0. A tool given being edited is left alone: its given index.
int32_t RecomputeObject(SketchObject* object, IntRect* rect, bool counted);
int32_t ObjRecomputeAndRedraw(SketchObject* object);

// single: *head is one changed object, whose chain link is not read. Otherwise
// *head starts a chain of changed objects that the caller has linked and ended
// with null. The chain is rebuilt in list order from *head; the result is its
// length in single mode and its length plus one otherwise, 0 for no object.
int32_t ObjCollectDependents(SketchObject** head, bool single);

// Over a chain from first (viaChain) or a null-terminated array; the last result,
// 0 for an empty chain and 1 for an empty array.
int32_t ObjRecomputeChain(SketchObject* first, bool viaChain, SketchObject** array);
// ObjCollectDependents in single mode and ObjRecomputeChain over its chain in
// one: the object and everything that depends on it are recomputed in list
// order (or level by level, which computes the same) and their areas join the
// sketch's dirty area. A walk the cache holds is
// followed from the cache without linking the chain again, so the chain links
// are not to be read after it. The result is ObjRecomputeChain's, 0 for no
// object.
int32_t ObjRecomputeDependents(SketchObject* object);
// Makes every listed object's order its list position, numbering them again
// only when the structure counter moved since they were last numbered.
void ObjNumberPositions();
void SkRefreshAllObjects(bool addOldBounds);

// A new list of the objects linked from first through link, the last one first,
// with room for extra more; handle 0 when there is nothing and no room is asked.
bool ObjLinksToList(SketchObject* first, ObjLink link, uint16_t* count, ListHandle* list, uint16_t extra);
