// Placeholder compiler: the operator-precedence pass over numbers, pi, e,
// parentheses and the arithmetic operators. Values, functions, the variable and
// units are not known yet and are out of place.
#include "core/values/expr.h"

#include <cstddef>

#include "core/base/memory.h"

static constexpr double kExprPiValue = 3.1415926535898;
static constexpr double kExprEValue = 2.7182818284591;
static constexpr size_t kExprStackLimit = 25;

enum : uint8_t { kEmitTop = 0, kEmitOrMatch = 1, kPush = 2 };
enum : uint8_t { kClassEnd = 6, kClassOpen = 7, kClassClose = 8 };

// Rows: incoming class; columns: class of the stack top.
static constexpr uint8_t kPrecedence[9][8] = {
    {1, 1, 0, 0, 0, 0, 2, 2},
    {1, 1, 0, 0, 0, 0, 2, 2},
    {2, 2, 1, 1, 0, 0, 2, 2},
    {2, 2, 1, 1, 0, 0, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2},
    {2, 2, 2, 2, 0, 1, 2, 2},
    {0, 0, 0, 0, 0, 0, 1, 0},
    {0, 0, 0, 0, 0, 0, 2, 1},
    {0, 0, 0, 0, 0, 0, 2, 1},
};

static bool IsDigit(ExprToken token)
{
    return token <= 9;
}

static uint8_t TokenClass(ExprToken token)
{
    if (token == kExprClose)
        return kClassClose;
    if (token >= kExprPlus && token <= kExprEnd)
        return static_cast<uint8_t>(token - kExprPlus);
    return kClassOpen;
}

struct Literal {
    bool found;
    bool piOrE;
    uint32_t length;
    double value;
};

// One number literal from position at; a leading unary-minus token is its sign.
static Literal ParseLiteral(const ExprToken* tokens, uint32_t count, uint32_t at)
{
    Literal literal = {};
    uint32_t i = at;
    bool negative = i < count && tokens[i] == kExprNegate;
    if (negative)
        ++i;
    bool digits = false;
    bool point = false;
    double fraction = 1.0;
    for (; i < count; ++i) {
        if (tokens[i] == kExprPoint && !point) {
            point = true;
        } else if (IsDigit(tokens[i])) {
            digits = true;
            if (point) {
                fraction *= 0.1;
                literal.value += tokens[i] * fraction;
            } else {
                literal.value = literal.value * 10 + tokens[i];
            }
        } else {
            break;
        }
    }
    if (!digits && !point && i < count && (tokens[i] == kExprPi || tokens[i] == kExprE)) {
        literal.value = tokens[i] == kExprPi ? kExprPiValue : kExprEValue;
        literal.piOrE = true;
        digits = true;
        ++i;
    }
    literal.found = digits;
    literal.length = i - at;
    if (negative && literal.value != 0)
        literal.value = -literal.value;
    return literal;
}

// The output arrays; null in check-only mode, where only the syntax is checked.
struct Output {
    ExprToken* tokens;
    double* constants;
    uint32_t tokenCount;
    uint32_t constantCount;
    uint32_t reserved;
};

static void Emit(Output* out, ExprToken token)
{
    if (out->tokens)
        out->tokens[out->tokenCount] = token;
    ++out->tokenCount;
}

static void EmitConstant(Output* out, double value)
{
    uint32_t entry = out->reserved;
    if (out->constants) {
        while (entry < out->constantCount && out->constants[entry] != value)
            ++entry;
        if (entry == out->constantCount)
            out->constants[out->constantCount++] = value;
    }
    Emit(out, static_cast<ExprToken>(kExprConstant + entry));
}

struct Parser {
    const ExprToken* tokens;
    uint32_t count;
    uint32_t at;
    ExprToken stack[kExprStackLimit];
    size_t depth;
    bool implicitTimes;
    Output* out;
};

static bool Push(Parser* p, ExprToken token)
{
    p->stack[p->depth++] = token;
    return p->depth < kExprStackLimit;
}

// Handles one operand-position token; *expectOperator tells what comes next.
static int32_t ReadOperand(Parser* p, bool* expectOperator)
{
    if (p->at == p->count)
        return TokenClass(p->stack[p->depth - 1]) == kClassOpen ? kExprUnclosed : kExprIncomplete;
    ExprToken token = p->tokens[p->at];
    if (token == kExprMinus) {
        ++p->at;
        return Push(p, kExprNegate) ? kExprOk : kExprTooComplex;
    }
    Literal literal = ParseLiteral(p->tokens, p->count, p->at);
    if (literal.found) {
        EmitConstant(p->out, literal.value);
        p->at += literal.length;
        ExprToken next = p->at < p->count ? p->tokens[p->at] : ExprToken{kExprEnd};
        p->implicitTimes = !literal.piOrE && (next == kExprPi || next == kExprE || next == kExprOpen);
        *expectOperator = true;
        return kExprOk;
    }
    if (token == kExprNegate || token == kExprOpen) {
        ++p->at;
        return Push(p, token == kExprNegate ? kExprNegate : kExprOpen) ? kExprOk : kExprTooComplex;
    }
    if (token == kExprPoint && p->at + 1 == p->count)
        return kExprIncomplete;
    return kExprOutOfPlace;
}

// Handles one operator-position token; *done is set when the end marker met the bottom.
static int32_t ReadOperator(Parser* p, bool* expectOperator, bool* done)
{
    ExprToken incoming = p->at < p->count ? p->tokens[p->at] : ExprToken{kExprEnd};
    if (p->implicitTimes) {
        incoming = kExprTimes;
    } else if (incoming != kExprClose && (incoming < kExprPlus || incoming > kExprEnd ||
                                          incoming == kExprNegate)) {
        return kExprOutOfPlace;
    }
    uint8_t inClass = TokenClass(incoming);
    for (;;) {
        ExprToken top = p->stack[p->depth - 1];
        uint8_t topClass = TokenClass(top);
        uint8_t action = kPrecedence[inClass][topClass];
        if (action == kPush) {
            if (incoming == kExprClose)
                return kExprUnopened;
            if (!p->implicitTimes)
                ++p->at;
            p->implicitTimes = false;
            *expectOperator = false;
            return Push(p, incoming) ? kExprOk : kExprTooComplex;
        }
        if (topClass == kClassOpen) {
            if (action == kEmitTop)
                return kExprUnclosed;
            --p->depth;
            ++p->at;
            return kExprOk;
        }
        if (action == kEmitOrMatch && topClass == kClassEnd) {
            *done = true;
            return kExprOk;
        }
        Emit(p->out, top);
        --p->depth;
    }
}

static int32_t Run(Parser* p)
{
    bool expectOperator = false;
    bool done = false;
    while (!done) {
        int32_t status = expectOperator ? ReadOperator(p, &expectOperator, &done)
                                        : ReadOperand(p, &expectOperator);
        if (status != kExprOk)
            return status;
    }
    return kExprOk;
}

static void ShrinkOutput(Output* out)
{
    void* tokens = out->tokens;
    if (MemRealloc(&tokens, out->tokenCount * sizeof(ExprToken), false))
        out->tokens = static_cast<ExprToken*>(tokens);
    if (out->constantCount == 0) {
        MemFree(out->constants);
        out->constants = nullptr;
        return;
    }
    void* constants = out->constants;
    if (MemRealloc(&constants, out->constantCount * sizeof(double), false))
        out->constants = static_cast<double*>(constants);
}

int32_t ExprCompile(const ExprRecord* infix, uint32_t, SketchObject*, CompiledExpr* compiled,
                    uint32_t* parents, uint32_t* errorPosition)
{
    bool build = compiled && parents;
    Output out = {};
    out.reserved = infix->kind == kExprCalculation ? 0 : 1;
    out.constantCount = out.reserved;
    if (build && infix->tokenCount > 0) {
        out.tokens = static_cast<ExprToken*>(MemAlloc((2 * infix->tokenCount + 1) * sizeof(ExprToken), 0));
        out.constants = static_cast<double*>(MemAlloc((infix->tokenCount + 1) * sizeof(double), kMemZero));
        if (!out.tokens || !out.constants) {
            MemFree(out.tokens);
            MemFree(out.constants);
            return kExprNoMemory;
        }
    }
    if (infix->tokenCount == 0)
        return kExprEmpty;
    Parser p = {.tokens = infix->tokens, .count = infix->tokenCount, .at = 0, .stack = {kExprEnd},
                .depth = 1, .implicitTimes = false, .out = &out};
    int32_t status = Run(&p);
    if (status != kExprOk) {
        if (errorPosition)
            *errorPosition = p.at;
        MemFree(out.tokens);
        MemFree(out.constants);
        return status;
    }
    if (!build)
        return kExprOk;
    ShrinkOutput(&out);
    *compiled = {.tokens = out.tokens, .constants = out.constants, .tokenCount = out.tokenCount,
                 .constantCount = out.constantCount, .anglePower = 0, .distancePower = 0,
                 .mixed = 0};
    *parents = 0;
    return kExprOk;
}

void ExprFree(CompiledExpr* compiled)
{
    MemFree(compiled->tokens);
    MemFree(compiled->constants);
    *compiled = {};
}
