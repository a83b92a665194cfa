// The steady source counts from the steady clock's epoch, one tick on, so that
// no tick is 0 and a deadline set from it is never mistaken for a cleared one.
#include "core/base/clock.h"

#include <chrono>
#include <thread>

static Tick SteadyNow()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count() + 1;
}

static void SteadyPause(Tick until)
{
    Tick left = until - SteadyNow();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

static ClockSource gClock = {.now = SteadyNow, .pause = SteadyPause};

ClockSource ClockSteadySource()
{
    return {.now = SteadyNow, .pause = SteadyPause};
}

ClockSource ClockSetSource(ClockSource source)
{
    ClockSource old = gClock;
    gClock = source;
    return old;
}

Tick ClockNow()
{
    return gClock.now();
}

void SetDeadline(Deadline* deadline, int32_t milliseconds)
{
    *deadline = milliseconds == 0 ? 0 : ClockNow() + milliseconds;
}

bool DeadlinePassed(Deadline deadline)
{
    return deadline == 0 || ClockNow() >= deadline;
}

void WaitForDeadline(Deadline deadline)
{
    while (!DeadlinePassed(deadline))
        gClock.pause(deadline);
}
