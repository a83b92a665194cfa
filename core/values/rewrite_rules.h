// The rewriting engine's rule table. A rule is a flag word, a pattern and a
// result. The pattern is read from the head of a node downwards (its first
// element looks at the end of the head's top operand, the next ones deeper);
// the result is reverse-Polish code acting on whatever the pattern left below.
// Elements below kRewriteCodeBase are plain tokens; 0 ends both lists.
#pragma once

#include <cstdint>
#include <span>

#include "core/values/expr.h"

enum : uint16_t {
    kRewriteCodeBase = 0x8000,
    // Captures and back-references; in results, copies of the captures.
    kCapA = 0x8000,
    kCapB,
    kCapC,
    kSameA,
    // Pattern tests.
    kNumA = 0x8009,  // #a: a constant, captured as a
    kNumC,           // #c
    kNumAx,          // #a!: and neither pi nor e
    kNumBx,          // #b!
    kNegA,           // neg#a: a constant below 0
    kIs0,
    kIs1,
    kIs10,
    kNot0,           // anything but the constant 0; does not move
    kIsInt,          // an integer constant up to 9999999; does not move
    kNotPlus,        // does not move
    kNotTimes,       // does not move
    kIsRef,          // a value token; does not move
    kAny,
    kOptPlus,        // a plus here is remembered and passed
    kOptTimes,
    kCallA,          // a call; its argument captured as A
    kDist,
    kAngle,
    kA2to15,         // a is an integer in [2, 15)
    kGcd,            // a and b share a factor; both divided by it
    kRecip,          // 1/a is an integer; a becomes 1/a
    kFactorA,
    kFactorB,
    kTermA,
    kTermB,
    kOrderFactors,
    kOrderTerms,
    kCommonFactor,
    kLnSafe,         // a constant exponent under which a negative base stays negative or undefined
    // Result numbers.
    kOutA,
    kOutB,
    kOutC,
    kOutMinusOne,
    kOutZero,
    kOutOne,
    kOutTwo,
    kOutTen,
    kOutSum,         // a + b
    kOutProduct,     // a * b
    kOutDifference,  // b - a
    kOutQuotient,    // b / a
    kOutPower,       // b ^ a
    kOutIncrement,   // a + 1
    kOutNegated,     // -a
    // Result generators.
    kOutOpt,
    kOutInline,
    kOutBinomial,
    kOutCombine,
    // In a sketch not measured in radians, times the radians per angle unit
    // (pi/180) or its inverse (180/pi); nothing in radians. They carry the
    // chain rule through the evaluator's conversion of trigonometric
    // arguments and results.
    kOutAngleScale,
    kOutAngleUnscale,
};

// Pass modes: a rule applies when its flag word has every bit of the mode.
enum : uint16_t {
    kModeLeaf = 1,
    kModeBefore = 5,
    kModeAfter = 9,
};

struct RewriteRule {
    uint16_t flags;
    uint16_t pattern[12];
    uint16_t result[18];
};

// The rules of the head's own list (keyed) or the default list.
std::span<const RewriteRule> RewriteFindRules(ExprToken head, bool* keyed);
