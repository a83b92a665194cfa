// Rewriting and derivative tests: functions compiled from words (see
// expr_fixture.h), rewritten, written back as infix and shown as plain text
// ("3*x^2", "f0(" for a call, "v0" for a value, "~" for the unary minus).
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "core/model/sketch.h"
#include "core/values/expr_write.h"
#include "core/values/rewrite.h"
#include "expr_fixture.h"

// Turns infix tokens into text that tests can compare. The operator lookup relies on kExprPlus to
// kExprNegate being consecutive and in the order of its string. A token that fits no case appears
// as # and its number, so it shows up in a mismatch instead of vanishing.
inline std::string InfixText(const ExprToken* tokens, uint32_t count)
{
    // Indexed by the function number, 0 to 13. Each name carries its opening bracket because the
    // function token stands for both; the closing bracket is a token of its own.
    static const char* const kBuiltins[] = {"sin(", "cos(", "tan(", "Arcsin(", "Arccos(", "Arctan(", "abs(",
                                            "sqrt(", "ln(", "log(", "sgn(", "round(", "trunc(", "D("};
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        const ExprToken t = tokens[i];
        if (t <= 9) text += static_cast<char>('0' + t);
        else if (t == kExprPoint) text += '.';
        else if (t == kExprOpen) text += '(';
        else if (t == kExprClose) text += ')';
        else if (t == kExprPi) text += "pi";
        else if (t == kExprE) text += "e";
        else if (t == kExprVariable) text += "x";
        else if (t >= kExprPlus && t <= kExprNegate) text += "+-*/^~"[t - kExprPlus];
        else if (ExprTokenClass(t) == kExprFunction && ExprTokenIndex(t) <= 13) text += kBuiltins[ExprTokenIndex(t)];
        else if (ExprTokenClass(t) == kExprCall) text += "f" + std::to_string(ExprTokenIndex(t)) + "(";
        else if (ExprTokenClass(t) == kExprValue) text += "v" + std::to_string(ExprTokenIndex(t));
        else text += "#" + std::to_string(t);
    }
    return text;
}

inline std::string InfixText(const std::vector<ExprToken>& tokens)
{
    return InfixText(tokens.data(), static_cast<uint32_t>(tokens.size()));
}

class RewriteFixture : public ExprFixture {
public:
    void SetUp() override
    {
        // The base setup goes first, as it provides the sketch. Radians keep unit factors out of
        // the trigonometric functions.
        ExprFixture::SetUp();
        gCurrentSketch->prefs.angleUnit = kUnitRadians;
    }

    // The value of a function's compiled form at x over its parents.
    static std::optional<double> ValueAt(CompiledExpr* c, ListHandle parents, double x)
    {
        // Constant 0 is the slot of x, so a form without constants has nowhere to put it.
        if (c->constantCount == 0)
            return std::nullopt;
        // Writes into the form itself, so x stays there until the next call replaces it.
        c->constants[0] = x;
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(parents, &count);
        double value = 0;
        if (!ExprEvaluate(c, {entries, count}, &value))
            return std::nullopt;
        return value;
    }

    static std::optional<double> ValueAt(SketchObject* f, double x)
    {
        return ValueAt(&CalcData(f)->compiled, f->parents, x);
    }

    // The infix text of a compiled form.
    static std::string WrittenText(const CompiledExpr* c)
    {
        // ExprToInfix allocates the tokens, and they are released here once the text has been
        // copied out of them.
        ExprRecord record = {};
        EXPECT_EQ(ExprToInfix(&record, c), kStatusOk);
        std::string text = InfixText(record.tokens, record.tokenCount);
        MemFree(record.tokens);
        return text;
    }
};
