// Typed numbers: the text of a number field read as a short expression and
// evaluated on the spot.
#include <cmath>
#include <cstddef>
#include <string_view>

#include "core/base/list.h"
#include "core/base/string_lists.h"
#include "core/base/text.h"
#include "core/values/expr.h"

// Reads typed text as a calculation without parents: TokenizeNumber fills a fixed buffer, and
// TextParseNumber compiles it, evaluates it and releases the result at once. The caller's value is
// written only when all steps succeed.
static constexpr size_t kMaxNumberTokens = 256;
static constexpr uint16_t kEntryDigits = 26;     // list 14: "0123456789.()pe"
static constexpr uint16_t kEntryOperators = 29;  // list 14: "+-*/^-"

// One token per character of a typed number; false at a character that is none.
static bool TokenizeNumber(const char* text, ExprToken* tokens, uint32_t* count)
{
    *count = 0;
    for (size_t i = 0; text[i] != 0;) {
        char c = text[i];
        uint16_t position = 0;
        ExprToken token = 0;
        size_t used = 1;
        if (TextFindInListString(c, kListCalculator, kEntryOperators, &position)) {
            // The position in the list entry is the offset from kExprPlus, so * at position 2
            // becomes kExprTimes.
            token = static_cast<ExprToken>(kExprPlus + position);
        } else if (TextFindInListString(c, kListCalculator, kEntryDigits, &position)) {
            // Here the position is itself the token: 7 gives token 7.
            token = position;
        } else if ((c == 'p' || c == 'P') && (text[i + 1] == 'i' || text[i + 1] == 'I')) {
            token = kExprPi;
            used = 2;
        } else if (c == gDecimalSeparator) {
            token = kExprPoint;
        } else if (!gPiSymbolText.empty() && std::string_view(text + i).starts_with(gPiSymbolText)) {
            token = kExprPi;
            // The symbol may take several bytes. The empty test matters because every text starts
            // with an empty one, and the loop would not advance.
            used = gPiSymbolText.size();
        } else if (c == ' ') {
            // Spaces leave no token, so 1 2 yields the same tokens as 12.
            ++i;
            continue;
        } else {
            return false;
        }
        if (*count == kMaxNumberTokens)
            return false;
        tokens[(*count)++] = token;
        i += used;
    }
    return true;
}

bool TextParseNumber(const char* text, double* value)
{
    ExprToken tokens[kMaxNumberTokens];
    ExprRecord record = {.kind = kExprCalculation, .tokenCount = 0, .tokens = tokens};
    if (!TokenizeNumber(text, tokens, &record.tokenCount) || record.tokenCount == 0)
        return false;
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    uint32_t errorPosition = 0;
    if (ExprCompile(&record, 0, nullptr, &compiled, &parents, &errorPosition) != kExprOk)
        return false;
    double result = 0;
    bool defined = ExprEvaluate(&compiled, {}, &result);
    // Both are released before the result is judged, so an undefined value leaks nothing.
    ExprFree(&compiled);
    ListFree(&parents);
    // The evaluator refuses NaN but lets infinity through, so 1/0 is turned away here.
    if (!defined || !std::isfinite(result))
        return false;
    *value = result;
    return true;
}
