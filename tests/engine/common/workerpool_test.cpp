// Jobs shared out among the pool's threads: every task once, the caller
// back only when all are done, and no wait for ever when a task runs a job
// of its own or two threads run jobs at once.

#include "engine/common/shares.h"
#include "engine/common/workerpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace divevavavozo {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceAndReturnsWhenAllAreDone)
{
    for (const std::size_t count : {1u, 2u, 8u, 40u}) {
        std::vector<std::atomic<int>> runs(count);
        WorkerPool::Shared().Run(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "task " << i << " of " << count;
    }
}

// The threads of an expected job start beside it: a job that comes before
// they have all started runs whole all the same.
TEST(WorkerPool, AJobExpectedRunsWholeWhileItsThreadsStart)
{
    for (const std::size_t count : {2u, 8u, 16u}) {
        WorkerPool::Shared().Expect(count);
        std::vector<std::atomic<int>> runs(count);
        WorkerPool::Shared().Run(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "task " << i << " of " << count;
    }
}

TEST(WorkerPool, ATaskMayRunAJobOfItsOwn)
{
    std::atomic<int> inner = 0;
    InShares(64, 8, [&](std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            InShares(16, 8, [&](std::size_t, std::size_t a, std::size_t b) { inner += static_cast<int>(b - a); });
    });
    EXPECT_EQ(inner.load(), 64 * 16);
}

TEST(WorkerPool, JobsOfTwoThreadsAtOnceBothFinish)
{
    std::atomic<long> sum = 0;
    const auto job = [&] {
        for (int round = 0; round < 200; ++round)
            InShares(1000, 8, [&](std::size_t, std::size_t first, std::size_t end) {
                sum += static_cast<long>(end - first);
            });
    };
    std::thread other(job);
    job();
    other.join();
    EXPECT_EQ(sum.load(), 2L * 200 * 1000);
}

TEST(WorkerPool, ASharesFailureIsThrownOnceAllAreDone)
{
    std::vector<int> done(8);
    EXPECT_THROW(InShares(8, 8,
                          [&](std::size_t share, std::size_t, std::size_t) {
                              if (share == 3)
                                  throw std::runtime_error("share 3");
                              done[share] = 1;
                          }),
                 std::runtime_error);
    for (std::size_t share = 0; share < 8; ++share) {
        if (share != 3) {
            EXPECT_EQ(done[share], 1) << "share " << share;
        }
    }
}

} // namespace
} // namespace divevavavozo
