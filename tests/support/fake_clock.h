// A clock for tests: time stands still until the test (or a busy wait) moves it.
#pragma once

#include "core/base/clock.h"

struct FakeClockScope {
    explicit FakeClockScope(Tick start = 1000);
    ~FakeClockScope();
    FakeClockScope(const FakeClockScope&) = delete;
    FakeClockScope& operator=(const FakeClockScope&) = delete;

    static void Advance(Tick milliseconds);
    static void Set(Tick tick);
    static Tick Now();
    // Number of times a busy wait let time pass.
    static int Pauses();

private:
    ClockSource previous;
};
