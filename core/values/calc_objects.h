// Calculation objects: class-11 objects whose value is defined by an
// expression (calculations, parameters, functions in four forms, derivatives).
// The class slots build an object from a CalcRecord, free what it owns and
// copy values for iteration; a calculation's kind follows its expression's
// dimension, and a function's definition is laid out for display.
//
// A definition is replaced only as a whole: a new one is compiled into
// temporaries and swapped in on success, so a failed edit keeps the old
// expression, parents and value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/list.h"
#include "core/values/expr.h"

struct SketchObject;
struct TransferContext;
struct ValueInterface;

// Compute function of measurement row 12: the valid flag is whether the
// compiled expression evaluates; answers it.
int32_t CalcComputeValue(SketchObject* object, std::span<const uint32_t> parents);

// Parameter when the expression is a single number, else a measurement,
// refined by the angle and distance powers.
void CalcSetKindByDimension(SketchObject* object);

// Creation hook: extra is a CalcRecord (or null for a derivative, whose
// definition is produced later). Takes the record's tokens over, folds
// repeated parents into one, compiles and, on success, installs the new
// parents and compiled form. With no object it only frees the record's
// tokens and measurement block. 0 when the expression does not compile or
// memory runs out; the object then keeps its previous definition.
int32_t CalcApplyRecord(SketchObject* object, void* extra);
// Destroy hook: the measurement part, the infix tokens, the compiled form and
// the definition layout.
void CalcDestroy(SketchObject* object);
// Adds the object to the child lists of the entries of its parent list; false,
// with no child list changed, when memory runs out. The list stays the object's.
bool CalcLinkParents(SketchObject* object);
// Replaces the object's parents by the list (taken over); false, with the old
// parents still attached and the list freed, when memory runs out.
bool CalcReplaceParents(SketchObject* object, ListHandle parents);
// Installs the infix tokens and compiled form (both taken over, the caller's
// records cleared), freeing the old ones; the call memo is emptied and the
// definition is to be laid out again.
void CalcInstallDefinition(SketchObject* object, ExprRecord* infix, CompiledExpr* compiled);
// Iteration: the defined flag and, when defined, the valid flag and value.
void CalcCopyValues(SketchObject* to, const SketchObject* from);

// The class extension record: the measurement part's record, then the
// expression's sub-record 2311 (tokens and animation settings). Reading fills
// a CalcRecord for the creation hook; a size query for an object destination
// answers the size of that record. 35 for damage, 9 for an unknown kind, 100
// without memory, 101 for a destination too small or a copy between records.
int32_t CalcRecordIO(TransferContext* context);

// What captions quote of a class-11 object: a calculation answers as a
// measurement; a function has three parts (0 and 1 its definition, 2 its
// label), each showing names and none changing with the value.
extern const ValueInterface kCalcTextPartInterface;

// Compute function of rows 75 and 80: empties the call memo and lays the
// definition out again unless it is current. Answers 1.
int32_t FuncBuildDefinitionText(SketchObject* object, std::span<const uint32_t> parents);

// Writes the function's label into buffer (size bytes, may be null to
// measure): mode 1 adds "(", mode 2 "(", the variable and ")". Answers the
// length written, without the terminator.
size_t FuncNameText(SketchObject* function, int32_t mode, char* buffer, size_t size);
// Whether a label must be parenthesised inside an expression: it holds an
// operator character or a space.
bool ExprLabelNeedsParens(const char* text, size_t length);
// 1 for the rectangular forms (and anything above 3), 0 for the polar ones:
// the grid type of the coordinate system a plot of the form needs.
int32_t FuncFormIsRectangular(int32_t form);
// The form of a new function on a coordinate system of the grid type: r =
// f(theta) on a polar grid (type 0), else y = f(x).
int32_t FuncDefaultForm(int32_t gridType);
