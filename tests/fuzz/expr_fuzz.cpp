// Feeds fuzzed bytes to the expression reader, compiler and evaluator. The
// first byte chooses: bit 0 the older stored layout, bit 1 a self object, bits
// 2 to 4 the kind of a raw token stream. The rest is read as a stored
// expression; when that fails it is taken as a raw stream of 16-bit tokens.
// The compiled result becomes the definition of a function that the
// candidates include, so damaged inputs can define it through itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"
#include "free_calc.h"

static constexpr uint32_t kMaxRawTokens = 4096;

// Compiles tokens of the kind into the function object, parents set as given.
static void Define(SketchObject* function, ExprRecord* record, ListHandle candidates, SketchObject* self)
{
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    if (ExprCompile(record, candidates, self, &compiled, &parents, nullptr) != kExprOk)
        return;
    CalcClassData* data = CalcData(function);
    ExprFree(&data->compiled);
    data->compiled = compiled;
    data->memoValid = 0;
    ListFree(&function->parents);
    function->parents = parents;
}

static void Exercise(ExprRecord* record, bool withSelf, SketchObject* target, ListHandle candidates)
{
    uint32_t position = 0;
    ExprCompile(record, candidates, nullptr, nullptr, nullptr, &position);
    char text[256];
    for (uint32_t i = 0; i < record->tokenCount && i < 64; ++i)
        ExprTokenText(record->tokens[i], record->kind, text, i % 2 == 0);
    ExprInsertTimes(record);
    ExprToken call[] = {kExprCall + 3, 2, kExprPoint, 5, kExprDistanceUnit + 1, kExprClose};
    ExprRecord callRecord = {.kind = kExprCalculation, .tokenCount = 6, .tokens = call};
    if (record->kind != kExprCalculation) {
        Define(target, record, candidates, withSelf ? target : nullptr);
        const CompiledExpr& compiled = CalcData(target)->compiled;
        for (uint32_t i = 0; i < compiled.tokenCount && i < 64; ++i)
            ExprOperandLength({compiled.tokens, compiled.tokenCount}, i);
        record = &callRecord;  // a calculation that calls the new definition
    }
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    if (ExprCompile(record, candidates, nullptr, &compiled, &parents, &position) == kExprOk) {
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(parents, &count);
        double value = 0;
        ExprEvaluate(&compiled, {entries, count}, &value);
        ExprEvaluate(&compiled, {entries, count}, &value);
        for (uint32_t i = 1; i < compiled.tokenCount; ++i)
            ExprNeedsParens(compiled.tokens[i - 1], compiled.tokens[i], i % 2 == 1);
    }
    ExprFree(&compiled);
    ListFree(&parents);
}

// Writes the record in both layouts and reads each back.
static void RoundTrip(const ExprRecord* record, const ParamAnimation* animation)
{
    if (record->tokenCount > 0xFFFF)
        return;
    for (bool older : {false, true}) {
        const uint32_t size = ExprStoredSize(record->tokenCount, older);
        auto* bytes = static_cast<uint8_t*>(MemAlloc(size, 0));
        uint32_t written = 0;
        if (bytes && ExprStoredWrite({bytes, size}, record, animation, older, &written) == kStatusOk) {
            ExprRecord back = {};
            ParamAnimation a = {};
            uint32_t used = 0;
            if (ExprStoredRead({bytes, written}, older, &back, &a, &used) == kStatusOk)
                MemFree(back.tokens);
        }
        MemFree(bytes);
    }
}

// A raw token stream as an owned token array.
static bool RawRecord(std::span<const uint8_t> bytes, int32_t kind, ExprRecord* record)
{
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(bytes.size() / 2, kMaxRawTokens));
    auto* tokens = static_cast<ExprToken*>(MemAlloc(count * sizeof(ExprToken) + 2, 0));
    if (!tokens)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        tokens[i] = StreamGetU16(bytes.data() + 2 * i);
    *record = {.kind = kind, .tokenCount = count, .tokens = tokens};
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    SketchObject* value = NewFreeCalc(46, 2, true);
    SketchObject* undefined = NewFreeCalc(46, 0, false);
    SketchObject* square = NewFreeCalc(54, 0, true);
    SketchObject* target = NewFreeCalc(54, 0, true);
    ListHandle candidates = 0;
    for (SketchObject* o : {value, undefined, square, target})
        if (o)
            ListAppend(&candidates, o->handle);
    if (square) {
        ExprToken body[] = {kExprVariable, kExprPower, 2, kExprPlus, kExprValue + 0};
        ExprRecord definition = {.kind = kExprFormYofX, .tokenCount = 5, .tokens = body};
        Define(square, &definition, candidates, nullptr);
    }
    ExprRecord record = {};
    ParamAnimation animation = {};
    uint32_t used = 0;
    const bool read = ExprStoredRead(bytes, flags & 1, &record, &animation, &used) <= kStatusLastNotice;
    if (read || RawRecord(bytes, (flags >> 2) % 5, &record)) {
        RoundTrip(&record, &animation);
        if (target)
            Exercise(&record, flags & 2, target, candidates);
        MemFree(record.tokens);
    }
    for (SketchObject* o : {square, target})
        if (o)
            ExprFree(&CalcData(o)->compiled);
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
