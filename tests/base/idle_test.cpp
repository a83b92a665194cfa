/*
 * Exercises the idle task list through probes that record their id and the mode they were called
 * with, then act according to a small body function. A test links probes with Add, runs one pass
 * with Pass or drives one task with IdleRunUntilDone, and compares the log or the list order with
 * what it expects. The log, the modes and the task list are globals, so the fixture clears the
 * first two before a test and empties the list after it. The bodies cover finishing, removal,
 * adding and nested runs from inside a callback.
 */
#include "core/base/idle.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/memory.h"

namespace {

// A task with an id and a behaviour; the task comes first so the callback can
// find its probe.
struct Probe;
using ProbeBody = int32_t (*)(Probe* probe, int32_t mode);

struct Probe {
    // Must stay the first member: ProbeCallback and Order cast an IdleTask pointer straight back
    // to a Probe.
    IdleTask task;
    int id;
    ProbeBody body;
    // Stays null unless the test sets it, so only bodies that use it may run without that check.
    Probe* other;  // a task the body acts on
    int calls;
};

std::vector<int> gLog;
std::vector<int32_t> gModes;

int32_t ProbeCallback(IdleTask* task, int32_t mode)
{
    auto* probe = reinterpret_cast<Probe*>(task);
    // Counted before the body runs, so FinishOnThird sees 1, 2, 3 and returns 1, 1, 0. The id is
    // logged first too, which puts an outer task ahead of those its body runs.
    ++probe->calls;
    gLog.push_back(probe->id);
    gModes.push_back(mode);
    return probe->body(probe, mode);
}

int32_t KeepGoing(Probe*, int32_t) { return 1; }
int32_t Finish(Probe*, int32_t) { return 0; }
int32_t FinishOnThird(Probe* probe, int32_t) { return probe->calls < 3; }
int32_t RemoveSelf(Probe* probe, int32_t)
{
    // Returns 1 although the task is gone, so the tests show that removal wins over a request to
    // go on.
    IdleRemove(&probe->task);
    return 1;
}
int32_t RemoveOther(Probe* probe, int32_t)
{
    IdleRemove(&probe->other->task);
    return 1;
}
int32_t RemoveSelfAndOther(Probe* probe, int32_t)
{
    IdleRemove(&probe->task);
    IdleRemove(&probe->other->task);
    return 1;
}
int32_t NestedPass(Probe*, int32_t)
{
    // A nested pass reports true while tasks are listed, yet runs none of them.
    EXPECT_TRUE(IdleRunPass());
    return 1;
}
int32_t NestedRunUntilDone(Probe* probe, int32_t)
{
    IdleRunUntilDone(&probe->task);
    return 1;
}
int32_t PassThenFinish(Probe*, int32_t)
{
    IdleRunPass();
    return 0;
}
int32_t AddOther(Probe* probe, int32_t)
{
    // The priority is read from the other task, so a test has to store it there before the pass.
    IdleAdd(&probe->other->task, ProbeCallback, probe->other->task.priority);
    return 1;
}

class IdleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        gModes.clear();
    }
    void TearDown() override
    {
        // Ends because IdleRemove takes the head off the list. It has to happen before the
        // destructor deletes the probes, as the global list points into them.
        while (gIdleTasks)
            IdleRemove(gIdleTasks);
    }

    Probe& Make(int id, ProbeBody body = KeepGoing)
    {
        // Allocated one by one so that a probe's address holds when the vector grows; the list
        // keeps pointers to the tasks inside.
        probes.push_back(new Probe{});
        Probe& probe = *probes.back();
        probe.id = id;
        probe.body = body;
        return probe;
    }
    void Add(Probe& probe, int32_t priority) { IdleAdd(&probe.task, ProbeCallback, priority); }
    static std::vector<int> Order()
    {
        std::vector<int> ids;
        for (IdleTask* task = gIdleTasks; task; task = task->next)
            ids.push_back(reinterpret_cast<Probe*>(task)->id);
        return ids;
    }
    static std::vector<int> Pass()
    {
        // Clears only the ids. gModes keeps growing over the passes of one test.
        gLog.clear();
        IdleRunPass();
        return gLog;
    }

    ~IdleTest() override
    {
        for (Probe* probe : probes)
            delete probe;
    }
    std::vector<Probe*> probes;
};

TEST_F(IdleTest, OrderIsUrgentNewestFirstThenDescendingPriority)
{
    const int32_t priorities[] = {5, 0, 20, 5, 0};
    for (int i = 0; i < 5; ++i)
        Add(Make(i), priorities[i]);
    // Ids 4 and 1 have priority 0, the later one first; then come 20 (id 2) and 5 (ids 3 and 0),
    // again with the later one first.
    EXPECT_EQ(Order(), (std::vector<int>{4, 1, 2, 3, 0}));
    for (IdleTask* task = gIdleTasks; task; task = task->next)
        EXPECT_TRUE(task->active);
}

TEST_F(IdleTest, PassRunsUrgentAndHighestLevelOnly)
{
    Probe& urgent = Make(0);
    Probe& refresh = Make(20, FinishOnThird);
    Probe& tip = Make(5);
    Add(tip, 5);
    Add(refresh, 20);
    Add(urgent, 0);
    EXPECT_EQ(Pass(), (std::vector<int>{0, 20}));
    EXPECT_EQ(Pass(), (std::vector<int>{0, 20}));
    EXPECT_EQ(Pass(), (std::vector<int>{0, 20}));
    // The third call returned 0, which took the task off the list and lets level 5 run in the next
    // pass.
    EXPECT_FALSE(refresh.task.active);
    EXPECT_EQ(Pass(), (std::vector<int>{0, 5}));
    // Four passes with two callbacks apiece make eight entries.
    EXPECT_EQ(gModes, (std::vector<int32_t>(8, kIdleStep)));
}

TEST_F(IdleTest, FinishedTaskIsRemovedAndNotRunAgain)
{
    Probe& once = Make(1, Finish);
    Add(once, 0);
    EXPECT_EQ(Pass(), (std::vector<int>{1}));
    EXPECT_FALSE(once.task.active);
    EXPECT_EQ(gIdleTasks, nullptr);
    EXPECT_TRUE(Pass().empty());
    EXPECT_FALSE(IdleRunPass());
}

TEST_F(IdleTest, RemovingTheOnlyTopTaskLetsTheNextLevelRunNextPass)
{
    Probe& refresh = Make(20, RemoveSelf);
    Add(Make(51), 5);
    Add(Make(52), 5);
    Add(refresh, 20);
    // Level 5 does not move up within the same pass, even though level 20 has just become empty.
    EXPECT_EQ(Pass(), (std::vector<int>{20}));
    EXPECT_EQ(Pass(), (std::vector<int>{52, 51}));
}

TEST_F(IdleTest, RemovalDuringPassSkipsRemovedTasks)
{
    Probe& a = Make(1, RemoveOther);
    Probe& b = Make(2);
    Probe& c = Make(3);
    a.other = &b;
    Add(c, 0);
    Add(b, 0);
    Add(a, 0);
    // The list is 1, 2, 3 when the pass starts; task 1 unlinks 2 before its turn.
    EXPECT_EQ(Pass(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Order(), (std::vector<int>{1, 3}));
}

TEST_F(IdleTest, PassGoesOnAfterTaskRemovesItselfAndItsSuccessor)
{
    Probe& a = Make(1, RemoveSelfAndOther);
    Probe& b = Make(2);
    a.other = &b;
    Add(Make(3), 0);
    Add(b, 0);
    Add(a, 0);
    // Both the running task and the one after it are unlinked, so neither can serve as the way on
    // to task 3.
    EXPECT_EQ(Pass(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Order(), (std::vector<int>{3}));
}

// The owner frees the record from inside its own callback; the pass must not
// read it again (the sanitizer reports it if it does).
int32_t RemoveAndFree(IdleTask* task, int32_t)
{
    IdleRemove(task);
    MemFree(task);
    gLog.push_back(99);
    return 0;
}

TEST_F(IdleTest, TaskFreedByItsOwnCallbackIsNotTouched)
{
    auto* task = static_cast<IdleTask*>(MemAlloc(sizeof(IdleTask), kMemZero));
    ASSERT_NE(task, nullptr);
    Add(Make(2), 0);
    IdleAdd(task, RemoveAndFree, 0);
    // The freed task was added last and so runs first; reaching 2 shows that the pass found its
    // way on without the record.
    EXPECT_EQ(Pass(), (std::vector<int>{99, 2}));
    EXPECT_EQ(Order(), (std::vector<int>{2}));
}

TEST_F(IdleTest, TaskAddedAfterTheRunningOneRunsInTheSamePass)
{
    Probe& a = Make(1, AddOther);
    Probe& b = Make(2);
    b.task.priority = 0;
    a.other = &b;
    Add(a, 0);
    EXPECT_EQ(Pass(), (std::vector<int>{1}));  // b went in at the head, before a
    EXPECT_EQ(Order(), (std::vector<int>{2, 1}));

    Probe& c = Make(3, AddOther);
    Probe& d = Make(4);
    d.task.priority = 10;
    c.other = &d;
    // Called by hand to empty the list for the second half. The probes themselves live on until
    // the destructor.
    TearDown();
    Add(c, 0);
    // Priority 10 sorts behind the urgent task 3, so the pass still meets task 4 ahead of it.
    EXPECT_EQ(Pass(), (std::vector<int>{3, 4}));
}

TEST_F(IdleTest, PassIsNotReenteredFromInsideItself)
{
    Probe& nested = Make(1, NestedPass);
    Add(Make(2), 0);
    Add(nested, 0);
    EXPECT_EQ(Pass(), (std::vector<int>{1, 2}));
    EXPECT_EQ(nested.calls, 1);
}

TEST_F(IdleTest, AddingAListedTaskKeepsOneEntry)
{
    Probe& a = Make(1);
    Add(a, 5);
    Add(Make(2), 5);
    // The second add changes nothing: the task keeps its place and its priority of 5.
    Add(a, 20);
    EXPECT_EQ(Order(), (std::vector<int>{2, 1}));
    EXPECT_EQ(a.task.priority, 5);
    IdleRemove(&a.task);
    // Removing a task that is no longer listed has no effect.
    IdleRemove(&a.task);
    EXPECT_EQ(Order(), (std::vector<int>{2}));
}

TEST_F(IdleTest, RunUntilDoneStepsWithModeOneThenRemoves)
{
    Probe& a = Make(1, FinishOnThird);
    Add(a, 20);
    IdleRunUntilDone(&a.task);
    EXPECT_EQ(a.calls, 3);
    EXPECT_EQ(gModes, (std::vector<int32_t>(3, kIdleToCompletion)));
    EXPECT_FALSE(a.task.active);
    EXPECT_EQ(gIdleTasks, nullptr);
}

TEST_F(IdleTest, RunUntilDoneStopsWhenTheTaskLeavesTheList)
{
    Probe& a = Make(1, RemoveSelf);
    Add(a, 20);
    IdleRunUntilDone(&a.task);
    EXPECT_EQ(a.calls, 1);
    Probe& idle = Make(2);
    // This task was never added, so its callback is not called at all.
    IdleRunUntilDone(&idle.task);
    EXPECT_EQ(idle.calls, 0);
}

TEST_F(IdleTest, RunUntilDoneDoesNotReenterARunningCallback)
{
    Probe& a = Make(1, NestedRunUntilDone);
    Add(a, 0);
    EXPECT_EQ(Pass(), (std::vector<int>{1}));
    // The inner call returns at once; otherwise the callback would call itself without end.
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(a.task.active);
}

TEST_F(IdleTest, PassInsideRunUntilDoneSkipsTheRunningTask)
{
    Probe& flush = Make(1, PassThenFinish);
    Add(flush, 0);
    Add(Make(2), 0);
    gLog.clear();
    IdleRunUntilDone(&flush.task);
    // Task 1 logs itself and then starts a pass, which skips it as running and calls only 2.
    EXPECT_EQ(gLog, (std::vector<int>{1, 2}));
    EXPECT_EQ(Order(), (std::vector<int>{2}));
}

}  // namespace
