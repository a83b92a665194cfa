// Calculation tests: class-11 objects made through their creation hook from
// token words (see expr_fixture.h), their plain texts and their definitions.
#pragma once

#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/geometry/function_plot.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/values/calc_commands.h"
#include "core/values/calc_objects.h"
#include "core/values/derivative.h"
#include "core/values/parameters.h"
#include "core/values/expr_write.h"
#include "rewrite_fixture.h"

// Builds and edits calculation objects for the tests from short strings of tokens separated by
// spaces. FillRecord turns the words into a record that owns its tokens; Make hands such a record
// to the creation path, while Edit compiles it first and commits the result as an undoable change.
// In both, v0, v1 or f0 in the words are indices into the candidates passed along. The readers
// then show an object's stored tokens, label, text or value without recomputing it.
class CalcFixture : public RewriteFixture {
public:
    void SetUp() override
    {
        // The base set-up comes first, then the undo items for objects, plots and calculations are
        // installed, since tests replay steps that may involve any of them.
        RewriteFixture::SetUp();
        UndoInstallObjectItems();
        PlotInstallUndoItems();
        CalcInstallUndoItems();
    }

    // A record of the form over the words; the tokens are the record's.
    static bool FillRecord(CalcRecord* record, int32_t form, const std::string& words)
    {
        const std::vector<ExprToken> tokens = Tokens(words);
        // The extra byte keeps the request above zero when there are no words. On a false return
        // nothing is left for the caller to free.
        auto* copy = static_cast<ExprToken*>(MemAlloc(tokens.size() * sizeof(ExprToken) + 1, 0));
        if (!copy)
            return false;
        std::copy(tokens.begin(), tokens.end(), copy);
        *record = {.expr = {.kind = form, .tokenCount = static_cast<uint32_t>(tokens.size()), .tokens = copy},
                   .animation = {},
                   .meas = {}};
        if (!MeasDefaultInit(&record->meas, form == kExprCalculation ? kMeasRowCalculation : kMeasRowFunction)) {
            MemFree(copy);
            return false;
        }
        // Set after the defaults, so they override what MeasDefaultInit chose.
        record->meas.precision = 2;
        record->meas.nameMode = 0;
        return true;
    }

    // A calculation (form 4) or function made by its creation hook over the
    // candidates, recomputed; null when it is refused.
    static SketchObject* Make(int32_t form, const std::string& words, const std::vector<SketchObject*>& candidates = {})
    {
        CalcRecord record;
        if (!FillRecord(&record, form, words))
            return nullptr;
        uint16_t status = 0;
        SketchObject* o = nullptr;
        // Without candidates the object is free, in row 0. Otherwise its row is 52 for a
        // calculation or 75 for a function. The kind given here is only a start: "3 cm" ends up as
        // a distance parameter.
        if (candidates.empty()) {
            const CreationRecord free{.row = 0, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                                      .lineStyle = 0, .kind = form == kExprCalculation ? 46 : 54, .color = 0};
            o = CreateObjectFromRecord(free, &record, 0, 0, nullptr, true, false, &status, false);
        } else {
            ListHandle parents = 0;
            for (SketchObject* c : candidates)
                if (!ListAppend(&parents, c->handle)) {
                    ListFree(&parents);
                    // The creation hook that would take over the record is never reached on this
                    // path, so the record is given up here.
                    CalcApplyRecord(nullptr, &record);
                    return nullptr;
                }
            o = CreateObject(form == kExprCalculation ? 52 : 75, &record, parents, 0, true, false, &status);
        }
        if (o)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    // A derivative of f redefined exactly (approximately when that fails).
    static SketchObject* Derive(SketchObject* f)
    {
        ListHandle parents = 0;
        EXPECT_TRUE(ListAppend(&parents, f->handle));
        uint16_t status = 0;
        SketchObject* d = CreateObject(kDerivativeRow, nullptr, parents, 0, true, false, &status);
        EXPECT_NE(d, nullptr);
        // Exact redefinition is tried first. A function without an exact derivative falls back to
        // the approximate one, and only a failure of that fails the test.
        if (d && DerivRedefine(d, true, nullptr) != kStatusOk) {
            EXPECT_EQ(DerivRedefine(d, false, nullptr), kStatusOk);
        }
        return d;
    }

    // Reads the stored tokens, so spacing in the words is lost: "x ^ 2" comes back as "x^2".
    static std::string Infix(const SketchObject* o)
    {
        return InfixText(CalcData(o)->infix, CalcData(o)->infixCount);
    }

    static std::string Label(SketchObject* o)
    {
        int32_t length = 0;
        const char* text = GetObjectLabel(o, 6, &length);
        // Built from the reported length, so the copy does not rely on a terminator.
        return std::string(text, static_cast<size_t>(length));
    }

    static std::string PlainText(SketchObject* o, bool expressionOnly = false)
    {
        char buffer[256];
        // The text is cut to fit the buffer, so definitions of 256 characters or more come back
        // shortened.
        ExprWriteText(o, sizeof buffer, buffer, expressionOnly);
        return buffer;
    }

    // Compiles the words over the object's own parents and commits them as an edit.
    static StatusCode Edit(SketchObject* o, int32_t form, const std::string& words,
                           const std::vector<SketchObject*>& candidates = {})
    {
        CalcRecord record;
        if (!FillRecord(&record, form, words))
            return kStatusNoMemory;
        MeasCreateHook(nullptr, &record.meas);  // an edit keeps the object's own
        ListHandle list = 0;
        for (SketchObject* c : candidates)
            if (!ListAppend(&list, c->handle)) {
                ListFree(&list);
                MemFree(record.expr.tokens);
                return kStatusNoMemory;
            }
        CompiledExpr compiled = {};
        ListHandle parents = 0;
        // Indices are resolved against the candidates given, not against o's current parents. An
        // edit that keeps using a parent must pass it again, and an empty vector leaves the object
        // without parents.
        const int32_t status = ExprCompile(&record.expr, list, nullptr, &compiled, &parents, nullptr);
        ListFree(&list);
        if (status != kExprOk) {
            MemFree(record.expr.tokens);
            // Words that do not compile end as kStatusInternal, which keeps them apart from
            // running out of memory.
            return status == kExprNoMemory ? kStatusNoMemory : kStatusInternal;
        }
        // Tokens, parents and compiled form pass to the commit, so nothing is freed here
        // afterwards, even when it fails.
        return FuncEditCommit(o, &record.expr, parents, &compiled);
    }

    // The value as last computed. After a change that does not recompute, call RecomputeObject
    // before reading it.
    static double Value(const SketchObject* o) { return CalcData(o)->meas.value; }
};
