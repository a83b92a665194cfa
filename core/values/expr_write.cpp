// The infix writer: a recursive walk down the reverse-Polish string from the
// last token, writing parentheses where the operator above binds tighter.
#include "core/values/expr_write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/model/units.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/values/calc_objects.h"
#include "core/values/derivative.h"
#include "core/values/expr_record.h"

// Must equal the values ExprParseLiteral gives for pi and e, because WriteConstant compares
// without tolerance.
static constexpr double kPiValue = 3.1415926535898;
static constexpr double kEValue = 2.7182818284591;

static bool Append(ChunkArray* out, ExprToken token)
{
    // Asking for the element one past the last is what extends the array; a null slot is treated
    // as lack of memory.
    auto* slot = static_cast<ExprToken*>(ChunkArrayAt(out, ChunkArrayLastIndex(out) + 1));
    if (!slot)
        return false;
    *slot = token;
    return true;
}

StatusCode ExprCopyCompiled(CompiledExpr* dest, const CompiledExpr* source)
{
    // The extra byte keeps the request above zero for an empty array, so a null result can be read
    // as failure. Both arrays are obtained before dest is touched.
    auto* tokens = static_cast<ExprToken*>(MemAlloc(size_t{source->tokenCount} * sizeof(ExprToken) + 1, 0));
    auto* constants = static_cast<double*>(MemAlloc(size_t{source->constantCount} * sizeof(double) + 1, 0));
    if (!tokens || !constants) {
        MemFree(tokens);
        MemFree(constants);
        return kStatusNoMemory;
    }
    if (source->tokenCount > 0)
        std::memcpy(tokens, source->tokens, source->tokenCount * sizeof(ExprToken));
    if (source->constantCount > 0)
        std::memcpy(constants, source->constants, source->constantCount * sizeof(double));
    ExprFree(dest);
    *dest = *source;
    // The struct copy has just brought over the source's pointers. They must be replaced, or both
    // expressions would own the same arrays.
    dest->tokens = tokens;
    dest->constants = constants;
    return kStatusOk;
}

StatusCode ExprWriteNumber(double value, ChunkArray* out)
{
    char text[32];
    // Seven significant digits are kept, so a constant can lose precision here. For example,
    // 1.5e-7 prints as 1.5e-07 and comes out as the tokens of (1.5*10^-7).
    std::snprintf(text, sizeof text, "%.7g", value);
    const bool exponent = std::strchr(text, 'e') != nullptr;
    // The parentheses keep the product together as one operand. Without them a following power
    // would apply to the exponent instead of the whole number.
    if (exponent && !Append(out, kExprOpen))
        return kStatusNoMemory;
    bool inExponent = false;
    bool leading = false;  // zeros directly after the exponent's start are dropped
    for (const char* c = text; *c; ++c) {
        bool ok = true;
        // The printed point may follow the locale, so both the plain point and the current
        // separator are accepted.
        if (*c == '.' || *c == gDecimalSeparator) {
            ok = Append(out, kExprPoint);
        } else if (*c >= '0' && *c <= '9') {
            // A minus does not end the dropping of zeros, so e-07 becomes -7, while the 0 of e+10
            // stays because the 1 has already cleared the flag. The plus matches no branch and is
            // skipped.
            if (leading && *c == '0')
                continue;
            leading = false;
            ok = Append(out, static_cast<ExprToken>(*c - '0'));
        } else if (*c == '-') {
            ok = Append(out, kExprNegate);
        } else if (*c == 'e') {
            inExponent = leading = true;
            ok = Append(out, kExprTimes) && Append(out, 1) && Append(out, 0) && Append(out, kExprPower);
        }
        if (!ok)
            return kStatusNoMemory;
    }
    if (inExponent && !Append(out, kExprClose))
        return kStatusNoMemory;
    return kStatusOk;
}

// A literal of the class in the current sketch's unit, then its unit token.
static StatusCode WriteLiteral(ExprToken tokenClass, double value, ChunkArray* out)
{
    int32_t unit = 0;
    if (tokenClass == kExprAngleConstant) {
        unit = gCurrentSketch ? gCurrentSketch->prefs.angleUnit : kUnitRadians;
        // The conversion must see the unit before the next step replaces it, because plain and
        // directed degrees are converted differently yet are written with the same unit token.
        value = gCurrentSketch ? UnitsAngleFromRadians(value, unit == kUnitDirectedDegrees) : value;
        if (unit == kUnitDegrees)
            unit = kUnitDirectedDegrees;
    } else {
        unit = gCurrentSketch ? gCurrentSketch->prefs.distanceUnit : 0;
        value = gCurrentSketch ? UnitsFromPixels(value) : value;
    }
    const StatusCode status = ExprWriteNumber(value, out);
    if (status != kStatusOk)
        return status;
    // Adding the unit number to the base assumes that the unit numbers run in the same order as
    // the unit tokens.
    const int32_t base = tokenClass == kExprAngleConstant ? kExprAngleUnit : kExprDistanceUnit;
    return Append(out, static_cast<ExprToken>(base + unit)) ? kStatusOk : kStatusNoMemory;
}

static StatusCode WriteConstant(const CompiledExpr* compiled, ExprToken token, ChunkArray* out)
{
    const uint16_t index = ExprTokenIndex(token);
    // Index 0 of the plain constant class stands for the variable, not for an entry of the pool.
    if (ExprTokenClass(token) == kExprConstant && index == 0)
        return Append(out, kExprVariable) ? kStatusOk : kStatusNoMemory;
    // An index outside the pool writes nothing and is not reported as an error.
    if (index >= compiled->constantCount)
        return kStatusOk;
    const double value = compiled->constants[index];
    if (ExprTokenClass(token) != kExprConstant)
        return WriteLiteral(ExprTokenClass(token), value, out);
    if (value == kPiValue || value == kEValue)
        return Append(out, value == kPiValue ? kExprPi : kExprE) ? kStatusOk : kStatusNoMemory;
    return ExprWriteNumber(value, out);
}

// Writes the two operands of the binary operator at last around it.
static StatusCode WriteBinary(const CompiledExpr* compiled, ChunkArray* out, uint32_t last, bool rightFirst)
{
    const ExprToken op = compiled->tokens[last];
    const std::span<const ExprToken> tokens(compiled->tokens, compiled->tokenCount);
    const uint32_t rightEnd = last - 1;
    // The right operand ends just before the operator, and its length tells where the left one
    // ends. In a b + c * with the operator at 4, the right operand is c at 3 with length 1, so the
    // left one ends at 2.
    const uint32_t rightLength = ExprOperandLength(tokens, rightEnd);
    // The right operand reaches back to index 0, which leaves no tokens for a left one. Nothing is
    // written in that case.
    if (rightLength > rightEnd)
        return kStatusOk;
    const uint32_t leftEnd = rightEnd - rightLength;
    const uint32_t first = rightFirst ? rightEnd : leftEnd;
    const uint32_t second = rightFirst ? leftEnd : rightEnd;
    // The side passed on is the written position, not the stored one: whatever is written second
    // counts as the right operand when parentheses are decided.
    StatusCode status = ExprWriteInfix(compiled, out, first, op, false);
    if (status == kStatusOk)
        status = Append(out, op) ? kStatusOk : kStatusNoMemory;
    if (status == kStatusOk)
        status = ExprWriteInfix(compiled, out, second, op, true);
    return status;
}

// Writes an operator around its operands by calling itself on each. For a b + c * this gives
// c*(b+a): plus and times write their right operand first, and the sum needs parentheses under
// times. Positions that cannot be a complete operand write nothing and still answer success, so a
// malformed string yields a shorter result rather than an error.
StatusCode ExprWriteInfix(const CompiledExpr* compiled, ChunkArray* out, uint32_t last, ExprToken above,
                          bool rightOperand)
{
    if (last >= compiled->tokenCount)
        return kStatusOk;
    const ExprToken token = compiled->tokens[last];
    const ExprToken tokenClass = ExprTokenClass(token);
    if (tokenClass == kExprFunction || tokenClass == kExprCall) {
        if (last == 0)
            return kStatusOk;
        // A function or call token already includes its opening parenthesis, so just the closing
        // one is added. The argument is enclosed by that pair and is therefore written with no
        // operator above it.
        if (!Append(out, token))
            return kStatusNoMemory;
        const StatusCode status = ExprWriteInfix(compiled, out, last - 1, 0, false);
        return status != kStatusOk || Append(out, kExprClose) ? status : kStatusNoMemory;
    }
    if (tokenClass == kExprValue)
        return Append(out, token) ? kStatusOk : kStatusNoMemory;
    if (tokenClass == kExprConstant || tokenClass == kExprAngleConstant || tokenClass == kExprDistanceConstant)
        return WriteConstant(compiled, token, out);
    // The operators run from plus to negate. One at index 0 has no operand before it, and stopping
    // here also keeps last - 1 from wrapping.
    if (token < kExprPlus || token > kExprNegate || last == 0)
        return kStatusOk;
    // Zero marks the outermost level or a function's argument, where no parentheses are needed.
    const bool parens = above != 0 && ExprNeedsParens(token, above, rightOperand);
    if (parens && !Append(out, kExprOpen))
        return kStatusNoMemory;
    StatusCode status = kStatusOk;
    if (token == kExprNegate) {
        status = Append(out, kExprNegate) ? ExprWriteInfix(compiled, out, last - 1, token, true) : kStatusNoMemory;
    } else {
        status = WriteBinary(compiled, out, last, token == kExprPlus || token == kExprTimes);
    }
    if (status == kStatusOk && parens && !Append(out, kExprClose))
        return kStatusNoMemory;
    return status;
}

StatusCode ExprToInfix(ExprRecord* record, const CompiledExpr* compiled)
{
    ChunkArray* out = ChunkArrayNew(sizeof(ExprToken), compiled->tokenCount * 2, 64, 0);
    if (!out)
        return kStatusNoMemory;
    // An empty expression is handled apart because its count minus 1 would wrap to a huge index.
    StatusCode status = compiled->tokenCount == 0
                            ? kStatusOk
                            : ExprWriteInfix(compiled, out, compiled->tokenCount - 1, 0, false);
    // Counts what was appended, which can exceed the compiled count through parentheses, digits
    // and units.
    const auto count = static_cast<uint32_t>(ChunkArrayLastIndex(out) + 1);
    auto* tokens = status == kStatusOk ? static_cast<ExprToken*>(MemAlloc(count * sizeof(ExprToken) + 1, 0)) : nullptr;
    if (status == kStatusOk && !tokens)
        status = kStatusNoMemory;
    if (status == kStatusOk) {
        for (uint32_t i = 0; i < count; ++i)
            tokens[i] = *static_cast<ExprToken*>(ChunkArrayAt(out, static_cast<int32_t>(i)));
        // The record's old tokens are released once the new array is complete, so a failure on the
        // way leaves the record usable. The chunk array is freed on both paths.
        MemFree(record->tokens);
        record->tokens = tokens;
        record->tokenCount = count;
    }
    ChunkArrayFree(out);
    return status;
}

// ---- Plain text

namespace {

// Appends to a bounded buffer while counting the whole length.
struct TextSink {
    char* buffer;
    size_t size;
    size_t length;

    void Put(std::string_view text)
    {
        // With size 8 and length 5, two more characters fit before the terminator. The length
        // still grows by the full text, so after the first cut nothing more is written while
        // measuring goes on.
        if (buffer && length + 1 < size) {
            const size_t n = std::min(text.size(), size - 1 - length);
            std::memcpy(buffer + length, text.data(), n);
            buffer[length + n] = 0;
        }
        length += text.size();
    }

    void PutName(SketchObject* function, int32_t mode)
    {
        char name[256];
        const size_t n = FuncNameText(function, mode, name, sizeof name);
        Put({name, n});
    }
};

constexpr uint16_t kEntryDerivativeOf = 46;
constexpr int32_t kLabelLevelName = 6;

void PutToken(TextSink* sink, SketchObject* object, ExprToken token)
{
    const ExprToken tokenClass = ExprTokenClass(token);
    // Calls and values refer to a parent of the object by the index held in the token. If that
    // parent is absent, the token is passed to ExprTokenText below.
    SketchObject* parent =
        tokenClass == kExprCall || tokenClass == kExprValue ? ObjParent(object, ExprTokenIndex(token)) : nullptr;
    if (tokenClass == kExprCall && parent) {
        sink->PutName(parent, 1);
    } else if (tokenClass == kExprValue && parent) {
        int32_t length = 0;
        const char* label = GetObjectLabel(parent, kLabelLevelName, &length);
        // A missing label or a negative length becomes an empty text, as the length would
        // otherwise turn into a huge unsigned size.
        const std::string_view text(label ? label : "", label ? static_cast<size_t>(std::max(length, 0)) : 0);
        const bool parens = ExprLabelNeedsParens(text.data(), text.size());
        sink->Put(parens ? "(" : "");
        sink->Put(text);
        sink->Put(parens ? ")" : "");
    } else {
        char text[256];
        ExprTokenText(token, CalcData(object)->kind, text, true);
        sink->Put(text);
    }
}

}  // namespace

size_t ExprWriteText(SketchObject* object, size_t size, char* buffer, bool expressionOnly)
{
    TextSink sink = {.buffer = buffer, .size = size, .length = 0};
    // Terminates the buffer at once, so it holds a valid string even if nothing is appended.
    if (buffer && size > 0)
        buffer[0] = 0;
    const CalcClassData* data = CalcData(object);
    // Two different kinds are tested here: data->kind is the form of the expression, while
    // object->kind is the kind of the sketch object.
    if (!expressionOnly && data->kind != kExprCalculation) {
        sink.PutName(object, 2);
        if (object->kind == kKindApproximateDerivative) {
            sink.Put(ListString(kListCalculator, kEntryDerivativeOf));
            if (SketchObject* function = ObjParent(object, 0))
                sink.PutName(function, 2);
            // An approximate derivative is described by the function it comes from, so its own
            // infix tokens are not written.
            return sink.length + 1;
        }
        sink.Put("=");
    }
    // Uses the infix tokens kept in the object, not the compiled form, so the text follows what
    // those tokens say.
    for (uint32_t i = 0; i < data->infixCount; ++i)
        PutToken(&sink, object, data->infix[i]);
    return sink.length + 1;
}
