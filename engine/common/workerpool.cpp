#include "engine/common/workerpool.h"

#include <atomic>
#include <system_error>

namespace divevavavozo {

namespace {

// More than any job asks for (eight threads at most), with room for two at once.
constexpr std::size_t MaxThreads = 16;

} // namespace

struct WorkerPool::Job {
    Job(const std::function<void(std::size_t)>& task, std::size_t count) : Task(task), Count(count) {}

    // Takes and runs tasks until none is left.
    void Help()
    {
        for (std::size_t i; (i = Next.fetch_add(1)) < Count;) {
            Task(i);
            if (Done.fetch_add(1) + 1 == Count) {
                const std::lock_guard lock(Mutex);
                Finished.notify_all();
            }
        }
    }

    // Only touched for a task not yet taken, so never once the job is over.
    const std::function<void(std::size_t)>& Task;
    const std::size_t Count;
    std::atomic<std::size_t> Next = 0;
    std::atomic<std::size_t> Done = 0;
    std::mutex Mutex;
    std::condition_variable Finished;
};

WorkerPool& WorkerPool::Shared()
{
    // Never destroyed, on purpose: its threads wait to the process's end.
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
}

void WorkerPool::Grow(std::size_t threads)
{
    try {
        while (threads_.size() < std::min(threads, MaxThreads))
            threads_.emplace_back(&WorkerPool::Work, this);
    } catch (const std::system_error&) {
        // The caller and the threads there are do the tasks.
    }
}

void WorkerPool::Expect(std::size_t count)
{
    if (count <= 1)
        return;
    try {
        std::thread([this, count] {
            const std::lock_guard lock(mutex_);
            Grow(count - 1);
        }).detach();
    } catch (const std::system_error&) {
        // The job starts its threads itself.
    }
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& task)
{
    const auto job = std::make_shared<Job>(task, count);
    if (count > 1) {
        {
            const std::lock_guard lock(mutex_);
            Grow(count - 1);
            for (std::size_t i = 1; i < count; ++i)
                tickets_.push_back(job);
        }
        wake_.notify_all();
    }
    job->Help();
    std::unique_lock lock(job->Mutex);
    job->Finished.wait(lock, [&] { return job->Done.load() == count; });
}

void WorkerPool::Work()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !tickets_.empty(); });
            job = std::move(tickets_.front());
            tickets_.pop_front();
        }
        // A ticket of a job that is over finds nothing left.
        job->Help();
    }
}

} // namespace divevavavozo
