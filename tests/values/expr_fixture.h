// Expression tests: token strings written as words, class-11 objects in a
// fresh sketch, and compiling and evaluating such strings.
//
// Words: a number ("12.5") is one token per character; ( ) + - * / ^ as
// themselves; "~" the unary-minus token; pi, e, x; rad deg ddeg and px cm in
// for the units; "sin(" ... "trunc(" the built-ins; "vN" the value and "fN("
// the call of candidate N; "end" the end marker; "#hhhh" a raw token.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/model/kinds.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"
#include "sketch_fixture.h"
#include "free_calc.h"

inline std::vector<ExprToken> Tokens(const std::string& text)
{
    static const char* const kBuiltins[] = {"sin(", "cos(", "tan(", "Arcsin(", "Arccos(", "Arctan(", "abs(",
                                            "sqrt(", "ln(", "log(", "sgn(", "round(", "trunc("};
    static const char* const kUnits[] = {"rad", "deg", "ddeg", "px", "cm", "in"};
    static const std::string kOperators = "+-*/^";
    std::vector<ExprToken> tokens;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        auto push = [&](int token) { tokens.push_back(static_cast<ExprToken>(token)); };
        if (w == "(") { push(kExprOpen); continue; }
        if (w == ")") { push(kExprClose); continue; }
        if (w == "~") { push(kExprNegate); continue; }
        if (w == "pi") { push(kExprPi); continue; }
        if (w == "e") { push(kExprE); continue; }
        if (w == "x") { push(kExprVariable); continue; }
        if (w == "end") { push(kExprEnd); continue; }
        if (w == "D(") { push(kExprDerivative); continue; }
        if (w.size() == 1 && kOperators.find(w[0]) != std::string::npos) {
            push(kExprPlus + static_cast<int>(kOperators.find(w[0])));
            continue;
        }
        if (w[0] == '#') { push(static_cast<int>(std::strtol(w.c_str() + 1, nullptr, 16))); continue; }
        if (w[0] == 'v') { push(kExprValue + std::atoi(w.c_str() + 1)); continue; }
        if (w[0] == 'f' && w.back() == '(') { push(kExprCall + std::atoi(w.c_str() + 1)); continue; }
        bool named = false;
        for (int k = 0; k < 13 && !named; ++k)
            if (w == kBuiltins[k]) { push(kExprFunction + k); named = true; }
        for (int u = 0; u < 6 && !named; ++u)
            if (w == kUnits[u]) { push((u < 3 ? kExprAngleUnit : kExprDistanceUnit - 3) + u); named = true; }
        if (named)
            continue;
        for (char c : w) {
            EXPECT_TRUE((c >= '0' && c <= '9') || c == '.') << "unknown word " << w;
            push(c == '.' ? kExprPoint : c - '0');
        }
    }
    return tokens;
}

// A build's results; the arrays are freed with the object.
struct Build {
    int32_t status = 0;
    uint32_t errorPosition = 0;
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    std::vector<ExprToken> infix;  // after renumbering

    Build() = default;
    Build(const Build&) = delete;
    Build& operator=(const Build&) = delete;
    ~Build()
    {
        ExprFree(&compiled);
        ListFree(&parents);
    }
    std::vector<ExprToken> Output() const { return {compiled.tokens, compiled.tokens + compiled.tokenCount}; }
    std::vector<double> Pool() const { return {compiled.constants, compiled.constants + compiled.constantCount}; }
};

class ExprFixture : public SketchFixture {
public:
    void TearDown() override
    {
        for (SketchObject* object : calcs) {
            CalcClassData* data = CalcData(object);
            ExprFree(&data->compiled);
            MemFree(data->infix);
            data->infix = nullptr;
        }
        SketchFixture::TearDown();
    }

    // A class-11 object of the kind (46 a measurement, 54 a function) whose
    // value is value when valid.
    SketchObject* NewCalc(int32_t kind, double value = 0, bool valid = true)
    {
        SketchObject* object = NewFreeCalc(kind, value, valid);
        EXPECT_NE(object, nullptr);
        calcs.push_back(object);
        return object;
    }

    // A function y = f(x) defined by text over the candidates.
    SketchObject* NewFunction(const std::string& text, std::initializer_list<const SketchObject*> candidates = {})
    {
        SketchObject* f = NewCalc(kKindFunction);
        Define(f, text, candidates);
        return f;
    }

    // Compiles text into the class-11 object, with its new parents. A damaged
    // definition may name the object itself, which no parent link allows: its
    // list is then set without linking.
    void Define(SketchObject* f, const std::string& text, std::initializer_list<const SketchObject*> candidates,
                bool damaged = false)
    {
        std::vector<ExprToken> tokens = Tokens(text);
        ExprRecord record = {.kind = kExprFormYofX, .tokenCount = static_cast<uint32_t>(tokens.size()),
                             .tokens = tokens.data()};
        ListHandle list = HandleList(candidates);
        CompiledExpr compiled = {};
        ListHandle parents = 0;
        ASSERT_EQ(ExprCompile(&record, list, nullptr, &compiled, &parents, nullptr), kExprOk) << text;
        ListFree(&list);
        ExprFree(&CalcData(f)->compiled);
        CalcData(f)->compiled = compiled;
        CalcData(f)->memoValid = 0;
        ObjUnlinkFromParents(f);
        ListFree(&f->parents);
        if (damaged) {
            f->parents = parents;
        } else if (parents) {
            // Objects with parents are built by the calculation or function row.
            f->row = KindIsA(f->kind, kKindFunction) ? 75 : 52;
            ASSERT_TRUE(ObjSetParents(f, parents));
        }
    }

    // Builds (or only checks, with check set) text of the kind over the candidates.
    void Compile(Build* b, const std::string& text, int32_t kind = kExprCalculation, ListHandle candidates = 0,
                 SketchObject* self = nullptr, bool check = false)
    {
        b->infix = Tokens(text);
        ExprRecord record = {.kind = kind, .tokenCount = static_cast<uint32_t>(b->infix.size()),
                             .tokens = b->infix.data()};
        b->status = check ? ExprCompile(&record, candidates, self, nullptr, nullptr, &b->errorPosition)
                          : ExprCompile(&record, candidates, self, &b->compiled, &b->parents, &b->errorPosition);
    }

    // The value of a calculation over the candidates; nullopt when undefined.
    std::optional<double> Evaluate(const std::string& text, ListHandle candidates = 0)
    {
        Build b;
        Compile(&b, text, kExprCalculation, candidates);
        EXPECT_EQ(b.status, kExprOk) << text;
        if (b.status != kExprOk)
            return std::nullopt;
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(b.parents, &count);
        double value = 0;
        if (!ExprEvaluate(&b.compiled, {entries, count}, &value))
            return std::nullopt;
        return value;
    }

    std::vector<SketchObject*> calcs;
};
