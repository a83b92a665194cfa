// The job's fields are written before it opens and the generation moves on.
// A thread counts itself in before it looks whether the job is open, and the
// caller closes the job before it waits for the threads counted in to leave,
// so no thread can still be reading a job once the next one is set up, and a
// thread that wakes late, after the job's pieces were all made, holds no one
// up. A thread that has left a job watches the generation for a moment before
// it sleeps. Each thread first takes the piece of its own number, so that from
// one job to the next a piece's data stay in the cache of the processor that
// made them; then the pieces left, through one counter.
// The processors are those the process may run on where the system says
// (Linux), else all the machine has.
#include "core/base/work_pool.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The pieces a job may have.
constexpr int32_t kMostPieces = 256;

struct Job {
    void (*work)(void* context, int32_t piece) = nullptr;
    void* context = nullptr;
    int32_t count = 0;
    std::atomic<bool> open{false};
    std::atomic<int32_t> next{0};
    std::array<std::atomic<bool>, kMostPieces> taken{};
};

void Take(Job* job, int32_t piece)
{
    if (!job->taken[static_cast<size_t>(piece)].exchange(true, std::memory_order_relaxed))
        job->work(job->context, piece);
}

// own is the thread's number, the caller's 0.
void TakePieces(Job* job, int32_t own)
{
    if (own < job->count)
        Take(job, own);
    for (int32_t piece = job->next.fetch_add(1); piece < job->count; piece = job->next.fetch_add(1))
        Take(job, piece);
}

int32_t ProcessorsAllowed()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

class Pool {
public:
    Pool()
    {
        const int32_t wanted = std::min(ProcessorsAllowed(), kWorkPoolMaxThreads) - 1;
        for (int32_t i = 0; i < wanted; ++i) {
            try {
                threads_.emplace_back([this, i] { Serve(i + 1); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~Pool()
    {
        stopping_.store(true);
        generation_.fetch_add(1);
        generation_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int32_t Threads() const { return static_cast<int32_t>(threads_.size()) + 1; }

    // Hands the job to the threads; false, with nothing done, while another job runs.
    bool Start(int32_t count, void (*work)(void*, int32_t), void* context)
    {
        if (busy_.exchange(true))
            return false;
        job_.work = work;
        job_.context = context;
        job_.count = count;
        job_.next.store(0);
        for (int32_t piece = 0; piece < count; ++piece)
            job_.taken[static_cast<size_t>(piece)].store(false, std::memory_order_relaxed);
        job_.open.store(true);
        generation_.fetch_add(1);
        generation_.notify_all();
        return true;
    }

    // Takes the started job's pieces left, closes the job and waits for the
    // threads in it to leave; a thread that comes later finds it closed.
    void Finish()
    {
        TakePieces(&job_, 0);
        job_.open.store(false);
        if (!SpinWhile([this] { return inside_.load() == 0; })) {
            for (int32_t n = inside_.load(); n != 0; n = inside_.load())
                inside_.wait(n);
        }
        busy_.store(false);
    }

private:
    void Serve(int32_t own)
    {
        uint32_t seen = 0;
        for (;;) {
            if (!SpinWhile([&] { return generation_.load() != seen; }))
                generation_.wait(seen);
            const uint32_t now = generation_.load();
            if (now == seen)
                continue;
            if (stopping_.load())
                return;
            seen = now;
            // Counted in before the job is looked at, so that Finish either
            // waits for this thread or this thread finds the job closed.
            inside_.fetch_add(1);
            if (job_.open.load())
                TakePieces(&job_, own);
            if (inside_.fetch_sub(1) == 1)
                inside_.notify_one();
        }
    }

    // Waits for done() without sleeping for a while, since jobs come in runs
    // (the levels of one recompute, the frames of a drag) and the last pieces
    // of a job end close together; true when done() came in that time. After
    // the first moments it yields between looks, so that on a busy machine
    // the wait takes no processor that other work could use.
    template <typename Done>
    static bool SpinWhile(Done done)
    {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (uint32_t i = 1; !done(); ++i) {
            if (i < kPauses)
                WorkPoolRelax();
            else
                std::this_thread::yield();
            if (i % 64 == 0 && std::chrono::steady_clock::now() > until)
                return false;
        }
        return true;
    }

    static constexpr uint32_t kPauses = 1024;

    static constexpr std::chrono::microseconds kSpin{500};

    Job job_;
    std::atomic<uint32_t> generation_{0};
    std::atomic<int32_t> inside_{0};
    std::atomic<bool> busy_{false};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

}  // namespace

void WorkPoolRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

int32_t WorkPoolThreads()
{
    return ThePool().Threads();
}

void WorkPoolRun(int32_t count, void (*work)(void* context, int32_t piece), void* context)
{
    if (count > 1 && WorkPoolStart(count, work, context)) {
        WorkPoolFinish();
        return;
    }
    for (int32_t piece = 0; piece < count; ++piece)
        work(context, piece);
}

bool WorkPoolStart(int32_t count, void (*work)(void* context, int32_t piece), void* context)
{
    Pool& pool = ThePool();
    return count >= 1 && count <= kMostPieces && pool.Threads() > 1 && pool.Start(count, work, context);
}

void WorkPoolFinish()
{
    ThePool().Finish();
}
