// The interpreter of the menu rule program over the last selection analysis,
// its sixteen predicates, and the motion controller items that predicate 8
// refreshes.
#pragma once

#include <cstdint>
#include <span>

struct SketchObject;

inline constexpr int32_t kPredicateCount = 16;
inline constexpr int32_t kMotionItemCount = 8;

// Update handler 1: the clauses of the command's program at the offset.
bool CmdRuleEval(uint16_t record, int32_t offset, int32_t* text, int32_t* state, int32_t* execIndex,
                 int32_t* execArg);
// The same over any program, for the command code. A clause that does not fit
// the program (a length that runs past its end or leaves no room for a
// result, an operand past the clause, a kind, flag or predicate outside its
// table, no result) ends the run: disabled, with the outputs untouched.
bool CmdRuleRun(std::span<const uint8_t> program, int32_t offset, int32_t code, uint16_t record, int32_t* text,
                int32_t* state, int32_t* execIndex, int32_t* execArg);
// Predicate p (0..15) for the record; 0 outside the table.
int32_t CmdPredicate(int32_t p, uint16_t record);
// Points where the two objects meet: 0, 1 or 2.
int32_t CmdIntersectionCount(const SketchObject* a, const SketchObject* b);
// The last pushed state of motion controller item i (0 enabled, 1 checked, 2
// disabled) and its text; false outside 0..7.
bool CmdMotionItem(int32_t i, int32_t* state, const char** text);
