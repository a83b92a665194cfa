// Expressions: the 16-bit token vocabulary, the infix form a user types and the
// reverse-Polish form the compiler produces and the evaluator runs.
//
// A token's top four bits are its class, the low twelve bits an index. The
// infix form counts its value and call tokens in a candidate list while it is
// edited; a compiled build renumbers them to the parent indices it assigns, so a
// stored infix string always counts in its object's parent list. The compiled
// form counts its constant tokens in its own pool, where a function keeps its
// variable in entry 0.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/list.h"

using ExprToken = uint16_t;

enum : ExprToken {
    kExprPoint = 10,
    kExprOpen = 11,
    kExprClose = 12,
    kExprPi = 13,
    kExprE = 14,
    kExprVariable = 15,
    kExprAngleUnit = 256,     // + 0 radians, 1 degrees, 2 degrees written for directed degrees
    kExprDistanceUnit = 512,  // + 0 pixels, 1 centimetres, 2 inches
    kExprPlus = 0x1000,
    kExprMinus = 0x1001,
    kExprTimes = 0x1002,
    kExprDivide = 0x1003,
    kExprPower = 0x1004,
    kExprNegate = 0x1005,
    kExprEnd = 0x1006,  // the compiler's own; never in a token string
    kExprFunction = 0x2000,
    kExprDerivative = 0x200D,
    kExprConstant = 0x3000,
    kExprAngleConstant = 0x4000,     // pool entry in radians
    kExprDistanceConstant = 0x5000,  // pool entry in pixels
    kExprValue = 0x6000,
    kExprCall = 0x7000,
    kExprMenuItem = 0x8000,
    kExprClassMask = 0xF000,
    kExprIndexMask = 0x0FFF,
};

// Built-in functions: kExprFunction + one of these, in the order of their names.
inline constexpr uint16_t kExprSin = 0;
inline constexpr uint16_t kExprCos = 1;
inline constexpr uint16_t kExprTan = 2;
inline constexpr uint16_t kExprArcsin = 3;
inline constexpr uint16_t kExprArccos = 4;
inline constexpr uint16_t kExprArctan = 5;
inline constexpr uint16_t kExprAbs = 6;
inline constexpr uint16_t kExprSqrt = 7;
inline constexpr uint16_t kExprLn = 8;
inline constexpr uint16_t kExprLog = 9;
inline constexpr uint16_t kExprSgn = 10;
inline constexpr uint16_t kExprRound = 11;
inline constexpr uint16_t kExprTrunc = 12;
inline constexpr uint16_t kExprBuiltinCount = 13;

constexpr ExprToken ExprTokenClass(ExprToken token)
{
    return token & kExprClassMask;
}

constexpr uint16_t ExprTokenIndex(ExprToken token)
{
    return token & kExprIndexMask;
}

// Kinds: the four function forms, then the calculation.
enum : int32_t {
    kExprFormYofX = 0,
    kExprFormXofY = 1,
    kExprFormRofTheta = 2,
    kExprFormThetaOfR = 3,
    kExprCalculation = 4,
};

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

// Nested function calls followed by the evaluator and the dimension analysis;
// deeper chains are undefined and of mixed dimension.
inline constexpr int32_t kExprCallDepthLimit = 64;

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
    uint32_t mixed;  // the powers mean nothing when set
};

struct ExprDimension {
    int32_t anglePower;
    int32_t distancePower;
    uint32_t mixed;
};

struct SketchObject;

// ---- Compiler

// Builds when both compiled and parents are given, else only checks the syntax
// (nothing is allocated, renumbered or stamped). Value and call tokens index the
// candidate list; self, when given, takes parent index 0. A build renumbers the
// infix string to the parent indices and hands out a new parent list (0 when no
// parent is used). On failure errorPosition, when given, is the index of the
// infix token at which the error was found and nothing stays allocated.
int32_t ExprCompile(ExprRecord* infix, ListHandle candidates, SketchObject* self, CompiledExpr* compiled,
                    ListHandle* parents, uint32_t* errorPosition);

// Frees both arrays of a compiled expression and clears it.
void ExprFree(CompiledExpr* compiled);

// Whether a sub-expression whose operator is sub, written as an operand of op,
// needs parentheses. rightOperand tells on which side of a binary op it stands.
bool ExprNeedsParens(ExprToken sub, ExprToken op, bool rightOperand);

// ---- Literals and token strings

struct ExprLiteral {
    bool found;
    bool piOrE;
    uint32_t length;       // tokens read, sign and unit included
    double value;          // radians for angles, pixels for distances
    ExprToken tokenClass;  // kExprConstant, kExprAngleConstant or kExprDistanceConstant
};

// The number literal that starts at position at: a leading minus or unary
// minus is its sign, an angle or distance unit after it is part of it.
ExprLiteral ExprParseLiteral(std::span<const ExprToken> tokens, uint32_t at);

// Whether an operand that starts with this token follows a number literal as a
// product: pi, e, an opening parenthesis, the variable, a built-in function, a
// value or a function call.
bool ExprTokenFollowsAsProduct(ExprToken token);

// Writes the implicit times signs out: every number literal (not pi or e)
// followed as a product gets a times token after it. False, with the record
// unchanged, when the token array cannot grow.
bool ExprInsertTimes(ExprRecord* record);

// The number of tokens of the reverse-Polish sub-expression that ends at last;
// the whole prefix when the string ends before it is complete.
uint32_t ExprOperandLength(std::span<const ExprToken> tokens, uint32_t last);

// The plain text of one token into a 256-byte buffer; the empty string for a
// token that has none.
void ExprTokenText(ExprToken token, int32_t kind, char* buffer, bool withParenthesis);

// ---- Evaluator

// The value of the compiled expression over the entries of its parent list.
// False when it is undefined; value is then unchanged. Never allocates. Calls
// of function parents write their variable and call memo.
bool ExprEvaluate(const CompiledExpr* compiled, std::span<const uint32_t> parents, double* value);

// A typed number or short expression (digits, either decimal point, pi, e,
// + - * / ^ and parentheses); false for anything invalid, undefined or infinite,
// leaving value unset.
bool TextParseNumber(const char* text, double* value);

// The real odd root of a negative base: false when the exponent is no fraction
// with an odd denominator up to 11.
bool ExprOddRootPower(double base, double exponent, double* value);

// ---- Dimensions

// Fills the dimension of the compiled expression; variable is the dimension of
// a function's variable (pool entry 0), null for a calculation. Function calls
// analyse the called function with the argument's dimension, which rewrites
// that function's own dimension.
void ExprComputeDimension(CompiledExpr* compiled, std::span<const uint32_t> parents,
                          const ExprDimension* variable);

// The dimension of a class-11 object's compiled expression; zero for any other object.
ExprDimension ExprGetDimension(const SketchObject* object);
