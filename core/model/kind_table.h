// The kind tree: what an object is, for naming, matching and type tests. Row k
// describes kind k. Every plain kind's parent has a smaller number than the
// kind itself (kind 0 is the root and its own parent); kinds 68 to 74 are unions
// of two kinds, parent and general naming the two members.
#pragma once

#include <cstdint>

struct ObjectKind {
    int32_t id;
    int32_t fileCode;
    int32_t parent;            // for union kinds the first member
    int32_t general;           // generalised kind; for union kinds the second member
    int32_t pathType;          // 0 segment, 1 ray, 2 line, 3 polygon, 4 circle, 5 locus or plot, 6 arc, 8 not a path
    int32_t toolCode;          // 0 straight, 1 ray, 2 line, 3 circle or curve, 5 none
    int32_t imageTakesParent;  // a transformed image takes the parent kind instead
};

inline constexpr int32_t kKindCount = 75;
inline constexpr int32_t kKindFirstUnion = 68;
inline constexpr int32_t kKindFirstParentKind = 76;  // construction rows: the first parent's kind
inline constexpr int32_t kKindLocusChoice = 77;      // construction rows: 37 or 38 by the first parent
inline constexpr int32_t kKindUnknown = 76;          // file-code translation: no such kind
inline constexpr int32_t kKindFileCodeCount = 85;
inline constexpr int32_t kKindFunction = 54;
inline constexpr int32_t kKindDerivative = 57;
inline constexpr int32_t kKindFreeCalculation = 46;  // a new calculation's kind; its dimension sets the final one

extern const ObjectKind kKindTable[kKindCount];
// Stored kind code to kind, for codes 0..84.
extern const int32_t kKindFromFileCode[kKindFileCodeCount];
