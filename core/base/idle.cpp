// A callback may add and remove tasks, itself included, and its owner may free a
// task once it is out of the list. Every callback therefore runs inside a run
// frame that the frames' owners keep on the stack: removing the running task
// clears the frame's task (so nothing touches the record afterwards) and keeps
// its next link in the frame, and removing the task the frame will go on with
// moves the frame on. A pass thus continues where the removed task's link
// pointed, as if that link had been kept, without reading a freed record.
#include "core/base/idle.h"

IdleTask* gIdleTasks = nullptr;

namespace {

struct IdleRun {
    IdleTask* task;  // the task whose callback runs; null once it was removed
    IdleTask* next;  // where to go on when the task was removed
    IdleRun* outer;
};

IdleRun* gIdleRuns = nullptr;
bool gIdleInPass = false;

// Pushes a frame for the task on entry and pops it on exit.
struct IdleRunScope {
    IdleRun run;
    explicit IdleRunScope(IdleTask* task) : run{task, nullptr, gIdleRuns} { gIdleRuns = &run; }
    ~IdleRunScope() { gIdleRuns = run.outer; }
    IdleRunScope(const IdleRunScope&) = delete;
    IdleRunScope& operator=(const IdleRunScope&) = delete;
};

}  // namespace

static bool IdleIsRunning(const IdleTask* task)
{
    for (const IdleRun* run = gIdleRuns; run; run = run->outer) {
        if (run->task == task)
            return true;
    }
    return false;
}

static void IdleForgetInRuns(const IdleTask* task)
{
    for (IdleRun* run = gIdleRuns; run; run = run->outer) {
        if (run->task == task) {
            run->task = nullptr;
            run->next = task->next;
        } else if (!run->task && run->next == task) {
            run->next = task->next;
        }
    }
}

void IdleAdd(IdleTask* task, IdleCallback callback, int32_t priority)
{
    if (task->active)
        return;
    task->callback = callback;
    task->priority = priority;
    task->active = true;
    IdleTask** link = &gIdleTasks;
    if (priority != 0) {
        while (*link && ((*link)->priority == 0 || (*link)->priority > priority))
            link = &(*link)->next;
    }
    task->next = *link;
    *link = task;
}

void IdleRemove(IdleTask* task)
{
    if (!task->active)
        return;
    IdleTask** link = &gIdleTasks;
    while (*link != task)
        link = &(*link)->next;
    *link = task->next;
    IdleForgetInRuns(task);
    task->active = false;
    task->next = nullptr;
}

void IdleRunUntilDone(IdleTask* task)
{
    if (IdleIsRunning(task))
        return;
    IdleRunScope scope(task);
    while (scope.run.task && task->active && task->callback(task, kIdleToCompletion) != 0) {
    }
    if (scope.run.task)
        IdleRemove(task);
}

bool IdleRunPass()
{
    if (gIdleInPass)
        return gIdleTasks != nullptr;
    gIdleInPass = true;
    int32_t level = 0;
    IdleTask* task = gIdleTasks;
    while (task) {
        if (IdleIsRunning(task)) {
            task = task->next;
            continue;
        }
        if (task->priority != level) {
            if (level != 0)
                break;
            level = task->priority;
        }
        IdleRunScope scope(task);
        int32_t more = task->callback(task, kIdleStep);
        if (scope.run.task && more == 0)
            IdleRemove(task);
        task = scope.run.task ? task->next : scope.run.next;
    }
    gIdleInPass = false;
    return gIdleTasks != nullptr;
}
