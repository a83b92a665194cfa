// The expression rewriting engine: rewrites a compiled (reverse-Polish)
// expression in place by the pattern rules of the rule table until no rule
// applies. It inlines function calls, differentiates under the derivative
// operator, folds constants, keeps fractions exact with common factors
// cancelled, distributes products over sums, merges powers, expands binomials
// and puts factors and terms into the order the infix writer shows best
// (coefficients first, terms by descending degree).
//
// Every run ends: at most 301 applications at one head, 20001 passes, a step
// budget over the whole run and a bound on the token string's length; a bound
// that is hit gives 132.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/list.h"
#include "core/base/status.h"
#include "core/values/expr.h"

struct LongOperation;

inline constexpr uint32_t kRewriteApplyLimit = 301;     // applications at one head
inline constexpr uint32_t kRewritePassLimit = 20001;    // passes of one run
inline constexpr uint32_t kRewriteStepLimit = 200000;   // applications of one run
inline constexpr uint32_t kRewriteVisitLimit = 2000000; // heads visited in one run
inline constexpr uint32_t kRewriteTokenLimit = 4096;    // tokens of the string
inline constexpr uint32_t kRewritePoolLimit = 4095;     // constant pool entries

inline constexpr StatusCode kStatusTooComplex = 132;  // too complex to differentiate exactly
inline constexpr StatusCode kStatusInterrupted = 134;

// Outcomes of a run.
enum : int32_t {
    kRewriteUnchanged = 0,
    kRewriteChanged = 1,
    kRewriteTooManySteps = 2,
    kRewritePoolFull = 5,
    kRewriteStopped = 6,
    kRewriteNoMemory = 7,
};

// Rewrites expr; variableMode makes pool entry 0 the variable. Calls index
// *parents, which inlining extends. 0 on success (unused pool entries are
// dropped); 100, 132 or 134 on failure, with expr's arrays and the parent list
// freed and expr zeroed. A string that is not one well-formed expression gives 132.
StatusCode RewriteExpression(CompiledExpr* expr, ListHandle* parents, bool variableMode,
                             LongOperation* operation);

// Whether the sub-expressions ending at endA and endB differ; a length of 0 is
// computed. aSmaller: a is shorter, or at the last differing token (compared
// from the end) a's token is the smaller.
bool ExprCompareSub(std::span<const ExprToken> tokens, uint32_t endA, uint32_t lengthA, uint32_t endB,
                    uint32_t lengthB, bool* aSmaller);
