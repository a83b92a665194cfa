// The rule table of the rewriting engine, one list per head token. Rules are
// tried in order; flags B apply at leaves and after the operands, 9 only after
// them, D and F in every pass, 1 only at leaves, A never (a quotient of two
// constants stays an exact fraction).
//
// Two power rules carry a condition that keeps values right for negative
// bases: (A^B)^C and (A*B)^C are only split when C is an integer, and
// ln(A^B) only becomes B*ln(A) when a negative A would make A^B negative or
// undefined anyway.
//
// The evaluator takes trigonometric arguments and gives arc results in the
// sketch's angle unit, so their derivatives carry the unit's factor.
#include "core/values/rewrite_rules.h"

namespace {

// Holds the algebra of the rewriting engine as data, with one lookup function that hands a caller
// the rules for a given head token. A pattern consumes the reverse-Polish string backwards from
// the head's top operand, and the result is appended to whatever was not consumed. Since a list is
// tried in order, special cases stand before general ones and reordering rules changes results.
// The lists also feed each other: differences become sums, negations become factors of -1, and the
// sum and product rules then merge them.
constexpr uint16_t P = kExprPlus;
constexpr uint16_t M = kExprMinus;
constexpr uint16_t T = kExprTimes;
constexpr uint16_t Q = kExprDivide;
constexpr uint16_t W = kExprPower;
constexpr uint16_t N = kExprNegate;
constexpr uint16_t D = kExprDerivative;
constexpr uint16_t X = kExprConstant;  // the variable
// The expression capture A and the number capture a are separate, so one pattern can hold both:
// x*3 + x matches with A = x and a = 3.
constexpr uint16_t A = kCapA;
constexpr uint16_t B = kCapB;
constexpr uint16_t C = kCapC;

constexpr uint16_t Fn(uint16_t builtin)
{
    return static_cast<uint16_t>(kExprFunction + builtin);
}

constexpr uint16_t kSin = Fn(kExprSin), kCos = Fn(kExprCos), kTan = Fn(kExprTan), kAsin = Fn(kExprArcsin),
                   kAcos = Fn(kExprArccos), kAtan = Fn(kExprArctan), kAbs = Fn(kExprAbs), kSqrt = Fn(kExprSqrt),
                   kLn = Fn(kExprLn), kLog = Fn(kExprLog), kSgn = Fn(kExprSgn), kRound = Fn(kExprRound),
                   kTrunc = Fn(kExprTrunc);

// The right operand is matched first, and a coefficient is the right factor of its term. For x + 2
// + 3, a = 3, the inner plus is passed, b = 2, and the result is x + 5. For 1/2 + 1/3, a = 3, c =
// 1 and b = 2 while the numerator 1 stays below, giving (1*3 + 1*2)/6. The last rule only swaps
// terms, so it is reached when nothing above it matches.
constexpr RewriteRule kPlusRules[] = {
    {0xB, {kNumAx, kOptPlus, kNumBx}, {kOutSum, kOutOpt}},
    {0xB, {A, kIs0}, {A}},
    {0xB, {kIs0}, {}},
    {0xB, {A, kOptPlus, kSameA}, {A, kOutTwo, T, kOutOpt}},
    {0xB, {A, kOptPlus, T, kNumAx, kSameA}, {A, kOutIncrement, T, kOutOpt}},
    {0xB, {T, kNumAx, A, kOptPlus, kSameA}, {A, kOutIncrement, T, kOutOpt}},
    {0xB, {T, kNumAx, A, kOptPlus, T, kNumBx, kSameA}, {A, kOutSum, T, kOutOpt}},
    {0x9, {kIsInt, kNumAx, kOptPlus, Q, kIsInt, kNumBx, kIsInt, kNumC}, {kOutProduct, kOutC, P, kOutB, Q, kOutOpt}},
    {0xB, {Q, kIsInt, kNumAx, kIsInt, kNumC, kOptPlus, Q, kIsInt, kNumBx, kIsInt},
     {kOutA, T, kOutC, kOutB, T, P, kOutProduct, Q, kOutOpt}},
    {0xB, {P, A, B}, {B, P, A, P}},
    {0xB, {Q, A, B, kOptPlus, Q, kSameA, C}, {C, B, P, A, Q, kOutOpt}},
    {0xB, {kTermB, kOptPlus, kNotPlus, kTermA, kOrderTerms}, {B, kOutOpt, A, P}},
};

// Zero products carry flag F, so they also apply before the operands are rewritten, sparing work
// on an operand that is dropped. Powers of one base merge by adding exponents: x^2 * x^3 gives
// x^(2+3). Nested products are regrouped to the left, L*(B*A) into (L*B)*A, which lets the
// optional-times patterns reach the neighbouring factor.
constexpr RewriteRule kTimesRules[] = {
    {0xB, {kNumAx, kOptTimes, kNumBx}, {kOutProduct, kOutOpt}},
    {0xF, {kIs0, kAny}, {kOutZero}},
    {0xF, {kAny, kIs0}, {kOutZero}},
    {0xB, {kIs1, A}, {A}},
    {0xB, {T, A, B}, {B, T, A, T}},
    {0xB, {A, kOptTimes, kSameA}, {A, kOutTwo, W, kOutOpt}},
    {0xB, {A, kOptTimes, W, kNumAx, kSameA}, {A, kOutIncrement, W, kOutOpt}},
    {0xB, {W, B, A, kOptTimes, W, C, kSameA}, {A, B, C, P, W, kOutOpt}},
    {0xB, {W, kNumAx, A, kOptTimes, kSameA}, {A, kOutIncrement, W, kOutOpt}},
    {0xB, {P, B, C, A}, {B, A, T, C, A, T, P}},
    {0xB, {A, P, B, C}, {B, A, T, C, A, T, P}},
    {0xB, {A, Q, B}, {A, T, B, Q}},
    {0xB, {Q, B, A}, {A, T, B, Q}},
    {0xB, {kFactorB, kOptTimes, kNotTimes, kFactorA, kOrderFactors}, {B, kOutOpt, A, T}},
};

// The exponent is the top operand. A negative one moves to a denominator, so x^-2 becomes 1/x^2.
// Without the integer test (x^2)^(1/2) would turn into x, which gives -3 instead of 3 at x = -3.
// Binomials expand for exponents 2 to 14; larger ones stay as powers.
constexpr RewriteRule kPowerRules[] = {
    {0xD, {kNegA, A}, {kOutOne, A, kOutNegated, W, Q}},
    {0xB, {kNumAx, kNumBx}, {kOutPower}},
    {0xB, {kIs1, A}, {A}},
    {0xF, {kIs0, kAny}, {kOutOne}},
    {0xF, {kAny, kIs1}, {kOutOne}},
    {0xB, {kIsInt, A, T, B, C}, {C, A, W, B, A, W, T}},
    {0xB, {kIsInt, A, W, B, C}, {C, B, A, T, W}},
    {0xB, {T, kNegA, A, B}, {kOutOne, B, A, kOutNegated, T, W, Q}},
    {0xB, {kNumAx, kA2to15, P, A, B}, {kOutBinomial}},
};

// D moves inwards until it meets a leaf. x^3 must match the constant-exponent rule, giving
// 3*x^(3-1), before the general power rule, which would bring in ln(x) and a division by x. There
// is no rule for a minus, because the minus rules turn it into a sum with a negated term.
// Rounding, truncation and sign count as flat, their jumps ignored.
constexpr RewriteRule kDerivativeRules[] = {
    {0xB, {P, A, B}, {B, D, A, D, P}},
    {0xB, {T, A, B}, {A, B, D, T, B, A, D, T, P}},
    {0xB, {W, kNumAx, X}, {kOutA, X, kOutA, kOutOne, M, W, T}},
    {0xB, {W, A, B}, {B, D, B, Q, A, T, B, kLn, A, D, T, P, B, A, W, T}},
    {0xB, {Q, kNumA}, {D, kOutA, Q}},
    {0xB, {Q, B, A}, {B, A, D, T, B, D, A, T, N, P, B, kOutTwo, W, Q}},
    {0xB, {X}, {kOutOne}},
    {0xB, {kNumA}, {kOutZero}},
    {0xB, {kDist}, {kOutZero}},
    {0xB, {kAngle}, {kOutZero}},
    {0xB, {kIsRef, kAny}, {kOutZero}},
    {0xB, {kCos, A}, {A, D, A, kSin, N, T, kOutAngleScale}},
    {0xB, {kSin, A}, {A, D, A, kCos, T, kOutAngleScale}},
    {0xB, {kTan, A}, {A, D, A, kCos, kOutTwo, W, Q, kOutAngleScale}},
    {0xB, {kAbs, A}, {A, D, A, kSgn, T}},
    {0xB, {kLn, A}, {A, D, A, Q}},
    {0xB, {kLog, A}, {A, D, A, kOutTen, kLn, T, Q}},
    {0xB, {N, A}, {A, D, N}},
    {0xB, {kAsin, A}, {A, D, kOutOne, A, kOutTwo, W, M, kSqrt, Q, kOutAngleUnscale}},
    {0xB, {kAcos, A}, {A, D, kOutOne, A, kOutTwo, W, M, kSqrt, Q, N, kOutAngleUnscale}},
    {0xB, {kAtan, A}, {A, D, kOutOne, A, kOutTwo, W, P, Q, kOutAngleUnscale}},
    {0xB, {kSqrt, A}, {A, D, A, kSqrt, kOutTwo, T, Q}},
    {0xF, {kRound, kAny}, {kOutZero}},
    {0xF, {kSgn, kAny}, {kOutZero}},
    {0xF, {kTrunc, kAny}, {kOutZero}},
};

// The denominator is the top operand. 0/A becomes 0 only if A is not the constant 0, so 0/0 is not
// folded here. Nested quotients collapse into one: (N/D)/C gives N/(D*C), and L/(B/C) gives L*C/B.
// Common factors are then cancelled, as in 6/4 with a = 4 and b = 6, which becomes 3/2.
constexpr RewriteRule kDivideRules[] = {
    {0xA, {kNumAx, kNumBx}, {kOutQuotient}},
    {0xB, {kIs1, A}, {A}},
    {0xF, {kNot0, A, kIs0}, {kOutZero}},
    {0xB, {C, Q}, {C, T, Q}},
    {0xB, {Q, C, B}, {C, T, B, Q}},
    {0xB, {kNegA}, {N, kOutNegated, Q}},
    {0xB, {T, kNegA, A}, {N, A, kOutNegated, T, Q}},
    {0x9, {kNumAx, kNumBx, kGcd}, {kOutB, kOutA, Q}},
    {0x9, {T, kNumAx, A, kNumBx, kGcd}, {kOutB, A, kOutA, T, Q}},
    {0x9, {T, kNumAx, A, T, kNumBx, kGcd}, {kOutB, T, A, kOutA, T, Q}},
    {0x9, {kNumAx, T, kNumBx, kGcd}, {kOutB, T, kOutA, Q}},
    {0xB, {A, B, kCommonFactor}, {kOutCombine}},
};

// The subtrahend is on top, so 5 - 3 has a = 3, b = 5 and yields b - a = 2. The last rule matches
// any remaining pair and must stay last.
constexpr RewriteRule kMinusRules[] = {
    {0xB, {kNumAx, kNumBx}, {kOutDifference}},
    {0xB, {kIs0, A}, {A}},
    {0xF, {A, kSameA}, {kOutZero}},
    {0xB, {A, kIs0}, {A, N}},
    {0xB, {A, B}, {B, A, N, P}},
};

// The final rule turns -A into A*-1, so that like terms merge: x*3 - x becomes x*3 + x*-1 and then
// x*2. It matches any operand and would hide the rules above if moved up.
constexpr RewriteRule kNegateRules[] = {
    {0xB, {N, A}, {A}},
    {0xB, {kNumAx}, {kOutNegated}},
    {0xB, {P, A}, {N, A, N, P}},
    {0xB, {A}, {A, kOutMinusOne, T}},
};

// These patterns begin with the head token itself, unlike those of the keyed lists, which begin at
// the operand. The last rule turns a constant such as 0.25 into 1/4, keeping later arithmetic in
// exact fractions.
constexpr RewriteRule kDefaultRules[] = {
    {0xB, {kCallA}, {kOutInline}},
    {0xB, {kLn, W, kLnSafe, A, B}, {B, kLn, A, T}},
    {0xB, {kLog, kIs10}, {kOutOne}},
    {0xB, {kAbs, kNegA}, {kOutNegated}},
    {0xB, {kAbs, kNumAx}, {kOutA}},
    {0xB, {kSqrt, A}, {A, kOutOne, kOutTwo, Q, W}},
    {0x1, {kNumAx, kRecip}, {kOutOne, kOutA, Q}},
};

struct RuleList {
    ExprToken head;
    std::span<const RewriteRule> rules;
};

// A head missing here, such as a function or a constant, falls back to kDefaultRules. A new keyed
// list needs an entry here as well as a term in the count below.
constexpr RuleList kRuleLists[] = {
    {kExprPlus, kPlusRules},     {kExprTimes, kTimesRules},   {kExprPower, kPowerRules},
    {kExprDerivative, kDerivativeRules}, {kExprDivide, kDivideRules}, {kExprMinus, kMinusRules},
    {kExprNegate, kNegateRules},
};

// Adding or removing a rule means updating 88; the check catches an accidental loss but not a
// wrong pattern or order.
static_assert(std::size(kPlusRules) + std::size(kTimesRules) + std::size(kPowerRules) +
                  std::size(kDerivativeRules) + std::size(kDivideRules) + std::size(kMinusRules) +
                  std::size(kNegateRules) + std::size(kDefaultRules) == 88);

}  // namespace

// The caller needs keyed to know where matching starts: true means the head is already accounted
// for and the pattern starts at its top operand, false means the pattern starts at the head. The
// returned span views a static table and stays valid for the whole run of the program.
std::span<const RewriteRule> RewriteFindRules(ExprToken head, bool* keyed)
{
    for (const RuleList& list : kRuleLists) {
        if (list.head == head) {
            *keyed = true;
            return list.rules;
        }
    }
    *keyed = false;
    return kDefaultRules;
}
