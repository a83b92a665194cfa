// A sketch with an object of every construction row, each built from random
// parents of the kinds its row asks (a fixed seed, so the sketch is the same
// on every run).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/iteration.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/values/calc_objects.h"
#include "core/values/derivative.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"
#include "doc_builder.h"
#include "param_samples.h"

struct EveryRowBuilder {
    static constexpr int32_t kCalcRow = 52;
    uint32_t seed = 7;
    std::vector<SketchObject*> pool;

    uint32_t Next()
    {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    }

    // Up to five parents, each drawn from the objects of the kind the row asks
    // at its position; 0 when a position has none.
    ListHandle RandomParents(int32_t row)
    {
        ListHandle list = 0;
        const auto count = static_cast<int32_t>(1 + Next() % 5);
        for (int32_t i = 0; i < count; ++i) {
            std::vector<SketchObject*> fit;
            for (SketchObject* o : pool) {
                const int32_t kind = ConstructionParentKind(row, i, count, o->kind);
                if (kind < 0 || KindIsA(o->kind, kind))
                    fit.push_back(o);
            }
            if (fit.empty()) {
                ListFree(&list);
                return 0;
            }
            EXPECT_TRUE(ListAppend(&list, fit[Next() % fit.size()]->handle));
        }
        return list;
    }

    static ListHandle RowParams(int32_t row)
    {
        if (kConstructionTable[row].transformIndex == kTransformNone)
            return 0;
        const std::vector<uint8_t> block = SampleBlock(row);
        ListHandle list = 0;
        for (size_t at = 0; at + 4 <= block.size(); at += 4) {
            uint32_t word = 0;
            std::memcpy(&word, block.data() + at, 4);
            EXPECT_TRUE(ListAppend(&list, word));
        }
        return list;
    }

    // What a tool would give the creation: a rule's counts; none otherwise.
    static void* RowExtra(int32_t row)
    {
        static IterRuleInit rule = {.preImageCount = 1, .mapCount = 1, .depth = 3, .finalOnly = false,
                                    .random = false, .seed = 0};
        return kConstructionTable[row].resultClass == kClassIterationRule ? &rule : nullptr;
    }

    // A definition over the parents: the sum of each parent's value, or of a
    // call f(2) for a function parent, after the variable for a function.
    static bool FillDefinition(CalcRecord* record, int32_t form, ListHandle parents,
                               const ParamAnimation& animation = {})
    {
        std::vector<ExprToken> tokens;
        if (form != kExprCalculation)
            tokens.push_back(kExprVariable);
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(parents, &count);
        for (uint16_t i = 0; i < count; ++i) {
            if (!tokens.empty())
                tokens.push_back(kExprPlus);
            if (FuncIsFunction(ObjFromHandle(entries[i])))
                tokens.insert(tokens.end(), {static_cast<ExprToken>(kExprCall + i), 2, kExprClose});
            else
                tokens.push_back(static_cast<ExprToken>(kExprValue + i));
        }
        if (tokens.empty())
            tokens = {2, kExprPoint, 5};
        auto* copy = static_cast<ExprToken*>(MemAlloc(tokens.size() * sizeof(ExprToken), 0));
        if (!copy)
            return false;
        std::copy(tokens.begin(), tokens.end(), copy);
        *record = {.expr = {.kind = form, .tokenCount = static_cast<uint32_t>(tokens.size()), .tokens = copy},
                   .animation = animation,
                   .meas = {}};
        if (!MeasDefaultInit(&record->meas, form == kExprCalculation ? kMeasRowCalculation : kMeasRowFunction)) {
            MemFree(copy);
            *record = {};
            return false;
        }
        record->meas.precision = 3;
        record->meas.nameMode = form == kExprCalculation ? kMeasNameAuto : kMeasNameLabel;
        return true;
    }

    // A free parameter of the single number 2.5 that animates.
    SketchObject* Parameter()
    {
        CalcRecord record{};
        const ParamAnimation animation = {.flags = 0x15, .low = -2, .high = 7.5, .step = 0.25, .secondsPerStep = 0.5,
                                          .keyIncrement = 0.125};
        EXPECT_TRUE(FillDefinition(&record, kExprCalculation, 0, animation));
        const CreationRecord free{.row = 0, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                                  .lineStyle = 0, .kind = 62, .color = 0};
        uint16_t status = 0;
        SketchObject* o = CreateObjectFromRecord(free, &record, 0, 0, nullptr, true, false, &status, false);
        CalcApplyRecord(nullptr, &record);
        EXPECT_NE(o, nullptr);
        RecomputeObject(o, nullptr, true);
        return o;
    }

    // Tries random parent lists until the row builds; false when none did.
    bool BuildRow(int32_t row)
    {
        for (int attempt = 0; attempt < 6000; ++attempt) {
            ListHandle parents = RandomParents(row);
            if (!parents)
                continue;
            uint16_t status = 0;
            CalcRecord calc{};
            const bool defined = kConstructionTable[row].resultClass == kCalcClass && row != kDerivativeRow;
            if (defined && !FillDefinition(&calc, row == kCalcRow ? kExprCalculation : static_cast<int32_t>(Next() % 4),
                                           parents)) {
                ListFree(&parents);
                continue;
            }
            SketchObject* o = CreateObject(row, defined ? &calc : RowExtra(row), parents, RowParams(row), true,
                                           false, &status);
            CalcApplyRecord(nullptr, &calc);
            if (o && row == kDerivativeRow && DerivRedefine(o, true, nullptr) != kStatusOk) {
                EXPECT_EQ(DerivRedefine(o, false, nullptr), kStatusOk);
            }
            if (!o)
                continue;
            EXPECT_EQ(o->row, row);
            RecomputeObject(o, nullptr, true);
            if (row % 3 == 0)
                LabelSetVisible(o, true, nullptr, false);
            if (row % 7 == 0)
                LabelSetUserText(o, ("r" + std::to_string(row)).c_str(), false);
            pool.push_back(o);
            return true;
        }
        return false;
    }

    // Six free points and a parameter, then the rows in passes, so rows
    // whose parents are later rows get built too. Answers the rows not built.
    std::string Build()
    {
        for (int32_t i = 0; i < 6; ++i)
            pool.push_back(BuilderPoint(40.0 * i + 10, 25.0 * (i % 3) + 7 * i));
        pool.push_back(Parameter());
        std::vector<bool> built(kConstructionCount, false);
        for (int pass = 0; pass < 8; ++pass)
            for (int32_t row = 1; row < kConstructionCount; ++row)
                if (!built[row])
                    built[row] = BuildRow(row);
        std::string missing;
        for (int32_t row = 1; row < kConstructionCount; ++row)
            if (!built[row])
                missing += " " + std::to_string(row);
        return missing;
    }
};

inline int32_t EveryRowPosition(const Sketch* sketch, const SketchObject* object)
{
    int32_t n = 0;
    for (const SketchObject* o = sketch->firstObject; o && o != object; o = o->next)
        ++n;
    return n;
}

// What must read back equal: the header fields, the label, parents by
// position, the parameter words.
inline std::vector<int32_t> EveryRowFacts(Sketch* sketch, const SketchObject* o)
{
    SketchScope scope(sketch);
    // Numbered and derived names are not stored: they are made again when read.
    const bool stored = LabelGetState(o) > kLabelDerived;
    std::vector<int32_t> facts = {o->row, o->objClass, o->kind, o->color, o->visibility, o->defined, o->traced,
                                  stored ? LabelGetState(o) : 0, LabelIsShown(o) ? 1 : 0};
    int32_t length = 0;
    const char* label = stored ? GetObjectLabel(const_cast<SketchObject*>(o), 0, &length) : "";
    facts.insert(facts.end(), label, label + length);
    uint16_t count = 0;
    const uint32_t* parents = ListEntriesAndCount(o->parents, &count);
    for (uint16_t i = 0; i < count; ++i)
        facts.push_back(EveryRowPosition(sketch, ObjFromHandle(parents[i])));
    const uint32_t* params = ListEntriesAndCount(o->params, &count);
    for (uint16_t i = 0; i < count; ++i)
        facts.push_back(static_cast<int32_t>(params[i]));
    return facts;
}

// A class-11 object's definition: its form, infix tokens, animation settings
// and, when valid, its value.
inline std::vector<double> EveryRowDefinition(const SketchObject* o)
{
    if (o->objClass != kCalcClass)
        return {};
    const CalcClassData* d = CalcData(o);
    std::vector<double> facts = {static_cast<double>(d->kind), static_cast<double>(d->infixCount)};
    facts.insert(facts.end(), d->infix, d->infix + d->infixCount);
    const ParamAnimation& a = d->animation;
    facts.insert(facts.end(), {static_cast<double>(a.flags), a.low, a.high, a.step, a.secondsPerStep, a.keyIncrement,
                               static_cast<double>(d->meas.valid), static_cast<double>(d->meas.precision),
                               static_cast<double>(d->meas.nameMode)});
    if (d->meas.valid)
        facts.push_back(d->meas.value);
    return facts;
}

inline void ExpectEveryRowEqual(Sketch* a, Sketch* b)
{
    const SketchObject* x = a->firstObject;
    const SketchObject* y = b->firstObject;
    for (; x && y; x = x->next, y = y->next) {
        EXPECT_EQ(EveryRowFacts(a, x), EveryRowFacts(b, y)) << "row " << x->row;
        EXPECT_EQ(EveryRowDefinition(x), EveryRowDefinition(y)) << "row " << x->row;
    }
    EXPECT_TRUE(!x && !y) << "object counts differ";
}

// Where two record streams that begin at start part: the record's index, id
// and byte; empty when equal. The label counters (2399 to 2490) are left out:
// numbered names are not stored, so objects read without a label record take
// fresh numbers and the counters move on.
inline std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t start = 0)
{
    if (!std::equal(a.begin(), a.begin() + std::min(start, a.size()), b.begin(), b.begin() + std::min(start, b.size())))
        return "before the records";
    size_t at = start;
    for (int record = 0; at + 8 <= a.size() && at + 8 <= b.size(); ++record) {
        const size_t next = at + 8 + StreamGetU32(a.data() + at);
        const uint32_t id = StreamGetU32(a.data() + at + 4);
        const bool counter = id >= 2399 && id <= 2490 && id == StreamGetU32(b.data() + at + 4);
        for (size_t i = at; i < next && !counter; ++i)
            if (i >= a.size() || i >= b.size() || a[i] != b[i])
                return "record " + std::to_string(record) + " id " + std::to_string(id) + " byte " +
                       std::to_string(i - at);
        at = next;
    }
    return a.size() == b.size() ? "" : "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}
