#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace divevavavozo {

// Threads kept from one job to the next for the process's life: a run
// shares a dozen jobs out among threads, and starting them anew for each
// took about a twelfth of a 2 MiB object's conversion.
class WorkerPool {
public:
    // The process's pool; its threads start as they are first wanted.
    static WorkerPool& Shared();

    // Calls task(i) once for each i in [0, count), on the calling thread and
    // on up to count - 1 of the pool's, and returns once every call has. The
    // caller takes tasks as long as any is left, so a job finishes when the
    // system gives no thread, and a task may run a job of its own. A task
    // must not throw.
    void Run(std::size_t count, const std::function<void(std::size_t)>& task);

    // Starts the threads for a job of `count` tasks that is coming, from a
    // thread of their own, so that the caller goes on meanwhile: each new
    // thread costs tens of microseconds before it takes a task, and a job
    // that starts its own has them late.
    void Expect(std::size_t count);

private:
    struct Job;

    WorkerPool() = default;
    void Work();
    void Grow(std::size_t threads);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> tickets_; // one a thread that may help
    std::vector<std::thread> threads_;
};

} // namespace divevavavozo
