// Function plots and loci over the point fixture: functions compiled from
// token words, plots on a coordinate system, and readers of the samples.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../values/expr_fixture.h"
#include "core/base/memory.h"
#include "core/geometry/curves.h"
#include "point_fixture.h"

class CurveFixture : public PointFixture {
public:

    void TearDown() override
    {
        for (SketchObject* f : functions)
            ExprFree(&CalcData(f)->compiled);
        PointFixture::TearDown();
    }

    // A function of the mode (0 y = f(x) .. 3 theta = f(r)) over no parents.
    SketchObject* Function(const std::string& text, int32_t mode = 0)
    {
        uint16_t status = 0;
        CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                              .lineStyle = 0, .kind = kKindFunction, .color = 0};
        SketchObject* f = CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
        EXPECT_NE(f, nullptr);
        f->kind = kKindFunction;
        std::vector<ExprToken> tokens = Tokens(text);
        ExprRecord infix = {.kind = mode, .tokenCount = static_cast<uint32_t>(tokens.size()),
                            .tokens = tokens.data()};
        ListHandle parents = 0;
        EXPECT_EQ(ExprCompile(&infix, 0, nullptr, &CalcData(f)->compiled, &parents, nullptr), kExprOk) << text;
        ListFree(&parents);
        CalcData(f)->kind = mode;
        f->defined = 1;
        functions.push_back(f);
        return f;
    }

    // A plot of the function on a system with origin (200, 200) and 20 px per unit.
    SketchObject* Plot(SketchObject* f, void* record = nullptr)
    {
        system = system ? system : CoordSystem({200, 200}, 20, 20);
        system->defined = 1;
        SketchObject* plot = CreateFromRow(kRowFunctionPlot, Handles({f, system}), record);
        EXPECT_NE(plot, nullptr);
        return plot;
    }

    static double Variable(const SketchObject* f) { return CalcData(f)->compiled.constants[0]; }

    static std::vector<CurveSample> Samples(SketchObject* curve)
    {
        std::vector<CurveSample> out;
        for (int32_t i = 0; i < CurveSampleCount(curve); ++i)
            out.push_back(*CurvePointSample(curve, i));
        return out;
    }

    SketchObject* system = nullptr;
    std::vector<SketchObject*> functions;
};
