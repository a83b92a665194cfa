// The idle driver. Qt has no idle message: a zero-interval timer runs
// HostIdleStep while the core has work (idle tasks registered, motions
// running, a pending flush) and stops once a step leaves none; while a menu or
// a modal box is up a 20 ms timer runs the step instead, so animations go on.
// Whenever the event loop is about to wait, the driver looks whether work has
// come and starts the timer it needs. A document at rest costs no step.
#pragma once

#include <cstdint>

// Starts the driver on the application's event loop; needs the application
// object. Repeated calls do nothing.
void HostStartIdleDriver();
void HostStopIdleDriver();
// Starts the timer that the work calls for now, rather than when the event
// loop next waits: a loop kept busy by events would leave a frame that is due
// later (a mouse move that came between two frames) undrawn until it waits.
void HostKickIdleDriver();

// Whether an idle step can get anything done now: there is a front sketch,
// the menus exist, and idle tasks are registered (and no modal alert pauses
// them) or the front sketch has something to flush.
bool HostCoreHasWork();

// The steps the driver has run since the program started.
uint64_t HostIdleDriverSteps();

// While one is alive the driver runs no step: a service is letting events
// through in the middle of a long operation.
class HostIdleHold {
public:
    HostIdleHold();
    ~HostIdleHold();
    HostIdleHold(const HostIdleHold&) = delete;
    HostIdleHold& operator=(const HostIdleHold&) = delete;
};
