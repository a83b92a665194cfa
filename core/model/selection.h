// The selection of the current sketch: the selected objects linked through
// nextSelected, newest first, with the head in the sketch's selection. An
// unselected object holds ObjUnlinked() in its link and the oldest selected
// one holds null. Every change counts in the sketch's selectionCount, adds the
// object's area to the dirty rectangle and, for the front sketch, marks the
// command buckets 1, 7, 8 and 14 dirty.
#pragma once

#include <cstdint>

#include "core/base/list.h"

struct SketchObject;

// The object's ring, or 0 when it was selected already.
int32_t SelAdd(SketchObject* object);
void SelRemove(SketchObject* object);
void SelClear();
bool SelIsSelected(const SketchObject* object);
// The selection, oldest first, with room for extra more; handle 0 when empty and no room is asked.
bool SelToList(uint16_t* count, ListHandle* list, uint16_t extra);
// Links the selection through chain, newest first; null when nothing is selected.
SketchObject* SelToChain();
