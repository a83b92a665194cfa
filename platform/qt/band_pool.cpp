// Every thread of the pool takes part in every job: the job's fields are
// written under the lock before the generation moves on, and the caller waits
// until each thread has left the job, so no thread can still be reading a job
// once the next one is set up. Each thread first takes the piece of its own
// number, so that from one frame to the next a band's rows stay in the cache
// of the processor that drew them; then the pieces left, through one counter.
#include "platform/qt/band_pool.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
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
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

class Pool {
public:
    Pool()
    {
        const int32_t wanted = std::min(ProcessorsAllowed(), kBandPoolMaxThreads) - 1;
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
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int32_t Threads() const { return static_cast<int32_t>(threads_.size()) + 1; }

    // Hands the job to the threads; false, with nothing done, while another job runs.
    bool Start(int32_t count, void (*work)(void*, int32_t), void* context)
    {
        {
            const std::lock_guard lock(mutex_);
            if (busy_)
                return false;
            busy_ = true;
            job_.work = work;
            job_.context = context;
            job_.count = count;
            job_.next.store(0);
            for (int32_t piece = 0; piece < count; ++piece)
                job_.taken[static_cast<size_t>(piece)].store(false, std::memory_order_relaxed);
            inJob_ = static_cast<int32_t>(threads_.size());
            ++generation_;
        }
        wake_.notify_all();
        return true;
    }

    // Takes the started job's pieces left and waits for the threads to leave it.
    void Finish()
    {
        TakePieces(&job_, 0);
        std::unique_lock lock(mutex_);
        left_.wait(lock, [this] { return inJob_ == 0; });
        busy_ = false;
    }

private:
    void Serve(int32_t own)
    {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
            lock.unlock();
            TakePieces(&job_, own);
            lock.lock();
            if (--inJob_ == 0)
                left_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable left_;
    Job job_;
    uint64_t generation_ = 0;
    int32_t inJob_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

}  // namespace

void BandPoolRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

int32_t BandPoolThreads()
{
    return ThePool().Threads();
}

void BandPoolRun(int32_t count, void (*work)(void* context, int32_t piece), void* context)
{
    if (count > 1 && BandPoolStart(count, work, context)) {
        BandPoolFinish();
        return;
    }
    for (int32_t piece = 0; piece < count; ++piece)
        work(context, piece);
}

bool BandPoolStart(int32_t count, void (*work)(void* context, int32_t piece), void* context)
{
    Pool& pool = ThePool();
    return count >= 1 && count <= kMostPieces && pool.Threads() > 1 && pool.Start(count, work, context);
}

void BandPoolFinish()
{
    ThePool().Finish();
}
