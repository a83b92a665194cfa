// Questions about the kind tree, the class table and the construction table,
// and the translation of stored codes. The tables themselves are data in
// core/data; nothing writes them.
#pragma once

#include <cstdint>

#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/kind_table.h"

struct SketchObject;

// Whether kind is ancestor or lies below it; a union ancestor takes either member.
bool KindIsA(int32_t kind, int32_t ancestor);
// The nearest common ancestor; 1 (Object) when a union kind differs from the other.
int32_t CommonKind(int32_t a, int32_t b);

int32_t FileKindCode(int32_t code);          // 76 unknown
int32_t FileClassCode(int32_t code);         // 19 unknown
int32_t FileConstructionCode(uint16_t code); // 94 unknown

// Whether the parents (object handles) satisfy the row's distinct rule.
bool CheckDistinctParents(int32_t row, const uint32_t* parents, int32_t count);

// The kind required of parent position of a row made with count parents;
// parentKind is that parent's own kind, which escapes 80 and 83 read. Escape 84
// is returned as it is. -1 when the row's list has no entry for the position or
// the row chooses its kinds per object.
int32_t ConstructionParentKind(int32_t row, int32_t position, int32_t count, int32_t parentKind);

using ParentKindFn = int32_t (*)(const SketchObject* object, int32_t position);
// The per-object parent-kind function of rows whose kinds vary; null otherwise.
ParentKindFn ObjParentKindFunc(const SketchObject* object);

const ObjectKind& KindRow(int32_t kind);
const ObjectClass& ClassRow(int32_t objClass);
const Construction& ConstructionRow(int32_t row);
