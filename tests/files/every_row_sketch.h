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
#include "core/base/stream.h"
#include "core/data/classes.h"
#include "core/data/constructions.h"
#include "core/geometry/iteration.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "doc_builder.h"
#include "param_samples.h"

struct EveryRowBuilder {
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

    // Tries random parent lists until the row builds; false when none did.
    bool BuildRow(int32_t row)
    {
        for (int attempt = 0; attempt < 6000; ++attempt) {
            ListHandle parents = RandomParents(row);
            if (!parents)
                continue;
            uint16_t status = 0;
            SketchObject* o = CreateObject(row, RowExtra(row), parents, RowParams(row), true, false, &status);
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

    // Six free points, then the rows in passes, so rows whose parents are
    // later rows get built too. Answers the rows not built.
    std::string Build()
    {
        for (int32_t i = 0; i < 6; ++i)
            pool.push_back(BuilderPoint(40.0 * i + 10, 25.0 * (i % 3) + 7 * i));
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

inline void ExpectEveryRowEqual(Sketch* a, Sketch* b)
{
    const SketchObject* x = a->firstObject;
    const SketchObject* y = b->firstObject;
    for (; x && y; x = x->next, y = y->next)
        EXPECT_EQ(EveryRowFacts(a, x), EveryRowFacts(b, y)) << "row " << x->row;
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
