// A fresh current sketch for each test, freed and the previous one restored
// afterwards, plus small helpers the geometry tests share.
#pragma once

#include <gtest/gtest.h>

#include "core/model/sketch.h"
#include "fake_platform.h"

inline bool SameRect(const IntRect& a, const IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class SketchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakePlatformReset();
        sketch = SkCreate(0, nullptr);
        ASSERT_NE(sketch, nullptr);
        SetCurrentSketch(sketch, &previous);
    }

    void TearDown() override
    {
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }

    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
};
