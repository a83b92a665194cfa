// Token strings: number literals, the implicit times sign, sub-expression
// lengths of the reverse-Polish form and the plain text of single tokens.
#include <cstring>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/model/units.h"
#include "core/values/expr.h"

// WriteConstant in the infix writer recognises pi and e by exact equality with these same digits,
// so the two places must change together.
static constexpr double kExprPiValue = 3.1415926535898;
static constexpr double kExprEValue = 2.7182818284591;
// Each unit family takes three consecutive token values from its base token.
static constexpr uint32_t kUnitVariants = 3;

// Entry numbers in string lists. The two unit entries belong to the unit word list, the others to
// the calculator list. The character and operator entries are single strings from which one
// character is picked by position.
enum : uint16_t {
    kEntryCharacters = 26,  // "0123456789.()pe"
    kEntryPiName = 27,
    kEntryOperators = 29,   // "+-*/^-"
    kEntryVariables = 34,   // + kind
    kEntryDistanceUnits = 8,
    kEntryAngleUnits = 11,
};

static bool IsDigit(ExprToken token)
{
    // Digit tokens are their own values and tokens are unsigned, so one comparison is enough.
    return token <= 9;
}

// The unit token after a number: its value converted in place and its class.
static bool ReadUnit(ExprToken token, ExprLiteral* literal)
{
    if (token >= kExprDistanceUnit && token < kExprDistanceUnit + kUnitVariants) {
        literal->value = UnitsToPixels(literal->value, token - kExprDistanceUnit);
        literal->tokenClass = kExprDistanceConstant;
        return true;
    }
    if (token >= kExprAngleUnit && token < kExprAngleUnit + kUnitVariants) {
        // The first angle token means radians; the other two are both converted as directed
        // degrees.
        const int32_t unit = token == kExprAngleUnit ? kUnitRadians : kUnitDirectedDegrees;
        literal->value = UnitsAngleToRadians(literal->value, unit);
        literal->tokenClass = kExprAngleConstant;
        return true;
    }
    return false;
}

// Reads an optional sign, then digits with at most one point, or else pi or e, then an optional
// unit. The length covers all of these: minus, 2, point, 5 gives -2.5 with length 4. A sign or a
// point alone is no literal and gives length 0, as does a start past the end.
ExprLiteral ExprParseLiteral(std::span<const ExprToken> tokens, uint32_t at)
{
    ExprLiteral literal = {.found = false, .piOrE = false, .length = 0, .value = 0, .tokenClass = kExprConstant};
    const size_t count = tokens.size();
    size_t i = at;
    const bool negative = i < count && (tokens[i] == kExprMinus || tokens[i] == kExprNegate);
    if (negative)
        ++i;
    bool point = false;
    double fraction = 1.0;
    // A second point ends the literal, so 1.2.3 stops after 1.2.
    for (; i < count && (IsDigit(tokens[i]) || (tokens[i] == kExprPoint && !point)); ++i) {
        if (tokens[i] == kExprPoint) {
            point = true;
        } else if (point) {
            // Each decimal place has a tenth of the weight before it: for 12.5 the value goes 1,
            // 12, then 12 + 5 * 0.1.
            fraction *= 0.1;
            literal.value += tokens[i] * fraction;
            literal.found = true;
        } else {
            literal.value = literal.value * 10 + tokens[i];
            literal.found = true;
        }
    }
    // Pi and e count just where no digit or point came before, so a 2 followed by pi ends at the 2
    // and becomes a product later.
    if (!literal.found && !point && i < count && (tokens[i] == kExprPi || tokens[i] == kExprE)) {
        literal.value = tokens[i] == kExprPi ? kExprPiValue : kExprEValue;
        literal.found = literal.piOrE = true;
        ++i;
    }
    if (!literal.found)
        return {.found = false, .piOrE = false, .length = 0, .value = 0, .tokenClass = kExprConstant};
    if (i < count && ReadUnit(tokens[i], &literal))
        ++i;
    // The sign is applied after the unit conversion, and zero is left alone so that no negative
    // zero arises.
    if (negative && literal.value != 0)
        literal.value = -literal.value;
    literal.length = static_cast<uint32_t>(i - at);
    return literal;
}

bool ExprTokenFollowsAsProduct(ExprToken token)
{
    // Tells whether a token directly after a number starts a new factor. Operators, digits and the
    // closing parenthesis do not.
    switch (ExprTokenClass(token)) {
    case 0:
        return token == kExprPi || token == kExprE || token == kExprOpen || token == kExprVariable;
    case kExprFunction:
        return ExprTokenIndex(token) < kExprBuiltinCount;
    case kExprValue:
    case kExprCall:
        return true;
    default:
        return false;
    }
}

// Walks the literals of the string; with out, copies it there with the times
// signs inserted. Returns the number of times signs.
static uint32_t CopyWithTimes(std::span<const ExprToken> tokens, ExprToken* out)
{
    uint32_t inserted = 0;
    for (uint32_t i = 0; i < tokens.size();) {
        // A token that starts no literal is copied singly, and a literal found has at least one
        // token, so the walk moves forward each time.
        const ExprLiteral literal = ExprParseLiteral(tokens, i);
        const uint32_t step = literal.found ? literal.length : 1;
        if (out)
            std::memcpy(out + i + inserted, tokens.data() + i, step * sizeof(ExprToken));
        i += step;
        // For 2 x, the 2 goes to slot 0, the times sign to slot 1, and x to slot 2 on the next
        // round because inserted is then 1. A literal that is pi or e gets no sign after it.
        if (literal.found && !literal.piOrE && i < tokens.size() && ExprTokenFollowsAsProduct(tokens[i])) {
            if (out)
                out[i + inserted] = kExprTimes;
            ++inserted;
        }
    }
    return inserted;
}

bool ExprInsertTimes(ExprRecord* record)
{
    const std::span<const ExprToken> tokens(record->tokens, record->tokenCount);
    // The first pass counts and the second writes, so both must see the same tokens. The old array
    // is freed after the copy, and a failed allocation leaves the record as it was. Running this
    // again changes nothing, as the signs now stand between the factors.
    const uint32_t inserted = CopyWithTimes(tokens, nullptr);
    if (inserted == 0)
        return true;
    const uint32_t count = record->tokenCount + inserted;
    auto* grown = static_cast<ExprToken*>(MemAlloc(count * sizeof(ExprToken), 0));
    if (!grown)
        return false;
    CopyWithTimes(tokens, grown);
    MemFree(record->tokens);
    record->tokens = grown;
    record->tokenCount = count;
    return true;
}

// Operands a reverse-Polish token takes.
static uint32_t OperandCount(ExprToken token)
{
    // Relies on the binary operators having consecutive values from plus to power, with negate
    // outside that range.
    if (token >= kExprPlus && token <= kExprPower)
        return 2;
    const ExprToken tokenClass = ExprTokenClass(token);
    return token == kExprNegate || tokenClass == kExprFunction || tokenClass == kExprCall ? 1 : 0;
}

// Finds how many tokens the sub-expression ending at last takes up, by walking back while operands
// are owed. For a b c * + from the last token, the debt runs 2, 3, 2, 1, 0 and the length is 5. If
// the string starts before the debt is paid, the length reaches back to index 0.
uint32_t ExprOperandLength(std::span<const ExprToken> tokens, uint32_t last)
{
    if (last >= tokens.size())
        return 0;
    uint32_t pending = OperandCount(tokens[last]);
    uint32_t i = last;
    while (pending > 0 && i > 0)
        pending = pending - 1 + OperandCount(tokens[--i]);
    return last - i + 1;
}

static void CopyText(char* buffer, std::string_view text)
{
    // Text is cut to 255 bytes plus the terminator, so buffers passed down here need 256 bytes.
    const size_t n = text.size() < 255 ? text.size() : 255;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

static void CopyCharacter(char* buffer, uint16_t entry, size_t position)
{
    const std::string_view text = ListString(kListCalculator, entry);
    // A position past the end of the list entry gives an empty string instead of a read out of
    // range.
    CopyText(buffer, position < text.size() ? text.substr(position, 1) : std::string_view());
}

// The kind matters for the variable token alone, whose name depends on the form of the function. A
// token that no branch takes leaves the buffer empty.
void ExprTokenText(ExprToken token, int32_t kind, char* buffer, bool withParenthesis)
{
    buffer[0] = 0;
    const uint16_t index = ExprTokenIndex(token);
    // Point, pi and variable are tested before the general character range below, which would
    // otherwise take the first two. The point shows the current decimal separator, not the
    // character in the list.
    if (token == kExprPoint) {
        buffer[0] = gDecimalSeparator;
        buffer[1] = 0;
    } else if (token == kExprPi) {
        CopyText(buffer, ListString(kListCalculator, kEntryPiName));
    } else if (token == kExprVariable) {
        if (kind >= kExprFormYofX && kind <= kExprFormThetaOfR)
            CopyText(buffer, ListString(kListCalculator, static_cast<uint16_t>(kEntryVariables + kind)));
    } else if (token < kExprVariable) {
        CopyCharacter(buffer, kEntryCharacters, token);
    } else if (token >= kExprAngleUnit && token < kExprAngleUnit + kUnitVariants) {
        CopyText(buffer, ListString(kListUnitWords, static_cast<uint16_t>(kEntryAngleUnits + token - kExprAngleUnit)));
    } else if (token >= kExprDistanceUnit && token < kExprDistanceUnit + kUnitVariants) {
        CopyText(buffer, ListString(kListUnitWords, static_cast<uint16_t>(kEntryDistanceUnits + token - kExprDistanceUnit)));
    } else if (token >= kExprPlus && token <= kExprNegate) {
        CopyCharacter(buffer, kEntryOperators, index);
    } else if (ExprTokenClass(token) == kExprFunction && index < kExprBuiltinCount) {
        CopyText(buffer, ListString(kListCalculator, index));
        if (withParenthesis)
            TextAppend(buffer, 256, "(", 0);
    }
}
