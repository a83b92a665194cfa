// Derivatives: function objects whose first parent is the function they
// differentiate and whose definition is produced, never typed. A derivative
// is first defined by a central difference of its function (kind 59,
// approximate) and then, when the rewriting engine can differentiate the
// function, by its exact derivative (kind 58). Both are written as infix
// tokens and compiled like any other function.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/status.h"
#include "core/values/expr.h"
#include "core/model/kind_table.h"

struct LongOperation;
struct SketchObject;

inline constexpr double kDerivStep = 0.005;  // on each side of the argument
inline constexpr uint16_t kDerivCaption = 0;  // string list 19: "Differentiating..."

// The two definitions as compiled strings over pool entry 0, the variable,
// and parent 0, the function.
extern const CompiledExpr kDerivExactTemplate;
extern const CompiledExpr kDerivApproximateTemplate;

// A one-entry parent list {function} and the infix definition of the
// function's exact (with exact set) or approximate derivative, of the
// function's kind. 100, 132 or 134 on failure, with nothing allocated.
StatusCode DerivBuildExpression(ExprRecord* record, ListHandle* parents, SketchObject* function, bool exact,
                                LongOperation* operation);

// Redefines one derivative from its first parent. A build failure is returned
// and the derivative keeps its definition; a definition that does not
// compile leaves it unchanged too, without a status.
StatusCode DerivRedefine(SketchObject* derivative, bool exact, LongOperation* operation);

// The state of one Derivative command: the selected functions and the new
// derivatives (duplicates of existing ones are left out).
struct DerivCommandState {
    ListHandle functions;
    ListHandle created;
};

inline constexpr int32_t kDerivativeRow = 80;
inline constexpr int32_t kDerivUndoName = 50;  // the command's name in the undo menu item

// The generator step of the command's batch: construction 80 over the
// index-th function with its approximate definition. A new derivative is
// appended to the state's created list.
SketchObject* DerivCreateStep(int32_t index, void* state, uint16_t* status);

// One derivative per selected function in one undo step, then each new one
// redefined exactly.
void DerivativeCommand();

// Redefines every derivative of the list, taking each from its front, and
// stops at the first failure (the rest stay in the list). With exact set it
// runs under long-operation feedback and a failure is reported once: 132 for
// memory, else the status itself.
StatusCode DerivCreateAll(ListHandle list, bool exact);
