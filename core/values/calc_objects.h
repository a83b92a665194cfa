// Calculation objects: the value of a class-11 calculation and the kind that
// follows its expression's dimension. The calculation commands that edit a
// definition come with the calculator; until then an edit is installed
// directly, without an undo step.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/list.h"
#include "core/values/expr.h"

struct SketchObject;

// Compute function of measurement row 12: the valid flag is whether the
// compiled expression evaluates; answers it.
int32_t CalcComputeValue(SketchObject* object, std::span<const uint32_t> parents);

// Parameter when the expression is a single number, else a measurement,
// refined by the angle and distance powers.
void CalcSetKindByDimension(SketchObject* object);

// Installs a new definition (infix record, parent list, compiled form) as one
// undoable edit. Stands in for the calculation commands: installs the infix
// and compiled forms at once, keeps the object's parents (the new list is
// freed) and records no undo step. Answers 0.
int32_t FuncEditCommit(SketchObject* object, ExprRecord* infix, ListHandle parents, CompiledExpr* compiled);

// The New Calculation command and its variants (8: New Parameter). Stands in
// for the calculator: does nothing and answers 0.
int32_t EditCalculationCommand(int32_t argument);
