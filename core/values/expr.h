// Expressions: the 16-bit token vocabulary, the infix form a user types and the
// reverse-Polish form the compiler produces and the evaluator runs.
//
// Placeholder: ExprCompile and ExprEvaluate handle only numbers, pi, e,
// parentheses and the arithmetic operators until the compiler and evaluator are
// built; every other token is out of place (compile status 4) or undefined.
#pragma once

#include <cstdint>

using ExprToken = uint16_t;

enum : ExprToken {
    kExprPoint = 10,
    kExprOpen = 11,
    kExprClose = 12,
    kExprPi = 13,
    kExprE = 14,
    kExprPlus = 0x1000,
    kExprMinus = 0x1001,
    kExprTimes = 0x1002,
    kExprDivide = 0x1003,
    kExprPower = 0x1004,
    kExprNegate = 0x1005,
    kExprEnd = 0x1006,
    kExprConstant = 0x3000,
};

inline constexpr int32_t kExprCalculation = 4;  // kinds 0 to 3 are the function forms

// Compiler statuses.
enum : int32_t {
    kExprOk = 0,
    kExprUnclosed = 1,
    kExprUnopened = 2,
    kExprIncomplete = 3,
    kExprOutOfPlace = 4,
    kExprNoMemory = 5,
    kExprEmpty = 6,
    kExprTooComplex = 7,
};

struct ExprRecord {
    int32_t kind;
    uint32_t tokenCount;
    ExprToken* tokens;
};

struct CompiledExpr {
    ExprToken* tokens;
    double* constants;
    uint32_t tokenCount;
    uint32_t constantCount;
    int32_t anglePower;
    int32_t distancePower;
    uint32_t mixed;
};

struct SketchObject;

// Builds when both compiled and parents are given, else only checks the syntax.
// candidates and parents are list handles. On failure errorPosition is the index
// of the infix token at which the error was found and nothing stays allocated.
int32_t ExprCompile(const ExprRecord* infix, uint32_t candidates, SketchObject* self,
                    CompiledExpr* compiled, uint32_t* parents, uint32_t* errorPosition);

// Frees both arrays of a compiled expression and clears it.
void ExprFree(CompiledExpr* compiled);

// False when the value is undefined.
bool ExprEvaluate(const CompiledExpr* compiled, const uint32_t* parentEntries, double* value);
