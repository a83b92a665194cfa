// Idle tasks: work cut into steps and run from the application's idle time, one
// pass at a time, in priority order. There are no threads; a task's owner keeps
// the record (usually inside a longer-lived record) and zeroes it before first use.
//
// The list: every priority-0 task first, newest first; then the other tasks by
// descending priority, newest first among equals. A task is in the list exactly
// while its active flag is set.
#pragma once

#include <cstdint>

struct IdleTask;

enum : int32_t {
    kIdleStep = 0,        // one step at idle time
    kIdleToCompletion = 1 // one step while the task is being run to completion
};

// Non-zero while work remains.
using IdleCallback = int32_t (*)(IdleTask* task, int32_t mode);

struct IdleTask {
    IdleTask* next;
    IdleCallback callback;
    int32_t priority;  // 0 most urgent, then larger numbers first
    bool active;
};

extern IdleTask* gIdleTasks;

// A task already in the list is left as it is.
void IdleAdd(IdleTask* task, IdleCallback callback, int32_t priority);
// A task not in the list is left as it is.
void IdleRemove(IdleTask* task);
// Steps the task with mode 1 until it reports completion or leaves the list, then
// takes it out. Does nothing for a task whose callback is already running.
void IdleRunUntilDone(IdleTask* task);
// One pass: every priority-0 task, then the tasks of the highest other priority
// present. A pass started from inside a pass runs nothing. True while tasks remain.
bool IdleRunPass();
