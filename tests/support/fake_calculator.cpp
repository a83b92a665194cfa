/*
 * Stands in for the Calculator dialog, logging each run in the live scope and returning its
 * script's answer; without a scope it cancels.
 */
#include "fake_calculator.h"

#include "core/values/calculator.h"

static FakeCalculatorScope* gScope = nullptr;

FakeCalculatorScope::FakeCalculatorScope()
{
    gScope = this;
}

FakeCalculatorScope::~FakeCalculatorScope()
{
    gScope = nullptr;
}

bool RunCalculator(int32_t helpTopic, int32_t title)
{
    if (!gScope)
        return false;
    gScope->runs.push_back({helpTopic, title});
    return gScope->script ? gScope->script() : false;
}
