// Class-11 objects (calculations, parameters, functions, derivatives): their
// class part, their creation record and the stored form of their expression,
// sub-record 2311.
//
// Stored form, little-endian. Current layout: a chunk header (id 2311, first
// part 48 bytes), then u16 token count n, u16 kind, u16 animation flags, u16 0,
// five doubles (key increment, low, high, step, seconds per step) and the n
// infix tokens as the second part. The older layout is u16 kind, u16 count and
// the tokens. Readers check every count against the bytes there are before
// anything is copied.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/values/expr.h"
#include "core/values/measurements.h"

struct ParamAnimation {
    uint16_t flags;
    double low;
    double high;
    double step;
    double secondsPerStep;
    double keyIncrement;
};

struct CalcClassData {
    MeasClassData meas;
    int32_t kind;
    uint32_t infixCount;
    ExprToken* infix;  // the object's infix string, kept for editing and display
    CompiledExpr compiled;
    double memoResult;    // the last call's value
    double memoArgument;  // and its argument
    int32_t memoResultValid;
    int32_t memoValid;  // 0: the memo is empty
    ParamAnimation animation;
    int32_t inCall;  // set while the expression is evaluated or analysed for a call
    int32_t definitionCurrent;  // 0: the definition must be laid out again
    int32_t inDefinition;       // set while the definition is laid out
};

// What the Calculator fills and the creation hook takes over.
struct CalcRecord {
    ExprRecord expr;
    ParamAnimation animation;
    MeasInitRecord meas;
};

inline constexpr int32_t kCalcClass = 11;
inline constexpr uint32_t kExprRecordId = 2311;
inline constexpr uint32_t kExprFirstPartSize = 48;

CalcClassData* CalcData(SketchObject* object);
const CalcClassData* CalcData(const SketchObject* object);

// A class-11 object of the Function kind or one below it.
bool FuncIsFunction(const SketchObject* object);

// Kind and the one-token string "0", the rest cleared; false, with nothing
// allocated, when memory runs out.
bool CalcCreateRecord(CalcRecord* record, int32_t kind);

// The stored size of an expression of tokenCount tokens in the current or the
// older layout.
uint32_t ExprStoredSize(uint32_t tokenCount, bool older);

// Writes the stored form into destination and sets written; 101 with nothing
// written when it does not fit or the count exceeds 16 bits.
StatusCode ExprStoredWrite(std::span<uint8_t> destination, const ExprRecord* record,
                           const ParamAnimation* animation, bool older, uint32_t* written);

// Reads a stored form into a new token array of record (the animation block is
// zero for a short first part or the older layout) and sets used to the bytes
// it took. 35 for damage, 9 for a kind above 4, 100 without memory; on failure
// nothing is allocated and record and animation are unchanged. A first part
// longer than 48 bytes is read with notice 3.
StatusCode ExprStoredRead(std::span<const uint8_t> source, bool older, ExprRecord* record,
                          ParamAnimation* animation, uint32_t* used);
