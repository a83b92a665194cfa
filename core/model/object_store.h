// Object records of a sketch, carved in creation order out of a few large
// blocks that the sketch owns, so that the objects of a construction lie side
// by side in memory as the list and the walk visit them. Objects made without
// parents (free points, free texts) are carved from blocks of their own: no walk
// recomputes them as dependents, so a walk's records lie together without them
// in between. Each record's detail (what no walk reads) is cut from a third
// run of blocks, taken and given back with the record. A freed record goes to
// a free list of its class and is handed out again before new space is cut;
// the blocks go back to the heap only with the whole store, when the sketch is
// freed. Records are taken and given back on the current sketch's store.
#pragma once

#include <cstdint>

#include "core/model/classes.h"

struct SketchObject;

struct RecordBlocks {
    uint8_t* block;  // newest block; each block starts with a link to the one before it
    uint32_t used;   // bytes of the newest block handed out, its link and padding included
    uint32_t size;   // bytes of the newest block
};

struct ObjectStore {
    RecordBlocks parentless;
    RecordBlocks dependent;
    RecordBlocks details;
    void* freeRecords[kClassCount];  // freed records of each class, linked through their first word
    void* freeDetails;
};

// A zeroed record of the class's size from the current sketch's store, cut
// from the dependent or the parentless blocks, linked to a zeroed detail;
// null when no sketch is current or memory runs out.
SketchObject* ObjStoreTake(int32_t objClass, bool dependent);
// Gives a record taken for the class and its detail back to the current sketch's store.
void ObjStoreGive(SketchObject* object, int32_t objClass);
// Frees every block; the records in them must no longer be used.
void ObjStoreFree(ObjectStore* store);
