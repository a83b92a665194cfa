/*
 * Replaces the core's clock source with a settable tick for the life of a scope, then restores the
 * previous source. Tick and pause count are file globals that each new scope resets.
 */
#include "fake_clock.h"

namespace {

Tick gNow = 0;
int gPauses = 0;

Tick FakeNow()
{
    return gNow;
}

// A busy wait jumps straight to its deadline.
void FakePause(Tick until)
{
    // Counted even when the deadline has already passed, in which case the time stays put.
    ++gPauses;
    if (gNow < until)
        gNow = until;
}

}  // namespace

FakeClockScope::FakeClockScope(Tick start)
{
    gNow = start;
    gPauses = 0;
    previous = ClockSetSource({.now = FakeNow, .pause = FakePause});
}

FakeClockScope::~FakeClockScope()
{
    ClockSetSource(previous);
}

void FakeClockScope::Advance(Tick milliseconds) { gNow += milliseconds; }
void FakeClockScope::Set(Tick tick) { gNow = tick; }
Tick FakeClockScope::Now() { return gNow; }
int FakeClockScope::Pauses() { return gPauses; }
