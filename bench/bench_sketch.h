// A current sketch for one benchmark run, over the fakes of the platform
// layer; the previous sketch is current again afterwards.
#pragma once

#include "core/model/sketch.h"
#include "fake_motion_platform.h"
#include "fake_platform.h"

struct BenchSketch {
    BenchSketch() : sketch(SkCreate(0, nullptr))
    {
        FakePlatformReset();
        FakeMotionPlatformReset();
        SetCurrentSketch(sketch, &previous);
    }
    ~BenchSketch()
    {
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }
    BenchSketch(const BenchSketch&) = delete;
    BenchSketch& operator=(const BenchSketch&) = delete;

    Sketch* sketch;
    Sketch* previous = nullptr;
};
