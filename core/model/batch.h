// Creation of several objects as one step: the tools and commands that make a
// set of objects at once (their images, their interiors) build them through a
// generator and undo a partial batch through a rollback.
#pragma once

#include <cstdint>

struct SketchObject;

// The index-th object of the batch, null when it cannot be made.
using BatchGenerator = SketchObject* (*)(int32_t index, void* user, uint16_t* status);
using BatchRollbackFn = void (*)(int32_t index, void* user, SketchObject* object, uint16_t status);

inline constexpr int32_t kBatchNoUndo = -999;

// The last object, or null when any object could not be made or the undo step
// could not be recorded; every object made is then rolled back, last first.
SketchObject* CreateObjectBatch(bool select, bool hideFirstParents, int32_t count, BatchGenerator generator,
                                BatchRollbackFn rollback, void* user, int32_t undoName);

// Deletes a new object and hides again, without undo, one that had been shown.
void BatchRollback(int32_t index, void* user, SketchObject* object, uint16_t status);
