// Writing a compiled (reverse-Polish) expression back as infix tokens, the
// form a user types, so that a produced definition is shown, stored and
// compiled like any other. The right operand of plus and times is written
// first (the rewriting engine's canonical order is chosen for that); minus,
// divide and power keep their operands in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/chunk_array.h"
#include "core/base/status.h"
#include "core/values/expr.h"

// Copies the token array and constant pool of source into dest, freeing
// dest's old arrays; 100 with dest unchanged when memory runs out.
StatusCode ExprCopyCompiled(CompiledExpr* dest, const CompiledExpr* source);

// Replaces the record's tokens by the infix form of compiled; 100 with the
// record unchanged when memory runs out.
StatusCode ExprToInfix(ExprRecord* record, const CompiledExpr* compiled);

// Appends the infix tokens of the sub-expression ending at last, written as
// an operand of above (0 for none) on its right side or not.
StatusCode ExprWriteInfix(const CompiledExpr* compiled, ChunkArray* out, uint32_t last, ExprToken above,
                          bool rightOperand);

// Appends a number as infix tokens: "%.7g", an exponent written as
// (m*10^e) with the zeros after its start dropped.
StatusCode ExprWriteNumber(double value, ChunkArray* out);

struct SketchObject;

// The definition of a class-11 object as plain text: for a function or
// derivative its head (f(x)=), then the infix tokens, with a call written as
// the function's name and "(" and a value as its parent's label, in
// parentheses when the label holds an operator or a space. An approximate
// derivative is written as g(x)= d/dx f(x). With expressionOnly the head is
// left out. Writes at most size bytes into buffer (null: only measures);
// answers the whole text's length with its terminator.
size_t ExprWriteText(SketchObject* object, size_t size, char* buffer, bool expressionOnly);
