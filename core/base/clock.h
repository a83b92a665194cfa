// The core's millisecond tick count and deadlines on it. Ticks are 64-bit
// milliseconds of a monotonic clock, so a deadline compares with the tick count
// directly and never wraps. A deadline of 0 is cleared and has always passed.
// Tests install a source of their own to drive time by hand.
#pragma once

#include <cstdint>

using Tick = int64_t;
using Deadline = Tick;

struct ClockSource {
    Tick (*now)();
    // Lets time pass until the tick, or at least some of the way; busy waits call
    // it instead of spinning.
    void (*pause)(Tick until);
};

Tick ClockNow();

// Installs a source and returns the previous one.
ClockSource ClockSetSource(ClockSource source);
ClockSource ClockSteadySource();

// Deadline = now + milliseconds; 0 milliseconds clears it.
void SetDeadline(Deadline* deadline, int32_t milliseconds);
bool DeadlinePassed(Deadline deadline);
// Returns once the deadline has passed.
void WaitForDeadline(Deadline deadline);
