// Expressions as typeset formulas: a layout tree built from a compiled
// expression by reading its reverse-Polish tokens backwards from the last one.
// At nesting level 0 division makes fractions and powers superscripts; inside
// superscripts and radicals (levels 1 and 2) only powers stay raised, and from
// level 3 on everything is inline. Operands are put in parentheses by the
// expressions' own rule (the right operands of minus and divide keep theirs).
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/text/layout.h"
#include "core/values/expr.h"

// The whole expression, headed by name and "(x) = " (by form) when a name is
// given, normalized and appended to parent; null when anything failed.
LayoutNode* LayBuildExprValue(int32_t form, ListHandle parents, const CompiledExpr* compiled, const char* name,
                              LayoutNode* parent);
// The sub-expression ending at token last, appended to parent; enclosing is
// the operator it is an operand of (0 none), rightOperand its side.
LayoutNode* LayBuildExprTree(uint32_t last, LayoutNode* parent, int32_t form, ListHandle parents,
                             const CompiledExpr* compiled, ExprToken enclosing, bool rightOperand);
// A text run of the token's display text, appended to parent.
LayoutNode* LayExprOperatorText(ExprToken token, int32_t form, LayoutNode* parent);
// Puts parentheses around the node in the slot: a parentheses node at level 0,
// a row of "(", the node and ")" above; the slot takes the new node. 0 when
// memory runs out (nothing changed).
int32_t LayParenthesize(LayoutNode** slot);
