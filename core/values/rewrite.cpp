// The rewriting engine: whole passes over the reverse-Polish string, each a
// node walk from the root that applies rules at every head before its
// operands are rewritten (mode 5), after them (mode 9) or at a leaf (mode 1),
// until a pass changes nothing.
//
// A replacement is built in a scratch string first (captures are copied from
// the untouched string, numbers entered into the pool) and then spliced over
// the region the pattern matched, from the token above the last matched
// element up to the head.
#include "core/values/rewrite.h"

#include <cmath>
#include <cstring>

#include "core/base/long_operation.h"
#include "core/base/memory.h"
#include "core/base/units.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/expr_record.h"
#include "core/values/rewrite_rules.h"

// Pi and e are recognised by exact equality with these, so a pool entry counts as one of them only
// when it holds just this double.
static constexpr double kPiValue = 3.1415926535898;
static constexpr double kEValue = 2.7182818284591;
static constexpr double kDegreesPerHalfTurn = 180;
// Above this size a number is not treated as an integer; the bound also keeps the conversion to
// int32_t in DivideByGcd in range.
static constexpr double kIntegerLimit = 9999999;
static constexpr uint32_t kChainLimit = 64;

// An operand of the string, given by the position of its last token, its head, and its token
// count, so it covers end - length + 1 to end. It holds positions, not tokens, and is stale once
// Splice has changed the string.
struct Sub {
    int32_t end;
    uint32_t length;
};

// One member of a product seen as a base with an exponent. An operand without a power is its own
// base with exponent 1. The exponent field is meaningful only while constantExponent is set;
// otherwise it is 0 and exponentSub tells where the written exponent lies.
struct Factor {
    Sub whole;
    int32_t baseClass;
    Sub base;
    bool constantExponent;
    double exponent;
    Sub exponentSub;  // length 0 when there is no written exponent
};

// A member of a sum with its degree in the variable, which TermsOutOfOrder compares first. When
// the term is no quotient, numerator is the whole term and denominator stays empty.
struct Term {
    double degree;
    bool quotient;
    Sub numerator;
    Sub denominator;
    Sub whole;
};

// What one attempt at a rule has learned. MatchRule clears it for each rule, the pattern's
// elements fill it from the head downwards, and BuildResult reads it, so an element that uses a
// number or capture must stand after the one that sets it.
struct Match {
    double number[3];  // a, b, c
    Sub capture[3];    // A, B, C
    bool hasOpt;
    ExprToken opt;
    ExprToken call;
    Factor factor[2];  // of A and B
    Term term[2];
    Factor commonNumerator;  // the factor of the numerator's term
    Factor commonDenominator;
    Sub commonTerm;
};

// State of one RewriteExpression call. The string and pool belong to expr and grow there; scratch
// holds the replacement being built. The outcome is reset for each pass, while steps and visits
// run on across passes and bound the whole job.
struct Rewriter {
    CompiledExpr* expr;
    uint32_t tokenCapacity;
    uint32_t constantCapacity;
    ExprToken* scratch;
    uint32_t scratchCount;
    uint32_t scratchCapacity;
    ListHandle* parents;
    // Set when pool entry 0 stands for the variable; its token is then not a constant, and its
    // entry is neither shared with an equal number nor dropped.
    bool variableMode;
    bool degrees;  // the sketch's angle unit is not radians
    LongOperation* operation;
    int32_t outcome;
    uint32_t steps;
    uint32_t visits;
};

static std::span<const ExprToken> Tokens(const Rewriter* r)
{
    return {r->expr->tokens, r->expr->tokenCount};
}

static uint32_t OperandLength(const Rewriter* r, int32_t end)
{
    return end < 0 ? 0 : ExprOperandLength(Tokens(r), static_cast<uint32_t>(end));
}

static Sub OperandAt(const Rewriter* r, int32_t end)
{
    return {end, OperandLength(r, end)};
}

static bool IsVariable(const Rewriter* r, ExprToken token)
{
    return r->variableMode && token == kExprConstant;
}

static bool IsConstant(const Rewriter* r, int32_t at)
{
    if (at < 0)
        return false;
    const ExprToken token = r->expr->tokens[at];
    return ExprTokenClass(token) == kExprConstant && !IsVariable(r, token);
}

static double ConstantAt(const Rewriter* r, int32_t at)
{
    return r->expr->constants[ExprTokenIndex(r->expr->tokens[at])];
}

static bool IsInteger(double v)
{
    return std::fabs(v) <= kIntegerLimit && std::floor(v) == v;
}

static bool IsPiOrE(double v)
{
    return v == kPiValue || v == kEValue;
}

// Answers whether two operands differ and sets which sorts first: the shorter one or, at equal
// length, the one with the lower token at the first difference, read from the head down. A length
// of 0 is worked out here. Constants are compared by pool index, not by value, so their order is
// that of their entries in the pool.
bool ExprCompareSub(std::span<const ExprToken> tokens, uint32_t endA, uint32_t lengthA, uint32_t endB,
                    uint32_t lengthB, bool* aSmaller)
{
    if (lengthA == 0)
        lengthA = ExprOperandLength(tokens, endA);
    if (lengthB == 0)
        lengthB = ExprOperandLength(tokens, endB);
    if (lengthA != lengthB) {
        *aSmaller = lengthA < lengthB;
        return true;
    }
    for (uint32_t i = 0; i < lengthA; ++i) {
        const ExprToken a = tokens[endA - i];
        const ExprToken b = tokens[endB - i];
        if (a != b) {
            *aSmaller = a < b;
            return true;
        }
    }
    *aSmaller = false;
    return false;
}

static bool SameSub(const Rewriter* r, Sub a, Sub b)
{
    bool smaller = false;
    return a.length == b.length && !ExprCompareSub(Tokens(r), a.end, a.length, b.end, b.length, &smaller);
}

// -1 when a is the smaller, 1 when b is, 0 when they are equal.
static int32_t CompareSub(const Rewriter* r, Sub a, Sub b)
{
    bool smaller = false;
    if (!ExprCompareSub(Tokens(r), a.end, a.length, b.end, b.length, &smaller))
        return 0;
    return smaller ? -1 : 1;
}

// ---- Factors and terms

static int32_t BaseClass(const Rewriter* r, Sub base)
{
    // The classes rank bases for FactorsOutOfOrder: 0 is a compound operand, 1 a function or call,
    // 2 the variable, 3 a referenced value, and 4 upwards the constants, a range IsConstantFactor
    // relies on. Looking at the head is enough, as an operand's last token tells what it is.
    const ExprToken token = r->expr->tokens[base.end];
    switch (ExprTokenClass(token)) {
    case kExprFunction:
    case kExprCall: return 1;
    case kExprValue: return 3;
    case kExprAngleConstant: return 4;
    case kExprDistanceConstant: return 5;
    case kExprConstant: {
        if (IsVariable(r, token))
            return 2;
        const double v = ConstantAt(r, base.end);
        return v == kEValue ? 6 : v == kPiValue ? 7 : 8;
    }
    default: return 0;
    }
}

static Factor Classify(const Rewriter* r, Sub operand)
{
    Factor f = {.whole = operand, .baseClass = 0, .base = operand, .constantExponent = true, .exponent = 1,
                .exponentSub = {operand.end, 0}};
    // Operands lie below their operator, the right one first: in x 3 ^ the exponent ends just
    // under the power and the base just under the exponent. In x^x the exponent is the variable
    // and so does not count as constant.
    if (r->expr->tokens[operand.end] == kExprPower) {
        f.exponentSub = OperandAt(r, operand.end - 1);
        f.base = OperandAt(r, operand.end - 1 - static_cast<int32_t>(f.exponentSub.length));
        f.constantExponent = f.exponentSub.length == 1 && IsConstant(r, f.exponentSub.end);
        f.exponent = f.constantExponent ? ConstantAt(r, f.exponentSub.end) : 0;
    }
    f.baseClass = BaseClass(r, f.base);
    return f;
}

// The members of a chain of op, left to right; kChainLimit + 1 when there
// are more than kChainLimit (members then holds the first ones).
static uint32_t ChainMembers(const Rewriter* r, Sub operand, ExprToken op, Sub* members, uint32_t count)
{
    // Once a chain has overflowed, the count passes straight through. Both tests come before the
    // store, so members is not written past its kChainLimit entries.
    if (count > kChainLimit)
        return count;
    if (count == kChainLimit)
        return kChainLimit + 1;
    if (r->expr->tokens[operand.end] != op) {
        members[count] = operand;
        return count + 1;
    }
    const Sub right = OperandAt(r, operand.end - 1);
    const Sub left = OperandAt(r, operand.end - 1 - static_cast<int32_t>(right.length));
    // Left before right gives reading order. Both sides are taken apart, so a*(b*c) and (a*b)*c
    // give the same three members.
    count = ChainMembers(r, left, op, members, count);
    return ChainMembers(r, right, op, members, count);
}

// Walks the factors from the right: the first whose base is the variable.
static double ProductDegree(const Rewriter* r, Sub operand)
{
    Sub members[kChainLimit];
    const uint32_t count = ChainMembers(r, operand, kExprTimes, members, 0);
    for (uint32_t i = count > kChainLimit ? kChainLimit : count; i-- > 0;) {
        const Factor f = Classify(r, members[i]);
        // The degree of x^3 is 3 and that of x is 1. An exponent that is not a number counts as
        // just above 0, which puts the term between a constant and x. Further factors of the
        // variable are not added up.
        if (f.baseClass == 2)
            return f.constantExponent ? f.exponent : 1e-6;
    }
    return 0;
}

static Term ClassifyTerm(const Rewriter* r, Sub operand)
{
    Term t = {.degree = 0, .quotient = false, .numerator = operand, .denominator = {}, .whole = operand};
    if (r->expr->tokens[operand.end] == kExprDivide) {
        t.quotient = true;
        t.denominator = OperandAt(r, operand.end - 1);
        t.numerator = OperandAt(r, operand.end - 1 - static_cast<int32_t>(t.denominator.length));
        // For x^3/x this is 3 - 1 = 2. Both halves are read as products, so a half that is a sum
        // counts as degree 0.
        t.degree = ProductDegree(r, t.numerator) - ProductDegree(r, t.denominator);
    } else {
        t.degree = ProductDegree(r, operand);
    }
    return t;
}

// A is the left factor, B the right one.
static bool FactorsOutOfOrder(const Rewriter* r, const Factor& a, const Factor& b)
{
    if (a.baseClass != b.baseClass)
        return b.baseClass < a.baseClass;
    int32_t order = 0;
    if (a.baseClass == 1) {
        const ExprToken ta = r->expr->tokens[a.base.end];
        const ExprToken tb = r->expr->tokens[b.base.end];
        order = ta != tb ? (ta < tb ? -1 : 1)
                         : CompareSub(r, {a.base.end - 1, a.base.length - 1}, {b.base.end - 1, b.base.length - 1});
    } else if (a.baseClass == 3 || a.baseClass == 0) {
        order = CompareSub(r, a.base, b.base);
    }
    // Classes 2 and 4 to 8 arrive here with order 0, so they are told apart by exponent alone, and
    // two plain numbers tie.
    if (order != 0)
        return order < 0;
    if (a.constantExponent != b.constantExponent)
        return a.constantExponent;
    if (a.constantExponent)
        return a.exponent > b.exponent;
    return CompareSub(r, a.exponentSub, b.exponentSub) < 0;
}

static bool IsConstantSub(const Rewriter* r, Sub s)
{
    return s.length == 1 && IsConstant(r, s.end);
}

// A is the left term, B the right one.
static bool TermsOutOfOrder(const Rewriter* r, const Term& a, const Term& b)
{
    if (a.degree != b.degree)
        return a.degree > b.degree;
    if (a.quotient != b.quotient)
        return b.quotient;
    if (!a.quotient)
        return CompareSub(r, a.whole, b.whole) < 0;
    // Numeric denominators go by value, because their tokens say only which pool entry they are.
    // Equal values fall through to the numerators.
    if (IsConstantSub(r, a.denominator) && IsConstantSub(r, b.denominator)) {
        const double da = ConstantAt(r, a.denominator.end);
        const double db = ConstantAt(r, b.denominator.end);
        if (da != db)
            return da < db;
    } else if (const int32_t order = CompareSub(r, a.denominator, b.denominator); order != 0) {
        return order < 0;
    }
    return CompareSub(r, a.numerator, b.numerator) < 0;
}

static bool IsConstantFactor(const Factor& f)
{
    return f.baseClass >= 4;
}

// A factor with the same base in the denominator and in a term of the numerator.
static bool FindCommonFactor(const Rewriter* r, Match* m)
{
    Sub denominators[kChainLimit];
    Sub terms[kChainLimit];
    Sub factors[kChainLimit];
    // Capture A is the denominator and B the numerator, as PutCombine expects too. The denominator
    // is read as a product, the numerator as a sum whose terms are read as products.
    const uint32_t dCount = ChainMembers(r, m->capture[0], kExprTimes, denominators, 0);
    const uint32_t tCount = ChainMembers(r, m->capture[1], kExprPlus, terms, 0);
    if (dCount > kChainLimit || tCount > kChainLimit)
        return false;
    for (uint32_t p = 0; p < dCount; ++p) {
        const Factor fp = Classify(r, denominators[p]);
        if (IsConstantFactor(fp))
            continue;
        for (uint32_t q = 0; q < tCount; ++q) {
            const uint32_t fCount = ChainMembers(r, terms[q], kExprTimes, factors, 0);
            // A term with too many factors is passed over, whereas an overlong numerator or
            // denominator ends the search.
            if (fCount > kChainLimit)
                continue;
            for (uint32_t k = 0; k < fCount; ++k) {
                const Factor fr = Classify(r, factors[k]);
                if (IsConstantFactor(fr) || !SameSub(r, fr.base, fp.base))
                    continue;
                m->commonNumerator = fr;
                m->commonDenominator = fp;
                m->commonTerm = terms[q];
                return true;
            }
        }
    }
    return false;
}

// Euclid with the truncating remainder; the divisor may come out negative.
static bool DivideByGcd(double* a, double* b)
{
    if (!IsInteger(*a) || !IsInteger(*b) || *a == 0 || *b == 0)
        return false;
    // For 12 and 18 the remainders are 12, 6 and 0, which leaves y at 6 and the pair as 2 and 3.
    // When y is negative both signs turn: 4 and -6 become -2 and 3, with the same quotient.
    auto x = static_cast<int32_t>(*a);
    auto y = static_cast<int32_t>(*b);
    for (int32_t rest = x % y; rest != 0; rest = x % y) {
        x = y;
        y = rest;
    }
    // Reporting success without a reduction would let a rule match again on its own result.
    if (y == 1 || y == -1)
        return false;
    *a /= y;
    *b /= y;
    return true;
}

// Whether a negative base under exponent e gives a negative or undefined power.
static bool KeepsNegativeBaseNegative(double e)
{
    // Looks for the smallest odd n up to 11 that makes n * e whole, that is, e as a fraction with
    // an odd denominator; the parity of the numerator then decides. For 2/3, n = 3 gives 2, even,
    // so false. For 1/3 it gives 1, odd, so true. For 1/2 nothing comes out whole, and the answer
    // is true because the power is undefined.
    for (int n = 1; n <= 11; n += 2) {
        const double m = n * e;
        if (std::fabs(m) <= kIntegerLimit && std::floor(m) == m)
            return std::fmod(std::fabs(m), 2.0) != 0;
    }
    return true;
}

// ---- Matching

static bool MatchCapture(const Rewriter* r, int32_t* p, Sub* capture)
{
    if (*p < 0)
        return false;
    *capture = OperandAt(r, *p);
    *p -= static_cast<int32_t>(capture->length);
    return true;
}

static bool MatchNumber(const Rewriter* r, int32_t* p, double* number, bool plain)
{
    if (!IsConstant(r, *p))
        return false;
    *number = ConstantAt(r, *p);
    // With plain false, pi and e do not match, so a rule using it leaves them as symbols.
    if (!plain && IsPiOrE(*number))
        return false;
    --*p;
    return true;
}

static bool MatchValue(const Rewriter* r, int32_t* p, double value)
{
    if (!IsConstant(r, *p) || ConstantAt(r, *p) != value)
        return false;
    --*p;
    return true;
}

static bool MatchClass(const Rewriter* r, int32_t* p, ExprToken tokenClass)
{
    if (*p < 0 || ExprTokenClass(r->expr->tokens[*p]) != tokenClass)
        return false;
    --*p;
    return true;
}

static bool MatchOpt(const Rewriter* r, int32_t* p, ExprToken op, Match* m)
{
    // A missing operator is no mismatch. Whether it was there is kept so that kOutOpt can write it
    // back in just that case.
    m->hasOpt = *p >= 0 && r->expr->tokens[*p] == op;
    m->opt = op;
    if (m->hasOpt)
        --*p;
    return true;
}

static bool TokenIsNot(const Rewriter* r, int32_t p, ExprToken token)
{
    return p >= 0 && r->expr->tokens[p] != token;
}

static bool MatchElement(const Rewriter* r, uint16_t code, int32_t* p, Match* m)
{
    // Codes under kRewriteCodeBase are tokens to be met literally. Of the elements below, some
    // consume tokens, while others, such as kNot0 or kIsInt, only look at the token at p and leave
    // it for the next element.
    if (code < kRewriteCodeBase) {
        if (*p < 0 || r->expr->tokens[*p] != code)
            return false;
        --*p;
        return true;
    }
    switch (code) {
    case kCapA:
    case kCapB:
    case kCapC: return MatchCapture(r, p, &m->capture[code - kCapA]);
    case kSameA: {
        Sub same = {};
        return MatchCapture(r, p, &same) && SameSub(r, same, m->capture[0]);
    }
    case kNumA: return MatchNumber(r, p, &m->number[0], true);
    case kNumC: return MatchNumber(r, p, &m->number[2], true);
    case kNumAx: return MatchNumber(r, p, &m->number[0], false);
    case kNumBx: return MatchNumber(r, p, &m->number[1], false);
    case kNegA: return IsConstant(r, *p) && ConstantAt(r, *p) < 0 && MatchNumber(r, p, &m->number[0], true);
    case kIs0: return MatchValue(r, p, 0);
    case kIs1: return MatchValue(r, p, 1);
    case kIs10: return MatchValue(r, p, 10);
    case kNot0: return *p >= 0 && !(IsConstant(r, *p) && ConstantAt(r, *p) == 0);
    case kIsInt: return IsConstant(r, *p) && IsInteger(ConstantAt(r, *p));
    case kNotPlus: return TokenIsNot(r, *p, kExprPlus);
    case kNotTimes: return TokenIsNot(r, *p, kExprTimes);
    case kIsRef: return *p >= 0 && ExprTokenClass(r->expr->tokens[*p]) == kExprValue;
    case kAny: {
        Sub any = {};
        return MatchCapture(r, p, &any);
    }
    case kOptPlus: return MatchOpt(r, p, kExprPlus, m);
    case kOptTimes: return MatchOpt(r, p, kExprTimes, m);
    case kCallA:
        if (*p < 0 || ExprTokenClass(r->expr->tokens[*p]) != kExprCall)
            return false;
        m->call = r->expr->tokens[(*p)--];
        return MatchCapture(r, p, &m->capture[0]);
    case kDist: return MatchClass(r, p, kExprDistanceConstant);
    case kAngle: return MatchClass(r, p, kExprAngleConstant);
    // Tests the number a from an earlier element and consumes nothing; whole numbers from 2 up to
    // but not including 15 pass.
    case kA2to15: return IsInteger(m->number[0]) && m->number[0] >= 2 && m->number[0] < 15;
    case kGcd: return DivideByGcd(&m->number[0], &m->number[1]);
    // Replaces a by its reciprocal when that is whole, as 0.25 by 4. Zero is refused before the
    // division, 1 and -1 because they are their own reciprocals.
    case kRecip: {
        const double a = m->number[0];
        if (a == 0 || a == 1 || a == -1 || !IsInteger(1 / a))
            return false;
        m->number[0] = 1 / a;
        return true;
    }
    case kFactorA:
    case kFactorB: {
        const int32_t which = code - kFactorA;
        if (!MatchCapture(r, p, &m->capture[which]))
            return false;
        m->factor[which] = Classify(r, m->capture[which]);
        return true;
    }
    case kTermA:
    case kTermB: {
        const int32_t which = code - kTermA;
        if (!MatchCapture(r, p, &m->capture[which]))
            return false;
        m->term[which] = ClassifyTerm(r, m->capture[which]);
        return true;
    }
    case kOrderFactors: return FactorsOutOfOrder(r, m->factor[0], m->factor[1]);
    case kOrderTerms: return TermsOutOfOrder(r, m->term[0], m->term[1]);
    case kCommonFactor: return FindCommonFactor(r, m);
    case kLnSafe: return IsConstant(r, *p) && KeepsNegativeBaseNegative(ConstantAt(r, *p));
    default: return false;
    }
}

static bool MatchRule(const Rewriter* r, const RewriteRule& rule, int32_t head, bool keyed, int32_t* p, Match* m)
{
    *m = {};
    *p = keyed ? head - 1 : head;
    // A keyed rule's pattern leaves out the head token, by which the rules were looked up, hence
    // the start one token lower. A pattern ends at a 0 or at the end of its array. After a match p
    // is the first token below it, which is what Splice expects.
    for (const uint16_t code : rule.pattern) {
        if (code == 0)
            return true;
        if (!MatchElement(r, code, p, m))
            return false;
    }
    return true;
}

// ---- Building a result

enum EmitResult { kEmitted, kEmitSkip, kEmitFailed };

static bool GrowScratch(Rewriter* r, uint32_t more)
{
    // The length limit is checked before the memory, and both failures set the outcome, so callers
    // need only pass false on. Capacity is doubled, but held to the limit.
    const uint32_t needed = r->scratchCount + more;
    if (needed > kRewriteTokenLimit) {
        r->outcome = kRewriteTooManySteps;
        return false;
    }
    if (needed <= r->scratchCapacity)
        return true;
    const uint32_t capacity = needed * 2 > kRewriteTokenLimit ? kRewriteTokenLimit : needed * 2;
    if (!MemReallocArray(&r->scratch, capacity, true)) {
        r->outcome = kRewriteNoMemory;
        return false;
    }
    r->scratchCapacity = capacity;
    return true;
}

static bool Put(Rewriter* r, ExprToken token)
{
    if (!GrowScratch(r, 1))
        return false;
    r->scratch[r->scratchCount++] = token;
    return true;
}

static bool PutSub(Rewriter* r, Sub s)
{
    if (s.length == 0)
        return true;
    if (!GrowScratch(r, s.length))
        return false;
    std::memcpy(r->scratch + r->scratchCount, r->expr->tokens + s.end + 1 - s.length, s.length * sizeof(ExprToken));
    r->scratchCount += s.length;
    return true;
}

// Drops the pool entries no token of the string or the scratch uses.
static void CompactPool(Rewriter* r)
{
    CompiledExpr* e = r->expr;
    // In variable mode entry 0 is kept even if no token uses it, since its index is what marks the
    // variable.
    const uint32_t reserved = r->variableMode ? 1 : 0;
    auto* map = static_cast<uint16_t*>(MemAlloc((e->constantCount + 1) * sizeof(uint16_t), kMemZero));
    if (!map)
        return;
    // The map serves twice: first as a mark for entries in use, then as the new index of the
    // entries kept.
    auto mark = [&](std::span<ExprToken> tokens) {
        for (ExprToken t : tokens) {
            const ExprToken c = ExprTokenClass(t);
            if (c == kExprConstant || c == kExprAngleConstant || c == kExprDistanceConstant)
                map[ExprTokenIndex(t)] = 1;
        }
    };
    mark({e->tokens, e->tokenCount});
    // A half-built replacement already holds pool indices, so the scratch must be marked and
    // renumbered together with the string.
    mark({r->scratch, r->scratchCount});
    uint32_t kept = 0;
    // Kept entries slide down in order, and kept does not pass i, so no value is overwritten
    // before it has moved. With entries 0 and 2 in use, entry 2 moves to 1 and its tokens follow.
    for (uint32_t i = 0; i < e->constantCount; ++i) {
        if (i < reserved || map[i]) {
            e->constants[kept] = e->constants[i];
            map[i] = static_cast<uint16_t>(kept++);
        }
    }
    auto renumber = [&](std::span<ExprToken> tokens) {
        for (ExprToken& t : tokens) {
            const ExprToken c = ExprTokenClass(t);
            if (c == kExprConstant || c == kExprAngleConstant || c == kExprDistanceConstant)
                t = static_cast<ExprToken>(c + map[ExprTokenIndex(t)]);
        }
    };
    renumber({e->tokens, e->tokenCount});
    renumber({r->scratch, r->scratchCount});
    e->constantCount = kept;
    MemFree(map);
}

// The pool entry of the value, appended when absent.
static bool EnterConstant(Rewriter* r, double value, uint16_t* entry)
{
    CompiledExpr* e = r->expr;
    const uint32_t reserved = r->variableMode ? 1 : 0;
    // The search starts past the variable's entry: a number that happens to equal what is stored
    // there must not turn into the variable.
    for (uint32_t i = reserved; i < e->constantCount; ++i) {
        if (e->constants[i] == value) {
            *entry = static_cast<uint16_t>(i);
            return true;
        }
    }
    // The pool is compacted only once it is full; the second test then sees whether a place came
    // free.
    if (e->constantCount >= kRewritePoolLimit)
        CompactPool(r);
    if (e->constantCount >= kRewritePoolLimit) {
        r->outcome = kRewritePoolFull;
        return false;
    }
    if (e->constantCount == r->constantCapacity) {
        const uint32_t capacity = r->constantCapacity * 2 + 8;
        if (!MemReallocArray(&e->constants, capacity, true)) {
            r->outcome = kRewriteNoMemory;
            return false;
        }
        r->constantCapacity = capacity;
    }
    e->constants[e->constantCount] = value;
    *entry = static_cast<uint16_t>(e->constantCount++);
    return true;
}

static bool PutLiteral(Rewriter* r, ExprToken tokenClass, double value)
{
    uint16_t entry = 0;
    return EnterConstant(r, value, &entry) && Put(r, static_cast<ExprToken>(tokenClass + entry));
}

static bool PutNumber(Rewriter* r, double value)
{
    return PutLiteral(r, kExprConstant, value);
}

// b ^ a as the evaluator takes it.
static double Power(double b, double a)
{
    double v = NAN;
    // A negative base with a fractional exponent goes to ExprOddRootPower. When that declines, the
    // NaN makes BuildResult skip the rule and the power stays as written.
    if (b < 0 && std::floor(a) != a)
        return ExprOddRootPower(b, a, &v) ? v : NAN;
    return std::pow(b, a);
}

static double ComputedNumber(uint16_t code, const Match& m)
{
    // The difference and quotient take a away from b and divide b by a: a = 2 and b = 7 give 5 and
    // 3.5.
    const double a = m.number[0];
    const double b = m.number[1];
    switch (code) {
    case kOutA: return a;
    case kOutB: return b;
    case kOutC: return m.number[2];
    case kOutMinusOne: return -1;
    case kOutZero: return 0;
    case kOutOne: return 1;
    case kOutTwo: return 2;
    case kOutTen: return 10;
    case kOutSum: return a + b;
    case kOutProduct: return a * b;
    case kOutDifference: return b - a;
    case kOutQuotient: return b / a;
    case kOutPower: return Power(b, a);
    case kOutIncrement: return a + 1;
    default: return -a;
    }
}

// The called function's body with its variable replaced by the argument.
static EmitResult PutInline(Rewriter* r, const Match& m)
{
    // The call's index picks the function from the parent list. A parent that is no function, or a
    // body that is empty or not one whole operand, leaves the call as written. After a later skip
    // the tokens already put are discarded when the next BuildResult empties the scratch.
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(*r->parents, &count);
    const uint16_t index = ExprTokenIndex(m.call);
    SketchObject* function = index < count ? ObjFromHandle(entries[index]) : nullptr;
    if (!FuncIsFunction(function))
        return kEmitSkip;
    const CompiledExpr& body = CalcData(function)->compiled;
    uint16_t parentCount = 0;
    const uint32_t* bodyParents = ListEntriesAndCount(function->parents, &parentCount);
    if (body.tokenCount == 0 || body.constantCount == 0 ||
        ExprOperandLength({body.tokens, body.tokenCount}, body.tokenCount - 1) != body.tokenCount)
        return kEmitSkip;
    for (uint32_t i = 0; i < body.tokenCount; ++i) {
        const ExprToken t = body.tokens[i];
        const ExprToken c = ExprTokenClass(t);
        const uint16_t k = ExprTokenIndex(t);
        bool ok = true;
        // Entry 0 of the function's pool is its variable, so this token is where the argument
        // goes. Other constants are entered again by value, as the two pools number them
        // differently.
        if (t == kExprConstant) {
            ok = PutSub(r, m.capture[0]);
        } else if (c == kExprConstant || c == kExprAngleConstant || c == kExprDistanceConstant) {
            if (k >= body.constantCount)
                return kEmitSkip;
            ok = PutLiteral(r, c, body.constants[k]);
        } else if (c == kExprValue || c == kExprCall) {
            if (k >= parentCount)
                return kEmitSkip;
            // References are renumbered too: the body's index leads through the function's parents
            // to an entry, which is looked up in this expression's parents and appended when
            // absent.
            int32_t at = ListIndexOf(*r->parents, bodyParents[k]);
            if (at < 0) {
                ListCount(*r->parents, &count);
                // The new index would be count, which must still fit in the token's index bits.
                if (count > kExprIndexMask)
                    return kEmitSkip;
                if (!ListAppend(r->parents, bodyParents[k])) {
                    r->outcome = kRewriteNoMemory;
                    return kEmitFailed;
                }
                at = count;
            }
            ok = Put(r, static_cast<ExprToken>(c + at));
        } else {
            ok = Put(r, t);
        }
        if (!ok)
            return kEmitFailed;
    }
    return kEmitted;
}

// (B + A)^n written out term by term.
static bool PutBinomial(Rewriter* r, const Match& m)
{
    // For n = 3 this gives B^3 + B^2*A*3 + B*A^2*3 + A^3. Exponents and coefficients of 1 are left
    // out, and a plus comes only from the second term on, when there are two operands to join.
    const auto n = static_cast<int32_t>(m.number[0]);
    double coefficient = 1;
    for (int32_t i = 0; i <= n; ++i) {
        bool ok = true;
        if (i < n) {
            ok = PutSub(r, m.capture[1]) && (n - i == 1 || (PutNumber(r, n - i) && Put(r, kExprPower)));
        }
        if (ok && i > 0) {
            ok = PutSub(r, m.capture[0]) && (i == 1 || (PutNumber(r, i) && Put(r, kExprPower)));
            if (ok && i < n)
                ok = Put(r, kExprTimes);
        }
        if (ok && coefficient != 1)
            ok = PutNumber(r, coefficient) && Put(r, kExprTimes);
        if (ok && i > 0)
            ok = Put(r, kExprPlus);
        if (!ok)
            return false;
        // Each binomial coefficient comes from the one before: for n = 4 they are 1, 4, 6, 4, 1.
        // Multiplying before dividing keeps every step whole.
        coefficient = coefficient * (n - i) / (i + 1);
    }
    return true;
}

// The members of the chain of op but the one ending at skip, joined by op;
// false in *any when none is left.
static bool PutChainWithout(Rewriter* r, Sub chain, ExprToken op, int32_t skip, bool* any)
{
    Sub members[kChainLimit];
    // The count is not checked here: members has room for kChainLimit entries, and this relies on
    // FindCommonFactor having turned away longer chains.
    const uint32_t count = ChainMembers(r, chain, op, members, 0);
    *any = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (members[i].end == skip)
            continue;
        if (!PutSub(r, members[i]) || (*any && !Put(r, op)))
            return false;
        *any = true;
    }
    return true;
}

static bool PutExponent(Rewriter* r, const Factor& f)
{
    return f.exponentSub.length == 0 ? PutNumber(r, 1) : PutSub(r, f.exponentSub);
}

// X^(m-k) for the common base X.
static bool PutCommonPower(Rewriter* r, const Factor& top, const Factor& bottom)
{
    // Numeric exponents are subtracted here and trivial powers dropped: x^3 over x^2 gives x, and
    // x^2 over x^2 gives 1. Otherwise the subtraction is written out as X^(m + -k).
    if (top.constantExponent && bottom.constantExponent) {
        const double difference = top.exponent - bottom.exponent;
        if (difference == 0)
            return PutNumber(r, 1);
        if (difference == 1)
            return PutSub(r, top.base);
        return PutSub(r, top.base) && PutNumber(r, difference) && Put(r, kExprPower);
    }
    return PutSub(r, top.base) && PutExponent(r, top) && PutExponent(r, bottom) && Put(r, kExprNegate) &&
           Put(r, kExprPlus) && Put(r, kExprPower);
}

// (T' * X^(m-k)) / D' + (N - T) / D, where X^m is a factor of the term T of
// the numerator N and X^k one of the denominator D.
static bool PutCombine(Rewriter* r, const Match& m)
{
    const Factor& top = m.commonNumerator;
    const Factor& bottom = m.commonDenominator;
    const Sub denominator = m.capture[0];
    bool rest = false;
    // For (x^2*y + z)/(x*w), T' is y and the common power x, giving y*x; D' is w, giving y*x/w;
    // then z/(x*w) is added. At each stage rest tells whether a member was left, so that an
    // operator is written only when it has two operands.
    if (!PutChainWithout(r, m.commonTerm, kExprTimes, top.whole.end, &rest) || !PutCommonPower(r, top, bottom) ||
        (rest && !Put(r, kExprTimes)))
        return false;
    if (!PutChainWithout(r, denominator, kExprTimes, bottom.whole.end, &rest) || (rest && !Put(r, kExprDivide)))
        return false;
    if (!PutChainWithout(r, m.capture[1], kExprPlus, m.commonTerm.end, &rest))
        return false;
    return !rest || (PutSub(r, denominator) && Put(r, kExprDivide) && Put(r, kExprPlus));
}

// Times pi/180 (or 180/pi when inverse) in a degree sketch, so that
// d/dx sin(x) there is pi/180*cos(x) as the evaluator computes sin.
static bool PutAngleScale(Rewriter* r, bool inverse)
{
    if (!r->degrees)
        return true;
    const double top = inverse ? kDegreesPerHalfTurn : kPiValue;
    const double bottom = inverse ? kPiValue : kDegreesPerHalfTurn;
    // The scale multiplies the operand already in the scratch, so its code has to stand after that
    // operand in a rule's result.
    return PutNumber(r, top) && PutNumber(r, bottom) && Put(r, kExprDivide) && Put(r, kExprTimes);
}

static EmitResult BuildResult(Rewriter* r, const RewriteRule& rule, const Match& m)
{
    // The chain of tests relies on how the codes are numbered: tokens lowest, then the captures,
    // with the computed numbers in one block from kOutA to kOutNegated.
    r->scratchCount = 0;
    for (const uint16_t code : rule.result) {
        if (code == 0)
            break;
        bool ok = true;
        if (code < kRewriteCodeBase) {
            ok = Put(r, code);
        } else if (code <= kCapC) {
            ok = PutSub(r, m.capture[code - kCapA]);
        } else if (code >= kOutA && code <= kOutNegated) {
            const double value = ComputedNumber(code, m);
            // An infinite or undefined number, such as 1 / 0, drops the rule instead of entering
            // the pool.
            if (!std::isfinite(value))
                return kEmitSkip;
            ok = PutNumber(r, value);
        } else if (code == kOutOpt) {
            ok = !m.hasOpt || Put(r, m.opt);
        } else if (code == kOutInline) {
            const EmitResult inlined = PutInline(r, m);
            if (inlined != kEmitted)
                return inlined;
        } else if (code == kOutBinomial) {
            ok = PutBinomial(r, m);
        } else if (code == kOutCombine) {
            ok = PutCombine(r, m);
        } else if (code == kOutAngleScale || code == kOutAngleUnscale) {
            ok = PutAngleScale(r, code == kOutAngleUnscale);
        }
        if (!ok)
            return kEmitFailed;
    }
    return kEmitted;
}

// Replaces the tokens from p + 1 to head by the scratch string; the new head.
static bool Splice(Rewriter* r, int32_t p, int32_t head, int32_t* newHead)
{
    CompiledExpr* e = r->expr;
    // With p = 1, head = 4 and one scratch token, tokens 2 to 4 go and the new token sits at 2,
    // which is the new head. An empty scratch puts the head at p, which is -1 when nothing
    // precedes the match.
    const uint32_t from = static_cast<uint32_t>(p + 1);
    const uint32_t removed = static_cast<uint32_t>(head) + 1 - from;
    const uint32_t count = e->tokenCount - removed + r->scratchCount;
    if (count > kRewriteTokenLimit) {
        r->outcome = kRewriteTooManySteps;
        return false;
    }
    if (count > r->tokenCapacity) {
        const uint32_t capacity = count * 2 > kRewriteTokenLimit ? kRewriteTokenLimit : count * 2;
        if (!MemReallocArray(&e->tokens, capacity, true)) {
            r->outcome = kRewriteNoMemory;
            return false;
        }
        r->tokenCapacity = capacity;
    }
    // The tail moves before the new tokens are copied, since a longer replacement would overwrite
    // its start.
    std::memmove(e->tokens + from + r->scratchCount, e->tokens + head + 1,
                 (e->tokenCount - static_cast<uint32_t>(head) - 1) * sizeof(ExprToken));
    if (r->scratchCount > 0)
        std::memcpy(e->tokens + from, r->scratch, r->scratchCount * sizeof(ExprToken));
    e->tokenCount = count;
    *newHead = p + static_cast<int32_t>(r->scratchCount);
    return true;
}

static bool Failed(const Rewriter* r)
{
    // Relies on the failure outcomes being numbered from kRewriteTooManySteps up, above unchanged
    // and changed.
    return r->outcome >= kRewriteTooManySteps;
}

// Applies the first rule that matches at head, again and again; the head's
// position afterwards.
static int32_t ApplyRules(Rewriter* r, int32_t head, uint16_t mode)
{
    // Counts the rewrites at this node within one call, while steps and visits count over the
    // whole run; the limits stop rules that keep undoing one another.
    uint32_t applied = 0;
    for (;;) {
        if (!PollLongOperation(false, r->operation)) {
            r->outcome = kRewriteStopped;
            return head;
        }
        if (++r->visits > kRewriteVisitLimit) {
            r->outcome = kRewriteTooManySteps;
            return head;
        }
        bool keyed = false;
        bool changed = false;
        // The rules are looked up afresh on each round, because the last rewrite may have put
        // another token at the head.
        for (const RewriteRule& rule : RewriteFindRules(r->expr->tokens[head], &keyed)) {
            // All bits of the mode must be present in the rule's flags, so a rule flagged 5 or 9
            // is also tried at a leaf, where the mode is 1.
            if ((rule.flags & mode) != mode)
                continue;
            Match m;
            int32_t p = 0;
            if (!MatchRule(r, rule, head, keyed, &p, &m))
                continue;
            if (applied == kRewriteApplyLimit || r->steps == kRewriteStepLimit) {
                r->outcome = kRewriteTooManySteps;
                return head;
            }
            const EmitResult built = BuildResult(r, rule, m);
            // A skipped result is not an error: nothing was spliced, so the next rule is tried on
            // the same tokens.
            if (built == kEmitSkip)
                continue;
            if (built == kEmitFailed || !Splice(r, p, head, &head))
                return head;
            ++applied;
            ++r->steps;
            r->outcome = kRewriteChanged;
            changed = true;
            break;
        }
        if (!changed || head < 0)
            return head;
    }
}

static bool IsUnary(ExprToken token)
{
    const ExprToken c = ExprTokenClass(token);
    return token == kExprNegate || c == kExprFunction || c == kExprCall;
}

static bool IsBinary(ExprToken token)
{
    return token >= kExprPlus && token <= kExprPower;
}

// Rewrites the node whose head is at head; the head's position afterwards.
static int32_t Walk(Rewriter* r, int32_t head)
{
    head = ApplyRules(r, head, kModeBefore);
    if (Failed(r) || head < 0)
        return head;
    // Read only now, since the rules may have turned the node into another one.
    const ExprToken token = r->expr->tokens[head];
    if (!IsUnary(token) && !IsBinary(token))
        return ApplyRules(r, head, kModeLeaf);
    const int32_t right = Walk(r, head - 1);
    if (Failed(r))
        return head;
    // Rewriting an operand shifts the head. The right operand ends just under it, so the operand's
    // new end gives the head; a change in the left one moves it by left - leftEnd. If the left
    // operand shrinks from 5 tokens to 3, the head drops by 2.
    head = right + 1;
    if (IsBinary(token)) {
        // The left operand is found by the length of the right one as rewritten, so that length is
        // measured only now.
        const int32_t leftEnd = right - static_cast<int32_t>(OperandLength(r, right));
        const int32_t left = Walk(r, leftEnd);
        if (Failed(r))
            return head;
        head += left - leftEnd;
    }
    return ApplyRules(r, head, kModeAfter);
}

// One well-formed expression of known tokens whose indices are in range.
static bool IsWellFormed(const CompiledExpr* e, uint16_t parentCount)
{
    // Depth is the height of the evaluation stack: literals and references push one, unary
    // operators need one, binary ones take two and leave one. A token with too few operands brings
    // depth under 1, and the end must leave exactly one result.
    int32_t depth = 0;
    for (uint32_t i = 0; i < e->tokenCount; ++i) {
        const ExprToken t = e->tokens[i];
        const ExprToken c = ExprTokenClass(t);
        const uint16_t k = ExprTokenIndex(t);
        if (IsBinary(t)) {
            depth -= 1;
        } else if (t == kExprNegate || (c == kExprFunction && k <= ExprTokenIndex(kExprDerivative)) ||
                   (c == kExprCall && k < parentCount)) {
            depth -= 0;
        } else if ((c == kExprConstant || c == kExprAngleConstant || c == kExprDistanceConstant) &&
                   k < e->constantCount) {
            depth += 1;
        } else if (c == kExprValue && k < parentCount) {
            depth += 1;
        } else {
            return false;
        }
        if (depth < 1)
            return false;
    }
    return depth == 1;
}

static void FreeRun(CompiledExpr* expr, ListHandle* parents)
{
    ExprFree(expr);
    ListFree(parents);
}

static StatusCode OutcomeStatus(int32_t outcome)
{
    switch (outcome) {
    case kRewriteStopped: return kStatusInterrupted;
    case kRewriteNoMemory: return kStatusNoMemory;
    // The remaining failures, such as a full pool or a limit reached, share one status.
    default: return kStatusTooComplex;
    }
}

static void ShrinkArrays(CompiledExpr* e)
{
    MemReallocArray(&e->tokens, e->tokenCount, false);
    if (e->constantCount > 0)
        MemReallocArray(&e->constants, e->constantCount, false);
}

// Rewrites expr in place. On any status but kStatusOk the expression and the parent list have been
// freed, so the caller must not go on using their contents. On success the parent list may have
// grown by the parents of functions that were written in place of their calls.
StatusCode RewriteExpression(CompiledExpr* expr, ListHandle* parents, bool variableMode, LongOperation* operation)
{
    uint16_t parentCount = 0;
    ListCount(*parents, &parentCount);
    // ConstantAt and Walk do not check indices against the counts, so a malformed expression is
    // refused here. Variable mode also needs entry 0 to exist.
    if (expr->tokenCount == 0 || expr->tokenCount > kRewriteTokenLimit || !IsWellFormed(expr, parentCount) ||
        (variableMode && expr->constantCount == 0)) {
        FreeRun(expr, parents);
        return kStatusTooComplex;
    }
    Rewriter r = {.expr = expr, .tokenCapacity = expr->tokenCount, .constantCapacity = expr->constantCount,
                  .scratch = nullptr, .scratchCount = 0, .scratchCapacity = 0, .parents = parents,
                  .variableMode = variableMode,
                  .degrees = gCurrentSketch && gCurrentSketch->prefs.angleUnit != kUnitRadians,
                  .operation = operation, .outcome = kRewriteUnchanged,
                  .steps = 0, .visits = 0};
    for (uint32_t pass = 0;; ++pass) {
        if (pass == kRewritePassLimit) {
            r.outcome = kRewriteTooManySteps;
            break;
        }
        // Reset for each pass, so that kRewriteUnchanged after Walk means this pass found nothing
        // to do; only kRewriteChanged leads to another one.
        r.outcome = kRewriteUnchanged;
        Walk(&r, static_cast<int32_t>(expr->tokenCount) - 1);
        if (r.outcome != kRewriteChanged)
            break;
    }
    MemFree(r.scratch);
    r.scratch = nullptr;
    r.scratchCount = 0;
    if (r.outcome != kRewriteUnchanged) {
        FreeRun(expr, parents);
        return OutcomeStatus(r.outcome);
    }
    // Rewriting leaves numbers in the pool that no token uses any more; they go before the arrays
    // are cut to size.
    CompactPool(&r);
    ShrinkArrays(expr);
    return kStatusOk;
}
