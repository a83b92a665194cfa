// The expression compiler: one operator-precedence pass over the infix string
// with a fixed operator stack, driven by the precedence table below.
//
// Parent indices are handed out with visit stamps: the build takes a fresh
// stamp S from the current sketch, and the first appearance of a candidate
// stamps it S + its index, so a later appearance reads its index back as stamp
// - S. The counter then moves past every stamp written.
#include <cstddef>

#include "core/base/memory.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"

// Turns an infix token string into reverse-Polish tokens and a constant table, or, without output
// pointers, only checks it. ExprCompile sets up a Compiler, and Run alternates between ReadOperand
// and ReadOperator, which share its position, stack and output, until the end of the string meets
// the marker at the bottom of the stack. Only then does Finish build the parent list, renumber the
// infix in place and shrink the arrays, so a string that fails to parse keeps its tokens. A build
// must raise the sketch's visit counter both before Run and after Finish, because the candidates'
// stamps carry the parent indices in between.
static constexpr uint32_t kExprStackLimit = 25;
static constexpr uint32_t kExprIndexLimit = kExprIndexMask + 1;

// kPush stacks the incoming operator; the other two act on the top, and differ when it is an
// opening: kEmitOrMatch lets a close pair with it, kEmitTop reports it unclosed. In 1+2*3 the * is
// pushed over the +, and the end emits * before +, giving 1 2 3 * +.
enum : uint8_t { kEmitTop = 0, kEmitOrMatch = 1, kPush = 2 };
// Classes below kClassEnd are the operators, numbered by their distance from kExprPlus, so the
// table's rows and columns must keep the order of the operator tokens.
enum : uint8_t { kClassEnd = 6, kClassOpen = 7, kClassClose = 8, kClassCount = 9 };

// Rows: incoming class; columns: class of the stack top. A close never stands
// on the stack; its empty column keeps every class a valid index.
static constexpr uint8_t kPrecedence[kClassCount][kClassCount] = {
    //+ -  *  /  ^ neg end open
    {1, 1, 0, 0, 0, 0, 2, 2},  // +
    {1, 1, 0, 0, 0, 0, 2, 2},  // -
    {2, 2, 1, 1, 0, 0, 2, 2},  // *
    {2, 2, 1, 1, 0, 0, 2, 2},  // /
    {2, 2, 2, 2, 2, 2, 2, 2},  // ^
    {2, 2, 2, 2, 0, 1, 2, 2},  // neg
    {0, 0, 0, 0, 0, 0, 1, 0},  // end
    {0, 0, 0, 0, 0, 0, 2, 1},  // open
    {0, 0, 0, 0, 0, 0, 2, 1},  // )
};

static uint8_t PrecedenceClass(ExprToken token)
{
    if (token == kExprClose)
        return kClassClose;
    if (token >= kExprPlus && token <= kExprEnd)
        return static_cast<uint8_t>(token - kExprPlus);
    // Function and call tokens land here too: each is its own opening parenthesis and waits on the
    // stack for its close.
    return kClassOpen;
}

static bool IsBinaryOperator(ExprToken token)
{
    return token >= kExprPlus && token <= kExprPower;
}

// Reuses the parsing table in reverse: sub stands where an incoming operator would, op where the
// stack top would.
bool ExprNeedsParens(ExprToken sub, ExprToken op, bool rightOperand)
{
    const bool subIsOperator = sub >= kExprPlus && sub <= kExprNegate;
    const bool opIsOperator = op >= kExprPlus && op <= kExprNegate;
    if (!subIsOperator || !opIsOperator)
        return false;
    // Equal operators depend on the side: a-(b-c) and a/(b/c) need the parentheses on the right,
    // (a^b)^c on the left, because ^ is pushed over ^ and so groups to the right.
    if (sub == op)
        return rightOperand ? sub == kExprMinus || sub == kExprDivide : sub == kExprPower;
    // Parentheses may go only if sub binds tighter than op: * under + reads 2 and needs none, +
    // under * reads 0 and keeps them.
    return kPrecedence[PrecedenceClass(sub)][PrecedenceClass(op)] != kPush;
}

// The output arrays; null in check-only mode, where only counts are kept.
struct Output {
    ExprToken* tokens;
    double* constants;
    uint32_t tokenCount;
    uint32_t constantCount;
    uint32_t reserved;  // 1 when entry 0 is a function's variable
};

struct Compiler {
    ExprRecord* infix;
    uint32_t at;
    // Entry 0 holds kExprEnd and is never popped, so the readers can look at the top without
    // testing for an empty stack.
    ExprToken stack[kExprStackLimit];
    uint32_t depth;
    // Set by ReadLiteral when a product sign is implied after a number, and cleared by
    // ReadOperator once that sign is pushed.
    bool implicitTimes;
    bool build;
    ListHandle candidates;
    uint16_t candidateCount;
    uint32_t stamp;      // S of a build
    uint32_t nextIndex;  // the next free parent index
    Output out;
};

static void Emit(Output* out, ExprToken token)
{
    if (out->tokens)
        out->tokens[out->tokenCount] = token;
    ++out->tokenCount;
}

// Equal values share one entry: 2+2*3 in a calculation stores 2 and 3, and both 2s refer to entry
// 0. The token class stays in the token, so literals of different classes can share an entry too.
static int32_t EmitConstant(Output* out, const ExprLiteral& literal)
{
    // The search starts behind a function's variable; a literal equal to that entry's content
    // would otherwise change with every argument.
    uint32_t entry = out->reserved;
    if (out->constants) {
        while (entry < out->constantCount && out->constants[entry] != literal.value)
            ++entry;
        if (entry >= kExprIndexLimit)
            return kExprTooComplex;
        if (entry == out->constantCount)
            out->constants[out->constantCount++] = literal.value;
    }
    Emit(out, static_cast<ExprToken>(literal.tokenClass + entry));
    return kExprOk;
}

// The entry that fills the array is still written but refused, so a compile that goes on has room
// for one more. With the end marker, 23 pending tokens fit.
static int32_t Push(Compiler* c, ExprToken token)
{
    c->stack[c->depth++] = token;
    return c->depth < kExprStackLimit ? kExprOk : kExprTooComplex;
}

// The candidate that a value or call token names, with its parent index in a
// build; a call must name a function object.
static int32_t ResolveParent(Compiler* c, ExprToken token, ExprToken* resolved)
{
    const uint16_t index = ExprTokenIndex(token);
    if (index >= c->candidateCount)
        return kExprOutOfPlace;
    SketchObject* object = ObjFromHandle(ListGet(c->candidates, index));
    if (!object || (ExprTokenClass(token) == kExprCall && !FuncIsFunction(object)))
        return kExprOutOfPlace;
    *resolved = token;
    if (!c->build)
        return kExprOk;
    // A stamp below S was not written by this build. With S = 101 and no self, the first candidate
    // met gets 101 (index 0) and the second 102 (index 1); with self at 101, they get 102 and 103.
    if (object->stamp < c->stamp) {
        if (c->nextIndex == kExprIndexLimit)
            return kExprTooComplex;
        object->stamp = c->stamp + c->nextIndex++;
    }
    *resolved = static_cast<ExprToken>(ExprTokenClass(token) + (object->stamp - c->stamp));
    return kExprOk;
}

static int32_t ReadLiteral(Compiler* c, const ExprLiteral& literal)
{
    const int32_t status = EmitConstant(&c->out, literal);
    c->at += literal.length;
    const ExprRecord* infix = c->infix;
    // The sign is implied only when the next token can follow as a factor; that token stays unread
    // until the sign has been pushed.
    c->implicitTimes = !literal.piOrE && c->at < infix->tokenCount &&
                       ExprTokenFollowsAsProduct(infix->tokens[c->at]);
    return status;
}

// One token where an operand is expected; *expectOperator tells what comes next.
static int32_t ReadOperand(Compiler* c, bool* expectOperator)
{
    const ExprRecord* infix = c->infix;
    // The string ended where an operand is due: a lone opening is unclosed, while 2+ is
    // incomplete.
    if (c->at == infix->tokenCount)
        return PrecedenceClass(c->stack[c->depth - 1]) == kClassOpen ? kExprUnclosed : kExprIncomplete;
    const ExprToken token = infix->tokens[c->at];
    const ExprToken tokenClass = ExprTokenClass(token);
    ExprToken resolved = token;
    int32_t status = kExprOk;
    // A minus here is a sign. It is pushed without asking the table, since nothing on the stack
    // can be complete before its operand: 2*-3 gives 2 3 neg *, and -2^2 gives 2 2 ^ neg because ^
    // is pushed over neg.
    if (token == kExprMinus) {
        ++c->at;
        return Push(c, kExprNegate);
    }
    const ExprLiteral literal = ExprParseLiteral({infix->tokens, infix->tokenCount}, c->at);
    if (literal.found) {
        *expectOperator = true;
        return ReadLiteral(c, literal);
    }
    if (tokenClass == kExprValue || (token == kExprVariable && infix->kind != kExprCalculation)) {
        if (tokenClass == kExprValue && (status = ResolveParent(c, token, &resolved)) != kExprOk)
            return status;
        // The variable becomes constant entry 0, the one reserved for it, so a call only has to
        // store its argument there.
        Emit(&c->out, tokenClass == kExprValue ? resolved : ExprToken{kExprConstant});
        ++c->at;
        *expectOperator = true;
        return kExprOk;
    }
    const bool builtin = tokenClass == kExprFunction && ExprTokenIndex(token) < kExprBuiltinCount;
    if (token == kExprNegate || token == kExprOpen || builtin || tokenClass == kExprCall) {
        if (tokenClass == kExprCall && (status = ResolveParent(c, token, &resolved)) != kExprOk)
            return status;
        ++c->at;
        return Push(c, resolved);
    }
    if (token == kExprPoint && c->at + 1 == infix->tokenCount)
        return kExprIncomplete;
    return kExprOutOfPlace;
}

// One token where an operator is expected; *done is set when the end marker
// met the bottom of the stack.
static int32_t ReadOperator(Compiler* c, bool* expectOperator, bool* done)
{
    const ExprRecord* infix = c->infix;
    // Past the last token the end marker comes in; it empties the stack down to its twin at the
    // bottom.
    ExprToken incoming = c->at < infix->tokenCount ? infix->tokens[c->at] : ExprToken{kExprEnd};
    // The implied sign must come before the operator test, which would refuse the operand standing
    // at this position. It ranks like a written one, so after 6/2 the division is emitted first.
    if (c->implicitTimes)
        incoming = kExprTimes;
    else if (c->at < infix->tokenCount && incoming != kExprClose && !IsBinaryOperator(incoming))
        return kExprOutOfPlace;
    const uint8_t inClass = PrecedenceClass(incoming);
    for (;;) {
        const ExprToken top = c->stack[c->depth - 1];
        const uint8_t topClass = PrecedenceClass(top);
        const uint8_t action = kPrecedence[inClass][topClass];
        if (action == kPush) {
            // A close is told to push only over the end marker, so no opening is left for it.
            if (incoming == kExprClose)
                return kExprUnopened;
            // An implied sign has no token of its own, so the position stays on the operand that
            // follows.
            if (!c->implicitTimes)
                ++c->at;
            c->implicitTimes = false;
            *expectOperator = false;
            return Push(c, incoming);
        }
        if (topClass == kClassOpen) {
            if (action == kEmitTop)
                return kExprUnclosed;
            // A plain parenthesis vanishes, but a function or call is emitted here, after its
            // argument. An operator is still expected next, as the closed group is a finished
            // operand.
            if (top != kExprOpen)
                Emit(&c->out, top);
            --c->depth;
            ++c->at;
            return kExprOk;
        }
        if (topClass == kClassEnd) {
            *done = true;
            return kExprOk;
        }
        Emit(&c->out, top);
        --c->depth;
    }
}

static int32_t Run(Compiler* c)
{
    bool expectOperator = false;
    bool done = false;
    while (!done) {
        const int32_t status = expectOperator ? ReadOperator(c, &expectOperator, &done)
                                              : ReadOperand(c, &expectOperator);
        if (status != kExprOk)
            return status;
    }
    return kExprOk;
}

static bool AllocateOutput(Output* out, uint32_t infixCount)
{
    // Each infix token emits at most one token of its own, and a literal may add one implied
    // product sign, so twice the count is enough. Each literal adds at most one constant.
    out->tokens = static_cast<ExprToken*>(MemAlloc(2 * size_t{infixCount} * sizeof(ExprToken), 0));
    out->constants = static_cast<double*>(MemAlloc((out->reserved + size_t{infixCount}) * sizeof(double), kMemZero));
    return out->tokens && out->constants;
}

static void FreeOutput(Output* out)
{
    MemFree(out->tokens);
    MemFree(out->constants);
    out->tokens = nullptr;
    out->constants = nullptr;
}

// A failed shrink is no error: the larger block stays in use. An empty constant table becomes
// null, while a function always keeps its variable's entry.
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

// One entry per parent index handed out: self at 0, then the candidates by
// their stamps.
static bool BuildParentList(const Compiler* c, SketchObject* self, ListHandle* parents)
{
    *parents = 0;
    if (c->nextIndex == 0)
        return true;
    if (!ListNew(c->nextIndex, c->nextIndex, parents))
        return false;
    uint32_t* entries = ListEntries(*parents);
    if (self)
        entries[0] = self->handle;
    for (uint16_t i = 0; i < c->candidateCount; ++i) {
        const uint32_t handle = ListGet(c->candidates, i);
        const SketchObject* object = ObjFromHandle(handle);
        // Candidates the expression never used carry older stamps and are passed over; one listed
        // twice writes the same entry twice.
        if (object && object->stamp >= c->stamp && object->stamp - c->stamp < c->nextIndex)
            entries[object->stamp - c->stamp] = handle;
    }
    return true;
}

// Every value and call token of the infix string to its parent index; each
// was resolved while it was read.
static void RenumberInfix(const Compiler* c)
{
    ExprRecord* infix = c->infix;
    for (uint32_t i = 0; i < infix->tokenCount; ++i) {
        const ExprToken tokenClass = ExprTokenClass(infix->tokens[i]);
        if (tokenClass != kExprValue && tokenClass != kExprCall)
            continue;
        const SketchObject* object = ObjFromHandle(ListGet(c->candidates, ExprTokenIndex(infix->tokens[i])));
        infix->tokens[i] = static_cast<ExprToken>(tokenClass + (object->stamp - c->stamp));
    }
}

// The parent list comes first because it is the only step that can fail; the infix is thus never
// renumbered for a compile that reports an error.
static int32_t Finish(Compiler* c, SketchObject* self, CompiledExpr* compiled, ListHandle* parents)
{
    if (!BuildParentList(c, self, parents))
        return kExprNoMemory;
    RenumberInfix(c);
    ShrinkOutput(&c->out);
    *compiled = {.tokens = c->out.tokens, .constants = c->out.constants, .tokenCount = c->out.tokenCount,
                 .constantCount = c->out.constantCount, .anglePower = 0, .distancePower = 0, .mixed = 0};
    // A function's dimension depends on its argument, so only a calculation gets one here. Its
    // value tokens already hold parent indices, hence the new list is passed.
    if (c->infix->kind == kExprCalculation) {
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(*parents, &count);
        ExprComputeDimension(compiled, {entries, count}, nullptr);
    }
    return kExprOk;
}

int32_t ExprCompile(ExprRecord* infix, ListHandle candidates, SketchObject* self, CompiledExpr* compiled,
                    ListHandle* parents, uint32_t* errorPosition)
{
    if (infix->tokenCount == 0)
        return kExprEmpty;
    Compiler c = {.infix = infix, .at = 0, .stack = {kExprEnd}, .depth = 1, .implicitTimes = false,
                  .build = compiled && parents, .candidates = 0, .candidateCount = 0, .stamp = 0,
                  .nextIndex = 0, .out = {}};
    c.out.reserved = infix->kind == kExprCalculation ? 0 : 1;
    c.out.constantCount = c.out.reserved;
    // Without a sketch or a list the count stays 0, and every value or call token is out of place.
    if (gCurrentSketch && candidates) {
        c.candidates = candidates;
        ListCount(candidates, &c.candidateCount);
    }
    if (c.build) {
        if (!AllocateOutput(&c.out, infix->tokenCount)) {
            FreeOutput(&c.out);
            return kExprNoMemory;
        }
        if (gCurrentSketch) {
            c.stamp = ++gCurrentSketch->visitCounter;
            if (self) {
                self->stamp = c.stamp;
                c.nextIndex = 1;
            }
        }
    }
    int32_t status = Run(&c);
    if (status == kExprOk && c.build)
        status = Finish(&c, self, compiled, parents);
    // Done after a failure too, since candidates may already be stamped. With S = 101 and three
    // indices the stamps reach 103 and the counter 104, so the next build starts at 105.
    if (gCurrentSketch && c.build)
        gCurrentSketch->visitCounter += c.nextIndex;
    if (status != kExprOk) {
        if (errorPosition)
            *errorPosition = c.at;
        FreeOutput(&c.out);
    }
    return status;
}

// Releases only the two arrays; the parent list from ExprCompile belongs to the caller and is
// freed separately.
void ExprFree(CompiledExpr* compiled)
{
    MemFree(compiled->tokens);
    MemFree(compiled->constants);
    *compiled = {};
}
